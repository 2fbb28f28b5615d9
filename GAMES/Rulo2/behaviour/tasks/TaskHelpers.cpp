/*
 * Provides the helpers shared by the tasks: the game clock and random fractions, speech bubbles,
 * checks on objects and places, and the recording and replaying of values. It also reads typed
 * parameters and gives zero, null or the origin when a parameter is missing or of another type.
 * Other helpers read the front of the request queue and build requests. Recorded values are
 * written whole by StoreSnapshot and read back in order through readPosition by ReadValue.
 */
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"

#include <cmath>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "platform/crt/Crt.h"

namespace tasks {

int32_t Now()
{
    return GameClock.gameClock;
}

float RandomFraction()
{
    // The rand value is scaled by 32767, so a draw of 16383 gives about 0.5.
    return float(crt::rand()) / 32767.0f;
}

void Say(CWorldObject* owner, const char* key)
{
    if (owner)
        ShowTextBubble(owner, GetDisplayText(key), false);
}

std::string CharacterText(const CWorldObject* character)
{
    // The name a character goes by: its object type's.
    const char* name = character->GetRefName();
    // The key is "CHR_" followed by the reference name, or else by the object's own name, or else
    // by nothing.
    const std::string key =
        std::string("CHR_") + (name ? name : (character->GetName() ? character->GetName() : ""));
    return GetDisplayText(key.c_str());
}

void SayNoWay(CWorldObject* actor)
{
    Say(actor, "CHAR_CANTGOTHERE");
}

// An object with no attack points is one nobody acts on (a passer-by, the accomplice): the
// character stands at it, and it answers as it does an order it has no use for. Else the way did
// not reach them.
void SayOrderNotGiven(CWorldObject* actor, CWorldObject* target, const CActionEntry& order)
{
    CActionEntry said = order;
    said.source = actor;
    // "Can't go there" is said when the target has attack points, has no logic, or its logic has
    // no text for the order. The order passed on carries the actor as its source.
    if (!AttackPointsOf(target).empty() || !target->objectLogic ||
        !target->objectLogic->SayInteractionText(said))
        SayNoWay(actor);
}

bool BeyondTheJobsReach(const CVector& point, float margin)
{
    // True within margin of the leash edge or beyond it. Example: with a radius of 50 and a margin
    // of 5, a distance of 46 is true and 44 is false.
    return Distance(point, BurglaryStartPoint) > BurglaryLeashRadius - margin;
}

bool IsHero(const CWorldObject* object)
{
    return object && object == CurrentCharacter;
}

bool IsCharacter(const CWorldObject* object)
{
    return object && object->objectLogic && object->objectLogic->IsCharacter();
}

const CCharacterAState* AttributesOf(const CWorldObject* character)
{
    return character && character->objectLogic
               ? dynamic_cast<const CCharacterAState*>(character->objectLogic->EffectiveConditions())
               : nullptr;
}

bool IsHidden(const CWorldObject* object)
{
    // Bit 0x02 of the flags marks a hidden object; null counts as not hidden.
    return object && (object->flags & 0x02) != 0;
}

float Distance(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

SLocation LocationOf(const CWorldObject* node)
{
    SLocation l;
    if (node)
        GetLocation(node, &l.house, &l.floor, &l.floorNumber, &l.inside);
    return l;
}

int32_t NoiseArea(const CWorldObject* floor)
{
    // 0 stands for no floor, so a floor at index 0 gives 1.
    return floor ? int32_t(floor->index) + 1 : 0;
}

bool HeroInside()
{
    CWorldObject* hero = CurrentCharacter;
    if (!hero)
        return false;
    // Whether the hero is inside is judged by the pathfinder's ground node when there is one, and
    // by the hero itself otherwise.
    const CWorldObject* node = hero;
    if (hero->objectLogic)
        if (PATHFINDER* path = hero->objectLogic->GetPathfinder())
            if (path->groundNode)
                node = path->groundNode;
    return LocationOf(node).inside != 0;
}

void StoreSnapshot(CObjectLogic& logic, std::initializer_list<int32_t> values)
{
    if (!logic.Records())
        return;
    // Replaces any earlier values; this happens only while recording.
    logic.recordedValues.assign(values.begin(), values.end());
    logic.RecordTaskEvent();
}

int32_t ReadValue(CObjectLogic& logic, int32_t fallback)
{
    // Values are read in order, with readPosition advancing. A negative position, or one past the
    // end, returns the fallback without advancing.
    if (logic.readPosition < 0 || size_t(logic.readPosition) >= logic.recordedValues.size())
        return fallback;
    return logic.recordedValues[size_t(logic.readPosition++)];
}

int32_t NumberAt(TaskParamList& parameters, size_t i)
{
    // A missing parameter, or one of another type, reads as 0; the object, position and radius
    // readers below likewise give null, the origin and 0.
    auto* p = ParamAs<CIntParam>(parameters, i);
    return p ? p->value : 0;
}

CWorldObject* ObjectAt(TaskParamList& parameters, size_t i)
{
    auto* p = ParamAs<CObjectRefParam>(parameters, i);
    return p ? p->object : nullptr;
}

CVector PositionAt(TaskParamList& parameters, size_t i)
{
    auto* p = ParamAs<CPositionParam>(parameters, i);
    return p ? CVector(p->x, p->y, p->z) : CVector(0, 0, 0);
}

float RadiusAt(TaskParamList& parameters, size_t i)
{
    auto* p = ParamAs<CRadiusParam>(parameters, i);
    return p ? p->value : 0.0f;
}

CActionEntry* PendingRequest(int32_t kind, const CWorldObject* target)
{
    if (!RequestPending || RequestQueue.empty())
        return nullptr;
    CActionEntry& r = RequestQueue.front();
    // Only the front request counts, and only if it is unhandled and matches both the kind and the
    // target.
    return !r.handled && r.action == kind && r.target == target ? &r : nullptr;
}

int32_t FeedbackIdOf(const CActionEntry& request)
{
    // The feedback id is kept only when it equals the HUD's current one; otherwise the result is
    // 0.
    return request.feedbackId == HudFeedbackId ? request.feedbackId : 0;
}

bool PlayBusy(CObjectLogic& logic, const char* name)
{
    const bool found = logic.PlayAnimation(name);
    // The state byte records whether the animation was found: 1 if it was, 0 if not.
    logic.SetStateByte(found ? 1 : 0);
    return found;
}

bool PlayBusy(CWorldObject* object, const char* name)
{
    // A null object, or one without logic, gives false and plays nothing.
    return object && object->objectLogic && PlayBusy(*object->objectLogic, name);
}

bool GroundHit(const CActionEntry& order, CVector* hit)
{
    const CVector origin(order.rayOrigin[0], order.rayOrigin[1], order.rayOrigin[2]);
    // The order's position field is used as the ray direction.
    const CVector direction(order.position[0], order.position[1], order.position[2]);
    // Only ground the frame shows: a hidden floor above the clicked one takes no click.
    return PickGroundPoint(origin, direction, hit);
}

CActionEntry Request(int32_t kind, CWorldObject* source, CWorldObject* target)
{
    CActionEntry e;
    e.init(kind, target, nullptr);
    e.source = source;
    return e;
}

} // namespace tasks
