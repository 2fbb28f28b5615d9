// Path connections between world objects.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "LIBS/System/LogPrintf.h"

static void Unregister(CWorldObject* target, CWorldObject* source)
{
    auto& in = target->incoming;
    auto it = std::find(in.begin(), in.end(), source);
    if (it != in.end())
        in.erase(it);
}

static int32_t Distance(const CWorldObject* a, const CWorldObject* b)
{
    const float dx = a->position.x - b->position.x;
    const float dy = a->position.y - b->position.y;
    const float dz = a->position.z - b->position.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz) * 1000.0f;
    // Positions read from a damaged file may be huge or no numbers at all: the farthest there is.
    return d < 2147483520.0f ? int32_t(d) : INT32_MAX;
}

// A new entry from `from` to `to`, known to be the only one.
static void AppendConnection(CWorldObject* from, CWorldObject* to, bool flag)
{
    SConnection c;
    c.target = to;
    c.flag = flag ? 1 : 0;
    c.distance = Distance(from, to);
    from->connections.push_back(c);
    to->incoming.push_back(from);
}

void CWorldObject::AddConnection(CWorldObject* target, bool flag)
{
    if (!target)
        return;
    for (const SConnection& existing : connections)
        if (existing.target == target)
            return;
    AppendConnection(this, target, flag);
}

void CWorldObject::RemoveConnection(CWorldObject* other)
{
    for (size_t i = 0; i < connections.size(); ++i) {
        if (connections[i].target == other) {
            if (other)
                Unregister(other, this);
            connections.erase(connections.begin() + long(i));
            return;
        }
    }
}

size_t CWorldObject::RemoveAllConnections(bool count)
{
    // Removed one neighbour at a time, each step searched and shifted this node's own lists:
    // the square of their length (a hub of 200,000 paths took seconds to delete). Each
    // neighbour's list is walked instead, once for every entry naming it.
    size_t removed = connections.size() + incoming.size();
    for (const SConnection& c : connections) {
        CWorldObject* target = c.target;
        if (!target || target == this)
            continue;
        auto& in = target->incoming;
        CWorldObject** kept = std::remove(in.begin(), in.end(), this);
        const size_t leading = size_t(in.end() - kept);
        while (in.end() != kept)
            in.pop_back();
        if (count && leading > 0) {
            // A path both ways counts once: as many of the target's entries back as this
            // node has to it.
            size_t back = 0;
            for (const SConnection& b : target->connections)
                back += b.target == this;
            removed -= std::min(leading, back);
        }
    }
    for (CWorldObject* source : incoming) {
        if (source == this) {
            // Its own entry to itself, counted with the connections already.
            removed -= count ? 1 : 0;
            continue;
        }
        // Their entries on this node's incoming list go with it below.
        source->connections.erase(std::remove_if(source->connections.begin(), source->connections.end(),
                                                 [this](const SConnection& c) { return c.target == this; }),
                                  source->connections.end());
    }
    connections.clear();
    incoming.clear();
    return removed;
}

void CWorldObject::LinkConnection(SConnection& c, CWorldObject* target)
{
    c.target = target;
    c.distance = Distance(this, target);
    // Paths run both ways as a rule, so a node is reached about as often as it reaches
    // others: its incoming list is sized once from that, instead of growing by one (an
    // allocation and a copy) for nearly every node.
    auto& in = target->incoming;
    if (in.empty())
        in.reserve(std::max<size_t>(1, target->connections.size()));
    in.push_back(this);
}

namespace {

// The repair asks, for every entry A->B, whether B leads back to A. Scanning B's list for that
// costs the square of its length when many nodes lead to one (a hub of thousands of paths took
// minutes to load): a list longer than a few entries is looked up by target instead, counted,
// since a list may name a target twice.
constexpr size_t kScannedEntries = 16;
using TargetCounts = std::unordered_map<const CWorldObject*, uint32_t>;

struct SCheck
{
    CWorldObject* root = nullptr;
    int repaired = 0;
    int removed = 0;
    // Built on first use from the list as it is then, and kept in step with it after.
    std::unordered_map<const CWorldObject*, TargetCounts> byTarget;

    bool Leads(const CWorldObject* from, const CWorldObject* to)
    {
        auto it = byTarget.find(from);
        if (it == byTarget.end()) {
            if (from->connections.size() <= kScannedEntries) {
                for (const SConnection& c : from->connections)
                    if (c.target == to)
                        return true;
                return false;
            }
            TargetCounts& counts = byTarget[from];
            counts.reserve(from->connections.size());
            for (const SConnection& c : from->connections)
                ++counts[c.target];
            it = byTarget.find(from);
        }
        const auto found = it->second.find(to);
        return found != it->second.end() && found->second > 0;
    }

    void Added(const CWorldObject* from, const CWorldObject* to)
    {
        if (auto it = byTarget.find(from); it != byTarget.end())
            ++it->second[to];
    }

    void Dropped(const CWorldObject* from, const CWorldObject* to)
    {
        if (auto it = byTarget.find(from); it != byTarget.end())
            if (auto found = it->second.find(to); found != it->second.end() && found->second > 0)
                --found->second;
    }
};

} // namespace

static int CheckNode(CWorldObject* node, void* argument)
{
    auto& s = *static_cast<SCheck*>(argument);
    // The entries kept close up behind the one looked at: one pass, however many go.
    auto& list = node->connections;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        CWorldObject* target = list[i].target;
        if (target == node) {
            LogPrintf("Connection points to itself (repaired)");
            Unregister(node, node);
            s.Dropped(node, node);
            ++s.repaired;
            continue;
        }
        if (!target || !target->IsDescendantOf(s.root)) {
            LogPrintf("Invalid path connection found (removed)");
            if (target)
                Unregister(target, node);
            s.Dropped(node, target);
            ++s.removed;
            continue;
        }
        if (!s.Leads(target, node)) {
            LogPrintf("Missing connection (repaired)");
            // The way back is an ordinary one: a one-way mark belongs to its own direction.
            AppendConnection(target, node, false);
            s.Added(target, node);
            ++s.repaired;
        }
        if (kept != i)
            list[kept] = list[i];
        ++kept;
    }
    if (kept != list.size())
        list.erase(list.begin() + long(kept), list.end());
    return NODE_WALK_CONTINUE;
}

void CWorldObject::RepairConnections(CWorldObject* root)
{
    if (!root)
        return;
    SCheck s;
    s.root = root;
    root->ForEach(CheckNode, &s);
}

static int UpdateDistances(CWorldObject* node, void*)
{
    for (SConnection& c : node->connections)
        if (c.target)
            c.distance = Distance(node, c.target);
    return NODE_WALK_CONTINUE;
}

void CWorldObject::UpdateConnectionDistances(CWorldObject* first)
{
    if (first)
        first->ForEach(UpdateDistances, nullptr);
}

static int CheckWalkable(CWorldObject* node, void*)
{
    for (size_t i = 0; i < node->connections.size();) {
        CWorldObject* target = node->connections[i].target;
        bool walkable = true;
        // A ground no walk map holds fails every probe whatever its paths: the designer was told
        // of its size, and its connections are his work to keep until he splits it.
        if (target && !GroundTooLargeToWalk(node) && !GroundTooLargeToWalk(target)) {
            PATHFINDER probe;
            probe.SetStartNode(node, node->position);
            probe.SetEndNode(target, target->position);
            walkable = probe.Replan();
        }
        if (walkable) {
            ++i;
            continue;
        }
        target->RemoveConnection(node);
        node->RemoveConnection(target);
        LogPrintf("Invalid path connection found (removed)");
        i = 0;
    }
    return NODE_WALK_CONTINUE;
}

void CWorldObject::CheckConnections(CWorldObject* root)
{
    if (!root)
        return;
    LogPrintf("Checking for crossed-over paths...");
    root->FreeGroundMaps();
    root->ForEach(CheckWalkable, nullptr);
    root->FreeGroundMaps();
    LogPrintf("Checking for invalid connections...");
    RepairConnections(root);
}
