// The game's characters on roads of the burglary: the hero hiding in the open safe while the plan is
// recorded.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using namespace sampletest;

class GuardRoadsRun : public GameInstallation
{
};

// The hero as a snapshot of the view behind him shows him: his black hat and his blue trousers.
struct SHeroPixels
{
    int hat = 0, trousers = 0;
};

SHeroPixels HeroPixels(const std::vector<uint8_t>& bmp, int left, int top)
{
    SHeroPixels p;
    p.hat = CountPixels(bmp, left, top, left + 50, top + 35, [](uint32_t c) {
        return ((c >> 16) & 0xFF) < 45 && ((c >> 8) & 0xFF) < 45 && (c & 0xFF) < 45;
    });
    p.trousers = CountPixels(bmp, left, top + 120, left + 50, top + 205, [](uint32_t c) {
        const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
        return b > r + 50 && b > g + 50 && r < 130;
    });
    return p;
}

// Planning, the safe broken open: a held press on the open safe and the bubble's right slice (look
// into it). The hero steps to the safe, and once the recording goes on he is gone: he hides in it,
// and no label names him. The next order, a click on the floor, brings him out where he hid; it
// walks him nowhere.
TEST_F(GuardRoadsRun, TheHeroHidesInTheOpenSafeAndTheNextOrderBringsHimOut)
{
    const std::string doorAndSafe(kFromTheDoorToTheCar);
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << kPickTheFrontDoor
                                      << doorAndSafe.substr(0, doorAndSafe.find("1340 point Schmuck"))
                                      << "1340 move 362 125   # the open safe, clear of the jewellery\n"
                                         "1341 down left\n"
                                         "1358 bubble right\n"
                                         "1360 up left\n"
                                         "1376 snapshot waits.bmp\n"
                                      << ClickAt(1410, 216, 437, "record again")
                                      << "1418 snapshot hidden.bmp\n"
                                         "1418 where Hero\n"
                                         "1418 labels\n"
                                      << ClickAt(1440, 216, 437, "record again")
                                      << "1448 probe 450 330\n"
                                         "1450 click left 450 330  # the floor beside the safe\n"
                                         "1510 snapshot out.bmp\n"
                                         "1510 where Hero\n"
                                         "1510 labels\n";
    ASSERT_EQ(RunScriptedGame(dir, 1512), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    EXPECT_NE(log.find("Bubble right at "), std::string::npos) << log;

    // Before, beside the open safe; then gone, and back.
    const SHeroPixels waits = HeroPixels(ReadBytes(dir / "waits.bmp"), 295, 130);
    const SHeroPixels hidden = HeroPixels(ReadBytes(dir / "hidden.bmp"), 295, 130);
    const SHeroPixels out = HeroPixels(ReadBytes(dir / "out.bmp"), 295, 130);
    EXPECT_GT(waits.hat, 500);
    EXPECT_GT(waits.trousers, 500);
    EXPECT_LT(hidden.hat, 20) << "the hero hides in the safe";
    EXPECT_LT(hidden.trousers, 20) << "the hero hides in the safe";
    EXPECT_GT(out.hat, 500) << "out of the safe";
    EXPECT_GT(out.trousers, 500) << "out of the safe";

    // No label while he hides; out, he stands where he hid, short of the floor clicked.
    const size_t hiding = log.find("Where Hero at ");
    ASSERT_NE(hiding, std::string::npos) << log;
    const size_t cameOut = log.find("Where Hero at ", hiding + 1);
    ASSERT_NE(cameOut, std::string::npos) << log;
    EXPECT_EQ(log.substr(hiding, cameOut - hiding).find("Label Hero at "), std::string::npos) << log;
    EXPECT_NE(log.find("Label Hero at ", cameOut), std::string::npos) << log;
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0, px = 0, py = 0, pz = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, hiding, &x0, &y0, &z0)) << log;
    ASSERT_TRUE(HeroPlaceAfter(log, cameOut, &x1, &y1, &z1)) << log;
    const size_t probe = log.find("Probe 450 330: ground ");
    ASSERT_NE(probe, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + probe + 22, "%f %f %f", &px, &py, &pz), 3) << log;
    EXPECT_FLOAT_EQ(x1, x0);
    EXPECT_FLOAT_EQ(z1, z0);
    EXPECT_GT(std::hypot(px - x0, pz - z0), 0.15f) << "the click was on the floor away from him";

    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "guard-roads";
    fs::create_directories(kept, ec);
    for (const char* shot : {"waits.bmp", "hidden.bmp", "out.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
}

} // namespace
