#pragma once
// A person's mouse button on the game's window as its handlers hand it to the game's input: a
// press belongs to the screen on top as it goes down. A screen's test puts its screen on top (the
// open flags the game step has while it draws that screen) and presses there; the flags it found
// come back when the test ends.
#include "GAMES/Rulo2/app/GameInput.h"
#include "GAMES/Rulo2/app/GameState.h"

namespace testsupport {

class ScreenOnTop
{
public:
    ScreenOnTop() = default;
    ~ScreenOnTop()
    {
        MessageMenuOpen = message;
        ListMenuOpen = list;
        GameLoadListOpen = slots;
        OptionsMenuOpen = options;
        ResultsMenuOpen = results;
        InterfaceMode = mode;
        GamePhase = phase;
    }
    ScreenOnTop(const ScreenOnTop&) = delete;
    ScreenOnTop& operator=(const ScreenOnTop&) = delete;

    // The open flags that put `screen` above every other, as the game step lays them.
    static void Put(int32_t screen)
    {
        MessageMenuOpen = screen == INPUT_MESSAGE_BOX;
        ListMenuOpen = screen == INPUT_DESCRIPTION_ENTRY;
        GameLoadListOpen = screen == INPUT_SELECTION_LIST;
        GameSaveListOpen = PlanLoadListOpen = PlanSaveListOpen = 0;
        OptionsMenuOpen = screen == INPUT_OPTIONS;
        if (screen == INPUT_PLANNING_OVERVIEW) {
            GamePhase = PHASE_PLANNING;
            InterfaceMode = 1;
        } else if (screen == INPUT_RESULTS || screen == INPUT_PLAN_SELECTION) {
            InterfaceMode = 0;
            ResultsMenuOpen = screen == INPUT_RESULTS;
        } else if (InterfaceMode == 0 || (GamePhase == PHASE_PLANNING && InterfaceMode == 1)) {
            // The street: the bar alone in the street's own time, the in-game screen over a plan.
            InterfaceMode = GamePhase == PHASE_REALTIME ? 1 : 2;
        }
        NoteTopInputScreen();
    }
    // `screen` on top, the button pressed there as the window's handler presses it.
    static void Press(int32_t screen, int32_t button = BUTTON_LEFT)
    {
        Put(screen);
        BeginInputPress(button);
        Byte(button) = 1;
    }
    static void LetGo(int32_t button = BUTTON_LEFT) { Byte(button) = 0; }

private:
    static uint8_t& Byte(int32_t button)
    {
        return button == BUTTON_RIGHT    ? Input.rightButton
               : button == BUTTON_MIDDLE ? Input.middleButton
                                         : Input.leftButton;
    }

    uint8_t message = MessageMenuOpen, list = ListMenuOpen, slots = GameLoadListOpen,
            options = OptionsMenuOpen, results = ResultsMenuOpen;
    int32_t mode = InterfaceMode, phase = GamePhase;
};

} // namespace testsupport
