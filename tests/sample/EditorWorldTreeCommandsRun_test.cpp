// The world-wide upkeep a level designer runs from the World Tree's menu on a group, the path
// connections edited in World Ground View, and a selection turned with the middle button: each
// done as a person does it in the editor on the sample world, and checked in what the view shows,
// in the saved world and in the game started from the editor.
#include "tests/sample/SampleTestUtil.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

int RunWorldEditor(const fs::path& dir, const std::string& script, int frames,
                   const std::string& snapshots = "")
{
    std::ofstream(dir / "script.txt") << script;
    return RunCommand(
        "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
        " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
        " VAREK_EXIT_AFTER_FRAMES=" +
        std::to_string(frames) + (snapshots.empty() ? "" : " VAREK_SNAPSHOTS=" + snapshots) +
        " VAREK_INPUT_SCRIPT=script.txt ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
}

// The line of a world dump that begins (after its indent) with `what` and " at (", the
// `nth` such line (0 the first); empty when there is none.
std::string DumpLine(const std::string& dump, const std::string& what, int nth = 0)
{
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent != std::string::npos && line.compare(indent, what.size() + 5, what + " at (") == 0 &&
            nth-- == 0)
            return line;
    }
    return std::string();
}

// The numbers a dump line names after `word` (" connections", " blocked"), up to the next word.
std::vector<unsigned> NumbersAfter(const std::string& line, const std::string& word)
{
    std::vector<unsigned> numbers;
    const size_t at = line.find(word + " ");
    if (at == std::string::npos)
        return numbers;
    std::istringstream in(line.substr(at + word.size()));
    for (unsigned n; in >> n;)
        numbers.push_back(n);
    return numbers;
}

// The recorder ids of `world logic`'s placed objects, in the order it lists them (the tree's).
std::vector<int> RecorderIds(const std::string& logic)
{
    std::vector<int> ids;
    std::istringstream lines(logic);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("\" recorder id ");
        if (line.rfind("  \"", 0) == 0 && at != std::string::npos)
            ids.push_back(std::stoi(line.substr(at + 14)));
    }
    return ids;
}

// Pixels of the rectangle in the connections' highlight colour (128, 255, 153).
int HighlightPixels(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1)
{
    int n = 0, w = 0, h = 0;
    uint32_t rgb = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += BmpPixel(bmp, x, y, &w, &h, &rgb) && rgb == 0x80FF99;
    return n;
}

} // namespace

// The World Tree's menu on a group, as a designer keeps a world in order: the shadow maps of a
// house made and those of its upper floors deleted again ("Delete ShadowMaps" takes the floor
// chosen and the ones after it); a garden path turned across with the middle button and its paths
// found unwalkable by "Remove Invalid Paths"; the models beside a lamp given its colour by "Update
// Billboard-Colors"; the objects numbered afresh in tree order by "Reset Object IDs". The saved
// world holds each, and the game started next still finds the world's lights (the colours'
// update once emptied the list the game's lights are sorted from: "found 0 lights"). A lamp whose
// red was typed above 255 in Light Properties gives a full red, where its colour once wrapped.
TEST(EditorWorldTreeCommandsRun, TheGroupMenusUpkeepIsSavedAndTheGameKeepsTheLights)
{
    const fs::path dir = TempFolder("editor_world_tree_commands");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    const std::vector<int> idsBefore = RecorderIds(WorldLogic(dir));
    const std::string script =
        "3 command 32837                      # View World-Tree\n"
        "4 tree 198 select World\\Haus_C\n"
        "4 key ESCAPE press\n"
        "5 dialog 331 wait\n"
        "5 control 198 32921                  # Calc ShadowMaps...\n"
        "6 clickcontrol 331 1080              # the texture size: 16\n"
        "7 key BACK press\n"
        "8 key BACK press\n"
        "9 char 16\n"
        "10 clickcontrol 331 1                # OK: the run\n"
        // The floor picked once the run's pictures are drawn, then its menu opened.
        "13 tree 198 select World\\Haus_C\\Stockwerk_2\n"
        "14 tree 198 rclick World\\Haus_C\\Stockwerk_2\n"
        "15 command 33013                     # Delete ShadowMaps\n"
        // The first garden path (west, by the pavement) turned a quarter: 157 pixels of drag.
        "16 tree 198 select World\\Strasse\\Gartenweg\n"
        "17 close 198\n"
        "18 move 320 240\n"
        "18 wheel -4                          # the view out, the path at its lower left\n"
        "20 snapshot along.bmp\n"
        "21 down middle 400 300\n"
        "22 move 410 300\n"
        "23 move 430 300\n"
        "24 move 500 300\n"
        "25 move 557 300\n"
        "26 up middle 557 300\n"
        "28 snapshot across.bmp\n"
        "29 command 32837                     # View World-Tree\n"
        "30 tree 198 rclick World\n"
        "31 command 32991                     # Remove Invalid Paths\n"
        // The first lamp's red typed brighter than white, from the view's menu on it.
        "32 tree 198 select World\\Strasse\\Laternen\\Light\n"
        "33 click right 450 300\n"
        "34 dialog 332 wait\n"
        "34 command 32923                     # Light Properties...\n"
        "35 clickcontrol 332 1088             # its red, 255\n"
        "36 key BACK press\n"
        "37 key BACK press\n"
        "38 key BACK press\n"
        "39 char 400\n"
        "40 clickcontrol 332 1                # OK\n"
        "43 tree 198 rclick World\n"
        "44 command 33020                     # Update Billboard-Colors\n"
        "46 tree 198 rclick World\n"
        "47 command 33019                     # Reset Object IDs\n"
        "49 command 32825                     # Save World\n"
        "50 command 32823                     # Start Game\n"
        "55 command 32771                     # Exit\n";
    const int rc = RunWorldEditor(dir, script, 59);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const std::string after = DumpAfterFirstLine(dir, "Varek.wld");

    // The turn shows: the path's patch at the lower left changes.
    EXPECT_GT(
        DifferingPixels(ReadBytes(dir / "along.bmp"), ReadBytes(dir / "across.bmp"), 120, 360, 200, 420), 80);
    // Turned across, the path leads neither to the pavement nor to the house's floor: both ways of
    // both paths go, and every other path stays.
    const size_t check = log.find("Checking for crossed-over paths...");
    ASSERT_NE(check, std::string::npos) << log;
    const size_t repair = log.find("Checking for invalid connections...", check);
    ASSERT_NE(repair, std::string::npos) << log;
    EXPECT_EQ(Occurrences(log.substr(check, repair - check), "Invalid path connection found (removed)"), 2u)
        << log.substr(check);
    const std::string path = DumpLine(after, "model #7 \"Gartenweg\"");
    EXPECT_EQ(path.find(" connections"), std::string::npos) << path;
    std::istringstream was(before), is(after);
    int pairs = 0;
    for (std::string a, b; std::getline(was, a) && std::getline(is, b);) {
        if (a.find(" at (") == std::string::npos ||
            a.find("Gartenweg\" at (-1.05, 0.014, -1.4)") != std::string::npos)
            continue;
        std::vector<unsigned> kept = NumbersAfter(a, " connections");
        std::erase(kept, 29u); // the turned path's number in the tree
        EXPECT_EQ(NumbersAfter(b, " connections"), kept) << a << "\n" << b;
        pairs += !kept.empty();
    }
    EXPECT_GT(pairs, 30);
    EXPECT_EQ(NumbersAfter(DumpLine(after, "model #22 \"Boden_Holz_L\""), " connections"),
              std::vector<unsigned>{50});

    // Shadow maps: the ground floor keeps its own, the floors from the one chosen on have none.
    const size_t house = after.find("group \"Haus_C\"");
    const size_t upper = after.find("group \"Stockwerk_2\"", house);
    const size_t next = after.find("\n  group ", house);
    ASSERT_NE(upper, std::string::npos) << after;
    EXPECT_GT(Occurrences(after.substr(house, upper - house), " shadow "), 3u)
        << after.substr(house, next - house);
    EXPECT_EQ(Occurrences(after.substr(upper, next - upper), " shadow "), 0u)
        << after.substr(house, next - house);

    // Colours: the lamps' glow (1.0, 0.85, 0.55) on the lanterns below them, the first lamp's red
    // typed above white full as well (not wrapped round to 0x90), the entrance light (1.0, 1.0,
    // 0.8) on the door beneath it; trees far from any light keep none.
    EXPECT_EQ(Occurrences(after, "\"Laterne\" at ("), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(DumpLine(after, "model #8 \"Laterne\"", i).find(" light colour FFD88C"), std::string::npos)
            << DumpLine(after, "model #8 \"Laterne\"", i);
    EXPECT_NE(DumpLine(after, "object #4 \"Door_Right\"").find(" light colour FFFFCC"), std::string::npos)
        << after;
    EXPECT_EQ(DumpLine(after, "model #9 \"Baum\"").find(" light colour"), std::string::npos) << after;
    EXPECT_EQ(before.find(" light colour"), std::string::npos) << "the sample's colours were never made";

    // Numbers: in tree order from the first on, where the sample's came in the order they were made.
    const std::vector<int> ids = RecorderIds(WorldLogic(dir));
    ASSERT_EQ(ids.size(), idsBefore.size());
    EXPECT_FALSE(std::is_sorted(idsBefore.begin(), idsBefore.end()));
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1], ids[i]) << "object " << i << " of the list";
    EXPECT_LE(ids.front(), 2);
    EXPECT_EQ(log.find("Illegal object-id"), std::string::npos) << log;

    // The game started from the editor sorts every light of the world for its lighting.
    const size_t lights = Occurrences(after, " light point at (") + Occurrences(after, " light spot at (");
    EXPECT_EQ(lights, 15u);
    EXPECT_NE(log.find("found " + std::to_string(lights) + " lights", repair), std::string::npos)
        << log.substr(repair);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// World Ground View (F5) as a designer edits the paths there: the west pavement double-clicked,
// Space steps through its paths one by one (only the stepped one stays highlighted), Return
// steps that path's blocks (twice: blocked from the road piece's side, whose end shows the
// arrow), the next path blocked from the pavement's side; the east pavement double-clicked and
// Delete takes all of its paths, both ways, once the question naming it is answered OK. The saved world holds
// the blocks and the paths left. Space and Return did nothing before: the pavement's model was asked for a
// ground map that only the path finder's nodes keep.
TEST(EditorWorldTreeCommandsRun, SpaceAndReturnInWorldGroundViewStepAndBlockThePavementsPaths)
{
    const fs::path dir = TempFolder("editor_world_ground_paths");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    const std::string script = "3 key F5 press                       # World Ground View\n"
                               "5 click left 120 300                 # the west pavement\n"
                               "6 dblclick left 120 300\n"
                               "8 snapshot all.bmp\n"
                               "9 key SPACE press\n"
                               "10 key SPACE press\n"
                               "11 key SPACE press\n"
                               "12 key SPACE press                   # its fourth path, to the road\n"
                               "14 snapshot one.bmp\n"
                               "15 key RETURN press\n"
                               "16 key RETURN press\n"
                               "18 snapshot blocked.bmp\n"
                               "19 key SPACE press\n"
                               "20 key RETURN press\n"
                               "21 click left 520 300                # the east pavement\n"
                               "22 dblclick left 520 300\n"
                               "24 answer ok                         # its paths go: the question\n"
                               "24 key DELETE press\n"
                               "26 command 32825                     # Save World\n"
                               "27 command 32771                     # Exit\n";
    const int rc = RunWorldEditor(dir, script, 30);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;

    // Selected, all of the pavement's paths are highlighted; stepped to one, that one only; its
    // block from the road's side draws an arrow at the road piece's end (about 320 355).
    const std::vector<uint8_t> all = ReadBytes(dir / "all.bmp"), one = ReadBytes(dir / "one.bmp"),
                               blocked = ReadBytes(dir / "blocked.bmp");
    const int allLines = HighlightPixels(all, 0, 0, 640, 480), oneLine = HighlightPixels(one, 0, 0, 640, 480);
    EXPECT_GT(oneLine, 60);
    EXPECT_LT(oneLine * 3, allLines);
    EXPECT_GT(HighlightPixels(one, 155, 265, 330, 365), oneLine * 9 / 10) << "the line to the road piece";
    EXPECT_GT(HighlightPixels(blocked, 280, 325, 350, 380), HighlightPixels(one, 280, 325, 350, 380) + 20);

    const std::string after = DumpAfterFirstLine(dir, "Varek.wld");
    // The west pavement (node 12): its path to road piece 6 is blocked on the road's side, its path to
    // road piece 7 on its own side.
    const std::string west = DumpLine(after, "model #4 \"Gehweg_West\"");
    EXPECT_EQ(NumbersAfter(west, " connections"),
              NumbersAfter(DumpLine(before, "model #4 \"Gehweg_West\""), " connections"));
    EXPECT_EQ(NumbersAfter(west, " blocked"), std::vector<unsigned>{7}) << west;
    // The dump shows the name's letters as the terminal reads them (UTF-8).
    const std::string road6 = DumpLine(after,
                                       "model #2 \"street_Stra\xC3\x9F"
                                       "e_Gerade1\"",
                                       3);
    const std::string road7 = DumpLine(after,
                                       "model #2 \"street_Stra\xC3\x9F"
                                       "e_Gerade1\"",
                                       4);
    EXPECT_EQ(NumbersAfter(road6, " blocked"), std::vector<unsigned>{12}) << road6;
    EXPECT_TRUE(NumbersAfter(road7, " blocked").empty()) << road7;
    // The east pavement (node 13) has no paths left, and no node leads to it any more.
    EXPECT_NE(log.find("Remove every path connection of 'Gehweg_Ost' (11 of its own, "), std::string::npos)
        << log;
    const std::string east = DumpLine(after, "model #5 \"Gehweg_Ost\"");
    ASSERT_FALSE(east.empty()) << after;
    EXPECT_EQ(east.find(" connections"), std::string::npos) << east;
    std::istringstream lines(after);
    int leading = 0;
    for (std::string line; std::getline(lines, line);)
        for (unsigned n : NumbersAfter(line, " connections"))
            leading += n == 13;
    EXPECT_EQ(leading, 0) << after;
    EXPECT_GT(Occurrences(before, " connections"), Occurrences(after, " connections"));
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}
