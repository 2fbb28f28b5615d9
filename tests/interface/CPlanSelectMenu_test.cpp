// The plan selection: which items react, what each choice records and what Render returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/interface/CSelectMenu.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/interface/CMenuText.h"
#include "GAMES/Rulo2/interface/CPlanSelectMenu.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "tests/support/ScreenPresses.h"

namespace {

// Names for Open's argument, so a call reads as what the plan folder holds.
constexpr bool NoPlans = false, SomePlans = true;

// The mouse is put over an item by index; the texts' hit areas exist only once drawn.
class TestPlanSelect : public CPlanSelectMenu
{
public:
    // Ignores the point: the item at pointAt is hovered only if it exists, is shown and is not
    // greyed, otherwise -1, the way a greyed item refuses the mouse.
    void UpdateHover(const MenuPoint*) override
    {
        const CMenuElement* e = Element(pointAt);
        hoveredIndex = hovered = e && e->shown && !e->active ? pointAt : -1;
    }
    int32_t pointAt = -1;
};

class PlanSelect : public ::testing::Test
{
protected:
    // The flags of the screens on top come back as they were.
    testsupport::ScreenOnTop onTop;
    void SetUp() override
    {
        Input = InputState();
        GameClock = GameClockState();
        DX.screenWidth = 640;
        DX.screenHeight = 480;
        PlanLoadListOpen = 0;
        PlanSlotPurpose = 0;
        // The process id keeps parallel runs apart; remove_all clears anything a crashed run left
        // before the folder is made.
        folder = std::filesystem::temp_directory_path() / ("varek_plansel_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The plan folder is redirected so Build only sees the file Open writes.
        savedFolder = SaveManager.plansFolder;
        SaveManager.plansFolder = folder.string();
    }
    void TearDown() override
    {
        SaveManager.plansFolder = savedFolder;
        std::filesystem::remove_all(folder);
        // Plan actions may fill the shared select menu, so its elements and entries are cleared
        // too.
        ShowPlanSlotsCleanup();
        PlanLoadListOpen = 0;
        PlanSlotPurpose = 0;
        SetPlanMode(PHASE_REALTIME);
        PlanActivity = 0;
        PlanMemberArray.clear();
        ClearScreenRect();
    }
    static void ShowPlanSlotsCleanup()
    {
        SelectMenu.RemoveAllElements();
        SelectMenu.ClearEntries();
    }
    // With plans a plan file lies in the plan folder.
    void Open(bool plans)
    {
        // The file is written or removed before Build, which decides then whether plans exist.
        if (plans)
            std::ofstream(folder / "plan001.pln") << "plan";
        else
            std::filesystem::remove(folder / "plan001.pln");
        menu.RemoveAllElements();
        menu.Build(now);
        Frame();
        now += 300; // past the panel's fade-in
        Frame();
    }
    int32_t Frame()
    {
        now += 40;
        return menu.Render(now);
    }
    int32_t Click(int32_t element)
    {
        menu.pointAt = element;
        // The hover and press frames must give -1; only the release frame acts.
        EXPECT_EQ(Frame(), -1);
        testsupport::ScreenOnTop::Press(menu.InputScreen());
        EXPECT_EQ(Frame(), -1);
        testsupport::ScreenOnTop::LetGo();
        return Frame();
    }

    TestPlanSelect menu;
    int32_t now = 5000;
    std::filesystem::path folder;
    std::string savedFolder;
};

} // namespace

TEST_F(PlanSelect, WithoutPlansOnlyNewAndBackReact)
{
    Open(NoPlans);
    EXPECT_EQ(menu.plansExist, 0);
    // Each greyed item stays active (greyed), and clicking it neither returns a result nor opens
    // the plan list.
    for (int32_t item : {menu.editPlanIndex, menu.startPlanIndex, menu.deletePlanIndex}) {
        EXPECT_EQ(menu.Element(item)->active, 1);
        EXPECT_EQ(Click(item), -1);
    }
    EXPECT_EQ(PlanLoadListOpen, 0);
    EXPECT_EQ(menu.Element(menu.newPlanIndex)->active, 0);
    // Back gives 1 and clears the screen rectangle.
    EXPECT_EQ(Click(menu.backIndex), 1);
    EXPECT_TRUE(ScreenRect.IsEmpty());
}

// The screen's own hover: once shown, the items are hit where their glyphs were drawn; until the
// panel has faded in, and while greyed, they are not.
TEST_F(PlanSelect, TheShownItemsAreHitWhereTheyWereDrawn)
{
    // An unpatched menu, so its real hit test is used; drawnAround gives an item a drawn box 0.4
    // wide and 0.08 high centred on y.
    CPlanSelectMenu plain;
    plain.Build(now);
    auto drawnAround = [&](int32_t index, float y) {
        auto* text = static_cast<CMenuText*>(plain.Element(index));
        text->drawnMinX = -0.2f;
        text->drawnMaxX = 0.2f;
        text->drawnMinY = y - 0.04f;
        text->drawnMaxY = y + 0.04f;
    };
    const MenuPoint onNew{0.0f, -0.78f}, onEdit{0.0f, -0.58f}, onBack{0.0f, 0.22f};
    drawnAround(plain.newPlanIndex, -0.78f);
    drawnAround(plain.editPlanIndex, -0.58f);
    drawnAround(plain.backIndex, 0.22f);
    plain.UpdateHover(&onNew);
    EXPECT_EQ(plain.hoveredIndex, -1) << "still fading in";
    now += 40;
    plain.Render(now);
    now += 300;
    plain.Render(now);
    ASSERT_EQ(plain.introRunning, 0);
    // Set again after the frames so the hit areas are the ones the test chose, not what drawing
    // left.
    drawnAround(plain.newPlanIndex, -0.78f);
    drawnAround(plain.editPlanIndex, -0.58f);
    drawnAround(plain.backIndex, 0.22f);
    plain.UpdateHover(&onNew);
    EXPECT_EQ(plain.hoveredIndex, plain.newPlanIndex);
    plain.UpdateHover(&onBack);
    EXPECT_EQ(plain.hoveredIndex, plain.backIndex);
    plain.UpdateHover(&onEdit);
    EXPECT_EQ(plain.hoveredIndex, -1) << "greyed without plans";
    plain.RemoveAllElements();
}

TEST_F(PlanSelect, PlanActionsRecordThePurposeAndOpenThePlanList)
{
    struct Case
    {
        // A pointer to member, read after each Open rebuilds the menu, so every case gets its
        // item's fresh index.
        int32_t TestPlanSelect::*item;
        int32_t purpose;
    };
    for (const Case c : {Case{&TestPlanSelect::editPlanIndex, 1}, Case{&TestPlanSelect::startPlanIndex, 0},
                         Case{&TestPlanSelect::deletePlanIndex, 2}}) {
        Open(SomePlans);
        // -1 is not one of the purposes checked, so a click that records nothing shows up.
        PlanSlotPurpose = -1;
        PlanLoadListOpen = 0;
        // The list opens and -2 comes back in the frame of the release.
        EXPECT_EQ(Click(menu.*c.item), -2);
        EXPECT_EQ(PlanSlotPurpose, c.purpose);
        EXPECT_EQ(PlanLoadListOpen, 1);
    }
}

TEST_F(PlanSelect, EscapeReturnsZeroAndConsumesTheKey)
{
    Open(SomePlans);
    // Escape gives 0 in the frame it is seen and clears the key.
    Input.menuKey = 8;
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(Input.menuKey, 0);
}

TEST_F(PlanSelect, NewPlanStartsPlanningWithTheHeroAlone)
{
    CWorldObject hero("hero");
    CurrentCharacter = &hero;
    // Three members first, so the check below proves a new plan drops them and keeps only the hero
    // as leader.
    PlanMemberArray.add(3);
    Open(NoPlans);
    EXPECT_EQ(Click(menu.newPlanIndex), -1);
    EXPECT_EQ(GamePhase, PHASE_PLANNING);
    EXPECT_EQ(PlanActivity, 1);
    ASSERT_EQ(PlanMemberArray.count(), 1);
    EXPECT_EQ(PlanMemberArray[0].member, &hero);
    EXPECT_EQ(PlanMemberArray[0].leader, 1);
    // The hero is a local, so the global must not point at it after the test.
    CurrentCharacter = nullptr;
}
