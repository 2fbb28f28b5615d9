// The player's road through the shipped sample, as a chain of program runs that pass the game on
// through the autosave: in the bar the hero talks Ede into the gang and buys the drill from the
// dealer beside the counter. Each stage keeps its pictures in test-artefacts/road.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <string>

namespace {

using namespace sampletest;

// The game as a run left it, as the tool shows it with the world.
std::string RoadGameDump(const fs::path& dir)
{
    const int rc = RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                              Quote(dir / "Savegame" / "game000.gam") + " --world " +
                              Quote(dir / "Varek.wld") + " > " + Quote(dir / "dump.txt") + " 2>&1");
    EXPECT_EQ(rc, 0) << ReadText(dir / "dump.txt");
    return ReadText(dir / "dump.txt");
}

// Keeps the stage's pictures for a look.
void KeepRoadShots(const fs::path& dir, std::initializer_list<const char*> shots)
{
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "road";
    std::error_code ec;
    fs::create_directories(kept, ec);
    for (const char* shot : shots) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(ReadBytes(dir / shot), 0, 0, &w, &h, &rgb)) << shot;
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    }
}

// Down the west pavement to the bar, the view turned so that the road runs across the picture
// (as the bar's own run does); a hand on the matchbooks on the counter, a talk with Ede, whose
// second question is the gang's offer; then a hand on the dealer beside the counter, whose
// screen offers his tools: a click on the drill buys it.
const char* const kRoadIntoTheBar = "10 wheel -16\n"
                                    "12 down right 320 240\n"
                                    "14 move 360 240\n"
                                    "15 move 400 240\n"
                                    "16 move 440 240\n"
                                    "17 move 480 240\n"
                                    "18 up right 480 240\n"
                                    "30 click left 10 245    # down the west pavement\n"
                                    "100 click left 10 140   # the terrace\n"
                                    "225 point Streichhoelzer\n"
                                    "226 down left\n"
                                    "243 bubble middle\n"
                                    "245 up left\n"
                                    "355 point Ede\n"
                                    "357 down left\n"
                                    "374 bubble left\n"
                                    "375 up left\n"
                                    "411 question 2\n"
                                    "412 click left\n"
                                    "490 says Ede\n"
                                    "500 point Haendler\n"
                                    "502 down left\n"
                                    "519 bubble middle\n"
                                    "520 up left\n"
                                    "580 snapshot road_dealer.bmp\n"
                                    "600 move 190 215        # the drill\n"
                                    "602 down left\n"
                                    "604 up left\n"
                                    "610 says Haendler\n";

class RoadRun : public GameInstallation
{
};

// Stage one: Ede joins, and the dealer sells the drill for 10 of a new game's 15. The autosave
// keeps Ede among the known people and the drill (with Ede's gold watch) among the gang's things.
TEST_F(RoadRun, InTheBarEdeJoinsAndTheDealerSellsTheDrill)
{
    std::ofstream(dir / "script.txt") << kRoadIntoTheBar;
    ASSERT_EQ(RunScriptedGame(dir, 612), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"text not found", "not in the view", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    for (const char* line : {"Says Ede: Here, my last take: a gold watch. And I keep your matches.\n",
                             "Says Haendler: It opens steel. Mind the noise it makes.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    ExpectTaskTypesRan(dir, {"Buy", "Hide", "Dialog", "AddToKnownPeople"});
    KeepRoadShots(dir, {"road_dealer.bmp"});

    const std::string dump = RoadGameDump(dir);
    EXPECT_NE(dump.find("  cash 5\n"), std::string::npos) << dump;
    const size_t known = dump.find("  known people 1\n");
    ASSERT_NE(known, std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Ede\"\n", known), std::string::npos) << dump.substr(known, 80);
    const size_t instances = dump.find("  instances 2,");
    ASSERT_NE(instances, std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Bohrer\"", instances), std::string::npos) << dump.substr(instances);
}

} // namespace
