// The street's house doors as the hero meets them: a walk order to a place inside a house leads
// through its front door, and a locked one keeps him out.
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

} // namespace
