// The hero's orders: walking to a clicked point on a leash around the
// burglary's start, orders on objects, and the planned items "HeroRecord" writes.
#include "GAMES/Rulo2/behaviour/tasks/HeroTasks.h"

#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "tests/behaviour/TaskWorld.h"

namespace {

class HeroOrders : public TaskWorldTest
{
protected:
    void SetUp() override
    {
        TaskWorldTest::SetUp();
        hero = Character("Held", {0, 0, 0});
        CurrentCharacter = hero;
    }
    // A click on the ground at (x, 0, z): the pick ray from above.
    void ClickGround(float x, float z, CWorldObject* by = nullptr)
    {
        CActionEntry order;
        order.action = 8;
        order.source = by ? by : hero;
        order.rayOrigin[0] = x;
        order.rayOrigin[1] = 1.0f;
        order.rayOrigin[2] = z;
        order.position[1] = -1.0f;
        PushRequest(order);
    }
    void ClickObject(CWorldObject* target, int32_t followUp = -1, CObjectNode* tool = nullptr)
    {
        CActionEntry order;
        order.action = 9;
        order.source = hero;
        order.target = target;
        if (followUp >= 0) {
            order.followUp = std::make_shared<CActionEntry>();
            order.followUp->init(followUp, target, tool);
            order.followUp->source = hero;
        }
        PushRequest(order);
    }
    // Ticks the task for the time; the taken orders leave the queue as the object step lets them.
    void Run(CTask* task, int32_t ms)
    {
        for (const int32_t end = GameClock.gameClock + ms; GameClock.gameClock < end;) {
            GameClock.gameClock += 50;
            task->Update(*hero->objectLogic);
            while (!RequestQueue.empty() && RequestQueue.front().handled)
                RequestQueue.erase(RequestQueue.begin());
            RequestPending = RequestQueue.empty() ? 0 : 1;
        }
    }
    CTask* StartHero(bool record)
    {
        return record ? static_cast<CTask*>(Start<CHeroRecordTask>(hero)) : Start<CHeroTask>(hero);
    }
    // The planned list's walk-and-do items, in order.
    static std::vector<CTaskItem*> PlannedWalks(CTaskList* planned)
    {
        std::vector<CTaskItem*> walks;
        for (auto& item : planned->tasks)
            if (item->taskType == TASK_WALK_AND_DO)
                walks.push_back(item.get());
        return walks;
    }

    CWorldObject* hero = nullptr;
};

} // namespace

TEST_F(HeroOrders, AClickOnTheGroundWalksTheHereThere)
{
    CTask* task = StartHero(false);
    ClickGround(1.0f, 0.5f);
    Run(task, 6000);
    EXPECT_NEAR(hero->position.x, 1.0f, 0.05f);
    EXPECT_NEAR(hero->position.z, 0.5f, 0.05f);
    EXPECT_TRUE(RequestQueue.empty());
}

// While planning, a click the hero cannot walk to still answers: the feedback id is the time of
// the order, so the recorder's highlight does not wait for a walk that never starts. A walk that
// starts answers only when it ends.
TEST_F(HeroOrders, APlanningClickOffTheGroundGivesItsFeedbackAtOnce)
{
    GamePhase = PHASE_PLANNING;
    const struct
    {
        float x, z;
        bool answered;
    } cases[] = {{50.0f, 50.0f, true}, {1.0f, 0.5f, false}};
    for (const auto& c : cases) {
        HudFeedbackId = -1;
        CTask* task = StartHero(true);
        GameClock.gameClock += 1000;
        const int32_t at = GameClock.gameClock + 50;
        ClickGround(c.x, c.z);
        Run(task, 50);
        EXPECT_EQ(HudFeedbackId, c.answered ? at : -1) << c.x;
    }
}

TEST_F(HeroOrders, TheLeashHoldsInTheBurglaryForBothAndWhilePlanningOnlyForHeroRecord)
{
    struct Case
    {
        bool record;
        int32_t phase;
        bool leashed;
    } cases[] = {{false, PHASE_BURGLARY, true},
                 {false, PHASE_PLANNING, false},
                 {true, PHASE_PLANNING, true},
                 {true, PHASE_BURGLARY, true}};
    for (const Case& c : cases) {
        hero->position = CVector(0, 0, 0);
        hero->objectLogic->GetPathfinder()->Init(hero);
        RemoveAllTextBubbles();
        GamePhase = c.phase;
        BurglaryLeashRadius = 1.0f;
        CTask* task = StartHero(c.record);
        ClickGround(3.0f, 0.0f);
        Run(task, 10'000);
        if (c.leashed) {
            EXPECT_LE(hero->position.x, 1.0f) << c.record << c.phase;
            EXPECT_GT(hero->position.x, 0.9f) << "stopped on the step that crossed";
            EXPECT_EQ(Bubble(hero), "CHAR_BURTOOFARAWAY");
        } else {
            EXPECT_NEAR(hero->position.x, 3.0f, 0.05f) << c.record << c.phase;
            EXPECT_EQ(Bubble(hero), "");
        }
    }
}

TEST_F(HeroOrders, TheLeashSpeaksThroughTheNextOrdersCharacterOrElseTheHero)
{
    // The bubble goes to the acting character of the first queued request; an
    // empty queue is not read and the hero speaks.
    CWorldObject* mate = Character("Kumpel", {0, 0, 2});
    for (bool queued : {false, true}) {
        hero->position = CVector(0, 0, 0);
        hero->objectLogic->GetPathfinder()->Init(hero);
        RemoveAllTextBubbles();
        BurglaryLeashRadius = 1.0f;
        CTask* task = StartHero(false);
        ClickGround(3.0f, 0.0f);
        Run(task, 100);
        ASSERT_TRUE(RequestQueue.empty());
        if (queued) {
            CActionEntry waiting;
            waiting.action = 0;
            waiting.source = mate;
            PushRequest(waiting);
        }
        for (int32_t i = 0; i < 200 && Bubble(hero).empty() && Bubble(mate).empty(); ++i) {
            GameClock.gameClock += 50;
            task->Update(*hero->objectLogic);
        }
        EXPECT_EQ(Bubble(queued ? mate : hero), "CHAR_BURTOOFARAWAY") << queued;
        RequestQueue.clear();
        RequestPending = 0;
    }
}

// The hero does not walk to a car; the action the click chose goes to the car at once (a taxi is
// hailed from where the hero stands), and an order without one is only taken.
TEST_F(HeroOrders, AnOrderOnACarIsTakenButTheHeroStaysAndTheCarGetsItsAction)
{
    CWorldObject* car = Object("Auto", KIND_CAR, {2.0f, 0, 0});
    AttackPoint(car, {-0.5f, 0, 0});
    CTask* task = StartHero(false);
    ClickObject(car, 0);
    Run(task, 50);
    ASSERT_EQ(RequestQueue.size(), 1u) << "the order taken, its action passed on";
    EXPECT_EQ(RequestQueue.front().action, 0);
    EXPECT_EQ(RequestQueue.front().target, car);
    EXPECT_FALSE(RequestQueue.front().handled);
    RequestQueue.clear();
    ClickObject(car);
    Run(task, 3000);
    EXPECT_TRUE(RequestQueue.empty()) << "handled";
    EXPECT_EQ(hero->position.x, 0.0f);
}

TEST_F(HeroOrders, AnOrderOnAnObjectWalksThereAndPassesTheFollowUpOn)
{
    CWorldObject* cupboard = Object("Schrank", KIND_FIXED, {1.5f, 0, 0});
    AttackPoint(cupboard, {-0.5f, 0, 0});
    CTask* task = StartHero(false);
    ClickObject(cupboard, 2);
    for (int32_t i = 0; i < 200 && (RequestQueue.empty() || RequestQueue.front().action != 2); ++i)
        Run(task, 50);
    ASSERT_FALSE(RequestQueue.empty());
    EXPECT_EQ(RequestQueue.front().action, 2);
    EXPECT_EQ(RequestQueue.front().target, cupboard);
    EXPECT_NEAR(hero->position.x, 1.0f, 0.075f);
}

// An order on an object the walk cannot bring the hero to: the walk ends at the object's own
// place, off its attack points, and the order is not given. The hero says why instead of standing
// mute: the way does not reach the object's attack point (one beyond the ground), or the object,
// which has none, answers as it does an order it has no use for.
TEST_F(HeroOrders, AnOrderTheWalkCannotDeliverIsAnsweredInABubble)
{
    const struct
    {
        bool record;
        bool attackPoint;
        const char* said;
    } cases[] = {{false, true, "CHAR_CANTGOTHERE"},
                 {true, true, "CHAR_CANTGOTHERE"},
                 {false, false, "FT_Immobilie_HAND_"},
                 {true, false, "FT_Immobilie_HAND_"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.record ? "HeroRecord" : "Hero") + (c.attackPoint ? ", attack point" : ""));
        hero->position = CVector(0, 0, 0);
        hero->objectLogic->GetPathfinder()->Init(hero);
        RemoveAllTextBubbles();
        CWorldObject* box = Object("Kasten", KIND_FIXED, {2.0f, 0, 0});
        if (c.attackPoint)
            AttackPoint(box, {0, 0, 8.0f});
        CTask* task = StartHero(c.record);
        ClickObject(box, 0);
        Run(task, 6000);
        EXPECT_NEAR(hero->position.x, 2.0f, 0.1f) << "the walk ends at the object";
        EXPECT_TRUE(RequestQueue.empty()) << "no order given";
        EXPECT_EQ(Bubble(hero).rfind(c.said, 0), 0u) << Bubble(hero);
    }
}

// The feedback on the hero's last order asks for a stop; when his task starts again while he
// still walks (a new order ended the list that order began), the walk ends where he is and the
// plan holds it as "StopWalking".
TEST_F(HeroOrders, AStopAskedForWhileTheHeroWalksIsPlannedWhenHisTaskStartsAgain)
{
    GamePhase = PHASE_PLANNING;
    CTaskList* planned = hero->objectLogic->ResetPlannedTaskList();
    CTask* task = StartHero(true);
    ClickGround(1.0f, 0.5f);
    Run(task, 200);
    ASSERT_TRUE(hero->objectLogic->IsCurrentAnimation("WALK"));
    HudFeedbackId = GameClock.gameClock;
    RefreshRecordHighlight(HudFeedbackId);
    ASSERT_EQ(PendingStopCharacter, hero);
    StartHero(true);
    EXPECT_TRUE(hero->objectLogic->IsCurrentAnimation("STAND"));
    EXPECT_EQ(PendingStopCharacter, nullptr);
    const CTaskItem* stop = nullptr;
    for (auto& item : planned->tasks)
        if (item->taskType == TaskTypeByName("StopWalking"))
            stop = item.get();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->startTime, GameClock.gameClock);
    EXPECT_EQ(hero->objectLogic->currentItem, stop);
    HudFeedbackId = -1;
}

TEST_F(HeroOrders, PlanningJoinsAFollowUpChosenRightAfterItsObjectOrder)
{
    GamePhase = PHASE_PLANNING;
    CTaskList* planned = hero->objectLogic->ResetPlannedTaskList();
    CWorldObject* cupboard = Object("Schrank", KIND_FIXED, {2.0f, 0, 0});
    AttackPoint(cupboard, {-0.5f, 0, 0});
    struct Case
    {
        int32_t gap;
        size_t walkItems;
    } cases[] = {{499, 1}, {500, 2}};
    for (const Case& c : cases) {
        GameClock.gameClock = 1000;
        hero->objectLogic->ResetPlannedTaskList();
        CTask* task = StartHero(true);
        ClickObject(cupboard);
        task->Update(*hero->objectLogic);
        RequestQueue.clear();
        GameClock.gameClock += c.gap;
        ClickObject(cupboard, 4);
        task->Update(*hero->objectLogic);
        RequestQueue.clear();
        RequestPending = 0;
        const std::vector<CTaskItem*> walks = PlannedWalks(planned);
        ASSERT_EQ(walks.size(), c.walkItems) << c.gap;
        auto* code = dynamic_cast<CActionParam*>(walks.back()->parameters[3].get());
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->action.action, 4) << "the last item carries the action";
    }
}

// The saved plan keeps a recorded action's tool only as a gang member's slot: the planned item
// names the picklock in the hero's hand by that slot, whether it is made with the order or joins
// it, and the code read back from the saved form still yields the picklock.
TEST_F(HeroOrders, APlannedBreakInNamesItsToolByTheGangMembersSlot)
{
    GamePhase = PHASE_PLANNING;
    CWorldObject* door = Object("Haustuer", KIND_FIXED, {3.0f, 0, 0});
    AttackPoint(door, {-0.5f, 0, 0});
    auto picklock = std::make_unique<CObjectNode>("Dietrich");
    auto loose = std::make_unique<CObjectNode>("Brecheisen");
    PlanMemberArray.clear();
    PlanMemberArray.at(PlanMemberArray.add(1))->member = hero;
    PlanMemberArray[0].hands[2].item = picklock.get();
    struct Case
    {
        bool joined;
        CObjectNode* tool;
        int32_t slotCode;
    } cases[] = {{false, picklock.get(), 2}, {true, picklock.get(), 2}, {false, loose.get(), -1}};
    for (const Case& c : cases) {
        GameClock.gameClock = 1000;
        CTaskList* planned = hero->objectLogic->ResetPlannedTaskList();
        CTask* task = StartHero(true);
        if (c.joined) {
            ClickObject(door);
            task->Update(*hero->objectLogic);
            RequestQueue.clear();
            GameClock.gameClock += 100;
        }
        ClickObject(door, 4, c.tool);
        task->Update(*hero->objectLogic);
        RequestQueue.clear();
        RequestPending = 0;
        const std::vector<CTaskItem*> walks = PlannedWalks(planned);
        ASSERT_EQ(walks.size(), 1u) << c.joined;
        CTaskItem* walk = walks.back();
        auto* code = dynamic_cast<CActionParam*>(walk->parameters[3].get());
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->action.action, 4) << c.joined;
        EXPECT_EQ(code->action.slotCode, c.slotCode) << c.joined;
        EXPECT_EQ(ActionCode::GetTarget(code->action), c.tool) << c.joined << " " << c.tool->GetName();
        if (c.slotCode == -1)
            continue;
        // What the saved plan carries: action, target, slot code; the item itself is not kept.
        CActionEntry saved;
        saved.action = code->action.action;
        saved.target = code->action.target;
        saved.slotCode = code->action.slotCode;
        EXPECT_EQ(ActionCode::GetTarget(saved), picklock.get()) << c.joined;
    }
    PlanMemberArray.clear();
}
