// What the game step does with scripted screen results: a plan executed through
// the slot list and the fade, a plan that cannot be loaded, the options screen
// from the game, and the message box's purposes.
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/GangValues.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/app/ScreenResults.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/editor/WebBrowserDlg.h"
#include "GAMES/Rulo2/interface/CSelectMenu.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/behaviour/BehaviourFixture.h"
#include "tests/support/InstalledHooks.h"

namespace fs = std::filesystem;

namespace {

// The scripted result of each screen, -1 while it stays open.
int32_t Results[SCREEN_COUNT];
std::string SlotFileName;

class ScreenResultsTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        savedModal = ModalScreenOpen;
        folder =
            fs::temp_directory_path() / ("varek_screens_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "data");
        CreateSaveFolders(folder.string().c_str());
        TempGameFile = (folder / "data" / "~TempGame.tmp").string();
        for (int32_t& r : Results)
            r = -1;
        for (int i = 0; i < SCREEN_COUNT; ++i)
            ScreenRenderHooks.render[i] = [](int32_t) { return -1; };
        ScreenRenderHooks.render[SCREEN_SELECT] = [](int32_t) { return Results[SCREEN_SELECT]; };
        ScreenRenderHooks.render[SCREEN_MESSAGE] = [](int32_t) { return Results[SCREEN_MESSAGE]; };
        ScreenRenderHooks.render[SCREEN_OPTIONS] = [](int32_t) { return Results[SCREEN_OPTIONS]; };
        ScreenRenderHooks.slotFile = [](int32_t) { return SlotFileName.c_str(); };
        GamePhase = PHASE_REALTIME;
        RecordState = RECORD_NORMAL;
        InterfaceMode = 0;
        StartupInitFlag = 0;
        ScreenFade = CScreenFade();
        CdTrackRequest = -1;
        SetBurglaryLevel(1);

        hero = Object("Hero", 1, KIND_CHARACTER_A);
        Hero = hero;
        van = Item("*van", 8, KIND_CAR);
        Possessions = {van};
    }
    void TearDown() override
    {
        KnownPeople.clear();
        Possessions.clear();
        PlanCar = nullptr;
        Hero = nullptr;
        ExtraInstance = nullptr;
        PlanLoadListOpen = MessageMenuOpen = OptionsMenuOpen = 0;
        MenuActive = 0;
        // As the last frame found it: the screens the tests open leave it set.
        ModalScreenOpen = savedModal;
        GamePhase = PHASE_REALTIME;
        RecordState = RECORD_NORMAL;
        InterfaceMode = 1;
        ScreenFade = CScreenFade();
        if (!HasFailure())
            fs::remove_all(folder);
        BehaviourTest::TearDown();
    }

    // A plan of the hero for burglary 1 in the plans folder.
    void SavePlanFile(const char* name, CObjectNode* car)
    {
        PlanMemberArray.clear();
        PlanMemberArray.at(PlanMemberArray.add(1))->member = hero;
        PlanCar = car;
        PlanBurglaryNumber = 1;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(BuildPlanFile("plan", bytes));
        std::ofstream(Plans() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Frames of the fade until it has arrived, then the fade command.
    void RunFadeToTheEnd()
    {
        for (int frame = 0; frame < 20 && !ScreenFade.IsFinished(); ++frame) {
            FrameTimeMs += 40;
            ScreenFade.Update();
        }
        RunFadeCommand();
    }
    fs::path Plans() const { return folder / "Savegame" / "CurrentPlans"; }

    fs::path folder;
    CWorldObject* hero = nullptr;
    CObjectNode* van = nullptr;
    uint8_t savedModal = 0;
    // The screens' renders are the test's own.
    testsupport::KeepInstalledHooks keepHooks;
};

TEST_F(ScreenResultsTest, ExecutingAPlanEndsAfterTheFadeInTheBurglaryWithTrackFour)
{
    SavePlanFile("plan001.pln", van);
    SlotFileName = "plan001.pln";
    PlanLoadListOpen = 1;
    PlanSlotPurpose = 0;
    Results[SCREEN_SELECT] = 0;
    DrawModalScreens();
    EXPECT_EQ(PlanLoadListOpen, 0);
    EXPECT_EQ(MessageMenuOpen, 0) << Log();
    EXPECT_EQ(ScreenFade.followUp, FADE_START_BURGLARY);
    EXPECT_EQ(GamePhase, PHASE_REALTIME) << "nothing changes before the fade has arrived";

    RunFadeToTheEnd();
    EXPECT_EQ(GamePhase, PHASE_BURGLARY);
    EXPECT_EQ(RecordState, RECORD_NORMAL);
    EXPECT_EQ(CdTrackRequest, 4);
    EXPECT_EQ(HudBarMode, 3);
    EXPECT_EQ(ResultsSwitch, 1);
    EXPECT_EQ(ScreenFade.followUp, FADE_CLEAR) << "the fade from white carries the clearing command";
    // While the picture fades in the burglary has not begun: the things in view take no requests.
    EXPECT_EQ(BurglaryFlag, 0);
    RunFadeToTheEnd();
    EXPECT_EQ(ScreenFade.followUp, 0);
    EXPECT_EQ(BurglaryFlag, 1) << "begun: the gang's requests reach the things in view";
    ResetGame();
    EXPECT_EQ(BurglaryFlag, 0) << "a reset ends it";
}

// Without its car a plan can be edited but not executed; the box shows the reason.
TEST_F(ScreenResultsTest, APlanWithoutItsCarOpensTheErrorBoxWithItsReason)
{
    SavePlanFile("plan002.pln", nullptr);
    SlotFileName = "plan002.pln";
    PlanLoadListOpen = 1;
    PlanSlotPurpose = 0;
    Results[SCREEN_SELECT] = 0;
    DrawModalScreens();
    EXPECT_EQ(MessageMenuOpen, 1);
    EXPECT_EQ(MessagePurpose, 1);
    EXPECT_EQ(PlanSlotPurpose, 0);

    Results[SCREEN_MESSAGE] = 1;
    DrawModalScreens();
    EXPECT_EQ(MessageMenuOpen, 0);
    EXPECT_EQ(InterfaceMode, 0) << "back to the plan selection";

    PlanLoadListOpen = 1;
    PlanSlotPurpose = 1;
    DrawModalScreens();
    EXPECT_EQ(MessageMenuOpen, 0) << "editing ignores the missing car";
    EXPECT_EQ(GamePhase, PHASE_PLANNING);
    EXPECT_EQ(RecordState, RECORD_LOAD);
    EXPECT_EQ(InterfaceMode, 1);
}

TEST_F(ScreenResultsTest, ABurgledTargetFailsAlsoForEditing)
{
    SavePlanFile("plan003.pln", van);
    SlotFileName = "plan003.pln";
    LevelFlags[0] = 1;
    for (int32_t purpose : {0, 1}) {
        PlanLoadListOpen = 1;
        PlanSlotPurpose = purpose;
        Results[SCREEN_SELECT] = 0;
        MessageMenuOpen = 0;
        DrawModalScreens();
        EXPECT_EQ(MessageMenuOpen, 1) << purpose;
        EXPECT_EQ(MessagePurpose, 2) << purpose;
        EXPECT_EQ(GamePhase, PHASE_REALTIME);
    }
    LevelFlags[0] = 0;
}

// The tutorial stops for a new game and when the hero finishes it, and starts again on request;
// a "no" leaves it as it was.
TEST_F(ScreenResultsTest, TheNewGameAndTutorialAnswersStopAndStartTheTutorial)
{
    struct Case
    {
        int32_t purpose, answer;
        uint8_t runningBefore, runningAfter;
    };
    const Case cases[] = {{7, 1, 1, 0},  {7, 0, 1, 1},  {10, 1, 0, 1},
                          {10, 0, 0, 0}, {11, 1, 1, 0}, {11, 0, 1, 1}};
    for (const Case& c : cases) {
        if (c.runningBefore)
            Tutorial.Start();
        else
            Tutorial.Stop();
        MessageMenuOpen = 1;
        MessagePurpose = c.purpose;
        Results[SCREEN_MESSAGE] = c.answer;
        DrawModalScreens();
        EXPECT_EQ(MessageMenuOpen, 0) << c.purpose << "/" << c.answer;
        EXPECT_EQ(Tutorial.active, c.runningAfter) << c.purpose << "/" << c.answer;
        if (c.answer == 1 && c.purpose != 11) {
            EXPECT_EQ(ScreenFade.followUp, FADE_NEW_GAME) << c.purpose;
        }
        ScreenFade = CScreenFade();
        OptionsMenuOpen = 0;
        ReturnToPlanSelect = 0;
    }
    Tutorial.Stop();
}

// The tutorial's page window lives while a game runs: the start makes it, the autosave ends it.
TEST_F(ScreenResultsTest, TheGamesStartMakesTheTutorialsPageWindowAndTheAutosaveEndsIt)
{
    DestroyBrowserDialog();
    StartupInitFlag = 1;
    InitGame();
    ASSERT_NE(BrowserDialog, nullptr);
    EXPECT_FALSE(BrowserDialog->IsWindowVisible());
    AutoSave();
    EXPECT_EQ(BrowserDialog, nullptr);
    // A world without a hero leaves the player's autosave alone.
    EXPECT_FALSE(fs::exists(folder / "Savegame" / "game000.gam"));
    EXPECT_NE(Log().find("No autosave: the world has no hero"), std::string::npos) << Log();
}

// F10 in the editor starts planning the chosen burglary on a new recording.
TEST_F(ScreenResultsTest, ThePlanningStartRecordsANewPlanOfTheChosenBurglary)
{
    SelectView(VIEW_PERSPECTIVE);
    GameClock.gameClock = 5000;
    StartPlanningMode(2);
    EXPECT_EQ(PlanningBurglaryNumber, 2);
    EXPECT_EQ(GamePhase, PHASE_PLANNING);
    EXPECT_EQ(RecordState, RECORD_RECORD);
    EXPECT_EQ(InterfaceMode, 2);
    EXPECT_EQ(GameClock.gameSpeed, 0);
    EXPECT_EQ(StartupInitFlag, 0);
    EXPECT_EQ(MapMenuMode, 3);
    EXPECT_TRUE(IsGameView());
    ASSERT_EQ(RecordingList.count(), 1) << "one start event";
    EXPECT_EQ(RecordingList.cursor, 1);
    EXPECT_NE(Log().find("Game initialization complete"), std::string::npos);
    EXPECT_TRUE(fs::exists(TempGameFile)) << "the world the plan starts from is kept";
    AutoSave();
}

// Esc and the function keys open the options; in REALTIME the game goes to the temporary file first.
TEST_F(ScreenResultsTest, TheOptionsFromTheGameSaveTheTemporaryGameOnlyInRealtime)
{
    InterfaceMode = 2;
    GamePhase = PHASE_BURGLARY;
    OpenOptionsFromGame();
    EXPECT_EQ(OptionsMenuOpen, 1);
    EXPECT_FALSE(fs::exists(TempGameFile));

    OptionsMenuOpen = 0;
    GamePhase = PHASE_REALTIME;
    OpenOptionsFromGame();
    EXPECT_EQ(OptionsMenuOpen, 1);
    EXPECT_TRUE(fs::exists(TempGameFile));

    // The quit answer of the options screen asks the quit question.
    Results[SCREEN_OPTIONS] = -3;
    DrawModalScreens();
    EXPECT_EQ(OptionsMenuOpen, 0);
    EXPECT_EQ(MessageMenuOpen, 1);
    EXPECT_EQ(MessagePurpose, 0);
}

// The results screen's answer after a burglary in which the hero took the jewellery from its place
// and wore a picklock out on the lock: OK goes on with the gang, try again starts over.
TEST_F(ScreenResultsTest, OkKeepsTheGangItsLootAndItsRecordsOverTheKeptGameTryAgainStartsOver)
{
    CObjectNode* jewelsDef = Item("Schmuck", 20, KIND_LOOT);
    CObjectNode* picklockDef = Item("Dietrich", 21, KIND_TOOL);
    CObjectNode* crowbarDef = Item("Brecheisen", 22, KIND_TOOL);
    CWorldObject* jewels = Place(WorldRoot, "Schmuck", CWorldObject::KIND_OBJECT, jewelsDef);
    auto pickLocks = [&] {
        const auto* v = dynamic_cast<const CCharacterAState*>(hero->objectLogic->EffectiveConditions());
        return v ? v->pickLocks : -1.0f;
    };
    auto wear = [](int32_t id, float condition) {
        CObjectLogic* logic = ObjectInstances[size_t(FindInstanceByIdAndType(id, 21))].object->objectLogic;
        logic->conditions = CKindState::Create(KIND_TOOL);
        logic->SetKindValue(condition);
    };
    struct SCase
    {
        int32_t answer;
        bool otherTargetBurgled;
    };
    for (const SCase c : {SCase{1, false}, SCase{0, false}, SCase{1, true}}) {
        SCOPED_TRACE(testing::Message()
                     << "answer " << c.answer << ", other target " << c.otherTargetBurgled);
        // The game the plan selection kept: 15 dollars, nothing taken yet.
        auto values = std::make_unique<CCharacterAState>();
        values->pickLocks = 0.5f;
        hero->objectLogic->ownConditions = std::move(values);
        hero->objectLogic->conditions.reset();
        ClearObjectInstances();
        ClearRuntimeFlags(WorldRoot);
        Cash = 15;
        SetBurglaryLevel(1);
        LevelFlags[0] = 0;
        LevelFlags[1] = c.otherTargetBurgled;
        GamePhase = PHASE_REALTIME;
        ASSERT_TRUE(SaveGame(TempGameFile, "TempGame")) << Log();

        // The burglary of target 1: the jewellery taken (its place emptied), the picklock worn out
        // on one lock, a crowbar with two uses left.
        GamePhase = PHASE_BURGLARY;
        PlanBurglaryNumber = 1;
        PlanMemberArray.clear();
        PlanMemberArray.at(PlanMemberArray.add(1))->member = hero;
        PlanMemberArray[0].pickedLocks = 1;
        wear(CreateObjectInstance(picklockDef, hero), 0.0f);
        CreateObjectInstance(crowbarDef, hero);
        CObjectLogic* crowbar = ObjectInstances.back().object->objectLogic;
        crowbar->conditions = CKindState::Create(KIND_TOOL);
        crowbar->SetKindValue(2.0f);
        CloneObjectInstance(jewels, hero);
        jewels->flags |= 0x02;
        Cash = 40;
        // A success's results screen drifts the gang's values as it opens; its OK keeps them.
        if (c.answer == 1)
            DriftGangValues();

        ResultsMenuOpen = 1;
        InterfaceMode = 0;
        ScreenRenderHooks.render[SCREEN_RESULTS] = [](int32_t) { return Results[SCREEN_RESULTS]; };
        Results[SCREEN_RESULTS] = c.answer;
        DrawModalScreens();
        Results[SCREEN_RESULTS] = -1;
        EXPECT_EQ(ResultsMenuOpen, 0);
        EXPECT_EQ(GamePhase, PHASE_REALTIME);
        EXPECT_EQ(InterfaceMode, 1);
        EXPECT_EQ(HudBarMode, 3);
        EXPECT_EQ(Cash, 15) << "the kept game's";
        if (c.answer == 0) {
            EXPECT_TRUE(ObjectInstances.empty()) << "the kept game's items";
            EXPECT_EQ(jewels->flags & 0x02, 0) << "the jewellery back in its place";
            EXPECT_EQ(LevelFlags[0], 0);
            EXPECT_FLOAT_EQ(pickLocks(), 0.5f);
            continue;
        }
        // The jewellery and the crowbar stay the gang's, no longer counted as taken in a burglary;
        // the worn-out picklock is gone; the jewellery's place stays empty.
        ASSERT_EQ(ObjectInstances.size(), 2u) << Log();
        EXPECT_EQ(TemplateOf(ObjectInstances[0].object), crowbarDef);
        EXPECT_EQ(TemplateOf(ObjectInstances[1].object), jewelsDef);
        for (const ObjectInstance& item : ObjectInstances) {
            EXPECT_EQ(item.taken, 0);
            EXPECT_EQ(item.active, 1) << "it weighs in the next plan";
            EXPECT_EQ(item.owner, hero);
        }
        EXPECT_NE(jewels->flags & 0x02, 0);
        // The gang's records came back: the picked lock raised the hero's skill once.
        ASSERT_EQ(PlanMemberArray.size(), 1u);
        EXPECT_EQ(PlanMemberArray[0].member, hero);
        EXPECT_FLOAT_EQ(pickLocks(), 0.5f + 0.5f * 0.02f);
        for (const SItemSlot& slot : PlanMemberArray[0].bag)
            EXPECT_TRUE(!slot.item || FindInstanceByObject(slot.item) >= 0)
                << "no slot names a thrown-away tool";
        EXPECT_EQ(LevelFlags[0], 1) << "target 1 burgled";
        // The level is done once both of its targets are burgled.
        EXPECT_EQ(BurglaryLevel, c.otherTargetBurgled ? 2 : 1);
    }
    ClearObjectInstances();
    PlanMemberArray.clear();
    PlanBurglaryNumber = 0;
    LevelFlags[0] = LevelFlags[1] = 0;
    SetBurglaryLevel(1);
}

} // namespace

// Selling at a fence: marking the jewellery credits its price once; leaving the list (-2) takes the
// marked item from the gang and tells the seller a sale was made (0x82), where the item stayed
// before and could be sold (and paid) again. Leaving with nothing marked sells nothing.
TEST_F(ScreenResultsTest, LeavingTheSaleListTakesWhatWasSoldFromTheGang)
{
    CObjectNode* jewelsDef = Item("Schmuck", 20, KIND_LOOT);
    CObjectNode* picklockDef = Item("Dietrich", 21, KIND_TOOL);
    for (bool markJewels : {true, false}) {
        SCOPED_TRACE(markJewels ? "the jewellery marked" : "nothing marked");
        ClearObjectInstances();
        CreateObjectInstance(jewelsDef, hero);
        CreateObjectInstance(picklockDef, hero);
        CObjectNode* jewels = ObjectInstances[0].object;
        SelectMenu.entries.clear();
        for (const ObjectInstance& record : ObjectInstances) {
            MenuSlot slot;
            slot.instance = record.object;
            slot.gameData = record.object->objectLogic;
            slot.price = 100;
            SelectMenu.entries.push_back(slot);
        }
        Cash = 15;
        if (markJewels) {
            // As a click on the entry marks it: the price is credited at once.
            SelectMenu.entries[0].marked = 1;
            AddCash(jewels, 100);
        }
        const int32_t credited = Cash;
        TradeListOpen = 1;
        Results[SCREEN_SELECT] = -2;
        DrawModalScreens();
        Results[SCREEN_SELECT] = -1;
        EXPECT_EQ(Cash, credited) << "paid once, when marked";
        ASSERT_EQ(ObjectInstances.size(), markJewels ? 1u : 2u);
        EXPECT_EQ(TemplateOf(ObjectInstances.back().object), picklockDef) << "the unmarked stays";
        EXPECT_EQ(FindInstanceByObject(jewels) >= 0, !markJewels);
        EXPECT_EQ(TradeListOpen, markJewels ? 0x82 : 0);
        for (const MenuSlot& slot : SelectMenu.entries)
            EXPECT_EQ(slot.marked, 0);
    }
    SelectMenu.entries.clear();
    TradeListOpen = 0;
}

// Closing a trade list ends its click behaviour: the next selection list (the item choice, a save
// slot list) chooses its entries again instead of selling or buying them.
TEST_F(ScreenResultsTest, ClosingATradeListReturnsTheSelectionListToChoosing)
{
    const struct
    {
        uint8_t open, sellMode;
        int32_t result;
        uint8_t after;
    } cases[] = {{kTradeSelling, 1, -2, 0}, {kTradeBuying, 2, -2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.open) << " " << c.result);
        SelectMenu.entries.clear();
        TradeListOpen = c.open;
        SellMode = c.sellMode;
        Results[SCREEN_SELECT] = c.result;
        DrawModalScreens();
        Results[SCREEN_SELECT] = -1;
        EXPECT_EQ(SellMode, 0);
        EXPECT_EQ(TradeListOpen, c.after);
    }
    TradeListOpen = 0;
}
