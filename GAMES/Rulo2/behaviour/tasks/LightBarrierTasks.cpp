/*
 * Light barriers add their node to LightBarrierList on Start and remove that entry when destroyed.
 * Each Update looks for a crossing request (kind 12). In realtime it calls Step on the crossing
 * character's pathfinder with the barrier node; in the burglary it raises the alarm. A second
 * small task marks a person as known.
 */
#include "GAMES/Rulo2/behaviour/tasks/LightBarrierTasks.h"

#include <algorithm>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

using namespace tasks;

CLichtschrankeTask::~CLichtschrankeTask()
{
    // Only the first entry for this node is erased.
    auto it = std::find_if(LightBarrierList.begin(), LightBarrierList.end(),
                           [this](const SLightBarrier& b) { return b.node == node; });
    if (it != LightBarrierList.end())
        LightBarrierList.erase(it);
}

void CLichtschrankeTask::Start(CObjectLogic& logic, TaskParamList&)
{
    logic.timeLimited = 1;
    node = logic.worldNode;
    logic.PlayAnimation(logic.IsActive() ? "ON" : "OFF");
    LightBarrierList.push_back({node, {0, 1}});
}

bool CLichtschrankeTask::Update(CObjectLogic& logic)
{
    CActionEntry* crossing = PendingRequest(12, node);
    if (!crossing)
        return true;
    crossing->handled = 1;
    // Returning false ends the task, so a broken or open barrier stops handling crossings.
    if (logic.IsBroken() || logic.IsOpen())
        return false;
    // An inactive barrier consumes the crossing without any effect.
    if (!logic.IsActive())
        return true;
    if (GamePhase == PHASE_REALTIME) {
        CWorldObject* character = crossing->source;
        if (PATHFINDER* path =
                character && character->objectLogic ? character->objectLogic->GetPathfinder() : nullptr)
            path->Step(node);
    } else if (GamePhase == PHASE_BURGLARY) {
        logic.SetAlarmState(true);
    }
    return true;
}

void CAddToKnownPeopleTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    CWorldObject* person = ObjectAt(parameters, 0);
    // Without a person in parameter 0, the object itself becomes known.
    AddKnownPerson(person ? person : logic.worldNode);
}
