// The street-piece table and its lane geometry.
#include "GAMES/Rulo2/navigation/StreetPieces.h"

#include <cmath>

#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

// The position of each record is its kind index. BuildStreetPieceLanes fills records by index and
// marks junctions by index, so inserting or moving a name here moves geometry onto other pieces.
constinit StreetPiece StreetPieceTable[kStreetPieceKinds] = {
    {"street_hubble_X2"},
    {"street_2_auf_1"},
    {"street_Stra\xDF"
     "e_2x1auf2"},
    {"street_Stra\xDF"
     "e_Kurve2"},
    {"street_Stra\xDF"
     "e_Gerade2Schr\xE4g"},
    {"street_Stra\xDF"
     "e_Gerade2Schr\xE4gFlach"},
    {"street_Stra\xDF"
     "e_Gerade2"},
    {"street_Stra\xDF"
     "e_Kreuzung2"},
    {"street_Stra\xDF"
     "e_T2"},
    {"street_T_krzg_x2_auf1"},
    {"street_T_2auf1"},
    {"street_Stra\xDF"
     "e_T1auf2x2"},
    {"street_Stra\xDF"
     "e_T1"},
    {"street_Stra\xDF"
     "e_Kurve1"},
    {"street_Stra\xDF"
     "e_Gerade1"},
    {"street_Stra\xDF"
     "e_T1auf2x2Schmal"},
    {"street_Stra\xDF"
     "e_Kreuzung1"},
    {"street_Stra\xDF"
     "e_Gerade1Schr\xE4g"},
    {"street_Stra\xDF"
     "e_Gerade2Kurz"},
    {"street_fixtool"},
};
// FindStreetPiece searches only the first StreetPieceCount records, which starts as the whole
// table.
int32_t StreetPieceCount = kStreetPieceKinds;

namespace {

// This is the turn value of a lane that bends one way; its negative marks the other way, and 0
// marks a straight lane.
constexpr float kTurn = 0.2617994f;
// Angle steps: a whole quarter turn in 19 steps, a quarter stopping one step
// short, a half turn stopping one step short.
constexpr float kQuarter = 0.08267349f;
constexpr float kShortQuarter = 0.07853982f;
constexpr float kShortHalf = 0.15707964f;

// One coordinate of a curve: base + factor * sin t (or cos t).
struct Term
{
    float base, factor;
    bool useSin;
    // The value is computed in double, and Curve narrows it to float.
    double at(double t) const { return double(base) + double(factor) * (useSin ? std::sin(t) : std::cos(t)); }
};
Term Sin(float base, float factor)
{
    return {base, factor, true};
}
Term Cos(float base, float factor)
{
    return {base, factor, false};
}

// Each curve has exactly 20 points, at t = 0, step, ..., 19 step, with y = 0. With kQuarter, t
// ends at 19 x 0.0826735 = 1.5708, so sin ends at 1 and cos at 0.
std::vector<CVector> Curve(float step, Term x, Term z)
{
    std::vector<CVector> points;
    points.reserve(20);
    for (int i = 0; i < 20; ++i) {
        const float t = float(i) * step;
        points.emplace_back(float(x.at(t)), 0.0f, float(z.at(t)));
    }
    return points;
}

std::vector<CVector> Line(const CVector& a, const CVector& b)
{
    return {a, b};
}

// Lanes and laneTurn stay the same length, with one turn value per lane index; side lines go
// straight into sideLines and have no turn value.
void AddLane(StreetPiece& piece, std::vector<CVector> lane, float turn)
{
    piece.lanes.push_back(std::move(lane));
    piece.laneTurn.push_back(turn);
}

// The twelve lanes of a crossing, in threes per entry side (turn +, straight, turn -).
void AddCrossing(StreetPiece& p, float edge, float near, float far, float lane)
{
    const float s = kQuarter;
    // For t[7] (edge 0.95, near 0.7), this lane starts at (0.95, 0, 0.25), where the straight lane
    // at z = 0.25 enters. It ends at (0.25, 0, 0.95) after the quarter turn.
    AddLane(p, Curve(s, Sin(edge, -near), Cos(edge, -near)), kTurn);
    AddLane(p, Line({edge, 0, lane}, {-edge, 0, lane}), 0);
    AddLane(p, Curve(s, Sin(edge, -far), Cos(-edge, far)), -kTurn);
    AddLane(p, Curve(s, Cos(-edge, near), Sin(edge, -near)), kTurn);
    AddLane(p, Line({-lane, 0, edge}, {-lane, 0, -edge}), 0);
    AddLane(p, Curve(s, Cos(edge, -far), Sin(edge, -far)), -kTurn);
    AddLane(p, Curve(s, Sin(-edge, near), Cos(-edge, near)), kTurn);
    AddLane(p, Line({-edge, 0, -lane}, {edge, 0, -lane}), 0);
    AddLane(p, Curve(s, Sin(-edge, far), Cos(edge, -far)), -kTurn);
    AddLane(p, Curve(s, Cos(edge, -near), Sin(-edge, near)), kTurn);
    AddLane(p, Line({lane, 0, -edge}, {lane, 0, edge}), 0);
    AddLane(p, Curve(s, Cos(-edge, far), Sin(-edge, far)), -kTurn);
}

// The six lanes of a T-junction (turns +, 0, +, -, 0, -): x edge and radii
// (near, far), z edge and radii, and the straight lanes' offset.
void AddT(StreetPiece& p, float xEdge, float xNear, float xFar, float zEdge, float zNear, float zFar,
          float lane)
{
    const float s = kQuarter;
    AddLane(p, Curve(s, Cos(-xEdge, xNear), Sin(zEdge, -zNear)), kTurn);
    // The straight lanes cross the whole piece, one at x = -lane and one back at x = lane, from
    // one z edge to the other.
    AddLane(p, Line({-lane, 0, zEdge}, {-lane, 0, -zEdge}), 0);
    AddLane(p, Curve(s, Sin(-xEdge, xNear), Cos(-zEdge, zNear)), kTurn);
    AddLane(p, Curve(s, Sin(-xEdge, xFar), Cos(zEdge, -zFar)), -kTurn);
    AddLane(p, Line({lane, 0, -zEdge}, {lane, 0, zEdge}), 0);
    AddLane(p, Curve(s, Cos(-xEdge, xFar), Sin(-zEdge, zFar)), -kTurn);
}

void AddWideStraight(StreetPiece& p, const CVector (&points)[8])
{
    // Points 0-1 and 2-3 become lanes with turn 0, and points 4-7 become side lines.
    AddLane(p, Line(points[0], points[1]), 0);
    AddLane(p, Line(points[2], points[3]), 0);
    p.sideLines.push_back(Line(points[4], points[5]));
    p.sideLines.push_back(Line(points[6], points[7]));
}

bool SameAsciiNoCase(const char* a, const char* b)
{
    // Only A-Z are folded, so other bytes, including the non-ASCII ones in the names, must match
    // exactly. A terminator on one side only fails the comparison before the end test, so the loop
    // ends only at a shared terminator.
    for (;; ++a, ++b) {
        auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? u + 32 : u;
        };
        if (fold(*a) != fold(*b))
            return false;
        if (!*a)
            return true;
    }
}

} // namespace

void BuildStreetPieceLanes()
{
    // Clearing first makes a second call rebuild the geometry instead of appending to it.
    for (StreetPiece& p : StreetPieceTable) {
        p.lanes.clear();
        p.sideLines.clear();
        p.laneTurn.clear();
        p.isJunction = 0;
    }
    StreetPiece* t = StreetPieceTable;

    // Kinds 0, 9, 10 and 19 get no lanes and no side lines.
    AddLane(t[1], Line({0.95f, 0, 0.5f}, {-0.95f, 0, 0.25f}), 0);

    AddLane(t[2], Line({0.45f, 0, 0.5f}, {-0.45f, 0, 0.25f}), 0);
    AddLane(t[2], Line({-0.45f, 0, -0.25f}, {0.45f, 0, -0.5f}), 0);
    // This lane starts at (0.45, 0, 0.5) and stops one step short of t = pi, at about (0.31, 0,
    // -0.49). It bends back toward the opposite lane.
    AddLane(t[2], Curve(kShortHalf, Sin(0.45f, -0.9f), Cos(0, 0.5f)), 0);
    AddLane(t[2], Curve(kShortHalf, Sin(0.45f, -0.9f), Cos(0, -0.5f)), 0);

    // The lanes stop one step short of a quarter turn, while the side lines below make the whole
    // quarter.
    AddLane(t[3], Curve(kShortQuarter, Sin(0.95f, -1.2f), Cos(-0.95f, 1.2f)), kTurn);
    AddLane(t[3], Curve(kShortQuarter, Cos(0.95f, -0.7f), Sin(-0.95f, 0.7f)), -kTurn);
    t[3].sideLines.push_back(Curve(kQuarter, Sin(0.95f, -1.6f), Cos(-0.95f, 1.6f)));
    t[3].sideLines.push_back(Curve(kQuarter, Cos(0.95f, -0.2f), Sin(-0.95f, 0.2f)));

    // The y of each lane and side line changes by 0.5 from its first point to its last.
    AddWideStraight(t[4], {{0.25f, 0.25f, -0.45f},
                           {0.25f, -0.25f, 0.45f},
                           {-0.25f, -0.25f, 0.45f},
                           {-0.25f, 0.25f, -0.45f},
                           {0.65f, 0.25f, -0.45f},
                           {0.65f, -0.25f, 0.45f},
                           {-0.65f, -0.25f, 0.45f},
                           {-0.65f, 0.25f, -0.45f}});
    AddWideStraight(t[5], {{0.25f, 0.25f, -0.95f},
                           {0.25f, -0.25f, 0.95f},
                           {-0.25f, -0.25f, 0.95f},
                           {-0.25f, 0.25f, -0.95f},
                           {0.65f, 0.25f, -0.95f},
                           {0.65f, -0.25f, 0.95f},
                           {-0.65f, -0.25f, 0.95f},
                           {-0.65f, 0.25f, -0.95f}});
    AddWideStraight(t[6], {{0.45f, 0, 0.25f},
                           {-0.45f, 0, 0.25f},
                           {-0.45f, 0, -0.25f},
                           {0.45f, 0, -0.25f},
                           {0.45f, 0, 0.65f},
                           {-0.45f, 0, 0.65f},
                           {-0.45f, 0, -0.65f},
                           {0.45f, 0, -0.65f}});

    AddCrossing(t[7], 0.95f, 0.7f, 1.2f, 0.25f);
    AddT(t[8], 0.95f, 0.7f, 1.2f, 0.95f, 0.7f, 1.2f, 0.25f);
    AddT(t[11], 0.95f, 0.7f, 1.2f, 0.95f, 0.95f, 0.95f, 0.25f);
    // With every radius 0.45 and lane 0, both straight lanes lie on x = 0 in opposite directions.
    AddT(t[12], 0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0);

    AddLane(t[13], Curve(kShortQuarter, Sin(0.45f, -0.45f), Cos(0.45f, -0.45f)), kTurn);
    AddLane(t[13], Curve(kShortQuarter, Cos(0.45f, -0.45f), Sin(0.45f, -0.45f)), -kTurn);

    // These are the same line driven both ways.
    AddLane(t[14], Line({0.45f, 0, 0}, {-0.45f, 0, 0}), 0);
    AddLane(t[14], Line({-0.45f, 0, 0}, {0.45f, 0, 0}), 0);

    AddT(t[15], 0.95f, 0.7f, 1.2f, 0.45f, 0.45f, 0.45f, 0.25f);
    AddCrossing(t[16], 0.45f, 0.45f, 0.45f, 0);

    AddLane(t[17], Line({0, 0.25f, -0.45f}, {0, -0.25f, 0.45f}), 0);
    AddLane(t[17], Line({0, -0.25f, 0.45f}, {0, 0.25f, -0.45f}), 0);

    AddLane(t[18], Line({0.2f, 0, 0.25f}, {-0.2f, 0, 0.25f}), 0);
    AddLane(t[18], Line({-0.2f, 0, -0.25f}, {0.2f, 0, -0.25f}), 0);

    // Only these six kinds have isJunction set; the loop above reset it for all the others.
    for (int kind : {7, 8, 11, 12, 15, 16})
        t[kind].isJunction = 1;
}

int32_t FindStreetPiece(const char* name)
{
    if (!name)
        return -1;
    // A linear search; the first matching record wins.
    for (int32_t i = 0; i < StreetPieceCount; ++i)
        if (SameAsciiNoCase(StreetPieceTable[i].name, name))
            return i;
    return -1;
}

int32_t StreetPieceOf(const CWorldObject* node)
{
    return node ? FindStreetPiece(node->GetRefName()) : -1;
}

CVector RotateLanePoint(const CVector& p, float yaw)
{
    constexpr double kPi = 3.14159265358979323846;
    // fmod keeps the sign of yaw, so a negative remainder is moved into [0, 2pi). For example, yaw
    // = -pi/2 becomes 3pi/2 and takes the last case, turning (1, 0, 0) into (0, 0, 1).
    double a = std::fmod(double(yaw), 2 * kPi);
    if (a < 0)
        a += 2 * kPi;
    // The tests use <=, so a = pi/4 exactly takes this case. Angles within pi/4 of 0 or 2pi match
    // none of the three and come back unchanged.
    if (std::fabs(a - kPi / 2) <= kPi / 4)
        return CVector(p.z, p.y, -p.x);
    if (std::fabs(a - kPi) <= kPi / 4)
        return CVector(-p.x, p.y, -p.z);
    if (std::fabs(a - 3 * kPi / 2) > kPi / 4)
        return p;
    return CVector(-p.z, p.y, p.x);
}

CVector PlaceLanePoint(const CVector& point, const CWorldObject* piece)
{
    // The point is turned first and then moved, so the piece's position is the origin of its lane
    // frame.
    return RotateLanePoint(point, piece->angle) + piece->position;
}
