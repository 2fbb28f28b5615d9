// Cracking a safe with a tool: the time the work takes, the tool's wear and
// the refusals it brings, progress kept over an interruption, the work sound's
// level, a second break-open on the same object and the gang's counter.
#include "GAMES/Rulo2/behaviour/tasks/CrackTask.h"

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "tests/behaviour/TaskWorld.h"

namespace {

// A planning-phase world with one locked safe that is already half cracked, one gang member who
// can crack safes, and a hand drill in that member's first hand. Each test starts the work through
// Attempt and then drives it with Update and the game clock.
class Crack : public TaskWorldTest
{
protected:
    void SetUp() override
    {
        TaskWorldTest::SetUp();
        // Cracking is only accepted in planning. InRealtimeEveryAttemptIsRefused switches to
        // realtime to get the CHAR_CRACKNOPLAN refusal.
        GamePhase = PHASE_PLANNING;
        RecordState = RECORD_NORMAL;
        safe = Object("Tresor", KIND_FIXED, {1, 0, 0}, {"CLOSED"});
        auto* data = static_cast<CFixedKindData*>(safe->objectLogic->ownKindData.get());
        // The word holds the float's bits. The working time of 30 s is the 30 in the end-time
        // formula (1 - progress) x 30 / k.
        data->values[0] = FloatAsWord(30.0f); // working time in seconds
        // Material 1 selects the tool's entries values[8 + 1] and values[12 + 1]. The refusal test
        // sets it to 2, for which the tool has no factor.
        data->values[1] = 1;                  // wood
        data->values[2] = 2;                  // a safe
        safe->objectLogic->SetLockedState(true);
        // With half the work done, the first attempt needs only the other half: (1 - 0.5) x 30 / 3
        // gives 5 s.
        safe->objectLogic->SetProgress(0.5f);
        // These are the animations the work steps through. ACrackerWithoutTheStopAnimation swaps
        // in a model that has only STAND.
        cracker = Object("Cracker", KIND_CHARACTER_A, {0.8f, 0, 0},
                         {"STAND", "START_WORK_MID", "WORK_MID", "STOP_WORK_MID"});
        auto skills = std::make_unique<CCharacterAState>();
        // A skill of 0 here is refused with CHAR_CRACKNOSAFES.
        skills->pickSafes = 0.5f;
        cracker->objectLogic->conditions = std::move(skills);
        tool = new CObjectNode("Handbohrer");
        tool->objectLogic = new CObjectLogic;
        auto toolData = std::make_unique<CToolKindData>();
        toolData->name = "Handbohrer";
        // A zero here is refused with CHAR_CRACKTOOLNOSAFES.
        toolData->values[4] = FloatAsWord(0.5f);      // against safes
        toolData->values[8 + 1] = FloatAsWord(1.0f);  // on wood
        // This noise level of 0.1 gives the noise source its loudness of 10 and the work sound its
        // volume of 0.2 in the tests below.
        toolData->values[12 + 1] = FloatAsWord(0.1f); // noise on wood
        tool->objectLogic->ownKindData = std::move(toolData);
        tool->objectLogic->kindData = tool->objectLogic->ownKindData.get();
        // The tests read this condition as 1.0 before any attempt, so one attempt wears it down to
        // 0.
        tool->objectLogic->conditions = std::make_unique<CToolState>();
        PlanMemberArray.clear();
        // The cracker becomes plan member 0. That entry counts crackedSafes, and its first hand is
        // the slot the recorded wear names.
        PlanMemberArray.at(PlanMemberArray.add(1))->member = cracker;
        PlanMemberArray[0].hands[0].item = tool;
        // The clock starts at 1000 ms, so the logged end time of 6000 is 1000 plus the 5 s of
        // work.
        GameClock.gameClock = 1000;
    }
    void TearDown() override
    {
        PlanMemberArray.clear();
        CrackingList.clear();
        TaskWorldTest::TearDown();
    }
    // The cracker breaks the safe open with the tool: the request the safe's task list runs under.
    CCrackTask* Attempt()
    {
        // Request 4 is the break-open with the tool, and the cracker is its source. Start already
        // runs the checks, the wear, the noise and the logged end time, so refusals show before
        // any Update.
        safe->objectLogic->action.init(4, safe, tool);
        safe->objectLogic->action.source = cracker;
        return Start<CCrackTask>(safe, List(Number(PARAM_NUMBER, 0)));
    }

public:
    float Condition() const
    {
        // The tool's wear, read through its CToolState.
        return static_cast<CToolState*>(tool->objectLogic->conditions.get())->condition;
    }

    CWorldObject* safe = nullptr;
    CWorldObject* cracker = nullptr;
    CObjectNode* tool = nullptr; // the world deletes it with the definitions
};

} // namespace

TEST_F(Crack, TheWorkEndsWhenTheRestOfTheTimeIsUpAndUnlocksTheSafe)
{
    // The log is read for the CRACK-ENDTIME line written while this object lives.
    ProgramLog log;
    CCrackTask* task = Attempt();
    // k = (0.5 x 1.0 + 0.5) x 3 = 3; (1 - 0.5) x 30 / 3 = 5 s.
    EXPECT_NE(log.Text().find("CRACK-ENDTIME: 6000"), std::string::npos) << log.Text();
    EXPECT_EQ(Bubble(cracker), "");
    EXPECT_TRUE(cracker->objectLogic->IsCurrentAnimation("START_WORK_MID"));
    ASSERT_EQ(NoiseSources.size(), 1u);
    EXPECT_EQ(NoiseSources[0].loudness, 10);
    ASSERT_FALSE(RequestQueue.empty());
    // The start of the work queues request 17 from the safe. The queue is cleared so that the
    // later checks see only what Update adds.
    EXPECT_EQ(RequestQueue.back().action, 17);
    EXPECT_EQ(RequestQueue.back().source, safe);
    RequestQueue.clear();
    RequestPending = 0;

    // The ended start animation lets the next Update switch to WORK_MID.
    cracker->objectLogic->animationEnded = 1;
    // 3500 ms is half of the 5 s between 1000 and 6000, so progress climbs from 0.5 by half of the
    // remaining 0.5, to 0.75.
    GameClock.gameClock = 3500; // half way through the rest
    EXPECT_TRUE(task->Update(*safe->objectLogic));
    EXPECT_TRUE(cracker->objectLogic->IsCurrentAnimation("WORK_MID"));
    EXPECT_NEAR(safe->objectLogic->GetProgress(), 0.75f, 1e-5f);
    EXPECT_TRUE(safe->objectLogic->IsLocked());
    // The progress bar over the cracker finds the work through the cracking entry.
    ASSERT_EQ(CrackingList.size(), 1u);
    EXPECT_EQ(CrackingList[0].cracker, cracker);

    // 6050 ms is past the end time of 6000. The safe unlocks, its progress resets to 0, and
    // exactly one request 18 targets it with no source.
    GameClock.gameClock = 6050;
    EXPECT_TRUE(task->Update(*safe->objectLogic));
    EXPECT_FALSE(safe->objectLogic->IsLocked());
    EXPECT_EQ(safe->objectLogic->GetProgress(), 0.0f);
    // A safe counts toward crackedSafes and not toward pickedLocks.
    EXPECT_EQ(PlanMemberArray[0].crackedSafes, 1);
    EXPECT_EQ(PlanMemberArray[0].pickedLocks, 0);
    ASSERT_EQ(RequestQueue.size(), 1u);
    EXPECT_EQ(RequestQueue[0].action, 18);
    EXPECT_EQ(RequestQueue[0].target, safe);
    EXPECT_EQ(RequestQueue[0].source, nullptr);

    // The next frame starts the stop animation, the one after its end ends the task.
    cracker->objectLogic->animationEnded = 0;
    EXPECT_TRUE(task->Update(*safe->objectLogic));
    EXPECT_TRUE(cracker->objectLogic->IsCurrentAnimation("STOP_WORK_MID"));
    cracker->objectLogic->animationEnded = 1;
    EXPECT_FALSE(task->Update(*safe->objectLogic));
    EXPECT_TRUE(cracker->objectLogic->IsCurrentAnimation("STAND"));
    // Destroying the task takes its noise source and cracking entry with it.
    tasks.clear();
    EXPECT_TRUE(NoiseSources.empty()) << "the noise source leaves with the task";
    EXPECT_TRUE(CrackingList.empty());
}

// A cracker whose model has no work animations (only "STAND") still finishes: the task ends
// in the frame after the stop, so his next order reaches him instead of being swallowed.
TEST_F(Crack, ACrackerWithoutTheStopAnimationIsFreeAgainAfterTheWork)
{
    cracker = Object("Plain", KIND_CHARACTER_A, {0.8f, 0, 0}, {"STAND"});
    auto skills = std::make_unique<CCharacterAState>();
    skills->pickSafes = 0.5f;
    cracker->objectLogic->conditions = std::move(skills);
    // Slot 0 must hold the new cracker, or the plan member and its hand would still point to the
    // fixture's cracker.
    PlanMemberArray.at(0)->member = cracker;
    CCrackTask* task = Attempt();
    RequestQueue.clear();
    RequestPending = 0;
    GameClock.gameClock = 6050;
    // No animationEnded is set here, yet the work ends on time alone.
    EXPECT_TRUE(task->Update(*safe->objectLogic)) << "the work is done";
    EXPECT_FALSE(safe->objectLogic->IsLocked());
    EXPECT_TRUE(task->Update(*safe->objectLogic)) << "the stop, with nothing to play";
    EXPECT_EQ(cracker->objectLogic->busy, 0);
    GameClock.gameClock = 6100;
    PlayerCommand = CActionEntry();
    PlayerCommand.action = 8;
    PlayerCommand.source = cracker;
    // This time the task ends without taking the walk order: handled stays 0. The running work in
    // AWalkOrderOfTheCrackerEndsTheWorkInTheSameFrame does take it.
    EXPECT_FALSE(task->Update(*safe->objectLogic));
    EXPECT_EQ(PlayerCommand.handled, 0) << "the walk order is left to the cracker";
    EXPECT_TRUE(cracker->objectLogic->IsCurrentAnimation("STAND"));
}

TEST_F(Crack, ATheToolOfConditionOneServesOneAttemptThenIsUnfit)
{
    CCrackTask* first = Attempt();
    // The condition of 1.0 minus one unit leaves 0, and the hand's word records one use as a
    // float.
    EXPECT_EQ(Condition(), 0.0f) << "the attempt wore the tool by one unit";
    EXPECT_EQ(WordAsFloat(PlanMemberArray[0].hands[0].word), 1.0f) << "and counted its use";
    cracker->objectLogic->animationEnded = 1;
    GameClock.gameClock = 6050;
    first->Update(*safe->objectLogic);
    // The first update finishes the work and the second runs the stop. After both, the worn-out
    // tool is reported.
    first->Update(*safe->objectLogic);
    EXPECT_EQ(Bubble(cracker), "CHAR_CRACKTOOLBROKEN");

    RemoveAllTextBubbles();
    // The safe is relocked so that the second attempt is refused for the tool's condition and not
    // as CHAR_CRACKUNLOCKED.
    safe->objectLogic->SetLockedState(true);
    CCrackTask* second = Attempt();
    EXPECT_EQ(Bubble(cracker), "CHAR_CRACKFIT");
    EXPECT_FALSE(second->Update(*safe->objectLogic)) << "a refused attempt ends in its first update";
    EXPECT_TRUE(safe->objectLogic->IsLocked());
}

TEST_F(Crack, AnInterruptionKeepsTheProgressSoTheNextAttemptNeedsOnlyTheRest)
{
    // A condition of 5 stays above zero after the attempt's wear, so only the movement ends this
    // work.
    static_cast<CToolState*>(tool->objectLogic->conditions.get())->condition = 5.0f;
    CCrackTask* task = Attempt();
    cracker->objectLogic->animationEnded = 1;
    GameClock.gameClock = 3500;
    EXPECT_TRUE(task->Update(*safe->objectLogic));
    // A step up does not count as moving; a step aside does.
    cracker->position.y += 0.1f;
    EXPECT_TRUE(task->Update(*safe->objectLogic));
    cracker->position.x += 0.1f;
    // The interrupted work keeps the 0.75 reached at 3500 ms, and the safe stays locked.
    EXPECT_FALSE(task->Update(*safe->objectLogic));
    EXPECT_TRUE(cracker->objectLogic->IsCurrentAnimation("STAND"));
    EXPECT_NEAR(safe->objectLogic->GetProgress(), 0.75f, 1e-5f);
    EXPECT_TRUE(safe->objectLogic->IsLocked());

    ProgramLog log;
    // This attempt starts at 3500 ms. The rest of 2.5 s is truncated to 2 s, which gives 3500 +
    // 2000 = 5500.
    Attempt();
    // (1 - 0.75) x 30 / 3 = 2.5 s, truncated to whole seconds.
    EXPECT_NE(log.Text().find("CRACK-ENDTIME: 5500"), std::string::npos) << log.Text();
}

TEST_F(Crack, AWalkOrderOfTheCrackerEndsTheWorkInTheSameFrame)
{
    static_cast<CToolState*>(tool->objectLogic->conditions.get())->condition = 5.0f;
    CCrackTask* task = Attempt();
    PlayerCommand = CActionEntry();
    PlayerCommand.action = 8;
    PlayerCommand.source = cracker;
    // 2000 ms is well before the end time of 6000, so the work is still running.
    GameClock.gameClock = 2000;
    EXPECT_FALSE(task->Update(*safe->objectLogic));
    // Running work takes the cracker's own walk order from PlayerCommand.
    EXPECT_EQ(PlayerCommand.handled, 1);
    EXPECT_TRUE(cracker->objectLogic->IsCurrentAnimation("STAND"));
}

TEST_F(Crack, InRealtimeEveryAttemptIsRefused)
{
    GamePhase = PHASE_REALTIME;
    CCrackTask* task = Attempt();
    EXPECT_EQ(Bubble(cracker), "CHAR_CRACKNOPLAN");
    // A refused attempt leaves the tool unworn and makes no noise.
    EXPECT_EQ(Condition(), 1.0f);
    EXPECT_TRUE(NoiseSources.empty());
    EXPECT_FALSE(task->Update(*safe->objectLogic));
}

TEST_F(Crack, TheRefusalsNameWhatIsMissing)
{
    struct Case
    {
        const char* what;
        std::function<void(Crack&)> change;
        const char* bubble;
    } cases[] = {
        {"a key", [](Crack& t) { t.tool->objectLogic->ownKindData->name = "key_house"; }, "CHAR_CRACKNOKEY"},
        {"unlocked", [](Crack& t) { t.safe->objectLogic->SetLockedState(false); }, "CHAR_CRACKUNLOCKED"},
        {"no steel factor",
         [](Crack& t) {
             // Material 2 has no factor on the tool, which sets only values[8 + 1].
             static_cast<CFixedKindData*>(t.safe->objectLogic->ownKindData.get())->values[1] = 2;
         },
         "CHAR_CRACKWRONGTOOL"},
        {"no safe skill",
         [](Crack& t) {
             static_cast<CCharacterAState*>(t.cracker->objectLogic->conditions.get())->pickSafes = 0;
         },
         "CHAR_CRACKNOSAFES"},
        {"tool not for safes",
         [](Crack& t) { static_cast<CToolKindData*>(t.tool->objectLogic->ownKindData.get())->values[4] = 0; },
         "CHAR_CRACKTOOLNOSAFES"},
        {"no crack type",
         [](Crack& t) {
             static_cast<CFixedKindData*>(t.safe->objectLogic->ownKindData.get())->values[2] = 0;
         },
         "CHAR_CRACKNOCRACK"},
    };
    for (const Case& c : cases) {
        // Each case changes the fixture for good, so the safe, cracker and tool are rebuilt before
        // the next case.
        TearDown();
        SetUp();
        c.change(*this);
        Attempt();
        EXPECT_EQ(Bubble(cracker), c.bubble) << c.what;
        EXPECT_TRUE(NoiseSources.empty()) << c.what;
    }
}

TEST_F(Crack, ASecondBreakOpenIsAnsweredAndTakenOutOfTheQueue)
{
    CCrackTask* task = Attempt();
    RequestQueue.clear();
    CWorldObject* other = Character("Other", {2, 0, 0});
    // A second break-open while the work runs is answered with a bubble, removed from the queue,
    // and RequestPending is cleared.
    Request(4, other, safe);
    GameClock.gameClock = 2000;
    EXPECT_TRUE(task->Update(*safe->objectLogic));
    EXPECT_EQ(Bubble(other), "CHAR_CRACKNODOUBLE");
    EXPECT_TRUE(RequestQueue.empty());
    EXPECT_EQ(RequestPending, 0);
    // Also from the cracker itself.
    Request(4, cracker, safe);
    EXPECT_TRUE(task->Update(*safe->objectLogic));
    EXPECT_EQ(Bubble(cracker), "CHAR_CRACKNODOUBLE");
    EXPECT_TRUE(RequestQueue.empty());
}

TEST_F(Crack, TheWorkSoundPlaysAtLeastAtAFifth)
{
    // Only the named sounds are inspected. The work sound starts once and loops.
    QuietSounds sounds({"WORK_GENERAL", "CRACKINGFINISHED"});
    Attempt();
    ASSERT_EQ(sounds.Count("WORK_GENERAL"), 1);
    const SoundRequest& r = sounds.manager.requests.back();
    EXPECT_EQ(r.loop, 1);
    EXPECT_FLOAT_EQ(r.volume, 0.2f) << "a noise of 0.1 gives the level 0.2";
}

TEST_F(Crack, TheTableRunsTheCrackTaskOnAnyObject)
{
    const int32_t type = TaskTypeByName("Crack");
    // The type found by the name Crack yields a CCrackTask even for a door.
    EXPECT_NE(dynamic_cast<CCrackTask*>(CreateTaskForKind(type, KIND_DOOR).get()), nullptr);
}

// Recorded, the wear names the gang slot that holds the tool; a replay wears the tool found in
// that slot then, also when it is another copy than the recorded one (made anew by a rewind over
// its pick-up), and leaves the old copy alone.
TEST_F(Crack, TheRecordedWearNamesTheToolsSlotAndItsReplayWearsWhatTheSlotHolds)
{
    ClearRecordingList();
    // Recording during the start captures the wear as an EVENT_TOOL_VALUE event. The loop keeps
    // the last such event.
    RecordState = RECORD_RECORD;
    Attempt();
    RecordState = RECORD_NORMAL;
    const CRecordEvent* wear = nullptr;
    for (int32_t i = 0; i < RecordingList.count(); ++i)
        if (RecordingList.at(i)->kind == EVENT_TOOL_VALUE)
            wear = RecordingList.at(i);
    ASSERT_NE(wear, nullptr);
    EXPECT_EQ(wear->words[2], 0) << "the first member's first hand";
    EXPECT_EQ(Condition(), 0.0f);

    // This copy has the same definition and a value of 0, and it takes the recorded tool's place
    // in the slot.
    CObjectNode* copy = new CObjectNode("Handbohrer");
    copy->objectLogic = new CObjectLogic;
    copy->objectLogic->CopyDefinition(*tool->objectLogic);
    copy->objectLogic->conditions = std::make_unique<CToolState>();
    copy->objectLogic->SetKindValue(0.0f);
    PlanMemberArray[0].hands[0].item = copy;
    RecordState = RECORD_REPLAY;
    // A negative speed from clock 0 replays back over the wear. The copy's value returns to 1.0
    // while the original keeps its 0.
    GameClock.gameSpeed = -100;
    GameClock.gameClock = 0;
    ReplayEvents();
    EXPECT_FLOAT_EQ(copy->objectLogic->GetKindValue(), 1.0f) << "back to before the wear";
    EXPECT_FLOAT_EQ(Condition(), 0.0f) << "the recorded copy is no longer carried";
    RecordState = RECORD_NORMAL;
    GameClock.gameSpeed = 0;
    // The fixture's tool is put back in the slot before the copy is deleted, so the slot never
    // holds a freed pointer.
    PlanMemberArray[0].hands[0].item = tool;
    delete copy;
    ClearRecordingList();
}
