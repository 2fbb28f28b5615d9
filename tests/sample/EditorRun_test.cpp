// The editor build started on the sample installation, driven by an input script
// through its menu: "Save World As..." answered with a name, "View World-Tree",
// then "Exit". The saved world holds what the sample's did, and the tool windows,
// laid out apart on the first start, keep their placement and show values in the
// registry. Terrains and shadow maps made in the editor are saved and drawn by the
// tool and the game.
#include "tests/sample/SampleTestUtil.h"
#include "tests/support/ToolLeakSuppressions.h"

#include "LIBS/Image/imgImage.h"
#include "LIBS/System/CVector.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <tuple>

namespace {

using namespace sampletest;
// The two-argument form comes from the shared helpers, beside this file's own.
using sampletest::RunEditor;

// A tool window as the script's `windows` verb logged it.
struct LoggedWindow
{
    int x = 0, y = 0, w = 0, h = 0;
    bool shown = false;
    std::vector<std::string> cut; // names its tree showed cut
};

// Each `windows` report of the log: the windows by dialog resource id.
std::vector<std::map<int, LoggedWindow>> WindowReports(const std::string& log)
{
    std::vector<std::map<int, LoggedWindow>> reports;
    std::istringstream lines(log);
    int last = 0;
    for (std::string line; std::getline(lines, line);) {
        int id = 0;
        if (std::sscanf(line.c_str(), "Window %d", &id) != 1)
            continue;
        if (const size_t cuts = line.find(" cuts \""); cuts != std::string::npos) {
            if (!reports.empty() && id == last)
                reports.back()[id].cut.push_back(line.substr(cuts + 7, line.size() - cuts - 8));
            continue;
        }
        const size_t at = line.rfind("\" at ");
        LoggedWindow w;
        if (at == std::string::npos ||
            std::sscanf(line.c_str() + at, "\" at %d %d size %d x %d", &w.x, &w.y, &w.w, &w.h) != 4)
            continue;
        w.shown = line.size() >= 6 && line.compare(line.size() - 6, 6, " shown") == 0;
        if (reports.empty() || reports.back().count(id))
            reports.emplace_back();
        reports.back()[id] = w;
        last = id;
    }
    return reports;
}

bool Apart(const LoggedWindow& a, const LoggedWindow& b)
{
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

// The editor's very first start: the world saved under a new name, the tool windows
// laid out side by side in a window with room for them, the World Tree wide enough for
// the town's deep names. A tool window moved by its caption and resized by its corner
// comes back so on the next start, and a resized main window gets a 3-D view of its
// new size.
TEST(EditorRun, FirstStartSavesTheWorldAsLaysTheToolWindowsApartAndTheNextStartKeepsThem)
{
    const fs::path dir = TempFolder("editor_run");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::remove_all(dir / "config");
    // The new name typed into the file dialog.
    std::ofstream(dir / "script.txt")
        << TypedFileName(3, 1537, "command 32793   # Save World As...", "town.txt") +
               "8 command 32837                   # View World-Tree\n"
               "9 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
               "10 windows\n"
               "11 down left 100 30                # the World Tree's caption\n"
               "12 move 150 60\n"
               "13 move 200 90\n"
               "14 up left 200 90\n"
               "15 down left 356 450              # its lower right corner\n"
               "16 move 316 460\n"
               "17 move 276 470\n"
               "18 up left 276 470\n"
               "19 windows\n"
               "20 resize 800 600\n"
               "21 command 32771                  # Exit\n";
    int rc = RunEditor(dir);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // A name with another extension keeps it: the world's follows.
    ASSERT_TRUE(fs::exists(dir / "town.txt.wld"));
    EXPECT_FALSE(fs::exists(dir / "town.txt"));
    EXPECT_FALSE(fs::exists(dir / "town.wld"));
    EXPECT_EQ(DumpAfterFirstLine(dir, "town.txt.wld"), DumpAfterFirstLine(dir, "Varek.wld"));
    EXPECT_EQ(log.find("text not found"), std::string::npos) << log;
    const std::string reg = ReadText(dir / "config" / "varek" / "user.reg");
    EXPECT_NE(reg.find("\"WorldTreeDlg-X\"=dword:"), std::string::npos) << reg;
    EXPECT_NE(reg.find("\"ShowWorldTree\"=dword:00000001"), std::string::npos) << reg;
    EXPECT_NE(reg.find("\"ShowModelList\"=dword:00000000"), std::string::npos) << reg;

    std::vector<std::map<int, LoggedWindow>> reports = WindowReports(log);
    ASSERT_EQ(reports.size(), 2u) << log;
    const std::map<int, LoggedWindow>& first = reports[0];
    // The nine framed windows: model tree, world tree, model list, texture list, texture
    // manager, material manager, object properties, task list, dependency list. Those one view
    // shows together keep apart: the world views' trees and object tools, the Model View's
    // trees, lists and managers.
    const int framed[] = {183, 198, 190, 193, 202, 205, 340, 339, 343};
    const std::set<int> worldViews = {198, 190, 340, 339, 343}, modelView = {183, 190, 193, 202, 205};
    for (int a : framed) {
        ASSERT_TRUE(first.count(a)) << a << "\n" << log;
        const LoggedWindow& w = first.at(a);
        EXPECT_TRUE(w.x >= 0 && w.y >= 20 && w.x + w.w <= 1024 && w.y + w.h <= 768) << a;
        for (int b : framed)
            if (b < a && first.count(b) &&
                ((worldViews.count(a) && worldViews.count(b)) ||
                 (modelView.count(a) && modelView.count(b)))) {
                EXPECT_TRUE(Apart(w, first.at(b))) << a << " covers " << b;
            }
    }
    // The terrain properties open beside the world view's windows.
    ASSERT_TRUE(first.count(432));
    for (int b : {198, 190, 340, 339, 343})
        EXPECT_TRUE(Apart(first.at(432), first.at(b))) << "432 covers " << b;
    EXPECT_TRUE(first.at(198).shown);
    EXPECT_TRUE(first.at(198).cut.empty()) << first.at(198).cut.front();
    // Moved by 100, 60, then narrowed: now the deep names are cut.
    const LoggedWindow moved = reports[1].at(198);
    EXPECT_EQ(moved.x, first.at(198).x + 100);
    EXPECT_EQ(moved.y, first.at(198).y + 60);
    EXPECT_EQ(moved.w, first.at(198).w - 80);
    EXPECT_EQ(moved.h, first.at(198).h + 20);
    EXPECT_NE(std::find(moved.cut.begin(), moved.cut.end(), "Boden_Fliesen_L"), moved.cut.end()) << log;

    // The next start: the window where it was left, at the main window's last size,
    // which grows again; the view fills what it gained.
    std::ofstream(dir / "script.txt") << "2 windows\n"
                                         "3 resize 1000 740\n"
                                         "5 snapshot grown.bmp\n"
                                         "6 command 32771                   # Exit\n";
    rc = RunEditor(dir);
    log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    reports = WindowReports(log);
    ASSERT_EQ(reports.size(), 1u) << log;
    const LoggedWindow again = reports[0].at(198);
    EXPECT_EQ(std::vector<int>({again.x, again.y, again.w, again.h}),
              std::vector<int>({moved.x, moved.y, moved.w, moved.h}));
    EXPECT_TRUE(again.shown);
    const std::vector<uint8_t> grown = ReadBytes(dir / "grown.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(grown, 0, 0, &w, &h, &rgb));
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({1000, 740}));
    // Beyond the old 800 x 600: the town, not an empty stripe.
    EXPECT_GT(Mean(grown, 810, 100, 990, 730).distinct, 8);
    EXPECT_GT(Mean(grown, 300, 610, 700, 730).distinct, 8);
    const std::string stored = ReadText(dir / "config" / "varek" / "user.reg");
    EXPECT_NE(stored.find("\"EditorWnd-W\"=dword:000003e8"), std::string::npos) << stored;

    // The game started next opens at its own size, not at the editor's.
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << "2 windows\n";
    ASSERT_EQ(RunGameScript(dir, 3), 0) << ReadText(dir / "output.txt");
    log = ReadText(dir / "log.txt");
    const size_t game = log.find("Main window at ");
    int gx = 0, gy = 0, gw = 0, gh = 0;
    ASSERT_NE(game, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + game, "Main window at %d %d size %d x %d", &gx, &gy, &gw, &gh), 4);
    EXPECT_EQ(std::vector<int>({gw, gh}), std::vector<int>({640, 480})) << log;
    // And the editor again at its own.
    std::ofstream(dir / "script.txt") << "2 windows\n"
                                         "3 command 32771                   # Exit\n";
    ASSERT_EQ(RunEditor(dir, 5), 0) << ReadText(dir / "output.txt");
    log = ReadText(dir / "log.txt");
    const size_t editor = log.find("Main window at ");
    ASSERT_NE(editor, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + editor, "Main window at %d %d size %d x %d", &gx, &gy, &gw, &gh), 4);
    EXPECT_EQ(std::vector<int>({gw, gh}), std::vector<int>({1000, 740})) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The placed models and objects of a world dump's tree.
size_t PlacedCount(const std::string& dump)
{
    size_t count = 0;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const size_t word = line.find_first_not_of(' ');
        if (word != std::string::npos &&
            (line.compare(word, 6, "model ") == 0 || line.compare(word, 7, "object ") == 0))
            ++count;
    }
    return count;
}

TEST(EditorRun, SelectAllCopyAndAClickInTheViewPasteTheCopiesIntoTheSavedWorld)
{
    const fs::path dir = TempFolder("editor_paste");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const size_t before = PlacedCount(DumpAfterFirstLine(dir, "Varek.wld"));
    ASSERT_GT(before, 0u);
    std::ofstream(dir / "script.txt") << "3 key F4 press\n"
                                         "4 key CTRL down\n"
                                         "5 key A press      # Select All\n"
                                         "6 key C press      # Copy\n"
                                         "7 key CTRL up\n"
                                         "9 click left 320 300\n"
                                         "12 command 32825   # Save World\n"
                                         "13 click left 320 300   # pasted again, not saved\n"
                                         "14 answer no\n"
                                         "15 command 32771   # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // Exit asks before the unsaved paste is lost; No leaves the saved file as it was.
    EXPECT_EQ(Occurrences(
                  log, "The world has changes that are not saved. Save them before the editor closes? -> No"),
              1u)
        << log;
    EXPECT_NE(log.find("Scripted run ended after 15 frames"), std::string::npos) << log;
    EXPECT_EQ(PlacedCount(DumpAfterFirstLine(dir, "Varek.wld")), 2 * before);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The number of texture pages `varek-tool texpage dump` reports.
int PageCount(const fs::path& dir, const char* file)
{
    const fs::path out = dir / (std::string(file) + ".pages");
    RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' texpage dump " + file + " >" + Quote(out) +
               " 2>&1");
    const std::string text = ReadText(out);
    const size_t at = text.rfind(" texture-page(s)");
    if (at == std::string::npos)
        return -1;
    const size_t start = text.rfind('\n', at);
    return std::atoi(text.c_str() + (start == std::string::npos ? 0 : start + 1));
}

// The World Tree and the Model List driven as a person drives them: a new group
// in a house takes a chair dropped on it (and another house's chair dragged there while that
// house's table is selected: the dragged line goes, the table stays), the safe dragged onto the
// next floor takes its jewellery along inside it, and a house dropped with Shift onto its own
// table stays where it was and in the tree. A model is copied, the Texture Manager makes a
// texture page, and the world saved.
TEST(EditorRun, OrganisesTheWorldInItsToolWindowsAndSavesIt)
{
    const fs::path dir = TempFolder("editor_windows_run");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int pages = PageCount(dir, "Varek.wld");
    ASSERT_GE(pages, 0);
    // The copied model comes after the models the sample has: the number of the last one listed.
    const std::string original = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t lastModel = original.rfind("\n  #", original.find("\nObject definitions:"));
    ASSERT_NE(lastModel, std::string::npos) << original;
    const int models = std::atoi(original.c_str() + lastModel + 4);
    ASSERT_GT(models, 0) << original;
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_B     # the houses of the town are shown\n"
           "4 tree 198 select World\\Haus_C\n"
           "4 key ESCAPE press                   # the house is not drawn as selected\n"
           "4 tree 198 select World\\Haus_D\n"
           "4 tree 198 select World\\Strasse\n"
           "5 tree 198 rclick World\\Haus_A\n"
           "6 dialog 370 wait                    # the new group's name is typed\n"
           "6 command 32894                      # New Group...\n"
           "7 clickcontrol 370 1174              # into the name field\n"
           "8 char Test\n"
           "9 clickcontrol 370 1                 # OK\n"
           "12 tree 198 select World\\Haus_A\\Test  # the new, empty group chosen\n"
           "12 command 32818                     # Delete: nothing goes, a word says why\n"
           "12 tree 198 select World\\Haus_A\\Stockwerk_1\\innen\\Stuhl\n"
           "13 tree 198 drag World\\Haus_A\\Stockwerk_1\\innen\\Stuhl -> World\\Haus_A\\Test\n"
           "14 tree 198 select World\\Haus_B\\Stockwerk_1\\innen\\Tisch\n"
           "15 tree 198 drag World\\Haus_B\\Stockwerk_1\\innen\\Stuhl -> World\\Haus_A\\Test\n"
           "17 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
           "18 tree 198 drag World\\Haus_C\\Stockwerk_1\\innen\\Tresor -> World\\Haus_C\\Stockwerk_2\\innen\n"
           "20 key SHIFT down                    # a house dropped onto its own table\n"
           "21 tree 198 drag World\\Haus_D -> World\\Haus_D\\Stockwerk_1\\innen\\Tisch\n"
           "22 key SHIFT up\n"
           "23 tree 198 select World\\Haus_D\\Stockwerk_1\\innen\n"
           "25 command 32784                     # View Model-List\n"
           "26 tree 190 rclick Models\\Furniture\\Stuhl\n"
           "27 command 32875                     # Copy Model\n"
           "27 tree 190 rclick Objects\n"
           "27 dialog 369 wait                   # the new object folder's name is typed\n"
           "27 command 32988                     # New Folder...\n"
           "28 clickcontrol 369 1173\n"
           "29 char Moebel\n"
           "30 key RETURN press                  # the name given: the dialog ends as with OK\n"
           "34 tree 190 rclick Objects\\Moebel\n"
           "34 tree 190 rclick Models\\Furniture\\Tisch\n"
           "34 command 33009                     # Make Object From Model\n"
           "34 tree 190 rclick Objects\\Moebel\\Tisch\n"
           "34 command 32902                     # Delete Object\n"
           "34 tree 190 rclick Models\\Furniture\\Stuhl\n"
           "34 command 33009                     # Make Object From Model\n"
           "35 command 32809                     # Model View\n"
           "35 command 32838                     # View Texture-Manager\n"
           "35 control 202 32843                 # New Texture-Page\n"
           "36 command 32825                     # Save World\n"
           "38 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 41);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("no tree item"), std::string::npos) << log;
    EXPECT_EQ(log.find("is not shown"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;
    // Delete on the empty group said why nothing went; the group stayed (it holds the chairs).
    EXPECT_NE(log.find("MessageBox [Varek] Nothing was deleted: the group \"Test\" holds no shown object."),
              std::string::npos)
        << log;
    // The Texture Manager's new page was saved with the world.
    EXPECT_EQ(PageCount(dir, "Varek.wld"), pages + 1);
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(
        dump.find("#" + std::to_string(models + 1) + " \"Stuhl [Copy 2]\" folder \"\\Models\\Furniture\""),
        std::string::npos)
        << dump;
    // The chair made an object in the new folder picked last; the table's object was
    // deleted again without a question, as nothing used it.
    EXPECT_NE(dump.find("\"Stuhl\" states DUMMY(model #31) folder \"\\Objects\\Moebel\"\n"),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("\"Tisch\" states"), std::string::npos) << dump;
    EXPECT_EQ(log.find("Object is still in use"), std::string::npos) << log;
    const size_t house = dump.find("\n  group \"Haus_A\"");
    ASSERT_NE(house, std::string::npos) << dump;
    // The new group comes first in the house and holds the chair.
    EXPECT_EQ(dump.find("\n    group \"Test\"", house), dump.find('\n', house + 1)) << dump;
    const size_t test = dump.find("\n    group \"Test\"", house);
    ASSERT_NE(test, std::string::npos) << dump;
    const size_t afterTest = dump.find('\n', test + 1);
    EXPECT_EQ(dump.find("\n      model #31 \"Stuhl\"", afterTest), afterTest) << dump;
    const size_t inside = dump.find("group \"innen\"", afterTest);
    const size_t nextHouse = dump.find("\n  group \"Haus_B\"");
    // The first floor's inside group has no chair left.
    EXPECT_EQ(dump.substr(inside, dump.find("group \"Stockwerk_2\"", inside) - inside).find("Stuhl"),
              std::string::npos);
    EXPECT_LT(inside, nextHouse);
    // Both chairs in the new group; the second house keeps its table, not its chair.
    const std::string testGroup = DumpBlock(dump.substr(house), "    group \"Test\"");
    EXPECT_NE(testGroup.find("\n      model #31 \"Stuhl\" at (-2.31, 0.13, -1.1)"), std::string::npos)
        << dump;
    EXPECT_NE(testGroup.find("\n      model #31 \"Stuhl\" at (1.95, 0.13, -1.4)"), std::string::npos) << dump;
    EXPECT_EQ(testGroup.find("Tisch"), std::string::npos) << dump;
    const std::string secondHouse = DumpBlock(dump, "  group \"Haus_B\"");
    EXPECT_NE(secondHouse.find("\n        model #30 \"Tisch\" at (1.95, 0.105, -1.6)"), std::string::npos)
        << dump;
    EXPECT_EQ(secondHouse.find("\"Stuhl\" at (1.95, 0.13, -1.4)"), std::string::npos) << dump;
    // The safe on the next floor with the jewellery inside it; nothing of it left below.
    const std::string target = DumpBlock(dump, "  group \"Haus_C\"");
    const std::string upstairs = DumpBlock(target, "    group \"Stockwerk_2\"");
    EXPECT_NE(DumpBlock(upstairs, "        object #10 \"Tresor\"").find("\n          object #11 \"Schmuck\""),
              std::string::npos)
        << target;
    EXPECT_EQ(DumpBlock(target, "    group \"Stockwerk_1\"").find("Schmuck"), std::string::npos) << target;
    // The house Shift-dropped onto its table: refused, in the tree (no line above missed an
    // item) as in the world.
    EXPECT_NE(DumpBlock(dump, "  group \"Haus_D\"").find("\"Tisch\" at (2.15, 0.105, 1.1)"),
              std::string::npos)
        << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The editor with an input script on the sample in `dir`, ending after `frames` frames.
int RunEditor(const fs::path& dir, const std::string& script, int frames, const std::string& env = "")
{
    std::ofstream(dir / "script.txt") << script;
    return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                      " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                      " VAREK_EXIT_AFTER_FRAMES=" +
                      std::to_string(frames) + " VAREK_INPUT_SCRIPT=script.txt " + env +
                      " ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
}

// The page rectangle of entry `entry` of page `page` (1 for the first) as `varek-tool
// texpage dump` reports it ("left top right bottom"; empty when there is none).
std::string PageEntryRect(const fs::path& dir, const char* file, int page, int entry)
{
    const fs::path out = dir / (std::string(file) + ".entries");
    RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' texpage dump " + file + " >" + Quote(out) +
               " 2>&1");
    const std::string text = ReadText(out);
    size_t at = text.find("PAGE " + std::to_string(page) + ":");
    if (at == std::string::npos)
        return {};
    at = text.find("\n  " + std::to_string(entry) + ": ", at);
    const size_t next = text.find("\nPAGE ", text.find('\n', at == std::string::npos ? 0 : at + 1));
    if (at == std::string::npos || (next != std::string::npos && at > next))
        return {};
    int l = 0, t = 0, r = 0, b = 0;
    const size_t open = text.find(" page (", at);
    if (open == std::string::npos ||
        std::sscanf(text.c_str() + open, " page (%d, %d, %d, %d)", &l, &t, &r, &b) != 4)
        return {};
    return std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " + std::to_string(b);
}

// The Texture Manager's page view driven by the mouse: opened, it shows the first page;
// the scroll bar steps to the last page, whose one texture is dragged out past the
// window's edge (the window keeps the mouse, the page stops the entry at its edge) and let
// go there, then dragged back in from its middle; the current entry shows its eight
// handles; the right button opens the edit mode's menu. In Resize Mode the drag of its right
// edge's handle crops the texture; the saved world keeps place, size and the cropped area.
TEST(EditorRun, TheTextureManagerMovesAPageEntryByDraggingItAndOpensItsMenuOnTheRightButton)
{
    const fs::path dir = TempFolder("editor_texture_drag");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_EQ(PageEntryRect(dir, "Varek.wld", 4, 0), "0 0 128 128");
    // The window stands at 260, 150; the page's top-left pixel is at 260, 188 (below the
    // caption and the window's menu bar), so page pixel (x, y) is at (260 + x, 188 + y).
    const std::string script = "2 command 32809                 # Model View\n"
                               "3 command 32838                 # View Texture-Manager\n"
                               "3 windows\n"
                               "4 snapshot opened.bmp\n"
                               "5 click left 556 452            # the scroll bar's end: the last page\n"
                               "7 down left 300 230             # page 40 42, on the texture\n"
                               "8 move 320 240                  # the first two moves do nothing\n"
                               "9 move 330 250\n"
                               "10 move 600 300                 # out of the window\n"
                               "11 up left 600 300\n"
                               "12 down left 500 300            # page 240 112, the moved entry's middle\n"
                               "13 move 490 290\n"
                               "14 move 480 280\n"
                               "15 move 460 280                 # by -40, -20\n"
                               "16 up left 460 280\n"
                               "17 snapshot dragged.bmp\n"
                               "18 click right 300 420          # below the entry\n"
                               "19 menu\n"
                               "20 key ESCAPE press\n"
                               "21 control 202 35002            # Resize Mode\n"
                               "22 down left 473 302            # page 213 114, the right edge's handle\n"
                               "23 move 460 302\n"
                               "24 move 440 302\n"
                               "25 move 409 302                 # by -64\n"
                               "26 up left 409 302\n"
                               "28 snapshot cropped.bmp\n"
                               "29 command 32825                # Save World\n";
    const int rc = RunEditor(dir, script, 31);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    ASSERT_NE(log.find("Window 202 \"Texture Manager\" at 260 150 size 300 x 330 shown"), std::string::npos)
        << "the script's points assume this place\n"
        << log;
    // Out to the right edge (128 .. 256) and down by 70, then back by 40 and up by 20; its
    // right edge then drawn in by 64 in Resize Mode, which crops the texture to its left half.
    EXPECT_EQ(PageEntryRect(dir, "Varek.wld", 4, 0), "88 50 152 178");
    EXPECT_NE(ReadText(dir / "Varek.wld.entries").find("page (88, 50, 152, 178) texture (0, 0, 128, 256)"),
              std::string::npos)
        << ReadText(dir / "Varek.wld.entries");
    EXPECT_NE(log.find("Menu: 32854 \"Double\""), std::string::npos) << log;
    EXPECT_NE(log.find("Menu at 300 420\n"), std::string::npos) << "the menu opens at the click\n" << log;

    auto pagePixel = [](const std::vector<uint8_t>& bmp, int x, int y) {
        int w = 0, h = 0;
        uint32_t rgb = 0x123456;
        BmpPixel(bmp, 260 + x, 188 + y, &w, &h, &rgb);
        return rgb;
    };
    // Opened, the view shows the first page at once: its brick texture, red, at the top left.
    const std::vector<uint8_t> opened = ReadBytes(dir / "opened.bmp");
    int red = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t c = pagePixel(opened, x, y);
            red += int(c >> 16) > int((c >> 8) & 0xFF) + 40;
        }
    EXPECT_GT(red, 128 * 128 / 2);
    // The entry's old place is empty, its new one filled, and its eight 6 x 6 handles white.
    const std::vector<uint8_t> dragged = ReadBytes(dir / "dragged.bmp");
    EXPECT_EQ(pagePixel(dragged, 40, 20), 0u);
    EXPECT_NE(pagePixel(dragged, 120, 100), 0u);
    const int lefts[] = {88, 150, 211, 211, 211, 150, 88, 88};
    const int tops[] = {50, 50, 50, 112, 173, 173, 173, 112};
    for (int handle = 0; handle < 8; ++handle) {
        int white = 0;
        for (int y = tops[handle]; y < tops[handle] + 6; ++y)
            for (int x = lefts[handle]; x < lefts[handle] + 6; ++x)
                white += pagePixel(dragged, x, y) == 0xFFFFFFu;
        EXPECT_EQ(white, 36) << "handle " << handle + 1;
    }
    // Cropped, the kerb keeps its scale: its dark seam only at the entry's left edge, where a
    // squeezed kerb would show its middle seam at half the width; nothing right of the new edge.
    const std::vector<uint8_t> cropped = ReadBytes(dir / "cropped.bmp");
    const auto grey = [&](int x) {
        int sum = 0;
        for (int y = 60; y < 110; ++y) // between the handles
            sum += int(pagePixel(cropped, x, y) >> 16);
        return sum / 50;
    };
    EXPECT_LT(grey(89), grey(100) - 25) << "the left seam, inside the dotted frame";
    EXPECT_NEAR(grey(120), grey(100), 12) << "no seam in the middle";
    EXPECT_EQ(pagePixel(cropped, 170, 120), 0u);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The Texture Manager's page commands as a designer gives them, on the last page (the kerb
// alone at its top left): the entry's size typed into "Size...", then "Double" and "Halve
// Vertical" from its menu; the page made 128 x 128 in "Resize Texture-Page"; a texture of
// "Show Textures" added to the page after asking which pages use it, removed from its menu and
// added again; the first page moved to
// the end and no page deleted as unused, from the window's Edit menu (adding greyed there). The view shows
// the added texture where the page took it, and the saved world keeps every change.
TEST(EditorRun, TheTextureManagersPageCommandsResizeAddAndMoveAndTheSavedWorldKeepsThem)
{
    const fs::path dir = TempFolder("editor_texture_pages");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // Page pixel (x, y) is at (260 + x, 188 + y), as in the drag run.
    const std::string script = "2 command 32809                 # Model View\n"
                               "3 command 32838                 # View Texture-Manager\n"
                               "5 click left 556 452            # the scroll bar's end: the last page\n"
                               "7 click right 300 230           # on the kerb: its menu\n"
                               "9 dialog 204 wait\n"
                               "9 command 32853                 # Size...\n"
                               "11 clickcontrol 204 1035        # Width: 128\n"
                               "12 key BACK press\n"
                               "13 key BACK press\n"
                               "14 key BACK press\n"
                               "15 char 64\n"
                               "16 clickcontrol 204 1036        # Height: 128\n"
                               "17 key BACK press\n"
                               "18 key BACK press\n"
                               "19 key BACK press\n"
                               "20 char 32\n"
                               "21 clickcontrol 204 1           # OK\n"
                               "23 snapshot sized.bmp\n"
                               "24 click right 280 200          # on the entry, 64 x 32 now\n"
                               "26 command 32854                # Double\n"
                               "28 click right 280 200\n"
                               "30 command 32851                # Halve Vertical\n"
                               "31 click right 280 200\n"
                               "33 command 32857                # Full Size: the whole texture in it\n"
                               "35 dialog 207 wait\n"
                               "35 control 202 32891            # Resize Texture-Page\n"
                               "37 clickcontrol 207 1073        # 128 x 128\n"
                               "39 clickcontrol 207 1           # OK\n"
                               "42 control 202 32839            # Show Textures: the first, the brick\n"
                               "43 control 202 32981            # Which Texture-Pages Uses This Texture\n"
                               "44 control 202 32845            # Add Texture To Page\n"
                               "45 snapshot added.bmp\n"
                               "46 click right 276 236          # on the brick: its menu\n"
                               "48 command 32846                # Remove Texture From Page\n"
                               "50 snapshot removed.bmp\n"
                               "51 control 202 32839            # Show Textures\n"
                               "52 control 202 32845            # Add Texture To Page: the brick again\n"
                               "53 control 202 32840            # Show Texture-Pages\n"
                               "54 click left 264 452           # the scroll bar's start: the first page\n"
                               "56 click left 286 179           # the window's Edit menu\n"
                               "58 snapshot menu.bmp\n"
                               "58 click left 356 254           # Move Texture-Page To End\n"
                               "60 click left 286 179\n"
                               "62 click left 365 385           # Delete Unused Texture-Pages: none\n"
                               "64 command 32825                # Save World\n";
    const int rc = RunEditor(dir, script, 66);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    // The only messages: where the brick is used (the first page), and that every page is in use.
    EXPECT_EQ(Occurrences(log, "MessageBox"), 2u) << log;
    EXPECT_NE(log.find("This texture has been used in the following texture-pages:\n1 -> OK"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("0 unused texture-pages have been deleted -> OK"), std::string::npos) << log;
    // The kerb's page: 128 x 128, the kerb 64 x 32 typed, doubled, halved in height; the brick
    // added at a quarter of its size where the page had room. It went one place up, as the
    // first page went to the end.
    struct Entry
    {
        int page, entry;
        const char* rect;
    };
    for (const Entry& e : {Entry{3, 0, "0 0 128 32"}, Entry{3, 1, "0 32 32 64"}, Entry{4, 0, "0 0 128 128"},
                           Entry{4, 3, "128 128 256 256"}, Entry{1, 0, "0 0 128 128"}}) {
        SCOPED_TRACE("page " + std::to_string(e.page) + " entry " + std::to_string(e.entry));
        EXPECT_EQ(PageEntryRect(dir, "Varek.wld", e.page, e.entry), e.rect);
    }
    const std::string pages = ReadText(dir / "Varek.wld.entries");
    EXPECT_NE(pages.find("PAGE 3: 128x128, kept word 0, 2 entries"), std::string::npos) << pages;
    EXPECT_NE(pages.find("  1: 'textures\\brick.bmp' page (0, 32, 32, 64)"), std::string::npos) << pages;
    EXPECT_NE(pages.find("PAGE 4: 256x256, kept word 0, 4 entries"), std::string::npos) << pages;
    EXPECT_NE(pages.find("  0: 'textures\\brick.bmp' page (0, 0, 128, 128)"), std::string::npos) << pages;
    EXPECT_NE(
        pages.find("PAGE 1: 256x256, kept word 0, 4 entries, stored pixels 5-5-5\n  0: 'textures\\rooftiles"),
        std::string::npos)
        << pages;
    // What the view shows: the typed size, the kerb's grey in 64 x 32 and nothing below it;
    // after the add, the kerb 128 x 32 and the brick's red in its small square.
    const auto region = [](const fs::path& bmp, int x0, int y0, int x1, int y1) {
        return Mean(ReadBytes(bmp), 260 + x0, 188 + y0, 260 + x1, 188 + y1);
    };
    const SRegion kerb = region(dir / "sized.bmp", 8, 8, 56, 26);
    EXPECT_GT(kerb.r, 80);
    EXPECT_NEAR(kerb.r, kerb.b, 30);
    EXPECT_LT(region(dir / "sized.bmp", 72, 8, 120, 26).r, 5) << "right of the 64 x 32 entry";
    EXPECT_LT(region(dir / "sized.bmp", 8, 40, 120, 120).r, 5) << "below the entry";
    EXPECT_GT(region(dir / "added.bmp", 72, 8, 120, 26).r, 80) << "the kerb doubled";
    const SRegion brick = region(dir / "added.bmp", 8, 40, 24, 56);
    EXPECT_GT(brick.r, brick.g + 30);
    EXPECT_LT(region(dir / "removed.bmp", 8, 40, 24, 56).r, 5) << "the brick removed";
    EXPECT_GT(region(dir / "removed.bmp", 72, 8, 120, 26).r, 80) << "the kerb kept";
    EXPECT_LT(region(dir / "added.bmp", 40, 40, 120, 120).r, 5);
    // The window's Edit menu on a page: "Add Texture To Page" greyed, its page commands not.
    const std::vector<uint8_t> menu = ReadBytes(dir / "menu.bmp");
    const SRegion move = Mean(menu, 270, 248, 440, 260), add = Mean(menu, 270, 269, 405, 281);
    EXPECT_GT(move.r + move.g + move.b, add.r + add.g + add.b + 30);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The game on the world of `dir`; its picture of frame 13 becomes `shot`.
int RunGame(const fs::path& dir, const std::string& shot)
{
    std::error_code ec;
    if (!fs::exists(dir / "Varek")) {
        JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec);
    }
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=14 VAREK_FIXED_STEP=1"
                              " VAREK_SNAPSHOTS=13 ./Varek -window -logging > game.txt 2>&1");
    fs::rename(dir / "snapshot00013.bmp", dir / shot, ec);
    return ec ? -1 : rc;
}

// `varek-tool world view` of the world of `dir` into `shot`.
int ToolView(const fs::path& dir, const std::string& shot)
{
    return RunCommand("cd " + Quote(dir) + " && LSAN_OPTIONS=suppressions=" + ToolLeakSuppressions() + " '" +
                      VAREK_TOOL_PATH + "' world view Varek.wld --snapshot " + shot + " > view.txt 2>&1");
}

// The two family colours of the test terrain, lit or not: yellow in the valley, cyan on the slopes.
// Red and green stay even in the yellow, which sets it apart from the game's golden name labels.
bool TerrainColour(int r, int g, int b)
{
    return (r > b + 80 && g > b + 80 && std::abs(r - g) < 12) ||
           (g > r + 80 && b > r + 80 && std::abs(g - b) < 40);
}

// A heightmap "map.tif" (a bowl: flat under the town, rising to the edges), a rule file
// "rules.txt" and two small family textures under "tex", for a terrain made in `dir`. The rule
// file names its texture folders by their full paths, or `movable` relative to the level's folder.
void WriteTerrainInputs(const fs::path& dir, bool movable = false)
{
    fs::create_directories(dir / "tex");
    fs::create_directories(dir / "gen");
    ASSERT_TRUE(SavePicture(dir / "map.tif", 16, 16, [](int x, int y) {
        const double d = std::hypot(x - 7.5, y - 7.5);
        const uint32_t v = uint32_t(std::clamp((d - 2.5) * 60.0, 0.0, 255.0));
        return v << 16 | v << 8 | v;
    }));
    // Checkered, so that a look at the pictures shows texture rather than colour.
    ASSERT_TRUE(SavePicture(dir / "tex" / "LOW_V0.tif", 8, 8,
                            [](int x, int y) { return (x / 2 + y / 2) % 2 ? 0xE6E614u : 0xA0A00Au; }));
    ASSERT_TRUE(SavePicture(dir / "tex" / "HIGH_V0.tif", 8, 8,
                            [](int x, int y) { return (x / 2 + y / 2) % 2 ? 0x14E6E6u : 0x0AA0A0u; }));
    std::ofstream(dir / "rules.txt") << "texturepath_standard " << (movable ? "tex" : (dir / "tex").string())
                                     << "\n"
                                     << "texturepath_generated " << (movable ? "gen" : (dir / "gen").string())
                                     << "\n"
                                     << "family 0 low\nfamily 1 high\n"
                                        "rule valley\nfamily 0\ntexture V0 1\nruleend\n"
                                        "rule slope\nfamily 1\nheightstart 0.3\ntexture V0 1\nruleend\n";
}

// The script lines that make the terrain "Hill" under the world's root (its name typed) and
// give it the heightmap MAP and the rule file RULES, their names typed into the file dialogs
// that Terrain Properties' Browse buttons open, frames 3 to 25. Terrain Properties has the
// keys afterwards.
std::string NewTerrainScript(const std::string& map, const std::string& rules)
{
    return NewTerrainNamedHill() + "11 tree 198 dblclick World\\Hill\\Hill\n" +
           TypedFileName(13, 1536, "clickcontrol 432 1324   # Browse... the heightmap", map, 3) +
           TypedFileName(20, 1536, "clickcontrol 432 1325   # Browse... the rule file", rules, 3);
}

// "New Terrain..." in the World Tree, its double click, a heightmap and a rule file
// given to Terrain Properties, Recalc and "Save World": the editor, the tool's view
// and the game draw the textured terrain of the saved world, also once the level's folder
// has moved elsewhere. A family the rule file names in the code page gives the blended
// transitions files named in UTF-8.
TEST(EditorRun, ANewTerrainGetsItsHeightmapAndRulesAndTheSavedWorldDrawsItInToolAndGame)
{
    const fs::path dir = TempFolder("editor_terrain");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_EQ(ToolView(dir, "before.bmp"), 0) << ReadText(dir / "view.txt");
    const int before = CountFilePixels(dir / "before.bmp", TerrainColour);

    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir, true));
    fs::create_directories(dir / "Kopie");
    // The valley's family named in the code page, as an older editor saved the rule file; the
    // system names its texture's file in UTF-8.
    fs::rename(dir / "tex" / "LOW_V0.tif", dir / "tex" / "W\xC3\xA4LDER_V0.tif");
    std::string ruleText = ReadText(dir / "rules.txt");
    ASSERT_NE(ruleText.find("family 0 low"), std::string::npos);
    ruleText.replace(ruleText.find("family 0 low"), 12, "family 0 w\xE4lder");
    std::ofstream(dir / "rules.txt", std::ios::binary) << ruleText;
    const std::string map = (dir / "map.tif").string(), rules = (dir / "rules.txt").string();
    const int rc = RunEditor(dir,
                             NewTerrainScript(map, rules) +
                                 // Right after the file dialog: Esc ends Terrain Properties, and
                                 // the next one reaches the view (no selection drawn over it).
                                 "27 key ESCAPE press\n"
                                 "27 control 432 1327                  # Recalc\n"
                                 "28 key ESCAPE press\n"
                                 "29 windows\n"
                                 // Its width typed again and given with Return, which takes it as
                                 // OK does: the terrain is built 40 wide and the window hides.
                                 "31 tree 198 select World\\Hill\\Hill\n"
                                 "32 tree 198 dblclick World\\Hill\\Hill\n"
                                 "34 clickcontrol 432 1035             # Width: 30\n"
                                 "35 key BACK press\n"
                                 "36 key BACK press\n"
                                 "37 char 40\n"
                                 "38 key RETURN press\n"
                                 "40 windows\n"
                                 "41 command 32825                     # Save World\n" +
                                 // A copy saved into a sibling folder, heightmap and rules staying
                                 // where they are.
                                 TypedFileName(42, 1537, "command 32793   # Save World As...",
                                               (dir / "Kopie" / "Varek.wld").string()) +
                                 "47 command 32771                     # Exit\n",
                             54, "VAREK_SNAPSHOTS=3,30");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("no tree item"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Window 432 \"Terrain Properties\" at 260 20 size 300 x 430 hidden"), 2u)
        << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("terrain \"Hill\""), std::string::npos) << dump;
    // The width typed is the saved terrain's (Return dropped it: 30).
    const size_t hill = dump.find("terrain \"Hill\" at (");
    ASSERT_NE(hill, std::string::npos) << dump;
    EXPECT_NE(dump.substr(hill, dump.find('\n', hill) - hill).find(") size 40 x 30"), std::string::npos)
        << dump;
    // The dump is the dump alone, whether the terminal shows standard error between its lines or
    // not: the image loader's notes of the heightmap and the textures it reads are not shown.
    {
        const int toolRc = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                      "' world dump Varek.wld > dump.out 2> dump.err");
        const std::string out = ReadText(dir / "dump.out"), err = ReadText(dir / "dump.err");
        EXPECT_EQ(toolRc, 0) << out << err;
        EXPECT_NE(out.find("terrain \"Hill\""), std::string::npos) << out;
        for (const std::string& text : {out, err}) {
            EXPECT_EQ(text.find("[N] @"), std::string::npos) << text;
            EXPECT_EQ(text.find("image loaded("), std::string::npos) << text;
        }
    }
    // Where the families meet, transition textures were made, their files named as the system
    // names files, in UTF-8 (before, "W\xE4LDER_HIGH_..." with the code page's byte).
    int transitions = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir / "gen", ec)) {
        const std::string name = entry.path().filename().string();
        transitions +=
            name.find("W\xC3\xA4LDER") != std::string::npos && name.find("HIGH") != std::string::npos;
        EXPECT_EQ(name.find("W\xE4L"), std::string::npos) << "a file named in the code page";
    }
    EXPECT_GT(transitions, 0);

    // Before the recalculation the terrain has no mesh; afterwards the editor draws it.
    // Beside the World Tree, whose folder icons share the terrain's yellow.
    EXPECT_LT(CountFilePixels(dir / "snapshot00003.bmp", TerrainColour, 160), 50);
    EXPECT_GT(CountFilePixels(dir / "snapshot00030.bmp", TerrainColour, 160), 1000);
    // The view took the second Esc: nothing is selected, so no row of the World Tree has the
    // grey back of a selected object's row (left of the tree's scroll bar, whose grey is the same).
    const std::vector<uint8_t> after = ReadBytes(dir / "snapshot00030.bmp");
    int selectedBack = 0;
    for (int y = 40; y < 240; ++y)
        for (int x = 20; x < 235; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            selectedBack += BmpPixel(after, x, y, &w, &h, &rgb) && rgb == 0xD4D0C8;
        }
    EXPECT_EQ(selectedBack, 0);
    ASSERT_EQ(ToolView(dir, "after.bmp"), 0) << ReadText(dir / "view.txt");
    EXPECT_GT(CountFilePixels(dir / "after.bmp", TerrainColour), before + 1000);
    // The copy opened from its folder still finds the heightmap and the rules it names.
    {
        std::ofstream(dir / "script.txt") << "7 command 32771                     # Exit\n";
        const int copyRc =
            RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                       " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                       " VAREK_EXIT_AFTER_FRAMES=10 VAREK_SNAPSHOTS=6 VAREK_INPUT_SCRIPT=script.txt"
                       " ./VarekEdit -window -logging Kopie/Varek.wld > output.txt 2>&1");
        const std::string copyLog = ReadText(dir / "output.txt") + ReadText(dir / "log.txt");
        ASSERT_EQ(copyRc, 0) << copyLog;
        EXPECT_EQ(copyLog.find("could not be"), std::string::npos) << copyLog;
        EXPECT_GT(CountFilePixels(dir / "snapshot00006.bmp", TerrainColour, 160), 1000);
    }
    // The game writes nothing when it loads a world: what the editor did not leave it blends
    // for the run only.
    for (const auto& entry : fs::directory_iterator(dir / "gen", ec))
        fs::remove(entry.path(), ec);
    ASSERT_EQ(RunGame(dir, "game.bmp"), 0) << ReadText(dir / "game.txt");
    EXPECT_GT(CountFilePixels(dir / "game.bmp", TerrainColour), 1000);
    EXPECT_TRUE(fs::is_empty(dir / "gen"));
    // The level's folder moved elsewhere: the files that Browse chose inside it go with it.
    const fs::path moved = TempFolder("editor_terrain_moved");
    fs::remove_all(moved, ec);
    fs::rename(dir, moved, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(RunGame(moved, "game.bmp"), 0) << ReadText(moved / "game.txt");
    EXPECT_EQ(ReadText(moved / "log.txt").find("refused"), std::string::npos) << ReadText(moved / "log.txt");
    EXPECT_GT(CountFilePixels(moved / "game.bmp", TerrainColour), 1000);

    // The same world as a damaged or foreign file leaves it: a width that is no number and a
    // TexResX of 2. The load names the terrain, the fields and the values taken in its box, and
    // Recalc builds the terrain without a value typed again (before, it refused until retyped).
    {
        std::vector<uint8_t> bytes = ReadBytes(moved / "Varek.wld");
        const float saved[7] = {40.0f, 30.0f, 30.0f, 30.0f, 1.0f, 1.0f, 10.0f};
        const uint8_t* pattern = reinterpret_cast<const uint8_t*>(saved);
        const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + sizeof saved);
        ASSERT_NE(at, bytes.end()) << "the terrain record's values";
        const float odd[2] = {std::numeric_limits<float>::quiet_NaN(), 2.0f};
        std::memcpy(&*at, &odd[0], 4);
        std::memcpy(&*at + 16, &odd[1], 4);
        std::ofstream(moved / "odd.wld", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream(moved / "script.txt") << "3 tree 198 select World\\Hill\\Hill\n"
                                               "4 tree 198 dblclick World\\Hill\\Hill\n"
                                               "6 control 432 1327                  # Recalc\n"
                                               "8 key ESCAPE press\n"
                                               "9 key ESCAPE press\n"
                                               "13 command 32771                    # Exit\n";
        const int oddRc =
            RunCommand("cd " + Quote(moved) + " && env XDG_CONFIG_HOME=" + Quote(moved / "config") +
                       " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                       " VAREK_EXIT_AFTER_FRAMES=16"
                       " VAREK_SNAPSHOTS=11 VAREK_INPUT_SCRIPT=script.txt ./VarekEdit -window"
                       " -logging odd.wld > output.txt 2>&1");
        // The boxes are said on the output, the load's lines in the log.
        const std::string oddLog = ReadText(moved / "output.txt") + ReadText(moved / "log.txt");
        ASSERT_EQ(oddRc, 0) << oddLog;
        EXPECT_EQ(oddLog.find("Script:"), std::string::npos) << oddLog;
        EXPECT_NE(oddLog.find("MessageBox [Varek] The world could not be loaded whole.\n\nodd.wld: the world "
                              "file is damaged: "),
                  std::string::npos)
            << oddLog;
        EXPECT_NE(oddLog.find("Terrain \"Hill\": Width nan is not a finite number, 30 taken; TexResX 2 lies "
                              "outside 0 to 1 (grid vertices per heightmap pixel), 1 taken"),
                  std::string::npos)
            << oddLog;
        // Recalc refused the record's values (the width shown as "nan"), naming no field.
        EXPECT_EQ(oddLog.find("Please enter"), std::string::npos) << oddLog;
        EXPECT_EQ(oddLog.find("The terrain could not be built"), std::string::npos) << oddLog;
        EXPECT_GT(CountFilePixels(moved / "snapshot00011.bmp", TerrainColour, 160), 1000);
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(moved);
}

// A terrain whose rules scatter the sample's tree: Recalc shows the generated trees in the
// World Tree under "generated", and a second Recalc takes their items away with them before
// the new ones come. A second terrain made in the same group (it comes first there), renamed
// and given the same rules, keeps its trees in a group of its own: the Recalc of either leaves
// the other's trees where they are.
TEST(EditorRun, GeneratedObjectsOfATerrainAreShownInTheWorldTreeAndGoWithTheirItems)
{
    const fs::path dir = TempFolder("editor_generated");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    // A rule's value written outside any rule (line 15) is named in the log and not taken.
    std::ofstream(dir / "rules.txt", std::ios::app) << "object 0 Baum amount(1)\n"
                                                       "density 0.5\n"
                                                       "objectrule trees\nobject 0 1\nruleend\n";
    const std::string map = (dir / "map.tif").string(), rules = (dir / "rules.txt").string();
    const int rc =
        RunEditor(dir,
                  NewTerrainScript(map, rules) +
                      "27 control 432 1327                  # Recalc\n"
                      "28 tree 198 select World\\Hill\\generated\\Baum\n"
                      "29 control 432 1327                  # Recalc again\n"
                      "30 tree 198 select World\\Hill\\generated\\Baum\n"
                      // A second terrain of the same name goes into the group first.
                      "31 tree 198 select World\n"
                      "32 dialog 370 wait\n"
                      "32 control 198 33015                 # New Terrain...\n"
                      "33 clickcontrol 370 1174             # the terrain's name\n"
                      "34 char Hill\n"
                      "35 key RETURN press\n"
                      "37 tree 198 select World\\Hill\\Hill\n"
                      "38 key F2 press                      # renamed\n"
                      "40 char Dale\n"
                      "41 key RETURN press\n"
                      "43 tree 198 select World\\Hill\\Dale\n"
                      "44 tree 198 dblclick World\\Hill\\Dale\n" +
                      TypedFileName(46, 1536, "clickcontrol 432 1324   # Browse... the heightmap", map, 3) +
                      TypedFileName(53, 1536, "clickcontrol 432 1325   # Browse... the rule file", rules, 3) +
                      "60 control 432 1327                  # Recalc of Dale\n"
                      "62 tree 198 select World\\Hill\\generated\\Baum\n"
                      "63 tree 198 select World\\Hill\\generated 2\\Baum\n"
                      "64 command 32825                     # Save World\n"
                      "66 tree 198 select World\\Hill\\Hill\n"
                      "67 tree 198 dblclick World\\Hill\\Hill\n"
                      "69 control 432 1327                  # Recalc of Hill\n"
                      "71 tree 198 select World\\Hill\\generated 2\\Baum\n" +
                      TypedFileName(72, 1537, "command 32793   # Save World As...", "both.wld") +
                      "77 command 32771                     # Exit\n",
                  82);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("rules.txt(15): '0.5' holds no keyword the rule file knows here; the line is ignored"),
              std::string::npos)
        << log;
    // The objects of each group of generated objects in the group "Hill", by the group's name.
    const auto generated = [](const std::string& dump) {
        std::map<std::string, int> groups;
        std::istringstream lines(dump);
        std::string group;
        size_t groupIndent = std::string::npos;
        for (std::string line; std::getline(lines, line);) {
            const size_t indent = line.find_first_not_of(' ');
            if (indent == std::string::npos)
                continue;
            if (groupIndent != std::string::npos && indent <= groupIndent)
                groupIndent = std::string::npos;
            if (groupIndent != std::string::npos && indent == groupIndent + 2)
                ++groups[group];
            if (line.compare(indent, 16, "group \"generated") == 0) {
                group = line.substr(indent + 7, line.find('"', indent + 7) - indent - 7);
                groups[group] += 0;
                groupIndent = indent;
            }
        }
        return groups;
    };
    // Once Dale was recalculated, and once Hill was again after it: each time the two groups hold
    // trees, the same number (same map, rules and seed).
    for (const char* file : {"Varek.wld", "both.wld"}) {
        const std::string dump = DumpAfterFirstLine(dir, file);
        const std::map<std::string, int> groups = generated(dump);
        ASSERT_EQ(groups.size(), 2u) << file << "\n" << dump;
        ASSERT_EQ(groups.count("generated"), 1u) << file << "\n" << dump;
        ASSERT_EQ(groups.count("generated 2"), 1u) << file << "\n" << dump;
        EXPECT_GT(groups.at("generated"), 0) << file << "\n" << dump;
        EXPECT_EQ(groups.at("generated 2"), groups.at("generated")) << file << "\n" << dump;
        EXPECT_NE(dump.find("terrain \"Dale\""), std::string::npos) << dump;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The objects a terrain's rules scatter, each with its name, where it stands and, read from the
// dump, the place of the terrain "Hill" in `terrain`.
std::vector<std::pair<std::string, CVector>> GeneratedObjects(const std::string& dump, CVector* terrain)
{
    std::vector<std::pair<std::string, CVector>> objects;
    std::istringstream lines(dump);
    size_t groupIndent = std::string::npos;
    for (std::string line; std::getline(lines, line);) {
        const size_t indent = line.find_first_not_of(' ');
        const size_t at = line.find(" at (");
        if (indent == std::string::npos || at == std::string::npos)
            continue;
        CVector p;
        if (std::sscanf(line.c_str() + at, " at (%f, %f, %f)", &p.x, &p.y, &p.z) != 3)
            continue;
        const auto starts = [&](const char* text) {
            return line.compare(indent, std::strlen(text), text) == 0;
        };
        if (starts("terrain \"Hill\" "))
            *terrain = p;
        if (groupIndent != std::string::npos && indent <= groupIndent)
            groupIndent = std::string::npos;
        if (groupIndent != std::string::npos)
            objects.emplace_back(line.substr(indent, at - indent), p);
        if (starts("group \"generated\" "))
            groupIndent = indent;
    }
    return objects;
}

// A terrain on a ramp (rising along its own x, 32 grey levels a pixel of an 8 x 8 heightmap) moved
// with the arrow keys (Ctrl held: 0.5 along x, 0.2 up with Shift, 0.3 along z), turned half round
// with Space and recalculated: each of its 49 generated objects stands on the grid as it is drawn,
// inside it and at its height there. Its rules choose by the slopes' compass direction: turned, the
// ramp faces the other way, and the trees of the east-facing rule stand on it, not the lamps of the
// west-facing one.
TEST(EditorRun, ObjectsOfAMovedAndTurnedTerrainStandOnItsGridWhereItIsDrawn)
{
    const fs::path dir = TempFolder("editor_terrain_turned");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    ASSERT_TRUE(SavePicture(dir / "ramp.tif", 8, 8, [](int x, int) {
        const uint32_t v = uint32_t(x * 32);
        return v << 16 | v << 8 | v;
    }));
    std::ofstream(dir / "rules.txt", std::ios::app)
        << "object 0 Baum amount(1)\n"
           "object 1 Laterne amount(1)\n"
           "objectrule east\ndirectionstart 45\ndirectionend 135\n"
           "object 0 1\nruleend\n"
           "objectrule west\ndirectionstart 225\ndirectionend 315\n"
           "object 1 1\nruleend\n";
    const std::string map = (dir / "ramp.tif").string(), rules = (dir / "rules.txt").string();
    // A right click beside Terrain Properties gives the view the keys, Escape closes its menu.
    std::string script = NewTerrainScript(map, rules) + "27 click right 600 240\n"
                                                        "28 key ESCAPE press\n"
                                                        "29 key CONTROL down\n";
    int frame = 30;
    const auto presses = [&](const char* key, int count) {
        for (int k = 0; k < count; ++k)
            script += std::to_string(frame++) + " key " + key + " press\n";
    };
    presses("UP", 25);
    script += std::to_string(frame++) + " key SHIFT down\n";
    presses("UP", 10);
    script += std::to_string(frame++) + " key SHIFT up\n";
    presses("LEFT", 15);
    script += std::to_string(frame++) + " key CONTROL up\n";
    presses("SPACE", 2);
    script += std::to_string(frame + 1) + " control 432 1327                 # Recalc\n" +
              std::to_string(frame + 3) + " command 32825                    # Save World\n" +
              std::to_string(frame + 5) + " command 32771                    # Exit\n";
    const int rc = RunEditor(dir, script, frame + 8);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    CVector terrain(1000, 1000, 1000);
    const std::vector<std::pair<std::string, CVector>> objects = GeneratedObjects(dump, &terrain);
    ASSERT_NE(terrain.x, 1000.0f) << dump;
    ASSERT_EQ(objects.size(), 49u) << dump;
    // The grid in its own frame: x and z from -15 to 11.25 (30 wide, 8 vertices a side), the
    // height 10 at grey 255. Half turned, its own x runs along the world's -x.
    const float gridEnd = 15.0f - 30.0f / 8.0f;
    int off = 0, wrongHeight = 0, lamps = 0;
    float worst = 0.0f;
    for (const auto& [what, p] : objects) {
        const float x = terrain.x - p.x, z = terrain.z - p.z;
        const bool inside = x >= -15.001f && x <= gridEnd + 0.001f && z >= -15.001f && z <= gridEnd + 0.001f;
        off += !inside;
        const float height = (x + 15.0f) / (30.0f / 8.0f) * 32.0f / 255.0f * 10.0f;
        const float miss = std::fabs(p.y - terrain.y - height);
        worst = std::max(worst, miss);
        wrongHeight += inside && miss > 0.05f;
        lamps += what.find("\"Baum\"") == std::string::npos;
    }
    EXPECT_EQ(off, 0) << "of 49 objects off the drawn grid\n" << dump;
    EXPECT_EQ(wrongHeight, 0) << "of 49 objects at the wrong height, worst " << worst << "\n" << dump;
    EXPECT_EQ(lamps, 0) << "of 49 objects not trees: the west-facing rule chose them\n" << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The editor's first view down the street: the houses beside it reach into the view's lower
// corners with their near walls, while the middle of each house lies beyond the view's side.
// Each house's group is drawn, not culled by a sphere that leaves its corners out: brick and
// plaster stand where the grass would show.
TEST(EditorRun, AHouseWhoseCornerAloneReachesIntoTheViewIsDrawn)
{
    const fs::path dir = TempFolder("editor_house_corners");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "5 snapshot start.bmp\n"
                                         "7 command 32771                      # Exit\n";
    const int rc = RunEditor(dir, 10);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const std::vector<uint8_t> bmp = ReadBytes(dir / "start.bmp");
    for (const auto& [x0, x1, what] : {std::tuple{4, 36, "left"}, {604, 636, "right"}}) {
        const SRegion wall = Mean(bmp, x0, 280, x1, 360);
        EXPECT_GT(wall.r, wall.g + 10)
            << "the " << what << " house is not drawn: " << wall.r << " " << wall.g << " " << wall.b;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A terrain of one cell (a flat 2 x 2 heightmap, its width and depth typed as 1) whose rule
// scatters one tree 18 high, twenty times the model's 0.9, saved; loaded again, the Top View's
// point placed by Position Camera 15 above the tree and 5 aside: the tree's crown reaches into
// the view and is drawn there, though its foot, and its model at its own size, lie beyond the
// view's depth and beside it. The view placed 100 further aside shows what it shows without it.
TEST(EditorRun, AScaledObjectIsDrawnWhereItsDrawnSizeReachesIntoTheView)
{
    const fs::path dir = TempFolder("editor_scaled_tree");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    ASSERT_TRUE(SavePicture(dir / "flat.tif", 2, 2, [](int, int) { return 0u; }));
    std::ofstream(dir / "rules.txt", std::ios::app) << "object 0 Baum scale (18, 18) rotate (0%) amount(1)\n"
                                                       "objectrule trees\nobject 0 1\nruleend\n";
    const std::string map = (dir / "flat.tif").string(), rules = (dir / "rules.txt").string();
    // A click on Recalc leaves the depth's field: the window takes the value first.
    int rc = RunEditor(dir,
                       NewTerrainScript(map, rules) + "27 clickcontrol 432 1035             # Width: 30\n"
                                                      "28 key BACK press\n"
                                                      "29 key BACK press\n"
                                                      "30 char 1\n"
                                                      "31 clickcontrol 432 1036             # Height: 30\n"
                                                      "32 key BACK press\n"
                                                      "33 key BACK press\n"
                                                      "34 char 1\n"
                                                      "35 clickcontrol 432 1327             # Recalc\n"
                                                      "38 command 32825                     # Save World\n"
                                                      "40 command 32771                     # Exit\n",
                       43);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    CVector terrain(1000, 1000, 1000);
    const std::vector<std::pair<std::string, CVector>> objects = GeneratedObjects(dump, &terrain);
    ASSERT_EQ(objects.size(), 1u) << dump;
    EXPECT_NEAR(objects[0].second.x, -0.25f, 0.25f) << dump;
    EXPECT_NEAR(objects[0].second.z, -0.25f, 0.25f) << dump;

    // Position Camera's fields show 0: each is clicked, the 0 taken back and the value typed.
    int frame = 5;
    const auto placeCamera = [&frame](const std::string& x) {
        const std::string at = std::to_string(frame) + " ";
        std::string lines = at + "dialog 431 wait\n" + at + "key CONTROL down\n" + at +
                            "key D press                        # Position Camera\n" + at +
                            "key CONTROL up\n";
        for (const auto& [control, value] :
             {std::pair{1189, x}, {1190, std::string("15")}, {1191, std::string("0")}}) {
            lines += std::to_string(frame + 1) + " clickcontrol 431 " + std::to_string(control) + "\n" +
                     std::to_string(frame + 2) + " key BACK press\n" + std::to_string(frame + 3) + " char " +
                     value + "\n";
            frame += 3;
        }
        lines += std::to_string(frame + 1) + " key RETURN press\n";
        frame += 4;
        return lines;
    };
    std::string look = "3 key F1 press                       # Top View\n";
    look += placeCamera("5");
    look += std::to_string(frame++) + " snapshot tree.bmp\n";
    look += placeCamera("105");
    look += std::to_string(frame++) + " snapshot bare.bmp\n";
    look += std::to_string(frame) + " command 32771\n";
    rc = RunEditor(dir, look, frame + 3);
    log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // Below the counts at the view's top left: the crown covers a good part of the view.
    EXPECT_GT(DifferingPixels(ReadBytes(dir / "bare.bmp"), ReadBytes(dir / "tree.bmp"), 0, 200, 640, 480),
              20000);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A rule file whose numbers are none the generator can take: an amount of two thousand million
// copies a cell (Recalc placed them without end), a scale that is no number (the saved world's
// trees stood nowhere, and its next load named the world damaged), an infinite density, a word
// for a height (it stood as 0 without a word). Each is
// named with its line; the amount is bounded, the others keep their defaults, and Recalc
// scatters the trees of the four cells, which the saved world keeps as numbers.
TEST(EditorRun, RuleFileNumbersTheGeneratorCannotTakeAreNamedAndBounded)
{
    const fs::path dir = TempFolder("editor_odd_rules");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    ASSERT_TRUE(SavePicture(dir / "flat.tif", 3, 3, [](int, int) { return 0u; }));
    ASSERT_TRUE(SavePicture(dir / "tex" / "LOW_V12.tif", 8, 8, [](int, int) { return 0x808080u; }));
    std::ofstream(dir / "rules.txt", std::ios::app) << "object 0 Baum amount(2000000000) scale(nan, 2)\n"
                                                       "objectrule trees\ndensity inf\nheightstart zwei\n"
                                                       "object 0 1\nruleend\n"
                                                       "object 1 Baum amount(3abc) rotate(zwei, 2)\n"
                                                       "object 2x Baum\n"
                                                       "rule odd\nfamily 2x\ntexture V0 1\nruleend\n"
                                                       "family zwei hoch\n"
                                                       "objectrule more\nobject 1x 1\nruleend\n"
                                                       "object 5 Palme\n"
                                                       // Ranges past what a cell measures, and rule
                                                       // weights: the rules dialog shows what was taken.
                                                       "rule far\nheightstart -0.5\nheightend 2\n"
                                                       "slopestart -5\nslopeend 100\ndirectionstart -10\n"
                                                       "directionend 400\ndensity 2\nruleend\n"
                                                       "rule below\ndensity -1\nruleend\n"
                                                       // A variant the Index box does not list.
                                                       "rule pair\nfamily 0\ntexture V0 1\ntexture V12 0.5\n"
                                                       "ruleend\n";
    const std::string map = (dir / "flat.tif").string(), rules = (dir / "rules.txt").string();
    const int rc =
        RunEditor(dir,
                  "2 resize 1024 768\n" + NewTerrainScript(map, rules) +
                      "27 control 432 1327                  # Recalc\n"
                      "29 command 32825                     # Save World\n"
                      "31 dialog 484 wait\n"
                      "31 clickcontrol 432 1326             # Edit...\n"
                      // The far rule shown (its line by the keys from the first), then OK.
                      "34 clickcontrol 484 1338 0  |  VALLEY  |  TEXRULE  |  LOW  |  1.0000  |  0.00 - 1.00  "
                      "|  0.00° - 90.00°  |  0.00° - 360.00°\n"
                      "36 key DOWN press\n37 key DOWN press\n38 key DOWN press\n"
                      // The pair's V0 clicked, then its V12 by the keys, and Remove.
                      "39 key DOWN press\n40 key DOWN press\n"
                      "42 clickcontrol 484 1339 V0  |  1.0000\n"
                      "44 key DOWN press                    # V12\n"
                      "46 clickcontrol 484 1349             # Remove\n"
                      "48 clickcontrol 484 1                # OK\n"
                      "51 command 32825                     # Save World\n"
                      "53 command 32771                     # Exit\n",
                  57);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // The dialog showed the far rule as taken and its OK wrote the file (its range check refused
    // the file's own numbers at every command, naming no field, and the dialog stayed). A weight
    // above 1 is the file's own: it weighs the rule against the others.
    EXPECT_EQ(ReadText(dir / "output.txt").find("Please enter a number between"), std::string::npos)
        << ReadText(dir / "output.txt");
    const std::string written = ReadText(dir / "rules.txt");
    EXPECT_NE(written.find("rule FAR\ndensity 2\nruleend\n"), std::string::npos) << written;
    EXPECT_NE(written.find("rule BELOW\ndensity 0\nruleend\n"), std::string::npos) << written;
    // Recalc after OK read the families not in use as written, without a picture to miss.
    EXPECT_EQ(log.find("NONE_V0.tif"), std::string::npos) << log;
    // The entry clicked went, not the one clicked before it.
    EXPECT_NE(written.find("rule PAIR\nfamily 0\ndensity 1\n  texture V0 1\nruleend\n"), std::string::npos)
        << written;
    // Recalc and Edit... say so in a box, each line of the file with what was done (the log alone
    // said it). The rules dialog's OK would write the file without the lines not taken.
    const std::string box = "MessageBox [Varek] The rule file 'rules.txt' has 17 line(s) the terrain could "
                            "not take as written (file(line): what was done):\n\n"
                            "rules.txt(14): amount '2000000000' outside 0 to 100: 100 taken\n";
    const size_t recalcBox = log.find(box);
    ASSERT_NE(recalcBox, std::string::npos) << log;
    EXPECT_NE(log.find("rules.txt(28): OBJECT '1X' is no number: the line is ignored", recalcBox),
              std::string::npos)
        << log.substr(recalcBox);
    // A model the Model List lacks: no tree of it stands, and only the log said so (the box, longer
    // than a line of the log, stands whole on the error stream).
    const std::string output = ReadText(dir / "output.txt");
    EXPECT_NE(output.find("OBJECT '1X' is no number: the line is ignored\nand 7 more, named in the "
                          "log\n\nThe rule file 'rules.txt' names "
                          "models that are not in the Model List: none of them is placed.\n\nobject 5: no "
                          "model of the Model List is named 'PALME' -> OK"),
              std::string::npos)
        << output;
    const size_t editBox = log.find(box, recalcBox + 1);
    ASSERT_NE(editBox, std::string::npos) << log;
    EXPECT_NE(
        log.find("The rules dialog shows the rules as they were taken; its OK writes the file so.", editBox),
        std::string::npos)
        << log.substr(editBox);
    for (const char* named :
         {"rules.txt(14): amount '2000000000' outside 0 to 100: 100 taken",
          "rules.txt(14): SCALE(NAN, 2) holds no number the rules can take: the default kept",
          "rules.txt(16): DENSITY 'INF' is no number the rules can take; the line is ignored",
          "rules.txt(17): HEIGHTSTART 'ZWEI' is no number the rules can take; the line is ignored",
          // Whole numbers too: "3abc" stood as 3, "zwei" as 0, "2x" as 2.
          "rules.txt(20): AMOUNT(3ABC) holds no whole number the rules can take: the default kept",
          "rules.txt(20): ROTATE(ZWEI, 2) holds no number the rules can take: the default kept",
          "rules.txt(21): object definition number '2X' is no whole number: the line is ignored",
          "rules.txt(23): FAMILY '2X' is no number: family 0 taken",
          "rules.txt(26): FAMILY 'ZWEI' is no number: the line is ignored",
          "rules.txt(28): OBJECT '1X' is no number: the line is ignored",
          // A cell's height is 0 to 1, its slope 0 to 90 and its direction 0 to 360 degrees: the
          // bound matches the same cells, and the rules dialog can show and take it back.
          "rules.txt(32): HEIGHTSTART -0.5 outside 0 to 1: 0 taken",
          "rules.txt(33): HEIGHTEND 2 outside 0 to 1: 1 taken",
          "rules.txt(34): SLOPESTART -5 outside 0 to 90: 0 taken",
          "rules.txt(35): SLOPEEND 100 outside 0 to 90: 90 taken",
          "rules.txt(36): DIRECTIONSTART -10 outside 0 to 360: 0 taken",
          "rules.txt(37): DIRECTIONEND 400 outside 0 to 360: 360 taken",
          "rules.txt(41): DENSITY -1 outside 0 to 1000000: 0 taken"})
        EXPECT_NE(log.find(named), std::string::npos) << named << "\n" << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    CVector terrain(1000, 1000, 1000);
    const std::vector<std::pair<std::string, CVector>> objects = GeneratedObjects(dump, &terrain);
    EXPECT_GE(objects.size(), 4u) << dump;
    EXPECT_LE(objects.size(), 400u) << dump;
    // Read back whole: no object of the saved world stands nowhere.
    EXPECT_EQ(RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                         "' world roundtrip Varek.wld copy.wld > roundtrip.txt 2>&1"),
              0)
        << ReadText(dir / "roundtrip.txt");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A rule file written on another machine names its texture folders there: the textures it brings
// beside it (in a folder of the written folder's last name) are taken from there, and the terrain is
// drawn with them in the editor and the tool (it came white, and the log said only "Transition
// image of 0 x 0 pixels cannot be made"). Recalc names the texture found nowhere, with each folder
// looked in, in a box.
TEST(EditorRun, RecalcTakesAForeignRuleFilesTexturesFromBesideItAndNamesTheRest)
{
    const fs::path dir = TempFolder("editor_foreign_rules");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    ASSERT_EQ(ToolView(dir, "before.bmp"), 0) << ReadText(dir / "view.txt");
    const int before = CountFilePixels(dir / "before.bmp", TerrainColour);
    std::ofstream(dir / "rules.txt") << "texturepath_standard C:\\Spiel\\hm\\tex\n"
                                        "texturepath_generated C:\\Spiel\\hm\\gen\n"
                                        "family 0 low\nfamily 1 high\nfamily 2 fels\n"
                                        "rule valley\nfamily 0\ntexture V0 1\nruleend\n"
                                        "rule slope\nfamily 1\nheightstart 0.3\ntexture V0 1\nruleend\n";
    const std::string map = (dir / "map.tif").string(), rules = (dir / "rules.txt").string();
    const int rc =
        RunEditor(dir,
                  NewTerrainScript(map, rules) + "27 control 432 1327                  # Recalc\n"
                                                 "28 key ESCAPE press\n"
                                                 "31 command 32825                     # Save World\n"
                                                 "33 command 32771                     # Exit\n",
                  36, "VAREK_SNAPSHOTS=30");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("Terrain texture 'C:\\Spiel\\hm\\tex\\LOW_V0.tif' is not there: '" +
                       (dir / "tex" / "LOW_V0.tif").string() + "' taken"),
              std::string::npos)
        << log;
    const size_t box = log.find("MessageBox [Varek] The terrain's rules name 1 texture file(s)");
    ASSERT_NE(box, std::string::npos) << log;
    const std::string said = log.substr(box, log.find(" -> ", box) - box);
    EXPECT_NE(said.find("texture folder 'C:\\Spiel\\hm\\tex\\' (texturepath_standard) is not there"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("\nC:\\Spiel\\hm\\tex\\FELS_V0.tif\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("LOW_V0"), std::string::npos) << said;
    for (const fs::path& folder : {dir / "tex", dir / "textures"})
        EXPECT_NE(said.find("\n" + (folder / "").string()), std::string::npos) << folder << said;
    // The terrain is drawn with the textures found: in the editor, and by the tool from the saved world.
    EXPECT_GT(CountFilePixels(dir / "snapshot00030.bmp", TerrainColour, 160), 1000);
    ASSERT_EQ(ToolView(dir, "after.bmp"), 0) << ReadText(dir / "view.txt");
    EXPECT_GT(CountFilePixels(dir / "after.bmp", TerrainColour), before + 1000);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A heightmap of one pixel gives no terrain: Recalc says so in a box, with the file and what to
// change (it said nothing, and the terrain stayed empty).
TEST(EditorRun, RecalcNamesAHeightmapTooSmallForATerrain)
{
    const fs::path dir = TempFolder("editor_dot_map");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    ASSERT_TRUE(SavePicture(dir / "dot.tif", 1, 1, [](int, int) { return 0x808080u; }));
    const std::string map = (dir / "dot.tif").string(), rules = (dir / "rules.txt").string();
    const int rc = RunEditor(dir,
                             NewTerrainScript(map, rules) + "27 control 432 1327                  # Recalc\n"
                                                            "29 command 32771                     # Exit\n",
                             32);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("MessageBox [Varek] The terrain could not be built.\n\ndot.tif"
                       ": a heightmap of 1 x 1 pixels at TexResX 1 and TexResY 1 gives a grid of 1 x 1 "
                       "vertices, too few for a terrain (at least 2 x 2)"),
              std::string::npos)
        << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Script lines as a person gives them to one modal dialog, one after the other from a frame on.
// A click acts the frame after it, so each click is followed by a frame of its own.
class DialogInput
{
public:
    DialogInput(int dialog, int frame) : dialog_(dialog), frame_(frame) {}
    // A click on a control (a button, a check box; a list box's line with `line`).
    DialogInput& Click(int control, const std::string& line = "")
    {
        // A list's line is looked up as the script line runs: the click before has acted.
        frame_ += line.empty() ? 0 : 1;
        Add("clickcontrol " + std::to_string(dialog_) + " " + std::to_string(control) +
            (line.empty() ? "" : " " + line));
        ++frame_;
        return *this;
    }
    // A line of a drop-down list: the click that opens it, the line's click three frames later.
    DialogInput& Choose(int control, const std::string& line)
    {
        script_ += ChosenFromList(frame_, dialog_, control, line);
        frame_ += 5;
        return *this;
    }
    // The field clicked behind its text, `back` characters taken back, `text` typed. Return
    // would end the dialog as its OK button: the next click leaves the field.
    DialogInput& Type(int control, const std::string& text, int back = 0)
    {
        Add("clickcontrol " + std::to_string(dialog_) + " " + std::to_string(control));
        for (int k = 0; k < back; ++k)
            Add("key BACK press");
        Add("char " + text);
        return *this;
    }
    // The button `control` opens the file dialog `fileDialog`: the name typed into it and Return.
    DialogInput& FileName(int control, int fileDialog, const std::string& name)
    {
        script_ +=
            TypedFileName(frame_, fileDialog,
                          "clickcontrol " + std::to_string(dialog_) + " " + std::to_string(control), name, 3);
        frame_ += 7;
        return *this;
    }
    // A line of its own (a prepared answer) in the current frame.
    DialogInput& Then(const std::string& line)
    {
        script_ += std::to_string(frame_) + " " + line + "\n";
        return *this;
    }
    int Frame() const { return frame_; }
    const std::string& Script() const { return script_; }

private:
    void Add(const std::string& line) { script_ += std::to_string(frame_++) + " " + line + "\n"; }
    int dialog_, frame_;
    std::string script_;
};

// The level's folder `dir` moved to a fresh folder named `name`; the folder it is in now (empty
// when it could not be moved).
fs::path MovedLevel(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    const fs::path moved = TempFolder(name);
    fs::remove_all(moved, ec);
    fs::rename(dir, moved, ec);
    EXPECT_FALSE(ec) << ec.message();
    return ec ? fs::path() : moved;
}

// The game on the level in `dir` reads its terrain's rules, finds their textures and draws them.
void ExpectTheGameDrawsTheTerrain(const fs::path& dir)
{
    ASSERT_EQ(RunGame(dir, "game.bmp"), 0) << ReadText(dir / "game.txt");
    const std::string gameLog = ReadText(dir / "log.txt");
    for (const char* fault : {"refused", "could not be opened"})
        EXPECT_EQ(gameLog.find(fault), std::string::npos) << fault << "\n" << gameLog;
    EXPECT_GT(CountFilePixels(dir / "game.bmp", TerrainColour), 5000);
}

// The placement rules of a new terrain made from nothing in the dialog that Terrain Properties'
// "Edit..." opens: the texture folder browsed, families, objects (the model chosen in the Model
// List), texture and object rules and their entries added, some removed again, the rule file
// named when OK asks for one. The file holds what was made, the editor dresses the terrain from
// it at once, and the game draws it from the saved world, also once the level's folder has moved.
TEST(EditorRun, ThePlacementRulesDialogWritesTheRulesATerrainIsDressedByAlsoInAMovedFolder)
{
    const fs::path dir = TempFolder("editor_rules");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir, true));
    fs::remove(dir / "rules.txt");
    const size_t treesBefore = Occurrences(DumpAfterFirstLine(dir, "Varek.wld"), "\"Baum\"");
    const std::string map = (dir / "map.tif").string();
    DialogInput in(484, 24);
    in.FileName(1364, 1537, (dir / "tex").string()) // Browse... the standard texture folder
        .Type(1363, "gen")                          // the generated one typed
        // Families (Number, Texture Family, Add): LOW and HIGH stay, ROCK goes again by its line.
        .Type(1189, "0")
        .Type(1191, "LOW")
        .Click(1340)
        .Type(1189, "1", 1)
        .Type(1191, "HIGH", 3)
        .Click(1340)
        .Type(1189, "2", 1)
        .Type(1191, "ROCK", 4)
        .Click(1340)
        .Click(1336, "2  |  ROCK")
        .Click(1342) // Remove
        // Objects: Select Model... takes the tree chosen in the Model List; sized 0.5 to 1 of
        // its height (the size's Use Percentage set and cleared again, Scale From, Scale To),
        // turned by up to 100 percent (the turn's Use Percentage, Rot), two at a time (Amount);
        // Add. A second definition goes again by its line (Remove).
        .Then("answer ok")
        .Click(1361)
        .Type(1192, "0")
        .Click(1109)
        .Click(1109)
        // Numbers the rule file would not read back as typed: Add refuses each and the field
        // shows its number again ("1,5" stood as 1, "zwei" as 0, 500 as 500 copies a cell).
        .Then("answer ok")
        .Type(1195, "1,5")
        .Click(1341)
        .Then("answer ok")
        .Type(1200, "zwei")
        .Click(1341)
        .Then("answer ok")
        .Type(1200, "500", 1)
        .Click(1341)
        .Type(1195, "0.5")
        .Type(1196, "1")
        .Click(1110)
        .Type(1197, "100")
        .Type(1200, "2")
        .Click(1341)
        .Type(1192, "1", 1)
        .Click(1341)
        .Click(1337, "1  |  Baum  |  0.50 - 1.00  |  100%  |  2")
        .Click(1343)
        // Texture rules (Rulename, Family, Density, Add; an entry by Index, its Density, Add):
        // the valley of LOW, the slopes of HIGH above 0.3 of the height with a second entry
        // that goes again by its line, a third rule that goes by its line.
        .Type(1356, "valley")
        .Choose(1358, "LOW")
        .Type(1366, "1", 1)
        .Click(1350)
        .Choose(1359, "V0")
        .Type(1345, "1", 1)
        .Click(1348)
        .Type(1356, "slope", 6)
        .Choose(1358, "HIGH")
        .Type(1346, "0.3", 1) // Height Start
        .Click(1350)
        .Choose(1359, "V0")
        .Click(1348)
        .Choose(1359, "V1")
        .Click(1348)
        .Click(1339, "V1  |  1.0000")
        .Click(1349)
        .Type(1356, "spare", 5)
        .Click(1350)
        .Click(1338,
               "2  |  SPARE  |  TEXRULE  |  NONE  |  1.0000  |  0.30 - 1.00  |  0.00° - 90.00°  |  0.00° - "
               "360.00°")
        .Click(1351)
        // An object rule of the tree (Ruletype ObjectRule).
        .Type(1356, "trees", 5)
        .Choose(1357, "ObjectRule")
        .Click(1350)
        .Choose(1359, "Baum")
        .Click(1348)
        // The valley shown by its line, its entry by its own, and the entry's weight halved.
        .Click(1338,
               "0  |  VALLEY  |  TEXRULE  |  LOW  |  1.0000  |  0.00 - 1.00  |  0.00° - 90.00°  |  0.00° - "
               "360.00°")
        .Click(1339, "V0  |  1.0000")
        .Type(1345, "0.5", 1)
        .Click(1348)
        // OK asks for the rule file's name: one in a folder that does not exist cannot be
        // written, which a message says, and the dialog stays with what was made; then a good one.
        .Then("answer ok")
        .FileName(1, 1537, (dir / "no folder" / "rules.txt").string())
        .FileName(1, 1537, (dir / "rules.txt").string());
    const int end = in.Frame() + 2;
    // The dialog is laid out for the editor's own window (1024 x 768); the test's installation
    // starts at 640 x 480, so the designer first makes the window larger.
    const int rc = RunEditor(
        dir,
        "3 resize 1024 768\n"
        "2 command 32784                      # View Model-List\n" +
            NewTerrainNamedHill() + "11 tree 198 dblclick World\\Hill\\Hill\n" +
            TypedFileName(13, 1536, "clickcontrol 432 1324   # Browse... the heightmap", map, 3) +
            "20 tree 190 select Models\\Street\\Baum\n"
            "21 dialog 484 wait\n"
            "21 clickcontrol 432 1326             # Edit...\n23 windows\n" +
            in.Script() + std::to_string(end) + " command 32825 # Save World\n" + std::to_string(end + 2) +
            " clickcontrol 432 1323 # Calc: a new arrangement\n" + std::to_string(end + 6) +
            " command 32825 # Save World\n" + std::to_string(end + 8) + " command 32771 # Exit\n",
        end + 14);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* fault :
         {"Script:", "was not answered", "could not be opened", "Window 484 cuts", "Window 432 cuts"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    EXPECT_NE(log.find("MessageBox [Varek] Rule file 'no folder\\rules.txt' could not be written: "),
              std::string::npos)
        << log;
    const std::string output = ReadText(dir / "output.txt");
    EXPECT_EQ(Occurrences(output, "] Please enter a number between -1000000 and 1000000. -> OK"), 1u)
        << output;
    EXPECT_EQ(Occurrences(output, "] Please enter an integer between 0 and 100. -> OK"), 2u) << output;

    // The rule file holds what was made, its folders as the level's own files name them.
    std::string written;
    {
        std::istringstream lines(ReadText(dir / "rules.txt"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.compare(0, 2, "//") != 0)
                written += line + "\n";
    }
    EXPECT_EQ(written,
              "texturepath_standard tex\\\n"
              "texturepath_generated gen\\\n"
              "family 0 LOW\nfamily 1 HIGH\nfamily 2 NONE\nfamily 3 NONE\n"
              "object 0 Baum scale (0.5, 1) rotate (100%) amount (2)\n"
              "rule VALLEY\nfamily 0\ndensity 1\n  texture V0 0.5\nruleend\n"
              "rule SLOPE\nfamily 1\nheightstart 0.3\nheightend 1\ndensity 1\n  texture V0 1\nruleend\n"
              "objectrule TREES\nheightstart 0.3\nheightend 1\n  object 0 1\nruleend\n");
    // The editor dressed the terrain from it at once: the trees stand under "generated".
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("group \"generated\""), std::string::npos) << dump;
    EXPECT_GT(Occurrences(dump, "\"Baum\""), treesBefore) << dump;
    // Calc put them elsewhere than the first dressing (the world saved before it is the backup).
    auto trees = [](const std::string& text) {
        std::string lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"Baum\"") != std::string::npos)
                lines += line + "\n";
        return lines;
    };
    const std::string first = DumpAfterFirstLine(dir, "Varek.bak");
    EXPECT_GT(Occurrences(first, "\"Baum\""), treesBefore) << first;
    EXPECT_NE(trees(first), trees(dump)) << log;
    EXPECT_EQ(ReadText(dir / "Varek.wld").find(dir.filename().string()), std::string::npos)
        << "the saved world names a file by the level's folder";
    ASSERT_EQ(ToolView(dir, "view.bmp"), 0) << ReadText(dir / "view.txt");
    EXPECT_GT(CountFilePixels(dir / "view.bmp", TerrainColour), 5000);

    // The level's folder moved elsewhere: the game still reads the rules and draws the textures.
    const fs::path moved = MovedLevel(dir, "editor_rules_moved");
    ASSERT_FALSE(moved.empty());
    // The tool reads the rules there as the editor does: every family and entry finds its texture.
    const int toolRc =
        RunCommand("cd " + Quote(moved) + " && '" + VAREK_TOOL_PATH + "' rules rules.txt > rules.out 2>&1");
    const std::string read = ReadText(moved / "rules.out");
    EXPECT_EQ(toolRc, 0) << read;
    EXPECT_NE(read.find("family 1 HIGH\n"), std::string::npos) << read;
    EXPECT_NE(read.find("texture V0 weight 0.5 family 0\n"), std::string::npos) << read;
    EXPECT_EQ(read.find("missing"), std::string::npos) << read;
    ExpectTheGameDrawsTheTerrain(moved);
    if (!::testing::Test::HasFailure())
        fs::remove_all(moved);
}

// A texture rule of the placement rules dialog that chooses by slope and compass direction (10 to
// 40 and 90 to 180 degrees, as typed into its fields) is written into the rule file the dialog's
// OK asks for in degrees as typed (the dialog keeps the rule's angles in radians).
TEST(EditorRun, ThePlacementRulesDialogWritesARulesSlopeAndDirectionInDegreesAsTyped)
{
    const fs::path dir = TempFolder("editor_rule_angles");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir, true));
    fs::remove(dir / "rules.txt");
    const std::string map = (dir / "map.tif").string();
    DialogInput in(484, 24);
    in.Type(1189, "0")
        .Type(1191, "LOW")
        .Click(1340)
        .Type(1356, "steep")
        .Choose(1358, "LOW")
        .Type(1352, "10", 4)  // Slope Start
        .Type(1353, "40", 4)  // Slope End
        .Type(1354, "90", 4)  // Direction Start
        .Type(1355, "180", 4) // Direction End
        .Click(1350)
        .Choose(1359, "V0")
        .Click(1348)
        .FileName(1, 1537, (dir / "rules.txt").string());
    const int end = in.Frame() + 2;
    const int rc =
        RunEditor(dir,
                  "3 resize 1024 768\n" + NewTerrainNamedHill() + "11 tree 198 dblclick World\\Hill\\Hill\n" +
                      TypedFileName(13, 1536, "clickcontrol 432 1324   # Browse... the heightmap", map, 3) +
                      "21 dialog 484 wait\n"
                      "21 clickcontrol 432 1326             # Edit...\n" +
                      in.Script() + std::to_string(end) + " command 32771 # Exit\n",
                  end + 4);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* fault : {"Script:", "was not answered", "could not be opened"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    const std::string rules = ReadText(dir / "rules.txt");
    EXPECT_NE(rules.find("rule STEEP\nfamily 0\nslopestart 10\nslopeend 40\ndirectionstart 90\n"
                         "directionend 180\n"),
              std::string::npos)
        << rules;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Where a click of the script landed, from its line in the log ("Click on control ID of window
// WINDOW at X Y"); false when there is none.
bool ClickedAt(const std::string& log, int window, int control, int* x, int* y)
{
    const std::string line =
        "Click on control " + std::to_string(control) + " of window " + std::to_string(window) + " at ";
    const size_t at = log.find(line);
    return at != std::string::npos && std::sscanf(log.c_str() + at + line.size(), "%d %d", x, y) == 2;
}

// A rule file that names its texture folders by their full paths inside the level's folder, one
// of them closed by a '/' and in its own case ("Tex"): the placement rules dialog shows each as
// the file writes it (what the designer types there looks the same), and its OK writes them
// relative to the level, without a stray '\' after the '/'. The level moved elsewhere still finds
// its terrain's textures in the game.
TEST(EditorRun, ThePlacementRulesDialogShowsTheFoldersAsWrittenAndKeepsThemInsideTheLevel)
{
    const fs::path dir = TempFolder("editor_rules_folders");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    std::error_code ec;
    fs::rename(dir / "tex", dir / "Tex", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string standard = (dir / "Tex").string() + "/", generated = (dir / "gen").string();
    std::ofstream(dir / "rules.txt") << "texturepath_standard " << standard << "\n"
                                     << "texturepath_generated " << generated << "\n"
                                     << "family 0 low\nfamily 1 high\n"
                                        "rule valley\nfamily 0\ntexture V0 1\nruleend\n"
                                        "rule slope\nfamily 1\nheightstart 0.3\ntexture V0 1\nruleend\n";
    const std::string map = (dir / "map.tif").string(), rules = (dir / "rules.txt").string();
    // The standard folder as the file writes it, typed into the generated folder's field below
    // it; then the generated folder typed back.
    const auto typeOver = [](int frame, const std::string& text) {
        std::string lines;
        for (const std::string& line :
             {std::string("clickcontrol 484 1363"), std::string("key CTRL down"), std::string("key A press"),
              std::string("key CTRL up"), "char " + text})
            lines += std::to_string(frame++) + " " + line + "\n";
        return lines;
    };
    const int rc = RunEditor(dir,
                             "2 resize 1024 768\n" + NewTerrainScript(map, rules) +
                                 "27 dialog 484 wait\n"
                                 "27 clickcontrol 432 1326             # Edit...\n"
                                 "30 clickcontrol 484 1336             # the families' list, empty\n"
                                 "31 snapshot shown.bmp\n" +
                                 typeOver(32, standard) +
                                 "37 clickcontrol 484 1189             # the family's Number\n"
                                 "39 snapshot typed.bmp\n" +
                                 typeOver(40, generated) +
                                 "45 clickcontrol 484 1                # OK\n"
                                 "48 command 32825                     # Save World\n"
                                 "50 command 32771                     # Exit\n",
                             52);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* fault : {"Script:", "was not answered", "could not be opened", "refused"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    // The dialog's left from the middle of the families' list (10 + 90 from it), the folders'
    // rows from the click into the lower one, 26 pixels below the upper.
    int listX = 0, listY = 0, fieldX = 0, fieldY = 0;
    ASSERT_TRUE(ClickedAt(log, 484, 1336, &listX, &listY)) << log;
    ASSERT_TRUE(ClickedAt(log, 484, 1363, &fieldX, &fieldY)) << log;
    const int left = listX - 100;
    const std::vector<uint8_t> shown = ReadBytes(dir / "shown.bmp"), typed = ReadBytes(dir / "typed.bmp");
    int compared = 0, differing = 0;
    for (int y = fieldY - 26 - 8; y <= fieldY - 26 + 8; ++y)
        for (int x = left + 184; x < left + 616; ++x) {
            int w = 0, h = 0;
            uint32_t a = 0, b = 0;
            if (BmpPixel(shown, x, y, &w, &h, &a) && BmpPixel(typed, x, y + 26, &w, &h, &b)) {
                ++compared;
                differing += a != b;
            }
        }
    EXPECT_GT(compared, 5000);
    EXPECT_EQ(differing, 0) << "the standard folder is not shown as the rule file writes it";

    // Written relative to the level, each closed by one backslash.
    const std::string written = ReadText(dir / "rules.txt");
    EXPECT_NE(written.find("texturepath_standard tex\\\n"), std::string::npos) << written;
    EXPECT_NE(written.find("texturepath_generated gen\\\n"), std::string::npos) << written;
    EXPECT_EQ(written.find(dir.filename().string()), std::string::npos) << written;

    // The level's folder moved elsewhere: the game reads the rules and draws their textures.
    const fs::path moved = MovedLevel(dir, "editor_rules_folders_moved");
    ASSERT_FALSE(moved.empty());
    ExpectTheGameDrawsTheTerrain(moved);
    if (!::testing::Test::HasFailure())
        fs::remove_all(moved);
}

// Values typed into the placement rules dialog that name nothing are refused with a message and
// change nothing: a family Number "x" (which would have been family 0) and 7 (there are four),
// an object whose model no entry of the Model List has. The rule file written by OK keeps LOW as
// family 0 and holds no object.
TEST(EditorRun, ThePlacementRulesDialogRefusesNumbersAndModelsThatNameNothing)
{
    const fs::path dir = TempFolder("editor_rules_refusals");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir, true));
    const std::string map = (dir / "map.tif").string(), rules = (dir / "rules.txt").string();
    DialogInput in(484, 30);
    in.Type(1189, "x")
        .Type(1191, "ROCK")
        .Click(1340) // Add: refused
        .Type(1189, "7", 1)
        .Click(1340) // refused again
        .Click(1342) // Remove: refused as well
        .Type(1192, "0")
        .Type(1193, "Nosuchmodel")
        .Type(1200, "2")
        .Click(1341) // Add: no model of that name
        .Click(1);   // OK
    const int end = in.Frame() + 2;
    const int rc = RunEditor(dir,
                             "2 resize 1024 768\n" + NewTerrainScript(map, rules) +
                                 "27 dialog 484 wait\n"
                                 "27 clickcontrol 432 1326             # Edit...\n" +
                                 in.Script() + std::to_string(end) + " command 32771 # Exit\n",
                             end + 2);
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    for (const char* fault : {"Script:", "was not answered"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    for (const char* told :
         {"] The texture family number 'x' is not one of 0 to 3; nothing was changed. -> OK",
          "] The texture family number '7' is not one of 0 to 3; nothing was changed. -> OK",
          "] No model of the Model List is named 'Nosuchmodel': the object was not added. -> OK"})
        EXPECT_NE(output.find(told), std::string::npos) << told << "\n" << output;
    EXPECT_EQ(Occurrences(output, "is not one of 0 to 3"), 3u) << output;
    const std::string written = ReadText(dir / "rules.txt");
    EXPECT_NE(written.find("family 0 LOW\nfamily 1 HIGH\nfamily 2 NONE\nfamily 3 NONE\n"), std::string::npos)
        << written;
    EXPECT_EQ(written.find("ROCK"), std::string::npos) << written;
    EXPECT_EQ(written.find("\nobject "), std::string::npos) << written;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Pixels whose colour differs by more than `tolerance` in a channel between two pictures.
int DifferentPixels(const fs::path& a, const fs::path& b, int tolerance = 8)
{
    const std::vector<uint8_t> pa = ReadBytes(a), pb = ReadBytes(b);
    int w = 0, h = 0, count = 0;
    uint32_t ca = 0, cb = 0;
    if (!BmpPixel(pa, 0, 0, &w, &h, &ca) || !BmpPixel(pb, 0, 0, &w, &h, &cb))
        return -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (BmpPixel(pa, x, y, &w, &h, &ca) && BmpPixel(pb, x, y, &w, &h, &cb))
                for (int shift : {0, 8, 16})
                    if (std::abs(int((ca >> shift) & 0xFF) - int((cb >> shift) & 0xFF)) > tolerance) {
                        ++count;
                        break;
                    }
    return count;
}

// The pixels that differ between two pictures inside a rectangle.
int DifferentPixelsIn(const fs::path& a, const fs::path& b, int x0, int y0, int x1, int y1)
{
    const std::vector<uint8_t> pa = ReadBytes(a), pb = ReadBytes(b);
    int w = 0, h = 0, count = 0;
    uint32_t ca = 0, cb = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (BmpPixel(pa, x, y, &w, &h, &ca) && BmpPixel(pb, x, y, &w, &h, &cb) && ca != cb)
                ++count;
    return count;
}

// In the 3-D view: a tree chosen in the Model List follows the cursor and a click
// places it (the World Tree shows it); copied, it follows the cursor again as the
// paste buffer; a drag over empty ground shows the rubber band.
TEST(EditorRun, ThePreviewThePasteBufferAndTheRubberBandAreDrawnInTheView)
{
    const fs::path dir = TempFolder("editor_drawn_edits");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const size_t before = PlacedCount(DumpAfterFirstLine(dir, "Varek.wld"));
    // The tool windows stand at the top left; the view is used right of and below them.
    const int rc =
        RunEditor(dir,
                  "2 command 32804                      # Top View: the view's plane is the ground\n"
                  "2 wheel 6                            # nearer, so that a chair is large\n"
                  "3 command 32784                      # View Model-List\n"
                  "3 command 32837                      # View World-Tree\n"
                  "4 tree 190 select Models\\Street\\Baum\n"
                  "5 move 420 300\n"
                  "6 click left 420 300                 # placed\n"
                  "7 tree 198 select World\\Baum\n"
                  "8 key CTRL down\n"
                  "8 key C press                        # Copy\n"
                  "8 key CTRL up\n"
                  "9 move 250 150\n"
                  "10 key ESCAPE press\n"
                  "11 down left 200 320\n"
                  "12 move 300 400\n"
                  "13 move 350 410\n"
                  "14 move 400 420\n"
                  "15 up left 400 420\n"
                  "16 command 32825                     # Save World\n"
                  "18 command 32771                     # Exit\n",
                  40, "VAREK_SNAPSHOTS=3,5,9,14");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("no tree item"), std::string::npos) << log;
    EXPECT_GT(DifferentPixelsIn(dir / "snapshot00003.bmp", dir / "snapshot00005.bmp", 370, 250, 470, 350), 50)
        << "the preview at the cursor";
    EXPECT_GT(DifferentPixelsIn(dir / "snapshot00003.bmp", dir / "snapshot00009.bmp", 200, 100, 300, 200), 50)
        << "the paste buffer at the cursor";
    // The band's dotted frame along its top edge.
    const int dots = CountFilePixels(dir / "snapshot00014.bmp",
                                     [](int r, int g, int b) { return r == 255 && g == 255 && b == 255; });
    EXPECT_GT(dots, 250) << "the rubber band";
    EXPECT_EQ(PlacedCount(DumpAfterFirstLine(dir, "Varek.wld")), before + 1);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// "Calc ShadowMaps..." on a house group with its properties answered, then "Save
// World": the editor draws the lightmaps from the next frame on, and the game on
// the saved world draws them too.
TEST(EditorRun, ShadowMapsOfAHouseAreDrawnAtOnceAndByTheGameOnTheSavedWorld)
{
    const fs::path dir = TempFolder("editor_shadowmaps");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_EQ(RunGame(dir, "game_before.bmp"), 0) << ReadText(dir / "game.txt");
    // Shadow maps are drawn while the setting is on (it starts off).
    const fs::path reg = dir / "config" / "varek" / "user.reg";
    std::string settings = ReadText(reg);
    const std::string off = "\"Shadowmaps\"=dword:00000000";
    ASSERT_NE(settings.find(off), std::string::npos) << settings;
    settings.replace(settings.find(off), off.size(), "\"Shadowmaps\"=dword:00000001");
    std::ofstream(reg) << settings;
    const int rc = RunEditor(dir,
                             "3 command 32837                      # View World-Tree\n"
                             "4 tree 198 select World\\Haus_C\n"
                             "4 key ESCAPE press                   # the house is not drawn as selected\n"
                             "5 dialog 331 wait\n"
                             "5 control 198 32921                  # Calc ShadowMaps...\n"
                             "6 clickcontrol 331 1080              # the texture size: 16\n"
                             "7 key BACK press\n"
                             "8 key BACK press\n"
                             "9 char 4\n"
                             "10 clickcontrol 331 1                # OK: the run, once it is let go\n"
                             "13 close 198                         # the view whole, as at the start\n"
                             "14 command 32825                     # Save World\n"
                             "15 command 32823                     # Start Game\n"
                             "36 command 32771                     # Exit\n",
                             45, "VAREK_SNAPSHOTS=2,14,35");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find(" shadow "), std::string::npos) << dump;
    // The house's lamps reach its lightmaps: some map keeps more than one texel and holds
    // texels brighter than the ambient colour (64, 64, 70) that an unlit map reduces to.
    const size_t house = dump.find("group \"Haus_C\"");
    ASSERT_NE(house, std::string::npos) << dump;
    std::istringstream lines(dump.substr(house, dump.find("\n  group ", house) - house));
    int litMaps = 0;
    unsigned widest = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" shadow ");
        unsigned w = 0, h = 0;
        int r = 0, g = 0, b = 0;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, " shadow %ux%u brightest (%d, %d, %d)", &w, &h, &r, &g, &b) == 5) {
            widest = std::max({widest, w, h});
            if (w * h > 1 && r + g + b > 64 + 64 + 70 + 30)
                ++litMaps;
        }
    }
    EXPECT_GT(litMaps, 0) << dump.substr(house, 3000);
    // The texture size typed, 4 texels a unit in place of the 16 shown: the house's widest
    // map, its walls' maps stacked, stays below 100 texels (16 makes it 127 wide).
    EXPECT_GT(widest, 1u) << dump.substr(house, 3000);
    EXPECT_LT(widest, 100u) << dump.substr(house, 3000);
    // The frame after the run shows the house with its lightmaps, where the frame before the
    // World Tree opened showed it without.
    EXPECT_GT(DifferentPixels(dir / "snapshot00002.bmp", dir / "snapshot00014.bmp"), 500);
    ASSERT_EQ(RunGame(dir, "game_after.bmp"), 0) << ReadText(dir / "game.txt");
    EXPECT_GT(DifferentPixels(dir / "game_before.bmp", dir / "game_after.bmp"), 500);
    // The house's street wall at the left, below the statistics: darkened by its night
    // lightmap once, not drawn near-black.
    const SRegion wallBefore = Mean(ReadBytes(dir / "game_before.bmp"), 10, 165, 160, 235);
    const SRegion wallAfter = Mean(ReadBytes(dir / "game_after.bmp"), 10, 165, 160, 235);
    const double before = wallBefore.r + wallBefore.g + wallBefore.b;
    const double after = wallAfter.r + wallAfter.g + wallAfter.b;
    EXPECT_LT(after, before * 0.6);
    EXPECT_GT(after, before * 0.18) << "the lightmap laid on twice";
    // The game started from the editor lights its street as the game program does.
    const SRegion fromEditor = Mean(ReadBytes(dir / "snapshot00035.bmp"), 0, 0, 640, 480);
    const SRegion fromGame = Mean(ReadBytes(dir / "game_after.bmp"), 0, 0, 640, 480);
    EXPECT_NEAR(fromEditor.r + fromEditor.g + fromEditor.b, fromGame.r + fromGame.g + fromGame.b, 30.0);
    EXPECT_GT(fromEditor.distinct, 40);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The shadow-map properties take digits only: negative tolerances (which would switch the
// maps' reduction off) are refused with a message, and no run starts.
TEST(EditorRun, TheShadowMapPropertiesRefuseAnythingButDigits)
{
    const fs::path dir = TempFolder("editor_shadow_digits");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Haus_C\n"
                                         "5 dialog 331 ok 1080=16 1085=-3 1091=-1\n"
                                         "5 control 198 32921                  # Calc ShadowMaps...\n"
                                         "7 command 32825                      # Save World\n"
                                         "8 command 32771                      # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    EXPECT_NE(output.find("Please enter a number (digits only). -> OK"), std::string::npos) << output;
    EXPECT_NE(log.find("Dialog 331 \"ShadowMap Renderer Properties\" was not answered: Cancel"),
              std::string::npos)
        << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_EQ(dump.find(" shadow "), std::string::npos) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// "Calc ShadowMaps..." as a designer uses its two dialogs: a run given up with Esc as soon as
// its progress shows, one given up with the progress dialog's Cancel button, one set up by
// clicks (check boxes, the light phase's list, the ambient colour typed into the colour dialog
// that Select opens over the properties) and one with its texture size typed. The given-up
// runs hand nothing to the world; the saved world keeps the maps of the others: at noon every
// lamp is out and the maps take the colour chosen, at night the lamps light the rooms at the
// size typed.
TEST(EditorRun, TheShadowMapDialogsTakeADesignersClicksKeysAndTyping)
{
    const fs::path dir = TempFolder("editor_shadow_dialogs");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // Shadow maps are drawn while the setting is on (it starts off).
    const fs::path reg = dir / "config" / "varek" / "user.reg";
    std::string settings = ReadText(reg);
    ASSERT_NE(settings.find("\\Settings]\n"), std::string::npos) << settings;
    // The statistics over the view count the shadow textures the runs hand to the world.
    settings.insert(settings.find("\\Settings]\n") + 11,
                    "\"Shadowmaps\"=dword:00000001\n\"Statistics\"=dword:00000001\n");
    std::ofstream(reg) << settings;
    // The properties of one run, the texture size typed over its 16 once the dialog is drawn.
    auto start = [](int frame, const std::string& size, const std::string& house = "Haus_C") {
        const auto at = [frame](int later) { return std::to_string(frame + later) + " "; };
        return at(0) + "command 32837                      # View World-Tree\n" + at(1) +
               "tree 198 select World\\" + house + "\n" + at(1) + "key ESCAPE press\n" + at(2) +
               "dialog 331 wait\n" + at(2) + "control 198 32921                  # Calc ShadowMaps...\n" +
               at(4) + "clickcontrol 331 1080              # Texture Size\n" + at(5) + "key BACK press\n" +
               at(6) + "key BACK press\n" + at(7) + "char " + size + "\n";
    };
    // One field of the colour dialog typed over its two digits.
    auto colour = [](int frame, int field, int value) {
        const auto at = [frame](int later) { return std::to_string(frame + later) + " "; };
        return at(0) + "clickcontrol 1538 " + std::to_string(field) + "\n" + at(1) + "key BACK press\n" +
               at(2) + "key BACK press\n" + at(3) + "char " + std::to_string(value) + "\n";
    };
    const std::string script =
        // Given up with Esc as soon as the progress shows (a size that takes a while to render).
        "2 snapshot before.bmp\n" + start(3, "256") +
        "11 dialog 329 wait\n"
        "11 clickcontrol 331 1                # OK\n"
        "14 key ESCAPE press\n"
        "16 close 198\n" +
        // Given up with the Cancel button.
        start(18, "256") +
        "26 dialog 329 wait\n"
        "26 clickcontrol 331 1                # OK\n"
        "29 key RETURN press                  # nothing: the run goes on\n"
        "29 clickcontrol 329 2                # Cancel\n"
        "30 snapshot progress.bmp\n"
        "31 snapshot cancelled.bmp            # once it is let go the dialog is gone\n"
        "32 close 198\n" +
        // Set up by clicks: the light phase at noon, when the house's lamps are out.
        start(33, "16") +
        "42 clickcontrol 331 1086             # Multiple Rays\n"
        "44 clickcontrol 331 1087             # Smooth Texture off\n" +
        ChosenFromList(46, 331, 1108, "Day 3 (12:00)") +
        // The ambient colour chosen with Select: its colour dialog's fields typed over.
        "51 dialog 1538 wait\n"
        "51 clickcontrol 331 1084             # Select\n" +
        colour(55, 706, 20) + colour(60, 707, 90) + colour(65, 708, 20) +
        "70 clickcontrol 1538 1               # the colour's OK\n"
        "73 clickcontrol 331 1                # OK: the run, its dialog closing itself at the end\n"
        "76 close 198                         # once the OK let go has run it\n" +
        // The next house at night, its size typed with a stray letter that the field does not take.
        start(77, "x4", "Haus_D") +
        // The finished run's dialog stays until its OK is pressed: the script waits for the run's
        // end (its button turns from Cancel to OK) and looks at the result line, then presses OK
        // at once, while the run's end still beeps.
        "86 dialog 329 wait\n"
        "86 clickcontrol 331 1                # OK\n"
        "88 waitfor 329 2 OK\n"
        "89 windows\n"
        "89 key CONTROL down\n"
        "89 key L press                      # Load World: the dialog takes the keys\n"
        "89 key CONTROL up\n"
        "90 clickcontrol 329 2               # OK\n"
        // New World and Load World as the OK let go ends the dialog, before its call has returned
        // to hand the maps over.
        "92 answer ok\n"
        "92 command 32835                    # New World\n"
        "92 key CONTROL down\n"
        "92 key L press\n"
        "92 key CONTROL up\n"
        // The World Tree, a tool window, is out of reach then too; a frame later its close box
        // closes it.
        "92 tree 198 select World\\Haus_D\n"
        "92 close 198\n"
        "92 windows\n"
        "93 close 198\n"
        "93 windows\n"
        // The statistics count again every half second of the view's clock (13 frames).
        "132 snapshot after.bmp\n"
        "133 command 32825                    # Save World\n" +
        // A last run, and the editor's window closed by its close button while it goes on.
        start(135, "256") +
        "143 dialog 329 wait\n"
        "143 clickcontrol 331 1               # OK\n"
        "146 windowclose\n";
    const int rc = RunEditor(dir, script, 155);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // The closed window gave up the last run: its dialog was left unanswered (Cancel), and the
    // program ended at once, where before it waited for the whole run (with a person at the
    // screen, for ever) and then handed its maps to a world that was going.
    EXPECT_EQ(Occurrences(log, "was not answered"), 1u) << log;
    EXPECT_NE(
        log.find("Dialog 329 \"ShadowMap Renderer\" was not answered: Cancel\nScripted run ended after 146 "),
        std::string::npos)
        << log;
    // Only the two runs that went to their end handed lightmaps to the world.
    EXPECT_EQ(Occurrences(log, "ShadowMaps: "), 2u) << log;
    // The world the run renders stays until its maps are handed over: New World, given once its
    // dialog had ended but before the run took its answer, is refused (before, it freed the world
    // the run then walked), and so is Ctrl+L; while the dialog is open the dialog takes Ctrl+L.
    EXPECT_NE(
        log.find("Script: command 32835 refused: dialog 329 \"ShadowMap Renderer\" has not returned yet"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("Command 32792 refused: dialog 329 \"ShadowMap Renderer\" has not returned yet"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("This will destroy your current data"), std::string::npos) << log;
    // The World Tree's lines in that frame too (before, its close box closed it there); the
    // close sent a frame later closes it: shown at 89 and 92, gone at 93.
    for (const char* verb : {"tree", "close"})
        EXPECT_NE(log.find("Script: " + std::string(verb) +
                           " 198 refused: dialog 329 \"ShadowMap Renderer\" has not returned yet"),
                  std::string::npos)
            << verb << "\n"
            << log;
    std::string worldTree;
    std::istringstream logLines(log);
    for (std::string line; std::getline(logLines, line);)
        if (line.rfind("Window 198 \"", 0) == 0)
            worldTree += line.substr(line.rfind(' ') + 1) + " ";
    EXPECT_EQ(worldTree, "shown shown hidden ") << log;
    EXPECT_EQ(log.find("Script: window 198 is not shown"), std::string::npos) << log;
    // No line reached past an open dialog.
    EXPECT_EQ(log.find(" refused: the dialog "), std::string::npos) << log;
    // The finished run's result line is shown whole, clear of the OK button below it (before, the
    // button covered its end).
    EXPECT_EQ(log.find("Script: waited"), std::string::npos) << log;
    EXPECT_EQ(log.find("Window 329 cuts"), std::string::npos) << log;
    // The progress dialog's dark face over the street while the run goes on, Return pressed in
    // it; the street again once its Cancel button is let go.
    auto brightness = [&dir](const char* shot) {
        const SRegion r = Mean(ReadBytes(dir / shot), 150, 100, 350, 340);
        return r.r + r.g + r.b;
    };
    EXPECT_LT(brightness("progress.bmp"), 100.0);
    EXPECT_GT(brightness("cancelled.bmp"), 200.0);
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    // Each house's lightmaps: how many, how many lit above the ambient colour, how many of the
    // colour chosen (20, 90, 20 as the maps' 16-bit texels keep it), the widest.
    struct Maps
    {
        int count = 0, lit = 0, chosen = 0;
        unsigned widest = 0;
    };
    auto maps = [&dump](const std::string& house) {
        Maps m;
        const size_t at = dump.find("group \"" + house + "\"");
        if (at == std::string::npos)
            return m;
        std::istringstream lines(dump.substr(at, dump.find("\n  group ", at + 1) - at));
        for (std::string line; std::getline(lines, line);) {
            const size_t shadow = line.find(" shadow ");
            unsigned w = 0, h = 0;
            int r = 0, g = 0, b = 0;
            if (shadow == std::string::npos ||
                std::sscanf(line.c_str() + shadow, " shadow %ux%u brightest (%d, %d, %d)", &w, &h, &r, &g,
                            &b) != 5)
                continue;
            ++m.count;
            m.lit += r + g + b > 64 + 64 + 70 + 30;
            m.chosen += std::abs(r - 20) <= 6 && std::abs(g - 90) <= 6 && std::abs(b - 20) <= 6;
            m.widest = std::max({m.widest, w, h});
        }
        return m;
    };
    // At noon the house's lamps are out: every map reduced to the ambient colour chosen.
    const Maps noon = maps("Haus_C"), night = maps("Haus_D");
    EXPECT_GT(noon.count, 5) << dump;
    EXPECT_EQ(noon.chosen, noon.count) << dump;
    EXPECT_EQ(noon.lit, 0) << dump;
    EXPECT_EQ(noon.widest, 1u) << dump;
    // At night its neighbour's lamps light its rooms, at the 4 texels a unit typed (16 makes
    // the floors' maps about 30 texels wide).
    EXPECT_GT(night.lit, 2) << dump;
    EXPECT_GT(night.widest, 1u) << dump;
    EXPECT_LE(night.widest, 12u) << dump;
    // The statistics' "Shadow-Tex-Memory" line read "0 bytes" before the runs and names more
    // bytes after them: its white text reaches further right by a digit at least.
    auto lineEnd = [](const std::vector<uint8_t>& shot) {
        int end = -1;
        for (int y = 153; y < 164; ++y)
            for (int x = 0; x < 200; ++x) {
                int w = 0, h = 0;
                uint32_t rgb = 0;
                if (BmpPixel(shot, x, y, &w, &h, &rgb) && (rgb >> 16) > 235 && ((rgb >> 8) & 255) > 235 &&
                    (rgb & 255) > 235)
                    end = std::max(end, x);
            }
        return end;
    };
    const int before = lineEnd(ReadBytes(dir / "before.bmp")), after = lineEnd(ReadBytes(dir / "after.bmp"));
    EXPECT_GT(before, 120) << "the line is shown";
    EXPECT_GE(after, before + 5) << before << " -> " << after;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A lattice roof's clear texels let its lamp's light through onto the patch below, whether the
// editor holds its textures whole or halved (-shrinktextures, where the roof's page keeps half
// its texels): "Calc ShadowMaps..." on the pergola lights the patch under the roof both times.
TEST(EditorRun, AShadowMapSeesThroughALatticeRoofWithHalvedTexturesToo)
{
    for (const char* switches : {"", " -shrinktextures"}) {
        SCOPED_TRACE(switches);
        const fs::path dir = TempFolder(std::string("editor_lattice") + (switches[0] ? "_halved" : ""));
        ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir, "pergola"));
        std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                             "4 tree 198 select World\\Pergola\n"
                                             "5 dialog 331 wait\n"
                                             "5 control 198 32921                  # Calc ShadowMaps...\n"
                                             "7 clickcontrol 331 1080              # Texture Size: 64\n"
                                             "8 key BACK press\n"
                                             "9 key BACK press\n"
                                             "10 char 64\n"
                                             "11 clickcontrol 331 1                # OK\n"
                                             "18 command 32825                     # Save World\n"
                                             "20 command 32771                     # Exit\n";
        const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                                  " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                                  " VAREK_EXIT_AFTER_FRAMES=24 VAREK_INPUT_SCRIPT=script.txt"
                                  " ./VarekEdit -window -logging" +
                                  std::string(switches) + " Varek.wld > output.txt 2>&1");
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
        const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
        const size_t patch = dump.find("\"Pergolaboden\" at");
        ASSERT_NE(patch, std::string::npos) << dump;
        const std::string line = dump.substr(patch, dump.find('\n', patch) - patch);
        ASSERT_NE(line.find(" shadow "), std::string::npos) << line;
        unsigned w = 0, h = 0;
        int r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find(" shadow "), " shadow %ux%u brightest (%d, %d, %d)",
                              &w, &h, &r, &g, &b),
                  5)
            << line;
        // Lit through the clear texels: brighter than the ambient colour an unlit map keeps.
        EXPECT_GT(r + g + b, 64 + 64 + 70 + 100) << line;
        EXPECT_GT(w * h, 1u) << line;
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    }
}

// F9 without a chosen burglary (target, car and gang) says why no burglary can start and
// stays in the editor, instead of starting one with nobody in it.
TEST(EditorRun, F9WithoutAChosenBurglarySaysWhyItCannotStart)
{
    const fs::path dir = TempFolder("editor_f9");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 key F9 press\n"
                                         "6 command 32771                      # Exit (the editor's menu)\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_NE(
        log.find("MessageBox [Varek] No burglary can start: its target, car and gang have not been chosen."),
        std::string::npos)
        << log;
    EXPECT_EQ(log.find("Game initialization complete"), std::string::npos) << log;
    EXPECT_NE(log.find("Scripted run ended after 6 frames"), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A designer's behaviour edit: the front door of the first house gets a timed
// task through the Task List and Edit Task and a dependency on its states, and
// the saved world carries both in the door's own object data, which the game
// then reads without complaint.
TEST(EditorRun, GivesADoorATimedTaskAndADependencyThatTheGameReads)
{
    const fs::path dir = TempFolder("editor_tasks_run");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::error_code ec;
    JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec);
    ASSERT_FALSE(ec) << ec.message();
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                                         "5 command 32977                      # View Object-Properties\n"
                                         "6 control 340 1110                   # Show Main-Task-List\n"
                                         "7 tree 339 rclick\n"
                                         "7 dialog 344 wait\n"
                                         "7 command 32958                      # Add Task...\n" +
                                             // A Door task, chosen from the Tactic list.
                                             ChosenFromList(8, 344, 1119, "Door") +
                                             "13 clickcontrol 344 1                 # OK\n"
                                             // Its start time typed into Edit Task: 01:02:03.4.
                                             "16 tree 339 rclick Door\n"
                                             "16 dialog 344 wait\n"
                                             "16 command 32960                     # Edit Task...\n"
                                             "17 clickcontrol 344 1128             # Start Time\n"
                                             "19 clickcontrol 344 1117             # Hour: 0\n"
                                             "20 key BACK press\n"
                                             "21 char 1\n"
                                             "22 clickcontrol 344 1118             # Min: 0\n"
                                             "23 key BACK press\n"
                                             "24 char 2\n"
                                             "25 clickcontrol 344 1120             # Sec: 0\n"
                                             "26 key BACK press\n"
                                             "27 char 3.4\n"
                                             "28 key RETURN press\n"
                                             "30 tree 343 rclick\n"
                                             "31 command 32962                     # Add Dependency...\n"
                                             "32 control 347 1295                  # States\n"
                                             "32 control 347 1296                  # Open: cleared\n"
                                             "32 control 347 1296                  # Open: set\n"
                                             "33 control 347 1                     # OK\n"
                                             "37 command 32825                     # Save World\n"
                                             "39 command 32771                     # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;

    const fs::path logic = dir / "logic.txt";
    const int toolRc = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                  "' world logic Varek.wld >" + Quote(logic) + " 2>&1");
    const std::string text = ReadText(logic);
    ASSERT_EQ(toolRc, 0) << text;
    const size_t door = text.find("of \"Door_Left\"");
    ASSERT_NE(door, std::string::npos) << text;
    const size_t next = text.find("\n  \"", door + 1);
    const std::string own = text.substr(door, next == std::string::npos ? std::string::npos : next - door);
    EXPECT_NE(own.find("task 4 \"Door\" start 3723400"), std::string::npos) << own;
    // After the door's own answer to the picklock, which the level gives every door.
    EXPECT_NE(own.find("dependency 2: States: Open Set (0 linked tasks)"), std::string::npos) << own;

    // The game reads the saved world as its own.
    fs::remove(dir / "log.txt");
    const int game = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                                " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                                " VAREK_EXIT_AFTER_FRAMES=5 ./Varek -window -logging > game.txt 2>&1");
    const std::string gameLog = ReadText(dir / "log.txt");
    EXPECT_EQ(game, 0) << ReadText(dir / "game.txt") << gameLog;
    EXPECT_EQ(gameLog.find("INFO"), std::string::npos) << gameLog;
    EXPECT_NE(gameLog.find("World loaded successfuly"), std::string::npos) << gameLog;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The front door, which the guard checks, and the safe, which ticks and which the
// burglary target, the guard's lockers check and a window's alarm contact name,
// deleted (the jewels the burglary targets go with the safe that holds them), the safe
// and the world saved in the same frame; then another world
// loaded over the running one. Nothing of the freed objects is read (the sanitizer
// build fails on any read), the save says which references it dropped, and only
// those became "undefined". Dialogs are open on what goes: the door's Edit
// Dependency dialog while the door is deleted, and the attack points dialog of a
// model while the other world is loaded. Each goes with what it edits, so the OK
// and the "Add" that follow find no dialog.
TEST(EditorRun, DeletingObjectsAndLoadingAWorldUnderOpenDialogsLeaveNothingPointingAtFreedObjects)
{
    const fs::path dir = TempFolder("editor_delete_references");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    const std::string before = WorldLogic(dir, "Varek.wld");
    std::ofstream(dir / "script.txt")
        << "2 command 32837                      # View World-Tree\n"
           "3 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
           "3 command 32977                      # View Object-Properties\n"
           "4 control 340 1110                   # Show Main-Task-List\n"
           "5 tree 343 rclick 'Mich' aufbrechen mit 'Dietrich'\n"
           "6 command 32964                      # Edit Dependency...\n"
           "7 control 347 1294                   # Timer: the dialog is open\n"
           "8 command 32818                      # Delete: the door\n"
           "9 control 347 1                      # OK\n"
           "10 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
           "11 command 32818                     # Delete\n"
           "11 command 32825                     # Save World, in the same frame\n"
           "12 command 32809                     # Model View\n"
           "12 command 32784                     # View Model-List\n"
           "13 tree 190 select Models\\Furniture\\Stuhl\n"
           "14 command 32996                     # Edit AttackPoints...\n"
           "15 control 400 1271                  # Add: the chair gets a point\n"
           "16 answer ok                         # Load World asks\n" +
               TypedFileName(16, 1536, "command 32792   # Load World...", "other.wld") +
               "21 control 400 1271                  # Add\n"
               "22 command 32771                     # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("no tree item"), std::string::npos) << log;
    // The dialogs were open until their door and model went, and not after.
    EXPECT_NE(log.find("Script: window 347 is not shown"), std::string::npos) << log;
    EXPECT_NE(log.find("Script: window 400 is not shown"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "is not shown"), 2u) << log;
    for (const char* line :
         {"Save: task \"BurglaryTarget\" of \"Einbruch\" referred to the deleted object \"Tresor\"; the "
          "reference "
          "was dropped",
          "Save: task \"Check Lockers\" of \"Wachmann\" referred to the deleted object \"Tresor\"",
          "Save: task \"SetRemoteAlarmState\" of \"Window_Left\" referred to the deleted object \"Tresor\"",
          "Save: task \"Check doors and windows\" of \"Wachmann\" referred to the deleted object "
          "\"Door_Left\"",
          "Save: task \"Check Objects\" of \"Wachmann\" referred to the deleted object \"Door_Left\"",
          "Save: task \"Alarmanlage\" of \"Alarmanlage\" referred to the deleted object \"Tresor\"",
          "Save: task \"BurglaryTarget\" of \"Einbruch\" referred to the deleted object \"Schmuck\""})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(Occurrences(log, "the reference was dropped"), 7u) << log;
    EXPECT_EQ(Occurrences(log, "World loaded successfuly"), 2u) << log;

    const std::string after = WorldLogic(dir, "Varek.wld");
    EXPECT_EQ(after.find("of \"Tresor\""), std::string::npos) << after;
    EXPECT_EQ(after.find("of \"Door_Left\""), std::string::npos) << after;
    // The seven references, and nothing else, lost their object.
    EXPECT_EQ(Occurrences(after, "= undefined"), Occurrences(before, "= undefined") + 7) << after;
    const int trip = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                "' world roundtrip Varek.wld trip.wld > trip.txt 2>&1");
    EXPECT_EQ(trip, 0) << ReadText(dir / "trip.txt");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The other removals of the editor on objects that tick and that tasks name:
// Cut, Delete Group (answered OK), the Model List's "Remove All Except
// Selection" and "New World". The save in between leaves out what the cut and the
// deleted group took along.
TEST(EditorRun, CutDeleteGroupModelRemovalAndNewWorldLeaveNothingPointingAtFreedObjects)
{
    const fs::path dir = TempFolder("editor_removals");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
           "5 command 32907                      # Cut\n"
           "7 tree 198 rclick World\\Fussgaenger\n"
           "8 answer ok\n"
           "8 command 32898                      # Delete Group\n"
           "10 command 32825                     # Save World\n"
           "11 command 32784                     # View Model-List\n"
           "12 tree 190 rclick Models\\Furniture\\Stuhl\n"
           "13 command 33018                     # Remove All Except Selection\n"
           "15 answer ok\n"
           "15 command 32835                     # New World\n"
           "18 command 32771                     # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("delete this group? -> OK"), std::string::npos) << log;
    EXPECT_NE(log.find("destroy your current data. Proceed anyway? -> OK"), std::string::npos) << log;
    // The cut safe waits in the paste buffer: the save leaves the tasks' references to it out.
    EXPECT_EQ(Occurrences(log, "names \"Tresor\", which was cut and is not pasted yet"), 4u) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_EQ(dump.find("\"Fussgaenger\" at"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\"Tresor\" at"), std::string::npos) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// "Load World..." fills the Model List and the Texture List with the loaded world's items
// (the old ones went with the old world); "New World" leaves both empty, no texture kept.
TEST(EditorRun, LoadWorldRefillsTheModelAndTextureListsAndNewWorldEmptiesThem)
{
    const fs::path dir = TempFolder("editor_load_lists");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    std::ofstream(dir / "script.txt")
        << "2 command 32784                      # View Model-List\n"
           "2 key F6 press                       # Model View\n"
           "3 command 32796                      # View Texture-List\n"
           "4 tree 190 select Models\\Street\\Baum\n"
           "4 tree 193 select brick\n"
           "6 answer ok                          # Load World asks\n" +
               TypedFileName(6, 1536, "command 32792   # Load World...", "other.wld") +
               "11 tree 190 select Models\\Street\\Baum\n"
               "11 tree 193 select brick\n"
               "12 answer ok\n"
               "12 command 32835                      # New World\n"
               "14 tree 193 select brick\n"
               "14 tree 190 select Models\\Street\\Baum\n"
               "15 command 32771                     # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(Occurrences(log, "World loaded successfuly"), 2u) << log;
    // Only the two selections after "New World" find nothing.
    // The last question is New World's (Load World asked one before it).
    const size_t cleared = log.rfind("destroy your current data. Proceed anyway? -> OK");
    ASSERT_NE(cleared, std::string::npos) << log;
    EXPECT_EQ(log.find("Script:"), log.find("Script: no tree item 'brick' in window 193", cleared)) << log;
    EXPECT_NE(log.find("Script: no tree item 'Models\\Street\\Baum' in window 190", cleared),
              std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, "Script:"), 2u) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The y of the first placed model or object named `name` in a world dump ("... "name" at (x, y, z)").
float PlacedY(const std::string& dump, const std::string& name, size_t from = 0)
{
    const size_t at = dump.find("\"" + name + "\" at (", from);
    float x = 0, y = -1000;
    if (at != std::string::npos)
        std::sscanf(dump.c_str() + at + name.size() + 7, "%f, %f", &x, &y);
    return y;
}

// A tree placed from the Model List and the car dragged over the street stand on the
// ground as the sample's own trees and the car did, not sunk into it; the Model List's light
// item "Point" places a point light.
TEST(EditorRun, PlacedAndDraggedObjectsStandOnTheGround)
{
    const fs::path dir = TempFolder("editor_on_ground");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    std::ofstream(dir / "script.txt") << "2 command 32784                      # View Model-List\n"
                                         "2 command 32837                      # View World-Tree\n"
                                         "3 tree 190 select Models\\Street\\Baum\n"
                                         "4 move 300 350\n"
                                         "5 move 320 360\n"
                                         "6 click left 320 360                 # the tree placed\n"
                                         "7 tree 198 select World\\Strasse\\*hero_car\n"
                                         "8 down left 320 300                  # the car dragged\n"
                                         "9 move 330 300\n"
                                         "10 move 340 300\n"
                                         "11 move 360 310\n"
                                         "12 move 380 320\n"
                                         "13 up left 380 320\n"
                                         "14 tree 190 select Lights\\Point\n"
                                         "15 move 420 300\n"
                                         "16 move 430 330\n"
                                         "17 click left 430 330                # a point light placed\n"
                                         "18 command 32825                     # Save World\n"
                                         "19 command 32771                     # Exit\n";
    const int rc = RunEditor(dir);
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    const std::string after = DumpAfterFirstLine(dir, "Varek.wld");
    // The new tree comes first among the world's nodes; the sample's trees stand at 0.45.
    const size_t tree = after.find("\n  model #9 \"Baum\" at (");
    ASSERT_NE(tree, std::string::npos) << after;
    EXPECT_NEAR(PlacedY(after, "Baum", tree), PlacedY(before, "Baum"), 0.01f) << after;
    EXPECT_NEAR(PlacedY(before, "Baum"), 0.45f, 0.01f);
    EXPECT_NE(after.find("\"*hero_car\" at ("), before.find("\"*hero_car\" at (")) << "the car moved";
    EXPECT_NEAR(PlacedY(after, "*hero_car"), PlacedY(before, "*hero_car"), 0.01f) << after;
    // The light item "Point" of the Model List places a point light, the world's first node now.
    EXPECT_EQ(Occurrences(after, " light point at ("), Occurrences(before, " light point at (") + 1) << after;
    EXPECT_EQ(after.find("\n  light point at ("), after.find("\nWorld tree:\n") + 12) << after;
    EXPECT_EQ(ReadText(dir / "log.txt").find("Script:"), std::string::npos) << ReadText(dir / "log.txt");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Double clicks in the perspective view pick what lies under the pointer. Each pick draws the
// objects one by one and looks at the pixel after each: the same run with the pointer only
// moving about must not take much less time. Before, each look read the whole picture back
// from the card, and one double click on the sample took seconds (half a minute and more in
// the checked build on a busy machine).
TEST(EditorRun, DoubleClicksInThePerspectiveViewPickWithoutReadingTheWholePictureEachTime)
{
    const fs::path dir = TempFolder("editor_picks");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const auto timed = [&](const char* verb) {
        std::ostringstream script;
        for (int i = 0; i < 16; ++i)
            script << 4 + 2 * i << ' ' << verb << ' ' << 120 + (i * 97) % 400 << ' ' << 140 + (i * 61) % 260
                   << '\n';
        std::ofstream(dir / "script.txt") << script.str();
        const auto began = std::chrono::steady_clock::now();
        const int rc = RunEditor(dir);
        EXPECT_EQ(rc, 0) << ReadText(dir / "output.txt");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    const double moving = timed("move");
    const double picking = timed("dblclick left");
    EXPECT_LT(picking, 2.0 * moving + 10.0) << "moving " << moving << " s, picking " << picking << " s";
    EXPECT_NE(ReadText(dir / "log.txt").find("World loaded successfuly"), std::string::npos);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The ground points "probe 320 240" logged, in order.
std::vector<CVector> CentreProbes(const std::string& log)
{
    std::vector<CVector> points;
    for (size_t at = log.find("Probe 320 240: ground "); at != std::string::npos;
         at = log.find("Probe 320 240: ground ", at + 1)) {
        CVector p;
        if (std::sscanf(log.c_str() + at, "Probe 320 240: ground %f %f %f", &p.x, &p.y, &p.z) == 3)
            points.push_back(p);
    }
    return points;
}

// A double click in the World Tree with Shift held glides the camera to the guard (3 units a
// second of game clock, eased); without Shift the camera jumps to the hero at once.
TEST(EditorRun, AShiftDoubleClickInTheWorldTreeGlidesTheCameraAPlainOneJumps)
{
    const fs::path dir = TempFolder("editor_glide");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string script = "2 move 320 240\n"
                               "2 command 32837                      # View World-Tree\n"
                               "3 probe 320 240\n"
                               "3 key SHIFT down\n"
                               "4 tree 198 select World\\Wachmann\n"
                               "4 tree 198 dblclick World\\Wachmann\n"
                               "5 key SHIFT up\n"
                               "5 probe 320 240\n"
                               "15 probe 320 240\n"
                               "40 probe 320 240\n"
                               "41 tree 198 select World\\Hero\n"
                               "41 tree 198 dblclick World\\Hero\n"
                               "42 probe 320 240\n"
                               "43 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, script, 44);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const std::vector<CVector> p = CentreProbes(log);
    ASSERT_EQ(p.size(), 5u) << log;
    // The view looks down at the guard (-0.72, 0.2575, -3.0025) from the start pose's side.
    const CVector guard(-0.72f, 0.02f, -2.765f), hero(-0.72f, 0.02f, 0.335f);
    EXPECT_LT((p[1] - p[0]).length(), 0.1f) << "the glide has only begun";
    EXPECT_GT((p[2] - p[0]).length(), 0.3f) << "under way";
    EXPECT_GT((p[2] - guard).length(), 0.3f) << "not there yet";
    EXPECT_LT((p[3] - guard).length(), 0.02f) << "arrived";
    EXPECT_LT((p[4] - hero).length(), 0.02f) << "a plain double click jumps";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// F6 with an object chosen in the Model List opens the object's model: the Model Tree,
// shown afterwards, holds it. Model View shows the model chosen in the Model List alone, not
// the street around the origin (the pictures show the tool windows beside it); a double click on it picks its
// mesh (outlined, selected in the Model Tree) and Delete takes that node out of the model; the right
// button on it opens its "Mesh" menu, whose commands switch its flags and turn its faces inside
// out ("Inverse Culling"). The Model Tree's menu is
// gone in the frame that Escape closes it. Then, after "New World", a world file
// that cannot be read whole (cut to half) is loaded: it is shown as far as it was read, the designer is told,
// Save World does not write that part over the file, and "Save World As..." keeps it under
// another name.
TEST(EditorRun, ModelViewShowsTheChosenModelAndAWorldLoadedInPartIsNotSavedOverItsFile)
{
    const fs::path dir = TempFolder("editor_object_model");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    const std::vector<uint8_t> cut(world.begin(), world.begin() + ptrdiff_t(world.size() / 2));
    std::ofstream(dir / "cut.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
    const std::string script = "2 command 32784                      # View Model-List\n"
                               "3 tree 190 select Objects\\Burglary\\Tresor\n"
                               "4 command 32809                      # Model View\n"
                               "5 command 32778                      # View Model-Tree\n"
                               "6 tree 183 select Tresor_zu          # the safe's closed state's model\n"
                               "6 tree 183 rclick Tresor_zu\n"
                               "6 menu\n"
                               "7 key ESCAPE press                   # closes the menu alone\n"
                               "7 menu\n"
                               "7 tree 190 select Models\\Furniture\\Stuhl\n"
                               "8 click right 560 100                # beside the chair: no menu\n"
                               "8 menu\n"
                               "9 click right 320 240                # on the chair: its mesh's menu\n"
                               "9 menu\n"
                               "10 command 32951                     # Smooth\n"
                               "11 click right 320 240\n"
                               "11 menu\n"
                               "12 command 32951                     # Smooth again\n"
                               "12 key ESCAPE press                  # the mesh no longer selected\n"
                               "13 snapshot model.bmp\n"
                               "14 click right 320 240\n"
                               "15 command 32780                     # Inverse Culling\n"
                               "16 snapshot inverted.bmp\n"
                               "17 dblclick left 320 240             # the chair\n"
                               "19 snapshot picked.bmp\n"
                               "20 command 32818                     # Delete\n"
                               "21 snapshot deleted.bmp\n"
                               "22 tree 183 select Stuhl\\Stuhl\n"
                               "22 answer ok\n"
                               "22 command 32835                     # New World: nothing to lose\n"
                               // The files' names typed into the file dialogs.
                               + TypedFileName(23, 1536, "command 32792   # Load World...", "cut.wld") +
                               "28 command 32825                     # Save World: refused\n" +
                               TypedFileName(29, 1537, "command 32793   # Save World As...", "kept.wld") +
                               "34 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, script, 36);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // Pixels inside (or, with `outside`, outside) the chair's box in the middle that pass `test`;
    // outside, the menu bar and the tool windows at the left are left out.
    auto count = [&](const char* shot, bool outside, const std::function<bool(int, int, int)>& test) {
        const std::vector<uint8_t> bmp = ReadBytes(dir / shot);
        int w = 0, h = 0, n = 0;
        uint32_t rgb = 0;
        for (int y = 24; y < 480; ++y)
            for (int x = 262; x < 640; ++x) {
                const bool inBox = x >= 290 && x < 350 && y >= 195 && y < 285;
                if (inBox != outside && BmpPixel(bmp, x, y, &w, &h, &rgb) &&
                    test(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)))
                    ++n;
            }
        return n;
    };
    const auto wood = [](int r, int g, int b) { return r > 80 && r > g + 20 && g > b; };
    const auto coloured = [](int r, int g, int b) { return std::max({r, g, b}) - std::min({r, g, b}) > 24; };
    const auto outline = [](int r, int g, int b) { return g > 150 && g > r + 40 && g > b + 40; };
    EXPECT_GT(count("model.bmp", false, wood), 200);
    // "Inverse Culling" turns the chair's faces inside out: what is seen of it now are its inner
    // sides, facing away from the light, so the wood is still there but dark.
    const auto darkWood = [](int r, int g, int b) { return r > 30 && r > g + 5 && g > b; };
    EXPECT_LT(count("inverted.bmp", false, wood), count("model.bmp", false, wood) / 4);
    EXPECT_GT(count("inverted.bmp", false, darkWood), 800);
    // The pictures show what the designer sees: beside the view, the Model Tree's white rows.
    EXPECT_GT(
        CountFilePixels(dir / "model.bmp", [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; }),
        20000);
    // Around it only the grid and the caption: no street, no houses.
    EXPECT_EQ(count("model.bmp", true, coloured), 0);
    EXPECT_EQ(count("model.bmp", false, outline), 0);
    EXPECT_GT(count("picked.bmp", false, outline), 20);
    EXPECT_EQ(count("deleted.bmp", false, wood), 0);
    EXPECT_NE(log.find("Script: no tree item 'Stuhl\\Stuhl' in window 183"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Script:"), 1u) << log;
    // The right button on the chair's mesh opens the menu "Mesh" with the mesh's flags
    // checked; "Smooth" switches the flag, as the menu shows the next time.
    std::vector<std::string> menus;
    for (size_t at = log.find("Menu: "); at != std::string::npos; at = log.find("Menu: ", at + 1))
        menus.push_back(log.substr(at, log.find('\n', at) - at));
    ASSERT_EQ(menus.size(), 5u) << log;
    EXPECT_EQ(menus[0], "Menu: 32783 \"Show All Nodes\"; 32812 \"Show Locators\";");
    EXPECT_EQ(menus[1], "Menu: none open") << "after Escape";
    menus.erase(menus.begin(), menus.begin() + 2);
    EXPECT_EQ(menus[0], "Menu: none open");
    const std::string smooth = "32951 \"Smooth\" checked;";
    EXPECT_NE(
        menus[1].find("32780 \"Inverse Culling\"; 32890 \"Inverse Normals\"; 32781 \"Backface Culling On\""),
        std::string::npos)
        << menus[1];
    EXPECT_NE(menus[1].find(smooth), std::string::npos) << menus[1];
    EXPECT_EQ(menus[2].find(smooth), std::string::npos) << menus[2];
    EXPECT_NE(menus[2].find("32951 \"Smooth\";"), std::string::npos) << menus[2];
    // All else as it was.
    const auto apartFromSmooth = [](const std::string& menu) {
        const size_t at = menu.find(" 32951"), next = menu.find(" 32886");
        return at == std::string::npos || next == std::string::npos ? menu
                                                                    : menu.substr(0, at) + menu.substr(next);
    };
    EXPECT_EQ(apartFromSmooth(menus[1]), apartFromSmooth(menus[2]));

    // The world loaded in part: told, and no file written over.
    EXPECT_EQ(ReadBytes(dir / "cut.wld"), cut);
    EXPECT_EQ(ReadBytes(dir / "Varek.wld"), world);
    EXPECT_EQ(Occurrences(log, "was loaded only in part: Save World will not write over the world file"), 1u)
        << log;
    EXPECT_EQ(Occurrences(log, "MessageBox [Varek] The world could not be loaded whole."), 1u) << log;
    EXPECT_EQ(Occurrences(log, "Save World refused: '"), 1u) << log;
    // What was read, saved under the new name, is a world the tool reads whole.
    ASSERT_TRUE(fs::exists(dir / "kept.wld")) << log;
    EXPECT_NE(DumpAfterFirstLine(dir, "kept.wld").find("Model list:"), std::string::npos);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The ground point a probe of pixel (320, 400) finds in the editor's start view (yaw pi,
// pitch pi/4, target 0) with the eye `distance` away: the pixel's ray, tan(pi/8) x 2/3
// below the middle of the picture, meets the ground at height `y`.
float ProbedZ(float distance, float y)
{
    const float s = std::sqrt(0.5f), k = std::tan(3.14159265f / 8) * (2.0f * 400 / 480 - 1);
    return -distance * s + (distance * s - y) * (1 - k) / (1 + k);
}

// The Perspective View is drawn from its camera record with the eye 1.3 to the power of
// the zoom away, before and after the wheel zooms out; with "Fog" on, what lies beyond
// the fog's end shows the fog colour.
// What the level designer reads off the views: the Top View names itself below the menu bar,
// counts the world it shows, draws the path connections of the street and, with "Light-Objects"
// on, a marker at every light; the Model View counts the model of the chosen object, and the
// Object Editor shows the chosen action's values, which its keys change (end, speed, event time,
// a sound chosen in Add Sound-FX, whose list and buttons show whole, moved and a second one
// deleted) and the saved world keeps; the line of the field the keys act on is framed.
TEST(EditorRun, TheViewsShowTheirNameCountsConnectionsLightMarkersAndTheEditedAction)
{
    const fs::path dir = TempFolder("editor_view_marks");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt")
        << "2 command 32804                      # Top View\n"
           "4 snapshot top.bmp\n"
           "5 command 33017                      # Light-Objects\n"
           "7 snapshot lights.bmp\n"
           "8 command 32784                      # View Model-List\n"
           "9 tree 190 dblclick Objects\\Burglary\\Tresor\n"
           "10 command 32809                     # Model View\n"
           "12 snapshot model.bmp\n"
           "13 tree 190 select Objects\\Burglary\\Tresor\\OPENING\n"
           "14 command 32811                     # Object Editor\n"
           "15 down left 100 259                 # the list's caption\n"
           "16 move 480 100\n"
           "17 up left 480 100\n"
           "19 snapshot object.bmp\n"
           // The action's values changed by the Object Editor's keys.
           "20 click right 200 150               # the view takes the keys\n"
           "21 key DOWN press\n"
           "22 key DOWN press                    # the end\n"
           "22 snapshot end_field.bmp\n"
           "23 key HOME press                    # at the start\n"
           "24 key DOWN press                    # the speed\n"
           "25 key SHIFT down\n"
           "25 key RIGHT press\n"
           "25 key SHIFT up\n"
           "26 key RIGHT press                   # 111 %\n"
           "27 key DOWN press                    # the event's time\n"
           "28 key NEXT press                    # set, at the start\n"
           "29 key DOWN press                    # the sounds\n"
           "30 dialog 435 wait\n"
           "30 key RETURN press                  # Add Sound-FX\n" +
               ChosenFromList(31, 435, 1149, "CASHREGISTER_CLING") +
               "35 windows\n"
               "37 clickcontrol 435 1                # OK: the sound chosen\n"
               "40 key CTRL down\n"
               "40 key RIGHT press                   # that sound\n"
               "40 key CTRL up\n"
               "41 key RIGHT press                   # a hundredth later\n"
               "42 dialog 435 wait\n"
               "42 key RETURN press\n"
               "44 clickcontrol 435 1\n"
               "47 key DELETE press                  # the second sound goes\n"
               "48 key UP press\n"
               "49 key UP press\n"
               "50 key UP press\n"
               "51 key UP press\n"
               "52 key UP press                      # the action\n"
               "53 snapshot edited.bmp\n"
               "54 key RIGHT press                   # the next one\n"
               "55 snapshot next.bmp\n"
               "56 key LEFT press                    # and back\n"
               "57 snapshot back.bmp\n"
               "58 command 32825                     # Save World\n"
               "59 answer ok\n" +
               TypedFileName(59, 1536, "command 32792   # Load World...", "Varek.wld") +
               "64 tree 190 select Objects\\Burglary\\Tresor\\OPENING\n"
               "65 command 32811                     # Object Editor\n"
               "67 snapshot reloaded.bmp\n"
               "68 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 70);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // Pixels of a rectangle that pass a test of their colour.
    auto count = [&](const char* shot, int x0, int y0, int x1, int y1,
                     const std::function<bool(int, int, int)>& test) {
        const std::vector<uint8_t> bmp = ReadBytes(dir / shot);
        int w = 0, h = 0, n = 0;
        uint32_t rgb = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (BmpPixel(bmp, x, y, &w, &h, &rgb))
                    n += test(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
        return n;
    };
    auto white = [](int r, int g, int b) { return r >= 200 && g >= 200 && b >= 200; };
    // The overlay's text: the view's name at the top right, under the menu bar (which covers the
    // picture's top 22 rows), and the world's counts at the left.
    EXPECT_GT(count("top.bmp", 580, 22, 640, 40, white), 12) << "TOP";
    EXPECT_GT(count("top.bmp", 0, 24, 200, 180, white), 600) << "the world counts";
    // The connections join the road's pieces and the pavements in the marker colour (208, 144, 144).
    auto connection = [](int r, int g, int b) {
        return std::abs(r - 208) < 20 && std::abs(g - 144) < 20 && std::abs(b - 144) < 20;
    };
    EXPECT_GT(count("top.bmp", 0, 24, 640, 480, connection), 1000);
    // "Light-Objects" puts a marker on the street lamps' lights; nothing else changes.
    {
        const std::vector<uint8_t> before = ReadBytes(dir / "top.bmp"), after = ReadBytes(dir / "lights.bmp");
        ASSERT_EQ(before.size(), after.size());
        int changed = 0;
        for (size_t i = 54; i < before.size(); i += 3)
            changed +=
                before[i] != after[i] || before[i + 1] != after[i + 1] || before[i + 2] != after[i + 2];
        EXPECT_GT(changed, 20);
    }
    // The Model View counts the safe's model (triangles, vertices, texture memory), the Object
    // Editor shows the chosen action: six lines from 95 rows above the picture's bottom.
    EXPECT_GT(count("model.bmp", 0, 44, 200, 90, white), 60);
    EXPECT_GT(count("object.bmp", 540, 22, 640, 40, white), 40) << "OBJECT EDITOR";
    EXPECT_GT(count("object.bmp", 0, 400, 200, 480, white), 150);
    // The line of the field the keys act on is framed with dots: the action's (its frame's top
    // row 96 rows above the picture's foot), then the end's two lines lower.
    EXPECT_GT(count("object.bmp", 0, 384, 120, 385, white), 40);
    EXPECT_LT(count("object.bmp", 0, 410, 120, 411, white), 5);
    EXPECT_GT(count("end_field.bmp", 0, 410, 120, 411, white), 40);
    EXPECT_LT(count("end_field.bmp", 0, 384, 120, 385, white), 5);
    // The keys changed the action's end, speed, event and sounds; the next action shows other
    // values, the edited one its own again, also in the world saved and loaded again.
    {
        const std::vector<uint8_t> shown = ReadBytes(dir / "object.bmp"),
                                   edited = ReadBytes(dir / "edited.bmp");
        EXPECT_GT(DifferingPixels(shown, edited, 0, 380, 320, 480), 100);
        EXPECT_GT(DifferingPixels(edited, ReadBytes(dir / "next.bmp"), 0, 380, 320, 480), 100);
        EXPECT_EQ(DifferingPixels(edited, ReadBytes(dir / "back.bmp"), 0, 380, 320, 480), 0);
        EXPECT_EQ(DifferingPixels(edited, ReadBytes(dir / "reloaded.bmp"), 0, 380, 320, 480), 0);
        EXPECT_NE(log.find("Saving '"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("Click on control 1 of window 435 at "), std::string::npos) << log;
    EXPECT_EQ(log.find(" cuts control "), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(
        dump.find("\"Tresor\" states CLOSED(model #46) OPENING(model #47, sound \"CASHREGISTER_CLING\" at 0) "
                  "OPEN(model #47) CLOSING(model #46)"),
        std::string::npos)
        << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A sound whose name is longer than 63 letters, chosen in Add Sound-FX for the safe's opening, is
// saved whole and read back whole: before, the event kept 63 letters and named no sound.
TEST(EditorRun, ASoundEventWithALongNameIsSavedWhole)
{
    const fs::path dir = TempFolder("editor_long_sound");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string name = "CASHREGISTER_CLING_OF_THE_OLD_TILL_IN_THE_BACK_ROOM_OF_THE_SHOP_AT_NIGHT";
    const fs::path sounds = dir / "data" / "sounds.txt";
    const std::string definitions = name + " = cling.wav, SFX, , 1\r\n" + ReadText(sounds);
    fs::remove(sounds);
    std::ofstream(sounds, std::ios::binary) << definitions;
    std::ofstream(dir / "script.txt") << "2 command 32784                      # View Model-List\n"
                                         "3 tree 190 dblclick Objects\\Burglary\\Tresor\n"
                                         "7 tree 190 select Objects\\Burglary\\Tresor\\OPENING\n"
                                         "8 command 32811                      # Object Editor\n"
                                         "9 down left 100 259                  # the list's caption\n"
                                         "10 move 480 100\n"
                                         "11 up left 480 100\n"
                                         "13 click right 200 150               # the view takes the keys\n"
                                         "14 key DOWN press\n"
                                         "15 key DOWN press\n"
                                         "16 key DOWN press\n"
                                         "17 key DOWN press\n"
                                         "18 key DOWN press                    # the sounds\n"
                                         "19 dialog 435 wait\n"
                                         "19 key RETURN press                  # Add Sound-FX\n" +
                                             ChosenFromList(20, 435, 1149, name) +
                                             "25 windows\n"
                                             "27 clickcontrol 435 1                # OK\n"
                                             "30 command 32825                     # Save World\n"
                                             "31 answer ok\n"
                                             "33 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 35);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("OPENING(model #47, sound \"" + name + "\" at 0)"), std::string::npos) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

TEST(EditorRun, TheEditorViewIsDrawnFromItsRecordAndClearsToTheFogColour)
{
    const fs::path dir = TempFolder("editor_camera");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "2 move 320 240\n"
                                         "3 probe 320 400\n"
                                         "3 wheel -10                          # zoom 4 + 4.8\n"
                                         "5 probe 320 400\n"
                                         "5 command 32983                      # Fog\n"
                                         "7 snapshot fog.bmp\n"
                                         // A fog colour typed into Fog Properties.
                                         "8 dialog 433 wait\n"
                                         "8 command 33016                      # Fog Properties...\n"
                                         "9 windows\n"
                                         "10 clickcontrol 433 1088             # Red:\n"
                                         "11 key BACK press\n"
                                         "12 key BACK press\n"
                                         "13 char 200\n"
                                         "14 clickcontrol 433 1089             # Green:\n"
                                         "15 key BACK press\n"
                                         "16 key BACK press\n"
                                         "17 char 40\n"
                                         "18 clickcontrol 433 1090             # Blue:\n"
                                         "19 key BACK press\n"
                                         "20 key BACK press\n"
                                         "21 char 40\n"
                                         "22 clickcontrol 433 1                # OK\n"
                                         "25 snapshot typed.bmp\n"
                                         // Another chosen with Select..., in the colour chooser.
                                         "26 dialog 433 wait\n"
                                         "26 command 33016                     # Fog Properties...\n"
                                         "27 dialog 1538 wait\n"
                                         "28 clickcontrol 433 1333             # Select...\n"
                                         "31 clickcontrol 1538 706             # Red:\n"
                                         "32 key BACK press\n"
                                         "33 key BACK press\n"
                                         "34 key BACK press\n"
                                         "35 char 40\n"
                                         "36 clickcontrol 1538 708             # Blue:\n"
                                         "37 key BACK press\n"
                                         "38 key BACK press\n"
                                         "39 char 200\n"
                                         "40 clickcontrol 1538 1               # OK\n"
                                         "43 clickcontrol 433 1                # OK\n"
                                         "46 snapshot chosen.bmp\n"
                                         "47 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 49);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    std::vector<float> z;
    for (size_t at = log.find("Probe 320 400: ground "); at != std::string::npos;
         at = log.find("Probe 320 400: ground ", at + 1)) {
        float x = 0, y = 0, zz = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "Probe 320 400: ground %f %f %f", &x, &y, &zz), 3);
        z.push_back(zz);
        EXPECT_NEAR(y, 0.008f, 0.01f);
    }
    ASSERT_EQ(z.size(), 2u) << log;
    EXPECT_NEAR(z[0], ProbedZ(std::pow(1.3f, 4.0f), 0.008f), 0.02f);
    EXPECT_NEAR(z[1], ProbedZ(std::pow(1.3f, 8.8f), 0.008f), 0.02f);
    // The start settings' walk fog colour, (88, 88, 80), above the town (below the menu bar).
    const std::vector<uint8_t> bmp = ReadBytes(dir / "fog.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    for (const auto& [x, y] : {std::pair{5, 30}, std::pair{320, 30}, std::pair{600, 60}}) {
        ASSERT_TRUE(BmpPixel(bmp, x, y, &w, &h, &rgb));
        EXPECT_NEAR(int(rgb >> 16), 88, 8) << x << "," << y;
        EXPECT_NEAR(int((rgb >> 8) & 0xFF), 88, 8) << x << "," << y;
        EXPECT_NEAR(int(rgb & 0xFF), 80, 8) << x << "," << y;
    }
    // Fog Properties showed its fields, button and OK whole; the typed colour clears the view.
    EXPECT_NE(log.find("Click on control 1 of window 433 at "), std::string::npos) << log;
    EXPECT_EQ(log.find(" cuts control "), std::string::npos) << log;
    // The colour chooser took the clicks and keys over Fog Properties and gave its colour back.
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const struct
    {
        const char* picture;
        int red, green, blue;
    } colours[] = {{"typed.bmp", 200, 40, 40}, {"chosen.bmp", 40, 40, 200}};
    for (const auto& colour : colours) {
        const std::vector<uint8_t> shot = ReadBytes(dir / colour.picture);
        for (const auto& [x, y] : {std::pair{5, 30}, std::pair{320, 30}, std::pair{600, 60}}) {
            ASSERT_TRUE(BmpPixel(shot, x, y, &w, &h, &rgb)) << colour.picture;
            EXPECT_NEAR(int(rgb >> 16), colour.red, 8) << colour.picture << " " << x << "," << y;
            EXPECT_NEAR(int((rgb >> 8) & 0xFF), colour.green, 8) << colour.picture << " " << x << "," << y;
            EXPECT_NEAR(int(rgb & 0xFF), colour.blue, 8) << colour.picture << " " << x << "," << y;
        }
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The attack points of a chair edited in Model View through their dialog, the view
// held while it is open, the camera positioned with Ctrl+D, a shape point added in
// Model Ground View, and the world saved; then F10 starts planning the burglary
// chosen in its dialog (a number the world has no burglary of is refused with a word).
TEST(EditorRun, EditsAttackPointsInTheModelViewAndSavesThem)
{
    const fs::path dir = TempFolder("editor_attack_points");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string script =
        "3 command 32784                      # View Model-List\n"
        "4 tree 190 select Models\\Furniture\\Stuhl\n"
        "5 command 32809                      # Model View\n"
        // The Model List had the keys: a click beside the chair gives them to the view.
        "5 click right 560 100\n"
        "6 command 32996                      # Edit AttackPoints...\n"
        "7 control 400 1271                   # Add\n"
        "8 control 400 1273                   # Mirror\n"
        "9 control 400 1271                   # Add\n"
        // The first point chosen by its line, which holds a '#', and copied.
        "10 clickcontrol 400 1270 \"AttackPoint #1\"\n"
        "13 control 400 1274                  # Copy\n"
        "14 key F4 press                      # the view stays\n"
        "15 command 32996                     # a second dialog does not open\n"
        "16 close 400\n"
        // The camera's target typed into Position Camera, the burglary's number into
        // Start Planning Mode.
        "17 dialog 431 wait\n"
        "18 key CTRL down\n"
        "18 key D press                       # Position Camera\n"
        "18 key CTRL up\n"
        "20 clickcontrol 431 1189             # X: 0\n"
        "21 key BACK press\n"
        "22 char 10\n"
        "23 clickcontrol 431 1190             # Y: 0\n"
        "24 key BACK press\n"
        "25 char 2\n"
        "26 clickcontrol 431 1191             # Z: 0\n"
        "27 key BACK press\n"
        "28 char -5\n"
        "29 key RETURN press\n"
        "31 key F7 press                      # Model Ground View\n"
        "32 command 32778                     # View Model-Tree\n"
        "33 tree 183 select Stuhl\\Stuhl\n"
        "33 snapshot shape_before.bmp\n"
        "34 click left 307 207                # a vertex of the chair's back\n"
        "34 snapshot shape_after.bmp\n"
        "35 command 32825                     # Save World\n"
        "36 dialog 434 wait\n"
        "36 key F10 press                     # Start Planning Mode\n"
        "38 clickcontrol 434 1164             # Burglary Number: 0\n"
        "39 key BACK press\n"
        "40 char 9\n"
        "41 key RETURN press                  # a burglary the world does not have\n"
        "43 dialog 434 wait\n"
        "43 key F10 press                     # asked again\n"
        "45 clickcontrol 434 1164             # Burglary Number: 0\n"
        "46 key BACK press\n"
        "47 char 2\n"
        "48 key RETURN press                  # the burglary to plan\n"
        "51 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, script, 56);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("no control"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;
    // The game was initialised a second time, now in the planning phase.
    const size_t saved = log.find("Saving '");
    ASSERT_NE(saved, std::string::npos) << log;
    const size_t planning = log.find("Marking logable objects...");
    EXPECT_NE(planning, std::string::npos) << log;
    EXPECT_GT(planning, saved) << log;
    EXPECT_NE(log.find("Game initialization complete", planning), std::string::npos) << log;
    // Burglary 9 was refused with a word and planned nothing; burglary 2 was planned once.
    const size_t refused = log.find("MessageBox [Varek] There is no burglary 9 in this world");
    EXPECT_NE(refused, std::string::npos) << log;
    EXPECT_LT(refused, planning) << log;
    EXPECT_EQ(Occurrences(log, "Marking logable objects..."), 1u) << log;
    EXPECT_NE(log.find("**** BURGLARY #2 (", planning), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t chair = dump.find("\"Stuhl\" folder \"\\Models\\Furniture\"");
    ASSERT_NE(chair, std::string::npos) << dump;
    const std::string line = dump.substr(chair, dump.find('\n', chair) - chair);
    EXPECT_NE(line.find(" attack (-0, 0, -0, 3.14159) attack (0, 0, 0, 0) attack (-0, 0, -0, 3.14159)"),
              std::string::npos)
        << line;
    // Model Ground View draws the selected mesh's shape: its outline's points joined by edges
    // (blue) on the ground and the other vertices (green). The click makes the vertex a shape
    // point (pink) and the outline, no longer closed, loses its edges.
    auto count = [&](const char* shot, uint32_t colour, int top, int bottom) {
        const std::vector<uint8_t> bmp = ReadBytes(dir / shot);
        int w = 0, h = 0, n = 0;
        uint32_t rgb = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 290; x < 350; ++x)
                n += BmpPixel(bmp, x, y, &w, &h, &rgb) && rgb == colour ? 1 : 0;
        return n;
    };
    EXPECT_GT(count("shape_before.bmp", 0x80FF99u, 205, 240), 0);
    EXPECT_GT(count("shape_before.bmp", 0x4000E0u, 240, 275), 0);
    EXPECT_EQ(count("shape_before.bmp", 0xD09090u, 205, 240), 0);
    EXPECT_GT(count("shape_after.bmp", 0xD09090u, 205, 240), 0);
    EXPECT_EQ(count("shape_after.bmp", 0x4000E0u, 240, 275), 0);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A designer's session of more than forty steps over the editor's removals, world
// replacements, imports, terrain, shadow maps and behaviour edits, then the game on the
// saved world for 200 frames. The sanitizer build runs it too: any read of freed memory
// fails the programs.
TEST(EditorRun, ALongEditingSessionSavesAWorldThatTheGameRunsAndTheToolRoundTrips)
{
    const fs::path dir = TempFolder("editor_session");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_NO_FATAL_FAILURE(WriteTerrainInputs(dir));
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    std::ofstream(dir / "box.obj") << "v -0.1 0 -0.1\nv 0.1 0 -0.1\nv 0.1 0.2 -0.1\nv -0.1 0.2 -0.1\n"
                                      "v -0.1 0 0.1\nv 0.1 0 0.1\nv 0.1 0.2 0.1\nv -0.1 0.2 0.1\ng box\n"
                                      "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 5 1 4 8\n";
    ASSERT_TRUE(SavePicture(dir / "wall.bmp", 8, 8,
                            [](int x, int y) { return (x + y) % 2 ? 0xC08040u : 0x804020u; }));
    // Names, sizes and times are typed as a person types them: a click into the field, the
    // characters, Return (which also ends a dialog as its OK button does).
    const std::string script =
        "3 command 32837                      # View World-Tree\n"
        "4 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
        "5 command 32818                      # Delete\n"
        "6 tree 198 select World\\Wachmann\n"
        "7 command 32907                      # Cut\n"
        "8 click left 320 300                 # Paste\n"
        "9 tree 198 rclick World\\Fussgaenger\n"
        "10 answer ok\n"
        "10 command 32898                     # Delete Group\n"
        "11 command 32825                     # Save World\n"
        "12 answer ok\n"
        "12 dialog 1536 wait\n"
        "12 command 32792                     # Load World... another world\n"
        "13 clickcontrol 1536 1152\n"
        "14 char other.wld\n"
        "15 key RETURN press\n"
        "18 answer ok\n"
        "18 dialog 1536 wait\n"
        "18 command 32792                     # Load World... the first again\n"
        "19 clickcontrol 1536 1152\n"
        "20 char Varek.wld\n"
        "21 key RETURN press\n"
        "24 dialog 1536 wait\n"
        "24 command 32777                     # Import Model...\n"
        "25 clickcontrol 1536 1152\n"
        "26 char box.obj\n"
        "27 key RETURN press\n"
        "29 dialog 1536 wait\n"
        "29 command 32797                     # Import Texture...\n"
        "30 clickcontrol 1536 1152\n"
        "31 char wall.bmp\n"
        "32 key RETURN press\n"
        "34 tree 198 select World\n"
        "35 dialog 370 wait\n"
        "35 control 198 33015                 # New Terrain...\n"
        "36 clickcontrol 370 1174             # the terrain's name\n"
        "37 char Hill\n"
        "38 key RETURN press\n"
        "40 tree 198 select World\\Hill\\Hill\n"
        "41 tree 198 dblclick World\\Hill\\Hill\n"
        "42 dialog 1536 wait\n"
        "42 control 432 1324                  # Browse... the heightmap\n"
        "43 clickcontrol 1536 1152\n"
        "44 char map.tif\n"
        "45 key RETURN press\n"
        "47 dialog 1536 wait\n"
        "47 control 432 1325                  # Browse... the rule file\n"
        "48 clickcontrol 1536 1152\n"
        "49 char rules.txt\n"
        "50 key RETURN press\n"
        "52 control 432 1327                  # Recalc\n"
        "53 control 432 1327                  # Recalc again: the generated objects go first\n"
        "54 tree 198 select World\\Haus_C\n"
        "55 dialog 331 wait\n"
        "55 control 198 32921                 # Calc ShadowMaps...\n"
        "56 clickcontrol 331 1080             # the shadow maps' texture size: 16\n"
        "57 key BACK press\n"
        "58 key BACK press\n"
        "59 char 4\n"
        "60 key RETURN press\n"
        "63 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
        "64 command 32977                     # View Object-Properties\n"
        "65 control 340 1110                  # Show Main-Task-List\n"
        "66 tree 339 rclick\n"
        "66 dialog 344 wait\n"
        "66 command 32958                      # Add Task...\n" +
        // A Door task, chosen from the Tactic list.
        ChosenFromList(67, 344, 1119, "Door") +
        "72 clickcontrol 344 1                 # OK\n"
        // Its start time typed into Edit Task: 01:02:03.4.
        "75 tree 339 rclick Door\n"
        "75 dialog 344 wait\n"
        "75 command 32960                     # Edit Task...\n"
        "76 clickcontrol 344 1128             # Start Time\n"
        "78 clickcontrol 344 1117             # Hour: 0\n"
        "79 key BACK press\n"
        "80 char 1\n"
        "81 clickcontrol 344 1118             # Min: 0\n"
        "82 key BACK press\n"
        "83 char 2\n"
        "84 clickcontrol 344 1120             # Sec: 0\n"
        "85 key BACK press\n"
        "86 char 3.4\n"
        "87 key RETURN press\n"
        "89 tree 343 rclick\n"
        "90 command 32962                     # Add Dependency...\n"
        "91 control 347 1295                  # States\n"
        "91 control 347 1296                  # Open\n"
        "92 control 347 1                     # OK\n"
        "93 tree 198 select World\\Haus_B\\Stockwerk_1\\aussen\\Door_Right\n"
        "94 command 32818                     # Delete\n"
        "95 command 32825                     # Save World\n"
        "97 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, script, 102);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("Importing"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "World loaded successfuly"), 3u) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("terrain \"Hill\""), std::string::npos) << dump;
    EXPECT_NE(dump.find(" shadow "), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"box\""), std::string::npos) << dump;
    // The typed texture size, 4 texels a unit in place of 16: Haus_C's widest map, its walls'
    // maps stacked, stays below 100 texels (16 makes it 127 wide).
    const size_t house = dump.find("group \"Haus_C\"");
    ASSERT_NE(house, std::string::npos) << dump;
    std::istringstream lines(dump.substr(house, dump.find("\n  group ", house) - house));
    unsigned widest = 0;
    for (std::string line; std::getline(lines, line);) {
        unsigned w = 0, h = 0;
        const size_t at = line.find(" shadow ");
        if (at != std::string::npos && std::sscanf(line.c_str() + at, " shadow %ux%u", &w, &h) == 2)
            widest = std::max({widest, w, h});
    }
    EXPECT_GT(widest, 1u) << dump.substr(house, 3000);
    EXPECT_LT(widest, 100u) << dump.substr(house, 3000);
    // The door's task at the time typed.
    const std::string door = LogicBlockOf(WorldLogic(dir), "Door_Left");
    EXPECT_NE(door.find("task 4 \"Door\" start 3723400"), std::string::npos) << door;
    const int trip = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                "' world roundtrip Varek.wld trip.wld > trip.txt 2>&1");
    EXPECT_EQ(trip, 0) << ReadText(dir / "trip.txt");

    std::error_code ec;
    JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::remove(dir / "log.txt");
    const int game = RunCommand(
        "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
        " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
        " VAREK_EXIT_AFTER_FRAMES=200 VAREK_HEARTBEAT=beat.txt ./Varek -window -logging > game.txt 2>&1");
    const std::string gameLog = ReadText(dir / "log.txt");
    EXPECT_EQ(game, 0) << ReadText(dir / "game.txt") << gameLog;
    EXPECT_NE(gameLog.find("World loaded successfuly"), std::string::npos) << gameLog;
    EXPECT_NE(gameLog.find("after 200 frames"), std::string::npos) << gameLog;
    // The heartbeat a watcher reads: the last frame finished.
    EXPECT_EQ(ReadText(dir / "beat.txt"), "       199\n");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
