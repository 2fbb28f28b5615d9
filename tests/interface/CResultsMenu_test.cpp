// The burglary results: the outcome and its reason, the members' lines, the time texts, the loot
// sum, and the button's closing fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/interface/CResultsMenu.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/support/ScreenPresses.h"

namespace {

struct Carried
{
    float value;
    uint8_t taken, held;
};

class Results : public ::testing::Test
{
protected:
    // The flags of the screens on top come back as they were.
    testsupport::ScreenOnTop onTop;
    // Resets every global the results menu reads, with a 640 by 480 screen, a loot target of 1000,
    // no required share, no par time and the success switch on. Under these defaults `Build`
    // reports success unless a test changes one of them.
    void SetUp() override
    {
        Input = InputState();
        GameClock = GameClockState();
        DX.screenWidth = 640;
        DX.screenHeight = 480;
        ShowKeysFlag = 1;
        PlanMemberArray.clear();
        // The alarm has two parts that are reset separately: `ResetAlarm` clears what
        // `TriggerAlarm` stored, and `AlarmRaised` is its own flag. The tests always set both
        // together.
        ResetAlarm();
        AlarmRaised = 0;
        // With the 0.5 share used below, the bar is 500: two items of 300 and 200 reach it
        // exactly.
        TargetLootValue = 1000.0f;
        RequiredLootShare = 0.0f;
        BurglaryParTime = 0;
        ResultsSwitch = 1;
        ScreenFade = CScreenFade();
    }
    // Zeroes the globals, empties the screen rectangle and drops the carried loot, so later tests
    // do not start with this fixture's members, alarm or loot.
    void TearDown() override
    {
        ShowKeysFlag = 0;
        PlanMemberArray.clear();
        AlarmRaised = 0;
        ResetAlarm();
        TargetLootValue = RequiredLootShare = 0.0f;
        BurglaryParTime = 0;
        ResultsSwitch = 0;
        ClearScreenRect();
        ClearCarried();
    }
    // Gang members with the given crime records (pick locks 0.25 each).
    void Members(std::initializer_list<float> crimeRecords)
    {
        nodes.clear();
        PlanMemberArray.clear();
        PlanMemberArray.add(int32_t(crimeRecords.size()));
        size_t i = 0;
        for (float cr : crimeRecords) {
            auto node = std::make_unique<CWorldObject>("member");
            node->objectLogic = new CObjectLogic();
            node->objectLogic->ownKindData = std::make_unique<CCharacterAKindData>();
            auto state = std::make_unique<CCharacterAState>();
            state->crimeRecords = cr;
            state->pickLocks = 0.25f;
            node->objectLogic->ownConditions = std::move(state);
            PlanMemberArray[i++].member = node.get();
            nodes.push_back(std::move(node));
        }
    }
    // Reaches the state object that `Members` stored, so a test can change a value after `Build`
    // and see the difference shown in the lines.
    CCharacterAState& Attributes(size_t member)
    {
        return *static_cast<CCharacterAState*>(nodes[member]->objectLogic->ownConditions.get());
    }
    // Loot items of the given values in the instance table.
    void Carry(const std::vector<Carried>& carried)
    {
        for (const Carried& c : carried) {
            auto* item = new CObjectNode("loot");
            item->objectLogic = new CObjectLogic();
            auto kind = std::make_unique<CLootKindData>();
            kind->values[1] = FloatAsWord(c.value);
            item->objectLogic->ownKindData = std::move(kind);
            items.emplace_back(item);
            ObjectInstance record;
            record.active = 1;
            record.taken = c.taken;
            record.held = c.held;
            record.object = item;
            ObjectInstances.push_back(record);
        }
    }
    // The table is emptied before the nodes are freed, so no record ever points at a deleted item.
    void ClearCarried()
    {
        ObjectInstances.clear();
        items.clear();
    }
    std::vector<std::unique_ptr<CWorldObject>> nodes;
    std::vector<std::unique_ptr<CObjectNode>> items;
    CResultsMenu menu;
    // Time passed to `Build` as the moment the screen opens; the fade test advances from it in
    // steps of 40.
    int32_t now = 5000;
};

// The mouse is put over an element by index (the models are not loaded here).
class PointedResults : public CResultsMenu
{
public:
    // Ignores the real point and puts both the hover and the under-mouse index on `pointAt`, where
    // -1 means nothing is under the mouse.
    void UpdateHover(const MenuPoint*) override { underMouse = hovered = pointAt; }
    int32_t pointAt = -1;
};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// After an alarm the time shows dashes and there is no reason key. The reason text is the alarm's
// own message instead. Every member's crime record reads 100%, members after the first go into
// hiding, and a slot past the three members gives an empty string.
TEST_F(Results, AnAlarmFailsTheBurglaryShowsNoTimeAndSendsEveryMemberButTheFirstIntoHiding)
{
    Members({0.1f, 0.2f, 0.3f});
    TriggerAlarm("The guard saw you", 0);
    AlarmRaised = 1;
    // These 125000 ms would otherwise read as 2:05; the alarm is what replaces them with dashes.
    GameClock.gameClock = 125000;
    menu.Build(now);

    EXPECT_TRUE(menu.failure);
    EXPECT_EQ(menu.TimeText(), "-:--");
    EXPECT_STREQ(menu.ReasonKey(), "");
    EXPECT_EQ(menu.reasonText, "The guard saw you");
    for (int32_t slot = 0; slot < 3; ++slot) {
        const std::string lines = menu.MemberLines(slot);
        SCOPED_TRACE(lines);
        EXPECT_TRUE(Contains(lines, "ATTR_CR 100%"));
        EXPECT_EQ(Contains(lines, "MENU_RS_HIDING"), slot != 0);
        // Crime records at 1.0 are the capture, not the police's knowledge.
        EXPECT_FALSE(Contains(lines, "MENU_RS_POLICE_KNOWS_ME"));
    }
    EXPECT_EQ(menu.MemberLines(3), "");
}

TEST_F(Results, OutcomeFollowsLootShareSuccessSwitchAndCapture)
{
    struct Case
    {
        const char* name;
        std::vector<Carried> carried;
        int32_t successSwitch;
        float firstCrimeRecords;
        float gathered;
        bool failure;
        const char* reason;
    };
    // The bar is 0.5 × 1000 = 500. The last case fails on loot, the switch and capture all at
    // once, and reports loot, so loot is checked before the other two.
    const Case cases[] = {
        {"exactly the required share is enough", {{300, 1, 0}, {200, 1, 0}}, 1, 0.2f, 500, false, ""},
        {"loot not taken or still held counts for nothing",
         {{300, 1, 0}, {150, 0, 0}, {150, 1, 1}},
         1,
         0.2f,
         300,
         true,
         "MENU_RS_NOTENOUGHLOOT"},
        {"success not enabled", {{900, 1, 0}}, 0, 0.2f, 900, true, "MENU_RS_SPECIALASSIGNMENT"},
        {"first member captured", {{900, 1, 0}}, 1, 1.0f, 900, true, "MENU_RS_CAPTURED"},
        {"loot first among the reasons", {}, 0, 1.0f, 0, true, "MENU_RS_NOTENOUGHLOOT"},
    };
    RequiredLootShare = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Members({c.firstCrimeRecords});
        Carry(c.carried);
        ResultsSwitch = c.successSwitch;
        // A fresh menu for each case, so nothing from the previous `Build` carries over.
        CResultsMenu results;
        results.Build(now);
        // `GatheredLoot` is the global that `Build` fills. In the second case it is 300, because
        // only the item that is taken and not held counts.
        EXPECT_FLOAT_EQ(GatheredLoot, c.gathered);
        EXPECT_EQ(bool(results.failure), c.failure);
        EXPECT_STREQ(results.ReasonKey(), c.reason);
        // The loot is cleared here, but the members are rebuilt at the top of the loop.
        ClearCarried();
    }
}

// With a zero target, the share is reported as 100%, which meets even a required share of 1.0.
TEST_F(Results, ATargetWithoutValueCountsAsAllTheLoot)
{
    Members({0.0f});
    TargetLootValue = 0.0f;
    RequiredLootShare = 1.0f;
    menu.Build(now);
    EXPECT_FLOAT_EQ(menu.lootPercentage, 100.0f);
    EXPECT_TRUE(menu.enoughLoot);
    EXPECT_FALSE(menu.failure);
}

TEST_F(Results, TheTimeKeepsItsHoursInItsMinutesAsTheParTimeDoes)
{
    Members({0.0f});
    // 65 minutes and 7 seconds give "65:07" rather than an hour field.
    GameClock.gameClock = 65 * 60000 + 7000;
    BurglaryParTime = 65 * 60000 + 3000;
    menu.Build(now);
    ASSERT_FALSE(menu.failure);
    EXPECT_EQ(menu.TimeText(), "65:07");
    EXPECT_EQ(menu.ParTimeText(), "65:03");
}

// `Build` records the values at opening, and `MemberLines` compares them with the current values.
// 0.25 to 0.40 shows 40% (+15). 0.49 to 0.5 shows 50% (+1) after rounding.
TEST_F(Results, MemberLinesShowTheChangeSinceTheScreenOpened)
{
    Members({0.5f, 0.49f});
    menu.Build(now);
    Attributes(0).pickLocks = 0.40f;
    Attributes(1).crimeRecords = 0.5f;
    const std::string first = menu.MemberLines(0);
    const std::string second = menu.MemberLines(1);
    EXPECT_TRUE(Contains(first, "ATTR_CR 50% (+0)")) << first;
    EXPECT_TRUE(Contains(first, "ATTR_PL 40% (+15)")) << first;
    EXPECT_TRUE(Contains(first, "MENU_RS_POLICE_KNOWS_ME")) << first;
    EXPECT_TRUE(Contains(second, "ATTR_CR 50% (+1)")) << second;
    EXPECT_TRUE(Contains(second, "MENU_RS_HIDING")) << second;
}

// `Render` returns -1 while the screen is open. Once the button is pressed or Escape is seen, it
// sets `closePending` and starts a fade to opaque, red at 1 for success and 0 for failure. When
// the fade has arrived it returns 1 for success or 0 for failure and empties the screen rectangle.
TEST_F(Results, ButtonOrEscapeFadesAndTheNextRenderAfterTheFadeCloses)
{
    struct Case
    {
        const char* name;
        float share; // 2.0 cannot be reached: a failure
        bool escape;
        int32_t result;
        float fadeRed;
    };
    const Case cases[] = {
        {"success by the button", 0.0f, false, 1, 1.0f},
        {"failure by Escape", 2.0f, true, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Members({0.0f});
        RequiredLootShare = c.share;
        PointedResults results;
        results.Build(now);
        int32_t t = now;
        // The hover override keeps the mouse on the button for every following frame.
        results.pointAt = results.button;
        EXPECT_EQ(results.Render(t += 40), -1);
        if (c.escape) {
            // Escape here is the same key value the fixture checks is cleared back to 0 once the
            // frame has read it.
            Input.menuKey = 8;
        } else {
            // The press is held for one frame and released before the next, so the following
            // `Render` sees a full click.
            testsupport::ScreenOnTop::Press(results.InputScreen());
            results.Render(t += 40);
            testsupport::ScreenOnTop::LetGo();
        }
        EXPECT_EQ(results.Render(t += 40), -1);
        EXPECT_EQ(Input.menuKey, 0);
        ASSERT_TRUE(results.closePending);
        EXPECT_FLOAT_EQ(ScreenFade.to[0], c.fadeRed);
        EXPECT_FLOAT_EQ(ScreenFade.to[3], 1.0f);
        // Until the fade has arrived the screen stays.
        EXPECT_EQ(results.Render(t += 40), -1);
        // Marks the fade as having reached its end, which is what lets the next frame close.
        ScreenFade.framesAtEnd = 2;
        EXPECT_EQ(results.Render(t += 40), c.result);
        EXPECT_TRUE(ScreenRect.IsEmpty());
        // Resets the fade so the next case starts from no fade.
        ScreenFade = CScreenFade();
    }
}

TEST_F(Results, ACleanSuccessDriftsTheGangsValuesAndTheLinesShowTheGrowth)
{
    struct Case
    {
        const char* name;
        bool alarm;
        int32_t successSwitch;
        float requiredShare;
        bool drifts;
    };
    const Case cases[] = {
        {"clean success", false, 1, 0.0f, true},
        {"alarm", true, 1, 0.0f, false},
        {"success not enabled", false, 0, 0.0f, false},
        {"not enough loot", false, 1, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Members({0.2f});
        // Ten locks picked: pick locks grows from 0.25 by 2 % of the rest each time, to 0.387.
        PlanMemberArray[0].pickedLocks = 10;
        AlarmRaised = c.alarm ? 1 : 0;
        ResultsSwitch = c.successSwitch;
        RequiredLootShare = c.requiredShare;
        CResultsMenu results;
        results.Build(now);
        const std::string lines = results.MemberLines(0);
        // Only the clean-success case raises pick locks past 0.3; every other case keeps the
        // starting 0.25.
        EXPECT_EQ(Attributes(0).pickLocks > 0.3f, c.drifts) << Attributes(0).pickLocks;
        if (c.drifts) {
            // 0.387 shows as 39%, and 38.7 − 25 = 13.7 rounds to +14.
            EXPECT_TRUE(Contains(lines, "ATTR_PL 39% (+14)")) << lines;
            EXPECT_GT(Attributes(0).crimeRecords, 0.2f);
        }
    }
}

// Every text lies inside its own panel and on the screen, none runs into another or into the
// button: the member lines ("(+10)" ran off the right edge), the statistics' values (past their
// panel) and the outcome (under the button), with the sample's texts.
TEST_F(Results, EveryTextKeepsInsideItsPanelAndClearOfTheButton)
{
    // The other tests keep this flag at 1 and match the raw keys in the lines. Here it is cleared,
    // and the sample texts below are inserted, so the widths are measured from real-length texts
    // rather than the keys.
    ShowKeysFlag = 0;
    const std::pair<const char*, const char*> texts[] = {
        {"ATTR_CR", "Crime record"},
        {"ATTR_PL", "Locks"},
        {"ATTR_PS", "Safes"},
        {"ATTR_AS", "Alarms"},
        {"MENU_RS_BURSTAT", "The burglary"},
        {"MENU_RS_NEEDED", "Loot needed"},
        {"MENU_RS_LOOTVAL", "Loot to be had"},
        {"MENU_RS_GATLOOT", "Loot taken"},
        {"MENU_RS_TIME", "Time"},
        {"MENU_RS_PARTIME", "Par time"},
        {"MENU_RS_SUCCESS", "Success!"},
        {"MENU_RS_FAILED", "The burglary has failed."},
        {"MENU_RS_REASON", "Reason:"},
        {"MENU_RS_NOTENOUGHLOOT", "Not enough loot."},
        {"MENU_RS_HIDING", "Lies low for a while"},
        {"MENU_RS_POLICE_KNOWS_ME", "The police know my face now."}};
    for (const auto& [key, text] : texts)
        TextTree.Insert(key, text);
    using Box = CResultsMenu::SBox;
    // Measures a text's box. Trailing newlines are dropped. The width is (longest line − 1) ×
    // horizontal spacing + glyph width, and the height is worked out the same way from the line
    // count. Layout 2 centres the box on x. For example, 10 characters at spacing 0.01 with a 0.02
    // glyph give a width of 0.11.
    const auto extent = [](const CResultsMenu::SText& t) {
        std::string text = t.text;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        size_t lines = 1, longest = 0, run = 0;
        for (char c : text) {
            run = c == '\n' ? 0 : run + 1;
            lines += c == '\n';
            longest = std::max(longest, run);
        }
        const float width = float(longest - 1) * t.spacing[0] + t.glyph[0];
        const float left = t.layout == 2 ? t.position.x - width / 2 : t.position.x;
        return Box{left, t.position.y, left + width,
                   t.position.y + float(lines - 1) * t.spacing[1] + t.glyph[1]};
    };
    const auto inside = [](const Box& a, const Box& b) {
        return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
    };
    // Strict comparisons, so boxes that only touch at an edge do not count as overlapping.
    const auto overlap = [](const Box& a, const Box& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    // The button at (0.2, -0.82) of the figures' space (y up), scale 0.06.
    const Box button{0.13f, 0.75f, 0.27f, 0.89f};
    // The button must lie inside the third panel, which the outcome texts share with it.
    EXPECT_TRUE(inside(button, CResultsMenu::kStatisticsPanels[2]));

    struct Case
    {
        const char* name;
        std::initializer_list<float> crimeRecords;
        const char* alarm;
        float needed, gathered;
    };
    // The cases stretch the layout: a long alarm message with four members, four high records with
    // a very large loot sum, and a single member short of loot.
    const Case cases[] = {{"the alarm",
                           {0.1f, 0.2f, 0.3f, 0.4f},
                           "Rupert Featherstonehaugh was seen by the night watchman",
                           0.5f,
                           0},
                          {"success", {0.55f, 0.6f, 0.7f, 0.99f}, nullptr, 0.5f, 1000000},
                          {"not enough loot", {0.1f}, nullptr, 0.75f, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Members(c.crimeRecords);
        Carry({{c.gathered, 1, 0}});
        RequiredLootShare = c.needed;
        if (c.alarm) {
            TriggerAlarm(c.alarm, 0);
            AlarmRaised = 1;
        }
        CResultsMenu results;
        results.Build(now);
        results.introRunning = 0;
        const std::vector<CResultsMenu::SText> drawn = results.Texts();
        // The expected count is one text per member, eleven statistics, and then one outcome text
        // on success or two on failure.
        ASSERT_EQ(drawn.size(), c.crimeRecords.size() + 11 + (results.failure ? 2 : 1));
        for (size_t i = 0; i < drawn.size(); ++i) {
            const Box a = extent(drawn[i]);
            // Member lines first, then the statistics, then the outcome.
            Box panel = CResultsMenu::kStatisticsPanels[1];
            if (i < c.crimeRecords.size())
                panel = Box{CResultsMenu::kMemberLeft, results.panelHeights[i], CResultsMenu::kMemberRight,
                            results.panelHeights[i] + CResultsMenu::kMemberPanelHeight};
            else if (i < c.crimeRecords.size() + 11)
                panel = CResultsMenu::kStatisticsPanels[0];
            EXPECT_TRUE(inside(a, panel))
                << drawn[i].text << " at " << a.left << "," << a.top << " to " << a.right << "," << a.bottom;
            EXPECT_FALSE(overlap(a, button)) << drawn[i].text;
            // Each pair is compared only once, by starting from the next index.
            for (size_t j = i + 1; j < drawn.size(); ++j)
                EXPECT_FALSE(overlap(a, extent(drawn[j]))) << drawn[i].text << " / " << drawn[j].text;
        }
        // Loot and alarm are reset for each case; the members are replaced by the next `Members`
        // call.
        ClearCarried();
        AlarmRaised = 0;
        ResetAlarm();
    }
    // Empties the text tree so later tests see only the raw keys again.
    TextTree.Clear();
}
