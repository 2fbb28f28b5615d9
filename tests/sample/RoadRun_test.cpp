// The player's road through the shipped sample in program runs: in the bar the hero talks Ede into
// the gang and buys the drill from the dealer beside the counter; back at the phone box he plans
// the jeweller's (burglary 2) with Ede and the drill, records it (the drill opens the cabinet, the
// gold goes back to the car) and carries it out to "Success!". Each stage keeps its pictures in
// test-artefacts/road.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/JewellersRoad.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

// The game as a run left it (or another game file of the run), as the tool shows it with the world.
std::string RoadGameDump(const fs::path& dir, const fs::path& game = {})
{
    const int rc = RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                              Quote(game.empty() ? dir / "Savegame" / "game000.gam" : game) + " --world " +
                              Quote(dir / "Varek.wld") + " > " + Quote(dir / "dump.txt") + " 2>&1");
    EXPECT_EQ(rc, 0) << ReadText(dir / "dump.txt");
    return ReadText(dir / "dump.txt");
}

// Keeps the stage's pictures for a look.
void KeepRoadShots(const fs::path& dir, std::initializer_list<const char*> shots)
{
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "road";
    std::error_code ec;
    fs::create_directories(kept, ec);
    for (const char* shot : shots) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(ReadBytes(dir / shot), 0, 0, &w, &h, &rgb)) << shot;
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    }
}

// In the bar after Ede's offer (as the bar's own run goes there): his yes, then a hand on the
// dealer beside the counter, whose screen offers his tools: a click on the drill buys it.
const char* const kRoadIntoTheBar = "411 question 2\n"
                                    "412 click left\n"
                                    "490 says Ede\n"
                                    "500 point Haendler\n"
                                    "502 down left\n"
                                    "519 bubble middle\n"
                                    "520 up left\n"
                                    "580 snapshot road_dealer.bmp\n"
                                    "600 move 190 215        # the drill\n"
                                    "602 down left\n"
                                    "604 up left\n"
                                    "610 says Haendler\n";

// A new game without the tutorial (which offers the first burglary only): the options' "New game",
// yes. The view then turned to look down the street behind the hero and zoomed out, a walk down
// the west pavement and onto the bar's terrace; a talk with Ede, whose second question is the
// gang's offer; the view zoomed in, a hand on the dealer and a click on the drill his screen
// offers, the view zoomed out again. The view turned back up the street, three walks up the
// pavement, a hand on the phone box.
const std::string kRoadNewGameToThePhone =
    kNewGameWithoutTheTutorial +
    "170 wheel -16\n"
    "172 down right 320 240\n"
    "174 move 280 240\n"
    "175 move 240 240\n"
    "176 move 200 240\n"
    "177 move 160 240\n"
    "178 move 120 240\n"
    "179 move 80 240\n"
    "180 move 40 240\n"
    "181 move 0 240\n"
    "182 up right 0 240\n"
    "200 click left 250 130  # down the west pavement\n"
    "300 move 150 60         # off Haus_A's front door, where the pointer rested\n"
    "302 click left 150 60   # by the bar\n"
    "420 click left 390 210  # the terrace, by the fence\n"
    "550 point Ede\n"
    "552 down left\n"
    "569 bubble left\n"
    "570 up left\n"
    "630 question 2\n"
    "631 click left\n"
    "710 says Ede\n"
    "711 wheel 8              # closer: zoomed out, the next house's roof hides the dealer\n"
    "730 point Haendler\n"
    "732 down left\n"
    "749 bubble middle\n"
    "750 up left\n"
    "800 snapshot road_drill.bmp\n"
    "800 labels\n"
    "810 move 190 215        # the drill\n"
    "812 down left\n"
    "814 up left\n"
    "820 says Haendler\n"
    "824 wheel -8\n"
    "840 down right 600 240\n"
    "841 move 580 240\n"
    "842 move 560 240\n"
    "843 move 540 240\n"
    "844 move 520 240\n"
    "845 move 500 240\n"
    "846 move 480 240\n"
    "847 move 460 240\n"
    "848 move 440 240\n"
    "849 up right 440 240\n"
    "860 click left 580 20   # up the pavement (it ends the dealer's answer too)\n"
    "870 click left 580 20\n"
    "1050 click left 340 20  # on up\n"
    "1160 click left 340 20  # by Haus_C\n"
    "1260 point Telefon\n"
    "1261 down left\n"
    "1278 bubble middle\n"
    "1280 up left\n";

// The planning overview from the plan selection's new plan on (frame 1410): the burglary box, the
// chooser's next burglary and the jeweller's, the car box and the gang's car, the first
// accomplice's box and Ede in its chooser; the tools page, the drill dragged from the pool into
// the hero's first slot, back to the gang, OK.
std::string RoadPlanTheJewellers()
{
    std::string script = ClickAt(1410, 320, 60, "new plan") + ClickAt(1452, 110, 120, "the burglary") +
                         ClickAt(1482, 192, 437, "the next burglary") + "1505 snapshot road_chooser.bmp\n" +
                         ClickAt(1512, 192, 145, "the jeweller's") + ClickAt(1552, 545, 110, "the car") +
                         ClickAt(1586, 192, 210, "the gang's car") +
                         ClickAt(1640, 270, 260, "the first accomplice") + ClickAt(1690, 192, 180, "Ede") +
                         ClickAt(1740, 64, 437, "the tools") +
                         "1800 move 50 350          # the drill in the pool\n"
                         "1802 down left\n"
                         "1804 move 50 320\n"
                         "1805 move 50 290\n"
                         "1806 move 50 260\n"
                         "1807 move 50 230          # the hero's first slot\n"
                         "1809 up left\n"
                         "1830 snapshot road_tools.bmp\n" +
                         ClickAt(1840, 64, 437, "back to the gang") + ClickAt(1910, 510, 435, "OK");
    return script;
}

// Orders to another of the gang: the select icon opens the gang strip at `frame`, a click on the
// one at `x` in it; play and record from `play` on (record alone leaves the game taking no orders).
std::string ToInTheGangStrip(int frame, int x, const char* who, int play)
{
    return ClickAt(frame, 480, 43, "the select icon") + ClickAt(frame + 35, x, 215, who) +
           ClickAt(play, 193, 437, "play") + ClickAt(play + 10, 216, 437, "record");
}

// Burglary 2 recorded from the planning overview's OK (frame 1910) on: play and record; through
// the select icon's gang strip to Ede, play, record, and a held press on the gang's car by the
// shop (Ede gets in); back to the hero the same way, and his way into the shop, with
// `atTheOpenDoor` once he opened its door (as `JewellersHeroIntoTheShop` takes it).
std::string RoadIntoTheJewellers(const std::string& atTheOpenDoor = "", int took = 0)
{
    return ClickAt(1970, 193, 437, "play") + ClickAt(1980, 216, 437, "record") +
           ToInTheGangStrip(2010, 383, "Ede in the gang strip", 2070) +
           "2110 move 150 270          # the gang's car\n"
           "2111 down left\n"
           "2128 bubble middle\n"
           "2130 up left\n"
           "2240 where Ede\n" +
           ToInTheGangStrip(2250, 255, "the hero in the gang strip", 2300) +
           JewellersHeroIntoTheShop(30, 370, atTheOpenDoor, took);
}

// The x and z the first "where" line of the log from `from` on gives for `who`, or false.
bool WhereInLog(const std::string& log, const std::string& who, float* x, float* z, size_t from = 0)
{
    const size_t at = log.find("Where " + who + " at ", from);
    if (at == std::string::npos)
        return false;
    const size_t colon = log.find(": ", at);
    float y = 0;
    return colon != std::string::npos && std::sscanf(log.c_str() + colon + 2, "%f %f %f", x, &y, z) == 3;
}

// A drag with the left button held, from `from` to `to` in five steps, from `frame` on.
std::string Dragged(int frame, std::pair<int, int> from, std::pair<int, int> to, const char* what)
{
    std::string script = std::to_string(frame) + " move " + std::to_string(from.first) + " " +
                         std::to_string(from.second) + "  # " + what + "\n" + std::to_string(frame + 2) +
                         " down left\n";
    for (int step = 1; step <= 5; ++step)
        script += std::to_string(frame + 3 + step) + " move " +
                  std::to_string(from.first + (to.first - from.first) * step / 5) + " " +
                  std::to_string(from.second + (to.second - from.second) * step / 5) + "\n";
    return script + std::to_string(frame + 10) + " up left\n";
}

// The script with its lines from `frame` on moved `by` frames later, and `detour` in the gap.
std::string Delayed(const std::string& script, int frame, const std::string& detour, int by)
{
    std::istringstream in(script);
    std::string line, before, after;
    while (std::getline(in, line))
        (std::atoi(line.c_str()) < frame ? before : after) += line + "\n";
    return before + detour + Shifted(after, by);
}

class RoadRun : public GameInstallation
{
};

// The fence's trade typed in the editor as a designer does (the bar's placed fence, its talk's
// sub-task list, the Sell task's type): tools and loot (5) in place of loot alone, the world saved.
void TheFenceTypedToBuyToolsToo(const fs::path& dir)
{
    ASSERT_NO_FATAL_FAILURE(JoinTheEditorAt640(dir));
    const std::string type = "00:00.00,0  Sell\\Type: 1:tool, 2:car, 4:loot = 4";
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Kneipe\\Hehler\n"
                                         "5 command 32977                      # View Object-Properties\n"
                                         "6 control 340 1110                   # Show Main-Task-List\n"
                                         "8 tree 343 rclick Sprechen mit 'Mir'\n"
                                         "9 command 32968                      # Show Sub-Tasklist\n"
                                         "11 dialog 361 wait\n"
                                         "11 tree 339 select "
                                      << type << "\n11 tree 339 dblclick " << type
                                      << "\n"
                                         "12 clickcontrol 361 1164             # Number:\n"
                                         "13 key BACK press\n"
                                         "14 char 5\n"
                                         "15 key RETURN press\n"
                                         "18 command 32825                     # Save World\n"
                                         "21 command 32771                     # Exit\n";
    ASSERT_EQ(RunEditor(dir, 24), 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(ReadText(dir / "log.txt").find("Script:"), std::string::npos) << ReadText(dir / "log.txt");
    const std::string fence = LogicBlockOf(WorldLogic(dir), "Hehler");
    ASSERT_NE(fence.find("Type: 1:tool, 2:car, 4:loot = 5"), std::string::npos) << fence;
    ForgetTheRun(dir);
}

// Stage one: Ede joins, and the dealer sells the drill for 10 of a new game's 15. The autosave
// keeps Ede among the known people and the drill (with Ede's gold watch) among the gang's things.
TEST_F(RoadRun, InTheBarEdeJoinsAndTheDealerSellsTheDrill)
{
    std::ofstream(dir / "script.txt") << kToTheBar << kMatchesAndEdesOffer << kRoadIntoTheBar;
    ASSERT_EQ(RunScriptedGame(dir, 612), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"text not found", "not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    for (const char* line : {"Says Ede: Here, my last take: a gold watch. And I keep your matches.\n",
                             "Says Haendler: It opens steel. Mind the noise it makes.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    ExpectTaskTypesRan(dir, {"Buy", "Hide", "Dialog", "AddToKnownPeople"});
    KeepRoadShots(dir, {"road_dealer.bmp"});

    const std::string dump = RoadGameDump(dir);
    EXPECT_NE(dump.find("  cash 5\n"), std::string::npos) << dump;
    const size_t known = dump.find("  known people 1\n");
    ASSERT_NE(known, std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Ede\"\n", known), std::string::npos) << dump.substr(known, 80);
    const size_t instances = dump.find("  instances 2,");
    ASSERT_NE(instances, std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Bohrer\"", instances), std::string::npos) << dump.substr(instances);
}

// In the bar after Ede's yes, the view still zoomed out from the street: the next house's roof
// covers the dealer beside the counter. A press held on the roof over him, as the picture shows it,
// is no press on the dealer: no bubble opens over him. The pick met the dealer's figure beneath the
// roof and took him: his bubble opened.
TEST_F(RoadRun, APressOnTheRoofOverTheDealerIsNoPressOnHim)
{
    const std::string toEdesYes = kRoadNewGameToThePhone.substr(0, kRoadNewGameToThePhone.find("\n711 ") + 1);
    std::ofstream(dir / "script.txt") << toEdesYes
                                      << "716 snapshot roof.bmp\n"
                                         "720 move 488 279        # the roof over the dealer\n"
                                         "722 down left\n"
                                         "739 bubble middle\n"
                                         "740 up left\n";
    ASSERT_EQ(RunScriptedGame(dir, 742), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    // The hero took no matchbook on this road.
    const size_t yes = log.find("Says Ede: Here, my last take: a gold watch. Now find me a light.\n");
    ASSERT_NE(yes, std::string::npos) << log;
    // The roof's red tiles all round the pixel.
    const auto tile = [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 70 && r > 2 * g && g >= b;
    };
    EXPECT_EQ(CountPixels(ReadBytes(dir / "roof.bmp"), 478, 269, 499, 290, tile), 21 * 21);
    EXPECT_NE(log.find("Bubble: not open", yes), std::string::npos) << log.substr(yes);
}

// A new game after Ede joined: the options' "New game" starts with nobody in the gang. The people
// who had joined stayed known before, and an old game's accomplice was offered in the new one.
TEST_F(RoadRun, ANewGameAfterEdeJoinedStartsWithNobodyInTheGang)
{
    std::ofstream(dir / "script.txt")
        << kToTheBar << kMatchesAndEdesOffer << kRoadIntoTheBar << "630 key ESCAPE press      # the options\n"
        << ClickAt(655, 320, 84, "new game") << ClickAt(687, 256, 210, "yes: without the tutorial");
    ASSERT_EQ(RunScriptedGame(dir, 760), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Says Ede: Here, my last take: a gold watch. And I keep your matches.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Resetting game complete.", log.find("Says Ede: ")), std::string::npos)
        << "the new game started\n"
        << log;
    const std::string dump = RoadGameDump(dir);
    EXPECT_NE(dump.find("  known people 0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  cash 15\n"), std::string::npos) << dump;
}

// Stage two: with Ede in the gang and the drill bought, the phone box's new plan chooses the
// jeweller's, Ede as the first accomplice and the drill for the hero; the plan saved from the
// overlay names both and the drill in the hero's hand. The planning screen's accomplice chooser
// offered nobody before: the people who joined the gang never reached it, so Ede could not come.
// Before the tools are handed out for good, the drill goes from the pool to Ede, on to the hero,
// back to the pool and to Ede again; Ede's remove button takes him off (the drill back to the
// pool) and his box takes him again; the information page shows the hero's values and Ede's.
TEST_F(RoadRun, BackAtThePhoneBoxTheGangPlansTheJewellersWithEdeAndTheDrill)
{
    const std::string detour =
        ClickAt(1740, 64, 437, "the tools") +
        Dragged(1800, {50, 350}, {220, 230}, "the drill from the pool to Ede") +
        Dragged(1820, {220, 230}, {50, 230}, "on to the hero") +
        Dragged(1840, {50, 230}, {60, 350}, "back to the pool") +
        Dragged(1860, {50, 350}, {220, 230}, "to Ede again") + "1880 snapshot gang_tools.bmp\n" +
        ClickAt(1882, 64, 437, "back to the gang") + ClickAt(1950, 268, 345, "Ede's remove button") +
        "1990 snapshot gang_left.bmp\n" + ClickAt(2000, 270, 260, "the first accomplice") +
        ClickAt(2050, 192, 180, "Ede") + ClickAt(2100, 128, 437, "the gang's information") +
        "2160 snapshot gang_info.bmp\n" + ClickAt(2162, 268, 95, "Ede's information") +
        "2200 snapshot gang_info_ede.bmp\n" + ClickAt(2202, 128, 437, "back to the gang");
    constexpr int kDetour = 540;
    std::ofstream(dir / "script.txt")
        << kRoadNewGameToThePhone << Delayed(RoadPlanTheJewellers(), 1740, detour, kDetour)
        << SaveThePlan(1990 + kDetour);
    ASSERT_EQ(RunScriptedGame(dir, 2160 + kDetour), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"text not found", "not in the view", "no object by that name",
                                "Bubble: not open", "Question 2: not shown"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    for (const char* line :
         {"Says Ede: Here, my last take: a gold watch. Now find me a light.\n",
          "Says Haendler: It opens steel. Mind the noise it makes.\n", "Screen opened: plan selection\n",
          "Screen opened: planning\n", "Saving Plan...\nfinished."})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    KeepRoadShots(dir, {"road_drill.bmp", "road_tools.bmp", "road_chooser.bmp"});
    // On the tools page the pointer rests on the drill in the hero's slot: its description lies
    // over the page's "Weight" and "Room in the car" lines, which must not read through it as
    // grey letters among its own (213 such pixels when its ground let 30 percent through).
    EXPECT_LT(CountPixels(ReadBytes(dir / "road_tools.bmp"), 80, 285, 250, 320,
                          [](uint32_t c) {
                              const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                              return std::min({r, g, b}) >= 55 && std::max({r, g, b}) <= 150 &&
                                     std::max({r, g, b}) - std::min({r, g, b}) < 20;
                          }),
              40)
        << "the page's text reads through the tool's description";
    // The hero never took a matchbook from the counter: Ede keeps none of his (he said he did).
    EXPECT_EQ(log.find("I keep your matches"), std::string::npos) << log;
    // The dealer's screen stands over the street without its names: no label's gold rim shows in
    // the picture (the names of Ede, the barkeeper, the dealer and the hero stood over the goods'
    // lines before). Ede's words, said as the screen opened, are read over it: his bubble's rim
    // runs along its top where the log has it (it stood behind the drill before).
    {
        const std::vector<uint8_t> drill = ReadBytes(dir / "road_drill.bmp");
        const auto rim = [&drill](int x, int y) {
            int w = 0, h = 0;
            uint32_t c = 0;
            if (!BmpPixel(drill, x, y, &w, &h, &c))
                return false;
            const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            return r > 130 && g > 100 && b < 60 && r > g;
        };
        const size_t said = log.find("Bubble over Ede at ", log.find("Says Ede: "));
        ASSERT_NE(said, std::string::npos) << log;
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + said + 19, "%d %d %d %d", &l, &t, &r, &b), 4) << log;
        int edges = 0, bubbleTop = 0;
        for (int y = 1; y < 390; ++y) {
            int run = 0;
            for (int x = 0; x <= 640; ++x) {
                if (x < 640 && rim(x, y) && rim(x, y + 1) && !rim(x, y - 1)) {
                    ++run;
                    continue;
                }
                const bool bubble =
                    x - run >= l - 2 && x <= r + 2 && (std::abs(y - t) <= 2 || std::abs(y - b) <= 2);
                edges += run >= 12 && !bubble;
                bubbleTop += run >= 12 && bubble && std::abs(y - t) <= 2 ? run : 0;
                run = 0;
            }
        }
        EXPECT_EQ(edges, 0) << "name labels over the dealer's screen";
        EXPECT_GT(bubbleTop, (r - l) / 2) << "Ede's bubble at " << l << " " << t << " " << r << " " << b;
    }
    // The chooser's page of the jeweller's reads "Burglary 2: Linden Street", the second of the
    // run: its digit, the tenth character of the line, stands on a bar as a 2 does. It read
    // "Burglary 4", whose 4 stands on its stem alone (the game shows the texts of the story's
    // fourth burglary for its second).
    {
        const std::vector<uint8_t> chooser = ReadBytes(dir / "road_chooser.bmp");
        const auto ink = [&](int x, int y) {
            int w = 0, h = 0;
            uint32_t c = 0;
            return BmpPixel(chooser, x, y, &w, &h, &c) &&
                   std::max({c >> 16, (c >> 8) & 0xFF, c & 0xFF}) > 110;
        };
        // The line's B: the first column of ink in the description's corner; its stroke down
        // that column ends at the line's foot.
        int left = -1, foot = -1;
        for (int x = 400; x < 430 && left < 0; ++x)
            for (int y = 110; y < 150 && left < 0; ++y)
                if (ink(x, y)) {
                    left = x;
                    foot = y;
                }
        ASSERT_GE(left, 0) << "no description beside the chooser";
        while (ink(left, foot + 1))
            ++foot;
        int bar = 0;
        for (int x = left + 45; x <= left + 52; ++x)
            bar += ink(x, foot) ? 1 : 0;
        EXPECT_GE(bar, 3) << "the burglary's number at the foot of column " << left + 45;
    }

    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " --world " +
                         Quote(dir / "Varek.wld") + " > " + Quote(dir / "plan.txt") + " 2>&1"),
              0)
        << ReadText(dir / "plan.txt");
    const std::string dump = ReadText(dir / "plan.txt");
    EXPECT_NE(dump.find("  burglary 2\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  members 2\n"), std::string::npos) << dump;
    const size_t hero = dump.find("  member 1: person "), ede = dump.find("  member 2: person ");
    ASSERT_NE(hero, std::string::npos) << dump;
    ASSERT_NE(ede, std::string::npos) << dump;
    EXPECT_NE(dump.substr(hero, ede - hero).find("tool 1: owner "), std::string::npos) << dump;
    EXPECT_NE(dump.substr(hero, ede - hero).find("\"Bohrer\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Ede\"", ede), std::string::npos) << dump;

    // On the way: the drill handed from slot to slot and back to the pool stood in Ede's first
    // slot, nowhere else; his remove button emptied his box and gave the drill back to the pool
    // (from where the hero took it); the information page showed the hero's values, then Ede's.
    const std::vector<uint8_t> gangTools = ReadBytes(dir / "gang_tools.bmp"),
                               gangLeft = ReadBytes(dir / "gang_left.bmp");
    const auto drillBlue = [](uint32_t c) {
        const int r = int(c >> 16 & 0xFF), b = int(c & 0xFF);
        return b > 120 && b > r + 60;
    };
    const auto edesShirt = [](uint32_t c) {
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        return r > 200 && b > 200 && g < r - 40;
    };
    EXPECT_GT(CountPixels(gangTools, 205, 192, 241, 263, drillBlue), 20) << "the drill in Ede's first slot";
    EXPECT_EQ(CountPixels(gangTools, 33, 192, 161, 263, drillBlue), 0) << "the hero's slots empty";
    EXPECT_EQ(CountPixels(gangTools, 20, 330, 160, 390, drillBlue), 0) << "the pool empty";
    EXPECT_GT(CountPixels(gangTools, 240, 15, 300, 130, edesShirt), 50) << "Ede on the tools page";
    EXPECT_EQ(CountPixels(gangLeft, 205, 190, 335, 335, edesShirt), 0) << "Ede left the gang's box";
    const std::vector<uint8_t> heroInfo = ReadBytes(dir / "gang_info.bmp"),
                               edeInfo = ReadBytes(dir / "gang_info_ede.bmp");
    EXPECT_GT(DifferingPixels(heroInfo, gangLeft, 40, 185, 400, 400), 3000) << "the hero's values written";
    EXPECT_GT(DifferingPixels(heroInfo, edeInfo, 40, 185, 400, 400), 300) << "Ede's values in their place";
    KeepRoadShots(dir, {"gang_tools.bmp", "gang_left.bmp", "gang_info.bmp", "gang_info_ede.bmp"});
}

// The columns of a snapshot's rectangle that hold yellow pixels (the HUD's load text), grouped into
// the glyphs they draw: each glyph the set of its yellow pixels, relative to its first column.
std::vector<std::vector<std::pair<int, int>>> YellowGlyphs(const std::vector<uint8_t>& bmp, int x0, int y0,
                                                           int x1, int y1)
{
    auto yellow = [&](int x, int y) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        if (!BmpPixel(bmp, x, y, &w, &h, &rgb))
            return false;
        const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
        return r > 200 && g > 200 && b < r - 40;
    };
    std::vector<std::vector<std::pair<int, int>>> glyphs;
    int start = -1;
    for (int x = x0; x <= x1; ++x) {
        bool any = false;
        for (int y = y0; y < y1 && x < x1; ++y)
            any = any || yellow(x, y);
        if (any && start < 0) {
            start = x;
            glyphs.emplace_back();
        } else if (!any) {
            start = -1;
        }
        if (any)
            for (int y = y0; y < y1; ++y)
                if (yellow(x, y))
                    glyphs.back().emplace_back(x - start, y);
    }
    return glyphs;
}

// Ede joins in the bar and hands over his gold watch; back at the phone box a new plan for the
// first burglary, the hero alone and without tools: the HUD's load of the plan (its text under the
// bar, "load/capacity") counts the watch, 2 of the hero's 50 lbs. A thing the gang got outside a
// plan weighed nothing before: the text read 0/50lbs, its first figure the same as the 0 of 50.
TEST_F(RoadRun, EdesWatchWeighsInTheHerosLoadWhenTheNextPlanIsMade)
{
    std::ofstream(dir / "script.txt")
        << kRoadNewGameToThePhone << ClickAt(1410, 320, 60, "new plan")
        << ClickAt(1452, 110, 120, "the burglary") << ClickAt(1482, 192, 145, "the first burglary")
        << ClickAt(1522, 545, 110, "the car") << ClickAt(1556, 192, 210, "the gang's car")
        << ClickAt(1590, 510, 435, "OK") << "1650 snapshot road_load.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 1652), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* line : {"Says Ede: Here, my last take: a gold watch. Now find me a light.\n",
                             "Screen opened: recording overlay\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    KeepRoadShots(dir, {"road_load.bmp"});

    // "2/50lbs": seven glyphs, the first not the 0 of the fourth.
    // (The rows between the frame of the box the text stands on.)
    const auto glyphs = YellowGlyphs(ReadBytes(dir / "road_load.bmp"), 270, 461, 347, 477);
    ASSERT_EQ(glyphs.size(), 7u);
    const auto& first = glyphs[0];
    const auto& zero = glyphs[3];
    size_t shared = 0;
    for (const auto& p : first)
        shared += std::find(zero.begin(), zero.end(), p) != zero.end();
    EXPECT_LT(double(shared), 0.8 * double(std::max(first.size(), zero.size())))
        << "the load's first figure is a 0: " << shared << " of " << first.size() << " and " << zero.size();

    // The text stands on the world under the bar: it is read against what surrounds it, a ring
    // three pixels wide round its glyphs, which must be dark beside the yellow (hardly a pixel
    // lighter than grey 120). Before, the lit pavement showed through there: 138 of 372.
    const std::vector<uint8_t> shot = ReadBytes(dir / "road_load.bmp");
    int left = 640, right = 0, top = 480, bottom = 0;
    for (const auto& glyph : glyphs)
        for (const auto& [dx, y] : glyph) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    for (int x = 270; x <= 347; ++x)
        for (int y = top; y <= bottom; ++y) {
            int w = 0, h = 0;
            uint32_t c = 0;
            if (BmpPixel(shot, x, y, &w, &h, &c) && int(c >> 16 & 0xFF) > 200 && int(c >> 8 & 0xFF) > 200 &&
                int(c & 0xFF) < int(c >> 16 & 0xFF) - 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_LT(left, right);
    int light = 0, count = 0;
    for (int y = top - 3; y <= bottom + 3; ++y)
        for (int x = left - 3; x <= right + 3; ++x) {
            int w = 0, h = 0;
            uint32_t c = 0;
            if ((x >= left && x <= right && y >= top && y <= bottom) || !BmpPixel(shot, x, y, &w, &h, &c))
                continue;
            const int grey = (int(c >> 16 & 0xFF) * 3 + int(c >> 8 & 0xFF) * 6 + int(c & 0xFF)) / 10;
            light += grey > 120;
            ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(light * 10, count) << "round the load " << left << "," << top << " to " << right << ","
                                 << bottom << ": " << light << " light pixels of " << count;
}

// With the shop's door open and the hero at it (the recording waits): Ede chosen in the gang strip,
// play and record, and a look from Ede's side at the door a second and a half later (the hero's
// place logged); the hero chosen again, play and record, and record once more to hold the
// recording while his view turns (as the road's own record then resumes it, 25 frames later).
const std::string kEdeAndBackAtTheOpenDoor = ToInTheGangStrip(2505, 383, "Ede in the gang strip", 2565) +
                                             "2610 snapshot road_door_ede.bmp\n"
                                             "2610 where Hero\n" +
                                             ToInTheGangStrip(2615, 255, "the hero in the gang strip", 2675) +
                                             ClickAt(2700, 216, 437, "record");

// Stage three: the jeweller's recorded with Ede and the drill. Ede, given orders through the
// select icon, gets into the gang's car by the shop; the hero, chosen again, walks to the shop's
// door, opens it and walks into the shop. While he stands at the open door Ede is chosen, play and
// record pressed: the door stays open. Before, the restarted door forgot who had opened it (the
// plan keeps no record of it) and shut on the hero standing in it.
TEST_F(RoadRun, TheGangGoesToTheJewellersEdeIntoTheCarTheHeroIntoTheShop)
{
    std::ofstream(dir / "script.txt") << kRoadNewGameToThePhone << RoadPlanTheJewellers()
                                      << RoadIntoTheJewellers(kEdeAndBackAtTheOpenDoor, 205);
    ASSERT_EQ(RunScriptedGame(dir, 2895), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"text not found", "not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    KeepRoadShots(dir, {"road_door.bmp", "road_door_ede.bmp", "road_cabinet.bmp"});

    // The hero before the door (at x 1.05, z -3.4) after Ede's play and record, and the
    // doorway left of him showing the shop's lit room (grey), not the darker brown of the shut
    // leaf (57, 51, 47) nor the empty night of a room left undrawn (28, 34, 44).
    float x = 0, z = 0;
    ASSERT_TRUE(WhereInLog(log, "Hero", &x, &z)) << log;
    EXPECT_LT(std::abs(x - 1.05f) + std::abs(z + 3.4f), 0.2f) << x << " " << z;
    const SRegion doorway = Mean(ReadBytes(dir / "road_door_ede.bmp"), 334, 195, 346, 240);
    EXPECT_GT(doorway.b, doorway.r - 5)
        << "the door stands open: " << doorway.r << " " << doorway.g << " " << doorway.b;
    EXPECT_GT(doorway.r + doorway.g + doorway.b, 200)
        << "the room behind the door is drawn: " << doorway.r << " " << doorway.g << " " << doorway.b;

    // Ede by the car (it stops at x 0.33, z -3.6), the hero inside the shop's ground floor (x
    // 1.19 to 2.71, z -2.4 to -4.4).
    ASSERT_TRUE(WhereInLog(log, "Ede", &x, &z)) << log;
    EXPECT_LT(std::abs(x - 0.33f) + std::abs(z + 3.6f), 0.5f) << x << " " << z;
    ASSERT_TRUE(WhereInLog(log, "Hero", &x, &z, log.find("Where Hero at ") + 1)) << log;
    EXPECT_GT(x, 1.19f);
    EXPECT_LT(x, 2.71f);
    EXPECT_LT(z, -2.4f);
    EXPECT_GT(z, -4.4f);
}

// While the plan is carried out, Ede waits in the gang's car and the hero opens the shop's door
// (from about frame 4343) and stands at it until about frame 4383. Ede chosen in the select icon's
// strip meanwhile, the view (the plan's shot of the door) belongs to one outside every house: the
// shop stands whole, and through its open door its room shows, the inside behind a door that was
// seen open. Before, that inside was left out, and the doorway showed the bare ground under the
// house. Ede stays chosen to the end: the hero goes on as recorded, out of the view.
// After the jeweller's results, in the street by the phone box: a hand on the box, and Back from
// the plan selection, which reads back the game kept as the selection opened. Then down to the
// bar by a double click on the small map (on the plan south of the phone box), a talk with the
// fence, whose screen offers Ede's watch, the drill and the gold: each marked in turn, the
// screen's down arrow between them, and Esc sells them.
const std::string kFromThePhoneBoxToTheFence =
    "5660 point Telefon\n"
    "5662 down left\n"
    "5679 bubble middle\n"
    "5681 up left\n"
    "5900 snapshot road_phone_again.bmp\n" +
    ClickAt(5910, 320, 288, "Back") + ClickAt(5970, 32, 434, "the bar's map button") +
    "5998 move 120 123\n"
    "6000 dblclick left 120 123  # the bar's terrace\n"
    "6300 where Hero\n"
    "6378 point Hehler\n"
    "6380 down left\n"
    "6397 bubble left\n"
    "6398 up left\n" +
    ClickAt(6468, 190, 215, "the watch") + ClickAt(6480, 192, 437, "down the list") +
    ClickAt(6502, 190, 215, "the drill") + ClickAt(6514, 192, 437, "down the list") +
    "6534 snapshot road_fence_gold.bmp\n" + ClickAt(6536, 190, 215, "the gold") +
    "6550 key ESCAPE press\n"
    "6554 says Hehler\n";

const std::string kEdeChosenFromTheDoorOn = ClickAt(4300, 480, 43, "the select icon") +
                                            ClickAt(4335, 383, 215, "Ede in the gang strip") +
                                            "4360 snapshot road_through_the_door.bmp\n";

// Stage four: burglary 2 carried out. Once the watchman sits in his chair the hero drills the
// cabinet open, takes the gold and goes back to the car; the plan saved and carried out ends in
// "Success!" with the gold (8,000) needed, and the gang keeps it. Then the phone box's Back and a
// sale of the gang's things at the fence, made by the designer to buy tools too. A click that named the
// cabinet never reached it before: the harness pressed before the game had picked what lay under the pointer,
// and the drill's click became a walk; carried out, the plan's walk to the shop's door then left an order
// nobody takes at the front of the request queue, so the gang's getting into the car waited behind it for
// good and the burglary never ended. With Ede chosen the hero's drill never started: the cabinet, out of
// Ede's view, was not processed and the hero's order on it was lost, and the burglary failed for want of
// loot.
TEST_F(RoadRun, TheHeroDrillsTheCabinetTakesTheGoldAndTheCarriedOutPlanEndsInSuccess)
{
    ASSERT_NO_FATAL_FAILURE(TheFenceTypedToBuyToolsToo(dir));
    std::ofstream(dir / "script.txt")
        << kRoadNewGameToThePhone << RoadPlanTheJewellers() << RoadIntoTheJewellers()
        << JewellersCabinetAndOut() << kEdeChosenFromTheDoorOn << "5580 snapshot road_results.bmp\n"
        << ClickAt(5590, 384, 437, "the results' button") << kFromThePhoneBoxToTheFence;
    ASSERT_EQ(RunScriptedGame(dir, 6560), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"text not found", "not in the view", "no object by that name",
                                "Bubble: not open", "Warning: task skipped"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    for (const char* line : {"Click on \\Haus_E\\Stockwerk_1\\innen\\Geldschrank at ",
                             "CRACK-ENDTIME: ", "Saving Plan...\nfinished.", "Loading Plan...\nfinished.",
                             "Screen opened: results\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The drill started again in the plan carried out, Ede chosen.
    const size_t carriedOut = log.find("Loading Plan...\nfinished.");
    ASSERT_NE(carriedOut, std::string::npos);
    EXPECT_NE(log.find("CRACK-ENDTIME: ", carriedOut), std::string::npos) << log.substr(carriedOut);
    ExpectTaskTypesRan(dir, {"Crack", "Finish Burglary"});
    KeepRoadShots(dir, {"road_drilling.bmp", "road_gold.bmp", "road_car.bmp", "road_replay.bmp",
                        "road_through_the_door.bmp", "road_results.bmp"});
    ExpectSuccess(ReadBytes(dir / "road_results.bmp"));

    // The shop seen from Ede's side: whole, the brick wall of its upper floor above the door (cut
    // away, as for the hero at his door, the night sky showed there); in the doorway left of the
    // hero the brown planks of the shop's floor, not the grey ground under the house.
    const std::vector<uint8_t> door = ReadBytes(dir / "road_through_the_door.bmp");
    const SRegion upstairs = Mean(door, 200, 50, 300, 90);
    EXPECT_GT(upstairs.r, upstairs.b + 40)
        << "the shop's upper floor stands: " << upstairs.r << " " << upstairs.g << " " << upstairs.b;
    const SRegion doorway = Mean(door, 314, 266, 338, 312);
    EXPECT_GT(doorway.r, doorway.b + 20)
        << "the shop's floor through its open door: " << doorway.r << " " << doorway.g << " " << doorway.b;

    // The game kept as the phone box's plan selection opened, after the results: the jeweller's
    // burgled, the cash of before (loot turns into money only when sold) and the gold among the
    // gang's things, once, at its value, with the hero's share of it (the gang's skills: his 5 of
    // 12 parts, Ede 7) and the drill worn down to one use of its two.
    const std::string kept = RoadGameDump(dir, dir / "data" / "~TempGame.tmp");
    for (const char* line : {"  target 2 burgled yes\n", "  cash 5\n"})
        EXPECT_NE(kept.find(line), std::string::npos) << line << kept;
    const size_t gold = kept.find(" \"Gold\" word A ");
    ASSERT_NE(gold, std::string::npos) << kept;
    EXPECT_EQ(kept.find(" \"Gold\" word A ", gold + 1), std::string::npos) << "the gold once\n" << kept;
    EXPECT_EQ(kept.substr(gold, 41), " \"Gold\" word A 0x00000000 share 0.416667\n")
        << kept.substr(gold, 400);
    const size_t value = kept.find("        Value: ", gold);
    ASSERT_NE(value, std::string::npos) << kept;
    EXPECT_EQ(kept.substr(value, 26), "        Value: 8000 (0x45f") << kept.substr(gold, 400);

    // Back from the phone box the game was read back; at the fence (the designer's fence buys
    // tools too) the watch brings 300, the worn drill half of its 6 and the gold the hero's part of
    // its 4,800, as the screen shows them and as the cash is credited: 5 + 300 + 3 + 2000. The game
    // read back kept no share of the loot, whose results were in, and the drill's full uses were
    // its worn ones: the gold showed "1999$ of 4800$" and the cash was paid all 4,800, and the
    // drill 6. The shown part and the credited part were reckoned apart.
    const size_t back = log.find("Screen opened: plan selection\n", log.find("Screen opened: results\n"));
    ASSERT_NE(back, std::string::npos) << log;
    size_t at = back;
    for (const char* line :
         {"Screen opened: map\n", "Sale screen shows: 300$\n", "Sale screen shows: 3$\n",
          "Sale screen shows: 2000$ | of 4800$\n", "Says Hehler: Cash. Nice doing business.\n"}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log.substr(back);
    }
    KeepRoadShots(dir, {"road_phone_again.bmp", "road_fence_gold.bmp"});
    const std::string dump = RoadGameDump(dir);
    for (const char* line : {"  target 2 burgled yes\n", "  cash 2308\n", "  instances 0,"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << dump;

    // The hero's skills grew by the cabinet he drilled, once, as the results showed them, and the
    // game keeps those. The results' values were thrown away with the game of before, read back
    // as the gang went on, and drawn afresh.
    const std::string grown = "Gang values of Hero after the burglary: ";
    const size_t drift = log.find(grown);
    ASSERT_NE(drift, std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, grown), 1u) << log.substr(drift);
    const std::string values = log.substr(drift + grown.size(), log.find('\n', drift) - drift - grown.size());
    const size_t hero = dump.find(" \"Hero\" recorder id");
    ASSERT_NE(hero, std::string::npos) << dump;
    const size_t keptAt = dump.find("conditions of kind 4: ", hero);
    ASSERT_NE(keptAt, std::string::npos) << dump.substr(hero, 400);
    const std::string keptLine = dump.substr(keptAt, dump.find('\n', keptAt) - keptAt);
    std::istringstream shown(values);
    for (std::string name, value; shown >> name >> value;)
        EXPECT_NE(keptLine.find(name + " " + value + " "), std::string::npos)
            << name << " " << value << " shown, kept: " << keptLine;
}

// The jeweller's planned with Ede, who is sent nowhere near the car: the hero, played and recorded,
// walks to the gang's car and gets in. Near the car the recording is paused to give Ede his
// order (the select icon, Ede, play and record, a walk up the pavement): the hero walks on into the
// car as his order says, while recording as when the plan is carried out (within 0.02 m at the same
// game times), and gets in where the carried-out plan gets him in. Ede stands on the pavement and the
// burglary cannot end without him: the car says so, while recording and again when the plan is carried out,
// where the clock ran on with nothing said and only the cancel button left.
TEST_F(RoadRun, TheCarSaysItWaitsForAnAccompliceLeftWithoutAWayToIt)
{
    // The hero's hand on the car; on his way the recording paused for Ede's order.
    constexpr int kEdesOrder = 100;
    const std::string edeUpThePavement = "2000 move 150 270          # the gang's car\n"
                                         "2001 down left\n"
                                         "2018 bubble middle\n"
                                         "2020 up left\n" +
                                         ToInTheGangStrip(2034, 383, "Ede in the gang strip", 2096) +
                                         "2121 click left 360 60   # Ede up the pavement\n";
    std::ofstream(dir / "script.txt")
        << kRoadNewGameToThePhone << RoadPlanTheJewellers() << ClickAt(1970, 193, 437, "play")
        << ClickAt(1980, 216, 437, "record") << edeUpThePavement << HeroAtEveryFrame(1990, 2160 + kEdesOrder)
        << Shifted("2150 bubbles\n"
                   "2150 where Ede\n" +
                       SaveThePlan(2160) +
                       ClickAt(2318, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
                       ClickAt(2360, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
                       HeroAtEveryFrame(2370, 2560) + "2560 bubbles\n2560 snapshot waits.bmp\n",
                   kEdesOrder);
    ASSERT_EQ(RunScriptedGame(dir, 2562 + kEdesOrder), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"text not found", "not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    const std::string waits = "Bubble over *hero_car: The gang waits in the car for Ede.\n";
    const size_t saved = log.find("Saving Plan...\nfinished.");
    ASSERT_NE(saved, std::string::npos) << log;
    const size_t recorded = log.find(waits);
    EXPECT_LT(recorded, saved) << "while recording\n" << log;
    const size_t loaded = log.find("Loading Plan...\nfinished.", saved);
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_NE(log.find(waits, loaded), std::string::npos) << "carried out\n" << log.substr(loaded);
    EXPECT_EQ(log.find("Screen opened: results"), std::string::npos) << log;
    ExpectTheCarriedOutHeroWhereTheRecordingShowedHim(log, 30);
    // He gets in where the recording showed him getting in. The pause came as he stood within reach
    // of the car's attack point, and his order, restarted for Ede's recording, took him in from there:
    // 0.013 m short of where the carried-out walk ends.
    const auto lastPlace = [](const std::string& part) {
        const std::vector<SPlace> places = sampletest::HeroPlaces(part);
        float x = 0, y = 0, z = 0;
        EXPECT_FALSE(places.empty());
        if (!places.empty())
            EXPECT_EQ(std::sscanf(places.back().where.c_str(), "%f %f %f", &x, &y, &z), 3);
        return std::pair<float, float>(x, z);
    };
    const auto [recordedX, recordedZ] = lastPlace(log.substr(0, saved));
    const auto [carriedX, carriedZ] = lastPlace(log.substr(loaded));
    EXPECT_LT(std::hypot(carriedX - recordedX, carriedZ - recordedZ), 0.002f)
        << "recorded " << recordedX << " " << recordedZ << ", carried out " << carriedX << " " << carriedZ;
    KeepRoadShots(dir, {"waits.bmp"});
}

// The hero in the shop by the cabinet, the gold taken (frame 3590): the view looks at him over the
// shop's front wall. The walls of his floor stand cut low on the eye's side of him, as the floors
// above his are cut away: his clothes show under his name, and beyond him the shop's back wall
// keeps its height. Before, the front wall stood whole between the eye and him, and his name
// stood on its brick.
TEST_F(RoadRun, InTheShopTheWallBetweenTheEyeAndTheHeroIsCutLow)
{
    std::ofstream(dir / "script.txt")
        << kRoadNewGameToThePhone << RoadPlanTheJewellers() << RoadIntoTheJewellers()
        << JewellersCabinetAndOut() << "3590 labels\n3590 where Hero\n";
    ASSERT_EQ(RunScriptedGame(dir, 3592), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"text not found", "not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    // In the shop's ground floor (x 1.19 to 2.71, z -2.4 to -4.4).
    float x = 0, z = 0;
    ASSERT_TRUE(WhereInLog(log, "Hero", &x, &z)) << log;
    EXPECT_TRUE(x > 1.19f && x < 2.71f && z < -2.4f && z > -4.4f) << x << " " << z;
    const size_t label = log.find("\nLabel Hero at ");
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_NE(label, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + label + 15, "%d %d %d %d", &l, &t, &r, &b), 4) << log;
    const std::vector<uint8_t> shot = ReadBytes(dir / "road_gold.bmp");
    KeepRoadShots(dir, {"road_gold.bmp"});
    // Under his name his dark blue clothes, not the wall's red brick.
    const auto clothes = [](uint32_t c) {
        const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
        return blue > 60 && blue > red + 25 && blue > green + 15;
    };
    const auto brick = [](uint32_t c) {
        const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
        return red > 120 && red > green + 50 && red > blue + 50;
    };
    EXPECT_GT(CountPixels(shot, l - 5, b + 1, r + 5, b + 70, clothes), 300) << "the hero under his name\n"
                                                                            << log;
    EXPECT_LT(CountPixels(shot, l - 5, b + 1, r + 5, b + 70, brick), 100) << "brick under his name";
}

// As stage four, the pointer resting on the cabinet and on the gold before each press, as a
// person's does: the press on the cabinet and its hand join in one order, given where the hero
// stood after drilling. Carried out, that order started no walk (he stood there already) and was
// dropped: the cabinet stayed shut, the gold in it, and the burglary failed for want of loot.
TEST_F(RoadRun, TheCabinetOpenedWhereTheHeroStandsOpensInTheCarriedOutPlanToo)
{
    std::ofstream(dir / "script.txt")
        << kRoadNewGameToThePhone << RoadPlanTheJewellers() << RoadIntoTheJewellers()
        << JewellersCabinetAndOut(0, RoadShopAim(), 3510, 2) << "5580 snapshot road_results_rested.bmp\n"
        << ClickAt(5590, 384, 437, "the results' button");
    ASSERT_EQ(RunScriptedGame(dir, 5700), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"text not found", "not in the view", "Bubble: not open",
                                "Point Gold: ", "Point \\Haus_E\\Stockwerk_1\\innen\\Geldschrank: "})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    ExpectSuccess(ReadBytes(dir / "road_results_rested.bmp"));
    const std::string dump = RoadGameDump(dir);
    EXPECT_NE(dump.find("  target 2 burgled yes\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" \"Gold\" word A "), std::string::npos) << dump;
}

// The jeweller's plan recorded up to the gold taken and the recording run on; then the bar's "back
// to the last action" button four times and "forward to the next action" four times. Back, each
// press an earlier mark, past the gold taken (the bar's cash, green with the gold, shows none)
// and the drilling; forward, the same marks in turn and last where the recording stood, the gold
// in hand again.
TEST_F(RoadRun, TheBarsStepButtonsWindTheJewellersPlanBackPastTheGoldAndForwardAgain)
{
    std::string steps;
    int frame = 3600;
    for (int press = 0; press < 8; ++press, frame += 30)
        steps +=
            ClickAt(frame, press < 4 ? 168 : 241, 437, press < 4 ? "back an action" : "forward an action") +
            std::to_string(frame + 25) + " where Hero\n" + std::to_string(frame + 25) + " snapshot step" +
            std::to_string(press) + ".bmp\n";
    // The road up to the gold taken and the recording run on (its lines to frame 3590).
    std::istringstream road(kRoadNewGameToThePhone + RoadPlanTheJewellers() + RoadIntoTheJewellers() +
                            JewellersCabinetAndOut());
    std::string script;
    for (std::string line; std::getline(road, line);)
        if (std::atoi(line.c_str()) <= 3590)
            script += line + "\n";
    std::ofstream(dir / "script.txt") << script << "3590 where Hero\n" << steps;
    ASSERT_EQ(RunScriptedGame(dir, frame), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"text not found", "not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    // Where he stood in the shop as the recording went on (the road's look at him in the shop
    // comes first), then after each press.
    std::vector<SPlace> places = sampletest::HeroPlaces(log);
    ASSERT_EQ(places.size(), 10u) << log;
    places.erase(places.begin());
    for (size_t back = 1; back <= 4; ++back)
        EXPECT_LT(places[back].clock, places[back - 1].clock) << back << "\n" << log;
    for (const auto& [forward, mark] : {std::pair<size_t, size_t>{5, 3}, {6, 2}, {7, 1}}) {
        EXPECT_EQ(places[forward].clock, places[mark].clock) << forward << "\n" << log;
        EXPECT_EQ(places[forward].where, places[mark].where) << forward << "\n" << log;
    }
    EXPECT_GE(places[8].clock, places[0].clock) << log;
    // The cash on the bar: green figures while the gold is in hand, none of them green once a
    // step back put it into the cabinet again.
    const auto greenCash = [&](const char* shot) {
        return CountPixels(ReadBytes(dir / shot), 282, 424, 352, 446,
                           [](uint32_t c) { return int(c >> 8 & 0xFF) > 200 && int(c >> 16 & 0xFF) < 100; });
    };
    EXPECT_GT(greenCash("road_gold.bmp"), 20) << "the gold in hand";
    EXPECT_EQ(greenCash("step0.bmp"), 0) << "the gold back in the cabinet";
    EXPECT_EQ(greenCash("step3.bmp"), 0) << "before the drilling";
    EXPECT_GT(greenCash("step7.bmp"), 20) << "the gold in hand again";
    KeepRoadShots(dir, {"step0.bmp", "step3.bmp", "step7.bmp"});
}

// The gold pressed on the moment the drilled cabinet shows it open (a press three frames sooner
// still lands on the cabinet), while the recording's clock runs: the order follows the cabinet's
// by 0.7 s. The plan carried out opens the cabinet, takes the gold as recorded and ends in
// "Success!" with the gold among the gang's things.
TEST_F(RoadRun, TheGoldTakenTheMomentTheCabinetOpensIsTakenInTheCarriedOutPlanToo)
{
    std::ofstream(dir / "script.txt")
        << kRoadNewGameToThePhone << RoadPlanTheJewellers() << RoadIntoTheJewellers()
        << JewellersCabinetAndOut(0, RoadShopAim(), 3458) << "5580 snapshot road_results_quick.bmp\n"
        << ClickAt(5590, 384, 437, "the results' button");
    ASSERT_EQ(RunScriptedGame(dir, 5700), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"text not found", "not in the view", "no object by that name",
                                "Bubble: not open", "Warning: task skipped", "Point Gold: "})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    EXPECT_NE(log.find("Screen opened: results\n"), std::string::npos) << log;
    // The carried-out orders after the drilling: the cabinet's two (the press and its hand), then
    // the gold's, the moment the cabinet stands open.
    const size_t carriedOut = log.find("Loading Plan...\nfinished.");
    ASSERT_NE(carriedOut, std::string::npos) << log;
    std::vector<int> orders;
    for (size_t at = log.find(": WalkAndDo\n", log.find("CRACK-ENDTIME: ", carriedOut));
         at != std::string::npos; at = log.find(": WalkAndDo\n", at + 1)) {
        int h = 0, m = 0, s = 0, cs = 0;
        if (std::sscanf(log.c_str() + log.rfind('\n', at) + 1, "\"Hero\" %d:%d.%d,%d", &h, &m, &s, &cs) == 4)
            orders.push_back(((h * 60 + m) * 60 + s) * 1000 + cs * 10);
    }
    ASSERT_GE(orders.size(), 3u) << log.substr(carriedOut);
    EXPECT_LE(orders[2] - orders[1], 800) << "the gold's order after the cabinet's";
    ExpectSuccess(ReadBytes(dir / "road_results_quick.bmp"));
    const std::string dump = RoadGameDump(dir);
    EXPECT_NE(dump.find("  target 2 burgled yes\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" \"Gold\" word A "), std::string::npos) << dump;
}

} // namespace
