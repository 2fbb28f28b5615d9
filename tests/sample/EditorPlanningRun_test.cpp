// The level designer plays the edited level in the editor's own game (F12) and plans its burglary
// at the phone box: the editor's log then reports what the burglary holds.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/JewellersRoad.h"
#include "tests/sample/SampleTestUtil.h"

#include <string>

namespace {

using namespace sampletest;

// The window made the game's size, F12, and the sample's way to the planning at the phone box up
// to the overview's OK (ten frames later than in the game, which starts at once). As the planning
// starts, the burglary target reports the burglary's loot, its alarm systems with the objects
// each one's tasks name, and the clickable objects, each by the name the World Tree shows (a
// placed object without a name of its own by its definition's: the report named none of them).
TEST(EditorPlanningRun, PlanningInTheEditorsGameReportsTheBurglarysLootAlarmsAndClickablesByName)
{
    const fs::path dir = TempFolder("editor_planning");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string toTheOverview(kPlanAtThePhone);
    std::ofstream(dir / "script.txt") << "2 resize 640 480\n"
                                         "3 key F12 press                      # Start Game\n"
                                      << Shifted(toTheOverview.substr(0, toTheOverview.find("660 move")), 10);
    ASSERT_EQ(RunEditor(dir, 620), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t report = log.find("**** BURGLARY #1 (\"The Corner Shop\")\n");
    ASSERT_NE(report, std::string::npos) << log;
    const std::string lines = log.substr(report, log.find("Creating cross-references", report) - report);
    for (const char* line :
         {"total loot value: 5000.00\n", "total loot needed: 0.50\n", "par time: 120000.00\n",
          "character #1: Wachmann, speed: ", "loot #1: Schmuck (Schmuck)\n",
          "  default: true, value: 5000.00, weight: 0.02\n", "alarm-system #1: Alarmanlage (Alarmanlage)\n",
          "  reference #1: Window_Left\n", "  reference #2: Tresor\n", "  reference #3: Videosensor\n",
          "  reference #4: Lichtschranke\n", "  reference #5: Schallsensor\n",
          "alarm-system #3: Tresor (Tresor)\n  default: true, working-time: 20.00, material: "
          "steel, crack-type: picksafes, open: false, locked: false, active: false, "
          "clickable: true\n",
          "clickable #2: Door_Locked_Left (durchgang-tuer)\n"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << "\n" << lines;
    EXPECT_EQ(lines.find(":  ("), std::string::npos) << "an object without a name\n" << lines;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
