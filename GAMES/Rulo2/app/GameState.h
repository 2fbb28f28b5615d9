#pragma once
// Global state of the running game that the game step, the main window and the
// later subsystems (behaviour, interface, editor) read and write each frame.

#include <cstdint>
#include <string>
#include <vector>

class CObjectNode;
class CWorldObject;

// Game phase.
enum : int32_t
{
    PHASE_REALTIME = 0,
    PHASE_PLANNING = 1,
    PHASE_BURGLARY = 2
};
// Record state.
enum : int32_t
{
    RECORD_NORMAL = 0,
    RECORD_RECORD = 1,
    RECORD_REPLAY = 2,
    RECORD_CONTINUE = 3,
    RECORD_LOAD = 4
};

extern int32_t GamePhase;
extern int32_t RecordState;
// Set once the burglary has begun; the frame's object pass chooses its variant by it.
extern uint8_t BurglaryFlag;

// 0 plan selection or results, 1 planning overview, 2 in-game screen.
extern int32_t InterfaceMode;
// Set while a screen that takes the mouse is rendered; the clock stands still.
extern uint8_t MenuActive;
extern uint8_t ModalScreenOpen;
// While set (the message box is up), the screens below it find no element and take no click.
extern uint8_t MenuInputBlocked;
// Set while a message box or tutorial page has the input.
extern uint8_t ModalMenuFlag;
// Not 0 while a full-screen screen (plan selection, results, planning overview, options, a list,
// the item choice, the message box) is open: the bar takes no click and the map and the recording
// overlay stand aside. 2 when the bar opened the inventory.
extern int32_t OpenScreenWord;
// The in-game text entry: typed characters reach the menu key word.
extern uint8_t TextEntryActive;
// The main window's drag rectangle in client pixels: the whole screen while a
// slider knob is dragged, empty otherwise.
struct SDragRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};
extern SDragRect MenuDragRect;
// 0 live view, 1 copy of the next view requested, 2 the frozen picture is shown.
extern int32_t ViewFreeze;
// 0 none, 1 render the inset view next frame, 2 the inset picture is shown.
extern int32_t InsetViewState;
// Press-and-hold on an object: 0..3, since when and on what.
extern int32_t HoldState;
extern int32_t HoldStartTime;
extern CWorldObject* HeldObject;
// The game step's transition word: while it is not 0 the keys find the interface busy, and at 2
// a click orders nothing.
extern int32_t TransitionWord;
// The control mode word: at 1 Esc and the function keys open no options.
extern int32_t ControlModeWord;
// The world object under the cursor that a click acts on: last frame's candidate.
extern CWorldObject* PickedObject;
// What the pixel under the cursor showed in the frame before, before the game's rules (mode,
// floor, phase) dropped it: a scripted click tells what it pressed.
extern CWorldObject* PixelPickedObject;
// The in-game trade list and item choice screens are open. The trade list's word also carries
// the result its dealer answers; values with bit 0x80 are results and keep the screen closed.
extern uint8_t TradeListOpen;
constexpr uint8_t kTradeSelling = 1, kTradeBuying = 2;
constexpr uint8_t kTradeNothingOfValue = 0x81, kTradeSold = 0x82, kTradeTooExpensive = 0x83,
                  kTradeBought = 0x84;
extern uint8_t ItemChoiceOpen;
// The item in hand, chosen in the item choice: the next click on an object uses it there (and
// drops it). While it is held no press opens the action bubble.
extern CObjectNode* ActiveItem;
// The two interface flags that hide the characters' progress bars; outside REALTIME the object
// preview waits while either is set.
extern uint8_t CharacterBarsOff[2];
// Read by the options screen and the game loader; skipping a movie clears it.
extern uint8_t MovieSequenceFlag;
// The frame loop's game clock stands still this frame: a screen takes the mouse, the step holds
// an object (hold state 2 or 3), the trade list or the item choice is open, or the planning
// overview is shown.
// The current character takes an order from the interface (the map's double click): there is
// one, no transition forbids orders, the levels are not over, and it is not in a dialog.
bool HeroMayBeCommanded();
// Set by the recording overlay while its requester asks: the game clock stands still.
extern uint8_t OverlayClockHold;
bool GameClockHeld();

// The open flags of the screens the game step renders on demand; it clears a flag when the
// screen returns something other than -1.
extern uint8_t ListMenuOpen;
// The tutorial's page is shown in its frame screen.
extern uint8_t TutorialBrowserOpen;
// The editor's tool windows the application lists as open; none in game mode.
extern int32_t AppWindowListCount;
extern uint8_t GameLoadListOpen;
extern uint8_t GameSaveListOpen;
extern uint8_t PlanLoadListOpen;
extern uint8_t PlanSaveListOpen;
extern uint8_t MessageMenuOpen;
extern uint8_t ResultsMenuOpen;
extern uint8_t MapMenuOpen;
extern uint8_t OptionsMenuOpen;
extern uint8_t PictureMenuOpen;
// The game slot list was opened for deleting.
extern uint8_t DeleteGameMode;
// A request to go back to the plan selection.
extern uint8_t ReturnToPlanSelect;
// What the message box was opened for (0..11), read when it closes.
extern int32_t MessagePurpose;
// What a plan chosen from the plan slot list is for: 0 execute, 1 edit, 2 delete.
extern int32_t PlanSlotPurpose;

// The plan activity: 0 none, 1 a new plan is being set up, 2 a plan is recorded or replayed under
// the recording overlay; and the two plan counters a new plan starts from.
extern int32_t PlanActivity;
extern int32_t PlanCounters[2];

// The game step's own frame counter (increased at the start of every step).
extern int32_t GameStepFrame;

// The alarm has gone off; the override switch lets picking and the simulation go on.
extern uint8_t AlarmRaised;
extern uint8_t AlarmOverride;

// The number of levels of this build.
constexpr int32_t NumberOfLevels = 1;
// The burglary targets of this build.
constexpr int32_t LevelCount = 2;
// The lowest burglary level each target can be burgled at.
extern const int32_t TargetMinimumLevel[LevelCount];
// One byte per burglary target: it has been burgled.
extern uint8_t LevelFlags[LevelCount];
// The plan word the plan file's header stores (the burglary the plan is for, 1-based; 0 none).
extern int32_t PlanBurglaryNumber;

// While set the HUD bar draws nothing.
extern uint8_t HudHiddenFlag;
// The camera's input word that the bar's knob and replay buttons clear.
extern int32_t CameraInputWord;

// Where the current character was last sent on foot by a click on the ground: the frame draws its
// marker there while the flag is set. The walk's task sets it; it clears when the walk ends or
// another order replaces it.
struct SWalkTarget
{
    uint8_t flag = 0;
    float point[3] = {0, 0, 0};
};
extern SWalkTarget WalkTarget;

// The screens a press can begin under: the street (the world with the bar, the map, the
// recording overlay and the tutorial's frame over it) or the screen that covers it. A press
// belongs to the one on top as it begins.
enum : int32_t
{
    INPUT_ANY_SCREEN = -1, // a reader that takes a press begun under whichever screen (the tutorial's frame)
    INPUT_STREET = 0,
    INPUT_MESSAGE_BOX,
    INPUT_DESCRIPTION_ENTRY,
    INPUT_SELECTION_LIST,
    INPUT_PLANNING_OVERVIEW,
    INPUT_RESULTS,
    INPUT_PLAN_SELECTION,
    INPUT_OPTIONS
};
enum : int32_t
{
    BUTTON_LEFT = 0,
    BUTTON_RIGHT = 1,
    BUTTON_MIDDLE = 2,
    BUTTON_COUNT = 3
};

// One button's last press as the game's input keeps it.
struct SInputPress
{
    uint32_t number = 0;           // counts the button's presses
    int32_t screen = INPUT_STREET; // the screen on top as it began
    // Another screen came on top, or the focus went, while it lasted: from then on it holds
    // nothing and its release acts nowhere.
    uint8_t cut = 0;
};

// The input state the main window fills and the game step and screens read.
// The keys the screens read from the pending key word (Input.menuKey), below the typed characters
// (32 and up; the text entry's Backspace comes as the character 8, which Esc shares elsewhere).
// Tab, Shift+Tab and Space are given outside the text entry only.
enum : int32_t
{
    MENU_KEY_RIGHT = 1,
    MENU_KEY_LEFT = 2,
    MENU_KEY_RETURN = 3,
    MENU_KEY_END = 4,
    MENU_KEY_HOME = 5,
    MENU_KEY_UP = 6,
    MENU_KEY_DOWN = 7,
    MENU_KEY_ESCAPE = 8,
    MENU_KEY_TAB = 9,
    MENU_KEY_BACK_TAB = 10,
    MENU_KEY_SPACE = 11
};

struct InputState
{
    int32_t menuKey = 0; // a MENU_KEY_ code or a character
    // Characters typed into the in-game text entry while the key word was still taken: the field
    // takes them one a frame, in order, so that fast typing loses none.
    std::string typedAhead;
    uint8_t leftButton = 0, middleButton = 0, rightButton = 0;
    uint8_t leftClick = 0, rightClick = 0;
    uint8_t doubleClick = 0;
    int32_t wheel = 0;
    // A release in the same frame as its press is handled one frame later.
    uint8_t leftReleaseDeferred = 0, rightReleaseDeferred = 0;
    int32_t leftPressFrame = 0, rightPressFrame = 0;
    // The game step frame of the last button press (the "input frame").
    int32_t inputFrame = 0;
    uint8_t mouseMoveHandled = 0; // cleared by every frame
    float mouseDX = 0, mouseDY = 0;
    int32_t cursorX = 0, cursorY = 0;
    // Held by whoever takes the mouse from the game view for a while: the mouse-lock word stops
    // clicks, the middle button and the wheel's zoom; the camera-override word and the
    // interface's mouse flag keep Space and the middle button from the first-person view, and
    // the flag keeps the wheel from the camera's zoom.
    int32_t mouseLock = 0;
    int32_t cameraOverride = 0;
    uint8_t interfaceMouse = 0;
    SInputPress press[BUTTON_COUNT];
    // The screen on top when the input last looked.
    int32_t topScreen = INPUT_STREET;
};
extern InputState Input;

// The one home of who a press, a release, a hold, a key and the wheel belong to (GameInput.cpp).
// The screen on top now. When it is another than the last one seen, every press made under
// the one before is cut and a key the screens have not taken yet is dropped.
int32_t NoteTopInputScreen();
// The button held by a press that began under `screen` and was not cut since (INPUT_ANY_SCREEN:
// under whichever screen).
bool InputHeldOn(int32_t button, int32_t screen);
// The button's press number `number` began under `screen` and was let go with nothing cut: its
// release acts there.
bool InputLetGoOn(int32_t button, int32_t screen, uint32_t number);
// The double click of this frame, when its first press began under `screen`.
bool InputDoubleClickOn(int32_t screen);

// Clears a deferred release once the frame counter has moved on from the press.
void ApplyDeferredButtonReleases(InputState& input, int32_t frame);
