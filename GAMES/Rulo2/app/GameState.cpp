/*
 * Defines the shared globals for the game's phase, open screens, holds, picking and input, plus
 * two helpers read by the frame step. GameClockHeld tells whether the game's clock stands.
 * ApplyDeferredButtonReleases lets a deferred button release take effect once the frame of its
 * press has passed.
 */
#include "GAMES/Rulo2/app/GameState.h"
#include "LIBS/System/ConstInit.h"

int32_t GamePhase = PHASE_REALTIME;
int32_t RecordState = RECORD_NORMAL;
uint8_t BurglaryFlag = 0;
int32_t InterfaceMode = 1;
uint8_t MenuActive = 0;
uint8_t ModalScreenOpen = 0;
uint8_t MenuInputBlocked = 0;
uint8_t ModalMenuFlag = 0;
int32_t OpenScreenWord = 0;
uint8_t TextEntryActive = 0;
SDragRect MenuDragRect;
int32_t ViewFreeze = 0;
SWalkTarget WalkTarget;
int32_t InsetViewState = 0;
int32_t HoldState = 0;
int32_t HoldStartTime = 0;
CWorldObject* HeldObject = nullptr;
int32_t TransitionWord = 0;
int32_t ControlModeWord = 0;
CWorldObject* PickedObject = nullptr;
CWorldObject* PixelPickedObject = nullptr;
uint8_t TradeListOpen = 0;
uint8_t ItemChoiceOpen = 0;
CObjectNode* ActiveItem = nullptr;
uint8_t CharacterBarsOff[2] = {};
uint8_t MovieSequenceFlag = 0;
uint8_t ListMenuOpen = 0;
uint8_t TutorialBrowserOpen = 0;
int32_t AppWindowListCount = 0;
uint8_t GameLoadListOpen = 0;
uint8_t GameSaveListOpen = 0;
uint8_t PlanLoadListOpen = 0;
uint8_t PlanSaveListOpen = 0;
uint8_t MessageMenuOpen = 0;
uint8_t ResultsMenuOpen = 0;
uint8_t MapMenuOpen = 0;
uint8_t OptionsMenuOpen = 0;
uint8_t PictureMenuOpen = 0;
uint8_t DeleteGameMode = 0;
uint8_t ReturnToPlanSelect = 0;
int32_t MessagePurpose = 0;
int32_t PlanSlotPurpose = 0;
int32_t PlanActivity = 0;
uint8_t HudHiddenFlag = 0;
int32_t CameraInputWord = 0;
int32_t PlanCounters[2] = {};
int32_t GameStepFrame = 0;
uint8_t AlarmRaised = 0;
uint8_t AlarmOverride = 0;
VAREK_CONSTINIT InputState Input;

uint8_t OverlayClockHold = 0;

// The clock stands while the menu is active, an overlay holds it, a hold is in state 2 or 3, a
// trade list or item choice is open, or the planning overview is shown.
bool GameClockHeld()
{
    return MenuActive == 1 || OverlayClockHold != 0 || HoldState == 2 || HoldState == 3 ||
           TradeListOpen != 0 || ItemChoiceOpen != 0 || (GamePhase == PHASE_PLANNING && InterfaceMode == 1);
}

// A deferred release clears its button only when `frame` differs from the stored press frame. For
// example, a press in frame 7 with its release deferred stays down through frame 7's call and is
// cleared on the call for frame 8.
void ApplyDeferredButtonReleases(InputState& input, int32_t frame)
{
    if (input.leftReleaseDeferred && frame != input.leftPressFrame) {
        input.leftReleaseDeferred = 0;
        input.leftButton = 0;
    }
    if (input.rightReleaseDeferred && frame != input.rightPressFrame) {
        input.rightReleaseDeferred = 0;
        input.rightButton = 0;
    }
}
