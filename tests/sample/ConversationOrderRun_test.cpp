// An order given while a conversation's bubbles stand, as a player gives it.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <string>

namespace {

using namespace sampletest;

class ConversationOrderRun : public GameInstallation
{
protected:
    ConversationOrderRun() : GameInstallation("talk") {}
};

// The neighbour asked his second question answers it; while his answer stands, a click on the
// pavement up the street from the hero takes the answer off at once, and the hero walks there: the
// talk asks nothing more of him.
TEST_F(ConversationOrderRun, AClickWhileTheNeighbourAnswersEndsTheAnswerAndWalksTheHero)
{
    std::ofstream(dir / "script.txt") << "16 point Nachbar\n"
                                         "18 down left\n"
                                         "35 bubble left          # talk\n"
                                         "36 up left\n"
                                         "61 question 2\n"
                                         "62 click left\n"
                                         "71 bubbles\n"
                                         "78 where Hero\n"
                                         "79 probe 260 130\n"
                                         "80 click left 260 130   # the pavement up the street\n"
                                         "81 bubbles\n"
                                         "95 bubbles\n"
                                         "150 where Hero\n"
                                         "200 bubbles\n";
    ASSERT_EQ(RunScriptedGame(dir, 202), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t answer = log.find("Bubble over Nachbar: The jeweller. He is away until Monday.\n");
    ASSERT_NE(answer, std::string::npos) << log;
    const size_t clicked = log.find("Where Hero at ", answer);
    ASSERT_NE(clicked, std::string::npos) << log;
    const size_t after = log.find("\nBubble", clicked);
    ASSERT_NE(after, std::string::npos) << log;
    EXPECT_EQ(log.substr(after + 1, log.find('\n', after + 1) - after - 1), "Bubbles: none")
        << "the answer goes with the click\n"
        << log;
    EXPECT_EQ(log.find("Bubble over", clicked), std::string::npos) << "no bubble comes back\n" << log;
    const std::vector<SPlace> places = HeroPlaces(log);
    ASSERT_EQ(places.size(), 2u) << log;
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    ASSERT_EQ(std::sscanf(places[0].where.c_str(), "%f %f %f", &x0, &y0, &z0), 3);
    ASSERT_EQ(std::sscanf(places[1].where.c_str(), "%f %f %f", &x1, &y1, &z1), 3);
    EXPECT_GT(std::hypot(x1 - x0, z1 - z0), 0.5f) << "the hero walked off\n" << log;
    // To the pavement clicked, not to a figure whose bound reaches over it.
    float gx = 0, gy = 0, gz = 0;
    const size_t probe = log.find("Probe 260 130: ground ");
    ASSERT_NE(probe, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + probe, "Probe 260 130: ground %f %f %f", &gx, &gy, &gz), 3) << log;
    EXPECT_LT(std::hypot(x1 - gx, z1 - gz), 0.15f) << "the hero walked to the pavement clicked\n" << log;
}

} // namespace
