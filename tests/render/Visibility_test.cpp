// The visibility collection with the house and floor cut-away, and the
// location lookup by node names.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/render/HouseWorld.h"

#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

// Every sphere crosses the view's edge (state 2), so that every level is tested
// in batches; spheres far out on x lie wholly outside.
uint32_t BatchCalls = 0;
// Each call bumps BatchCalls, so a test can count how many batches the collector sent. Centres
// with x above 1000 get the result the collector treats as wholly outside, which is how the slab
// moved to x 5000 gets culled. Every other centre gets the crossing result.
HRESULT CrossingSpheres(const D3DVECTOR* centres, const float*, uint32_t count, uint32_t* results)
{
    ++BatchCalls;
    for (uint32_t i = 0; i < count; ++i)
        results[i] = centres[i].x > 1000.0f ? 0x1001u : 0x1u;
    return D3D_OK;
}
// Reports every sphere with result 0. As the suite's second parameter, it makes each case also run
// with every node accepted without batching down the levels.
HRESULT AllInsideSpheres(const D3DVECTOR*, const float*, uint32_t count, uint32_t* results)
{
    for (uint32_t i = 0; i < count; ++i)
        results[i] = 0;
    return D3D_OK;
}
// Fails the whole batch. The test expects the list to stay empty and the root to be marked
// VIS_HIDDEN.
HRESULT FailingSpheres(const D3DVECTOR*, const float*, uint32_t, uint32_t*)
{
    return E_FAIL;
}

// Each test runs once per sphere function, so the floor and house cut-away must give the same
// listing whether nodes are tested in batches or accepted as inside.
class Visibility : public ::testing::TestWithParam<SphereVisibilityFn>
{
protected:
    // Installs the parameter as the global SphereVisibility. TearDown clears it again, so tests
    // that set none don't inherit it.
    void SetUp() override { SphereVisibility = GetParam(); }
    void TearDown() override { SphereVisibility = nullptr; }
    // Clears the previous list first, so IsListed reflects only this walk. The arguments 2 and
    // true are the same ones under which flag 0x04 hides a node and flag 0x01 doesn't.
    void Collect()
    {
        ResetVisibleObjects();
        CollectVisible(WorldRoot, 2, true);
    }
};

} // namespace

// The first walk uses the state HouseWorld sets up and lists all four nodes. With floor 1 current
// and only bit 0 in FloorMask, floor2 and everything below it drop out and are marked VIS_HIDDEN.
// Floor 1 keeps its slab, stairs and the wall.
TEST_P(Visibility, FloorsAboveTheCurrentOneAreCutAway)
{
    HouseWorld w;
    Collect();
    for (CWorldObject* n : {w.slab1, w.stairs, w.wall, w.slab2})
        EXPECT_TRUE(IsListed(n)) << n->GetName();

    // Floor n maps to bit n-1: UpdateHouseState later gives FloorMask 1 on floor 1 and bit 1 on
    // floor 2.
    CurrentFloor = 1;
    FloorMask = 1u << 0;
    Collect();
    EXPECT_TRUE(IsListed(w.slab1));
    EXPECT_TRUE(IsListed(w.stairs));
    EXPECT_TRUE(IsListed(w.wall));
    EXPECT_FALSE(IsListed(w.slab2));
    EXPECT_FALSE(IsListed(w.inside2));
    EXPECT_EQ(GetVisibility(w.floor2), VIS_HIDDEN);
    EXPECT_EQ(GetVisibility(w.slab2), VIS_HIDDEN);
}

// HideStairs removes only the stairs node itself. The rest of floor 1 stays listed and floor 2
// stays cut away.
TEST_P(Visibility, HiddenStairsLeaveTheRestOfTheirFloor)
{
    HouseWorld w;
    CurrentFloor = 1;
    FloorMask = 1u << 0;
    HideStairs = 1;
    Collect();
    EXPECT_FALSE(IsListed(w.stairs));
    EXPECT_EQ(GetVisibility(w.stairs), VIS_HIDDEN);
    EXPECT_TRUE(IsListed(w.slab1));
    EXPECT_TRUE(IsListed(w.wall));
    EXPECT_FALSE(IsListed(w.slab2));
}

// With no current house, the house shows only what GetLocation reports as outside (the wall,
// inside 0). Putting inside2 in VisibleInteriors brings back floor 2's slab but not floor 1's.
TEST_P(Visibility, OtherHousesShowOnlyTheirOutsideUnlessTheirInsideIsListed)
{
    HouseWorld w;
    CurrentHouse = nullptr;
    Collect();
    EXPECT_TRUE(IsListed(w.wall));
    EXPECT_FALSE(IsListed(w.slab1));
    EXPECT_FALSE(IsListed(w.slab2));

    VisibleInteriors = {w.inside2};
    Collect();
    EXPECT_TRUE(IsListed(w.slab2));
    EXPECT_FALSE(IsListed(w.slab1));
}

// Names the cases Crossing and Inside instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(SphereResults, Visibility, ::testing::Values(&CrossingSpheres, &AllInsideSpheres),
                         [](const ::testing::TestParamInfo<SphereVisibilityFn>& info) {
                             return std::string(info.param == &CrossingSpheres ? "Crossing" : "Inside");
                         });

// The expected order shows siblings tested in batches of 256. First the 256 siblings are listed,
// then their 256 children, then the remaining 44 siblings and their 44 children.
TEST(VisibilityBatches, FirstBatchAndItsSubtreesComeBeforeTheRemainingSiblings)
{
    HouseWorld w;
    // Empties the house, so only the root, the group and the 600 boxes remain.
    ClearWorld();
    CModelEntry* box = MakeEntry("Kiste", MakeBoxModel("Kiste", 1, 1, 1, 1, 1, 1));
    CWorldObject* group = AddGroup(WorldRoot, "Lager");
    std::vector<CWorldObject*> siblings, children;
    for (int i = 0; i < 300; ++i) {
        siblings.push_back(AddModel(group, "box", box, CVector(float(i), 0, 0)));
        children.push_back(AddModel(siblings.back(), "inner", box, CVector(float(i), 1, 0)));
    }
    // The bounds start inverted so any point replaces them. ComputeBounds also fills the groups'
    // sphere radii (angle and angle2) that the collection tests.
    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(WorldRoot, min, max);

    SphereVisibility = &CrossingSpheres;
    BatchCalls = 0;
    ResetVisibleObjects();
    CollectVisible(WorldRoot, 0, true);
    // Reset so later tests don't inherit the counting function.
    SphereVisibility = nullptr;

    // root, group, then 256 siblings, their 256 children, 44 siblings, 44 children.
    ASSERT_EQ(VisibleObjects.size(), 2u + 600u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(VisibleObjects[2 + i].node, siblings[i]);
        EXPECT_EQ(VisibleObjects[2 + 256 + i].node, children[i]);
    }
    for (int i = 0; i < 44; ++i) {
        EXPECT_EQ(VisibleObjects[2 + 512 + i].node, siblings[256 + i]);
        EXPECT_EQ(VisibleObjects[2 + 556 + i].node, children[256 + i]);
    }
    EXPECT_GE(BatchCalls, 4u);
    // VisibleObjectCount counts only the 600 boxes, while VisibleObjects also holds the root and
    // the group.
    EXPECT_EQ(VisibleObjectCount, 600);
}

// Three ways to drop a node: a sphere wholly outside, a flag that hides under the given arguments,
// and a failing sphere test. Flag 0x04 hides under (2, true), flag 0x01 under (0, false).
TEST(VisibilityBatches, OutsideSpheresFailedTestsAndFlagsHide)
{
    HouseWorld w;
    SphereVisibility = &CrossingSpheres;
    w.slab1->position.x = 5000.0f; // its sphere lies wholly outside
    w.wall->flags = 0x04;          // hidden by its logic in the game
    w.stairs->flags = 0x01;        // hidden only in the editor
    ResetVisibleObjects();
    CollectVisible(WorldRoot, 2, true);
    EXPECT_FALSE(IsListed(w.slab1));
    EXPECT_FALSE(IsListed(w.wall));
    EXPECT_TRUE(IsListed(w.stairs));

    ResetVisibleObjects();
    CollectVisible(WorldRoot, 0, false);
    EXPECT_TRUE(IsListed(w.wall));
    EXPECT_FALSE(IsListed(w.stairs));

    SphereVisibility = &FailingSpheres;
    ResetVisibleObjects();
    CollectVisible(WorldRoot, 0, false);
    EXPECT_TRUE(VisibleObjects.empty());
    EXPECT_EQ(GetVisibility(WorldRoot), VIS_HIDDEN);
    SphereVisibility = nullptr;
}

// ComputeBounds gives the empty group a zero radius. The collection must neither list it nor stop
// before the nodes after it.
TEST(VisibilityBatches, EmptyGroupHidesNothingAndIsNeverListed)
{
    HouseWorld w;
    CWorldObject* empty = AddGroup(WorldRoot, "leer");
    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(WorldRoot, min, max);
    EXPECT_EQ(empty->angle2, 0.0f);
    SphereVisibility = &AllInsideSpheres;
    ResetVisibleObjects();
    CollectVisible(WorldRoot, 0, true);
    SphereVisibility = nullptr;
    EXPECT_FALSE(IsListed(empty));
    EXPECT_TRUE(IsListed(w.slab2));
}

// FloorNumberOf subtracts '0' from the character after "Stockwerk_", so "Stockwerk_A" gives
// 'A'-'0' = 17. ExtraFloorMask sets bit d for each digit d after the double underscore, so "__12"
// gives bits 1 and 2.
TEST(HouseNames, FloorNumbersAndPrefixes)
{
    EXPECT_EQ(FloorNumberOf("Stockwerk_1"), 1);
    EXPECT_EQ(FloorNumberOf("Stockwerk_2_x_13"), 2);
    EXPECT_EQ(FloorNumberOf("Stockwerk_A"), 'A' - '0');
    // Too short to hold the digit: no floor number, nothing read past the end.
    for (const char* shortName : {"Stockwerk", "Stockwerk_", "stockwerk"}) {
        // Each name sits in a heap buffer of exactly its length plus the terminator, so any read
        // past the end leaves the allocation, where a memory checker can catch it.
        const size_t n = std::strlen(shortName);
        char* exact = new char[n + 1];
        std::memcpy(exact, shortName, n + 1);
        EXPECT_EQ(FloorNumberOf(exact), 0) << shortName;
        delete[] exact;
    }
    EXPECT_EQ(ExtraFloorMask("Stockwerk_3__12"), (1u << 1) | (1u << 2));
    EXPECT_EQ(ExtraFloorMask("Stockwerk_3"), 0u);
    EXPECT_TRUE(IsHouseName("HAUS"));
    // Case does not matter and longer names count, but three letters ("Hau") do not.
    EXPECT_TRUE(IsHouseName("Hausmeister"));
    EXPECT_FALSE(IsHouseName("Hau"));
    EXPECT_FALSE(IsHouseName(nullptr));
    EXPECT_TRUE(IsStairsName("treppe_2"));
}

// The stairs lie in floor1 of the house under an inside group, so inside is 1. The wall lies under
// no inside group, so it gets 0.
TEST(HouseNames, LocationTakesTheOutermostMatches)
{
    HouseWorld w;
    CWorldObject *house = nullptr, *floor = nullptr;
    int32_t number = -1;
    uint8_t inside = 9;
    GetLocation(w.stairs, &house, &floor, &number, &inside);
    EXPECT_EQ(house, w.house);
    EXPECT_EQ(floor, w.floor1);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(inside, 1);
    GetLocation(w.wall, &house, &floor, &number, &inside);
    EXPECT_EQ(inside, 0);
    // The node itself is not examined.
    GetHouseAndFloor(w.house, &house, &floor, &number);
    EXPECT_EQ(house, nullptr);
    EXPECT_EQ(floor, nullptr);
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(IsStairs(w.stairs));
    EXPECT_FALSE(IsStairs(w.slab1));
}

// UpdateHouseState sets CurrentHouse, CurrentFloor, FloorMask and HideStairs from the person's
// place. A second argument names the stairs the person stands by, and the person's height is
// compared with the stairs' origin.
TEST(HouseNames, HouseStateFollowsTheCharacterAndItsStairs)
{
    HouseWorld w;
    CWorldObject* person = AddModel(w.inside1, "person", nullptr, CVector(1, 0.2f, 1));
    UpdateHouseState(person);
    EXPECT_EQ(CurrentHouse, w.house);
    EXPECT_EQ(CurrentFloor, 1);
    EXPECT_EQ(FloorMask, 1u);
    EXPECT_EQ(HideStairs, 0);
    // Standing on the stairs, above their origin: the floor above counts.
    person->position.y = 0.8f;
    UpdateHouseState(person, w.stairs);
    EXPECT_EQ(HideStairs, 1);
    EXPECT_EQ(CurrentFloor, 2);
    EXPECT_EQ(FloorMask, 1u << 1);
    // Level with the stairs' origin: not on them yet.
    person->position.y = 0.605f;
    UpdateHouseState(person, w.stairs);
    EXPECT_EQ(HideStairs, 0);
    EXPECT_EQ(CurrentFloor, 1);
    // A floor name that lists further floors keeps them visible.
    w.floor1->SetName("Stockwerk_3__12");
    UpdateHouseState(person);
    EXPECT_EQ(FloorMask, (1u << 2) | (1u << 1)); // its own bit 2, and the listed 1 and 2
}
