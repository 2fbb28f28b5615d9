/*
 * Fills the frame passes' hooks: a walk step advances an object logic's animation, activation
 * calls its logic, plans run while the clock's fake recording is set, and the alarm counts as
 * active once raised.
 */
#include "GAMES/Rulo2/behaviour/InstallBehaviour.h"

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

void InstallBehaviour()
{
    // Null objects and objects without logic are skipped.
    ObjectPassHooks.stepWalk = [](CWorldObject* object) {
        if (object && object->objectLogic)
            object->objectLogic->AdvanceAnimation();
    };
    ObjectPassHooks.activate = [](CWorldObject* object) {
        if (object && object->objectLogic)
            object->objectLogic->Activate();
    };
    ObjectPassHooks.planRunsOn = [] { return GameClock.fakeRecording != 0; };
    FrameClockHooks.alarmActive = [] { return AlarmRaised != 0; };
}
