// The Model List's commands as a designer gives them on the sample town, each checked in what
// the list shows and in the saved world: macros made, merged models and objects followed by the
// macros, models, macros and folders deleted, actions added and handed on, skeletons set and
// used, a model renamed.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

// Script lines that make a macro named `name` of the group whose member `member` is (World Tree
// path), with the New Macro dialog typed into at `frame`.
std::string MacroOfGroup(int frame, const std::string& member, const std::string& name)
{
    const auto at = [frame](int later) { return std::to_string(frame + later) + " "; };
    return at(0) + "tree 198 select " + member + "\n" + at(2) + "click right 450 300   # the view's menu\n" +
           at(3) + "command 32909                   # Select Group\n" + at(4) + "dialog 373 wait\n" + at(4) +
           "command 32821                   # Add Macro...\n" + at(5) + "clickcontrol 373 1178\n" + at(6) +
           "char " + name + "\n" + at(7) + "key RETURN press\n";
}

TEST(ModelListRun, MergesDeletionsActionsAndSkeletonsShowInTheListAndTheSavedWorld)
{
    const fs::path dir = TempFolder("model_list_commands");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // Cut off inside its first template.
    std::ofstream(dir / "bad.x")
        << "xof 0302txt 0032\ntemplate Vector {\n <3d82ab5e-62da-11cf-ab39-0020af71e433>\n";
    // A triangle, shown, and a texture file node with a setting the importer does not know.
    std::ofstream(dir / "crown.ma") << "//Maya ASCII 3.0 scene\n"
                                       "requires maya \"3.0\";\n"
                                       "currentUnit -linear centimeter -angle degree -time film;\n"
                                       "createNode transform -name \"crown\";\n"
                                       "\tsetAttr \".visibility\" yes;\n"
                                       "createNode mesh -name \"crownShape\" -parent \"crown\";\n"
                                       "\tsetAttr -size 3 \".vrts[0:2]\" 0 0 0 50 0 0 0 50 0;\n"
                                       "\tsetAttr -size 3 \".edge[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
                                       "\tsetAttr -size 1 \".face[0:0]\" -type \"polyFaces\" f 3 0 1 2;\n"
                                       "createNode file -name \"bark\";\n"
                                       "\tsetAttr \".fileTextureName\" -type \"string\" \"bark.bmp\";\n"
                                       "\tsetAttr \".filterType\" 0;\n";
    std::ofstream(dir / "script.txt")
        << "2 command 32784                      # View Model-List\n"
           "2 command 32837                      # View World-Tree\n" +
               MacroOfGroup(3, "World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left", "Aussen") +
               MacroOfGroup(12, "World\\Haus_A\\Stockwerk_1\\innen\\Tisch", "Innen") +
               // Merged with Shift held: a model into an object, an object into another, a model
               // into another model.
               "21 tree 190 select Models\\Furniture\\Sofa\n"
               "22 key SHIFT down\n"
               "23 answer ok\n"
               "23 tree 190 drag Models\\Furniture\\Sofa -> Objects\\Hinterhof\\Radio\n"
               "24 key SHIFT up\n"
               "25 tree 190 select Objects\\Doors and windows\\Window_Left\n"
               "26 key SHIFT down\n"
               "27 answer ok\n"
               "27 tree 190 drag Objects\\Doors and windows\\Window_Left -> Objects\\Doors and "
               "windows\\Window_Right\n"
               "28 key SHIFT up\n"
               "29 tree 190 select Models\\Furniture\\Stuhl\n"
               "30 key SHIFT down\n"
               "31 answer ok\n"
               "31 tree 190 drag Models\\Furniture\\Stuhl -> Models\\Furniture\\Tisch\n"
               "32 key SHIFT up\n" +
               TypedFileName(34, 1537, "command 32793   # Save World As...", "merged.wld") +
               // Deleted: a model the street uses, a macro, a model folder and an object folder.
               "40 tree 190 rclick Models\\Street\\Laterne\n"
               "41 answer ok\n"
               "41 command 32794                     # Delete Model\n"
               // The wardrobe, which the macro Innen holds too; the door object, which the macro
               // Aussen holds; the open door's model, which only the door's states show (kept).
               "43 tree 190 rclick Models\\Furniture\\Schrank\n"
               "44 answer ok\n"
               "44 command 32794                     # Delete Model\n"
               "46 tree 190 rclick Objects\\Doors and windows\\Door_Left\n"
               "47 answer ok\n"
               "47 command 32902                     # Delete Object\n"
               "49 tree 190 rclick Models\\Doors and windows\\Tuer_offen_L\n"
               "50 answer cancel\n"
               "50 command 32794                     # Delete Model\n"
               "52 tree 190 rclick Macros\\Innen\n"
               "53 command 32877                     # Delete Makro\n"
               "55 tree 190 rclick Models\\Garden paths\n"
               "56 answer ok\n"
               "56 command 32919                     # Delete Folder\n"
               "58 tree 190 rclick Objects\\Handel\n"
               "59 answer ok\n"
               "59 command 32990                     # Delete Folder\n"
               // An action added to the radio, made one-shot and the default, handed on to every
               // object with a STAND action; a second one added and deleted again.
               "61 tree 190 rclick Objects\\Hinterhof\\Radio\n"
               "62 dialog 372 wait\n"
               "62 command 32904                     # Add Action...\n"
               "63 clickcontrol 372 1176\n"
               "64 char SPIELT\n"
               "65 key RETURN press\n"
               "67 tree 190 rclick Objects\\Hinterhof\\Radio\\SPIELT\n"
               "68 command 32974                     # One-Shot Anim\n"
               "69 tree 190 rclick Objects\\Hinterhof\\Radio\\SPIELT\n"
               "70 command 32975                     # Default Action\n"
               "71 tree 190 rclick Objects\\Hinterhof\\Radio\n"
               "72 dialog 390 wait\n"
               "72 command 32982                     # Apply Actions...\n"
               "73 clickcontrol 390 1176\n"
               "74 char STAND\n"
               "75 key RETURN press\n"
               "77 tree 190 rclick Objects\\Hinterhof\\Zeitung\n"
               "78 dialog 372 wait\n"
               "78 command 32904                     # Add Action...\n"
               "79 clickcontrol 372 1176\n"
               "80 char LESEN\n"
               "81 key RETURN press\n"
               "83 tree 190 rclick Objects\\Hinterhof\\Zeitung\\LESEN\n"
               "84 command 32905                     # Delete Action\n"
               // The hero's model the first default skeleton, the passer-by's bound to it.
               "86 tree 190 rclick Models\\Characters\\Hero\n"
               "87 command 33021                     # Set As Default Skeleton: Skeleton #1\n"
               "88 tree 190 rclick Models\\Characters\\Passant\n"
               "89 command 33027                     # Use Skeleton: Skeleton #1\n"
               "90 tree 190 rclick Models\\Street\\Baum\n"
               "91 command 32945                     # Inverse Normals\n"
               // The bed renamed in the list.
               "93 tree 190 select Models\\Furniture\\Bett\n"
               "94 key F2 press\n"
               "96 char Bettgestell\n"
               "97 key RETURN press\n"
               // The caretaker's smoking renamed: his tasks play it under the new name; deleting
               // it asks first, as they would play nothing (Cancel keeps it).
               "99 tree 190 select Objects\\Hinterhof\\Hausmeister\\IDLE_SMOKE\n"
               "100 key F2 press\n"
               "102 char RAUCHEN\n"
               "103 key RETURN press\n"
               "105 tree 190 rclick Objects\\Hinterhof\\Hausmeister\\RAUCHEN\n"
               "106 answer cancel\n"
               "106 command 32905                     # Delete Action\n" +
               TypedFileName(107, 1537, "command 32793   # Save World As...", "deleted.wld") +
               "112 tree 190 rclick Macros\n"
               "113 command 32997                     # Delete All Makros\n" +
               TypedFileName(114, 1537, "command 32793   # Save World As...", "nomacros.wld") +
               // A damaged .x file chosen for the tree: the tree stays as it was.
               "119 tree 190 rclick Models\\Street\\Baum\n" +
               TypedFileName(120, 1536, "command 32803   # Replace Model...", "bad.x") +
               // A Maya scene chosen then: the tree's entry takes it and its name.
               "125 tree 190 rclick Models\\Street\\Baum\n" +
               TypedFileName(126, 1536, "command 32803   # Replace Model...", "crown.ma") +
               "131 tree 190 select Models\\Street\\Laterne\n"
               "131 tree 190 select Models\\Garden paths\n"
               "131 tree 190 select Models\\Furniture\\Bettgestell\n"
               "131 tree 190 select Models\\Street\\crown\n"
               // The models that share the shed's texture page highlighted from the Texture Manager.
               "132 tree 190 select Models\\Hinterhof\\Schuppen\n"
               "133 windows\n"
               // The list has the keys after the click: F6, the main window's key, opens the
               // Model View all the same (which hides the World Tree).
               "134 key F6 press\n"
               "135 windows\n"
               "135 command 32838                     # View Texture-Manager\n"
               "137 snapshot shed.bmp\n"
               "138 control 202 32980                 # Highlight Models That Use This Texture-Page\n"
               "140 snapshot users.bmp\n"
               "141 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 143);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_NE(log.find("Are you sure you want replace 1 models/objects with object 'Radio'? -> OK"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Are you sure you want replace 1 models with model 'Tisch'? -> OK"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Merging 'Window_Left' with 'Window_Right'"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Model is still in use. Delete it anyway? -> OK"), 2u) << log;
    EXPECT_NE(log.find("Model is still in use. Delete it anyway? -> Cancel"), std::string::npos) << log;
    EXPECT_NE(log.find("Object is still in use. Delete it anyway? -> OK"), std::string::npos) << log;
    EXPECT_EQ(log.find("Skeleton not compatible"), std::string::npos) << log;
    // What the list shows at the end: the deleted model and folder are gone, the bed renamed.
    EXPECT_NE(log.find("Script: no tree item 'Models\\Street\\Laterne' in window 190"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Script: no tree item 'Models\\Garden paths' in window 190"), std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, "Script:"), 2u) << log;
    // The World Tree as the two `windows` lines saw it: before F6 and after it.
    const size_t before = log.find("Window 198 \""), after = log.find("Window 198 \"", before + 1);
    ASSERT_NE(after, std::string::npos) << log;
    const std::string seenBefore = log.substr(before, log.find('\n', before) - before),
                      seenAfter = log.substr(after, log.find('\n', after) - after);
    EXPECT_EQ(seenBefore.substr(seenBefore.size() - 6), " shown") << seenBefore;
    EXPECT_EQ(seenAfter.substr(seenAfter.size() - 7), " hidden")
        << "F6 in the Model List did not open the Model View: " << seenAfter;
    EXPECT_NE(log.find("bad.x:4:1: template without its closing '}'"), std::string::npos) << log;
    // The dialog names the file by the whole path of the folder it shows.
    EXPECT_NE(log.find("Replacing model 'Baum' with '" + (dir / "bad.x").string() + "' failed"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Unknown parameter '.filterType' in FileNode 'bark'"), std::string::npos) << log;
    // The Model List marks the page's other users as it marks a selected line.
    const auto selectedLine = [](int r, int g, int b) { return r == 10 && g == 36 && b == 106; };
    const int shed = CountFilePixels(dir / "shed.bmp", selectedLine),
              users = CountFilePixels(dir / "users.bmp", selectedLine);
    EXPECT_GT(shed, 100) << "the shed's line";
    EXPECT_GT(users, shed * 2) << shed << " " << users;

    // The merges reach the macros as they reach the world.
    const std::string merged = DumpAfterFirstLine(dir, "merged.wld");
    const std::string aussen = DumpBlock(merged, "  macro \"Aussen\""),
                      innen = DumpBlock(merged, "  macro \"Innen\"");
    ASSERT_NE(aussen, "") << merged;
    ASSERT_NE(innen, "") << merged;
    EXPECT_EQ(Occurrences(aussen, "\"Window_Right\" at"), 2u) << aussen;
    EXPECT_EQ(aussen.find("Window_Left"), std::string::npos) << aussen;
    EXPECT_NE(innen.find("object"), std::string::npos) << innen;
    EXPECT_NE(innen.find("\"Radio\" at"), std::string::npos) << innen;
    EXPECT_EQ(innen.find("Sofa"), std::string::npos) << innen;
    EXPECT_EQ(innen.find("Stuhl"), std::string::npos) << innen;
    EXPECT_EQ(Occurrences(innen, "\"Tisch\" at"), 2u) << innen;
    const std::string world = merged.substr(merged.find("\nWorld tree:\n"));
    for (const char* gone : {"\"Sofa\" at", "\"Stuhl\" at", "\"Window_Left\" at"})
        EXPECT_EQ(world.find(gone), std::string::npos) << gone;
    EXPECT_EQ(merged.find("  #31 \"Stuhl\""), std::string::npos) << "the merged model's entry is gone";

    const std::string saved = DumpAfterFirstLine(dir, "deleted.wld");
    const std::string savedWorld = saved.substr(saved.find("\nWorld tree:\n"));
    EXPECT_EQ(savedWorld.find("\"Laterne\" at"), std::string::npos) << savedWorld;
    EXPECT_EQ(Occurrences(savedWorld, "light point at"), Occurrences(world, "light point at"));
    EXPECT_NE(saved.find("\"Gartenweg_lang\" folder \"\\Models\"\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("  Garden paths\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Haendler\" states STAND(model #"), std::string::npos) << saved;
    EXPECT_NE(saved.find("folder \"\\Objects\"\n"), std::string::npos) << saved;
    const std::string objectFolders = saved.substr(
        saved.find("Objects folders:"), saved.find("Model list:") - saved.find("Objects folders:"));
    EXPECT_EQ(objectFolders.find("Handel"), std::string::npos) << objectFolders;
    const std::string savedAussen = DumpBlock(saved, "  macro \"Aussen\"");
    EXPECT_NE(savedAussen.find("\"Wand1_Ziegel_L\" at"), std::string::npos) << saved;
    EXPECT_EQ(savedAussen.find("Door_Left"), std::string::npos) << savedAussen;
    for (const char* gone : {"\"Schrank\" at", "\"Door_Left\" at", "\"Door_Left\" states"})
        EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
    EXPECT_NE(saved.find("\"Tuer_offen_L\" folder"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("  macro \"Innen\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Bettgestell\" folder"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Hero\" folder \"\\Models\\Characters\" skeleton #1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"Passant\" folder \"\\Models\\Characters\" uses skeleton #1"), std::string::npos)
        << saved;
    // The radio's actions, handed on to the paper (with its own model) and the others that stand.
    EXPECT_NE(saved.find("\"Radio\" states STAND(model #"), std::string::npos) << saved;
    const size_t paper = saved.find("\"Zeitung\" states STAND(model #");
    ASSERT_NE(paper, std::string::npos) << saved;
    const std::string paperLine = saved.substr(paper, saved.find('\n', paper) - paper);
    EXPECT_NE(paperLine.find(" SPIELT(model #"), std::string::npos) << paperLine;
    EXPECT_EQ(paperLine.find("LESEN"), std::string::npos) << paperLine;
    // The caretaker plays and walks with his smoking under its new name; the delete was refused.
    EXPECT_NE(log.find("Action 'RAUCHEN' of 'Hausmeister' is named by 2 tasks. Delete it anyway? Those tasks "
                       "then play nothing. -> Cancel"),
              std::string::npos)
        << log;
    EXPECT_NE(saved.find(" RAUCHEN(model #"), std::string::npos) << saved;
    const std::string logic = WorldLogic(dir, "deleted.wld");
    EXPECT_NE(logic.find("ActionName = RAUCHEN\n"), std::string::npos) << logic;
    EXPECT_NE(logic.find("Action1 = RAUCHEN\n"), std::string::npos) << logic;
    EXPECT_EQ(logic.find("IDLE_SMOKE"), std::string::npos) << logic;

    const std::string final = DumpAfterFirstLine(dir, "nomacros.wld");
    const size_t macros = final.find("\nMacros:\n");
    ASSERT_NE(macros, std::string::npos) << final;
    EXPECT_EQ(final.substr(macros, 21), "\nMacros:\nWorld tree:\n") << final.substr(macros, 200);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Update Model List against a copy of the town: a copied chair exported (the door, asked about,
// kept as it is there), then three objects and the tree imported back, the question answered
// with Yes to all once for every conflict. The other world is saved on closing and holds the
// copy; the town's door lost the action given before the import; the view shows the town as it
// was, its imported models with their texture pages. The copy, a variant of the chair, takes a
// placed chair's place; the other world read in whole at the end brings its own copy along.
TEST(ModelListRun, UpdateModelListExportsAndImportsWithTheirConflictsAnswered)
{
    const fs::path dir = TempFolder("update_model_list");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    const std::string left = "clickcontrol 330 1077 ", right = "clickcontrol 330 1079 ";
    // The rows of the deep folder show without their leading folder, as the lists have room.
    std::ofstream(dir / "script.txt")
        << "2 command 32784                      # View Model-List\n"
           "3 tree 190 rclick Objects\\Doors and windows\\Door_Left\n"
           "4 dialog 372 wait\n"
           "4 command 32904                      # Add Action...\n"
           "5 clickcontrol 372 1176\n"
           "6 char KNARREN\n"
           "7 key RETURN press\n"
           "8 snapshot before.bmp\n"
           "9 tree 190 rclick Models\\Furniture\\Stuhl\n"
           "10 command 32875                     # Copy Model\n"
           "11 dialog 330 wait\n" +
               TypedFileName(11, 1536, "command 32916   # Update Modellist...", "other.wld") + "17 " + left +
               "...\\Doors and windows\\Door_Left\n"
               "19 " +
               left +
               "\\Models\\Furniture\\Stuhl [Copy 2]\n"
               "20 wheel -40\n"
               "21 " +
               left +
               "\\Models\\Furniture\\Stuhl [Copy 2]\n"
               "23 answer no\n"
               "23 clickcontrol 330 1076             # Export -->\n"
               // The tree first, far down the list; the three objects at its top then.
               "26 " +
               right +
               "\\Models\\Street\\Baum\n"
               "27 wheel -10\n"
               "28 " +
               right +
               "\\Models\\Street\\Baum\n"
               "30 " +
               right +
               "...\\Doors and windows\\Door_Left\n"
               "31 wheel 10\n"
               "32 " +
               right +
               "...\\Doors and windows\\Door_Left\n"
               "34 " +
               right +
               "...\\Doors and windows\\Window_Left\n"
               "36 " +
               right +
               "\\Objects\\Characters\\Hero\n"
               "38 snapshot marked.bmp\n"
               "38 dialog 405 wait\n"
               "38 clickcontrol 330 1078             # <-- Import\n"
               "40 snapshot question.bmp\n"
               "41 clickcontrol 405 4                # Yes All\n"
               "44 key RETURN press                  # the dialog closed\n"
               "47 snapshot after.bmp\n" +
               TypedFileName(48, 1537, "command 32793   # Save World As...", "current.wld") +
               // The copy is a variant of the chair: the placed chair switched to it.
               "53 command 32837                     # View World-Tree\n"
               "54 tree 198 select World\\Haus_A\\Stockwerk_1\\innen\\Stuhl\n"
               "56 click right 450 300               # the view's menu\n"
               "57 menu\n"
               "58 command 35101                     # Switch To 'Copy 2'\n" +
               // The other world read into this one whole.
               TypedFileName(60, 1536, "command 32939   # Import World...", "other.wld") +
               TypedFileName(65, 1537, "command 32793   # Save World As...", "both.wld") +
               "70 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 72);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "already exists. Replace it?"), 1u) << log;
    // The rows chosen in the right list are all shown selected, the one between them is not.
    const std::vector<uint8_t> marked = ReadBytes(dir / "marked.bmp");
    const auto rowLight = [&](const std::string& row, int below = 0) {
        const std::string click = "Click on line '" + row + "' of control 1079 of window 330 at ";
        const size_t at = log.rfind(click);
        int x = 0, y = 0;
        if (at == std::string::npos || std::sscanf(log.c_str() + at + click.size(), "%d %d", &x, &y) != 2)
            return -1.0;
        const SRegion m = Mean(marked, x - 100, y + below - 5, x + 100, y + below + 5);
        return m.r + m.g + m.b;
    };
    const double door = rowLight("...\\Doors and windows\\Door_Left"),
                 window = rowLight("...\\Doors and windows\\Window_Left"),
                 hero = rowLight("\\Objects\\Characters\\Hero"),
                 between = rowLight("...\\Doors and windows\\Window_Left", -17);
    EXPECT_GT(door, between + 60) << door << " " << between;
    EXPECT_GT(window, between + 60) << window << " " << between;
    EXPECT_GT(hero, between + 60) << hero << " " << between;

    // The question's buttons read "Yes", "Yes All", "No": the shortcut marks are not drawn. Each
    // caption's width in light pixels, the buttons 80 pixels apart around the one clicked.
    const std::string yesAll = "Click on control 4 of window 405 at ";
    const size_t yesAllAt = log.find(yesAll);
    ASSERT_NE(yesAllAt, std::string::npos) << log;
    int bx = 0, by = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + yesAllAt + yesAll.size(), "%d %d", &bx, &by), 2);
    const std::vector<uint8_t> question = ReadBytes(dir / "question.bmp");
    const auto captionWidth = [&](int centre) {
        int left = 10000, right = -1, w = 0, h = 0;
        uint32_t rgb = 0;
        for (int y = by - 8; y <= by + 8; ++y)
            for (int x = centre - 34; x <= centre + 34; ++x)
                if (BmpPixel(question, x, y, &w, &h, &rgb) &&
                    int(rgb >> 16) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF) > 600) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return right - left + 1;
    };
    // The font's letters are 7 pixels apart: a caption of n letters is at most 7n wide.
    const struct
    {
        int centre;
        int letters;
    } captions[] = {{bx - 80, 3}, {bx, 7}, {bx + 80, 2}};
    for (const auto& c : captions) {
        const int width = captionWidth(c.centre);
        EXPECT_LE(width, 7 * c.letters) << c.letters;
        EXPECT_GT(width, 7 * (c.letters - 1)) << c.letters;
    }
    const std::string other = DumpAfterFirstLine(dir, "other.wld");
    EXPECT_NE(other.find("\"Stuhl [Copy 2]\" folder \"\\Models\\Furniture\""), std::string::npos) << other;
    EXPECT_EQ(other.find("KNARREN"), std::string::npos) << other;
    const std::string current = DumpAfterFirstLine(dir, "current.wld");
    const size_t doorAt = current.find("\"Door_Left\" states ");
    ASSERT_NE(doorAt, std::string::npos) << current;
    const std::string doorLine = current.substr(doorAt, current.find('\n', doorAt) - doorAt);
    EXPECT_EQ(doorLine.find("KNARREN"), std::string::npos) << doorLine;
    EXPECT_EQ(Occurrences(current, "\"Baum\" folder"), 1u) << current;
    const std::string both = DumpAfterFirstLine(dir, "both.wld");
    EXPECT_EQ(Occurrences(both, "\"Stuhl [Copy 2]\" folder \"\\Models\\Furniture\""), 2u) << both;
    EXPECT_NE(log.find("35101 \"Switch To 'Copy 2'\""), std::string::npos) << log;
    EXPECT_NE(both.find("\"Stuhl [Copy 2]\" at (-2.31, 0.13, -1.1)"), std::string::npos) << both;
    const std::vector<uint8_t> before = ReadBytes(dir / "before.bmp"), after = ReadBytes(dir / "after.bmp");
    EXPECT_LT(DifferingPixels(before, after, 262, 24, 640, 480), 50);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Update Model List against a copy of the town, the town's door given an action first: the
// door and a window of the other world imported; the question whether to replace the door is
// answered with Esc, which stops the import there. The dialog closed, the town saved: its door
// keeps the action, and nothing else was asked. Then the lists made to differ by one entry: the
// jeweller's cabinet imported (Alt and the underlined letter of "Yes &All") and exported keeps the
// drill it is cracked with.
TEST(ModelListRun, EscOnUpdateModelListsReplaceQuestionStopsTheImport)
{
    const fs::path dir = TempFolder("update_model_list_esc");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::copy_file(dir / "Varek.wld", dir / "other.wld");
    const std::string left = "clickcontrol 330 1077 ", right = "clickcontrol 330 1079 ";
    const std::string cabinet = "\\Objects\\Juwelier\\Geldschrank\n";
    std::ofstream(dir / "script.txt")
        << "2 command 32784                      # View Model-List\n"
           "3 tree 190 rclick Objects\\Doors and windows\\Door_Left\n"
           "4 dialog 372 wait\n"
           "4 command 32904                      # Add Action...\n"
           "5 clickcontrol 372 1176\n"
           "6 char KNARREN\n"
           "7 key RETURN press\n"
           "11 dialog 330 wait\n" +
               TypedFileName(11, 1536, "command 32916   # Update Modellist...", "other.wld") + "17 " + right +
               "...\\Doors and windows\\Door_Left\n"
               "19 " +
               right +
               "...\\Doors and windows\\Window_Left\n"
               "21 dialog 405 wait\n"
               "21 clickcontrol 330 1078             # <-- Import\n"
               "23 snapshot question.bmp\n"
               "24 key ESCAPE press\n"
               "27 key RETURN press                  # the dialog closed\n" +
               TypedFileName(30, 1537, "command 32793   # Save World As...", "current.wld") +
               // One entry of the object list deleted (the taxi stand's sign, before the cabinet
               // and its drill), the town saved: the cabinet imported from the other world and
               // exported into it again, the lists now differing by that entry.
               "36 tree 190 rclick Objects\\Verkehr\\Taxistand\n"
               "37 answer ok\n"
               "37 command 32902                     # Delete Object\n" +
               TypedFileName(39, 1537, "command 32793   # Save World As...", "fewer.wld") +
               "45 dialog 330 wait\n" +
               TypedFileName(45, 1536, "command 32916   # Update Modellist...", "other.wld") +
               // The cabinet further down each list: the wheel brings it into view.
               "51 " + right + cabinet + "52 wheel -5\n53 " + right + cabinet +
               "55 dialog 405 wait\n"
               "55 clickcontrol 330 1078             # <-- Import\n"
               "58 key MENU down                     # Alt+A, Yes All: the cabinet and its models\n"
               "59 key A press\n"
               "60 key MENU up\n"
               "61 " +
               left + cabinet + "62 wheel -5\n63 " + left + cabinet +
               "65 answer yes\n"
               "65 clickcontrol 330 1076             # Export -->\n"
               "68 key RETURN press                  # the dialog closed\n" +
               TypedFileName(71, 1537, "command 32793   # Save World As...", "imported.wld") +
               "77 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 79);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << "one question only\n" << log;
    // The question's captions underline the letter Alt takes ("&Yes", "Yes &All", "&No", "No A&ll",
    // "&Cancel"): a light line under each, a row below the letters (none of them reaches below).
    const std::vector<uint8_t> question = ReadBytes(dir / "question.bmp");
    int underlined = 0, w = 0, h = 0;
    uint32_t rgb = 0;
    for (int y = 276; y <= 279; ++y)
        for (int x = 120; x < 516; ++x)
            if (BmpPixel(question, x, y, &w, &h, &rgb) &&
                int(rgb >> 16) + int((rgb >> 8) & 0xFF) + int(rgb & 0xFF) > 600)
                ++underlined;
    EXPECT_GE(underlined, 5 * 5);
    EXPECT_LE(underlined, 5 * 9);
    const std::string current = DumpAfterFirstLine(dir, "current.wld");
    const size_t doorAt = current.find("\"Door_Left\" states ");
    ASSERT_NE(doorAt, std::string::npos) << current;
    const std::string doorLine = current.substr(doorAt, current.find('\n', doorAt) - doorAt);
    EXPECT_NE(doorLine.find("KNARREN"), std::string::npos) << doorLine;
    // Both ways the cabinet is cracked with the drill of the world it came into, found by its
    // name and folder, not by its number in the other world's list; nothing was dropped.
    EXPECT_EQ(DumpAfterFirstLine(dir, "fewer.wld").find("\"Taxistand\" states"), std::string::npos);
    EXPECT_EQ(log.find("these references were dropped"), std::string::npos) << log;
    for (const char* file : {"imported.wld", "other.wld"}) {
        const std::string logic = WorldLogic(dir, file);
        const size_t cabinet = logic.find("\"Geldschrank\" recorder id 0");
        ASSERT_NE(cabinet, std::string::npos) << file << "\n" << logic;
        const std::string block = logic.substr(cabinet, logic.find("\n  #", cabinet) - cabinet);
        EXPECT_NE(block.find("'Mich' aufbrechen mit 'Bohrer'"), std::string::npos) << file << "\n" << block;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
