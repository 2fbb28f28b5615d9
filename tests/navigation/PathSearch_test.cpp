// The searches of the path finder: the indexed local search against a literal
// one with linear list scans, the global search's limit, and large floods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "tests/navigation/LiteralSearch.h"

using navtest::LiteralSearch;

namespace {

struct MapFinder
{
    PATHFINDER p;
    explicit MapFinder(const std::vector<std::string>& rows)
    {
        PATHFINDER::CreateSearchPool();
        p.mapWidth = int32_t(rows[0].size());
        p.mapHeight = int32_t(rows.size());
        p.mapCells = static_cast<uint8_t*>(std::malloc(size_t(p.mapWidth) * size_t(p.mapHeight)));
        for (size_t z = 0; z < rows.size(); ++z)
            std::memcpy(p.mapCells + z * size_t(p.mapWidth), rows[z].data(), size_t(p.mapWidth));
        p.final = 1;
    }
    bool Find(int sx, int sz, int ex, int ez)
    {
        p.startCellX = p.firstStartX = sx;
        p.startCellZ = p.firstStartZ = sz;
        p.endCellX = p.firstEndX = ex;
        p.endCellZ = p.firstEndZ = ez;
        p.preciseStart = CVector(float(sx) / 20, 0, float(sz) / 20);
        return p.FindLocalPath();
    }
    std::vector<std::pair<int, int>> Path() const
    {
        std::vector<std::pair<int, int>> path;
        for (int32_t i = p.lastGoal; i > 0; i = PathSearchPool.records[i].parent)
            path.emplace_back(PathSearchPool.records[i].cellX, PathSearchPool.records[i].cellZ);
        return path;
    }
};

std::vector<std::string> OpenRoom(int w, int h)
{
    std::vector<std::string> rows(size_t(h), "O" + std::string(size_t(w - 2), ' ') + "O");
    rows.front() = rows.back() = std::string(size_t(w), 'O');
    return rows;
}

// A wall ('I') round the box from (x0, z0) to (x1, z1), its corners included.
void WallIn(std::vector<std::string>& rows, int x0, int z0, int x1, int z1)
{
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (z == z0 || z == z1 || x == x0 || x == x1)
                rows[size_t(z)][size_t(x)] = 'I';
}

} // namespace

TEST(PathSearch, IndexedSearchFollowsTheListRulesOfTheLiteralOne)
{
    // Rooms where many records tie on f (straight and diagonal costs 1000/1414),
    // with walls that make records reopen.
    std::vector<std::vector<std::string>> maps;
    maps.push_back(OpenRoom(12, 12));
    auto walls = OpenRoom(30, 20);
    for (int z = 1; z < 15; ++z)
        walls[size_t(z)][10] = 'I';
    for (int z = 5; z < 19; ++z)
        walls[size_t(z)][20] = 'I';
    maps.push_back(walls);
    auto pillars = OpenRoom(25, 25);
    for (int z = 3; z < 22; z += 4)
        for (int x = 3; x < 22; x += 3)
            pillars[size_t(z)][size_t(x)] = 'o';
    maps.push_back(pillars);
    for (const auto& rows : maps) {
        const int w = int(rows[0].size()), h = int(rows.size());
        for (auto [sx, sz, ex, ez] :
             {std::tuple{1, 1, w - 2, h - 2}, {w - 2, 1, 1, h - 2}, {1, h / 2, w - 2, h / 2}}) {
            MapFinder f(rows);
            ASSERT_TRUE(f.Find(sx, sz, ex, ez));
            EXPECT_EQ(LiteralSearch(rows, sx, sz, ex, ez), f.Path())
                << sx << "," << sz << " -> " << ex << "," << ez;
            EXPECT_GE(f.p.localWayPoints.size(), 2u);
        }
    }
}

// A wide map of scattered pillars and wall pieces: the open list grows to
// hundreds of records, with many ties and records updated in place, and the
// search still takes them in the order of the one sorted list.
TEST(PathSearch, AWideFrontierKeepsTheListOrderOfTheLiteralSearch)
{
    auto rows = OpenRoom(64, 56);
    uint32_t seed = 7;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    for (int i = 0; i < 160; ++i) {
        const int x = 2 + next(60), z = 2 + next(52), length = 1 + next(5);
        const bool across = next(2) == 0;
        for (int k = 0; k < length; ++k) {
            const int cx = across ? x + k : x, cz = across ? z : z + k;
            if (cx < 63 && cz < 55)
                rows[size_t(cz)][size_t(cx)] = 'I';
        }
    }
    // A wall down the middle with a gap at its foot: the searches flood one half first.
    for (int z = 1; z < 51; ++z)
        rows[size_t(z)][32] = 'I';
    for (int z = 51; z < 55; ++z)
        rows[size_t(z)][32] = ' ';
    const std::tuple<int, int, int, int> routes[] = {{1, 1, 62, 54}, {62, 1, 2, 50}};
    for (auto [sx, sz, ex, ez] : routes)
        for (int d = 0; d < 9; ++d) {
            rows[size_t(sz + d / 3 - 1 + (sz == 1))][size_t(sx + d % 3 - 1 + (sx == 1) - (sx == 62))] = ' ';
            rows[size_t(ez + d / 3 - 1 - (ez == 54))][size_t(ex + d % 3 - 1 - (ex == 62))] = ' ';
        }
    size_t widest = 0;
    for (auto [sx, sz, ex, ez] : routes) {
        MapFinder f(rows);
        ASSERT_TRUE(f.Find(sx, sz, ex, ez));
        EXPECT_EQ(LiteralSearch(rows, sx, sz, ex, ez), f.Path())
            << sx << "," << sz << " -> " << ex << "," << ez;
        widest = std::max(widest, size_t(f.p.lastRecordCount));
    }
    EXPECT_GT(widest, 1000u) << "a search that crosses the map";
}

TEST(PathSearch, StraightLineGivesTwoWayPoints)
{
    MapFinder f(OpenRoom(20, 10));
    ASSERT_TRUE(f.Find(2, 5, 17, 5));
    EXPECT_EQ(2u, f.p.localWayPoints.size());
    EXPECT_EQ(1, f.p.walking);
}

TEST(PathSearch, AFloodBeyondSixteenThousandRecordsRunsCleanAndFails)
{
    // 200 x 200 free cells around a walled-in goal: every cell gets a record.
    auto rows = OpenRoom(204, 204);
    WallIn(rows, 97, 97, 103, 103);
    MapFinder f(rows);
    EXPECT_FALSE(f.Find(2, 2, 100, 100));
    EXPECT_GT(f.p.lastRecordCount, 16384);
    EXPECT_GE(PathSearchPool.capacity, f.p.lastRecordCount);
    const int32_t kept = PathSearchPool.capacity;
    MapFinder small(OpenRoom(10, 10));
    EXPECT_TRUE(small.Find(1, 1, 8, 8));
    EXPECT_EQ(kept, PathSearchPool.capacity) << "the pool keeps its size";
}

TEST(PathSearch, GlobalSearchGivesUpBeyondOneHundredOpenRecords)
{
    CWorldObject root("root");
    std::vector<CWorldObject*> nodes;
    auto* hub = new CWorldObject("hub");
    root.AddChild(hub);
    auto* goal = new CWorldObject("goal");
    root.AddChild(goal);
    goal->position = CVector(100, 0, 0);
    for (int i = 0; i < 120; ++i) {
        auto* n = new CWorldObject("leaf");
        n->position = CVector(float(i % 11), 0, float(i / 11));
        root.AddChild(n);
        hub->AddConnection(n, false);
    }
    CWorldObject* last = static_cast<CWorldObject*>(root.GetFirstChild());
    while (last->GetNext())
        last = static_cast<CWorldObject*>(last->GetNext());
    last->AddConnection(goal, false); // a path exists, beyond the frontier limit
    PATHFINDER p;
    PATHFINDER::CreateSearchPool();
    p.startNode = hub;
    p.endNode = goal;
    EXPECT_FALSE(p.FindGlobalPath());
    EXPECT_GT(PathSearchPool.openCount, 100);

    // A short chain is found, first = start, last = end.
    // Through the connection calls, so the targets' incoming lists stay right for the clean-up.
    while (!hub->connections.empty())
        hub->RemoveConnection(hub->connections.back().target);
    hub->AddConnection(last, false);
    EXPECT_TRUE(p.FindGlobalPath());
    ASSERT_EQ(3u, p.globalWayPoints.size());
    EXPECT_EQ(hub, p.globalWayPoints.front());
    EXPECT_EQ(goal, p.globalWayPoints.back());
    root.DeleteChildren();
}

TEST(PathSearch, ClosestGOnTheOuterRingReadsNothingOutsideTheGrid)
{
    // 'G' cells on the ring with blocked cells inside them: nothing to walk to.
    std::vector<std::string> rows(10, std::string(10, 'o'));
    rows[0][4] = 'G';
    rows[9][0] = 'G';
    rows[5][5] = ' ';
    MapFinder f(rows);
    f.p.final = 0;
    f.p.startCellX = 5;
    f.p.startCellZ = 5;
    f.p.endCellX = 4;
    f.p.endCellZ = 0;
    EXPECT_FALSE(f.p.FindClosestG()) << "no free cell touches either 'G'";
    rows[1][4] = ' ';
    MapFinder g(rows);
    g.p.startCellX = 5;
    g.p.startCellZ = 5;
    g.p.endCellX = 4;
    g.p.endCellZ = 0;
    EXPECT_TRUE(g.p.FindClosestG());
    EXPECT_EQ(4, g.p.endCellX);
    EXPECT_EQ(0, g.p.endCellZ);
}

// Scattered short walls at several densities and seeds, searched corner to
// corner and across: records dropped in place sit deep inside a long open
// list, where an insertion must still stop in front of them.
TEST(PathSearch, ScatteredWallsKeepTheListOrderOfTheLiteralSearch)
{
    int compared = 0;
    for (uint32_t seed0 : {3u, 11u, 29u, 41u, 57u, 83u})
        for (int pieces : {60, 240}) {
            auto rows = OpenRoom(72, 48);
            uint32_t seed = seed0;
            auto next = [&seed](int n) {
                seed = seed * 1103515245u + 12345u;
                return int((seed >> 16) % uint32_t(n));
            };
            for (int i = 0; i < pieces; ++i) {
                const int x = 1 + next(70), z = 1 + next(46), length = 1 + next(4);
                const bool across = next(2) == 0;
                for (int k = 0; k < length; ++k) {
                    const int cx = across ? x + k : x, cz = across ? z : z + k;
                    if (cx < 71 && cz < 47)
                        rows[size_t(cz)][size_t(cx)] = 'I';
                }
            }
            for (auto [sx, sz, ex, ez] : {std::tuple{1, 1, 70, 46}, {70, 24, 1, 20}, {36, 1, 30, 46}}) {
                rows[size_t(sz)][size_t(sx)] = rows[size_t(ez)][size_t(ex)] = ' ';
                MapFinder f(rows);
                const std::vector<std::pair<int, int>> literal = LiteralSearch(rows, sx, sz, ex, ez);
                EXPECT_EQ(f.Find(sx, sz, ex, ez), !literal.empty());
                const std::vector<std::pair<int, int>> none;
                EXPECT_EQ(literal, f.p.lastGoal ? f.Path() : none)
                    << "seed " << seed0 << ", " << pieces << " walls: " << sx << "," << sz << " -> " << ex
                    << "," << ez;
                compared += !literal.empty();
            }
        }
    EXPECT_GT(compared, 20);
}

// The searches share their tables: each search starts clean whatever the one
// before left behind (a flood of a larger map, a map of another width), door
// cells stay closed to the walk, and a start on the map's edge looks at no cell
// outside it.
TEST(PathSearch, SearchesInTurnOnMapsOfOtherSizesAgreeWithTheLiteralOne)
{
    auto flood = OpenRoom(90, 60);
    WallIn(flood, 60, 20, 70, 30);
    auto narrow = OpenRoom(9, 40);
    for (int x = 1; x < 7; ++x)
        narrow[20][size_t(x)] = 'D'; // a door across, all but one cell: the walk goes round it
    auto wide = OpenRoom(70, 9);
    for (int z = 1; z < 8; ++z)
        wide[size_t(z)][35] = z == 4 ? 'D' : 'I'; // a closed door in a wall: no way through
    struct SCase
    {
        const std::vector<std::string>* rows;
        int sx, sz, ex, ez;
    };
    const SCase cases[] = {{&flood, 2, 2, 65, 25}, {&narrow, 1, 1, 6, 38}, {&flood, 88, 58, 1, 1},
                           {&wide, 2, 4, 67, 4},   {&narrow, 7, 38, 1, 2}, {&wide, 2, 7, 30, 1}};
    for (const SCase& c : cases) {
        MapFinder f(*c.rows);
        const std::vector<std::pair<int, int>> literal = LiteralSearch(*c.rows, c.sx, c.sz, c.ex, c.ez);
        const std::vector<std::pair<int, int>> none;
        EXPECT_EQ(!literal.empty(), f.Find(c.sx, c.sz, c.ex, c.ez));
        EXPECT_EQ(literal, f.p.lastGoal ? f.Path() : none)
            << c.rows->size() << " rows: " << c.sx << "," << c.sz << " -> " << c.ex << "," << c.ez;
    }
    // A start on the outer ring (a gap in the wall): its neighbours outside the map are none.
    auto gap = OpenRoom(12, 10);
    gap[5][0] = ' ';
    MapFinder f(gap);
    ASSERT_TRUE(f.Find(0, 5, 10, 5));
    const std::vector<std::pair<int, int>> path = f.Path();
    EXPECT_EQ(std::make_pair(0, 5), path.back());
    EXPECT_EQ(11u, path.size());
}

// A character that stands on a door cell and finds no way: the door under it
// is one that the search met, and the closed-door retry takes it.
TEST(PathSearch, AStartOnADoorCellIsADoorTheSearchMet)
{
    auto rows = OpenRoom(20, 12);
    for (int z = 1; z < 11; ++z)
        rows[size_t(z)][10] = 'I';
    rows[5][4] = 'D';
    MapFinder f(rows);
    CWorldObject door("door");
    door.position = CVector(4.0f / 20, 0, 5.0f / 20);
    f.p.closedDoors.push_back(&door);
    EXPECT_FALSE(f.Find(4, 5, 15, 5));
    EXPECT_EQ(&door, f.p.door);
    EXPECT_EQ(4, f.p.doorCellX);
    EXPECT_EQ(5, f.p.doorCellZ);
}
