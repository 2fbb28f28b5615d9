// The game's characters on roads of the burglary: the hero hiding in the open safe while the plan is
// recorded; a hand laid on the watchman in a plan, which stops him on his round when the plan runs,
// and the hero's walk cut short where the burglary's reach ends; a watchman upstairs who sees the hero
// coming up the stairs only once he is above their middle.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

// The "Where NAME at N ms: x y z" lines of the log between two offsets.
struct SPlaceAt
{
    int ms = 0;
    float x = 0, y = 0, z = 0;
};

std::vector<SPlaceAt> PlacesOf(const std::string& log, const std::string& name, size_t from, size_t to)
{
    std::vector<SPlaceAt> places;
    const std::string tag = "Where " + name + " at ";
    for (size_t at = log.find(tag, from); at < to; at = log.find(tag, at + 1)) {
        SPlaceAt p;
        if (std::sscanf(log.c_str() + at + tag.size(), "%d ms: %f %f %f", &p.ms, &p.x, &p.y, &p.z) == 4)
            places.push_back(p);
    }
    return places;
}

// Planning, the view turned to look down the street at the watchman on his way to his post: a held
// press on him and the bubble's middle slice (a hand on him). The hero walks to where he stood
// and says that his hands can't help there (a click on that bubble would only take it off), as he
// does when the plan, opened again, is run forward;
// recorded again, a click far down the pavement walks him on until the burglary's reach ends, where
// he stops and says so. The plan is saved, opened for editing and run forward: as the hand is laid
// on him the watchman stops where he is for five seconds (while recorded he walked on to his post),
// then goes on to his post; the hero stops where the recording stopped him, short of the place
// clicked, and says again why (before, he stood there mute).
TEST_F(GuardRoadsRun, AHandOnTheWatchmanStopsHimOnHisRoundAndTheHerosWalkStopsWhereItWasCutShort)
{
    const std::string atThePhone(kPlanAtThePhone);
    constexpr int kSave = 1000, kEdit = kSave + 158, kRunForward = kEdit + 120, kEnd = kRunForward + 292;
    std::string script = atThePhone.substr(0, atThePhone.find("690 click left")) +
                         "676 wheel -3\n"
                         "678 down right 320 240   # the view turned to look down the street\n"
                         "680 move 380 240\n"
                         "682 move 440 240\n"
                         "684 move 560 240\n"
                         "686 up right 560 240\n"
                         "687 down right 320 300   # and tipped\n"
                         "688 move 320 260\n"
                         "689 move 320 220\n"
                         "690 move 320 180\n"
                         "691 up right 320 180\n"
                         "700 point Wachmann\n"
                         "701 down left\n"
                         "718 bubble middle\n"
                         "720 up left\n"
                         "740 where Wachmann\n"
                         "840 where Wachmann\n"
                         "940 says Hero\n" +
                         ClickAt(945, 216, 437, "record again") +
                         "953 probe 270 172\n"
                         "955 click left 270 172   # far down the pavement, above the hero's bubble\n"
                         "975 says Hero\n"
                         "990 where Hero\n" +
                         SaveThePlan(kSave) + ClickAt(kEdit, kEditAPlan[0], kEditAPlan[1], "edit a plan") +
                         ClickAt(kEdit + 42, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
                         ClickAt(kEdit + 82, 510, 435, "the overview's OK") +
                         ClickAt(kRunForward, 216, 437, "run forward");
    for (int frame = kRunForward + 20; frame < kEnd; frame += 20)
        script += std::to_string(frame) + " where Wachmann\n" + std::to_string(frame) + " says Hero\n";
    script += std::to_string(kEnd - 2) + " where Hero\n";
    std::ofstream(dir / "script.txt") << script;
    ASSERT_EQ(RunScriptedGame(dir, kEnd), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"not in the view", "no object by that name", "Bubble: not open", "under a screen"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    const size_t replay = log.find("Loading Plan...\nfinished.");
    ASSERT_NE(replay, std::string::npos) << log;
    const std::string tooFar = "Says Hero: I am too far away from the job.";
    EXPECT_LT(log.find(tooFar), replay) << "recorded\n" << log;
    EXPECT_NE(log.find(tooFar, replay), std::string::npos) << "run forward\n" << log.substr(replay);

    // Recorded and run forward, the hand on him is no order he takes: the hero, at him, says so.
    auto saysAHandLine = [&](size_t from, size_t to) {
        for (size_t at = log.find("Says Hero: ", from); at < to; at = log.find("Says Hero: ", at + 1)) {
            const std::string line = log.substr(at + 11, log.find('\n', at) - at - 11);
            for (const char* hand : {"Nothing to do with him by hand.", "My hands can't help with him.",
                                     "I'd better leave him alone."})
                if (line == hand)
                    return true;
        }
        return false;
    };
    EXPECT_TRUE(saysAHandLine(0, replay)) << "recorded\n" << log;
    EXPECT_TRUE(saysAHandLine(replay, std::string::npos)) << "run forward\n" << log.substr(replay);

    // Recorded, the watchman walked on to his post (at z -1.55) after the hand was laid on him.
    const std::vector<SPlaceAt> recorded = PlacesOf(log, "Wachmann", 0, replay);
    ASSERT_EQ(recorded.size(), 2u) << log;
    EXPECT_LT(recorded[0].z, -2.2f) << "on his way when the hand was laid on him";
    EXPECT_GT(recorded[1].z, -1.6f) << "at his post";
    // Replayed, he stands from about then for five seconds, then goes on to his post.
    const std::vector<SPlaceAt> replayed = PlacesOf(log, "Wachmann", replay, std::string::npos);
    int stood = 0;
    float frozenAt = 0;
    for (const SPlaceAt& p : replayed)
        if (p.ms >= 2000 && p.ms <= 6000) {
            frozenAt = stood++ ? frozenAt : p.z;
            EXPECT_LT(p.z, -2.4f) << "at " << p.ms << " ms: frozen where the hand was laid on him";
            EXPECT_EQ(p.z, frozenAt) << "at " << p.ms << " ms";
        }
    EXPECT_GE(stood, 5) << log.substr(replay);
    ASSERT_FALSE(replayed.empty());
    EXPECT_GT(replayed.back().z, -1.6f) << "back on his round, at his post";

    // The hero stops where the recording stopped him, short of the pavement clicked.
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0, px = 0, py = 0, pz = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &x0, &y0, &z0)) << log;
    ASSERT_TRUE(HeroPlaceAfter(log, replay, &x1, &y1, &z1)) << log;
    const size_t probe = log.find("Probe 270 172: ground ");
    ASSERT_NE(probe, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + probe + 22, "%f %f %f", &px, &py, &pz), 3) << log;
    EXPECT_LT(pz, z0 - 0.5f) << "the place clicked lies well beyond";
    EXPECT_NEAR(x1, x0, 0.01f);
    EXPECT_NEAR(z1, z0, 0.01f);
}

class StairsGuardRun : public GameInstallation
{
protected:
    StairsGuardRun() : GameInstallation("stairs") {}
};

// In the street, the "stairs" sample: the hero crosses the road to Haus_B, opens its door with the
// bubble's hand and goes in, then up its stairs to their middle, where he stops. The watchman
// upstairs faces the stairs, but one on the stairs at their middle sees nobody and is seen by
// nobody: he says nothing, second after second. A click higher up the stairs takes the hero above
// their middle, and the watchman above him sees him: he calls out, and the person sees the bubble.
// Nobody else up there wears a name.
TEST_F(StairsGuardRun, TheWatchmanUpstairsSeesTheHeroOnlyAboveTheMiddleOfTheStairs)
{
    const std::string watchman = "\\Haus_B\\Stockwerk_2\\innen\\Wachmann";
    std::string script = "5 wheel -6\n"
                         "10 down right 320 240   # the view turned: the road at the top\n"
                         "12 move 280 240\n"
                         "14 move 240 240\n"
                         "16 move 200 240\n"
                         "18 move 160 240\n"
                         "20 up right 160 240\n"
                         "40 click left 550 50    # across the road\n"
                         "122 click left 450 20   # Haus_B's garden path\n"
                         "200 point \\Haus_B\\Door_Right\n"
                         "201 down left\n"
                         "218 bubble middle\n"
                         "220 up left\n"
                         "280 click left 300 140  # in, onto the floor\n"
                         "380 click left 120 30   # halfway up the stairs\n"
                         "540 click left 300 180  # higher up\n"
                         "610 labels\n"
                         "610 snapshot seen.bmp\n";
    for (int frame = 470; frame < 620; frame += 10)
        script +=
            std::to_string(frame) + " where Hero\n" + std::to_string(frame) + " says " + watchman + "\n";
    std::ofstream(dir / "script.txt") << script;
    ASSERT_EQ(RunScriptedGame(dir, 622), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;

    // Each "where" line with the "says" line after it.
    const std::string said = "Says " + watchman + ": ";
    int halfway = 0, above = 0;
    for (size_t at = log.find("Where Hero at "); at != std::string::npos;
         at = log.find("Where Hero at ", at + 1)) {
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(HeroPlaceAfter(log, at, &x, &y, &z)) << log;
        const size_t says = log.find(said, at);
        ASSERT_NE(says, std::string::npos) << log;
        const std::string words = log.substr(says + said.size(), log.find('\n', says) - says - said.size());
        EXPECT_TRUE(x > 1.85f && x < 2.65f) << "on the stairs: " << x;
        if (y < 0.4f) {
            EXPECT_NEAR(y, 0.37f, 0.01f) << "halfway up";
            EXPECT_EQ(words, "nothing") << "at y " << y;
            ++halfway;
        } else if (y > 0.5f) {
            EXPECT_LT(y, 0.7f) << "still on the stairs";
            EXPECT_EQ(words, "Hey, you there! What are you up to?") << "at y " << y;
            ++above;
        }
    }
    EXPECT_GE(halfway, 5) << log;
    EXPECT_GE(above, 3) << log;

    // Up there only the watchman is named beside the hero: the stage hand who waits on that floor to
    // turn the fog is hidden (he stood by the bed in the hero's figure, a second "Hero" at the edge).
    EXPECT_EQ(log.find("\nLabel Regie at "), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "\nLabel "), 2u) << log;
    EXPECT_EQ(Occurrences(log, "\nLabel Hero at "), 1u) << log;

    // The bubble in the picture, its frame drawn.
    const size_t bubble = log.find("Bubble over Wachmann at ");
    ASSERT_NE(bubble, std::string::npos) << log;
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + bubble + 24, "%d %d %d %d", &l, &t, &r, &b), 4) << log;
    EXPECT_GT(CountPixels(ReadBytes(dir / "seen.bmp"), l, t, r, b,
                          [](uint32_t c) {
                              return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 120 && (c & 0xFF) < 90;
                          }),
              60)
        << "the bubble's frame";
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "guard-roads";
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "seen.bmp", kept / "stairs_seen.bmp", fs::copy_options::overwrite_existing, ec);
}

} // namespace
