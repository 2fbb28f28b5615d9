#include "GAMES/Rulo2/app/GameFlow.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/InsetView.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/app/ScreenResults.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/editor/WebBrowserDlg.h"
#include "GAMES/Rulo2/interface/CMapMenu.h"
#include "GAMES/Rulo2/interface/CSelectMenu.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/OpenScreens.h"
#include "GAMES/Rulo2/navigation/DynamicCharacters.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/CDynamicLights.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

CVector StoredStartPosition{0, 0, 0};
uint8_t LevelFlags[LevelCount] = {};
int32_t SelectedGangRecord = 0;
CWorldObject* ExtraInstance = nullptr;
int32_t PlanBurglaryNumber = 0;

namespace {

// Set by InitGame, cleared by AutoSave: only a game that was started is saved at exit.
bool GameRunning = false;
// Set when the world could not be loaded at start: the game that runs is not the player's.
bool WorldMissing = false;
// Set when the world started on has no hero: nothing of the player's was played on it.
bool HeroMissing = false;

bool FlowKeyHeld(int key)
{
    return (platform::GetKeyState(key) & 0x8000) != 0;
}

// The "Hero" task made its owner the camera's focus while the logic was created.
void FindHero()
{
    CWorldObject* focus = GameCamera.focusObject;
    Hero = focus && focus->objectLogic ? focus : nullptr;
    if (Hero)
        CurrentCharacter = Hero;
}

// The burglary's car goes with it, whether a loaded plan spawned it or the burglary target made it
// for the planning: left behind, the planning's car stood in the road at the world's origin, where
// a spawned object starts, and another came with the next plan.
void RemoveExtraInstance()
{
    // Only a car made at run time goes; a stored object named as the burglary car is the world's.
    CWorldObject* burglaryCar = SpecialObject != ExtraInstance ? SpecialObject : nullptr;
    if (!IsSpawnedObject(burglaryCar))
        burglaryCar = nullptr;
    if (burglaryCar || SpecialObject == ExtraInstance)
        SpecialObject = nullptr;
    if (ExtraInstance)
        DeleteRuntimeWorldObject(ExtraInstance);
    ExtraInstance = nullptr;
    if (burglaryCar)
        DeleteRuntimeWorldObject(burglaryCar);
}

void StartGangWithHero()
{
    PlanMemberArray.clear();
    if (Hero)
        PlanMemberArray.at(PlanMemberArray.add(1))->member = Hero;
}

void ClearPerRunFields()
{
    for (SPlanMember& m : PlanMemberArray) {
        std::fill(std::begin(m.words), std::end(m.words), 0u);
        m.pickedLocks = m.crackedSafes = m.alarmsSwitchedOff = 0;
    }
    RebuildGangMemberList();
}

void BuildCharacterList()
{
    // The walk lists the cars anew: each reset would otherwise add them again.
    ActiveCharacters.clear();
    CarList.clear();
    PrepareCharacters(WorldRoot);
}

// The groups of characters and cars stand where the world root stands.
void PlaceGroups()
{
    if (!WorldRoot)
        return;
    auto place = [](CNode* node) {
        if (!node)
            return;
        auto* n = static_cast<CWorldObject*>(node);
        n->position = WorldRoot->position;
        n->angle = WorldRoot->angle;
        n->angle2 = WorldRoot->angle2;
    };
    CNode* characters = WorldRoot->FindByName("Characters");
    place(characters);
    if (characters && characters->firstChild)
        for (const char* name : {"A", "B", "C"})
            place(characters->firstChild->FindByName(name));
    CNode* cars = WorldRoot->FindByName("Cars");
    place(cars);
    if (cars && cars->firstChild)
        place(cars->firstChild->FindByName("Taxis"));
    place(WorldRoot->FindByName("BurglaryCars"));
}

int32_t DefinitionKind(const CObjectNode* d)
{
    return d && d->objectLogic ? d->objectLogic->Kind() : -1;
}

void CollectAvailableCars()
{
    AvailableCars.clear();
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
        const char* name = d->GetName();
        if (DefinitionKind(d) == KIND_CAR && name && name[0] == '*')
            AvailableCars.push_back(d);
    }
}

// A new game's counters: level 1, no burgled target, no instances, 15 cash, the hero's car, and
// nobody in the gang yet (an old game's accomplice would be offered in the new one's plans).
void StartGameCounters()
{
    SetBurglaryLevel(1);
    KnownPeople.clear();
    std::fill(std::begin(LevelFlags), std::end(LevelFlags), uint8_t(0));
    ClearObjectInstances();
    SelectedGangRecord = 0;
    Cash = 15;
    GangCars.clear();
    TakeHeroCar();
}

void StopAllSounds()
{
    if (SoundManager)
        SoundManager->stopAll();
}

} // namespace

const char* HowToAddAHero()
{
    return "To add one in the editor: make an object a character (Object Properties, Object Type "
           "\"Character - A\"), give it the \"Hero\" task (Show Main-Task-List, right-click the Task List, "
           "Add Task...) and place it; or bring the Hero object of another world in with Update "
           "Modellist... and place it from the Model List.";
}

// The first placed character, with `hero` the first whose task list runs the "Hero" task, the
// task that makes a character the hero when a game starts. Placed objects get their own logic
// only when a game starts, so their definitions' logic tells, save a list of their own.
CWorldObject* FirstCharacter(CWorldObject* first, bool hero)
{
    const int32_t heroTask = TaskTypeByName("Hero");
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        const CObjectNode* definition =
            n->objectKind == CWorldObject::KIND_OBJECT ? n->Definition() : nullptr;
        const CObjectLogic* kind = definition ? definition->objectLogic : n->objectLogic;
        if (kind && kind->IsCharacter()) {
            const CObjectLogic* own = n->objectLogic && n->objectLogic->ownTaskList ? n->objectLogic : kind;
            const CTaskList* list = own->ownTaskList.get();
            if (!hero ||
                (list && std::any_of(list->tasks.begin(), list->tasks.end(),
                                     [heroTask](const auto& item) { return item->taskType == heroTask; })))
                return n;
        }
        if (CWorldObject* c = FirstCharacter(n->FirstObject(), hero))
            return c;
    }
    return nullptr;
}

namespace {

bool IsHeroCarName(const char* name)
{
    return name && strncasecmp(name, "*hero_car_[Copy_1]", 8) == 0;
}

} // namespace

void TakeHeroCar()
{
    for (CObjectNode* car : AvailableCars) {
        if (IsHeroCarName(car->GetName())) {
            if (std::find(GangCars.begin(), GangCars.end(), car) == GangCars.end())
                GangCars.push_back(car);
            return;
        }
    }
}

CObjectNode* HeroCarDefinition()
{
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (DefinitionKind(d) == KIND_CAR && IsHeroCarName(d->GetName()))
            return d;
    return nullptr;
}

void MarkLogableObjects()
{
    for (SPlanMember& m : PlanMemberArray) {
        CObjectLogic* logic = m.member ? m.member->objectLogic : nullptr;
        if (!logic)
            continue;
        logic->recordable = 1;
        if (!logic->taskList)
            continue;
        // A loaded plan keeps its tasks while it is being edited, and they are what the member
        // does: its replay carries them out from the start.
        if (CTaskList* planned = logic->GetPlannedTaskList(); planned && RecordState == RECORD_LOAD) {
            // Entered below the main list, as its dependency, so that a saved game keeps it.
            logic->RestoreTaskList(planned, CActionEntry(), GameClock.gameClock);
            logic->currentItem = planned->FirstTask();
        } else {
            logic->ResetPlannedTaskList();
        }
    }
    // The others that act in the plan: the characters placed on their stands (a replay moves
    // only what was recorded; the watchman stood still in it) and whatever rides in the cars.
    for (CWorldObject* c : ActiveCharacters)
        if (c && c->objectLogic)
            c->objectLogic->recordable = 1;
    for (CWorldObject* car : CarList)
        if (car && car->firstChild)
            FlagAllObjectLogic(static_cast<CWorldObject*>(car->firstChild));
    // The burglary's own characters and everything in its houses: what the plan opens, picks and
    // empties there is recorded, so that stepping the plan back shuts, locks and fills it again.
    for (CWorldObject* c : BurglaryCharacters)
        if (c && c->objectLogic)
            c->objectLogic->recordable = 1;
    for (CWorldObject* house : BurglaryHouses) {
        if (!house)
            continue;
        // An object of the burglary in no house is its own group: it is recorded with its contents.
        if (house->objectLogic && !IsHouseName(house->name))
            house->objectLogic->recordable = 1;
        FlagAllObjectLogic(house->FirstObject());
    }
    if (ExtraInstance && ExtraInstance->objectLogic)
        ExtraInstance->objectLogic->recordable = 1;
}

void ResetGame()
{
    GameCamera.thumbnailState = 0;
    GameCamera.thumbnailObject = nullptr;
    StopAllSounds();
    RestoreTransforms(WorldRoot);

    LogPrintf("Resetting game...");
    ReleaseInsetView();
    if (GamePhase == PHASE_REALTIME)
        RemoveExtraInstance();

    LogPrintf("Creating object-id table...");
    RegisterObjectLogicNumbers(WorldRoot);

    LogPrintf("Resetting variables...");
    ClearViewRects();
    ActiveObjectList.clear();
    RequestQueue.clear();
    RequestPending = 0;
    CurrentCharacter = nullptr;
    Hero = nullptr;
    GameCamera.ClearFocusObject();
    ResetAlarm();
    AlarmRaised = 0;
    AlarmOverride = 0;
    HoldState = 0;
    ActionBubble.state = 0;
    ActiveItem = nullptr;
    TransitionWord = 0;
    ControlModeWord = 0;
    ItemChoiceOpen = 0;
    OverlayClockHold = 0;
    TradeListOpen = 0;
    SellMode = 0;
    PointedObject = nullptr;
    PickedObject = nullptr;
    HeldObject = nullptr;
    PendingStopCharacter = nullptr;
    PendingStopTime = 0;
    HeroControlSwitch = 0;
    BurglaryFlag = 0;
    ResetGameClock(GameClock);
    // A new recording starts with no recorded end; the burglary the overview chose for it stays.
    if (GamePhase == PHASE_PLANNING && RecordState != RECORD_LOAD)
        PlanRecordedEndTime = MaxRecordedTime = 0;
    RemoveAllTextBubbles();

    LogPrintf("Unhiding world-objects...");
    ClearRuntimeFlags(WorldRoot);
    // What the gang carries stays out of the world: without a reload after it, a reset showed
    // the taken thing again in its old place.
    for (const ObjectInstance& r : ObjectInstances)
        if (r.sourceNode)
            r.sourceNode->flags |= 0x02;

    LogPrintf("Resetting camera...");
    GameCamera.Reset();

    // The gang's items are the instance table's records.
    LogPrintf("Resetting inventory...");
    RemoveHeldInstances();

    if (!StartupInitFlag) {
        LogPrintf("Resetting object infos...");
        CreateObjectLogic(WorldRoot);
        FindHero();
        LogPrintf("Resetting gang-info...");
        if (GamePhase == PHASE_REALTIME)
            StartGangWithHero();
        LogPrintf("Resetting burglary object...");
        BurglaryTargetReset = 1;
        SkipStartTasks(WorldRoot);
        BurglaryTargetReset = 0;
        if (GamePhase == PHASE_PLANNING) {
            LogPrintf("Resetting burglary-info...");
            MarkLogableObjects();
        }
        LogPrintf("Creating cross-references...");
        UpdateIdLists(WorldRoot);
        LogPrintf("Initializing gang-info...");
        ClearPerRunFields();
        LogPrintf("Creating character-list...");
        // The objects are placed and started as if recording, so a loaded plan replays from its start.
        const int32_t recordState = RecordState;
        if (RecordState == RECORD_LOAD)
            RecordState = RECORD_RECORD;
        BuildCharacterList();
        LogPrintf("Initializing tasks...");
        ActivateObjectLogic(WorldRoot);
        RecordState = recordState;
    }

    DynamicCharacters.RemoveAll();
    LogPrintf("Recalcing gang-members weight & speed...");
    UpdateCarriedLoad();
    RemoveAllTextBubbles();
    LogPrintf("Resetting game complete.");
}

void InitGame()
{
    if (StartupInitFlag)
        SaveStartTransforms(WorldRoot);
    LogPrintf("Initializing game...");
    MapSpots.clear();
    MapMenu.mode = 0;
    if (!FlowKeyHeld(platform::VK_SHIFT))
        StoredStartPosition = CVector(0, 0, 0);
    PlaceGroups();

    SelectView(VIEW_GAME);
    if (MainWindow)
        MainWindow->switchMode();

    ResetGame();
    NumberModelList(ModelListRoot);

    if (StartupInitFlag) {
        PrepareGroundNodes(WorldRoot);
        // Told once, here: a path search that meets such a ground fails without a word.
        TellGroundsTooLargeToWalk("", "The game goes on.");
    }

    LogPrintf("Resetting object infos...");
    CreateObjectLogic(WorldRoot);
    CObjectNode::InitAllObjectLogic();
    FindHero();
    // Without a hero the view stood at the world's origin, an empty sky, with no word why.
    if (StartupInitFlag)
        HeroMissing = !Hero && !WorldMissing;
    if (StartupInitFlag && !Hero && !WorldMissing) {
        const std::string why = std::string("The world has no hero: no character in it has the \"Hero\" "
                                            "task. The game starts without one.\n\n") +
                                HowToAddAHero();
        LogPrintf("%s", why.c_str());
        MessageBoxWarning(why.c_str());
    }
    PlaceGameViewAtStart(Hero);
    if (StartupInitFlag) {
        CountWorldObjects(WorldRoot);
        if (WorldRoot)
            WorldRoot->ResolveObjectIds();
    }

    LogPrintf("Initializing available cars...");
    CollectAvailableCars();
    StartGameCounters();
    RemoveAllTextBubbles();
    OpenHudBarMenu(GameClock.gameClock);

    if (StartupInitFlag && FlowKeyHeld(platform::VK_CONTROL))
        for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
            const int32_t kind = DefinitionKind(d);
            if (kind >= KIND_ITEM && kind <= KIND_TOOL)
                CreateObjectInstance(d, nullptr);
        }

    LogPrintf("Initializing burglary-task...");
    SkipStartTasks(WorldRoot);
    if (GamePhase == PHASE_PLANNING) {
        LogPrintf("Marking logable objects...");
        MarkLogableObjects();
    }
    LogPrintf("Creating cross-references...");
    UpdateIdLists(WorldRoot);
    if (StartupInitFlag)
        BuildFloorTable();
    if (StartupInitFlag || GamePhase == PHASE_REALTIME)
        StartGangWithHero();
    ClearPerRunFields();

    LogPrintf("Creating list of all characters in the world...");
    BuildCharacterList();
    LogPrintf("Initializing dynamic characters engine...");
    DynamicCharacters.Init(Settings.dynamicCharacters != 0);
    LogPrintf("Initializing Tasks...");
    ActivateObjectLogic(WorldRoot);
    HudBarMode = 3;
    // The picture screen starts at the inset's place, the view's top-left corner.
    OpenPictureMenu(GameClock.gameClock, {InsetLeft, InsetTop}, {InsetRight, InsetBottom});
    UpdateCarriedLoad();

    LogPrintf("Game initialization complete");
    StartupInitFlag = 0;
    GameRunning = true;

    DynamicLights.Init();
    if (DX.device)
        DX.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x606060);
    const float opaque[4] = {0, 0, 0, 1};
    const float clear[4] = {0, 0, 0, 0};
    // Mode 1: the fade goes away when it has arrived.
    ScreenFade.Start(opaque, clear, -1, true, 1);
    // The tutorial's page window; it draws into the main window, which keeps the focus.
    CreateBrowserDialog();
}

void StartNewGame()
{
    OptionsFirstStart = 0;
    StopAllSounds();
    CdMusic.StopPlayback();
    ReleaseObjectLogicRuntime(WorldRoot);
    StartGameCounters();
    RemoveAllTextBubbles();
    OpenHudBarMenu(GameClock.gameClock);
    DeleteCurrentPlans();
}

void TellGroundsTooLargeToWalk(const std::string& where, const std::string& then)
{
    const std::string grounds = GroundsTooLargeToWalk(WorldRoot);
    if (grounds.empty())
        return;
    std::string line = grounds;
    std::replace(line.begin(), line.end(), '\n', ' ');
    LogPrintf("%s%s %s", where.c_str(), line.c_str(), then.c_str());
    MessageBoxWarning(
        ("The world holds a ground too large to walk on.\n\n" + grounds + "\n\n" + then).c_str());
}

void WorldNotLoaded(const std::string& why)
{
    WorldMissing = true;
    // What was read before the fault is no world to play: nodes without their logic, names of
    // definitions that never came. Nothing of it stays for a frame or a save to reach.
    ClearWorld();
    LogPrintf("The world could not be loaded: %s", why.c_str());
    MessageBoxWarning((std::string("The world could not be loaded.\n\n") + why).c_str());
}

namespace {

// What AutoSave does after its save: the running game's state goes and, in the editor, its
// view gives way to the editor's.
void EndGameRun()
{
    // In the editor nothing of the game is heard after it: its music and its looping sounds.
    StopAllSounds();
    CdMusic.StopPlayback();
    ReleaseUiSurfaces();
    ReleaseInsetView();
    GameClock.gameSpeed = 100;
    if (!IsMouseCursorShown())
        ShowMouseCursor(true);
    RemoveExtraInstance();
    RemoveAllTextBubbles();
    // The lists' slot pictures go with the game: the editor's exit deletes every texture, and a
    // picture still owned by a slot would be deleted twice.
    SelectMenu.ClearEntries();
    ActiveObjectList.clear();
    RequestQueue.clear();
    ActiveCharacters.clear();

    if (CurrentCharacter) {
        StoredStartPosition = CurrentCharacter->position;
        if (CurrentCharacter->objectLogic)
            CurrentCharacter->objectLogic->flags &= ~uint32_t(0x02 | 0x10);
    } else {
        StoredStartPosition = CVector(0, 0, 0);
    }
    const CCameraView gameView = CameraViews[VIEW_GAME];

    ReleaseObjectLogicRuntime(WorldRoot);
    CObjectNode::ReleaseAllObjectLogic();
    RestoreTransforms(WorldRoot);
    DynamicCharacters.Clear();
    GameRunning = false;

    if (!GameModeFlag) {
        if (WorldRoot)
            WorldRoot->FreeGroundMaps();
        SelectView(VIEW_PERSPECTIVE);
        // With Shift the editor camera stays where the game camera was.
        if (FlowKeyHeld(platform::VK_SHIFT))
            CameraViews[VIEW_PERSPECTIVE] = gameView;
        if (MainWindow)
            MainWindow->switchMode();
    }
}

} // namespace

void AutoSave()
{
    DestroyBrowserDialog();
    if (!GameRunning)
        return;
    // A game left with the sale screen open keeps what the screen showed sold: the money, and
    // not the things too.
    if (TradeListOpen == kTradeSelling)
        FinishTheSale();
    if (WorldMissing)
        LogPrintf("No autosave: the game did not start on its world");
    else if (WorldIncomplete)
        // A game on what was read of a damaged world would leave a save the whole world refuses.
        LogPrintf("No autosave: the world was not loaded whole");
    else if (HeroMissing)
        // The autosave and its plans would give way to a game nobody could play.
        LogPrintf("No autosave: the world has no hero");
    else if (!SaveGameWithTitle("game000.gam", GetDisplayText("AUTOSAVE"), false)) {
        // The player would otherwise find the last game gone at the next start; the message
        // says which file could not be written and why.
        LogPrintf("The autosave could not be written");
        const std::string why = LastSaveFailure();
        MessageBoxWarning(
            (std::string(GetDisplayText("ERROR_SAVING_GAME")) + (why.empty() ? "" : "\n\n" + why)).c_str());
    }
    EndGameRun();
}

void EndGameWithoutSave()
{
    if (!GameRunning)
        return;
    DestroyBrowserDialog();
    LogPrintf("The running game ends without a save: its world goes");
    EndGameRun();
}
