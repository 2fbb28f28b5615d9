// Noise levels and line of sight.
#include "GAMES/Rulo2/navigation/Perception.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"

// Estimates how loud a point is from the global list of noise sources, and decides whether one
// world object can see another. Noise adds up each source's loudness divided by twice a
// height-weighted distance, cut to a fifth for sources in another area, and passes the total and
// the caller's threshold to an optional callback. Line of sight first applies house, floor,
// inside/outside, stairs, height and view-angle rules. It then walks a cached list of scene nodes,
// gathering the walls, doors and windows that the eye ray meets into Occluders, and lets sight
// pass only if none of them blocks. Each cached walk list is dropped once NodeTreeChanges no
// longer matches the stamp it was built under.
std::vector<SNoiseSource> NoiseSources;
std::vector<SOccluder> Occluders;
// Optional hook; while null, ReportNoise drops reports. It receives the summed level and the
// caller's threshold, or 0 and 0 when there are no sources.
void (*KeepNarrowestWindow)(int32_t level, int32_t threshold) = nullptr;

static void ReportNoise(int32_t level, int32_t threshold)
{
    if (KeepNarrowestWindow)
        KeepNarrowestWindow(level, threshold);
}

// Returns the summed level of all sources. loudest gets the index of the first source with the
// highest level, since a tie does not replace it, and it stays untouched when the list is empty.
// Example: loudness 100 at a flat distance of 5 gives 100/10 = 10, or int(10*0.2) = 2 from another
// area. A source 1.5 straight above gives d = 3 and level 16.
int32_t GetNoiseLevelAt(const CVector& position, int32_t area, int32_t threshold, int32_t* loudest)
{
    if (NoiseSources.empty()) {
        ReportNoise(0, 0);
        return 0;
    }
    // best starts below zero so that even a zero-level first source sets loudest.
    int32_t sum = 0, best = -1;
    for (size_t i = 0; i < NoiseSources.size(); ++i) {
        const SNoiseSource& s = NoiseSources[i];
        const float dx = s.x - position.x, dy = s.y - position.y, dz = s.z - position.z;
        // Height differences count double: floors and ceilings damp the sound.
        const float d = std::sqrt(dx * dx + dz * dz + 4.0f * dy * dy);
        // Truncates toward zero; a source at exactly the position adds its full loudness.
        int32_t level = 2.0f * d > 0.0f ? int32_t(float(s.loudness) / (2.0f * d)) : s.loudness;
        if (s.area != area)
            level = int32_t(float(level) * 0.2f);
        if (level > best) {
            best = level;
            if (loudest)
                *loudest = int32_t(i);
        }
        sum += level;
    }
    ReportNoise(sum, threshold);
    return sum;
}

namespace {

bool SightIsCharacter(const CWorldObject* o)
{
    return o->objectLogic && o->objectLogic->IsCharacter();
}

// The ground node under a character, else the object itself.
CWorldObject* ReferenceNode(CWorldObject* o)
{
    if (SightIsCharacter(o) && o->objectLogic->GetPathfinder() && o->objectLogic->GetPathfinder()->groundNode)
        return o->objectLogic->GetPathfinder()->groundNode;
    return o;
}

// Stairs are model nodes whose reference name begins with "treppe".
bool OnStairs(const CWorldObject* node)
{
    return node->objectKind == CWorldObject::KIND_MODEL && NameStartsWith(node->GetRefName(), "treppe");
}

float SightDistance(const CVector& a, const CVector& b)
{
    const CVector d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The stairs rule of one side: a side standing on its stairs node's own height
// sees nobody; below the node's height it sees only down (or level), above it
// only up.
bool StairsAllow(const CWorldObject* onStairs, const CWorldObject* stairsNode, bool otherHigher)
{
    // Example: node at y 2.0 and a side at 1.5 gives low true, so that side sees only a target
    // that is not higher.
    if (std::fabs(onStairs->position.y - stairsNode->position.y) < 0.01f)
        return false;
    const bool low = onStairs->position.y - 0.01f < stairsNode->position.y;
    return otherHigher ? !low : low;
}

// Passed as the opaque argument to CollectOccluder. toTarget is the unnormalised vector from the
// observer's eye to the target's eye.
struct SSightWalk
{
    CWorldObject* observer;
    CWorldObject* target;
    CVector eye, toTarget;
    bool outsideMode;
};

CBox SightTestBox(const CWorldObject* o)
{
    CBox b;
    b.min = o->Extras().boundsBMin;
    b.max = o->Extras().boundsBMax;
    return b;
}

// Records node n as a wall-like occluder (type 0: "W_", "boden", or a "street" model taller than
// 0.3) or a door or window (type 1) when the eye ray enters its box. Observer, target, nodes with
// an empty box (min.x above max.x), nodes without a reference and noCameraCheck models are passed
// over. It asks to skip children only for inside groups in outside mode.
int CollectOccluder(CWorldObject* n, void* argument)
{
    const auto& w = *static_cast<SSightWalk*>(argument);
    if (n == w.observer || n == w.target)
        return NODE_WALK_CONTINUE;
    if (w.outsideMode && n->objectKind == CWorldObject::KIND_GROUP && IsInsideName(n->GetName()))
        return NODE_WALK_SKIP_CHILDREN;
    const CWorldObject::SExtras& bounds = n->Extras();
    if (bounds.boundsBMin.x > bounds.boundsBMax.x || !n->reference)
        return NODE_WALK_CONTINUE;
    int32_t type = -1;
    if (n->objectKind == CWorldObject::KIND_MODEL) {
        const CModelEntry* entry = n->ModelEntry();
        const char* name = entry->GetName();
        if (entry->noCameraCheck)
            return NODE_WALK_CONTINUE;
        if (NameStartsWith(name, "W_") || NameStartsWith(name, "boden") ||
            (NameStartsWith(name, "street") && bounds.boundsBMax.y - bounds.boundsBMin.y > 0.3f))
            type = 0;
    } else if (n->objectKind == CWorldObject::KIND_OBJECT && n->objectLogic &&
               (n->objectLogic->Kind() == KIND_DOOR || n->objectLogic->Kind() == KIND_WINDOW)) {
        type = 1;
    }
    if (type < 0)
        return NODE_WALK_CONTINUE;
    const CBox box = SightTestBox(n);
    const CVector& e = w.eye;
    // A box that already holds the eye, such as the room one stands in, is not counted.
    if (box.min.x <= e.x && e.x <= box.max.x && box.min.y <= e.y && e.y <= box.max.y && box.min.z <= e.z &&
        e.z <= box.max.z)
        return NODE_WALK_CONTINUE;
    CVector entry = e;
    if (!box.intersectRay(e, w.toTarget, &entry, nullptr))
        return NODE_WALK_CONTINUE;
    SOccluder o;
    o.type = type;
    o.entry = entry;
    o.box = box;
    o.object = n;
    if (type == 1) {
        // The door box is scaled by 0.9 about its centre before the wall-overlap tests that decide
        // which walls an open door cuts through.
        o.box.scaleAboutCenter(0.9f);
        bool open = false, locked = false;
        DoorState(n, &open, &locked);
        o.open = open ? 1 : 0;
    }
    Occluders.push_back(o);
    return NODE_WALK_CONTINUE;
}

// The nodes a sight walk from one reference visits, in walk order, each with
// the position just past its subtree (to skip an interior). Characters are left
// out: they never stand in the way, and with them every guard's walk would grow
// with every other guard in the house. Only the shape of the trees is kept;
// names, boxes and doors are read afresh at each test.
struct SWalkStep
{
    CWorldObject* node;
    // Index one past this node's subtree in the same list, so a walk skipping the children jumps
    // straight there.
    uint32_t end;
};
// Walk lists keyed by the reference node the walk starts from.
constinit CMadeOnUse<std::unordered_map<const CWorldObject*, std::vector<SWalkStep>>> s_WalkOrders;
// Value of NodeTreeChanges the cached lists were built under.
uint64_t s_WalkOrdersShape = ~uint64_t(0);

// Lists first and its following siblings depth-first. A character is left out, but its children
// are still listed. Example: A with children B and C, then D, gives A(end 3), B(2), C(3), D(4).
void ListWalk(CWorldObject* first, std::vector<SWalkStep>& out)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        const bool skip = n->objectKind == CWorldObject::KIND_OBJECT && SightIsCharacter(n);
        const size_t at = out.size();
        if (!skip)
            out.push_back({n, 0});
        if (n->firstChild)
            ListWalk(n->FirstObject(), out);
        if (!skip)
            out[at].end = uint32_t(out.size());
    }
}

// The returned list lives until a later call sees NodeTreeChanges changed and clears the cache.
const std::vector<SWalkStep>& WalkOrder(CWorldObject* reference)
{
    if (s_WalkOrdersShape != NodeTreeChanges) {
        s_WalkOrders->clear();
        s_WalkOrdersShape = NodeTreeChanges;
    }
    auto [it, added] = s_WalkOrders->try_emplace(reference);
    if (added)
        ListWalk(reference, it->second);
    return it->second;
}

// Open doors and windows make openings in the walls around them.
bool OccludersLetSightPass()
{
    // Open doors first clear blocking on every wall box they overlap. Then any wall still
    // blocking, or any closed door, stops sight. No occluders means sight passes.
    for (const SOccluder& d : Occluders)
        if (d.type == 1 && d.open)
            for (SOccluder& m : Occluders)
                if (m.type == 0 && m.box.overlap(d.box))
                    m.blocking = 0;
    for (const SOccluder& o : Occluders)
        if ((o.type == 0 && o.blocking) || (o.type == 1 && !o.open))
            return false;
    return true;
}

} // namespace

bool TestLineOfSight(CWorldObject* observer, CWorldObject* target, float heading, float halfViewAngle,
                     bool sameHouse)
{
    if (!observer || !target)
        return false;
    // Occluders is global and refilled by each test, so it holds the last test's findings.
    Occluders.clear();
    CWorldObject* refO = ReferenceNode(observer);
    CWorldObject* refT = ReferenceNode(target);
    CWorldObject *houseO = nullptr, *floorO = nullptr, *houseT = nullptr, *floorT = nullptr;
    int32_t numberO = 0, numberT = 0;
    GetHouseAndFloor(refO, &houseO, &floorO, &numberO);
    GetHouseAndFloor(refT, &houseT, &floorT, &numberT);
    if (sameHouse && houseO != houseT)
        return false;
    // A side counts as inside when its reference node's parent carries an inside name. Sight never
    // crosses between inside and outside.
    const bool insideO = refO->parent && IsInsideName(refO->parent->GetName());
    const bool insideT = refT->parent && IsInsideName(refT->parent->GetName());
    if (insideO != insideT)
        return false;
    const bool stairsO = OnStairs(refO), stairsT = OnStairs(refT);
    CVector eyeO = observer->position + CVector(0, 0.05f, 0);
    CVector eyeT = target->position + CVector(0, 0.05f, 0);
    // Only character observers get this limit: eyes more than 0.4 apart in height, or floors more
    // than one number apart, fail.
    if (SightIsCharacter(observer) && (std::fabs(eyeO.y - eyeT.y) > 0.4f || std::abs(numberO - numberT) > 1))
        return false;

    CWorldObject* walkRef = nullptr;
    // Both on stairs: same floor and within 1.0 of each other. With one side on stairs, its eye
    // height is set to the other's and the walk starts from the other side's floor.
    if (stairsO) {
        if (stairsT) {
            if (floorO != floorT || SightDistance(eyeO, eyeT) > 1.0f)
                return false;
        } else if (!StairsAllow(observer, refO, eyeT.y > eyeO.y)) {
            return false;
        }
        eyeO.y = eyeT.y;
        if (!stairsT)
            walkRef = floorT;
    } else if (stairsT) {
        // The flag passed is true when the observer is higher than the target.
        if (!StairsAllow(target, refT, !(eyeT.y >= eyeO.y)))
            return false;
        eyeT.y = eyeO.y;
        walkRef = floorO;
    } else if (floorO == floorT || !floorO || !floorT) {
        walkRef = houseO;
    } else {
        const char* nameO = floorO->GetName();
        const char* nameT = floorT->GetName();
        if (!nameO || !nameT) {
            LogPrintf("invalid fllorname");
        } else {
            // Floors are compared only past their first ten characters; a name of ten or fewer
            // compares as empty.
            const char* suffixO = std::strlen(nameO) > 10 ? nameO + 10 : "";
            const char* suffixT = std::strlen(nameT) > 10 ? nameT + 10 : "";
            if (std::strcmp(suffixO, suffixT) != 0)
                return false;
        }
        walkRef = floorO;
    }

    // Direction in the x-z plane taken from the positions, not the raised eyes.
    CVector2 toward(target->position.x - observer->position.x, target->position.z - observer->position.z);
    // Wrapped whatever the heading: one turned below -pi/2 reached past -pi.
    if (std::fabs(AngleDiff(heading, toward.angle())) > halfViewAngle)
        return false;
    // Two sides on the same stairs node see each other with no occluder walk.
    if (stairsO && stairsT && refO == refT)
        return true;

    bool outsideMode = false;
    // An outside observer looks up its ancestors for the first "haus" group and the first "CanSee"
    // group. With neither, only distance under 2.0 counts. Otherwise the target must be within
    // 3.0, and the walk starts at the CanSee group if found.
    if (!insideO) {
        CWorldObject *house = nullptr, *canSee = nullptr;
        for (CNode* p = refO->parent; p && !(house && canSee); p = p->parent) {
            if (NameStartsWith(p->GetName(), "haus")) {
                if (!house)
                    house = static_cast<CWorldObject*>(p);
            } else if (!canSee && NameStartsWith(p->GetName(), "CanSee")) {
                canSee = static_cast<CWorldObject*>(p);
            }
        }
        const float distance = SightDistance(eyeO, eyeT);
        if (!house && !canSee)
            return distance < 2.0f;
        if (distance > 3.0f)
            return false;
        walkRef = canSee ? canSee : house;
        outsideMode = true;
    }
    // A null walkRef collects nothing, so sight passes.
    if (walkRef) {
        SSightWalk walk{observer, target, eyeO, eyeT - eyeO, outsideMode};
        const std::vector<SWalkStep>& steps = WalkOrder(walkRef);
        for (size_t i = 0; i < steps.size();)
            i = (CollectOccluder(steps[i].node, &walk) & NODE_WALK_SKIP_CHILDREN) ? steps[i].end : i + 1;
    }
    return OccludersLetSightPass();
}

float GetTypeRatioPercent(const CObjectLogic* logic)
{
    if (!logic)
        return 0.0f;
    // Reads the template's kind data when there is a template.
    const CObjectLogic* typed = logic->Template() ? logic->Template() : logic;
    const CKindData* data = typed->EffectiveKindData();
    if (!data)
        return 0.0f;
    // The type record's scalar: an item's weight, a character's speed, a car's capacity.
    if (data->kind == KIND_CAR)
        return data->ValueCount() > 0 ? WordAsFloat(data->Values()[0]) * 100.0f : 0.0f;
    if (data->kind >= KIND_CHARACTER_A && data->kind <= KIND_CHARACTER_C)
        return data->SpeedFactor() * 100.0f;
    // Example: weight 0.25 returns 25.
    return data->Weight() * 100.0f;
}

// Rotates v clockwise by angle in a frame where x points right and y up: (1,0) at pi/2 becomes
// (0,-1). Both results are computed before writing, so out may be the same array as v.
void Rotate2D(float out[2], const float v[2], float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const float x = v[0] * c + v[1] * s, y = v[1] * c - v[0] * s;
    out[0] = x;
    out[1] = y;
}
