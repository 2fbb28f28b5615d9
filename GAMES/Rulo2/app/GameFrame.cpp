#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/InsetView.h"
#include "GAMES/Rulo2/app/Picking.h"
#include "GAMES/Rulo2/app/ScreenResults.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ModelTreeDlg.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/navigation/CCar.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "platform/ui/Ui.h"

#include <chrono>
#include <cstring>
#include <optional>

namespace {

using StepClock = std::chrono::steady_clock;

double MsSince(StepClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(StepClock::now() - start).count();
}

// The editor views in which the world is edited with the mouse.
bool EditsWorld()
{
    return !IsGameView() && CurrentView->worldView && CurrentViewIndex() != VIEW_WORLD_GROUND;
}

const char* EditorViewName()
{
    static const char* const names[VIEW_COUNT] = {nullptr,        "FRONT", "SIDE",   "TOP",          "PERS",
                                                  "WORLD-GROUND", "MODEL", "GROUND", "OBJECT EDITOR"};
    return names[CurrentViewIndex()];
}

// The counts of the model in the Model and Model Ground Views: the node picked in the model tree
// with what lies below it, or the whole model with its texture memory.
void ModelStatistics(SStatisticsInput& input)
{
    CRootNode* model = ModelTreeDlg::Model();
    // Without an open model, the edited object's action (or its first) shows its model.
    if (!model && CurrentObject) {
        const CObjectState* state = CurrentState ? CurrentState : CurrentObject->firstState;
        model = state ? state->GetModelRoot() : nullptr;
    }
    CModelNode* shape = nullptr;
    CModelNode* node = ModelTreeDialog ? ModelTreeDialog->Selected(&shape) : nullptr;
    if (node == model)
        node = nullptr;
    input.modelView = 1;
    if (node) {
        // A frame shown merged with its mesh holds that mesh below it.
        input.nodeSelected = 1;
        CountModelStatistics(node, input.modelTriangles, input.modelVertices);
        return;
    }
    CountModelStatistics(model, input.modelTriangles, input.modelVertices);
    input.modelTextureMemory = ModelTextureMemory(model, GameClock.gameClock);
}

// The Object Editor's panel: the edited action of the object with its values.
const SStatisticsInput::StatePanel* ObjectStatePanel()
{
    if (!CurrentObject || !CurrentState)
        return nullptr;
    static SStatisticsInput::StatePanel panel;
    const CObjectState& s = *CurrentState;
    const CRootNode* model = s.GetModelRoot();
    panel.object = CurrentObject->GetName() ? CurrentObject->GetName() : "";
    panel.state = s.GetName() ? s.GetName() : "";
    panel.start = s.animStart;
    panel.startLength = model ? model->animationStart : 0.0f;
    panel.end = s.animEnd;
    panel.endLength = model ? model->animationEnd : 0.0f;
    panel.speed = s.animSpeed;
    panel.event = s.value < 0.0f ? -1.0f : s.value;
    panel.sounds.clear();
    for (const SStateAttachment& a : s.attachments) {
        float at;
        std::memcpy(&at, &a.value, sizeof at);
        panel.sounds.emplace_back(a.name, at);
    }
    panel.field = AppActiveFlag ? ObjectEditorField : -1;
    return &panel;
}

SStatisticsInput ShellStatistics()
{
    SStatisticsInput input;
    input.statisticsOn = StatisticsFlag;
    // In the game view the HUD is the menu that takes the input.
    input.hudIsCurrent = CurrentViewIndex() == VIEW_GAME ? 1 : 0;
    input.frameRate = GameClock.frameRate;
    input.gameClock = GameClock.gameClock;
    input.gameSpeed = GameClock.gameSpeed;
    input.gamePhase = GamePhase;
    input.recordState = RecordState;
    input.viewName = EditorViewName();
    input.top = platform::ui::MenuBarHeight();
    if (!IsGameView()) {
        const int32_t view = CurrentViewIndex();
        input.worldView = CurrentView->worldView && view != VIEW_WORLD_GROUND ? 1 : 0;
        if (view == VIEW_MODEL || view == VIEW_MODEL_GROUND)
            ModelStatistics(input);
        if (view == VIEW_OBJECT_EDITOR)
            input.statePanel = ObjectStatePanel();
    }
    if (EditorDrag.mode == DRAG_RUBBER_BAND) {
        input.rubberBand = 1;
        input.bandStart[0] = EditorDrag.startX;
        input.bandStart[1] = EditorDrag.startY;
        input.bandEnd[0] = EditorDrag.bandX;
        input.bandEnd[1] = EditorDrag.bandY;
    }
    // The current character's position, while the HUD is current.
    static float position[3];
    if (const CWorldObject* character = input.hudIsCurrent ? HudReferenceCharacter() : nullptr) {
        position[0] = character->position.x;
        position[1] = character->position.y;
        position[2] = character->position.z;
        input.heroPosition = position;
    }
    return input;
}

void Call(void (*hook)())
{
    if (hook)
        hook();
}

bool FramePresent()
{
    if (StepHooks.presentFrame)
        return StepHooks.presentFrame();
    if (!DX.primary || !DX.backSurface)
        return false;
    if (WindowedFlag)
        return DX.primary->Blt(nullptr, DX.backSurface, nullptr, DDBLT_WAIT, nullptr) == DD_OK;
    return DX.primary->Flip(nullptr, DDFLIP_WAIT) == DD_OK;
}

bool ComputeModalScreenOpen()
{
    if (GamePhase == PHASE_PLANNING && InterfaceMode == 1)
        return true;
    if (InterfaceMode == 0)
        return true;
    return StepHooks.interfaceModal && StepHooks.interfaceModal();
}

// The frame's visibility; the frame that renders the inset looks at its object from inside the
// object's own house and floor (the hero's house rules would leave out the inside of another
// house, where a safe stands), and the hero's are back for the picking and the next frame.
void CollectInsetOrFrameVisibility(const SWorldFrame& frame, const CWorldObject* shown)
{
    CWorldObject* const house = CurrentHouse;
    CWorldObject* const locationFloor = CurrentLocationFloor;
    const int32_t floor = CurrentFloor;
    const uint32_t mask = FloorMask;
    const uint8_t stairs = HideStairs;
    if (shown)
        UpdateHouseState(shown);
    CollectFrameVisibility(frame);
    CurrentHouse = house;
    CurrentLocationFloor = locationFloor;
    CurrentFloor = floor;
    FloorMask = mask;
    HideStairs = stairs;
}

} // namespace

// The current view's pose (the game view's own while there is no hero to follow).
SWorldFrame ShellWorldFrame(bool gameView)
{
    SWorldFrame frame;
    frame.gameView = gameView;
    const CCameraView& v = gameView ? CameraViews[VIEW_GAME] : *CurrentView;
    frame.posed = true;
    frame.target = CVector(v.target[0], v.target[1], v.target[2]);
    frame.eye = ViewEye(v);
    frame.camera.frameTime = int32_t(GameClock.frameTime);
    frame.camera.mouseDX = Input.mouseDX;
    frame.camera.mouseDY = Input.mouseDY;
    // Only presses begun on the street turn or zoom its camera.
    frame.camera.leftButton = InputHeldOn(BUTTON_LEFT, INPUT_STREET) ? 1 : 0;
    frame.camera.rightButton = InputHeldOn(BUTTON_RIGHT, INPUT_STREET) ? 1 : 0;
    frame.camera.zoomAccumulator = &Input.wheel;
    frame.clock = GameClock.gameClock;
    frame.gameSpeed = GameClock.gameSpeed;
    frame.burglaryFlag = BurglaryFlag;
    if (gameView) {
        // The camera follows the hero, looking at the focus the game flow set.
        frame.camera.hero = Hero;
        frame.camera.focus = GameCamera.focusObject ? GameCamera.focusObject : Hero;
        // The camera step turns the cursor into the ray that the object pass picks along.
        frame.camera.cursorX = Input.cursorX;
        frame.camera.cursorY = Input.cursorY;
    } else {
        frame.editRoots = EditsWorld();
        frame.modelView = !CurrentView->worldView;
        frame.lightObjects = LightObjectsFlag != 0;
        frame.connectionFilter = ConnectionIndex;
    }
    return frame;
}

bool GameFrame()
{
    ++GameStepFrame;
    // A screen that opened or closed since the last frame cuts the presses made before it.
    NoteTopInputScreen();
    if (!DX.initialised || !DX.device)
        return false;
    IDirect3DDevice7* device = DX.device;
    const bool gameView = IsGameView();
    // Built after the simulation ticks, so that the view and the clock are this frame's.
    SWorldFrame frame;
    // The paste buffer stands at the cursor from the visibility step to the end of the scene.
    std::optional<CShownPasteBuffer> shownPaste;

    if (StepHooks.readMouse) {
        float dx = 0, dy = 0;
        if (StepHooks.readMouse(&dx, &dy)) {
            Input.mouseDX = dx;
            Input.mouseDY = dy;
        }
    }

    uint32_t clearFlags = D3DCLEAR_TARGET | (DX.zBuffer ? D3DCLEAR_ZBUFFER : 0u);
    device->Clear(0, nullptr, clearFlags, FrameClearColour(gameView, EditsWorld()), 1.0f, 0);
    D3DMATRIX identity;
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    if (!gameView)
        Call(StepHooks.updateEditorCamera);

    if (gameView && StepHooks.pauseSounds) {
        bool run;
        if (ViewFreeze == 2)
            run = false;
        else if (GamePhase == PHASE_PLANNING)
            run = GameClock.gameSpeed == 100 && RecordState == RECORD_RECORD;
        else
            run = GameClock.gameSpeed == 100;
        StepHooks.pauseSounds(!run);
    }

    const int32_t viewW = DX.screenWidth, viewH = DX.screenHeight;
    const int32_t now = int32_t(GameClock.frameTime);
    if (gameView && ViewFreeze == 2) {
        UpdateCursorRay(Input.cursorX, Input.cursorY);
        UpdateCursorZones(Input.cursorX, Input.cursorY, viewW, viewH);
        Call(StepHooks.updateSounds);
    } else {
        // Last frame's candidate under the cursor is what a click acts on.
        PickFromCandidate();
        if (gameView)
            UpdateInsetView(now);
        auto start = StepClock::now();
        // A control of the bar under way walks its next stretch of the plan instead.
        if (!ContinueBarControl())
            RunSimulationTicks(GameClock);
        // Bubbles run on real time, the game's speed at 0 or not; they stand while its clock is held.
        DropExpiredTextBubbles(GameClock.bubbleTime);
        StepTimes.simulationMs += MsSince(start);
        start = StepClock::now();
        // The walk-target marker stands while the character still walks there.
        if (WalkTarget.flag) {
            const PATHFINDER* path = CurrentCharacter && CurrentCharacter->objectLogic
                                         ? CurrentCharacter->objectLogic->GetPathfinder()
                                         : nullptr;
            if (!path || !path->walking)
                WalkTarget.flag = 0;
        }
        frame = ShellWorldFrame(gameView);
        UpdateFrameView(frame);
        ViewDragFlag = frame.camera.viewDrag;
        CollectMarkedIds();
        if (frame.editRoots && !PasteBufferEmpty())
            shownPaste.emplace(LevelPointInView(*CurrentView, float(Input.cursorX), float(Input.cursorY),
                                                DX.screenWidth, DX.screenHeight, GridLevels[1]));
        if (gameView)
            RefillVisibleInteriors();
        CollectInsetOrFrameVisibility(frame, gameView ? InsetFrameObject() : nullptr);
        if (gameView)
            PickUnderCursor(Input.cursorX, Input.cursorY, viewW, viewH);
        StepTimes.visibilityMs += MsSince(start);
    }
    const auto drawStart = StepClock::now();

    ModalScreenOpen = ComputeModalScreenOpen() ? 1 : 0;
    // A screen that opened under a held press (Esc while the action bubble stood open) takes the
    // input from it: neither the bubble nor its order outlives the screen.
    if (gameView && ModalScreenOpen && HoldState != 0)
        EndHeldPress();

    if (device->BeginScene() == D3D_OK) {
        if (gameView)
            SetInsetViewRect();
        // A requested copy of the view is taken from the world just drawn (not from a frame that
        // drew the inset); from then on the frozen picture stands in for it. Under a screen that
        // takes the input the street shows without the names, which would stand in its way.
        const bool capture = gameView && ViewFreeze == 1 && InsetViewState != 1;
        frame.bubblesApart = gameView;
        frame.labels = !capture && !ModalScreenOpen;
        if (!gameView || ViewFreeze != 2)
            DrawWorldFrame(frame);
        if (gameView)
            DrawInsetInScene(now);
        if (capture)
            CaptureBackground();
        if (gameView) {
            // The screens' 3-D figures stand in front of the world: drawn against the world's
            // depth they would hide behind whatever lies nearer than them in the scene. Nor are
            // they in the street's fog.
            if (DX.zBuffer)
                device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            SetFog(false);
            Call(StepHooks.drawScreens);
            // What is said is read over the screens that leave the street in sight (the map).
            if (ViewFreeze != 2 && !capture && !ModalScreenOpen)
                DrawFrameBubbles(frame);
        }
        if (!ModalScreenOpen)
            Call(StepHooks.updateTutorialAndFade);
        device->EndScene();
    }
    shownPaste.reset();
    HandleReturnToPlanSelect();

    Call(StepHooks.drawObjectOverlays);
    MenuActive = 0;

    if (gameView && ModalScreenOpen) {
        ReleaseInsetView();
        ShowFrozenView();
        if (DX.zBuffer)
            device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        if (device->BeginScene() == D3D_OK) {
            SetFog(false);
            Call(StepHooks.drawModalScreens);
            // The dealer's goods are chosen in the street: what is said there stays readable.
            if (TradeListOpen && InterfaceMode != 0)
                DrawFrameBubbles(frame);
            Call(StepHooks.updateTutorialAndFade);
            device->EndScene();
        }
    } else if (gameView && !ComputeModalScreenOpen() && GamePhase == PHASE_REALTIME && SoundManager &&
               BurglaryLevel <= FinalLevel) {
        // Engines are heard from the street only, not under a screen that opened in this frame's
        // step (the results, which stopped every sound of the burglary).
        CCar::UpdateSounds();
    }

    Call(StepHooks.runFadeCommand);
    ApplyDeferredButtonReleases(Input, GameStepFrame);
    // A double click is this frame's: the screens have read it. Kept on, the map sent the hero
    // to the clicked place again in every frame until the button next came up slowly.
    Input.doubleClick = 0;
    if (gameView)
        ShowInsetPicture(now);
    const SStatisticsInput statistics = ShellStatistics();
    if (gameView)
        DrawWorldOverlays(statistics.hudIsCurrent != 0, now);
    DrawFrameOverlays(statistics);
    DrawCursorImage(Input.cursorX, Input.cursorY);

    ++StepTimes.frames;
    if (FinishInsetFrame()) {
        // This frame's picture was the inset view: nothing is presented.
        StepTimes.drawingMs += MsSince(drawStart);
        return true;
    }
    FramePresent();
    StepTimes.drawingMs += MsSince(drawStart);
    return true;
}
