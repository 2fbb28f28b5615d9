// The game program started on the sample installation, headless, with fixed
// steps and a snapshot of every frame: it draws the street block from the game camera and leaves by
// itself; its log names no missing resource or texture.
#include "tests/sample/OddValues.h"
#include "tests/sample/SampleAutosave.h"
#include "tests/sample/SampleTestUtil.h"

#include "tests/app/FirstStartLog.h"

#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/TaskCounts.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <tuple>
#include <utility>

namespace {

using namespace sampletest;

class SampleRun : public GameInstallation
{
protected:
    int Start(int frames, const std::string& env = "VAREK_SNAPSHOTS=all", const std::string& switches = "")
    {
        // The program's own leak check belongs to its own tests.
        return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                          " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=" + std::to_string(frames) +
                          " VAREK_FIXED_STEP=1 " + env + " ./Varek -window -logging " + switches +
                          " > output.txt 2>&1");
    }
};

// The pixels of the hero's blue clothes in the picture's part from x0, y0 to x1, y1.
int HeroPixelsWithin(const std::vector<uint8_t>& shot, int x0, int y0, int x1, int y1)
{
    int w = 0, h = 0, count = 0;
    uint32_t rgb = 0;
    if (!BmpPixel(shot, 0, 0, &w, &h, &rgb))
        return 0;
    for (int y = y0; y < std::min(h, y1); ++y)
        for (int x = x0; x < std::min(w, x1); ++x)
            if (BmpPixel(shot, x, y, &w, &h, &rgb)) {
                const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
                count += b > r + 30 && b > g + 30;
            }
    return count;
}

// The pixels of the hero's blue clothes.
int HeroPixels(const std::vector<uint8_t>& shot)
{
    return HeroPixelsWithin(shot, 0, 0, 1 << 30, 1 << 30);
}

TEST_F(SampleRun, DrawsTheStreetBlockFromTheGameCameraAndLoadsEverything)
{
    // The game frames after the intro movie fade in from white for 400 ms (ten
    // frames of 40 ms); the last frame is past the fade.
    constexpr int kFrames = 14;
    ASSERT_EQ(Start(kFrames), 0) << ReadText(dir / "output.txt");
    char name[32];
    std::snprintf(name, sizeof name, "snapshot%05d.bmp", kFrames - 1);
    const std::vector<uint8_t> shot = ReadBytes(dir / name);
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(shot, 0, 0, &w, &h, &rgb)) << name;
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);

    // The camera stands behind the hero on the pavement and looks down the street: the hero in
    // the middle, the textured road on the right, the grass verge and a lit house on the left.
    // The HUD bar covers the bottom from y 390: the regions stay above it.
    const SRegion hero = Mean(shot, 290, 250, 340, 320);
    EXPECT_GT(hero.b, hero.r + 30) << "the hero's blue clothes";
    EXPECT_GT(hero.b, hero.g + 30);
    EXPECT_GT(HeroPixels(shot), 2000);
    const SRegion road = Mean(shot, 450, 200, 630, 385);
    EXPECT_LT(road.r, 110);
    EXPECT_NEAR(road.r, road.b, 20);
    EXPECT_NEAR(road.g, road.b, 20);
    EXPECT_GT(road.distinct, 8) << "the asphalt is textured";
    const SRegion pavement = Mean(shot, 220, 340, 280, 385);
    EXPECT_GT(pavement.r, 120);
    EXPECT_NEAR(pavement.r, pavement.b, 25);
    const SRegion house = Mean(shot, 0, 20, 120, 200);
    EXPECT_GT(house.distinct, 40);
    EXPECT_GT(house.r, 150) << "lit walls, not shadow";
    const SRegion verge = Mean(shot, 20, 300, 180, 385);
    EXPECT_GT(verge.g, verge.r + 20);
    EXPECT_GT(verge.g, verge.b + 20);

    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log;
    // The load built the street network of the road's eight pieces.
    EXPECT_NE(log.find("starting street traversal"), std::string::npos) << log;
    EXPECT_NE(log.find("(found 8 elements"), std::string::npos) << log;
    for (const char* failure : {"not found", "Couldn't load", "not a readable picture", "could not be loaded",
                                "No appropriate texture-format", "ILLEGAL INDICES", "Damaged"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    // Once the world is loaded the game starts: its reset, then navigation and the objects in their
    // order; the sample's connections are two-way.
    size_t at = log.find("World loaded successfuly");
    for (const std::string& line : kFirstStartLogLines) {
        ASSERT_NE(at, std::string::npos);
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << "missing or out of order: " << line;
    }
    EXPECT_EQ(log.find("Missing connection (repaired)"), std::string::npos);
}

// With the setting "DynamicLights" on, the characters are lit by the world's lights nearest to them
// (the hero by the street lamp beside him) as well as by the sun; off, by the sun alone. The rest of
// the picture is the same either way. A town that reaches far along the street keeps them: with a
// room's light and its bed 600,000 units out (a floor of a far house), the hero is lit as before.
TEST_F(SampleRun, DynamicLightsLightTheCharactersByTheLampsNearThem)
{
    auto run = [&](int on) {
        // Each run starts the game afresh, not from the other's autosave.
        fs::remove_all(dir / "Savegame");
        fs::create_directories(dir / "config" / "varek");
        std::ofstream(dir / "config" / "varek" / "user.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
               "\"DynamicLights\"=dword:0000000"
            << on << "\n";
        EXPECT_EQ(Start(14, "VAREK_SNAPSHOTS=13"), 0) << ReadText(dir / "output.txt");
        return ReadBytes(dir / "snapshot00013.bmp");
    };
    const std::vector<uint8_t> off = run(0), on = run(1);
    ASSERT_EQ(off.size(), on.size());
    const SRegion heroOff = Mean(off, 290, 250, 340, 320), heroOn = Mean(on, 290, 250, 340, 320);
    EXPECT_GT(heroOn.r, heroOff.r + 5) << "the lamp's warm light on the hero";
    EXPECT_GT(heroOn.g, heroOff.g + 3);
    EXPECT_GT(heroOn.b, heroOff.b + 3);

    // Haus_E's upper room: its light and its bed.
    std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    int moved = 0;
    for (const SPlacedNode& n : sampletest::PlacedNodes(world)) {
        const auto at = [&](float x, float y, float z) {
            const float* p = reinterpret_cast<const float*>(world.data() + n.place);
            return std::fabs(p[0] - x) + std::fabs(p[1] - y) + std::fabs(p[2] - z) < 1e-4f;
        };
        if ((n.kind == 3 && at(1.95f, 1.38f, -3.4f)) || (n.kind == 1 && at(2.25f, 0.82f, -4.01f))) {
            PutFloatAt(world, n.place, 600000.0f);
            ++moved;
        }
    }
    ASSERT_EQ(moved, 2);
    std::ofstream(dir / "Varek.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    const SRegion heroFar = Mean(run(1), 290, 250, 340, 320);
    EXPECT_EQ(heroFar.r, heroOn.r) << "the lamps went out for a light far along the street";
    EXPECT_EQ(heroFar.g, heroOn.g);
    EXPECT_EQ(heroFar.b, heroOn.b);
    // The house, the road and the car are lit alike.
    for (const auto& [x0, y0, x1, y1] : {std::tuple{0, 20, 120, 200}, std::tuple{450, 200, 630, 385}}) {
        const SRegion a = Mean(off, x0, y0, x1, y1), b = Mean(on, x0, y0, x1, y1);
        EXPECT_EQ(a.r, b.r) << x0 << "," << y0;
        EXPECT_EQ(a.b, b.b) << x0 << "," << y0;
    }
}

// A stored window size no window can have (a damaged or hand-edited settings file) neither ends
// the start nor squeezes the picture: the defaults take its place and are what is written back.
TEST_F(SampleRun, OutOfRangeWindowSettingsStartWithTheDefaultsAndAreMended)
{
    fs::create_directories(dir / "config" / "varek");
    const fs::path reg = dir / "config" / "varek" / "user.reg";
    std::ofstream(reg) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
                          "\"MainWnd-W\"=dword:7fffffff\n\"MainWnd-H\"=dword:fffffffb\n"
                          // Absurd fog distances blanked the view; a volume out of its percent.
                          "\"FogStart\"=\"1e38\"\n\"FogEnd\"=\"-inf\"\n\"SFXVolume\"=dword:00000384\n"
                          // Switches that are on or off, as no page shows them.
                          "\"CameraIntersection\"=dword:ffffffff\n\"DynamicCharacters\"=dword:00000000\n"
                          "\"DynamicLights\"=dword:00000007\n";
    ASSERT_EQ(Start(2), 0) << ReadText(dir / "output.txt");
    const std::vector<uint8_t> shot = ReadBytes(dir / "snapshot00001.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(shot, 0, 0, &w, &h, &rgb));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Stored window placement out of range (MainWnd-W 2147483647, MainWnd-H -5)"),
              std::string::npos)
        << log;
    const std::string stored = ReadText(reg);
    EXPECT_EQ(stored.find("7fffffff"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("fffffffb"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"MainWnd-W\"=dword:00000280"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"MainWnd-H\"=dword:000001e0"), std::string::npos) << stored;
    EXPECT_NE(log.find("Stored settings out of range (FogStart 1e+38, FogEnd -inf, SFXVolume 900, "
                       "CameraIntersection -1, "
                       "DynamicLights 7); using the defaults"),
              std::string::npos)
        << log;
    for (const char* mended : {"\"FogStart\"=\"2.500000\"", "\"FogEnd\"=\"5.000000\"",
                               "\"SFXVolume\"=dword:00000064", "\"CameraIntersection\"=dword:00000001",
                               "\"DynamicCharacters\"=dword:00000000", "\"DynamicLights\"=dword:00000001"})
        EXPECT_NE(stored.find(mended), std::string::npos) << mended << "\n" << stored;
}

bool Asphalt(const std::vector<uint8_t>& bmp, int x, int y)
{
    int w = 0, h = 0;
    uint32_t rgb = 0;
    if (!BmpPixel(bmp, x, y, &w, &h, &rgb))
        return false;
    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    return std::max({r, g, b}) < 120 && std::abs(r - b) < 25 && std::abs(g - b) < 25;
}

// The longest span of asphalt on a picture row.
std::pair<int, int> LongestAsphalt(const std::vector<uint8_t>& bmp, int y)
{
    std::pair<int, int> best{0, -1};
    for (int x = 0; x < 640;) {
        if (!Asphalt(bmp, x, y)) {
            ++x;
            continue;
        }
        int end = x;
        while (end + 1 < 640 && Asphalt(bmp, end + 1, y))
            ++end;
        if (end - x > best.second - best.first)
            best = {x, end};
        x = end + 1;
    }
    return best;
}

// Near-white pixels of the picture within x0..x1, y0..y1: the statistics' smoothed white text.
int WhitePixels(const std::vector<uint8_t>& shot, int x0, int y0, int x1, int y1)
{
    int w = 0, h = 0, count = 0;
    uint32_t rgb = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            count += BmpPixel(shot, x, y, &w, &h, &rgb) && (rgb >> 16) >= 200 && ((rgb >> 8) & 0xFF) >= 200 &&
                     (rgb & 0xFF) >= 200;
    return count;
}

// Over a screen the wheel is the screen's: forty notches over the options, the inventory list,
// the small map and the cash plate leave the street's camera where it was (before, each zoomed it
// to its nearest, the hidden one behind the options and the list too).
TEST_F(SampleRun, TheWheelZoomsTheGameCameraByItsStepsAndTheSettingsShowTheStatistics)
{
    std::ofstream(dir / "zoom.txt")
        << "# three notches towards the street, after the intro's white fade\n15 wheel 3\n"
           "23 key ESCAPE press     # the options\n"
           "40 move 320 240\n"
           "41 wheel 40\n"
           "42 key ESCAPE press\n"
           "60 snapshot options.bmp\n"
           "61 move 598 434         # the backpack: the inventory list\n"
           "63 click left 598 434\n"
           "80 move 320 240\n"
           "81 wheel 40\n"
           "82 key ESCAPE press\n"
           "100 snapshot inventory.bmp\n"
           "101 move 32 434         # the bar's map button\n"
           "103 click left 32 434\n"
           "120 move 100 100        # over the small map\n"
           "121 wheel 40\n"
           "130 snapshot map.bmp\n"
           "131 move 32 434\n"
           "133 click left 32 434   # the map closed\n"
           "150 move 320 400        # the cash plate, where it stands above the bar\n"
           "151 wheel 40\n"
           "160 snapshot plate.bmp\n"
           "161 move 320 240\n"
           "165 key ESCAPE press     # the options, and in the same frame the wheel\n"
           "165 wheel 40\n"
           "180 key ESCAPE press\n"
           "195 snapshot closed.bmp\n";
    // Whoever wants the statistics over the view asks for them in the settings file.
    fs::create_directories(dir / "config" / "varek");
    std::ofstream(dir / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"Statistics\"=dword:00000001\n";
    ASSERT_EQ(Start(196, "VAREK_SNAPSHOTS=14,22 VAREK_INPUT_SCRIPT=zoom.txt"), 0)
        << ReadText(dir / "output.txt");
    const std::vector<uint8_t> before = ReadBytes(dir / "snapshot00014.bmp");
    const std::vector<uint8_t> after = ReadBytes(dir / "snapshot00022.bmp");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_FALSE(fs::exists(dir / "snapshot00015.bmp")) << "only the chosen frames";

    // The camera follows the hero from behind; three notches bring it nearer, so the hero fills
    // a good deal more of the picture.
    const int heroBefore = HeroPixels(before);
    const int heroAfter = HeroPixels(after);
    EXPECT_GT(heroBefore, 2000);
    EXPECT_GT(double(heroAfter), 1.4 * double(heroBefore)) << heroBefore << " -> " << heroAfter;

    // A normal run: it ended by itself, with the game's fake recording off throughout.
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log;
    EXPECT_NE(log.find("Scripted run ended after 196 frames; fake recording was on in 0"), std::string::npos)
        << log;
    // The hero as large as after the three notches, beside the small map too.
    const int heroZoomed = HeroPixels(after);
    // A turn that follows Esc within one frame is the options' too: it did not wait there to zoom
    // the street once they closed.
    for (const char* shot : {"options.bmp", "inventory.bmp", "plate.bmp", "closed.bmp"}) {
        const int hero = HeroPixels(ReadBytes(dir / shot));
        EXPECT_LT(double(hero), 1.2 * double(heroZoomed)) << shot << ": the wheel zoomed the street";
        EXPECT_GT(double(hero), 0.8 * double(heroZoomed)) << shot;
    }
    const int heroBesideMap = HeroPixelsWithin(ReadBytes(dir / "map.bmp"), 280, 0, 640, 390);
    const int heroThere = HeroPixelsWithin(after, 280, 0, 640, 390);
    EXPECT_LT(double(heroBesideMap), 1.2 * double(heroThere)) << "the wheel over the map zoomed the street";
    EXPECT_GT(double(heroBesideMap), 0.8 * double(heroThere));

    // The statistics in white over the street: the display and frame rate at the top left, the
    // game clock, speed, phase and record state at the top right.
    for (const std::vector<uint8_t>* shot : {&before, &after}) {
        EXPECT_GT(WhitePixels(*shot, 2, 2, 100, 26), 200) << "display and frame rate";
        EXPECT_GT(WhitePixels(*shot, 560, 2, 637, 13), 50) << "game clock";
        EXPECT_GT(WhitePixels(*shot, 560, 15, 637, 26), 40) << "game speed";
        EXPECT_GT(WhitePixels(*shot, 540, 28, 637, 52), 150) << "phase and record state";
    }
    // The choice stays in the settings the program writes back.
    const std::string stored = ReadText(dir / "config" / "varek" / "user.reg");
    EXPECT_NE(stored.find("\"Statistics\"=dword:00000001"), std::string::npos) << stored;
}

// While the right button turns the view (the pointer hidden), Space and the middle button leave
// the camera behind the hero; with the pointer back, Space looks through the hero's eyes. The
// middle button held as the focus goes (or the window into the task bar), and let go meanwhile:
// the camera is behind the hero again once the focus is back, and a click walks him (before, the
// view stayed in his eyes and took every click).
TEST_F(SampleRun, SpaceAndTheMiddleButtonLookThroughTheHerosEyesOnlyWhileThePointerIsShown)
{
    std::ofstream(dir / "look.txt") << "15 down right 320 240\n"
                                       "16 snapshot held.bmp\n"
                                       "17 key SPACE down\n"
                                       "19 snapshot space.bmp\n"
                                       "20 key SPACE up\n"
                                       "21 down middle\n"
                                       "23 snapshot middle.bmp\n"
                                       "24 up middle\n"
                                       "25 up right\n"
                                       "26 snapshot behind.bmp\n"
                                       "27 key SPACE down\n"
                                       "29 snapshot eyes.bmp\n"
                                       "30 key SPACE up\n"
                                       "31 where Hero\n"
                                       "32 down middle 320 240\n"
                                       "34 focus lost\n"
                                       "36 focus gained\n"
                                       "40 snapshot focus.bmp\n"
                                       "41 click left 300 95    # up the pavement\n"
                                       "70 where Hero\n"
                                       "72 down middle 320 240\n"
                                       "74 minimize\n"
                                       "76 restore\n"
                                       "80 snapshot restored.bmp\n";
    ASSERT_EQ(Start(82, "VAREK_INPUT_SCRIPT=look.txt"), 0) << ReadText(dir / "output.txt");
    // Behind the hero the camera shows his yellow name label in the middle of the picture; through
    // his eyes there is none.
    auto label = [&](const char* file) {
        const std::vector<uint8_t> shot = ReadBytes(dir / file);
        int w = 0, h = 0, count = 0;
        uint32_t rgb = 0;
        for (int y = 120; y < 360; ++y)
            for (int x = 200; x < 440; ++x)
                if (BmpPixel(shot, x, y, &w, &h, &rgb)) {
                    const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
                    count += r > 180 && g > 180 && b < 90;
                }
        return count;
    };
    for (const char* behind :
         {"held.bmp", "space.bmp", "middle.bmp", "behind.bmp", "focus.bmp", "restored.bmp"})
        EXPECT_GT(label(behind), 20) << behind << ": the camera stays behind the hero";
    EXPECT_EQ(label("eyes.bmp"), 0) << "through the hero's eyes";
    const std::string log = ReadText(dir / "log.txt");
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &x0, &y0, &z0)) << log;
    ASSERT_TRUE(HeroPlaceAfter(log, log.find("Where Hero") + 1, &x1, &y1, &z1)) << log;
    EXPECT_GT(std::hypot(x1 - x0, z1 - z0), 0.3f) << "the click after the focus came back walks the hero\n"
                                                  << log;
}

// While the world loads the game shows the loading screen: with fixed steps every 4 KB the load
// reads takes 40 ms of the loading screen's clock and it redraws at most every 100 ms; the large
// texture pages come first, so its frames 1 to 9 pass the first seconds. Past 1 s picture 594
// (frame 1), between 3 and 4 s none (frame 3), past 7 s picture 598 (frame 10), each centred
// across the screen with its top at 20 percent of the height; the progress bar below. Then the street.
TEST_F(SampleRun, ShowsTheLoadingScreenWhileTheWorldLoadsThenTheStreet)
{
    ASSERT_EQ(Start(14, "VAREK_SNAPSHOTS=L0,L1,L3,L10,13"), 0) << ReadText(dir / "output.txt");
    std::vector<std::vector<uint8_t>> loading;
    for (const char* name :
         {"loading00000.bmp", "loading00001.bmp", "loading00003.bmp", "loading00010.bmp"}) {
        loading.push_back(ReadBytes(dir / name));
        int w = 0, h = 0;
        uint32_t rgb = 0;
        ASSERT_TRUE(BmpPixel(loading.back(), 0, 0, &w, &h, &rgb)) << name;
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
    }
    // The sample's loading pictures are 256 x 192: x 192..448, y 96..288 on a 640 x 480 screen.
    const int x0 = 192, x1 = 448, y0 = 96, y1 = 288;
    for (size_t i = 0; i < loading.size(); ++i) {
        SCOPED_TRACE(i);
        const bool picture = i == 1 || i == 3;
        const SRegion inside = Mean(loading[i], x0 + 2, y0 + 2, x1 - 2, y1 - 2);
        EXPECT_EQ(inside.distinct > 40, picture);
        EXPECT_EQ(Mean(loading[i], 0, 0, 640, y0 - 2).distinct, 1) << "black above the picture";
        EXPECT_EQ(Mean(loading[i], 0, y0, x0 - 2, y1).distinct, 1) << "black left of the picture";
        EXPECT_EQ(Mean(loading[i], x1 + 2, y0, 640, y1).distinct, 1) << "black right of the picture";
        EXPECT_GT(Mean(loading[i], x0, y1 + 20, x1, y1 + 44).distinct, 1) << "the progress bar";
    }
    EXPECT_NE(Mean(loading[1], x0, y0, x1, y1).r, Mean(loading[3], x0, y0, x1, y1).r)
        << "two different pictures";

    const std::vector<uint8_t> street = ReadBytes(dir / "snapshot00013.bmp");
    EXPECT_GT(HeroPixels(street), 2000) << "the hero on the street";
    EXPECT_GT(Mean(street, 450, 200, 630, 460).distinct, 8) << "the textured road";

    // The load's steps in their order.
    const std::string log = ReadText(dir / "log.txt");
    size_t at = 0;
    for (const char* step : {"Reading Texture-Pages...", "Reading Model-List...", "Reading Object-List...",
                             "Reading World-Tree...", "Resetting ids...", "Recreate anim-infos...",
                             "Recreate task-lists...", "World loaded successfuly"}) {
        const size_t found = log.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n" << log;
        if (found != std::string::npos)
            at = found;
    }
    // The objects' task lists resolve against the world without a warning.
    const size_t tasks = log.find("Recreate task-lists..."), loaded = log.find("World loaded successfuly");
    ASSERT_NE(tasks, std::string::npos);
    ASSERT_NE(loaded, std::string::npos);
    EXPECT_EQ(log.substr(tasks, loaded - tasks).find("WARNING"), std::string::npos) << log;
}

// The intro movie plays before the first game frame: its end starts the fade from white that the
// first game frames show. Esc while it plays skips it: the street shows at once, with no fade and
// no options screen (Esc's meaning in the game). Without the movie the game fades in from black.
TEST_F(SampleRun, TheIntroPlaysBeforeTheFirstGameFrameWhichFadesInFromWhite)
{
    ASSERT_EQ(Start(14, "VAREK_SNAPSHOTS=0,5,13"), 0) << ReadText(dir / "output.txt");
    const SRegion first = Mean(ReadBytes(dir / "snapshot00000.bmp"), 0, 0, 640, 480);
    const SRegion half = Mean(ReadBytes(dir / "snapshot00005.bmp"), 0, 0, 640, 480);
    const SRegion street = Mean(ReadBytes(dir / "snapshot00013.bmp"), 0, 0, 640, 480);
    EXPECT_GT(first.r, 240);
    EXPECT_GT(first.g, 240);
    EXPECT_GT(first.b, 240);
    EXPECT_LT(half.g, first.g);
    EXPECT_GT(half.g, street.g);
    EXPECT_LT(street.g, 160);

    // The key comes before the first frame, while the movie plays.
    std::ofstream(dir / "skip.txt") << "0 key ESCAPE press   # skips the intro\n";
    ASSERT_EQ(Start(14, "VAREK_SNAPSHOTS=0,13 VAREK_INPUT_SCRIPT=skip.txt"), 0)
        << ReadText(dir / "output.txt");
    const SRegion skipped = Mean(ReadBytes(dir / "snapshot00000.bmp"), 0, 0, 640, 480);
    const SRegion after = Mean(ReadBytes(dir / "snapshot00013.bmp"), 0, 0, 640, 480);
    EXPECT_NEAR(skipped.g, street.g, 4) << "the street at once, without the white fade";
    EXPECT_NEAR(after.g, street.g, 4);
    EXPECT_EQ(ReadText(dir / "log.txt").find("Screen opened: options"), std::string::npos);

    for (const auto& movie : fs::directory_iterator(dir / "movies"))
        if (movie.path().filename().string().rfind("movie0.", 0) == 0)
            fs::remove(movie.path());
    // Without the movie the game's own start fades in from black over the same 400 ms.
    ASSERT_EQ(Start(14, "VAREK_SNAPSHOTS=0,5,13"), 0) << ReadText(dir / "output.txt");
    const SRegion black = Mean(ReadBytes(dir / "snapshot00000.bmp"), 0, 0, 640, 480);
    const SRegion rising = Mean(ReadBytes(dir / "snapshot00005.bmp"), 0, 0, 640, 480);
    const SRegion shown = Mean(ReadBytes(dir / "snapshot00013.bmp"), 0, 0, 640, 480);
    EXPECT_LT(black.g, 8);
    EXPECT_GT(rising.g, black.g);
    EXPECT_LT(rising.g, shown.g);
    EXPECT_NEAR(shown.g, street.g, 4);
}

// A script of mouse moves, presses, a wheel turn and keys gives the same pictures every run.
TEST_F(SampleRun, TheSameScriptTwiceGivesTheSamePictures)
{
    std::ofstream(dir / "input.txt") << "11 move 320 240\n"
                                        "12 down left 320 240\n"
                                        "13 move 400 260\n"
                                        "14 up left 400 260\n"
                                        "15 wheel 2\n"
                                        "16 key LEFT down\n"
                                        "19 key LEFT up\n"
                                        "20 click right 100 100\n";
    std::vector<std::vector<std::vector<uint8_t>>> runs;
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Start(24, "VAREK_SNAPSHOTS=all VAREK_INPUT_SCRIPT=input.txt"), 0)
            << ReadText(dir / "output.txt");
        runs.emplace_back();
        for (int frame = 0; frame < 24; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, "snapshot%05d.bmp", frame);
            runs.back().push_back(ReadBytes(dir / name));
            ASSERT_FALSE(runs.back().back().empty()) << name;
            fs::remove(dir / name);
        }
    }
    for (int frame = 0; frame < 24; ++frame)
        EXPECT_TRUE(runs[0][size_t(frame)] == runs[1][size_t(frame)]) << "frame " << frame;
    EXPECT_FALSE(runs[0][14] == runs[0][23]) << "the wheel and the keys moved the camera";
}

// The program reads the installation's sound definitions at start-up: the sample's file gives no
// message, lines spoiled afterwards give theirs. With NOSOUND the file is not even read. A world
// named on the command line other than the game's own is named as not used.
TEST_F(SampleRun, ReadsTheSoundDefinitionsUnlessStartedWithNoSound)
{
    ASSERT_EQ(Start(2, ""), 0) << ReadText(dir / "output.txt");
    std::string log = ReadText(dir / "log.txt");
    for (const char* message : {"komma expexted", "no valid group specifyer"})
        EXPECT_EQ(log.find(message), std::string::npos) << log;

    const fs::path definitions = dir / "data" / "sounds.txt";
    std::string text = ReadText(definitions);
    int lines = int(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
        ++lines;
    }
    text += "LONELY = lonely.wav\nODD_GROUP = door1.wav, FX, , 1, \n";
    std::ofstream(definitions, std::ios::binary) << text;
    ASSERT_EQ(Start(2, ""), 0) << ReadText(dir / "output.txt");
    log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("sounds.txt line " + std::to_string(lines + 1) + ", komma expexted"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("sound.txt line " + std::to_string(lines + 2) + ": no valid group specifyer"),
              std::string::npos)
        << log;

    // A designer's level named last, as "Varek -window -logging Laden.wld": the game plays its
    // own world and says that the name is not used (it played Varek.wld without a word).
    fs::copy_file(dir / "Varek.wld", dir / "Laden.wld");
    ASSERT_EQ(Start(2, "", "-NOSOUND Laden.wld"), 0) << ReadText(dir / "output.txt");
    EXPECT_NE(ReadText(dir / "output.txt").find("Command line: '"), std::string::npos)
        << ReadText(dir / "output.txt");
    EXPECT_NE(ReadText(dir / "output.txt").find("Laden.wld' not used (the game plays Varek.wld"),
              std::string::npos)
        << ReadText(dir / "output.txt");
    log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Laden.wld' not used (the game plays Varek.wld"), std::string::npos) << log;
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log;
    EXPECT_EQ(log.find("komma expexted"), std::string::npos) << log;
    EXPECT_EQ(log.find("no valid group specifyer"), std::string::npos) << log;
}

} // namespace

namespace {

// Pixels of the emblem's amber plaque in a region of a picture.
int AmberPixels(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (BmpPixel(bmp, x, y, &w, &h, &rgb) && ((rgb >> 16) & 0xFF) > 180 &&
                ((rgb >> 8) & 0xFF) > 120 && (rgb & 0xFF) < 120)
                ++n;
        }
    return n;
}

// Pixels of the green ring in the picture of a tutorial page beside a step.
int PlaceRingPixels(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (BmpPixel(bmp, x, y, &w, &h, &rgb) && ((rgb >> 8) & 0xFF) > 150 &&
                ((rgb >> 16) & 0xFF) < 130 && (rgb & 0xFF) < 160)
                ++n;
        }
    return n;
}

} // namespace

// The view zoomed out and turned a quarter round at the start: the accomplice up the street stands
// at the top right of the picture, where the tutorial's emblem comes to hang. Once it hangs there
// his name, and every other, stands clear of it, below it; before, the emblem covered his name.
TEST_F(SampleRun, ANameAtTheTopRightMovesClearOfTheTutorialEmblemHangingThere)
{
    std::ofstream(dir / "input.txt") << "5 wheel -9\n"
                                        "10 down right 320 240\n"
                                        "12 move 400 240\n"
                                        "14 move 480 240\n"
                                        "16 move 560 240\n"
                                        "18 up right 560 240\n"
                                        "30 labels\n"
                                        "240 labels\n";
    ASSERT_EQ(Start(242, "VAREK_INPUT_SCRIPT=input.txt"), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    struct SBox
    {
        int l = 0, t = 0, r = 0, b = 0;
    };
    const auto box = [&log](size_t at, size_t skip) {
        SBox b;
        EXPECT_EQ(std::sscanf(log.c_str() + at + skip, "%d %d %d %d", &b.l, &b.t, &b.r, &b.b), 4)
            << log.substr(at, 80);
        return b;
    };
    // Before the emblem drops in, the accomplice's name stands where the emblem will hang.
    const size_t early = log.find("Label Komplize at ");
    ASSERT_NE(early, std::string::npos) << log;
    const SBox first = box(early, 18);
    const size_t hung = log.rfind("Emblem at ");
    ASSERT_NE(hung, std::string::npos) << log;
    const SBox emblem = box(hung, 10);
    EXPECT_TRUE(emblem.t >= 0 && emblem.l > 540) << "the emblem hangs at the top right: " << emblem.t;
    EXPECT_TRUE(first.l < emblem.r && emblem.l < first.r && first.t < emblem.b && emblem.t < first.b)
        << "the name's first place: " << first.l << " " << first.t << " " << first.r << " " << first.b;
    // The last frame's names: none under the emblem, the accomplice's among them.
    const size_t previous = log.rfind("Emblem at ", hung - 1);
    ASSERT_NE(previous, std::string::npos) << log;
    int names = 0, accomplice = 0;
    for (size_t at = log.find("\nLabel ", previous); at != std::string::npos && at < hung;
         at = log.find("\nLabel ", at + 1)) {
        ++at;
        const size_t mark = log.find(" at ", at);
        const SBox b = box(mark, 4);
        ++names;
        accomplice += log.compare(at, 14, "Label Komplize") == 0;
        EXPECT_FALSE(b.l < emblem.r && emblem.l < b.r && b.t < emblem.b && emblem.t < b.b)
            << "under the emblem: " << log.substr(at, mark - at) << " at " << b.l << " " << b.t << " " << b.r
            << " " << b.b << ", the emblem at " << emblem.l << " " << emblem.t << " " << emblem.r << " "
            << emblem.b;
    }
    EXPECT_GE(names, 3) << log;
    EXPECT_EQ(accomplice, 1) << log;
}

// The tutorial starts with the game: its emblem drops in at the right edge; a click on it slides
// the panel open and page 1 shows in the small frame over the right of the street, from the
// frame's top-left corner; the frame is dragged by its title bar, maximised by its resize button, and its
// close button hides the page. Before that the hero looks at the picklock on the pavement: the look bubble
// names it from the dialog texts and gives the weight the bag counts. The page's link to the page
// beside it, written as an old page editor escapes a name ("Schritt%202%20T%FCr.htm", the
// code page's byte), opens that page, whose file the system spells in UTF-8 and whose text starts
// with UTF-8's mark: its top-left corner shows the page alone. Its link back leads
// to a page that is not there ("Zur%FCck%20zu%201.htm"): the frame says so, naming it with its
// letter as the log does.
TEST_F(SampleRun, TheTutorialEmblemOpensThePageOverTheViewAndItsCloseButtonHidesIt)
{
    const fs::path tutorial = dir / "Tutorial";
    std::string first = ReadText(tutorial / "Tutorial1_1.htm");
    const std::string link = "HREF=\"Tutorial1_2.htm\"";
    ASSERT_NE(first.find(link), std::string::npos);
    first.replace(first.find(link), link.size(), "HREF=\"Schritt%202%20T%FCr.htm\"");
    std::ofstream(tutorial / "Tutorial1_1.htm", std::ios::binary) << first;
    // The page beside links back to a page that is not there, named in the code page.
    std::string beside = ReadText(tutorial / "Tutorial1_2.htm");
    const std::string back = "HREF=\"Tutorial1_1.htm\"";
    ASSERT_NE(beside.find(back), std::string::npos);
    beside.replace(beside.find(back), back.size(), "HREF=\"Zur%FCck%20zu%201.htm\"");
    // Saved by a current editor: UTF-8 with its mark, which the frame does not draw.
    std::ofstream(tutorial / "Schritt 2 T\xC3\xBCr.htm", std::ios::binary) << "\xEF\xBB\xBF" << beside;
    fs::remove(tutorial / "Tutorial1_2.htm");
    // The picklock is in the start view; the bubble's right slice (the eye) orders the look and
    // the hero walks there first. 250 frames of 40 ms: the emblem has had its 8 seconds to drop
    // in. The small frame's title bar runs along the top of the right half, the resize button at
    // its left end; the maximised frame's close button sits at the top right of the screen.
    std::ofstream(dir / "input.txt") << "16 point Dietrich\n"
                                        "17 down left\n"
                                        "34 bubble right\n"
                                        "35 up left\n"
                                        "120 says Hero\n"
                                        "250 move 580 35\n"
                                        "251 snapshot emblem.bmp\n"
                                        "252 click left 580 35\n"
                                        "300 snapshot open.bmp\n"
                                        "302 move 450 21\n"
                                        "303 down left 450 21\n"
                                        "305 move 250 21\n"
                                        "306 focus lost          # mid-drag, the pointer still\n"
                                        "307 focus gained\n"
                                        "308 up left 250 21\n"
                                        "310 snapshot moved.bmp\n"
                                        "312 move 133 22\n"
                                        "314 click left 133 22\n"
                                        "320 snapshot max.bmp\n"
                                        "321 move 180 333        # the link to the page beside\n"
                                        "323 click left 180 333\n"
                                        "330 snapshot linked.bmp\n"
                                        "332 move 545 370        # its link back, to no page\n"
                                        "334 click left 545 370\n"
                                        "340 snapshot missing.bmp\n"
                                        "342 move 611 12\n"
                                        "344 click left 611 12\n"
                                        "352 snapshot closed.bmp\n";
    ASSERT_EQ(Start(354, "VAREK_SNAPSHOTS=5 VAREK_INPUT_SCRIPT=input.txt"), 0)
        << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    // The frame names the missing page as the log does, its letter once (before, the code page's
    // byte reached the page's UTF-8 and was drawn as the replacement sign).
    EXPECT_EQ(Occurrences(log, "page cannot be read"), 1u) << log;
    EXPECT_NE(log.find("/Tutorial/Zur\xC3\xBC"
                       "ck zu 1.htm: page cannot be read: No such file or directory"),
              std::string::npos)
        << log;
    // The white page that says so: dark letters in its first lines.
    const std::vector<uint8_t> missing = ReadBytes(dir / "missing.bmp");
    EXPECT_GT(Mean(missing, 21, 120, 600, 380).r, 240.0) << "the missing page's white";
    int letters = 0;
    for (int y = 35; y < 80; ++y)
        for (int x = 21; x < 620; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            letters += BmpPixel(missing, x, y, &w, &h, &rgb) &&
                       (rgb >> 16) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 200;
        }
    EXPECT_GT(letters, 150) << "the frame names the missing page";
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    EXPECT_EQ(log.find("no object by that name"), std::string::npos) << log;
    const size_t says = log.find("Says Hero: ");
    ASSERT_NE(says, std::string::npos) << log;
    const std::string bubble = log.substr(says, log.find('\n', says) - says);
    EXPECT_EQ(bubble.rfind("Says Hero: Picklock (tool) | ", 0), 0u) << bubble;
    EXPECT_NE(bubble.find(".40lbs | "), std::string::npos) << "0.2 x 100, as the bag counts it\n" << bubble;
    EXPECT_EQ(bubble.find("text not found"), std::string::npos) << bubble;

    const std::vector<uint8_t> early = ReadBytes(dir / "snapshot00005.bmp");
    const std::vector<uint8_t> emblem = ReadBytes(dir / "emblem.bmp");
    const std::vector<uint8_t> open = ReadBytes(dir / "open.bmp");
    const std::vector<uint8_t> moved = ReadBytes(dir / "moved.bmp");
    const std::vector<uint8_t> max = ReadBytes(dir / "max.bmp");
    const std::vector<uint8_t> closed = ReadBytes(dir / "closed.bmp");
    const std::vector<uint8_t> linked = ReadBytes(dir / "linked.bmp");
    ASSERT_FALSE(early.empty() || emblem.empty() || open.empty() || moved.empty() || max.empty() ||
                 closed.empty() || linked.empty());

    EXPECT_EQ(AmberPixels(early, 540, 0, 640, 100), 0) << "still above the screen";
    EXPECT_GT(AmberPixels(emblem, 540, 0, 640, 100), 30) << "hanging at the right edge";

    // Page 1's background colour (#1C2A3A) where the page lies in the frame, the street where
    // it does not.
    const auto pageAt = [](const std::vector<uint8_t>& shot, int x0, int y0, int x1, int y1) {
        const SRegion r = Mean(shot, x0, y0, x1, y1);
        return r.distinct == 1 && std::abs(r.r - 0x1C) <= 2 && std::abs(r.g - 0x2A) <= 2 &&
               std::abs(r.b - 0x3A) <= 2;
    };
    const auto street = [](const std::vector<uint8_t>& shot, int x0, int y0, int x1, int y1) {
        return Mean(shot, x0, y0, x1, y1).distinct > 4;
    };
    // The page's top-left corner lies in the frame's, above the heading.
    EXPECT_TRUE(pageAt(open, 325, 39, 395, 59)) << "the page in the small frame";
    EXPECT_TRUE(street(open, 30, 366, 200, 390)) << "the left of the street stays in view";
    // Dragged 200 pixels to the left by its title bar, page and all; the focus going and coming
    // back under the drag leaves it there (before, the frame was thrown to the left edge).
    EXPECT_TRUE(pageAt(moved, 125, 39, 195, 59)) << "the page moved with the frame";
    EXPECT_FALSE(pageAt(moved, 25, 39, 95, 59)) << "the frame thrown to the left edge";
    EXPECT_TRUE(street(moved, 450, 250, 620, 300)) << "the street where the frame was";
    // Maximised: the frame covers the screen, the page begins at its top-left corner.
    EXPECT_TRUE(pageAt(max, 21, 29, 91, 49));
    EXPECT_LT(Mean(max, 30, 366, 200, 390).r, Mean(closed, 30, 366, 200, 390).r - 50)
        << "the maximised frame's panel darkens the street";
    // The page beside step 1 in the frame: its picture's ring is green where page 1's is amber.
    EXPECT_EQ(PlaceRingPixels(max, 510, 130, 615, 240), 0);
    EXPECT_GT(PlaceRingPixels(linked, 510, 130, 615, 240), 200) << "the linked page is not shown";
    EXPECT_TRUE(pageAt(linked, 21, 29, 91, 49));
    EXPECT_TRUE(street(closed, 30, 366, 200, 390)) << "the street again";
    EXPECT_FALSE(pageAt(closed, 325, 39, 395, 59)) << "the page is gone";
}

// Esc after the intro opens the options screen over the game; its "Quit" asks in a message box
// over the frozen view, and yes fades out, plays the closing movie and ends the program by itself.
TEST_F(SampleRun, QuitFromTheOptionsScreenAsksFirstAndThenEndsTheProgram)
{
    // "Quit" is the last of the main page's ten entries; yes is the box's left button.
    std::ofstream(dir / "input.txt") << "20 key ESCAPE press\n"
                                        "40 snapshot options.bmp\n"
                                        "41 move 320 384\n"
                                        "43 click left 320 384\n"
                                        "60 snapshot box.bmp\n"
                                        "61 move 256 194\n"
                                        "63 click left 256 194\n";
    ASSERT_EQ(Start(200, "VAREK_SNAPSHOTS=19 VAREK_INPUT_SCRIPT=input.txt"), 0)
        << ReadText(dir / "output.txt");
    const std::vector<uint8_t> before = ReadBytes(dir / "snapshot00019.bmp");
    const std::vector<uint8_t> options = ReadBytes(dir / "options.bmp");
    const std::vector<uint8_t> box = ReadBytes(dir / "box.bmp");
    ASSERT_FALSE(before.empty() || options.empty() || box.empty());

    // The main page's yellow entries in the frame, where the street showed none.
    EXPECT_EQ(AmberPixels(before, 200, 370, 440, 400), 0);
    EXPECT_GT(AmberPixels(options, 280, 370, 360, 400), 40) << "Quit";
    EXPECT_GT(AmberPixels(options, 240, 70, 400, 100), 40) << "New game";
    // The box's question in its place, the options gone.
    EXPECT_GT(AmberPixels(box, 180, 120, 460, 170), 60);
    EXPECT_EQ(AmberPixels(box, 280, 370, 360, 400), 0);
    // Outside both screens the frozen view stays as it was.
    const SRegion optionsCorner = Mean(options, 520, 300, 640, 480);
    const SRegion boxCorner = Mean(box, 520, 300, 640, 480);
    EXPECT_NEAR(optionsCorner.r, boxCorner.r, 1);
    EXPECT_NEAR(optionsCorner.g, boxCorner.g, 1);
    EXPECT_NEAR(optionsCorner.b, boxCorner.b, 1);

    // Esc in the street saved the temporary game before the options opened.
    const std::vector<uint8_t> temp = ReadBytes(dir / "data" / "~TempGame.tmp");
    ASSERT_GE(temp.size(), 8u);
    EXPECT_EQ(std::string(temp.begin(), temp.begin() + 4), "GAME");

    // Ended by itself, long before the frame limit.
    const std::string log = ReadText(dir / "log.txt");
    const size_t ended = log.find("Scripted run ended after ");
    ASSERT_NE(ended, std::string::npos) << log;
    EXPECT_LT(std::atoi(log.c_str() + ended + 25), 100) << log.substr(ended, 60);
}

// Esc in the street opens the options over the game and Esc on their main page closes them again:
// the game's start leaves the options' first-start state, so "Resume game" is offered and the
// street comes back; the options open and close once more later on.
//
// A press belongs to the screen it began under. One made on the options and held while Esc closes
// them is no press on the street: no action bubble opens over the car under the pointer (before,
// it did) and the hero stays. A walk pressed on the pavement and held while Esc opens the options
// is no press on them: let go over "New game" it asks nothing (before: "Start a new game?"); nor
// does the focus going while "New game" is held down act as its release (before, it asked). Alt+F4
// held down asks once whether to quit (before, every repeat of the key asked again), and a walk
// press held under the question, let go over its yes, does not end the game (before, it did,
// 35 frames early); the question's own no then takes its click.
TEST_F(SampleRun, EscOpensTheOptionsAndEscClosesThemAgain)
{
    std::ofstream(dir / "input.txt") << "20 key ESCAPE press\n"
                                        "40 snapshot open.bmp\n"
                                        "42 key ESCAPE press\n"
                                        "60 snapshot closed.bmp\n"
                                        "70 key ESCAPE press\n"
                                        "90 snapshot again.bmp\n"
                                        "92 key ESCAPE press\n"
                                        "110 snapshot street.bmp\n"
                                        "112 point \\Strasse\\*hero_car\n"
                                        "114 where Hero\n"
                                        "116 key ESCAPE press     # the options over the car\n"
                                        "132 down left            # pressed on them and held\n"
                                        "134 key ESCAPE press     # they close under the press\n"
                                        "160 bubble middle        # the car's bubble would stand open\n"
                                        "161 up left\n"
                                        "162 where Hero\n"
                                        "170 down left 300 300    # a walk on the pavement, held\n"
                                        "172 key ESCAPE press     # the options open over it\n"
                                        "190 move 320 82\n"
                                        "192 up left 320 82       # let go over New game\n"
                                        "200 down left 320 82     # New game held down\n"
                                        "202 focus lost\n"
                                        "204 focus gained\n"
                                        "220 key ESCAPE press\n"
                                        "230 down left 300 300    # a walk held\n"
                                        "232 key MENU down        # Alt+F4 held: the system repeats it\n"
                                        "232 key F4 down\n"
                                        "235 key F4 down\n"
                                        "238 key F4 down\n"
                                        "240 key F4 up\n"
                                        "240 key MENU up\n"
                                        "250 move 256 194\n"
                                        "252 up left 256 194      # let go over yes\n"
                                        "270 move 384 194\n"
                                        "272 down left            # no\n"
                                        "274 up left\n";
    ASSERT_EQ(Start(300, "VAREK_INPUT_SCRIPT=input.txt"), 0) << ReadText(dir / "output.txt");
    // The intro movie plays here: start-up raises no warning about movies.
    EXPECT_EQ(ReadText(dir / "output.txt").find("ERROR_CANTPLAYBACKMOVIE"), std::string::npos);
    EXPECT_EQ(ReadText(dir / "output.txt").find("Movies cannot be played"), std::string::npos);
    // The options' "Quit" and "New game" entries are amber; the street has none there.
    for (const auto& [shot, open] : std::vector<std::pair<const char*, bool>>{
             {"open.bmp", true}, {"closed.bmp", false}, {"again.bmp", true}, {"street.bmp", false}}) {
        SCOPED_TRACE(shot);
        const std::vector<uint8_t> picture = ReadBytes(dir / shot);
        ASSERT_FALSE(picture.empty());
        if (open) {
            EXPECT_GT(AmberPixels(picture, 280, 370, 360, 400), 40) << "Quit";
            EXPECT_GT(AmberPixels(picture, 240, 70, 400, 100), 40) << "New game";
        } else {
            EXPECT_EQ(AmberPixels(picture, 280, 370, 360, 400), 0) << "Quit";
            EXPECT_EQ(AmberPixels(picture, 240, 70, 400, 100), 0) << "New game";
        }
    }
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("Point \\Strasse\\*hero_car"), std::string::npos) << "the car in view\n" << log;
    EXPECT_NE(log.find("Bubble: not open\n"), std::string::npos) << "a bubble over the car\n" << log;
    std::vector<std::string> places;
    for (size_t at = log.find("Where Hero at "); at != std::string::npos;
         at = log.find("Where Hero at ", at + 1))
        places.push_back(log.substr(log.find(':', at), log.find('\n', at) - log.find(':', at)));
    ASSERT_EQ(places.size(), 2u) << log;
    EXPECT_EQ(places[1], places[0]) << "the hero was sent by a press made on the options";
    EXPECT_EQ(log.find("Message: Start a new game?"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Message: Do you really want to quit?"), 1u) << log;
    const size_t asked = log.find("Message: Do you really want to quit?");
    EXPECT_NE(log.find("Screen opened: options", asked), std::string::npos) << "no took its click\n" << log;
    EXPECT_NE(log.find("Scripted run ended after 300 frames"), std::string::npos) << "the game ended\n"
                                                                                  << log;
}

// A damaged intro movie: start-up's movie check finds no video in it, warns once that movies
// cannot be played, naming the file and what failed, and the game starts all the same. Before,
// the box named no file.
TEST_F(SampleRun, ADamagedIntroMovieIsReportedAtStartAndTheGameGoesOn)
{
    std::ofstream(dir / "movies" / "movie0.mpg", std::ios::binary | std::ios::trunc) << "not a movie at all";
    ASSERT_EQ(Start(12, ""), 0) << ReadText(dir / "output.txt");
    const std::string output = ReadText(dir / "output.txt");
    EXPECT_NE(output.find("] Movies cannot be played on this computer. The game goes on without them.\n\n" +
                          (dir / "movies" / "movie0.mpg").string() + ": "),
              std::string::npos)
        << output;
    EXPECT_EQ(Occurrences(output, "Movies cannot be played"), 1u) << output;
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Movie: "), std::string::npos) << log;
    EXPECT_NE(log.find("Game initialization complete"), std::string::npos) << log;
}

// The view tool draws the sample world lit, as the game's first frames do: the world's texture
// pages on the game's device states, the sun and the ambient light over the walk fog's colour (the
// tool drew it black before). A relative --snapshot lands in the folder the tool was started in,
// not in the world's. Its camera starts as the game's on the same world, so after the same
// number of frames it shows the road, the kerbs and the houses where the game's snapshot has them.
TEST_F(SampleRun, TheViewToolDrawsTheLitStreetIntoTheFolderItStartedIn)
{
    constexpr int kFrames = 14;
    ASSERT_EQ(Start(kFrames, "VAREK_SNAPSHOTS=13"), 0) << ReadText(dir / "output.txt");
    const std::vector<uint8_t> game = ReadBytes(dir / "snapshot00013.bmp");
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    const int rc = RunCommand("cd " + Quote(elsewhere) +
                              " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH
                              "' world view ../Varek.wld --frames 14 --snapshot out.bmp > view.txt 2>&1");
    ASSERT_EQ(rc, 0) << ReadText(elsewhere / "view.txt");
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    const std::vector<uint8_t> tool = ReadBytes(elsewhere / "out.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(tool, 0, 0, &w, &h, &rgb)) << ReadText(elsewhere / "view.txt");
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    ASSERT_TRUE(BmpPixel(game, 0, 0, &w, &h, &rgb));

    // The road on the right of the hero, the kerb's paving, lighter than the asphalt, on its left;
    // in both pictures at nearly the same places (the game's HUD bar covers its bottom rows, the
    // getaway car the road's upper rows).
    for (int y : {290, 320, 350}) {
        const auto [left, right] = LongestAsphalt(tool, y);
        const int gameLeft = LongestAsphalt(game, y).first;
        EXPECT_GT(left, 320) << y;
        EXPECT_NEAR(left, gameLeft, 30) << y;
        EXPECT_GT(right - left, 100) << y;
        const SRegion road = Mean(tool, left + 10, y - 5, right - 10, y + 5);
        const SRegion paving = Mean(tool, left - 40, y - 5, left - 10, y + 5);
        EXPECT_GT(paving.r, road.r + 30) << y;
        EXPECT_NEAR(paving.r, paving.b, 25) << y;
    }
    // The getaway car waits on the road where the burglary starts, in both.
    auto redPixels = [](const std::vector<uint8_t>& shot) {
        int n = 0, width = 0, height = 0;
        uint32_t c = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 320; x < 640; ++x)
                if (BmpPixel(shot, x, y, &width, &height, &c))
                    n += (c >> 16) > 150 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60;
        return n;
    };
    EXPECT_GT(redPixels(tool), 5000);
    EXPECT_GT(redPixels(game), 5000);
    // The lit house front on the left, in both.
    for (const std::vector<uint8_t>* shot : {&tool, &game}) {
        const SRegion house = Mean(*shot, 0, 20, 120, 200);
        EXPECT_GT(house.distinct, 40);
        EXPECT_GT(house.r, 150) << "lit walls, not shadow";
    }
    EXPECT_GT(HeroPixels(tool), 2000) << "the camera stands behind the hero";
}

// The tool's --input steers its camera as the game's input does: three wheel notches bring it
// nearer to the hero; a right-button drag turns it. A bad line ends the command before it draws.
TEST_F(SampleRun, TheViewToolsInputScriptSteersItsCamera)
{
    auto view = [&](const std::string& args, const char* picture) {
        return RunCommand("cd " + Quote(dir) +
                          " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH "' view Varek.wld --snapshot " +
                          picture + " " + args + " > view.txt 2>&1");
    };
    std::ofstream(dir / "zoom.txt") << "5 wheel 3\n";
    std::ofstream(dir / "turn.txt") << "2 down right 320 240\n3 move 380 240\n4 move 440 240\n"
                                       "5 move 500 240\n9 up right 500 240\n";
    ASSERT_EQ(view("--frames 14", "plain.bmp"), 0) << ReadText(dir / "view.txt");
    ASSERT_EQ(view("--frames 14 --input zoom.txt", "zoom.bmp"), 0) << ReadText(dir / "view.txt");
    ASSERT_EQ(view("--frames 14 --input turn.txt", "turn.bmp"), 0) << ReadText(dir / "view.txt");
    const std::vector<uint8_t> plain = ReadBytes(dir / "plain.bmp"), zoom = ReadBytes(dir / "zoom.bmp"),
                               turn = ReadBytes(dir / "turn.bmp");
    const int heroPlain = HeroPixels(plain), heroZoom = HeroPixels(zoom);
    EXPECT_GT(heroPlain, 2000);
    EXPECT_GT(double(heroZoom), 1.4 * double(heroPlain)) << heroPlain << " -> " << heroZoom;
    // Turned round the hero: the road no longer runs up the picture on its right but crosses it.
    const auto [left, right] = LongestAsphalt(plain, 250);
    const auto [turnLeft, turnRight] = LongestAsphalt(turn, 250);
    EXPECT_GT(left, 320);
    EXPECT_LT(turnLeft, left - 200) << left << "-" << right << " / " << turnLeft << "-" << turnRight;

    // Without --frames the tool draws up to the script's last frame.
    ASSERT_EQ(view("--input zoom.txt", "last.bmp"), 0) << ReadText(dir / "view.txt");
    EXPECT_NE(ReadText(dir / "view.txt").find(": 6 frames"), std::string::npos) << ReadText(dir / "view.txt");

    std::ofstream(dir / "bad.txt") << "1 wheel 3\n2 jump 4\n";
    EXPECT_EQ(view("--input bad.txt", "bad.bmp"), 1);
    EXPECT_NE(ReadText(dir / "view.txt").find("bad.txt(2): unknown verb 'jump'"), std::string::npos)
        << ReadText(dir / "view.txt");
    EXPECT_FALSE(fs::exists(dir / "bad.bmp"));
}

// The autosave the program writes as it ends goes through varek-tool: read and written again as it
// stands it comes back byte for byte; loaded into the game on the same world and saved again, ten
// times over, it differs only where the game recomputes the camera: every object, the characters
// among them, stands where it stood (each load moved the characters by 0.02 in x and z before). A
// plan naming a member the world does not have is refused with exit code 2 and the reason.
TEST_F(SampleRun, TheAutosaveSurvivesTheToolsRoundTripsAndAPlanOfNobodyIsRefused)
{
    ASSERT_EQ(Start(14), 0) << ReadText(dir / "output.txt");
    const fs::path save = dir / "Savegame" / "game000.gam";
    ASSERT_TRUE(fs::exists(save)) << ReadText(dir / "log.txt");
    // Titled with the sample's text of "AUTOSAVE", it loads back with the new game's cash and level.
    std::string caption;
    ASSERT_TRUE(ReadSaveInfo(save.string(), caption, nullptr));
    EXPECT_EQ(caption.rfind("Autosave\n(", 0), 0u) << caption;
    Cash = 0;
    ::BurglaryLevel = 0;
    ASSERT_TRUE(LoadWorldAndSave(dir, save));
    EXPECT_EQ(Cash, 15);
    EXPECT_EQ(::BurglaryLevel, 1);
    // The sample's recorder ids do not run 1 to n in tree order; games saved before keyed the
    // object records by the ids a world's load hands out so, and such a game loads the same.
    auto objectStates = [] {
        std::vector<std::tuple<float, float, float, float, int, int, uint32_t>> out;
        WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
            if (n->objectLogic)
                out.emplace_back(n->position.x, n->position.y, n->position.z, n->angle, n->flags & 14,
                                 n->objectLogic->active, n->objectLogic->runtimeWord);
        });
        return out;
    };
    const auto loaded = objectStates();
    std::vector<uint8_t> former = ReadBytes(save);
    bool preOrder = true;
    {
        CChunkReader file(former.data(), former.size());
        file.Skip(8);
        SChunkHeader header;
        CChunkReader body;
        while (file.NextChunk(header, body, 1'000'000) == CHUNK_OK && header.id != ChunkId("EOF "))
            if (header.id == ChunkId("OBJ ")) {
                uint8_t* id = former.data() + body.FileOffset() + 4;
                uint32_t recorder = 0;
                std::memcpy(&recorder, id, 4);
                const CWorldObject* node = FindObjectById(recorder);
                ASSERT_NE(node, nullptr) << recorder;
                const uint32_t old = node->objectLogic->objectId;
                preOrder = preOrder && old == recorder;
                std::memcpy(id, &old, 4);
            }
    }
    EXPECT_FALSE(preOrder) << "the sample's recorder ids are the pre-order ids: nothing to tell apart";
    std::ofstream(dir / "former.gam", std::ios::binary)
        .write(reinterpret_cast<const char*>(former.data()), std::streamsize(former.size()));
    ClearWorld();
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "former.gam"));
    EXPECT_EQ(objectStates(), loaded);
    ClearWorld();
    auto tool = [&](const std::string& args, const char* output) {
        return RunCommand("cd " + Quote(dir) + " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH "' " +
                          args + " > " + output + " 2>&1");
    };
    ASSERT_EQ(tool("game roundtrip Savegame/game000.gam file.gam", "tool.txt"), 0)
        << ReadText(dir / "tool.txt");
    EXPECT_EQ(ReadBytes(dir / "file.gam"), ReadBytes(save));
    fs::copy_file(save, dir / "game.gam", fs::copy_options::overwrite_existing);
    for (int cycle = 0; cycle < 10; ++cycle) {
        ASSERT_EQ(tool("game roundtrip game.gam next.gam --world Varek.wld", "tool.txt"), 0)
            << cycle << ": " << ReadText(dir / "tool.txt");
        fs::rename(dir / "next.gam", dir / "game.gam");
    }

    ASSERT_EQ(tool("game dump Savegame/game000.gam --world Varek.wld", "before.txt"), 0)
        << ReadText(dir / "before.txt");
    ASSERT_EQ(tool("game dump game.gam --world Varek.wld", "after.txt"), 0) << ReadText(dir / "after.txt");
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    const std::string before = ReadText(dir / "before.txt");
    const std::vector<std::string> a = lines(before), b = lines(ReadText(dir / "after.txt"));
    ASSERT_EQ(a.size(), b.size()) << before;
    for (size_t i = 1; i < a.size(); ++i)
        if (a[i] != b[i]) {
            const bool recomputed = a[i].rfind("  eye ", 0) == 0 || a[i].rfind("  look-at ", 0) == 0 ||
                                    a[i].rfind("  view ", 0) == 0 || a[i].rfind("  eye offset ", 0) == 0 ||
                                    a[i].rfind("  zoom ", 0) == 0;
            EXPECT_TRUE(recomputed) << a[i] << "\n" << b[i];
        }
    // The objects carry the world's names.
    for (const char* name : {"\"Hero\"", "\"Door_Left\"", "\"Window_Right\"", "task 11 \"Hero\""})
        EXPECT_NE(before.find(name), std::string::npos) << name << "\n" << before;
    // The sample's objects carry no recorder ids: a plan member of any number names nobody.
    const uint32_t stranger = 999;

    // A plan of one member the world does not have.
    const std::vector<uint8_t> plan = PlanFileBytes("BURG", stranger);
    std::ofstream(dir / "stranger.pln", std::ios::binary)
        .write(reinterpret_cast<const char*>(plan.data()), std::streamsize(plan.size()));
    ASSERT_EQ(tool("plan dump stranger.pln", "plan.txt"), 0) << ReadText(dir / "plan.txt");
    for (const char* game : {"", " --game Savegame/game000.gam"}) {
        EXPECT_EQ(
            tool(std::string("plan roundtrip stranger.pln out.pln --world Varek.wld") + game, "plan.txt"), 2)
            << ReadText(dir / "plan.txt");
        EXPECT_NE(ReadText(dir / "plan.txt").find("refused: ERROR_LOADING_PLAN_UNKNOWNERROR"),
                  std::string::npos)
            << ReadText(dir / "plan.txt");
        EXPECT_FALSE(fs::exists(dir / "out.pln"));
    }

    // A game whose cash word holds the one value below what the cash may be (edited by hand):
    // the game's loader holds it at the bound (its log says so, as for a sum past it) and the game
    // written again keeps the bound. It was taken as it stood.
    std::vector<uint8_t> poor = ReadBytes(save);
    {
        CChunkReader file(poor.data(), poor.size());
        file.Skip(8);
        SChunkHeader header;
        CChunkReader body;
        while (file.NextChunk(header, body, 1'000'000) == CHUNK_OK && header.id != ChunkId("HEAD"))
            ;
        ASSERT_EQ(header.id, ChunkId("HEAD"));
        const int32_t below = std::numeric_limits<int32_t>::min();
        std::memcpy(poor.data() + body.FileOffset() + 8, &below, 4);
    }
    std::ofstream(dir / "poor.gam", std::ios::binary)
        .write(reinterpret_cast<const char*>(poor.data()), std::streamsize(poor.size()));
    ASSERT_EQ(tool("game dump poor.gam", "poor.txt"), 0) << ReadText(dir / "poor.txt");
    ASSERT_NE(ReadText(dir / "poor.txt").find("  cash -2147483648\n"), std::string::npos)
        << ReadText(dir / "poor.txt");
    ASSERT_EQ(tool("game roundtrip poor.gam held.gam --world Varek.wld", "tool.txt"), 0)
        << ReadText(dir / "tool.txt");
    ASSERT_EQ(tool("game dump held.gam", "held.txt"), 0) << ReadText(dir / "held.txt");
    EXPECT_NE(ReadText(dir / "held.txt").find("  cash -2147483647\n"), std::string::npos)
        << ReadText(dir / "held.txt");
}

// An object of the autosave put nowhere (a place or angle that is no number, or far beyond any
// world): read as it stands, dumped or loaded into the game, the file is damaged, named with its
// chunk and the value, and nothing is written. The game took such a place before: the object,
// and the camera with the hero, stood nowhere.
TEST_F(SampleRun, AnObjectOfASavedGamePutNowhereIsNamedAsDamage)
{
    ASSERT_EQ(Start(14, "VAREK_SNAPSHOTS="), 0) << ReadText(dir / "output.txt");
    const std::vector<uint8_t> save = ReadBytes(dir / "Savegame" / "game000.gam");
    // The file offset of each object record's place (after its version, id and type): the first
    // record's and the first character's (types 4 to 6).
    std::vector<size_t> places;
    {
        CChunkReader file(save.data(), save.size());
        file.Skip(8);
        SChunkHeader header;
        CChunkReader body;
        while (file.NextChunk(header, body, 1'000'000) == CHUNK_OK && header.id != ChunkId("EOF "))
            if (header.id == ChunkId("OBJ ")) {
                uint32_t type = 0;
                std::memcpy(&type, save.data() + body.FileOffset() + 8, 4);
                if (places.empty() || (places.size() == 1 && type >= 4 && type <= 6))
                    places.push_back(body.FileOffset() + 12);
            }
    }
    ASSERT_EQ(places.size(), 2u) << "no character among the records";
    auto tool = [&](const std::string& args) {
        return RunCommand("cd " + Quote(dir) + " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH "' " +
                          args + " > tool.txt 2>&1");
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        size_t record;
        int field; // x, y, z, angle
        float value;
        const char* named;
    } cases[] = {
        {0, 0, std::numeric_limits<float>::quiet_NaN(), "the position (nan, "},
        {1, 2, inf, ", inf) or angle "},
        {0, 1, -2e6f, ", -2e+06, "},
        {1, 3, -inf, " or angle -inf at offset "},
    };
    const std::vector<uint8_t> plan = PlanFileBytes("BURG", 999);
    std::ofstream(dir / "nobody.pln", std::ios::binary)
        .write(reinterpret_cast<const char*>(plan.data()), std::streamsize(plan.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<uint8_t> damaged = save;
        const size_t at = places[c.record] + 4 * size_t(c.field);
        std::memcpy(damaged.data() + at, &c.value, 4);
        std::ofstream(dir / "damaged.gam", std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        const std::string chunk = "chunk 'OBJ ' at offset " + std::to_string(places[c.record] - 20);
        for (const char* args : {"game dump damaged.gam", "game roundtrip damaged.gam out.gam",
                                 "game roundtrip damaged.gam out.gam --world Varek.wld"}) {
            EXPECT_EQ(tool(args), 1) << args << "\n" << ReadText(dir / "tool.txt");
            const std::string said = ReadText(dir / "tool.txt");
            EXPECT_NE(said.find(chunk), std::string::npos) << args << "\n" << said;
            EXPECT_NE(said.find(c.named), std::string::npos) << args << "\n" << said;
            EXPECT_NE(said.find("is no place in the world"), std::string::npos) << args << "\n" << said;
            EXPECT_FALSE(fs::exists(dir / "out.gam")) << args;
        }
        // The game's own loader refuses it under a plan, before the plan is looked at.
        EXPECT_EQ(tool("plan roundtrip nobody.pln out.pln --world Varek.wld --game damaged.gam"), 2)
            << ReadText(dir / "tool.txt");
        EXPECT_NE(ReadText(dir / "tool.txt").find("damaged.gam: refused by the game's loader"),
                  std::string::npos)
            << ReadText(dir / "tool.txt");
        EXPECT_FALSE(fs::exists(dir / "out.pln"));
        std::error_code ec;
        fs::remove(dir / "out.gam", ec);
    }
    EXPECT_EQ(ReadBytes(dir / "Savegame" / "game000.gam"), save);
}

// VarekDemo.ini's music track: a number no track of the music folder can have is named and the
// shipped track 3 plays; one it could have but lacks is named as it fails to play, and one whose
// file is empty is named by its file. Before, each played nothing without a word in the log, and
// the empty one was called missing. An ini in a long folder, saved with a mark, is read.
TEST_F(SampleRun, AMusicTrackOfVarekDemoIniThatCannotPlayIsNamed)
{
    const struct
    {
        const char* value;
        const char* named;
        const char* plays;
    } cases[] = {
        {"-1", "VarekDemo.ini: AudioTrack -1 is no track from 1 to 99: track 3 plays",
         "track 3 plays from 0 ms"},
        {"none", "VarekDemo.ini: AudioTrack 0 is no track from 1 to 99: track 3 plays",
         "track 3 plays from 0 ms"},
        {"100", "VarekDemo.ini: AudioTrack 100 is no track from 1 to 99: track 3 plays",
         "track 3 plays from 0 ms"},
        {"7", "CD audio: track 7 cannot be played: the music folder has no such track", nullptr},
        {"2", "CD audio: track 2 cannot be played: '", nullptr},
    };
    std::ofstream(dir / "music" / "track02.wav");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::ofstream(dir / "VarekDemo.ini") << "[DemoSettings]\r\nAudioTrack=" << c.value << "\r\n";
        // The music begins by frame 40.
        ASSERT_EQ(Start(45, "VAREK_SNAPSHOTS="), 0) << ReadText(dir / "output.txt");
        const std::string log = ReadText(dir / "log.txt");
        EXPECT_NE(log.find(c.named), std::string::npos) << log;
        if (c.plays) {
            EXPECT_NE(log.find(c.plays), std::string::npos) << log;
        }
        if (std::string(c.value) == "2") {
            EXPECT_NE(log.find((dir / "music" / "track02.wav").string() + "' is empty"), std::string::npos)
                << log;
        }
    }
    // An ini that is there but gives no track, empty or a folder in its place, is named; track 3
    // plays. Before, nothing was said. The folder's start also lacks the loading screen's bar
    // picture, which is loaded only when the world loads: the start's box names it. Before, the
    // loading screen drew a plain bar without a word.
    const fs::path ini = dir / "VarekDemo.ini";
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder" : "empty");
        fs::remove_all(ini);
        if (folder) {
            fs::create_directory(ini);
            fs::rename(dir / "resources" / "IMAGES" / "599.bmp", dir / "599.bmp");
        } else {
            std::ofstream{ini};
        }
        ASSERT_EQ(Start(3, "VAREK_SNAPSHOTS="), 0) << ReadText(dir / "output.txt");
        const std::string log = ReadText(dir / "log.txt");
        EXPECT_NE(log.find("VarekDemo.ini: '" + ini.string() +
                           (folder ? "' cannot be read: Is a directory: track 3 plays"
                                   : "' is empty: track 3 plays")),
                  std::string::npos)
            << log;
        if (folder) {
            fs::rename(dir / "599.bmp", dir / "resources" / "IMAGES" / "599.bmp");
            const std::string output = ReadText(dir / "output.txt");
            const size_t box =
                output.find("The installation is incomplete: parts of the screens will be missing.");
            ASSERT_NE(box, std::string::npos) << output;
            EXPECT_NE(output.find((dir / "resources" / "IMAGES" / "599.*").string() + ": no such file", box),
                      std::string::npos)
                << output;
        }
    }
    // The machine's settings name the installation's source in a folder of more than 511 bytes,
    // whose VarekDemo.ini a current editor saved with a byte-order mark: the ini's track plays.
    // Before, so long a folder read as none and track 3 played.
    const fs::path source = dir / std::string(250, 's') / std::string(250, 't') / "Quelle";
    fs::create_directories(source);
    std::ofstream(source / "VarekDemo.ini", std::ios::binary)
        << "\xEF\xBB\xBF[DemoSettings]\r\nAudioTrack=5\r\n";
    fs::copy_file(dir / "music" / "track03.wav", dir / "music" / "track05.wav");
    const fs::path machine = dir / "config" / "varek" / "system.reg";
    const bool known = fs::exists(machine);
    fs::create_directories(machine.parent_path());
    std::ofstream(machine, std::ios::app) << (known ? "" : "REGEDIT4\n")
                                          << "\n[HKEY_LOCAL_MACHINE\\Software\\TuvSoftware\\TheVarek! Demo]\n"
                                             "\"InstallSourcePath\"=\""
                                          << source.string() << "\"\n";
    ASSERT_EQ(Start(45, "VAREK_SNAPSHOTS="), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("track 5 plays from 0 ms"), std::string::npos) << log;
}

// The phone box stands on the west pavement three units up from where the pavement lies (its
// place, by which obstacles were once looked for only in the next unit round it): a click on the
// pavement beyond the box walks the hero round it. He walked straight through it.
TEST_F(SampleRun, AWalkUpThePavementGoesRoundThePhoneBoxStandingOnIt)
{
    std::string script = "5 wheel -6\n"
                         "30 where Telefon\n"
                         "31 click left 290 10    # the pavement beyond the phone box\n";
    for (int frame = 40; frame <= 260; frame += 4)
        script += std::to_string(frame) + " where Hero\n";
    std::ofstream(dir / "script.txt") << script;
    ASSERT_EQ(Start(262, "VAREK_SNAPSHOTS= VAREK_INPUT_SCRIPT=script.txt"), 0)
        << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t box = log.find("Where Telefon at ");
    ASSERT_NE(box, std::string::npos) << log;
    float boxX = 0, boxY = 0, boxZ = 0;
    int ms = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + box + 17, "%d ms: %f %f %f", &ms, &boxX, &boxY, &boxZ), 4) << log;
    // The box's outline reaches 0.1 from its middle each way.
    int inside = 0, places = 0;
    float x = 0, y = 0, z = 0;
    for (size_t at = log.find("Where Hero at "); at != std::string::npos;
         at = log.find("Where Hero at ", at + 1)) {
        ASSERT_TRUE(HeroPlaceAfter(log, at, &x, &y, &z)) << log;
        ++places;
        inside += std::fabs(x - boxX) < 0.1f && std::fabs(z - boxZ) < 0.1f;
    }
    EXPECT_EQ(places, 56);
    EXPECT_EQ(inside, 0) << "the hero walked through the phone box at " << boxX << " " << boxZ;
    EXPECT_GT(z, boxZ + 0.2f) << "the hero did not get beyond the phone box";
}

// The town's passer-by walks up the pavement and turns to the street; a click on the pavement
// ahead of the hero walks it there. The autosave written at the exit holds both where they ended.
// The street's traffic waits meanwhile: the taxi stand is registered, the taxi waits a while
// before it comes up the road, the police car until an alarm system phones it.
TEST_F(SampleRun, ThePasserByWalksAndTurnsAndAClickOnThePavementWalksTheHero)
{
    // The probe logs the ground point the click orders the walk to.
    std::ofstream(dir / "script.txt") << "16 probe 265 125\n16 click left 265 125\n";
    // The task types the run went through are counted into a file of the folder it started in.
    ASSERT_EQ(
        Start(110, "VAREK_SNAPSHOTS=13,18,100 VAREK_INPUT_SCRIPT=script.txt VAREK_TASK_COUNTS=counts.txt"), 0)
        << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"Warning: task skipped", "WARNING: Character could not be initialized correctly."})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;

    // The hero's own task (which walks him where the click says), the passer-by's walk and turn,
    // the stage hand's fog and the back yard's evening: the fuse box's round (its states, the lamp
    // and shed it works by wire, the radio's click, music and switch), the caretaker's smoke over
    // the newspaper, his word for the hero, his walk to the box and his use of it, the
    // pigeons, the shed's workshop and the hidden stand-in were each started and updated.
    const std::string countsText = ReadText(dir / "counts.txt");
    KeepTaskCounts(dir / "counts.txt");
    std::vector<STaskCount> counts;
    int countsLine = 0;
    std::string countsError;
    ASSERT_TRUE(ParseTaskCounts(countsText, counts, countsLine, countsError))
        << countsLine << ": " << countsError << "\n"
        << countsText;
    static const char* const kReachedTypes[] = {
        // clang-format off
        "Hero", "Walk", "Turn", "Fog",
        "SetFlag", "ClearFlag", "Wait", "PlaySound", "Music", "GenerateActionCode",
        "Set Open State", "Clear Open State", "Set Active State", "Clear Active State",
        "Set Locked State", "Clear Locked State", "Set Alarm State", "Clear Alarm State",
        "Set Broken State", "Clear Broken State",
        "SetRemoteOpenState", "SetRemoteBrokenState", "SetRemoteAlarmState", "SetRemoteLockedState",
        "SetRemoteActiveState",
        "PlayAction", "PlayActionSender", "Hide", "Show", "Reduce Crimerate", "Action Walk",
        "BirdEating", "BirdFlying", "Environment Sound", "InitFakeHero",
        "Map Area", "Taxi", "Dynamic Car",
        // clang-format on
    };
    for (const char* type : kReachedTypes) {
        const auto count =
            std::find_if(counts.begin(), counts.end(), [&](const STaskCount& c) { return c.name == type; });
        ASSERT_NE(count, counts.end()) << type << "\n" << countsText;
        EXPECT_GT(count->started, 0u) << type << "\n" << countsText;
        EXPECT_GT(count->updated, 0u) << type << "\n" << countsText;
    }
    // The tool reads the file as the run wrote it: the walk reached, not every placeable type.
    EXPECT_EQ(RunCommand("cd " + Quote(dir) +
                         " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH
                         "' tasks unreached counts.txt > unreached.txt"),
              1);
    const std::string unreached = ReadText(dir / "unreached.txt");
    EXPECT_NE(unreached.find("\"Walk\" started "), std::string::npos) << unreached;
    EXPECT_EQ(unreached.find("  \"Walk\"\n"), std::string::npos) << unreached;
    EXPECT_NE(unreached.find("Unreached: "), std::string::npos) << unreached;

    // The stage hand's "Fog" item starts a second into the game and closes the fog in to 4.5 over
    // two seconds, turning it dark blue (the colour beyond the town's end: the top-screen run of
    // the screens shows it). The far end of the street, drawn in the first picture after the fade,
    // is still drawn once the far plane has come in.
    // The hero stands on the pavement in his own shadow: the paving just behind his shoes is darker
    // than the same row of paving beside him.
    const std::vector<uint8_t> standing = ReadBytes(dir / "snapshot00013.bmp");
    EXPECT_LT(Mean(standing, 290, 337, 350, 343).r, Mean(standing, 225, 337, 275, 343).r - 25);
    // While he walks there, the clicked point carries the pale green walk-target ring.
    auto ringPixels = [](const std::vector<uint8_t>& shot) {
        int n = 0, w = 0, h = 0;
        uint32_t c = 0;
        for (int y = 105; y < 150; ++y)
            for (int x = 235; x < 295; ++x)
                if (BmpPixel(shot, x, y, &w, &h, &c)) {
                    const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                    n += g > 200 && r > 90 && g - r > 50 && g - b > 30;
                }
        return n;
    };
    EXPECT_EQ(ringPixels(standing), 0);
    EXPECT_GT(ringPixels(ReadBytes(dir / "snapshot00018.bmp")), 40);
    const SRegion far = Mean(standing, 380, 0, 620, 8);
    EXPECT_GT(far.r, 60) << "the grey street, not the fog";
    EXPECT_NEAR(far.r, far.b, 25);
    // Right of the accomplice, who stands on the pavement ahead by then. The street there lies deep
    // in the dark blue fog: its grey lifts the red well above the bare fog's 16, and the fog's
    // blue (96) stands above the red by less than all of its 80.
    const SRegion closed = Mean(ReadBytes(dir / "snapshot00100.bmp"), 480, 0, 620, 8);
    EXPECT_GT(closed.r, 16 + 25) << "the grey street, not the bare fog";
    EXPECT_GT(closed.b - closed.r, 5) << "the street in the fog";
    EXPECT_LT(closed.b - closed.r, 80 - 15) << "the grey street, not the bare fog";
    EXPECT_NEAR(closed.g - 24, (closed.r - 16) * 1.0, 12) << "the fog's colour over a grey street";

    const fs::path saved = dir / "Savegame" / "game000.gam";
    ASSERT_TRUE(fs::exists(saved)) << log;
    ASSERT_TRUE(LoadWorldAndSave(dir, saved));
    // Placed objects keep no names of their own: they go by their definitions'.
    auto placed = [](const char* definition) -> CWorldObject* {
        for (CNode* n = WorldRoot->firstChild; n; n = n->next) {
            auto* o = static_cast<CWorldObject*>(n);
            if (o->Definition() && std::strcmp(o->Definition()->GetName(), definition) == 0)
                return o;
        }
        return nullptr;
    };
    CWorldObject* walker = placed("Passant");
    CWorldObject* hero = placed("Hero");
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(hero, nullptr);
    EXPECT_NEAR(walker->position.x, -0.66f, 0.05f);
    EXPECT_NEAR(walker->position.z, 1.3f, 0.05f);
    EXPECT_EQ(walker->angle, 1.5707964f);
    // The hero started at (-0.72, 0.1) and stands a few steps up the west pavement, on the clicked
    // ground point.
    EXPECT_GT(hero->position.z, 0.6f);
    EXPECT_GT(hero->position.x, -0.95f);
    EXPECT_LT(hero->position.x, -0.45f);
    const size_t probe = log.find("Probe 265 125: ground ");
    ASSERT_NE(probe, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + probe + 22, "%f %f %f", &x, &y, &z), 3) << log.substr(probe, 60);
    EXPECT_LT(std::hypot(hero->position.x - x, hero->position.z - z), 0.05f)
        << "clicked " << x << " " << z << ", hero at " << hero->position.x << " " << hero->position.z;
    EXPECT_NEAR(hero->position.y, y, 0.05f);
    // The cars stand where they were placed, on the road behind the camera.
    const struct
    {
        const char* car;
        float x, z;
    } parked[] = {{"Taxi", 0.33f, -1.6f},
                  {"Taxi_wartend", -0.33f, -3.5f},
                  {"Lieferwagen", -0.33f, -1.4f},
                  {"Polizeiauto", 0.0f, -2.6f}};
    CWorldObject* street = nullptr;
    for (CNode* n = WorldRoot->firstChild; n && !street; n = n->next)
        if (std::strcmp(n->GetName(), "Strasse") == 0)
            street = static_cast<CWorldObject*>(n);
    ASSERT_NE(street, nullptr);
    for (const auto& p : parked) {
        CWorldObject* car = nullptr;
        for (CNode* n = street->firstChild; n && !car; n = n->next) {
            auto* o = static_cast<CWorldObject*>(n);
            if (o->Definition() && std::strcmp(o->Definition()->GetName(), p.car) == 0)
                car = o;
        }
        ASSERT_NE(car, nullptr) << p.car;
        EXPECT_NEAR(car->position.x, p.x, 0.02f) << p.car;
        EXPECT_NEAR(car->position.z, p.z, 0.02f) << p.car;
    }
    ClearWorld();
}

namespace {

// Pixels whose colour is within `tolerance` of `rgb` on every channel.
int PixelsNear(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1, uint32_t rgb, int tolerance)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t c = 0;
            if (!BmpPixel(bmp, x, y, &w, &h, &c))
                continue;
            bool close = true;
            for (int shift : {16, 8, 0})
                close = close && std::abs(int((c >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= tolerance;
            n += close;
        }
    return n;
}

} // namespace

// The HUD bar lies along the bottom of the game view with its side panels and the cash; its map
// button opens the town map in the top left corner, its title bar drags the small window down
// with its buttons, and a second click on the bar's button closes it.
TEST_F(SampleRun, TheBarLiesAlongTheBottomAndItsMapButtonOpensAndClosesTheMap)
{
    std::ofstream(dir / "input.txt") << "30 snapshot bar.bmp\n"
                                        "31 move 32 434\n"
                                        "33 click left 32 434\n"
                                        "50 snapshot map.bmp\n"
                                        "53 move 120 22       # the map's title bar\n"
                                        "55 down left\n"
                                        "57 move 120 50\n"
                                        "59 move 120 90\n"
                                        "61 move 120 122\n"
                                        "63 up left\n"
                                        "75 snapshot dragged.bmp\n"
                                        "81 move 32 434\n"
                                        "83 click left 32 434\n"
                                        "100 snapshot closed.bmp\n";
    ASSERT_EQ(Start(102, "VAREK_INPUT_SCRIPT=input.txt"), 0) << ReadText(dir / "output.txt");
    const std::vector<uint8_t> bar = ReadBytes(dir / "bar.bmp");
    const std::vector<uint8_t> map = ReadBytes(dir / "map.bmp");
    const std::vector<uint8_t> closed = ReadBytes(dir / "closed.bmp");
    ASSERT_FALSE(bar.empty() || map.empty() || closed.empty());

    // The background between the side panels: the dark blue-grey of the bar over the street.
    const SRegion background = Mean(bar, 100, 420, 260, 452);
    EXPECT_LT(background.r, 90);
    EXPECT_GT(background.b, background.r + 10);
    // Both side panels, the right one with the backpack, the left one with the map button.
    const SRegion right = Mean(bar, 566, 402, 630, 466);
    EXPECT_GT(right.distinct, 8);
    EXPECT_GT(PixelsNear(bar, 566, 402, 630, 466, 0x6E5032, 30), 100) << "the backpack";
    EXPECT_GT(PixelsNear(bar, 8, 402, 60, 466, 0xDEE2CE, 20), 100) << "the map button";
    // The cash of REALTIME in yellow on the plate's window.
    EXPECT_GT(PixelsNear(bar, 280, 424, 360, 444, 0xFFFF00, 90), 20) << "the cash text";

    // The map's open land in the top left corner only while it is open.
    const uint32_t land = 0xDEE2CE;
    EXPECT_LT(PixelsNear(bar, 30, 40, 210, 160, land, 12), 100);
    EXPECT_GT(PixelsNear(map, 30, 40, 210, 160, land, 12), 3000);
    EXPECT_LT(PixelsNear(closed, 30, 40, 210, 160, land, 12), 100);
    // The zoom button's yellow figure stands on its plate, in front of the plate and the world.
    EXPECT_GT(AmberPixels(map, 12, 0, 46, 28), 15);
    EXPECT_EQ(AmberPixels(bar, 12, 0, 46, 28), 0);
    // Dragged 100 pixels down, the window takes its land, its zoom button (plate and figure) and
    // its close button's plate along: nothing of them stays at the top.
    const std::vector<uint8_t> dragged = ReadBytes(dir / "dragged.bmp");
    EXPECT_GT(PixelsNear(dragged, 30, 140, 210, 260, land, 12), 3000);
    EXPECT_GT(AmberPixels(dragged, 12, 100, 46, 128), 15) << "the zoom button's figure moved along";
    EXPECT_EQ(AmberPixels(dragged, 12, 0, 46, 28), 0) << "the zoom button's figure left behind";
    // The zoom and close buttons' plates look 100 pixels lower as they looked at the top.
    for (const auto& [x0, x1, what] : {std::tuple{12, 46, "zoom"}, std::tuple{192, 230, "close"}}) {
        int w = 0, h = 0, moved = 0, area = 0;
        uint32_t a = 0, b = 0;
        for (int y = 2; y < 22; ++y)
            for (int x = x0; x < x1; ++x, ++area)
                if (BmpPixel(map, x, y, &w, &h, &a) && BmpPixel(dragged, x, y + 100, &w, &h, &b) &&
                    std::abs(int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF)) < 40 &&
                    std::abs(int(a & 0xFF) - int(b & 0xFF)) < 40)
                    ++moved;
        EXPECT_GT(moved, area * 3 / 4) << "the " << what << " button's plate stayed behind";
    }
    // The street beside it stays as it was.
    const SRegion before = Mean(bar, 450, 200, 630, 385), after = Mean(closed, 450, 200, 630, 385);
    EXPECT_NEAR(before.r, after.r, 3);
    EXPECT_NEAR(before.b, after.b, 3);
}
