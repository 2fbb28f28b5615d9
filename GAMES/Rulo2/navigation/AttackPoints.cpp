// Attack points: the places from which characters work on an object, in world
// coordinates, and the questions the path finder and the tasks ask of them.
#include <cmath>
#include <cstring>
#include <vector>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/editor/GroundProbe.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"

namespace {
// An attack point placed in the world, with the angle stored as its fourth float.
struct SPoint
{
    CVector world;
    float angle;
};
} // namespace

// Objects take their points from the logic's animation entry and models from their own entry; any
// other kind has none.
static const CModelEntry* AttackPointEntry(const CWorldObject* o)
{
    if (o->objectKind == CWorldObject::KIND_OBJECT)
        return o->objectLogic && o->objectLogic->animation ? o->objectLogic->animation->modelEntry : nullptr;
    if (o->objectKind == CWorldObject::KIND_MODEL)
        return o->ModelEntry();
    return nullptr;
}

// The points placed as the object is drawn: scaled, turned by its angle and moved to its position.
static std::vector<SPoint> WorldPoints(const CWorldObject* o)
{
    std::vector<SPoint> out;
    const CModelEntry* entry = AttackPointEntry(o);
    if (!entry)
        return out;
    const CMatrix m = ObjectWorldMatrix(o);
    for (const SModelPoint& p : entry->points) {
        float v[4];
        // Each point's words are read as four floats: x, y and z, then an angle.
        std::memcpy(v, p.words, sizeof v);
        CVector w(v[0], v[1], v[2]);
        // The world matrix scales, turns and moves the point as the object is drawn; the angle is
        // left as stored.
        w.transform(m);
        out.push_back({w, v[3]});
    }
    return out;
}

std::vector<CVector> AttackPointsOf(const CWorldObject* o)
{
    std::vector<CVector> out;
    for (const SPoint& p : WorldPoints(o))
        out.push_back(p.world);
    return out;
}

// Casts a ground probe through the point into the world tree; it fails unless a node was hit, and
// both outputs may be null.
static bool ProbeWorld(const CVector& point, CVector* hit, CWorldObject** node)
{
    CVector origin, direction;
    MakeGroundProbe(&origin, &direction, point);
    CVector h;
    CWorldObject* n = nullptr;
    if (!WorldRoot || !IntersectRayWithNode(WorldRoot, origin, direction, &h, &n, false) || !n)
        return false;
    if (hit)
        *hit = h;
    if (node)
        *node = n;
    return true;
}

static bool ProbeShape(CWorldObject* node, const CVector& point)
{
    CVector origin, direction;
    MakeGroundProbe(&origin, &direction, point);
    return node && IntersectRayWithObjectShape(node, origin, direction);
}

// The nodes are a path in order, and the point standing on the earliest node wins. best starts at
// count, and each match narrows the search to nodes before it: with nodes A, B, C, a point on C
// sets best 2, and a later point on A sets best 0 and becomes the result.
bool CWorldObject::FindAttackPointOnPath(CVector* point, CWorldObject* const* nodes, int32_t count)
{
    int32_t best = count;
    for (const SPoint& p : WorldPoints(this)) {
        CWorldObject* node = nullptr;
        if (!ProbeWorld(p.world, nullptr, &node))
            continue;
        for (int32_t i = 0; i < best; ++i)
            if (nodes[i] == node) {
                best = i;
                *point = p.world;
                break;
            }
    }
    return best < count;
}

static bool FindExtremeAttackPoint(CWorldObject* o, const CVector& position, CVector* groundPoint,
                                   CWorldObject** groundNode, CWorldObject* required, bool farthest)
{
    // Nearest starts at 10000 and farthest at 0. A tie keeps the earlier point, and the negated
    // test also skips a NaN distance.
    float best = farthest ? 0.0f : 10000.0f;
    const SPoint* winner = nullptr;
    const std::vector<SPoint> points = WorldPoints(o);
    for (const SPoint& p : points) {
        const CVector d = p.world - position;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (farthest ? !(distance > best) : !(distance < best))
            continue;
        // The distance test comes first, so only points that would win are probed against
        // `required`.
        if (required) {
            CWorldObject* node = nullptr;
            if (!ProbeWorld(p.world, nullptr, &node) || node != required)
                continue;
        }
        best = distance;
        winner = &p;
    }
    // winner points into `points`, which lives until the return. Without `required`, a winner
    // whose probe hits nothing makes the call fail even when another point stands on ground.
    return winner && ProbeWorld(winner->world, groundPoint, groundNode);
}

bool CWorldObject::FindNearestAttackPoint(const CVector& from, CVector* groundPoint,
                                          CWorldObject** groundNode, CWorldObject* required)
{
    return FindExtremeAttackPoint(this, from, groundPoint, groundNode, required, false);
}

bool CWorldObject::FindFarthestAttackPoint(const CVector& from, CVector* groundPoint,
                                           CWorldObject** groundNode, CWorldObject* required)
{
    return FindExtremeAttackPoint(this, from, groundPoint, groundNode, required, true);
}

bool CWorldObject::FindAttackPointCell(float height, int32_t* cellX, int32_t* cellZ, int32_t minX,
                                       int32_t minZ)
{
    float best = 10000.0f;
    bool found = false;
    for (const SPoint& p : WorldPoints(this)) {
        const float difference = std::fabs(p.world.y - height);
        // Only points within 0.1 of the height count, and the closest wins. Cells are 1/20 of a
        // unit: x 1.26 with minX 20 gives 25.2 - 20, so cell 5.
        if (!(difference < 0.1f) || !(difference < best))
            continue;
        best = difference;
        *cellX = RoundHalfAway(p.world.x * 20.0f - float(minX));
        *cellZ = RoundHalfAway(p.world.z * 20.0f - float(minZ));
        found = true;
    }
    return found;
}

bool CWorldObject::IsCharacterAtAttackPoint(CWorldObject* character)
{
    if (!character)
        return false;
    for (const SPoint& p : WorldPoints(this)) {
        const CVector& c = character->position;
        // The character must stand within 0.075 of the point horizontally and 0.25 vertically.
        if (!(std::fabs(c.x - p.world.x) < 0.075f && std::fabs(c.y - p.world.y) < 0.25f &&
              std::fabs(c.z - p.world.z) < 0.075f))
            continue;
        // A character busy with an action keeps the heading the action gave it.
        if (!character->objectLogic || !character->objectLogic->busy)
            SetRecordedFloat(character, p.angle + angle + 1.5707964f);
        return true;
    }
    return false;
}

bool CWorldObject::AreAttackPointsOverGround(CWorldObject* node)
{
    const std::vector<SPoint> points = WorldPoints(this);
    // An object without points never counts as over ground.
    if (points.empty())
        return false;
    for (const SPoint& p : points)
        if (!ProbeShape(node, p.world))
            return false;
    return true;
}

bool CWorldObject::AreAttackPointsOverGrounds(CWorldObject* a, CWorldObject* b)
{
    const std::vector<SPoint> points = WorldPoints(this);
    if (points.empty())
        return false;
    const SExtras& box = Extras();
    // The side offsets run along the longer horizontal side of the first bounds box.
    const bool alongX = (box.boundsAMax.x - box.boundsAMin.x) > (box.boundsAMax.z - box.boundsAMin.z);
    const CVector offset = alongX ? CVector(0.075f, 0, 0) : CVector(0, 0, 0.075f);
    for (const SPoint& p : points) {
        const CVector& w = p.world;
        // Each point must lie over a or b, directly or 0.075 to either side along that axis.
        if (!(ProbeShape(a, w) || ProbeShape(b, w) || ProbeShape(a, w + offset) ||
              ProbeShape(a, w - offset) || ProbeShape(b, w + offset) || ProbeShape(b, w - offset)))
            return false;
    }
    return true;
}
