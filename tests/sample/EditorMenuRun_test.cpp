// The editor's menu commands that a designer gives now and then, each once on the sample town:
// the camera record of the chair's model (recorded in Model View, shown again after the view
// was turned, its range typed, saved, deleted), the selection commands, the light, fog, clipping and sun
// settings, the About box, Update Modellist against the world itself, the dialog text encoding and the light
// properties of a selected group. Every dialog is left with OK; the world saved at the end
// still reads back whole. Then Delete and Cut with a context menu open close the menu, and a model
// deleted from the Model List leaves the Model Tree. Alt+F4 closes the editor.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

TEST(EditorMenuRun, TheOccasionalMenuCommandsRunAndTheWorldStillSavesWhole)
{
    const fs::path dir = TempFolder("editor_menus");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt")
        << "2 command 32784                 # View Model-List\n"
           "3 tree 190 select Models\\Furniture\\Stuhl\n"
           "4 command 32809                 # Model View\n"
           "5 command 32947                 # Record Camera\n"
           "6 snapshot recorded.bmp\n"
           "7 down right 450 240            # the view turned\n"
           "8 move 520 200\n"
           "9 up right 520 200\n"
           "10 wheel 3                      # and zoomed\n"
           "11 snapshot turned.bmp\n"
           "12 command 32949                # Show Camera\n"
           "13 snapshot shown.bmp\n"
           "14 dialog 338 wait\n"
           "14 command 32948                # Set Camera Range: 0.3 and 0.5\n"
           "16 clickcontrol 338 1105\n"
           "17 key BACK press\n"
           "18 char 25\n"
           "19 clickcontrol 338 1106\n"
           "20 key BACK press\n"
           "21 char 75\n"
           "22 key RETURN press\n"
           "24 command 32825                # Save World\n"
           "25 command 32950                # Delete Camera\n"
           "26 command 32807                # Perspective View\n"
           "27 command 32837                # View World-Tree\n"
           "28 tree 198 select World\\Haus_A\n"
           "29 command 32889                # Select All\n"
           "30 command 32946                # Inverse Selection\n"
           "31 command 32819                # Hide Selection\n"
           "32 command 32820                # Show All\n"
           "33 dialog 332 ok\n"
           "33 command 32971                # Sun Properties...\n"
           "34 command 32972                # Ambient Properties...\n"
           "35 dialog 394 ok\n"
           "35 command 32992                # Adjust Clipping Plane...\n"
           "36 dialog 433 ok\n"
           "36 command 33016                # Fog Properties...\n"
           "37 dialog 103 ok\n"
           "37 command 32772                # About\n"
           "38 dialog 330 ok\n" +
               // The world's file names typed into the file dialogs.
               TypedFileName(38, 1536, "command 32916   # Update Modellist...", "Varek.wld") +
               "43 command 33032                # Encode Dialogs.txt\n"
               "45 command 32909                # Select Group\n"
               "46 dialog 332 ok\n"
               "46 command 32923                # Light Properties...\n"
               "48 command 32996                # Edit AttackPoints...\n" +
               TypedFileName(49, 1537, "command 32793   # Save World As...", "final.wld") +
               // A street lamp's light deleted while the view's World menu is open over it; then the
               // chair's mesh deleted in Model View while the Model Tree's Mesh menu is open over
               // it, and the sofa's model deleted from the Model List while the Model Tree lists it.
               "55 tree 198 select World\\Strasse\\Laternen\\Light\n"
               "56 click right 450 300          # the World menu\n"
               "57 key DELETE press             # the light deleted\n"
               "58 menu\n"
               "59 command 32923                # Light Properties...\n"
               "60 tree 198 select World\\Strasse\\Laternen\\Laterne\n"
               "61 click right 450 300          # the World menu\n"
               "62 key CONTROL down             # the lamp cut\n"
               "62 key X press\n"
               "62 key CONTROL up\n"
               "63 menu\n"
               "64 tree 190 select Models\\Furniture\\Stuhl\n"
               "65 command 32809                # Model View\n"
               "66 command 32778                # View Model-Tree\n"
               "67 tree 183 select Stuhl\\Stuhl\n"
               "67 tree 183 rclick Stuhl\\Stuhl  # the Mesh menu\n"
               "68 key DELETE press             # the mesh deleted\n"
               "69 menu\n"
               "70 tree 190 select Models\\Furniture\\Sofa\n"
               "71 tree 190 rclick Models\\Furniture\\Sofa\n"
               "71 answer ok                    # Model is still in use. Delete it anyway?\n"
               "71 command 32794                # Delete Model\n"
               "73 tree 183 select Sofa         # the deleted model's line\n"
               // Alt+F4 would leave the editor, as its close box does, but the deletions since
               // the last save are not saved: it asks first. Cancel stays; Yes to the close box
               // saves the world into its file, then the editor closes.
               "74 answer cancel\n"
               "75 key MENU down\n"
               "76 key F4 press\n"
               "77 key MENU up\n"
               "79 windows\n"
               "80 answer yes\n"
               "80 windowclose\n";
    const int rc = RunEditor(dir, 94);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // The one line the script could not carry out: the Model Tree no longer lists the deleted
    // model. Each menu went with what it was opened for.
    EXPECT_EQ(Occurrences(log, "Script:"), 1u) << log;
    EXPECT_NE(log.find("Script: no tree item 'Sofa' in window 183"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Menu: none open"), 3u) << log;
    EXPECT_NE(log.find("Scripted run ended after 80 frames"), std::string::npos) << log;
    const std::string question =
        "The world has changes that are not saved. Save them before the editor closes?";
    EXPECT_NE(log.find(question + " -> Cancel"), std::string::npos) << log;
    EXPECT_NE(log.find(question + " -> Yes"), std::string::npos) << log;
    EXPECT_NE(log.find("Main window at "), std::string::npos) << "the editor stayed after Cancel\n" << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("Save world failed!"), std::string::npos) << log;
    // Show Camera puts the turned and zoomed view back where it was recorded: the same picture
    // right of the Model List.
    const std::vector<uint8_t> recorded = ReadBytes(dir / "recorded.bmp"),
                               turned = ReadBytes(dir / "turned.bmp"), shown = ReadBytes(dir / "shown.bmp");
    EXPECT_GT(DifferingPixels(recorded, turned, 262, 24, 640, 480), 1000);
    EXPECT_EQ(DifferingPixels(recorded, shown, 262, 24, 640, 480), 0);
    // The chair's record as saved: the eye, pitch and yaw as the view had them when it was
    // recorded, and the typed range; Delete Camera took it out before the last save.
    const std::string withCamera = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t chair = withCamera.find("\"Stuhl\" folder");
    ASSERT_NE(chair, std::string::npos) << withCamera;
    const std::string line = withCamera.substr(chair, withCamera.find('\n', chair) - chair);
    float eye[3], direction[3], pitch = 0, yaw = 0, inner = 0, outer = 0;
    const size_t camera = line.find(" camera ");
    ASSERT_NE(camera, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + camera,
                          " camera eye (%f, %f, %f) direction (%f, %f, %f) pitch %f yaw %f range (%f, %f)",
                          &eye[0], &eye[1], &eye[2], &direction[0], &direction[1], &direction[2], &pitch,
                          &yaw, &inner, &outer),
              10)
        << line;
    // The eye looks at the model's origin, down at 45 degrees along +z.
    const float reach = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]),
                half = std::sqrt(0.5f);
    EXPECT_GT(reach, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(eye[i] + direction[i] * reach, 0.0f, 1e-3f) << i;
    EXPECT_NEAR(direction[1], -half, 1e-4f);
    EXPECT_NEAR(direction[2], half, 1e-4f);
    EXPECT_NEAR(pitch, 0.785398f, 1e-4f);
    EXPECT_NEAR(yaw, 3.14159f, 1e-4f);
    EXPECT_FLOAT_EQ(inner, 0.25f);
    EXPECT_FLOAT_EQ(outer, 0.75f);
    const std::string final = DumpAfterFirstLine(dir, "final.wld");
    EXPECT_EQ(final.find(" camera "), std::string::npos) << final;
    // Yes to the question saved the deletions made after Save World As into its file.
    EXPECT_NE(withCamera.find("\"Sofa\" folder"), std::string::npos) << withCamera;
    EXPECT_EQ(final.find("\"Sofa\" folder"), std::string::npos) << final;
    const int trip = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                "' world roundtrip final.wld trip.wld > trip.txt 2>&1");
    EXPECT_EQ(trip, 0) << ReadText(dir / "trip.txt");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A designer without a mouse: Alt and a letter open the menu bar's menu, Alt alone puts the keys on
// the bar, the arrows go through it and Return chooses. A dialog's first field takes what is typed
// from the start; Tab goes through every control, a check box too, Space ticks it, Return is OK;
// Esc in a field cancels the dialog at once. Ctrl+Tab takes the keys from the view to each tool
// window shown and back; the context-menu key (Shift+F10, the menu key) opens a tree's menu at its
// caret and the view's at the pointer, whose items the arrows and Return choose; Alt and a letter
// open a tool window's own menu bar. F10, the number typed and Return plan that burglary. The
// dialogs show their buttons whole.
TEST(EditorMenuRun, TheMenusAndTheDialogsAreDrivenByTheKeyboardAlone)
{
    const fs::path dir = TempFolder("editor_keyboard");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt")
        << "2 key MENU down\n"
           "3 key V press                      # Alt+V: the View menu, on its first item\n"
           "4 key MENU up\n"
           "5 key DOWN press                   # View Model-List\n"
           "6 menu\n"
           "6 snapshot view_menu.bmp\n"
           "7 key RETURN press\n"
           "9 windows\n"
           "10 key MENU press                  # Alt alone: the keys on the bar's File\n"
           "11 key RIGHT press                 # Edit\n"
           "12 key RETURN press                # opens it\n"
           "13 menu\n"
           "14 key ESCAPE press                # closes it\n"
           "15 key ESCAPE press                # and leaves the bar\n"
           "16 menu\n"
           // The first lamp's light: its dialog opens with the keys in its Red field.
           "17 command 32837                   # View World-Tree\n"
           "18 tree 198 select World\\Strasse\\Laternen\\Light\n"
           "19 click right 450 300\n"
           "20 dialog 332 wait\n"
           "20 command 32923                   # Light Properties...\n"
           "22 char 400\n"
           "23 key TAB press                   # Green\n"
           "24 key TAB press                   # Blue\n"
           "25 key TAB press                   # Select\n"
           "26 key TAB press                   # Spotlight\n"
           "27 key SPACE press\n"
           "28 snapshot light.bmp\n"
           "28 windows\n"
           "29 key RETURN press                # OK\n"
           // Adjust Clipping Plane, the View menu's last item: a near plane typed, then Esc.
           "30 key MENU down\n"
           "31 key V press\n"
           "32 key MENU up\n"
           "33 key UP press\n"
           "35 dialog 394 wait\n"
           "35 key RETURN press\n"
           "37 char 5\n"
           "37 windows\n"
           "38 key ESCAPE press\n"
           // Ctrl+Tab takes the keys to the first tool window shown, the World Tree, whose caret
           // is on the lamp's light: Left goes to its group, Shift+F10 opens the group's menu
           // there, Down twice and Return choose Rename Group, and the name is typed.
           "39 key CONTROL down\n"
           "40 key TAB press\n"
           "42 key CONTROL up\n"
           "43 key LEFT press\n"
           "44 key SHIFT down\n"
           "45 key F10 press\n"
           "46 key SHIFT up\n"
           "47 key DOWN press\n"
           "48 key DOWN press\n"
           "49 snapshot context.bmp\n"
           "49 menu\n"
           "50 key RETURN press\n"
           "52 char Villa\n"
           "53 key RETURN press\n"
           // A lamp's model, its Model View (F6) and the Texture Manager from the View menu; Ctrl+Tab
           // twice reaches it past the Model List, and Alt+E opens its own Edit menu.
           "54 key DOWN press\n"
           "55 key F6 press\n"
           "56 key MENU down\n"
           "57 key V press\n"
           "58 key MENU up\n"
           "59 key DOWN press\n"
           "60 key DOWN press\n"
           "61 key DOWN press\n"
           "62 key DOWN press                  # View Texture-Manager\n"
           "63 key RETURN press\n"
           "66 key CONTROL down\n"
           "67 key TAB press\n"
           "68 key TAB press\n"
           "68 key CONTROL up\n"
           "69 key MENU down\n"
           "70 key E press\n"
           "71 key MENU up\n"
           "72 menu\n"
           "73 key ESCAPE press\n"
           "74 key ESCAPE press\n"
           // Ctrl+Shift+Tab back to the Model List, on the lamp's model: the menu key opens its menu,
           // End and Up six times reach Set As Default Skeleton, Right opens its list and Left
           // closes it, Return opens it again, Down and Return choose Skeleton #2.
           "75 key CONTROL down\n"
           "75 key SHIFT down\n"
           "76 key TAB press\n"
           "77 key SHIFT up\n"
           "77 key CONTROL up\n"
           "78 key APPS press\n"
           "79 key END press\n"
           "80 key UP press\n"
           "81 key UP press\n"
           "82 key UP press\n"
           "83 key UP press\n"
           "84 key UP press\n"
           "85 key UP press\n"
           "86 key RIGHT press\n"
           "87 menu\n"
           "88 key LEFT press\n"
           "89 menu\n"
           "90 key RETURN press\n"
           "91 key DOWN press\n"
           "91 snapshot skeleton.bmp\n"
           "92 key RETURN press\n"
           "93 key CONTROL down\n"
           "93 key TAB press                   # on to the Texture Manager\n"
           "94 key CONTROL up\n"
           // Ctrl+Tab back to the view, F4 for the town, and the menu key opens its World menu.
           "95 key CONTROL down\n"
           "96 key TAB press\n"
           "97 key CONTROL up\n"
           "98 key F4 press\n"
           "99 key APPS press\n"
           "100 menu\n"
           "101 key ESCAPE press\n"
           "102 menu\n"
           // The menu key on a group of the World Tree, and N, the underlined letter of New Group...
           "103 tree 198 select World\\Haus_A\n"
           "104 key APPS press\n"
           "105 menu\n"
           "105 snapshot letters.bmp\n"
           "106 dialog 370 wait\n"
           "106 key N press\n"
           "108 char Hof\n"
           "109 key RETURN press\n"
           // Ctrl+Tab out of a field typed into (the door's Story) and out of a group's name being
           // typed: the field's window takes the value, the name is kept, the keys go on.
           "111 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
           "112 command 32977                   # View Object-Properties\n"
           "114 clickcontrol 340 1133           # the Story field, behind its 0\n"
           "115 key BACK press\n"
           "116 char 42\n"
           "117 key CONTROL down\n"
           "118 key TAB press\n"
           "119 key CONTROL up\n"
           "121 tree 198 rclick World\\Haus_D\n"
           "122 command 32897                  # Rename Group\n"
           "124 char Nachbar\n"
           "125 key CONTROL down\n"
           "126 key TAB press\n"
           "127 key CONTROL up\n"
           "129 key CONTROL down\n"
           "130 key S press                    # Save World\n"
           "131 key CONTROL up\n"
           "133 dialog 434 wait\n"
           "133 key F10 press                  # Start Planning Mode\n"
           "134 char 2\n"
           "134 windows\n"
           "135 key RETURN press\n";
    const int rc = RunEditor(dir, 139);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    // The menus the keys opened, and the one they closed again.
    const size_t view = log.find("Menu: 32837 \"View World-Tree\"; 32784 \"View Model-List\";");
    const size_t edit = log.find("Menu: 32907 \"Cut\tCtrl+X\";", view);
    const size_t none = log.find("Menu: none open", edit);
    EXPECT_NE(view, std::string::npos) << log;
    EXPECT_NE(edit, std::string::npos) << log;
    EXPECT_NE(none, std::string::npos) << log;
    EXPECT_NE(log.find("Window 190 \"Model List\" at 0 250 size 250 x 230 shown"), std::string::npos) << log;
    // Where Ctrl+Tab took the keys, and the menus the keys opened there: the World Tree's on the
    // group, the Texture Manager's own Edit menu, the view's World menu; each closed by Esc.
    size_t from = 0;
    for (const char* step :
         {"The keyboard goes to window 198 \"World Tree\"",
          "Menu: 32894 \"New Group...\"; 32897 \"Rename Group\";",
          "The keyboard goes to window 190 \"Model List\"",
          "The keyboard goes to window 202 \"Texture Manager\"", "Menu: 32843 \"New Texture-Page\";",
          "The keyboard goes to window 190 \"Model List\"",
          "Menu: 33021 \"Skeleton #1\"; 33022 \"Skeleton #2\";", "Menu: 32782 \"Save Model...\";",
          "The keyboard goes to window 202 \"Texture Manager\"",
          "The keyboard goes to the main window's view", "Menu: 32909 \"Select Group\";", "Menu: none open",
          "Menu: 32894 \"New Group...\"; 32897 \"Rename Group\";",
          "The keyboard goes to the main window's view", "The keyboard goes to window 190 \"Model List\""}) {
        const size_t at = log.find(step, from);
        EXPECT_NE(at, std::string::npos) << step << "\n" << log;
        if (at != std::string::npos)
            from = at;
    }
    // The item the keys are on in the group's menu is marked: Rename Group lit, New Group dark.
    const std::vector<uint8_t> context = ReadBytes(dir / "context.bmp");
    EXPECT_GT(Mean(context, 90, 214, 310, 226).b, 150.0);
    EXPECT_LT(Mean(context, 90, 197, 310, 209).b, 100.0);
    // The item the keys are on is marked: View Model-List's row lit, the row below it dark.
    const std::vector<uint8_t> menu = ReadBytes(dir / "view_menu.bmp");
    const SRegion chosen = Mean(menu, 100, 28, 340, 40), below = Mean(menu, 100, 45, 340, 57);
    EXPECT_GT(chosen.b, 150.0);
    EXPECT_LT(below.b, 100.0);
    // The check box the keys are on is framed as ImGui frames the item with the focus.
    int framed = 0, w = 0, h = 0;
    uint32_t rgb = 0;
    const std::vector<uint8_t> light = ReadBytes(dir / "light.bmp");
    for (int y = 110; y < 142; ++y)
        for (int x = 320; x < 490; ++x)
            if (BmpPixel(light, x, y, &w, &h, &rgb) && (rgb & 0xFF) >= 150 && (rgb & 0xFF) > (rgb >> 16) + 60)
                ++framed;
    EXPECT_GT(framed, 200);
    // Space ticked Spotlight and Return took it: the lamp is a spot light in the saved world. Esc
    // in the clipping plane's field ended that dialog, so Ctrl+S saved.
    EXPECT_EQ(Occurrences(log, "Saving '"), 1u) << log;
    const std::string world = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(world.find("light spot at (-0.88, 0.72, -1.2)"), std::string::npos) << world;
    // The lamp's model made skeleton #2 through its menu's list, opened by the keys.
    EXPECT_NE(world.find(" skeleton #2\n"), std::string::npos) << world;
    // The lamps' group renamed through its menu.
    EXPECT_NE(world.find("    group \"Villa\" at (0, 0.3975, 0.35)\n"), std::string::npos) << world;
    // The group the letter N made in Haus_A, and Haus_D's name typed and left by Ctrl+Tab.
    EXPECT_NE(world.find("    group \"Hof\" at (0, 0, 0)\n"), std::string::npos) << world;
    EXPECT_NE(world.find("\n  group \"Nachbar\""), std::string::npos) << world;
    EXPECT_EQ(world.find("\n  group \"Haus_D\""), std::string::npos) << world;
    // The Story typed and left by Ctrl+Tab.
    const std::string door = LogicBlockOf(WorldLogic(dir), "Door_Left");
    EXPECT_NE(door.find("\"Door_Left\" level 42 "), std::string::npos) << door;
    // The context menu's items show their letters underlined: a light line below the N of New
    // Group..., none below the rest of the word.
    const std::vector<uint8_t> letters = ReadBytes(dir / "letters.bmp");
    auto lit = [&letters](int x0, int x1, int y) {
        int n = 0, w = 0, h = 0;
        uint32_t rgb = 0;
        for (int x = x0; x < x1; ++x)
            n += BmpPixel(letters, x, y, &w, &h, &rgb) && (rgb & 0xFF) + ((rgb >> 8) & 0xFF) > 300;
        return n;
    };
    EXPECT_GE(lit(69, 76, 110), 5) << "below the N";
    EXPECT_EQ(lit(77, 100, 110), 0) << "below \"ew Gr\"";
    // The three dialogs show their buttons whole (before, the OK and Cancel of the clipping plane's
    // and F10's were cut in half).
    EXPECT_EQ(log.find(" cuts "), std::string::npos) << log;
    // The typed 2 replaced the remembered 0 in F10's field.
    EXPECT_NE(log.find("**** BURGLARY #2 ("), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
