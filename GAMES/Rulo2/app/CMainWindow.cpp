#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/interface/CTutorial.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CMoviePlayer.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/EditorInputGate.h"
#include "GAMES/Rulo2/app/EditorMenus.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/GameInput.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/Picking.h"
#include "GAMES/Rulo2/app/ScreenResults.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/tasks/BurglaryTasks.h"
#include "GAMES/Rulo2/editor/AttackPointsDlg.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ModelTreeDlg.h"
#include "GAMES/Rulo2/editor/ObjectEditorKeys.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/CMatrix.h"
#include "LIBS/System/LogPrintf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace platform;

uint8_t AppActiveFlag = 0;
uint8_t DeviceReadyFlag = 0;
float EditorNearPlane = 0.1f;
float EditorFarPlane = 12.0f;
int32_t GameCameraMode = 0;
EditorDragState EditorDrag;
SDroppedFileHooks DroppedFileHooks;
CMainWindow* MainWindow = nullptr;

namespace {

constexpr WPARAM MciNotifySuccessful = 0x0001;

bool DeviceReady()
{
    return DX.initialised && DX.device;
}

bool MoviePlays()
{
    return GameClock.movieState == MoviePlaying;
}

bool KeyHeld(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

CWorldObject* FirstWorldObject()
{
    return WorldRoot ? WorldRoot->FirstObject() : nullptr;
}

bool WorldViewWithSelectionEdits()
{
    return CurrentView->worldView && CurrentViewIndex() != VIEW_WORLD_GROUND;
}

// Arrow keys and Space in the world views: move or turn the selection.
bool EditSelectionByKey(int key, bool ctrl, bool shift)
{
    CWorldObject* first = FirstWorldObject();
    if (!first || !WorldViewWithSelectionEdits())
        return false;
    const float step = ctrl ? 0.02f : 0.001f;
    float dx = 0, dy = 0, dz = 0;
    switch (key) {
    case VK_LEFT:
        dz = step;
        break;
    case VK_RIGHT:
        dz = -step;
        break;
    case VK_UP:
        (shift ? dy : dx) = step;
        break;
    case VK_DOWN:
        (shift ? dy : dx) = -step;
        break;
    case VK_SPACE: {
        if (!PasteBufferEmpty()) {
            // The buffer turns about its origin, a single node in place.
            CWorldObject* copies = PasteRoot->FirstObject();
            WorldWalk::StoreTransforms(copies, false);
            const CVector origin = copies->NextObject() ? CVector(0, 0, 0) : copies->position;
            WorldWalk::RotateSelection(copies, 3.14159265f / 2, 0.0f, origin, false);
            return true;
        }
        CVector sum(0, 0, 0);
        int32_t count = 0;
        WorldWalk::SumPositions(first, sum, count, true);
        if (count == 0)
            return true;
        WorldWalk::StoreTransforms(first, true);
        WorldWalk::RotateSelection(first, 3.14159265f / 2, 0.0f, sum * (1.0f / float(count)), true);
        UpdateSnapPointsTree(first, true);
        RecomputeWorldBounds();
        return true;
    }
    default:
        return false;
    }
    if (!WorldWalk::HasSelection(first))
        return true;
    WorldWalk::Move(first, dx, dy, dz, true);
    // Other objects snap to where their locators are now.
    UpdateSnapPointsTree(first, true);
    RecomputeWorldBounds();
    return true;
}

void SetGameCameraMode(int32_t mode)
{
    GameCameraMode = mode;
    GameCamera.SetMode(mode == 1);
}

// A screen that takes the keys is open (the selection list as item choice or trade list
// among them: Esc is its cancel), or the plan selection or planning overview is up.
bool InterfaceBusy()
{
    return ListMenuOpen || MessageMenuOpen || GameLoadListOpen || GameSaveListOpen || PlanLoadListOpen ||
           PlanSaveListOpen || OptionsMenuOpen || InterfaceMode == 0 ||
           (InterfaceMode == 1 && GamePhase == PHASE_PLANNING) || TransitionWord != 0 ||
           ItemChoiceOpen != 0 || TradeListOpen != 0;
}

// A click on a question that a conversation offers picks it: the order carries the marked
// question to the conversation, which takes the bubble away. True when the click met one.
bool PickQuestionAt(int x, int y)
{
    STextBubble* bubble = QuestionBubbleAt(x, y);
    if (!bubble)
        return false;
    // The pointer may have come here since the bubbles were drawn: the click marks its question.
    QuestionMarker = QuestionAt(*bubble, x, y) + 1;
    if (CurrentCharacter) {
        CActionEntry order;
        order.action = 10;
        order.source = CurrentCharacter;
        order.target = dynamic_cast<CWorldObject*>(bubble->owner);
        order.choice = QuestionMarker - 1;
        PushRequest(order);
    }
    return true;
}

// A click on speech bubbles removes them, the last first, and does nothing else.
bool RemoveTextBubblesAt(int x, int y)
{
    bool any = false;
    for (size_t i = TextBubbleList.size(); i-- > 0;) {
        const int* r = TextBubbleList[i].rect;
        if (x >= r[0] && x < r[2] && y >= r[1] && y < r[3]) {
            RemoveTextBubbleAt(int32_t(i));
            any = true;
        }
    }
    return any;
}

// Keys 1-4 in the burglary: that gang member becomes the character the player controls.
void SelectGangMember(size_t index)
{
    if (GamePhase != PHASE_BURGLARY || index >= PlanMemberArray.size() || !PlanMemberArray[index].member)
        return;
    RequestPending = 0;
    if (CurrentCharacter)
        CurrentCharacter->flags &= uint8_t(~0x10);
    CurrentCharacter = PlanMemberArray[index].member;
    CurrentCharacter->flags |= 0x10;
    ActiveItem = nullptr;
}

// Space and the middle button look through the character's eyes only while the pointer is the
// player's: not while the mouse turns the view (the cursor is hidden then) or something else
// holds the camera or the mouse.
bool FirstPersonAllowed()
{
    return PointerOnStreet() && IsMouseCursorShown() && Input.cameraOverride == 0 && !Input.interfaceMouse;
}

bool ActsOncePerPress(int key)
{
    if (key == VK_ESCAPE || key == VK_RETURN || key == VK_SPACE || key == VK_PAUSE || key == VK_APPS ||
        (key >= VK_F1 && key <= VK_F12) || (key >= '1' && key <= '4') ||
        (key >= VK_NUMPAD0 + 1 && key <= VK_NUMPAD0 + 4))
        return true;
    // The editor's views: Del takes away what is selected then, not more; the Ctrl keys switch,
    // save, open or copy.
    return !IsGameView() && (key == VK_DELETE || (KeyHeld(VK_CONTROL) && key >= 'A' && key <= 'Z'));
}

void GameViewKey(int key)
{
    if (key == VK_SPACE) {
        if (FirstPersonAllowed())
            SetGameCameraMode(1);
        return;
    }
    if (key >= '1' && key <= '4') {
        SelectGangMember(size_t(key - '1'));
        return;
    }
    if (key >= VK_NUMPAD0 + 1 && key <= VK_NUMPAD0 + 4) {
        SelectGangMember(size_t(key - VK_NUMPAD0 - 1));
        return;
    }
    // Esc first ends the camera's special shot.
    if (key == VK_ESCAPE && GameCamera.thumbnailState != 0) {
        GameCamera.thumbnailState = 0;
        Input.menuKey = 0;
        return;
    }
    const bool functionKey = key >= VK_F1 && key <= VK_F12 && key != VK_F10;
    if (key != VK_ESCAPE && !functionKey)
        return;
    // Esc with the tutorial's page open is the page's: it closes the page (the options opened
    // under it, hidden behind the page).
    if (key == VK_ESCAPE && TutorialBrowserOpen)
        return;
    if (InterfaceBusy() || ControlModeWord == 1 || (key == VK_ESCAPE && GamePhase != PHASE_REALTIME))
        return;
    Input.menuKey = 0;
    OpenOptionsFromGame();
}

// F9, F11 and F12 in an editor view start the game on the edited world.
bool StartGameKey(int key)
{
    if (key != VK_F1 + 8 && key != VK_F1 + 10 && key != VK_F12)
        return false;
    StartGameFromEditor(key == VK_F1 + 8);
    return true;
}

int RenderWidth()
{
    return DX.screenWidth > 0 ? DX.screenWidth : 640;
}

int RenderHeight()
{
    return DX.screenHeight > 0 ? DX.screenHeight : 480;
}

// Where a dragged point goes with the pointer at x, y: in the views that look down it stays at its
// height, under the pointer (the view's plane through the target would lift it off the ground in
// the perspective view, away from where it is drawn); in the others, the view's plane.
CVector DraggedPointAt(int x, int y)
{
    const float level = EditorDraggedPoint ? EditorDraggedPoint->y : GridLevels[1];
    return LevelPointInView(*CurrentView, float(x), float(y), RenderWidth(), RenderHeight(), level);
}

// Space and Enter in World Ground View edit the selected object's path connections.
bool GroundViewKey(int key)
{
    if (CurrentViewIndex() != VIEW_WORLD_GROUND)
        return false;
    if (key == VK_RETURN)
        return StepConnectionBlock() || true;
    if (key == VK_SPACE)
        return NextConnection() || true;
    return false;
}

// The 3-D view is presented again (paint, after a resize).
bool ShowBackBuffer()
{
    if (!DeviceReady() || !DX.primary || !DX.backSurface)
        return false;
    if (WindowedFlag)
        return DX.primary->Blt(nullptr, DX.backSurface, nullptr, DDBLT_WAIT, nullptr) == DD_OK;
    return DX.primary->Flip(nullptr, DDFLIP_WAIT) == DD_OK;
}

} // namespace

bool SaveCurrentWorld()
{
    if (CurrentWorldFile.empty()) {
        // Ctrl+S on a world never saved: the designer would take it for saved.
        LogPrintf("Save World: the world has no file yet");
        MessageBoxWarning("The world has no file yet: nothing was saved. Use Save World As... to name it.");
        return false;
    }
    if (WorldIncomplete) {
        // The file may hold more than was read; what was read must not take its place.
        LogPrintf("Save World refused: '%s' was not loaded whole", CurrentWorldFile.c_str());
        MessageBoxWarning("The world was not loaded whole: Save World would write over the world file "
                          "with only what was read. Use Save World As... to keep it under another name.");
        return false;
    }
    if (GetApp())
        GetApp()->BeginWaitCursor();
    std::string error;
    // A model imported since may have made its own folder current.
    const std::string& path = CurrentWorldPath.empty() ? CurrentWorldFile : CurrentWorldPath;
    bool saved = SaveWorld(path.c_str(), &error);
    if (GetApp())
        GetApp()->EndWaitCursor();
    // The message names the file and the system's reason (a full disk, a folder that cannot be written).
    if (!saved) {
        MessageBoxError(("Save world failed!\n\n" + error).c_str());
        return false;
    }
    NoteWorldAsSaved();
    // The game draws texture pages only: a texture a model takes straight from the Texture List
    // shows here and never in the game, and nothing else would tell the designer.
    if (const std::vector<std::string> loose = TexturesOnNoPage(ModelListRoot); !loose.empty()) {
        std::string names;
        for (const std::string& n : loose)
            names += "\n" + n;
        LogPrintf("Save World: %zu texture(s) on no texture page, not shown in the game:%s", loose.size(),
                  names.c_str());
        MessageBoxWarning(
            ("The world was saved, but the game shows only textures on a texture page. "
             "These textures are on no page, so the game draws their models without them:\n" +
             names +
             "\n\nAdd each to a texture page in the Texture Manager (Add Texture To Page), then, with the "
             "model's material chosen, drag over the texture on the page in Freehand Mode.")
                .c_str());
    }
    return true;
}

bool CMainWindow::CreateMainWindow()
{
    WindowDesc desc;
    desc.title = GetDisplayText("RULO2");
    desc.openGL = true;
    desc.popup = true;
    desc.doubleClicks = true;
    desc.width = Settings.mainWndW > 0 ? Settings.mainWndW : 640;
    desc.height = Settings.mainWndH > 0 ? Settings.mainWndH : 480;
    // The window opens where it stood when the program last ended; the display set-up moves it
    // back there whenever it leaves full screen.
    // A place or size stored on another, larger screen is brought onto this one: the window
    // would open beyond its edge, or its bar below it.
    if (int screenW = 0, screenH = 0; D3DDesktopSize(screenW, screenH)) {
        if (desc.width > screenW || desc.height > screenH) {
            LogPrintf("The stored window size %dx%d is larger than the screen (%dx%d): it is made to fit",
                      desc.width, desc.height, screenW, screenH);
            desc.width = Settings.mainWndW = std::min(desc.width, screenW);
            desc.height = Settings.mainWndH = std::min(desc.height, screenH);
        }
        const int x = std::clamp(Settings.mainWndX, 0, screenW - desc.width);
        const int y = std::clamp(Settings.mainWndY, 0, screenH - desc.height);
        if (x != Settings.mainWndX || y != Settings.mainWndY) {
            LogPrintf("The stored window place %d,%d lies off the screen (%dx%d): the window opens at %d,%d",
                      Settings.mainWndX, Settings.mainWndY, screenW, screenH, x, y);
            Settings.mainWndX = x;
            Settings.mainWndY = y;
        }
    }
    desc.x = DX.windowX = Settings.mainWndX;
    desc.y = DX.windowY = Settings.mainWndY;
    if (!Create(desc))
        return false;
    DragAcceptFiles(true);
    return true;
}

void CMainWindow::updateMenu()
{
    if (!IsWindow() || !WindowedFlag || GameModeFlag) {
        if (IsWindow())
            platform::ui::SetMenu(this, nullptr);
        return;
    }
    platform::ui::SetMenu(this, IsGameView() ? GameMenu : EditorMenu);
}

void CMainWindow::switchMode()
{
    // The game takes the window: an editor drag ends there. A view's own change (the wheel, a
    // grid level) leaves a drag going on, a rubber band too, which is drawn on the screen.
    if (IsGameView() && EditorDrag.mode != DRAG_NONE)
        endDrag(false);
    updateMenu();
    if (DeviceReady()) {
        CMatrix proj;
        const CCameraView& v = *CurrentView;
        bool game = IsGameView();
        if (!v.orthographic) {
            // While fog is on, its end is the far plane (always in the game view).
            const bool fogged = FogInView(game);
            float nearPlane = fogged ? 0.1f : EditorNearPlane;
            float farPlane = fogged ? FogEndInUse() : EditorFarPlane;
            proj.perspective(kPi / 4, 0.75f, nearPlane, farPlane);
        } else {
            proj.ortho(2 * v.zoom, 2 * v.zoom, EditorNearPlane, EditorFarPlane);
        }
        D3DMATRIX m;
        std::memcpy(m.m, proj.m, sizeof(m.m));
        DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
    }
    SetWindowText(TitleText());
    const ViewIndex current = CurrentViewIndex();
    // The game view and the views that edit grounds or models work without the
    // world's lights; the other world views follow the "Lights" toggle.
    const bool lightsOn =
        !IsGameView() && CurrentView->worldView && current != VIEW_WORLD_GROUND && EditorLightsFlag != 0;
    SwitchWorldLights(lightsOn);
    if (IsGameView()) {
        if (CWorldObject* first = FirstWorldObject())
            WorldWalk::ClearSelection(first);
    } else {
        if (current == VIEW_WORLD_GROUND && WorldRoot)
            CWorldObject::UpdateConnectionDistances(WorldRoot);
        ViewIndex view = CurrentViewIndex();
        EGridView grid = view == VIEW_FRONT ? GRID_FRONT : view == VIEW_SIDE ? GRID_SIDE : GRID_GROUND;
        BuildEditorGrids(grid, CVector(GridLevels[0], GridLevels[1], GridLevels[2]));
    }
    if (!GameModeFlag) {
        ShowToolWindowsForView(CurrentViewIndex());
        RefillToolWindowsForView();
    }
    if (IsGameView())
        EditorWindowsLeaveForGame();
}

std::string CMainWindow::TitleText() const
{
    std::string title = GetDisplayText("RULO2");
    if (IsGameView())
        return title;
    const std::string file = CurrentWorldFile.empty() ? std::string("unnamed") : CurrentWorldFile;
    return title + " - Editor [" + file + "]";
}

LRESULT CMainWindow::WindowProc(const Message& msg)
{
    int x = GET_X_LPARAM(msg.lParam), y = GET_Y_LPARAM(msg.lParam);
    // A press ends a control of the bar still walking the plan where it has come to: the press
    // then acts on a plan that stands.
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_LBUTTONDOWN ||
        msg.message == WM_LBUTTONDBLCLK || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN)
        EndBarControl();
    switch (msg.message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_KEYDOWN:
        // A held key comes again and again: the keys that open, close, choose or switch act once
        // per press, in the game and the editor alike (a held Esc opened and closed the options by
        // turns; a held F12 in the editor started the game and opened its options); the arrows
        // and the keys that move through a list or step a value go on repeating.
        if ((msg.lParam & (LPARAM(1) << 30)) && ActsOncePerPress(int(msg.wParam)))
            return 0;
        OnKeyDown(int(msg.wParam));
        return 0;
    case WM_KEYUP:
        OnKeyUp(int(msg.wParam));
        return 0;
    case WM_CHAR:
        OnChar(int(msg.wParam));
        return 0;
    case WM_SYSKEYDOWN:
        return OnSysKeyDown(msg);
    case WM_SYSKEYUP:
        return OnSysKeyUp(msg);
    case WM_SYSCOMMAND:
        return OnSysCommand(msg);
    case WM_ACTIVATEAPP:
        return OnActivateApp(msg);
    case WM_ACTIVATE:
        return OnActivate(msg);
    case WM_SIZE:
        return OnSize(msg);
    case WM_DROPFILES:
        return OnDropFiles(msg);
    case WM_DESTROY:
        return OnDestroy(msg);
    case WM_CLOSE:
        return OnClose(msg);
    case WM_LBUTTONDOWN:
        OnLButtonDown(x, y);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(x, y);
        return 0;
    case WM_MBUTTONDOWN:
        OnMButtonDown(x, y);
        return 0;
    case WM_MBUTTONUP:
        OnMButtonUp(x, y);
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(x, y);
        return 0;
    case WM_RBUTTONUP:
        OnRButtonUp(x, y);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(x, y);
        return 0;
    case WM_CAPTURECHANGED:
        // The pointer went elsewhere mid-drag (another program took the focus, or another window
        // the pointer): the drag ends where the pointer was last seen, as its release ends it,
        // and does not follow the pointer once it comes back without the button held.
        if (!IsGameView() && EditorDrag.mode != DRAG_NONE)
            endDrag();
        return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(msg.wParam));
        return 0;
    case WM_COMMAND:
        if (!GameModeFlag && OnEditorCommand(LOWORD(msg.wParam)))
            return 0;
        return DefWindowProc(msg);
    case WM_INITMENUPOPUP: {
        LRESULT r = DefWindowProc(msg);
        auto* popup = reinterpret_cast<platform::ui::Menu*>(msg.wParam);
        const int position = LOWORD(msg.lParam);
        if (popup && EditorMenu && EditorMenu->GetSubMenu(position) == popup)
            OnEditorInitMenuPopup(*popup, position);
        return r;
    }
    case MM_MCINOTIFY:
        // The end of the CD track: the music starts again.
        if (msg.wParam == MciNotifySuccessful) {
            LogPrintf("MCI_NOTIFY");
            CdMusic.Replay();
        }
        return DefWindowProc(msg);
    default:
        return DefWindowProc(msg);
    }
}

void CMainWindow::OnPaint()
{
    platform::RECT update;
    if (!BeginPaint(update) || update.right <= update.left || update.bottom <= update.top)
        return;
    if (StepHooks.presentFrame)
        StepHooks.presentFrame();
    else
        ShowBackBuffer();
}

void CMainWindow::OnKeyDown(int key)
{
    if (MoviePlays()) {
        // Only Esc acts while a movie plays: it skips the movie.
        if (key == VK_ESCAPE)
            SkipMovie();
        return;
    }
    int32_t code = 0;
    switch (key) {
    case VK_RETURN:
        code = 3;
        break;
    case VK_ESCAPE:
        code = 8;
        break;
    case VK_END:
        code = 4;
        break;
    case VK_HOME:
        code = 5;
        break;
    case VK_LEFT:
        code = 2;
        break;
    case VK_UP:
        code = 6;
        break;
    case VK_RIGHT:
        code = 1;
        break;
    case VK_DOWN:
        code = 7;
        break;
    default:
        break;
    }
    // A key belongs to the screen on top as it goes down: one that changed just before is noted
    // first, so that the key is not dropped with the key word of the screen before.
    NoteTopInputScreen();
    if (TextEntryActive) {
        // The text entry takes typed characters and keys in the order they came: a key does not
        // wipe out a character the field has not taken yet. Its Backspace comes as a typed
        // character; Esc, which shares that code elsewhere, has no action there.
        if (key == VK_ESCAPE)
            return;
        if (code != 0 && Input.menuKey == 0 && Input.typedAhead.empty())
            Input.menuKey = code;
        else if (code != 0)
            Input.typedAhead.push_back(char(code));
        return;
    }
    // Tab and Space move and press the keyboard's highlight of the screens that have one.
    if (key == VK_TAB)
        code = KeyHeld(VK_SHIFT) ? MENU_KEY_BACK_TAB : MENU_KEY_TAB;
    else if (key == VK_SPACE)
        code = MENU_KEY_SPACE;
    Input.menuKey = code;
    if (IsGameView()) {
        GameViewKey(key);
        return;
    }
    bool ctrl = KeyHeld(VK_CONTROL);
    bool shift = KeyHeld(VK_SHIFT);
    if (DecideEditorKey(key, ctrl) == EditorVerdict::Refuse)
        return;
    if (StartGameKey(key))
        return;

    switch (key) {
    case VK_PAUSE:
        AnimationStopFlag = !AnimationStopFlag;
        return;
    case VK_APPS:
        OpenContextMenuByKey();
        return;
    case VK_ESCAPE:
        // A drag under way ends where it stands (a rubber band selects nothing), then nothing
        // stays selected.
        if (EditorDrag.mode != DRAG_NONE)
            endDrag(false);
        ClearEditorSelection();
        RefreshTreesAfterEscape();
        return;
    case VK_DELETE:
        OnEditorCommand(ID_EDIT_DELETE, true);
        ObjectEditorKey(key, ctrl, shift);
        return;
    case VK_SPACE:
        if (CurrentViewIndex() == VIEW_MODEL && AttackPointMode) {
            TurnAttackPointRandomly();
            EditorDragGoesOnFromHere();
            return;
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (StepGridLevel(CurrentViewIndex(), key == VK_PRIOR))
            switchMode();
        ObjectEditorKey(key, ctrl, shift);
        return;
    case '1':
        SnappingMode = 1;
        return;
    case '2':
        SnappingMode = 2;
        return;
    case '3':
        SnappingMode = 0;
        return;
    default:
        break;
    }
    if (ctrl) {
        switch (key) {
        case 'A':
            OnEditorCommand(ID_EDIT_SELECT_ALL, true);
            return;
        case 'I':
            OnEditorCommand(ID_EDIT_INVERSE_SELECTION, true);
            return;
        case 'H':
            OnEditorCommand(shift ? ID_EDIT_SHOW_ALL : ID_EDIT_HIDE_SELECTION, true);
            return;
        case 'S':
            SaveCurrentWorld();
            return;
        case 'D': {
            PositionCameraDlg dialog;
            dialog.DoModal(this);
            return;
        }
        case 'B':
            OnEditorCommand(ID_VIEW_BACKFACE_CULLING, true);
            return;
        case 'G':
            OnEditorCommand(ID_VIEW_LIGHTING, true);
            return;
        case 'O':
            DX.DeviceShadowFlag = !DX.DeviceShadowFlag;
            return;
        case 'C':
            OnEditorCommand(ID_EDIT_COPY, true);
            return;
        case 'X':
            OnEditorCommand(ID_EDIT_CUT, true);
            return;
        case 'L':
            OnEditorCommand(ID_FILE_LOAD_WORLD, true);
            return;
        case 'M':
            OnEditorCommand(ID_EDIT_ADD_MACRO, true);
            return;
        case 'N':
            OnEditorCommand(ID_VIEW_SUN, true);
            return;
        case 'J':
            OnEditorCommand(ID_VIEW_LIGHTS, true);
            return;
        case 'R':
            OnEditorCommand(ID_EDIT_RECORD_CAMERA, true);
            return;
        case 'P':
            OnEditorCommand(ID_VIEW_SHADOW_MAPS, true);
            return;
        case 'T':
            OnEditorCommand(ID_VIEW_TEXTURES, true);
            return;
        default:
            break;
        }
    }
    if (ObjectEditorKey(key, ctrl, shift))
        return;
    if (GroundViewKey(key))
        return;
    if (EditSelectionByKey(key, ctrl, shift)) {
        EditorDragGoesOnFromHere();
        return;
    }
    if (ctrl)
        return;
    ViewIndex view = VIEW_COUNT;
    switch (key) {
    case VK_F1:
        view = VIEW_TOP;
        break;
    case VK_F1 + 3:
        view = VIEW_PERSPECTIVE;
        break;
    case VK_F1 + 4:
        view = VIEW_WORLD_GROUND;
        break;
    case VK_F1 + 5:
        view = VIEW_MODEL;
        break;
    case VK_F1 + 6:
        view = VIEW_MODEL_GROUND;
        break;
    case VK_F1 + 7:
        view = VIEW_OBJECT_EDITOR;
        break;
    default:
        break;
    }
    // The view stays while the attack-point dialog is open.
    if (view != VIEW_COUNT && !AttackPointDialogOpen()) {
        if (EditorDrag.mode != DRAG_NONE)
            endDrag(false);
        SelectView(view);
        if (view == VIEW_MODEL || view == VIEW_MODEL_GROUND)
            OpenEditedObjectsModel();
        switchMode();
    }
}

void CMainWindow::OnKeyUp(int key)
{
    if (key == VK_SPACE && IsGameView())
        SetGameCameraMode(0);
}

void CMainWindow::OnChar(int character)
{
    // Typed characters (Windows-1252 bytes) reach the menu key word only through
    // the in-game text entry, and never over a key not yet taken: those wait their turn.
    if (!TextEntryActive)
        return;
    if (character < 32 && character != 8)
        return;
    if (Input.menuKey == 0 && Input.typedAhead.empty())
        Input.menuKey = character & 0xFF;
    else
        Input.typedAhead.push_back(char(character & 0xFF));
}

LRESULT CMainWindow::OnSysKeyDown(const Message& msg)
{
    if (MoviePlays())
        return 0;
    // A held Alt+F4 asks once whether to quit: the system's repeats of it do not ask again.
    if (IsGameView())
        return (msg.lParam & (LPARAM(1) << 30)) ? 0 : DefWindowProc(msg);
    // Alt+F4 closes the editor's window as its close box does: a designer without a mouse
    // leaves the editor so.
    if (msg.wParam == WPARAM(VK_F4) && (uintptr_t(msg.lParam) & (1u << 29)))
        return DefWindowProc(msg);
    if (msg.wParam == WPARAM(VK_F10) && KeyHeld(VK_SHIFT)) {
        if (!(msg.lParam & (LPARAM(1) << 30)) && DecideEditorKey(VK_APPS, false) == EditorVerdict::Act)
            OpenContextMenuByKey();
        return 0;
    }
    // In editor views the other system keys but F10 do nothing; a held F10 asks once.
    if (msg.wParam == WPARAM(VK_F10) && !(msg.lParam & (LPARAM(1) << 30))) {
        int32_t number = PlanningBurglaryNumber;
        if (!AskStartPlanningMode(number))
            return 0;
        // A number no burglary target has would plan nothing: no loot, no need, no report.
        if (!WorldRoot || !HasBurglaryTarget(WorldRoot, number)) {
            MessageBoxWarning(("There is no burglary " + std::to_string(number) +
                               " in this world: no object's task list has a BurglaryTarget task of "
                               "that number. Planning was not started.")
                                  .c_str());
            return 0;
        }
        // A plan without a hero records nothing: the designer of a new world is told how to get one.
        if (!FirstCharacter(WorldRoot->FirstObject(), true)) {
            MessageBoxWarning((std::string("The world has no hero: no character in it has the \"Hero\" task. "
                                           "Planning was not started.\n\n") +
                               HowToAddAHero())
                                  .c_str());
            return 0;
        }
        // Positions the designer never set leave car and hero both at the origin: the hero would
        // stand fast under the car, and nothing could be planned.
        if (const std::string why = GangStartUnderTheCar(WorldRoot, number, HeroCarDefinition());
            !why.empty()) {
            MessageBoxWarning(why.c_str());
            return 0;
        }
        if (const std::string why = NoLootToBeHad(WorldRoot, number); !why.empty()) {
            MessageBoxWarning(why.c_str());
            return 0;
        }
        StartPlanningMode(number);
    }
    return 0;
}

LRESULT CMainWindow::OnSysKeyUp(const Message& msg)
{
    bool alt = (uintptr_t(msg.lParam) & (1u << 29)) != 0;
    if (msg.wParam == WPARAM(VK_RETURN) && alt && !MoviePlays()) {
        WindowedFlag = WindowedFlag ? 0 : 1;
        LogPrintf("Switching to %s", WindowedFlag ? "window-mode" : "fullscreen-mode");
        InitDirectX();
    }
    return DefWindowProc(msg);
}

LRESULT CMainWindow::OnSysCommand(const Message& msg)
{
    WPARAM cmd = msg.wParam & 0xFFF0;
    if (AppActiveFlag && (cmd == SC_SCREENSAVE || cmd == SC_MONITORPOWER))
        return 0;
    return DefWindowProc(msg);
}

LRESULT CMainWindow::OnActivateApp(const Message& msg)
{
    bool active = msg.wParam != 0;
    AppActiveFlag = active ? 1 : 0;
    GameClock.appPaused = active ? 0 : 1;
    // The screen saver stays off while the program is the active one.
    AllowScreenSaver(!active);
    LogPrintf("APPLICATION %s", active ? "ACTIVATED" : "DEACTIVATED");
    if (!active) {
        StopMovie();
        // A button let go while another program has the focus is never heard of: the game's
        // held presses end as the focus goes, the action bubble with its order too, and no
        // button counts as held when the focus comes back.
        CutInputPresses();
    }
    if (StepHooks.pauseSounds)
        StepHooks.pauseSounds(!active);
    if (active)
        ResumeMovie();
    LRESULT r = DefWindowProc(msg);
    // The cursor's state is refreshed at once, where the pointer stands: a move to the corner
    // would throw whatever follows the pointer there (the tutorial's frame dragged by its bar).
    if (active) {
        platform::POINT p{Input.cursorX, Input.cursorY};
        if (platform::GetCursorPos(p) && ScreenToClient(p)) {
            p.x = std::clamp(int(p.x), 0, std::max(RenderWidth() - 1, 0));
            p.y = std::clamp(int(p.y), 0, std::max(RenderHeight() - 1, 0));
        } else {
            p = platform::POINT{Input.cursorX, Input.cursorY};
        }
        PostMessage(WM_MOUSEMOVE, 0, LPARAM(MAKELONG(int(p.x), int(p.y))));
    }
    return r;
}

LRESULT CMainWindow::OnActivate(const Message& msg)
{
    GameClock.appPaused = HIWORD(msg.wParam) ? 1 : 0;
    return DefWindowProc(msg);
}

LRESULT CMainWindow::OnSize(const Message& msg)
{
    LRESULT r = DefWindowProc(msg);
    if (msg.wParam == SIZE_MINIMIZED) {
        GameClock.appPaused = 1;
        return r;
    }
    if (!DeviceReady() || !WindowedFlag || MoviePlays())
        return r;
    platform::RECT client;
    if (!GetClientRect(client) || client.right < 1 || client.bottom < 1)
        return r;
    // The editor's windows and dialogs are drawn in the main window: one the smaller window would
    // cut comes inside it (its buttons lay out of reach), a tool window as when it is shown, any
    // other below the menu bar.
    if (!GameModeFlag)
        KeepToolWindowsInside();
    for (platform::ui::Dialog* dialog : platform::ui::Dialogs()) {
        if (!dialog->IsWindowVisible() || dialog->Popup())
            continue;
        const platform::RECT r = dialog->GetWindowRect();
        const int x = std::clamp(int(r.left), 0, std::max(int(client.right - (r.right - r.left)), 0));
        const int top = platform::ui::MenuBarHeight();
        const int y = std::clamp(int(r.top), top, std::max(int(client.bottom - (r.bottom - r.top)), top));
        if (x != r.left || y != r.top)
            dialog->SetWindowPos(x, y, 0, 0, platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER);
    }
    // The device is made again only when the render size really changed.
    if (client.right == DX.screenWidth && client.bottom == DX.screenHeight)
        return r;
    Settings.mainWndW = client.right;
    Settings.mainWndH = client.bottom;
    if (InitDirectX())
        GameFrame();
    return r;
}

LRESULT CMainWindow::OnDropFiles(const Message& msg)
{
    if (msg.files.empty())
        return 0;
    const std::string name = msg.files.front();
    LogPrintf("Dropped file '%s'", name.c_str());
    if (DecideWorldReplace(("The dropped file '" + name + "'").c_str()) == EditorVerdict::Refuse)
        return 0;
    if (GetApp())
        GetApp()->BeginWaitCursor();
    bool taken = false;
    bool world = false;
    if (DroppedFileHooks.loadWorld && DroppedFileHooks.loadWorld(name.c_str())) {
        world = true;
        taken = true;
        SelectView(VIEW_PERSPECTIVE);
        switchMode();
    } else if (LastLoadWasWorldFile) {
        // A world file, refused or read in part: never taken for a model or a texture. What
        // was read in part is shown (the game keeps none of it); the game that ran on the world
        // before has ended, and its view with it.
        taken = world = LastLoadChangedWorld;
        if (taken) {
            SelectView(VIEW_PERSPECTIVE);
            switchMode();
        }
    } else if (DroppedFileHooks.importModel && DroppedFileHooks.importModel(name.c_str())) {
        taken = true;
    } else if (DroppedFileHooks.loadTexture && DroppedFileHooks.loadTexture(name.c_str())) {
        taken = true;
    } else if (!GameModeFlag && !LastLoadCannotOpen) {
        // Neither a world, a model nor a picture (an empty file, one of another kind): the log
        // has each reader's reason; the designer learns that nothing was taken.
        MessageBoxWarning(("The file could not be opened: it is neither a world, a model nor a picture the "
                           "editor reads.\n\n" +
                           name + "\n\nThe log says why each refused it.")
                              .c_str());
    }
    if (taken && DroppedFileHooks.refreshEditor)
        DroppedFileHooks.refreshEditor();
    if (taken && world && !GameModeFlag)
        BringWorldViewsToWorld();
    if (GetApp())
        GetApp()->EndWaitCursor();
    return 0;
}

LRESULT CMainWindow::OnDestroy(const Message& msg)
{
    // Where the frame loop last saw the window is where it opens next time.
    if (WindowedFlag) {
        Settings.mainWndX = DX.windowX;
        Settings.mainWndY = DX.windowY;
    }
    WriteSettings();
    return DefWindowProc(msg);
}

LRESULT CMainWindow::OnClose(const Message& msg)
{
    if (IsGameView()) {
        // The in-game message box asks; the game step quits when it is confirmed. A question
        // already up stays as it is.
        if (!(MessageMenuOpen && MessagePurpose == 0))
            OpenQuitQuestion();
        return 0;
    }
    // Work not saved is not lost by a close without a word.
    if (!MayLeaveEditedWorld())
        return 0;
    return DefWindowProc(msg);
}

void CMainWindow::beginDrag(int32_t mode, int x, int y)
{
    EditorDrag.mode = mode;
    EditorDrag.startX = x;
    EditorDrag.startY = y;
    EditorDrag.zoom = CurrentView->zoom;
    EditorDrag.yaw = CurrentView->yaw;
    EditorDrag.pitch = CurrentView->pitch;
    std::copy(CurrentView->target, CurrentView->target + 3, EditorDrag.target);
    EditorDrag.delay = 3;
    EditorDragBegan();
    SetCapture();
}

namespace {

// The buttons that hold each drag: the release of one of them ends it.
bool LeftHolds(int32_t mode)
{
    return mode != DRAG_ROTATE_SELECTION && mode != DRAG_TURN_ATTACK_POINT && mode != DRAG_PAN;
}

bool MiddleHolds(int32_t mode)
{
    return mode == DRAG_ROTATE_SELECTION || mode == DRAG_TURN_ATTACK_POINT || mode == DRAG_PAN ||
           mode == DRAG_ZOOM;
}

constexpr float kMinOrthoZoom = 0.1f;
// How far apart, in pixels, a click's press and release may lie without being a drag.
constexpr int kDragJitter = 4;

// An editor view's zoom after the wheel or the zoom drag moved it from `before`. An orthographic
// view shows 2 x zoom across: at zero or below it would turn over. A perspective view's eye stays
// between twice the near plane's distance from its target and nine tenths of the far plane's:
// nearer, what it looks at is cut away by the near plane (the picture went black some forty
// notches in, and a few hundred more put the eye onto the target, where no view is made);
// farther, the target and all around it lie beyond what is drawn (black some twenty notches out
// from the start). A view the bound does not hold (another range chosen since) is not pushed
// away from it.
void BoundZoom(CCameraView& v, float before)
{
    if (v.orthographic) {
        v.zoom = std::max(v.zoom, std::min(kMinOrthoZoom, before));
        return;
    }
    const bool fogged = FogInView(false);
    const float nearPlane = fogged ? 0.1f : EditorNearPlane;
    const float farPlane = fogged ? FogEndInUse() : EditorFarPlane;
    float nearest = 2.0f * nearPlane, farthest = 0.9f * farPlane;
    if (!(nearest > 0.0f && nearest < farthest))
        nearest = farthest = 0.5f * (nearPlane + farPlane);
    if (!(nearest > 0.0f))
        return;
    v.zoom = std::clamp(v.zoom, std::min(ZoomForDistance(nearest), before),
                        std::max(ZoomForDistance(farthest), before));
}

// The wheel zoomed the view under a drag: the drag goes on from where the pointer and what it
// drags stand now, at the new scale, so that what it holds does not jump.
void GoOnDragFromHere()
{
    CCameraView& v = *CurrentView;
    switch (EditorDrag.mode) {
    case DRAG_MOVE_SELECTION:
    case DRAG_ROTATE_SELECTION:
        BeginSelectionDrag();
        break;
    case DRAG_MOVE_ATTACK_POINT:
    case DRAG_TURN_ATTACK_POINT:
        BeginAttackPointDrag();
        break;
    case DRAG_PAN:
        std::copy(v.target, v.target + 3, EditorDrag.target);
        break;
    case DRAG_ZOOM:
        break;
    default:
        return;
    }
    EditorDrag.zoom = v.zoom;
    EditorDrag.startX = Input.cursorX;
    EditorDrag.startY = Input.cursorY;
}

} // namespace

void CMainWindow::goOnDragFromHere()
{
    GoOnDragFromHere();
}

void CMainWindow::endDrag(bool bandSelects)
{
    switch (EditorDrag.mode) {
    case DRAG_RUBBER_BAND:
        if (!bandSelects)
            break;
        SelectInRect(EditorDrag.startX, EditorDrag.startY, EditorDrag.bandX, EditorDrag.bandY);
        if (WorldTreeDialog)
            WorldTreeDialog->Redraw();
        break;
    case DRAG_MOVE_SELECTION:
    case DRAG_ROTATE_SELECTION:
    case DRAG_MOVE_POINT:
        EndSelectionDrag();
        break;
    case DRAG_MOVE_MODEL_NODE:
        EndModelNodeDrag();
        // The placed models of the moved node take up other room now.
        RecomputeWorldBounds();
        break;
    default:
        break;
    }
    EditorDrag.mode = DRAG_NONE;
}

void CMainWindow::OnLButtonDown(int x, int y)
{
    Input.cursorX = x;
    Input.cursorY = y;
    if (!IsGameView()) {
        // A drag the middle button holds ends as its release would: the left press begins its own.
        if (EditorDrag.mode != DRAG_NONE)
            endDrag();
        if (KeyHeld(VK_MENU))
            beginDrag(KeyHeld(VK_MBUTTON) ? DRAG_ZOOM : DRAG_ORBIT, x, y);
        else if (CurrentViewIndex() == VIEW_MODEL_GROUND)
            EditShapeAt(x, y);
        else if (WorldViewWithSelectionEdits())
            EditorLeftDown(x, y);
        else if (CurrentViewIndex() == VIEW_MODEL && AttackPointMode && BeginAttackPointDrag())
            beginDrag(DRAG_MOVE_ATTACK_POINT, x, y);
        else if (CurrentViewIndex() == VIEW_MODEL && AttackPointMode && KeyHeld(VK_CONTROL) &&
                 BeginModelNodeDrag(x, y))
            beginDrag(DRAG_MOVE_MODEL_NODE, x, y);
        return;
    }
    if (MoviePlays() || GameCameraMode == 1)
        return;
    BeginInputPress(BUTTON_LEFT);
    Input.leftButton = 1;
    Input.inputFrame = GameStepFrame;
    Input.leftPressFrame = GameStepFrame;
    // A press begins with no slice of the action bubble under the pointer: a release before its
    // bubble opens (a click on a question over an object) chooses no action, not the last one.
    ActionBubble.hovered = -1;
    SetCapture();
    if (Input.mouseLock)
        return;
    // The tutorial's page and emblem take their clicks; the game makes no order of them.
    if (Tutorial.TakeClick(x, y))
        return;
    // A press on a screen that covers the street (one opened since the last frame too) is the
    // screen's.
    if (OverInterfaceRect(x, y) || Input.press[BUTTON_LEFT].screen != INPUT_STREET)
        return;
    if (PickQuestionAt(x, y) || RemoveTextBubblesAt(x, y))
        return;
    if (GamePhase == PHASE_PLANNING && (RecordState != RECORD_RECORD || GameClock.gameSpeed == 0))
        return;
    if (GamePhase != PHASE_PLANNING && ViewDragFlag)
        return;
    if (!CurrentCharacter || ListMenuOpen || GameLoadListOpen || GameSaveListOpen || PlanLoadListOpen ||
        PlanSaveListOpen || TransitionWord == 2)
        return;
    // Over the ground the order carries the pick ray, which the walking tasks meet with the ground;
    // it goes through the clicked pixel of the view drawn last.
    UpdateCursorRay(x, y);
    CActionEntry order;
    order.source = CurrentCharacter;
    if (PickedObject && PickedObject != CurrentCharacter) {
        order.action = 9;
        order.target = PickedObject;
    } else {
        order.action = 8;
        order.position[0] = CursorRay.direction.x;
        order.position[1] = CursorRay.direction.y;
        order.position[2] = CursorRay.direction.z;
        order.rayOrigin[0] = CursorRay.origin.x;
        order.rayOrigin[1] = CursorRay.origin.y;
        order.rayOrigin[2] = CursorRay.origin.z;
    }
    PushRequest(order);
}

void CMainWindow::OnLButtonUp(int x, int y)
{
    Input.cursorX = x;
    Input.cursorY = y;
    if (!IsGameView()) {
        // A turn the middle button holds goes on until the middle comes up. A drag whose hold
        // changed since the last move ends as such (a band then selects nothing).
        if (LeftHolds(EditorDrag.mode) && EditorDragHolds()) {
            dragToRelease(x, y);
            endDrag();
        }
        if (EditorDrag.mode == DRAG_NONE)
            ReleaseCapture();
        return;
    }
    if (Input.inputFrame == GameStepFrame) {
        Input.leftClick = 1;
        // Released in the frame of its press: the game step sees it held once more.
        Input.leftReleaseDeferred = 1;
    } else {
        // A double click stays for this frame's step, which clears it: its second press may come
        // up in the frame after its first, and the first one's frame is not this one.
        Input.leftClick = 0;
        Input.leftButton = 0;
    }
    if (!Input.rightButton && !Input.middleButton)
        ReleaseCapture();
    // A press made on a screen that has closed since, or cut by one that opened, orders nothing.
    if (TutorialBrowserOpen || OverInterfaceRect(x, y) || !PickedObject ||
        !InputPressActsOn(BUTTON_LEFT, INPUT_STREET))
        return;
    CObjectNode* item = ActiveItem;
    int32_t code = -1;
    if (item) {
        // The item in hand decides the action, and the hand is empty afterwards.
        code = ItemActionCode(item);
        ActiveItem = nullptr;
        Input.leftButton = 0;
    } else {
        // The action the bubble over the held object offers under the cursor.
        code = ActionBubble.hovered;
        if (SoundManager)
            SoundManager->play("MENUCLICK", nullptr, 0, 0, 0, 5.0f, 1.0f, 1.0f, 1);
    }
    if (code == -1 || !CurrentCharacter)
        return;
    // The character walks to the object and acts there: an action on its own would reach the
    // object wherever the character stands. The press's walk order on the same object joins it.
    auto action = std::make_shared<CActionEntry>();
    action->init(code, PickedObject, item);
    action->source = CurrentCharacter;
    CActionEntry order;
    order.action = 9;
    order.source = CurrentCharacter;
    order.target = PickedObject;
    order.followUp = action;
    PushRequest(order);
}

void CMainWindow::OnRButtonDown(int x, int y)
{
    Input.cursorX = x;
    Input.cursorY = y;
    if (!IsGameView()) {
        if (WorldViewWithSelectionEdits())
            OpenWorldContextMenu(x, y);
        else if (CurrentViewIndex() == VIEW_MODEL)
            OpenMeshContextMenu(x, y);
        return;
    }
    BeginInputPress(BUTTON_RIGHT);
    Input.rightButton = 1;
    Input.inputFrame = GameStepFrame;
    Input.rightPressFrame = GameStepFrame;
    SetCapture();
}

void CMainWindow::OpenContextMenuByKey()
{
    if (IsGameView())
        return;
    int x = Input.cursorX, y = Input.cursorY;
    platform::RECT client{};
    if (GetClientRect(client) && (x < 0 || y < 0 || x >= client.right || y >= client.bottom)) {
        x = client.right / 2;
        y = client.bottom / 2;
    }
    if (WorldViewWithSelectionEdits())
        OpenWorldContextMenu(x, y);
    else if (CurrentViewIndex() == VIEW_MODEL)
        OpenMeshContextMenu(x, y);
}

void CMainWindow::OnRButtonUp(int x, int y)
{
    Input.cursorX = x;
    Input.cursorY = y;
    if (!IsGameView())
        return;
    if (Input.inputFrame == GameStepFrame) {
        Input.rightClick = 1;
        Input.rightReleaseDeferred = 1;
    } else {
        Input.rightClick = 0;
        Input.rightButton = 0;
    }
    if (!Input.leftButton && !Input.middleButton)
        ReleaseCapture();
}

void CMainWindow::OnMButtonDown(int x, int y)
{
    if (!IsGameView()) {
        // Over a rubber band the middle does nothing: the band goes on to its release. Another
        // drag the left holds ends as its release would, and the middle begins its own.
        if (EditorDrag.mode == DRAG_RUBBER_BAND)
            return;
        if (EditorDrag.mode != DRAG_NONE)
            endDrag();
        if (KeyHeld(VK_MENU))
            beginDrag(KeyHeld(VK_LBUTTON) ? DRAG_ZOOM : DRAG_PAN, x, y);
        else if (WorldViewWithSelectionEdits() && BeginSelectionDrag())
            beginDrag(DRAG_ROTATE_SELECTION, x, y);
        else if (CurrentViewIndex() == VIEW_MODEL && AttackPointMode && BeginAttackPointDrag())
            beginDrag(DRAG_TURN_ATTACK_POINT, x, y);
        return;
    }
    if (MoviePlays() || Input.mouseLock)
        return;
    BeginInputPress(BUTTON_MIDDLE);
    Input.middleButton = 1;
    SetCapture();
    if (FirstPersonAllowed())
        SetGameCameraMode(1);
}

void CMainWindow::OnMButtonUp(int x, int y)
{
    if (!IsGameView()) {
        // A move the left button took over goes on until the left comes up.
        if (MiddleHolds(EditorDrag.mode)) {
            if (EditorDragHolds())
                dragToRelease(x, y);
            endDrag();
        }
        if (EditorDrag.mode == DRAG_NONE)
            ReleaseCapture();
        return;
    }
    Input.middleButton = 0;
    if (!Input.leftButton && !Input.rightButton)
        ReleaseCapture();
    SetGameCameraMode(0);
}

void CMainWindow::OnLButtonDblClk(int x, int y)
{
    if (IsGameView()) {
        // The second press of a double click whose first began under another screen is none.
        Input.doubleClick = InputPressActsOn(BUTTON_LEFT, NoteTopInputScreen()) ? 1 : 0;
        return;
    }
    if (EditorDrag.mode != DRAG_NONE)
        endDrag();
    // Model View shows no world: the pick is a node of the open model.
    if (CurrentViewIndex() == VIEW_MODEL) {
        PickModelNodeAt(x, y);
        return;
    }
    CWorldObject* hit = SelectAtCursor(x, y, KeyHeld(VK_CONTROL) || KeyHeld(VK_MENU));
    if (hit && hit->objectKind == CWorldObject::KIND_OBJECT)
        BindSelectionToObjectProperties(hit);
    if (WorldTreeDialog)
        WorldTreeDialog->Redraw();
}

void CMainWindow::EditorLeftDown(int x, int y)
{
    if (EditorDraggedPoint) {
        if (EditorPointSkip)
            EditorPointSkip = false;
        else
            beginDrag(DRAG_MOVE_POINT, x, y);
        return;
    }
    if (PlaceNewObject())
        return;
    if (!PasteBufferEmpty()) {
        // On the ground where the click lands, as a placed model stands.
        if (CWorldObject* first = PasteAt(LevelPointInView(*CurrentView, float(x), float(y), RenderWidth(),
                                                           RenderHeight(), GridLevels[1]))) {
            RefillWorldTree();
            BindSelectionToObjectProperties(first);
        }
        return;
    }
    const bool ctrl = KeyHeld(VK_CONTROL), modifier = ctrl || KeyHeld(VK_SHIFT);
    if (!modifier && BeginSelectionDrag()) {
        beginDrag(DRAG_MOVE_SELECTION, x, y);
        return;
    }
    if (!ctrl)
        if (CWorldObject* first = FirstWorldObject())
            WorldWalk::ClearSelection(first);
    beginDrag(DRAG_RUBBER_BAND, x, y);
    EditorDrag.bandX = x;
    EditorDrag.bandY = y;
}

void CMainWindow::OnMouseMove(int x, int y)
{
    if (Input.mouseMoveHandled)
        return;
    Input.mouseMoveHandled = 1;
    Input.cursorX = x;
    Input.cursorY = y;
    if (IsGameView())
        return;
    if (EditorDrag.mode == DRAG_NONE && WorldViewWithSelectionEdits())
        SnapSelection(
            LevelPointInView(*CurrentView, float(x), float(y), RenderWidth(), RenderHeight(), GridLevels[1]));
    if (EditorDrag.mode == DRAG_NONE || GetCapture() != this)
        return;
    if (!EditorDragHolds())
        return;
    if (EditorDrag.delay > 1) {
        --EditorDrag.delay;
        return;
    }
    dragTo(x, y);
}

void CMainWindow::dragToRelease(int x, int y)
{
    // A quick drag's moves may all fall within the first ones a drag holds back: what it drags
    // still goes where the pointer is let go (a click's jitter moves nothing).
    if (EditorDrag.mode != DRAG_NONE &&
        (std::abs(x - EditorDrag.startX) > kDragJitter || std::abs(y - EditorDrag.startY) > kDragJitter))
        dragTo(x, y);
}

void CMainWindow::dragTo(int x, int y)
{
    const float dx = float(x - EditorDrag.startX), dy = float(y - EditorDrag.startY);
    CCameraView& v = *CurrentView;
    switch (EditorDrag.mode) {
    case DRAG_ORBIT:
        v.yaw = EditorDrag.yaw - 0.01f * dx;
        v.pitch = std::clamp(EditorDrag.pitch - 0.01f * dy, -MaxEditorPitch, MaxEditorPitch);
        break;
    case DRAG_ZOOM:
        v.zoom = EditorDrag.zoom + 0.02f * dy;
        BoundZoom(v, EditorDrag.zoom);
        break;
    case DRAG_PAN: {
        // Moves the target in the view plane so the point under the cursor stays there.
        const int32_t w = DX.screenWidth > 0 ? DX.screenWidth : 640;
        const int32_t h = DX.screenHeight > 0 ? DX.screenHeight : 480;
        CCameraView start = v;
        start.zoom = EditorDrag.zoom;
        const float sx = dx * (640.0f / float(w)) * EyeDistance(start) / 640.0f;
        const float sy = dy * (480.0f / float(h)) * EyeDistance(start) / 480.0f;
        const float right[3] = {-std::cos(v.yaw), 0.0f, std::sin(v.yaw)};
        const float up[3] = {-std::sin(v.pitch) * std::sin(v.yaw), std::cos(v.pitch),
                             -std::sin(v.pitch) * std::cos(v.yaw)};
        for (int i = 0; i < 3; ++i)
            v.target[i] = EditorDrag.target[i] - right[i] * sx + up[i] * sy;
        break;
    }
    case DRAG_MOVE_SELECTION:
        // Over the ground in the views that look down, so that nothing sinks into it.
        MoveSelectionBy(DragOffsetInView(v, float(EditorDrag.startX), float(EditorDrag.startY), float(x),
                                         float(y), RenderWidth(), RenderHeight(), GridLevels[1]));
        return;
    case DRAG_ROTATE_SELECTION:
        TurnSelectionBy(0.01f * dx);
        return;
    case DRAG_MOVE_ATTACK_POINT:
        MoveAttackPointBy(CursorOffsetInView(v, dx, dy, RenderWidth(), RenderHeight()));
        return;
    case DRAG_MOVE_MODEL_NODE:
        MoveModelNodeBy(CursorOffsetInView(v, dx, dy, RenderWidth(), RenderHeight()));
        return;
    case DRAG_TURN_ATTACK_POINT:
        TurnAttackPointBy(0.01f * dx);
        return;
    case DRAG_MOVE_POINT:
        MovePointTo(DraggedPointAt(x, y));
        SnapDraggedNode();
        return;
    case DRAG_RUBBER_BAND:
        EditorDrag.bandX = std::clamp(x, 0, RenderWidth() - 1);
        EditorDrag.bandY = std::clamp(y, 0, RenderHeight() - 1);
        return;
    default:
        break;
    }
    if (v.orthographic)
        switchMode();
}

void CMainWindow::OnMouseWheel(int delta)
{
    if (MoviePlays())
        return;
    // Over a screen (the options, the inventory list, the map, the bar) the wheel leaves the
    // street's camera alone, the hidden one behind a screen too.
    const bool toStreet = !IsGameView() || PointerOnStreet();
    // A drag or a held press goes on through the wheel: the button that holds it ends it.
    if (!Input.mouseLock && toStreet) {
        const float before = CurrentView->zoom;
        CurrentView->zoom -= 0.004f * float(delta);
        if (!IsGameView()) {
            BoundZoom(*CurrentView, before);
            if (EditorDragHolds())
                GoOnDragFromHere();
        }
    }
    if (toStreet && !Input.interfaceMouse)
        Input.wheel = -delta;
    if (IsGameView()) {
        Input.middleButton = 0;
        if (!Input.leftButton && !Input.rightButton)
            ReleaseCapture();
        SetGameCameraMode(0);
    } else if (CurrentView->orthographic) {
        switchMode();
    }
}
