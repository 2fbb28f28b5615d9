#include "GAMES/Rulo2/behaviour/RecordControl.h"

#include <algorithm>
#include <cstring>

#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/tasks/HeroTasks.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"

int32_t MaxRecordedTime = 0;
CWorldObject* PendingStopCharacter = nullptr;
int32_t PendingStopTime = 0;
uint8_t RecordStateFlag = 0;
std::vector<SProximity> ProximityList;
std::vector<STriggerArea> TriggerAreaList;
SRecordingControl RecordingControl;
CActionEntry PlayerCommand;

namespace {

int32_t& RecordClock()
{
    return GameClock.gameClock;
}

int32_t& Speed()
{
    return GameClock.gameSpeed;
}

void ResetPathfinder(CWorldObject* character)
{
    if (character && character->objectLogic)
        if (PATHFINDER* path = character->objectLogic->GetPathfinder())
            path->Stop();
}

void ResetCharacters(CWorldObject* except)
{
    for (CWorldObject* c : ActiveCharacters)
        if (c != except)
            ResetPathfinder(c);
}

void DeleteActiveTasks()
{
    for (CWorldObject* o : ActiveObjectList)
        if (o->objectLogic)
            o->objectLogic->DeleteCurrentTask();
}

void RefreshActivity()
{
    for (CWorldObject* o : ActiveObjectList)
        if (o->objectLogic)
            o->objectLogic->lastActivity = RecordClock();
}

bool IsPlanMember(const CWorldObject* character)
{
    return std::any_of(PlanMemberArray.begin(), PlanMemberArray.end(),
                       [character](const SPlanMember& m) { return m.member == character; });
}

// Catches up to the clock, drops what lies ahead and records from here. A step back stops before
// the events of its tick, and the planner sees the world without them: they go with the rest
// ahead, or the plan would keep an order he never saw carried out.
void ResumeFromReplay()
{
    if (RecordClock() == 0)
        RecordClock() = 50;
    Speed() = 1;
    ReplayEvents(true);
    TruncateRecording();
    RecordState = RECORD_RECORD;
    DeleteActiveTasks();
}

// The world walk that restarts every object's tasks: the hero records the
// player's orders, unless a fake recording only lets the plan run on.
void RestartTasksForRecording(bool fake)
{
    RecordingControl.character = CurrentCharacter;
    RecordingControl.skip = fake ? 1 : 0;
    SyncObjectLogicForRecording(WorldRoot);
    RecordingControl.skip = 0;
}

// The character runs the task that writes its orders into its planned list.
bool RecordsOrders(const CWorldObject* character)
{
    const CObjectLogic* logic = character ? character->objectLogic : nullptr;
    return logic && dynamic_cast<const CHeroRecordTask*>(logic->Task()) != nullptr;
}

void FormatClock(char* out, size_t size, int32_t clock)
{
    std::snprintf(out, size, "%02d:%02d.%02d,%02d", clock / 3600000, clock / 60000 % 60, clock / 1000 % 60,
                  clock / 10 % 100);
}

} // namespace

void SetPlanMode(int32_t phase)
{
    GamePhase = phase;
    const int16_t* colour = phase == PHASE_PLANNING   ? Settings.planFogColor
                            : phase == PHASE_BURGLARY ? Settings.playFogColor
                                                      : Settings.walkFogColor;
    std::copy(colour, colour + 3, CurrentFogColor);
}

void PauseGame()
{
    Speed() = 0;
    PendingStopCharacter = nullptr;
    PendingStopTime = 0;
}

void SetRecordHighlight(CWorldObject* character)
{
    if (character && character == HudReferenceCharacter()) {
        PendingStopCharacter = character;
        PendingStopTime = RecordClock() + 400;
    }
}

bool IsRecordingActive()
{
    return RecordState == RECORD_RECORD && Speed() != 0;
}

int32_t AppendEndMarker(int32_t time)
{
    auto e = std::make_unique<CRecordEvent>(EVENT_END, nullptr);
    e->words[0] = time;
    e->time = time;
    return RecordingList.Append(std::move(e));
}

namespace {

void StopRecordingWith(bool resetAllPathfinders)
{
    RemoveAllTextBubbles();
    if (RecordState == RECORD_RECORD || GameClock.fakeRecording) {
        DeleteActiveTasks();
        if (resetAllPathfinders || !GameClock.fakeRecording)
            ResetCharacters(nullptr);
        AppendEndMarker(RecordClock());
    }
    GameClock.fakeRecording = 0;
    Speed() = 0;
    HudRecordByte = 0;
    RecordState = RECORD_REPLAY;
}

} // namespace

void StopRecording()
{
    StopRecordingWith(false);
}

void SetRecordState(uint8_t flag)
{
    RecordStateFlag = flag;
    PendingStopCharacter = nullptr;
    GameClock.fakeRecording = 0;
    CWorldObject* selected = HudSelectedCharacter;
    if (RecordState == RECORD_RECORD) {
        if (selected && selected != CurrentCharacter &&
            std::find(HudGangCharacters.begin(), HudGangCharacters.end(), selected) !=
                HudGangCharacters.end()) {
            CurrentCharacter = selected;
            RestartTasksForRecording(false);
        } else if (GamePhase == PHASE_PLANNING && !RecordsOrders(CurrentCharacter)) {
            // A new plan starts in RECORD with the hero on its plain order task: without the
            // recording one, nothing the hero is told would reach its planned list.
            RestartTasksForRecording(false);
        }
        Speed() = 100;
    } else if (RecordState == RECORD_REPLAY) {
        ResumeFromReplay();
        // What was recorded beyond this point is cut off: the recording ends where the new one
        // does, not where the old one did.
        MaxRecordedTime = RecordClock();
        // The orders the gang was given after this point are cut off with the recording.
        for (int32_t m = 0; m < PlanMemberArray.count(); ++m)
            if (CWorldObject* member = PlanMemberArray.at(m)->member; member && member->objectLogic)
                member->objectLogic->ClearPlannedTasksFromNow();
        if (selected && selected != CurrentCharacter && IsPlanMember(selected))
            CurrentCharacter = selected;
        ResetCharacters(CurrentCharacter);
        RestartTasksForRecording(false);
        RecordState = RECORD_RECORD;
        Speed() = 100;
        RefreshActivity();
    }
}

void StartFakeRecording()
{
    GameClock.fakeRecording = 1;
    PendingStopCharacter = nullptr;
    ResumeFromReplay();
    ResetCharacters(nullptr);
    RestartTasksForRecording(true);
    RecordState = RECORD_RECORD;
    Speed() = 100;
    RefreshActivity();
    char clock[32];
    FormatClock(clock, sizeof clock, RecordClock());
    LogPrintf("STARTED FAKE-RECORDING at %s", clock);
}

void RecordIdleDeactivation(CWorldObject* object)
{
    if (object && object->objectLogic)
        RecordSimple(object->objectLogic, EVENT_DEACTIVATE);
}

namespace {

// A bit of an entry's member mask changed: the member entered (request
// `enter`) or left (`leave`) the target.
void UpdateMemberBit(uint32_t& mask, int32_t member, bool inside, CWorldObject* character,
                     CWorldObject* target, int32_t enter, int32_t leave)
{
    const uint32_t bit = 1u << member;
    if (inside == ((mask & bit) != 0))
        return;
    mask ^= bit;
    CActionEntry request;
    request.action = inside ? enter : leave;
    request.source = character;
    request.target = target;
    PushRequest(request);
}

// Gang members entering or leaving a trigger area (requests 12, 13) or the
// radius of a listed object (15, 16).
void UpdateTriggers()
{
    for (int32_t m = 0; m < PlanMemberArray.count() && m < 32; ++m) {
        CWorldObject* member = PlanMemberArray.at(m)->member;
        if (!member)
            continue;
        const CVector& p = member->position;
        const CBox feet{{p.x - 0.05f, p.y, p.z - 0.05f}, {p.x + 0.05f, p.y + 0.2f, p.z + 0.05f}};
        for (STriggerArea& a : TriggerAreaList)
            if (a.area)
                UpdateMemberBit(a.mask, m, a.box.overlap(feet), member, a.area, 12, 13);
        for (SProximity& r : ProximityList)
            if (r.object)
                UpdateMemberBit(r.mask, m, (p - r.object->position).length() < r.radius, member, r.object, 15,
                                16);
    }
}

void DeactivateIdleObjects()
{
    for (size_t i = ActiveObjectList.size(); i-- > 0;) {
        if (i >= ActiveObjectList.size())
            continue;
        CWorldObject* o = ActiveObjectList[i];
        CObjectLogic* logic = o->objectLogic;
        if (!logic)
            continue;
        const CKindData* data = logic->EffectiveKindData();
        if (RecordClock() - logic->lastActivity < 3000)
            continue;
        if (!logic->activateRequest && !(data && data->processAlways) && logic->listStack.empty()) {
            if (logic->Records())
                RecordIdleDeactivation(o);
            logic->Deactivate();
        } else {
            logic->lastActivity = RecordClock();
        }
    }
}

// A pending order that no one has handled yet, given to a character,
// becomes the player command; true when one was taken over in this step.
bool TakePlayerCommand()
{
    if (!RequestPending || RequestQueue.empty())
        return false;
    const CActionEntry& pending = RequestQueue.front();
    if (pending.handled || pending.fromWalk || !pending.source || !pending.source->objectLogic ||
        !pending.source->objectLogic->IsCharacter())
        return false;
    PlayerCommand = pending;
    return true;
}

// The list an earlier order of the character made it run (a request it gave
// about itself), which a new order of the player replaces.
bool RunsPlayerCommandList(const CObjectLogic& logic)
{
    return !logic.listStack.empty() && logic.action.action >= 0 && logic.action.source == logic.worldNode;
}

// The number of the front request when a whole pass left it untaken (-1: none).
uint32_t UntakenRequest = uint32_t(-1);

namespace {

// A character takes orders while it runs the player's hero task, perhaps beneath an action it is
// busy with. One that follows its plan takes none: the order its own walk to an object gives on
// arrival would wait for it for good.
bool TakesOrders(const CWorldObject* character)
{
    const CObjectLogic* logic = character ? character->objectLogic : nullptr;
    if (!logic)
        return false;
    auto ordersTask = [](const CTaskItem* item) {
        return item && (item->taskType == TASK_HERO || item->taskType == TASK_HERO_RECORD);
    };
    return ordersTask(logic->currentItem) ||
           std::any_of(logic->itemStack.begin(), logic->itemStack.end(), ordersTask);
}

// An object in the middle of an action that ends (a door swinging open) runs no task and so takes
// no request until it stands still: the request waits for it instead of leaving unanswered.
bool ObjectFinishesAnAction(const CWorldObject* object)
{
    const CObjectLogic* logic = object ? object->objectLogic : nullptr;
    return logic && logic->busy && logic->active && logic->IsPlayOnceRunning();
}

} // namespace

void TickObjects(bool newCommand)
{
    CWorldObject* selected = HudReferenceCharacter();
    // Requests leave only at the front, so the number of the front one stays the same until it goes.
    auto frontNumber = [] { return RequestsQueued - uint32_t(RequestQueue.size()); };
    const bool offered = !RequestQueue.empty();
    const uint32_t offeredFront = frontNumber();
    std::vector<CWorldObject*> ticked;
    auto tick = [&](CWorldObject* o) {
        if (!o || !o->objectLogic || o == selected ||
            std::find(ticked.begin(), ticked.end(), o) != ticked.end())
            return;
        ticked.push_back(o);
        o->objectLogic->Tick();
    };
    for (CWorldObject* o : std::vector<CWorldObject*>(ActiveObjectList))
        tick(o);
    for (CWorldObject* c : std::vector<CWorldObject*>(ActiveCharacters))
        tick(c);
    // Cars tick whether in view or not: a copy such as the plan's getaway car carries no
    // "Process When Visible", and the gang's orders to it must still be taken.
    for (CWorldObject* car : std::vector<CWorldObject*>(CarList))
        tick(car);
    if (selected && selected->objectLogic) {
        CObjectLogic& logic = *selected->objectLogic;
        if (newCommand && PlayerCommand.source == selected && RunsPlayerCommandList(logic))
            logic.PopTaskList();
        logic.Tick();
        logic.Activate();
    }
    // A request a task has taken leaves the queue once every object has seen
    // it, so that the next one becomes the pending request.
    while (!RequestQueue.empty() && RequestQueue.front().handled)
        RequestQueue.erase(RequestQueue.begin());
    // A request that two whole passes offered to every object and none took (the notices of a
    // crack, an action on an object at rest) would hold back every later one for good: it leaves.
    // Orders wait for their character, who takes none while busy, as long as it takes orders; any
    // request waits for a busy object it names until that object's action has ended.
    if (!RequestQueue.empty() && frontNumber() == UntakenRequest)
        RequestQueue.erase(RequestQueue.begin());
    UntakenRequest = uint32_t(-1);
    if (offered && !RequestQueue.empty() && frontNumber() == offeredFront) {
        const CActionEntry& front = RequestQueue.front();
        const bool order = front.action == 8 || front.action == 9 || front.action == 10;
        if ((!order || !TakesOrders(front.source)) && !ObjectFinishesAnAction(front.target))
            UntakenRequest = offeredFront;
    }
    RequestPending = RequestQueue.empty() ? 0 : 1;
}

// Whether the character still stands at a door or window he opened: within one and a half times
// its size of it, where he works it. From there he looks into its house; one who walked on has
// left it, though it stays open.
bool StandsAtPassage(const CWorldObject& character, const CWorldObject& passage)
{
    const CRootNode* model = passage.GetShapeRoot();
    const float size = model && model->boundsRadius > 0.0f ? model->boundsRadius * passage.scale : 0.25f;
    const float dx = character.position.x - passage.position.x,
                dz = character.position.z - passage.position.z;
    return dx * dx + dz * dz <= 2.25f * size * size;
}

void UpdateHouseAndFloor()
{
    CWorldObject* selected = HudReferenceCharacter();
    // Built afresh each tick: the character in view that left every house is in none, and the
    // stairs are no longer cut away once it stepped off them.
    CWorldObject *house = nullptr, *floor = nullptr;
    int32_t number = 0;
    uint8_t stairs = 0;
    const SOpenPassage* latest = nullptr;
    for (const SOpenPassage& p : OpenPassages)
        if (p.opener == selected && selected && (!latest || p.time > latest->time))
            latest = &p;
    if (latest && latest->object && StandsAtPassage(*selected, *latest->object)) {
        CWorldObject* ignored = nullptr;
        GetHouseAndFloor(latest->object, &house, &ignored, &number);
        floor = latest->floor;
        number = latest->floorNumber;
    }
    CWorldObject* reference = HudViewMode == 1 ? HudFocusObject : selected;
    CWorldObject* node = reference;
    if (reference && reference->objectLogic)
        if (PATHFINDER* path = reference->objectLogic->GetPathfinder())
            if (path->groundNode)
                node = path->groundNode;
    if (node) {
        CWorldObject *foundHouse = nullptr, *foundFloor = nullptr;
        int32_t foundNumber = 0;
        GetHouseAndFloor(node, &foundHouse, &foundFloor, &foundNumber);
        if (foundHouse) {
            house = foundHouse;
            floor = foundFloor;
            number = foundNumber;
            // The stairs are known by their model's name (a placed model keeps no name of its own).
            if (selected && IsStairs(node) && node->position.y <= selected->position.y - 0.01f) {
                ++number;
                stairs = 1;
            }
        }
    }
    CurrentHouse = house;
    CurrentFloor = number;
    HideStairs = stairs;
    // The dynamic lights of an inside keep to the lights of this floor.
    CurrentLocationFloor = floor;
    if (floor) {
        FloorMask = ExtraFloorMask(floor->GetName());
        if (CurrentFloor >= 1 && CurrentFloor <= 32)
            FloorMask |= 1u << (CurrentFloor - 1);
    }
}

} // namespace

namespace {

// While recording, the camera is asked for the shot of the moment: its eye and the point it looks
// at, with the clock.
void RequestRecordedShot()
{
    int32_t words[10] = {};
    const float points[6] = {GameCamera.actualEye.x, GameCamera.actualEye.y, GameCamera.actualEye.z,
                             GameCamera.lookAt.x,    GameCamera.lookAt.y,    GameCamera.lookAt.z};
    std::memcpy(words, points, sizeof points);
    words[6] = RecordClock();
    GameCamera.SetShot(words, 0);
}

} // namespace

bool RecordCharacterActions()
{
    const bool onTick = RecordClock() % 50 == 0;
    if (onTick && GamePhase == PHASE_PLANNING && RecordState == RECORD_REPLAY && !GameClock.fakeRecording &&
        Speed() > 0 && RecordingList.count() > 0 &&
        RecordingList.at(RecordingList.count() - 1)->time < RecordClock() && RecordClock() < MaxRecordedTime)
        StartFakeRecording();
    if (GameClock.fakeRecording) {
        if (Speed() < 0 || RecordClock() >= MaxRecordedTime)
            StopRecording();
        if (GameClock.fakeRecording)
            RecordState = RECORD_RECORD;
    }
    if (GamePhase == PHASE_PLANNING && RecordClock() > kMaxRecordingClock - 1) {
        if (IsRecordingActive())
            ShowTextBubble(HudReferenceCharacter(), GetDisplayText("CHAR_REACHED_MAX_RECORDING_TIME"), false);
        ResetPathfinder(HudReferenceCharacter());
        RecordClock() = kMaxRecordingClock;
        PauseGame();
    }
    bool result = false;
    if (RecordState == RECORD_REPLAY) {
        result = ReplayEvents();
    } else if ((GamePhase == PHASE_PLANNING || GamePhase == PHASE_BURGLARY) && !onTick) {
        for (CWorldObject* c : ActiveCharacters)
            if (c->objectLogic)
                if (PATHFINDER* path = c->objectLogic->GetPathfinder())
                    path->Update();
    } else {
        if (RecordState == RECORD_RECORD) {
            MaxRecordedTime = std::max(MaxRecordedTime, RecordClock());
            RequestRecordedShot();
        }
        UpdateTriggers();
        const bool newCommand = TakePlayerCommand();
        DeactivateIdleObjects();
        TickObjects(newCommand);
        UpdateHouseAndFloor();
    }
    if (GameClock.fakeRecording)
        RecordState = RECORD_REPLAY;
    return result;
}

namespace {

bool AbortLoop()
{
    return HudAbortFlag && !HudAbortBlockFlag;
}

// Whether a control running at `speed` has left the span the recording covers: backwards below
// the clock's start, forwards past the last event and the latest recorded time (or the recording
// limit). A plan saved before anything was played has neither an end event nor a recorded end, so
// without this bound the run would go on for good.
bool PastTheRecording(int32_t speed)
{
    if (speed < 0)
        return RecordClock() <= 0;
    int32_t end = MaxRecordedTime;
    if (RecordingList.count() > 0)
        end = std::max(end, RecordingList.at(RecordingList.count() - 1)->time);
    return RecordClock() >= end || RecordClock() >= kMaxRecordingClock;
}

// A control of the bar walks the plan tick by tick, as it was recorded, so that it reaches the
// state the plan had there. A long plan takes many frames: each frame walks at most a minute of
// it and then draws, so that the clock on the bar and the world show how far it has come and the
// game goes on answering.
constexpr int32_t kControlTicksPerFrame = 1200;

struct SControlRun
{
    bool running = false;
    int32_t speed = 0;
    // The character whose next action the step buttons stop at; none for the runs to an end.
    CWorldObject* stepReference = nullptr;
    bool stopsAtSteps = false;
};
SControlRun ControlRun;

void ClockUp()
{
    RecordClock() = (RecordClock() / 50 + 1) * 50;
}

void ClockDown()
{
    RecordClock() = RecordClock() % 50 == 0 ? RecordClock() - 50 : RecordClock() / 50 * 50;
}

// A stretch of the control under way; false once it has ended.
bool WalkControl()
{
    if (SoundManager)
        SoundManager->enabled = 0;
    const int32_t speed = ControlRun.speed;
    bool ended = false, ranOut = false;
    for (int32_t tick = 0; tick < kControlTicksPerFrame && !ended; ++tick) {
        Speed() = speed;
        if (speed > 0)
            ClockUp();
        else
            ClockDown();
        const bool stopped = RecordCharacterActions();
        if (stopped || (ControlRun.stopsAtSteps && HasStepEvent(ControlRun.stepReference))) {
            ended = true;
        } else if (PastTheRecording(speed)) {
            // Nothing more to replay: stopped at the recording's edge as at its start or end event.
            ranOut = ended = true;
        } else if (AbortLoop()) {
            ended = true;
        }
    }
    if (ranOut)
        RecordClock() = std::clamp(RecordClock(), 0, kMaxRecordingClock);
    // Between the stretches the plan stands: the frames in between move no clock.
    if (ranOut || ControlRun.stopsAtSteps || !ended)
        Speed() = 0;
    HudAbortFlag = 0;
    if (SoundManager)
        SoundManager->enabled = 1;
    ControlRun.running = !ended;
    return ControlRun.running;
}

void RunControl(int32_t speed, CWorldObject* stepReference, bool stopsAtSteps)
{
    StopRecordingWith(true);
    RecordState = RECORD_REPLAY;
    GameClock.fakeRecording = 0;
    HudRecordByte = 0;
    HudAbortFlag = 0;
    ControlRun = SControlRun{true, speed, stepReference, stopsAtSteps};
    WalkControl();
}

} // namespace

bool ContinueBarControl()
{
    if (!ControlRun.running)
        return false;
    // Only a plan being replayed is walked (a fake recording past its last event is part of the
    // walk): whatever left it ends the control.
    if (GamePhase != PHASE_PLANNING || RecordState != RECORD_REPLAY) {
        EndBarControl();
        return false;
    }
    WalkControl();
    return true;
}

void EndBarControl()
{
    if (!ControlRun.running)
        return;
    ControlRun = SControlRun{};
    Speed() = 0;
}

namespace {

} // namespace

void StepToNextAction()
{
    RunControl(100, CurrentCharacter ? CurrentCharacter : HudSelectedCharacter, true);
}

void StepToPreviousAction()
{
    RunControl(-100, CurrentCharacter ? CurrentCharacter : HudSelectedCharacter, true);
}

void RewindToStart()
{
    RunControl(-100, nullptr, false);
}

void ForwardToEnd()
{
    RunControl(100, nullptr, false);
}
