/*
 * Provides the small tasks of a task list. Most act once in Start and define no Update here:
 * setting a state, hiding or showing an object, a speech bubble, and cloning a picked object to
 * the one acting on it. The wait task is the one with an Update. Its start time is stored when
 * recording and read back from the recorded values otherwise, so the wait ends at the same game
 * time.
 */
#include "GAMES/Rulo2/behaviour/tasks/StateTasks.h"

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"

using namespace tasks;

void SetHiddenBy(const CObjectLogic& runner, CWorldObject* target, bool hidden)
{
    // A character runner changes one display flag. Any other runner calls SetDisplayFlags with a
    // second flag of false.
    if (runner.IsCharacter())
        SetDisplayFlag(target, hidden);
    else
        SetDisplayFlags(target, hidden, false);
}

// The state and value are fixed at compile time. The definition lives in this file, so only the
// ten instantiations below link: each of the five states, both set and cleared.
template <int32_t State, bool Value>
void CSetStateTask<State, Value>::Start(CObjectLogic& logic, TaskParamList&)
{
    logic.SetState(State, Value);
}

template class CSetStateTask<STATE_OPEN, true>;
template class CSetStateTask<STATE_OPEN, false>;
template class CSetStateTask<STATE_LOCKED, true>;
template class CSetStateTask<STATE_LOCKED, false>;
template class CSetStateTask<STATE_BROKEN, true>;
template class CSetStateTask<STATE_BROKEN, false>;
template class CSetStateTask<STATE_ACTIVE, true>;
template class CSetStateTask<STATE_ACTIVE, false>;
template class CSetStateTask<STATE_ALARM, true>;
template class CSetStateTask<STATE_ALARM, false>;

namespace {

CWorldObject* TargetOf(CObjectLogic& logic, TaskParamList& parameters)
{
    // Parameter 0 names the target object; when it is missing, the runner's own object is used.
    CWorldObject* target = ObjectAt(parameters, 0);
    return target ? target : logic.worldNode;
}

} // namespace

void CHideTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    CWorldObject* target = TargetOf(logic, parameters);
    SetHiddenBy(logic, target, true);
    // The interface lets go of a hidden object: no press held on it, no pick under the
    // cursor, no interaction offered on it.
    for (CWorldObject** reference : {&HeldObject, &PickedObject, &PointedObject, &CurrentInteractionObject})
        if (*reference == target)
            *reference = nullptr;
}

void CShowTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    SetHiddenBy(logic, TargetOf(logic, parameters), false);
}

void CSayTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    auto* key = ParamAs<CTextParam>(parameters, 1);
    // With no text key, or an empty one, nothing is shown and duration stays 0. The speaker falls
    // back to the action's source, and with neither there is no bubble.
    if (!key || key->text.empty())
        return;
    const std::string text = GetDisplayText(key->text.c_str());
    start = Now();
    CWorldObject* speaker = ObjectAt(parameters, 0);
    if (!speaker)
        speaker = logic.action.source;
    if (!speaker)
        return;
    duration = ShowTextBubble(speaker, text.c_str(), false);
}

void CPickTask::Start(CObjectLogic& logic, TaskParamList&)
{
    if (!logic.worldNode)
        return;
    // The source of the action gets a clone of this object, and this object's display flags are
    // then both set to false.
    CloneObjectInstance(logic.worldNode, logic.action.source);
    SetDisplayFlags(logic.worldNode, false, false);
}

void CWaitTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // While recording, old values are dropped and a task event is recorded. The empty list then
    // leads to a fresh start that StoreSnapshot keeps. Otherwise, stored values give the start
    // time. A delay of 0 becomes 400.
    if (logic.Records()) {
        logic.recordedValues.clear();
        logic.RecordTaskEvent();
    }
    delay = NumberAt(parameters, 0);
    if (delay == 0)
        delay = 400;
    if (!logic.recordedValues.empty()) {
        start = logic.recordedValues.front();
        return;
    }
    start = Now();
    StoreSnapshot(logic, {start});
}

bool CWaitTask::Update(CObjectLogic&)
{
    // Example: a start of 1000 with a delay of 400 runs until the first update at 1400 or later.
    return Since(start) < delay;
}
