#pragma once
// The game window's side of the one home of the game's input (GameInput.cpp): what the main
// window's handlers and the game step ask of it. The screens ask through GameState.h.
#include <cstdint>

// A button went down on the game's window: the press belongs to the screen on top now.
void BeginInputPress(int32_t button);
// The button's last press acts where it is let go now: it began under `screen`, that screen is
// still on top and nothing cut it.
bool InputPressActsOn(int32_t button, int32_t screen);
// The focus went to another program (or the window into the task bar): every press ends where it
// stands and acts nowhere, the action bubble goes with its order, and the view through the
// hero's eyes, which the middle button or Space holds, ends.
void CutInputPresses();
// The pointer is the street's: no screen covers the street and the pointer rests on neither the
// map nor the tutorial's frame. Otherwise a screen has the mouse (Input.interfaceMouse): the
// wheel, Space and the middle button leave the street's camera alone.
bool PointerOnStreet();
