// A designer's own level from model to taken item: an OBJ vase imported, made an object, typed as
// loot and given the "Inventory Object" task, placed where the picklock lay and saved; then F10
// plans the level's burglary in the editor, the hero takes the vase and gets into the getaway car,
// the plan is saved and carried out, and the results screen sums up the burglary; its OK goes on with
// the gang in the street of the world the plan began in, and quitting the game goes back to the
// editor's world as the designer left it.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/DesignerItem.h"
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

// Frames of the editor's part: the vase made, placed and saved by frame 60.
std::string TheVaseMadePlacedAndSaved()
{
    return TheVaseImportedAndMadeAnObject() + ChosenFromList(21, 340, 1107, "Item - Beute") +
           "27 clickcontrol 340 1195             # Value: 0\n"
           "28 key BACK press\n"
           "29 char 800\n"
           "30 key RETURN press\n"
           "32 clickcontrol 340 1367             # Process When Visible\n"
           "34 clickcontrol 340 1110             # Show Main-Task-List\n"
           "37 tree 339 rclick\n"
           "37 dialog 344 wait\n"
           "37 command 32958                     # Add Task...\n" +
           ChosenFromList(38, 344, 1119, "Inventory Object", 1) +
           "45 clickcontrol 344 1                # OK: taken in a plan only\n"
           "48 close 340                         # once the OK has returned\n"
           "48 command 32784                     # the Model List hidden: the vase follows the pointer\n"
           "49 point \\Dietrich\n"
           "50 click left                        # the vase placed\n"
           "52 command 32837                     # View World-Tree\n"
           "53 tree 198 select World\\Dietrich\n"
           "54 command 32818                     # Delete: the picklock\n"
           "56 command 32825                     # Save World\n"
           "58 click left 600 450                # the view takes the keys back from the World Tree\n"
           "59 snapshot editor.bmp\n";
}

// F10 and the burglary's number typed; play, record, the vase taken by its bubble's hand and, as
// the recording runs on, the getaway car (the hero gets in); the plan saved and carried out: the
// burglary replays it up to the results screen, whose OK goes on in the street; Esc, the options'
// quit and yes go back to the editor, where the world is saved again.
std::string TheBurglaryPlannedAndCarriedOut()
{
    return "60 dialog 434 wait\n"
           "61 key F10 press                     # Start Planning Mode\n"
           "63 clickcontrol 434 1164             # Burglary Number:\n"
           "64 key BACK press\n"
           "65 char 1\n"
           "66 key RETURN press\n" +
           ClickAt(90, 193, 437, "play") + ClickAt(100, 216, 437, "record") +
           "110 point vase\n"
           "111 down left\n"
           "128 bubble middle\n"
           "130 up left\n"
           "200 snapshot taken.bmp\n"
           "310 point *hero_car                   # the recording runs on: the car at once\n"
           "311 down left\n"
           "328 bubble middle\n"
           "330 up left\n" +
           SaveThePlan(460) + ClickAt(630, kCarryOutAPlan[0], kCarryOutAPlan[1], "Carry out a plan") +
           ClickAt(670, kFirstSlot[0], kFirstSlot[1], "the plan") + "900 snapshot results.bmp\n" +
           ClickAt(905, 384, 437, "the results' OK") +
           "930 snapshot street.bmp\n"
           "931 key ESCAPE press                 # the options\n" +
           ClickAt(950, 320, 384, "quit") + ClickAt(968, 256, 194, "yes: back to the editor") +
           "990 snapshot back.bmp\n"
           "991 command 32825                    # Save World\n";
}

// The pixels of a rectangle of a picture in red and in white.
std::pair<int, int> RedAndWhite(const fs::path& picture, int x0, int y0, int x1, int y1)
{
    const std::vector<uint8_t> bmp = ReadBytes(picture);
    const int red = CountPixels(bmp, x0, y0, x1, y1, [](uint32_t c) {
        return (c >> 16) > 180 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 90;
    });
    const int white = CountPixels(bmp, x0, y0, x1, y1, [](uint32_t c) {
        return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
    });
    return {red, white};
}

// The temporary game an earlier game in this installation left in its data folder: a gang with
// $1200, which has nothing to do with the designer's trial.
void AnEarlierGamesTemporaryGame(const fs::path& dir)
{
    Cash = 1200;
    ASSERT_TRUE(SaveGame((dir / "data" / "~TempGame.tmp").string(), "TempGame"));
}

// The burglary the designer types into F10's dialog is the one planned: the burglary target sets up
// its loot, need and par time (its report names them), the bar's row records, the gang's car has
// room for the taken vase, the bar counts its $800 in red against the $2500 needed, and the saved
// plan is carried out: the hero takes the vase again and gets into the car, and the results screen
// shows the burglary's need, the $800 taken in red and the par time. Its OK loads back the world as
// the plan began (not what an earlier game left), and the gang goes on in the street with the $15
// the trial started with. Back in the editor its view is as it was, and the world saved again is
// the one saved before the trial, byte for byte (the save keeps the earlier file as "Varek.bak").
TEST(DesignerLevelRun, TheF10PlanOfADesignersItemIsCarriedOutToTheBurglarysResults)
{
    const fs::path dir = TempFolder("designer_level");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    WriteVase(dir);
    ASSERT_NO_FATAL_FAILURE(AnEarlierGamesTemporaryGame(dir));
    std::ofstream(dir / "script.txt") << TheVaseMadePlacedAndSaved() + TheBurglaryPlannedAndCarriedOut();
    const int rc = RunEditor(dir, 994);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("no object by that name"), std::string::npos) << log;
    const size_t report = log.find("**** BURGLARY #1 (\"The Corner Shop\")\n");
    ASSERT_NE(report, std::string::npos) << log;
    for (const char* line :
         {"total loot value: 5000.00\n", "total loot needed: 0.50\n", "par time: 120000.00\n"})
        EXPECT_NE(log.find(line, report), std::string::npos) << line << log;
    // The bar's loot under "$800", short of the need.
    EXPECT_GT(RedAndWhite(dir / "taken.bmp", 285, 426, 350, 446).first, 40) << "the vase's $800 in red";
    const size_t carried = log.find("Loading Plan...\nfinished.\n");
    ASSERT_NE(carried, std::string::npos) << log;
    ASSERT_NE(log.find("Screen opened: results", carried), std::string::npos) << log;
    // The results: "2500$" needed (white, wider than a "0$"), "800$" taken in red, par time "2:00".
    EXPECT_GT(RedAndWhite(dir / "results.bmp", 330, 300, 348, 311).second, 10) << "the need";
    EXPECT_GT(RedAndWhite(dir / "results.bmp", 336, 324, 366, 336).first, 40) << "the loot taken";
    EXPECT_GT(RedAndWhite(dir / "results.bmp", 296, 360, 320, 371).second, 15) << "the par time";
    const size_t results = log.find("Screen opened: results");
    EXPECT_EQ(log.find("The temporary game could not be"), std::string::npos) << log;
    EXPECT_NE(log.find("Loading Game...", results), std::string::npos) << log;
    // The street's bar shows "$15" in yellow, not the earlier game's wider "$1200".
    const std::vector<uint8_t> street = ReadBytes(dir / "street.bmp");
    auto yellow = [](uint32_t c) { return (c >> 16) > 180 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) < 100; };
    EXPECT_GT(CountPixels(street, 300, 428, 331, 442, yellow), 20) << "the cash";
    EXPECT_EQ(CountPixels(street, 331, 428, 360, 442, yellow), 0) << "no more than $15";
    // The editor's view right of the World Tree, above the tool windows that opened with it.
    const std::vector<uint8_t> editor = ReadBytes(dir / "editor.bmp");
    const std::vector<uint8_t> back = ReadBytes(dir / "back.bmp");
    int changed = 0;
    for (int y = 40; y < 300; y += 2)
        for (int x = 262; x < 640; x += 2) {
            int w = 0, h = 0;
            uint32_t was = 0, is = 0;
            ASSERT_TRUE(BmpPixel(editor, x, y, &w, &h, &was) && BmpPixel(back, x, y, &w, &h, &is));
            changed += was != is;
        }
    EXPECT_LT(changed, 100) << "the editor's view after the trial";
    EXPECT_NE(log.find("Saving '", results), std::string::npos) << log;
    EXPECT_EQ(ReadBytes(dir / "Varek.bak"), ReadBytes(dir / "Varek.wld")) << "the world the trial ran on";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A level made from New World in a folder outside the installation: saved there at once, a texture
// imported from that folder and given to the vase's mesh, the vase made loot and the level's
// burglary 1 (BurglaryTarget, then Inventory Object), placed and saved. F10 refuses a world without
// a hero and says how to add one; the installation's hero and the gang's car come in with Update
// Modellist..., a pavement too (placed and moved under the vase with Ctrl and the arrows; no path
// joins it to anything). F10 then refuses burglary 1 as its task came, the car on the hero, and
// says which positions to set; the view panned, the car's circle dragged beside the pavement in
// the task's position window. Half the loot needed (typed when the task was given), F10 refuses
// burglary 1 while its task names no loot and says how to name it; the vase picked for the task's
// first object (it lies in no house and counts on its own), F10 plans burglary 1 with the hero
// standing on the pavement: he takes the vase and gets into the car, and the plan saved is carried
// out to "Success!", $400 of $800 needed. Opened again from its folder, the level reads its
// texture there.
// Before, F10 planned the world without a hero ("The game starts without one"), the level's own
// texture was refused as leading outside the installation folder, the plan saved and carried out
// crashed the editor as it was loaded; then the lone pavement was no ground (the hero stood in it,
// not set up), the save named the other world's matches and Ede, and the plan was refused: "Someone
// in the plan is not part of your gang."; then the plan started with the car on the hero, who
// could not move, and the position window's quick drag stored nothing; then the vase, in no house,
// was skipped with a warning in the log: the burglary had $0 to be had and needed $0.
TEST(DesignerLevelRun, ALevelFromNewWorldInAFolderOfItsOwnGetsItsHeroAndReadsItsFiles)
{
    const fs::path dir = TempFolder("designer_walk");
    const fs::path level = TempFolder("designer_walk_level");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    WriteVase(level);
    ASSERT_TRUE(SavePicture(level / "holz.bmp", 16, 16,
                            [](int x, int y) { return (x / 4 + y / 4) % 2 ? 0xC08040u : 0x603010u; }));
    std::string script = "3 answer ok\n"
                         "3 command 32835  # New World\n"
                         "5 dialog 1537 wait\n"
                         "5 command 32793  # Save World As... in the level's own folder\n"
                         "6 clickcontrol 1537 1152\n"
                         "7 char {LEVEL}/Laden.wld\n"
                         "8 key RETURN press\n"
                         "11 dialog 1536 wait\n"
                         "11 command 32797  # Import Texture... from the level's folder\n"
                         "12 clickcontrol 1536 1152\n"
                         "13 char {LEVEL}/holz.bmp\n"
                         "14 key RETURN press\n"
                         "17 dialog 1536 wait\n"
                         "17 command 32777  # Import Model...: the vase\n"
                         "18 clickcontrol 1536 1152\n"
                         "19 char {LEVEL}/vase.obj\n"
                         "20 key RETURN press\n"
                         "23 command 32784\n"
                         "24 command 32809\n"
                         "24 tree 190 select Models\\vase\n"
                         "25 command 32996  # Edit AttackPoints...\n"
                         "26 control 400 1271\n"
                         "27 close 400\n"
                         "28 command 32778  # the texture given to the vase's mesh\n"
                         "29 tree 183 select vase\\vase\n"
                         "30 command 32885\n"
                         "31 command 32796\n"
                         "32 tree 193 select holz\n"
                         "34 tree 193 dblclick holz\n"
                         "35 command 32778\n"
                         "35 command 32885\n"
                         "35 command 32796\n"
                         "36 command 32807\n"
                         "38 tree 190 rclick Models\\vase\n"
                         "39 command 33009  # Make Object From Model\n"
                         "40 command 32977\n"
                         "43 clickcontrol 340 1107\n"
                         "46 clickcontrol 340 1107 Item - Beute\n"
                         "49 clickcontrol 340 1195\n"
                         "50 key BACK press\n"
                         "51 char 800\n"
                         "52 key RETURN press\n"
                         "54 clickcontrol 340 1367\n"
                         "56 clickcontrol 340 1110\n"
                         "59 tree 339 rclick\n"
                         "59 dialog 344 wait\n"
                         "59 command 32958  # Add Task...: BurglaryTarget\n"
                         "60 clickcontrol 344 1119\n"
                         "63 clickcontrol 344 1119 BurglaryTarget\n"
                         "64 wheel -4\n"
                         "65 clickcontrol 344 1119 BurglaryTarget\n"
                         "67 clickcontrol 344 1\n"
                         "70 tree 339 rclick\n"
                         "70 dialog 344 wait\n"
                         "70 command 32958  # Add Task...: Inventory Object\n"
                         "71 clickcontrol 344 1119\n"
                         "74 clickcontrol 344 1119 Inventory Object\n"
                         "75 wheel -1\n"
                         "76 clickcontrol 344 1119 Inventory Object\n"
                         "78 clickcontrol 344 1\n"
                         "82 tree 339 select BurglaryTarget\\Burglary Number (1..) = 0  # burglary 1\n"
                         "83 dialog 361 wait\n"
                         "83 tree 339 dblclick BurglaryTarget\\Burglary Number (1..) = 0\n"
                         "84 clickcontrol 361 1164\n"
                         "85 key BACK press\n"
                         "86 char 1\n"
                         "87 key RETURN press\n"
                         "90 tree 339 select BurglaryTarget\\Loot Needed (0..100%) = 0  # half the loot\n"
                         "91 dialog 361 wait\n"
                         "91 tree 339 dblclick BurglaryTarget\\Loot Needed (0..100%) = 0\n"
                         "92 clickcontrol 361 1164\n"
                         "93 key BACK press\n"
                         "94 char 50\n"
                         "95 key RETURN press\n"
                         "99 close 340\n"
                         "99 command 32784\n"
                         "100 move 380 260\n"
                         "101 move 400 270\n"
                         "102 click left 400 270  # the vase placed\n"
                         "104 command 32825  # Save World\n"
                         "106 click left 600 450\n"
                         "107 dialog 434 wait\n"
                         "108 key F10 press  # no hero yet\n"
                         "110 clickcontrol 434 1164\n"
                         "111 key BACK press\n"
                         "112 char 1\n"
                         "113 key RETURN press\n"
                         "120 dialog 330 wait\n"
                         "120 dialog 1536 wait\n"
                         "120 command 32916  # Update Modellist...: the installation's hero and car\n"
                         "121 clickcontrol 1536 1152\n"
                         "122 char {INST}/Varek.wld\n"
                         "123 key RETURN press\n"
                         "127 clickcontrol 330 1079 \\Objects\\Characters\\Hero\n"
                         "129 clickcontrol 330 1079 \\Objects\\Burglary\\*hero_car\n"
                         "131 clickcontrol 330 1078\n"
                         "134 key RETURN press\n"
                         "136 dialog 330 wait\n"
                         "136 dialog 1536 wait\n"
                         "136 command 32916  # Update Modellist...: a pavement\n"
                         "137 clickcontrol 1536 1152\n"
                         "138 char {INST}/Varek.wld\n"
                         "139 key RETURN press\n"
                         "143 clickcontrol 330 1079 \\Models\\Street\\Gehweg_West\n"
                         "144 wheel -10\n"
                         "145 clickcontrol 330 1079 \\Models\\Street\\Gehweg_West\n"
                         "147 clickcontrol 330 1078\n"
                         "150 key RETURN press\n"
                         "153 command 32784\n"
                         "154 tree 190 select Models\\Street\\Gehweg_West\n"
                         "155 command 32784\n"
                         "156 move 310 280\n"
                         "157 move 330 290\n"
                         "158 click left 330 290  # the pavement placed\n"
                         "159 key CONTROL down  # moved aside, under where the vase stands\n"
                         "160 key UP press\n"
                         "161 key UP press\n"
                         "162 key UP press\n"
                         "163 key UP press\n"
                         "164 key UP press\n"
                         "165 key CONTROL up\n"
                         "167 command 32784\n"
                         "168 tree 190 select Objects\\Characters\\Hero\n"
                         "169 command 32784\n"
                         "170 move 280 220\n"
                         "171 move 300 230\n"
                         "172 click left 300 230  # the hero placed\n"
                         "174 command 32784\n"
                         "175 tree 190 select Objects\\Burglary\\*hero_car\n"
                         "176 command 32784\n"
                         "177 move 480 320\n"
                         "178 move 500 330\n"
                         "179 click left 500 330  # the car placed\n"
                         "181 command 32825  # Save World\n"
                         "183 click left 600 450\n"
                         "184 dialog 434 wait\n"
                         "185 key F10 press  # refused: the car would stand on the hero\n"
                         "187 clickcontrol 434 1164\n"
                         "188 key BACK press\n"
                         "189 char 1\n"
                         "190 key RETURN press\n"
                         "192 key MENU down  # the view panned: the pavement left of the windows\n"
                         "193 down middle 330 240\n"
                         "194 move 300 240\n"
                         "195 move 260 240\n"
                         "196 move 220 240\n"
                         "197 move 180 240\n"
                         "198 move 80 240\n"
                         "199 up middle\n"
                         "200 key MENU up\n"
                         "204 command 32784  # the vase's task list\n"
                         "205 tree 190 select Objects\\vase\n"
                         "206 command 32977\n"
                         "208 clickcontrol 340 1110\n"
                         "210 tree 339 select BurglaryTarget\\Car = 0.00/0.00/0.00\n"
                         "211 tree 339 dblclick BurglaryTarget\\Car = 0.00/0.00/0.00\n"
                         "213 down left 60 225  # the circle dragged quickly beside the pavement\n"
                         "215 move 150 170\n"
                         "217 move 215 175\n"
                         "219 up left\n"
                         "222 clickcontrol 368 1  # OK\n"
                         "225 close 340\n"
                         "226 tree 190 select Objects\n"
                         "227 command 32825  # Save World\n"
                         "229 click left 600 450\n"
                         "231 dialog 434 wait\n"
                         "232 key F10 press  # refused: the task names no loot\n"
                         "234 clickcontrol 434 1164\n"
                         "235 key BACK press\n"
                         "236 char 1\n"
                         "237 key RETURN press\n"
                         "240 command 32837  # View World-Tree\n"
                         "241 tree 190 select Objects\\vase  # the vase named in its task\n"
                         "242 command 32977\n"
                         "244 clickcontrol 340 1110\n"
                         "246 tree 339 select BurglaryTarget\\Object = undefined\n"
                         "247 dialog 360 wait\n"
                         "247 key RETURN press  # the line edited\n"
                         "249 tree 198 select World\\vase\n"
                         "251 clickcontrol 360 1163  # Pick Object\n"
                         "253 clickcontrol 360 1  # OK\n"
                         "256 close 340\n"
                         "258 command 32825  # Save World\n"
                         "260 click left 600 450\n"
                         "262 dialog 434 wait\n"
                         "263 key F10 press  # planned\n"
                         "265 clickcontrol 434 1164\n"
                         "266 key BACK press\n"
                         "267 char 1\n"
                         "268 key RETURN press\n";
    for (const auto& [token, path] : {std::pair<std::string, fs::path>{"{INST}", dir}, {"{LEVEL}", level}})
        for (size_t at = script.find(token); at != std::string::npos; at = script.find(token))
            script.replace(at, token.size(), path.string());
    // The hero stands on the new world's own pavement; the plan saved at once and carried out: its
    // file names the definitions the world has now, and the hero placed from the Model List is the
    // gang's.
    script += "276 where Hero\n" + ClickAt(280, 193, 437, "play") + ClickAt(290, 216, 437, "record") +
              "300 move 427 312  # the vase\n"
              "301 down left\n"
              "318 bubble middle\n"
              "320 up left\n" +
              ClickAt(384, 216, 437, "record again: the hero stood") +
              "395 move 360 70  # the getaway car\n"
              "396 down left\n"
              "413 bubble middle\n"
              "415 up left\n" +
              SaveThePlan(510) + ClickAt(680, kCarryOutAPlan[0], kCarryOutAPlan[1], "Carry out a plan") +
              ClickAt(720, kFirstSlot[0], kFirstSlot[1], "the plan") + "840 snapshot results.bmp\n";
    std::ofstream(dir / "script.txt") << script;
    int rc = RunEditor(dir, 842);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("Saving '" + (level / "Laden.wld").string() + "'"), std::string::npos) << log;
    const size_t noHero = log.find("MessageBox [Varek] The world has no hero: no character in it has the "
                                   "\"Hero\" task. Planning was not started.");
    ASSERT_NE(noHero, std::string::npos) << log;
    EXPECT_NE(log.find("To add one in the editor: make an object a character", noHero), std::string::npos)
        << log;
    // With the hero, F10 refuses the burglary as its task came: the car and the hero both at the
    // origin, the car on the hero, who could not move (the plan started, the hero did not walk).
    const size_t underCar =
        log.find("MessageBox [Varek] Burglary 1 would start with the getaway car standing on the hero: the "
                 "BurglaryTarget task of \"vase\" puts the car (\"Car\") at 0.00/0.00/0.00 and the hero "
                 "(\"Hero\") at 0.00/0.00/0.00, under it. Planning was not started.",
                 noHero);
    ASSERT_NE(underCar, std::string::npos) << log;
    EXPECT_EQ(log.find("**** BURGLARY #1 ", noHero), log.find("**** BURGLARY #1 ", underCar)) << log;
    // The circle dragged quickly (a press, two moves, the release) put the car where it was let
    // go, on the ground beside the pavement (before, such a drag stored nothing; a longer one took
    // the point off the ground in the view's plane, 0.33/0.49/0.49, where the hero could not get
    // into the car).
    EXPECT_NE(WorldLogic(level, "Laden.wld").find("Car = 0.50/0.00/0.50\n"), std::string::npos);
    // Half the loot needed, the task naming none: F10 refuses a burglary won without taking
    // anything (it planned one whose loot to be had and need were $0).
    const size_t noLoot =
        log.find("MessageBox [Varek] Burglary 1 needs 50% of its loot, but it has no loot to be had: its "
                 "BurglaryTarget task of \"vase\" names no object. Planning was not started.",
                 underCar);
    ASSERT_NE(noLoot, std::string::npos) << log;
    EXPECT_NE(log.find("Name the loot: in the Task List of \"vase\"", noLoot), std::string::npos) << log;
    // Planned once, with the hero and the vase named: the vase lies in no house (the level has
    // none) and counts on its own: $800 to be had, half of it needed (it was skipped with a
    // warning in the log, and the burglary had $0).
    const size_t planned = log.find("**** BURGLARY #1 ", underCar);
    ASSERT_NE(planned, std::string::npos) << log;
    EXPECT_GT(planned, noLoot) << log;
    for (const char* line : {"total loot value: 800.00\n", "total loot needed: 0.50\n", "loot #1: vase ("})
        EXPECT_NE(log.find(line, planned), std::string::npos) << line << log;
    EXPECT_NE(ReadText(level / "Laden.wld").find("TEXTholz.bmp"), std::string::npos);
    // The objects of the world read for Update Modellist... went with it: its own tasks' references
    // to them are no drop of this world's save (the bar's matches named Ede).
    EXPECT_EQ(log.find("referred to the deleted object"), std::string::npos) << log;
    // The pavement carries the hero: he stands on its top (he stood at the height he was placed,
    // in the pavement, and the game could not set him up).
    EXPECT_EQ(log.find("WARNING: Character could not be initialized correctly."), std::string::npos) << log;
    EXPECT_NE(log.find("Where Hero at 0 ms: 0.000000 0.030000 0.000000\n", planned), std::string::npos)
        << log;
    // The plan's load went through the numbered definitions, once those of the world read for
    // Update Modellist... were gone (it ended in a crash), and the hero placed from the Model List
    // is the gang's: he kept his own tasks under the plan, and the burglary is carried out (the
    // box said "Someone in the plan is not part of your gang.").
    const size_t loaded = log.find("Loading Plan...\nfinished.\n", planned);
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_EQ(log.find("not part of your gang"), std::string::npos) << log;
    EXPECT_NE(log.find("Screen opened: recording overlay", loaded), std::string::npos) << log;
    // The hero took the vase and got into the car: the results say "Success!" in green.
    EXPECT_NE(log.find("Screen opened: results", loaded), std::string::npos) << log;
    auto green = [](uint32_t c) { return (c >> 16) < 100 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) < 100; };
    EXPECT_GT(CountPixels(ReadBytes(dir / "results.bmp"), 140, 414, 222, 428, green), 100) << "Success!";
    // "400$" needed and "800$" to be had, white and wider than the "0$" each said before.
    EXPECT_GT(RedAndWhite(dir / "results.bmp", 336, 300, 350, 311).second, 10) << "the need";
    EXPECT_GT(RedAndWhite(dir / "results.bmp", 336, 312, 350, 323).second, 10) << "the loot to be had";

    // The installation's town brought in by Import World, Import Updated World and Update
    // Modellist, a texture of the level's folder imported after each, the level saved there: the
    // level's folder stays its own (each read left the installation's folder as the level's, and
    // the textures were refused as leading outside the installation folder).
    std::string again;
    const auto typed = [&again](int frame, const char* command, const fs::path& file) {
        again += std::to_string(frame) + " dialog 1536 wait\n" + std::to_string(frame) + " command " +
                 command + "\n" + std::to_string(frame + 1) + " clickcontrol 1536 1152\n" +
                 std::to_string(frame + 2) + " char " + file.string() + "\n" + std::to_string(frame + 3) +
                 " key RETURN press\n";
    };
    for (const char* stone : {"stein1.bmp", "stein2.bmp", "stein3.bmp"})
        ASSERT_TRUE(
            SavePicture(level / stone, 8, 8, [](int x, int) { return x % 2 ? 0x808080u : 0x404040u; }));
    typed(3, "32939  # Import World...", dir / "Varek.wld");
    typed(9, "32797  # Import Texture...", level / "stein1.bmp");
    typed(15, "32987  # Import Updated World...", dir / "Varek.wld");
    typed(21, "32797", level / "stein2.bmp");
    again += "27 dialog 330 wait\n";
    typed(27, "32916  # Update Modellist...", dir / "Varek.wld");
    again += "34 key RETURN press\n";
    typed(37, "32797", level / "stein3.bmp");
    again += "43 command 32825                    # Save World\n"
             "45 command 32771                    # Exit\n";
    std::ofstream(dir / "script.txt") << again;
    rc = RunEditor(dir, 48, (level / "Laden.wld").string());
    log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log;
    EXPECT_NE(log.find("' for 'holz.bmp'\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Texture 'holz.bmp' refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("leads outside the installation folder"), std::string::npos) << log;
    // The town's models keep their installation textures in a level kept elsewhere.
    EXPECT_EQ(log.find("Couldn't load"), std::string::npos) << log;
    EXPECT_EQ(log.find("Some textures could not be loaded"), std::string::npos) << log;
    for (const char* stone : {"stein1.bmp", "stein2.bmp", "stein3.bmp"})
        EXPECT_NE(log.find("' for '" + (level / stone).string() + "'\n"), std::string::npos) << stone << log;
    EXPECT_NE(log.find("Saving '" + (level / "Laden.wld").string() + "'"), std::string::npos) << log;
    if (!::testing::Test::HasFailure()) {
        fs::remove_all(dir);
        fs::remove_all(level);
    }
}

} // namespace
