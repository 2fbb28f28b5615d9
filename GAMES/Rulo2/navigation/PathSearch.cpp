// The best-first searches of the path finder over the cells of the local map
// and over the ground-node graph, and the record pool they share.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "GAMES/Rulo2/navigation/CCar.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/PathFinderLog.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "LIBS/System/ConstInit.h"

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
// (global search). They replace the linear scans of the lists. A cell's entry
// holds its record's g and whether the record is open or closed (the sign of
// its number), so that a step reads and writes the table around the current
// cell and no record far off in the pool: the neighbours that a step does not
// improve (most of them) are turned away, an open one is lowered in place and a
// closed one reopened from the entry alone.
struct SCellRecord
{
    int32_t record; // 0 none, > 0 open (or the current one), < 0 closed
    int32_t g;
};
// Cells that are not free: a g below every cost turns them away with the cells
// that a step does not improve.
constexpr SCellRecord kFreeCell{0, INT32_MAX};
constexpr SCellRecord kBlockedCell{INT32_MIN, -1};
constexpr SCellRecord kDoorCell{INT32_MIN + 1, -1};
std::vector<SCellRecord> CellRecord;
constinit CMadeOnUse<std::unordered_map<const CWorldObject*, int32_t>> NodeRecord;
// The costs of a node search's records, by record.
struct SNodeCost
{
    int32_t g, h, f;
};
std::vector<SNodeCost> NodeCost;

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
// A block holds its entries in place, in three arrays, so that its f values lie in
// one run that a step compares with a new f four at a time, and its record
// numbers in another: where a new entry goes and where an entry lowered in place
// stands are found without a branch per entry (both places are as good as
// random, and a mispredicted branch costs more than the compares).
constexpr int32_t kBlockRoom = 36; // 2 * kOpenBlock + 1 entries at most, in whole groups of four
struct SOpenBlock
{
    int32_t count = 0;
    int32_t lowF = 0; // no entry has a smaller f (exact after a full scan)
    int32_t f[kBlockRoom] = {};
    int32_t index[kBlockRoom] = {};
    int32_t cell[kBlockRoom] = {}; // cellX in the low half, cellZ in the high half
};
static_assert(2 * kOpenBlock + 1 <= size_t(kBlockRoom) && kBlockRoom % 4 == 0 && kBlockRoom < 64);

int32_t PackCell(int32_t cellX, int32_t cellZ)
{
    return int32_t(uint32_t(uint16_t(cellX)) | uint32_t(uint16_t(cellZ)) << 16);
}

SOpenEntry EntryAt(const SOpenBlock& b, int32_t k)
{
    const uint32_t cell = uint32_t(b.cell[k]);
    return SOpenEntry{b.f[k], b.index[k], int16_t(cell & 0xFFFF), int16_t(cell >> 16)};
}

// Bit k set where values[k] < v (less) or values[k] == v (equal), for the whole room;
// the caller masks off the places past the block's count.
template <bool kEqual>
uint64_t CompareMask(const int32_t* values, int32_t v)
{
    uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi32(v);
#pragma GCC unroll 9
    for (int32_t k = 0; k < kBlockRoom; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k));
        const __m128i hit = kEqual ? _mm_cmpeq_epi32(four, wanted) : _mm_cmplt_epi32(four, wanted);
        mask |= uint64_t(uint32_t(_mm_movemask_ps(_mm_castsi128_ps(hit)))) << k;
    }
#else
    for (int32_t k = 0; k < kBlockRoom; ++k)
        mask |= uint64_t(kEqual ? values[k] == v : values[k] < v) << k;
#endif
    return mask;
}

uint64_t FirstPlaces(int32_t count)
{
    return (uint64_t(1) << count) - 1;
}

// Moves the entries from place `at` on one place up (the block has room).
void OpenUp(SOpenBlock& b, int32_t at)
{
    const size_t bytes = size_t(b.count - at) * sizeof(int32_t);
    std::memmove(b.f + at + 1, b.f + at, bytes);
    std::memmove(b.index + at + 1, b.index + at, bytes);
    std::memmove(b.cell + at + 1, b.cell + at, bytes);
}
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
    b.count = 0;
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
// Each halving picks its half without a branch: which half holds the place is as
// good as random, and a mispredicted branch costs more than the step.
size_t FirstBelow(size_t from, int32_t f)
{
    const int32_t* const low = OpenCells.prefixLow.data();
    size_t first = from, count = OpenCells.prefixLow.size() - from;
    while (count > 1) {
        const size_t half = count / 2;
        first = low[first + half - 1] >= f ? first + half : first;
        count -= half;
    }
    return first + size_t(count == 1 && low[first] >= f);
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
    NodeRecord->clear();
    NodeCost.clear();
    NodeCost.shrink_to_fit();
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
    return p.nextFree++;
}

// Descending f; a new record goes before the first entry whose f is smaller
// than its own, so after every entry of equal f.
static void InsertOpen(int32_t index, int32_t f, int32_t cellX, int32_t cellZ)
{
    SearchPool& p = PathSearchPool;
    if (OpenCells.blockOf.size() < size_t(p.capacity))
        OpenCells.blockOf.resize(size_t(p.capacity));
    size_t o = FirstBelow(0, f);
    int32_t block = -1;
    int32_t at = 0;
    while (o < OpenCells.order.size()) {
        SOpenBlock& b = OpenCells.blocks[size_t(OpenCells.order[o])];
        const uint64_t below = CompareMask<false>(b.f, f) & FirstPlaces(b.count);
        if (below != 0) {
            block = OpenCells.order[o];
            at = __builtin_ctzll(below);
            break;
        }
        // The whole block lies at or above f: its bound is exact now.
        b.lowF = b.count > 0 ? *std::min_element(b.f, b.f + b.count) : INT32_MAX;
        RenumberOpenBlocks(o);
        o = FirstBelow(o + 1, f);
    }
    if (block < 0) {
        if (OpenCells.order.empty() ||
            size_t(OpenCells.blocks[size_t(OpenCells.order.back())].count) >= 2 * kOpenBlock) {
            const int32_t added = NewOpenBlock();
            OpenCells.order.push_back(added);
            OpenCells.prefixLow.push_back(OpenCells.prefixLow.empty() ? INT32_MAX
                                                                      : OpenCells.prefixLow.back());
            OpenCells.positionOf[size_t(added)] = int32_t(OpenCells.order.size() - 1);
        }
        o = OpenCells.order.size() - 1;
        block = OpenCells.order.back();
        at = OpenCells.blocks[size_t(block)].count;
    }
    {
        SOpenBlock& b = OpenCells.blocks[size_t(block)];
        OpenUp(b, at);
        b.f[at] = f;
        b.index[at] = index;
        b.cell[at] = PackCell(cellX, cellZ);
        ++b.count;
        b.lowF = std::min(b.lowF, f);
        OpenCells.blockOf[size_t(index)] = block;
        LowerPrefixFrom(o, f);
    }
    if (size_t(OpenCells.blocks[size_t(block)].count) > 2 * kOpenBlock) {
        // Split: the second half goes to a new block right after this one.
        const int32_t added = NewOpenBlock(); // may move the blocks vector
        SOpenBlock& b = OpenCells.blocks[size_t(block)];
        SOpenBlock& n = OpenCells.blocks[size_t(added)];
        constexpr int32_t kept = int32_t(kOpenBlock);
        n.count = b.count - kept;
        const size_t bytes = size_t(n.count) * sizeof(int32_t);
        std::memcpy(n.f, b.f + kept, bytes);
        std::memcpy(n.index, b.index + kept, bytes);
        std::memcpy(n.cell, b.cell + kept, bytes);
        b.count = kept;
        b.lowF = *std::min_element(b.f, b.f + b.count);
        n.lowF = *std::min_element(n.f, n.f + n.count);
        for (int32_t k = 0; k < n.count; ++k)
            OpenCells.blockOf[size_t(n.index[k])] = added;
        OpenCells.order.insert(OpenCells.order.begin() + long(o) + 1, added);
        OpenCells.prefixLow.insert(OpenCells.prefixLow.begin() + long(o) + 1, 0);
        RenumberOpenBlocks(o);
    }
    ++p.openCount;
}

// An open record whose g dropped by `drop` in place keeps its place; its entry's
// f (g plus the record's fixed h), its block's bound and the running minimum follow.
static void LowerOpenF(int32_t index, int32_t drop)
{
    const int32_t block = OpenCells.blockOf[size_t(index)];
    SOpenBlock& b = OpenCells.blocks[size_t(block)];
    const uint64_t found = CompareMask<true>(b.index, index) & FirstPlaces(b.count);
    if (found == 0)
        return;
    const int32_t k = __builtin_ctzll(found);
    const int32_t f = b.f[k] -= drop;
    b.lowF = std::min(b.lowF, f);
    LowerPrefixFrom(size_t(OpenCells.positionOf[size_t(block)]), f);
}

static SOpenEntry TakeLastOpen()
{
    SearchPool& p = PathSearchPool;
    SOpenBlock& b = OpenCells.blocks[size_t(OpenCells.order.back())];
    const SOpenEntry taken = EntryAt(b, --b.count);
    if (b.count == 0) {
        OpenCells.spare.push_back(OpenCells.order.back());
        OpenCells.order.pop_back();
        OpenCells.prefixLow.pop_back();
    }
    --p.openCount;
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

// The open list of a node search, which also keeps where each record stands.
static void OpenNode(int32_t index)
{
    InsertOpen(index, NodeCost[size_t(index)].f, 0, 0);
    PathSearchPool.where[index] = IN_OPEN;
}

static int32_t TakeNode()
{
    const int32_t index = TakeLastOpen().index;
    PathSearchPool.where[index] = IN_NONE;
    return index;
}

// The rules for a neighbour node reached with cost g from `parent`: update an
// open record in place, reopen a closed one, or make a new one.
template <typename Make>
static void RelaxNode(int32_t known, int32_t g, int32_t parent, Make&& make)
{
    SearchPool& p = PathSearchPool;
    if (known > 0 && p.where[known] != IN_NONE) {
        SNodeCost& c = NodeCost[size_t(known)];
        if (c.g <= g)
            return;
        const int32_t drop = c.g - g;
        c.g = g;
        c.f = g + c.h;
        p.records[known].parent = parent;
        if (p.where[known] == IN_CLOSED) {
            RemoveClosed(known);
            OpenNode(known);
        } else {
            LowerOpenF(known, drop);
        }
        return;
    }
    OpenNode(make());
}

int32_t PATHFINDER::NewNodeRecord(CWorldObject* node, int32_t g, int32_t parent)
{
    const int32_t index = AllocateRecord();
    PathSearchPool.records[index] = SearchRecord{0, 0, parent};
    PathSearchPool.nodes[index] = node;
    PathSearchPool.where[index] = IN_NONE;
    int32_t h = 0;
    if (node && endNode) {
        const CVector d = node->position - endNode->position;
        h = int32_t(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 1000.0f);
    }
    if (NodeCost.size() <= size_t(index))
        NodeCost.resize(size_t(index) + 1);
    NodeCost[size_t(index)] = SNodeCost{g, h, g + h};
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
    NodeRecord->clear();
    const int32_t first = NewNodeRecord(startNode, 0, 0);
    (*NodeRecord)[startNode] = first;
    OpenNode(first);
    while (PathSearchPool.openCount > 0) {
        const int32_t current = TakeNode();
        const SNodeCost cur = NodeCost[size_t(current)];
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
                auto it = NodeRecord->find(c.target);
                RelaxNode(it == NodeRecord->end() ? 0 : it->second, g, current, [&] {
                    const int32_t made = NewNodeRecord(c.target, g, current);
                    (*NodeRecord)[c.target] = made;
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
    NodeRecord->clear();
    const int32_t first = finder.NewNodeRecord(finder.startNode, 0, 0);
    (*NodeRecord)[finder.startNode] = first;
    OpenNode(first);
    while (PathSearchPool.openCount > 0) {
        const int32_t current = TakeNode();
        const SNodeCost cur = NodeCost[size_t(current)];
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
                auto it = NodeRecord->find(c.target);
                RelaxNode(it == NodeRecord->end() ? 0 : it->second, g, current, [&] {
                    const int32_t made = finder.NewNodeRecord(c.target, g, current);
                    (*NodeRecord)[c.target] = made;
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
    // The car leaves its piece over the connection best aligned with its heading (the car's node
    // angle is its yaw).
    const float h = owner ? owner->angle : 0.0f;
    int32_t best = -1;
    float bestMiss = 1000.0f;
    for (size_t i = 0; i < start->connections.size(); ++i) {
        const SConnection& c = start->connections[i];
        if (!IsCarConnection(c))
            continue;
        const float dx = c.target->position.x - start->position.x;
        const float dz = c.target->position.z - start->position.z;
        if (std::sqrt(dx * dx + dz * dz) <= 0.00001f)
            continue;
        const float miss = std::fabs(AngleDiff(h, YawOfDirection(dx, dz)));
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
        // The table has a ring of blocked cells around the map, so that a step
        // needs no bounds test, and holds each cell's kind beside its record: the
        // neighbours of a step are read from three rows of one table.
        const int32_t stride = mapWidth + 2;
        CellRecord.resize(size_t(stride) * size_t(mapHeight + 2));
        auto key = [&](int32_t x, int32_t z) { return size_t(z + 1) * size_t(stride) + size_t(x + 1); };
        {
            SCellRecord* row = CellRecord.data();
            std::fill(row, row + stride, kBlockedCell);
            for (int32_t z = 0; z < mapHeight; ++z) {
                row += stride;
                const uint8_t* cells = mapCells ? mapCells + size_t(z) * size_t(mapWidth) : nullptr;
                row[0] = row[stride - 1] = kBlockedCell;
                for (int32_t x = 0; x < mapWidth; ++x) {
                    const uint8_t c = cells ? cells[x] : 0;
                    row[x + 1] = c == ' ' ? kFreeCell : c == 'D' ? kDoorCell : kBlockedCell;
                }
            }
            std::fill(row + stride, row + 2 * stride, kBlockedCell);
        }
        int32_t offset[8];
        for (int32_t d = 0; d < 8; ++d)
            offset[d] = kNeighbourZ[d] * stride + kNeighbourX[d];
        std::vector<std::pair<int32_t, int32_t>> doorCells;
        doorCells.reserve(8);
        // h: the straight distance to the end cell, fixed for a cell.
        auto cellH = [&](int32_t x, int32_t z) {
            const float dx = float(x - endCellX), dz = float(z - endCellZ);
            return int32_t(std::sqrt(dx * dx + dz * dz) * 1000.0f);
        };
        // Records are written once, in the order they are made; only a parent changes later.
        auto newRecord = [](int32_t x, int32_t z, int32_t parent) {
            const int32_t index = AllocateRecord();
            PathSearchPool.records[index] = SearchRecord{int16_t(x), int16_t(z), parent};
            return index;
        };
        const int32_t first = newRecord(startCellX, startCellZ, 0);
        SCellRecord* const start = &CellRecord[key(startCellX, startCellZ)];
        // A start on a door cell still counts as a door its neighbours meet.
        const SCellRecord* const startDoor = start->record == kDoorCell.record ? start : nullptr;
        *start = {first, 0};
        InsertOpen(first, cellH(startCellX, startCellZ), startCellX, startCellZ);
        int32_t goal = 0;
        while (PathSearchPool.openCount > 0) {
            const SOpenEntry top = TakeLastOpen();
            const int32_t current = top.index;
            if (top.cellX == endCellX && top.cellZ == endCellZ) {
                goal = current;
                break;
            }
            SCellRecord* const here = &CellRecord[key(top.cellX, top.cellZ)];
            const int32_t currentG = here->g;
            // Closed from here on: a cell is never its own neighbour.
            here->record = -current;
            for (int32_t d = 0; d < 8; ++d) {
                const int32_t g = currentG + kStepCost[d];
                SCellRecord& known = here[offset[d]];
                // A cell has one record a search, open or closed; one no cheaper to reach
                // stays as it is, and a cell that is not free has a g below every cost.
                if (known.g <= g) {
                    if (known.record == kDoorCell.record || &known == startDoor)
                        doorCells.emplace_back(top.cellX + kNeighbourX[d], top.cellZ + kNeighbourZ[d]);
                    continue;
                }
                const int32_t x = top.cellX + kNeighbourX[d], z = top.cellZ + kNeighbourZ[d];
                if (known.record == 0) {
                    known.record = newRecord(x, z, current);
                    InsertOpen(known.record, g + cellH(x, z), x, z);
                } else if (known.record > 0) {
                    PathSearchPool.records[known.record].parent = current;
                    LowerOpenF(known.record, known.g - g);
                } else {
                    known.record = -known.record;
                    PathSearchPool.records[known.record].parent = current;
                    InsertOpen(known.record, g + cellH(x, z), x, z);
                }
                known.g = g;
            }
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
