// A designer's own item, from a model of another program to a thing the hero takes: an OBJ vase
// imported and given a point to be taken from, made an object, typed as loot with its weight and
// value, given the "Inventory Object" task with its parameters typed, placed where the picklock lay
// and saved; then the game, where the hero lays a hand on it and carries it off. And a container of
// one's own: the vase made a locker with the picklock inside, opened and emptied in a plan.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/DesignerItem.h"
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

// The ID field of the Object Properties window in the editor's picture holds light letters.
int LightPixelsOfTheIdField(const std::vector<uint8_t>& picture)
{
    int light = 0;
    for (int y = 74; y < 92; ++y)
        for (int x = 352; x < 444; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (BmpPixel(picture, x, y, &w, &h, &rgb) && (rgb >> 16) > 170 && ((rgb >> 8) & 0xFF) > 170 &&
                (rgb & 0xFF) > 170)
                ++light;
        }
    return light;
}

TEST(DesignerItemRun, AnImportedModelMadeAnItemIsPlacedSavedAndTakenByTheHero)
{
    const fs::path dir = TempFolder("designer_item");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    WriteVase(dir);
    std::ofstream(dir / "script.txt")
        << TheVaseImportedAndMadeAnObject() +
               "20 windows\n"
               "20 snapshot made.bmp\n" +
               ChosenFromList(21, 340, 1107, "Item - Beute") +
               "27 clickcontrol 340 1193             # Weight: 0\n"
               "28 key BACK press\n"
               "29 char 0.3\n"
               "30 key RETURN press\n"
               "32 clickcontrol 340 1195             # Value: 0\n"
               "33 key BACK press\n"
               "34 char 800\n"
               "35 key RETURN press\n"
               "36 clickcontrol 340 1367             # Process When Visible\n"
               "38 clickcontrol 340 1110             # Show Main-Task-List\n"
               "41 tree 339 rclick\n"
               "41 dialog 344 wait\n"
               "41 command 32958                     # Add Task...\n" +
               ChosenFromList(42, 344, 1119, "Inventory Object", 1) +
               "49 clickcontrol 344 1                 # OK\n" +
               // Taken outside a burglary too, bending low for it.
               TypedParameter(52, "nehmen? (0..einbruch, 1..immer)", "1") +
               TypedParameter(60, "action (0..mid, 1..low, 2..high)", "1") +
               "68 close 340\n"
               "69 command 32784                     # the Model List hidden: the vase follows the pointer\n"
               "70 point \\Dietrich\n"
               "71 click left                        # the vase placed\n"
               "73 command 32837                     # View World-Tree\n"
               "74 tree 198 select World\\Dietrich\n"
               "75 command 32818                     # Delete: the picklock\n"
               // A macro of Haus_A's first floor inside, placed again: a group "Haus_A" of its own.
               "76 tree 198 select World\\Haus_A\\Stockwerk_1\\innen\\Tisch\n"
               "77 click right 450 300               # the view's menu\n"
               "78 command 32909                     # Select Group\n"
               "79 dialog 373 wait\n"
               "79 command 32821                     # Add Macro...\n"
               "80 clickcontrol 373 1178\n"
               "81 char Innen\n"
               "82 key RETURN press\n"
               "84 command 32784                     # View Model-List\n"
               "85 tree 190 select Macros\\Innen\n"
               "86 move 380 240\n"
               "87 move 400 250\n"
               "88 click left 400 250                # the macro placed, clear of the Task List\n"
               // The house's front door made one without a swing, as a door of a plain model is.
               "89 tree 190 rclick Objects\\Doors and windows\\Door_Left\\OPENING\n"
               "89 command 32905                     # Delete Action\n"
               "90 tree 190 rclick Objects\\Doors and windows\\Door_Left\\CLOSING\n"
               "90 command 32905\n"
               "92 command 32825                     # Save World\n"
               "94 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 97);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;
    // Made, the object is the one the Properties window edits at once.
    EXPECT_NE(log.find("Window 340 \"Default Properties for 'vase'\""), std::string::npos) << log;
    EXPECT_GT(LightPixelsOfTheIdField(ReadBytes(dir / "made.bmp")), 20) << "the ID field shows no name";

    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_EQ(dump.find("object #12 \"Dietrich\" at"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Door_Left\" states CLOSED(model #36) OPEN(model #37) folder"), std::string::npos)
        << dump;
    const size_t placed = dump.find("\"vase\" at (");
    ASSERT_NE(placed, std::string::npos) << dump;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(dump.c_str() + placed + 11, "%f, %f, %f", &x, &y, &z), 3);
    // The picklock lay at (-0.855, 0.6); the place snaps to the grid.
    EXPECT_LT(std::hypot(x + 0.855f, z - 0.6f), 0.25f) << x << " " << z;
    const std::string logic = WorldLogic(dir);
    const size_t definition = logic.find("\"vase\" recorder id");
    ASSERT_NE(definition, std::string::npos) << logic;
    const std::string vase = logic.substr(definition, logic.find("\n  #", definition) - definition);
    EXPECT_NE(vase.find("kind 1 \"vase\" level 0 Clickable 1 \"Process When Visible\" 1"), std::string::npos)
        << vase;
    EXPECT_NE(vase.find("Weight: 0.3 "), std::string::npos) << vase;
    EXPECT_NE(vase.find("Value: 800 "), std::string::npos) << vase;
    EXPECT_NE(vase.find("task 30 \"Inventory Object\""), std::string::npos) << vase;
    EXPECT_NE(vase.find("nehmen? (0..einbruch, 1..immer) = 1"), std::string::npos) << vase;
    EXPECT_NE(vase.find("action (0..mid, 1..low, 2..high) = 1"), std::string::npos) << vase;

    // The game: a held press on the vase, the bubble's hand, and the hero walks there and takes
    // it. A path names the house's door, not the placed macro's group of the house's name. Then
    // down the pavement to that door, which the hand opens at once without its swing, and in
    // through it (the door never answered: he stayed outside on the pavement).
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    fs::rename(dir / "log.txt", dir / "editor.txt", ec);
    fs::rename(dir / "script.txt", dir / "editor-script.txt", ec);
    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "16 point vase\n"
                                         "18 down left\n"
                                         "34 bubble middle\n"
                                         "36 up left\n"
                                         "42 where \\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                                         "42 point \\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                                         "110 click left 320 390              # down the pavement\n"
                                         "160 click left 320 390\n"
                                         "210 click left 320 390\n"
                                         "262 move 150 340                    # the front door\n"
                                         "264 down left\n"
                                         "281 bubble middle\n"
                                         "283 up left\n"
                                         "340 where Hero\n"
                                         "340 says Hero\n"
                                         "341 snapshot door.bmp\n"
                                         "344 click left 228 250              # in through the doorway\n"
                                         "420 where Hero\n";
    ASSERT_EQ(RunGameScript(dir, 422), 0) << ReadText(dir / "output.txt");
    const std::string game = ReadText(dir / "log.txt");
    EXPECT_EQ(game.find("no object by that name"), std::string::npos) << game;
    EXPECT_NE(game.find("Bubble middle at "), std::string::npos) << game;
    const size_t door = game.find("Where \\Haus_A\\Stockwerk_1\\aussen\\Door_Left at ");
    ASSERT_NE(door, std::string::npos) << game;
    int ms = 0;
    ASSERT_EQ(std::sscanf(game.c_str() + game.find(" at ", door) + 4, "%d ms: %f %f %f", &ms, &x, &y, &z), 4);
    EXPECT_NEAR(x, -1.17f, 0.01f);
    EXPECT_NEAR(z, -1.4f, 0.01f);
    const size_t hand = game.find("Bubble middle at ", game.find("Bubble middle at ") + 1);
    ASSERT_NE(hand, std::string::npos) << game;
    EXPECT_EQ(game.find("Says Hero: ", hand), game.find("Says Hero: nothing", hand)) << game.substr(hand);
    ASSERT_TRUE(HeroPlaceAfter(game, hand, &x, &y, &z)) << game;
    EXPECT_GT(x, -1.14f) << "at the door, outside\n" << game.substr(hand);
    ASSERT_TRUE(HeroPlaceAfter(game, game.find("Where Hero at ", hand) + 1, &x, &y, &z)) << game;
    EXPECT_LT(x, -1.3f) << "in through the door\n" << game.substr(hand);

    // The autosave at the exit: the vase is carried, an instance of its definition.
    const int saved = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                 "' game dump Savegame/game000.gam --world Varek.wld > save.txt 2>&1");
    const std::string save = ReadText(dir / "save.txt");
    ASSERT_EQ(saved, 0) << save;
    EXPECT_NE(save.find("instances 1,"), std::string::npos) << save;
    const size_t instance = save.find("instance owner ");
    ASSERT_NE(instance, std::string::npos) << save;
    EXPECT_NE(save.substr(instance, save.find('\n', instance) - instance).find(" \"vase\""),
              std::string::npos)
        << save;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The glyphs of the yellow load text under the bar ("40/50lbs"): runs of columns holding yellow.
int LoadTextGlyphs(const std::vector<uint8_t>& picture)
{
    int glyphs = 0;
    bool inGlyph = false;
    for (int x = 270; x <= 347; ++x) {
        const bool yellow = CountPixels(picture, x, 461, x + 1, 477, [](uint32_t c) {
                                return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 120;
                            }) > 0;
        glyphs += yellow && !inGlyph;
        inGlyph = yellow;
    }
    return glyphs;
}

// A container made from a plain model has one action, none to open or close with. The editor names
// what the "Kasterl" task misses when it is given; in a plan the hero's hand opens it at once, and
// the picklock put inside (dropped onto it in the World Tree with Shift held) shows and is taken:
// the bar's load reads "40/50lbs"; used again it shuts at once. Before, the container waited for the end of
// an opening that never came: the picklock stayed hidden, its bubble never opened and the load read
// "0/50lbs".
TEST(DesignerItemRun, AContainerWithoutAnOpeningActionOpensAtOnceAndGivesUpWhatItHolds)
{
    const fs::path dir = TempFolder("designer_container");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    WriteVase(dir);
    std::ofstream(dir / "script.txt")
        << TheVaseImportedAndMadeAnObject() + ChosenFromList(21, 340, 1107, "Immobilie") +
               "27 clickcontrol 340 1367             # Process When Visible\n"
               "29 clickcontrol 340 1110             # Show Main-Task-List\n"
               "32 tree 339 rclick\n"
               "32 dialog 344 wait\n"
               "32 command 32958                     # Add Task...\n" +
               ChosenFromList(33, 344, 1119, "Kasterl", 5) +
               "41 clickcontrol 344 1                # OK\n"
               "44 close 340\n"
               "44 command 32784                     # the Model List hidden: the vase follows the pointer\n"
               "45 point \\Dietrich\n"
               "46 click left                        # placed, selected\n"
               "48 command 32837                     # View World-Tree\n"
               "49 tree 198 select World\\Dietrich\n"
               "50 key SHIFT down\n"
               "51 tree 198 drag World\\Dietrich -> World\\vase\n"
               "52 key SHIFT up\n"
               "53 click left 600 450                # the view takes the keys back\n"
               "54 dialog 434 wait\n"
               "55 key F10 press                     # Start Planning Mode\n"
               "56 clickcontrol 434 1164             # Burglary Number:\n"
               "57 key BACK press\n"
               "58 char 1\n"
               "59 key RETURN press\n" +
               ClickAt(83, 193, 437, "play") + ClickAt(93, 216, 437, "record") +
               "103 point vase\n"
               "104 down left\n"
               "121 bubble middle                    # open it\n"
               "123 up left\n"
               "210 point Dietrich\n"
               "211 down left\n"
               "228 bubble middle                    # take it\n"
               "230 up left\n"
               "250 snapshot taken.bmp\n" +
               ClickAt(252, 216, 437, "record again") +
               "260 point vase\n"
               "261 down left\n"
               "278 bubble middle                    # close it\n"
               "280 up left\n" +
               ClickAt(320, 216, 437, "record again") +
               "330 point vase\n"
               "331 down left\n"
               "348 bubble right                     # look into it\n"
               "350 up left\n"
               "356 says \\Hero\n";
    const int rc = RunEditor(dir, 358);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("'vase' lacks the actions OPENING and CLOSING that the task 'Kasterl' plays: it opens "
                       "and shuts at once"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Bubble: not open"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Bubble middle at "), 3u) << log;
    EXPECT_EQ(LoadTextGlyphs(ReadBytes(dir / "taken.bmp")), 8) << "the load text, \"40/50lbs\" once taken";
    // Used again it shuts at once: a look finds it closed (an open one would take the hero in).
    EXPECT_NE(log.find("Says \\Hero: It is closed. I can't see inside.\n"), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
