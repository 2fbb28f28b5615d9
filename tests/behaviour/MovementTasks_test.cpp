// The small movement and control tasks: turning, waiting frozen for the hero,
// walking to an object and asking there (the object woken to take the request), and setting
// another object's state.
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/tasks/MovementTasks.h"
#include "GAMES/Rulo2/behaviour/tasks/StateTasks.h"

#include "tests/behaviour/TaskWorld.h"

namespace {

class Movement : public TaskWorldTest
{
protected:
    static std::unique_ptr<CTaskParam> Recorded(CWorldObject* object)
    {
        auto p = CreateTaskParam(PARAM_RECORDEDOBJECT);
        static_cast<CRecordedObjectParam*>(p.get())->object = object;
        return p;
    }
    static std::unique_ptr<CTaskParam> Code(int32_t action, CWorldObject* target)
    {
        auto p = CreateTaskParam(PARAM_RECORDEDACTION);
        static_cast<CActionParam*>(p.get())->action.init(action, target, nullptr);
        return p;
    }
};

} // namespace

TEST_F(Movement, TurnSetsTheAbsoluteAngleWhateverItWas)
{
    CWorldObject* c = Character("Passant", {0, 0, 0}, 5);
    for (float before : {0.0f, 3.0f, -1.0f}) {
        c->angle = before;
        Start<CTurnTask>(c, List(Number(PARAM_NUMBER, 90)));
        EXPECT_EQ(c->angle, 1.5707964f) << before;
    }
}

TEST_F(Movement, AFrozenCharacterWaitsFiveSecondsOrEndsOnAnotherOrderWhichItSwallows)
{
    CWorldObject* hero = Character("Held", {0, 0, 1});
    CurrentCharacter = hero;
    struct Case
    {
        int32_t order; // -1 none
        bool onItself;
        int32_t endsAt;
    } cases[] = {{-1, false, 5050}, {9, true, 5050}, {8, false, 50}, {9, false, 50}};
    for (const Case& c : cases) {
        RequestQueue.clear();
        RequestPending = 0;
        GameClock.gameClock = 0;
        CWorldObject* frozen = Character("Wirt", {0, 0, 0}, 5);
        auto* task = Start<CFrozenCharacterTask>(frozen);
        EXPECT_FLOAT_EQ(frozen->angle, 1.5707964f) << "faces the hero";
        if (c.order >= 0)
            Request(c.order, hero, c.onItself ? frozen : nullptr);
        EXPECT_EQ(RunUntilDone(task, *frozen->objectLogic, 6000), c.endsAt) << c.order << c.onItself;
        if (c.order >= 0) {
            EXPECT_EQ(RequestQueue.front().handled, c.endsAt == 50) << "swallowed";
        }
    }
}

// Frozen two seconds before midnight, the five seconds end three seconds after it (not a game
// day later), and so does a wait of four hundred milliseconds begun just before it.
TEST_F(Movement, AFrozenCharacterAndAWaitBegunBeforeMidnightEndOnTimeAfterIt)
{
    const auto msUntilDone = [](CTask* task, CObjectLogic& logic) {
        for (int32_t ms = 50; ms <= 10'000; ms += 50) {
            GameClock.gameClock = (GameClock.gameClock + 50) % MsPerGameDay;
            if (!task->Update(logic))
                return ms;
        }
        return -1;
    };
    GameClock.gameClock = MsPerGameDay - 2000;
    CWorldObject* frozen = Character("Wirt", {0, 0, 0}, 5);
    auto* task = Start<CFrozenCharacterTask>(frozen);
    EXPECT_EQ(msUntilDone(task, *frozen->objectLogic), 5050);
    GameClock.gameClock = MsPerGameDay - 100;
    CWorldObject* o = Object("o", KIND_FIXED, {0, 0, 0});
    auto* wait = Start<CWaitTask>(o, List(Number(PARAM_NUMBER, 400)));
    EXPECT_EQ(msUntilDone(wait, *o->objectLogic), 400);
}

TEST_F(Movement, WalkAndDoWithoutARequestAsksForTheTargetOnlyAtItsAttackPoint)
{
    struct Case
    {
        CVector attackPoint;
        bool asks;
    } cases[] = {{{0.5f, 0, 0}, true}, {{0.5f, 0, 8.0f}, false}}; // the second off the ground
    for (const Case& c : cases) {
        RequestQueue.clear();
        RequestPending = 0;
        CWorldObject* walker = Character("Kumpel", {0, 0, 0});
        CWorldObject* target = Object("Schrank", KIND_FIXED, {1.0f, 0, 0});
        AttackPoint(target, c.attackPoint - target->position);
        auto* task = Start<CWalkAndDoTask>(walker, List(Number(PARAM_NUMBER, 1), Number(PARAM_TIME, 0),
                                                        Recorded(target), Code(-1, nullptr)));
        ASSERT_FALSE(target->objectLogic->active);
        EXPECT_GT(RunUntilDone(task, *walker->objectLogic, 10'000), 0);
        ASSERT_EQ(RequestQueue.size(), c.asks ? 1u : 0u);
        // Woken to take the request, also when no one looks at it.
        EXPECT_EQ(target->objectLogic->active, c.asks);
        if (c.asks) {
            EXPECT_EQ(RequestQueue[0].action, 9);
            EXPECT_EQ(RequestQueue[0].source, walker);
            EXPECT_EQ(RequestQueue[0].target, target);
            EXPECT_EQ(RequestQueue[0].followUp, nullptr);
        }
    }
}

// A target that lies in or on another object (a locker's contents) is not walked to: the stored
// request goes out at once as it stands, and without one no walk order for the target follows.
TEST_F(Movement, WalkAndDoOnAnObjectInsideAnotherSendsItsStoredRequestAtOnce)
{
    for (const int32_t kind : {0, -1}) {
        RequestQueue.clear();
        RequestPending = 0;
        CWorldObject* walker = Character("Kumpel", {0, 0, 0});
        CWorldObject* locker = Object("Schrank", KIND_FIXED, {1.0f, 0, 0});
        CWorldObject* content = Object("Schmuck", KIND_LOOT, {1.0f, 0.5f, 0}, {"STAND"}, locker);
        auto* task = Start<CWalkAndDoTask>(walker, List(Number(PARAM_NUMBER, 1), Number(PARAM_TIME, 0),
                                                        Recorded(content), Code(kind, content)));
        ASSERT_EQ(RequestQueue.size(), 1u) << kind;
        EXPECT_TRUE(content->objectLogic->active) << "woken to take it";
        EXPECT_EQ(RequestQueue[0].action, kind);
        EXPECT_EQ(RequestQueue[0].source, walker);
        EXPECT_FALSE(walker->objectLogic->GetPathfinder()->walking);
        EXPECT_FALSE(task->Update(*walker->objectLogic)) << "nothing left to walk";
        EXPECT_EQ(RequestQueue.size(), 1u);
    }
}

// A planned stop ends the walk it finds. One at the edge of the burglary's reach on a walk bound
// beyond it is where the reach stopped the walk when it was recorded: the walker says so again.
// One short of that edge, or on a walk that stays within the reach, says nothing.
TEST_F(Movement, APlannedStopAtTheEdgeOfTheJobsReachOnAWalkBeyondItSaysSo)
{
    const struct
    {
        float goal, stopAt;
        bool says;
    } cases[] = {{3.0f, 0.98f, true}, {3.0f, 0.5f, false}, {0.99f, 0.95f, false}};
    for (const auto& c : cases) {
        RemoveAllTextBubbles();
        GameClock.gameClock = 0;
        BurglaryLeashRadius = 1.0f;
        CWorldObject* walker = Character("Held", {0, 0, 0});
        PATHFINDER* path = walker->objectLogic->GetPathfinder();
        ASSERT_TRUE(path->WalkTo(CVector(c.goal, 0, 0), nullptr)) << c.goal;
        while (walker->position.x < c.stopAt && GameClock.gameClock < 10'000) {
            GameClock.gameClock += 50;
            path->Update();
        }
        ASSERT_TRUE(path->walking) << c.goal << " " << c.stopAt;
        // As carried out: the walk's own item ends when the stop's time comes, then the stop starts.
        path->Stop();
        Start<CStopWalkingTask>(walker);
        EXPECT_EQ(Bubble(walker), c.says ? "CHAR_BURTOOFARAWAY" : "") << c.goal << " " << c.stopAt;
    }
}

TEST_F(Movement, AnyNonZeroStateSetsTheRemoteState)
{
    CWorldObject* switcher = Character("Hausmeister", {0, 0, 0}, 5);
    CWorldObject* door = Object("Tuer", KIND_DOOR, {1, 0, 0});
    Start<CSetRemoteStateTask<STATE_LOCKED>>(switcher, List(Number(PARAM_NUMBER, 5), ObjectRef(door)));
    EXPECT_TRUE(door->objectLogic->IsLocked());
    EXPECT_TRUE(door->objectLogic->active);
    Start<CSetRemoteStateTask<STATE_LOCKED>>(switcher, List(Number(PARAM_NUMBER, 0), ObjectRef(door)));
    EXPECT_FALSE(door->objectLogic->IsLocked());
    Start<CSetRemoteStateTask<STATE_OPEN>>(switcher, List(Number(PARAM_NUMBER, 1), ObjectRef(door)));
    EXPECT_TRUE(door->objectLogic->IsOpen());
}
