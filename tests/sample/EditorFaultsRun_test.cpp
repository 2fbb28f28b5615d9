// The editor's model files and world exchange as a designer meets them when something goes
// wrong or grows long: a scene that gives no model is refused by Import Model and Replace
// Model with a message naming the file and the reason, Update Model-List shows the rows of a
// deep folder apart, and while its dialog is open the main window's menu takes nothing.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace sampletest;

TEST(EditorFaultsRun, AModelFileWithoutANodeIsRefusedAndTheExchangeListsShowTheirRowsApart)
{
    const fs::path dir = TempFolder("editor_faults");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // A scene of one joint: nothing an entry could show.
    std::ofstream(dir / "joint.ma") << "//Maya ASCII 3.0 scene\ncreateNode joint -name \"hip\";\n"
                                       "\tsetAttr \".jointOrient\" -type \"double3\" 0 90 0 ;\n";
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    std::ofstream(dir / "script.txt")
        << "3 command 32784                      # View Model-List\n"
           "4 tree 190 select Models\\Furniture\\Stuhl\n" +
               TypedFileName(5, 1536, "command 32777   # Import Model...", "joint.ma") +
               "11 tree 190 rclick Models\\Furniture\\Stuhl\n" +
               TypedFileName(12, 1536, "command 32803   # Replace Model...", "joint.ma") +
               // The other world's lists beside this one's.
               "18 dialog 330 wait\n" +
               TypedFileName(18, 1536, "command 32916   # Update Modellist...", "other.wld") +
               "24 windows\n"
               "24 snapshot lists.bmp\n"
               "25 command 32825                     # Save World: the open dialog keeps the menu\n"
               "25 move 20 8\n"
               "26 snapshot pointed.bmp\n"
               "27 click left 20 8                   # File\n"
               "29 snapshot clicked.bmp\n"
               "30 key ESCAPE press\n"
               "32 command 32825                     # Save World\n"
               "34 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 37);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    // Both refusals name the file and why, in a box the designer answers.
    const std::string why = "joint.ma: holds no node the importer could read -> OK";
    for (const char* box : {"Importing the model failed.", "Replacing the model failed."}) {
        const size_t at = log.find(box);
        EXPECT_NE(at, std::string::npos) << box << "\n" << log;
        EXPECT_NE(at == std::string::npos ? at : log.find(why, at), std::string::npos) << box << "\n" << log;
    }
    // No entry of the joint came in; the chair keeps its own model and name.
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_EQ(dump.find("\"hip\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\"joint\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Stuhl\" folder \"\\Models\\Furniture\""), std::string::npos) << dump;
    // The exchange's lists show each row whole or with its leading folders left out, never cut.
    EXPECT_NE(log.find("Click on control 1152 of window 1536"), std::string::npos) << log;
    EXPECT_EQ(log.find("Window 330 cuts"), std::string::npos) << log;
    // While the dialog was open the menu took neither the script's choice nor a click: the
    // world was saved once, after it closed, and no menu opened over the dialog.
    EXPECT_NE(log.find("Script: command 32825 refused: the dialog 330 \"Update Model-List\" is open"),
              std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, "Saving '"), 1u) << log;
    EXPECT_EQ(DifferingPixels(ReadBytes(dir / "pointed.bmp"), ReadBytes(dir / "clicked.bmp"), 0, 0, 200, 200),
              0);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
