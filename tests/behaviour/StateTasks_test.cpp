// The small tasks of the task lists: waiting, speaking, hiding and showing,
// state setters by kind, light barriers and the known people.
#include "GAMES/Rulo2/behaviour/tasks/StateTasks.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/tasks/LightBarrierTasks.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "tests/behaviour/TaskWorld.h"

namespace {

class SmallTasks : public TaskWorldTest
{
protected:
    static std::unique_ptr<CTaskParam> Text(const char* key)
    {
        auto p = CreateTaskParam(PARAM_TEXTID);
        static_cast<CTextParam*>(p.get())->text = key;
        return p;
    }
};

} // namespace

// RunUntilDone advances the clock in 50 ms ticks and returns the tick at which Update first
// returns false. A first number of 0 still waits 400 ms, so the task ends at 1000 + 400 = 1400,
// and the second number 9999 does not lengthen it here. A 120 ms wait from 0 is still running at
// the 100 tick and ends at the next tick, 150.
TEST_F(SmallTasks, AWaitOfNoDelayLastsFourHundredMilliseconds)
{
    CWorldObject* o = Object("o", KIND_FIXED, {0, 0, 0});
    GameClock.gameClock = 1000;
    auto* wait = Start<CWaitTask>(o, List(Number(PARAM_NUMBER, 0), Number(PARAM_NUMBER, 9999)));
    EXPECT_EQ(RunUntilDone(wait, *o->objectLogic, 2000), 1400);
    GameClock.gameClock = 0;
    wait = Start<CWaitTask>(o, List(Number(PARAM_NUMBER, 120)));
    EXPECT_EQ(RunUntilDone(wait, *o->objectLogic, 2000), 150);
}

// On replay the start is taken from recordedValues rather than the clock. The 400 ms wait counts
// from 200 although the clock reads 500, so it is still running at 550 and ends at 600.
TEST_F(SmallTasks, AWaitRestartedOnReplayKeepsItsRecordedStart)
{
    CWorldObject* o = Object("o", KIND_FIXED, {0, 0, 0});
    o->objectLogic->recordedValues = {200};
    GameClock.gameClock = 500;
    auto* wait = Start<CWaitTask>(o, List(Number(PARAM_NUMBER, 400)));
    EXPECT_EQ(RunUntilDone(wait, *o->objectLogic, 2000), 600);
}

// Update returning false means the task is already finished when its first update comes.
TEST_F(SmallTasks, SayShowsTheKeyOnTheSpeakerOrNothing)
{
    CWorldObject* o = Object("o", KIND_FIXED, {0, 0, 0});
    CWorldObject* speaker = Character("Speaker", {1, 0, 0});
    // An empty key puts up no bubble at all.
    auto* say = Start<CSayTask>(o, List(ObjectRef(nullptr), Text("")));
    EXPECT_TRUE(TextBubbleList.empty());
    EXPECT_FALSE(say->Update(*o->objectLogic));
    // No speaker: the user of the object speaks; without one nothing is said.
    Start<CSayTask>(o, List(ObjectRef(nullptr), Text("HELLO")));
    EXPECT_TRUE(TextBubbleList.empty());
    // action.source is the object's user, who speaks when no speaker is named.
    o->objectLogic->action.source = speaker;
    say = Start<CSayTask>(o, List(ObjectRef(nullptr), Text("HELLO")));
    EXPECT_EQ(Bubble(speaker), "HELLO");
    EXPECT_FALSE(say->Update(*o->objectLogic));
}

TEST_F(SmallTasks, TheStateSettersRunOnlyOnTheirKinds)
{
    CWorldObject* door = world->Door({0, 0, 0}, false);
    // world->Door skips the fixture's Object helper, so the door's run-time conditions and kind
    // data are set up by hand here.
    door->objectLogic->conditions = CKindState::Create(KIND_DOOR);
    door->objectLogic->kindData = door->objectLogic->ownKindData.get();
    auto active = CreateTaskForKind(TaskTypeByName("Set Active State"), KIND_DOOR);
    EXPECT_EQ(typeid(*active), typeid(CTask)) << "a door has no active state: the plain task runs";
    auto open = CreateTaskForKind(TaskTypeByName("Set Open State"), KIND_DOOR);
    TaskParamList none;
    // Set Open State needs no parameters, so an empty list is enough. It opens the door in Start
    // and is finished at its first Update.
    open->Start(*door->objectLogic, none);
    EXPECT_TRUE(door->objectLogic->IsOpen());
    EXPECT_FALSE(open->Update(*door->objectLogic));
    CWorldObject* lamp = Object("Lamp", KIND_FIXED, {0, 0, 0});
    // The alarm setter and its clearer act entirely in Start; the returned tasks are dropped at
    // once.
    CreateTaskForKind(TaskTypeByName("Set Alarm State"), KIND_FIXED)->Start(*lamp->objectLogic, none);
    EXPECT_TRUE(lamp->objectLogic->IsAlarm());
    CreateTaskForKind(TaskTypeByName("Clear Alarm State"), KIND_FIXED)->Start(*lamp->objectLogic, none);
    EXPECT_FALSE(lamp->objectLogic->IsAlarm());
}

TEST_F(SmallTasks, HideAndShowChooseTheSetterByTheRunningObject)
{
    CWorldObject* door = world->Door({0, 0, 0}, false);
    CWorldObject* guard = Character("Guard", {1, 0, 0});
    CWorldObject* lamp = Object("Lamp", KIND_FIXED, {0, 0, 0});
    // The 0x08 bit is the taken mark.
    door->flags = 0x08; // taken
    Start<CHideTask>(guard, List(ObjectRef(door)));
    // 0x0A is 0x08 | 0x02: a character's hide adds 0x02 and leaves the taken bit set.
    EXPECT_EQ(door->flags, 0x0A) << "a character's hide keeps the taken mark";
    Start<CShowTask>(lamp, List(ObjectRef(door)));
    EXPECT_EQ(door->flags, 0x00) << "an object's show clears it";
    // With a null object reference, the running object hides itself.
    Start<CHideTask>(lamp, List(ObjectRef(nullptr)));
    EXPECT_TRUE(tasks::IsHidden(lamp)) << "no object: the task's own";
}

// A hidden object is no longer what the interface acts on: the press held on it, the pick under
// the cursor and the interaction offered on it let go of it; references to others stay.
TEST_F(SmallTasks, HideLetsTheInterfaceGoOfTheHiddenObject)
{
    CWorldObject* guard = Character("Guard", {1, 0, 0});
    CWorldObject* vase = Object("Vase", KIND_LOOT, {0, 0, 0});
    CWorldObject* lamp = Object("Lamp", KIND_FIXED, {0, 0, 0});
    // Each of the four interface references is tried in turn. Every pass starts from the vase and
    // ends at null, so no pass leaks into the next.
    for (CWorldObject** reference : {&HeldObject, &PickedObject, &PointedObject, &CurrentInteractionObject}) {
        *reference = vase;
        // Hiding the lamp must not touch a reference that points at the vase.
        Start<CHideTask>(guard, List(ObjectRef(lamp)));
        EXPECT_EQ(*reference, vase) << "another object hidden";
        Start<CHideTask>(guard, List(ObjectRef(vase)));
        EXPECT_EQ(*reference, nullptr);
        *reference = lamp;
        // The reference is moved onto the lamp first, so the test checks that showing that same
        // object keeps it.
        Start<CShowTask>(guard, List(ObjectRef(lamp)));
        EXPECT_EQ(*reference, lamp) << "showing lets nothing go";
        *reference = nullptr;
    }
}

TEST_F(SmallTasks, AnInactiveLightBarrierShowsOffAndIgnoresCrossings)
{
    GamePhase = PHASE_BURGLARY;
    // The light barrier is a fixed object with ON and OFF states; the task shows which one
    // applies.
    CWorldObject* barrier = Object("Schranke", KIND_FIXED, {0, 0, 0}, {"ON", "OFF"});
    CWorldObject* walker = Character("Walker", {1, 0, 0});
    // Starting the task while the barrier is inactive plays OFF and adds one entry for the barrier
    // to LightBarrierList.
    auto* task = Start<CLichtschrankeTask>(barrier);
    EXPECT_TRUE(barrier->objectLogic->IsCurrentAnimation("OFF"));
    ASSERT_EQ(LightBarrierList.size(), 1u);
    EXPECT_EQ(LightBarrierList[0].node, barrier);
    // Request(12, …) queues a kind-12 request from the walker on the barrier, which the task
    // treats as a crossing. The task marks it handled and keeps running, but raises no alarm while
    // inactive.
    Request(12, walker, barrier);
    EXPECT_TRUE(task->Update(*barrier->objectLogic));
    EXPECT_EQ(RequestQueue.front().handled, 1);
    EXPECT_FALSE(barrier->objectLogic->IsAlarm());

    barrier->objectLogic->SetState(STATE_ACTIVE, true);
    RequestQueue.clear();
    Request(12, walker, barrier);
    EXPECT_TRUE(task->Update(*barrier->objectLogic));
    EXPECT_TRUE(barrier->objectLogic->IsAlarm()) << "an active barrier crossed in the burglary";

    barrier->objectLogic->SetBrokenState(true);
    RequestQueue.clear();
    Request(12, walker, barrier);
    // Once the barrier is broken, Update returns false at the first crossing, ending the task.
    EXPECT_FALSE(task->Update(*barrier->objectLogic)) << "a broken barrier ends at its first crossing";
    // Destroying the task held in the fixture's tasks list is what takes its entry out of
    // LightBarrierList.
    tasks.clear();
    EXPECT_TRUE(LightBarrierList.empty());
}

TEST_F(SmallTasks, AWalkAcrossABarriersBoxSendsOneCrossing)
{
    GamePhase = PHASE_BURGLARY;
    CWorldObject* barrier = Object("Schranke", KIND_FIXED, {0, 0, 0}, {"ON", "OFF"});
    // The barrier's box is a slab only 0.01 wide in x, lying across the walker's path from x 0 to
    // x 2.
    barrier->MakeExtras().boundsBMin = CVector(0.9f, -0.1f, -1.0f);
    barrier->MakeExtras().boundsBMax = CVector(0.91f, 0.5f, 1.0f);
    Start<CLichtschrankeTask>(barrier);
    CWorldObject* walker = Character("Walker", {0, 0, 0});
    PATHFINDER* path = walker->objectLogic->GetPathfinder();
    ASSERT_TRUE(path->WalkTo(CVector(2, 0, 0), nullptr));
    // At most 200 ticks of 50 ms (10 s of game time) are allowed for the walk, driven by hand
    // through the pathfinder.
    for (int i = 0; i < 200 && path->walking; ++i) {
        GameClock.gameClock += 50;
        path->Update();
    }
    int crossings = 0;
    for (const CActionEntry& r : RequestQueue)
        crossings += r.action == 12 && r.target == barrier && r.source == walker;
    EXPECT_EQ(crossings, 1);
    // The walk must really pass the barrier for the single crossing to count.
    EXPECT_GT(walker->position.x, 1.5f);
}

TEST_F(SmallTasks, AKnownPersonIsAddedOnce)
{
    CWorldObject* hero = Character("Hero", {0, 0, 0});
    CWorldObject* dealer = Character("Dealer", {1, 0, 0}, 5);
    Start<CAddToKnownPeopleTask>(hero, List(ObjectRef(dealer)));
    // Adding the same dealer a second time must not duplicate the entry.
    Start<CAddToKnownPeopleTask>(hero, List(ObjectRef(dealer)));
    // A null reference adds the running object, here the hero, after the dealer.
    Start<CAddToKnownPeopleTask>(hero, List(ObjectRef(nullptr)));
    ASSERT_EQ(KnownPeople.size(), 2u);
    EXPECT_EQ(KnownPeople[0], dealer);
    EXPECT_EQ(KnownPeople[1], hero);
}
