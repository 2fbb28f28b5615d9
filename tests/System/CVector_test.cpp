/*
 * These tests pin down CVector and CVector2 behaviour: length returned by normalization, fallbacks
 * for zero, NaN and bad squared lengths, chained arithmetic, row-vector matrix transforms,
 * clockwise angles from +y, and the AngleDiff and Approach helpers. Most cases list inputs with
 * their expected numbers.
 */
#include "LIBS/System/CVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kHalfCircle = 3.14159265f;

void ExpectVector(const CVector& v, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(CVector, NormalizeInPlaceAndCopying)
{
    // A zero vector normalizes to length 0 and stays zero in place, while the copying form writes
    // (0, 0, 1) into its output.
    CVector zero(0, 0, 0);
    EXPECT_EQ(zero.normalize(), 0.0f);
    ExpectVector(zero, 0, 0, 0, 0);
    CVector out(9, 9, 9);
    EXPECT_EQ(CVector::normalized(out, CVector(0, 0, 0)), 0.0f);
    ExpectVector(out, 0, 0, 1, 0);

    CVector v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    ExpectVector(v, 0.6f, 0, 0.8f);
    EXPECT_FLOAT_EQ(CVector::normalized(out, CVector(0, -2, 0)), 2.0f);
    ExpectVector(out, 0, -1, 0, 0);

    // 0.6f and 0.8f square to about 1.00000005: inside the unit window, so
    // neither form touches the components.
    const CVector nearUnit(0.6f, 0.8f, 0.0f);
    CVector a = nearUnit;
    const float s = a.normalize();
    EXPECT_NEAR(s, 1.00000005, 1e-7);
    EXPECT_EQ(a, nearUnit);
    EXPECT_NEAR(CVector::normalized(out, nearUnit), 1.00000005, 1e-7);
    EXPECT_EQ(out, nearUnit);
}

TEST(CVector, NormalizeNotANumber)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In place, NaN passes through to the length and the components; the copying form returns 0
    // and writes DefaultNormal.
    CVector v(nan, 1, 1);
    EXPECT_TRUE(std::isnan(v.normalize()));
    EXPECT_TRUE(std::isnan(v.x));
    CVector out;
    EXPECT_EQ(CVector::normalized(out, CVector(nan, 1, 1)), 0.0f);
    EXPECT_EQ(out, CVector::DefaultNormal);
}

TEST(CVector, NormalizeBySquaredLength)
{
    CVector v(0, 3, 4);
    // The given value is taken as the squared length: 25 divides each component by 5. Zero or
    // negative values give (0, 0, 1).
    v.normalizeBySquaredLength(25.0f);
    ExpectVector(v, 0, 0.6f, 0.8f);
    for (float bad : {0.0f, -1.0f}) {
        CVector w(5, 5, 5);
        w.normalizeBySquaredLength(bad);
        EXPECT_EQ(w, CVector(0, 0, 1)) << bad;
    }
}

TEST(CVector, ArithmeticHelpers)
{
    CVector out;
    ExpectVector(Vec3Add(out, CVector(1, 2, 3), CVector(10, 20, 30)), 11, 22, 33, 0);
    ExpectVector(Vec3Div(out, CVector(2, 4, 8), 4.0f), 0.5f, 1, 2, 0);
    ExpectVector(CVector::subtract(out, CVector(1, 2, 3), CVector(3, 2, 1)), -2, 0, 2, 0);
    EXPECT_FLOAT_EQ(CVector::dot(CVector(1, 2, 3), CVector(4, -5, 6)), 12.0f);
    CVector v(1, 2, 3);
    // add and scale return the vector itself, so they chain: (1,2,3) + (1,1,1) = (2,3,4), then x 2
    // = (4,6,8).
    v.add(CVector(1, 1, 1)).scale(2.0f);
    ExpectVector(v, 4, 6, 8, 0);
    // Left-handed axes: x cross y is z.
    ExpectVector(CVector::cross(CVector::UnitX, CVector::UnitY), 0, 0, 1, 0);
}

TEST(CVector, TransformUsesRowVectorsAndIgnoresColumnThree)
{
    CMatrix m;
    m.rotationY(kHalfCircle / 2);
    // The translation sits in elements 12 to 14, the last row, as the row-vector convention needs.
    m[12] = 10;
    m[13] = 20;
    m[14] = 30;
    // Column 3 would matter for a projective transform; here it must not.
    m[3] = 5;
    m[7] = 6;
    m[11] = 7;
    m[15] = 9;
    CVector p(1, 2, 3);
    p.transform(m);
    // Rotation first: x' = x cos + z sin = 3, z' = -x sin + z cos = -1.
    ExpectVector(p, 13, 22, 29, 1e-5f);
}

TEST(CVector2, Normalize)
{
    CVector2 v(3, 4);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    CVector2 unit(1, 0);
    EXPECT_EQ(unit.normalize(), 1.0f);
    // A length of 1e-4 gives a return of 0 and leaves the components as they were.
    CVector2 tiny(1e-4f, 0);
    EXPECT_EQ(tiny.normalize(), 0.0f);
    EXPECT_EQ(tiny.x, 1e-4f);
}

TEST(CVector2, AngleFromPlusYTowardsPlusX)
{
    const struct
    {
        float x, y, angle;
    } cases[] = {
        {0, 1, 0},
        {1, 0, kHalfCircle / 2},
        {0, -1, kHalfCircle},
        {-1, 0, 3 * kHalfCircle / 2},
        {1, 1, kHalfCircle / 4},
        {-1, 1, 7 * kHalfCircle / 4},
        {0, 5, 0},
        {2, -2, 3 * kHalfCircle / 4},
    };
    // Angles run clockwise from +y in [0, 2 pi): (-1, 1) gives 7 pi/4, not -pi/4, and length does
    // not matter, as (0, 5) gives 0.
    for (const auto& c : cases)
        EXPECT_NEAR(CVector2(c.x, c.y).angle(), c.angle, 1e-5f) << c.x << "," << c.y;
}

TEST(CVector, AngleAroundPicksThePair)
{
    const CVector v(1, 2, 3);
    // Axis 0 uses (x, y), 1 uses (x, z), 2 uses (y, z); any other axis gives 0.
    EXPECT_FLOAT_EQ(v.angleAround(0), CVector2(1, 2).angle());
    EXPECT_FLOAT_EQ(v.angleAround(1), CVector2(1, 3).angle());
    EXPECT_FLOAT_EQ(v.angleAround(2), CVector2(2, 3).angle());
    EXPECT_EQ(v.angleAround(3), 0.0f);
    EXPECT_EQ(v.angleAround(-1), 0.0f);
}

TEST(Angles, AngleDiffTakesTheShorterWay)
{
    const struct
    {
        float from, to, diff;
    } cases[] = {
        {0.1f, 6.2f, -0.1831853f},
        {6.2f, 0.1f, 0.1831853f},
        {0.0f, kHalfCircle / 2, kHalfCircle / 2},
        {-0.1f, 0.1f, 0.2f},
        {7.0f, 0.5f, -0.2168147f},
        {1.0f, 1.0f, 0.0f},
        // Opposite signs beyond 1.5 pi: still the shorter way, within [-pi, pi].
        {-6.0f, 6.0f, -0.566371f},
        {6.0f, -6.0f, 0.566371f},
        {-5.0f, 5.0f, -2.566371f},
        {-4.8f, 4.8f, -2.966371f},
        {20.0f, -20.0f, -2.300887f},
        {-3.0f, 3.0f, -0.2831855f},
    };
    // The result is to - from, wrapped into [-pi, pi]. For 0.1 -> 6.2 that is 6.1 - 2 pi =
    // -0.1831853. For 20 -> -20 it is -40 + 12 pi = -2.300887.
    for (const auto& c : cases)
        EXPECT_NEAR(AngleDiff(c.from, c.to), c.diff, 1e-5f) << c.from << " -> " << c.to;
}

TEST(Angles, ApproachNeverOvershoots)
{
    const struct
    {
        float current, target, step, result;
    } cases[] = {
        {0, 10, 3, 3}, {9, 10, 3, 10}, {10, 0, 3, 7}, {5, 5, 0, 5}, {1, 0, 3, 0}, {-2, -4, 1, -3},
    };
    // Approach moves current toward target by at most step and stops on the target: 9 toward 10 by
    // 3 gives 10, and 1 toward 0 by 3 gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(Approach(c.current, c.target, c.step), c.result) << c.current << " " << c.target;
}

} // namespace
