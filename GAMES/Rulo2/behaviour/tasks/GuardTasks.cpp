/*
 * Guard tactics share one perception step: Watch registers the task's logic in ViewConeList (the
 * destructor removes it), Locate finds the path finder's ground node and location on each update,
 * and Perceive tests sight and hearing by game phase. CGuardTask perceives while walking to a post
 * and ends when the walk does. CCheckObjectsTask turns to each listed object for a second and,
 * during the burglary, raises an alarm for a hidden one. CCheckPassageTask walks to a door, window
 * or locker, plays a check animation and afterwards tests its state, and CWaitGuardTask perceives
 * for a given delay. The timed tactics store their times and step in a snapshot, read back when
 * values were recorded.
 */
#include "GAMES/Rulo2/behaviour/tasks/GuardTasks.h"

#include <cmath>
#include <string>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"

using namespace tasks;

namespace {

constexpr float kGuardCone = 2.0f;
// Passed to GetNoiseLevelAt; in the burglary a level above it raises the sound alarm.
constexpr int32_t kHearingThreshold = 10;

// "<seen> <ALARM_GUARD> <guard>".
std::string SightAlarmText(const CWorldObject* seen, const CWorldObject* guard)
{
    return CharacterText(seen) + " " + GetDisplayText("ALARM_GUARD") + " " + CharacterText(guard);
}

int32_t SourceOf(const CObjectLogic& logic)
{
    return RecorderIdOf(logic.worldNode);
}

bool Level(const CWorldObject* a, const CWorldObject* b)
{
    // Counts two objects as level when their heights differ by less than 0.5.
    return std::fabs(a->position.y - b->position.y) < 0.5f;
}

// Starts a recording of the task and reads a snapshot when one was recorded.
bool BeginSnapshot(CObjectLogic& logic)
{
    // While recording, old values are cleared, so a recording run always starts afresh and returns
    // false; readPosition is reset so ReadValue begins at the first value.
    if (logic.Records()) {
        logic.recordedValues.clear();
        logic.RecordTaskEvent();
    }
    logic.readPosition = 0;
    return !logic.recordedValues.empty();
}

} // namespace

// ---------------------------------------------------------------- perception

CTacticTask::~CTacticTask()
{
    if (logic_)
        RemoveIdEntry(ViewConeList, logic_);
}

void CTacticTask::Watch(CObjectLogic& logic)
{
    logic_ = &logic;
    AddIdEntry(ViewConeList, &logic, kGuardCone);
}

// Fails only without a path finder or ground node; a ground node with no location still returns
// true, with located false.
bool CTacticTask::Locate(const char* failure)
{
    path = logic_ ? logic_->GetPathfinder() : nullptr;
    if (!path || !path->groundNode) {
        LogPrintf("%s", failure);
        return false;
    }
    location = LocationOf(path->groundNode);
    located = location.Where() != nullptr;
    return true;
}

// Each SNeeds flag makes its part wait for a known location; a false flag lets it run without one.
// Guard's {false, true, false} keeps real-time sight and burglary sight always on, but planning
// hearing only when located.
void CTacticTask::Perceive(const SNeeds& needs)
{
    CWorldObject* self = logic_->worldNode;
    if (!self)
        return;
    const float heading = self->angle - kHalfPi;
    const int32_t area = location.inside ? NoiseArea(location.floor) : 0;
    auto sees = [&](CWorldObject* target) {
        return target && target != self && Level(self, target) &&
               TestLineOfSight(self, target, heading, kQuarterPi, located);
    };
    switch (GamePhase) {
    case PHASE_REALTIME:
        if ((located || !needs.realtime) && sees(CurrentCharacter))
            logic_->SetAlarmState(true);
        break;
    case PHASE_PLANNING:
        if (located || !needs.planning)
            GetNoiseLevelAt(self->position, area, kHearingThreshold, nullptr);
        break;
    case PHASE_BURGLARY: {
        // Each gang member not yet escaped and in sight raises its own alarm; hearing runs whether
        // or not a location is known.
        if (located || !needs.sight)
            for (const SGangMember& member : GangMemberList)
                if (!member.escaped && sees(member.object))
                    TriggerAlarm(SightAlarmText(member.object, self).c_str(), SourceOf(*logic_));
        int32_t loudest = -1;
        if (GetNoiseLevelAt(self->position, area, kHearingThreshold, &loudest) > kHearingThreshold)
            TriggerAlarm(GetDisplayText("ALARM_SOUND"), SourceOf(*logic_));
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- Guard

void CGuardTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // Parameter 1 is the post position and parameter 2 a post object, which wins when given;
    // without a path finder Update perceives until it is stopped.
    Watch(logic);
    if (auto* p = ParamAs<CPositionParam>(parameters, 1))
        postPosition = CVector(p->x, p->y, p->z);
    post = ObjectAt(parameters, 2);
    path = logic.GetPathfinder();
    if (!path)
        return;
    if (post)
        path->Step(post);
    else
        path->WalkTo(postPosition, nullptr);
}

bool CGuardTask::Update(CObjectLogic& logic)
{
    if (path && !path->Update()) {
        logic.PlayAnimation("STAND");
        return false;
    }
    if (!Locate("TacticGuard: can't find pathnode"))
        return false;
    Perceive({false, true, false});
    return true;
}

// ---------------------------------------------------------------- Check Objects

void CCheckObjectsTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // Up to ten objects from parameters 0-9; null ones are skipped, so index counts only the
    // objects present.
    const bool resumed = BeginSnapshot(logic);
    Watch(logic);
    logic.PlayAnimation("STAND");
    position = logic.GetPosition();
    for (size_t i = 0; i < 10; ++i)
        if (CWorldObject* o = ObjectAt(parameters, i))
            objects.push_back(o);
    if (resumed) {
        lastTurn = ReadValue(logic);
        index = ReadValue(logic);
    } else {
        lastTurn = Now();
        index = 0;
        StoreSnapshot(logic, {lastTurn, index});
    }
    if (!objects.empty())
        TurnToCurrent();
}

void CCheckObjectsTask::TurnToCurrent()
{
    // The angle is taken from the position saved at Start, not from where the guard stands now.
    if (index < 0 || size_t(index) >= objects.size() || !logic_->worldNode)
        return;
    const CVector d = objects[size_t(index)]->position - position;
    SetRecordedFloat(logic_->worldNode, std::atan2(d.x, d.z) + kHalfPi);
}

// Each object gets 1000 ms: with three objects the checks fall at 1 s, 2 s and 3 s, and the task
// ends after the third. With no objects it ends at once.
bool CCheckObjectsTask::Update(CObjectLogic& logic)
{
    if (index < 0 || size_t(index) >= objects.size())
        return false;
    if (!Elapsed(Now(), lastTurn, 1000))
        return true;
    if (GamePhase == PHASE_BURGLARY && IsHidden(objects[size_t(index)]))
        TriggerAlarm(GetDisplayText("ALARM_STOLEN"), SourceOf(logic));
    if (size_t(++index) >= objects.size())
        return false;
    TurnToCurrent();
    lastTurn = Now();
    StoreSnapshot(logic, {lastTurn, index});
    return true;
}

// ---------------------------------------------------------------- Check doors / lockers

void CCheckPassageTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // Parameters: 0 the object, 2 locked; lockers use 3 opened and 4 damaged, doors use 3 damaged.
    // Phase 0 is the walk, 1 the check, resumed as 1 for any stored value above 0.
    const bool resumed = BeginSnapshot(logic);
    Watch(logic);
    object = ObjectAt(parameters, 0);
    checkLocked = NumberAt(parameters, 2) != 0;
    if (lockers_) {
        checkOpened = NumberAt(parameters, 3) != 0;
        checkDamaged = NumberAt(parameters, 4) != 0;
    } else {
        checkDamaged = NumberAt(parameters, 3) != 0;
    }
    path = logic.GetPathfinder();
    if (!path)
        return;
    if (object)
        path->Step(object);
    phase = 0;
    if (resumed) {
        checkStart = ReadValue(logic);
        phase = ReadValue(logic) > 0 ? 1 : 0;
    } else {
        checkStart = Now();
        StoreSnapshot(logic, {checkStart, phase});
    }
}

bool CCheckPassageTask::Update(CObjectLogic& logic)
{
    if (!object || !path)
        return false;
    if (!Locate(lockers_ ? "TacticCheckLocker: can't find pathnode"
                         : "TacticCheckDoors: can't find pathnode"))
        return false;
    // The walk has ended; short of an attack point the task ends without a check.
    if (phase == 0) {
        if (!path->Update()) {
            logic.PlayAnimation("STAND");
            if (!object->IsAtAttackPoint(logic.worldNode))
                return false;
            phase = 1;
            checkStart = Now();
            const int32_t kind = object->objectLogic ? object->objectLogic->Kind() : -1;
            // Lockers and doors play PICK_MED, windows PICK_HIGH, any other kind none; the state
            // byte records whether an animation played.
            const char* check = lockers_              ? "PICK_MED"
                                : kind == KIND_DOOR   ? "PICK_MED"
                                : kind == KIND_WINDOW ? "PICK_HIGH"
                                                      : nullptr;
            logic.SetStateByte(check && logic.PlayAnimation(check) ? 1 : 0);
            StoreSnapshot(logic, {checkStart, phase});
        }
        // Only the walk perceives, with every part running without a location; during the check
        // the guard neither looks nor listens.
        if (phase == 0)
            Perceive({});
        return true;
    }
    // Lockers take 10000 ms to check, doors and windows 1000 ms; the test counts only in the
    // burglary.
    if (!Elapsed(Now(), checkStart, lockers_ ? 10000 : 1000))
        return true;
    logic.PlayAnimation("STAND");
    if (GamePhase == PHASE_BURGLARY)
        Test();
    return false;
}

void CCheckPassageTask::Test()
{
    const CObjectLogic* o = object->objectLogic;
    if (!o)
        return;
    const int32_t source = SourceOf(*logic_);
    // Each flag is tested on its own, so one visit can raise several alarms.
    auto alarm = [&](bool fails, const char* key) {
        if (fails)
            TriggerAlarm(GetDisplayText(key), source);
    };
    if (lockers_) {
        alarm(checkLocked && !o->IsLocked(), "ALARM_LOCKERUNLOCKED");
        alarm(checkOpened && o->IsOpen(), "ALARM_LOCKEROPEN");
        alarm(checkDamaged && o->IsBroken(), "ALARM_LOCKERBROKEN");
    } else {
        alarm(checkLocked && !o->IsLocked(), "ALARM_DOORUNLOCKED");
        alarm(checkDamaged && o->IsBroken(), "ALARM_DOORBROKEN");
    }
}

// ---------------------------------------------------------------- WaitGuard

void CWaitGuardTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // Parameter 1 is the delay, compared with the time since start.
    const bool resumed = BeginSnapshot(logic);
    Watch(logic);
    delay = NumberAt(parameters, 1);
    if (resumed) {
        start = ReadValue(logic);
    } else {
        start = Now();
        StoreSnapshot(logic, {start});
    }
}

bool CWaitGuardTask::Update(CObjectLogic&)
{
    // Ends once more than delay has passed: with 5000 it watches until Since(start) exceeds 5000.
    if (Since(start) > delay)
        return false;
    if (!Locate("TacticWaitGuard: couldn't find groundnode"))
        return false;
    Perceive({true, false, true});
    return true;
}
