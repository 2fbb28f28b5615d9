// The editor's model files and world exchange as a designer meets them when something goes
// wrong or grows long: a scene that gives no model is refused by Import Model and Replace
// Model with a message naming the file and the reason (a binary .x file is taken), Update
// Model-List shows the rows of a deep folder apart, and while its dialog is open the main
// window's menu takes nothing, nor a world dropped on the window. A value in a field is selected as in any
// edit field, and what is typed then takes its place.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
    // A binary .x file of one triangle, as exporters write them: names, a brace, a list of
    // integers (the vertex count), of floats (the positions) and of integers (the face).
    {
        std::string x = "xof 0303bin 0032";
        const auto word = [&x](uint16_t v) { x.append({char(v & 0xFF), char(v >> 8)}); };
        const auto dword = [&x](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                x.push_back(char(v >> (8 * i)));
        };
        const auto name = [&](const std::string& text) {
            word(1);
            dword(uint32_t(text.size()));
            x += text;
        };
        name("Mesh");
        name("Tri");
        word(10);
        word(6);
        dword(1);
        dword(3);
        word(7);
        dword(9);
        for (float f : {0.f, 0.f, 0.f, 0.2f, 0.f, 0.f, 0.f, 0.2f, 0.f}) {
            uint32_t bits = 0;
            std::memcpy(&bits, &f, 4);
            dword(bits);
        }
        word(6);
        dword(5);
        for (uint32_t v : {1u, 3u, 0u, 1u, 2u})
            dword(v);
        word(11);
        std::ofstream(dir / "tri.x", std::ios::binary) << x;
    }
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    std::ofstream(dir / "script.txt")
        << "3 command 32784                      # View Model-List\n"
           "4 tree 190 select Models\\Furniture\\Stuhl\n" +
               TypedFileName(5, 1536, "command 32777   # Import Model...", "joint.ma") +
               "11 tree 190 rclick Models\\Furniture\\Stuhl\n" +
               TypedFileName(12, 1536, "command 32803   # Replace Model...", "joint.ma") +
               TypedFileName(17, 1536, "command 32777   # Import Model...", "tri.x") +
               // The other world's lists beside this one's.
               "23 dialog 330 wait\n" +
               TypedFileName(23, 1536, "command 32916   # Update Modellist...", "other.wld") +
               "28 answer ok                         # the world dropped under the dialog\n"
               "28 drop other.wld\n"
               "29 windows\n"
               "29 snapshot lists.bmp\n"
               "30 command 32825                     # Save World: the open dialog keeps the menu\n"
               "30 move 20 8\n"
               "31 snapshot pointed.bmp\n"
               "32 click left 20 8                   # File\n"
               "34 snapshot clicked.bmp\n"
               "35 key ESCAPE press\n"
               "37 command 32825                     # Save World\n"
               "39 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 42);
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
    // The binary .x file came in as a model of its name.
    EXPECT_NE(dump.find("\"tri\" folder"), std::string::npos) << dump;
    // The exchange's lists show each row whole or with its leading folders left out, never cut.
    EXPECT_NE(log.find("Click on control 1152 of window 1536"), std::string::npos) << log;
    EXPECT_EQ(log.find("Window 330 cuts"), std::string::npos) << log;
    // While the dialog was open the menu took neither the script's choice nor a click: the
    // world was saved once, after it closed, and no menu opened over the dialog.
    EXPECT_NE(log.find("Script: command 32825 refused: the dialog 330 \"Update Model-List\" is open"),
              std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, "Saving '"), 1u) << log;
    // The world dropped on the window while the dialog was open was refused with a word: the
    // exchange's caller goes on with the world it holds (before, the dropped world replaced it).
    EXPECT_NE(log.find("other.wld' refused: dialog 330 \"Update Model-List\" has not returned yet"),
              std::string::npos)
        << log;
    // Read twice: at the start, and the other world for the exchange.
    EXPECT_EQ(Occurrences(log, "World loaded successfuly"), 2u) << log;
    EXPECT_EQ(DifferingPixels(ReadBytes(dir / "pointed.bmp"), ReadBytes(dir / "clicked.bmp"), 0, 0, 200, 200),
              0);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The walk fog's colour typed into Fog Properties over the values it shows, each selected another
// way: a double click on the field, Ctrl+A, and Shift with the arrow keys from its end.
TEST(EditorFaultsRun, AFieldsValueSelectedAsInAnyEditFieldIsTypedOver)
{
    const fs::path dir = TempFolder("editor_selection");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "2 move 320 240\n"
                                         "3 wheel -10                          # the fog above the town\n"
                                         "5 command 32983                      # Fog\n"
                                         "8 dialog 433 wait\n"
                                         "8 command 33016                      # Fog Properties...\n"
                                         "10 move 299 163                      # onto Red: 88\n"
                                         "12 dblclick left\n"
                                         "13 char 200\n"
                                         "14 clickcontrol 433 1089             # Green: 88\n"
                                         "15 key CTRL down\n"
                                         "16 key A press\n"
                                         "17 key CTRL up\n"
                                         "18 char 40\n"
                                         "19 clickcontrol 433 1090             # Blue: 80\n"
                                         "20 key SHIFT down\n"
                                         "21 key LEFT press\n"
                                         "22 key LEFT press\n"
                                         "23 key SHIFT up\n"
                                         "24 char 40\n"
                                         "25 clickcontrol 433 1                # OK\n"
                                         "28 snapshot typed.bmp\n"
                                         "29 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 31);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    // The view clears to the colour typed, (200, 40, 40): a value typed behind the old one
    // (88200, 8840, 8040) would give another.
    const std::vector<uint8_t> shot = ReadBytes(dir / "typed.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    for (const auto& [x, y] : {std::pair{5, 30}, std::pair{320, 30}, std::pair{600, 60}}) {
        ASSERT_TRUE(BmpPixel(shot, x, y, &w, &h, &rgb));
        EXPECT_NEAR(int(rgb >> 16), 200, 8) << "red, selected by a double click, at " << x << "," << y;
        EXPECT_NEAR(int((rgb >> 8) & 0xFF), 40, 8) << "green, selected by Ctrl+A, at " << x << "," << y;
        EXPECT_NEAR(int(rgb & 0xFF), 40, 8) << "blue, selected by Shift+Left, at " << x << "," << y;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
