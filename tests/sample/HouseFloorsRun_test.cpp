// The houses are drawn cut open at the floor the hero stands on: planning the burglary, the hero
// picks the target's front door, goes in and walks up its stairs. On the ground floor the upper
// floor is left out and the view looks into the room; once he is on the stairs the upper floor is
// his, and it is drawn (its walls and its room, the roof above it left out), fading in within a
// second; up there he is seen in his room. Back out on the pavement the house is whole again, and
// the door he opened has shut behind him.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace sampletest;

class HouseFloorsRun : public GameInstallation
{
};

// Where the `n`th "where" line of the log (0 for the first) puts the hero, or false.
bool HeroAt(const std::string& log, int n, float* x, float* y, float* z)
{
    size_t at = log.find("Where Hero at ");
    for (; at != std::string::npos && n > 0; --n)
        at = log.find("Where Hero at ", at + 1);
    return at != std::string::npos &&
           std::sscanf(log.c_str() + log.find(": ", at) + 2, "%f %f %f", x, y, z) == 3;
}

// The hero's blue clothes, lit or in the room's shade (the order answered at the door keeps the
// clock standing a little longer, and the room's light on him comes out a shade darker).
bool HeroBlue(uint32_t c)
{
    const int blue = int(c & 0xFF);
    return blue > 120 && blue > int((c >> 16) & 0xFF) + 60 && blue > int((c >> 8) & 0xFF) + 45;
}

// The rectangle of the hero's name as the first `labels` line of the log from `from` on places it.
bool HeroLabel(const std::string& log, size_t from, int* l, int* t, int* r, int* bottom)
{
    const size_t label = log.find("\nLabel Hero at ", from);
    return label != std::string::npos &&
           std::sscanf(log.c_str() + label + 15, "%d %d %d %d", l, t, r, bottom) == 4;
}

// The pixels of the hero's blue trousers, lit or in shade, in the picture under his name, as the
// first `labels` line of the log from `from` on places it; -1 without one.
int HeroBlueUnderHisName(const std::string& log, size_t from, const std::vector<uint8_t>& bmp)
{
    int l = 0, t = 0, r = 0, bottom = 0;
    if (!HeroLabel(log, from, &l, &t, &r, &bottom))
        return -1;
    return CountPixels(bmp, l - 10, bottom + 1, r + 10, bottom + 80, [](uint32_t c) {
        const int red = int(c >> 16) & 0xFF, green = int(c >> 8) & 0xFF, blue = int(c & 0xFF);
        return blue > 120 && blue > red + 45 && blue > green + 45;
    });
}

// The wooden stairs run along the south wall of the target's ground floor, their top at 0.74.
const std::string kInAndUpTheStairs =
    "1060 wheel 3\n"
    "1090 move 216 437         # record again\n"
    "1092 down left\n"
    "1094 up left\n"
    "1100 move 240 200         # the front door's leaf\n"
    "1101 down left\n"
    "1118 bubble middle\n"
    "1120 up left\n"
    "1140 wheel -3\n" +
    ClickAt(1160, 216, 437, "record again: the door stands open, the hand's order done") +
    "1173 move 150 215\n"
    "1175 click left 150 215   # in through the open door, onto the floor by it\n"
    "1282 wheel -4\n"
    "1284 down right 480 240   # the view tipped to look down into the room\n"
    "1285 move 440 240\n"
    "1286 move 400 240\n"
    "1287 move 360 240\n"
    "1288 move 320 240\n"
    "1289 move 280 240\n"
    "1290 move 240 240\n"
    "1291 move 200 240\n"
    "1292 move 160 240\n"
    "1294 up right 160 240\n" +
    ClickAt(1296, 216, 437, "record again") + "1302 click left 100 370   # towards the stairs\n" +
    ClickAt(1362, 216, 437, "record again") + "1368 click left 340 370\n1421 wheel -8\n" +
    ClickAt(1444, 216, 437, "record again") +
    "1450 click left 240 364   # high up the stairs\n"
    "1452 move 620 60          # the pointer off him: he is not lit\n"
    "1480 where Hero\n"
    "1480 snapshot ground_floor.bmp\n"
    "1512 snapshot zoomed_out.bmp  # the eye beyond the neighbour's roof, the way the wheel sent it\n"
    "1512 labels\n"
    "1552 snapshot fading_in.bmp\n"
    "1560 where Hero\n"
    "1572 snapshot stairs.bmp\n"
    "1572 labels\n";

// From the top of the stairs onto the upper floor, on its boards beyond him as the view behind him
// shows them: the hero in his room.
const std::string kOntoTheUpperFloor = ClickAt(1574, 216, 437, "record again") +
                                       "1580 click left 400 150   # the upper floor\n"
                                       "1700 where Hero\n"
                                       "1700 snapshot upstairs.bmp\n";

// Back down the stairs, out through the open front door and onto the pavement in front of the
// house, beyond the door's reach; the view then turned to look south-west, at the house's front
// and its door.
const std::string kOutOfTheHouse = ClickAt(1702, 216, 437, "record again") +
                                   "1708 click left 600 380   # the pavement\n"
                                   "2040 where Hero\n"
                                   "2040 snapshot outside.bmp\n"
                                   "2042 down right 320 240\n"
                                   "2044 move 300 240\n"
                                   "2048 up right 300 240\n"
                                   "2060 snapshot shut_door.bmp\n";

// The target's front door opened while the plan is recorded, the view zoomed out so that the
// room's table shows beyond the door, and a click on the floor under the table's middle (between
// its legs, at about -1.95, 1.59; the table stands on -2.1 to -1.8 and 1.5 to 1.7): no walk reaches
// that floor, and the hero walks in to the table's edge on his side, the nearest he can get. The
// way's end was looked for only close round the clicked place, all under the table: the walk
// never started, and he stood at the door with nothing to show for the click.
// The door he stands at, opened with the bubble's hand right after its lock was picked, opens
// without a word from him, and the recording waits for the next order once it stands open. Before,
// the hand came while the door was still swinging open for his walk, and he said "I'd better leave
// the door alone." as it opened.
TEST_F(HouseFloorsRun, AClickUnderTheTableWalksTheHeroAsNearAsTheWayGoes)
{
    const std::string inAtTheDoor = kInAndUpTheStairs.substr(0, kInAndUpTheStairs.find("1140 wheel"));
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << kPickTheFrontDoor << inAtTheDoor
                                      << "1140 wheel -6\n"
                                         "1149 snapshot table.bmp\n"
                                         "1150 says Hero\n"
                                         "1160 where Hero\n"
                                      << ClickAt(1162, 216, 437, "record again: the hand's order done")
                                      << "1172 probe 40 260\n"
                                         "1173 move 40 260          # under the table, between its legs\n"
                                         "1175 click left 40 260\n"
                                         "1300 where Hero\n";
    ASSERT_EQ(RunScriptedGame(dir, 1302), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t hand = log.find("Bubble middle at ", log.find("CRACK-ENDTIME: "));
    ASSERT_NE(hand, std::string::npos) << log;
    EXPECT_NE(log.find("Says Hero: nothing", hand), std::string::npos) << log.substr(hand);
    // The table's brown top above the pixel, the floor under it at the pixel.
    const std::vector<uint8_t> table = ReadBytes(dir / "table.bmp");
    const SRegion top = Mean(table, 30, 205, 50, 225);
    EXPECT_GT(top.r, top.b + 50) << "the table's top: " << top.r << " " << top.g << " " << top.b;
    const size_t probe = log.find("Probe 40 260: ground ");
    ASSERT_NE(probe, std::string::npos) << log;
    float px = 0, py = 0, pz = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + probe + 21, "%f %f %f", &px, &py, &pz), 3) << log;
    EXPECT_TRUE(px > -2.05f && px < -1.85f && pz > 1.52f && pz < 1.68f)
        << "under the table: " << px << " " << pz;

    float x0 = 0, y0 = 0, z0 = 0, x = 0, y = 0, z = 0;
    ASSERT_TRUE(HeroAt(log, 0, &x0, &y0, &z0)) << log;
    ASSERT_TRUE(HeroAt(log, 1, &x, &y, &z)) << log;
    EXPECT_GT(x0, -1.2f) << "at the door, outside";
    EXPECT_LT(x, -1.3f) << "in the room\n" << log;
    EXPECT_LT(std::hypot(x - px, z - pz), 0.35f) << "by the table: " << x << " " << z;
}

TEST_F(HouseFloorsRun, OnTheStairsTheUpperFloorIsDrawnOnTheGroundFloorItIsCutAway)
{
    std::ofstream(dir / "script.txt")
        << kPlanAtThePhone << kPickTheFrontDoor << kInAndUpTheStairs << kOntoTheUpperFloor << kOutOfTheHouse;
    ASSERT_EQ(RunScriptedGame(dir, 2062), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    float x = 0, y = 0, z = 0;
    // By the foot of the stairs on the ground floor, then high up them.
    ASSERT_TRUE(HeroAt(log, 0, &x, &y, &z)) << log;
    EXPECT_LT(y, 0.03f);
    ASSERT_TRUE(HeroAt(log, 1, &x, &y, &z)) << log;
    EXPECT_GT(y, 0.37f) << "the upper half of the stairs";

    // Above the hero: on the ground floor the room's blue and white tiles, seen from above with the
    // upper floor and roof left out. On the stairs the upper floor's wall stands between the view
    // from above and him (its wall showed, his name over it): the eye comes in behind him, and he
    // is seen, the upper floor's wooden boards beyond him, the tiles below through the stairwell,
    // the roof over it left out.
    const SRegion below = Mean(ReadBytes(dir / "ground_floor.bmp"), 250, 40, 450, 200);
    EXPECT_GT(below.b, below.r + 20) << "the tiled floor of the room";
    // The roof's red, not the brown of the wood.
    const auto roofRed = [](uint32_t c) {
        return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 85 && (c & 0xFF) < 90;
    };
    const std::vector<uint8_t> stairs = ReadBytes(dir / "stairs.bmp");
    const size_t onTheStairs = log.find("\nLabel Hero at ", log.find("\nLabel Hero at ") + 1);
    EXPECT_GT(HeroBlueUnderHisName(log, onTheStairs, stairs), 400) << "the hero on the stairs\n" << log;
    const SRegion above = Mean(stairs, 560, 90, 640, 140);
    EXPECT_GT(above.r, above.b + 50) << "the boards of the upper room";
    EXPECT_LT(CountPixels(stairs, 150, 0, 500, 200, roofRed), 50) << "no roof over the upper floor";
    // The upper floor comes back as the hero climbs above the ground floor's ceiling, and it fades
    // in: a quarter of a second later it is there only in part, the room below still shows.
    const SRegion fading = Mean(ReadBytes(dir / "fading_in.bmp"), 560, 90, 640, 140);
    EXPECT_GT(fading.r - fading.b, below.r - below.b + 20) << "the upper floor has begun to come in";
    EXPECT_LT(fading.r - fading.b, above.r - above.b - 8) << "the upper floor is not there at once";

    // On the upper floor, by its chair, the hero is seen in his room: his blue clothes where he
    // stands, and no roof anywhere over the house.
    ASSERT_TRUE(HeroAt(log, 2, &x, &y, &z)) << log;
    EXPECT_GT(y, 0.7f) << "on the upper floor";
    const std::vector<uint8_t> upstairs = ReadBytes(dir / "upstairs.bmp");
    EXPECT_GT(CountPixels(upstairs, 300, 235, 340, 275, HeroBlue), 40) << "the hero in his room";
    EXPECT_LT(CountPixels(upstairs, 0, 0, 640, 400, roofRed), 50) << "the roof left out";

    // Out on the pavement, beyond the reach of the door he opened (it stands at z 1.4), the hero is
    // in no house: the target stands whole, its roof over it (above him, to the left), as every
    // house he is not in. It stayed cut open at his floor while its door stood open: the door he had
    // opened kept it his house.
    ASSERT_TRUE(HeroAt(log, 3, &x, &y, &z)) << log;
    EXPECT_LT(x, -0.6f);
    EXPECT_GT(x, -0.95f) << "on the pavement";
    EXPECT_LT(z, 0.8f) << "clear of the door";
    const SRegion house = Mean(ReadBytes(dir / "outside.bmp"), 10, 10, 200, 80);
    EXPECT_GT(house.r, house.b + 40) << "the roof over the house the hero left";
    // Its door swung shut once he had walked on from it (a door stays open only while its opener
    // stands within reach): its brown leaves fill the doorway.
    const SRegion doorway = Mean(ReadBytes(dir / "shut_door.bmp"), 500, 210, 545, 300);
    EXPECT_GT(doorway.r, doorway.b + 15) << "the door shut behind the hero"; // open: the blue tiles
    // Zoomed out by the wheel after the view was turned, the eye stands farther from him than the
    // offset the turn left: a neighbouring roof beyond the offset's end, between the eye and him,
    // filled the lower view, his name over it. The eye comes in front of that roof: his black hat
    // over his name, no roof under it.
    int l = 0, t = 0, r = 0, bottom = 0;
    ASSERT_TRUE(HeroLabel(log, 0, &l, &t, &r, &bottom)) << log;
    const std::vector<uint8_t> zoomed = ReadBytes(dir / "zoomed_out.bmp");
    const auto black = [](uint32_t c) {
        return ((c >> 16) & 0xFF) < 45 && ((c >> 8) & 0xFF) < 45 && (c & 0xFF) < 45;
    };
    EXPECT_GT(CountPixels(zoomed, l, t - 30, r, t, black), 100) << "his hat over his name\n" << log;
    EXPECT_LT(CountPixels(zoomed, l - 10, bottom + 1, r + 10, bottom + 80, roofRed), 50)
        << "a roof under his name";
    EXPECT_LT(CountPixels(zoomed, 0, 0, 640, 400, roofRed), 500) << "a roof over the view";
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "houses";
    fs::create_directories(kept, ec);
    for (const char* shot :
         {"zoomed_out.bmp", "ground_floor.bmp", "stairs.bmp", "upstairs.bmp", "outside.bmp", "shut_door.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
}

// Haus_B's front door opened from its garden path (reached by the small map), a click on the
// floor inside, then one on the stairs by the house's south wall: the hero climbs them to above
// the ground floor's ceiling, where the floor above is his and is drawn. The view is then turned
// low, as a player turns it, to look at him from beside the house: that floor's wall stands
// between the eye and him, and the view showed the wall, his name over it. The eye comes in front
// of what is drawn of the floor he climbs to, and the stairwell is open above him: his clothes
// show under his name.
TEST_F(HouseFloorsRun, OnHausBsStairsTheHeroIsSeenFromLowBesideTheHouse)
{
    std::ofstream(dir / "script.txt")
        << kToHausBsGardenPath
        << "199 move 400 300\n"
           "200 wheel -8             # over the street: the map keeps its wheel\n"
        << ClickAt(202, 32, 434, "the bar's map button: the map closes") << kOpenHausBsDoorAndLookIn
        << ClickAt(304, 100, 250, "the floor inside, by the table") << ClickAt(354, 110, 330, "up the stairs")
        << "436 where Hero\n"
           "438 down right 320 380   # the view turned low\n"
           "439 move 320 350\n"
           "440 move 320 320\n"
           "441 move 320 290\n"
           "442 move 320 260\n"
           "443 move 320 230\n"
           "444 move 320 200\n"
           "446 up right 320 200\n"
           "448 move 600 100         # the pointer off him: he is not lit\n"
           "470 snapshot stairs_low.bmp\n"
           "470 labels\n";
    ASSERT_EQ(RunScriptedGame(dir, 472), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"not in the view", "the pointer's pixel picks", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(HeroAt(log, 0, &x, &y, &z)) << log;
    EXPECT_GT(x, 1.3f) << "in Haus_B";
    EXPECT_GT(y, 0.38f) << "high up the stairs, where the floor above is his";
    EXPECT_LT(y, 0.7f) << "still on the stairs";
    const std::vector<uint8_t> low = ReadBytes(dir / "stairs_low.bmp");
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "houses";
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "stairs_low.bmp", kept / "stairs_low.bmp", fs::copy_options::overwrite_existing, ec);
    // Under his name his blue trousers; the wall's plaster has no such blue.
    EXPECT_GT(HeroBlueUnderHisName(log, 0, low), 400) << "the hero on the stairs\n" << log;
}

} // namespace
