// The object logic running task lists, recording and replaying changes, the
// record controls, animation feedback keys, bubbles, the alarm and cash.
#include "tests/behaviour/BehaviourFixture.h"

#include <cstdlib>
#include <string>
#include <typeinfo>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/InstallApp.h"
#include "GAMES/Rulo2/app/ScriptedRun.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskCounts.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/tasks/HeroTasks.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/ObjectStates.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

std::unique_ptr<CTaskItem> NewItem(const char* type, int32_t start)
{
    auto item = std::make_unique<CTaskItem>(start, TaskTypeByName(type));
    const STaskTypeRow* row = TaskTypeRow(item->taskType);
    for (uint32_t i = 0; row && i < row->paramCount; ++i)
        item->AddParameter(row->params[i].type);
    return item;
}

void SetInt(CTaskItem& item, size_t i, int32_t value)
{
    static_cast<CIntParam*>(item.parameters[i].get())->value = value;
}

std::unique_ptr<CTaskItem> FlagItem(int32_t bit, int32_t start = -1)
{
    auto item = NewItem("SetFlag", start);
    SetInt(*item, 0, bit);
    return item;
}

// A request as a click makes it: `source` does `action` on `target`.
void PushAction(int32_t action, CWorldObject* source, CWorldObject* target = nullptr)
{
    CActionEntry request;
    request.action = action;
    request.source = source;
    request.target = target;
    PushRequest(request);
}

} // namespace

class ObjectLogicTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        GameClock.gameClock = 0;
        GameClock.gameSpeed = 100;
        GameClock.fakeRecording = 0;
        RequestQueue.clear();
        RequestPending = 0;
        MaxRecordedTime = 0;
    }
    void TearDown() override
    {
        RemoveAllTextBubbles();
        ResetAlarm();
        HudSelectedCharacter = nullptr;
        TriggerAreaList.clear();
        ProximityList.clear();
        PlayerCommand = CActionEntry();
        RequestQueue.clear();
        RequestPending = 0;
        GameClock = GameClockState();
        BehaviourTest::TearDown();
    }
    // A placed object of the kind with an own task list, initialised.
    CWorldObject* Running(const char* name, int32_t number, int32_t kind)
    {
        CWorldObject* o = Object(name, number, kind);
        o->objectLogic->ownTaskList = std::make_unique<CTaskList>();
        return o;
    }
    static CTaskList& List(CWorldObject* o) { return *o->objectLogic->ownTaskList; }
    // The same, placed from a definition of its own, as the world walks find objects.
    CWorldObject* Defined(const char* name, int32_t number, int32_t kind)
    {
        CWorldObject* o =
            Place(WorldRoot, name, CWorldObject::KIND_OBJECT, AddDefinition(name, nullptr, kind));
        o->objectLogic = new CObjectLogic;
        o->objectLogic->ownKindData = CKindData::Create(kind);
        o->objectLogic->ownTaskList = std::make_unique<CTaskList>();
        o->objectLogic->recorderId = number;
        return o;
    }
    // A dependency of the list that an action `verb` on the list's owner starts.
    static CTaskList& OnAction(CTaskList& list, int32_t verb)
    {
        auto d = std::make_unique<CDependency>();
        d->useAction = 1;
        d->action.action = verb;
        d->suppressAction = 1;
        d->childList = std::make_unique<CTaskList>();
        d->childList->AddTask(NewItem("DoNothing", 0));
        d->childList->AddTask(NewItem("DoNothing", 80'000'000));
        CTaskList& child = *d->childList;
        list.AddDependency(std::move(d));
        return child;
    }
    // The object step at the next 50 ms tick.
    static void StepTick()
    {
        GameClock.gameClock = (GameClock.gameClock / 50 + 1) * 50;
        RecordCharacterActions();
    }
};

TEST_F(ObjectLogicTest, AnItemOfAnotherKindRunsAsAPlainTaskAndTheListGoesOn)
{
    CWorldObject* window = Running("window", 1, KIND_WINDOW);
    List(window).AddTask(NewItem("Door", 0));
    List(window).AddTask(FlagItem(31, 0));
    CObjectLogic& logic = *window->objectLogic;
    logic.Init(window);
    ASSERT_TRUE(logic.NextTask());
    EXPECT_EQ(typeid(*logic.Task()), typeid(CTask));
    for (int i = 0; i < 3; ++i)
        logic.Tick();
    EXPECT_EQ(logic.flags, 0x80000000u);
    // With the list done and no list below, there is nothing left to run.
    EXPECT_FALSE(logic.PopTaskList());
}

// The task type counts of a test run: only a type's own task counts, not the plain one that stands in
// for a type the object's kind may not run, and nothing is counted while counting is off.
TEST_F(ObjectLogicTest, TaskTypesAreCountedOnlyWhenOnAndOnlyForTheirOwnTasks)
{
    for (const bool on : {true, false}) {
        TaskCounts = STaskCounts();
        TaskCounts.on = on;
        CWorldObject* window = Running("window", 1, KIND_WINDOW);
        List(window).AddTask(NewItem("ClearFlag", -1));
        List(window).AddTask(NewItem("Door", 0));
        List(window).AddTask(FlagItem(31, 0));
        List(window).AddTask(NewItem("DoNothing", 100'000));
        CObjectLogic& logic = *window->objectLogic;
        logic.Init(window);
        ASSERT_TRUE(logic.NextTask());
        // The flag is cleared at the start and ends at the first tick, the door's stand-in at the
        // second, where the flag is set, to end at the third; then the object waits for its last
        // item, which the game's own filler does, uncounted.
        for (int i = 0; i < 4; ++i)
            logic.Tick();
        EXPECT_EQ(logic.currentItem, List(window).tasks[2].get()) << "waiting for the last item";
        EXPECT_EQ(logic.flags, 0x80000000u) << "bit 0 cleared, bit 31 set";
        const std::string text = TaskCountsText();
        TaskCounts = STaskCounts();
        if (!on) {
            EXPECT_EQ(text, "# task types started in the run: started updated name\n");
            continue;
        }
        EXPECT_EQ(text,
                  "# task types started in the run: started updated name\n1 1 SetFlag\n1 1 ClearFlag\n");
        // The text reads back as written.
        std::vector<STaskCount> counts;
        int line = 0;
        std::string error;
        ASSERT_TRUE(ParseTaskCounts(text, counts, line, error)) << line << ": " << error;
        ASSERT_EQ(counts.size(), 2u);
        EXPECT_EQ(counts[1].name, "ClearFlag");
        EXPECT_EQ(counts[1].started, 1u);
        EXPECT_EQ(counts[1].updated, 1u);
    }
}

// A run state may hold any start for the running list: one at the far end of the clock's range
// has the next timed item due at once (the time since the start does not wrap).
TEST_F(ObjectLogicTest, AListStartedAtTheEndOfTheClocksRangeRunsItsNextTimedItem)
{
    for (const int32_t start : {0, INT32_MIN}) {
        CWorldObject* window = Running("window", 1, KIND_WINDOW);
        List(window).AddTask(FlagItem(0, 0));
        List(window).AddTask(FlagItem(1, 100));
        CObjectLogic& logic = *window->objectLogic;
        logic.Init(window);
        ASSERT_TRUE(logic.NextTask());
        logic.listStart = start;
        // The flag is cleared at the start and ends at the first tick, the door's stand-in at the
        // second, where the flag is set: started, not yet updated.
        for (int i = 0; i < 2; ++i)
            logic.Tick();
        EXPECT_EQ(logic.flags, start == 0 ? 0x1u : 0x3u) << start;
        window->Delete();
    }
}

TEST_F(ObjectLogicTest, AFinishingWalkIsSkippedHalfASecondAfterItsFinishingTime)
{
    const struct
    {
        int32_t clock;
        bool skipped;
    } cases[] = {{10400, false}, {10499, false}, {10500, true}, {10600, true}};
    for (const auto& c : cases) {
        CWorldObject* walker = Running("walker", 1, KIND_CHARACTER_A);
        auto walk = NewItem("WalkTo", 0);
        SetInt(*walk, 0, 1);
        SetInt(*walk, 1, 10000);
        List(walker).AddTask(std::move(walk));
        walker->objectLogic->Init(walker);
        std::filesystem::resize_file(logPath, 0);
        GameClock.gameClock = c.clock;
        walker->objectLogic->NextTask();
        EXPECT_EQ(Log().find("Warning: task skipped") != std::string::npos, c.skipped) << c.clock;
        walker->Delete();
    }
}

TEST_F(ObjectLogicTest, TimedDependenciesAreScheduledOnlyAhead)
{
    const struct
    {
        uint8_t reoccurring;
        int32_t clock;
        bool scheduled;
        int32_t at;
        // A world may hold any timer and tolerance: the time they give stays in the clock's range.
        int32_t timer = 1000, tolerance = 0;
    } cases[] = {{0, 500, true, 1000},
                 {0, 5000, false, 0},
                 {1, 5000, true, 6000},
                 {0, 500, true, INT32_MAX, INT32_MAX, INT32_MAX},
                 {1, 5000, true, INT32_MAX, INT32_MAX, INT32_MAX},
                 {0, 500, false, 0, INT32_MIN, INT32_MIN}};
    for (const auto& c : cases) {
        CWorldObject* o = Running("timer", 1, KIND_FIXED);
        List(o).AddTask(NewItem("DoNothing", 0));
        auto d = std::make_unique<CDependency>();
        d->useTimer = 1;
        d->timer = c.timer;
        d->tolerance = c.tolerance;
        d->reoccurring = c.reoccurring;
        d->childList = std::make_unique<CTaskList>();
        List(o).AddDependency(std::move(d));
        GameClock.gameClock = c.clock;
        o->objectLogic->Init(o);
        o->objectLogic->NextTask();
        EXPECT_EQ(o->objectLogic->scheduledDependency != nullptr, c.scheduled) << c.clock;
        if (c.scheduled) {
            EXPECT_EQ(o->objectLogic->dependencyTime, c.at);
        }
        o->Delete();
    }
}

TEST_F(ObjectLogicTest, AStateChangeStartsItsDependencyAtTheNextTickButNotDuringReplay)
{
    for (int32_t state : {RECORD_NORMAL, RECORD_REPLAY}) {
        CWorldObject* door = Running("door", 1, KIND_DOOR);
        List(door).AddTask(NewItem("DoNothing", 0));
        auto d = std::make_unique<CDependency>();
        d->useStates = 1;
        d->AddStateCondition(STATE_OPEN, true);
        d->childList = std::make_unique<CTaskList>();
        d->childList->AddTask(FlagItem(3, 0));
        List(door).AddDependency(std::move(d));
        CObjectLogic& logic = *door->objectLogic;
        logic.Init(door);
        logic.NextTask();
        RecordState = state;
        logic.SetOpenState(true);
        EXPECT_EQ(logic.taskList, &List(door));
        logic.Tick();
        // The child list ran its flag item (and, being done, returned to the main list).
        EXPECT_EQ((logic.flags & 8u) != 0, state == RECORD_NORMAL);
        RecordState = RECORD_NORMAL;
        door->Delete();
    }
}

TEST_F(ObjectLogicTest, AnIdleObjectLeavesTheActiveListAfterThreeSeconds)
{
    CWorldObject* o = Running("idle", 1, KIND_FIXED);
    o->objectLogic->Init(o);
    o->objectLogic->Activate();
    GameClock.gameClock = 2950;
    RecordCharacterActions();
    EXPECT_EQ(ActiveObjectList.size(), 1u);
    GameClock.gameClock = 3000;
    RecordCharacterActions();
    EXPECT_TRUE(ActiveObjectList.empty());
}

TEST_F(ObjectLogicTest, ADoorOpenedAndClosedWhileRecordingReplaysBothWays)
{
    CWorldObject* door = Running("door", 1, KIND_DOOR);
    CObjectLogic& logic = *door->objectLogic;
    logic.Init(door);
    logic.recordable = 1;
    GamePhase = PHASE_PLANNING;
    RecordState = RECORD_RECORD;
    AppendStartMarker();
    GameClock.gameClock = 100;
    logic.SetOpenState(true);
    GameClock.gameClock = 200;
    logic.SetOpenState(false);
    GameClock.gameClock = 300;
    StopRecording();
    ASSERT_EQ(RecordingList.count(), 4);
    EXPECT_EQ(RecordingList.at(1)->kind, EVENT_OPEN);
    EXPECT_EQ(RecordingList.at(2)->kind, EVENT_OPEN);
    // The end event stays ahead of the cursor.
    const int32_t start = RecordingList.count() - 1;

    GameClock.gameSpeed = -100;
    GameClock.gameClock = 150;
    ReplayEvents();
    EXPECT_TRUE(logic.IsOpen());
    GameClock.gameClock = 0;
    EXPECT_TRUE(ReplayEvents()); // stops at the start event
    EXPECT_FALSE(logic.IsOpen());
    EXPECT_EQ(RecordingList.cursor, 1);

    GameClock.gameSpeed = 100;
    GameClock.gameClock = 250;
    ReplayEvents();
    EXPECT_FALSE(logic.IsOpen());
    EXPECT_EQ(RecordingList.cursor, start);
    GameClock.gameClock = 400;
    EXPECT_TRUE(ReplayEvents()); // the end event stops the replay where it was recorded
    EXPECT_EQ(GameClock.gameSpeed, 0);
    EXPECT_EQ(GameClock.gameClock, 300);
    EXPECT_EQ(RecordingList.cursor, 3);
}

// The step buttons stop at an action of the character: a task item event at the tick they reach.
// It is found among all the events of its tick, however many share it, ahead of the cursor (a step
// back) or behind it (a step forward); one of another tick is not. Only the ten events round the
// cursor were looked at, and a step passed an action with more than ten events at its tick.
TEST_F(ObjectLogicTest, HasStepEventLooksAtAllTheEventsOfTheTick)
{
    CWorldObject* hero = Running("hero", 1, KIND_FIXED);
    const struct
    {
        int32_t place, time, cursor;
        bool found;
    } cases[] = {{9, 700, 0, true},   {10, 700, 0, true},  {19, 700, 0, true},  {0, 700, 20, true},
                 {10, 700, 20, true}, {19, 700, 20, true}, {10, 750, 0, false}, {10, 650, 20, false}};
    for (const auto& c : cases) {
        ClearRecordingList();
        for (int32_t i = 0; i < 20; ++i)
            RecordingList.at(RecordSimple(nullptr, EVENT_ACTIVATE))->time = 700;
        RecordingList.at(c.place)->kind = EVENT_TASK_ITEM;
        RecordingList.at(c.place)->object = hero->objectLogic;
        RecordingList.at(c.place)->time = c.time;
        RecordingList.cursor = c.cursor;
        GameClock.gameClock = 700;
        EXPECT_EQ(HasStepEvent(hero), c.found) << c.place << " at " << c.time << ", cursor " << c.cursor;
    }
}

// A time-limited task runs until the next timed item's start, counted from its list's start. In a
// list started after the clock's 0 (a dependency's child list, a round started again) the task
// ended at its first tick: its deadline was taken for a time of the clock long past.
TEST_F(ObjectLogicTest, ATimeLimitedTaskRunsUntilTheNextItemsStartCountedFromItsList)
{
    for (const int32_t start : {0, 100'000}) {
        CWorldObject* window = Running("window", 1, KIND_WINDOW);
        List(window).AddTask(NewItem("Window", 0));
        List(window).AddTask(FlagItem(0, 5000));
        CObjectLogic& logic = *window->objectLogic;
        logic.Init(window);
        GameClock.gameClock = start;
        ASSERT_TRUE(logic.NextTask());
        logic.listStart = start;
        ASSERT_TRUE(logic.timeLimited);
        ASSERT_NE(logic.Task(), nullptr);
        const std::type_info& task = typeid(*logic.Task());
        for (int32_t t = 50; t < 5000; t += 50) {
            GameClock.gameClock = start + t;
            logic.Tick();
        }
        ASSERT_NE(logic.Task(), nullptr) << start;
        EXPECT_EQ(typeid(*logic.Task()), task) << start;
        EXPECT_EQ(logic.currentItem, List(window).tasks[0].get()) << start;
        EXPECT_EQ(logic.flags & 1u, 0u) << start;
        for (int32_t t = 5000; t <= 5150; t += 50) {
            GameClock.gameClock = start + t;
            logic.Tick();
        }
        EXPECT_EQ(logic.flags & 1u, 1u) << "the timed item ran at its start, " << start;
        window->Delete();
    }
}

TEST_F(ObjectLogicTest, TheStepControlsMoveToTheNextMultipleOf50)
{
    CWorldObject* hero = Running("hero", 1, KIND_FIXED);
    hero->objectLogic->Init(hero);
    CurrentCharacter = hero;
    GamePhase = PHASE_PLANNING;
    const struct
    {
        void (*control)();
        int32_t from, to;
    } cases[] = {{StepToNextAction, 1000, 1050},
                 {StepToNextAction, 1030, 1050},
                 {StepToPreviousAction, 1000, 950},
                 {StepToPreviousAction, 1030, 1000}};
    for (const auto& c : cases) {
        ClearRecordingList();
        GameClock.gameClock = 0;
        AppendStartMarker();
        for (int32_t t : {950, 1000, 1050}) {
            GameClock.gameClock = t;
            RecordTaskItem(hero->objectLogic, nullptr, nullptr, -1);
        }
        AppendEndMarker(2000);
        RecordingList.cursor = 3; // the events up to 1000 are applied
        RecordState = RECORD_REPLAY;
        GameClock.gameClock = c.from;
        c.control();
        EXPECT_EQ(GameClock.gameClock, c.to) << c.from;
        EXPECT_EQ(GameClock.gameSpeed, 0);
    }
}

// A recording without an end event and with no recorded end (a plan saved before anything was
// played), or with nothing at all: every control comes back, paused within the recording's span,
// where the controls running to the end or the start went on for good.
TEST_F(ObjectLogicTest, TheControlsStopAtTheEdgeOfARecordingWithoutEnd)
{
    CWorldObject* hero = Running("hero", 1, KIND_FIXED);
    hero->objectLogic->Init(hero);
    CurrentCharacter = hero;
    GamePhase = PHASE_PLANNING;
    const struct
    {
        void (*control)();
        const char* name;
    } controls[] = {{ForwardToEnd, "forward to the end"},
                    {RewindToStart, "back to the start"},
                    {StepToNextAction, "next action"},
                    {StepToPreviousAction, "previous action"}};
    for (bool startMarker : {true, false})
        for (const auto& c : controls) {
            SCOPED_TRACE(std::string(c.name) + (startMarker ? " after a start marker" : " on nothing"));
            ClearRecordingList();
            MaxRecordedTime = 0;
            GameClock.gameClock = 200;
            if (startMarker)
                AppendStartMarker();
            RecordingList.cursor = RecordingList.count();
            RecordState = RECORD_REPLAY;
            GameClock.gameClock = 200;
            c.control();
            EXPECT_EQ(GameClock.gameSpeed, 0);
            EXPECT_GE(GameClock.gameClock, 0);
            EXPECT_LE(GameClock.gameClock, 250);
            EXPECT_EQ(HudAbortFlag, 0) << "the next control starts afresh";
        }
}

TEST_F(ObjectLogicTest, RecordingPastNoonClampsAndPauses)
{
    GamePhase = PHASE_PLANNING;
    RecordState = RECORD_RECORD;
    GameClock.gameClock = kMaxRecordingClock + 50;
    RecordCharacterActions();
    EXPECT_EQ(GameClock.gameClock, 43'200'000);
    EXPECT_EQ(GameClock.gameSpeed, 0);
}

TEST_F(ObjectLogicTest, ResumingMidReplayDropsEverythingFromTheCursorOn)
{
    GamePhase = PHASE_PLANNING;
    AppendStartMarker();
    for (int32_t t : {100, 200, 300, 400}) {
        GameClock.gameClock = t;
        RecordSimple(nullptr, EVENT_ACTIVATE);
    }
    AppendEndMarker(500);
    RecordingList.cursor = 3; // events at 100 and 200 applied
    RecordState = RECORD_REPLAY;
    GameClock.gameClock = 250;
    SetRecordState(0);
    EXPECT_EQ(RecordingList.count(), 3);
    EXPECT_EQ(RecordState, RECORD_RECORD);
    EXPECT_EQ(GameClock.gameSpeed, 100);
}

TEST_F(ObjectLogicTest, RealtimeStepKeepsSpeedAndRecordState)
{
    // The harness's fixed step is on, as in the whole-program runs: the
    // recording code neither reads it nor turns it into a fake recording.
    ::setenv("VAREK_FIXED_STEP", "1", 1);
    std::string error;
    ASSERT_TRUE(ReadScriptedRun(error)) << error;
    InstallSubsystems();
    GamePhase = PHASE_REALTIME;
    RecordState = RECORD_NORMAL;
    GameClock.prevGameClock = 0;
    GameClock.gameClock = 175;
    EXPECT_EQ(RunSimulationTicks(GameClock), 4) << "50, 100, 150 and 175";
    EXPECT_EQ(GameClock.gameSpeed, 100);
    EXPECT_EQ(RecordState, RECORD_NORMAL);
    EXPECT_EQ(GameClock.fakeRecording, 0);
    EXPECT_TRUE(ScriptedRun.fixedStep);
    ::unsetenv("VAREK_FIXED_STEP");
    ScriptedRun = SScriptedRun();
}

TEST_F(ObjectLogicTest, FeedbackKeysFollowTheVerbAndTheTargetKind)
{
    CWorldObject* door = Running("door", 1, KIND_DOOR);
    door->objectLogic->Init(door);
    CActionEntry request;
    request.target = door;
    const struct
    {
        int32_t action, n;
        const char* key;
    } cases[] = {{0, 1, "FT_Durchgang-Tuer_HAND_1"},
                 {0, 3, "FT_Durchgang-Tuer_HAND_3"},
                 {2, 2, "FT_Durchgang-Tuer_AUGE_2"},
                 {4, 1, "FT_CRACK_1"},
                 {3, 1, ""},
                 {7, 1, ""}};
    for (const auto& c : cases) {
        request.action = c.action;
        EXPECT_EQ(InteractionTextKey(*door->objectLogic, request, c.n), c.key) << c.action;
    }
}

TEST_F(ObjectLogicTest, ALoopingSoundFiresOncePerLoopAlsoWhenATickSpansSeveralLoops)
{
    CObjectNode* def = Item("Fan", 5, KIND_FIXED);
    CObjectState* spin = def->firstState;
    spin->animStart = 0.0f;
    spin->animEnd = 1.0f;
    spin->animSpeed = 100;
    SStateAttachment sound;
    sound.value = FloatAsWord(0.0f); // at the seam
    spin->attachments.push_back(sound);
    CWorldObject* fan = Place(WorldRoot, "fan", CWorldObject::KIND_OBJECT, def);
    fan->objectLogic = new CObjectLogic;
    fan->objectLogic->Init(fan);
    fan->objectLogic->SetAnimation(spin);
    const struct
    {
        int32_t clock, fired;
    } steps[] = {{500, 0}, {1050, 1}, {1500, 0}, {4100, 3}};
    for (const auto& s : steps) {
        AnimationSoundEventsFired = 0;
        GameClock.gameClock = s.clock;
        fan->objectLogic->AdvanceAnimation();
        EXPECT_EQ(AnimationSoundEventsFired, s.fired) << s.clock;
    }
}

TEST_F(ObjectLogicTest, BubblesLastByTheirLengthAndCountTheirLines)
{
    CWorldObject* a = Running("a", 1, KIND_FIXED);
    GameClock.bubbleTime = 1000;
    EXPECT_EQ(ShowTextBubble(a, "Hello", false), 2000);
    EXPECT_EQ(ShowTextBubble(a, "012345678901234567890123456789", false), 3000);
    EXPECT_EQ(TextBubbleList.size(), 1u);
    EXPECT_EQ(GetTextBubbleLines(a), 0);
    ShowTextBubble(a, "one\ntwo\nthree", true);
    EXPECT_EQ(GetTextBubbleLines(a), 3);
    DropExpiredTextBubbles(1'000'000);
    EXPECT_GE(GetTextBubbleLines(a), 0);
    RemoveTextBubble(a);
    EXPECT_EQ(GetTextBubbleLines(a), -1);
    ShowTextBubble(a, "short", false);
    DropExpiredTextBubbles(2999);
    EXPECT_GE(GetTextBubbleLines(a), 0);
    DropExpiredTextBubbles(3000);
    EXPECT_LT(GetTextBubbleLines(a), 0);

    // Shown a second before the millisecond clock passes 2^31 (a machine up 24.86 days), and a
    // second before it wraps to 0: the bubble lasts its two seconds all the same.
    for (const uint32_t shown : {0x7FFFFFFFu - 999u, 0xFFFFFFFFu - 999u}) {
        GameClock.bubbleTime = shown;
        ShowTextBubble(a, "short", false);
        for (const uint32_t later : {10u, 1010u}) {
            DropExpiredTextBubbles(shown + later);
            EXPECT_GE(GetTextBubbleLines(a), 0) << shown << " + " << later;
        }
        DropExpiredTextBubbles(shown + 2000);
        EXPECT_LT(GetTextBubbleLines(a), 0) << shown;
    }
}

TEST_F(ObjectLogicTest, TheFirstAlarmStaysAndStopsTheNextFramesClock)
{
    TriggerAlarm("GUARD", 7);
    TriggerAlarm("SENSOR", 9);
    EXPECT_EQ(AlarmText, "GUARD");
    EXPECT_EQ(AlarmSource, 7);
    // The program's frame loop: the clock does not move in the next frame.
    InstallSubsystems();
    SFrameClockHooks hooks = FrameClockHooks;
    static uint32_t now = 100'000;
    hooks.timeSource = [] { return now; };
    hooks.gameFrame = [] {};
    GameClockState clock;
    clock.gameClock = 5000;
    FrameClockIdle(clock, hooks);
    now += 40;
    FrameClockIdle(clock, hooks);
    EXPECT_EQ(clock.gameSpeed, 0);
    EXPECT_EQ(clock.gameClock, 5000);
}

TEST_F(ObjectLogicTest, BuyingTruncatesThePriceFirst)
{
    CObjectNode* def = Item("Drill", 5, KIND_TOOL);
    def->objectLogic->ownKindData->Values()[1] = FloatAsWord(120.7f);
    CWorldObject* drill = Place(WorldRoot, "drill", CWorldObject::KIND_OBJECT, def);
    drill->objectLogic = new CObjectLogic;
    drill->objectLogic->Init(drill);
    TradeSelectionState = 131;
    Cash = 100;
    EXPECT_FALSE(BuyItem(drill));
    EXPECT_EQ(Cash, 100);
    Cash = 500;
    EXPECT_TRUE(BuyItem(drill));
    EXPECT_EQ(Cash, 380);
    TradeSelectionState = 0;
}

TEST_F(ObjectLogicTest, AThreeLevelRunStateRoundTripsThroughTheObjectRecord)
{
    CWorldObject* o = Running("o", 1, KIND_FIXED);
    o->objectLogic->objectId = 42;
    CTaskList& main = List(o);
    main.AddTask(NewItem("DoNothing", 0));
    main.AddTask(NewItem("DoNothing", 100));
    auto d1 = std::make_unique<CDependency>();
    d1->childList = std::make_unique<CTaskList>();
    d1->childList->AddTask(NewItem("DoNothing", 0));
    d1->childList->AddTask(NewItem("DoNothing", 5));
    auto d2 = std::make_unique<CDependency>();
    d2->childList = std::make_unique<CTaskList>();
    d2->childList->AddTask(NewItem("DoNothing", 0));
    d2->childList->AddTask(NewItem("DoNothing", 7));
    CTaskList* second = d2->childList.get();
    CTaskList* first = d1->childList.get();
    first->AddDependency(std::move(d2));
    main.AddDependency(std::move(d1));
    CObjectLogic& logic = *o->objectLogic;
    logic.Init(o);
    logic.NextTask();
    GameClock.gameClock = 1000;
    logic.StartTaskList(first, CActionEntry());
    GameClock.gameClock = 2000;
    logic.StartTaskList(second, CActionEntry());
    logic.currentItem = second->tasks[1].get();

    CChunkWriter w;
    ASSERT_TRUE(WriteObjectStates(o, w));
    CChunkReader all(w.Data().data(), w.Data().size());
    SChunkHeader header;
    CChunkReader body;
    ASSERT_EQ(all.NextChunk(header, body), CHUNK_OK);
    logic.ReleaseRuntime();
    logic.Init(o);
    ASSERT_TRUE(RestoreObjectState(body));
    EXPECT_EQ(logic.listStack.size(), 2u);
    EXPECT_EQ(logic.listStartStack[1], 1000);
    EXPECT_EQ(logic.taskList, second);
    EXPECT_EQ(logic.listStart, 2000);
    EXPECT_EQ(Log().find("WARNING: Didn't find"), std::string::npos) << Log();

    CChunkWriter again;
    ASSERT_TRUE(WriteObjectStates(o, again));
    EXPECT_EQ(again.Data(), w.Data());
}

// A recorded task-list switch writes its action as the action code does: the verb, the target's
// recorder id, then the acting character's (its source, not where a walk was headed), the slot.
TEST_F(ObjectLogicTest, ATaskListSwitchWritesTheActionsSourceBesideItsTarget)
{
    CWorldObject* hero = Running("hero", 1, KIND_FIXED);
    CWorldObject* door = Running("door", 2, KIND_FIXED);
    CWorldObject* elsewhere = Running("elsewhere", 3, KIND_FIXED);
    hero->objectLogic->Init(hero);
    hero->objectLogic->recorderId = 11;
    door->objectLogic->recorderId = 12;
    elsewhere->objectLogic->recorderId = 13;
    CRecordEvent e(EVENT_TASK_LIST, hero->objectLogic);
    e.entry = std::make_unique<CActionEntry>();
    e.entry->action = 5;
    e.entry->target = door;
    e.entry->source = hero;
    e.entry->walkTarget = elsewhere;
    e.entry->slotCode = 2;
    e.words[2] = -1;
    CChunkWriter w;
    ASSERT_TRUE(e.Write(w));
    CChunkReader r(w.Data().data(), w.Data().size());
    EXPECT_EQ(r.ReadI32(), EVENT_TASK_LIST);
    EXPECT_EQ(r.ReadI32(), 11);
    r.ReadI32(); // time
    EXPECT_EQ(r.ReadI32(), -1) << "no sub-list";
    EXPECT_EQ(r.ReadI32(), -1) << "no earlier switch";
    EXPECT_EQ(r.ReadId(), ChunkId("ACOD"));
    EXPECT_EQ(r.ReadI32(), 5);
    EXPECT_EQ(r.ReadI32(), 12) << "the target";
    EXPECT_EQ(r.ReadI32(), 11) << "the source";
    EXPECT_EQ(r.ReadI32(), 2);
    EXPECT_TRUE(r.Ok());
}

TEST_F(ObjectLogicTest, GangMembersEnteringAndLeavingAreasAndRadiiSendRequests)
{
    CWorldObject* member = Place(WorldRoot, "member", CWorldObject::KIND_OBJECT, nullptr);
    CWorldObject* area = Place(WorldRoot, "area", CWorldObject::KIND_OBJECT, nullptr);
    CWorldObject* guard = Place(WorldRoot, "guard", CWorldObject::KIND_OBJECT, nullptr);
    PlanMemberArray.add(2);
    PlanMemberArray.at(1)->member = member;
    TriggerAreaList.push_back({area, {{1.0f, 0.0f, 1.0f}, {2.0f, 1.0f, 2.0f}}, 0});
    guard->position = CVector(5.0f, 0.0f, 0.0f);
    ProximityList.push_back({guard, 1.0f, 0});
    const struct
    {
        CVector at;
        std::vector<std::pair<int32_t, CWorldObject*>> sent;
    } steps[] = {
        {{0.0f, 0.0f, 0.0f}, {}},
        {{0.96f, 0.0f, 1.5f}, {{12, area}}}, // the feet reach 0.05 into the box
        {{0.96f, 0.0f, 1.5f}, {}},           // no change, no request
        {{1.5f, -0.3f, 1.5f}, {{13, area}}}, // below the box the feet are out again
        {{4.5f, 0.0f, 0.0f}, {{15, guard}}},
        {{1.5f, 0.5f, 1.5f}, {{12, area}, {16, guard}}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        RequestQueue.clear();
        member->position = steps[i].at;
        StepTick();
        ASSERT_EQ(RequestQueue.size(), steps[i].sent.size()) << i;
        for (size_t k = 0; k < RequestQueue.size(); ++k) {
            EXPECT_EQ(RequestQueue[k].action, steps[i].sent[k].first) << i;
            EXPECT_EQ(RequestQueue[k].source, member) << i;
            EXPECT_EQ(RequestQueue[k].target, steps[i].sent[k].second) << i;
        }
    }
    EXPECT_EQ(TriggerAreaList[0].mask, 2u) << "member 1's bit";
}

TEST_F(ObjectLogicTest, ANewOrderOfTheSelectedCharacterEndsTheListItsLastOrderStarted)
{
    CWorldObject* hero = Running("hero", 1, KIND_CHARACTER_A);
    CWorldObject* other = Running("other", 2, KIND_CHARACTER_A);
    List(hero).AddTask(NewItem("DoNothing", 0));
    CTaskList& useOnSelf = OnAction(List(hero), 6);
    hero->objectLogic->Init(hero);
    other->objectLogic->Init(other);
    hero->objectLogic->NextTask();
    CurrentCharacter = hero;
    GamePhase = PHASE_BURGLARY;

    CActionEntry order;
    order.action = 6;
    order.source = hero;
    order.target = hero;
    PushRequest(order);
    StepTick();
    EXPECT_EQ(PlayerCommand.action, 6);
    ASSERT_EQ(hero->objectLogic->taskList, &useOnSelf) << "the order started its list";
    EXPECT_TRUE(RequestQueue.empty());
    StepTick();
    EXPECT_EQ(hero->objectLogic->taskList, &useOnSelf) << "no new order, the list runs on";

    // Another character's order is taken over too, but leaves the hero's list alone.
    order.action = 8;
    order.source = other;
    order.target = nullptr;
    PushRequest(order);
    StepTick();
    EXPECT_EQ(PlayerCommand.source, other);
    EXPECT_EQ(hero->objectLogic->taskList, &useOnSelf);

    RequestQueue.clear();
    order.source = hero;
    PushRequest(order);
    StepTick();
    EXPECT_EQ(PlayerCommand.source, hero);
    EXPECT_EQ(PlayerCommand.action, 8);
    EXPECT_EQ(hero->objectLogic->taskList, &List(hero)) << "the walk order replaced the list";
    EXPECT_TRUE(hero->objectLogic->listStack.empty());
    EXPECT_TRUE(hero->objectLogic->active);
}

// A car takes the gang's requests wherever it stands: the plan's getaway car is a copy without
// "Process When Visible", never active, and the hero's order to get in must still reach it.
TEST_F(ObjectLogicTest, ACarThatIsNotActiveStillTakesTheRequestMadeToIt)
{
    CWorldObject* hero = Running("hero", 1, KIND_CHARACTER_A);
    CWorldObject* car = Running("car", 2, KIND_CAR);
    List(hero).AddTask(NewItem("DoNothing", 0));
    List(car).AddTask(NewItem("DoNothing", 0));
    OnAction(List(car), 0).AddTask(FlagItem(4, 0));
    for (CWorldObject* o : {hero, car}) {
        o->objectLogic->Init(o);
        o->objectLogic->NextTask();
    }
    CarList = {car, car}; // a car listed twice still ticks once
    CurrentCharacter = hero;
    GamePhase = PHASE_BURGLARY;
    ASSERT_FALSE(car->objectLogic->active);

    PushAction(0, hero, car);
    StepTick();
    EXPECT_TRUE(RequestQueue.empty()) << "taken by the car";
    EXPECT_EQ(car->objectLogic->taskList, &*List(car).dependencies.front()->childList);
    EXPECT_EQ(car->objectLogic->listStack.size(), 1u) << "started once";
    StepTick();
    EXPECT_EQ(car->objectLogic->flags, 0x10u) << "its list runs";
}

TEST_F(ObjectLogicTest, StartingARecordingHandsTheHeroItsOrdersAndAFakeRecordingOnlyGoesOn)
{
    CWorldObject* hero = Defined("hero", 1, KIND_CHARACTER_A);
    CWorldObject* member = Defined("member", 2, KIND_CHARACTER_A);
    CWorldObject* lamp = Defined("lamp", 3, KIND_FIXED);
    List(hero).AddTask(NewItem("DoNothing", 0));
    CTaskList& aside = OnAction(List(hero), 6);
    List(member).AddTask(NewItem("DoNothing", 0));
    List(lamp).AddTask(FlagItem(2, 0));
    PlanMemberArray.add(2);
    PlanMemberArray.at(0)->member = hero;
    PlanMemberArray.at(1)->member = member;
    for (CWorldObject* o : {hero, member, lamp})
        o->objectLogic->Init(o);
    CurrentCharacter = hero;
    GamePhase = PHASE_PLANNING;

    for (bool fake : {false, true}) {
        CObjectLogic& h = *hero->objectLogic;
        h.StartTaskList(&aside, CActionEntry());
        lamp->objectLogic->flags = 0;
        member->objectLogic->currentItem = nullptr;
        ClearRecordingList();
        AppendStartMarker();
        GameClock.gameClock = 100;
        RecordState = RECORD_REPLAY;
        if (fake)
            StartFakeRecording();
        else
            SetRecordState(0);
        EXPECT_EQ(RecordState, RECORD_RECORD) << fake;
        EXPECT_EQ(RecordingControl.character, hero) << fake;
        EXPECT_EQ(RecordingControl.skip, 0) << "only for the walk";
        EXPECT_EQ(lamp->objectLogic->flags, 4u) << "every other object goes on with its list";
        if (fake) {
            // Everyone goes on, the hero and the member with no plan too.
            EXPECT_EQ(h.taskList, &aside);
            EXPECT_EQ(h.currentItem, aside.tasks[0].get());
            EXPECT_EQ(member->objectLogic->currentItem, List(member).tasks[0].get());
        } else {
            // The hero is back on its start list, taking orders instead of items;
            // the member without a plan waits.
            EXPECT_EQ(h.taskList, &List(hero));
            EXPECT_TRUE(h.listStack.empty());
            EXPECT_EQ(h.currentItem, nullptr);
            EXPECT_NE(h.Task(), nullptr);
            EXPECT_EQ(member->objectLogic->currentItem, nullptr);
            EXPECT_NE(member->objectLogic->Task(), nullptr);
        }
    }
    GameClock.fakeRecording = 0;
}

// A plan opened for editing replays by letting its tasks run on as a recording. Between its steps
// the record state reads REPLAY, yet a tool in view must be activated by the frame pass, as while
// recording, or it never takes the hero's order to be picked up; a replay of recorded events
// leaves the things in view alone.
TEST_F(ObjectLogicTest, AFakeRecordingActivatesTheThingsInViewSoThatTheyTakeTheirOrders)
{
    InstallSubsystems();
    CWorldObject* hero = Running("hero", 1, KIND_CHARACTER_A);
    CWorldObject* tool = Running("picklock", 2, KIND_TOOL);
    tool->objectLogic->ownKindData->processWhenVisible = 1;
    List(hero).AddTask(NewItem("DoNothing", 0));
    List(tool).AddTask(NewItem("DoNothing", 0));
    CTaskList& taken = OnAction(List(tool), 0);
    for (CWorldObject* o : {hero, tool}) {
        o->objectLogic->Init(o);
        o->objectLogic->NextTask();
    }
    CurrentCharacter = hero;
    GamePhase = PHASE_PLANNING;
    ResetVisibleObjects();
    VisibleObjects.push_back({tool, nullptr});
    ObjectPassHooks.gameSpeed = 100;

    for (bool fake : {false, true}) {
        SCOPED_TRACE(fake ? "fake recording" : "replay");
        tool->objectLogic->Deactivate();
        GameClock.gameClock = 0;
        GameClock.gameSpeed = 100;
        ClearRecordingList();
        AppendStartMarker();
        // A replay of events stops at its end; a loaded plan has no events, only its length.
        if (!fake)
            AppendEndMarker(5000);
        MaxRecordedTime = 5000;
        RecordState = RECORD_REPLAY;
        StepTick();
        ASSERT_EQ(GameClock.fakeRecording, fake ? 1 : 0);
        ASSERT_EQ(RecordState, RECORD_REPLAY) << "outside the step";
        UpdateVisibleObjects(nullptr);
        EXPECT_EQ(tool->objectLogic->active, fake);
    }
    PushAction(0, hero, tool);
    StepTick();
    EXPECT_TRUE(RequestQueue.empty()) << "taken by the picklock";
    EXPECT_EQ(tool->objectLogic->taskList, &taken);
    ResetVisibleObjects();
    ObjectPassHooks = SObjectPassHooks();
    GameClock.fakeRecording = 0;
}

// A new plan is in RECORD from its start, its hero on the plain order task: starting the recording
// hands the hero the task that writes its orders into the plan; a recording already under way
// goes on untouched.
TEST_F(ObjectLogicTest, StartingTheRecordingOfANewPlanHandsTheHeroTheRecordingTask)
{
    CWorldObject* hero = Defined("hero", 1, KIND_CHARACTER_A);
    List(hero).AddTask(NewItem("DoNothing", 0));
    PlanMemberArray.add(1);
    PlanMemberArray.at(0)->member = hero;
    hero->objectLogic->Init(hero);
    hero->objectLogic->NextTask();
    CurrentCharacter = hero;
    GamePhase = PHASE_PLANNING;
    RecordState = RECORD_RECORD;
    GameClock.gameSpeed = 0;
    ASSERT_EQ(dynamic_cast<CHeroRecordTask*>(hero->objectLogic->Task()), nullptr);

    SetRecordState(1);
    EXPECT_EQ(RecordState, RECORD_RECORD);
    EXPECT_EQ(GameClock.gameSpeed, 100);
    const CTask* recording = hero->objectLogic->Task();
    EXPECT_NE(dynamic_cast<const CHeroRecordTask*>(recording), nullptr);

    GameClock.gameSpeed = 0;
    SetRecordState(1);
    EXPECT_EQ(hero->objectLogic->Task(), recording) << "no second restart";
    EXPECT_EQ(GameClock.gameSpeed, 100);
}

// What the program's own install gives the game step: active objects tick on
// every 50 ms of the clock, and one idle for three seconds leaves the list.
TEST_F(ObjectLogicTest, TheProgramsGameStepTicksTheActiveObjects)
{
    InstallSubsystems();
    CWorldObject* lamp = Running("lamp", 1, KIND_FIXED);
    List(lamp).AddTask(FlagItem(0, 0));
    List(lamp).AddTask(FlagItem(1, 100));
    List(lamp).AddTask(FlagItem(2, 150));
    CObjectLogic& logic = *lamp->objectLogic;
    logic.Init(lamp);
    logic.NextTask();
    logic.Activate();
    GameClock.prevGameClock = 0;
    GameClock.gameClock = 120;
    EXPECT_EQ(RunSimulationTicks(GameClock), 3) << "50, 100 and the frame's end at 120";
    EXPECT_EQ(logic.flags, 3u);
    GameClock.prevGameClock = 120;
    GameClock.gameClock = 3100;
    RunSimulationTicks(GameClock);
    EXPECT_EQ(logic.flags, 7u);
    EXPECT_TRUE(ActiveObjectList.empty()) << "no activity since its activation at 0";
}

// A notice that no object takes (a crack's) would hold back every request behind it: once two
// whole passes have offered it to everybody it leaves, and the order behind it reaches its
// character. An order waits at the front for its character, who runs the hero's task (and takes
// none while busy).
TEST_F(ObjectLogicTest, ARequestNoObjectTakesLeavesTheQueueAndTheOrderBehindItComesThrough)
{
    CWorldObject* hero = Running("hero", 1, KIND_CHARACTER_A);
    CWorldObject* door = Running("door", 2, KIND_DOOR);
    List(hero).AddTask(NewItem("Hero", 0));
    hero->objectLogic->Init(hero);
    hero->objectLogic->NextTask();
    door->objectLogic->Init(door);
    door->objectLogic->Activate();
    GamePhase = PHASE_BURGLARY;
    PushAction(17, door);
    PushAction(8, hero);

    StepTick();
    ASSERT_EQ(RequestQueue.size(), 2u) << "offered once";
    EXPECT_EQ(RequestQueue.front().action, 17);
    StepTick();
    ASSERT_EQ(RequestQueue.size(), 1u) << "offered twice and taken by none";
    EXPECT_EQ(RequestQueue.front().action, 8);
    EXPECT_EQ(RequestPending, 1);
    for (int i = 0; i < 3; ++i)
        StepTick();
    EXPECT_EQ(PlayerCommand.action, 8) << "the order is the player command now";
    ASSERT_EQ(RequestQueue.size(), 1u) << "and waits for the hero";
    EXPECT_EQ(RequestQueue.front().source, hero);
}

// Every car ticks in the game step, active or not: the getaway car that planning places is never
// activated, and would otherwise never let the hero in.
TEST_F(ObjectLogicTest, TheGameStepTicksEveryCar)
{
    CWorldObject* car = Running("car", 1, KIND_CAR);
    List(car).AddTask(FlagItem(0, 0));
    List(car).AddTask(FlagItem(1, 0));
    car->objectLogic->Init(car);
    car->objectLogic->NextTask();
    ASSERT_FALSE(car->objectLogic->active);
    CarList.push_back(car);
    GamePhase = PHASE_PLANNING;
    StepTick();
    StepTick();
    CarList.clear();
    EXPECT_EQ(car->objectLogic->flags, 3u);
}

// A gang member who follows his plan takes no orders: the order his planned walk to an object
// gives as he arrives there (the hero's walk to the shop's door, say) left the queue never, and
// every request behind it waited for good: the gang's getting into the car, so the burglary never
// ended. Once two passes have offered it to everybody it leaves like any untaken request.
TEST_F(ObjectLogicTest, TheOrderOfAMemberWhoFollowsHisPlanLeavesTheQueueAndTheCarTakesTheNextRequest)
{
    CWorldObject* hero = Running("hero", 1, KIND_CHARACTER_A);
    CWorldObject* door = Running("door", 2, KIND_DOOR);
    CWorldObject* car = Running("car", 3, KIND_CAR);
    List(hero).AddTask(NewItem("DoNothing", 0));
    List(car).AddTask(NewItem("DoNothing", 0));
    OnAction(List(car), 0).AddTask(FlagItem(4, 0));
    for (CWorldObject* o : {hero, door, car}) {
        o->objectLogic->Init(o);
        o->objectLogic->NextTask();
    }
    door->objectLogic->Activate();
    CarList = {car};
    CurrentCharacter = hero;
    GamePhase = PHASE_BURGLARY;
    PushAction(9, hero, door);
    PushAction(0, hero, car);

    StepTick();
    StepTick();
    ASSERT_EQ(RequestQueue.size(), 1u) << "the arrival's order offered twice and taken by none";
    EXPECT_EQ(RequestQueue.front().action, 0);
    StepTick();
    EXPECT_TRUE(RequestQueue.empty()) << "the car took the request behind it";
    StepTick();
    EXPECT_EQ(car->objectLogic->flags, 0x10u) << "its list runs";
}
