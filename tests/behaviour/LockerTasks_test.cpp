// Lockers and unlocking: the contents that show when a locker opens (never a
// taken item), hiding the hero and every way of coming out again, and a door
// that unlocks itself.
#include "GAMES/Rulo2/behaviour/tasks/LockerTasks.h"

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "tests/behaviour/TaskWorld.h"

namespace {

// Puts the hero beside a locker at the origin in the planning phase; the locker holds two loot
// items, one of them carrying flag 0x08, which is the mark the tests track as "taken".
class Lockers : public TaskWorldTest
{
protected:
    void SetUp() override
    {
        TaskWorldTest::SetUp();
        GamePhase = PHASE_PLANNING;
        hero = Character("Held", {0.2f, 0, 0});
        CurrentCharacter = hero;
        locker = Object("Kasten", KIND_FIXED, {0, 0, 0}, {"CLOSED", "OPENING", "OPEN", "CLOSING"});
        // Both items are made with the locker as their last argument, so they are hidden while it
        // is closed and the opening decides whether they show.
        inside = Object("Uhr", KIND_LOOT, {0, 0, 0}, {"OPEN"}, locker);
        taken = Object("Ring", KIND_LOOT, {0, 0, 0}, {"OPEN"}, locker);
        taken->flags |= 0x08;
    }
    // Hiding sets these globals, so they are reset here; otherwise a test that ends with the hero
    // hidden would leave the next one starting with a locker and hiding point set.
    void TearDown() override
    {
        HidingPoint = nullptr;
        HidingLocker = nullptr;
        LookInfoSwitch = 0;
        TaskWorldTest::TearDown();
    }
    // Starts the locker task with 0 and the item timing as parameters; the first test runs timings
    // 0 and 1 and expects the same contents to show for both.
    CKasterlTask* Run(int32_t itemTiming = 0)
    {
        return Start<CKasterlTask>(locker, List(Number(PARAM_NUMBER, 0), Number(PARAM_NUMBER, itemTiming)));
    }
    // Each tick moves the clock 50 ms before the update, so waits measured by the task can pass.
    void Tick(CTask* task)
    {
        GameClock.gameClock += 50;
        task->Update(*locker->objectLogic);
    }
    // The hero's hand opens the locker and its animation runs to its end.
    void Open(CTask* task)
    {
        // Action 0 from the hero toggles the locker; the queue and RequestPending are cleared so
        // the next tick does not see the same order again and reverse the opening.
        Request(0, hero, locker);
        Tick(task);
        RequestQueue.clear();
        RequestPending = 0;
        ASSERT_TRUE(locker->objectLogic->IsCurrentAnimation("OPENING"));
        locker->objectLogic->animationEnded = 1;
        Tick(task);
        ASSERT_TRUE(locker->objectLogic->IsOpen());
        // Reset so the next animation started on the locker is not taken as already finished.
        locker->objectLogic->animationEnded = 0;
    }
    void Hide(CTask* task)
    {
        Open(task);
        // Action 2 is a look; by the hero into an open locker it hides him.
        Request(2, hero, locker);
        Tick(task);
        RequestQueue.clear();
        RequestPending = 0;
    }

    CWorldObject* hero = nullptr;
    CWorldObject* locker = nullptr;
    CWorldObject* inside = nullptr;
    CWorldObject* taken = nullptr;
};

} // namespace

TEST_F(Lockers, ATakenItemStaysHiddenWhenItsLockerOpens)
{
    for (int32_t timing : {0, 1}) {
        SCOPED_TRACE(timing);
        locker->objectLogic->SetOpenState(false);
        CKasterlTask* task = Run(timing);
        EXPECT_TRUE(tasks::IsHidden(inside));
        EXPECT_TRUE(tasks::IsHidden(taken));
        Open(task);
        EXPECT_FALSE(tasks::IsHidden(inside));
        EXPECT_TRUE(tasks::IsHidden(taken));
        EXPECT_NE(taken->flags & 0x08, 0);
        // Closing hides the contents again, keeping the taken mark.
        Request(0, hero, locker);
        Tick(task);
        RequestQueue.clear();
        RequestPending = 0;
        EXPECT_TRUE(locker->objectLogic->IsCurrentAnimation("CLOSING"));
        locker->objectLogic->animationEnded = 1;
        Tick(task);
        EXPECT_TRUE(locker->objectLogic->IsCurrentAnimation("CLOSED"));
        EXPECT_FALSE(locker->objectLogic->IsOpen());
        EXPECT_TRUE(tasks::IsHidden(inside));
        EXPECT_NE(taken->flags & 0x08, 0);
        // Deleting the task lets the next timing start with a fresh task on the closed locker.
        tasks.clear();
    }
}

TEST_F(Lockers, ALockerRefusesInRealtimeAndWhenLocked)
{
    CKasterlTask* task = Run();
    GamePhase = PHASE_REALTIME;
    Request(0, hero, locker);
    Tick(task);
    EXPECT_EQ(Bubble(hero), "CHAR_LOCKERNOPLAN");
    RequestQueue.clear();
    RemoveAllTextBubbles();
    GamePhase = PHASE_PLANNING;
    locker->objectLogic->SetLockedState(true);
    Request(0, hero, locker);
    Tick(task);
    EXPECT_EQ(Bubble(hero), "CHAR_LOCKERLOCKED");
    EXPECT_TRUE(locker->objectLogic->IsCurrentAnimation("CLOSED"));
    RequestQueue.clear();
    // A look at a closed locker only describes it, through the last one who used it.
    Request(2, hero, locker);
    Tick(task);
    EXPECT_EQ(Bubble(hero), "CHAR_LOCKER_CLOSED_LOOK");
    // A look at a closed locker leaves VehicleMode at 0: it hides nobody.
    EXPECT_EQ(VehicleMode, 0);
}

TEST_F(Lockers, ALookIntoAnOpenLockerHidesTheHeroUntilAWalkOrderWhichItTakes)
{
    CKasterlTask* task = Run();
    Hide(task);
    // While hidden, VehicleMode is 3 and both hiding globals point at this locker and its task.
    EXPECT_EQ(VehicleMode, 3);
    EXPECT_EQ(HidingLocker, locker);
    EXPECT_EQ(HidingPoint, &task->HidingPointOf());
    EXPECT_TRUE(tasks::IsHidden(hero));
    // A walk order on the ground ends the hiding, and the task removes the order so the hero does
    // not also walk away.
    Request(8, hero, ground);
    Tick(task);
    EXPECT_TRUE(RequestQueue.empty()) << "the walk order is taken out: the hero only comes out";
    EXPECT_EQ(VehicleMode, 0);
    EXPECT_EQ(HidingLocker, nullptr);
    EXPECT_FALSE(tasks::IsHidden(hero));
}

TEST_F(Lockers, MovingTheHeroAnyOtherWayEndsTheHiding)
{
    CKasterlTask* task = Run();
    Hide(task);
    ASSERT_EQ(VehicleMode, 3);
    // A shift of 0.01 in x is enough for the task to notice the hero left the hiding point.
    hero->position.x += 0.01f;
    Tick(task);
    EXPECT_EQ(VehicleMode, 0);
    EXPECT_FALSE(tasks::IsHidden(hero));
}

TEST_F(Lockers, AnotherCharacterLookingInHidesNobody)
{
    CWorldObject* other = Character("Kumpel", {0.3f, 0, 0});
    CKasterlTask* task = Run();
    Open(task);
    Request(2, other, locker);
    Tick(task);
    EXPECT_EQ(VehicleMode, 0);
    EXPECT_FALSE(tasks::IsHidden(other));
    EXPECT_FALSE(tasks::IsHidden(hero));
}

TEST_F(Lockers, DeletingTheLockerTaskWhileTheHeroHidesShowsTheHeroAndRestoresTheVehicleMode)
{
    VehicleMode = 0;
    CKasterlTask* task = Run();
    Hide(task);
    ASSERT_EQ(VehicleMode, 3);
    // Destroying the task must undo the hiding itself, since no later update will run.
    tasks.clear();
    EXPECT_EQ(VehicleMode, 0);
    EXPECT_FALSE(tasks::IsHidden(hero));
    EXPECT_EQ(HidingLocker, nullptr);
    EXPECT_EQ(HidingPoint, nullptr);
}

TEST_F(Lockers, ACommandForAnotherObjectHoldsTheOpeningBack)
{
    CKasterlTask* task = Run();
    Request(0, hero, locker);
    Tick(task);
    RequestQueue.clear();
    locker->objectLogic->animationEnded = 1;
    // The opening animation has ended, but a queued order aimed at another object keeps the locker
    // from opening on this tick; once the queue is empty the next tick opens it.
    Request(0, hero, ground);
    Tick(task);
    EXPECT_FALSE(locker->objectLogic->IsOpen());
    RequestQueue.clear();
    RequestPending = 0;
    Tick(task);
    EXPECT_TRUE(locker->objectLogic->IsOpen());
}

TEST_F(Lockers, AufsperrenUnlocksAnOpenDoorAtOnceAndAClosedOneAfterASecond)
{
    for (bool open : {true, false}) {
        SCOPED_TRACE(open);
        CWorldObject* door = Object("Tuer", KIND_DOOR, {0, 0, 0}, {"CLOSED"});
        door->objectLogic->SetOpenState(open);
        door->objectLogic->SetLockedState(true);
        GameClock.gameClock = 0;
        CAufsperrenTask* task = Start<CAufsperrenTask>(door);
        // RunUntilDone returns the elapsed time: an open door unlocks on the first 50 ms tick, a
        // closed one only after 1000 ms.
        EXPECT_EQ(RunUntilDone(task, *door->objectLogic, 2000), open ? 50 : 1000);
        EXPECT_FALSE(door->objectLogic->IsLocked());
    }
}
