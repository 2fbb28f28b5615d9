// The game step's picking on a small world: which of the game's states and cursor
// places leave the last frame's candidate picked, the hold of a pressed button, the
// recorded walk that should have stopped, and the tutorial emblem under the cursor.
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Picking.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/behaviour/BehaviourFixture.h"

#include <functional>

namespace {

constexpr int32_t W = 640, H = 480;

class PickingTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The fixture builds one house group holding two floor groups, and puts the lamp called
        // upstairs on the second floor. The floor cases use it: shown floor 2 lets it be picked,
        // and shown floor 1 does not unless the inset shows it.
        house = Place(WorldRoot, "Haus_A", CWorldObject::KIND_GROUP, nullptr);
        floor1 = Place(house, "Stockwerk 1", CWorldObject::KIND_GROUP, nullptr);
        floor2 = Place(house, "Stockwerk 2", CWorldObject::KIND_GROUP, nullptr);
        // The hero is the selected character throughout, so the cases that pick it test picking
        // the selected character itself.
        hero = Object("Hero", 1, KIND_CHARACTER_A);
        // A character's run-time state holds its path finder.
        hero->objectLogic->conditions = CKindState::Create(KIND_CHARACTER_A);
        // The door is the usual candidate. The per-case reset clears its task and current item,
        // and the dialog case sets them.
        door = Object("Door", 2);
        upstairs = Place(floor2, "Lamp", CWorldObject::KIND_OBJECT, nullptr);
        CurrentCharacter = hero;
        // Restore runs after the world is built so that every test starts from the same globals as
        // each case of the table test.
        Restore();
    }
    void TearDown() override
    {
        // Restore runs again before the base teardown so that no picking global still names the
        // fixture's objects once they are gone.
        Restore();
        CurrentCharacter = nullptr;
        BehaviourTest::TearDown();
    }
    // The state every case starts from: REALTIME, nothing open, the cursor's zones clear.
    void Restore()
    {
        GamePhase = PHASE_REALTIME;
        InterfaceMode = 1;
        RecordState = RECORD_NORMAL;
        BurglaryLevel = 1;
        ItemChoiceOpen = TradeListOpen = OptionsMenuOpen = 0;
        HeroControlSwitch = AlarmOverride = 0;
        PickMode = 0;
        ClearViewRects();
        ClearScreenRect();
        ClearSecondScreenRect();
        CurrentHouse = nullptr;
        CurrentFloor = 0;
        HoldState = 0;
        ActionBubble = SActionBubble();
        ActiveItem = nullptr;
        HeldObject = PickedObject = PointedObject = nullptr;
        InsetObject = nullptr;
        Input = InputState();
        BarZoneFlag = CornerZoneFlag = 0;
        HudRecordByte = 0;
        PendingStopCharacter = nullptr;
        PendingStopTime = 0;
        // 100 is the running speed, and 0 is the paused recording the recorded-walk cases look
        // for.
        GameClock.gameSpeed = 100;
        Tutorial = CTutorial();
    }
    // One frame's two picking parts with the candidate under the cursor.
    CWorldObject* Pick(CWorldObject* candidate, int32_t x = W / 2, int32_t y = H / 2)
    {
        // The candidate is handed over through PointedObject. The table test checks that
        // PickFromCandidate leaves it null, so a candidate lasts one frame only.
        PointedObject = candidate;
        PickFromCandidate();
        // The cursor part runs after the candidate part and sees the zones and screen rectangles
        // at (x, y) on a W by H screen. It can drop what the candidate part picked.
        PickUnderCursor(x, y, W, H);
        return PickedObject;
    }

public:
    CWorldObject *house = nullptr, *floor1 = nullptr, *floor2 = nullptr;
    CWorldObject *hero = nullptr, *door = nullptr, *upstairs = nullptr;
};

TEST_F(PickingTest, TheGamesStateAndTheCursorsPlaceDecideWhatIsPicked)
{
    // The dialog item lives outside the cases because the door keeps a raw pointer to it after the
    // case's setter returns.
    std::unique_ptr<CTaskItem> dialogItem;
    struct Case
    {
        const char* what;
        std::function<void()> set;
        CWorldObject* PickingTest::*candidate;
        int32_t x, y;
        bool picked;
    };
    // Each case starts from Restore, applies one change, and expects either the candidate itself
    // or nullptr as the pick. The zone pairs bracket their edges: the corner zone ends between 31
    // and 32 pixels right of (576, 36), and the bar zone ends between 19 and 20 pixels below (582,
    // 427).
    const Case cases[] = {
        {"nothing in the way", [] {}, &PickingTest::door, W / 2, H / 2, true},
        {"corner zone centre", [] {}, &PickingTest::door, 576, 36, false},
        {"corner zone, 31 pixels off", [] {}, &PickingTest::door, 607, 36, false},
        {"corner zone, 32 pixels off", [] {}, &PickingTest::door, 608, 36, true},
        {"bar zone", [] {}, &PickingTest::door, 582, 427, false},
        {"bar zone, 19 pixels off", [] {}, &PickingTest::door, 582, 446, false},
        {"bar zone, 20 pixels off", [] {}, &PickingTest::door, 582, 447, true},
        {"over a screen's rectangle",
         [] {
             // Table entry 3 covers x 300 to 340 and y 200 to 260. The cursor at (320, 240) lies
             // inside it, while x = 340 in the next case is on the right edge, which counts as
             // outside.
             ViewRectTable[3] = {300, 200, 340, 260};
         },
         &PickingTest::door, 320, 240, false},
        {"beside a screen's rectangle",
         [] {
             ViewRectTable[3] = {300, 200, 340, 260};
         },
         &PickingTest::door, 340, 240, true},
        {"a screen claims the whole screen", [] { SetScreenRect(0, 0, W, H); }, &PickingTest::door, W / 2,
         H / 2, false},
        {"the overlay's requester claims it", [] { SetSecondScreenRect(0, 0, W, H); }, &PickingTest::door,
         W / 2, H / 2, false},
        {"beside a screen's claimed corner", [] { SetScreenRect(0, 0, 100, 100); }, &PickingTest::door, 100,
         100, true},
        {"item choice open", [] { ItemChoiceOpen = 1; }, &PickingTest::door, W / 2, H / 2, false},
        {"trade list open", [] { TradeListOpen = 2; }, &PickingTest::door, W / 2, H / 2, false},
        {"after the last level", [] { BurglaryLevel = NumberOfLevels + 1; }, &PickingTest::door, W / 2, H / 2,
         false},
        {"options open in REALTIME", [] { OptionsMenuOpen = 1; }, &PickingTest::door, W / 2, H / 2, true},
        {"options open in PLANNING",
         [] {
             // An open options menu blocks picking only in PLANNING; the REALTIME case above still
             // picks.
             OptionsMenuOpen = 1;
             GamePhase = PHASE_PLANNING;
         },
         &PickingTest::door, W / 2, H / 2, false},
        {"BURGLARY without the hero's control", [] { GamePhase = PHASE_BURGLARY; }, &PickingTest::door, W / 2,
         H / 2, false},
        {"BURGLARY with the hero's control",
         [] {
             // BURGLARY picks only when either the hero-control switch or the alarm override is
             // set; the case before shows that without them nothing is picked.
             GamePhase = PHASE_BURGLARY;
             HeroControlSwitch = 1;
         },
         &PickingTest::door, W / 2, H / 2, true},
        {"BURGLARY with the alarm override",
         [] {
             GamePhase = PHASE_BURGLARY;
             AlarmOverride = 1;
         },
         &PickingTest::door, W / 2, H / 2, true},
        {"the selected character itself", [] {}, &PickingTest::hero, W / 2, H / 2, false},
        {"the selected character in pick mode 1", [] { PickMode = 1; }, &PickingTest::hero, W / 2, H / 2,
         true},
        {"another object in pick mode 1", [] { PickMode = 1; }, &PickingTest::door, W / 2, H / 2, false},
        {"a busy selected character", [this] { hero->objectLogic->flags = 0x10; }, &PickingTest::door, W / 2,
         H / 2, false},
        {"a busy selected character in pick mode 3",
         [this] {
             // With flags 0x10 alone the busy hero blocks picking. Flags 0x02 together with pick
             // mode 3 lets the door be picked.
             hero->objectLogic->flags = 0x02;
             PickMode = 3;
         },
         &PickingTest::door, W / 2, H / 2, true},
        {"an object in a dialog",
         [this, &dialogItem] {
             // A dialog task item as the door's current item, plus a dialog task built for a
             // character kind, is what makes the door count as in a dialog here.
             dialogItem = std::make_unique<CTaskItem>(0, TASK_DIALOG);
             door->objectLogic->currentItem = dialogItem.get();
             door->objectLogic->task = CreateTaskForKind(TASK_DIALOG, KIND_CHARACTER_A);
         },
         &PickingTest::door, W / 2, H / 2, false},
        {"another floor of the shown house",
         [this] {
             CurrentHouse = house;
             CurrentFloor = 1;
         },
         &PickingTest::upstairs, W / 2, H / 2, false},
        {"another floor of the shown house, shown in the inset",
         [this] {
             CurrentHouse = house;
             CurrentFloor = 1;
             InsetObject = upstairs;
         },
         &PickingTest::upstairs, W / 2, H / 2, true},
        {"the shown floor",
         [this] {
             CurrentHouse = house;
             CurrentFloor = 2;
         },
         &PickingTest::upstairs, W / 2, H / 2, true},
    };
    // The dialog case depends on TASK_DIALOG being the task that the name table calls Dialog.
    ASSERT_EQ(TaskTypeByName("Dialog"), TASK_DIALOG);
    for (const Case& c : cases) {
        // Restore does not touch the hero's flags or the door's task and item, so earlier cases'
        // changes to them are undone here before the next setter runs.
        Restore();
        hero->objectLogic->flags = 0;
        door->objectLogic->currentItem = nullptr;
        door->objectLogic->task.reset();
        c.set();
        CWorldObject* candidate = this->*c.candidate;
        EXPECT_EQ(Pick(candidate, c.x, c.y), c.picked ? candidate : nullptr) << c.what;
        EXPECT_EQ(PointedObject, nullptr) << c.what << ": the candidate is used up";
    }
    // The door must drop its pointer before dialogItem is destroyed at the end of the test's
    // scope.
    door->objectLogic->currentItem = nullptr;
    door->objectLogic->task.reset();
}

TEST_F(PickingTest, TheBarZoneKeepsTheTimeItWasEnteredAndTheCornerZoneItsFlag)
{
    // Entering the bar zone at frame time 1000 records 1000. A move within the zone at 2000 keeps
    // it, leaving to (100, 100) clears the flag, and re-entering at 3000 records 3000.
    GameClock.frameTime = 1000;
    Pick(door, 582, 427);
    EXPECT_EQ(BarZoneFlag, 1);
    EXPECT_EQ(BarZoneEntryTime, 1000);
    GameClock.frameTime = 2000;
    Pick(door, 583, 428);
    EXPECT_EQ(BarZoneEntryTime, 1000) << "still inside: the entry stays";
    Pick(door, 100, 100);
    EXPECT_EQ(BarZoneFlag, 0);
    GameClock.frameTime = 3000;
    Pick(door, 582, 427);
    EXPECT_EQ(BarZoneEntryTime, 3000);

    Pick(door, 576, 36);
    EXPECT_EQ(CornerZoneFlag, 1);
    // UpdateCursorZones alone recomputes the corner flag, without a pick.
    UpdateCursorZones(100, 100, W, H);
    EXPECT_EQ(CornerZoneFlag, 0) << "a frozen view's frame tests the corner too";
}

TEST_F(PickingTest, AHeldPressKeepsItsObjectPickedOnlyWhereHoldingIsAllowed)
{
    // Pressing the left button over the door at frame time 500 picks it and starts a hold (state
    // 2, start 500). While the button stays down, later frames without a candidate still return
    // the door. Releasing the button ends the hold and the pick.
    Input.leftButton = 1;
    GameClock.frameTime = 500;
    EXPECT_EQ(Pick(door), door);
    EXPECT_EQ(HoldState, 2);
    EXPECT_EQ(HoldStartTime, 500);
    EXPECT_EQ(Pick(nullptr), door) << "the held object stays picked";
    Input.leftButton = 0;
    EXPECT_EQ(Pick(nullptr), nullptr);
    EXPECT_EQ(HoldState, 0);

    // PLANNING holds only while recording with the bar's record switch on.
    struct Case
    {
        int32_t recordState;
        uint8_t recordSwitch;
        int32_t hold;
    };
    // In PLANNING only recording with the record switch on gives hold state 2; replaying with the
    // switch on, or recording with it off, gives 0.
    for (const Case& c : {Case{RECORD_REPLAY, 1, 0}, Case{RECORD_RECORD, 0, 0}, Case{RECORD_RECORD, 1, 2}}) {
        Restore();
        GamePhase = PHASE_PLANNING;
        // Orders are recorded under the in-game screen.
        InterfaceMode = 2;
        RecordState = c.recordState;
        // HudRecordByte is the bar's record switch that the comment above names.
        HudRecordByte = c.recordSwitch;
        Input.leftButton = 1;
        Pick(door);
        EXPECT_EQ(HoldState, c.hold) << c.recordState << "/" << int(c.recordSwitch);
    }
}

// The hold opens the action bubble over the held object; once the bubble stands open the hold is
// complete, and letting go shuts it. With an item in hand the click uses the item: no bubble.
TEST_F(PickingTest, AHoldOpensTheActionBubbleAndAnItemInHandDecidesTheActionInstead)
{
    Input.leftButton = 1;
    GameClock.frameTime = 500;
    // A stale hovered entry shows that starting the bubble resets it to -1.
    ActionBubble.hovered = 2;
    Pick(door);
    EXPECT_EQ(ActionBubble.state, 2);
    EXPECT_EQ(ActionBubble.startTime, 500);
    EXPECT_EQ(ActionBubble.hovered, -1);
    // With the first argument false nothing advances, even though 700 ms have passed since the
    // start at 500.
    DrawWorldOverlays(false, 1200);
    EXPECT_EQ(HoldState, 2) << "not drawn while another menu than the HUD is current";
    // At 700, 200 ms after the start, the bubble is still opening. At 1100, 600 ms after, it
    // stands open (state 3) and the hold follows it to 3.
    DrawWorldOverlays(true, 700);
    EXPECT_EQ(ActionBubble.state, 2);
    EXPECT_EQ(HoldState, 2);
    DrawWorldOverlays(true, 1100);
    EXPECT_EQ(ActionBubble.state, 3);
    EXPECT_EQ(HoldState, 3);
    EXPECT_EQ(Pick(nullptr), door);
    EXPECT_EQ(ActionBubble.state, 3) << "it stays open while the button is held";
    Input.leftButton = 0;
    Pick(nullptr);
    EXPECT_EQ(ActionBubble.state, 0);
    EXPECT_EQ(HoldState, 0);

    // With an active item the press opens no hold and no bubble, even over a pickable door.
    ActiveItem = Item("Dietrich", 7, KIND_TOOL);
    Input.leftButton = 1;
    Pick(door);
    EXPECT_EQ(HoldState, 0);
    EXPECT_EQ(ActionBubble.state, 0);

    // What the click does with the item follows its kind.
    const std::pair<int32_t, int32_t> codes[] = {
        {KIND_ITEM, 6}, {KIND_LOOT, 5}, {KIND_TOOL, 4}, {KIND_FIXED, -1}, {KIND_DOOR, -1}};
    // Each test item gets its own number, counting up from 8 after the 7 of the item above.
    uint32_t number = 8;
    for (const auto& [kind, code] : codes)
        EXPECT_EQ(ItemActionCode(Item("thing", number++, kind)), code) << kind;
    EXPECT_EQ(ItemActionCode(nullptr), -1);
}

TEST_F(PickingTest, ARecordedWalkPastItsStopTimeSettlesOrPausesTheRecording)
{
    struct Case
    {
        const char* what;
        uint8_t walking;
        int32_t stopTime;
        CWorldObject* PickingTest::*pending;
        int32_t speed;
        bool pendingKept;
        int32_t stopTimeAfter;
    };
    // The clock stands at 200 in each case. A stop time of 100 has passed and 300 has not. The
    // pending stop acts only when it names the hero, the current character. A hero that has
    // stopped pauses the game (speed 0) and clears the stop. A hero still walking keeps the speed
    // and the pending character, but his stop time becomes 0.
    const Case cases[] = {
        {"stopped walker pauses", 0, 100, &PickingTest::hero, 0, false, 0},
        {"still walking goes on", 1, 100, &PickingTest::hero, 100, true, 0},
        {"stop time not yet passed", 0, 300, &PickingTest::hero, 100, true, 300},
        {"another character's stop", 0, 100, &PickingTest::door, 100, true, 100},
    };
    for (const Case& c : cases) {
        Restore();
        GamePhase = PHASE_PLANNING;
        RecordState = RECORD_RECORD;
        GameClock.gameClock = 200;
        // The walking flag of the hero's path finder tells whether he has stopped; SetUp gave him
        // the state that holds it.
        hero->objectLogic->GetPathfinder()->walking = c.walking;
        PendingStopCharacter = this->*c.pending;
        PendingStopTime = c.stopTime;
        PickFromCandidate();
        EXPECT_EQ(GameClock.gameSpeed, c.speed) << c.what;
        EXPECT_EQ(PendingStopCharacter != nullptr, c.pendingKept) << c.what;
        EXPECT_EQ(PendingStopTime, c.stopTimeAfter) << c.what;
    }
    // The clock goes back to 0 so that later tests do not start at 200.
    GameClock.gameClock = 0;
}

// Feedback on the led character's last order (its id is the highlighted one) asks for the stop;
// feedback on an older order does not. Once the stop time has passed and he stands, the recording
// pauses.
TEST_F(PickingTest, FeedbackOnTheLastOrderPausesTheRecordingOnceTheCharacterStands)
{
    Restore();
    GamePhase = PHASE_PLANNING;
    RecordState = RECORD_RECORD;
    GameClock.gameClock = 1000;
    // Only feedback whose id equals HudFeedbackId (950) asks for the stop; 900 is an older order.
    HudFeedbackId = 950;
    RefreshRecordHighlight(900);
    EXPECT_EQ(PendingStopCharacter, nullptr) << "an older order's feedback";
    RefreshRecordHighlight(950);
    EXPECT_EQ(PendingStopCharacter, HudReferenceCharacter());
    // The stop time is the clock at the feedback plus 400: 1000 + 400 = 1400.
    EXPECT_EQ(PendingStopTime, 1400);
    hero->objectLogic->GetPathfinder()->walking = 0;
    // At 1350 the stop time of 1400 has not come, so the speed stays 100. At 1450 it has passed
    // and the hero stands, so the speed drops to 0.
    GameClock.gameClock = 1350;
    PickFromCandidate();
    EXPECT_EQ(GameClock.gameSpeed, 100) << "before the stop time";
    GameClock.gameClock = 1450;
    PickFromCandidate();
    EXPECT_EQ(GameClock.gameSpeed, 0) << "he stands: the recording waits";
    // These globals are not covered by Restore, so they are reset here by hand.
    HudFeedbackId = -1;
    GameClock.gameClock = 0;
}

TEST_F(PickingTest, TheEmblemIsHoveredWhereItWasDrawnWhileTheTutorialRuns)
{
    // The emblem rectangle spans x 600 to 640 and y 100 to 180. The point (610, 120) is inside it
    // and (590, 120) lies left of it, but the hover counts only once Tutorial.active is set.
    TutorialEmblemRect = {600, 100, 640, 180};
    Pick(nullptr, 610, 120);
    EXPECT_EQ(Tutorial.hovered, 0) << "the tutorial does not run";
    Tutorial.active = 1;
    Pick(nullptr, 610, 120);
    EXPECT_EQ(Tutorial.hovered, 1);
    Pick(nullptr, 590, 120);
    EXPECT_EQ(Tutorial.hovered, 0);
}

// The map's double click orders the current character only while an order may be given.
TEST_F(PickingTest, TheCurrentCharacterTakesAnInterfaceOrderOnlyWhenOrdersMayBeGiven)
{
    struct Case
    {
        const char* what;
        std::function<void()> set;
        bool may;
    };
    const Case cases[] = {
        {"in the street", [] {}, true},
        {"no character", [] { CurrentCharacter = nullptr; }, false},
        {"a transition forbids orders", [] { TransitionWord = 2; }, false},
        {"after the last level", [] { BurglaryLevel = NumberOfLevels + 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each setter changes one global that Restore does not touch, so the lines after the check
        // undo all three by hand before the next case.
        c.set();
        EXPECT_EQ(HeroMayBeCommanded(), c.may);
        CurrentCharacter = hero;
        TransitionWord = 0;
        BurglaryLevel = 1;
    }
}

} // namespace
