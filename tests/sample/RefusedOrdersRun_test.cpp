// Orders a player gives that cannot be carried out: the game tells him why, in a bubble over the
// hero he sees, instead of leaving him to guess at a hero who stands still.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

class RefusedOrdersRun : public GameInstallation
{
};

// The bar's map button opens the small map; a double click on it sends the hero walking. On the
// street's pavement he walks off without a word; on the waste ground beyond the town, where no way
// leads, he stayed where he stood and nothing told the player why. He says so now, in a bubble
// drawn over him beside the open map.
TEST_F(RefusedOrdersRun, ADoubleClickOnTheSmallMapWhereNoWayLeadsHasTheHeroSaySo)
{
    struct Case
    {
        const char* what;
        int x, y; // on the small map, or on the large one
        bool walks;
        bool large;
    };
    // On the large map, which covers the street, the bubble is drawn over the map: it stood under it.
    const Case cases[] = {{"the street's east pavement", 128, 104, true, false},
                          {"the waste ground south-west of the town", 60, 150, false, false},
                          {"the waste ground on the large map", 240, 245, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
        std::ofstream(dir / "script.txt")
            << ClickAt(21, 32, 434, "the bar's map button")
            << (c.large ? ClickAt(30, 29, 14, "the map's zoom button") : std::string()) << "50 move " << at
            << "\n52 dblclick left " << at
            << "\n60 says Hero\n60 labels\n61 snapshot said.bmp\n"
               "100 where Hero\n";
        ASSERT_EQ(RunScriptedGame(dir, 102), 0) << ReadText(dir / "output.txt");
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_NE(log.find("Screen opened: map"), std::string::npos) << log;
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(HeroPlaceAfter(log, 0, &x, &y, &z)) << log;
        const float walked = std::hypot(x + 0.72f, z - 0.0975f);
        const size_t says = log.find("Says Hero: ");
        ASSERT_NE(says, std::string::npos) << log;
        const std::string said = log.substr(says + 11, log.find('\n', says) - says - 11);
        if (c.walks) {
            EXPECT_GT(walked, 0.3f) << "the hero walks off\n" << log;
            EXPECT_EQ(said, "nothing");
            continue;
        }
        EXPECT_LT(walked, 0.01f) << "no way leads there\n" << log;
        EXPECT_EQ(said, "I can't get there.");
        // The bubble as the player sees it: its yellow frame drawn over the street, beside the map.
        const size_t bubble = log.find("Bubble over Hero at ");
        ASSERT_NE(bubble, std::string::npos) << log;
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + bubble + 20, "%d %d %d %d", &l, &t, &r, &b), 4) << log;
        if (!c.large) {
            EXPECT_GT(l, 222) << "clear of the small map";
        }
        const int frame = CountPixels(ReadBytes(dir / "said.bmp"), l, t, r + 1, b + 1, [](uint32_t rgb) {
            const int red = int(rgb >> 16 & 0xFF), green = int(rgb >> 8 & 0xFF), blue = int(rgb & 0xFF);
            return red > 170 && green > 140 && blue < 100;
        });
        EXPECT_GT(frame, 2 * (r - l)) << "the bubble's frame in the picture";
    }
}

// The accomplice waiting on the pavement ahead has no place to be acted on from: a talk (the
// bubble's left slice) or a hand (its middle) on him walked the hero up to him, and there the order
// ended without a word. He answers now as anyone with no use for an order does. The hero stops
// beside him, a figure's breadth away: he walked into him, the two figures in one place.
TEST_F(RefusedOrdersRun, ATalkOrAHandOnTheAccompliceIsAnsweredWhenTheHeroReachesHim)
{
    const struct
    {
        const char* slice;
        std::vector<std::string> lines;
    } cases[] = {{"left", {"Talking to him gets me nowhere.", "No answer from him.", "Not a word from him."}},
                 {"middle",
                  {"Nothing to do with him by hand.", "My hands can't help with him.",
                   "I'd better leave him alone."}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slice);
        std::string script = "16 point Komplize\n17 down left\n34 bubble " + std::string(c.slice) +
                             "\n36 up left\n200 where Hero\n200 where Komplize\n";
        for (int frame = 100; frame < 200; frame += 4)
            script += std::to_string(frame) + " says Hero\n";
        std::ofstream(dir / "script.txt") << script;
        ASSERT_EQ(RunScriptedGame(dir, 202), 0) << ReadText(dir / "output.txt");
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_NE(log.find("Bubble " + std::string(c.slice) + " at "), std::string::npos) << log;
        float hx = 0, hy = 0, hz = 0, ax = 0, ay = 0, az = 0;
        ASSERT_TRUE(HeroPlaceAfter(log, 0, &hx, &hy, &hz)) << log;
        const size_t mate = log.find("Where Komplize at ");
        ASSERT_NE(mate, std::string::npos) << log;
        ASSERT_EQ(std::sscanf(log.c_str() + log.find(':', mate) + 1, "%f %f %f", &ax, &ay, &az), 3) << log;
        const float apart = std::hypot(hx - ax, hz - az);
        EXPECT_GT(apart, 0.2f) << "the hero stands beside him, not in him\n" << log;
        EXPECT_LT(apart, 0.35f) << "the hero walked up to him\n" << log;
        std::string said;
        for (size_t at = log.find("Says Hero: "); at != std::string::npos && said.empty();
             at = log.find("Says Hero: ", at + 1)) {
            const std::string line = log.substr(at + 11, log.find('\n', at) - at - 11);
            if (line != "nothing")
                said = line;
        }
        EXPECT_NE(std::find(c.lines.begin(), c.lines.end(), said), c.lines.end()) << "said: " << said << "\n"
                                                                                  << log;
    }
}

} // namespace
