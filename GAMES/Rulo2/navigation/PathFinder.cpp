// The path finder's life cycle, planning entry points and walking.
#include "GAMES/Rulo2/navigation/PathFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/editor/GroundProbe.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinderLog.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "platform/win/Window.h"

PATHFINDER::PATHFINDER() = default;

// Default construction leaves each member at its in-class initial value; Init is what readies the
// finder for a character.
PATHFINDER::~PATHFINDER()
{
    // The view's cell pointer is dropped before mapCells is released, and mapCells is released
    // with std::free, so it has to come from the malloc family.
    mapView.cells = nullptr;
    std::free(mapCells);
}

bool PATHFINDER::Logging() const
{
    // Logging is on only for the finder of the current character, and only while Control is held:
    // 0x8000 is the key-down bit of the key state.
    return owner && owner == CurrentCharacter && (platform::GetKeyState(platform::VK_CONTROL) & 0x8000);
}

static const char* AnimationName(const CWorldObject* character)
{
    // Null when there is no character, no logic or no animation, so Plays below is false in each
    // of these cases.
    const CObjectLogic* logic = character ? character->objectLogic : nullptr;
    return logic && logic->animation ? logic->animation->GetName() : nullptr;
}

static bool Plays(const CWorldObject* character, const char* name)
{
    // An exact, case-sensitive match of the animation's name.
    const char* current = AnimationName(character);
    return current && std::strcmp(current, name) == 0;
}

static void Play(CWorldObject* character, const char* name)
{
    // PlayAnimation is only called when the named animation is not already playing, so calling
    // Play every frame does not call it again.
    if (character && character->objectLogic && !Plays(character, name))
        character->objectLogic->PlayAnimation(name);
}

// How far a figure reaches out from where it stands, on the ground plane: the widest corner of
// its model's bounds, scaled.
static float FootprintOf(const CWorldObject* figure)
{
    // Each of the four x/z corners of the model's bounds is measured from the model's origin. For
    // example, x in -0.2..0.3 and z in -0.1..0.1 give √(0.09+0.01) ≈ 0.316, and with scale 1.5
    // that becomes 0.47. The 0.1 fallback is not scaled.
    const CRootNode* model = figure ? figure->GetShapeRoot() : nullptr;
    float reach = 0.0f;
    if (model)
        for (float x : {model->boundsMin.x, model->boundsMax.x})
            for (float z : {model->boundsMin.z, model->boundsMax.z})
                reach = std::max(reach, std::sqrt(x * x + z * z));
    // A figure whose bounds say nothing is taken as broad as the sample's.
    return reach > 0.0f ? reach * figure->scale : 0.1f;
}

// A character has no place to be worked from: a walk to him ends beside him, on the side the walker
// comes from, with room for both figures and a hand's breadth between them (it ended in his coat).
static CVector BesideCharacter(const CWorldObject& character, const CWorldObject* walker, const CVector& from)
{
    // With footprints of 0.3 and 0.25 the walk ends 0.6 from the character's centre. The direction
    // runs from the character toward `from` and is normalised; the height is the character's own.
    const float apart = FootprintOf(&character) + FootprintOf(walker) + 0.05f;
    float dx = from.x - character.position.x, dz = from.z - character.position.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    if (length > 1e-4f) {
        dx /= length;
        dz /= length;
    } else {
        // When `from` is on the character's own spot there is no direction to use, so +x is taken.
        dx = 1.0f;
        dz = 0.0f;
    }
    return CVector(character.position.x + dx * apart, character.position.y,
                   character.position.z + dz * apart);
}

bool StandsBeside(const CWorldObject& character, const CWorldObject* walker)
{
    // False for a missing walker, for the character himself and for anything that is not a
    // character.
    if (!walker || walker == &character || !character.objectLogic || !character.objectLogic->IsCharacter())
        return false;
    // A little more than the walk's own end, for a figure that has turned or shifted since.
    const float reach = FootprintOf(&character) + FootprintOf(walker) + 0.1f;
    const float dx = walker->position.x - character.position.x,
                dz = walker->position.z - character.position.z;
    // The walker must also be within 0.25 of the character's height, so a figure on the floor
    // above or below does not count as beside him.
    return std::fabs(walker->position.y - character.position.y) < 0.25f && dx * dx + dz * dz <= reach * reach;
}

// Where a walk to an object without a winning attack point ends: beside a character, else on the
// object's own place.
static CVector WalkEndAt(const CWorldObject& object, const CWorldObject* walker, const CVector& from)
{
    // A walker whose target is himself is not handled as a figure, so his walk ends on his own
    // place.
    const bool figure = object.objectLogic && object.objectLogic->IsCharacter() && &object != walker;
    return figure ? BesideCharacter(object, walker, from) : object.position;
}

bool PATHFINDER::ProbeGround(const CVector& point, CVector* hit, CWorldObject** node)
{
    CVector origin, direction;
    // MakeGroundProbe builds the probe's ray for `point`. The whole world is searched first to
    // find which node is hit, and that node's own shapes are then hit again with its world matrix;
    // the refined point replaces the first only when that second test hits.
    MakeGroundProbe(&origin, &direction, point);
    CVector h;
    CWorldObject* n = nullptr;
    // On failure `hit` and `node` are left untouched.
    if (!WorldRoot || !IntersectRayWithNode(WorldRoot, origin, direction, &h, &n, false) || !n)
        return false;
    CVector refined;
    if (IntersectRayWithNodeList(n, origin, direction, &refined, ObjectWorldMatrix(n)))
        h = refined;
    *hit = h;
    *node = n;
    return true;
}

static bool Recording(const CWorldObject* owner, bool orContinue)
{
    // Recording needs a recordable logic. RECORD_CONTINUE counts only for callers that pass
    // orContinue.
    const CObjectLogic* logic = owner ? owner->objectLogic : nullptr;
    return logic && logic->recordable &&
           (RecordState == RECORD_RECORD || (orContinue && RecordState == RECORD_CONTINUE));
}

static int32_t WalkClock()
{
    // Callers read this clock as milliseconds: ×0.001 gives the seconds that walk distances are
    // measured in.
    return GameClock.gameClock;
}

static void CopyPosition(const CVector& from, float* to)
{
    to[0] = from.x;
    to[1] = from.y;
    to[2] = from.z;
}

void PATHFINDER::RecordStop()
{
    // Does nothing unless a walk start is open (index ≥ 0). The stop event carries the start
    // event's index in words[2] and the final position, which pairs it with that start.
    if (recordedPathEvent < 0 || !owner)
        return;
    auto e = std::make_unique<CRecordEvent>(EVENT_WALK_STOP, owner->objectLogic);
    e->words[2] = recordedPathEvent;
    CopyPosition(owner->position, e->position);
    RecordingList.Append(std::move(e));
    recordedPathEvent = -1;
    recordedCount = 0;
}

void PATHFINDER::RecordPath()
{
    if (!Recording(owner, true))
        return;
    // Any walk still open is closed first, so each recorded start has at most one stop.
    RecordStop();
    recordedStart = walkStartTime;
    recordedPoints = localWayPoints;
    recordedCount = int32_t(localWayPoints.size());
    auto e = std::make_unique<CRecordEvent>(EVENT_WALK_START, owner->objectLogic);
    // The start time is stored as its float bit pattern in an integer word.
    e->words[0] = FloatBits(recordedStart);
    e->points = localWayPoints;
    // The list index is kept so the matching stop event can name this start.
    recordedPathEvent = RecordingList.Append(std::move(e));
}

void PATHFINDER::RecordPlacement(const CVector& to, const CVector& from)
{
    auto e = std::make_unique<CRecordEvent>(EVENT_JUMP, owner ? owner->objectLogic : nullptr);
    // Six floats: the new place in position[0..2] and the place left in position[3..5].
    CopyPosition(to, e->position);
    CopyPosition(from, e->position + 3);
    RecordingList.Append(std::move(e));
}

void PATHFINDER::SetHeading(float angle)
{
    // The heading is set through SetRecordedFloat, not written to the object directly.
    if (owner)
        SetRecordedFloat(owner, angle);
}

bool PATHFINDER::Init(CWorldObject* character)
{
    owner = character;
    walking = arrived = 0;
    enabled = 1;
    mapNodeCount = 0;
    speedFactor = 1.0f;
    // A null character or a car needs no ground and counts as a success.
    if (!character || (character->objectLogic && character->objectLogic->Kind() == KIND_CAR))
        return true;
    CVector hit;
    CWorldObject* node = nullptr;
    // When the first probe misses, the character is nudged 0.01 in x and z and probed once more.
    // The nudge remains even when that second probe fails too.
    if (!ProbeGround(character->position, &hit, &node)) {
        character->position.x += 0.01f;
        character->position.z += 0.01f;
        if (!ProbeGround(character->position, &hit, &node))
            return false;
    }
    groundNode = node;
    // Only the height is taken from the ground hit; x and z stay as they were.
    character->position.y = hit.y;
    return true;
}

void PATHFINDER::SetStartNode(CWorldObject* node, const CVector& position)
{
    startNode = node;
    startPosition = position;
    // A cell of -1 marks that no local-map cell is known, which makes Replan run the global
    // search.
    startCellX = startCellZ = -1;
}

void PATHFINDER::SetEndNode(CWorldObject* node, const CVector& position)
{
    endNode = node;
    // targetPosition is also the fallback end that Retarget uses.
    endPosition = targetPosition = position;
    endCellX = endCellZ = -1;
}

bool PATHFINDER::RebuildStretch()
{
    // The current stretch is built again on the same local map, starting from where the owner now
    // stands.
    if (!SetLocalMap(localMapNode))
        return false;
    if (!SetStart(owner ? owner->position : startPosition))
        return false;
    return SetEnd(endPosition);
}

bool PATHFINDER::Replan()
{
    // When both cells are already set, only the local search is run again.
    if (startCellX >= 0 && endCellX >= 0)
        return FindLocalPath();
    if (!startNode || !endNode)
        return false;
    // Start and end at exactly the same point leave nothing to walk, and this counts as a failure.
    if (startPosition.x == endPosition.x && startPosition.y == endPosition.y &&
        startPosition.z == endPosition.z)
        return false;
    if (!FindGlobalPath())
        return false;
    // Local planning always begins on the start node's map; the following maps are entered during
    // the walk.
    localMapNode = startNode;
    if (!SetLocalMap(localMapNode) || !SetStart(startPosition) || !SetEnd(endPosition))
        return false;
    return FindLocalPath();
}

static void StandStill(PATHFINDER& p)
{
    p.walking = 0;
    p.arrived = 0;
    Play(p.owner, "STAND");
}

bool PATHFINDER::WalkTo(const CVector& position, CWorldObject* node)
{
    // A disabled finder refuses the walk and leaves the figure as it is.
    if (!enabled)
        return false;
    CVector end = position;
    // Without a node, the ground under `position` is probed to find it. The end keeps the caller's
    // position, not the hit point.
    if (!node) {
        CVector hit;
        if (!ProbeGround(position, &hit, &node)) {
            StandStill(*this);
            return false;
        }
    }
    // With no target object, a later Retarget aims at targetPosition.
    targetObject = nullptr;
    SetStartNode(groundNode, owner ? owner->position : startPosition);
    SetEndNode(node, end);
    if (!Replan()) {
        StandStill(*this);
        return false;
    }
    return true;
}

bool PATHFINDER::Step(CWorldObject* object)
{
    if (!enabled || !object)
        return false;
    // Only models and plain objects can be stepped to; any other kind stops the figure.
    if (object->objectKind != CWorldObject::KIND_MODEL && object->objectKind != CWorldObject::KIND_OBJECT) {
        StandStill(*this);
        return false;
    }
    const CVector from = owner ? owner->position : startPosition;
    // Every attack point with ground under it competes: the fewest global
    // way-points win, then the point nearer to the character.
    CVector bestPoint;
    CWorldObject* bestNode = nullptr;
    size_t bestCount = 0;
    float bestDistance = 0.0f;
    // FindGlobalPath runs once for each candidate point, so globalWayPoints holds the last
    // candidate's path. Replan below computes the winner's path again because SetStartNode and
    // SetEndNode reset the cells. For example, A (3 way-points, 5 away) loses to B (2, 9), and B
    // loses to C (2, 4).
    for (const CVector& point : AttackPointsOf(object)) {
        CVector hit;
        CWorldObject* node = nullptr;
        if (!groundNode || !ProbeGround(point, &hit, &node))
            continue;
        startNode = groundNode;
        endNode = node;
        if (!FindGlobalPath())
            continue;
        const CVector d = point - from;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const size_t count = globalWayPoints.size();
        // A tie in both count and distance keeps the earlier point, because only a strictly
        // smaller distance replaces it.
        if (bestNode && (count > bestCount || (count == bestCount && !(distance < bestDistance))))
            continue;
        bestCount = count;
        bestDistance = distance;
        bestPoint = point;
        bestNode = node;
    }
    if (bestNode) {
        // A fixed attack point is the goal, so targetObject is cleared and Retarget will not
        // re-aim at the object.
        targetObject = nullptr;
        door = nullptr;
        SetStartNode(groundNode, from);
        SetEndNode(bestNode, bestPoint);
    } else {
        CVector hit;
        CWorldObject* ground = nullptr;
        // When no attack point works, the walk aims beside the character or at the object's place,
        // and failing that at the object's position. targetObject is kept so Retarget can follow
        // the object.
        if (!ProbeGround(WalkEndAt(*object, owner, from), &hit, &ground) &&
            !ProbeGround(object->position, &hit, &ground)) {
            StandStill(*this);
            return false;
        }
        targetObject = object;
        SetStartNode(groundNode, from);
        SetEndNode(ground, hit);
    }
    if (!Replan()) {
        StandStill(*this);
        return false;
    }
    return true;
}

bool PATHFINDER::GoTo(const CVector& position, CWorldObject* node)
{
    // A placement ends any recorded walk before the jump itself is recorded.
    if (Recording(owner, false))
        RecordStop();
    walking = arrived = 0;
    CVector hit = position;
    // When a node is given, only that node is hit by the probe. If the probe misses it, the height
    // stays the one passed in.
    if (!node) {
        if (!ProbeGround(position, &hit, &node))
            return false;
    } else {
        CVector origin, direction, refined;
        MakeGroundProbe(&origin, &direction, position);
        if (IntersectRayWithNodeList(node, origin, direction, &refined, ObjectWorldMatrix(node)))
            hit = refined;
    }
    groundNode = node;
    if (owner) {
        // The figure takes the caller's x and z and the ground's height.
        const CVector to(position.x, hit.y, position.z);
        if (Recording(owner, false))
            RecordPlacement(to, owner->position);
        owner->position = to;
    }
    return true;
}

bool PATHFINDER::Retarget()
{
    // Any door wait is dropped, and the plan is rebuilt from the ground under where the owner now
    // stands.
    walking = arrived = 0;
    door = nullptr;
    if (!owner)
        return false;
    CVector hit;
    CWorldObject* node = nullptr;
    if (!ProbeGround(owner->position, &hit, &node))
        return false;
    SetStartNode(node, owner->position);
    CVector at;
    CWorldObject* targetGround = nullptr;
    // A target object is aimed at where it stands now; without one, or when no ground is found
    // under it, the old end node and targetPosition are used.
    if (targetObject && (ProbeGround(WalkEndAt(*targetObject, owner, owner->position), &at, &targetGround) ||
                         ProbeGround(targetObject->position, &at, &targetGround)))
        SetEndNode(targetGround, at);
    else
        SetEndNode(endNode, targetPosition);
    return Replan();
}

void PATHFINDER::Stop()
{
    arrived = 0;
    // When not walking, only a leftover WALK animation is reset; the target and the door are kept.
    if (!walking) {
        if (Plays(owner, "WALK"))
            Play(owner, "STAND");
    } else {
        targetObject = nullptr;
        door = nullptr;
        walking = 0;
        Play(owner, "STAND");
    }
    if (Recording(owner, false))
        RecordStop();
}

bool PATHFINDER::SettleAnimation()
{
    // Returns whether a walk is still running, after putting a figure that has stopped back to
    // STAND.
    if (!walking && Plays(owner, "WALK"))
        Play(owner, "STAND");
    return walking != 0;
}

// The walking speed: the animation's speed (0.0 counting as 1.0) x 0.4 x the factor.
static float WalkSpeed(const PATHFINDER& p)
{
    const CObjectLogic* logic = p.owner ? p.owner->objectLogic : nullptr;
    // animSpeed is read as a percentage. For example, 150 gives 1.5 × 0.4 × 1.0 = 0.6 units per
    // second, and 0 gives 0.4.
    const float animation = logic && logic->animation ? float(logic->animation->animSpeed) * 0.01f : 0.0f;
    return (animation == 0.0f ? 1.0f : animation) * 0.4f * p.speedFactor;
}

bool PATHFINDER::Update()
{
    if (!walking) {
        if (Plays(owner, "WALK"))
            Play(owner, "STAND");
        return false;
    }
    // Walk writes the new position to the owner itself; this copy is only its working value.
    CVector position = owner ? owner->position : preciseStart;
    return Walk(position, owner ? owner->angle : 0.0f, WalkSpeed(*this));
}

static bool TestSubtree(CWorldObject* node, const CVector& origin, const CVector& direction, CVector* hit,
                        CWorldObject** hitNode)
{
    // Needs a node with children. The test starts at the node's first object.
    return node && node->GetFirstChild() &&
           IntersectRayWithNode(node->FirstObject(), origin, direction, hit, hitNode, false) && *hitNode;
}

bool PATHFINDER::ScanGround(const CVector& origin, const CVector& direction, CVector* hit,
                            CWorldObject** hitNode)
{
    *hit = origin + direction * 1000.0f;
    *hitNode = nullptr;
    CVector h;
    CWorldObject* n = nullptr;
    bool found = false;
    // The shapes of the local-map nodes: the highest hit below the probe, so
    // that a floor under a staircase does not win over the stairs.
    auto mapNodesScan = [&]() {
        for (int32_t i = 0; i < mapNodeCount; ++i) {
            CVector s;
            if (mapNodes[i] && FindNearestHitOnShape(mapNodes[i], origin, direction, &s) &&
                (!found || HitIsBetter(origin, direction, s, h))) {
                h = s;
                n = mapNodes[i];
                found = true;
            }
        }
    };
    auto parentsScan = [&]() {
        for (CNode* p = groundNode ? groundNode->parent : nullptr; p && !found; p = p->parent)
            found = TestSubtree(static_cast<CWorldObject*>(p), origin, direction, &h, &n);
    };
    // Outside real time the grandparent's subtree, or else the whole world, is searched, and a
    // better hit on the map nodes can then replace that result.
    if (GamePhase != PHASE_REALTIME) {
        CNode* parent = groundNode ? groundNode->parent : nullptr;
        auto* grand = parent ? static_cast<CWorldObject*>(parent->parent) : nullptr;
        if (grand)
            found = TestSubtree(grand, origin, direction, &h, &n);
        else if (WorldRoot)
            found = IntersectRayWithNode(WorldRoot, origin, direction, &h, &n, false) && n;
        mapNodesScan();
    } else {
        // In real time, scanParentsFirst decides the order. The parent scan stops at the first
        // ancestor with a hit, and map nodes can still replace it with a better hit. The whole
        // world is tried only when nothing was found and there is no ground node.
        if (scanParentsFirst)
            parentsScan();
        mapNodesScan();
        if (!found && !scanParentsFirst)
            parentsScan();
        if (!found && !groundNode && WorldRoot)
            found = IntersectRayWithNode(WorldRoot, origin, direction, &h, &n, false) && n;
    }
    if (!found || !n)
        return false;
    CVector refined;
    // The winning node is hit once more against its own shapes to refine the point, as in
    // ProbeGround.
    if (IntersectRayWithNodeList(n, origin, direction, &refined, ObjectWorldMatrix(n)))
        h = refined;
    *hit = h;
    *hitNode = n;
    return true;
}

bool PATHFINDER::EndWalk(bool tick)
{
    // On frames that are not ticks the walk is kept alive, so a walk ends only on a tick frame.
    if (!tick) {
        walking = 1;
        return true;
    }
    // On a tick the recording is closed, WALK is turned back to STAND and the walk stops. The
    // return value is false.
    if (Recording(owner, false))
        RecordStop();
    if (Plays(owner, "WALK"))
        Play(owner, "STAND");
    walking = 0;
    return false;
}

// The character asks the door to open, as a use of it would: the door's own task takes the
// request from the queue that every object's logic reads.
void PATHFINDER::RequestDoor()
{
    CActionEntry request;
    // The request carries action 0 and is flagged as coming from a walk.
    request.action = 0;
    request.source = owner;
    request.target = door;
    request.fromWalk = 1;
    PushRequest(request);
}

bool PATHFINDER::PassOpenedDoor(bool tick)
{
    // The wait ends here whichever way the door is passed.
    doorWaitTime = 0;
    bool open = false, locked = false;
    // DoorState leaves both flags false for objects that are not doors.
    DoorState(door, &open, &locked);
    // Unless SkipLockTest is set, a gang member who meets a locked door gives up with a text
    // bubble. Others, and unlocked doors, get a new plan from where the figure stands.
    if (!SkipLockTest && locked && IsGangMember(owner)) {
        ShowTextBubble(owner, GetDisplayText("CHAR_DOOROPENBUTLOCKED"), false);
        return EndWalk(tick);
    }
    if (Retarget())
        return true;
    return EndWalk(tick);
}

bool PATHFINDER::PlanNextStretch(const CVector& from)
{
    // The steps run in order, and the first one that fails ends the chain.
    return SetLocalMap(localMapNode) && SetStart(from) && SetEnd(endPosition) && FindLocalPath();
}

// Where a node stands on the global path after the local-map node (-1: not ahead).
static int32_t AheadOnPath(const PATHFINDER& p, const CWorldObject* node)
{
    // For a path [A, B, C, D] with B as the local-map node, D gives 3, while A and B give -1. The
    // result is -1 too when the local-map node is not on the path at all.
    const auto& w = p.globalWayPoints;
    const auto here = std::find(w.begin(), w.end(), p.localMapNode);
    if (here == w.end())
        return -1;
    const auto at = std::find(here + 1, w.end(), node);
    return at == w.end() ? -1 : int32_t(at - w.begin());
}

// The light barriers whose test box the step from `from` to `to` enters: one
// request of kind 12 for each, naming the barrier.
static void CrossLightBarriers(CWorldObject* walker, const CVector& from, const CVector& to)
{
    for (const SLightBarrier& barrier : LightBarrierList) {
        const CWorldObject* b = barrier.node;
        if (!b || !walker)
            continue;
        const CWorldObject::SExtras& box = b->Extras();
        // Box B counts only when its min does not exceed its max in x and z; otherwise box A is
        // used.
        const bool testBox = box.boundsBMin.x <= box.boundsBMax.x && box.boundsBMin.z <= box.boundsBMax.z;
        const CVector lo = testBox ? box.boundsBMin : box.boundsAMin;
        const CVector hi = testBox ? box.boundsBMax : box.boundsAMax;
        // The step's end must lie in the box's height range, with 0.25 of slack below it.
        if (lo.x > hi.x || lo.z > hi.z || to.y < lo.y - 0.25f || to.y > hi.y)
            continue;
        auto inside = [&](const CVector& p) {
            return p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z;
        };
        // A step that starts inside the box sends nothing, so only entering the box sends a
        // request.
        if (inside(from))
            continue;
        // Clip the step against the box in x and z (slab test), so a step over a thin box counts.
        float t0 = 0.0f, t1 = 1.0f;
        const float d[2] = {to.x - from.x, to.z - from.z};
        const float o[2] = {from.x, from.z};
        const float mins[2] = {lo.x, lo.z}, maxs[2] = {hi.x, hi.z};
        bool hit = true;
        for (int axis = 0; axis < 2 && hit; ++axis) {
            // When the step does not move along an axis, it hits only if it already lies inside
            // the slab on that axis.
            if (d[axis] == 0.0f) {
                hit = o[axis] >= mins[axis] && o[axis] <= maxs[axis];
                continue;
            }
            // For a step from x=0 to x=2 across a box spanning x 0.9..1.1, t runs from 0.45 to
            // 0.55, so it hits even though neither end is inside the box.
            float a = (mins[axis] - o[axis]) / d[axis], c = (maxs[axis] - o[axis]) / d[axis];
            if (a > c)
                std::swap(a, c);
            t0 = std::max(t0, a);
            t1 = std::min(t1, c);
            hit = t0 <= t1;
        }
        if (!hit)
            continue;
        CActionEntry request;
        request.action = 12;
        request.source = walker;
        request.target = barrier.node;
        PushRequest(request);
    }
}

bool PATHFINDER::Walk(CVector& position, float orientation, float speed)
{
    (void)orientation;
    if (!walking)
        return false;
    const int32_t clock = WalkClock();
    const float now = float(clock) * 0.001f;
    // A frame is a tick only when the clock is an exact multiple of 50.
    const bool tick = clock % 50 == 0;
    // walking starts out cleared, so any return that does not set it again ends the walk.
    walking = 0;
    traceDepth = 3;
    // Across midnight the walk goes on: the clock's seconds start again at 0, the stretch's start not.
    float since = now - segmentStart;
    // With a day of D seconds, a start at D−0.5 and a clock now at 0.5 give -D+1, which becomes
    // 1.0.
    if (since < -0.0005f * float(MsPerGameDay))
        since += 0.001f * float(MsPerGameDay);
    float d = since * speed;

    // While waiting at a door, nothing happens except on ticks. An open door is passed. After the
    // wait runs out, a gang member in a burglary asks again and waits another 2000; anyone else
    // stops.
    if (doorWaitTime) {
        if (!tick) {
            walking = 1;
            return true;
        }
        bool open = false, locked = false;
        DoorState(door, &open, &locked);
        if (open)
            return PassOpenedDoor(tick);
        if (GameClockSince(clock, doorWaitTime) <= 0) {
            walking = 1;
            return true;
        }
        doorWaitTime = 0;
        if (GamePhase == PHASE_BURGLARY && IsGangMember(owner)) {
            RequestDoor();
            doorWaitTime = clock + 2000;
            walking = 1;
            return true;
        }
        return EndWalk(tick);
    }

    const int32_t count = int32_t(localWayPoints.size());
    // A path of fewer than two points counts as already on its last segment.
    bool last = localIndex >= count - 1;
    if (!last && d >= segmentLength) {
        if (!tick) {
            // Between ticks the figure stops at the segment's end until a tick frame moves it on
            // to the next segment.
            d = segmentLength;
        } else {
            while (d >= segmentLength) {
                d -= segmentLength;
                ++localIndex;
                if (speed > 0.0f)
                    segmentStart += segmentLength / speed;
                if (localIndex >= count - 1) {
                    last = true;
                    break;
                }
                const CVector s = localWayPoints[size_t(localIndex) + 1] - localWayPoints[size_t(localIndex)];
                segmentLength = std::sqrt(s.x * s.x + s.z * s.z);
                segmentDirection = segmentLength > 0.0f ? CVector(s.x / segmentLength, 0, s.z / segmentLength)
                                                        : CVector(0, 0, 0);
            }
        }
    }

    if (last) {
        const CVector& end = localWayPoints.back();
        position = CVector(end.x, position.y, end.z);
        if (owner)
            owner->position = position;
        // When this is not the final stretch, the ground 0.03 ahead shows whether the next global
        // node has already been reached. The next stretch is planned from that point and walked in
        // the same frame.
        if (!final) {
            NavLog("PATHFINDER::Walk(): calculating new local path after reaching last way-point");
            CVector ahead = position;
            if (segmentLength > 0.00001f)
                ahead = ahead + segmentDirection * 0.03f;
            CVector origin, direction, hit;
            CWorldObject* node = nullptr;
            MakeGroundProbe(&origin, &direction, ahead);
            if (ScanGround(origin, direction, &hit, &node) && AheadOnPath(*this, node) >= 0) {
                NavLog("PATHFINDER::Walk(): actually reached next global way-point too");
                localMapNode = node;
            }
            if (!PlanNextStretch(ahead))
                return EndWalk(tick);
            // The new stretch begins now: walk on along it in this frame.
            return Walk(position, orientation, speed);
        }
        // At the door's attack point a closed door is asked to open. The figure stands and waits
        // 2000 for it, and the recorded walk is closed.
        if (door && owner && door->IsCharacterAtAttackPoint(owner)) {
            bool open = false, locked = false;
            DoorState(door, &open, &locked);
            if (open)
                return PassOpenedDoor(tick);
            RequestDoor();
            if (Recording(owner, false))
                RecordStop();
            Play(owner, "STAND");
            doorWaitTime = clock + 2000;
            walking = 1;
            return true;
        }
        // Arrival too happens only on tick frames.
        if (!tick) {
            walking = 1;
            return true;
        }
        NavLog("PATHFINDER::Walk(): goal reached");
        arrived = 1;
        enabled = 1;
        if (segmentLength > 0.00001f)
            SetHeading(std::atan2(segmentDirection.x, segmentDirection.z) + 1.5707964f);
        return EndWalk(tick);
    }

    // Moving: the ground is looked for at the new point and a little beyond it.
    const CVector base = localWayPoints[size_t(localIndex)];
    CVector taken;
    CWorldObject* node = nullptr;
    bool ok = false, tooFar = false;
    int32_t scan = 0;
    // Up to five probes are made, at d and then 0.01 to 0.04 beyond it, so a narrow gap in the
    // ground can be crossed. A rise or drop of more than 0.15 is refused. A miss clears tooFar, so
    // the log message reflects the last probe.
    for (float extra = 0.0f; scan < 5; ++scan, extra = 0.01f * float(scan)) {
        const CVector point(base.x + segmentDirection.x * (d + extra), position.y,
                            base.z + segmentDirection.z * (d + extra));
        CVector origin, direction, hit;
        MakeGroundProbe(&origin, &direction, point);
        CWorldObject* n = nullptr;
        if (!ScanGround(origin, direction, &hit, &n)) {
            tooFar = false;
            continue;
        }
        if (std::fabs(hit.y - position.y) > 0.15f) {
            tooFar = true;
            continue;
        }
        if (extra != 0.0f)
            NavLog("PATHFINDER::Walk(): gap found");
        // The figure stands at d itself, at the height of the probe that found ground.
        taken = CVector(base.x + segmentDirection.x * d, hit.y, base.z + segmentDirection.z * d);
        node = n;
        ok = true;
        break;
    }
    if (!ok) {
        if (tooFar)
            NavLog("PATHFINDER::Walk(): newly scanned position too far from origin (preventing jump)");
        else
            NavLog("PATHFINDER::Walk(): failed to calculate to scan for ground at new position");
        return EndWalk(tick);
    }
    // lastScanCount is 1 to 5, the number of probes it took.
    lastScanCount = scan + 1;
    const CWorldObject* previous = groundNode;
    groundNode = node;
    if (!LightBarrierList.empty())
        CrossLightBarriers(owner, position, taken);
    position = taken;
    if (owner)
        owner->position = position;
    SetHeading(std::atan2(segmentDirection.x, segmentDirection.z) + 1.5707964f);
    // A change of ground is acted on only on ticks. The local-map node, squareNode and the global
    // path's node just before the local one are ignored. A node ahead on the path becomes the new
    // local map; any other node starts a full new plan.
    if (tick && node != previous && node != localMapNode && node != squareNode) {
        const auto& w = globalWayPoints;
        const auto here = std::find(w.begin(), w.end(), localMapNode);
        const bool predecessor = here != w.end() && here != w.begin() && *(here - 1) == node;
        if (!predecessor) {
            if (AheadOnPath(*this, node) >= 0) {
                localMapNode = node;
                if (!final) {
                    NavLog("PATHFINDER::Walk(): calculating new local path after reaching next global-path "
                           "waypoint");
                    NavLog("PATHFINDER::Walk(): new ground node = '%s'",
                           node->GetName() ? node->GetName() : "");
                    if (!PlanNextStretch(position))
                        return EndWalk(tick);
                }
            } else {
                NavLog("PATHFINDER::Walk(): calculating completely new path after leaving global-path");
                NavLog("PATHFINDER::Walk(): new ground node = '%s'", node->GetName() ? node->GetName() : "");
                if (!Retarget())
                    return EndWalk(tick);
            }
        }
    }
    Play(owner, "WALK");
    walking = 1;
    return true;
}

void PATHFINDER::PlaceAt(const CVector& position)
{
    CVector hit;
    CWorldObject* node = nullptr;
    CVector p = position;
    // The figure keeps its own height unless ground lies within 0.2 of it. groundNode changes
    // whenever ground is found, even when that height is refused.
    const float current = owner ? owner->position.y : position.y;
    p.y = current;
    if (ProbeGround(position, &hit, &node)) {
        if (std::fabs(hit.y - current) < 0.2f)
            p.y = hit.y;
        groundNode = node;
    }
    if (owner)
        owner->position = p;
}

void PATHFINDER::SetRecordedPath(float startTime, const CVector* points, int32_t count)
{
    recordedStart = startTime;
    // A negative count stores no points, and FollowRecordedPath then does nothing.
    recordedPoints.assign(points, points + (count > 0 ? count : 0));
    recordedCount = count;
}

void PATHFINDER::FollowRecordedPath()
{
    if (recordedCount < 2 || int32_t(recordedPoints.size()) < 2)
        return;
    // The distance is the seconds since the recorded start times the current walking speed. Before
    // the start the figure stays at the first point, and past the end it stands at the last.
    const float d0 = (float(WalkClock()) * 0.001f - recordedStart) * WalkSpeed(*this);
    CVector p = recordedPoints.front();
    if (d0 >= 0.0f) {
        float d = d0;
        p = recordedPoints.back();
        for (size_t i = 0; i + 1 < recordedPoints.size(); ++i) {
            const CVector s = recordedPoints[i + 1] - recordedPoints[i];
            const float length = std::sqrt(s.x * s.x + s.z * s.z);
            if (d >= length) {
                d -= length;
                continue;
            }
            // For points (0,0), (3,0) and (3,4) in x and z with a distance of 5, three units go to
            // the first segment and 2 more lead to (3, 2).
            p = recordedPoints[i] + (length > 0.0f ? s * (d / length) : CVector(0, 0, 0));
            break;
        }
    }
    const float current = owner ? owner->position.y : p.y;
    p.y = current;
    CVector hit;
    CWorldObject* node = nullptr;
    if (ProbeGround(p, &hit, &node)) {
        // The tolerance here is 0.1, tighter than PlaceAt's 0.2.
        if (std::fabs(hit.y - current) < 0.1f)
            p.y = hit.y;
        groundNode = node;
    }
    if (owner)
        owner->position = p;
}

bool PATHFINDER::SetPath(CWorldObject** nodes, int32_t count, bool startGiven, const CVector& start,
                         bool endGiven, const CVector& end)
{
    // Every node is checked before any state changes, so a null entry leaves the finder as it was.
    if (!nodes || count <= 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!nodes[i])
            return false;
    globalWayPoints.assign(nodes, nodes + count);
    globalIndex = 0;
    walking = 0;
    CVector s = start, e = end;
    // Without a given start, a random point in the first node's map is used and the owner is moved
    // there. Without a given end, a random point in the last node's map is used.
    if (!startGiven) {
        if (!RandomPointInWayPointMap(0, &s))
            return false;
        if (owner)
            owner->position = s;
    }
    if (!endGiven && !RandomPointInWayPointMap(count - 1, &e))
        return false;
    startPosition = s;
    endPosition = targetPosition = e;
    startNode = nodes[0];
    endNode = nodes[count - 1];
    // The walk plans its first stretch on the first node's map.
    localMapNode = startNode;
    return SetLocalMap(localMapNode) && SetStart(s) && SetEnd(e) && FindLocalPath();
}
