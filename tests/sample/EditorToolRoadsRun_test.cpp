// The level designer's roads through the editor's tool windows: each value is given as a
// person gives it (a double click on a task's parameter, a typed number, a button in the
// parameter window, a pick in the World-Tree) and the saved world shows what was given.
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

// The editor on the world of `dir`, driven by "script.txt" for `frames` fixed steps.
// The sample chair's model shown in Model View with its material in the Material Manager, the
// view wheeled nearer: frames 3 to 9 of a script.
std::string ChairInTheMaterialManager()
{
    return "3 command 32784                      # View Model-List\n"
           "4 tree 190 select Models\\Furniture\\Stuhl\n"
           "5 command 32809                      # Model View\n"
           "6 command 32778                      # View Model-Tree\n"
           "7 tree 183 select Stuhl\\Stuhl\n"
           "8 command 32885                      # View Material-Manager\n"
           "9 move 450 240\n"
           "9 wheel 4\n";
}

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
    std::string script = "3 command 32837                      # View World-Tree\n"
                         "4 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                         "5 command 32977                      # View Object-Properties\n"
                         "6 control 340 1110                   # Show Main-Task-List\n";
    int f = 7;
    auto add = [&](int frame, const std::string& text) {
        script += std::to_string(frame) + " " + text + "\n";
    };
    // Each task's type chosen from Edit Task's Tactic list (the lower lines scrolled to with the
    // wheel), and each timed at the start (Start Time ticked), so that its line names it.
    const struct
    {
        const char* type;
        int notches;
    } tasks[] = {{"SetFlag", 0},   {"PlayAction", 0}, {"AddInventoryItem", 0},   {"Hide", 2},
                 {"Say", 3},       {"Wait", 3},       {"GenerateActionCode", 4}, {"BurglaryTarget", 5},
                 {"PlaySound", 7}, {"DoNothing", 4}};
    for (const auto& task : tasks) {
        add(f, "tree 339 rclick");
        add(f, "dialog 344 wait");
        add(f, "command 32958                      # Add Task...");
        script += ChosenFromList(f + 1, 344, 1119, task.type, task.notches);
        const int chosen = f + 1 + (task.notches ? 5 : 3);
        add(chosen + 2, "clickcontrol 344 1128             # Start Time");
        add(chosen + 4, "clickcontrol 344 1                # OK");
        f = chosen + 7;
    }
    // A flag typed.
    add(f, "dialog 359 wait");
    add(f, "tree 339 select " + at + "SetFlag\\Flag = 0");
    add(f, "tree 339 dblclick " + at + "SetFlag\\Flag = 0");
    add(f + 1, "clickcontrol 359 1162");
    add(f + 2, "key BACK press");
    add(f + 3, "char 5");
    add(f + 4, "clickcontrol 359 1");
    f += 7;
    // An action, an inventory item, a text and a sound, each the first line of its list.
    const struct
    {
        int window, list;
        const char* line;
        const char* value;
    } lists[] = {{357, 1161, "PlayAction\\ActionName = undefined", "CLOSED"},
                 {364, 1147, "AddInventoryItem\\InvItem = undefined", "Schmuck"},
                 {553, 1372, "Say\\Textid = undefined", "ALARM_ALARMSYSTEM"},
                 {551, 1365, "PlaySound\\sound id = undefined", "ALARM_SIREN"}};
    for (const auto& parameter : lists) {
        add(f, "dialog " + std::to_string(parameter.window) + " wait");
        add(f, "tree 339 select " + at + parameter.line);
        add(f, "tree 339 dblclick " + at + parameter.line);
        script += ChosenFromList(f + 1, parameter.window, parameter.list, parameter.value);
        add(f + 6, "clickcontrol " + std::to_string(parameter.window) + " 1   # OK");
        f += 9;
    }
    // A delay typed.
    add(f, "dialog 361 wait");
    add(f, "tree 339 select " + at + "Wait\\Delay = 0");
    add(f, "tree 339 dblclick " + at + "Wait\\Delay = 0");
    add(f + 1, "clickcontrol 361 1164");
    add(f + 2, "key BACK press");
    add(f + 3, "char 1500");
    add(f + 4, "clickcontrol 361 1");
    f += 9;
    // A time typed into hours and minutes.
    add(f, "dialog 363 wait");
    add(f, "tree 339 select " + at + "BurglaryTarget\\Par-Time = 00:00");
    add(f, "tree 339 dblclick " + at + "BurglaryTarget\\Par-Time = 00:00");
    add(f + 1, "clickcontrol 363 1117");
    add(f + 2, "key BACK press");
    add(f + 3, "char 2");
    add(f + 4, "clickcontrol 363 1118");
    add(f + 5, "key BACK press");
    add(f + 6, "char 45");
    add(f + 7, "clickcontrol 363 1");
    f += 10;
    // A radius typed and given with Return, which ends the window as OK does.
    add(f, "dialog 362 wait");
    add(f, "tree 339 select " + at + "BurglaryTarget\\Radius = 1.00");
    add(f, "tree 339 dblclick " + at + "BurglaryTarget\\Radius = 1.00");
    add(f + 1, "clickcontrol 362 1165");
    for (int back = 2; back < 6; ++back)
        add(f + back, "key BACK press");
    add(f + 6, "char 2.5");
    add(f + 7, "key RETURN press");
    f += 11;
    // Edit Task makes the SetFlag task critical; the DoNothing task is deleted.
    add(f, "tree 339 rclick " + at + "SetFlag");
    add(f, "dialog 344 wait");
    add(f, "command 32960                     # Edit Task...");
    add(f + 1, "clickcontrol 344 1109             # Critical");
    add(f + 3, "clickcontrol 344 1                # OK");
    add(f + 6, "tree 339 rclick " + at + "DoNothing");
    add(f + 6, "answer ok");
    add(f + 6, "command 32959                     # Delete Task");
    add(f + 8, "command 32825                     # Save World");
    add(f + 10, "command 32771                     # Exit");
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunEditorFor(dir, f + 12);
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
    // Each type chosen from the list is there, and each parameter holds the line chosen.
    for (const auto& task : tasks) {
        if (std::string(task.type) != "DoNothing") {
            EXPECT_FALSE(TaskLines(door, task.type).empty()) << task.type << "\n" << door;
        }
    }
    EXPECT_NE(TaskLines(door, "PlayAction").find("ActionName = CLOSED"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "AddInventoryItem").find("InvItem = Schmuck"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "Say").find("Textid = ALARM_ALARMSYSTEM"), std::string::npos) << door;
    EXPECT_NE(TaskLines(door, "PlaySound").find("sound id = ALARM_SIREN"), std::string::npos) << door;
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
    // The model file's name typed into the file dialogs of Save Model and Replace Model.
    std::ofstream(dir / "script.txt")
        << "3 command 32784                      # View Model-List\n"
           "4 tree 190 rclick Models\\Furniture\\Stuhl\n" +
               TypedFileName(4, 1537, "command 32782   # Save Model...", model) +
               "9 tree 190 rclick Models\\Furniture\\Tisch\n" +
               TypedFileName(9, 1536, "command 32803   # Replace Model...", model) +
               "14 tree 190 rclick Models\\Furniture\\Stuhl\n"
               "14 command 32875                      # Copy Model\n"
               "15 tree 190 rclick Objects\n"
               "15 dialog 371 wait\n"
               "15 command 32900                      # New Object...\n"
               "16 clickcontrol 371 1175\n"
               "17 char Kiste\n"
               "18 clickcontrol 371 1\n"
               "25 tree 190 rclick Models\n"
               "25 answer ok\n"
               "25 command 32927                     # Delete Unused Models\n"
               "26 tree 190 rclick Objects\n"
               "26 answer ok\n"
               "26 command 33008                     # Delete Unused Objects\n"
               // The watch that Ede's task hands out, asked about and kept.
               "27 tree 190 rclick Objects\\Kneipe\\Taschenuhr\n"
               "27 answer cancel\n"
               "27 command 32902                     # Delete Object\n"
               "28 command 32809                     # Model View\n"
               "28 command 32838                     # View Texture-Manager\n"
               "29 control 202 32843                 # New Texture-Page\n"
               "30 control 202 32844                 # Delete Texture-Page\n"
               "31 control 202 32843                 # New Texture-Page\n"
               "32 answer ok\n"
               "32 control 202 32976                 # Delete Unused Pages\n"
               "34 command 32825                     # Save World\n"
               // Then deleted all the same: the task loses it and the save says so.
               "35 tree 190 rclick Objects\\Kneipe\\Taschenuhr\n"
               "35 answer ok\n"
               "35 command 32902                     # Delete Object\n" +
               TypedFileName(36, 1537, "command 32793   # Save World As...", "nowatch.wld") +
               "41 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 43);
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
    // The question names whose task hands the watch out; kept, the task still names it, and
    // deleted, the task names nothing and the save says what it lost.
    const std::string asked = "Object 'Taschenuhr' is named by the tasks of 'Ede'. Delete it anyway? "
                              "Those tasks lose it.";
    EXPECT_NE(log.find(asked + " -> Cancel"), std::string::npos) << log;
    EXPECT_NE(log.find(asked + " -> OK"), std::string::npos) << log;
    const std::string kept = WorldLogic(dir);
    EXPECT_NE(kept.find("InvItem = Taschenuhr"), std::string::npos) << kept;
    const std::string lost = WorldLogic(dir, "nowatch.wld");
    EXPECT_EQ(lost.find("Taschenuhr"), std::string::npos) << lost;
    EXPECT_NE(lost.find("task 9 \"AddInventoryItem\" start 0\n          InvItem = undefined"),
              std::string::npos)
        << lost;
    EXPECT_NE(log.find("Save: task \"AddInventoryItem\" of \"Ede\" referred to the deleted object "
                       "\"Taschenuhr\"; the reference was dropped"),
              std::string::npos)
        << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// How many colours a rectangle of the picture holds, every pixel counted (Mean stops at 64).
size_t DistinctColours(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1)
{
    std::set<uint32_t> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (BmpPixel(bmp, x, y, &w, &h, &rgb))
                seen.insert(rgb);
        }
    return seen.size();
}

// The World Tree as a designer sees it: its top item is the world ("World"), groups show the
// group image, placed models and objects the image of things, a point light a bulb and a spot
// light a lamp with its beam. Each item is clicked by its path and the picture of its row looked at.
// A group's menu hides and shows its objects and counts the objects whose tasks name its own;
// the view's "Textures" switch takes the textures off and puts them back.
TEST(EditorToolRoadsRun, TheWorldTreeHeadsItsItemsWithTheWorldAndShowsEachKindByItsImage)
{
    const fs::path dir = TempFolder("editor_world_tree_images");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    struct SRow
    {
        const char* path;
        uint32_t colour; // a colour of the image the row should show
        int least, most; // how many of its pixels the row holds
        const char* what;
        int row = -1; // the row from the top; -1: the one highlighted as selected
    };
    constexpr uint32_t kGroupBlue = 0x286EC8, kThingGreen = 0x86BA80, kLampYellow = 0xFAE63C,
                       kLampGrey = 0x5A5A5A;
    const SRow rows[] = {
        // A group's own row is not highlighted (its models are selected): it is found by place.
        {"World", kGroupBlue, 100, 400, "the world, a group", 0},
        {"World\\Haus_C\\Stockwerk_1", kGroupBlue, 100, 400, "a group", 5},
        {"World\\Haus_C\\Stockwerk_1\\aussen\\Wand1_Putz_L", kThingGreen, 100, 400, "a placed model"},
        {"World\\Haus_C\\Stockwerk_1\\aussen\\Door_Locked_Left", kThingGreen, 100, 400, "an object"},
        {"World\\Strasse\\Laternen\\Light", kLampYellow, 50, 400, "a point light's bulb"},
        {"World\\Strasse\\Laternen\\Light", kLampGrey, 10, 25, "a point light's foot"},
        {"World\\Haus_C\\Stockwerk_1\\aussen\\Light", kLampYellow, 50, 400, "a spot light's beam"},
        {"World\\Haus_C\\Stockwerk_1\\aussen\\Light", kLampGrey, 30, 60, "a spot light's head"},
    };
    std::string script = "3 command 32837                      # View World-Tree\n";
    int frame = 5;
    for (const SRow& row : rows) {
        script += std::to_string(frame) + " tree 198 select " + row.path + "\n" + std::to_string(frame + 2) +
                  " snapshot row" + std::to_string(frame) + ".bmp\n";
        frame += 3;
    }
    // The street hidden and shown again from its group's menu; the house's users counted.
    script += "30 tree 198 rclick World\\Strasse\n"
              "31 command 32895                     # Hide Group\n"
              "33 snapshot hidden.bmp\n"
              "34 tree 198 rclick World\\Strasse\n"
              "35 command 32896                     # Show Group\n"
              "37 snapshot shown.bmp\n"
              "38 tree 198 rclick World\\Haus_C\n"
              "39 answer ok\n"
              "39 command 33033                     # Show Objects Using That Group\n"
              "41 command 32892                     # Textures off\n"
              "43 snapshot flat.bmp\n"
              "44 command 32892                     # and on again\n"
              "46 snapshot textured.bmp\n";
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunEditorFor(dir, 48);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // The selected row is the one its highlight marks; the image stands left of the label. The
    // rows are 20 pixels high, the first from y 40 on.
    const auto count = [](const std::vector<uint8_t>& bmp, int y0, int y1, uint32_t colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 200; ++x) {
                int w = 0, h = 0;
                uint32_t rgb = 0;
                n += BmpPixel(bmp, x, y, &w, &h, &rgb) && rgb == colour;
            }
        return n;
    };
    frame = 5;
    for (const SRow& row : rows) {
        const std::vector<uint8_t> bmp = ReadBytes(dir / ("row" + std::to_string(frame) + ".bmp"));
        frame += 3;
        int top = row.row < 0 ? -1 : 40 + 20 * row.row, bottom = top + 20;
        for (int y = 40; row.row < 0 && y < 250; ++y)
            if (count(bmp, y, y + 1, 0xD4D0C8) >= 20) {
                top = top < 0 ? y : top;
                bottom = y + 1;
            }
        ASSERT_GE(top, 0) << row.path << ": no row is highlighted";
        const int n = count(bmp, top, bottom, row.colour);
        EXPECT_GE(n, row.least) << row.path << ": " << row.what;
        EXPECT_LE(n, row.most) << row.path << ": " << row.what;
    }
    // The street's road and pavements leave the view's lower right while hidden and come back.
    const std::vector<uint8_t> hidden = ReadBytes(dir / "hidden.bmp"), shown = ReadBytes(dir / "shown.bmp");
    EXPECT_GT(DifferingPixels(hidden, shown, 300, 260, 640, 480), 30000);
    const SRegion street = Mean(shown, 300, 260, 640, 480), none = Mean(hidden, 300, 260, 640, 480);
    EXPECT_LT(none.r + none.g + none.b, (street.r + street.g + street.b) * 0.3);
    // The burglary's and the street's people name the house's doors, windows and safe in their tasks.
    EXPECT_NE(log.find("13 objects referring to objects in this group"), std::string::npos) << log;
    // Without textures the street is drawn in its plain colours, with them in their many shades.
    const std::vector<uint8_t> flat = ReadBytes(dir / "flat.bmp"), textured = ReadBytes(dir / "textured.bmp");
    EXPECT_GT(DifferingPixels(flat, textured, 300, 260, 640, 480), 10000);
    EXPECT_LT(DistinctColours(flat, 300, 260, 640, 480), DistinctColours(textured, 300, 260, 640, 480));
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The chair's material given a blend mode in the Material Manager, chosen from the drop-down
// list by clicks: "Additive" adds the chair onto what lies behind it, brighter than the opaque
// chair; the saved world, loaded again, draws it so; "Alpha-Tested" draws it solid again.
TEST(EditorToolRoadsRun, ABlendModeChosenInTheMaterialManagerIsDrawnAndSavedWithTheModel)
{
    const fs::path dir = TempFolder("editor_blend_mode");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // The list opens under the field and its lines are clicked as a person does; the file name
    // of the world to load again is typed.
    std::ofstream(dir / "script.txt")
        << ChairInTheMaterialManager()
        << "11 snapshot opaque.bmp\n" + ChosenFromList(12, 205, 1068, "Additive") +
               "17 move 450 240\n"
               "18 snapshot additive.bmp\n"
               "19 command 32825                     # Save World\n"
               "20 answer ok\n" +
               TypedFileName(20, 1536, "command 32792   # Load World...", "Varek.wld") +
               "25 tree 190 select Models\\Furniture\\Stuhl\n"
               "26 command 32809                     # Model View\n"
               "27 tree 183 select Stuhl\\Stuhl\n"
               "28 move 450 240                      # zoomed in as before\n"
               "28 wheel 4\n"
               "30 snapshot reloaded.bmp\n" +
               ChosenFromList(31, 205, 1068, "Alpha-Tested") +
               "36 move 450 240\n"
               "37 snapshot tested.bmp\n"
               "38 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 40);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_NE(log.find("Saving '"), std::string::npos) << log;
    // The chair stands in the middle of the view, right of the tool windows.
    constexpr int x0 = 280, y0 = 170, x1 = 360, y1 = 310;
    const std::vector<uint8_t> opaque = ReadBytes(dir / "opaque.bmp"),
                               added = ReadBytes(dir / "additive.bmp"),
                               reloaded = ReadBytes(dir / "reloaded.bmp"),
                               tested = ReadBytes(dir / "tested.bmp");
    const auto light = [](const std::vector<uint8_t>& bmp) {
        const SRegion m = Mean(bmp, x0, y0, x1, y1);
        return m.r + m.g + m.b;
    };
    EXPECT_GT(light(opaque), 60.0) << "the chair is drawn";
    EXPECT_GT(light(added), light(opaque) * 1.3) << "added light is brighter";
    EXPECT_EQ(DifferingPixels(added, reloaded, x0, y0, x1, y1), 0) << "the saved world keeps the mode";
    // Solid again: as bright as the opaque chair; only the selected mesh's outline, drawn over
    // the surface at equal depth, takes a few other pixels.
    EXPECT_NEAR(light(tested), light(opaque), light(opaque) * 0.06) << "drawn solid again";
    EXPECT_LT(DifferingPixels(opaque, tested, x0, y0, x1, y1), 400);
    EXPECT_GT(DifferingPixels(added, tested, x0, y0, x1, y1), 2000);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The two parameters a designer gives in the 3-D view: an object double-clicked there and
// taken with "Pick Object", a point where the locator is dragged to. The parameter windows
// hide the Task List they open over (nothing of it shows through their backs), and the saved
// world holds the picked object and the point. Then a placed object without data of its own,
// chosen in the World Tree, is picked the same way; a wall is refused with a word.
TEST(EditorToolRoadsRun, AnObjectAndAPointGivenInTheViewThroughTheParameterWindowsGoIntoTheSavedWorld)
{
    const fs::path dir = TempFolder("editor_view_parameters");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string at = "00:00.00,0  ";
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
           "5 command 32977                      # View Object-Properties\n"
           "6 control 340 1110                   # Show Main-Task-List\n"
           "7 tree 339 rclick\n"
           "7 dialog 344 wait\n"
           "7 command 32958                      # Add Task...\n"
        // Hide and Map Area chosen from the Tactic list, scrolled down to them, each timed at the
        // start.
        << ChosenFromList(8, 344, 1119, "Hide", 2)
        << "15 clickcontrol 344 1128             # Start Time\n"
           "17 clickcontrol 344 1                # OK\n"
           "20 tree 339 rclick\n"
           "20 dialog 344 wait\n"
           "20 command 32958                     # Add Task...\n"
        << ChosenFromList(21, 344, 1119, "Map Area", 7)
        << "28 clickcontrol 344 1128             # Start Time\n"
           "30 clickcontrol 344 1                # OK\n"
           "33 tree 339 select "
        << at
        << "Hide\n"
           "33 tree 339 dblclick "
        << at
        << "Hide\n"
           "34 tree 339 select "
        << at
        << "Map Area\n"
           "34 tree 339 dblclick "
        << at
        << "Map Area\n"
           "36 tree 339 select "
        << at
        << "Hide\\Object = undefined\n"
           "36 tree 339 dblclick "
        << at
        << "Hide\\Object = undefined\n"
           "37 close 198                         # the World Tree makes room in the view\n"
           "38 move 160 135                      # the hero on the pavement\n"
           "39 click left\n"
           "39 dblclick left\n"
           "41 snapshot parameter.bmp\n"
           "42 clickcontrol 360 1163             # Pick Object\n"
           "44 clickcontrol 360 1                # OK\n"
           "47 tree 339 select "
        << at
        << "Map Area\\Area Center = -1.17/0.28/-1.40\n"
           "47 tree 339 dblclick "
        << at
        << "Map Area\\Area Center = -1.17/0.28/-1.40\n"
           "49 move 150 300                      # the locator dragged over the ground\n"
           "50 down left\n"
           "51 move 160 300\n"
           "52 move 170 300\n"
           "53 move 180 300\n"
           "54 move 190 300\n"
           "55 move 200 300\n"
           "56 move 210 300\n"
           "57 up left\n"
           "58 clickcontrol 368 1                # OK\n"
           "61 command 32825                     # Save World\n"
           // Then a window of the second house's upper floor, which has no data of its own,
           // chosen in the World Tree and picked for the same parameter; Pick Object with a wall
           // selected takes nothing, with a word.
           "63 command 32837                     # View World-Tree\n"
           "64 tree 339 select "
        << at
        << "Hide\\Object = Hero\n"
           "64 tree 339 dblclick "
        << at
        << "Hide\\Object = Hero\n"
           "66 tree 198 select World\\Haus_B\\Stockwerk_2\\aussen\\Window_Right\n"
           "67 clickcontrol 360 1163             # Pick Object\n"
           "69 tree 198 select World\\Haus_B\n"
           "70 clickcontrol 360 1163             # Pick Object: the house's first node is a wall\n"
           "72 clickcontrol 360 1                # OK\n"
           "75 command 32825                     # Save World\n"
           "77 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 79);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_NE(log.find("Click on control 1 of window 368 at "), std::string::npos) << log;

    // The first save (kept as the .bak) holds the hero and the point, the second the window.
    const std::string door = LogicBlockOf(WorldLogic(dir, "Varek.bak"), "Door_Left");
    EXPECT_NE(TaskLines(door, "Hide").find("Object = Hero\n"), std::string::npos) << door;
    // The point goes over the ground under the pointer, where the snapping takes it (it moved in
    // the view's plane before, leaving its height, and snapped to -0.50/0.00/0.00).
    EXPECT_NE(TaskLines(door, "Map Area").find("Area Center = -0.25/0.00/-0.25\n"), std::string::npos)
        << door;
    const std::string picked = LogicBlockOf(WorldLogic(dir), "Door_Left");
    EXPECT_NE(TaskLines(picked, "Hide").find("Object = Window_Right\n"), std::string::npos) << picked;
    EXPECT_EQ(Occurrences(log, "MessageBox [Varek] Pick Object takes a placed object"), 1u) << log;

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

// At the editor's first-start size every tool window and dialog a designer opens on the way to
// a watchman's round and the shadow maps shows its labels whole and its buttons within its
// frame: Object Properties with the Object Type list and a safe's Material and CrackType lists,
// Edit Dependency, Edit Task, the Parameter window of a position, the shadow-map properties and
// the Texture Manager.
// Alt+Enter is the switch to full screen and back, never a dialog's Enter: in the shadow-map
// properties it started no run (its Cancel still takes the click), in Save As with a name typed it
// saved nothing; with the World Tree holding the keys the editor goes to full screen and back, its
// tool windows drawn as before. The dialog's default button took it: a shadow-map run, a world
// saved under the name. The main window then made as small as the game's, the Texture Manager and
// Save As come inside it, whole, and Cancel takes the click: they stayed where they were, their
// lower part and buttons beyond the window's edge.
TEST(EditorToolRoadsRun, TheToolWindowsAndDialogsShowTheirLabelsWholeAtTheFirstStartSize)
{
    const fs::path dir = TempFolder("editor_whole_labels");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::remove_all(dir / "config");
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_E\\Stockwerk_1\\innen\\Wachmann\n"
           "5 command 32977                      # View Object-Properties\n"
           "6 control 340 1110                   # Show Main-Task-List\n"
           "8 windows\n"
           "9 tree 343 rclick\n"
           "9 dialog 347 wait\n"
           "10 command 32962                     # Add Dependency...\n"
           "12 windows\n"
           "13 clickcontrol 347 2                # Cancel\n"
           "16 tree 339 select 00:00.00,0  Guard\\position = 2.05/0.02/-4.15\n"
           "16 tree 339 dblclick 00:00.00,0  Guard\\position = 2.05/0.02/-4.15\n"
           "18 windows\n"
           "19 clickcontrol 368 2                # Cancel\n"
           "20 tree 198 select World\\Haus_C\n"
           "21 dialog 331 wait\n"
           "21 control 198 32921                 # Calc ShadowMaps...\n"
           "22 key MENU down                     # Alt+Enter\n"
           "22 key RETURN press\n"
           "22 key MENU up\n"
           "23 windows\n"
           "24 clickcontrol 331 2                # Cancel\n"
           "27 tree 198 select World\\Haus_C     # the World Tree takes the keys\n"
           "27 snapshot windowed.bmp\n"
           "28 key MENU down                     # Alt+Enter: full screen\n"
           "28 key RETURN press\n"
           "28 key MENU up\n"
           "29 windows\n"
           "30 key MENU down                     # and back\n"
           "30 key RETURN press\n"
           "30 key MENU up\n"
           "32 windows\n"
           "32 snapshot back.bmp\n"
           // The safe's panel with its Material and CrackType lists, and Edit Task's list of
           // tactics.
           "33 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\n"
           "34 windows\n"
           "35 tree 339 rclick\n"
           "35 dialog 344 wait\n"
           "35 command 32958                     # Add Task...\n"
           "37 windows\n"
           "38 clickcontrol 344 2                # Cancel\n"
           "41 command 32809                     # Model View, once the Cancel has returned\n"
           "41 command 32838                     # View Texture-Manager\n"
           "43 windows\n"
           "45 dialog 1537 wait\n"
           "45 command 32793                     # Save World As...\n"
           "46 clickcontrol 1537 1152\n"
           "47 char alt.wld\n"
           "48 key MENU down                     # Alt+Enter\n"
           "48 key RETURN press\n"
           "48 key MENU up\n"
           "49 resize 640 480\n"
           "51 windows\n"
           "52 clickcontrol 1537 2               # Cancel\n"
           "55 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 57);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;
    // Each dialog was open when its windows were looked at: its Cancel took the click.
    for (const char* window : {"347", "368", "331", "344", "1537"})
        EXPECT_NE(log.find(std::string("Click on control 2 of window ") + window + " at "), std::string::npos)
            << window << "\n"
            << log;
    EXPECT_NE(log.find("Window 368 \"Parameter\" at "), std::string::npos) << log;
    EXPECT_EQ(log.find("ShadowMaps: "), std::string::npos) << "a shadow-map run by Alt+Enter\n" << log;
    EXPECT_FALSE(fs::exists(dir / "alt.wld")) << "saved by Alt+Enter";
    const size_t full = log.find("Switching to fullscreen-mode\n");
    ASSERT_NE(full, std::string::npos) << log;
    EXPECT_NE(log.find("Switching to window-mode\n", full), std::string::npos) << log;
    EXPECT_NE(log.find("Main window at 0 0 size 1024 x 768\n", log.find("Switching to window-mode\n", full)),
              std::string::npos)
        << log;
    // Back in the window, the World Tree, Object Properties and the Task List are drawn as before.
    const std::vector<uint8_t> windowed = ReadBytes(dir / "windowed.bmp"), back = ReadBytes(dir / "back.bmp");
    EXPECT_EQ(DifferingPixels(windowed, back, 0, 20, 260, 394), 0) << "the World Tree";
    EXPECT_EQ(DifferingPixels(windowed, back, 634, 20, 1024, 539), 0) << "the properties and tasks";
    EXPECT_EQ(log.find(" cuts control "), std::string::npos) << log;
    const std::string small = "Window 202 \"Texture Manager\" at ";
    const size_t resized = log.rfind(small);
    ASSERT_NE(resized, std::string::npos) << log;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + resized + small.size(), "%d %d size %d x %d", &sx, &sy, &sw, &sh), 4);
    EXPECT_TRUE(sx >= 0 && sy >= 20 && sx + sw <= 640 && sy + sh <= 480) << log.substr(resized, 80);
    // The Texture Manager, its status line at its foot, lies whole within the editor's window.
    const std::string manager = "Window 202 \"Texture Manager\" at ";
    const size_t at = log.find(manager);
    ASSERT_NE(at, std::string::npos) << log;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + manager.size(), "%d %d size %d x %d", &x, &y, &w, &h), 4) << log;
    EXPECT_TRUE(x >= 0 && y >= 20 && x + w <= 1024 && y + h <= 768) << log.substr(at, 80);
    EXPECT_NE(log.find("Texture Manager\" at " + std::to_string(x) + " " + std::to_string(y) + " size " +
                       std::to_string(w) + " x " + std::to_string(h) + " shown"),
              std::string::npos);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A watchman's round typed into the Task List of the watchman in Haus_E, who keeps his own place
// (Guard): WaitGuard from 3 s for 4000 ms, then, from 9 s, a check of the house's door, the
// door picked in the World Tree. In the game he waits at his place, moves on to the door at 9 s
// and comes back on the round's next start; that round keeps the typed times: he waits at his
// place again until 9 s after its start, and then moves on to the door once more.
TEST(EditorToolRoadsRun, AWatchmansTypedRoundWaitsMovesOnAndKeepsItsTimesWhenItStartsAgain)
{
    const fs::path dir = TempFolder("editor_watchman_round");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::error_code ec;
    JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string guard = "00:00.00,0  Guard", wait = "00:00.03,0  WaitGuard",
                      check = "00:00.09,0  Check doors and windows";
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Haus_E\\Stockwerk_1\\innen\\Wachmann\n"
                                         "5 command 32977                      # View Object-Properties\n"
                                         "6 control 340 1110                   # Show Main-Task-List\n"
                                         "7 tree 339 rclick "
                                      << guard << "\n"
                                      << "7 dialog 344 wait\n"
                                         "7 command 32958                      # Add Task...\n"
                                      << ChosenFromList(8, 344, 1119, "WaitGuard", 8)
                                      << "16 clickcontrol 344 1128             # Start Time\n"
                                         "18 clickcontrol 344 1120             # Sec: 0\n"
                                         "19 key BACK press\n"
                                         "20 char 3\n"
                                         "21 clickcontrol 344 1                # OK\n"
                                         "24 tree 339 select "
                                      << wait << "\\Delay = 0\n"
                                      << "24 dialog 361 wait\n"
                                         "24 tree 339 dblclick "
                                      << wait << "\\Delay = 0\n"
                                      << "25 clickcontrol 361 1164\n"
                                         "26 key BACK press\n"
                                         "27 char 4000\n"
                                         "28 clickcontrol 361 1                # OK\n"
                                         "31 tree 339 select "
                                      << wait << "\n"
                                      << "31 tree 339 rclick " << wait << "\n"
                                      << "31 dialog 344 wait\n"
                                         "31 command 32958                     # Add Task...\n"
                                      << ChosenFromList(32, 344, 1119, "Check doors and windows", 4)
                                      << "40 clickcontrol 344 1128             # Start Time\n"
                                         "42 clickcontrol 344 1120             # Sec: 0\n"
                                         "43 key BACK press\n"
                                         "44 char 9\n"
                                         "45 clickcontrol 344 1                # OK\n"
                                         "48 tree 339 select "
                                      << check << "\\object = undefined\n"
                                      << "48 tree 339 dblclick " << check << "\\object = undefined\n"
                                      << "50 tree 198 select World\\Haus_E\\Stockwerk_1\\aussen\\Door_Right\n"
                                         "51 clickcontrol 360 1163             # Pick Object\n"
                                         "53 clickcontrol 360 1                # OK\n"
                                         "56 command 32825                     # Save World\n"
                                         "58 command 32771                     # Exit\n";
    int rc = RunEditorFor(dir, 60);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // The second watchman's block: the one in Haus_E, whose Guard keeps his own place.
    const std::string logic = WorldLogic(dir);
    const size_t second = logic.find("of \"Wachmann\"", logic.find("of \"Wachmann\"") + 1);
    ASSERT_NE(second, std::string::npos) << logic;
    const std::string watchman = LogicBlockOf(logic.substr(second), "Wachmann");
    ASSERT_NE(watchman.find("position = 2.05/0.02/-4.15"), std::string::npos) << watchman;
    EXPECT_NE(TaskLines(watchman, "WaitGuard").find("start 3000\n"), std::string::npos) << watchman;
    EXPECT_NE(TaskLines(watchman, "WaitGuard").find("Delay = 4000\n"), std::string::npos) << watchman;
    EXPECT_NE(
        TaskLines(watchman, "Check doors and windows").find("start 9000\n        object = Door_Right\n"),
        std::string::npos)
        << watchman;

    // The game clock reads 40 ms per frame from 40 ms at frame 0.
    const struct
    {
        int frame;
        bool atHisPlace;
        const char* when;
    } looks[] = {
        {200, true, "8 s: waiting at his place"},
        {310, false, "12.4 s: at the door"},
        {535, true, "21.4 s: waiting at his place on the round's next start"},
        {585, false, "23.4 s: on his way to the door again"},
    };
    std::ofstream script(dir / "script.txt");
    for (const auto& look : looks)
        script << look.frame << " where \\Haus_E\\Stockwerk_1\\innen\\Wachmann\n";
    script.close();
    fs::remove(dir / "log.txt");
    rc = RunGameScript(dir, 590);
    log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    size_t from = 0;
    for (const auto& look : looks) {
        const std::string mark = "Where \\Haus_E\\Stockwerk_1\\innen\\Wachmann at ";
        from = log.find(mark, from);
        ASSERT_NE(from, std::string::npos) << look.when << "\n" << log;
        int ms = 0;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + from + mark.size(), "%d ms: %f %f %f", &ms, &x, &y, &z), 4);
        ++from;
        const bool atHisPlace = std::fabs(x - 2.05f) < 0.05f && std::fabs(z + 4.15f) < 0.05f;
        EXPECT_EQ(atHisPlace, look.atHisPlace) << look.when << " (" << ms << " ms): " << x << " " << z;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace

// A designer edits the neighbour's conversation in Edit Dialogs (the "Dialogs" button of Object
// Properties): the pointer resting on a question list shows its text in a tip over the dialog;
// two entries are added (the grid scrolls to show the new one last), the new fifth entry gets
// its question, answer, a number list (a 7, beyond the five entries, typed and taken back), a
// story, an event and "Always"; a click at the scroll bar's top brings the first entry back,
// whose coolness is typed; Tab from the last row reaches the scroll bar, whose keys scroll the
// fifth entry back into that row, Shift+Tab returns to it and its event is typed over, and Return
// ends the dialog as OK. The saved world holds the entries.
TEST(EditorToolRoadsRun, TheEntriesTypedIntoEditDialogsGoIntoTheSavedCharacter)
{
    const fs::path dir = TempFolder("editor_edit_dialogs");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir, "talk"));
    // The dialog is wider than the editor's first window: the window is made wide enough first.
    std::ofstream(dir / "script.txt")
        << "2 resize 960 560\n"
           "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Nachbar\n"
           "5 command 32977                      # View Object-Properties\n"
           "7 dialog 401 wait\n"
           "7 clickcontrol 340 1273              # Dialogs\n"
           "10 move 200 228                      # onto entry 1's question\n"
           "11 move 202 229\n"
           "30 snapshot tip.bmp\n"
           "31 clickcontrol 401 1275             # Add Dialog\n"
           "33 clickcontrol 401 1275             # Add Dialog: entries 2 to 5\n"
           "35 clickcontrol 401 1206             # Q of the last row\n"
           "36 char DLG_NACHBAR_FRAGE_2\n"
           "37 clickcontrol 401 1207             # A\n"
           "38 char DLG_NACHBAR_ANTWORT_2\n"
           "39 clickcontrol 401 1208             # Dlg+\n"
           "40 char 7\n"
           "41 key BACK press\n"
           "42 char 5\n"
           "43 clickcontrol 401 1213             # Story\n"
           "44 key BACK press\n"
           "45 char 3\n"
           "46 clickcontrol 401 1221             # DialogEvent\n"
           "47 key BACK press\n"
           "48 char 2\n"
           "49 clickcontrol 401 1116             # Always\n"
           "51 snapshot rows.bmp\n"
           "52 click left 919 224                # the scroll bar's top\n"
           "53 move 600 352                      # the dialog's background\n"
           "54 clickcontrol 401 1214             # Coolness of entry 1\n"
           "55 key BACK press\n"
           "56 char 4\n"
           "57 clickcontrol 401 1221             # DialogEvent of the last row\n"
           "58 key TAB press                     # the scroll bar\n"
           "59 key NEXT press                    # a page down: entries 2 to 5\n"
           "60 key PRIOR press\n"
           "61 key DOWN press\n"
           "62 key UP press\n"
           "63 key DOWN press\n"
           "64 key SHIFT down\n"
           "65 key TAB press                     # back to entry 5's DialogEvent\n"
           "66 key SHIFT up\n"
           "67 char 3\n"
           // Numbers the columns do not take, each typed and Return pressed: OK refuses it and the
           // dialog stays, the field back at the entry's number ("1,5" stood as story 1, "zwei" as
           // coolness 0, 33 as an event that sets no flag).
           "68 clickcontrol 401 1213             # Story of entry 5\n"
           "69 key BACK press\n"
           "70 char 1,5\n"
           "71 key RETURN press\n"
           "74 clickcontrol 401 1217             # its Coolness\n"
           "75 key BACK press\n"
           "76 char zwei\n"
           "77 key RETURN press\n"
           "80 clickcontrol 401 1221             # its DialogEvent\n"
           "81 key BACK press\n"
           "82 char 33\n"
           "83 key RETURN press\n"
           "86 key RETURN press                  # OK\n"
           "88 command 32825                     # Save World\n"
           "90 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 92);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const std::string output = ReadText(dir / "output.txt");
    EXPECT_EQ(Occurrences(output, "] Please enter an integer. -> OK"), 2u) << output;
    EXPECT_EQ(Occurrences(output, "] Please enter an integer between 0 and 32. -> OK"), 1u) << output;
    // The tip stands under the pointer, pale over the dark dialog, with its dark text.
    const std::vector<uint8_t> tip = ReadBytes(dir / "tip.bmp");
    int pale = 0, dark = 0;
    for (int y = 250; y < 268; ++y)
        for (int x = 204; x < 360; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (!BmpPixel(tip, x, y, &w, &h, &rgb))
                continue;
            const int r = int(rgb >> 16), g = int((rgb >> 8) & 255), b = int(rgb & 255);
            pale += r > 220 && g > 220 && b > 150;
            dark += r < 60 && g < 60 && b < 60;
        }
    EXPECT_GT(pale, 1500) << "the tip's back";
    EXPECT_GT(dark, 100) << "the tip's text";

    const fs::path listing = dir / "logic.txt";
    const int toolRc = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                  "' world logic Varek.wld >" + Quote(listing) + " 2>&1");
    const std::string text = ReadText(listing);
    ASSERT_EQ(toolRc, 0) << text;
    for (const char* entry : {"entry 1: question \"DLG_NACHBAR_FRAGE_1\" answer \"DLG_NACHBAR_ANTWORT_1\" "
                              "active 1 story 0 coolness 4 "
                              "event 0",
                              "entry 2: question \"DLG_NACHBAR_FRAGE_2\" answer \"DLG_NACHBAR_ANTWORT_2\" "
                              "active 1 story 0 coolness 0 "
                              "event 1",
                              "entry 4: question \"\" answer \"\" active 0 story 0 coolness 0 event 0",
                              "entry 5: question \"DLG_NACHBAR_FRAGE_2\" answer \"DLG_NACHBAR_ANTWORT_2\" "
                              "active 1 story 3 coolness 0 "
                              "event 3"})
        EXPECT_NE(text.find(entry), std::string::npos) << entry << "\n" << text;
    EXPECT_EQ(text.find("entry 6:"), std::string::npos) << text;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The chair's attack points placed in Model View as a designer places them with Edit AttackPoints
// open (its window dragged aside by its title first): a new point dragged with the left button
// moves in the view, a drag with the middle button turns it by a hundredth of a radian a pixel;
// a second point turned at random with Space takes a quarter turn; a copy made of it and removed
// again leaves two points; Return in the window closes it. The saved model holds the two points.
TEST(EditorToolRoadsRun, AttackPointsDraggedAndTurnedInTheModelViewAreSavedWithTheModel)
{
    const fs::path dir = TempFolder("editor_attack_points");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32784                      # View Model-List\n"
                                         "4 tree 190 select Models\\Furniture\\Stuhl\n"
                                         "5 command 32809                      # Model View\n"
                                         "5 click right 560 100\n"
                                         "6 command 32996                      # Edit AttackPoints...\n"
                                         "7 control 400 1271                   # Add\n"
                                         "8 down left 300 148                  # the window's title\n"
                                         "9 move 400 100\n"
                                         "10 move 500 60\n"
                                         "11 up left 500 60\n"
                                         "12 move 320 300\n"
                                         "13 wheel 4\n"
                                         "15 snapshot placed.bmp\n"
                                         "16 down left 560 420                 # the point dragged\n"
                                         "17 move 570 415\n"
                                         "18 move 580 410\n"
                                         "19 move 590 405\n"
                                         "20 move 600 400\n"
                                         "21 up left 600 400\n"
                                         "22 snapshot moved.bmp\n"
                                         "23 down middle 560 420               # and turned by 60 pixels\n"
                                         "24 move 570 420\n"
                                         "25 move 580 420\n"
                                         "26 move 600 420\n"
                                         "27 move 620 420\n"
                                         "28 up middle 620 420\n"
                                         "30 control 400 1271                  # Add\n"
                                         "31 key SPACE press\n"
                                         "32 click left 470 105                # the list's second line\n"
                                         "35 control 400 1274                  # Copy\n"
                                         "36 control 400 1272                  # Remove\n"
                                         "38 snapshot open.bmp\n"
                                         "39 clickcontrol 400 1270\n"
                                         "40 key RETURN press\n"
                                         "42 snapshot closed.bmp\n"
                                         "43 command 32825                     # Save World\n"
                                         "45 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 47);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // The point's marker left the chair's foot for where it was dragged.
    EXPECT_GT(
        DifferingPixels(ReadBytes(dir / "placed.bmp"), ReadBytes(dir / "moved.bmp"), 300, 150, 420, 260), 30);
    // Return closed the window: where it stood the view shows again.
    EXPECT_GT(DifferingPixels(ReadBytes(dir / "open.bmp"), ReadBytes(dir / "closed.bmp"), 410, 55, 630, 240),
              3000);
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t chair = dump.find("\"Stuhl\" folder \"\\Models\\Furniture\"");
    ASSERT_NE(chair, std::string::npos) << dump;
    const std::string line = dump.substr(chair, dump.find('\n', chair) - chair);
    std::vector<std::vector<float>> points;
    for (size_t at = line.find(" attack ("); at != std::string::npos; at = line.find(" attack (", at + 1)) {
        std::vector<float> p(4);
        ASSERT_EQ(std::sscanf(line.c_str() + at, " attack (%f, %f, %f, %f)", &p[0], &p[1], &p[2], &p[3]), 4)
            << line;
        points.push_back(p);
    }
    ASSERT_EQ(points.size(), 2u) << line;
    EXPECT_GT(points[0][0], 0.05f) << line;
    EXPECT_GT(points[0][1], 0.01f) << line;
    EXPECT_NEAR(points[0][3], 0.6f, 0.001f) << line;
    EXPECT_EQ(points[1][0], 0.0f) << line;
    const float quarters = points[1][3] / 1.5707964f;
    EXPECT_NEAR(quarters, std::round(quarters), 0.001f) << line;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The chair's material changed in the Material Manager as a designer changes it: the horizontal
// stretch slider clicked near its right end, a vertical stretch of 0.5 and a red of 0.2 typed;
// then the brick texture double-clicked in the Texture List (the pointer resting on its line
// shows its tip) and reloaded from its file with "Update Texture". Each change shows on the
// chair at once, and the world saved and loaded again shows the chair as it was left.
TEST(EditorToolRoadsRun, MaterialAndTextureGivenInTheMaterialManagerAndTextureListAreDrawnAndSaved)
{
    const fs::path dir = TempFolder("editor_material_stretch");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt")
        << ChairInTheMaterialManager()
        << "11 snapshot plain.bmp\n"
           "12 click left 190 240                # the horizontal stretch slider\n"
           "13 move 450 240\n"
           "14 snapshot stretched.bmp\n"
           "15 clickcontrol 205 1046             # the vertical stretch: 1\n"
           "16 key BACK press\n"
           "17 char 0.5\n"
           "18 key RETURN press\n"
           "20 clickcontrol 205 1056             # red: 0.8\n"
           "21 key BACK press\n"
           "22 key BACK press\n"
           "23 key BACK press\n"
           "24 char 0.2\n"
           "25 key RETURN press\n"
           "27 move 450 240\n"
           "28 snapshot edited.bmp\n"
           "29 command 32796                     # View Texture-List\n"
           "30 tree 193 select brick\n"
           "32 tree 193 dblclick brick\n"
           "33 move 505 443                      # resting on the line\n"
           "34 move 506 443\n"
           "51 snapshot tip.bmp\n"
           "52 tree 193 rclick brick\n"
           "53 command 33014                     # Update Texture\n"
           "54 move 450 240\n"
           "55 snapshot bricked.bmp\n"
           "56 command 32825                     # Save World\n"
           "57 answer ok\n" +
               TypedFileName(57, 1536, "command 32792   # Load World...", "Varek.wld") +
               "62 tree 190 select Models\\Furniture\\Stuhl\n"
               "63 command 32809                     # Model View\n"
               "64 tree 183 select Stuhl\\Stuhl\n"
               "65 move 450 240\n"
               "65 wheel 4\n"
               "67 snapshot reloaded.bmp\n"
               "68 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 70);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("Saving '"), std::string::npos) << log;
    // The chair stands in the middle of the view, right of the tool windows.
    constexpr int x0 = 280, y0 = 170, x1 = 360, y1 = 310;
    const std::vector<uint8_t> plain = ReadBytes(dir / "plain.bmp"),
                               stretched = ReadBytes(dir / "stretched.bmp"),
                               edited = ReadBytes(dir / "edited.bmp"),
                               bricked = ReadBytes(dir / "bricked.bmp"),
                               reloaded = ReadBytes(dir / "reloaded.bmp"), tip = ReadBytes(dir / "tip.bmp");
    EXPECT_GT(DifferingPixels(plain, stretched, x0, y0, x1, y1), 300) << "the wood's grain stretched";
    EXPECT_GT(DifferingPixels(stretched, edited, x0, y0, x1, y1), 300) << "stretched the other way, less red";
    const SRegion before = Mean(plain, x0, y0, x1, y1), after = Mean(edited, x0, y0, x1, y1);
    EXPECT_LT(after.r, before.r * 0.7) << "red taken down";
    EXPECT_GT(after.b, after.r) << "blue and green left over red";
    EXPECT_GT(DifferingPixels(edited, bricked, x0, y0, x1, y1), 300) << "bricks in place of the wood";
    EXPECT_LT(DifferingPixels(bricked, reloaded, x0, y0, x1, y1), 50) << "the saved world keeps the material";
    // The tip under the brick line (its top rows above the picture's lower edge), and the texture
    // loaded once more from its file by Update Texture.
    int pale = 0;
    for (int y = 466; y < 479; ++y)
        for (int x = 506; x < 600; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            pale += BmpPixel(tip, x, y, &w, &h, &rgb) && (rgb >> 16) > 220 && ((rgb >> 8) & 255) > 220;
        }
    EXPECT_GT(pale, 200) << "the texture's tip";
    EXPECT_EQ(Occurrences(log.substr(0, log.find("Saving '")), "for 'textures\\brick.bmp'"), 2u) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

namespace {

// The Task List and the Dependency List as a designer uses them on the watchman in Haus_E: two
// untimed tasks added behind his Guard, the last dragged onto Guard (a timed task dragged stays
// where its time puts it); a generated action code chosen, its tool chosen and its receiver
// picked in the World Tree; a number given through Enter on its line; an object's window closed
// by its close box; parameters reset with the Delete key (an action code stays as it is); a task
// of a dependency's sub-task list deleted; dependencies added (one given up by the close box,
// one deleted), two linked with one task and one of them made always active again; a task added
// into a new dependency's sub-task list and its camera set. The saved world holds exactly that,
// in the order the designer gave, each link on its own task.
TEST(EditorToolRoadsRun, TheTaskAndDependencyListsKeepWhatTheDesignerDidInTheSavedWorld)
{
    const fs::path dir = TempFolder("editor_task_lists");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string guard = "00:00.00,0  Guard", action = "GenerateActionCode\\ActionCode = ";
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_E\\Stockwerk_1\\innen\\Wachmann\n"
           "5 command 32977                      # View Object-Properties\n"
           "6 control 340 1110                   # Show Main-Task-List\n"
           // Untimed tasks go behind the selected one.
           "7 tree 339 rclick "
        << guard
        << "\n"
           "7 dialog 344 wait\n"
           "7 command 32958                      # Add Task...\n"
        << ChosenFromList(8, 344, 1119, "GenerateActionCode", 3)
        << "16 clickcontrol 344 1                # OK\n"
           "19 tree 339 rclick GenerateActionCode\n"
           "19 dialog 344 wait\n"
           "19 command 32958                     # Add Task...\n"
        << ChosenFromList(20, 344, 1119, "DoNothing", 4)
        << "28 clickcontrol 344 1                # OK\n"
           "31 tree 339 drag DoNothing -> "
        << guard
        << "\n"
           "33 tree 339 drag "
        << guard
        << " -> GenerateActionCode\n"
           "35 tree 339 select "
        << action
        << "\n"
           "35 tree 339 dblclick "
        << action << "\n"
        << ChosenFromList(37, 365, 1146, "Knacken") << ChosenFromList(42, 365, 1147, "Dietrich")
        << "47 tree 198 select World\\Haus_E\\Stockwerk_1\\aussen\\Door_Right\n"
           "48 clickcontrol 365 1148             # Pick Receiver\n"
           "50 clickcontrol 365 1                # OK\n"
           // Enter on a parameter's line opens its window.
           "53 dialog 361 wait\n"
           "53 tree 339 select "
        << guard
        << "\\soundflag (0..walk to sound, 1..call alarm) = 0\n"
           "54 key RETURN press\n"
           "55 clickcontrol 361 1164\n"
           "56 key BACK press\n"
           "57 char 1\n"
           "58 clickcontrol 361 1                # OK\n"
           "61 tree 339 select "
        << guard
        << "\\object = undefined\n"
           "61 tree 339 dblclick "
        << guard
        << "\\object = undefined\n"
           "63 close 360\n"
           "65 tree 339 select "
        << guard
        << "\\position = 2.05/0.02/-4.15\n"
           "66 key DELETE press\n"
           "67 tree 339 select "
        << action
        << "'Door_Right' aufbrechen mit 'Dietrich'\n"
           "68 key DELETE press\n"
           // The watchman's own dependency has no text: its line is clicked where it shows.
           "70 click left 280 424\n"
           "72 down right 280 424\n"
           "72 up right 280 424\n"
           "75 command 32968                     # Show Sub-Tasklist\n"
           "78 tree 339 select 00:00.00,0  Direct Camera\\Camera: pos(0.300, 0.550, -3.000), target(1.150, "
           "0.300, -3.400)\n"
           "79 key DELETE press\n"
           "80 tree 339 select 00:00.00,0  Direct Camera\\InterpolationMode (0..start, 1..end, 2..linear, "
           "3..sinus, 4..set) = 3\n"
           "81 key DELETE press\n"
           "82 tree 339 select 00:00.00,0  Check Lockers\\object = Geldschrank\n"
           "83 key DELETE press\n"
           "84 tree 339 rclick 00:00.00,0  SetFlag\n"
           "85 answer ok\n"
           "85 command 32959                     # Delete Task\n"
           "87 tree 339 rclick\n"
           "88 command 32966                     # Show Previous Tasklist\n"
           "90 tree 343 rclick\n"
           "91 command 32962                     # Add Dependency...\n"
           "93 clickcontrol 347 1294             # Timer\n"
           "95 clickcontrol 347 1137             # Sec:\n"
           "96 key BACK press\n"
           "97 char 5\n"
           "98 clickcontrol 347 1                # OK\n"
           "101 tree 343 rclick\n"
           "102 command 32962                    # Add Dependency...\n"
           "104 clickcontrol 347 1292            # Action Code: Hand\n"
           "106 clickcontrol 347 1               # OK\n"
           "109 tree 343 rclick\n"
           "110 command 32962                    # Add Dependency...\n"
           "112 close 347\n"
           "114 tree 343 rclick\n"
           "115 command 32962                    # Add Dependency...\n"
           "117 clickcontrol 347 1294            # Timer\n"
           "119 clickcontrol 347 1               # OK\n"
           "122 tree 343 select Timer 00:00.05,0\n"
           "123 key CONTROL down\n"
           "124 tree 343 select Hand auf 'Mich'\n"
           "125 key CONTROL up\n"
           "126 tree 339 select GenerateActionCode\n"
           "127 tree 339 rclick GenerateActionCode\n"
           "128 command 32965                    # Link Dependencies With Tasks\n"
           "130 tree 343 select Hand auf 'Mich'\n"
           "131 tree 343 rclick Hand auf 'Mich'\n"
           "132 command 32969                    # Make Always Active\n"
           "134 tree 343 select Timer 00:00.00,0\n"
           "135 tree 343 rclick Timer 00:00.00,0\n"
           "136 answer ok\n"
           "136 command 32963                    # Delete Dependency\n"
           "138 tree 343 select Timer 00:00.05,0\n"
           "139 tree 343 rclick Timer 00:00.05,0\n"
           "140 command 32968                    # Show Sub-Tasklist\n"
           "142 tree 339 rclick\n"
           "142 dialog 344 wait\n"
           "142 command 32958                    # Add Task...\n"
        << ChosenFromList(143, 344, 1119, "Direct Camera", 9)
        << "151 clickcontrol 344 1               # OK\n"
           "154 tree 339 select Direct Camera\\Camera: undefinded\n"
           "154 tree 339 dblclick Direct Camera\\Camera: undefinded\n"
           "156 clickcontrol 552 1369            # Set Camera\n"
           "158 clickcontrol 552 1               # OK\n"
           "160 windows\n"
           "161 tree 339 rclick Direct Camera\n"
           "162 command 32966                    # Show Previous Tasklist\n"
           // The Delete key on the lines of other objects: a radius and a sound of the second
           // burglary's marker, an item Ede hands over in a sub-task list.
           "164 tree 198 select World\\Einbruch_2\\Einbruch\n"
           "166 tree 339 select 00:00.00,0  Environment Sound\\radius = 0.70\n"
           "167 key DELETE press\n"
           "168 tree 339 select 00:00.00,0  Environment Sound\\sound id = TRUCK\n"
           "169 key DELETE press\n"
           "170 tree 198 select World\\Kneipe\\Ede\n"
           "172 tree 343 select DialogEvent\n"
           "173 tree 343 rclick DialogEvent\n"
           "174 command 32968                    # Show Sub-Tasklist\n"
           "176 tree 339 select 00:00.00,0  AddInventoryItem\\InvItem = Taschenuhr\n"
           "177 key DELETE press\n"
           "178 tree 198 select World\\Haus_E\\Stockwerk_1\\innen\\Wachmann\n"
           "180 close 339\n"
           "181 windows\n"
           "182 control 340 1110                 # Show Main-Task-List\n"
           "183 windows\n"
           "184 close 343\n"
           "185 windows\n"
           "186 command 32825                    # Save World\n"
           "188 command 32771                    # Exit\n";
    const int rc = RunEditorFor(dir, 190);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;
    // The new dependency's sub-task list was shown under its name; back on the main list, the
    // close box of either list hid both, and Show Main-Task-List brought them back.
    EXPECT_NE(log.find("Window 339 \"TaskList [Timer 00:00.05,0]\" at 250 310 size 390 x 85 shown"),
              std::string::npos)
        << log;
    const struct
    {
        const char* window;
        size_t shown;
    } lists[] = {{"Window 339 \"TaskList [Main]\" at 250 310 size 390 x 85 ", 1},
                 {"Window 343 \"Dependency List\" at 250 395 size 390 x 85 ", 2}};
    for (const auto& list : lists) {
        EXPECT_EQ(Occurrences(log, std::string(list.window) + "hidden"), 2u) << list.window << "\n" << log;
        EXPECT_EQ(Occurrences(log, std::string(list.window) + "shown"), list.shown) << list.window << "\n"
                                                                                    << log;
    }

    const std::string logic = WorldLogic(dir);
    const size_t marker = logic.find("\"\" of \"Einbruch\"", logic.find("\"\" of \"Einbruch\"") + 1);
    ASSERT_NE(marker, std::string::npos) << logic;
    const std::string sound = TaskLines(LogicBlockOf(logic.substr(marker), "Einbruch"), "Environment Sound");
    EXPECT_NE(sound.find("radius = 1.00\n        sound id = undefined\n"), std::string::npos) << sound;
    const std::string ede = LogicBlockOf(logic, "Ede");
    EXPECT_NE(ede.find("\"AddInventoryItem\" start 0\n          InvItem = undefined\n"), std::string::npos)
        << ede;
    const size_t second = logic.find("of \"Wachmann\"", logic.find("of \"Wachmann\"") + 1);
    ASSERT_NE(second, std::string::npos) << logic;
    const std::string watchman = LogicBlockOf(logic.substr(second), "Wachmann");
    const size_t list = watchman.find("    task list:\n");
    ASSERT_NE(list, std::string::npos) << watchman;
    EXPECT_EQ(watchman.substr(list),
              "    task list:\n"
              "      task 44 \"Guard\" start 0\n"
              "        soundflag (0..walk to sound, 1..call alarm) = 1\n"
              "        position = 0.00/0.00/0.00\n"
              "        object = undefined\n"
              "      task 54 \"DoNothing\" start -1\n"
              "      task 47 \"GenerateActionCode\" start -1\n"
              "        ActionCode = 'Door_Right' aufbrechen mit 'Dietrich'\n"
              "      dependency 1:  (0 linked tasks) path 0x1\n"
              "        task 76 \"Direct Camera\" start 0\n"
              "          Duration = 00:00\n"
              "          Camera: undefinded\n"
              "          InterpolationMode (0..start, 1..end, 2..linear, 3..sinus, 4..set) = 0\n"
              "        task 56 \"Camera\" start 0\n"
              "          Duration = 00:00\n"
              "          Position = -0.40/1.40/-2.20\n"
              "          Target = 1.40/0.20/-3.40\n"
              "          InterpolationMode (0..start, 1..end, 2..linear, 3..sinus, 4..set) = 2\n"
              "        task 52 \"Check Lockers\" start 0\n"
              "          object = undefined\n"
              "          soundflag (0..walk to sound, 1..call alarm) = 0\n"
              "          checking locked 0/1 = 1\n"
              "          checking opened 0/1 = 1\n"
              "          checking damaged 0/1 = 1\n"
              "      dependency 2: Timer 00:00.05,0 (1 linked tasks: 3 \"GenerateActionCode\") path 0x2\n"
              "        task 76 \"Direct Camera\" start -1\n"
              "          Duration = 00:00\n"
              "          Camera: pos(-0.000, 2.020, -2.020), target(0.000, 0.000, 0.000)\n"
              "          InterpolationMode (0..start, 1..end, 2..linear, 3..sinus, 4..set) = 0\n"
              "      dependency 3: Hand auf 'Mich' (0 linked tasks) path 0x3");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace

namespace {

// Whether the Model List's line at height `y` (below the Material Manager, above the letters of a
// name) shows the selection's dark blue.
bool ModelListLineSelected(const std::vector<uint8_t>& bmp, int y)
{
    int blue = 0;
    for (int x = 80; x < 120; ++x) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        blue += BmpPixel(bmp, x, y, &w, &h, &rgb) && (rgb & 0xFF) > 90 && (rgb >> 16) < 60;
    }
    return blue > 30;
}

} // namespace

// The Texture Manager beside the chair in Model View, stepped by its scroll bar to the last page
// and back to the page of brick, plaster, wood and tiles: "Show Where Used" of the brick clears the Model
// Tree's selection (the Material Manager goes empty) and that of the wood selects the chair's mesh again;
// "Highlight Models That Use This Texture" of the tiles marks the models that take the tiles from the page,
// the kitchen last. A double click on the tiles gives the chair the tiles' whole entry on the page (saved,
// no texture is named as on no page), which "Show Used Texture-Pages" then shows and the view shows on the
// chair once the window is closed; a rectangle dragged in Freehand Mode inside one brick gives the chair that
// brick alone, mortar-free. The world saved and loaded again shows the chair so; the editor is left once the
// window has taken the keys back from its scroll bar, two seconds after the step.
TEST(EditorToolRoadsRun, TheTextureManagerGivesTheChairTexturesAndFindsTheirUsers)
{
    const fs::path dir = TempFolder("editor_texture_users");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // The Texture Manager stands at 260, 150: page pixel (x, y) is at (260 + x, 188 + y); the
    // brick at the page's top left, the wood below it and the tiles at its lower right.
    std::ofstream(dir / "script.txt")
        << ChairInTheMaterialManager()
        << "11 command 32838                     # View Texture-Manager\n"
           "12 windows\n"
           "13 click left 556 452                # the scroll bar's end: the last page\n"
           "15 click left 264 452                # its start: the first page again\n"
           "17 click right 300 230               # the brick\n"
           "19 command 32922                     # Show Where Used\n"
           "21 snapshot nowhere.bmp\n"
           "22 click right 300 380               # the wood\n"
           "24 command 32922                     # Show Where Used\n"
           "26 snapshot where.bmp\n"
           "27 click right 452 380               # the tiles\n"
           "29 command 32979                     # Highlight Models That Use This Texture\n"
           "31 snapshot highlighted.bmp\n"
           "32 click left 452 380                # the tiles\n"
           "34 dblclick left 452 380\n"
           "35 command 32825                     # Save World: the tiles on their page\n"
           "36 control 202 32842                 # Show Used Texture-Pages\n"
           "38 snapshot used.bmp\n"
           "39 close 202\n"
           "40 move 450 240\n"
           "41 snapshot tiled.bmp\n"
           "42 command 32838                     # View Texture-Manager\n"
           "44 control 202 32840                 # Show Texture-Pages\n"
           "45 control 202 35003                 # Freehand Mode\n"
           "46 down left 264 192                 # page 4 4, inside the first brick\n"
           "47 move 270 195\n"
           "48 move 280 198\n"
           "49 move 288 200\n"
           "50 up left 288 200                   # page 28 12\n"
           "52 close 202\n"
           "54 move 450 240\n"
           "55 snapshot freehand.bmp\n"
           "56 command 32825                     # Save World\n"
           "57 answer ok\n" +
               TypedFileName(57, 1536, "command 32792   # Load World...", "Varek.wld") +
               "62 tree 190 select Models\\Furniture\\Stuhl\n"
               "63 command 32809                     # Model View\n"
               "64 tree 183 select Stuhl\\Stuhl\n"
               "65 move 450 240\n"
               "65 wheel 4\n"
               "67 snapshot reloaded.bmp\n"
               "69 command 32771                     # Exit, once the window took the keys back\n";
    const int rc = RunEditorFor(dir, 71);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("texture-coordinates"), std::string::npos) << log;
    EXPECT_NE(log.find("Saving '"), std::string::npos) << log;
    // The double click on the page gave the chair the tiles' whole entry, on the page the game
    // draws: no save names them as a texture on no page.
    EXPECT_EQ(log.find("tiles (Stuhl)"), std::string::npos) << log;
    // The Material Manager's material list: empty without a mesh, its name with the chair's.
    const auto lit = [&dir](const char* file) {
        const std::vector<uint8_t> bmp = ReadBytes(dir / file);
        int count = 0;
        for (int y = 48; y < 64; ++y)
            for (int x = 40; x < 150; ++x) {
                int w = 0, h = 0;
                uint32_t rgb = 0;
                count += BmpPixel(bmp, x, y, &w, &h, &rgb) && (rgb >> 16) > 150 && ((rgb >> 8) & 0xFF) > 150;
            }
        return count;
    };
    EXPECT_LT(lit("nowhere.bmp"), 5) << "the brick is used nowhere in the chair";
    EXPECT_GT(lit("where.bmp"), 20) << "the wood is the chair's";
    // Its Remove Texture button names the wood whole, on a row of its own below Reset To Default.
    EXPECT_EQ(log.find("Window 205 cuts control 1071 "), std::string::npos) << log;
    EXPECT_EQ(log.find("Window 205 cuts control 1037 "), std::string::npos) << log;
    int face = 0, letters = 0;
    const std::vector<uint8_t> where = ReadBytes(dir / "where.bmp");
    for (int y = 384; y < 400; ++y)
        for (int x = 35; x < 255; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            BmpPixel(where, x, y, &w, &h, &rgb);
            face += rgb == 0x373F61u;
            letters += rgb == 0xE6E6E6u;
        }
    EXPECT_GT(face, 2000) << "the button's face";
    EXPECT_GT(letters, 200) << "its label";
    // The list went down to the kitchen, the last model that takes the tiles from the page, and
    // marks it where the sofa's line was.
    EXPECT_FALSE(ModelListLineSelected(ReadBytes(dir / "where.bmp"), 452));
    EXPECT_TRUE(ModelListLineSelected(ReadBytes(dir / "highlighted.bmp"), 452));
    // The page the chair now uses, at the view's top left: the tiles at its lower right, half
    // their squares blue, beside the wood's brown (before, the chair took the tiles off the page, and
    // "Show Used Textures" showed them alone).
    const std::vector<uint8_t> used = ReadBytes(dir / "used.bmp");
    int blue = 0;
    for (int y = 330; y < 430; ++y)
        for (int x = 400; x < 500; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            blue += BmpPixel(used, x, y, &w, &h, &rgb) && int(rgb & 0xFF) > int(rgb >> 16) + 30;
        }
    EXPECT_GT(blue, 100 * 100 / 3) << "the tiles' blue";
    EXPECT_GT(Mean(used, 270, 330, 370, 430).r, Mean(used, 270, 330, 370, 430).b + 20)
        << "the wood beside them";
    // The chair in the tiles' blue and white, the Texture Manager closed over it.
    constexpr int x0 = 280, y0 = 170, x1 = 360, y1 = 310;
    const std::vector<uint8_t> tiled = ReadBytes(dir / "tiled.bmp");
    int tileBlue = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            tileBlue += BmpPixel(tiled, x, y, &w, &h, &rgb) && int(rgb & 0xFF) > int(rgb >> 16) + 30 &&
                        int(rgb & 0xFF) > int((rgb >> 8) & 0xFF) + 15;
        }
    EXPECT_GT(tileBlue, 800);
    // The chair in one brick's red: no mortar (the yellow and plain grey lines are the view's).
    const std::vector<uint8_t> freehand = ReadBytes(dir / "freehand.bmp");
    int red = 0, mortar = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            BmpPixel(freehand, x, y, &w, &h, &rgb);
            const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
            red += r > 60 && r > 2 * g && r > 2 * b;
            mortar += r > 60 && g * 10 > r * 7 && b * 10 > r * 7 && g <= r && b <= r && !(r == g && g == b);
        }
    EXPECT_GT(red, 1500);
    EXPECT_LT(mortar, red / 50);
    EXPECT_LT(DifferingPixels(freehand, ReadBytes(dir / "reloaded.bmp"), x0, y0, x1, y1), 50)
        << "the saved world keeps the brick";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

namespace {

// The warning-red pixels of the rows around a clicked field's middle (`x`, `y` from the log's
// "Click on control ..." line, `x` right of its text), as far as the field reaches either way.
int RedAround(const std::vector<uint8_t>& bmp, int x, int y, int reach)
{
    int red = 0;
    for (int row = y - 8; row <= y + 8; ++row)
        for (int column = x - reach; column <= x + reach; ++column) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (!BmpPixel(bmp, column, row, &w, &h, &rgb))
                continue;
            const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
            red += r > 110 && g < 70 && b < 70;
        }
    return red;
}

// Where the log says the script clicked control `control` of window `window`, the n-th time.
bool ClickOnControl(const std::string& log, int window, int control, int n, int* x, int* y)
{
    const std::string line =
        "Click on control " + std::to_string(control) + " of window " + std::to_string(window) + " at ";
    size_t at = log.find(line);
    for (int k = 1; k < n && at != std::string::npos; ++k)
        at = log.find(line, at + 1);
    return at != std::string::npos && std::sscanf(log.c_str() + at + line.size(), "%d %d", x, y) == 2;
}

// Two of the waiting taxi's three tasks selected in the Task List (a click, then a Ctrl+click) and
// the first of them right-clicked: the selection stays, and the menu's Delete Task deletes both.
// The saved world keeps only the third. A right click on a selected line that is not the caret
// moves the caret there and keeps the other selected lines.
TEST(EditorToolRoadsRun, ARightClickOnASelectedTaskKeepsTheSelectionForTheMenusCommand)
{
    const fs::path dir = TempFolder("editor_task_selection_menu");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = LogicBlockOf(WorldLogic(dir), "Taxi");
    ASSERT_NE(before.find("\"Wait\""), std::string::npos) << before;
    ASSERT_NE(before.find("\"Car Target\""), std::string::npos) << before;
    ASSERT_NE(before.find("\"DoNothing\""), std::string::npos) << before;
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Strasse\\Taxi\n"
                                         "5 command 32977                      # View Object-Properties\n"
                                         "6 control 340 1110                   # Show Main-Task-List\n"
                                         "8 tree 339 select 00:00.00,0  Wait\n"
                                         "9 key CONTROL down\n"
                                         "10 tree 339 select 00:00.00,0  Car Target\n"
                                         "11 key CONTROL up\n"
                                         "12 snapshot selected.bmp\n"
                                         "13 tree 339 rclick 00:00.00,0  Wait\n"
                                         "13 answer ok\n"
                                         "13 command 32959                     # Delete Task\n"
                                         "16 command 32825                     # Save World\n"
                                         "18 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 20);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const std::string taxi = LogicBlockOf(WorldLogic(dir), "Taxi");
    EXPECT_EQ(taxi.find("\"Wait\""), std::string::npos) << taxi;
    EXPECT_EQ(taxi.find("\"Car Target\""), std::string::npos) << taxi;
    EXPECT_NE(taxi.find("\"DoNothing\""), std::string::npos) << taxi;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The first x of a row, from x0 rightwards, whose colour passes `test` (-1 without one).
int FirstMatchingX(const std::vector<uint8_t>& shot, int x0, int y, const std::function<bool(uint32_t)>& test)
{
    int w = 0, h = 0;
    uint32_t rgb = 0;
    for (int x = x0; BmpPixel(shot, x, y, &w, &h, &rgb); ++x)
        if (test(rgb))
            return x;
    return -1;
}

// With Edit AttackPoints open and no point chosen, a Ctrl+left drag in Model View moves the frame
// of the mesh under the pointer: the taxi's chassis dragged 80 pixels to the right leaves its body
// and windscreen where they were, and it moves as the drag shows it. The saved world holds the
// chassis where it was dropped: opened again (the model centred on its new bounds), the chassis
// still stands that far right of the windscreen. The drag had changed a value the view never drew.
TEST(EditorToolRoadsRun, AModelsFrameCtrlDraggedInTheModelViewMovesAndIsSavedWhereItWasDropped)
{
    const fs::path dir = TempFolder("editor_model_node_drag");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string settings = ReadText(dir / "config" / "varek" / "user.reg");
    const std::string shown = "3 command 32784                      # View Model-List\n"
                              "4 tree 190 select Models\\Verkehr\\Taxi\n"
                              "5 command 32809                      # Model View\n"
                              "5 click right 560 100\n"
                              "6 command 32996                      # Edit AttackPoints...\n"
                              "8 down left 300 148                  # the window's title\n"
                              "9 move 400 100\n"
                              "10 move 500 60\n"
                              "11 up left 500 60\n"
                              "12 move 320 300\n";
    std::ofstream(dir / "script.txt") << shown
                                      << "14 snapshot before.bmp\n"
                                         "15 key CONTROL down\n"
                                         "16 down left 320 300                 # the chassis\n"
                                         "17 move 340 300\n"
                                         "18 move 360 300\n"
                                         "19 move 380 300\n"
                                         "20 move 400 300\n"
                                         "21 up left 400 300\n"
                                         "22 key CONTROL up\n"
                                         "24 snapshot after.bmp\n"
                                         "25 command 32825                     # Save World\n"
                                         "27 command 32771                     # Exit\n";
    int rc = RunEditorFor(dir, 29);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // The editor remembers its open windows: the second start begins as the first did.
    std::ofstream(dir / "config" / "varek" / "user.reg") << settings;
    std::ofstream(dir / "script.txt") << shown << "14 snapshot reloaded.bmp\n";
    rc = RunEditorFor(dir, 16);
    log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;

    // How far right of the windscreen's left edge the chassis's left edge stands, in pixels: the
    // windscreen on row 280, below it only the chassis (row 340).
    const auto orange = [](uint32_t c) {
        const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r > 200 && g > 60 && g < 160 && b < 60;
    };
    const auto glass = [](uint32_t c) { return (c & 0xFF) > 150 && (c & 0xFF) > (c >> 16) + 30; };
    std::vector<int> apart;
    for (const char* shot : {"before.bmp", "after.bmp", "reloaded.bmp"}) {
        const std::vector<uint8_t> picture = ReadBytes(dir / shot);
        const int windscreen = FirstMatchingX(picture, 240, 280, glass);
        const int chassis = FirstMatchingX(picture, 240, 340, orange);
        ASSERT_TRUE(windscreen >= 0 && chassis >= 0) << shot << ": " << windscreen << " " << chassis;
        apart.push_back(chassis - windscreen);
    }
    EXPECT_LT(apart[0], 0) << "the chassis juts out left of the windscreen";
    EXPECT_GT(apart[1] - apart[0], 60) << apart[0] << " -> " << apart[1];
    EXPECT_GT(apart[2] - apart[0], 60) << apart[0] << " -> saved " << apart[2];
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "editor";
    fs::create_directories(kept, ec);
    for (const char* shot : {"after.bmp", "reloaded.bmp"})
        fs::copy_file(dir / shot, kept / (std::string("node_drag_") + shot),
                      fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A list Edit Dialogs cannot use is marked where the designer sees it: the neighbour's first
// entry's Dlg+ typed as 9 (he has three entries) and the second entry's question as a key no
// text has turn their fields red while the designer types on; the 2 and the known key typed over
// them take the red away, and the saved character holds what was typed last.
TEST(EditorToolRoadsRun, EditDialogsMarksABadListInRedWhileTheDesignerTypesOn)
{
    const fs::path dir = TempFolder("editor_edit_dialogs_bad");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir, "talk"));
    std::string script = "2 resize 960 560\n"
                         "3 command 32837                      # View World-Tree\n"
                         "4 tree 198 select World\\Nachbar\n"
                         "5 command 32977                      # View Object-Properties\n"
                         "7 dialog 401 wait\n"
                         "7 clickcontrol 340 1273              # Dialogs\n";
    int frame = 10;
    const auto line = [&](const std::string& text) { script += std::to_string(frame++) + " " + text + "\n"; };
    const auto typeOver = [&](int field, const std::string& text) {
        for (const std::string& typed :
             {"clickcontrol 401 " + std::to_string(field), std::string("key CTRL down"),
              std::string("key A press"), std::string("key CTRL up"), "char " + text})
            line(typed);
    };
    const auto snapshot = [&](const char* file) {
        line("move 600 352");
        line(std::string("snapshot ") + file);
    };
    // "1,20": the conversation switches entry 20, which is none (it passed as entry 1 alone).
    typeOver(1196, "1,20");
    snapshot("comma_bad.bmp");
    // A story that is no number shows in the warning colour until it is one.
    typeOver(1210, "zwei");
    snapshot("story_bad.bmp");
    typeOver(1210, "0");
    snapshot("story_good.bmp");
    typeOver(1196, "9"); // Dlg+ of entry 1
    snapshot("number_bad.bmp");
    line("clickcontrol 401 1196");
    line("key BACK press");
    line("char 2");
    snapshot("number_good.bmp");
    typeOver(1198, "NO_SUCH_KEY"); // Q of entry 2
    snapshot("key_bad.bmp");
    typeOver(1198, "DLG_NACHBAR_FRAGE_1");
    snapshot("key_good.bmp");
    script += std::to_string(frame) + " key RETURN press                  # OK\n" +
              std::to_string(frame + 2) + " command 32825                     # Save World\n" +
              std::to_string(frame + 4) + " command 32771                     # Exit\n";
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunEditorFor(dir, frame + 6);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    int x = 0, y = 0;
    ASSERT_TRUE(ClickOnControl(log, 401, 1196, 1, &x, &y)) << log;
    const int numberBad = RedAround(ReadBytes(dir / "number_bad.bmp"), x, y, 60);
    EXPECT_GT(numberBad, 400) << "the Dlg+ of 9 is not marked";
    EXPECT_LT(RedAround(ReadBytes(dir / "number_good.bmp"), x, y, 60), numberBad / 20);
    EXPECT_GT(RedAround(ReadBytes(dir / "comma_bad.bmp"), x, y, 60), 400) << "the Dlg+ of 1,20 is not marked";
    ASSERT_TRUE(ClickOnControl(log, 401, 1210, 1, &x, &y)) << log;
    const int storyBad = RedAround(ReadBytes(dir / "story_bad.bmp"), x, y, 40);
    EXPECT_GT(storyBad, 300) << "the story 'zwei' is not marked";
    EXPECT_LT(RedAround(ReadBytes(dir / "story_good.bmp"), x, y, 40), storyBad / 20);
    ASSERT_TRUE(ClickOnControl(log, 401, 1198, 1, &x, &y)) << log;
    const int keyBad = RedAround(ReadBytes(dir / "key_bad.bmp"), x, y, 150);
    EXPECT_GT(keyBad, 1000) << "the unknown key is not marked";
    EXPECT_LT(RedAround(ReadBytes(dir / "key_good.bmp"), x, y, 150), keyBad / 20);
    const std::string logic = WorldLogic(dir);
    EXPECT_NE(logic.find("entry 2: question \"DLG_NACHBAR_FRAGE_1\""), std::string::npos) << logic;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A Model View drag held while its node or point is changed under it. The taxi's chassis frame,
// chosen in the Model Tree, is Ctrl-dragged with Edit AttackPoints open and Delete is pressed
// mid-drag: the drag ends first, as its release would, and the moves after it touch nothing
// (before, the deleted node went on being moved: a write into freed memory, which the sanitizer
// build reports). The taxi's first attack point is turned with the middle button and the second
// chosen in the list mid-turn: the turn ends there and the second point keeps its angle (before,
// it took the turn, 1 where it had 0). F10 then starts the planning with Edit AttackPoints open:
// the game takes the screen without it (before, it stayed over the game).
TEST(EditorToolRoadsRun, AModelViewDragEndsWhenWhatItHoldsChangesAndNoDialogStaysOverTheGame)
{
    const fs::path dir = TempFolder("editor_model_drag_holds");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32784                      # View Model-List\n"
                                         "4 tree 190 select Models\\Verkehr\\Taxi\n"
                                         "5 command 32809                      # Model View\n"
                                         "5 click right 560 100\n"
                                         "6 command 32778                      # View Model-Tree\n"
                                         "7 tree 183 select Taxi\\ch\n"
                                         "8 command 32996                      # Edit AttackPoints...\n"
                                         "10 down left 300 148                 # the window's title\n"
                                         "11 move 400 100\n"
                                         "12 move 500 60\n"
                                         "13 up left 500 60\n"
                                         "15 key CONTROL down\n"
                                         "16 down left 320 300                 # the chassis\n"
                                         "17 move 340 300\n"
                                         "18 move 360 300\n"
                                         "19 move 380 300\n"
                                         "20 key DELETE press\n"
                                         "21 move 400 300\n"
                                         "22 move 420 300\n"
                                         "23 up left 420 300\n"
                                         "24 key CONTROL up\n"
                                         "26 clickcontrol 400 1270 \"AttackPoint #1\"\n"
                                         "29 down middle 320 300               # its turn\n"
                                         "30 move 340 300\n"
                                         "31 move 360 300\n"
                                         "32 move 380 300\n"
                                         "33 clickcontrol 400 1270 \"AttackPoint #2\"\n"
                                         "36 move 400 300\n"
                                         "37 move 420 300\n"
                                         "38 up middle 420 300\n"
                                         "39 click right 560 400               # the view takes the keys\n"
                                         "40 command 32825                     # Save World\n"
                                         "41 dialog 434 ok 1164=1\n"
                                         "41 key F10 press                     # Start Planning Mode\n"
                                         "44 windows\n"
                                         "46 command 32771                     # Exit\n";
    const int rc = RunEditorFor(dir, 48);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("Command \"Delete\" ends the drag first, as its release would"), std::string::npos)
        << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t taxi = dump.find("\"Taxi\" folder \"\\Models\\Verkehr\"");
    ASSERT_NE(taxi, std::string::npos) << dump;
    const std::string line = dump.substr(taxi, dump.find('\n', taxi) - taxi);
    EXPECT_NE(line.find(" attack (0.3, -0.175, -0.005, 0)"), std::string::npos) << line;
    EXPECT_EQ(line.find(" attack (-0.3, -0.175, -0.005, 0)"), std::string::npos)
        << "the first was not turned\n"
        << line;
    const size_t game = log.find("Game initialization complete");
    ASSERT_NE(game, std::string::npos) << log;
    EXPECT_EQ(log.find("Window 400 \"Edit AttackPoints\"", game), std::string::npos) << log.substr(game);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
