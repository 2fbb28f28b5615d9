// The street's house doors and windows as the hero meets them: a walk order to a place inside a
// house leads through its front door, and a locked one keeps him out; a window on the ground floor
// is reached from outside and climbed in through.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <string>
#include <vector>

namespace {

using namespace sampletest;

// "Where Hero at N ms: x y z" lines of the log from `from` on, their positions.
std::vector<std::vector<float>> HeroPlaces(const std::string& log, size_t from)
{
    std::vector<std::vector<float>> found;
    float x = 0, y = 0, z = 0;
    for (size_t at = log.find("Where Hero at ", from); HeroPlaceAfter(log, at, &x, &y, &z);
         at = log.find("Where Hero at ", at + 1))
        found.push_back({x, y, z});
    return found;
}

// Haus_C's front wall runs along z at x -1.19..-1.15, its front door locked at z 1.4. The hero
// walks up the pavement past it and, with Ctrl held for the path finder's log, orders the action
// of an upper window: its work spot lies inside. The way leads through the front door, which is
// closed: the search retries with it, he walks to its outer side and waits there, asking it to
// open; the door answers "Locked." and he stays outside on the garden path.
TEST_F(BurglaryLevel, AnOrderIntoTheLockedHouseLeavesTheHeroWaitingOutsideItsFrontDoor)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "31 click left 300 95    # up the pavement\n"
                                         "100 key CONTROL down\n"
                                         "150 point \\Haus_C\\Stockwerk_2\\aussen\\Window_Left\n"
                                         "151 down left\n"
                                         "168 bubble middle\n"
                                         "170 up left\n"
                                         "200 where Hero\n"
                                         "210 says Hero\n"
                                         "250 where Hero\n"
                                         "300 where Hero\n";
    const int rc = RunScriptedGame(dir, 305);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    const size_t order = log.find("Bubble middle at ");
    ASSERT_NE(order, std::string::npos) << log;
    EXPECT_NE(log.find("PATHFINDER::FindLocalPath(): retrying with closed door at ", order),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Says Hero: Locked.", order), std::string::npos) << "the door asked to open\n" << log;
    const std::vector<std::vector<float>> places = HeroPlaces(log, order);
    ASSERT_EQ(places.size(), 3u) << log;
    for (const std::vector<float>& p : places) {
        EXPECT_GT(p[0], -1.14f) << "outside the front wall\n" << log;
        EXPECT_NEAR(p[2], 1.4f, 0.1f) << "before the door\n" << log;
    }
    EXPECT_EQ(places[1], places[2]) << "he stays\n" << log;
}

// The plan at the phone, its recording begun (the hero back on the west pavement where the plan
// starts), the view zoomed out: a held press on Haus_C's upper window orders its action, whose work
// spot lies inside, upstairs. The way leads along the front walk, which meets the house front: the
// walk stops at the locked front door, which answers "Locked.", and he stays outside it on the
// ground. The plan saved and carried out, he walks there again and stops at the door as recorded.
// (The walk reached under the front wall beside the door, so the way went through the wall, past
// the shut door, up the stairs to the window, where he stood inside.)
TEST_F(BurglaryLevel, AWalkToTheUpperWindowWhilePlanningStopsAtTheLockedFrontDoor)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    const std::string atThePhone(kPlanAtThePhone);
    std::ofstream(dir / "script.txt")
        << atThePhone.substr(0, atThePhone.find("690 click left"))
        << "676 wheel -16\n"
           "710 point \\Haus_C\\Stockwerk_2\\aussen\\Window_Left\n"
           "711 down left\n"
           "728 bubble middle\n"
           "730 up left\n"
           "780 says Hero\n"
           "800 says Hero\n"
           "820 says Hero\n"
           "820 where Hero\n"
           "860 where Hero\n"
           "890 where Hero\n"
        << SaveThePlan(900) << ClickAt(1058, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan")
        << ClickAt(1100, kFirstSlot[0], kFirstSlot[1], "the saved plan")
        << "1300 where Hero\n"
           "1300 says Hero\n"
           "1400 where Hero\n";
    const int rc = RunScriptedGame(dir, 1402);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const size_t order = log.find("Bubble middle at ", log.find("Bubble middle at ") + 1);
    ASSERT_NE(order, std::string::npos) << log;
    const size_t carriedOut = log.find("Loading Plan...", order);
    ASSERT_NE(carriedOut, std::string::npos) << log;
    for (const size_t from : {order, carriedOut}) {
        const std::string run = log.substr(from, from == order ? carriedOut - order : std::string::npos);
        EXPECT_NE(run.find("Says Hero: Locked."), std::string::npos) << "the door asked to open\n" << run;
        EXPECT_EQ(run.find("Says Hero: Too far to jump."), std::string::npos) << run;
        const std::vector<std::vector<float>> places = HeroPlaces(run, 0);
        ASSERT_EQ(places.size(), from == order ? 3u : 2u) << run;
        for (const std::vector<float>& p : places) {
            EXPECT_GT(p[0], -1.14f) << "outside the front wall\n" << run;
            EXPECT_LT(p[1], 0.1f) << "on the ground\n" << run;
            EXPECT_NEAR(p[2], 1.4f, 0.1f) << "before the door\n" << run;
        }
        EXPECT_EQ(places[places.size() - 2], places.back()) << "he stays\n" << run;
    }
}

// The plan at the phone records the hero taking the picklock. He walks up the front walk of Haus_C,
// takes the picklock out of the backpack and uses it on the ground floor's window up the street:
// its outer work spot lies on the walk, so he goes there and picks it, and stands outside the front
// wall before the window. (That spot lay on the grass, where no walk leads: the way went to the
// window's inner spot, through the locked front door, which stopped him with "Locked.") Back on the
// pavement, the window's bubble's hand sends him to it again: he opens it and climbs in, to stand in
// the room behind it. (The window's opening never ended, and he stood outside at the open window.)
// Inside, the same window's bubble's hand sends him out again onto the front walk. (The window,
// measured from the middle of its height, lay too far from him at its sill: it shut as he landed,
// and the hand, given while it shut, got "Nothing to do with the window by hand.") Out again, the
// recording waits for the next order; record again, and a look at the window finds it still open.
TEST_F(BurglaryLevel, ThePicklockOnAGroundFloorWindowPicksItFromTheFrontWalkAndTheHeroClimbsIn)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt")
        << kPlanAtThePhone << "800 wheel -3\n"
        << ClickAt(810, 216, 437, "record again") << "820 click left 330 120   # up the front walk\n"
        << ClickAt(890, 597, 435, "the backpack") << ClickAt(920, 62, 72, "the picklock's entry")
        << ClickAt(940, 183, 105, "the window up the street")
        << "1045 where Hero\n"
           "1045 says Hero\n"
        << ClickAt(1048, 216, 437, "record again") << "1060 click left 420 330   # back onto the pavement\n"
        << ClickAt(1113, 216, 437, "record again")
        << "1125 move 168 165         # the window\n"
           "1126 down left\n"
           "1143 bubble middle\n"
           "1145 up left\n"
           "1205 where Hero\n"
        << ClickAt(1213, 216, 437, "record again")
        << "1225 move 345 250         # the open window, from inside\n"
           "1226 down left\n"
           "1243 bubble middle\n"
           "1245 up left\n"
           "1330 where Hero\n"
           "1330 says Hero\n"
        << ClickAt(1345, 216, 437, "record again: the recording waits once he stands outside")
        << "1355 move 215 200         # the open window, from the front walk\n"
           "1356 down left\n"
           "1373 bubble right\n"
           "1375 up left\n"
           "1400 says Hero\n";
    const int rc = RunScriptedGame(dir, 1402);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const size_t order =
        log.find("Recording paused at ", log.find("Bubble middle at ", log.find("Bubble middle at ") + 1));
    ASSERT_NE(order, std::string::npos) << log;
    EXPECT_EQ(log.find("Says Hero: Locked.", order), std::string::npos) << "sent to the front door\n" << log;
    EXPECT_NE(log.find("CRACK-ENDTIME: ", order), std::string::npos) << "the window picked\n" << log;
    const std::vector<std::vector<float>> places = HeroPlaces(log, order);
    ASSERT_EQ(places.size(), 3u) << log;
    EXPECT_GT(places[0][0], -1.14f) << "outside the front wall\n" << log;
    EXPECT_LT(places[0][0], -0.95f) << "on the front walk\n" << log;
    EXPECT_NEAR(places[0][2], 2.0f, 0.08f) << "before the window\n" << log;
    // In: behind the front wall, on the floor, before the window.
    EXPECT_LT(places[1][0], -1.2f) << "climbed in\n" << log;
    EXPECT_NEAR(places[1][1], 0.02f, 0.01f) << "on the floor\n" << log;
    EXPECT_NEAR(places[1][2], 2.0f, 0.08f) << log;
    // And out again by the same window, which stayed open while he stood at it.
    EXPECT_EQ(log.find("Says Hero: Nothing to do with the window by hand.", order), std::string::npos) << log;
    EXPECT_GT(places[2][0], -1.14f) << "climbed out\n" << log;
    EXPECT_LT(places[2][0], -0.95f) << "on the front walk\n" << log;
    EXPECT_NEAR(places[2][2], 2.0f, 0.08f) << log;
    // The climb out, ordered where he stood, is waited for: the recording stops once he stands
    // outside, until record is pressed again. (It ran on: the window's answer never counted.)
    const size_t climbOut = log.rfind("Bubble middle at ");
    EXPECT_LT(log.find("Recording paused at ", climbOut), log.find("Where Hero at ", climbOut))
        << log.substr(climbOut);
    // Out on the walk, the eye on the window, still open beside him, gets "It is open already."
    const size_t out = log.find("Bubble middle at ", order);
    ASSERT_NE(out, std::string::npos) << log;
    EXPECT_NE(log.find("Says Hero: It is open already.", out), std::string::npos) << log;
}

// The plan at the phone records the hero picking the target's front door; he stands on its garden
// path. The bubble's hand on the door sends him to its work spot, and his walk there asks the door
// to open: the hand comes while the door swings open for his walk. The door stands open as the
// hand asked, he says nothing, and the order is done: the recording waits for the next one, as
// after every order, until record is pressed again; then a click leads him in through the open
// door. (The hand, left untaken while the door swung, was dropped without a word: the recording ran
// on, filling the plan with idle time, as though no order had been given.)
TEST_F(BurglaryLevel, AHandOnTheFrontDoorWhileItSwingsOpenForTheHerosWalkIsDoneOnceItStandsOpen)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << kPickTheFrontDoor << "1060 wheel 3\n"
                                      << ClickAt(1090, 216, 437, "record again")
                                      << "1096 snapshot shut.bmp\n"
                                         "1100 move 240 200         # the front door's leaf\n"
                                         "1101 down left\n"
                                         "1118 bubble middle\n"
                                         "1120 up left\n"
                                         "1170 snapshot open.bmp\n"
                                         "1170 says Hero\n"
                                         "1171 where Hero\n"
                                      << ClickAt(1174, 216, 437, "record again")
                                      << "1182 click left 150 215   # in through the open door\n"
                                         "1280 where Hero\n";
    const int rc = RunScriptedGame(dir, 1282);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const size_t hand = log.find("Bubble middle at ", log.find("CRACK-ENDTIME: "));
    ASSERT_NE(hand, std::string::npos) << log;
    const size_t said = log.find("Says Hero: ", hand);
    ASSERT_NE(said, std::string::npos) << log;
    EXPECT_LT(log.find("Recording paused at ", hand), said) << "the hand's order done\n" << log.substr(hand);
    EXPECT_EQ(log.compare(said, 18, "Says Hero: nothing"), 0) << log.substr(said);
    // The door's brown leaf fills the doorway beside him before the hand; then it stands open, the
    // white of the wall inside showing there.
    const SRegion shut = Mean(ReadBytes(dir / "shut.bmp"), 225, 80, 255, 280);
    EXPECT_LT(shut.b, 160) << "the door shut before the hand";
    const SRegion open = Mean(ReadBytes(dir / "open.bmp"), 225, 80, 255, 280);
    EXPECT_GT(open.b, 230) << "the door open: " << open.r << " " << open.g << " " << open.b;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, hand, &x, &y, &z)) << log;
    EXPECT_GT(x, -1.14f) << "at the door, outside\n" << log;
    ASSERT_TRUE(HeroPlaceAfter(log, log.find("Where Hero at ", hand) + 1, &x, &y, &z)) << log;
    EXPECT_LT(x, -1.3f) << "in through the door\n" << log;
}

} // namespace
