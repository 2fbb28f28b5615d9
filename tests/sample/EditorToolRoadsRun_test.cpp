// The level designer's roads through the editor's tool windows: each value is given as a
// person gives it (a double click on a task's parameter, a typed number, a button in the
// parameter window, a pick in the World-Tree) and the saved world shows what was given.
#include "tests/sample/SampleTestUtil.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

// The editor on the world of `dir`, driven by "script.txt" for `frames` fixed steps.
int RunEditorFor(const fs::path& dir, int frames)
{
    return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                      " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                      " VAREK_EXIT_AFTER_FRAMES=" +
                      std::to_string(frames) +
                      " VAREK_INPUT_SCRIPT=script.txt"
                      " ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
}

// The lines of `block` from the one naming task `task` up to the next task line.
std::string TaskLines(const std::string& block, const std::string& task)
{
    const size_t at = block.find("\"" + task + "\" start");
    if (at == std::string::npos)
        return std::string();
    const size_t next = block.find("task ", block.find('\n', at));
    return block.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

// The front door gets tasks of many types through the Task List, each at the start of the
// clock; then each kind of parameter is edited through its own window: a flag and a delay
// typed, a time typed into hours and minutes, a radius typed and given with Return, an action,
// an inventory item, a text and a sound chosen from their lists. One task is made critical through Edit Task,
// another deleted. The saved world holds each value.
TEST(EditorToolRoadsRun, EachKindOfTaskParameterIsEditedThroughItsWindow)
{
    const fs::path dir = TempFolder("editor_task_parameters");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string at = "00:00.00,0  ";
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select unnamed\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
           "5 command 32977                      # View Object-Properties\n"
           "6 control 340 1110                   # Show Main-Task-List\n"
           // Each task is timed at the start, so that its line names it.
           "7 tree 339 rclick\n"
           "7 dialog 344 ok 1119=#0 1128=1       # SetFlag\n"
           "7 command 32958                      # Add Task...\n"
           "8 tree 339 rclick\n"
           "8 dialog 344 ok 1119=#2 1128=1       # PlayAction\n"
           "8 command 32958\n"
           "9 tree 339 rclick\n"
           "9 dialog 344 ok 1119=#5 1128=1       # AddInventoryItem\n"
           "9 command 32958\n"
           "10 tree 339 rclick\n"
           "10 dialog 344 ok 1119=#13 1128=1     # Hide\n"
           "10 command 32958\n"
           "11 tree 339 rclick\n"
           "11 dialog 344 ok 1119=#15 1128=1     # Say\n"
           "11 command 32958\n"
           "12 tree 339 rclick\n"
           "12 dialog 344 ok 1119=#16 1128=1     # Wait\n"
           "12 command 32958\n"
           "13 tree 339 rclick\n"
           "13 dialog 344 ok 1119=#19 1128=1     # GenerateActionCode\n"
           "13 command 32958\n"
           "14 tree 339 rclick\n"
           "14 dialog 344 ok 1119=#23 1128=1     # BurglaryTarget\n"
           "14 command 32958\n"
           "15 tree 339 rclick\n"
           "15 dialog 344 ok 1119=#30 1128=1     # PlaySound\n"
           "15 command 32958\n"
           "16 tree 339 rclick\n"
           "16 dialog 344 ok 1119=#21 1128=1     # DoNothing\n"
           "16 command 32958\n"
           // A flag typed.
           "17 dialog 359 wait\n"
           "17 tree 339 select "
        << at
        << "SetFlag\\Flag = 0\n"
           "17 tree 339 dblclick "
        << at
        << "SetFlag\\Flag = 0\n"
           "18 clickcontrol 359 1162\n"
           "19 key BACK press\n"
           "20 char 5\n"
           "21 clickcontrol 359 1\n"
           // An action, an inventory item, a text and a sound, each the first of its list.
           "22 dialog 357 ok 1161=#0\n"
           "22 tree 339 select "
        << at
        << "PlayAction\\ActionName = undefined\n"
           "22 tree 339 dblclick "
        << at
        << "PlayAction\\ActionName = undefined\n"
           "23 dialog 364 ok 1147=#0\n"
           "23 tree 339 select "
        << at
        << "AddInventoryItem\\InvItem = undefined\n"
           "23 tree 339 dblclick "
        << at
        << "AddInventoryItem\\InvItem = undefined\n"
           "24 dialog 553 ok 1372=#0\n"
           "24 tree 339 select "
        << at
        << "Say\\Textid = undefined\n"
           "24 tree 339 dblclick "
        << at
        << "Say\\Textid = undefined\n"
           "25 dialog 551 ok 1365=#0\n"
           "25 tree 339 select "
        << at
        << "PlaySound\\sound id = undefined\n"
           "25 tree 339 dblclick "
        << at
        << "PlaySound\\sound id = undefined\n"
           // A delay typed.
           "30 dialog 361 wait\n"
           "30 tree 339 select "
        << at
        << "Wait\\Delay = 0\n"
           "30 tree 339 dblclick "
        << at
        << "Wait\\Delay = 0\n"
           "31 clickcontrol 361 1164\n"
           "32 key BACK press\n"
           "33 char 1500\n"
           "34 clickcontrol 361 1\n"
           // A time typed into hours and minutes.
           "39 dialog 363 wait\n"
           "39 tree 339 select "
        << at
        << "BurglaryTarget\\Par-Time = 00:00\n"
           "39 tree 339 dblclick "
        << at
        << "BurglaryTarget\\Par-Time = 00:00\n"
           "40 clickcontrol 363 1117\n"
           "41 key BACK press\n"
           "42 char 2\n"
           "43 clickcontrol 363 1118\n"
           "44 key BACK press\n"
           "45 char 45\n"
           "46 clickcontrol 363 1\n"
           // A radius typed and given with Return, which ends the window as OK does.
           "49 dialog 362 wait\n"
           "49 tree 339 select "
        << at
        << "BurglaryTarget\\Radius = 1.00\n"
           "49 tree 339 dblclick "
        << at
        << "BurglaryTarget\\Radius = 1.00\n"
           "50 clickcontrol 362 1165\n"
           "51 key BACK press\n"
           "52 key BACK press\n"
           "53 key BACK press\n"
           "54 key BACK press\n"
           "55 char 2.5\n"
           "56 key RETURN press\n"
           // Edit Task makes the SetFlag task critical; the DoNothing task is deleted.
           "60 tree 339 rclick "
        << at
        << "SetFlag\n"
           "60 dialog 344 wait\n"
           "60 command 32960                     # Edit Task...\n"
           "61 clickcontrol 344 1109             # Critical\n"
           "63 clickcontrol 344 1                # OK\n"
           "66 tree 339 rclick "
        << at
        << "DoNothing\n"
           "66 answer ok\n"
           "66 command 32959                     # Delete Task\n"
           "68 command 32825                     # Save World\n"
           "70 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 72);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;

    const std::string logic = WorldLogic(dir);
    const std::string door = LogicBlockOf(logic, "Door_Left");
    EXPECT_NE(TaskLines(door, "SetFlag").find("start 0 critical"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "SetFlag").find("Flag = 5"), std::string::npos) << door;
    EXPECT_EQ(TaskLines(door, "PlayAction").find("ActionName = undefined"), std::string::npos) << door;
    EXPECT_EQ(TaskLines(door, "AddInventoryItem").find("InvItem = undefined"), std::string::npos) << door;
    EXPECT_EQ(TaskLines(door, "Say").find("Textid = undefined"), std::string::npos) << door;
    EXPECT_EQ(TaskLines(door, "PlaySound").find("sound id = undefined"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "Wait").find("Delay = 1500"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "BurglaryTarget").find("Par-Time = 02:45"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "BurglaryTarget").find("Radius = 2.50"), std::string::npos) << door;
    EXPECT_EQ(door.find("\"DoNothing\""), std::string::npos) << door;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace

namespace {

// The Model List's commands on models and objects, and the Texture Manager's on pages: a
// model saved to a file and another replaced by that file, a copied model and a new object
// left unused and then deleted as unused, a new texture
// page deleted and another deleted as unused. Each leaves its trace in the saved world, the
// folder or the log.
TEST(EditorToolRoadsRun, ModelListAndTextureManagerCommandsDoWhatTheySay)
{
    const fs::path dir = TempFolder("editor_model_list_roads");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string model = (dir / "Stuhl.tmf").string();
    std::ofstream(dir / "script.txt") << "3 command 32784                      # View Model-List\n"
                                         "4 tree 190 rclick Models\\Furniture\\Stuhl\n"
                                         "4 dialog 1537 ok 1152="
                                      << model
                                      << "\n"
                                         "4 command 32782                      # Save Model...\n"
                                         "6 tree 190 rclick Models\\Furniture\\Tisch\n"
                                         "6 dialog 1536 ok 1152="
                                      << model
                                      << "\n"
                                         "6 command 32803                      # Replace Model...\n"
                                         "8 tree 190 rclick Models\\Furniture\\Stuhl\n"
                                         "8 command 32875                      # Copy Model\n"
                                         "9 tree 190 rclick Objects\n"
                                         "9 dialog 371 wait\n"
                                         "9 command 32900                      # New Object...\n"
                                         "10 clickcontrol 371 1175\n"
                                         "11 char Kiste\n"
                                         "12 clickcontrol 371 1\n"
                                         "19 tree 190 rclick Models\n"
                                         "19 answer ok\n"
                                         "19 command 32927                     # Delete Unused Models\n"
                                         "20 tree 190 rclick Objects\n"
                                         "20 answer ok\n"
                                         "20 command 33008                     # Delete Unused Objects\n"
                                         "22 command 32809                     # Model View\n"
                                         "22 command 32838                     # View Texture-Manager\n"
                                         "23 control 202 32843                 # New Texture-Page\n"
                                         "24 control 202 32844                 # Delete Texture-Page\n"
                                         "25 control 202 32843                 # New Texture-Page\n"
                                         "26 answer ok\n"
                                         "26 control 202 32976                 # Delete Unused Pages\n"
                                         "28 command 32825                     # Save World\n"
                                         "30 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 32);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_GT(fs::exists(model) ? fs::file_size(model) : 0u, 100u);
    EXPECT_NE(log.find("Removing model 'Stuhl"), std::string::npos) << log;
    EXPECT_NE(log.find("Removing object 'Kiste'"), std::string::npos) << log;
    // Ede's watch is placed nowhere but his task hands it over as an item: it stays.
    EXPECT_EQ(log.find("Removing object 'Taschenuhr'"), std::string::npos) << log;
    EXPECT_NE(log.find("1 unused texture-pages have been deleted"), std::string::npos) << log;

    const std::string world = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_EQ(world.find("Kiste"), std::string::npos) << world;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The two parameters a designer gives in the 3-D view: an object double-clicked there and
// taken with "Pick Object", a point where the locator is dragged to. The parameter windows
// hide the Task List they open over (nothing of it shows through their backs), and the saved
// world holds the picked object and the point.
TEST(EditorToolRoadsRun, AnObjectAndAPointGivenInTheViewThroughTheParameterWindowsGoIntoTheSavedWorld)
{
    const fs::path dir = TempFolder("editor_view_parameters");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string at = "00:00.00,0  ";
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select unnamed\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
           "5 command 32977                      # View Object-Properties\n"
           "6 control 340 1110                   # Show Main-Task-List\n"
           "7 tree 339 rclick\n"
           "7 dialog 344 ok 1119=#13 1128=1      # Hide\n"
           "7 command 32958                      # Add Task...\n"
           "8 tree 339 rclick\n"
           "8 dialog 344 ok 1119=#31 1128=1      # Map Area\n"
           "8 command 32958\n"
           "10 tree 339 select "
        << at
        << "Hide\n"
           "10 tree 339 dblclick "
        << at
        << "Hide\n"
           "11 tree 339 select "
        << at
        << "Map Area\n"
           "11 tree 339 dblclick "
        << at
        << "Map Area\n"
           "13 tree 339 select "
        << at
        << "Hide\\Object = undefined\n"
           "13 tree 339 dblclick "
        << at
        << "Hide\\Object = undefined\n"
           "14 close 198                         # the World Tree makes room in the view\n"
           "15 move 160 135                      # the hero on the pavement\n"
           "16 click left\n"
           "16 dblclick left\n"
           "18 snapshot parameter.bmp\n"
           "19 clickcontrol 360 1163             # Pick Object\n"
           "21 clickcontrol 360 1                # OK\n"
           "24 tree 339 select "
        << at
        << "Map Area\\Area Center = -1.17/0.28/-1.40\n"
           "24 tree 339 dblclick "
        << at
        << "Map Area\\Area Center = -1.17/0.28/-1.40\n"
           "26 move 150 300                      # the locator dragged over the ground\n"
           "27 down left\n"
           "28 move 160 300\n"
           "29 move 170 300\n"
           "30 move 180 300\n"
           "31 move 190 300\n"
           "32 move 200 300\n"
           "33 move 210 300\n"
           "34 up left\n"
           "35 clickcontrol 368 1                # OK\n"
           "38 command 32825                     # Save World\n"
           "40 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 42);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_NE(log.find("Click on control 1 of window 368 at "), std::string::npos) << log;

    const std::string door = LogicBlockOf(WorldLogic(dir), "Door_Left");
    EXPECT_NE(TaskLines(door, "Hide").find("Object = Hero\n"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "Map Area").find("Area Center = -0.50/0.00/0.00\n"), std::string::npos) << door;

    // The Parameter window's empty back, above its Pick Object button and between its OK and
    // Cancel buttons, is one colour: the Task List's lines behind it do not show through.
    const std::string click = "Click on control 1163 of window 360 at ";
    const size_t clickAt = log.find(click);
    ASSERT_NE(clickAt, std::string::npos) << log;
    int cx = 0, cy = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + clickAt + click.size(), "%d %d", &cx, &cy), 2) << log;
    // The button lies at 8, 8 of the client area and is 180 x 24.
    const int left = cx - 98, top = cy - 20;
    const std::vector<uint8_t> bmp = ReadBytes(dir / "parameter.bmp");
    std::vector<std::pair<int, int>> back;
    for (int y = top + 1; y < top + 7; ++y)
        for (int x = left + 2; x < left + 198; ++x)
            back.emplace_back(x, y);
    for (int y = top + 41; y < top + 60; ++y)
        for (int x = left + 95; x < left + 101; ++x)
            back.emplace_back(x, y);
    int w = 0, h = 0, shown = 0;
    uint32_t first = 0;
    ASSERT_TRUE(BmpPixel(bmp, back[0].first, back[0].second, &w, &h, &first));
    for (const auto& [x, y] : back) {
        uint32_t rgb = 0;
        ASSERT_TRUE(BmpPixel(bmp, x, y, &w, &h, &rgb));
        shown += rgb != first ? 1 : 0;
    }
    EXPECT_EQ(shown, 0) << "of " << back.size() << " pixels of the window's back";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
