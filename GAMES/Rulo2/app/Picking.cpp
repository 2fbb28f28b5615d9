#include "GAMES/Rulo2/app/Picking.h"

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/tasks/HeroTasks.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"

#include <cmath>

uint8_t CornerZoneFlag = 0;
uint8_t BarZoneFlag = 0;
int32_t BarZoneEntryTime = 0;
uint8_t HeroControlSwitch = 0;
int32_t PickMode = 0;

namespace {

// Whole-pixel distance of the cursor from a point given as fractions of the view.
bool WithinOf(int32_t x, int32_t y, float fx, float fy, float radius, int32_t w, int32_t h)
{
    const int32_t dx = x - int32_t(fx * float(w));
    const int32_t dy = y - int32_t(fy * float(h));
    return std::sqrt(float(dx * dx + dy * dy)) < radius * float(w);
}

bool RunsADialog(const CWorldObject* object)
{
    const CObjectLogic* logic = object ? object->objectLogic : nullptr;
    return logic && logic->task && logic->currentItem && logic->currentItem->taskType == TASK_DIALOG;
}

// The press held over an object keeps that object picked until the button is released. Only a
// press begun on the street holds: one made on a screen that has closed meanwhile is no press here.
void UpdateHold()
{
    if (!InputHeldOn(BUTTON_LEFT, INPUT_STREET)) {
        // Still down, the press was cut by a screen that came on top: it ends as taken back.
        if (HoldState != 0 && Input.leftButton) {
            EndHeldPress();
            return;
        }
        HoldState = 0;
        HeldObject = nullptr;
        ActionBubble.state = 0;
        return;
    }
    // With an item in hand the click uses the item: there is no choice to offer.
    const bool mayHold =
        !ActiveItem && (GamePhase != PHASE_PLANNING || (RecordState != RECORD_REPLAY && HudRecordByte != 0));
    if (HoldState == 1 || (HoldState == 0 && PickedObject && mayHold)) {
        if (HoldState == 0) {
            HeldObject = PickedObject;
            ActionBubble.hovered = -1;
        }
        HoldState = 2;
        HoldStartTime = int32_t(GameClock.frameTime);
        // The bubble opens over the held object with the hold.
        ActionBubble.state = 2;
        ActionBubble.startTime = HoldStartTime;
        ActionBubble.figure = -1;
    }
    if (HoldState >= 2)
        PickedObject = HeldObject;
}

} // namespace

void EndHeldPress()
{
    // The press gave its walk to the held object as it began; taken back, it goes too: waiting in
    // the queue it is dropped, under way the hero stands. (While a plan is recorded the walk
    // stands in the plan already, and goes on.)
    if (HeldObject && CurrentCharacter) {
        for (CActionEntry& request : RequestQueue)
            if (!request.handled && request.action == 9 && request.source == CurrentCharacter &&
                request.target == HeldObject && !request.followUp)
                request.handled = 1;
        CObjectLogic* logic = CurrentCharacter->objectLogic;
        auto* hero = logic ? dynamic_cast<CHeroTask*>(logic->task.get()) : nullptr;
        if (hero && !dynamic_cast<CHeroRecordTask*>(hero))
            hero->DropWalkTo(*logic, HeldObject);
    }
    HoldState = 0;
    HeldObject = nullptr;
    PickedObject = nullptr;
    ActionBubble.state = 0;
    ActionBubble.hovered = -1;
    Input.leftButton = 0;
    Input.leftClick = 0;
    Input.leftReleaseDeferred = 0;
    // Its release, when it comes, acts nowhere.
    Input.press[BUTTON_LEFT].cut = 1;
}

void DrawWorldOverlays(bool hudIsCurrent, int32_t now)
{
    DrawActionBubble(hudIsCurrent, HoldState >= 2 ? HeldObject : nullptr, now, Input.cursorX, Input.cursorY);
    // The hold is complete once the bubble stands open.
    if (HoldState == 2 && ActionBubble.state == 3)
        HoldState = 3;
}

int32_t ItemActionCode(const CObjectNode* item)
{
    switch (item && item->objectLogic ? item->objectLogic->Kind() : -1) {
    case KIND_ITEM:
        return 6; // use the item on the object
    case KIND_LOOT:
        return 5; // sell it there
    case KIND_TOOL:
        return 4; // break the object open with it
    default:
        return -1;
    }
}

bool HeroMayBeCommanded()
{
    const CWorldObject* hero = CurrentCharacter;
    return hero && TransitionWord != 2 && BurglaryLevel <= NumberOfLevels && !RunsADialog(hero);
}

bool OverInterfaceRect(int32_t x, int32_t y)
{
    return InScreenRects(x, y);
}

void PickFromCandidate()
{
    PickedObject = PointedObject;
    PixelPickedObject = PointedObject;
    PointedObject = nullptr;

    CWorldObject* selected = HudReferenceCharacter();
    if (GamePhase == PHASE_PLANNING && RecordState == RECORD_RECORD && GameClock.gameSpeed != 0 &&
        PendingStopTime != 0 && PendingStopTime < GameClock.gameClock && PendingStopCharacter == selected) {
        // The recorded walk was asked to stop: a character no longer walking pauses the recording.
        PATHFINDER* path =
            selected && selected->objectLogic ? selected->objectLogic->GetPathfinder() : nullptr;
        if (!path || !path->SettleAnimation()) {
            GameClock.gameSpeed = 0;
            PendingStopCharacter = nullptr;
            LogPrintf("Recording paused at %d ms, frame %d: the character stands", GameClock.gameClock,
                      GameStepFrame);
        }
        PendingStopTime = 0;
    }

    if (GamePhase == PHASE_BURGLARY && !HeroControlSwitch && !AlarmOverride)
        PickedObject = nullptr;

    // With floors cut away, an object on another floor of the shown house is out of reach, unless
    // the inset shows it already.
    if (PickedObject && CurrentHouse && PickedObject != InsetObject) {
        CWorldObject *house = nullptr, *floor = nullptr;
        int32_t floorNumber = 0;
        GetHouseAndFloor(PickedObject, &house, &floor, &floorNumber);
        if (house == CurrentHouse && floor && floorNumber != CurrentFloor)
            PickedObject = nullptr;
    }
}

void UpdateCursorZones(int32_t x, int32_t y, int32_t w, int32_t h)
{
    CornerZoneFlag = WithinOf(x, y, 0.9f, 0.075f, 0.05f, w, h) ? 1 : 0;
    Tutorial.UpdateHover(x, y);
}

void PickUnderCursor(int32_t x, int32_t y, int32_t w, int32_t h)
{
    UpdateCursorZones(x, y, w, h);
    const bool inBar = WithinOf(x, y, 0.91f, 0.89f, 0.03f, w, h);
    if (inBar && !BarZoneFlag)
        BarZoneEntryTime = int32_t(GameClock.frameTime);
    BarZoneFlag = inBar ? 1 : 0;

    if (inBar || CornerZoneFlag || OverInterfaceRect(x, y) || ItemChoiceOpen || TradeListOpen)
        PickedObject = nullptr;

    CWorldObject* selected = HudReferenceCharacter();
    if (selected && PickedObject) {
        if ((PickMode == 1) != (PickedObject == selected))
            PickedObject = nullptr;
        const CObjectLogic* logic = selected->objectLogic;
        if (logic && (logic->flags & 0x12u) && PickMode != 3)
            PickedObject = nullptr;
    }

    if (BurglaryLevel > NumberOfLevels ||
        (GamePhase != PHASE_REALTIME && (OptionsMenuOpen || ItemChoiceOpen)) || RunsADialog(PickedObject))
        PickedObject = nullptr;

    UpdateHold();
}
