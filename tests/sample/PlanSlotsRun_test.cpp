// The plan selection's slot lists as a player meets them at the phone box: a list left by its
// back button, and plans in the plans folder that the game cannot carry out (one from another
// game, one damaged), each told in a message box, after which the plan selection is back.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleAutosave.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

class PlanSlotsRun : public GameInstallation
{
};

// The dealer beside the hero sells him the drill at the start.
class PlanSlotsTradeRun : public GameInstallation
{
protected:
    PlanSlotsTradeRun() : GameInstallation("trade") {}
};

// The plan selection's panel shows its yellow entries ("New plan" ... "Back").
int PlanSelectionLetters(const std::vector<uint8_t>& bmp)
{
    return CountPixels(bmp, 180, 30, 460, 330, [](uint32_t rgb) {
        return (rgb >> 16 & 0xFF) > 180 && (rgb >> 8 & 0xFF) > 180 && (rgb & 0xFF) < 120;
    });
}

// At the phone box the plan selection opens. "Carry out a plan" lists the two plans of the
// folder; its back button (bottom right) leads back to the plan selection, which shows again
// (it stayed away before: the screen stood grey with the bar alone, and no click chose
// anything). "Edit a plan" on the first, a plan of another game whose member is nobody here:
// the message says that it does not fit this game; its OK leads back. "Carry out a plan" on
// the second, whose file's head is damaged: the message says so, and its OK leads back to the
// plan selection again. Neither file is touched. A third, a folder in the place of a plan (as a
// file of another owner is to this player), is listed as one that cannot be read, with why;
// chosen, the message says it cannot be read and why, not that it is damaged, and leads back.
// Before, it was left out of the list and the log called it damaged.
TEST_F(PlanSlotsRun, TheSlotListsBackButtonAndForeignOrDamagedPlansLeadBackToThePlanSelection)
{
    const fs::path plans = dir / "Savegame" / "CurrentPlans";
    fs::create_directories(plans);
    const std::vector<uint8_t> foreign = PlanFileBytes("BURG", 999), damaged = PlanFileBytes("BURX", 999);
    for (const auto& [name, bytes] : {std::pair{"plan000.pln", &foreign}, std::pair{"plan001.pln", &damaged}})
        std::ofstream(plans / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    fs::create_directories(plans / "plan002.pln");
    std::ofstream(dir / "script.txt")
        << "5 wheel -6\n"
           "31 click left 300 95    # up the pavement\n"
           "180 move 318 45         # the phone box\n"
           "181 down left\n"
           "200 bubble middle\n"
           "202 up left\n"
           "440 snapshot selection.bmp\n"
        << ClickAt(450, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan")
        << "500 snapshot slots.bmp\n"
        << ClickAt(510, 576, 437, "the list's back button") << "550 snapshot back.bmp\n"
        << ClickAt(560, kEditAPlan[0], kEditAPlan[1], "edit a plan")
        << ClickAt(610, kFirstSlot[0], kFirstSlot[1], "the foreign plan") << "660 snapshot foreign.bmp\n"
        << ClickAt(670, 320, 252, "OK")
        << ClickAt(710, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan")
        << ClickAt(760, kFirstSlot[0] + kSlotStep, kFirstSlot[1], "the damaged plan")
        << "810 snapshot damaged.bmp\n"
        << ClickAt(820, 320, 232, "OK") << "860 snapshot again.bmp\n"
        << ClickAt(870, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan")
        << ClickAt(920, kFirstSlot[0] + 2 * kSlotStep, kFirstSlot[1], "the plan that cannot be read")
        << "970 snapshot unreadable.bmp\n"
        << ClickAt(980, 320, 252, "OK") << "1020 snapshot last.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 1022), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("is damaged: its caption cannot be read"), std::string::npos) << "all are listed\n"
                                                                                     << log;
    EXPECT_NE(log.find("plan002.pln' cannot be read: Is a directory; the slot is listed as such"),
              std::string::npos)
        << log;
    // The screens in the order the clicks opened them.
    size_t at = 0;
    for (const char* step : {"Screen opened: plan selection", "Screen opened: plan slots",
                             "Screen opened: plan selection", "Screen opened: plan slots",
                             "Message: The plan could not be loaded.\n\nThe plan does not fit this game.\n",
                             "Screen opened: plan selection", "Screen opened: plan slots",
                             "Message: The plan could not be loaded.\n\nThe plan file is damaged.\n",
                             "Screen opened: plan selection", "Screen opened: plan slots",
                             "Message: The plan could not be loaded.\n\nThe plan file cannot be read: Is a "
                             "directory.",
                             "Screen opened: plan selection"}) {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << log;
        ++at;
    }
    const int shown = PlanSelectionLetters(ReadBytes(dir / "selection.bmp"));
    EXPECT_GT(shown, 1000) << "the plan selection at the phone box";
    for (const char* shot : {"back.bmp", "again.bmp", "last.bmp"})
        EXPECT_GT(PlanSelectionLetters(ReadBytes(dir / shot)), shown / 2) << shot << ": the plan selection";
    for (const char* shot : {"foreign.bmp", "damaged.bmp", "unreadable.bmp"})
        EXPECT_GT(PlanSelectionLetters(ReadBytes(dir / shot)), 500) << shot << ": the message's letters";
    EXPECT_EQ(ReadBytes(plans / "plan000.pln"), foreign);
    EXPECT_EQ(ReadBytes(plans / "plan001.pln"), damaged);
    EXPECT_TRUE(fs::is_empty(plans / "plan002.pln"));
}

// A plan made at the phone box and saved, then its member's share of the loot damaged in the file:
// no number, and more than the whole take (a sale of the gang's loot worked the cash out of it and
// overflowed). "Carry out a plan" on each tells that the plan file is damaged and leads back to
// the plan selection; the tool names the share. Before, the game took either and began the
// burglary.
TEST_F(PlanSlotsRun, APlanWhoseShareOfTheLootIsNoShareIsRefusedAsDamaged)
{
    const std::string toThePhone = "5 wheel -6\n"
                                   "31 click left 300 95    # up the pavement\n"
                                   "180 move 318 45         # the phone box\n"
                                   "181 down left\n"
                                   "200 bubble middle\n"
                                   "202 up left\n";
    std::ofstream(dir / "script.txt")
        << toThePhone + ClickAt(450, 320, 60, "new plan") + ClickAt(492, 110, 120, "the burglary") +
               ClickAt(522, 192, 145, "the first") + ClickAt(562, 545, 110, "the car") +
               ClickAt(596, 192, 210, "the gang's car") + ClickAt(640, 510, 435, "OK") + SaveThePlan(720);
    ASSERT_EQ(RunScriptedGame(dir, 880), 0) << ReadText(dir / "output.txt");
    const fs::path plans = dir / "Savegame" / "CurrentPlans";
    const std::vector<uint8_t> saved = ReadBytes(plans / "plan000.pln");
    ASSERT_FALSE(saved.empty()) << ReadText(dir / "log.txt");
    // The head's body: version, burglary, end time, car, member count, then the first member's
    // person, leader flag and share.
    const uint8_t head[4] = {'H', 'E', 'A', 'D'};
    const auto at = std::search(saved.begin(), saved.end(), std::begin(head), std::end(head));
    ASSERT_NE(at, saved.end());
    const size_t share = size_t(at - saved.begin()) + 8 + 4 * 7;
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), 3.0f};
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t i = 0; i < 2; ++i) {
        damaged.push_back(saved);
        std::memcpy(damaged.back().data() + share, &values[i], 4);
        std::ofstream(plans / ("plan00" + std::to_string(i) + ".pln"), std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.back().data()), std::streamsize(saved.size()));
        const int rc = RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " +
                                  Quote(plans / ("plan00" + std::to_string(i) + ".pln")) + " > " +
                                  Quote(dir / "plan.txt") + " 2>&1");
        EXPECT_EQ(rc, 1) << ReadText(dir / "plan.txt");
        EXPECT_NE(ReadText(dir / "plan.txt")
                      .find(std::string("a member's share of the loot ") + (i == 0 ? "nan" : "3") +
                            " at offset " + std::to_string(share) + " is no share"),
                  std::string::npos)
            << ReadText(dir / "plan.txt");
    }
    std::ofstream(dir / "script.txt")
        << toThePhone + ClickAt(450, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out") +
               ClickAt(500, kFirstSlot[0], kFirstSlot[1], "the plan of no number") +
               ClickAt(560, 320, 232, "OK") +
               ClickAt(600, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out") +
               ClickAt(650, kFirstSlot[0] + kSlotStep, kFirstSlot[1], "the plan of more than the whole") +
               "700 snapshot damaged.bmp\n" + ClickAt(710, 320, 232, "OK") + "760 snapshot again.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 762), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    size_t from = 0;
    for (const char* step : {"Screen opened: plan slots", "a member's share of the loot nan at offset",
                             "Message: The plan could not be loaded.\n\nThe plan file is damaged.\n",
                             "Screen opened: plan selection", "Screen opened: plan slots",
                             "a member's share of the loot 3 at offset",
                             "Message: The plan could not be loaded.\n\nThe plan file is damaged.\n",
                             "Screen opened: plan selection"}) {
        from = log.find(step, from);
        ASSERT_NE(from, std::string::npos) << step << "\n" << log;
        ++from;
    }
    EXPECT_EQ(log.find("Loading Plan...\nfinished."), std::string::npos) << "a plan was taken\n" << log;
    EXPECT_GT(PlanSelectionLetters(ReadBytes(dir / "damaged.bmp")), 500) << "the message's letters";
    EXPECT_GT(PlanSelectionLetters(ReadBytes(dir / "again.bmp")), 1000) << "the plan selection";
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(ReadBytes(plans / ("plan00" + std::to_string(i) + ".pln")), damaged[i]) << i;
}

// The drill bought from the dealer beside the hero; at the phone box a new plan, its burglary
// and car, and on the overview's tools page the drill dragged from the pool into the hero's first
// slot. Planned at once, the plan is saved; "Edit a plan" on it opens the overview again, and its
// tools page shows the drill in the hero's slot, as the saved plan hands it out.
TEST_F(PlanSlotsTradeRun, EditingASavedPlanThatHandsOutAToolShowsItInTheMembersSlot)
{
    std::string script = "16 point Haendler\n"
                         "18 down left\n"
                         "35 bubble middle        # his tools\n"
                         "36 up left\n" +
                         ClickAt(70, 190, 215, "the drill") +
                         "80 wheel -6\n"
                         "100 point Telefon\n"
                         "101 down left\n"
                         "118 bubble middle\n"
                         "120 up left\n" +
                         ClickAt(360, 320, 60, "new plan") + ClickAt(402, 110, 120, "the burglary") +
                         ClickAt(432, 192, 145, "the first") + ClickAt(472, 545, 110, "the car") +
                         ClickAt(506, 192, 210, "the gang's car") + ClickAt(540, 64, 437, "the tools") +
                         "600 move 50 350          # the drill in the pool\n"
                         "602 down left\n"
                         "604 move 50 320\n"
                         "605 move 50 290\n"
                         "606 move 50 260\n"
                         "607 move 50 230          # the hero's first slot\n"
                         "609 up left\n"
                         "630 snapshot tools.bmp\n" +
                         ClickAt(640, 64, 437, "back to the gang") + ClickAt(700, 510, 435, "OK") +
                         SaveThePlan(780) + ClickAt(950, kEditAPlan[0], kEditAPlan[1], "edit a plan") +
                         ClickAt(1000, kFirstSlot[0], kFirstSlot[1], "the plan") +
                         ClickAt(1070, 64, 437, "the tools") + "1120 snapshot edited.bmp\n";
    std::ofstream(dir / "script.txt") << script;
    ASSERT_EQ(RunScriptedGame(dir, 1122), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t loaded = log.find("Loading Plan...\nfinished.\nScreen opened: planning");
    ASSERT_NE(loaded, std::string::npos) << log;
    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " --world " +
                         Quote(dir / "Varek.wld") + " > " + Quote(dir / "plan.txt") + " 2>&1"),
              0)
        << ReadText(dir / "plan.txt");
    EXPECT_NE(ReadText(dir / "plan.txt").find("tool 1: owner 1 definition 40 \"Bohrer\""), std::string::npos)
        << ReadText(dir / "plan.txt");
    // The drill's blue in the hero's first slot, on the tools page as planned and as edited.
    const auto drill = [](const std::vector<uint8_t>& bmp) {
        return CountPixels(bmp, 33, 192, 67, 262, [](uint32_t rgb) {
            return (rgb & 0xFF) > 150 && (rgb >> 16 & 0xFF) < 100 && (rgb >> 8 & 0xFF) < 160;
        });
    };
    const int planned = drill(ReadBytes(dir / "tools.bmp"));
    EXPECT_GT(planned, 40) << "the drill in the slot as planned";
    EXPECT_GT(drill(ReadBytes(dir / "edited.bmp")), planned / 2) << "the drill in the slot as edited";
}

// The drill bought from the dealer is one of the gang's things, kept in the saved game with a
// word of its own for its taker's share of the loot. A share that is no number, or more
// than the whole take, is damage the tool names with its offset; before, the file was read as
// whole and the game took the share.
TEST_F(PlanSlotsTradeRun, AThingOfTheGangWhoseShareOfTheLootIsNoShareIsNamedAsDamage)
{
    std::ofstream(dir / "script.txt") << "16 point Haendler\n"
                                         "18 down left\n"
                                         "35 bubble middle        # his tools\n"
                                         "36 up left\n" +
                                             ClickAt(70, 190, 215, "the drill");
    ASSERT_EQ(RunScriptedGame(dir, 100), 0) << ReadText(dir / "output.txt");
    const std::vector<uint8_t> save = ReadBytes(dir / "Savegame" / "game000.gam");
    // The thing's word follows its options' and conditions' chunks (sizes big-endian).
    const auto find = [&](const char* id, size_t from) {
        return size_t(std::search(save.begin() + ptrdiff_t(from), save.end(), id, id + 4) - save.begin());
    };
    const auto size = [&](size_t at) {
        return size_t(save[at + 4]) << 24 | size_t(save[at + 5]) << 16 | size_t(save[at + 6]) << 8 |
               save[at + 7];
    };
    const size_t opts = find("OPTS", find("HEAD", 0));
    ASSERT_LT(opts + 8, save.size()) << "no thing in the saved game";
    const size_t cond = opts + 8 + size(opts);
    ASSERT_EQ(find("COND", cond), cond);
    // Its flags word and three slots' words and links come first, then the share's own word.
    const size_t word = cond + 8 + size(cond) + 4 * 7;
    for (const auto& [share, shown] : {std::pair{std::numeric_limits<float>::quiet_NaN(), "nan"},
                                       std::pair{2.5f, "2.5"}, std::pair{-1.0f, "-1"}}) {
        std::vector<uint8_t> damaged = save;
        std::memcpy(damaged.data() + word, &share, 4);
        std::ofstream(dir / "damaged.gam", std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        for (const char* command : {"dump damaged.gam", "roundtrip damaged.gam out.gam --world Varek.wld"}) {
            EXPECT_EQ(RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' game " + command +
                                 " > tool.txt 2>&1"),
                      1)
                << command << "\n"
                << ReadText(dir / "tool.txt");
            EXPECT_NE(ReadText(dir / "tool.txt")
                          .find(std::string("an instance's share of the loot ") + shown + " at offset " +
                                std::to_string(word) + " is no share"),
                      std::string::npos)
                << command << "\n"
                << ReadText(dir / "tool.txt");
            EXPECT_FALSE(fs::exists(dir / "out.gam"));
        }
    }
}

} // namespace
