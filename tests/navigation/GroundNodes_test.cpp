// Ground nodes, their maps and anti-ground lists, and the path connections.
#include <algorithm>
#include <cstring>
#include <memory>

#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "tests/navigation/NavWorld.h"

using namespace navtest;

namespace {

// Counts the map's cells that hold `code`; the three counts in the first test add up to 80 + 361 +
// 88 = 529 = 23 × 23, so 'I', ' ' and 'O' between them cover every cell of that map.
int Count(const GroundMap* m, char code)
{
    const size_t n = size_t(m->Width()) * size_t(m->Height());
    return int(std::count(m->cells, m->cells + n, uint8_t(code)));
}

// Turns a world point into a map cell at 20 cells per unit, rounding half away from zero and
// shifting by the map's minimum cell. For example, x = 1.5 gives cell 30 before the shift. It
// returns '?' when CellAt has no cell there, so a point off the map fails the comparison instead
// of being read.
char CellAtWorld(GroundMap* m, float x, float z)
{
    uint8_t* c = m->CellAt(RoundHalfAway(x * 20) - m->minX, RoundHalfAway(z * 20) - m->minZ);
    return c ? char(*c) : '?';
}

} // namespace

TEST(GroundNodes, OutlineOverOneUnitGivesTheCountedMapAndScaleAppliesToGroundAndObstacles)
{
    World w;
    CWorldObject* ground = w.Place(ShapeEntry("floor", Square(0, 0, 1, 1), kClosedEdges), {0, 0, 0});
    ASSERT_TRUE(ground->CreateGroundMap());
    auto* map = static_cast<GroundMap*>(ground->Extras().groundMap);
    EXPECT_EQ(23, map->Width());
    EXPECT_EQ(23, map->Height());
    EXPECT_EQ(80, Count(map, 'I'));
    EXPECT_EQ(361, Count(map, ' '));
    EXPECT_EQ(88, Count(map, 'O'));

    // Scale 2.0 doubles the ground node's map, as it is drawn, and an obstacle on it.
    ground->scale = 2.0f;
    CWorldObject* box = w.Place(ShapeEntry("crate", Square(0, 0, 0.1f, 0.1f), kClosedEdges, true),
                                {0.3f, 0, 0.3f}, nullptr, 2.0f);
    // The box is put on the anti-ground list by hand, without the overlap pass, so the map built
    // next has to read that list to carve out the obstacle.
    ground->MakeExtras().antiGround.push_back(box);
    ASSERT_TRUE(ground->CreateGroundMap());
    map = static_cast<GroundMap*>(ground->Extras().groundMap);
    EXPECT_EQ(43, map->Width());
    EXPECT_EQ(43, map->Height());
    EXPECT_EQ(' ', CellAtWorld(map, 1.5f, 1.5f)) << "the doubled ground is walked where it is drawn";
    EXPECT_EQ('O', CellAtWorld(map, 0.45f, 0.45f)) << "the obstacle reaches 0.2 beyond its position";
    EXPECT_EQ(' ', CellAtWorld(map, 0.55f, 0.55f));
    EXPECT_EQ(' ', CellAtWorld(map, 0.25f, 0.25f));

    // Only the ground node gets a map; the same call on the obstacle fails.
    EXPECT_FALSE(box->CreateGroundMap()) << "an obstacle has no ground map of its own";
}

// A node drawn at twice its model's size: its box, the rays that meet its shape and its attack
// points are those of the size it is drawn.
TEST(GroundNodes, AScaledNodesBoxShapeAndAttackPointsAreOfTheSizeItIsDrawn)
{
    World w;
    CModelEntry* entry = ShapeEntry("floor", Square(0, 0, 1, 1), kClosedEdges);
    SModelPoint point;
    // The first three words are a point in model space. At position (2, 0, 2) and scale 2 they
    // become (2 + 0.5·2, 0.1·2, 2 + 0.25·2) = (3, 0.2, 2.5), as checked below.
    const float words[4] = {0.5f, 0.1f, 0.25f, 0.0f};
    std::memcpy(point.words, words, sizeof words);
    entry->points.push_back(point);
    CWorldObject* ground = w.Place(entry, {2, 0, 2}, nullptr, 2.0f);
    ground->AddConnection(w.Group("anchor"), false);
    // The Extras bounds are only read after this pass. Their maximum is 2 + 1·2 = 4, so the ray at
    // 3.5 hits and the ray at 4.5 misses.
    CWorldObject::CalculateBoundingBoxes(w.root.get());
    EXPECT_NEAR(4.0f, ground->Extras().boundsAMax.x, 1e-4f);
    EXPECT_NEAR(4.0f, ground->Extras().boundsAMax.z, 1e-4f);
    const CVector down(0, -1, 0);
    EXPECT_TRUE(IntersectRayWithObjectShape(ground, {3.5f, 1, 3.5f}, down)) << "the doubled part";
    EXPECT_FALSE(IntersectRayWithObjectShape(ground, {4.5f, 1, 3.5f}, down));
    CVector hit;
    CWorldObject* node = nullptr;
    EXPECT_TRUE(IntersectRayWithNode(w.root->FirstObject(), {3.5f, 1, 3.5f}, down, &hit, &node, false));
    EXPECT_EQ(ground, node);
    const std::vector<CVector> points = AttackPointsOf(ground);
    ASSERT_EQ(1u, points.size());
    EXPECT_NEAR(3.0f, points[0].x, 1e-5f);
    EXPECT_NEAR(0.2f, points[0].y, 1e-5f);
    EXPECT_NEAR(2.5f, points[0].z, 1e-5f);
}

TEST(GroundNodes, BoxesAndAntiGroundListsFollowOverlapAndFloors)
{
    World w;
    CWorldObject* floorA = w.Group("Stockwerk_1");
    CWorldObject* floorB = w.Group("Stockwerk_2");
    CWorldObject* ground = w.Place(ShapeEntry("floor", Square(0, 0, 1, 1), kClosedEdges), {0, 0, 0}, floorA);
    // Overlap amounts are the share of the obstacle's box (x by z) over the
    // ground's: stairs at the floor's edge need more than 0.2 of theirs on it.
    CWorldObject* stairs =
        w.Place(ShapeEntry("Treppe_Holz", Square(0, 0, 1, 1), kClosedEdges), {0, 0, 0}, floorA);
    CWorldObject* crate =
        w.Place(ShapeEntry("crate", Square(0, 0, 0.2f, 0.2f), kClosedEdges, true), {0.5f, 0, 0.5f}, floorA);
    CWorldObject* other =
        w.Place(ShapeEntry("crate2", Square(0, 0, 0.2f, 0.2f), kClosedEdges, true), {0.5f, 0, 0.5f}, floorB);
    CWorldObject::CalculateBoundingBoxes(w.root.get());
    for (CWorldObject* o : {ground, stairs, crate, other})
        EXPECT_LE(o->Extras().boundsAMin.x, o->Extras().boundsAMax.x) << o->GetName();
    // Ground boxes get a fixed height of 0.15, widened by 5 percent.
    EXPECT_NEAR(0.15f * 1.05f, ground->Extras().boundsBMax.y - ground->Extras().boundsBMin.y, 1e-4f)
        << "ground boxes are 0.15 high";

    // Test boxes where exactly 0.2 of the stairs' area stands on the ground.
    ground->MakeExtras().boundsBMin = CVector(0, 0, 0);
    ground->MakeExtras().boundsBMax = CVector(1, 0.2f, 1);
    stairs->MakeExtras().boundsBMin = CVector(0.75f, 0, 0);
    stairs->MakeExtras().boundsBMax = CVector(2.0f, 0.2f, 1);
    CBox gb, sb;
    gb.min = ground->Extras().boundsBMin;
    gb.max = ground->Extras().boundsBMax;
    sb.min = stairs->Extras().boundsBMin;
    sb.max = stairs->Extras().boundsBMax;
    ASSERT_EQ(0.2f, sb.overlapAmount(gb));
    // The pass recomputes no boxes: it reads the test boxes as they are.
    CWorldObject::CalculateAntiGroundConnections();
    const auto& list = ground->Extras().antiGround;
    EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), stairs))
        << "exactly 0.2 is not enough for stairs";
    EXPECT_NE(list.end(), std::find(list.begin(), list.end(), crate));
    EXPECT_EQ(list.end(), std::find(list.begin(), list.end(), other)) << "another floor's obstacle";

    // Moving the stairs 0.01 toward the ground raises the share to 0.26 / 1.25 = 0.208, which is
    // more than 0.2, so they join the list.
    stairs->MakeExtras().boundsBMin.x -= 0.01f;
    stairs->MakeExtras().boundsBMax.x -= 0.01f;
    CWorldObject::CalculateAntiGroundConnections();
    EXPECT_NE(ground->Extras().antiGround.end(),
              std::find(ground->Extras().antiGround.begin(), ground->Extras().antiGround.end(), stairs));
}

TEST(GroundNodes, ObjectsFarOutsideTheRootsGridStillGetTheirLists)
{
    World w;
    const CVector far(300, 0, -250);
    CWorldObject* ground = w.Place(ShapeEntry("floor", Square(0, 0, 1, 1), kClosedEdges), far);
    CWorldObject* crate = w.Place(ShapeEntry("crate", Square(0, 0, 0.2f, 0.2f), kClosedEdges, true),
                                  far + CVector(0.5f, 0, 0.5f));
    // The world bounds are stretched to reach the far ground, so the placement far from the origin
    // is all that differs from the nearby cases.
    WorldBounds.min = CVector(-1, 0, -251);
    WorldBounds.max = CVector(302, 1, 1);
    CWorldObject::CalculateBoundingBoxes(w.root.get());
    CWorldObject::CalculateAntiGroundConnections();
    ASSERT_EQ(1u, ground->Extras().antiGround.size());
    EXPECT_EQ(crate, ground->Extras().antiGround[0]);
}

TEST(Connections, AddTwiceKeepsOneAndRemoveTakesTheFirstMatch)
{
    World w;
    CWorldObject* a = w.Group("a");
    CWorldObject* b = w.Group("b");
    a->AddConnection(b, false);
    a->AddConnection(b, false);
    ASSERT_EQ(1u, a->connections.size());
    // A second copy of the connection is pushed directly, past AddConnection's check. Each
    // RemoveConnection call then drops only one copy, so two calls are needed to empty the list.
    a->connections.push_back(a->connections[0]); // a file may hold a duplicate
    a->RemoveConnection(b);
    EXPECT_EQ(1u, a->connections.size());
    a->RemoveConnection(b);
    EXPECT_TRUE(a->connections.empty());
}

TEST(Connections, CrossedOverCheckRemovesUnwalkableConnectionsBothWays)
{
    World w;
    // Two floors that touch, and a third far away that no cell path reaches.
    CWorldObject* a = w.Place(ShapeEntry("a", Square(0, 0, 1, 1), {}), {0, 0, 0});
    CWorldObject* b = w.Place(ShapeEntry("b", Square(0, 0, 1, 1), {}), {0.9f, 0, 0});
    CWorldObject* c = w.Place(ShapeEntry("c", Square(0, 0, 1, 1), {}), {5, 0, 0});
    // Positions are moved to the squares' centres. a (0 to 1) and b (0.9 to 1.9) overlap, while c
    // (5 to 6) touches neither.
    a->position = CVector(0.5f, 0, 0.5f);
    b->position = CVector(1.4f, 0, 0.5f);
    c->position = CVector(5.5f, 0, 0.5f);
    // Every link is added in both directions, so the check has to remove a→c and c→a and keep a↔b.
    for (auto [x, y] : {std::pair{a, b}, {b, a}, {a, c}, {c, a}})
        x->AddConnection(y, false);
    CWorldObject::CheckConnections(w.root.get());
    ASSERT_EQ(1u, a->connections.size());
    EXPECT_EQ(b, a->connections[0].target);
    ASSERT_EQ(1u, b->connections.size());
    EXPECT_TRUE(c->connections.empty());
    // The maps the check builds for its walk are freed again; a's map pointer ends up null.
    EXPECT_EQ(nullptr, a->Extras().groundMap) << "the check frees the maps it made";
}
