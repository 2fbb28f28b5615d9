// What the editor refuses or cannot do, told to the designer who asked for it: a world to exchange
// models with that cannot be read (or only in part), values typed that a field cannot hold,
// files that cannot be read, written or copied. Nothing is lost without a word.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

// Update Modellist against a world whose world tree's section id is damaged: the designer is
// told that it was read only in part; an export into it is not written over its file when the
// dialog closes unless the designer agrees (here he does not). A file that is no world and one
// cut short open no exchange: a message names the file and the reason.
TEST(EditorRefusalsRun, AWorldToExchangeWithReadOnlyInPartIsNamedAndNotWrittenBack)
{
    const fs::path dir = TempFolder("editor_refusals_exchange");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    const size_t tree = TopLevelChunk(world, "TREE");
    ASSERT_NE(tree, 0u);
    world[tree + 2] = 'F'; // "TRFE"
    std::ofstream(dir / "other.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    std::ofstream(dir / "notaworld.wld") << "Just a text, no world.\n";
    {
        const std::vector<uint8_t> whole = ReadBytes(dir / "Varek.wld");
        std::ofstream(dir / "cut.wld", std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), 1200);
    }
    std::ofstream(dir / "script.txt")
        << "3 dialog 330 wait\n" +
               TypedFileName(3, 1536, "command 32916   # Update Modellist...", "other.wld") +
               "9 clickcontrol 330 1077 \"...\\Doors and windows\\Door_Left\"\n"
               "11 answer yes\n"
               "11 clickcontrol 330 1076             # Export -->\n"
               "14 key RETURN press                  # the dialog closed\n" +
               TypedFileName(16, 1536, "command 32916   # Update Modellist...", "notaworld.wld") +
               TypedFileName(21, 1536, "command 32916   # Update Modellist...", "cut.wld") +
               "27 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 29);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    // Read in part: told when the lists open, asked before the file is written.
    const size_t told = log.find("The world to exchange with could not be read whole.");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_NE(log.find("other.wld: the world file is damaged", told), std::string::npos) << log;
    EXPECT_NE(log.find("'other.wld' was read only in part", told), std::string::npos) << log;
    EXPECT_NE(log.find("Write it anyway? -> No", told), std::string::npos) << log;
    EXPECT_EQ(ReadBytes(dir / "other.wld"), world) << "the damaged world was written over";
    EXPECT_FALSE(fs::exists(dir / "other.bak"));
    // No world at all: no exchange opens, and the designer learns which file and why.
    for (const char* file : {"notaworld.wld", "cut.wld"}) {
        const size_t at =
            log.find(std::string("The world to exchange with could not be read.\n\n") + file + ": ");
        EXPECT_NE(at, std::string::npos) << file << "\n" << log;
    }
    // The world being edited is as it was.
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("World tree:"), std::string::npos) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The y of each "Laterne" the world dump names, in the dump's order.
std::vector<float> LampHeights(const std::string& dump)
{
    std::vector<float> heights;
    const std::string lamp = "model #8 \"Laterne\" at (";
    for (size_t at = dump.find(lamp); at != std::string::npos; at = dump.find(lamp, at + 1)) {
        float x = 0, y = 0;
        if (std::sscanf(dump.c_str() + at + lamp.size(), "%f, %f", &x, &y) == 2)
            heights.push_back(y);
    }
    return heights;
}

// A street lamp copied and pasted twice in the Perspective view, near and far, stands where the
// lamp placed from the Model List stands: on the ground, as the original does, not on the plane
// through the view's target (above the pavement or sunk into it).
TEST(EditorRefusalsRun, APasteInThePerspectiveViewStandsOnTheGroundAsAPlacedModelDoes)
{
    const fs::path dir = TempFolder("editor_refusals_paste");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Strasse\\Laternen\\Laterne\n"
                                         "5 command 32816                      # Copy\n"
                                         "6 move 450 300\n"
                                         "7 click left 450 300                 # pasted near the target\n"
                                         "9 move 520 430\n"
                                         "10 click left 520 430                # and nearer the eye\n"
                                         "11 key ESCAPE press                  # the paste buffer emptied\n"
                                         "12 command 32784                     # View Model-List\n"
                                         "13 tree 190 select Models\\Street\\Baum\n"
                                         "14 tree 190 select Models\\Street\\Laterne # the lamp is chosen\n"
                                         "15 move 380 400\n"
                                         "16 move 400 410\n"
                                         "17 click left 400 410                # placed\n"
                                         "19 command 32825                     # Save World\n"
                                         "21 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 23);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const std::vector<float> heights = LampHeights(dump);
    ASSERT_EQ(heights.size(), 6u) << dump;
    // The one placed (placed first in the world), the three lamps of the street, the two pasted.
    const float placed = heights[0];
    for (size_t i = 4; i < 6; ++i)
        EXPECT_NEAR(heights[i], placed, 0.005f) << "paste " << i - 3 << "\n" << dump;
    EXPECT_NEAR(placed, heights[1], 0.025f) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
