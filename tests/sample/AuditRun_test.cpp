// Short program runs of roads a player takes once and seldom again: a tool bought and sold back,
// a recording's save left at the slot list, the alarm's display after a failed burglary.
#include "tests/sample/BurglaryLevel.h"

#include <fstream>
#include <string>

namespace {

using namespace sampletest;

// The dealer beside the hero sells the drill and, on a look, takes the gang's tools back.
class AuditTradeRun : public GameInstallation
{
protected:
    AuditTradeRun() : GameInstallation("trade") {}
};

// The drill (10 dollars, two uses) bought from a new game's 15 and sold back unused: it fetches
// its value less the dealer's 40 percent, 6, and the gang ends with 11. Its two uses left do not
// make it worth twice its price.
TEST_F(AuditTradeRun, AToolBoughtAndSoldBackFetchesNoMoreThanItsValue)
{
    std::ofstream(dir / "script.txt") << "16 point Haendler\n"
                                         "18 down left\n"
                                         "35 bubble middle\n"
                                         "36 up left\n"
                                         "70 move 190 215        # the drill\n"
                                         "72 down left\n"
                                         "74 up left\n"
                                         "75 says Haendler\n"
                                         "90 point Haendler\n"
                                         "92 down left\n"
                                         "109 bubble right\n"
                                         "110 up left\n"
                                         "150 move 190 215       # the drill, for sale\n"
                                         "152 down left\n"
                                         "154 up left\n"
                                         "156 key ESCAPE press\n"
                                         "160 says Haendler\n";
    ASSERT_EQ(RunScriptedGame(dir, 162), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* line : {"Says Haendler: It opens steel. Mind the noise it makes.\n",
                             "Says Haendler: Cash. Nice doing business.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                         Quote(dir / "Savegame" / "game000.gam") + " --world " + Quote(dir / "Varek.wld") +
                         " > " + Quote(dir / "dump.txt") + " 2>&1"),
              0)
        << ReadText(dir / "dump.txt");
    const std::string dump = ReadText(dir / "dump.txt");
    EXPECT_NE(dump.find("  cash 11\n"), std::string::npos) << dump.substr(0, 400);
    EXPECT_NE(dump.find("  instances 0,"), std::string::npos) << dump.substr(0, 400);
}

} // namespace

// The wheel zooms the Top View in as far as it goes, and no further: twenty notches and forty show
// the same picture, the ground from above (the view turned over and went black past zero before).
TEST(AuditEditorRun, TheWheelZoomsTheTopViewInNoFurtherThanItGoes)
{
    const fs::path dir = TempFolder("audit_top_zoom");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "2 command 32804                      # Top View\n"
                                         "3 move 500 400                       # over the view\n"
                                         "4 wheel 20\n"
                                         "5 snapshot twenty.bmp\n"
                                         "6 wheel 20\n"
                                         "8 snapshot forty.bmp\n"
                                         "9 command 32771                      # Exit\n";
    const int rc = RunEditor(dir, 11);
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    const std::vector<uint8_t> twenty = ReadBytes(dir / "twenty.bmp"), forty = ReadBytes(dir / "forty.bmp");
    EXPECT_EQ(DifferingPixels(twenty, forty, 0, 60, 1024, 760), 0);
    const int dark = CountPixels(forty, 0, 60, 1024, 760, [](uint32_t rgb) {
        return (rgb >> 16 & 0xFF) < 16 && (rgb >> 8 & 0xFF) < 16 && (rgb & 0xFF) < 16;
    });
    EXPECT_LT(dark, 1024 * 700 / 2) << "a black view";
}
