// The street's traffic in program runs. On the "street" variant of the sample a taxi comes up the
// road, the hero hails it from the pavement, walks to it where it stops and gets in; it asks him
// where to, he picks the taxi stand at the street's far end, it drives him there, he gets out and
// pays the fare. Meanwhile a police car drives up the road to the burglary's target, a van stands
// parked and a second taxi waits at the road's near end. On the "police" variant the alarm system
// by Haus_C's door phones the police car as its camera sees the gang arrive; the police car drives
// to the gang's car, and the alarm that follows fails the burglary.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

// The place the first or the last "where" line of the log gives for the object (x, z), false
// without one.
bool StreetWhere(const std::string& log, const std::string& name, bool last, float* x, float* z)
{
    const std::string mark = "Where " + name + " at ";
    const size_t at = last ? log.rfind(mark) : log.find(mark);
    if (at == std::string::npos)
        return false;
    float y = 0;
    const size_t colon = log.find(": ", at);
    return colon != std::string::npos && std::sscanf(log.c_str() + colon + 2, "%f %f %f", x, &y, z) == 3;
}

// The press held on the passing taxi opens the action bubble; its middle slice (a hand laid on it)
// hails the taxi, which stops; the hero walks to it and gets in. Its greeting shows on its own,
// then the destinations: the first (the taxi stand) is picked, the taxi drives there and the hero
// gets out beside it with the fare (10 of a new game's 15) paid.
TEST(StreetRun, TheHeroHailsATaxiRidesToTheTaxiStandAndPaysWhileThePoliceCarDrivesToTheTarget)
{
    const fs::path d = TempFolder("StreetRun");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output, "street")) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // The cars' places when the police car has come up behind the hailed taxi, as the taxi sets
    // off and at the end.
    std::string carsWhere;
    for (const int frame : {200, 256, 360})
        for (const char* car : {"Taxi", "Polizeiauto", "Lieferwagen", "Taxi_wartend", "*hero_car"})
            carsWhere += std::to_string(frame) + " where " + car + "\n";
    std::ofstream(d / "script.txt") << "60 point Taxi\n"
                                       "61 down left\n"
                                       "78 bubble middle\n"
                                       "80 up left\n"
                                       "90 where Lieferwagen\n"
                                       "200 bubbles\n"
                                       "200 snapshot behind.bmp\n"
                                       "256 bubbles\n"
                                       "257 snapshot taxi.bmp\n"
                                       "258 question 1\n"
                                       "259 click left\n"
                                       "260 bubbles\n"
                                       "300 snapshot riding.bmp\n"
                                       "360 where Hero\n"
                                       "360 snapshot arrived.bmp\n" +
                                           carsWhere;
    const int rc = RunScriptedGame(d, 362);
    const std::string log = ReadText(d / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
    EXPECT_EQ(log.find("text not found"), std::string::npos) << log;

    // Hailed, it came to a stop and the hero got in: the greeting, then the destinations that
    // the map area registered (the others of the table are not in this town), one blank line
    // before the last choice. The table's blank slots stood as four empty rows in the bubble.
    const size_t greeting = log.find("Bubble over Taxi: Where to?\n");
    ASSERT_NE(greeting, std::string::npos) << log;
    const size_t question =
        log.find("Bubble over Taxi (questions): Where to?The station||Nowhere, thanks.\n", greeting);
    ASSERT_NE(question, std::string::npos) << log;
    const size_t picked = log.find("Question 1 at ", question);
    ASSERT_NE(picked, std::string::npos) << log;
    EXPECT_NE(log.find("Bubbles: none", picked), std::string::npos) << "the pick closes the question\n"
                                                                    << log;

    // At the taxi stand's place on the road, the hero out beside it.
    float x = 0, z = 0;
    ASSERT_TRUE(StreetWhere(log, "Taxi", true, &x, &z)) << log;
    EXPECT_GT(z, 2.5f) << log;
    float hx = 0, hz = 0;
    ASSERT_TRUE(StreetWhere(log, "Hero", true, &hx, &hz)) << log;
    EXPECT_LT(std::abs(hz - z), 0.5f) << log;
    // The police car came up the road to the target's piece of it (the manhole at z 0.9); the
    // van stands where it was parked.
    ASSERT_TRUE(StreetWhere(log, "Polizeiauto", true, &x, &z)) << log;
    EXPECT_LT(std::abs(z - 0.9f), 0.5f) << log;
    float vx0 = 0, vz0 = 0, vx1 = 0, vz1 = 0;
    ASSERT_TRUE(StreetWhere(log, "Lieferwagen", false, &vx0, &vz0)) << log;
    ASSERT_TRUE(StreetWhere(log, "Lieferwagen", true, &vx1, &vz1)) << log;
    EXPECT_EQ(vx0, vx1);
    EXPECT_EQ(vz0, vz1);

    // No two cars ever stand inside each other: the police car stops a car's length and its look
    // ahead behind the taxi that stands hailed in the lane, the parked cars stand by the kerb,
    // clear of the lane, and the gang's car is passed. The cars stand and drive along the road,
    // their bodies 0.3 wide and 0.9 long. The hero gets out beside the taxi.
    const char* cars[] = {"Taxi", "Polizeiauto", "Lieferwagen", "Taxi_wartend", "*hero_car"};
    std::vector<std::vector<std::pair<float, float>>> places(5); // per car: its last three places
    for (size_t i = 0; i < 5; ++i) {
        const std::string mark = std::string("Where ") + cars[i] + " at ";
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            float px = 0, py = 0, pz = 0;
            if (std::sscanf(log.c_str() + log.find(": ", at) + 2, "%f %f %f", &px, &py, &pz) == 3)
                places[i].emplace_back(px, pz);
        }
        ASSERT_GE(places[i].size(), 3u) << cars[i] << "\n" << log;
        places[i].erase(places[i].begin(), places[i].end() - 3);
    }
    const int frames[] = {200, 256, 360};
    for (size_t k = 0; k < 3; ++k)
        for (size_t i = 0; i < 5; ++i)
            for (size_t j = i + 1; j < 5; ++j) {
                const auto [ix, iz] = places[i][k];
                const auto [jx, jz] = places[j][k];
                EXPECT_TRUE(std::abs(ix - jx) >= 0.3f || std::abs(iz - jz) >= 0.9f)
                    << cars[i] << " (" << ix << " " << iz << ") and " << cars[j] << " (" << jx << " " << jz
                    << ") overlap at frame " << frames[k];
            }
    ASSERT_TRUE(StreetWhere(log, "Taxi", true, &x, &z)) << log;
    EXPECT_GE(std::abs(hx - x), 0.25f) << "the hero got out beside the taxi, not inside it";

    ExpectTaskTypesRan(d, {"Taxi", "Map Area", "Dynamic Car", "Polizeiauto", "Car Target"});

    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                         Quote(d / "Savegame" / "game000.gam") + " --world " + Quote(d / "Varek.wld") +
                         " > " + Quote(d / "dump.txt") + " 2>&1"),
              0)
        << ReadText(d / "dump.txt");
    EXPECT_NE(ReadText(d / "dump.txt").find("  cash 5\n"), std::string::npos) << ReadText(d / "dump.txt");
    // The taxi that drove up the road to the stand, and the police car that drove up to the target,
    // face up the road (a yaw of 0), as they drove: not across it.
    const std::string dump = ReadText(d / "dump.txt");
    for (const char* car : {"\"Taxi\"", "\"Polizeiauto\""}) {
        const size_t object = dump.find(car);
        ASSERT_NE(object, std::string::npos) << car << "\n" << dump;
        const size_t angle = dump.find(" angle ", object);
        ASSERT_NE(angle, std::string::npos) << dump;
        EXPECT_NEAR(std::atof(dump.c_str() + angle + 7), 0.0, 0.05) << car << "\n"
                                                                    << dump.substr(object, 200);
    }

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "street";
    fs::create_directories(kept, ec);
    for (const char* shot : {"behind.bmp", "taxi.bmp", "riding.bmp", "arrived.bmp"})
        fs::copy_file(d / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

// The taxi's fare is a number of the dialog texts. One that is no fare (far below nothing, or far
// above a million) is named in the log and the ride costs nothing, as for a text that is no
// number: the hero keeps his 15. Before, the first took the cash round past its lowest value and
// the second paid the hero for the ride. Texts without the fare make the ride free too, and say so:
// before, nothing in the log told why. A fare with a tail ("12x") is no number either (it cost 12).
TEST(StreetRun, ATaxiFareThatIsNoFareIsNamedAndTheRideCostsNothing)
{
    const struct
    {
        const char* line; // what stands for "TAXI_FEE = 10" in the texts
        const char* said;
    } cases[] = {
        {"TAXI_FEE = -2147483648",
         "The dialog text TAXI_FEE '-2147483648' is no fare from 0 to 1000000: the ride costs nothing"},
        {"TAXI_FEE = 4294967295",
         "The dialog text TAXI_FEE '4294967295' is no fare from 0 to 1000000: the ride costs nothing"},
        {"TAXI_FARE = 10", "The dialog texts have no TAXI_FEE: the ride costs nothing"},
        // A number with a tail is none: "12x" cost 12.
        {"TAXI_FEE = 12x", "The dialog text TAXI_FEE '12x' is no number: the ride costs nothing"},
    };
    for (const auto& fare : cases) {
        SCOPED_TRACE(fare.line);
        const fs::path d = TempFolder("StreetRunFare");
        std::string output;
        ASSERT_TRUE(MakeSample(d, &output, "street")) << output;
        std::error_code ec;
        ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
        const fs::path texts = d / "data" / "dialogs_eng_demo.txt";
        std::string text = ReadText(texts);
        const size_t at = text.find("TAXI_FEE = 10");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 13, fare.line);
        fs::remove(texts);
        std::ofstream(texts, std::ios::binary) << text;
        std::ofstream(d / "script.txt") << "60 point Taxi\n"
                                           "61 down left\n"
                                           "78 bubble middle\n"
                                           "80 up left\n"
                                           "258 question 1\n"
                                           "259 click left\n";
        const int rc = RunScriptedGame(d, 362);
        const std::string log = ReadText(d / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
        EXPECT_NE(log.find(fare.said), std::string::npos) << log;
        ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                             Quote(d / "Savegame" / "game000.gam") + " > " + Quote(d / "dump.txt") + " 2>&1"),
                  0)
            << ReadText(d / "dump.txt");
        EXPECT_NE(ReadText(d / "dump.txt").find("  cash 15\n"), std::string::npos)
            << ReadText(d / "dump.txt");
        if (!::testing::Test::HasFailure())
            fs::remove_all(d);
    }
}

// The lines of a script whose frames lie in [from, to), moved by `by` frames.
std::string StreetScriptPart(const std::string& script, int from, int to, int by)
{
    std::string part;
    size_t at = 0;
    while (at < script.size()) {
        const size_t end = script.find('\n', at);
        const std::string line = script.substr(at, end - at);
        at = end == std::string::npos ? script.size() : end + 1;
        const int frame = std::atoi(line.c_str());
        if (frame >= from && frame < to)
            part += std::to_string(frame + by) + line.substr(line.find(' ')) + "\n";
    }
    return part;
}

// From the phone box an empty plan saved and carried out: the gang gets out of its car in front of
// Haus_C, under the camera by the door. The alarm system phones the police car at the road's near end, which
// drives up the road to the gang's car; five seconds later the alarm system rings and the burglary ends: the
// overlay's alarm display (the beacon and the word, the warning stripes) stands at the right edge above the
// bar, where nothing covers it. The proceed button opens the results: the burglary has failed. On the way,
// Esc on the save list goes back to the recording, not away from it: the proceed button asks again and
// the plan is saved. The save list and the list of plans say what they are for and what a click or Esc
// does.
TEST(StreetRun, TheAlarmSystemCallsThePoliceCarToTheGangsCarAndTheBurglaryFails)
{
    const fs::path d = TempFolder("PoliceRun");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output, "police")) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // The hero starts by the phone box in this variant: he calls at once, and the plan selection's
    // clicks of the sample's script come 300 frames earlier.
    std::ofstream(d / "script.txt")
        << "5 wheel -6\n"
           "10 point Telefon\n"
           "11 down left\n"
           "28 bubble middle\n"
           "30 up left\n" +
               StreetScriptPart(kPlanAtThePhone, 420, 660, -300) + ClickAt(360, 384, 437, "proceed: save?") +
               ClickAt(390, 256, 264, "yes") +
               "428 snapshot save_list.bmp\n"
               "430 key ESCAPE press\n" +
               SaveThePlan(440) + ClickAt(600, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
               "640 snapshot plan_list.bmp\n" + ClickAt(642, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
               "680 where Polizeiauto\n"
               "680 cars\n"
               "730 cars\n"
               "780 where Polizeiauto\n"
               "780 cars\n"
               "781 snapshot police.bmp\n"
               "808 snapshot alarm.bmp\n" +
               ClickAt(810, 384, 437, "proceed: the results") + "850 snapshot results.bmp\n";
    const int rc = RunScriptedGame(d, 852);
    const std::string log = ReadText(d / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
    // Esc on the save list: back at the recording, whose proceed button opens the save list again.
    const size_t saving = log.find("Screen opened: plan slots");
    ASSERT_NE(saving, std::string::npos) << log;
    EXPECT_EQ(log.find("Screen opened: ", saving + 1), log.find("Screen opened: recording overlay", saving))
        << "Esc on the save list\n"
        << log.substr(saving);
    EXPECT_NE(log.find("Screen opened: plan slots", saving + 1), std::string::npos) << log.substr(saving);
    // The save list and the list of plans to carry out say above their slots what they are for (the
    // heading in amber) and what a click or Esc does (the hint in pale grey under it), over the
    // darkened view.
    const auto heading = [](uint32_t rgb) {
        const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
        return r > 180 && g > 140 && r > b + 40;
    };
    const auto hint = [](uint32_t rgb) {
        const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
        return std::min({r, g, b}) > 110 && std::max({r, g, b}) - std::min({r, g, b}) < 50;
    };
    for (const char* shot : {"save_list.bmp", "plan_list.bmp"}) {
        const std::vector<uint8_t> list = ReadBytes(d / shot);
        EXPECT_GT(CountPixels(list, 230, 30, 450, 55, heading), 80) << "the heading of " << shot;
        EXPECT_GT(CountPixels(list, 170, 55, 470, 77, hint), 100) << "the hint of " << shot;
    }
    const size_t loaded = log.find("Loading Plan...\nfinished.");
    ASSERT_NE(loaded, std::string::npos) << log;
    // Phoned by the alarm system, the police car came up the road from its near end to the gang's
    // car (on the road in front of Haus_C); the alarm system's own alarm then ended the burglary
    // and the results opened.
    float x = 0, z0 = 0, z1 = 0;
    ASSERT_TRUE(StreetWhere(log, "Polizeiauto", false, &x, &z0)) << log;
    ASSERT_TRUE(StreetWhere(log, "Polizeiauto", true, &x, &z1)) << log;
    EXPECT_LT(z0, -2.5f) << log;
    EXPECT_GT(z1, 0.7f) << log;
    const size_t rang = log.find("Alarm: The alarm system went off", loaded);
    ASSERT_NE(rang, std::string::npos) << log;
    EXPECT_EQ(log.find("Alarm: "), rang) << "the one alarm\n" << log;
    EXPECT_NE(log.find("Screen opened: results", rang), std::string::npos) << log;
    EXPECT_NE(ReadBytes(d / "police.bmp"), ReadBytes(d / "results.bmp"));
    // The alarm display's amber (the word and the stripes' rim) at the right edge above the bar, red
    // stripes beside it; none of it before the alarm.
    const auto amber = [](uint32_t rgb) {
        return (rgb >> 16 & 0xFF) > 220 && (rgb >> 8 & 0xFF) > 150 && (rgb >> 8 & 0xFF) < 230 &&
               (rgb & 0xFF) < 130;
    };
    const std::vector<uint8_t> alarm = ReadBytes(d / "alarm.bmp");
    EXPECT_GT(CountPixels(alarm, 496, 288, 624, 384, amber), 300) << "the alarm display's amber";
    EXPECT_LT(CountPixels(ReadBytes(d / "police.bmp"), 496, 288, 624, 384, amber), 20) << "before the alarm";
    ExpectTaskTypesRan(d, {"Alarmanlage", "Video Sensor", "GenerateActionCode", "Polizeiauto"});

    // The cars in the burglary, as the police car sets off, as it passes the taxi that waits by the
    // kerb and when it has come up: the placed getaway car by the kerb and the plan's car a little
    // further up the road, one burglary car (the one the planning made left the world with it),
    // and no two cars inside each other.
    for (const int at : {880, 2880, 4880}) {
        const std::vector<SCarPlace> cars = CarsAt(log, at);
        ASSERT_FALSE(cars.empty()) << at << " ms\n" << log;
        const auto gangs =
            std::count_if(cars.begin(), cars.end(), [](const SCarPlace& c) { return c.name == "*hero_car"; });
        EXPECT_EQ(gangs, 2) << at << " ms: the placed car and the plan's\n" << CarLines(cars);
        ExpectNoCarsInsideEachOther(cars, std::to_string(at) + " ms");
    }

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "police";
    fs::create_directories(kept, ec);
    for (const char* shot : {"police.bmp", "alarm.bmp", "results.bmp", "save_list.bmp", "plan_list.bmp"})
        fs::copy_file(d / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

// The gang's car stands parked by the west kerb in front of Haus_C. A click on the open road just
// behind it walks the hero there, and from there a click on the pavement beside it walks him onto
// the pavement: neither click is taken for one on the car, whose body the pointer is not over (the
// car used to take every click within its length of its middle, the pavement beside it and the
// road behind it too). The pointer rests on each spot before the press, as a person's does.
TEST(StreetRun, ClicksOnTheRoadBehindTheParkedCarAndOnThePavementBesideItWalkTheHero)
{
    const fs::path d = TempFolder("parked");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output)) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(d / "script.txt") << "12 move 460 260\n"
                                       "14 probe 460 260     # the road behind the car\n"
                                       "14 click left 460 260\n"
                                       "70 where Hero\n"
                                       "70 snapshot behind.bmp\n"
                                       "72 move 235 215\n"
                                       "74 probe 235 215     # the pavement beside it\n"
                                       "74 click left 235 215\n"
                                       "150 where Hero\n"
                                       "150 where *hero_car\n";
    const int rc = RunScriptedGame(d, 152);
    const std::string log = ReadText(d / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
    const struct
    {
        const char* probe;
        const char* where;
        float groundY;
    } walks[] = {{"Probe 460 260: ground ", "70 where", 0.008f},
                 {"Probe 235 215: ground ", "150 where", 0.02f}};
    for (const auto& walk : walks) {
        const size_t probe = log.find(walk.probe);
        ASSERT_NE(probe, std::string::npos) << walk.probe << "\n" << log;
        float px = 0, py = 0, pz = 0, hx = 0, hy = 0, hz = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + probe + std::strlen(walk.probe), "%f %f %f", &px, &py, &pz), 3);
        EXPECT_NEAR(py, walk.groundY, 0.001f) << walk.probe << "road (0.008) or pavement (0.02)";
        // The hero's place logged after the click's probe.
        ASSERT_TRUE(HeroPlaceAfter(log, probe, &hx, &hy, &hz)) << log;
        EXPECT_LT(std::hypot(hx - px, hz - pz), 0.06f)
            << walk.where << ": clicked " << px << " " << pz << ", the hero at " << hx << " " << hz << "\n"
            << log;
    }
    // The car stood where it was parked all along: beside the hero's way, not in it.
    float cx = 0, cz = 0;
    ASSERT_TRUE(StreetWhere(log, "*hero_car", true, &cx, &cz)) << log;
    EXPECT_NEAR(cx, -0.33f, 0.01f);
    EXPECT_NEAR(cz, 0.9f, 0.02f);

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "street";
    fs::create_directories(kept, ec);
    fs::copy_file(d / "behind.bmp", kept / "behind_parked.bmp", fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

// A car standing by the kerb is in the way of a walk: from the road just short of it, a click on
// the road beyond it walks the hero round it, not through its middle, to the clicked place. The
// gang's car has been bound to drive and stands at rest; the delivery van has never driven (it has
// no driving state): walks led straight through it while only cars at rest were obstacles.
TEST(StreetRun, AWalkPastAStandingCarGoesRoundIt)
{
    const struct
    {
        const char* car;
        const char* folder;
        std::string toIt;
        int click, frames;
        const char* probe;
    } cases[] = {
        {"*hero_car", "round_parked",
         "12 move 460 260\n"
         "14 click left 460 260   # the road behind the car\n"
         "68 move 360 30\n"
         "70 probe 360 30         # the road beyond it\n"
         "70 click left 360 30\n",
         70, 192, "Probe 360 30: ground "},
        {"Lieferwagen", "round_van",
         "5 wheel -6\n"
         "8 move 400 300\n"
         "10 click left 400 300   # onto the road\n"
         "62 down right 320 240   # the view turned south, down the road\n"
         "64 move 280 240\n"
         "66 move 240 240\n"
         "68 move 200 240\n"
         "69 move 160 240\n"
         "70 move 120 240\n"
         "71 move 80 240\n"
         "72 up right 80 240\n"
         "74 wheel -12\n"
         "76 down right 320 240   # and tipped to look down on it\n"
         "78 move 320 300\n"
         "80 move 320 360\n"
         "82 up right 320 360\n"
         "92 move 300 100\n"
         "94 click left 300 100   # the road just short of the van\n"
         "152 move 320 20\n"
         "154 probe 320 20        # the road beyond it\n"
         "154 click left 320 20\n",
         154, 302, "Probe 320 20: ground "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.car);
        const fs::path d = TempFolder(c.folder);
        std::string output;
        ASSERT_TRUE(MakeSample(d, &output)) << output;
        std::error_code ec;
        ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
        std::string script = c.toIt;
        for (int frame = c.click + 4; frame <= c.frames - 2; frame += 4)
            script += std::to_string(frame) + " where Hero\n";
        std::ofstream(d / "script.txt") << script << c.frames - 2 << " where " << c.car << "\n";
        const int rc = RunScriptedGame(d, c.frames);
        const std::string log = ReadText(d / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
        float cx = 0, cz = 0, px = 0, py = 0, pz = 0;
        ASSERT_TRUE(StreetWhere(log, c.car, true, &cx, &cz)) << log;
        const size_t probe = log.find(c.probe);
        ASSERT_NE(probe, std::string::npos) << log;
        ASSERT_EQ(std::sscanf(log.c_str() + probe + std::strlen(c.probe), "%f %f %f", &px, &py, &pz), 3)
            << log;
        EXPECT_GT(std::fabs(pz - cz), 0.6f) << "beyond the car's end";
        // A car is about 0.3 wide and 0.9 long, along the road; the walk may brush its corners
        // (the way keeps clear of four fifths of it), not cross its middle.
        float hx = 0, hy = 0, hz = 0;
        for (size_t at = log.find("Where Hero at ", probe); HeroPlaceAfter(log, at, &hx, &hy, &hz);
             at = log.find("Where Hero at ", at + 1))
            EXPECT_FALSE(std::fabs(hx - cx) < 0.1f && std::fabs(hz - cz) < 0.3f)
                << "inside the car at " << hx << " " << hz << "\n"
                << log;
        EXPECT_LT(std::hypot(hx - px, hz - pz), 0.06f) << "at the clicked place: " << hx << " " << hz;
        if (!::testing::Test::HasFailure())
            fs::remove_all(d);
    }
}

// Haus_A's front door opened from the west pavement (a press held on its leaf, the bubble's hand):
// the hero stands at it, and the view shows its ground floor beyond the door. A click on that
// floor just inside walks him in: the open door, whose leaves stand aside, takes no click there
// (its picking sphere fills the doorway, and the door used to take every click on the floor
// behind it, leaving the hero outside).
TEST(StreetRun, AClickOnTheFloorBeyondAnOpenedDoorWalksTheHeroIn)
{
    const fs::path d = TempFolder("open_door");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output)) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(d / "script.txt") << "5 wheel -6\n"
                                       "12 down right 320 240  # the view turned to the west houses\n"
                                       "14 move 360 240\n"
                                       "15 move 400 240\n"
                                       "16 move 440 240\n"
                                       "17 move 480 240\n"
                                       "18 up right 480 240\n"
                                       "25 click left 10 250   # down the pavement to Haus_A\n"
                                       "92 move 170 90         # its door's leaf\n"
                                       "93 down left\n"
                                       "110 bubble middle\n"
                                       "112 up left\n"
                                       "160 where Hero\n"
                                       "160 move 320 140       # the floor inside\n"
                                       "162 probe 320 140\n"
                                       "162 click left 320 140\n"
                                       "225 where Hero\n"
                                       "225 snapshot inside.bmp\n";
    const int rc = RunScriptedGame(d, 227);
    const std::string log = ReadText(d / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
    EXPECT_EQ(log.find("Bubble: not open"), std::string::npos) << log;
    // At the door, outside (the front wall stands at x -1.285), when the click comes.
    float x = 0, z = 0;
    ASSERT_TRUE(StreetWhere(log, "Hero", false, &x, &z)) << log;
    EXPECT_GT(x, -1.2f) << "at the door " << x << " " << z;
    EXPECT_NEAR(z, -1.4f, 0.1f) << "at the door " << x << " " << z;
    // The click's ground point lies inside, and the hero went there.
    const char* const probe = "Probe 320 140: ground ";
    const size_t at = log.find(probe);
    ASSERT_NE(at, std::string::npos) << log;
    float px = 0, py = 0, pz = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + std::strlen(probe), "%f %f %f", &px, &py, &pz), 3);
    EXPECT_LT(px, -1.4f) << "the floor inside Haus_A";
    ASSERT_TRUE(StreetWhere(log, "Hero", true, &x, &z)) << log;
    EXPECT_LT(x, -1.4f) << "walked in: " << x << " " << z << "\n" << log;
    EXPECT_LT(std::hypot(x - px, z - pz), 0.06f)
        << "clicked " << px << " " << pz << ", the hero at " << x << " " << z;

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "street";
    fs::create_directories(kept, ec);
    fs::copy_file(d / "inside.bmp", kept / "inside_open_door.bmp", fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

// The passers-by walk the street: the town's two are taken out of play at the start, and a few
// seconds in one appears on the road out of sight behind the hero, walks up the street past him
// (seen, with his name label, where the road was empty before) to the street's end, stands a
// while and walks back. Walkers that stood where they were placed for a whole minute, every route
// refused, were the fault: the hero's pavement is no street piece and the street ends in view.
TEST(StreetRun, APasserByWalksUpTheStreetPastTheHeroAndBack)
{
    const fs::path d = TempFolder("passers_by");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output)) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::string script = "100 labels\n100 snapshot empty.bmp\n300 labels\n300 snapshot passing.bmp\n";
    for (int frame = 50; frame <= 700; frame += 25)
        script += std::to_string(frame) + " where Fussgaenger\\Fussgaenger\n";
    std::ofstream(d / "script.txt") << script;
    const int rc = RunScriptedGame(d, 702);
    const std::string log = ReadText(d / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
    ASSERT_NE(log.find("...found 2 character C objects"), std::string::npos) << log;

    struct SPlace
    {
        int ms;
        float x, z;
    };
    std::vector<SPlace> places;
    const std::string mark = "Where Fussgaenger\\Fussgaenger at ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        SPlace p{};
        float y = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at + mark.size(), "%d ms: %f %f %f", &p.ms, &p.x, &y, &p.z), 4);
        places.push_back(p);
    }
    ASSERT_EQ(places.size(), 27u) << log;
    std::string seen;
    for (const SPlace& p : places)
        seen += std::to_string(p.ms) + ": " + std::to_string(p.x) + " " + std::to_string(p.z) + "\n";
    // Placed on the east pavement far up the street, out of play; then on the road.
    EXPECT_NEAR(places.front().x, 0.72f, 0.01f) << seen;
    const auto onRoad =
        std::find_if(places.begin(), places.end(), [](const SPlace& p) { return std::fabs(p.x) < 0.5f; });
    ASSERT_NE(onRoad, places.end()) << seen;
    EXPECT_LT(onRoad->ms, 15'000) << seen;
    // It appears behind the hero (at z 0.1), walks up past him most of the street's length,
    // then turns back: the furthest point up lies between its first and last places.
    const auto furthest =
        std::max_element(onRoad, places.end(), [](const SPlace& a, const SPlace& b) { return a.z < b.z; });
    EXPECT_LT(onRoad->z, 0.1f) << seen;
    EXPECT_GT(furthest->z - onRoad->z, 3.0f) << seen;
    EXPECT_GT(furthest->z - places.back().z, 1.5f) << seen;
    for (auto p = onRoad; p != places.end(); ++p)
        EXPECT_LT(std::fabs(p->x), 0.5f) << "off the road at " << p->ms << " ms\n" << seen;

    // Seen as it passes: its label stands over its figure where the road showed nothing before.
    const size_t label = log.find("Label Fussgaenger at ");
    ASSERT_NE(label, std::string::npos) << log;
    EXPECT_GT(label, log.find("Label Hero at ")) << "labelled at frame 100 already\n" << log;
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(
        std::sscanf(log.c_str() + label, "Label Fussgaenger at %d %d %d %d", &left, &top, &right, &bottom),
        4);
    const std::vector<uint8_t> empty = ReadBytes(d / "empty.bmp"), passing = ReadBytes(d / "passing.bmp");
    const SRegion before = Mean(empty, left + 10, bottom + 5, right - 10, bottom + 60);
    const SRegion after = Mean(passing, left + 10, bottom + 5, right - 10, bottom + 60);
    ASSERT_GT(before.pixels, 0);
    EXPECT_GT(std::fabs(after.r - before.r) + std::fabs(after.g - before.g) + std::fabs(after.b - before.b),
              40.0)
        << before.r << " " << before.g << " " << before.b << " -> " << after.r << " " << after.g << " "
        << after.b;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "street";
    fs::create_directories(kept, ec);
    fs::copy_file(d / "passing.bmp", kept / "passer_by.bmp", fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

// On the "ring" variant the road's far end leads round the block back to its near end, so that both
// ways along the road reach everywhere. The taxi pulls out from the east kerb, its nose turned a
// little out to the lane, and the police car stands in the lane; both face up the road and set off at
// once, to the taxi stand and the burglary's target ahead of them: each leaves its piece of road
// forwards and drives up the road, never turning round to go the long way back round the block.
TEST(StreetRun, OnARoadRoundTheBlockTheCarsDriveOnForwards)
{
    const fs::path d = TempFolder("StreetRing");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output, "ring")) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    const struct
    {
        const char* car;
        float fromZ, toZ;
    } cars[] = {{"Taxi", -1.6f, 2.6f}, {"Polizeiauto", -2.6f, 0.9f}};
    std::string script;
    for (int frame = 2; frame <= 300; frame += 6)
        for (const auto& c : cars)
            script += std::to_string(frame) + " where " + c.car + "\n";
    std::ofstream(d / "script.txt") << script << "300 snapshot ring.bmp\n";
    const int rc = RunScriptedGame(d, 302);
    const std::string log = ReadText(d / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt") << log;
    for (const auto& c : cars) {
        SCOPED_TRACE(c.car);
        const std::string mark = std::string("Where ") + c.car + " at ";
        std::vector<float> zs;
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
            float x = 0, y = 0, z = 0;
            if (std::sscanf(log.c_str() + log.find(": ", at) + 2, "%f %f %f", &x, &y, &z) == 3)
                zs.push_back(z);
        }
        ASSERT_GE(zs.size(), 40u) << log;
        // Up the road from where it stood, a step at a time, to where it drove.
        EXPECT_NEAR(zs.front(), c.fromZ, 0.1f);
        std::string seen;
        for (const float z : zs)
            seen += std::to_string(z) + " ";
        size_t back = 1;
        while (back < zs.size() && zs[back] >= zs[back - 1] - 0.01f)
            ++back;
        EXPECT_EQ(back, zs.size()) << "back down the road: " << seen;
        EXPECT_NEAR(zs.back(), c.toZ, 0.5f) << seen;
    }
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "street";
    fs::create_directories(kept, ec);
    fs::copy_file(d / "ring.bmp", kept / "ring.bmp", fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

} // namespace
