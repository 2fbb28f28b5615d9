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

// The player's game on the sample ends with its autosave. The hero deleted in the World Tree, the
// safe the burglary and the watchman name cut and pasted elsewhere (a move), the world saved:
// - the tasks name the pasted safe as they named it (before, the cut dropped them: "referred to
//   the deleted object");
// - renaming the street's model asks first (Cancel): under another name the street net would
//   lose its pieces and no car drive;
// - the player's saved game, read against the changed world by the tool, is refused as not
//   fitting this world, not as damaged;
// - the game started on it says in a box that the world has no hero and goes on to its exit
//   (before, an empty sky without a word), and leaves the player's autosave as it was (before,
//   a game nobody could play took its place).
TEST(EditorReferences, AWorldWhoseHeroWasDeletedIsToldWhenTheGameStarts)
{
    const fs::path dir = TempFolder("editor_refs_no_hero");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << "2 windows\n";
    ASSERT_EQ(RunGameScript(dir, 4), 0) << ReadText(dir / "output.txt");
    const fs::path save = dir / "Savegame" / "game000.gam";
    ASSERT_TRUE(fs::exists(save)) << ReadText(dir / "log.txt");
    const std::vector<uint8_t> players = ReadBytes(save);
    const std::string sample = WorldLogic(dir);

    const int rc = RunRefsEditor(dir,
                                 "2 command 32837                      # View World-Tree\n"
                                 "3 tree 198 select World\\Hero\n"
                                 "4 command 32818                      # Delete\n"
                                 "5 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
                                 "6 command 32907                      # Cut\n"
                                 "7 click left 320 300                 # Paste\n"
                                 "8 command 32784                      # View Model-List\n"
                                 "9 tree 190 select Models\\Street\\street_Stra\xDF"
                                 "e_Gerade1\n"
                                 "10 key F2 press\n"
                                 "12 char Gerade\n"
                                 "13 answer cancel\n"
                                 "13 key RETURN press\n"
                                 "15 command 32825                     # Save World\n"
                                 "17 command 32771                     # Exit\n",
                                 19);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("referred to the deleted object \"Tresor\""), std::string::npos) << log;
    EXPECT_NE(log.find("leave the cars' street net. Rename it anyway? -> Cancel"), std::string::npos) << log;
    ASSERT_EQ(DumpAfterFirstLine(dir, "Varek.wld").find("\"Hero\" at"), std::string::npos);
    const std::string edited = WorldLogic(dir);
    ASSERT_GT(Occurrences(sample, "= Tresor\n"), 0u) << sample;
    EXPECT_EQ(Occurrences(edited, "= Tresor\n"), Occurrences(sample, "= Tresor\n")) << edited;

    const int refused =
        RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                   "' game roundtrip Savegame/game000.gam out.gam --world Varek.wld > game.txt 2>&1");
    const std::string said = ReadText(dir / "game.txt");
    EXPECT_EQ(refused, 2) << said;
    EXPECT_NE(said.find("refused by the game's loader: The saved game does not fit this world"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("is damaged"), std::string::npos) << said;

    std::ofstream(dir / "script.txt") << "2 windows\n";
    ASSERT_EQ(RunGameScript(dir, 4), 0) << ReadText(dir / "output.txt");
    log = ReadText(dir / "log.txt");
    const std::string output = ReadText(dir / "output.txt");
    EXPECT_NE(output.find("The world has no hero"), std::string::npos) << output << log;
    EXPECT_NE(log.find("The world has no hero"), std::string::npos) << log;
    EXPECT_NE(log.find("No autosave: the world has no hero"), std::string::npos) << log;
    // The street model kept its name: the cars' street net has its pieces.
    EXPECT_NE(log.find("(found 8 elements"), std::string::npos) << log;
    EXPECT_EQ(ReadBytes(save), players) << "the player's autosave was written over";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A macro of the burglary house's alarm system, whose alarm phones the police car, saved with a
// copy of the town; the town loaded again and that copy brought in by Import World; the town's
// own police car deleted and the macro placed. The copy's alarm and the placed one phone the
// copy's police car, which they named in their file; only the town's alarm lost its call. Before,
// the numbers of the file named the town's objects that held them, and all three lost the call.
TEST(EditorReferences, AnImportedWorldsTasksAndMacrosNameTheObjectsOfItsOwnFile)
{
    const fs::path dir = TempFolder("editor_refs_import_macro");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc =
        RunRefsEditor(dir,
                      "2 command 32837                      # View World-Tree\n"
                      "3 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Alarmanlage\n"
                      "4 dialog 373 wait\n"
                      "4 command 32821                      # Add Macro...\n"
                      "5 clickcontrol 373 1178              # the macro's name\n"
                      "6 char AlarmMacro\n"
                      "7 key RETURN press\n" +
                          TypedFileName(9, 1537, "command 32793   # Save World As...", "macro.wld") +
                          "14 answer ok                         # the world made is given up\n" +
                          TypedFileName(14, 1536, "command 32792   # Load World...", "Varek.wld") +
                          TypedFileName(20, 1536, "command 32939   # Import World...", "macro.wld") +
                          "26 tree 198 select World\\Strasse\\Polizeiauto\n"
                          "27 answer ok\n"
                          "27 command 32818                     # Delete\n"
                          "29 command 32784                     # View Model-List\n"
                          "30 tree 190 select Macros\\AlarmMacro\n"
                          "31 move 300 350\n"
                          "32 click left 320 360                # the macro placed\n" +
                          TypedFileName(34, 1537, "command 32793   # Save World As...", "result.wld") +
                          "40 command 32771                     # Exit\n",
                      42);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const std::string logic = WorldLogic(dir, "result.wld");
    EXPECT_EQ(Occurrences(logic, "\" of \"Polizeiauto\" recorder id"), 1u) << logic;
    EXPECT_EQ(Occurrences(logic, "\" of \"Alarmanlage\" recorder id"), 3u) << logic;
    EXPECT_EQ(Occurrences(logic, "ActionCode = Telefonieren mit 'Polizeiauto'"), 2u) << logic;
    EXPECT_EQ(Occurrences(logic, "ActionCode = Telefonieren mit 'Mir'"), 1u) << logic;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A macro of the burglary house's alarm system, whose alarm phones the police car, made and the
// world saved and loaded again; then the police car deleted, the world saved and loaded once more
// and the macro placed. The placed alarm phones no one: the macro lost the deleted car with the
// world's tasks. Before, the macro kept the car's number, which the placed alarm itself took, and
// it phoned itself.
TEST(EditorReferences, AMacroLoadedWithTheWorldLosesAnObjectDeletedAfterwards)
{
    const fs::path dir = TempFolder("editor_refs_macro");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc =
        RunRefsEditor(dir,
                      "2 command 32837                      # View World-Tree\n"
                      "3 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Alarmanlage\n"
                      "4 dialog 373 wait\n"
                      "4 command 32821                      # Add Macro...\n"
                      "5 clickcontrol 373 1178              # the macro's name\n"
                      "6 char AlarmMacro\n"
                      "7 key RETURN press\n"
                      "9 command 32825                      # Save World\n"
                      "10 answer ok\n" +
                          TypedFileName(10, 1536, "command 32792   # Load World...", "Varek.wld") +
                          "15 tree 198 select World\\Strasse\\Polizeiauto\n"
                          "16 answer ok\n"
                          "16 command 32818                     # Delete\n"
                          "18 command 32825                     # Save World\n"
                          "19 answer ok\n" +
                          TypedFileName(19, 1536, "command 32792   # Load World...", "Varek.wld") +
                          "24 command 32784                     # View Model-List\n"
                          "25 tree 190 select Macros\\AlarmMacro\n"
                          "26 move 300 350\n"
                          "27 click left 320 360                # the macro placed\n" +
                          TypedFileName(29, 1537, "command 32793   # Save World As...", "result.wld") +
                          "34 command 32771                     # Exit\n",
                      38);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string logic = WorldLogic(dir, "result.wld");
    EXPECT_EQ(logic.find("\"\" of \"Polizeiauto\" recorder id"), std::string::npos) << logic;
    // The sample's alarm and the placed one, each with its call.
    EXPECT_EQ(Occurrences(logic, "ActionCode = Telefonieren mit '"), 2u) << logic;
    EXPECT_EQ(logic.find("ActionCode = Telefonieren mit 'Alarmanlage'"), std::string::npos) << logic;
    EXPECT_EQ(logic.find("ActionCode = Telefonieren mit 'Polizeiauto'"), std::string::npos) << logic;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}
