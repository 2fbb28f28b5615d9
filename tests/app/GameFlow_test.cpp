// Starting and resetting a game on a world made in code: the log lines in their
// order, the hero and its car, and what a reset keeps of a plan being edited.
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/app/FirstStartLog.h"
#include "tests/behaviour/BehaviourFixture.h"

#include <memory>

namespace {

class GameFlowTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        GamePhase = PHASE_REALTIME;
        RecordState = RECORD_NORMAL;
        StartupInitFlag = 0;
    }
    void TearDown() override
    {
        GamePhase = PHASE_REALTIME;
        RecordState = RECORD_NORMAL;
        Hero = nullptr;
        GameCamera.ClearFocusObject();
        AvailableCars.clear();
        GangCars.clear();
        BehaviourTest::TearDown();
    }

    // A placed character whose task list starts with the "Hero" task.
    CWorldObject* PlaceHero()
    {
        CObjectNode* def = AddDefinition("Hero", nullptr, KIND_CHARACTER_A);
        def->objectLogic->ownTaskList = std::make_unique<CTaskList>();
        def->objectLogic->ownTaskList->AddTask(std::make_unique<CTaskItem>(0, TASK_HERO));
        return Place(WorldRoot, "Held", CWorldObject::KIND_OBJECT, def);
    }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::stringstream in(Log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Each expected line after the one before it.
    void ExpectInOrder(const std::vector<std::string>& expected) const
    {
        const std::vector<std::string> log = LogLines();
        size_t from = 0;
        for (const std::string& e : expected) {
            auto it = std::find(log.begin() + std::ptrdiff_t(from), log.end(), e);
            ASSERT_NE(it, log.end()) << "missing or out of order: " << e << "\n" << Log();
            from = size_t(it - log.begin()) + 1;
        }
    }
};

TEST_F(GameFlowTest, TheFirstStartLogsResetAndInitialisationInOrderAndFindsTheHero)
{
    CWorldObject* hero = PlaceHero();
    StartupInitFlag = 1;
    Cash = 0;
    InitGame();

    ExpectInOrder(kFirstStartLogLines);
    // The one-time preparation belongs to the first start: the reset inside it skips the objects.
    EXPECT_EQ(Log().find("Resetting gang-info..."), std::string::npos);
    EXPECT_EQ(StartupInitFlag, 0);
    EXPECT_EQ(Hero, hero);
    EXPECT_EQ(CurrentCharacter, hero);
    ASSERT_EQ(PlanMemberArray.size(), 1u);
    EXPECT_EQ(PlanMemberArray[0].member, hero);
    EXPECT_EQ(Cash, 15);
    EXPECT_EQ(BurglaryLevel, 1);
    EXPECT_EQ(GameClock.gameClock, 0);
    EXPECT_EQ(GameClock.gameSpeed, 100);
    EXPECT_TRUE(IsGameView());
    EXPECT_EQ(PictureMenuOpen, 1) << "the picture screen is opened at the start";

    // A later reset runs the object steps too.
    std::filesystem::remove(logPath);
    ResetGame();
    ExpectInOrder({"Resetting game...", "Resetting object infos...", "Resetting gang-info...",
                   "Resetting burglary object...", "Creating cross-references...",
                   "Initializing gang-info...", "Creating character-list...", "Initializing tasks...",
                   "Resetting game complete."});
    EXPECT_EQ(Log().find("Resetting burglary-info..."), std::string::npos) << "only while planning";
    EXPECT_EQ(Hero, hero);
}

TEST_F(GameFlowTest, OnlyTheFirstHeroCarJoinsTheGangAndOnlyStarredCarsAreAvailable)
{
    PlaceHero();
    CObjectNode* first = AddDefinition("*Hero_car_A", nullptr, KIND_CAR);
    AddDefinition("Hero_car_unstarred", nullptr, KIND_CAR);
    CObjectNode* second = AddDefinition("*HERO_CAR_B", nullptr, KIND_CAR);
    CObjectNode* taxi = AddDefinition("*taxi", nullptr, KIND_CAR);
    AddDefinition("*toolbox", nullptr, KIND_TOOL);
    StartupInitFlag = 1;
    InitGame();
    EXPECT_EQ(AvailableCars, (std::vector<CObjectNode*>{first, second, taxi}));
    EXPECT_EQ(GangCars, std::vector<CObjectNode*>{first});
    TakeHeroCar();
    EXPECT_EQ(GangCars.size(), 1u) << "never twice";
}

TEST_F(GameFlowTest, AWorldWithoutAHeroCarStartsWithoutACarAndWithoutGroupsMovesNothing)
{
    PlaceHero();
    CWorldObject* other = Place(WorldRoot, "Elsewhere", CWorldObject::KIND_GROUP, nullptr);
    other->position = CVector(5, 0, 5);
    WorldRoot->position = CVector(1, 2, 3);
    StartupInitFlag = 1;
    InitGame();
    EXPECT_TRUE(GangCars.empty());
    EXPECT_EQ(other->position.x, 5.0f);
}

// The cars the game step ticks are the world's placed cars, each listed once however often the
// game is reset.
TEST_F(GameFlowTest, EveryResetListsThePlacedCarsOnce)
{
    PlaceHero();
    CObjectNode* def = AddDefinition("*hero_car", nullptr, KIND_CAR);
    CWorldObject* car = Place(WorldRoot, "Car", CWorldObject::KIND_OBJECT, def);
    StartupInitFlag = 1;
    InitGame();
    ResetGame();
    ResetGame();
    EXPECT_EQ(CarList, std::vector<CWorldObject*>{car});
}

// Editing a loaded plan: the reset keeps the member's planned tasks and leaves the state at LOAD;
// recording a new plan starts the member from an empty plan and no recorded end. Both keep the
// burglary the planning overview chose just before the reset.
TEST_F(GameFlowTest, AResetInPlanningKeepsALoadedPlanOnlyInLoad)
{
    CWorldObject* hero = PlaceHero();
    StartupInitFlag = 1;
    InitGame();
    for (int32_t state : {RECORD_LOAD, RECORD_RECORD}) {
        SCOPED_TRACE(state);
        CTaskList* planned = hero->objectLogic->ResetPlannedTaskList();
        planned->AddTask(std::make_unique<CTaskItem>(5000, TASK_HERO_RECORD));
        const size_t tasks = planned->tasks.size();
        GamePhase = PHASE_PLANNING;
        RecordState = state;
        PlanBurglaryNumber = 1;
        PlanRecordedEndTime = MaxRecordedTime = 9000;
        ResetGame();
        EXPECT_EQ(RecordState, state);
        EXPECT_EQ(PlanBurglaryNumber, 1);
        EXPECT_EQ(PlanRecordedEndTime, state == RECORD_LOAD ? 9000 : 0);
        EXPECT_EQ(MaxRecordedTime, state == RECORD_LOAD ? 9000 : 0);
        EXPECT_NE(Log().find("Resetting burglary-info..."), std::string::npos);
        ASSERT_NE(hero->objectLogic->GetPlannedTaskList(), nullptr);
        EXPECT_EQ(hero->objectLogic->GetPlannedTaskList()->tasks.size(), state == RECORD_LOAD ? tasks : 2u);
        EXPECT_EQ(hero->objectLogic->recordable, 1);
    }
}

// A plan opened for editing is what its member does from the start: the reset enters the loaded
// planned list below the main list (a saved game keeps that nesting) at its first task, so that
// its replay walks the plan; a new plan leaves the member on its main list.
TEST_F(GameFlowTest, AResetForEditingAPlanStartsTheMemberOnItsPlannedTasks)
{
    CWorldObject* hero = PlaceHero();
    StartupInitFlag = 1;
    InitGame();
    for (int32_t state : {RECORD_LOAD, RECORD_RECORD}) {
        SCOPED_TRACE(state);
        CObjectLogic& logic = *hero->objectLogic;
        CTaskList* planned = logic.ResetPlannedTaskList();
        auto walk = std::make_unique<CTaskItem>(2650, TASK_WALK_TO);
        planned->AddTask(std::move(walk));
        GamePhase = PHASE_PLANNING;
        RecordState = state;
        ResetGame();
        EXPECT_EQ(RecordState, state);
        if (state == RECORD_LOAD) {
            EXPECT_EQ(logic.taskList, logic.GetPlannedTaskList());
            EXPECT_EQ(logic.listStack, std::vector<CTaskList*>{logic.MainTaskList()});
            ASSERT_NE(logic.currentItem, nullptr);
            EXPECT_EQ(logic.currentItem, logic.taskList->FirstTask());
            EXPECT_EQ(logic.currentItem->taskType, TASK_DO_NOTHING);
        } else {
            EXPECT_EQ(logic.taskList, logic.MainTaskList());
            EXPECT_TRUE(logic.listStack.empty());
        }
    }
}

// A new plan's reset starts the burglary the overview just chose: its target sets the loot needed
// and puts the gang at its start.
TEST_F(GameFlowTest, ANewPlansResetStartsTheChosenBurglaryWithTheGangAtItsStart)
{
    CWorldObject* hero = PlaceHero();
    CObjectNode* marker = AddDefinition("Einbruch", nullptr, KIND_FIXED);
    marker->objectLogic->ownTaskList = std::make_unique<CTaskList>();
    auto item = std::make_unique<CTaskItem>(0, TASK_BURGLARY_TARGET);
    auto add = [&](int32_t type, auto fill) {
        auto p = CreateTaskParam(type);
        fill(p.get());
        item->parameters.push_back(std::move(p));
    };
    auto number = [](int32_t v) { return [v](CTaskParam* p) { static_cast<CIntParam*>(p)->value = v; }; };
    auto at = [](float x, float z) {
        return [x, z](CTaskParam* p) {
            auto* pos = static_cast<CPositionParam*>(p);
            pos->x = x;
            pos->z = z;
        };
    };
    add(PARAM_NUMBER, number(1));
    add(PARAM_RADIUS, [](CTaskParam* p) { static_cast<CRadiusParam*>(p)->value = 3.0f; });
    for (int i = 0; i < 7; ++i)
        add(PARAM_POSITION, at(2.0f + float(i), 3.0f));
    for (int i = 0; i < 10; ++i)
        add(PARAM_OBJECT, [](CTaskParam*) {});
    add(PARAM_NUMBER, number(50));
    add(PARAM_TIME, number(120000));
    add(PARAM_NUMBER, number(180));
    marker->objectLogic->ownTaskList->AddTask(std::move(item));
    Place(WorldRoot, "Ziel", CWorldObject::KIND_OBJECT, marker);
    StartupInitFlag = 1;
    InitGame();
    const CVector start = hero->position;

    PlanMemberArray.clear();
    PlanMemberArray.at(PlanMemberArray.add(1))->member = hero;
    GamePhase = PHASE_PLANNING;
    RecordState = RECORD_RECORD;
    PlanBurglaryNumber = 1;
    RequiredLootShare = 0.0f;
    ResetGame();
    EXPECT_FLOAT_EQ(RequiredLootShare, 0.5f);
    EXPECT_FLOAT_EQ(hero->position.x, 3.0f) << "the hero's place, not his start " << start.x;
    EXPECT_FLOAT_EQ(hero->position.z, 3.0f);
    PlanMemberArray.clear();
    PlanBurglaryNumber = 0;
    RequiredLootShare = 0.0f;
    BurglaryParTime = 0;
}

// A reset takes the records that only a hand still held out of the gang's items, with their
// copies, and keeps the others in their order.
TEST_F(GameFlowTest, AResetRemovesTheHeldInstanceRecordsWithTheirCopies)
{
    CObjectNode* loot = Item("Schmuck", 5, KIND_LOOT);
    CObjectNode* tool = Item("Dietrich", 6, KIND_TOOL);
    ClearObjectInstances();
    for (CObjectNode* def : {loot, tool, tool, loot})
        CreateObjectInstance(def, nullptr);
    ObjectInstances[1].held = 1;
    ObjectInstances[3].held = 1;
    const CObjectNode* keptTool = ObjectInstances[2].object;
    ResetGame();
    ASSERT_EQ(ObjectInstances.size(), 2u);
    EXPECT_EQ(TemplateOf(ObjectInstances[0].object), loot);
    EXPECT_EQ(ObjectInstances[1].object, keptTool);
    EXPECT_EQ(FindInstanceByIdAndType(2, 6), -1) << "the held picklock is gone";
    ClearObjectInstances();
}

// A reset without a reload (the start of planning after the hero took something in the street,
// the start of a carried-out plan) shows every hidden object again, but not what the gang
// carries: a picked-up thing stays out of its old place, another hidden one comes back.
TEST_F(GameFlowTest, AResetKeepsWhatTheGangCarriesOutOfTheWorld)
{
    CObjectNode* tool = Item("Dietrich", 6, KIND_TOOL);
    CWorldObject* picklock = Place(WorldRoot, "Dietrich", CWorldObject::KIND_OBJECT, tool);
    CWorldObject* other = Place(WorldRoot, "Dietrich", CWorldObject::KIND_OBJECT, tool);
    ClearObjectInstances();
    CloneObjectInstance(picklock, nullptr);
    picklock->flags |= 0x02;
    other->flags |= 0x02 | 0x08;
    ResetGame();
    EXPECT_NE(picklock->flags & 0x02, 0) << "the carried picklock shows again";
    EXPECT_EQ(other->flags & 0x0A, 0);
    ClearObjectInstances();
    ResetGame();
    EXPECT_EQ(picklock->flags & 0x02, 0) << "given away, it may show again";
}

} // namespace
