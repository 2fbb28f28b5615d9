// What guards hear and see: noise levels by distance, height and area, and the
// line of sight outdoors, through walls and doors and at the edge of the view.
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/render/CDynamicLights.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/navigation/NavWorld.h"

using namespace navtest;

namespace {

class Perception : public WorldServicesTest
{
protected:
    void SetUp() override
    {
        WorldServicesTest::SetUp();
        world = std::make_unique<World>();
        NoiseSources.clear();
    }
    void TearDown() override
    {
        NoiseSources.clear();
        KeepNarrowestWindow = nullptr;
        world.reset();
        WorldServicesTest::TearDown();
    }
    // A model instance whose test box is given (the sight test reads nothing else of it).
    CWorldObject* Box(CNode* parent, const char* model, const CVector& lo, const CVector& hi)
    {
        CWorldObject* o = world->Place(ShapeEntry(model, Square(0, 0, 1, 1), {}), {0, 0, 0}, parent);
        o->MakeExtras().boundsBMin = lo;
        o->MakeExtras().boundsBMax = hi;
        return o;
    }
    // The inside of a house's first floor ("Haus_X\Stockwerk_1\innen").
    CWorldObject* HouseInside()
    {
        CWorldObject* house = world->Group("Haus_X");
        auto* floor = new CWorldObject("Stockwerk_1");
        house->AddChild(floor);
        auto* inside = new CWorldObject("innen");
        floor->AddChild(inside);
        return inside;
    }
    std::unique_ptr<World> world;
};

std::vector<std::pair<int32_t, int32_t>> Reported;
void Keep(int32_t level, int32_t threshold)
{
    Reported.emplace_back(level, threshold);
}

} // namespace

TEST_F(Perception, NoiseFallsWithDistanceCountsHeightDoubleAndOtherAreasAFifth)
{
    struct Case
    {
        CVector at;
        int32_t loudness, area, expected;
    } cases[] = {
        {{0, 0, 0}, 100, 1, 100}, // at the listener: all of it
        {{1, 0, 0}, 100, 1, 50},  // 1.0 away horizontally
        {{0, 1, 0}, 100, 1, 25},  // 1.0 above counts as 2.0
        {{0, 0, 0}, 4, 2, 0},     // level 4 in another area: trunc(0.8)
        {{0, 0, 3}, 100, 2, 3},   // trunc(16) x 0.2
    };
    for (const Case& c : cases) {
        NoiseSources = {{c.at.x, c.at.y, c.at.z, c.loudness, c.area}};
        EXPECT_EQ(c.expected, GetNoiseLevelAt({0, 0, 0}, 1, 50, nullptr)) << c.at.x << c.at.y << c.at.z;
    }
}

TEST_F(Perception, NoiseSumsTheSourcesNamesTheFirstLoudestAndReportsToTheDisplay)
{
    Reported.clear();
    KeepNarrowestWindow = Keep;
    int32_t loudest = -5;
    EXPECT_EQ(0, GetNoiseLevelAt({0, 0, 0}, 1, 70, &loudest));
    EXPECT_EQ(-5, loudest);
    NoiseSources = {{2, 0, 0, 40, 1}, {1, 0, 0, 20, 1}, {-1, 0, 0, 20, 1}};
    EXPECT_EQ(30, GetNoiseLevelAt({0, 0, 0}, 1, 70, &loudest));
    EXPECT_EQ(0, loudest) << "equal levels: the first one";
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 0}, {30, 70}};
    EXPECT_EQ(expected, Reported);
}

TEST_F(Perception, OutdoorsWithoutAHouseSightReachesJustBelowTwo)
{
    CWorldObject* guard = world->Character({0, 0, 0});
    CWorldObject* thief = world->Character({0, 0, 1.9f});
    EXPECT_TRUE(TestLineOfSight(guard, thief, 0.0f, 0.7853982f, false));
    thief->position.z = 2.0f;
    EXPECT_FALSE(TestLineOfSight(guard, thief, 0.0f, 0.7853982f, false));
    EXPECT_FALSE(TestLineOfSight(guard, nullptr, 0.0f, 0.7853982f, false));
}

TEST_F(Perception, TheViewReachesExactlyToHalfItsAngle)
{
    CWorldObject* guard = world->Character({0, 0, 0});
    CWorldObject* thief = world->Character({1, 0, 1}); // bearing pi/4 from +z
    EXPECT_TRUE(TestLineOfSight(guard, thief, 0.0f, 0.7853982f, false));
    EXPECT_FALSE(TestLineOfSight(guard, thief, -0.01f, 0.7853982f, false));
    EXPECT_TRUE(TestLineOfSight(guard, thief, 6.2831855f, 0.7853982f, false)) << "headings wrap";
    thief->position = CVector(-1, 0, 1); // bearing 7 pi/4
    EXPECT_TRUE(TestLineOfSight(guard, thief, 0.0f, 0.7853982f, false));
    // A heading near -2 pi (a guard turned that far) looks just left of +z, where the thief
    // stands at a bearing of 6: 0.37 apart once wrapped, though 12.2 before.
    thief->position = CVector(std::sin(6.0f), 0, std::cos(6.0f));
    EXPECT_TRUE(TestLineOfSight(guard, thief, -6.2f, 0.7853982f, false)) << "headings wrap below -pi too";
    EXPECT_FALSE(TestLineOfSight(guard, thief, -6.2f + 3.1415927f, 0.7853982f, false));
}

TEST_F(Perception, AClosedDoorInAHouseWallBlocksAndOpenItLetsSightPass)
{
    // Inside a house: a wall across the room with a door in it.
    CWorldObject* inside = HouseInside();
    CWorldObject* guard = world->Object("guard", 5, {0, 0, 0}, {"STAND"}, inside);
    CWorldObject* thief = world->Object("thief", 4, {0, 0, 1}, {"STAND"}, inside);
    Box(inside, "W_Innenwand", {-1, 0, 0.45f}, {1, 0.5f, 0.55f});
    CWorldObject* door = world->Door({0, 0, 0.5f}, false, inside);
    door->MakeExtras().boundsBMin = CVector(-0.15f, 0, 0.44f);
    door->MakeExtras().boundsBMax = CVector(0.15f, 0.4f, 0.56f);
    EXPECT_FALSE(TestLineOfSight(guard, thief, 0.0f, 0.7853982f, true));
    static_cast<CPassageState*>(door->objectLogic->ownConditions.get())->open = 1;
    EXPECT_TRUE(TestLineOfSight(guard, thief, 0.0f, 0.7853982f, true)) << "the opening clears the wall";

    // Beside the door the wall still blocks.
    thief->position = CVector(0.6f, 0, 1);
    EXPECT_FALSE(TestLineOfSight(guard, thief, 0.0f, 0.7853982f, true));

    // Inside and outside never see each other.
    CWorldObject* outsider = world->Character({0, 0, -0.5f});
    EXPECT_FALSE(TestLineOfSight(outsider, guard, 0.0f, 0.7853982f, false));
}

TEST_F(Perception, TypeRatioAndRotation)
{
    CWorldObject* crate = world->Object("Crate", 0, {0, 0, 0}, {"OPEN"});
    crate->objectLogic->ownKindData.reset();
    EXPECT_EQ(0.0f, GetTypeRatioPercent(crate->objectLogic)) << "no type";
    crate->objectLogic->ownKindData = CKindData::Create(KIND_ITEM);
    crate->objectLogic->ownKindData->Values()[0] = FloatAsWord(0.25f);
    EXPECT_FLOAT_EQ(25.0f, GetTypeRatioPercent(crate->objectLogic));
    auto* typed = new CObjectLogic;
    typed->ownKindData = CKindData::Create(KIND_LOOT);
    typed->ownKindData->Values()[0] = FloatAsWord(1.5f);
    crate->Definition()->objectLogic = typed;
    EXPECT_FLOAT_EQ(150.0f, GetTypeRatioPercent(crate->objectLogic)) << "the definition's type wins";

    const float v[2] = {1, 0};
    float out[2];
    Rotate2D(out, v, 1.5707964f);
    EXPECT_NEAR(0.0f, out[0], 1e-6f);
    EXPECT_NEAR(-1.0f, out[1], 1e-6f);
}

// Inside or outside: the node's own name counts, then its nearest ancestor named "innen" or
// "aussen" (either case) decides; no such name is outside.
TEST(InsideTest, TheNodeOrItsNearestInsideOrOutsideAncestorDecides)
{
    CNode root("Welt");
    CNode* house = root.AddChild(new CNode("Haus_A"));
    CNode* inside = house->AddChild(new CNode("innen_1"));
    CNode* lamp = inside->AddChild(new CNode("Lampe"));
    CNode* porch = inside->AddChild(new CNode("Aussen_Veranda"));
    CNode* porchLamp = porch->AddChild(new CNode("Lampe"));
    CNode* upper = house->AddChild(new CNode("INNEN_2"));
    struct Case
    {
        const CNode* node;
        bool inside;
        const char* what;
    };
    const Case cases[] = {
        {lamp, true, "below an inside group"},
        {inside, true, "the inside group itself"},
        {porch, false, "an outside group inside a house"},
        {porchLamp, false, "the nearest group decides"},
        {upper, true, "upper case"},
        {house, false, "no such name"},
        {nullptr, false, "no node"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInside(c.node), c.inside) << c.what;
}

// A fixed scene of two houses (walls, floors, doors open and closed, a window,
// an outdoor yard and a "CanSee" corner) beside a street: every character looks
// at every other in four directions. The letters record what each test decided
// and how many occluders it met (upper case: seen); the hash also covers which
// occluders, in which order. Both were taken from the plain tree walk, so a
// faster walk has to find the same.
TEST_F(Perception, EveryGuardOfAFixedSceneDecidesAsTheTreeWalkDid)
{
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    std::vector<CWorldObject*> people;
    auto person = [&](const char* name, int32_t kind, const CVector& at, CNode* parent) {
        people.push_back(world->Object(name, kind, at, {"STAND"}, parent));
    };
    for (int h = 0; h < 2; ++h) {
        CWorldObject* house = world->Group(h == 0 ? "Haus_A" : "Haus_B");
        const float x0 = float(h) * 6.0f;
        for (int f = 1; f <= 2; ++f) {
            auto* floor = new CWorldObject(f == 1 ? "Stockwerk_1" : "Stockwerk_2");
            house->AddChild(floor);
            auto* inside = new CWorldObject("innen");
            floor->AddChild(inside);
            const float y = f == 1 ? 0.0f : 0.3f;
            Box(inside, "boden", {x0, y - 0.05f, 0}, {x0 + 5, y, 5});
            for (int w = 0; w < 5; ++w) {
                const float wx = x0 + next(0.5f, 4.5f), wz = next(0.5f, 4.5f);
                const bool across = w % 2 == 0;
                Box(inside, "W_Wand", {wx - (across ? 0.8f : 0.05f), y, wz - (across ? 0.05f : 0.8f)},
                    {wx + (across ? 0.8f : 0.05f), y + 0.5f, wz + (across ? 0.05f : 0.8f)});
            }
            Box(inside, "Regal", {x0 + 2, y, 2}, {x0 + 3, y + 0.5f, 3}); // not an occluder
            CWorldObject* hidden = Box(inside, "W_Glas", {x0 + 1, y, 3.5f}, {x0 + 4, y + 0.5f, 3.6f});
            hidden->ModelEntry()->noCameraCheck = true;
            for (int d = 0; d < 3; ++d) {
                const float dx = x0 + next(0.5f, 4.5f), dz = next(0.5f, 4.5f);
                const CVector at(dx, y, dz);
                CWorldObject* door = d == 2 ? world->Object("window", 8, at, {"OPEN"}, inside)
                                            : world->Door(at, d == 0, inside);
                if (d == 2)
                    door->objectLogic->ownConditions = std::make_unique<CPassageState>(8);
                door->MakeExtras().boundsBMin = at - CVector(0.3f, 0, 0.3f);
                door->MakeExtras().boundsBMax = at + CVector(0.3f, 0.45f, 0.3f);
                Box(inside, "W_Tuerwand", door->Extras().boundsBMin - CVector(0.2f, 0, 0.2f),
                    door->Extras().boundsBMax + CVector(0.2f, 0, 0.2f));
            }
            for (int g = 0; g < 5; ++g)
                person(g % 2 ? "guard" : "thief", g % 2 ? 5 : 4,
                       {x0 + next(0.2f, 4.8f), y + next(0.0f, 0.1f), next(0.2f, 4.8f)}, inside);
        }
        // The yard in front of the house, looked at outdoors.
        auto* yard = new CWorldObject("aussen");
        house->AddChild(yard);
        Box(yard, "W_Zaun", {x0, 0, 5.9f}, {x0 + 2.5f, 0.5f, 6.0f});
        Box(yard, "street_hoch", {x0 + 3, 0, 6.5f}, {x0 + 3.2f, 0.5f, 7.5f});
        Box(yard, "street_flach", {x0, 0, 6.5f}, {x0 + 5, 0.2f, 6.7f});
        // A shed's interior across the yard: not looked at from outdoors.
        auto* shed = new CWorldObject("innen_Schuppen");
        yard->AddChild(shed);
        Box(shed, "W_Schuppen", {x0, 0, 6.45f}, {x0 + 5, 0.5f, 6.55f});
        for (int g = 0; g < 4; ++g)
            person("yard", 5, {x0 + next(0.2f, 4.8f), 0, next(5.2f, 7.8f)}, yard);
        auto* corner = new CWorldObject("CanSee_1");
        yard->AddChild(corner);
        Box(corner, "W_Ecke", {x0 + 1, 0, 8.4f}, {x0 + 1.1f, 0.5f, 9.6f});
        for (int g = 0; g < 3; ++g)
            person("corner", 4, {x0 + next(0.2f, 2.0f), 0, next(8.0f, 10.0f)}, corner);
    }
    for (int g = 0; g < 3; ++g)
        person("street", 4, {next(0.0f, 11.0f), 0, next(10.5f, 12.0f)}, nullptr);

    std::vector<int> seenBy(people.size(), 0);
    int blockedTests = 0, passedTests = 0;
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](uint64_t v) { hash = (hash ^ v) * 1099511628211ull; };
    std::vector<const CWorldObject*> order;
    struct SSightOrderWalk
    {
        static int Visit(CWorldObject* n, void* a)
        {
            static_cast<std::vector<const CWorldObject*>*>(a)->push_back(n);
            return NODE_WALK_CONTINUE;
        }
    };
    world->root->ForEach(SSightOrderWalk::Visit, &order);
    for (size_t o = 0; o < people.size(); ++o)
        for (size_t t = 0; t < people.size(); ++t)
            for (int q = 0; q < 4; ++q) {
                const bool result = TestLineOfSight(people[o], people[t], float(q) * 1.5707964f, 0.7853982f,
                                                    (o + t + size_t(q)) % 3 == 0);
                seenBy[o] += result;
                blockedTests += !result && !Occluders.empty();
                passedTests += result && !Occluders.empty();
                mix(result);
                for (const SOccluder& occluder : Occluders) {
                    mix(uint64_t(std::find(order.begin(), order.end(), occluder.object) - order.begin()));
                    mix(uint64_t(occluder.blocking) * 2 + occluder.open);
                    mix(uint64_t(occluder.type));
                }
            }
    const std::vector<int> expectedSeenBy = {4, 5, 6, 4, 5, 6, 2, 5, 2, 6, 4, 4, 7, 4, 2, 3, 3, 6, 6,
                                             8, 6, 7, 1, 6, 3, 4, 1, 6, 6, 3, 6, 6, 5, 4, 3, 3, 4};
    EXPECT_EQ(expectedSeenBy, seenBy);
    EXPECT_EQ(0x8e5b4739fb3b56a5ull, hash);
    EXPECT_EQ(83, blockedTests) << "tests that walls or closed doors decided";
    EXPECT_EQ(2, passedTests) << "tests that met occluders and still saw";
}

// The sight test may remember how a house is laid out between tests; walls
// put up, moved away or torn down in between must count at once.
TEST_F(Perception, SightFollowsWallsAddedMovedAndRemovedBetweenTests)
{
    CWorldObject* inside = HouseInside();
    CWorldObject* guard = world->Object("guard", 5, {0, 0, 0}, {"STAND"}, inside);
    CWorldObject* thief = world->Object("thief", 4, {0, 0, 2}, {"STAND"}, inside);
    auto sees = [&] { return TestLineOfSight(guard, thief, 0.0f, 0.7853982f, true); };
    EXPECT_TRUE(sees());
    CWorldObject* wall = Box(inside, "W_Wand", {-1, 0, 0.9f}, {1, 0.5f, 1.1f});
    EXPECT_FALSE(sees()) << "a wall put up";
    // A store outside the world (the walk from the house also covers the
    // houses after it).
    auto store = std::make_unique<CWorldObject>("Lager");
    wall->MoveTo(store.get());
    EXPECT_TRUE(sees()) << "the wall moved out of the house";
    wall->MoveTo(inside);
    EXPECT_FALSE(sees()) << "and back";
    // A guard that comes in behind the wall does not change what the first sees.
    CWorldObject* other = world->Object("guard", 5, {0, 0, 1}, {"STAND"}, inside);
    EXPECT_FALSE(sees());
    other->Delete();
    wall->Delete();
    EXPECT_TRUE(sees()) << "the wall torn down";
    // A box put around the thief in a new room of the house.
    auto* room = new CWorldObject("Raum");
    inside->AddChild(room);
    Box(room, "boden", {-0.5f, 0, 1.5f}, {0.5f, 0.5f, 1.6f});
    EXPECT_FALSE(sees());
}
