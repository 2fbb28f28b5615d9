// A world file let go over the running game, and over the editor while it plays its world, takes
// the place of the world in view. The dynamic lights sorted when the game started belong to the
// world that goes: the frames after the drop light the characters without reaching for them (the
// sanitizer build ends a run that reads freed memory with a report and a failed exit code).
#include "tests/sample/SampleTestUtil.h"

#include <fstream>
#include <string>

namespace {

using namespace sampletest;

class DroppedWorldRun : public GameInstallation
{
protected:
    int Run(const char* program, int frames, const std::string& switches = "")
    {
        return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                          " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=" +
                          std::to_string(frames) + " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt ./" +
                          program + " -window -logging " + switches + " > output.txt 2>&1");
    }

    // The world loads twice: at the start and on the drop.
    void ExpectLoadedAgain()
    {
        const std::string log = ReadText(dir / "log.txt");
        const size_t dropped = log.find("/Varek.wld'", log.find("Dropped file '"));
        ASSERT_NE(dropped, std::string::npos) << log;
        EXPECT_NE(log.find("World loaded successfuly", dropped), std::string::npos) << log;
        const std::string output = ReadText(dir / "output.txt");
        EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    }
};

TEST_F(DroppedWorldRun, AWorldDroppedOnTheGameIsDrawnWithoutTheLightsOfTheWorldBefore)
{
    // After the intro's fade the hero stands lit on the pavement; the world is dropped again.
    std::ofstream(dir / "script.txt") << "14 answer ok    # the world in view goes\n"
                                         "14 drop Varek.wld\n"
                                         "18 snapshot after.bmp\n";
    ASSERT_EQ(Run("Varek", 20), 0) << ReadText(dir / "output.txt");
    ExpectLoadedAgain();
    // The loaded world is drawn.
    const std::vector<uint8_t> shot = ReadBytes(dir / "after.bmp");
    const SRegion whole = Mean(shot, 0, 0, 640, 480);
    EXPECT_GT(whole.distinct, 40) << "the dropped world in view";
}

TEST_F(DroppedWorldRun, AWorldDroppedOnTheEditorsTestPlayIsDrawnWithoutTheLightsOfTheWorldBefore)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << "3 key F12 press   # the edited world played\n"
                                         "12 answer ok\n"
                                         "12 drop Varek.wld\n"
                                         "16 snapshot after.bmp\n";
    ASSERT_EQ(Run("VarekEdit", 18, "Varek.wld"), 0) << ReadText(dir / "output.txt");
    ExpectLoadedAgain();
    const std::vector<uint8_t> shot = ReadBytes(dir / "after.bmp");
    const SRegion whole = Mean(shot, 0, 0, 640, 480);
    EXPECT_GT(whole.distinct, 40) << "the dropped world in view";
}

} // namespace
