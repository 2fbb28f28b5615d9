// The end of a plan's life in one program run on the alert variant: the plan recorded at the phone
// is saved through the game's own screens, carried out from the plan selection, and the watchman
// posted in the gang's way ends the burglary with the alarm; the results screen names it and the
// game goes on after "try again".
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <string>

namespace {

using namespace sampletest;

// Pixels: the overlay's proceed button (0.2, -0.82 of the screen, y up) asks to save; its yes
// button (-0.2, -0.1); the save list's first slot (the empty one) at the top left; the title's
// OK button (-0.3, 0); the plan selection's "Carry out a plan"; the plan list's first slot; after
// the alarm the proceed button again opens the results, whose button (same place) tries again.
const char* const kSaveAndCarryOut = "832 move 384 437        # proceed: save?\n"
                                     "834 down left\n"
                                     "836 up left\n"
                                     "862 move 256 264        # yes\n"
                                     "864 down left\n"
                                     "866 up left\n"
                                     "900 move 65 70          # the empty slot\n"
                                     "902 down left\n"
                                     "904 up left\n"
                                     "942 move 224 240        # OK: the title stays empty\n"
                                     "944 down left\n"
                                     "946 up left\n"
                                     "990 move 320 157        # carry out a plan\n"
                                     "992 down left\n"
                                     "994 up left\n"
                                     "1032 move 65 70         # the saved plan\n"
                                     "1034 down left\n"
                                     "1036 up left\n"
                                     "1100 snapshot alarm.bmp\n"
                                     "1110 move 384 437       # proceed: the results\n"
                                     "1112 down left\n"
                                     "1114 up left\n"
                                     "1180 snapshot results.bmp\n"
                                     "1190 down left          # try again\n"
                                     "1192 up left\n";

TEST_F(BurglaryLevel, APlanSavedFromItsOverlayIsCarriedOutAndTheWatchmansAlarmFailsIt)
{
    const fs::path dir = Made("alert");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << kSaveAndCarryOut;
    const int rc = RunScriptedGame(dir, 1250);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // With the watchman in the way the hero stands in front of the picklock as the camera sees
    // it and takes the pointer: the picklock's bubble does not open in this variant.
    for (const char* failure :
         {"not in the view", "text not found", "Warning: task skipped", "Writing '", "Saving '"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;

    // Saved, back at the plan selection, loaded to be carried out, and after the failed run the
    // game the plan selection kept is loaded again.
    const size_t saved = log.find("Saving Plan...\nfinished.");
    ASSERT_NE(saved, std::string::npos) << log;
    const size_t loaded = log.find("Loading Plan...\nfinished.", saved);
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_NE(log.find("Loading Game...", loaded), std::string::npos) << "try again\n" << log;

    // The plan names the burglary the overview chose, how far it was recorded, its car and the
    // hero's walk towards the picklock.
    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    ASSERT_TRUE(fs::exists(plan)) << log;
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " > " +
                         Quote(dir / "plan.txt") + " 2>&1"),
              0)
        << ReadText(dir / "plan.txt");
    const std::string dump = ReadText(dir / "plan.txt");
    EXPECT_NE(dump.find("caption \"No title\n("), std::string::npos) << dump;
    EXPECT_NE(dump.find("  burglary 1\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("  recorded end 0 "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("  car 0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  members 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"WalkTo\""), std::string::npos) << dump;

    // The alarm stopped the run and the results screen came up over it.
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    for (const char* shot : {"alarm.bmp", "results.bmp"}) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(ReadBytes(dir / shot), 0, 0, &w, &h, &rgb)) << shot;
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    }
    EXPECT_NE(ReadBytes(dir / "alarm.bmp"), ReadBytes(dir / "results.bmp"));
}

} // namespace
