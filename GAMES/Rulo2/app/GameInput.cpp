// The one home of the game's input across its screens: a press belongs to the screen on top as
// it begins, and only that screen sees it held and let go. When another screen comes on top
// while it lasts (Esc opens the options, Alt+F4 the quit question, a click closes a screen) or
// the focus goes, the press is cut: it holds nothing any more and its release acts nowhere, on
// the new screen as on the street. A key the screens have not taken goes with the screen too.
#include "GAMES/Rulo2/app/GameInput.h"

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Picking.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/interface/CHudBarMenu.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/ViewRects.h"

#include <initializer_list>

namespace {

uint8_t& ButtonByte(int32_t button)
{
    return button == BUTTON_RIGHT    ? Input.rightButton
           : button == BUTTON_MIDDLE ? Input.middleButton
                                     : Input.leftButton;
}

bool ValidButton(int32_t button)
{
    return button >= 0 && button < BUTTON_COUNT;
}

// In the order the game step lays the screens over each other.
int32_t TopScreenNow()
{
    if (MessageMenuOpen)
        return INPUT_MESSAGE_BOX;
    if (ListMenuOpen)
        return INPUT_DESCRIPTION_ENTRY;
    if (GameLoadListOpen || GameSaveListOpen || PlanLoadListOpen || PlanSaveListOpen)
        return INPUT_SELECTION_LIST;
    if (GamePhase == PHASE_PLANNING && InterfaceMode == 1)
        return INPUT_PLANNING_OVERVIEW;
    if (InterfaceMode == 0)
        return ResultsMenuOpen ? INPUT_RESULTS : INPUT_PLAN_SELECTION;
    if (OptionsMenuOpen)
        return INPUT_OPTIONS;
    if (ItemChoiceOpen || (TradeListOpen && !(TradeListOpen & 0x80)))
        return INPUT_SELECTION_LIST;
    return INPUT_STREET;
}

} // namespace

int32_t NoteTopInputScreen()
{
    const int32_t top = TopScreenNow();
    if (top != Input.topScreen) {
        Input.topScreen = top;
        for (SInputPress& press : Input.press)
            press.cut = 1;
        // Enter or an arrow meant for the screen that went is not the new one's.
        Input.menuKey = 0;
    }
    return top;
}

bool InputHeldOn(int32_t button, int32_t screen)
{
    if (!ValidButton(button))
        return false;
    const int32_t top = NoteTopInputScreen();
    const SInputPress& press = Input.press[button];
    if (!ButtonByte(button) || press.cut)
        return false;
    return screen == INPUT_ANY_SCREEN || (press.screen == screen && top == screen);
}

bool InputLetGoOn(int32_t button, int32_t screen, uint32_t number)
{
    if (!ValidButton(button))
        return false;
    const int32_t top = NoteTopInputScreen();
    const SInputPress& press = Input.press[button];
    if (ButtonByte(button) || press.cut || press.number != number)
        return false;
    return screen == INPUT_ANY_SCREEN || (press.screen == screen && top == screen);
}

bool InputDoubleClickOn(int32_t screen)
{
    if (!Input.doubleClick)
        return false;
    const int32_t top = NoteTopInputScreen();
    const SInputPress& first = Input.press[BUTTON_LEFT];
    return !first.cut && (screen == INPUT_ANY_SCREEN || (first.screen == screen && top == screen));
}

void BeginInputPress(int32_t button)
{
    if (!ValidButton(button))
        return;
    SInputPress& press = Input.press[button];
    press.screen = NoteTopInputScreen();
    ++press.number;
    press.cut = 0;
}

bool InputPressActsOn(int32_t button, int32_t screen)
{
    if (!ValidButton(button))
        return false;
    const int32_t top = NoteTopInputScreen();
    const SInputPress& press = Input.press[button];
    return !press.cut && press.screen == screen && top == screen;
}

void CutInputPresses()
{
    // A button let go while another program has the focus is never heard of.
    if (HoldState != 0 || Input.leftButton)
        EndHeldPress();
    for (SInputPress& press : Input.press)
        press.cut = 1;
    Input.leftButton = Input.rightButton = Input.middleButton = 0;
    Input.leftClick = Input.rightClick = Input.doubleClick = 0;
    Input.leftReleaseDeferred = Input.rightReleaseDeferred = 0;
    // Its release would have ended the view through the hero's eyes; kept on, it took every
    // click after the focus came back.
    GameCameraMode = 0;
    GameCamera.SetMode(false);
}

bool PointerOnStreet()
{
    // The screens that take the pointer from the street: the map, the screens over the whole
    // picture, the tutorial's frame and the cash plate where it is drawn. The bar along the
    // bottom leaves it the street's, as ever.
    const int32_t x = Input.cursorX, y = Input.cursorY;
    bool onScreen = HudBarMenu.PlateCovers(x, y);
    for (const SViewRect* r :
         {&ViewRectTable[kMapViewRectIndex], &ScreenRect, &SecondScreenRect, &TutorialFrameRect})
        onScreen = onScreen || (!r->IsEmpty() && r->Contains(x, y));
    const bool street = NoteTopInputScreen() == INPUT_STREET && !onScreen;
    Input.interfaceMouse = street ? 0 : 1;
    return street;
}
