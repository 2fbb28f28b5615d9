#include "GAMES/Rulo2/behaviour/tasks/HeroTasks.h"

#include <memory>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"

using namespace tasks;

namespace {

constexpr int32_t kJoinOrdersMs = 499;

// The walk to an object ended where the order is carried out: at one of its attack points, or
// beside a character (whose own task or answer then takes the order, as a bar guest does a hand).
bool AtItsPlace(const PATHFINDER& path, CWorldObject* target, CWorldObject* walker)
{
    return target->IsAtAttackPoint(walker) || (path.arrived && StandsBeside(*target, walker));
}

// The marker of a walk to a clicked ground point: shown while the walk runs.
void MarkWalkTarget(bool walks, const CVector& point)
{
    WalkTarget.flag = walks ? 1 : 0;
    WalkTarget.point[0] = point.x;
    WalkTarget.point[1] = point.y;
    WalkTarget.point[2] = point.z;
}

CActionEntry* PendingOrder()
{
    if (!RequestPending || RequestQueue.empty() || RequestQueue.front().handled)
        return nullptr;
    return &RequestQueue.front();
}

CActionEntry FollowUpOf(CActionEntry& order)
{
    CActionEntry followUp;
    if (order.followUp)
        followUp = *order.followUp;
    order.followUp.reset();
    return followUp;
}

// A planned action names its tool by the gang member's slot that holds it: the saved plan keeps
// only the slot, and the carried-out plan finds the tool there again. A tool in no slot stays
// named directly.
CActionEntry PlannedCode(const CActionEntry& request)
{
    CActionEntry code = request;
    if (code.slotCode == -1 && code.item) {
        ActionCode::FindByTarget(code, request.item);
        if (code.slotCode == -1)
            code.item = request.item;
    }
    return code;
}

bool IsWalkItem(const CTaskItem* item)
{
    return item && (item->taskType == TASK_WALK_AND_DO || item->taskType == TASK_WALK_TO);
}

CIntParam* IntAt(CTaskItem& item, size_t i)
{
    return i < item.parameters.size() ? dynamic_cast<CIntParam*>(item.parameters[i].get()) : nullptr;
}

void SetFinish(CTaskItem& item, int32_t finish, int32_t time)
{
    if (CIntParam* p = IntAt(item, 0))
        p->value = finish;
    if (CIntParam* p = IntAt(item, 1))
        p->value = time;
}

void FeedbackNow()
{
    HudFeedbackId = Now();
    RefreshRecordHighlight(HudFeedbackId);
}

} // namespace

CTaskItem* LastPlannedItem(CObjectLogic& logic)
{
    CTaskList* list = logic.GetPlannedTaskList();
    CTaskItem* last = nullptr;
    if (list)
        for (auto& item : list->tasks)
            if (item->startTime <= Now())
                last = item.get();
    return last;
}

CTaskItem* AddPlannedItem(CObjectLogic& logic, CTaskList& list, int32_t type)
{
    auto item = std::make_unique<CTaskItem>(Now(), type);
    if (const STaskTypeRow* row = TaskTypeRow(type))
        for (uint32_t i = 0; i < row->paramCount; ++i)
            item->AddParameter(row->params[i].type);
    CTaskItem* added = item.get();
    // After the items already at this time, so that the new one is the last started.
    list.AddTask(std::move(item));
    logic.currentItem = added;
    if (logic.Records())
        logic.chainIds[CHAIN_TASK_ITEM] =
            RecordTaskItem(&logic, added, &list, logic.chainIds[CHAIN_TASK_ITEM]);
    return added;
}

// ---------------------------------------------------------------- Hero

void CHeroTask::Clear()
{
    request = CActionEntry();
    target = nullptr;
}

void CHeroTask::Start(CObjectLogic& logic, TaskParamList&)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!logic.busy)
        logic.PlayAnimation("STAND");
    if (path) {
        if (HeroStartPosition.x != 0.0f || HeroStartPosition.y != 0.0f || HeroStartPosition.z != 0.0f)
            path->GoTo(HeroStartPosition, nullptr);
        path->Stop();
    }
    Clear();
}

bool CHeroTask::DropWalkTo(CObjectLogic& logic, const CWorldObject* object)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!object || target != object || request.action != -1 || !path || !path->walking)
        return false;
    path->Stop();
    Clear();
    return true;
}

bool CHeroTask::LeashPulled(CObjectLogic& logic, PATHFINDER& path, const CVector& before) const
{
    if (!BeyondTheJobsReach(logic.GetPosition()))
        return false;
    path.Stop();
    path.PlaceAt(before);
    // The order that led here says it, else the hero.
    CWorldObject* speaker =
        !RequestQueue.empty() && RequestQueue.front().source ? RequestQueue.front().source : logic.worldNode;
    Say(speaker, "CHAR_BURTOOFARAWAY");
    return true;
}

bool CHeroTask::Update(CObjectLogic& logic)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!IsHero(logic.worldNode) || !path) {
        logic.lastActivity = Now();
        return true;
    }
    if (path->walking) {
        const CVector before = logic.GetPosition();
        if (!path->Update()) {
            if (target && request.action != -1 && AtItsPlace(*path, target, logic.worldNode))
                PushRequest(request);
            else if (target && request.action != -1 && path->arrived)
                SayOrderNotGiven(logic.worldNode, target, request);
            Clear();
        } else if (GamePhase == PHASE_BURGLARY && LeashPulled(logic, *path, before)) {
            Clear();
        }
    }
    CActionEntry* order = PendingOrder();
    if (order && VehicleMode == 0) {
        if (order->action == 8) {
            order->handled = 1;
            Clear();
            CVector hit;
            const bool ground = GroundHit(*order, &hit);
            const bool walks = ground && path->WalkTo(hit, nullptr);
            if (ground && !walks)
                SayNoWay(logic.worldNode);
            MarkWalkTarget(walks, hit);
        } else if (order->action == 9) {
            order->handled = 1;
            WalkTarget.flag = 0;
            request = FollowUpOf(*order);
            target = order->target;
            const bool car = target && target->objectLogic && target->objectLogic->Kind() == KIND_CAR;
            if (target &&
                (car || target->IsAtAttackPoint(logic.worldNode) || StandsBeside(*target, logic.worldNode))) {
                // The hero does not walk to a car: the car takes the action where it is (a taxi
                // comes when hailed). Dropped here, it would never reach the car.
                if (request.action != -1)
                    PushRequest(request);
                Clear();
                if (!car)
                    path->Stop();
            } else if (!target || !path->Step(target)) {
                if (target)
                    SayNoWay(logic.worldNode);
                Clear();
            }
        }
    }
    logic.lastActivity = Now();
    return true;
}

// ---------------------------------------------------------------- HeroRecord

void CHeroRecordTask::Start(CObjectLogic& logic, TaskParamList&)
{
    const bool wasWalking = logic.IsCurrentAnimation("WALK");
    Clear();
    PATHFINDER* path = logic.GetPathfinder();
    if (path)
        path->Stop();
    if (GamePhase != PHASE_PLANNING)
        return;
    CTaskList* list = logic.GetPlannedTaskList();
    if (!list)
        return;
    CTaskItem* last = LastPlannedItem(logic);
    if (IsWalkItem(last) && IntAt(*last, 0) && IntAt(*last, 0)->value && IntAt(*last, 1) &&
        IntAt(*last, 1)->value > Now())
        SetFinish(*last, 0, 0);
    // Taken on again with a walk unfinished (back from another of the gang, the recording cut under
    // way by the select icon or a step back), the hero stands from here: the plan stops the walk
    // here too, or carried out he walks on to where he was sent while the recording showed him
    // standing. (One that ended short of its place stands there either way.)
    const bool cutShort = IsWalkItem(last) && IntAt(*last, 0) && IntAt(*last, 0)->value == 0;
    const bool marked = PendingStopCharacter && PendingStopCharacter == logic.worldNode;
    if ((wasWalking && marked) || cutShort) {
        logic.PlayAnimation("STAND");
        if (marked)
            PendingStopCharacter = nullptr;
        AddPlannedItem(logic, *list, TaskTypeByName("StopWalking"));
    }
}

void CHeroRecordTask::FinishLastWalk(CObjectLogic& logic) const
{
    if (GamePhase != PHASE_PLANNING)
        return;
    CTaskItem* last = LastPlannedItem(logic);
    if (IsWalkItem(last))
        SetFinish(*last, 1, Now());
}

void CHeroRecordTask::Arrived(CObjectLogic& logic, PATHFINDER& path)
{
    if (path.arrived)
        FinishLastWalk(logic);
    if (target && request.action != -1 && AtItsPlace(path, target, logic.worldNode)) {
        request.feedbackId = Now();
        HudFeedbackId = Now();
        PushRequest(request);
    } else {
        // Arrived where the way ends, short of the object: the order cannot be carried out.
        if (target && request.action != -1 && path.arrived)
            SayOrderNotGiven(logic.worldNode, target, request);
        if (GamePhase == PHASE_PLANNING)
            FeedbackNow();
    }
    Clear();
}

void CHeroRecordTask::WalkOrder(CObjectLogic& logic, PATHFINDER& path, const CActionEntry& order)
{
    Clear();
    WalkTarget.flag = 0;
    CVector hit;
    if (!GroundHit(order, &hit)) {
        // No ground under the click: the walk cannot start, and the planner hears so.
        if (GamePhase == PHASE_PLANNING)
            FeedbackNow();
        return;
    }
    CTaskList* list = GamePhase == PHASE_PLANNING ? logic.GetPlannedTaskList() : nullptr;
    if (list) {
        CTaskItem* item = AddPlannedItem(logic, *list, TASK_WALK_TO);
        SetFinish(*item, 0, 0);
        if (item->parameters.size() > 2)
            if (auto* p = dynamic_cast<CPositionParam*>(item->parameters[2].get())) {
                p->x = hit.x;
                p->y = hit.y;
                p->z = hit.z;
            }
    }
    const bool walks = VehicleMode == 0 && path.WalkTo(hit, nullptr);
    MarkWalkTarget(walks, hit);
    if (VehicleMode == 0 && !walks)
        SayNoWay(logic.worldNode);
    if (VehicleMode == 0 && !walks && GamePhase == PHASE_PLANNING)
        FeedbackNow();
}

void CHeroRecordTask::ObjectOrder(CObjectLogic& logic, PATHFINDER& path, CActionEntry& order)
{
    WalkTarget.flag = 0;
    const bool hasFollowUp = order.followUp != nullptr;
    request = FollowUpOf(order);
    target = order.target;
    CTaskList* list = GamePhase == PHASE_PLANNING ? logic.GetPlannedTaskList() : nullptr;
    if (list) {
        CTaskItem* last = LastPlannedItem(logic);
        auto* lastCode = last && last->taskType == TASK_WALK_AND_DO && last->parameters.size() > 3
                             ? dynamic_cast<CActionParam*>(last->parameters[3].get())
                             : nullptr;
        auto* lastObject = last && last->parameters.size() > 2
                               ? dynamic_cast<CRecordedObjectParam*>(last->parameters[2].get())
                               : nullptr;
        // A follow-up chosen right after the walk order joins its item.
        if (hasFollowUp && lastCode && lastObject && lastObject->object == target &&
            lastCode->action.action == -1 && last->startTime >= Now() - kJoinOrdersMs) {
            lastCode->action = PlannedCode(request);
        } else {
            CTaskItem* item = AddPlannedItem(logic, *list, TASK_WALK_AND_DO);
            SetFinish(*item, 0, 0);
            if (auto* object = dynamic_cast<CRecordedObjectParam*>(item->parameters[2].get()))
                object->object = target;
            if (auto* code = dynamic_cast<CActionParam*>(item->parameters[3].get()))
                code->action = PlannedCode(request);
        }
    }
    if (VehicleMode == 3 ||
        (target && (target->IsAtAttackPoint(logic.worldNode) || StandsBeside(*target, logic.worldNode)))) {
        if (request.action != -1) {
            // The recording waits for this order's answer, which counts only with the id the bar
            // holds; a wait still due from an order before it (a press on the object that could
            // not walk) is over, or one order would stop the recording twice.
            request.feedbackId = Now();
            HudFeedbackId = Now();
            PendingStopCharacter = nullptr;
            PendingStopTime = 0;
            PushRequest(request);
        } else {
            FeedbackNow();
        }
        target = nullptr;
        path.Stop();
        FinishLastWalk(logic);
    } else if (!target || !path.Step(target)) {
        if (target)
            SayNoWay(logic.worldNode);
        target = nullptr;
        if (GamePhase == PHASE_PLANNING)
            FeedbackNow();
    }
}

bool CHeroRecordTask::Update(CObjectLogic& logic)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!IsHero(logic.worldNode) || !path) {
        logic.lastActivity = Now();
        return true;
    }
    if (path->walking) {
        const CVector before = logic.GetPosition();
        if (!path->Update()) {
            Arrived(logic, *path);
        } else if (LeashPulled(logic, *path, before)) {
            Clear();
            if (GamePhase == PHASE_PLANNING) {
                if (CTaskList* list = logic.GetPlannedTaskList())
                    AddPlannedItem(logic, *list, TaskTypeByName("StopWalking"));
                FeedbackNow();
            }
        }
    }
    CActionEntry* order = PendingOrder();
    const bool takesOrders = (VehicleMode == 0 && !IsHidden(logic.worldNode)) || VehicleMode == 3;
    if (order && order->source == logic.worldNode && takesOrders) {
        if (order->action == 8) {
            order->handled = 1;
            WalkOrder(logic, *path, *order);
        } else if (order->action == 9) {
            order->handled = 1;
            ObjectOrder(logic, *path, *order);
        }
    }
    logic.lastActivity = Now();
    return true;
}
