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

// "Camera turns clear of walls" ticked on the options' game page and the game played on: the hero
// stands on the pavement a little short of the hoarding, and the camera following him swings round
// to his side away from it, so that the hoarding stands beyond him in the picture, not between the
// view and him: its dark board above his figure, his figure in front of it. Without the tick the
// camera keeps looking up the street, the hoarding behind it.
TEST_F(WatchmanRun, WithTheCameraTurningClearOfWallsTheHoardingStandsBeyondTheHero)
{
    // The hoarding's board as lit, a dark olive.
    const auto board = [](const SRegion& m) { return m.r < 90 && m.g < 90 && m.b < 45 && m.r > m.b + 15; };
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "as it was");
        std::error_code ec;
        fs::remove_all(dir / "config", ec);
        std::string script;
        if (ticked)
            script += "5 key ESCAPE press      # the options\n" + ClickAt(40, 320, 252, "game options") +
                      ClickAt(80, 329, 137, "Camera turns clear of walls") + ClickAt(110, 256, 412, "OK") +
                      ClickAt(120, 320, 352, "Resume game");
        std::ofstream(dir / "script.txt") << script
                                          << "200 labels\n"
                                             "200 where Hero\n"
                                             "200 snapshot camera.bmp\n";
        ASSERT_EQ(RunScriptedGame(dir, 202), 0) << ReadText(dir / "output.txt");
        const std::string log = ReadText(dir / "log.txt");
        const std::string settings = ReadText(dir / "config" / "varek" / "user.reg");
        EXPECT_NE(settings.find(ticked ? "\"FixedCamera\"=dword:00000000" : "\"FixedCamera\"=dword:00000001"),
                  std::string::npos)
            << settings;
        float x = 0, y = 0, z = 0;
        const size_t where = log.find("Where Hero at ");
        ASSERT_NE(where, std::string::npos) << log;
        ASSERT_EQ(std::sscanf(log.c_str() + log.find(": ", where) + 2, "%f %f %f", &x, &y, &z), 3) << log;
        EXPECT_NEAR(z, 0.1f, 0.05f) << "at his place, 0.7 short of the hoarding (z -0.6)";
        // His label in the picture's middle, his figure under it and the view's middle above him.
        int l = 0, t = 0, r = 0, b = 0;
        const size_t label = log.find("Label Hero at ");
        ASSERT_NE(label, std::string::npos) << log;
        ASSERT_EQ(std::sscanf(log.c_str() + label + 14, "%d %d %d %d", &l, &t, &r, &b), 4) << log;
        EXPECT_TRUE(l > 250 && r < 390 && t > 180 && b < 280) << l << " " << t << " " << r << " " << b;
        const std::vector<uint8_t> shot = ReadBytes(dir / "camera.bmp");
        const SRegion figure = Mean(shot, l + 4, b + 4, r - 4, b + 60);
        const SRegion beyond = Mean(shot, l - 16, t - 150, r + 16, t - 90);
        EXPECT_FALSE(board(figure)) << "the hero hidden: " << figure.r << " " << figure.g << " " << figure.b;
        EXPECT_EQ(board(beyond), ticked) << beyond.r << " " << beyond.g << " " << beyond.b;
        const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "watchman";
        fs::create_directories(kept, ec);
        fs::copy_file(dir / "camera.bmp", kept / (ticked ? "camera_clear.bmp" : "camera_fixed.bmp"),
                      fs::copy_options::overwrite_existing, ec);
    }
}

} // namespace
