/*
 * Runs the simulation ticks of the game step and two bookkeeping passes of a frame.
 * RunSimulationTicks rewinds the clock to the previous clock and moves it one tick at a time
 * toward the clock the frame loop set, using NextTick. After each move it calls the recorder and,
 * in REALTIME, the walkers. RefillVisibleInteriors rebuilds the shown insides from the open
 * passages. CollectMarkedIds turns the objects the passes marked into distinct ids and empties the
 * marks.
 */
#include "GAMES/Rulo2/app/GameStep.h"

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <algorithm>

SStepHooks StepHooks;
GameStepTimes StepTimes;
std::vector<CWorldObject*> PassMarkedObjects;
std::vector<uint32_t> MarkedIds;

namespace {

// Integer division rounded toward negative infinity, so negative clocks still land on tick
// boundaries: FloorDiv(-1, 50) first gives 0, then the remainder is not 0 and the signs differ, so
// it returns -1.
int32_t FloorDiv(int32_t a, int32_t b)
{
    int32_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The next tick from `now` in the direction of the speed, never past the target.
int32_t NextTick(int32_t now, int32_t target, int32_t speed)
{
    int64_t next = now;
    if (speed > 0) {
        // Forward, the next multiple of the tick strictly above now: now 120 gives (2 + 1) * 50 =
        // 150, and now 150 gives 200.
        next = int64_t(FloorDiv(now, SimulationTickMs) + 1) * SimulationTickMs;
        if (next > target)
            next = target;
    } else if (speed < 0) {
        int32_t below = FloorDiv(now, SimulationTickMs) * SimulationTickMs;
        // Backward, a clock already on a boundary steps a whole tick (100 goes to 50); otherwise
        // it steps to the boundary below it (120 goes to 100).
        next = below == now ? int64_t(now) - SimulationTickMs : below;
        if (next < target)
            next = target;
    }
    return int32_t(next);
}

} // namespace

int32_t RunSimulationTicks(GameClockState& clock, bool (*recorder)(), void (*walkers)(int32_t gameClock))
{
    const int32_t target = clock.gameClock;
    clock.gameClock = clock.prevGameClock;
    int32_t runs = 0;
    for (;;) {
        clock.gameClock = NextTick(clock.gameClock, target, clock.gameSpeed);
        ++runs;
        if (recorder && recorder())
            break;
        if (GamePhase == PHASE_REALTIME && walkers)
            walkers(clock.gameClock);
        if (AlarmRaised && !AlarmOverride)
            break;
        // At speed 0 NextTick leaves the clock where it is, so the loop still runs once and then
        // stops.
        if (clock.gameSpeed == 0 || clock.gameClock == target)
            break;
    }
    return runs;
}

void RefillVisibleInteriors()
{
    VisibleInteriors.clear();
    for (const SOpenPassage& p : OpenPassages) {
        if (!p.inside || !p.object || GetVisibility(p.object) == VIS_HIDDEN)
            continue;
        if (std::find(VisibleInteriors.begin(), VisibleInteriors.end(), p.inside) == VisibleInteriors.end())
            VisibleInteriors.push_back(p.inside);
    }
}

void CollectMarkedIds()
{
    MarkedIds.clear();
    for (CWorldObject* object : PassMarkedObjects) {
        if (!object || !object->objectLogic)
            continue;
        const uint32_t id = object->objectLogic->objectId;
        if (std::find(MarkedIds.begin(), MarkedIds.end(), id) == MarkedIds.end())
            MarkedIds.push_back(id);
    }
    PassMarkedObjects.clear();
}
