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
// turned the view round, sees the watchman's speech bubble.
TEST_F(WatchmanRun, TheWatchmanDoesNotSeeTheHeroBehindTheHoardingAndCallsOutWhenHeStandsInTheOpen)
{
    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "60 says Wachmann\n"
                                         "100 says Wachmann\n"
                                         "140 says Wachmann\n"
                                         "150 where Wachmann\n"
                                         "190 says Wachmann\n"
                                         "200 click left 450 250   # onto the road\n"
                                         "262 down right 320 240   # the view turned to the watchman\n"
                                         "264 move 280 240\n"
                                         "266 move 240 240\n"
                                         "268 move 200 240\n"
                                         "270 up right 200 240\n"
                                         "330 where Hero\n"
                                         "330 says Wachmann\n"
                                         "330 labels\n"
                                         "330 snapshot seen.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 332), 0) << ReadText(dir / "output.txt");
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
    // The bubble is in the picture, over the watchman's name label, its frame drawn.
    const size_t bubble = log.find("Bubble over Wachmann at ");
    ASSERT_NE(bubble, std::string::npos) << log;
    int l = 0, t = 0, r = 0, b = 0;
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
    fs::copy_file(dir / "seen.bmp", kept / "seen.bmp", fs::copy_options::overwrite_existing, ec);
}

} // namespace
