// The best-first searches of the path finder over the cells of the local map
// and over the ground-node graph, and the record pool they share.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/PathFinderLog.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"

SearchPool PathSearchPool;

const int32_t kNeighbourX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int32_t kNeighbourZ[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int32_t kStepCost[8] = {1000, 1414, 1000, 1414, 1000, 1414, 1000, 1414};

namespace {
constexpr int32_t kInitialPoolSize = 32;
enum : uint8_t
{
    IN_NONE = 0,
    IN_OPEN = 1,
    IN_CLOSED = 2
};

// The per-search look-up tables: record by cell (local search) and by node
// (global search). They replace the linear scans of the lists. A cell keeps a
// copy of its record's g beside the record's number, so that the neighbours
// that a step does not improve (most of them) are turned away from the table,
// whose rows lie side by side, without a read of a record far off in the pool.
struct SCellRecord
{
    int32_t record;
    int32_t g;
};
std::vector<SCellRecord> CellRecord;
std::unordered_map<const CWorldObject*, int32_t> NodeRecord;

// The open list, in list order, cut into blocks of a few dozen entries. Each
// block keeps a bound below which none of its f values lies, and the list keeps
// the running minimum of those bounds from its front: that minimum never rises
// along the list, so an insertion finds the first block that may hold a smaller
// f by a binary search, then moves only the entries of that block. The cost of
// a record no longer grows with the frontier. The order is exactly that of the
// one sorted list (records updated in place keep their place), only the
// look-ups are quicker.
constexpr size_t kOpenBlock = 16;
// An entry carries its record's f, so that the scan of a block reads one run of
// memory instead of a record each, scattered over the pool as the map grows, and
// its cell, so that the cell search takes its next cell without reading the record.
struct SOpenEntry
{
    int32_t f;
    int32_t index;
    int16_t cellX, cellZ;
};
struct SOpenBlock
{
    std::vector<SOpenEntry> entries;
    int32_t lowF = 0; // no entry has a smaller f (exact after a full scan)
};
struct SOpenList
{
    std::vector<SOpenBlock> blocks;  // by block number; numbers stay while a search runs
    std::vector<int32_t> order;      // block numbers in list order
    std::vector<int32_t> prefixLow;  // by list position: the least bound up to it
    std::vector<int32_t> positionOf; // block number -> list position while in the list
    std::vector<int32_t> blockOf;    // record -> block number while open
    std::vector<int32_t> spare;      // block numbers emptied, to be used again
    size_t usedBlocks = 0;
};
SOpenList OpenCells;

int32_t NewOpenBlock()
{
    int32_t number;
    if (!OpenCells.spare.empty()) {
        number = OpenCells.spare.back();
        OpenCells.spare.pop_back();
    } else {
        if (OpenCells.usedBlocks == OpenCells.blocks.size()) {
            OpenCells.blocks.emplace_back();
            OpenCells.positionOf.push_back(0);
        }
        number = int32_t(OpenCells.usedBlocks++);
    }
    SOpenBlock& b = OpenCells.blocks[size_t(number)];
    b.entries.clear();
    b.entries.reserve(2 * kOpenBlock + 1);
    b.lowF = INT32_MAX;
    return number;
}

void ResetOpenList()
{
    OpenCells.order.clear();
    OpenCells.prefixLow.clear();
    OpenCells.spare.clear();
    OpenCells.usedBlocks = 0;
}

// The running minimum and the positions from list position `from` on, after a
// bound there rose or blocks moved.
void RenumberOpenBlocks(size_t from)
{
    int32_t low = from > 0 ? OpenCells.prefixLow[from - 1] : INT32_MAX;
    for (size_t o = from; o < OpenCells.order.size(); ++o) {
        const int32_t block = OpenCells.order[o];
        low = std::min(low, OpenCells.blocks[size_t(block)].lowF);
        OpenCells.prefixLow[o] = low;
        OpenCells.positionOf[size_t(block)] = int32_t(o);
    }
}

// A bound at list position `from` fell to f: the running minimum follows.
void LowerPrefixFrom(size_t from, int32_t f)
{
    for (size_t o = from; o < OpenCells.prefixLow.size() && OpenCells.prefixLow[o] > f; ++o)
        OpenCells.prefixLow[o] = f;
}

// The first list position at or after `from` whose running minimum lies below f.
size_t FirstBelow(size_t from, int32_t f)
{
    return size_t(std::partition_point(OpenCells.prefixLow.begin() + long(from), OpenCells.prefixLow.end(),
                                       [f](int32_t low) { return low >= f; }) -
                  OpenCells.prefixLow.begin());
}
} // namespace

bool PATHFINDER::CreateSearchPool()
{
    SearchPool& p = PathSearchPool;
    if (p.records)
        return true;
    p.capacity = kInitialPoolSize;
    p.records = static_cast<SearchRecord*>(std::calloc(size_t(p.capacity), sizeof(SearchRecord)));
    p.indexList = static_cast<int32_t*>(std::calloc(size_t(p.capacity), sizeof(int32_t)));
    p.where = static_cast<uint8_t*>(std::calloc(size_t(p.capacity), 1));
    p.nodes = static_cast<CWorldObject**>(std::calloc(size_t(p.capacity), sizeof(CWorldObject*)));
    p.nextFree = 1;
    p.openCount = p.closedCount = 0;
    return p.records && p.indexList && p.where && p.nodes;
}

void PATHFINDER::FreeSearchPool()
{
    SearchPool& p = PathSearchPool;
    std::free(p.records);
    std::free(p.indexList);
    std::free(p.where);
    std::free(p.nodes);
    p = SearchPool{};
    CellRecord.clear();
    CellRecord.shrink_to_fit();
    NodeRecord.clear();
    OpenCells = SOpenList{};
}

static void ResetPool()
{
    PATHFINDER::CreateSearchPool();
    PathSearchPool.nextFree = 1;
    PathSearchPool.openCount = 0;
    PathSearchPool.closedCount = 0;
    ResetOpenList();
}

// Doubles the pool; the closed entries move to the top of the larger list.
static int32_t AllocateRecord()
{
    SearchPool& p = PathSearchPool;
    if (p.nextFree >= p.capacity) {
        const int32_t old = p.capacity;
        const int32_t grown = old * 2;
        auto* records =
            static_cast<SearchRecord*>(std::realloc(p.records, size_t(grown) * sizeof(SearchRecord)));
        auto* where = static_cast<uint8_t*>(std::realloc(p.where, size_t(grown)));
        auto* nodes =
            static_cast<CWorldObject**>(std::realloc(p.nodes, size_t(grown) * sizeof(CWorldObject*)));
        auto* list = static_cast<int32_t*>(std::malloc(size_t(grown) * sizeof(int32_t)));
        if (!records || !where || !nodes || !list)
            std::abort();
        for (int32_t k = 0; k < p.closedCount; ++k)
            list[grown - 1 - k] = p.indexList[old - 1 - k];
        std::free(p.indexList);
        p.records = records;
        p.where = where;
        p.nodes = nodes;
        p.indexList = list;
        p.capacity = grown;
    }
    const int32_t index = p.nextFree++;
    p.where[index] = IN_NONE;
    return index;
}

// Descending f; a new record goes before the first entry whose f is smaller
// than its own, so after every entry of equal f.
static void InsertOpen(int32_t index)
{
    SearchPool& p = PathSearchPool;
    const SearchRecord& record = p.records[index];
    const int32_t f = record.f;
    if (OpenCells.blockOf.size() < size_t(p.capacity))
        OpenCells.blockOf.resize(size_t(p.capacity));
    size_t o = FirstBelow(0, f);
    int32_t block = -1;
    size_t at = 0;
    while (o < OpenCells.order.size()) {
        SOpenBlock& b = OpenCells.blocks[size_t(OpenCells.order[o])];
        int32_t low = INT32_MAX;
        size_t k = 0;
        for (; k < b.entries.size(); ++k) {
            const int32_t ef = b.entries[k].f;
            if (ef < f)
                break;
            low = std::min(low, ef);
        }
        if (k < b.entries.size()) {
            block = OpenCells.order[o];
            at = k;
            break;
        }
        // The whole block was read: its bound is exact now, and at least f.
        b.lowF = low;
        RenumberOpenBlocks(o);
        o = FirstBelow(o + 1, f);
    }
    if (block < 0) {
        if (OpenCells.order.empty() ||
            OpenCells.blocks[size_t(OpenCells.order.back())].entries.size() >= 2 * kOpenBlock) {
            const int32_t added = NewOpenBlock();
            OpenCells.order.push_back(added);
            OpenCells.prefixLow.push_back(OpenCells.prefixLow.empty() ? INT32_MAX
                                                                      : OpenCells.prefixLow.back());
            OpenCells.positionOf[size_t(added)] = int32_t(OpenCells.order.size() - 1);
        }
        o = OpenCells.order.size() - 1;
        block = OpenCells.order.back();
        at = OpenCells.blocks[size_t(block)].entries.size();
    }
    {
        SOpenBlock& b = OpenCells.blocks[size_t(block)];
        b.entries.insert(b.entries.begin() + long(at), SOpenEntry{f, index, record.cellX, record.cellZ});
        b.lowF = std::min(b.lowF, f);
        OpenCells.blockOf[size_t(index)] = block;
        LowerPrefixFrom(o, f);
    }
    if (OpenCells.blocks[size_t(block)].entries.size() > 2 * kOpenBlock) {
        // Split: the second half goes to a new block right after this one.
        const int32_t added = NewOpenBlock(); // may move the blocks vector
        SOpenBlock& b = OpenCells.blocks[size_t(block)];
        SOpenBlock& n = OpenCells.blocks[size_t(added)];
        n.entries.assign(b.entries.begin() + long(kOpenBlock), b.entries.end());
        b.entries.resize(kOpenBlock);
        b.lowF = n.lowF = INT32_MAX;
        for (const SOpenEntry& e : b.entries)
            b.lowF = std::min(b.lowF, e.f);
        for (const SOpenEntry& e : n.entries) {
            n.lowF = std::min(n.lowF, e.f);
            OpenCells.blockOf[size_t(e.index)] = added;
        }
        OpenCells.order.insert(OpenCells.order.begin() + long(o) + 1, added);
        OpenCells.prefixLow.insert(OpenCells.prefixLow.begin() + long(o) + 1, 0);
        RenumberOpenBlocks(o);
    }
    ++p.openCount;
    p.where[index] = IN_OPEN;
}

// An open record whose f dropped in place keeps its place; its entry's copy of f,
// its block's bound and the running minimum follow.
static void LowerOpenF(int32_t index)
{
    const int32_t block = OpenCells.blockOf[size_t(index)];
    SOpenBlock& b = OpenCells.blocks[size_t(block)];
    const int32_t f = PathSearchPool.records[index].f;
    for (SOpenEntry& e : b.entries)
        if (e.index == index) {
            e.f = f;
            break;
        }
    b.lowF = std::min(b.lowF, f);
    LowerPrefixFrom(size_t(OpenCells.positionOf[size_t(block)]), f);
}

static SOpenEntry TakeLastOpen()
{
    SearchPool& p = PathSearchPool;
    SOpenBlock& b = OpenCells.blocks[size_t(OpenCells.order.back())];
    const SOpenEntry taken = b.entries.back();
    const int32_t index = taken.index;
    b.entries.pop_back();
    if (b.entries.empty()) {
        OpenCells.spare.push_back(OpenCells.order.back());
        OpenCells.order.pop_back();
        OpenCells.prefixLow.pop_back();
    }
    --p.openCount;
    p.where[index] = IN_NONE;
    return taken;
}

static void AppendClosed(int32_t index)
{
    SearchPool& p = PathSearchPool;
    p.indexList[p.capacity - 1 - p.closedCount] = index;
    ++p.closedCount;
    p.where[index] = IN_CLOSED;
}

// A reopened record leaves the closed list; the entries after it move up.
static void RemoveClosed(int32_t index)
{
    SearchPool& p = PathSearchPool;
    int32_t k = 0;
    while (k < p.closedCount && p.indexList[p.capacity - 1 - k] != index)
        ++k;
    if (k == p.closedCount)
        return;
    for (; k + 1 < p.closedCount; ++k)
        p.indexList[p.capacity - 1 - k] = p.indexList[p.capacity - 2 - k];
    --p.closedCount;
    p.where[index] = IN_NONE;
}

// The rules for a neighbour reached with cost g from `parent`: update an open
// record in place, reopen a closed one, or make a new one.
template <typename Make>
static void Relax(int32_t known, int32_t g, int32_t parent, Make&& make)
{
    SearchPool& p = PathSearchPool;
    if (known > 0 && p.where[known] != IN_NONE) {
        SearchRecord& r = p.records[known];
        if (r.g <= g)
            return;
        r.g = g;
        r.f = g + r.h;
        r.parent = parent;
        if (p.where[known] == IN_CLOSED) {
            RemoveClosed(known);
            InsertOpen(known);
        } else {
            LowerOpenF(known);
        }
        return;
    }
    InsertOpen(make());
}

int32_t PATHFINDER::NewCellRecord(int32_t x, int32_t z, int32_t g, int32_t parent)
{
    const int32_t index = AllocateRecord();
    SearchRecord& r = PathSearchPool.records[index];
    const float dx = float(x - endCellX), dz = float(z - endCellZ);
    r.cellX = int16_t(x);
    r.cellZ = int16_t(z);
    r.parent = parent;
    r.g = g;
    r.h = int32_t(std::sqrt(dx * dx + dz * dz) * 1000.0f);
    r.f = g + r.h;
    return index;
}

int32_t PATHFINDER::NewNodeRecord(CWorldObject* node, int32_t g, int32_t parent)
{
    const int32_t index = AllocateRecord();
    SearchRecord& r = PathSearchPool.records[index];
    PathSearchPool.nodes[index] = node;
    r.cellX = r.cellZ = 0;
    r.parent = parent;
    r.g = g;
    r.h = 0;
    if (node && endNode) {
        const CVector d = node->position - endNode->position;
        r.h = int32_t(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 1000.0f);
    }
    r.f = g + r.h;
    return index;
}

bool PATHFINDER::IsLineFree(int32_t x0, int32_t z0, int32_t x1, int32_t z1) const
{
    const int32_t n = std::max(std::abs(x1 - x0), std::abs(z1 - z0));
    if (n == 0)
        return true;
    const float sx = float(x1 - x0) / float(n), sz = float(z1 - z0) / float(n);
    float x = float(x0) + 0.5f, z = float(z0) + 0.5f;
    for (int32_t i = 0; i < n; ++i) {
        x += sx;
        z += sz;
        const uint8_t* c = LocalCell(int32_t(x), int32_t(z));
        if (!c || *c != ' ')
            return false;
    }
    return true;
}

bool PATHFINDER::MakeGlobalWayPoints(int32_t goal)
{
    int32_t count = 0;
    for (int32_t i = goal; i > 0; i = PathSearchPool.records[i].parent)
        ++count;
    globalWayPoints.assign(size_t(count), nullptr);
    for (int32_t i = goal, k = count - 1; i > 0; i = PathSearchPool.records[i].parent, --k)
        globalWayPoints[size_t(k)] = PathSearchPool.nodes[i];
    globalIndex = 0;
    return true;
}

bool PATHFINDER::FindGlobalPath()
{
    ResetPool();
    NodeRecord.clear();
    const int32_t first = NewNodeRecord(startNode, 0, 0);
    NodeRecord[startNode] = first;
    InsertOpen(first);
    while (PathSearchPool.openCount > 0) {
        const int32_t current = TakeLastOpen().index;
        const SearchRecord cur = PathSearchPool.records[current];
        CWorldObject* const curNode = PathSearchPool.nodes[current];
        if (curNode == endNode) {
            lastRecordCount = PathSearchPool.nextFree - 1;
            if (MakeGlobalWayPoints(current))
                return true;
            NavLog("PATHFINDER::FindGlobalPath(): failed to create global waypoints");
            return false;
        }
        if (curNode)
            for (const SConnection& c : curNode->connections) {
                if (!c.target)
                    continue;
                const int32_t g = cur.g + c.distance;
                auto it = NodeRecord.find(c.target);
                Relax(it == NodeRecord.end() ? 0 : it->second, g, current, [&] {
                    const int32_t made = NewNodeRecord(c.target, g, current);
                    NodeRecord[c.target] = made;
                    return made;
                });
            }
        AppendClosed(current);
        if (PathSearchPool.openCount > 100) {
            lastRecordCount = PathSearchPool.nextFree - 1;
            NavLog("PATHFINDER::FindGlobalPath(): failed (security exit)");
            return false;
        }
    }
    lastRecordCount = PathSearchPool.nextFree - 1;
    NavLog("PATHFINDER::FindGlobalPath(): failed");
    return false;
}

// A street piece that a car may drive onto over a connection.
static bool IsCarConnection(const SConnection& c)
{
    return c.target && c.flag == 0 && NameStartsWith(c.target->GetRefName(), "street_");
}

// The global search over the street pieces from the start node's connections
// as they stand.
static bool SearchCarPath(PATHFINDER& finder, bool* securityExit)
{
    ResetPool();
    NodeRecord.clear();
    const int32_t first = finder.NewNodeRecord(finder.startNode, 0, 0);
    NodeRecord[finder.startNode] = first;
    InsertOpen(first);
    while (PathSearchPool.openCount > 0) {
        const int32_t current = TakeLastOpen().index;
        const SearchRecord cur = PathSearchPool.records[current];
        CWorldObject* const curNode = PathSearchPool.nodes[current];
        if (curNode == finder.endNode) {
            finder.lastRecordCount = PathSearchPool.nextFree - 1;
            return finder.MakeGlobalWayPoints(current);
        }
        if (curNode)
            for (const SConnection& c : curNode->connections) {
                if (!IsCarConnection(c))
                    continue;
                const int32_t g = cur.g + c.distance;
                auto it = NodeRecord.find(c.target);
                Relax(it == NodeRecord.end() ? 0 : it->second, g, current, [&] {
                    const int32_t made = finder.NewNodeRecord(c.target, g, current);
                    NodeRecord[c.target] = made;
                    return made;
                });
            }
        AppendClosed(current);
        if (PathSearchPool.openCount > 100) {
            finder.lastRecordCount = PathSearchPool.nextFree - 1;
            *securityExit = true;
            return false;
        }
    }
    finder.lastRecordCount = PathSearchPool.nextFree - 1;
    return false;
}

bool PATHFINDER::FindCarPath()
{
    CWorldObject* start = startNode;
    if (!start || !endNode)
        return false;
    // The car leaves its piece over the connection best aligned with its heading.
    constexpr float kPi = 3.14159265f;
    const float h = owner ? owner->angle : 0.0f;
    int32_t best = -1;
    float bestMiss = 1000.0f;
    for (size_t i = 0; i < start->connections.size(); ++i) {
        const SConnection& c = start->connections[i];
        if (!IsCarConnection(c))
            continue;
        const float dx = c.target->position.x - start->position.x;
        const float dz = c.target->position.z - start->position.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        if (length <= 0.00001f)
            continue;
        const float a = std::atan2(dx / length, dz / length) + kPi / 2;
        const float miss =
            std::min({std::fabs(a - h), std::fabs(a + 2 * kPi - h), std::fabs(a - (h + 2 * kPi))});
        if (miss < bestMiss) {
            bestMiss = miss;
            best = int32_t(i);
        }
    }
    if (best < 0)
        return false;
    // The node's own list comes back on every way out.
    std::vector<SConnection> own = std::move(start->connections);
    start->connections = {own[size_t(best)]};
    struct Restore
    {
        CWorldObject* node;
        std::vector<SConnection>& own;
        ~Restore() { node->connections = std::move(own); }
    } restore{start, own};
    bool securityExit = false;
    if (SearchCarPath(*this, &securityExit))
        return true;
    if (securityExit) {
        NavLog("PATHFINDER::FindCarPath(): failed (security exit)");
        return false;
    }
    start->connections = own;
    if (SearchCarPath(*this, &securityExit))
        return true;
    if (securityExit)
        NavLog("PATHFINDER::FindCarPath(): failed (security exit)");
    else
        NavLog("PATHFINDER::FindCarPath(): failed");
    return false;
}

namespace {
struct SDoorFound
{
    CWorldObject* door;
    int32_t x, z;
    bool passable;
};
} // namespace

bool PATHFINDER::FindLocalPath()
{
    for (;;) {
        NavLog("PATHFINDER::FindLocalPath(): attempt to find local path for: start = %d/%d(%d/%d) end = "
               "%d/%d(%d/%d)",
               startCellX, startCellZ, firstStartX, firstStartZ, endCellX, endCellZ, firstEndX, firstEndZ);
        if (startCellX == endCellX && startCellZ == endCellZ) {
            if (final) {
                NavLog("PATHFINDER::FindLocalPath(): setting last waypoints directly");
                localWayPoints.clear();
                localWayPoints.push_back(CVector(preciseStart.x, 0, preciseStart.z));
                localWayPoints.push_back(CVector(float(endCellX + mapMinX) / kCellsPerUnit, 0,
                                                 float(endCellZ + mapMinZ) / kCellsPerUnit));
                BeginWayPoints();
                return true;
            }
            if (traceDepth > 3 || (endCellX == firstEndX && endCellZ == firstEndZ)) {
                NavLog(
                    "PATHFINDER::FindLocalPath(): failed because start and end is the same position anyway");
                return false;
            }
            ++traceDepth;
            NavLog("PATHFINDER::FindLocalPath(): trying to find local-path with a trace-depth of %d",
                   traceDepth);
            if (!RebuildStretch())
                return false;
            continue;
        }

        ResetPool();
        CellRecord.assign(size_t(mapWidth) * size_t(mapHeight), SCellRecord{0, 0});
        auto key = [&](int32_t x, int32_t z) { return size_t(z) * size_t(mapWidth) + size_t(x); };
        std::vector<std::pair<int32_t, int32_t>> doorCells;
        doorCells.reserve(8);
        const int32_t first = NewCellRecord(startCellX, startCellZ, 0, 0);
        CellRecord[key(startCellX, startCellZ)] = {first, 0};
        InsertOpen(first);
        int32_t goal = 0;
        while (PathSearchPool.openCount > 0) {
            const SOpenEntry top = TakeLastOpen();
            const int32_t current = top.index;
            if (top.cellX == endCellX && top.cellZ == endCellZ) {
                goal = current;
                break;
            }
            const int32_t currentG = CellRecord[key(top.cellX, top.cellZ)].g;
            for (int32_t d = 0; d < 8; ++d) {
                const int32_t x = top.cellX + kNeighbourX[d], z = top.cellZ + kNeighbourZ[d];
                // The outer ring is never free, but a neighbour of a start cell on it is outside.
                const uint8_t* cell = LocalCell(x, z);
                if (!cell)
                    continue;
                if (*cell == ' ') {
                    const int32_t g = currentG + kStepCost[d];
                    SCellRecord& known = CellRecord[key(x, z)];
                    // A cell has one record a search; the only record neither open nor closed
                    // is the current one, never its own neighbour: a record here is open or
                    // closed, and one no cheaper to reach stays as it is.
                    if (known.record > 0 && known.g <= g)
                        continue;
                    Relax(known.record, g, current, [&] {
                        known.record = NewCellRecord(x, z, g, current);
                        return known.record;
                    });
                    known.g = g;
                } else if (*cell == 'D') {
                    doorCells.emplace_back(x, z);
                }
            }
            AppendClosed(current);
        }
        lastRecordCount = PathSearchPool.nextFree - 1;
        lastGoal = goal;
        if (goal) {
            if (!CreateLocalWayPoints(goal)) {
                NavLog("PATHFINDER::FindLocalPath(): failed to create local waypoints");
                return false;
            }
            return true;
        }
        if (doorCells.empty() || door) {
            NavLog("PATHFINDER::FindLocalPath(): failed");
            DumpLocalMap();
            return false;
        }
        // Closed-door retry: the door objects nearest to the door cells met.
        std::vector<SDoorFound> found;
        for (const auto& [cx, cz] : doorCells) {
            CWorldObject* best = nullptr;
            int32_t bestDistance = 10000;
            for (CWorldObject* d : closedDoors) {
                const int32_t distance =
                    std::abs(ToCellX(d->position.x) - cx) + std::abs(ToCellZ(d->position.z) - cz);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = d;
                }
            }
            if (!best)
                continue;
            bool listed = false;
            for (const SDoorFound& f : found)
                listed = listed || f.door == best;
            if (listed)
                continue;
            bool passable = false;
            if (mapNodeCount == 1)
                passable = best->AreAttackPointsOverGround(mapNodes[0]);
            for (int32_t i = 0; i + 1 < mapNodeCount && !passable; ++i)
                passable = best->AreAttackPointsOverGrounds(mapNodes[i], mapNodes[i + 1]);
            found.push_back({best, cx, cz, passable});
        }
        const SDoorFound* chosen = nullptr;
        for (int pass = 0; pass < 2 && !chosen; ++pass) {
            float best = 10000.0f;
            for (const SDoorFound& f : found) {
                if (f.passable != (pass == 0))
                    continue;
                const float dx = float(f.x - endCellX), dz = float(f.z - endCellZ);
                const float distance = std::sqrt(dx * dx + dz * dz);
                if (distance < best) {
                    best = distance;
                    chosen = &f;
                }
            }
        }
        if (!chosen) {
            NavLog("PATHFINDER::FindLocalPath(): failed");
            return false;
        }
        door = chosen->door;
        doorCellX = chosen->x;
        doorCellZ = chosen->z;
        NavLog("PATHFINDER::FindLocalPath(): retrying with closed door at %d/%d", doorCellX, doorCellZ);
        if (!RebuildStretch())
            return false;
    }
}
