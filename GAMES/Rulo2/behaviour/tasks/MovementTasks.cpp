#include "GAMES/Rulo2/behaviour/tasks/MovementTasks.h"

#include <cmath>
#include <memory>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

using namespace tasks;

namespace {

constexpr int32_t kFrozenMs = 5000;
// How near the edge of the burglary's reach a walker the reach stopped stands, on either side of
// it: one frame's step (a slow frame's too) lies within it, a quarter second's walk does not.
constexpr float kReachEdge = 0.1f;

bool WalkToParam(CObjectLogic& logic, TaskParamList& parameters, size_t i)
{
    auto* p = ParamAs<CPositionParam>(parameters, i);
    PATHFINDER* path = logic.GetPathfinder();
    return p && path && path->WalkTo(CVector(p->x, p->y, p->z), nullptr);
}

// A walk ends with its task: a walker whose task is replaced (the next item due, a sub-list
// started, the logic reset) stands instead of walking on under a task that knows nothing of it.
void StopTheWalker(CObjectLogic* logic)
{
    if (PATHFINDER* path = logic ? logic->GetPathfinder() : nullptr)
        path->Stop();
}

// A planned action on an object goes out for the object to take. The object is woken for it: one
// out of the view (the player watching another of the gang) is not processed, and the action would
// be lost.
void PushPlannedAction(const CActionEntry& request)
{
    PushRequest(request);
    if (request.target && request.target->objectLogic)
        request.target->objectLogic->Activate();
}

// The recording taken up again (another of the gang given orders) restarts the order a walk
// was under way for. The walk goes on to its end, as it does when the plan is carried out: a
// walker within reach of the point is not there yet, and acting from where he stood, he was shown
// short of it. (Where no walk starts, he acts from where he stands, as before.)
bool WalkUnderWay(TaskParamList& parameters)
{
    return RecordState == RECORD_CONTINUE && NumberAt(parameters, 0) == 0;
}

} // namespace

CTaskList* FrozenCharacterTaskList()
{
    static std::unique_ptr<CTaskList> list = [] {
        auto l = std::make_unique<CTaskList>();
        l->AddTask(std::make_unique<CTaskItem>(-1, TaskTypeByName("FrozenCharacter")));
        return l;
    }();
    return list.get();
}

float FacingAngle(const CVector& from, const CVector& to)
{
    return std::atan2(to.x - from.x, to.z - from.z) + kHalfPi;
}

// ---------------------------------------------------------------- walking

CWalkTask::~CWalkTask()
{
    StopTheWalker(logic_);
}

void CWalkTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    WalkToParam(logic, parameters, 0);
    logic_ = &logic;
}

bool CWalkTask::Update(CObjectLogic& logic)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!path || !path->SettleAnimation())
        return false;
    if (!path->Update())
        return false;
    logic.lastActivity = Now();
    return true;
}

void CWalkToTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    if (NumberAt(parameters, 0) == 0)
        logic.timeLimited = 1;
    WalkToParam(logic, parameters, 2);
    logic_ = &logic;
}

CWalkAndDoTask::~CWalkAndDoTask()
{
    StopTheWalker(logic_);
}

void CWalkAndDoTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic_ = &logic;
    if (NumberAt(parameters, 0) == 0)
        logic.timeLimited = 1;
    auto* target = ParamAs<CRecordedObjectParam>(parameters, 2);
    target_ = target ? target->object : nullptr;
    if (auto* code = ParamAs<CActionParam>(parameters, 3))
        request = code->action;
    request.source = logic.worldNode;
    if (!target_ || !logic.worldNode)
        return;
    if (request.action != -1 && IsCharacter(target_)) {
        target_->objectLogic->StartTaskList(FrozenCharacterTaskList(), CActionEntry());
        SetRecordedFloat(target_, FacingAngle(target_->position, logic.worldNode->position));
    }
    PATHFINDER* path = logic.GetPathfinder();
    auto* holder = static_cast<CWorldObject*>(target_->parent);
    const bool inside = holder && holder->objectKind == CWorldObject::KIND_OBJECT;
    if (!inside && WalkUnderWay(parameters) && path && path->Step(target_))
        return;
    if (inside) {
        // The target lies in or on another object: the stored request goes out from here, as it
        // stands (no walk order for the target: the character would only be sent there again).
        if (path)
            path->Stop();
        PushPlannedAction(request);
        target_ = nullptr;
    } else if (target_->IsAtAttackPoint(logic.worldNode) || StandsBeside(*target_, logic.worldNode)) {
        // Standing there already (or beside the character), as when the order was recorded: no walk
        // starts, and the order goes out now, as it did then (waiting for the walk, it was dropped).
        if (path)
            path->Stop();
        if (request.action != -1)
            PushPlannedAction(request);
        target_ = nullptr;
    } else if (path) {
        path->Step(target_);
    }
}

bool CWalkAndDoTask::Update(CObjectLogic& logic)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!path || !target_ || !path->SettleAnimation())
        return false;
    if (path->Update()) {
        logic.lastActivity = Now();
        return true;
    }
    // At an attack point or, walked to a character, beside him: the order is given there.
    if (!target_->IsAtAttackPoint(logic.worldNode) &&
        !(path->arrived && StandsBeside(*target_, logic.worldNode))) {
        if (path->arrived && request.action != -1)
            SayOrderNotGiven(logic.worldNode, target_, request);
        return false;
    }
    PushPlannedAction(request.action != -1 ? request : Request(9, logic.worldNode, target_));
    return false;
}

void CStopWalkingTask::Start(CObjectLogic& logic, TaskParamList&)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!path)
        return;
    // The recording stopped a walk bound beyond the burglary's reach at the reach's edge, and
    // the character said so. Carried out, the walk stops at that edge again: he says it again rather
    // than stand mute short of where he was sent. (A walk the player stopped elsewhere says nothing.)
    CWorldObject* walker = logic.worldNode;
    if (walker && BeyondTheJobsReach(path->targetPosition) &&
        BeyondTheJobsReach(walker->position, kReachEdge) &&
        !BeyondTheJobsReach(walker->position, -kReachEdge))
        Say(walker, "CHAR_BURTOOFARAWAY");
    path->Stop();
}

void CDoNothingTask::Start(CObjectLogic& logic, TaskParamList&)
{
    logic.timeLimited = 1;
}

void CTurnTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    SetRecordedFloat(logic.worldNode, float(NumberAt(parameters, 0)) * 3.1415927f / 180.0f);
}

// ---------------------------------------------------------------- frozen

void CFrozenCharacterTask::Start(CObjectLogic& logic, TaskParamList&)
{
    end = Now() + kFrozenMs;
    if (logic.busy)
        return;
    // Frozen means standing: a character stopped on his way (a guard on his round) would otherwise
    // walk on and turn away again. His own list takes up the interrupted walk afterwards.
    if (PATHFINDER* path = logic.GetPathfinder())
        path->Stop();
    if (!logic.PlayAnimation("SIT"))
        logic.PlayAnimation("STAND");
    if (CurrentCharacter && logic.worldNode)
        SetRecordedFloat(logic.worldNode, FacingAngle(logic.worldNode->position, CurrentCharacter->position));
}

bool CFrozenCharacterTask::Update(CObjectLogic& logic)
{
    if (Past(end))
        return false;
    if (!RequestPending || RequestQueue.empty())
        return true;
    CActionEntry& request = RequestQueue.front();
    if (!CurrentCharacter || request.source != CurrentCharacter || request.handled)
        return true;
    if (request.action == 9 && request.target == logic.worldNode)
        return true;
    // Any other order of the hero ends the wait and is swallowed.
    request.handled = 1;
    return false;
}

// ---------------------------------------------------------------- requests, states, items

void CGenerateActionCodeTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    auto* code = ParamAs<CActionParam>(parameters, 0);
    if (!code)
        return;
    CActionEntry request = code->action;
    request.source = logic.worldNode;
    PushRequest(request);
}

template <int32_t State>
void CSetRemoteStateTask<State>::Start(CObjectLogic&, TaskParamList& parameters)
{
    auto* object = ParamAs<CObjectRefParam>(parameters, 1);
    CWorldObject* target = object ? object->object : nullptr;
    if (!target || !target->objectLogic)
        return;
    target->objectLogic->SetState(State, NumberAt(parameters, 0) != 0);
    target->objectLogic->Activate();
}

template class CSetRemoteStateTask<STATE_OPEN>;
template class CSetRemoteStateTask<STATE_LOCKED>;
template class CSetRemoteStateTask<STATE_BROKEN>;
template class CSetRemoteStateTask<STATE_ACTIVE>;
template class CSetRemoteStateTask<STATE_ALARM>;

void CAddInventoryItemTask::Start(CObjectLogic&, TaskParamList& parameters)
{
    auto* item = ParamAs<CInvItemParam>(parameters, 0);
    if (item && item->item && CurrentCharacter)
        CreateObjectInstance(item->item, CurrentCharacter);
}

void CRemoveInventoryItemTask::Start(CObjectLogic&, TaskParamList& parameters)
{
    auto* item = ParamAs<CInvItemParam>(parameters, 0);
    if (!item || !item->item)
        return;
    for (const ObjectInstance& instance : ObjectInstances)
        if (instance.object && (instance.object == item->item || TemplateOf(instance.object) == item->item)) {
            RemoveObjectInstance(instance.object);
            return;
        }
}
