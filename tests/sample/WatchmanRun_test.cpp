// What the watchman sees, in the game on the "watch" variant: he paces the west pavement, which is
// a place he looks over, towards the hero, and a hoarding across it stands between them.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <cstdio>
#include <string>

namespace {

using namespace sampletest;

class WatchmanRun : public GameInstallation
{
protected:
    WatchmanRun() : GameInstallation("watch") {}
};

// The watchman walks up the pavement to the hoarding while the hero stands behind it: he sees
// nobody, at every step of his way. The hero then walks out onto the road, in the open; the
// watchman's next walk up the pavement faces him, he sees him and calls out: the person, who has
// turned the view round, sees the watchman's speech bubble. Before the turn, the watchman out of
// the picture, the bubble keeps to the picture's edge, whole: above the HUD bar and clear of the
// tutorial's emblem. It stood under the emblem in the top right corner, which covered the call's
// last words.
TEST_F(WatchmanRun, TheWatchmanDoesNotSeeTheHeroBehindTheHoardingAndCallsOutWhenHeStandsInTheOpen)
{
    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "60 says Wachmann\n"
                                         "100 says Wachmann\n"
                                         "140 says Wachmann\n"
                                         "150 where Wachmann\n"
                                         "190 says Wachmann\n"
                                         "200 click left 450 250   # onto the road\n"
                                         "330 labels\n"
                                         "330 snapshot away.bmp\n"
                                         "332 down right 320 240   # the view turned to the watchman\n"
                                         "334 move 280 240\n"
                                         "336 move 240 240\n"
                                         "338 move 200 240\n"
                                         "340 up right 200 240\n"
                                         "360 where Hero\n"
                                         "360 says Wachmann\n"
                                         "360 labels\n"
                                         "360 snapshot seen.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 362), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const std::string said = "Says Wachmann: Hey, you there! What are you up to?";
    // Up to the hoarding, the hero behind it: not seen.
    const size_t walkedOut = log.find("Where Hero at ");
    ASSERT_NE(walkedOut, std::string::npos) << log;
    size_t behind = 0;
    for (size_t at = log.find("Says Wachmann: "); at < walkedOut; at = log.find("Says Wachmann: ", at + 1)) {
        EXPECT_EQ(log.compare(at, 22, "Says Wachmann: nothing"), 0) << log.substr(at, 60);
        ++behind;
    }
    EXPECT_EQ(behind, 4u) << log;
    float x = 0, y = 0, z = 0;
    const size_t guardAt = log.find("Where Wachmann at ");
    ASSERT_NE(guardAt, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find(": ", guardAt) + 2, "%f %f %f", &x, &y, &z), 3) << log;
    EXPECT_GT(z, -1.6f) << "by the hoarding (at z -0.6), the hero 0.7 behind it";
    // In the open on the road, and seen.
    ASSERT_EQ(std::sscanf(log.c_str() + log.find(": ", walkedOut) + 2, "%f %f %f", &x, &y, &z), 3) << log;
    EXPECT_GT(x, -0.5f) << "off the pavement";
    EXPECT_NE(log.find(said, walkedOut), std::string::npos) << log;
    // The watchman out of the picture: no name label for him, and his call whole in the picture.
    const size_t away = log.find("Bubble over Wachmann at ");
    ASSERT_NE(away, std::string::npos) << log;
    EXPECT_EQ(log.rfind("Label Wachmann at ", away), std::string::npos) << "the watchman in the picture";
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + away + 24, "%d %d %d %d", &l, &t, &r, &b), 4) << log;
    EXPECT_TRUE(l >= 0 && t >= 0 && r <= 640 && r - l > 100) << l << " " << t << " " << r << " " << b;
    EXPECT_LE(b, 389) << "under the HUD bar";
    {
        int el = 0, et = 0, er = 0, eb = 0;
        const size_t emblem = log.find("Emblem at ", away);
        ASSERT_NE(emblem, std::string::npos) << log;
        ASSERT_EQ(std::sscanf(log.c_str() + emblem + 10, "%d %d %d %d", &el, &et, &er, &eb), 4) << log;
        EXPECT_FALSE(l < er && el < r && t < eb && et < b)
            << "under the emblem: " << l << " " << t << " " << r << " " << b << " and " << el << " " << et
            << " " << er << " " << eb;
    }
    // Turned to him, the bubble is in the picture, over the watchman's name label, its frame drawn.
    const size_t bubble = log.find("Bubble over Wachmann at ", away + 1);
    ASSERT_NE(bubble, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + bubble + 24, "%d %d %d %d", &l, &t, &r, &b), 4) << log;
    EXPECT_TRUE(l >= 0 && t >= 0 && r <= 640 && b <= 400 && r - l > 100)
        << l << " " << t << " " << r << " " << b;
    const std::vector<uint8_t> seen = ReadBytes(dir / "seen.bmp");
    EXPECT_GT(CountPixels(seen, l, t, r, b,
                          [](uint32_t c) {
                              return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 120 && (c & 0xFF) < 90;
                          }),
              60)
        << "the bubble's frame";
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "watchman";
    fs::create_directories(kept, ec);
    for (const char* shot : {"away.bmp", "seen.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
}

} // namespace
