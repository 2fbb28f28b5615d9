// The editor on the sample installation as a level designer uses it on the world's
// data: terrains copied and kept in macros, macros of groups with their paths made and
// placed, an updated group imported from another designer's file, worlds dropped on the
// window or loaded over unsaved edits, and objects snapping to the locators of what was
// moved or pasted. The saved files are read back with the tool.
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace sampletest;

int RunEditsEditor(const fs::path& dir, const std::string& script, int frames,
                   const std::string& args = "Varek.wld")
{
    std::ofstream(dir / "script.txt") << script;
    return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                      " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                      " VAREK_EXIT_AFTER_FRAMES=" +
                      std::to_string(frames) +
                      " VAREK_INPUT_SCRIPT=script.txt ./VarekEdit -window -logging " + args +
                      " > output.txt 2>&1");
}

size_t OccurrencesOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// One node line of a world dump: how deep it stands, what it is ("group "innen"", "model
// #3 "Boden""), where, the numbers of the nodes its paths lead to, and its parent's place
// in the list (-1 at the top).
struct SWorldDumpNode
{
    int depth = 0;
    std::string what;
    std::string at;
    std::vector<unsigned> to;
    int parent = -1;

    std::string Key() const { return what + " at " + at; }
};

// The nodes of a tree in a dump: the world tree, or the content of the macro `macro`.
// Pre-order, so that node k has the number k + 2 (the root is 1).
std::vector<SWorldDumpNode> WorldDumpTree(const std::string& dump, const std::string& macro = "")
{
    std::vector<SWorldDumpNode> nodes;
    size_t from = std::string::npos;
    int base = 0;
    if (macro.empty()) {
        from = dump.find("\nWorld tree:\n");
        base = 2;
    } else {
        const size_t macros = dump.find("\nMacros:\n");
        from = macros == std::string::npos ? macros : dump.find("\n  macro \"" + macro + "\"\n", macros);
        base = 6;
    }
    if (from == std::string::npos)
        return nodes;
    std::istringstream lines(dump.substr(dump.find('\n', from + 1) + 1));
    std::vector<int> open; // the last node of each depth
    for (std::string line; std::getline(lines, line);) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || int(indent) < base || line.find(" at (") == std::string::npos)
            break;
        SWorldDumpNode n;
        n.depth = int(indent - base) / 2;
        const size_t at = line.find(" at (");
        n.what = line.substr(indent, at - indent);
        const size_t close = line.find(')', at);
        n.at = line.substr(at + 4, close - at - 3);
        if (const size_t c = line.find(" connections", close); c != std::string::npos) {
            std::istringstream numbers(line.substr(c + 12));
            for (unsigned k; numbers >> k;)
                n.to.push_back(k);
        }
        open.resize(size_t(n.depth));
        n.parent = n.depth ? open.back() : -1;
        open.push_back(int(nodes.size()));
        nodes.push_back(n);
    }
    return nodes;
}

bool InsideOf(const std::vector<SWorldDumpNode>& nodes, int node, int ancestor)
{
    for (int n = node; n >= 0; n = nodes[size_t(n)].parent)
        if (n == ancestor)
            return true;
    return false;
}

// The node of the groups' names from the top ("Haus_A", "Stockwerk_1", "innen"), or -1.
int FindDumpGroup(const std::vector<SWorldDumpNode>& nodes, const std::vector<std::string>& path,
                  int from = 0)
{
    int parent = -1;
    size_t step = 0;
    for (int i = from; i < int(nodes.size()) && step < path.size(); ++i)
        if (nodes[size_t(i)].parent == parent && nodes[size_t(i)].what == "group \"" + path[step] + "\"") {
            parent = i;
            ++step;
        }
    return step == path.size() ? parent : -1;
}

// The paths of the nodes below `top` (or of all nodes, `top` -1) by what and where each
// node is: from each node the nodes its paths lead to. `inside` keeps only the paths that
// stay below `top`.
std::map<std::string, std::multiset<std::string>> DumpPaths(const std::vector<SWorldDumpNode>& nodes, int top,
                                                            bool inside = true)
{
    std::map<std::string, std::multiset<std::string>> paths;
    for (int i = 0; i < int(nodes.size()); ++i) {
        if (top >= 0 && (i == top || !InsideOf(nodes, i, top)))
            continue;
        std::multiset<std::string>& to = paths[nodes[size_t(i)].Key()];
        for (unsigned k : nodes[size_t(i)].to) {
            const int target = int(k) - 2;
            if (target < 0 || target >= int(nodes.size())) {
                to.insert("(outside the tree)");
                continue;
            }
            if (!inside || top < 0 || InsideOf(nodes, target, top))
                to.insert(nodes[size_t(target)].Key());
        }
    }
    return paths;
}

size_t PlacedNodes(const std::string& dump)
{
    size_t n = 0;
    for (const SWorldDumpNode& node : WorldDumpTree(dump))
        n += node.what.rfind("model ", 0) == 0 || node.what.rfind("object ", 0) == 0;
    return n;
}

} // namespace

namespace {

// A new terrain kept in a macro and copied (Copy, then a click that pastes it), the
// terrain deleted, the macro placed, the world saved and the editor left: each terrain
// node keeps a record of its own, and the saved world holds the copy, the placed macro's
// terrain and the macro's, all of the original's name.
TEST(EditorWorldEdits, ATerrainCopiedAndKeptInAMacroOutlivesTheOriginalAndIsSaved)
{
    const fs::path dir = TempFolder("editor_terrain_copies");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc =
        RunEditsEditor(dir,
                       NewTerrainNamedHill() + "11 dialog 373 wait\n"
                                               "11 command 32821                     # Add Macro...\n"
                                               "12 clickcontrol 373 1178             # the macro's name\n"
                                               "13 char HillMacro\n"
                                               "14 key RETURN press\n"
                                               "16 command 32816                     # Copy\n"
                                               "17 click left 320 300                # the copy pasted\n"
                                               "18 tree 198 select World\\Hill\\Hill\n"
                                               "19 command 32818                     # Delete: the terrain\n"
                                               "20 command 32784                     # View Model-List\n"
                                               "21 tree 190 select Macros\\HillMacro\n"
                                               "22 move 300 350\n"
                                               "23 click left 320 360                # the macro placed\n"
                                               "25 command 32825                     # Save World\n"
                                               "26 command 32771                     # Exit\n",
                       30);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const std::vector<SWorldDumpNode> macro = WorldDumpTree(dump, "HillMacro");
    ASSERT_EQ(macro.size(), 2u) << dump;
    EXPECT_EQ(macro[1].what, "terrain \"Hill\"");
    EXPECT_EQ(macro[1].parent, 0);
    // The original is gone from its group; the copy and the placed macro's terrain stay.
    const std::vector<SWorldDumpNode> world = WorldDumpTree(dump);
    std::vector<int> terrains;
    for (int i = 0; i < int(world.size()); ++i)
        if (world[size_t(i)].what == "terrain \"Hill\"")
            terrains.push_back(i);
    ASSERT_EQ(terrains.size(), 2u) << dump;
    EXPECT_EQ(OccurrencesOf(dump, "terrain \""), 3u) << dump;
    int emptyGroups = 0;
    for (int i = 0; i < int(world.size()); ++i)
        if (world[size_t(i)].what == "group \"Hill\"" &&
            (i + 1 == int(world.size()) || world[size_t(i + 1)].parent != i))
            ++emptyGroups;
    EXPECT_EQ(emptyGroups, 1) << "the deleted terrain's group\n" << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A door copied and pasted (Add Macro... refused with a word while the copy waits), then a
// macro of a floor's inside (chosen by "Select Group" in the view's menu) and one of a
// pavement alone, then the first placed from the Model List and the world saved: the
// macro keeps the paths between its own nodes, linked to them, and none to the nodes left
// behind; the safe keeps its jewels inside it; the placed copy's paths join its own
// nodes, never the world's. Pasted and placed copies are the same objects as their
// originals: they keep "Process When Visible" and "Process Always".
TEST(EditorWorldEdits, MacrosKeepThePathsAmongTheirNodesAndPlacedCopiesAreLinkedToEachOther)
{
    const fs::path dir = TempFolder("editor_macro_paths");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld"), logicBefore = WorldLogic(dir);
    const int rc = RunEditsEditor(dir,
                                  "2 command 32837                      # View World-Tree\n"
                                  "3 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                                  "4 command 32816                      # Copy\n"
                                  "5 command 32821                      # Add Macro...: the copy waits\n"
                                  "6 click left 450 300                 # the copy pasted\n"
                                  "7 key ESCAPE press                   # the paste buffer emptied\n"
                                  "8 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Kueche\n"
                                  "9 click right 450 300                # the view's menu\n"
                                  "10 command 32909                     # Select Group\n"
                                  "11 dialog 373 wait\n"
                                  "11 command 32821                     # Add Macro...\n"
                                  "12 clickcontrol 373 1178             # the macro's name\n"
                                  "13 char Innen\n"
                                  "14 key RETURN press\n"
                                  "16 tree 198 select World\\Strasse\\Gehweg_West\n"
                                  "17 dialog 373 wait\n"
                                  "17 command 32821                     # Add Macro...\n"
                                  "18 clickcontrol 373 1178\n"
                                  "19 char Gehweg\n"
                                  "20 key RETURN press\n"
                                  "22 command 32784                     # View Model-List\n"
                                  "23 tree 190 select Macros\\Innen\n"
                                  "24 move 300 350\n"
                                  "25 move 320 360\n"
                                  "26 click left 320 360                # the macro placed\n"
                                  "28 command 32825                     # Save World\n"
                                  "29 command 32771                     # Exit\n",
                                  33);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string after = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(ReadText(dir / "output.txt").find("] No macro is made while the paste buffer holds a copy"),
              std::string::npos)
        << ReadText(dir / "output.txt");
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;

    // The pasted door and the placed jewels work as their originals do, in view or not.
    const std::string logic = WorldLogic(dir);
    const std::string door =
        "kind 7 \"Door_Left\" level 0 Clickable 1 \"Process When Visible\" 1 \"Process Always\" 1";
    EXPECT_EQ(OccurrencesOf(logic, door), OccurrencesOf(logicBefore, door) + 1) << logic;
    for (const char* name : {"Door_Left", "Schmuck"})
        EXPECT_EQ(logic.find(std::string("\"") + name + "\" level 0 Clickable 1 \"Process When Visible\" 0"),
                  std::string::npos)
            << logic;

    // The macro: the group's nodes under the group's path, with the paths among them.
    const std::vector<SWorldDumpNode> original = WorldDumpTree(before);
    const int inside = FindDumpGroup(original, {"Haus_C", "Stockwerk_1", "innen"});
    ASSERT_GE(inside, 0) << before;
    const std::vector<SWorldDumpNode> macro = WorldDumpTree(after, "Innen");
    const int macroInside = FindDumpGroup(macro, {"Haus_C", "Stockwerk_1", "innen"});
    ASSERT_GE(macroInside, 0) << after;
    EXPECT_EQ(macroInside, 2) << "no other group\n" << after;
    const auto expected = DumpPaths(original, inside);
    EXPECT_EQ(DumpPaths(macro, macroInside, false), expected) << after;
    size_t paths = 0;
    for (const auto& [node, to] : expected)
        paths += to.size();
    EXPECT_GE(paths, 2u) << "the floor and its stairs lead to each other";
    // The jewels still lie in the safe.
    int safe = -1, jewels = -1;
    for (int i = 0; i < int(macro.size()); ++i) {
        if (macro[size_t(i)].what.find("\"Tresor\"") != std::string::npos)
            safe = i;
        if (macro[size_t(i)].what.find("\"Schmuck\"") != std::string::npos)
            jewels = i;
    }
    ASSERT_GE(safe, 0) << after;
    ASSERT_GE(jewels, 0) << after;
    EXPECT_EQ(macro[size_t(jewels)].parent, safe) << after;

    // The pavement alone leads nowhere: its paths led out of the macro.
    const std::vector<SWorldDumpNode> pavement = WorldDumpTree(after, "Gehweg");
    ASSERT_EQ(pavement.size(), 2u) << after;
    EXPECT_TRUE(pavement[1].to.empty()) << after;

    // The placed copy: a group of the macro's shape whose paths stay among its own nodes
    // and lead from and to the same kinds of node as the macro's.
    const std::vector<SWorldDumpNode> world = WorldDumpTree(after);
    const int placed = FindDumpGroup(world, {"Haus_C", "Stockwerk_1", "innen"});
    ASSERT_GE(placed, 0) << after;
    const auto byWhat = [](const std::vector<SWorldDumpNode>& nodes, int top) {
        std::map<std::string, std::multiset<std::string>> out;
        for (int i = 0; i < int(nodes.size()); ++i) {
            if (i == top || !InsideOf(nodes, i, top))
                continue;
            std::multiset<std::string>& to = out[nodes[size_t(i)].what];
            for (unsigned k : nodes[size_t(i)].to) {
                const int target = int(k) - 2;
                to.insert(target >= 0 && target < int(nodes.size()) && InsideOf(nodes, target, top)
                              ? nodes[size_t(target)].what
                              : "(outside the copy)");
            }
        }
        return out;
    };
    const int placedTop = world[size_t(world[size_t(placed)].parent)].parent;
    EXPECT_EQ(byWhat(world, placedTop), byWhat(macro, 0)) << after;
    // The world's own inside kept its paths as they were.
    const int own = FindDumpGroup(world, {"Haus_C", "Stockwerk_1", "innen"}, placed + 1);
    ASSERT_GE(own, 0) << after;
    EXPECT_EQ(DumpPaths(world, own, false), DumpPaths(original, inside, false)) << after;
    // The copy stands on the ground as the house's own floor does: its lowest object on the
    // level plane, not the point of its groups (the floor sank a quarter below the street).
    const auto heightOf = [](const std::vector<SWorldDumpNode>& nodes, int top, const char* name) {
        for (int i = 0; i < int(nodes.size()); ++i)
            if (InsideOf(nodes, i, top) && nodes[size_t(i)].what.find(name) != std::string::npos) {
                float x = 0, y = -100, z = 0;
                std::sscanf(nodes[size_t(i)].at.c_str(), "(%f, %f, %f)", &x, &y, &z);
                return y;
            }
        return -100.0f;
    };
    for (const char* name : {"\"Boden_Fliesen_L\"", "\"Stuhl\"", "\"Tresor\""})
        EXPECT_NEAR(heightOf(world, placed, name), heightOf(world, own, name), 0.03f) << name << "\n"
                                                                                      << after;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// One designer marks the house Haus_A as updated and saves the world under another name;
// the world is loaded again (the question answered) and the updated world imported into
// it, then saved under a third name: the house is back in its place among the groups,
// with the paths between it and the garden paths, the street and the upper floor, and
// the saved world reads as the one it came from.
TEST(EditorWorldEdits, AnImportedUpdatedGroupTakesTheOldOnesPlaceAndItsPathsToTheWorld)
{
    const fs::path dir = TempFolder("editor_update_import");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc = RunEditsEditor(
        dir,
        "2 command 32837                      # View World-Tree\n"
        "3 tree 198 rclick World\\Haus_A\n"
        "4 command 32986                      # Updated\n" +
            // The files' names typed into the file dialogs.
            TypedFileName(5, 1537, "command 32793   # Save World As...", "upd.wld") + "10 answer ok\n" +
            TypedFileName(10, 1536, "command 32792   # Load World...", "Varek.wld") +
            TypedFileName(15, 1536, "command 32987   # Import Updated World...", "upd.wld") +
            TypedFileName(20, 1537, "command 32793   # Save World As...", "result.wld") +
            "25 command 32771                     # Exit\n",
        28);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(OccurrencesOf(log, "Replacing updated group 'Haus_A'"), 1u) << log;
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    const std::string after = DumpAfterFirstLine(dir, "result.wld");
    const std::vector<SWorldDumpNode> was = WorldDumpTree(before), is = WorldDumpTree(after);
    ASSERT_FALSE(was.empty()) << before;
    // Every node in its place, with the paths it had (the first that differs is named).
    ASSERT_EQ(is.size(), was.size()) << after;
    for (size_t i = 0; i < was.size(); ++i) {
        ASSERT_EQ(is[i].Key(), was[i].Key()) << "node " << i + 2;
        ASSERT_EQ(is[i].to, was[i].to) << was[i].Key();
    }
    EXPECT_TRUE(after == before) << "the world as it came";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Two designers' worlds drift apart: the upper floor of Haus_A marked as updated and saved
// under another name, then in the open world the Model List's furniture folder renamed
// (its models stand in another folder now), the bed renamed and the left window object
// renamed. Importing the saved file asks for each model found only in the other folder
// (yes keeps the cupboard, no drops the chair), warns for the bed and the three windows that
// no longer exist, and the world saved afterwards holds the floor with what was kept.
TEST(EditorWorldEdits, AnUpdatedGroupFromADriftedWorldAsksForMovedModelsAndDropsMissingOnes)
{
    const fs::path dir = TempFolder("editor_update_drifted");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc = RunEditsEditor(
        dir,
        "2 command 32837                      # View World-Tree\n"
        "3 tree 198 rclick World\\Haus_A\\Stockwerk_2\n"
        "4 command 32986                      # Updated\n" +
            TypedFileName(5, 1537, "command 32793   # Save World As...", "upd.wld") + "10 answer ok\n" +
            TypedFileName(10, 1536, "command 32792   # Load World...", "Varek.wld") +
            "15 command 32784                     # View Model-List\n"
            "16 tree 190 select Models\\Furniture\n"
            "16 tree 190 rclick Models\\Furniture\n"
            "17 command 32989                     # Rename Folder\n"
            "19 char Moebel\n"
            "20 key RETURN press\n"
            "22 tree 190 select Models\\Moebel\\Bett\n"
            "22 tree 190 rclick Models\\Moebel\\Bett\n"
            "23 command 32814                     # Rename Model\n"
            "25 char Bettgestell\n"
            "26 key RETURN press\n"
            "28 tree 190 select Objects\\Doors and windows\\Window_Left\n"
            "28 tree 190 rclick Objects\\Doors and windows\\Window_Left\n"
            "29 command 32903                     # Rename Object\n"
            "31 char Fenster_L\n"
            "32 key RETURN press\n"
            "34 answer ok                         # the three windows and the bed\n"
            "34 answer ok\n"
            "34 answer ok\n"
            "34 answer ok\n"
            "34 answer yes                        # the cupboard from the other folder\n"
            "34 answer no                         # not the chair\n"
            "34 answer ok                         # so the chair goes\n" +
            TypedFileName(34, 1536, "command 32987   # Import Updated World...", "upd.wld") +
            TypedFileName(40, 1537, "command 32793   # Save World As...", "result.wld") +
            "46 command 32771                     # Exit\n",
        49);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(OccurrencesOf(log, "Replacing updated group 'Haus_A\\Stockwerk_2'"), 1u) << log;
    const std::string box = "MessageBox [Varek] Error while importing updated world!\n";
    EXPECT_EQ(OccurrencesOf(log, box + "Model 'Schrank' could not be found.\nFound substitute though. "
                                       "Want to use it instead? -> Yes"),
              1u)
        << log;
    EXPECT_EQ(OccurrencesOf(log, box + "Model 'Stuhl' could not be found.\nFound substitute though. "
                                       "Want to use it instead? -> No"),
              1u)
        << log;
    EXPECT_EQ(OccurrencesOf(log, "MessageBox [Varek] Removing world-node. -> OK"), 1u) << log;
    EXPECT_EQ(OccurrencesOf(log, box + "Model 'Bett' could not be found.\nRemoving world-node. -> OK"), 1u)
        << log;
    EXPECT_EQ(
        OccurrencesOf(log, box + "Object 'Window_Left' could not be found.\nRemoving world-node. -> OK"), 3u)
        << log;
    // The upper floor as saved: the wall and the floor as they were, the cupboard from the
    // renamed folder, no bed, chair or window.
    const std::string after = DumpAfterFirstLine(dir, "result.wld");
    const std::vector<SWorldDumpNode> world = WorldDumpTree(after);
    const int floor = FindDumpGroup(world, {"Haus_A", "Stockwerk_2"});
    ASSERT_GE(floor, 0) << after;
    std::multiset<std::string> kept;
    for (int i = 0; i < int(world.size()); ++i)
        if (const std::string& what = world[size_t(i)].what;
            InsideOf(world, i, floor) && what.rfind("group ", 0) != 0)
            kept.insert(what.find('"') == std::string::npos ? what : what.substr(what.find('"')));
    EXPECT_EQ(kept, (std::multiset<std::string>{"\"Wand2_Ziegel_L\"", "\"Boden_Oben_L\"", "\"Schrank\"",
                                                "light point"}))
        << after;
    EXPECT_NE(after.find("\"Schrank\" folder \"\\Models\\Moebel\""), std::string::npos) << after;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// With an object deleted and not saved, a world dropped on the window and one chosen in
// "Load World..." both ask first; answered Cancel, the edit stays. A damaged world file
// dropped is refused with a message and the world stays as it was. Saved, the world lacks
// the deleted object (a safe) and what it held; a world dropped afterwards and agreed to is loaded, and
// "Import World..." of the saved one merges its nodes into it.
TEST(EditorWorldEdits, AWorldLoadedOverUnsavedEditsAsksFirstAndADamagedOneIsRefused)
{
    const fs::path dir = TempFolder("editor_load_over_edits");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    const std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    std::ofstream(dir / "cut.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size() / 2));
    const size_t placed = PlacedNodes(DumpAfterFirstLine(dir, "other.wld"));
    const int rc =
        RunEditsEditor(dir,
                       "2 command 32837                      # View World-Tree\n"
                       "3 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
                       "4 command 32818                      # Delete\n"
                       "5 answer cancel\n"
                       "5 drop other.wld\n"
                       "7 answer cancel\n" +
                           // The world's name typed into Load World's file dialog.
                           TypedFileName(7, 1536, "command 32792   # Load World...", "other.wld") +
                           "12 drop cut.wld\n"
                           "14 command 32825                     # Save World\n"
                           "16 answer ok\n"
                           "16 drop other.wld\n" +
                           // The saved world merged into the one dropped, which is saved.
                           TypedFileName(18, 1536, "command 32939   # Import World...", "Varek.wld") +
                           "23 command 32825                     # Save World\n"
                           "25 command 32771                     # Exit\n",
                       28);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(OccurrencesOf(log, "This will destroy your current data. Proceed anyway? -> Cancel"), 2u)
        << log;
    EXPECT_EQ(OccurrencesOf(log, "This will destroy your current data. Proceed anyway? -> OK"), 1u) << log;
    EXPECT_EQ(OccurrencesOf(log, "MessageBox [Varek] The world could not be loaded.\n"), 1u) << log;
    EXPECT_NE(log.find("cut.wld: the world file is damaged or cut short"), std::string::npos) << log;
    EXPECT_EQ(log.find("was loaded only in part"), std::string::npos) << log;
    // Start-up, the last drop and the import.
    EXPECT_EQ(OccurrencesOf(log, "World loaded successfuly"), 3u) << log;
    const std::string saved = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_EQ(saved.find("\"Tresor\" at"), std::string::npos) << saved;
    // The jewels inside the safe went with it.
    EXPECT_EQ(saved.find("\"Schmuck\" at"), std::string::npos) << "the jewels moved up into its place";
    EXPECT_EQ(PlacedNodes(saved) + 2, placed);
    EXPECT_EQ(PlacedNodes(DumpAfterFirstLine(dir, "other.wld")), placed + PlacedNodes(saved));
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Object Properties shown while objects are chosen in the World Tree, a guest of the bar among
// them, whose own data hold no conditions: looking edits nothing, so leaving asks nothing and the
// world saved holds the logic it was read with (before, the guest gained a conditions record).
TEST(EditorWorldEdits, ObjectsLookedAtInObjectPropertiesStayAsTheyWere)
{
    const fs::path dir = TempFolder("editor_properties_look");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = WorldLogic(dir, "Varek.wld");
    const int rc = RunEditsEditor(dir,
                                  "2 command 32837                      # View World-Tree\n"
                                  "2 command 32977                      # View Object-Properties\n"
                                  "3 tree 198 select World\\Kneipe\\Gast\n"
                                  "5 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                                  "7 keepworld looked.wld\n"
                                  "8 command 32771                      # Exit\n",
                                  11);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("The world has changes that are not saved"), std::string::npos) << log;
    const std::string looked = WorldLogic(dir, "looked.wld");
    ASSERT_FALSE(looked.empty());
    EXPECT_EQ(looked.substr(looked.find('\n')), before.substr(before.find('\n')));
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The guard dragged with the mouse in the Top View: what snaps is the "snapperShape" locator
// at its feet, which comes to lie on the grid. Then moved by the arrow keys (Ctrl held, ten
// steps of 0.02), then a tree from the Model List placed with the pointer on the guard: the
// tree snaps to the locator at the guard's feet where the guard stands now, not to where it
// stood. Then the guard's model loses that locator in the Model View (the Model Tree's "Show
// Locators" marks it at the feet; its "Ground" node renamed by F2, then deleted under its new
// name): a second tree placed on the guard snaps to the grid, not to the locator that is gone.
// Last the safe is moved by the arrow keys, dragged and turned by Space: the jewellery in it
// goes along each time; and a strongbox deleted by the Delete key takes its gold along.
TEST(EditorWorldEdits, AnObjectMovedByTheArrowKeysOffersItsLocatorWhereItStandsNow)
{
    const fs::path dir = TempFolder("editor_moved_locator");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // The guard chosen in the World Tree; a right click on the grass gives the view the keys
    // again, and Escape closes its menu alone.
    std::string script = "2 command 32837                      # View World-Tree\n"
                         "3 key F1 press                       # Top View\n"
                         "4 tree 198 select World\\Wachmann\n"
                         "5 click right 600 240\n"
                         "6 key ESCAPE press\n"
                         "7 down left 600 240                  # the guard dragged\n"
                         "8 move 590 236\n"
                         "9 move 580 232\n"
                         "10 move 571 229\n"
                         "11 up left 571 229\n"
                         "12 where \\Wachmann\n"
                         "13 key CONTROL down\n";
    for (int frame = 13; frame < 23; ++frame)
        script += std::to_string(frame) + " key LEFT press\n";
    script += "23 key CONTROL up\n"
              "24 command 32784                     # View Model-List\n"
              "25 tree 190 select Models\\Street\\Baum\n"
              "26 command 32784                     # the Model List hidden again\n"
              "27 point \\Wachmann\n"
              "28 click left                        # the tree placed\n"
              "30 command 32784                     # View Model-List\n"
              "31 tree 190 select Models\\Burglary\\Wachmann\n"
              "32 command 32809                     # Model View\n"
              "33 command 32778                     # View Model-Tree\n"
              "34 tree 183 rclick Wachmann\n"
              "35 command 32783                     # Show All Nodes\n"
              "35 snapshot plain.bmp\n"
              "36 tree 183 rclick Wachmann\n"
              "37 command 32812                     # Show Locators\n"
              "38 snapshot marked.bmp\n"
              "39 tree 183 select Wachmann\\Ground\n"
              "40 key F2 press                      # renamed\n"
              "42 char Boden\n"
              "43 key RETURN press\n"
              "45 tree 183 select Wachmann\\Boden\n"
              "46 command 32818                     # Delete\n"
              "46 snapshot gone.bmp\n"
              "47 command 32778                     # the Model Tree hidden again\n"
              "48 key F1 press                      # Top View\n"
              "49 tree 190 select Models\\Street\\Baum\n"
              "50 command 32784                     # the Model List hidden again\n"
              "51 point \\Wachmann\n"
              "52 click left                        # the second tree placed\n"
              "54 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
              "55 click right 600 240\n"
              "56 key ESCAPE press\n"
              "57 key CONTROL down                  # the safe moved by the arrow keys\n"
              "58 key UP press\n"
              "59 key UP press\n"
              "60 key UP press\n"
              "61 key CONTROL up\n"
              "62 down left 600 240                 # dragged\n"
              "63 move 610 244\n"
              "64 move 620 248\n"
              "65 move 630 252\n"
              "66 up left 630 252\n"
              "67 key SPACE press                   # and turned\n"
              "69 key CONTROL down                  # cut\n"
              "70 key X press\n"
              "71 key CONTROL up\n"
              "72 click left 560 220                # and pasted\n"
              "74 key CONTROL down                  # hidden\n"
              "75 key H press\n"
              "76 key A press                       # and all else selected\n"
              "77 key CONTROL up\n"
              "78 keepworld hidden.places\n"
              "79 tree 198 select World\\Haus_E\\Stockwerk_1\\innen\\Geldschrank\n"
              "80 click right 600 240\n"
              "81 key ESCAPE press\n"
              "82 key DELETE press                  # the strongbox deleted\n"
              "83 command 32825                     # Save World\n"
              "84 command 32771                     # Exit\n";
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    const int rc = RunEditsEditor(dir, script, 87);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const std::vector<SWorldDumpNode> world = WorldDumpTree(dump);
    ASSERT_GE(world.size(), 2u) << dump;
    // The new trees come first among the world's nodes, the last placed first.
    ASSERT_EQ(world[0].what, "model #9 \"Baum\"") << dump;
    ASSERT_EQ(world[1].what, "model #9 \"Baum\"") << dump;
    const auto guardIn = [](const std::vector<SWorldDumpNode>& nodes) {
        for (const SWorldDumpNode& n : nodes)
            if (n.what.find("\"Wachmann\"") != std::string::npos && n.depth == 0)
                return &n;
        return static_cast<const SWorldDumpNode*>(nullptr);
    };
    const std::vector<SWorldDumpNode> first = WorldDumpTree(before);
    const SWorldDumpNode* guard = guardIn(world);
    const SWorldDumpNode* stood = guardIn(first);
    ASSERT_NE(guard, nullptr) << dump;
    ASSERT_NE(stood, nullptr) << before;
    float ox = 0, oy = 0, oz = 0;
    ASSERT_EQ(std::sscanf(stood->at.c_str(), "(%f, %f, %f)", &ox, &oy, &oz), 3);
    float sx = 0, sy = 0, sz = 0, tx = 0, ty = 0, tz = 0, gx = 0, gy = 0, gz = 0;
    ASSERT_EQ(std::sscanf(world[0].at.c_str(), "(%f, %f, %f)", &sx, &sy, &sz), 3);
    ASSERT_EQ(std::sscanf(world[1].at.c_str(), "(%f, %f, %f)", &tx, &ty, &tz), 3);
    ASSERT_EQ(std::sscanf(guard->at.c_str(), "(%f, %f, %f)", &gx, &gy, &gz), 3);
    // Where the drag left the guard: its locator, 0.0025 beside its middle along z, on the
    // grid of 0.25 (its middle is not), and away from where it stood.
    const size_t where = log.find("Where \\Wachmann at ");
    ASSERT_NE(where, std::string::npos) << log;
    float dx = 0, dy = 0, dz = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find(": ", where) + 2, "%f %f %f", &dx, &dy, &dz), 3) << log;
    const auto offGrid = [](float v) { return std::fabs(v * 4 - std::round(v * 4)) / 4; };
    EXPECT_LT(offGrid(dx), 0.0005f) << dx;
    EXPECT_LT(offGrid(dz + 0.0025f), 0.0005f) << dz;
    EXPECT_GT(offGrid(dz), 0.002f) << dz;
    EXPECT_GT(std::fabs(dx - ox) + std::fabs(dz - oz), 0.1f) << "not dragged";
    // Moved along z from there by the arrow keys.
    EXPECT_NEAR(gx, dx, 0.001f);
    EXPECT_NEAR(gz, dz + 0.2f, 0.001f);
    EXPECT_NEAR(tx, gx, 0.001f) << dump;
    EXPECT_NEAR(tz, gz + 0.0025f, 0.001f) << dump;
    // The second tree: on the grid next to the guard's feet, 0.05 from where the locator was.
    EXPECT_LT(offGrid(sx), 0.0005f) << dump;
    EXPECT_LT(offGrid(sz), 0.0005f) << dump;
    EXPECT_GT(std::fabs(sz - (gz + 0.0025f)), 0.02f) << dump;
    EXPECT_LT(std::fabs(sx - gx) + std::fabs(sz - gz), 0.3f) << dump;
    // The Model View beside the tool windows: the guard's snapper locator is marked in its own
    // colour once "Show Locators" is on, and no longer once it is deleted.
    const auto marker = [&dir](const char* shot) {
        return CountFilePixels(
            dir / shot,
            [](int r, int g, int b) {
                return std::abs(r - 208) < 16 && std::abs(g - 144) < 16 && std::abs(b - 144) < 16;
            },
            262);
    };
    EXPECT_EQ(marker("plain.bmp"), 0);
    EXPECT_GE(marker("marked.bmp"), 4);
    EXPECT_EQ(marker("gone.bmp"), 0);
    // The safe moved by the keys and the mouse and turned: its jewellery inside it went along,
    // standing where it stood in it, and is still its content.
    struct SPlace
    {
        float x = 0, y = 0, z = 0;
    };
    const auto safeAndJewels = [](const std::vector<SWorldDumpNode>& nodes, SPlace& safe, SPlace& jewels) {
        for (size_t i = 0; i + 1 < nodes.size(); ++i)
            if (nodes[i].what == "object #10 \"Tresor\"" && nodes[i + 1].what == "object #11 \"Schmuck\"" &&
                nodes[i + 1].parent == int(i))
                return std::sscanf(nodes[i].at.c_str(), "(%f, %f, %f)", &safe.x, &safe.y, &safe.z) == 3 &&
                       std::sscanf(nodes[i + 1].at.c_str(), "(%f, %f, %f)", &jewels.x, &jewels.y,
                                   &jewels.z) == 3;
        return false;
    };
    SPlace safeWas, jewelsWere, safe, jewels;
    ASSERT_TRUE(safeAndJewels(first, safeWas, jewelsWere)) << before;
    ASSERT_TRUE(safeAndJewels(world, safe, jewels)) << dump;
    EXPECT_GT(std::fabs(safe.x - safeWas.x) + std::fabs(safe.z - safeWas.z), 0.1f) << "the safe not moved";
    const SPlace inside{jewelsWere.x - safeWas.x, jewelsWere.y - safeWas.y, jewelsWere.z - safeWas.z};
    const SPlace now{jewels.x - safe.x, jewels.y - safe.y, jewels.z - safe.z};
    EXPECT_NEAR(now.y, inside.y, 0.001f) << dump;
    EXPECT_NEAR(now.x * now.x + now.z * now.z, inside.x * inside.x + inside.z * inside.z, 1e-5f) << dump;
    // A quarter turn: the jewellery's place in the safe turned with it.
    EXPECT_NEAR(now.x * inside.x + now.z * inside.z, 0.0f, 1e-5f) << dump;
    // Cut and pasted, the safe took its jewellery along: one of each in the world, the jewellery
    // inside, where the paste put the safe (not where it stood before); hidden, both are, and
    // Select All took neither.
    int safes = 0, jewellery = 0;
    for (const SWorldDumpNode& n : world) {
        safes += n.what == "object #10 \"Tresor\"";
        jewellery += n.what == "object #11 \"Schmuck\"";
        if (n.what == "object #10 \"Tresor\"") {
            EXPECT_EQ(n.depth, 0) << "pasted at the world's root\n" << dump;
        }
    }
    EXPECT_EQ(safes, 1) << dump;
    EXPECT_EQ(jewellery, 1) << dump;
    const std::string places = ReadText(dir / "hidden.places");
    int selected = 0, unselected = 0;
    std::istringstream lines(places);
    for (std::string line; std::getline(lines, line);) {
        char tree[256] = "";
        int depth = 0, chosen = 0, group = 0;
        float x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "%d %d %d %f %f %f %255[^\n]", &depth, &chosen, &group, &x, &y, &z,
                        tree) != 7 ||
            group)
            continue;
        const std::string text = tree;
        if (text.find("Tresor") != std::string::npos || text.find("Schmuck") != std::string::npos) {
            EXPECT_EQ(chosen, 0) << "hidden, yet selected: " << line;
        }
        ++(chosen ? selected : unselected);
    }
    EXPECT_EQ(unselected, 2) << places;
    EXPECT_GT(selected, 150) << places;
    // The strongbox deleted by the key took its gold along, as a cut takes a container's contents.
    EXPECT_NE(before.find("object #37 \"Gold\" at"), std::string::npos) << before;
    EXPECT_EQ(dump.find("\"Geldschrank\" at"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\"Gold\" at"), std::string::npos) << "the gold left behind in the house\n" << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
