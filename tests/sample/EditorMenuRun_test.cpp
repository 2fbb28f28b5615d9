// The editor's menu commands that a designer gives now and then, each once on the sample town:
// the camera records, the selection commands, the light, fog, clipping and sun settings, the
// About box, Update Modellist against the world itself, the dialog text encoding and the light
// properties of a selected group. Every dialog is left with OK; the world saved at the end
// still reads back whole.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace sampletest;

TEST(EditorMenuRun, TheOccasionalMenuCommandsRunAndTheWorldStillSavesWhole)
{
    const fs::path dir = TempFolder("editor_menus");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32837                 # View World-Tree\n"
                                         "4 tree 198 select unnamed\\Haus_A\n"
                                         "5 command 32947                 # Record Camera\n"
                                         "6 command 32948                 # Set Camera Range\n"
                                         "7 command 32949                 # Show Camera\n"
                                         "8 command 32950                 # Delete Camera\n"
                                         "9 command 32889                 # Select All\n"
                                         "10 command 32946                # Inverse Selection\n"
                                         "11 command 32819                # Hide Selection\n"
                                         "12 command 32820                # Show All\n"
                                         "13 dialog 332 ok\n"
                                         "13 command 32971                # Sun Properties...\n"
                                         "14 command 32972                # Ambient Properties...\n"
                                         "15 dialog 394 ok\n"
                                         "15 command 32992                # Adjust Clipping Plane...\n"
                                         "16 dialog 433 ok\n"
                                         "16 command 33016                # Fog Properties...\n"
                                         "17 dialog 103 ok\n"
                                         "17 command 32772                # About\n"
                                         "18 dialog 1536 ok 1152=Varek.wld\n"
                                         "18 dialog 330 ok\n"
                                         "18 command 32916                # Update Modellist...\n"
                                         "20 command 33032                # Encode Dialogs.txt\n"
                                         "22 command 32909                # Select Group\n"
                                         "23 dialog 332 ok\n"
                                         "23 command 32923                # Light Properties...\n"
                                         "25 command 32996                # Edit AttackPoints...\n"
                                         "26 command 32825                # Save World\n"
                                         "28 command 32771                # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("Save world failed!"), std::string::npos) << log;
    const int trip = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                "' world roundtrip Varek.wld trip.wld > trip.txt 2>&1");
    EXPECT_EQ(trip, 0) << ReadText(dir / "trip.txt");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
