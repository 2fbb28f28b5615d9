/*
 * Runs two bird tasks, one eating and one flying. The eating bird hops within a radius of a centre
 * and flies up while a gang member is near. The flying bird hops between up to ten spots in an
 * arc. Each task is a state machine stepped mostly when the current animation ends. It uses game
 * clock time since its last update, and the LIFT and LAND animation lengths set how long a hop's
 * movement takes. Each update writes the bird's position, and the flying bird's heading, into its
 * world object.
 */
#include "GAMES/Rulo2/behaviour/tasks/BirdTasks.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

using namespace tasks;

namespace {

// Compared with the distance from a gang member to the bird's point at centre height, so a bird
// that has flown up still measures from the ground.
constexpr float kScareDistance = 1.0f;

// The angle of the way from one point to another around the vertical axis.
float HeadingTowards(const CVector& from, const CVector& to)
{
    return (to - from).angleAround(1);
}

bool AnimationOver(const CObjectLogic& logic)
{
    return logic.animationEnded != 0;
}

} // namespace

// Turns by at most step along the shorter way and returns true once the target is reached.
// Example: heading 0.1, target 6.2 gives d = 6.1, wrapped to about -0.183. With step 0.02 the
// heading becomes 0.08. A non-finite target returns true and leaves the heading as it is.
bool TurnHeading(float& heading, float target, float step)
{
    // A heading the file gave as a huge angle (1e30, inf) is wrapped once: subtracting whole
    // turns from it would never change it.
    if (!std::isfinite(target))
        return true;
    if (!std::isfinite(heading))
        heading = target;
    else if (std::fabs(heading) > 2.0f * kTwoPi)
        heading = std::remainder(heading, kTwoPi);
    float d = target - heading;
    if (std::fabs(d) > 2.0f * kTwoPi)
        d = std::remainder(d, kTwoPi);
    while (d > kPi)
        d -= kTwoPi;
    while (d < -kPi)
        d += kTwoPi;
    bool done = false;
    if (std::fabs(d) <= step) {
        heading = target;
        done = true;
    } else {
        heading += d > 0 ? step : -step;
    }
    // The result is kept within one turn either side of zero.
    if (heading > kTwoPi)
        heading -= kTwoPi;
    else if (heading < -kTwoPi)
        heading += kTwoPi;
    return done;
}

// Duration = frames × (100 / speed) × 1000. Example: frames 0 to 10 at speed 100 gives 10,000. A
// null bird or a missing state gives 0.
int32_t BirdAnimationMs(const CWorldObject* bird, const char* name)
{
    const CObjectState* state = bird ? FindAnimationByName(bird->Definition(), name) : nullptr;
    // A state without a speed would play for ever: it counts as no time.
    if (!state || state->animSpeed == 0)
        return 0;
    // Bounded before the conversion: a range or speed out of all measure (a damaged file) plays
    // for an hour at most, a reversed one for no time.
    const double ms = (double(state->animEnd) - state->animStart) * (100.0 / state->animSpeed) * 1000.0;
    return ms > 0.0 ? int32_t(std::min(ms, 3'600'000.0)) : 0;
}

// ---------------------------------------------------------------- BirdEating

void CBirdEatingTask::ChooseHop()
{
    // The hop goes up to 0.2 either way in x and z. Distance is checked at centre height. Example:
    // centre at the origin, radius 1, position (0.9,0,0) and a target outside give (0.5,0,0): half
    // the radius toward the bird.
    hopStart = position;
    const float dx = RandomFraction() * 0.4f - 0.2f;
    const float dz = RandomFraction() * 0.4f - 0.2f;
    hopTarget = position + CVector(dx, 0, dz);
    const CVector flatTarget(hopTarget.x, centre.y, hopTarget.z);
    if (Distance(flatTarget, centre) > radius) {
        CVector way(position.x - centre.x, 0, position.z - centre.z);
        const float length = way.length();
        hopTarget = length > 0.0f ? centre + way * (radius * 0.5f / length) : centre;
    }
    targetHeading = HeadingTowards(position, hopTarget);
}

bool CBirdEatingTask::Scared() const
{
    // Never scared while CurrentCharacter is null.
    if (!CurrentCharacter)
        return false;
    const CVector here(position.x, centre.y, position.z);
    for (const SGangMember& m : GangMemberList)
        if (m.object && Distance(m.object->position, here) < kScareDistance)
            return true;
    return false;
}

void CBirdEatingTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic.timeLimited = 1;
    // Parameter 0 is the centre, and parameter 1 the radius when present. The bird starts at the
    // centre in state 1, waiting for GETUP to end.
    centre = position = hopStart = PositionAt(parameters, 0);
    if (auto* r = ParamAs<CRadiusParam>(parameters, 1))
        radius = r->value;
    object = logic.worldNode;
    heading = object ? object->angle : 0.0f;
    ChooseHop();
    state = 1;
    lift = BirdAnimationMs(object, "LIFT");
    land = BirdAnimationMs(object, "LAND");
    liftAndLand = lift + land;
    lastUpdate = Now();
    logic.PlayAnimation("GETUP");
}

bool CBirdEatingTask::Update(CObjectLogic& logic)
{
    const int32_t now = Now();
    const int32_t elapsed = std::abs(GameClockSince(now, lastUpdate));
    lastUpdate = now;
    // A clock that has not moved changes nothing, not even the scare check.
    if (elapsed == 0)
        return true;
    scared = Scared() ? 1 : 0;
    // FLY on every update while scared, but not started anew each tick: that would hold its
    // first frame for as long as the danger lasts.
    if (scared) {
        logic.SwitchAnimation("FLY");
        // State 10 is forced again on every scared update.
        state = 10;
    }
    switch (state) {
    case 2:
        // The turn is 0.02 per update, not scaled by elapsed time.
        if (TurnHeading(heading, targetHeading, 0.02f)) {
            state = 3;
            restEnd = hopStartTime + liftAndLand + int32_t(RandomFraction() * 2000.0f + 0.49f);
            hopStartTime = now;
            logic.PlayAnimation("LIFT");
        }
        if (object)
            object->angle = heading;
        break;
    case 10: {
        // Height changes by 0.5 per 1,000 elapsed. Example: 40 elapsed gives 0.02. The bird climbs
        // while scared, to at most 1 above the centre. Afterwards it sinks, and plays LAND on
        // reaching centre height.
        const float rate = float(elapsed) * 0.5f / 1000.0f;
        if (scared) {
            position.y = std::min(position.y + rate, centre.y + 1.0f);
        } else {
            position.y -= rate;
            if (position.y <= centre.y) {
                position.y = centre.y;
                logic.PlayAnimation("LAND");
                state = 11;
            }
        }
        break;
    }
    case 11:
        if (AnimationOver(logic)) {
            // After landing the bird gets up again.
            state = 1;
            logic.PlayAnimation("GETUP");
        }
        break;
    // Animation ends step the hop: GETUP to WALK (1 to 2), LIFT to LAND (3 to 4), LAND to SIT (4
    // to 5).
    default:
        if (AnimationOver(logic)) {
            if (state == 1) {
                state = 2;
                logic.PlayAnimation("WALK");
            } else if (state == 3) {
                state = 4;
                logic.PlayAnimation("LAND");
            } else if (state == 4) {
                state = 5;
                logic.PlayAnimation("SIT");
            }
        }
        if (state == 5 && Past(restEnd)) {
            state = 1;
            ChooseHop();
            hopStartTime = now;
            logic.PlayAnimation("GETUP");
        } else if ((state == 3 || state == 4) && liftAndLand > 0) {
            const float f = std::min(1.0f, float(GameClockSince(now, hopStartTime)) / float(liftAndLand));
            position = hopStart + (hopTarget - hopStart) * f;
        } else if (state == 3 || state == 4) {
            position = hopTarget;
        }
        break;
    }
    if (object)
        object->position = position;
    return true;
}

// ---------------------------------------------------------------- BirdFlying

void CBirdFlyingTask::ChooseTarget()
{
    // The random index is rounded, then clamped. Example: 4 spots and 0.9 give 4.09, so 4, clamped
    // to 3. With no spots the bird stays where it is.
    int32_t index = int32_t(RandomFraction() * float(spotCount) + 0.49f);
    if (index > spotCount - 1)
        index = spotCount - 1;
    hopTarget = spotCount > 0 ? spots[index < 0 ? 0 : index] : position;
    targetHeading = HeadingTowards(position, hopTarget);
}

void CBirdFlyingTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic.timeLimited = 1;
    spotCount = 0;
    // Parameters 0-9 are read, and an all-zero position counts as no spot. The rest are packed
    // from index 0.
    for (size_t i = 0; i < 10; ++i) {
        const CVector spot = PositionAt(parameters, i);
        if (spot.x != 0.0f || spot.y != 0.0f || spot.z != 0.0f)
            spots[spotCount++] = spot;
    }
    object = logic.worldNode;
    position = spotCount > 0 ? spots[0] : (object ? object->position : CVector(0, 0, 0));
    if (object) {
        object->position = position;
        heading = object->angle;
    }
    hopStart = position;
    ChooseTarget();
    state = 1;
    lift = BirdAnimationMs(object, "LIFT");
    land = BirdAnimationMs(object, "LAND");
    liftAndLand = lift + land;
    logic.PlayAnimation("GETUP");
    lastUpdate = Now();
}

bool CBirdFlyingTask::Update(CObjectLogic& logic)
{
    const int32_t now = Now();
    // step is elapsed × 0.1. Turning uses step × 0.02 and flight step × 0.005. Example: 100
    // elapsed gives a travel of 0.05.
    const float step = float(GameClockSince(now, lastUpdate)) * 0.1f;
    lastUpdate = now;
    switch (state) {
    case 4: {
        // The bird keeps to the straight line and rises and falls over it in an arc.
        const float travel = step * 0.005f;
        const float rest = Distance(position, hopTarget);
        if (rest <= travel) {
            position = hopTarget;
            logic.PlayAnimation("LAND");
            state = 5;
        } else {
            position = position + (hopTarget - position) * (travel / rest);
            // arc grows by pi/d per unit, reaching pi on arrival, so the 0.3 sine lift peaks
            // midway. baseHeight climbs linearly from the start height to the target's.
            arc += travel * arcFactor;
            baseHeight += travel * climbRate;
        }
        break;
    }
    case 2:
        if (TurnHeading(heading, targetHeading, step * 0.02f)) {
            state = 3;
            restEnd = hopStartTime + liftAndLand + int32_t(RandomFraction() * 2000.0f);
            hopStartTime = now;
            logic.PlayAnimation("LIFT");
        }
        break;
    case 6:
        state = 7;
        // Once after SIT, the rest is extended by 10,000-30,000 beyond the restEnd set at LIFT.
        restEnd += 10'000 + int32_t(RandomFraction() * 20'000.0f);
        break;
    case 7:
        if (Past(restEnd)) {
            state = 1;
            hopStart = position;
            ChooseTarget();
            hopStartTime = now;
            logic.PlayAnimation("GETUP");
        }
        break;
    // Animation ends step the hop: GETUP to WALK, LIFT to FLY with the arc set up, LAND to SIT.
    default:
        if (AnimationOver(logic)) {
            if (state == 1) {
                state = 2;
                logic.PlayAnimation("WALK");
            } else if (state == 3) {
                state = 4;
                logic.PlayAnimation("FLY");
                arc = 0.0f;
                baseHeight = position.y;
                const float d = Distance(position, hopTarget);
                // At zero distance the arc and climb rates are zero, so the flight is flat.
                arcFactor = d > 0.0f ? kPi / d : 0.0f;
                climbRate = d > 0.0f ? (hopTarget.y - position.y) / d : 0.0f;
            } else if (state == 5) {
                state = 6;
                logic.PlayAnimation("SIT");
            }
        }
        break;
    }
    if (object) {
        object->position = position;
        // Only during flight does the shown height differ from position.y.
        if (state == 4)
            object->position.y = baseHeight + 0.3f * std::sin(arc);
        object->angle = heading;
    }
    return true;
}
