// What one world made, another reads: groups imported from another designer's file, and
// what the tasks of the world name in them, followed through the editor as a designer
// works and read back with the tool.
#include "tests/sample/SampleTestUtil.h"

#include <sstream>

namespace {

using namespace sampletest;

int RunRefsEditor(const fs::path& dir, const std::string& script, int frames)
{
    std::ofstream(dir / "script.txt") << script;
    return RunCommand(
        "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
        " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
        " VAREK_EXIT_AFTER_FRAMES=" +
        std::to_string(frames) +
        " VAREK_INPUT_SCRIPT=script.txt ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
}

// The lines of a world dump from the group line `header` (two spaces deeper per step) up to
// the next line as shallow as it, without the paths' node numbers.
std::string GroupLines(const std::string& dump, const std::string& header)
{
    const size_t at = dump.find(header);
    if (at == std::string::npos)
        return std::string();
    const size_t indent = header.find_first_not_of('\n');
    const size_t depth = header.find_first_not_of(' ', indent) - indent;
    size_t end = dump.find('\n', at + 1);
    while (end != std::string::npos && end + 1 < dump.size()) {
        const size_t next = dump.find_first_not_of(' ', end + 1);
        if (next == std::string::npos || next - (end + 1) <= depth)
            break;
        end = dump.find('\n', end + 1);
    }
    // The numbers its paths lead to count every node before them: a node added earlier shifts them.
    std::string lines;
    std::istringstream in(dump.substr(at, end == std::string::npos ? std::string::npos : end - at));
    for (std::string line; std::getline(in, line);)
        lines += line.substr(0, line.find(" connections")) + "\n";
    return lines;
}

} // namespace

// A new group "aussen" made under the backyard, marked as updated and saved under another
// name; the sample loaded again and that file imported: the group joins the backyard, and the
// jeweller's front (Haus_E\Stockwerk_1\aussen, a later sibling's "aussen") keeps its wall,
// windows and door.
TEST(EditorReferences, AnImportedNewGroupGoesWhereItsPathLeadsAndNowhereElse)
{
    const fs::path dir = TempFolder("editor_refs_new_group");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc = RunRefsEditor(
        dir,
        "2 command 32837                      # View World-Tree\n"
        "3 tree 198 rclick World\\Hinterhof\n"
        "4 dialog 370 wait\n"
        "4 command 32894                      # New Group...\n"
        "5 clickcontrol 370 1174\n"
        "6 char aussen\n"
        "7 key RETURN press\n"
        "9 tree 198 rclick World\\Hinterhof\\aussen\n"
        "10 command 32986                     # Updated\n" +
            TypedFileName(11, 1537, "command 32793   # Save World As...", "upd.wld") + "16 answer ok\n" +
            TypedFileName(16, 1536, "command 32792   # Load World...", "Varek.wld") +
            TypedFileName(21, 1536, "command 32987   # Import Updated World...", "upd.wld") +
            TypedFileName(26, 1537, "command 32793   # Save World As...", "result.wld") +
            "31 command 32771                     # Exit\n",
        34);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("Importing new group 'Hinterhof\\aussen'"), std::string::npos) << log;
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    const std::string after = DumpAfterFirstLine(dir, "result.wld");
    const std::string front = GroupLines(before, "\n  group \"Haus_E\"");
    ASSERT_NE(front.find("group \"aussen\""), std::string::npos) << before;
    EXPECT_EQ(GroupLines(after, "\n  group \"Haus_E\""), front) << after;
    const std::string yard = GroupLines(after, "\n  group \"Hinterhof\"");
    EXPECT_NE(yard.find("\n    group \"aussen\""), std::string::npos) << yard;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The burglary's house marked as updated and saved under another name, unchanged, then imported
// back into the sample: the tasks that named its door, window, safe and loot (the burglary's and
// the watchman's) name the same objects of the imported house, and the world saved afterwards
// holds the logic it came with.
TEST(EditorReferences, TasksNamingObjectsOfAnImportedGroupFollowThemIntoTheNewOne)
{
    const fs::path dir = TempFolder("editor_refs_import_tasks");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc = RunRefsEditor(
        dir,
        "2 command 32837                      # View World-Tree\n"
        "3 tree 198 rclick World\\Haus_C\n"
        "4 command 32986                      # Updated\n" +
            TypedFileName(5, 1537, "command 32793   # Save World As...", "upd.wld") + "10 answer ok\n" +
            TypedFileName(10, 1536, "command 32792   # Load World...", "Varek.wld") +
            TypedFileName(15, 1536, "command 32987   # Import Updated World...", "upd.wld") +
            TypedFileName(20, 1537, "command 32793   # Save World As...", "result.wld") +
            "25 command 32771                     # Exit\n",
        28);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("Replacing updated group 'Haus_C'"), std::string::npos) << log;
    EXPECT_EQ(log.find("the reference was dropped"), std::string::npos) << log;
    EXPECT_EQ(log.find("these references were dropped"), std::string::npos) << log;
    const std::string before = WorldLogic(dir), after = WorldLogic(dir, "result.wld");
    EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n'))) << after;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}
