// Local path searches on generated ground: a street, a garden and a house
// floor whose inner walls leave one doorway into a room, joined into one local
// map. "CrossHouse" plans from the street into the room; "Unreachable" aims
// at a walled-in closet, so the search floods the whole map. The first
// argument scales the ground (2: about 7,500 cells; 10: about 176,000). Each
// is measured with the indexed search and with the literal one (linear list
// look-ups) on the same map, which must find the same path; the literal one
// only on the small maps, where it finishes. Counters: map cells, records
// handed out per plan and the time per record (flat from the smallest map to
// the largest when a record costs the same whatever the frontier).
// "CrossHouseVaried" plans the same route from eight start cells in turn: the
// processor learns the branches of one small search repeated (a third off its
// time on the smallest map), which the game's searches, each unlike the last,
// never give it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "GAMES/Rulo2/navigation/GroundMap.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/navigation/LiteralSearch.h"

namespace {

// A model whose one mesh has the rectangle [x0, x1] x [z0, z1] as outline (the
// nodes stand at the origin); obstacles have edges all round and are marked
// "Anti Ground".
CModelEntry* Outline(const char* name, float x0, float z0, float x1, float z1, bool obstacle)
{
    auto* mesh = new CMeshNode("outline");
    mesh->SetMaterialCount(1);
    const CVector points[4] = {{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}};
    const int32_t edges[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    mesh->SetShape(points, 4, edges, obstacle ? 8 : 0);
    auto* root = new CRootNode();
    root->AddChild(mesh);
    root->hasShape = 1;
    root->boundsMin = CVector(x0, 0, z0);
    root->boundsMax = CVector(x1, 0.1f, z1);
    root->boundsRadius = 1000.0f;
    auto* entry = new CModelEntry();
    entry->SetName(name);
    entry->model = root;
    entry->antiGround = obstacle;
    ModelListRoot->AddChild(entry);
    return entry;
}

CWorldObject* Place(CModelEntry* entry)
{
    auto* o = new CWorldObject(entry->GetName());
    o->objectKind = CWorldObject::KIND_MODEL;
    o->reference = entry;
    WorldRoot->AddChild(o);
    return o;
}

struct SRoute
{
    std::unique_ptr<PATHFINDER> finder = std::make_unique<PATHFINDER>();
    std::vector<std::string> rows;
    int32_t cells = 0;
    bool ready = false;

    // The ground of side `side` units per node; the goal in the room or the closet.
    SRoute(float side, bool reachable)
    {
        CreateWorldRoots();
        WorldRoot->angle = 1.0e4f;
        CWorldObject* street = Place(Outline("street", 0, 0, side, side, false));
        CWorldObject* garden = Place(Outline("garden", side, 0, 2 * side, side, false));
        CWorldObject* house = Place(Outline("floor", 2 * side, 0, 3 * side, side, false));
        const float x = 2.5f * side, t = 0.02f * side;
        auto wall = [&](float x0, float z0, float x1, float z1) {
            house->MakeExtras().antiGround.push_back(Place(Outline("wall", x0, z0, x1, z1, true)));
        };
        // The room's front wall with a doorway, and a closet in its far corner.
        wall(x, 0, x + t, 0.45f * side);
        wall(x, 0.55f * side, x + t, side);
        wall(2.85f * side, 0.8f * side, 2.85f * side + t, side);
        wall(2.85f * side, 0.8f * side, 3 * side, 0.8f * side + t);
        for (auto [a, b] : {std::pair{street, garden}, {garden, house}}) {
            a->AddConnection(b, false);
            b->AddConnection(a, false);
        }
        PATHFINDER& p = *finder;
        const CVector goal =
            reachable ? CVector(2.75f * side, 0, 0.3f * side) : CVector(2.93f * side, 0, 0.9f * side);
        p.SetStartNode(street, CVector(0.1f * side, 0, 0.2f * side));
        p.SetEndNode(house, goal);
        if (!p.FindGlobalPath())
            return;
        p.localMapNode = street;
        if (!p.SetLocalMap(street) || !p.SetStart(p.startPosition) || !p.SetEnd(p.endPosition))
            return;
        cells = p.mapWidth * p.mapHeight;
        for (int32_t z = 0; z < p.mapHeight; ++z)
            rows.emplace_back(reinterpret_cast<const char*>(p.LocalCell(0, z)), size_t(p.mapWidth));
        ready = true;
    }
    ~SRoute()
    {
        finder.reset();
        WorldRoot->FreeGroundMaps();
        DestroyWorldRoots();
    }
    bool Indexed() { return finder->FindLocalPath(); }
    std::vector<std::pair<int, int>> IndexedPath() const
    {
        std::vector<std::pair<int, int>> path;
        for (int32_t i = finder->lastGoal; i > 0; i = PathSearchPool.records[i].parent)
            path.emplace_back(PathSearchPool.records[i].cellX, PathSearchPool.records[i].cellZ);
        return path;
    }
    std::vector<std::pair<int, int>> Literal(int* records) const
    {
        const PATHFINDER& p = *finder;
        return navtest::LiteralSearch(rows, p.startCellX, p.startCellZ, p.endCellX, p.endCellZ, records);
    }
};

void Run(benchmark::State& state, bool reachable, bool literal)
{
    PATHFINDER::CreateSearchPool();
    SRoute route(1.2f * float(state.range(0)), reachable);
    if (!route.ready) {
        state.SkipWithError("the route could not be prepared");
        return;
    }
    // Both searches must agree before either is timed.
    int literalRecords = 0;
    const bool found = route.Indexed();
    if (found != reachable ||
        (literal && route.Literal(&literalRecords) !=
                        (found ? route.IndexedPath() : std::vector<std::pair<int, int>>{}))) {
        state.SkipWithError("the indexed and the literal search disagree");
        return;
    }
    for (auto _ : state) {
        if (literal)
            benchmark::DoNotOptimize(route.Literal(&literalRecords));
        else
            benchmark::DoNotOptimize(route.Indexed());
    }
    state.counters["cells"] = double(route.cells);
    const double records = double(literal ? literalRecords : route.finder->lastRecordCount);
    state.counters["records"] = records;
    // Seconds per record handed out (printed with its SI prefix: 60n is 60 ns).
    state.counters["time_per_record"] = benchmark::Counter(
        records * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    PATHFINDER::FreeSearchPool();
}

// The same route from eight start cells in turn: no two searches in a row are
// alike, as in a game, where the processor cannot learn one search's branches.
void BM_CrossHouseVaried(benchmark::State& state)
{
    PATHFINDER::CreateSearchPool();
    SRoute route(1.2f * float(state.range(0)), true);
    if (!route.ready) {
        state.SkipWithError("the route could not be prepared");
        return;
    }
    PATHFINDER& p = *route.finder;
    std::vector<std::pair<int32_t, int32_t>> starts;
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t x = p.startCellX + 2 * k, z = p.startCellZ + k;
        if (route.rows[size_t(z)][size_t(x)] == ' ')
            starts.emplace_back(x, z);
    }
    double records = 0;
    size_t next = 0;
    for (auto _ : state) {
        std::tie(p.startCellX, p.startCellZ) = starts[next++ % starts.size()];
        benchmark::DoNotOptimize(p.FindLocalPath());
        records += double(p.lastRecordCount);
    }
    state.counters["cells"] = double(route.cells);
    state.counters["records"] = records / double(state.iterations());
    state.counters["time_per_record"] =
        benchmark::Counter(records, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    PATHFINDER::FreeSearchPool();
}

void BM_CrossHouseIndexed(benchmark::State& state)
{
    Run(state, true, false);
}
void BM_CrossHouseLiteral(benchmark::State& state)
{
    Run(state, true, true);
}
void BM_UnreachableIndexed(benchmark::State& state)
{
    Run(state, false, false);
}
void BM_UnreachableLiteral(benchmark::State& state)
{
    Run(state, false, true);
}

} // namespace

BENCHMARK(BM_CrossHouseIndexed)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossHouseVaried)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossHouseLiteral)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreachableIndexed)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreachableLiteral)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
