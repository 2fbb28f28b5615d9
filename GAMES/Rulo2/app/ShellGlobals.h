#pragma once
// State of the application shell that only the shell reads and writes: the main window, the
// menus, the game's life stages, the game step and the screens' results.

#include <cstdint>
#include <string>
#include <vector>

#include "LIBS/System/CVector.h"

class CWorldObject;

namespace platform::ui {
class Menu;
}

// State of the window that the frame loop and the game step read.
extern uint8_t AppActiveFlag;   // the application is the active one
extern uint8_t DeviceReadyFlag; // derived from the device: DX.initialised
extern float EditorNearPlane;   // 0.1
extern float EditorFarPlane;    // 12.0
extern int32_t GameCameraMode;  // 0 normal, 1 along the current character's heading

// Loaded at start-up in every mode (game menu 197, editor menu 1202).
extern platform::ui::Menu* GameMenu;
extern platform::ui::Menu* EditorMenu;
// Set when a load failed after it had changed the world: the world holds part of a file,
// and "Save World" does not write it over the world file ("Save World As..." does write it).
extern bool WorldIncomplete;
// Display toggles of the editor menu that the render passes read.
extern uint8_t RenderInnerGroupsFlag, LightObjectsFlag, EditorLightsFlag;

// The movie files by number.
extern const char* const MovieFiles[10];

// Written by AutoSave from the controlled character; InitGame clears it unless Shift is held.
extern CVector StoredStartPosition;
// The gang record the HUD has selected (cleared with every new game).
extern int32_t SelectedGangRecord;
// The object instance kept outside the instance table (the saved-game reader and a task make it).
extern CWorldObject* ExtraInstance;

// Objects that a frame's passes marked, and the ids of those the step found marked: step 8 puts
// the id of each marked object (its object logic's id) into MarkedIds once and clears the marks.
extern std::vector<CWorldObject*> PassMarkedObjects;
extern std::vector<uint32_t> MarkedIds;

// The object the inset view was prepared for: the picked object (PLANNING) or the alarm's object.
extern CWorldObject* InsetObject;
// When the inset was prepared (frame time, ms).
extern int32_t InsetPreparedTime;
// The shown object's flags byte before the inset frame: that frame clears its run-time hiding
// bit 4 (the first-person view hides the followed character) so the inset shows it; the byte is
// put back after the frame.
extern uint8_t InsetSavedFlags;

// The cursor lies in the corner zone near the top right; nothing is picked there.
extern uint8_t CornerZoneFlag;
// The cursor lies in the bar zone near the bottom right, and since when (frame time, ms).
extern uint8_t BarZoneFlag;
extern int32_t BarZoneEntryTime;
// The player has taken control of the hero: in BURGLARY only then can objects be picked.
extern uint8_t HeroControlSwitch;
// The selected character's pick mode: 1 only itself can be picked, 3 it may be picked while busy.
extern int32_t PickMode;

// The file the next fade command acts on, and the file the message box deletes.
extern std::string FadeFileName;
extern std::string MessageFileName;
// Set by fade command 6.
extern uint8_t NewGameSwitch;
// The CD track the results last asked for (-1 none).
extern int32_t CdTrackRequest;
// The burglary number last chosen for a planning start from the editor (F10).
extern int32_t PlanningBurglaryNumber;
