// The plan selection's slot lists as a player meets them at the phone box: a list left by its
// back button, and plans in the plans folder that the game cannot carry out (one from another
// game, one damaged), each told in a message box, after which the plan selection is back.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

class PlanSlotsRun : public GameInstallation
{
};

// A plan file as the game writes it: its caption ("INFO") and its head ("HEAD": version 2,
// burglary 1, no end time, no car, one member of the recorder number `member`).
std::vector<uint8_t> PlanFileBytes(const char* fileId, uint32_t member)
{
    std::vector<uint8_t> plan;
    plan.reserve(128);
    auto id = [&](const char* text) { plan.insert(plan.end(), text, text + 4); };
    auto word = [&](uint32_t v, bool bigEndian = false) {
        for (int i = 0; i < 4; ++i)
            plan.push_back(uint8_t(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    id(fileId);
    word(0);
    id("INFO");
    word(16, true);
    word(1);
    id("Nemo");
    word(0);
    word(0);
    id("HEAD");
    word(4 * 14, true);
    for (uint32_t v : {2u, 1u, 0u, 0u, 1u, member, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        word(v);
    id("EOF ");
    word(0);
    return plan;
}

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
// plan selection again. Neither file is touched.
TEST_F(PlanSlotsRun, TheSlotListsBackButtonAndForeignOrDamagedPlansLeadBackToThePlanSelection)
{
    const fs::path plans = dir / "Savegame" / "CurrentPlans";
    fs::create_directories(plans);
    const std::vector<uint8_t> foreign = PlanFileBytes("BURG", 999), damaged = PlanFileBytes("BURX", 999);
    for (const auto& [name, bytes] : {std::pair{"plan000.pln", &foreign}, std::pair{"plan001.pln", &damaged}})
        std::ofstream(plans / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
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
        << ClickAt(820, 320, 232, "OK") << "860 snapshot again.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 862), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("is damaged: its caption cannot be read"), std::string::npos) << "both are listed\n"
                                                                                     << log;
    // The screens in the order the clicks opened them.
    size_t at = 0;
    for (const char* step : {"Screen opened: plan selection", "Screen opened: plan slots",
                             "Screen opened: plan selection", "Screen opened: plan slots",
                             "Message: The plan could not be loaded.\n\nThe plan does not fit this game.\n",
                             "Screen opened: plan selection", "Screen opened: plan slots",
                             "Message: The plan could not be loaded.\n\nThe plan file is damaged.\n",
                             "Screen opened: plan selection"}) {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << log;
        ++at;
    }
    const int shown = PlanSelectionLetters(ReadBytes(dir / "selection.bmp"));
    EXPECT_GT(shown, 1000) << "the plan selection at the phone box";
    for (const char* shot : {"back.bmp", "again.bmp"})
        EXPECT_GT(PlanSelectionLetters(ReadBytes(dir / shot)), shown / 2) << shot << ": the plan selection";
    for (const char* shot : {"foreign.bmp", "damaged.bmp"})
        EXPECT_GT(PlanSelectionLetters(ReadBytes(dir / shot)), 500) << shot << ": the message's letters";
    EXPECT_EQ(ReadBytes(plans / "plan000.pln"), foreign);
    EXPECT_EQ(ReadBytes(plans / "plan001.pln"), damaged);
}

} // namespace
