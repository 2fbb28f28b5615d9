// What the editor refuses or cannot do, told to the designer who asked for it: a world to exchange
// models with that cannot be read (or only in part), values typed that a field cannot hold,
// files that cannot be read, written or copied. Nothing is lost without a word.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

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

} // namespace
