// Cars: binding to the model, planning over the street pieces' lanes, driving
// with its stops, ground alignment and engine sound.
#include "GAMES/Rulo2/navigation/CCar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/navigation/DynamicCharacters.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/StreetPieces.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"

// Every live car, in construction order until a destruction moves the last car into the freed
// slot. Each car's listIndex is its own position in this list.
std::vector<CCar*> CarRegistry;
// Runs parallel to CarRegistry: entry i is the sound of car i. The constructor and destructor
// change both lists together so the indices stay paired.
std::vector<CarSound*> CarSoundRegistry;
// When non-zero, IsBlocked leaves CurrentCharacter out of the people a car checks for, so the car
// drives through the hero.
uint8_t CarTestSkipsHero = 0;

namespace {

// The car models face along their own +z axis, as the wheels' spin about x and the chassis' tilt
// below take them: a node angle of 0 faces the car along the yaw of 0, so the node's angle is the
// car's yaw. Turned a quarter further, a car drove across its lane, broadside on.
constexpr float kNodeAngleOfYaw0 = 0.0f;

// The one clock every timing in this file reads: lastTime, startTime, brakeTime and the body sway
// phase.
int32_t CarClock()
{
    return GameClock.gameClock;
}

// A null node counts as hidden. Most per-frame work below runs only for shown cars or cars with
// forceUpdate set.
bool Shown(const CWorldObject* node)
{
    return node && GetVisibility(node) != 0;
}

float CarDistance(const CVector& a, const CVector& b)
{
    return (a - b).length();
}

// Distance in the x/z plane only, so height differences between ground and contact points do not
// count.
float HorizontalDistance(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The ground under a point, probed from 0.2 above it.
bool GroundBelow(const CVector& point, CVector* hit, CWorldObject** node)
{
    return PATHFINDER::ProbeGround(point + CVector(0, 0.2f, 0), hit, node);
}

// A box whose min.x exceeds its max.x has not been measured yet, so the node's own position is
// used as its centre instead.
CVector BoxCentre(const CWorldObject* node)
{
    const CWorldObject::SExtras& box = node->Extras();
    if (box.boundsAMin.x <= box.boundsAMax.x)
        return (box.boundsAMin + box.boundsAMax) * 0.5f;
    return node->position;
}

// The parameter of `p` projected on the segment, and the closest point on it.
float Projection(const CVector& p, const CVector& s0, const CVector& s1, CVector* closest)
{
    // The result is t along s0→s1, not clamped: 0 at s0, 1 at s1, 0.5 at the midpoint. Only the
    // closest point is clamped onto the segment. A zero-length segment gives t = 0 and closest =
    // s0.
    const CVector d = s1 - s0;
    const float l2 = CVector::dot(d, d);
    const float t = l2 > 0.0f ? CVector::dot(p - s0, d) / l2 : 0.0f;
    *closest = s0 + d * std::clamp(t, 0.0f, 1.0f);
    return t;
}

// The segment of a point list that `p` lies alongside best: projection
// parameter nearest 0.5, the first such segment on ties.
int32_t BestSegment(const std::vector<CVector>& points, const CVector& p, CVector* closest)
{
    // Returns -1 and leaves *closest untouched when the list has fewer than two points. The strict
    // < keeps the earlier segment on ties.
    int32_t best = -1;
    float bestMiss = FLT_MAX;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        CVector c(0, 0, 0);
        // Example: p beside the middle of segment 3 gives t = 0.5 and miss 0. A p beyond the end
        // of segment 2 (t = 1.4) scores 0.9 there.
        const float miss = std::fabs(Projection(p, points[i], points[i + 1], &c) - 0.5f);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = int32_t(i);
            *closest = c;
        }
    }
    return best;
}

// Turns a piece's lane, stored in the piece's own frame, by the piece's yaw and moves it to the
// piece's centre, giving world positions.
std::vector<CVector> Placed(const std::vector<CVector>& points, const CVector& centre, float yaw)
{
    std::vector<CVector> out;
    out.reserve(points.size());
    for (const CVector& p : points)
        out.push_back(RotateLanePoint(p, yaw) + centre);
    return out;
}

int32_t PieceKindOf(CWorldObject* node)
{
    // A negative kind marks a ground node with no street piece record. It is logged and handed
    // back to the caller, and PlanPath then skips that piece.
    const int32_t kind = StreetPieceOf(node);
    if (kind < 0)
        LogPrintf("illegal groundmodel: %s", node && node->GetRefName() ? node->GetRefName() : "");
    return kind;
}

// Height of a model node's own geometry (the node and its subtree).
float NodeHeight(CModelNode* node)
{
    CVector mn(FLT_MAX, FLT_MAX, FLT_MAX), mx(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    // The sibling link is cut for the call and restored right after, so the bounds cover the node
    // and its subtree and not nodes reached through next.
    CNode* after = node->next;
    node->next = nullptr;
    node->ExtendBounds(CMatrix::Identity, mn, mx);
    node->next = after;
    // Bounds that stayed at their FLT_MAX start, because nothing was measured, give a height of 0.
    return mx.y >= mn.y ? mx.y - mn.y : 0.0f;
}

CMatrix* LocalMatrixOf(CModelNode* node)
{
    // Only frame nodes carry a local matrix. Every other model node yields null, and callers then
    // skip the animation for that part.
    auto* frame = dynamic_cast<CFrameNode*>(node);
    return frame ? &frame->localMatrix : nullptr;
}

float DistanceToLine(const CVector& p, const CVector& a, const CVector& b)
{
    // Distance from p to the unbounded x/z line through a and b: the cross product divided by the
    // segment length. When a and b coincide, it falls back to the distance to a.
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float l = std::sqrt(dx * dx + dz * dz);
    if (l <= 1e-20f)
        return HorizontalDistance(p, a);
    return std::fabs((p.x - a.x) * dz - (p.z - a.z) * dx) / l;
}

} // namespace

float YawOfDirection(float dx, float dz)
{
    // atan2(dx, dz) makes +z yaw 0 and +x yaw π/2, matching the sin/cos pairs used to step along a
    // yaw below.
    return std::atan2(dx, dz);
}

float SignedAngle(float from, float to)
{
    // Wraps to (−π, π]. Example: from 3.0 to −3.0 gives fmod(−6.0) = −6.0, which is ≤ −π, so the
    // result is −6.0 + 2π ≈ 0.283: a short left turn instead of nearly a full circle.
    float d = std::fmod(to - from, 2 * kPi);
    if (d > kPi)
        d -= 2 * kPi;
    else if (d <= -kPi)
        d += 2 * kPi;
    return d;
}

CCar::CCar()
{
    // The index is taken before the push, so it equals the car's slot in CarRegistry.
    listIndex = int32_t(CarRegistry.size());
    CarRegistry.push_back(this);
    // The car owns this sound and deletes it in the destructor. The sound is registered at the
    // same index as the car.
    sound = new CarSound;
    sound->car = this;
    CarSoundRegistry.push_back(sound);
}

CCar::~CCar()
{
    // Unbind runs first so the model's wheel, chassis and body matrices get back their bound-time
    // values before the car goes away.
    Unbind();
    if (listIndex >= 0 && size_t(listIndex) < CarRegistry.size()) {
        const size_t last = CarRegistry.size() - 1;
        // Swap-remove: the last car moves into this car's slot and takes over its index. The sound
        // list is changed the same way so the pairing holds. When this car is itself the last one,
        // it rewrites its own index, which is reset just below.
        CarRegistry.back()->listIndex = listIndex;
        CarRegistry[size_t(listIndex)] = CarRegistry[last];
        CarSoundRegistry[size_t(listIndex)] = CarSoundRegistry[last];
        CarRegistry.pop_back();
        CarSoundRegistry.pop_back();
    }
    listIndex = -1;
    wayPoints.clear();
    if (sound && sound->handle >= 0 && SoundManager)
        SoundManager->stop(sound->handle);
    delete sound;
}

int32_t CCar::BindModel(CObjectLogic* object, const CVector& target, bool planNow)
{
    // Returns 1 on success. It returns 0, leaving the car unbound, when the model has no shape
    // root or lacks a required part.
    carNode = object ? object->worldNode : nullptr;
    const char* carName = carNode && carNode->GetName() ? carNode->GetName() : "";
    modelRoot = carNode ? carNode->GetShapeRoot() : nullptr;
    const char* rootName = modelRoot && modelRoot->GetName() ? modelRoot->GetName() : "";
    if (!modelRoot) {
        LogPrintf("car %s: %s: modelroot not found", carName, rootName);
        return 0;
    }
    struct Wanted
    {
        ECarNode slot;
        const char* name;
        const char* missing; // null: optional
    };
    // Parts are looked up by name below the root's first child. Entries with a null message (the
    // second rear wheels) are optional, and any other missing part aborts the bind.
    static const Wanted wanted[] = {
        {CAR_FRONT_LEFT, "vrl", "front left wheel not found"},
        {CAR_FRONT_RIGHT, "vrr", "front right wheel not found"},
        {CAR_REAR_LEFT, "hrl", "rear left wheel not found"},
        {CAR_REAR_LEFT2, "hrl2", nullptr},
        {CAR_REAR_RIGHT, "hrr", "rear right wheel not found"},
        {CAR_REAR_RIGHT2, "hrr2", nullptr},
        {CAR_CHASSIS, "ch", "chassis not found"},
        {CAR_BODY, "car", "car-node not found"},
    };
    for (const Wanted& w : wanted) {
        CNode* first = modelRoot->GetFirstChild();
        auto* node = first ? dynamic_cast<CModelNode*>(first->FindByName(w.name)) : nullptr;
        nodes[w.slot] = node;
        if (!node) {
            if (w.missing) {
                LogPrintf("car %s: %s: %s", carName, rootName, w.missing);
                return 0;
            }
            continue;
        }
        // The bound-time local matrix is kept per part. AlignToGround builds each frame's matrix
        // on top of it, and Unbind restores it.
        if (const CMatrix* m = LocalMatrixOf(node))
            savedMatrices[w.slot] = *m;
        if (w.slot == CAR_FRONT_LEFT) {
            // The front left wheel's height serves as its diameter, so the circumference is π
            // times that. It drives the wheel spin per step in AlignToGround.
            wheelSize = NodeHeight(node);
            wheelCircumference = wheelSize * kPi;
            lookAhead = modelRoot->boundsRadius;
        }
    }
    state = 3;
    speed = 0.0f;
    const CKindData* data = object->EffectiveKindData();
    // Speed settings come from the kind data only when it is a car kind with at least three
    // values: value 1 is the top speed and value 2 the acceleration. Otherwise the current fields
    // stay as they are.
    if (data && data->kind == KIND_CAR && data->ValueCount() > 2) {
        maxSpeed = WordAsFloat(data->Values()[1]);
        acceleration = WordAsFloat(data->Values()[2]);
    }
    // Kept across rebinds. Unbind drops it, so a car that was unbound gets a fresh path finder on
    // its next bind.
    if (!pathFinder) {
        pathFinder = std::make_unique<PATHFINDER>();
        pathFinder->Init(carNode);
    }
    // ground starts at the node's own position before the probe is asked for the ground under it.
    CVector ground = carNode->position;
    CWorldObject* groundNode = nullptr;
    GroundBelow(carNode->position, &ground, &groundNode);
    heading = carNode->angle;
    lastTime = startTime = CarClock();
    startTimePlus1000 = startTime + 1000;
    wayPointIndex = 0;
    travelled = 0.0f;
    state = 0;
    if (carNode->Extras().boundsAMin.x > carNode->Extras().boundsAMax.x)
        CWorldObject::CalculateBoundingBoxes(carNode);
    const CWorldObject::SExtras& box = carNode->Extras();
    // A box not yet measured would give a negative height, so it is measured just above. Any box
    // still inverted yields 0.
    halfHeight = box.boundsAMax.y >= box.boundsAMin.y ? (box.boundsAMax.y - box.boundsAMin.y) / 2.0f : 0.0f;
    // Example: ground at y 1.0 and a box 0.6 tall give halfHeight 0.3, so position sits at 1.27.
    position = ground + CVector(0, halfHeight * 0.9f, 0);
    // The node is placed from the ground under the wheels until a drive aligns it.
    groundHeights[4] = ground.y + wheelSize;
    // Gives the standing car a forward line for IsBlocked before any drive has set one.
    SetForwardLine(position, heading - kNodeAngleOfYaw0);
    isBound = 1;
    if (planNow)
        PlanPath(target, 0, true);
    return 1;
}

// Until the car moves, its forward line runs from where it stands the way it faces.
void CCar::SetForwardLine(const CVector& at, float facing)
{
    // lastPosition is set too, because IsBlocked measures people's distance from it.
    lastPosition = at;
    forwardFrom = at;
    // A 0.25 long line facing along the given yaw. Only its direction matters to DistanceToLine,
    // which treats it as unbounded.
    forwardTo = at + CVector(std::sin(facing), 0, std::cos(facing)) * 0.25f;
}

void CCar::Unbind()
{
    // Does nothing for a car that was never bound or is already unbound, so the destructor may
    // call it anyway.
    if (!isBound)
        return;
    pathFinder.reset();
    wayPoints.clear();
    // Puts each found part's local matrix back to its bound-time value, undoing the wheel spin,
    // steering, tilt and sway. Invalidating the root then makes the world matrices be recomputed.
    for (int i = 0; i < kCarNodes; ++i)
        if (nodes[i])
            if (CMatrix* m = LocalMatrixOf(nodes[i]))
                *m = savedMatrices[i];
    if (modelRoot)
        modelRoot->worldMatricesValid = 0;
    isBound = 0;
}

void CCar::SetBraking(bool on)
{
    braking = on ? 1 : 0;
    // brakeTime starts now, so the first braked Drive only takes off speed for the time since this
    // call. The speed at the start of braking is kept in brakeStartSpeed.
    brakeLoss = 1.0f;
    brakeTime = CarClock();
    brakeStartSpeed = speed;
}

void CollectStandingCars(std::vector<CWorldObject*>& list)
{
    list.clear();
    // Cars with driving state count as standing at zero speed (below 1e-20).
    for (CCar* car : CarRegistry)
        if (car->speed < 1e-20f && car->carNode)
            list.push_back(car->carNode);
    // A placed car that no task has driven yet has no driving state, and it stands too: left out,
    // a walk would lead through a parked car.
    for (CWorldObject* node : CarList)
        if (node && std::none_of(CarRegistry.begin(), CarRegistry.end(),
                                 [node](const CCar* car) { return car->carNode == node; }))
            list.push_back(node);
}

// ---------------------------------------------------------------- planning

int32_t CCar::ChooseLane(const CVector& a, const CVector& b, const CVector& centre, float pieceYaw,
                         int32_t mode, CVector* nearestPoint, int32_t* nearestIndex)
{
    // Mode 0 picks the lane passing closest to a, then running on toward b. Mode 1 picks the lane
    // entered from a that passes closest to b. Mode 2 picks the lane whose first point is nearest
    // a and last point nearest b. Returns the lane index, or -1.
    if (mode < 0 || mode > 2) {
        LogPrintf("wrong calcmode");
        return -1;
    }
    // Reads the member pieceKind, which the caller must set to this piece's kind before the call.
    if (pieceKind < 0 || pieceKind >= StreetPieceCount) {
        LogPrintf("wrong groundmodl index");
        return -1;
    }
    const StreetPiece& piece = StreetPieceTable[pieceKind];
    int32_t best = -1;
    float bestScore = FLT_MAX;
    CVector bestPoint(0, 0, 0);
    int32_t bestIndex = 0;
    for (size_t l = 0; l < piece.lanes.size(); ++l) {
        // Lanes with fewer than two points can't be scored and are never chosen.
        const std::vector<CVector> lane = Placed(piece.lanes[l], centre, pieceYaw);
        if (lane.size() < 2)
            continue;
        float score;
        CVector point(0, 0, 0);
        int32_t index = 0;
        if (mode == 2) {
            score = CarDistance(lane.front(), a) + CarDistance(lane.back(), b);
        } else {
            const CVector& beside = mode == 0 ? a : b;
            // segment is at least 0 here because the lane has two or more points. index is the
            // first lane point after the segment passing beside the reference point.
            const int32_t segment = BestSegment(lane, beside, &point);
            index = segment + 1;
            score = CarDistance(point, beside) +
                    (mode == 0 ? CarDistance(lane.back(), b) : CarDistance(lane.front(), a));
        }
        if (score < bestScore) {
            bestScore = score;
            best = int32_t(l);
            bestPoint = point;
            bestIndex = index;
        }
    }
    // The nearest point and index are only written for modes 0 and 1, and only when some lane was
    // chosen.
    if (best >= 0 && mode != 2) {
        if (nearestPoint)
            *nearestPoint = bestPoint;
        if (nearestIndex)
            *nearestIndex = bestIndex;
    }
    return best;
}

// Returns false, leaving isDriving unchanged, when the car is unbound or a ground probe or path
// search fails. It clears isDriving only when too few way-points result.
bool CCar::PlanPath(const CVector& target, int32_t, bool)
{
    if (!isBound || !pathFinder)
        return false;
    CVector endHit(0, 0, 0), startHit(0, 0, 0);
    CWorldObject *endPiece = nullptr, *startPiece = nullptr;
    if (!GroundBelow(target, &endHit, &endPiece)) {
        LogPrintf("can't find endnode intersection");
        return false;
    }
    if (!GroundBelow(position, &startHit, &startPiece)) {
        LogPrintf("can't find startnode intersection");
        return false;
    }
    // The car is snapped onto the ground under it, and its heading is re-read from the node,
    // before the start manoeuvre is built from them.
    position = startHit;
    heading = carNode->angle - kNodeAngleOfYaw0;
    pathFinder->SetStartNode(startPiece, startHit);
    // The end is given as the target piece's centre, not the target point. The target point itself
    // only picks the piece.
    pathFinder->SetEndNode(endPiece, BoxCentre(endPiece));
    if (!pathFinder->FindCarPath()) {
        LogPrintf("can't find carpath");
        // On a failed search the node is moved to the centre of the target piece.
        carNode->position = BoxCentre(endPiece);
        return false;
    }
    pathNodes = pathFinder->globalWayPoints;
    if (pathNodes.size() < 2) {
        LogPrintf("only 1 nodes in carpath");
        return false;
    }
    wayPoints.clear();
    const CVector endCentre = BoxCentre(endPiece);
    for (size_t i = 0; i < pathNodes.size(); ++i) {
        CWorldObject* piece = pathNodes[i];
        // pieceKind must be set before ChooseLane, which reads the member. It is set even for the
        // first piece, which gets no lane points: the start manoeuvre leads from the car onto the
        // second piece's lane.
        pieceKind = PieceKindOf(piece);
        pieceModel = piece->objectKind == CWorldObject::KIND_MODEL ? piece->reference : nullptr;
        if (i == 0 || pieceKind < 0)
            continue;
        const bool last = i + 1 == pathNodes.size();
        CVector nearest(0, 0, 0);
        int32_t nearestIndex = 0;
        // A middle piece takes the lane that joins the previous and next pieces' centres (mode 2).
        // The last piece takes the lane passing closest to the end centre (mode 1) and is cut off
        // there.
        const int32_t lane = last ? ChooseLane(pathNodes[i - 1]->position, endCentre, piece->position,
                                               piece->angle, 1, &nearest, &nearestIndex)
                                  : ChooseLane(pathNodes[i - 1]->position, pathNodes[i + 1]->position,
                                               piece->position, piece->angle, 2, nullptr, nullptr);
        if (lane < 0)
            continue;
        const StreetPiece& record = StreetPieceTable[pieceKind];
        const std::vector<CVector>& points = record.lanes[size_t(lane)];
        auto add = [&](const CVector& p) {
            CarWayPoint w;
            w.position = p;
            w.isJunction = record.isJunction;
            w.piece = piece;
            w.pieceIndex = int32_t(i);
            wayPoints.push_back(w);
        };
        // Example: on the last piece the best segment is points 2→3, so nearestIndex is 3. Points
        // 0, 1 and 2 are placed, then the point on segment 2→3 beside the end centre.
        const size_t count = last ? size_t(nearestIndex) : points.size();
        for (size_t k = 0; k < count && k < points.size(); ++k)
            add(PlaceLanePoint(points[k], piece));
        if (last)
            add(nearest);
    }
    if (wayPoints.size() < 2) {
        isDriving = 0;
        return false;
    }
    // Must come before MeasurePath so the lead-in points get yaws and turns and are counted in
    // pathLength.
    AddStartManoeuvre();
    MeasurePath();
    // Resets progress to the first way-point, which is now the first point of the lead-in.
    lastTime = startTime = CarClock();
    startTimePlus1000 = startTime + 1000;
    wayPointIndex = 0;
    travelled = 0.0f;
    state = 0;
    isDriving = 1;
    // Uses the heading read from the node above, which the start manoeuvre left unchanged.
    SetForwardLine(position, heading);
    return true;
}

// From the car's position and heading onto the first lane way-point: a turn on
// a 0.25 arc first when the lane leads the other way, then a sideways blend.
void CCar::AddStartManoeuvre()
{
    const CVector first = wayPoints[0].position;
    const CVector second = wayPoints[1].position;
    // Reads the first two lane way-points, so the caller must have two or more. PlanPath checks
    // this.
    float laneYaw = YawOfDirection(second.x - first.x, second.z - first.z);
    std::vector<CarWayPoint> lead;
    CVector at = position;
    float h = heading;
    const float turn = SignedAngle(h, laneYaw);
    // Only a lane leading off by more than a quarter turn gets the turning arc. Example: turn π
    // spreads into 19 steps of about 0.165 rad, each moving 0.25 × 0.165 ≈ 0.041 along the new
    // heading.
    if (std::fabs(turn) > kHalfPi) {
        const float turnStep = turn / 19.0f;
        for (int k = 0; k < 19; ++k) {
            h += turnStep;
            at = at + CVector(std::sin(h), 0, std::cos(h)) * (0.25f * std::fabs(turnStep));
            CarWayPoint w;
            w.position = at;
            lead.push_back(w);
        }
    }
    const CVector dir(std::sin(laneYaw), 0, std::cos(laneYaw));
    // The gap from the arc's end to the lane is split into its part along the lane and its part
    // across it.
    const CVector offset = first - at;
    const float along = CVector::dot(offset, dir);
    const CVector lateral = offset - dir * along;
    for (int k = 1; k <= 20; ++k) {
        CarWayPoint w;
        // Along the lane the 20 points cover 1/21 to 20/21 of the gap. Across it, sin(kπ/37)
        // reaches sin(20π/37) ≈ 0.99 by the last point, so the sideways offset is nearly closed
        // before the first lane point. Height is blended linearly.
        w.position = at + dir * (along * float(k) / 21.0f) + lateral * std::sin(float(k) * kPi / 37.0f);
        w.position.y = at.y + (first.y - at.y) * float(k) / 21.0f;
        lead.push_back(w);
    }
    wayPoints.insert(wayPoints.begin(), lead.begin(), lead.end());
}

void CCar::MeasurePath()
{
    if (wayPoints.empty())
        return;
    // pathLength includes the gap from the car's position to the first way-point. slowAtEnd in
    // Drive compares it with travelled.
    pathLength = CarDistance(position, wayPoints[0].position);
    for (size_t i = 0; i + 1 < wayPoints.size(); ++i)
        pathLength += CarDistance(wayPoints[i].position, wayPoints[i + 1].position);
    float previous = 0.0f;
    bool havePrevious = false;
    for (size_t i = 0; i + 1 < wayPoints.size(); ++i) {
        const CVector d = wayPoints[i + 1].position - wayPoints[i].position;
        // A segment with no horizontal length keeps the previous yaw, so stacked points do not
        // snap the car's facing.
        float y = previous;
        if (std::sqrt(d.x * d.x + d.z * d.z) > 1e-20f)
            y = YawOfDirection(d.x, d.z);
        // The first way-point's turn is 0, since it is measured against its own yaw.
        if (!havePrevious) {
            previous = y;
            havePrevious = true;
        }
        wayPoints[i].yaw = y;
        wayPoints[i].turn = SignedAngle(previous, y);
        previous = y;
    }
    // The last way-point has no following segment, so it copies the one before it.
    if (wayPoints.size() >= 2) {
        CarWayPoint& last = wayPoints.back();
        const CarWayPoint& before = wayPoints[wayPoints.size() - 2];
        last.turn = before.turn;
        last.yaw = before.yaw;
        last.spare = before.spare;
    }
    // The car's yaw starts at the first way-point's yaw. Advance blends it from there.
    yaw = wayPoints[0].yaw;
}

// ---------------------------------------------------------------- driving

void CCar::ArriveAtEnd()
{
    speed = 0.0f;
    // A car whose state is still 0 only loses its speed and is not marked arrived.
    if (state != 0) {
        arrived = 1;
        state = 3;
    }
}

void CCar::PlaceNode()
{
    carNode->position = position;
    if (Shown(carNode) || forceUpdate)
        carNode->position.y = groundHeights[4] + halfHeight * 0.9f - wheelSize;
}

bool CCar::Drive(CWorldObject*)
{
    // Returns false only for a car with no path finder or no active drive. Every other frame
    // returns true, including arrival and standing.
    if (!pathFinder || !isDriving)
        return false;
    if (size_t(wayPointIndex) >= wayPoints.size()) {
        ArriveAtEnd();
        return true;
    }
    const int32_t now = CarClock();
    // Across midnight the time that passed, not a day back.
    const int32_t dt = GameClockSince(now, lastTime);
    lastTime = now;
    // A standing car with zero acceleration never starts to move.
    if (speed == 0.0f && acceleration == 0.0f)
        return true;
    // A blocked frame gets no acceleration. IsBlocked may itself have set speed to 0 or to a
    // slower car's speed.
    if (!IsBlocked())
        speed = std::min(speed + float(dt) / 1000.0f * acceleration, maxSpeed);
    if (slowAtEnd) {
        const float rest = pathLength - travelled;
        if (rest < 0.25f) {
            // Within 0.25 of the path's end, speed is capped at rest × maxSpeed × 4 but not below
            // 0.1. Example: rest 0.1, maxSpeed 2 gives 0.8.
            const float v = rest * maxSpeed * 4.0f;
            if (v < speed)
                speed = std::max(v, 0.1f);
        }
    }
    if (braking) {
        // Each braked frame takes off the time since the last braked frame divided by 500.
        // Example: 50 ticks cost 0.1 speed.
        brakeLoss = float(GameClockSince(now, brakeTime)) / 500.0f;
        brakeTime = now;
        speed -= brakeLoss;
        if (speed <= 0.0f)
            speed = 0.0f;
    }
    if (speed == 0.0f) {
        // A standing car still places its node, so it follows ground changes, and moves
        // lastPosition so IsBlocked measures from where it stands.
        lastPosition = position;
        PlaceNode();
        return true;
    }
    CVector next(0, 0, 0);
    // Advance fails when the step is zero or the path's end was reached, which has already stopped
    // the car.
    if (!Advance(dt, &next))
        return true;
    const size_t i = size_t(wayPointIndex);
    CVector forward(0, 0, 0);
    // The facing follows the current lane segment. Only before the first way-point, or past the
    // last, does it follow the step just taken.
    if (i == 0 || i >= wayPoints.size())
        forward = next - position;
    else
        forward = wayPoints[i].position - wayPoints[i - 1].position;
    if (forward.length() > 0.0f)
        forward = forward * (0.25f / forward.length());
    heading = YawOfDirection(forward.x, forward.z);
    lastPosition = position;
    forwardFrom = next;
    forwardTo = next + forward;
    frontContact = next + forward * 0.5f;
    rearContact = next - forward * 0.5f;
    position = next;
    if (Shown(carNode) || forceUpdate)
        AlignToGround();
    PlaceNode();
    // The node's angle takes the blended yaw from Advance, not the heading computed above.
    carNode->angle = yaw + kNodeAngleOfYaw0;
    if (sound)
        sound->param = (speed * 3.0f + 2.0f) / 4.0f;
    return true;
}

bool CCar::Advance(int32_t dt, CVector* next)
{
    // The step is speed per 1000 clock ticks times the ticks passed. Example: speed 2 for 50 ticks
    // is 0.1.
    step = speed / 1000.0f * float(dt);
    if (step <= 0.0f)
        return false;
    travelled += step;
    size_t i = size_t(wayPointIndex);
    const float d = CarDistance(position, wayPoints[i].position);
    // The step stops short of the current way-point. The yaw is blended between the previous and
    // current way-points by how far the car has come between them.
    if (d > step) {
        *next = position + (wayPoints[i].position - position) * (step / d);
        if (i > 0) {
            const float dPrev = CarDistance(position, wayPoints[i - 1].position);
            const float y0 = wayPoints[i - 1].yaw;
            yaw = y0 + SignedAngle(y0, wayPoints[i].yaw) * dPrev / (d + dPrev);
        }
        moveDir = *next - position;
    } else {
        // The step reaches the way-point. The remainder is carried on, skipping further way-points
        // while they lie within it.
        float rest = step - d;
        ++i;
        while (i < wayPoints.size() && CarDistance(position, wayPoints[i].position) < rest) {
            rest -= CarDistance(position, wayPoints[i].position);
            ++i;
        }
        wayPointIndex = int32_t(i);
        if (i >= wayPoints.size()) {
            ArriveAtEnd();
            return false;
        }
        CVector segment = wayPoints[i].position - wayPoints[i - 1].position;
        const float length = segment.length();
        // The new position lies rest along the segment from way-point i−1 to way-point i, and the
        // yaw is blended the same fraction toward way-point i.
        if (length > 0.0f)
            segment = segment * (rest / length);
        *next = wayPoints[i - 1].position + segment;
        const float y0 = wayPoints[i - 1].yaw;
        yaw = y0 + (length > 0.0f ? SignedAngle(y0, wayPoints[i].yaw) * rest / length : 0.0f);
        moveDir = segment;
    }
    wayPointIndex = int32_t(i);
    // The junction flag and piece are those of the way-point just passed. BlockedByCars compares
    // them between cars.
    inJunction = i > 0 ? wayPoints[i - 1].isJunction : 0;
    currentPiece = i > 0 ? wayPoints[i - 1].piece : nullptr;
    return true;
}

void CCar::AlignToGround()
{
    CVector front(0, 0, 0), rear(0, 0, 0);
    CWorldObject* hitNode = nullptr;
    bool frontHit = false, rearHit = false;
    // Up to three probe rounds. A contact that hit keeps its result, and only the missing ones are
    // probed again.
    for (int tries = 0; tries < 3 && !(frontHit && rearHit); ++tries) {
        if (!frontHit)
            frontHit = GroundBelow(frontContact, &front, &hitNode);
        if (!rearHit)
            rearHit = GroundBelow(rearContact, &rear, &hitNode);
    }
    if (frontHit && rearHit) {
        front.y += wheelSize;
        rear.y += wheelSize;
        const float toFront = HorizontalDistance(frontContact, position);
        const float toRear = HorizontalDistance(rearContact, position);
        // Height under the car's middle is blended between the rear and front ground by where the
        // middle lies between the contacts. Evenly placed contacts give the mean.
        const float ratio = toFront + toRear > 0.0f ? toRear / (toFront + toRear) : 0.5f;
        groundHeights[0] = front.y;
        groundHeights[1] = rear.y;
        groundHeights[4] = rear.y + (front.y - rear.y) * ratio;
        const float span = CarDistance(front, rear);
        // Pitch is the slope between the two raised contact points. The clamp keeps asin in range.
        if (span > 1e-20f)
            pitch = std::asin(std::clamp((front.y - rear.y) / span, -1.0f, 1.0f));
    }
    float turnRate = 0.0f;
    const size_t i = size_t(wayPointIndex);
    // Needs a way-point on each side, so the first and last way-points give no steering.
    if (i > 0 && i + 1 < wayPoints.size()) {
        CVector in = wayPoints[i].position - wayPoints[i - 1].position;
        CVector out = wayPoints[i + 1].position - wayPoints[i].position;
        in.y = 0;
        out.y = 0;
        const float outLength = out.length();
        in.normalize();
        out.normalize();
        const CVector perpendicular(out.z, 0, -out.x);
        // The turn counts fully for short outgoing segments (≤ 0.05) and fades to nothing once the
        // segment reaches 0.15.
        const float fade = outLength <= 0.05f ? 1.0f : std::max(0.0f, 1.0f - (outLength - 0.05f) * 10.0f);
        // acos(in·perpendicular) − π/2 is 0 when the incoming and outgoing segments are parallel,
        // and grows with the bend in either direction.
        turnRate = (std::acos(std::clamp(CVector::dot(in, perpendicular), -1.0f, 1.0f)) - kHalfPi) * fade;
    }
    // Steering grows with speed and is clamped to ±0.1745 radians.
    steering = std::clamp(2.0f * speed * turnRate, -0.17453292f, 0.17453292f);
    if (wheelCircumference > 0.0f)
        wheelSpin = std::fmod(wheelSpin + step / wheelCircumference * 6.2831855f, 6.2831855f);
    // Steering at its limit above speed 1 flags a turning squeal. UpdateSounds plays it and clears
    // the flag.
    if (sound && std::fabs(steering) >= 0.17453292f && speed > 1.0f)
        sound->flags |= 2;
    // Each wheel spins about x. Only the two front wheels steer about y. The result is applied
    // over the saved bound-time matrix.
    for (int w = CAR_FRONT_LEFT; w <= CAR_REAR_RIGHT2; ++w) {
        CMatrix* m = nodes[w] ? LocalMatrixOf(nodes[w]) : nullptr;
        if (!m)
            continue;
        CMatrix spin, steer, turned;
        spin.rotationX(wheelSpin);
        steer.rotationY(w <= CAR_FRONT_RIGHT ? steering : 0.0f);
        CMatrix::multiply(turned, spin, steer);
        CMatrix::multiply(*m, turned, savedMatrices[w]);
    }
    if (CMatrix* m = nodes[CAR_CHASSIS] ? LocalMatrixOf(nodes[CAR_CHASSIS]) : nullptr) {
        CMatrix tilt;
        tilt.rotationX(-pitch);
        CMatrix::multiply(*m, tilt, savedMatrices[CAR_CHASSIS]);
    }
    if (CMatrix* m = nodes[CAR_BODY] ? LocalMatrixOf(nodes[CAR_BODY]) : nullptr) {
        // The body sways about its resting place with the speed.
        const float phase = float(listIndex * 100 + CarClock());
        const float s = std::sin(phase / 400.0f * 6.2831855f) * speed * 0.0075f;
        const float c = (std::cos(phase / 200.0f * 6.2831855f) + 1.0f) * speed * 0.0125f;
        *m = savedMatrices[CAR_BODY];
        m->m[12] += s;
        m->m[13] += s;
        m->m[14] += c;
    }
    if (modelRoot)
        modelRoot->worldMatricesValid = 0;
}

// Also stops the car, sets arrived and may play the brake sound when a person is in the way.
// Otherwise it hands over to BlockedByCars.
bool CCar::IsBlocked()
{
    if (state == 3 || wayPoints.empty())
        return false;
    // Hidden cars without forceUpdate never stop for people, only for cars.
    if ((Shown(carNode) || forceUpdate) && lookAhead >= 0.0f) {
        std::vector<CWorldObject*> people;
        if (CurrentCharacter && !CarTestSkipsHero)
            people.push_back(CurrentCharacter);
        for (const DynamicWalker& w : DynamicCharacters.active)
            people.push_back(w.walker);
        for (CWorldObject* person : people) {
            // The hero who sits in a taxi or the getaway car is the car itself: it would stand on
            // its own forward line and never drive off.
            if (!person || person == carNode || (!Shown(person) && person->flags != 16))
                continue;
            // The forward line is unbounded, so this look-ahead radius around the last position is
            // what limits the check to people near the car.
            if (CarDistance(person->position, lastPosition) > lookAhead)
                continue;
            if (DistanceToLine(person->position, forwardFrom, forwardTo) >= 0.17f)
                continue;
            // A car already standing simply stays blocked, with no brake sound and no retarget.
            if (speed <= 0.0f)
                return true;
            if (SoundManager) {
                // A brake sound whose pitch depends on the car's speed at the moment it stops.
                SoundManager->play("CAR_BRAKE", carNode, 0, 0, 0, 5.0f, 1.0f, speed / 2.0f / 2.0f + 0.5f, 0);
                if (sound)
                    sound->param = 0.5f;
            }
            speed = 0.0f;
            arrived = 1;
            // The person, when their path finder agrees, is given a new target, so they step off
            // the car's way.
            PATHFINDER* finder = person->objectLogic ? person->objectLogic->GetPathfinder() : nullptr;
            if (finder && finder->SettleAnimation())
                finder->Retarget();
            return true;
        }
    }
    return BlockedByCars();
}

namespace {

// Half the width and half the length of a car's body on the ground: the short and the long side
// of its box (taken where it was bound or first measured, when it stood along an axis).
void HalfFootprint(CWorldObject* node, float* halfWidth, float* halfLength)
{
    if (node->Extras().boundsAMin.x > node->Extras().boundsAMax.x)
        CWorldObject::CalculateBoundingBoxes(node);
    const CWorldObject::SExtras& box = node->Extras();
    const float dx = box.boundsAMax.x - box.boundsAMin.x, dz = box.boundsAMax.z - box.boundsAMin.z;
    // An unmeasured (inverted) box gives zero half sizes.
    if (!(dx >= 0.0f && dz >= 0.0f)) {
        *halfWidth = *halfLength = 0.0f;
        return;
    }
    *halfWidth = std::min(dx, dz) / 2.0f;
    *halfLength = std::max(dx, dz) / 2.0f;
}

} // namespace

// Another shown car on this car's way ahead: one that stands there makes this one stand, whether
// it has a way of its own or is parked, one in the same junction piece too, and one driving ahead slower sets
// this car's speed. The frame's acceleration is withheld then. Bodies count, not only their middles: a car is
// on the way when it comes within the two cars' half widths of it, and it is near when the look-ahead reaches
// its rear from this car's front, so that the two stop that far apart instead of inside each other.
bool CCar::BlockedByCars()
{
    // Clears arrived on both return paths, so IsBlocked's stop for a person holds only for the
    // frame it was set in.
    if (CarRegistry.empty() && CarList.empty()) {
        arrived = 0;
        return false;
    }
    bool blocked = false;
    float ownWidth = 0.0f, ownLength = 0.0f;
    if (carNode)
        HalfFootprint(carNode, &ownWidth, &ownLength);
    const float look = std::max(lookAhead, 0.0f);
    // This car's way ahead with the distance along it to each point, far enough for a long car.
    constexpr float kLongestHalfCar = 1.0f;
    std::vector<CVector> ahead{position};
    std::vector<float> along{0.0f};
    const float farthest = look + ownLength + kLongestHalfCar;
    size_t i = size_t(wayPointIndex);
    // Collects way-points until the distance along the way passes farthest. The car's own position
    // is point 0.
    for (; i < wayPoints.size() && along.back() < farthest; ++i) {
        along.push_back(along.back() + HorizontalDistance(ahead.back(), wayPoints[i].position));
        ahead.push_back(wayPoints[i].position);
    }
    // Where the way ends the car still needs room for its front: a car standing just beyond the
    // end is in the way as much as one on it.
    if (i == wayPoints.size() && ahead.size() >= 2 && along.back() < farthest) {
        CVector direction = ahead.back() - ahead[ahead.size() - 2];
        direction.y = 0.0f;
        const float length = direction.length();
        if (length > 1e-6f) {
            const float extra = farthest - along.back();
            // The last segment's direction is continued until the way is as long as farthest.
            ahead.push_back(ahead.back() + direction * (extra / length));
            along.push_back(farthest);
        }
    }
    // Does a car of that body standing at `at` stand on this car's way ahead, within reach?
    auto onTheWayAhead = [&](const CVector& at, CWorldObject* node) {
        float width = 0.0f, length = 0.0f;
        HalfFootprint(node, &width, &length);
        // The other car's half length counts up to kLongestHalfCar. The side tolerance is the two
        // half widths, with at least 0.1.
        const float reach = look + ownLength + std::min(length, kLongestHalfCar);
        const float side = std::max(0.1f, ownWidth + width);
        // A quick rejection by straight-line distance. A car at this car's own position is also
        // skipped.
        if (HorizontalDistance(at, position) > reach + side || HorizontalDistance(position, at) <= 1e-6f)
            return false;
        for (size_t k = 0; k + 1 < ahead.size(); ++k) {
            CVector a = ahead[k], b = ahead[k + 1];
            // The way's segments are flattened to the other car's height, so only x/z offsets
            // decide.
            a.y = b.y = at.y;
            CVector c(0, 0, 0);
            const float t = std::clamp(Projection(at, a, b, &c), 0.0f, 1.0f);
            const float distance = along[k] + (along[k + 1] - along[k]) * t;
            // Beside or behind this car's middle is not ahead: that one is the other's to mind.
            if (HorizontalDistance(c, at) < side && distance > 1e-3f && distance <= reach)
                return true;
        }
        return false;
    };
    // The cars of the world that stand without a way of their own, parked or waiting, with a car
    // state or none (a car that does nothing by itself never binds one): each stands where it was
    // put, and one on this car's way ahead makes it stand.
    for (CWorldObject* node : CarList) {
        if (!node || node == carNode || !Shown(node))
            continue;
        // A car counts as parked here unless it has a registered car state with way-points. Cars
        // with way-points are handled in the loop below.
        const auto driving = std::find_if(CarRegistry.begin(), CarRegistry.end(), [node](const CCar* c) {
            return c->carNode == node && !c->wayPoints.empty();
        });
        if (driving == CarRegistry.end() && onTheWayAhead(node->position, node)) {
            speed = 0.0f;
            blocked = true;
        }
    }
    for (CCar* other : CarRegistry) {
        if (other == this || other->listIndex == listIndex || !other->carNode)
            continue;
        if (!(Shown(other->carNode) || other->forceUpdate) || other->wayPoints.empty())
            continue;
        const bool inFront = onTheWayAhead(other->position, other->carNode);
        if (inFront) {
            // Same way means moving in a direction within 90° of this car's and not standing. Such
            // a car, when slower, only caps this car's speed. A stopped or oncoming car stops it.
            const bool sameWay = CVector::dot(other->moveDir, moveDir) > 0.0f && other->speed > 0.0f;
            if (!sameWay || other->speed < speed) {
                speed = sameWay ? std::min(speed, other->speed) : 0.0f;
                blocked = true;
            }
            continue;
        }
        // In a junction, another moving car in the same junction piece that has not arrived makes
        // this one wait.
        if (inJunction && other->currentPiece == currentPiece && currentPiece && other->speed > 0.0f &&
            !other->arrived) {
            speed = 0.0f;
            blocked = true;
        }
    }
    arrived = 0;
    return blocked;
}

// ---------------------------------------------------------------- sounds

void CCar::UpdateSounds()
{
    for (CarSound* s : CarSoundRegistry) {
        // Every registered sound is checked each call, whether its car is driving or not.
        CWorldObject* node = s->car ? s->car->carNode : nullptr;
        bool near = false;
        if (node && CurrentCharacter)
            near = CarDistance(CurrentCharacter->position, node->position) <= 5.0f;
        if (near) {
            // A sound that is still playing only has its pitch updated. Otherwise the engine sound
            // is started again with the current pitch.
            if (s->handle >= 0 && SoundManager && SoundManager->isPlaying(s->handle))
                SoundManager->setPitch(s->handle, s->param);
            else if (SoundManager)
                s->handle = SoundManager->play("TRUCK", node, 1, 0, 0, 0.0f, s->param, 1.0f, 0);
            if ((s->flags & 2) && SoundManager)
                SoundManager->play("CARTURN", node, 0, 0, 0, 5.0f, 1.0f, 1.0f, 0);
        }
        // A car out of range, or one with no node, has its engine stopped and its pitch reset to
        // 1.0.
        if ((!node || !near) && s->handle >= 0) {
            if (SoundManager)
                SoundManager->stop(s->handle);
            s->handle = -1;
            s->param = 1.0f;
        }
        // Flags last one pass, so the turning squeal plays only in the pass after AlignToGround
        // flagged it.
        s->flags = 0;
    }
}
