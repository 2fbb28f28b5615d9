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
    "1140 wheel -3\n"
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
    "1480 where Hero\n"
    "1480 snapshot ground_floor.bmp\n"
    "1552 snapshot fading_in.bmp\n"
    "1560 where Hero\n"
    "1572 snapshot stairs.bmp\n";

// From the top of the stairs onto the upper floor, by the chair: the hero in his room.
const std::string kOntoTheUpperFloor = ClickAt(1574, 216, 437, "record again") +
                                       "1580 click left 400 150   # the upper floor by the chair\n"
                                       "1700 where Hero\n"
                                       "1700 snapshot upstairs.bmp\n";

// Back down the stairs, out through the open front door and onto the pavement in front of the
// house, beyond the door's reach; the view then turned to look south-west, at the house's front
// and its door.
const std::string kOutOfTheHouse = ClickAt(1702, 216, 437, "record again") +
                                   "1708 click left 540 405   # the pavement\n"
                                   "2040 where Hero\n"
                                   "2040 snapshot outside.bmp\n"
                                   "2042 down right 320 240\n"
                                   "2044 move 300 240\n"
                                   "2048 up right 300 240\n"
                                   "2060 snapshot shut_door.bmp\n";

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
    // upper floor and roof left out; on the stairs the upper floor's room, its grey floor and its
    // furniture, with the roof over it left out.
    const SRegion below = Mean(ReadBytes(dir / "ground_floor.bmp"), 250, 40, 450, 200);
    EXPECT_GT(below.b, below.r + 20) << "the tiled floor of the room";
    const auto roofRed = [](uint32_t c) {
        return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) < 110 && (c & 0xFF) < 90;
    };
    const std::vector<uint8_t> stairs = ReadBytes(dir / "stairs.bmp");
    const SRegion above = Mean(stairs, 250, 40, 450, 200);
    EXPECT_LT(std::abs(above.r - above.b), 15) << "the grey floor of the upper room";
    EXPECT_LT(CountPixels(stairs, 150, 0, 500, 200, roofRed), 50) << "no roof over the upper floor";
    // The upper floor comes back as the hero climbs above the ground floor's ceiling, and it fades
    // in: a quarter of a second later it is there only in part, the room below still shows.
    const SRegion fading = Mean(ReadBytes(dir / "fading_in.bmp"), 250, 40, 450, 200);
    EXPECT_GT(fading.r - fading.b, below.r - below.b + 8) << "the upper floor has begun to come in";
    EXPECT_LT(fading.r - fading.b, above.r - above.b - 8) << "the upper floor is not there at once";

    // On the upper floor, by its chair, the hero is seen in his room: his blue clothes where he
    // stands, and no roof anywhere over the house.
    ASSERT_TRUE(HeroAt(log, 2, &x, &y, &z)) << log;
    EXPECT_GT(y, 0.7f) << "on the upper floor";
    const std::vector<uint8_t> upstairs = ReadBytes(dir / "upstairs.bmp");
    EXPECT_GT(
        CountPixels(upstairs, 300, 235, 340, 275,
                    [](uint32_t c) { return (c & 0xFF) > 150 && (c & 0xFF) > ((c >> 16) & 0xFF) + 60; }),
        40)
        << "the hero in his room";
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
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "houses";
    fs::create_directories(kept, ec);
    for (const char* shot :
         {"ground_floor.bmp", "stairs.bmp", "upstairs.bmp", "outside.bmp", "shut_door.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
}

} // namespace
