// The game program on the sample installation, driven by an input script: the hero walks up the
// pavement to the picklock, from where the front door of Haus_C is in view; a press held on the
// door opens the action bubble over it, the pointer goes onto the bubble's middle slice (lay a hand
// on it) and the release orders the hero there. On the sample with a neighbour to talk to, the
// bubble's left slice (talk) starts a conversation, and a click on one of its questions has it
// answered. On the sample with a car dealer, talking to him offers the cars the gang has not got,
// and the one clicked is the gang's.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleAutosave.h"
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace sampletest;

class ActionBubbleRun : public SampleSuite<ActionBubbleRun>
{
};

TEST_F(ActionBubbleRun, AHeldPressOnTheDoorOpensTheBubbleAndItsSliceOrdersTheHeroThere)
{
    const fs::path& d = *dir;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // The door is out of the start view: a click naming the picklock walks the hero (and the
    // camera behind him) up the pavement first. Placed objects are found by their definitions'
    // names. The bubble opens in 11 pictures of 50 ms; a fixed step is 40 ms.
    std::ofstream(d / "script.txt") << "16 clickobject Dietrich\n"
                                       "95 point \\Haus_C\\Door_Locked_Left\n"
                                       "96 down left\n"
                                       "101 snapshot opening.bmp\n"
                                       "113 bubble middle\n"
                                       "115 snapshot bubble.bmp\n"
                                       "116 up left\n";
    const int rc = RunGameScript(d, 176);
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt");
    const std::string log = ReadText(d / "log.txt");
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    EXPECT_EQ(log.find("no object by that name"), std::string::npos) << log;
    const size_t at = log.find("Bubble middle at ");
    ASSERT_NE(at, std::string::npos) << "the bubble stood open\n" << log;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + 17, "%d %d", &x, &y), 2);

    // Open, the bubble shows its three slices, the middle one (a hand) under the pointer: ring,
    // face and figure in several colours over the world.
    const std::vector<uint8_t> open = ReadBytes(d / "bubble.bmp");
    const SRegion slice = Mean(open, x - 12, y - 10, x + 12, y + 10);
    EXPECT_GE(slice.distinct, 3) << "the bubble's drawing";
    const SRegion whole = Mean(open, x - 61, y - 20, x + 60, y + 40);
    const SRegion before = Mean(ReadBytes(d / "opening.bmp"), x - 61, y - 20, x + 60, y + 40);
    EXPECT_GT(std::abs(whole.r - before.r) + std::abs(whole.g - before.g) + std::abs(whole.b - before.b), 6.0)
        << "the bubble grew between the two pictures";
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "bubble";
    fs::create_directories(kept, ec);
    for (const char* shot : {"opening.bmp", "bubble.bmp"})
        fs::copy_file(d / shot, kept / shot, fs::copy_options::overwrite_existing, ec);

    // The autosave at the exit has the hero walked up to the door (it started at (-0.72, 0.1)) and
    // the door still locked: a hand laid on it opens no lock.
    ASSERT_TRUE(LoadWorldAndSave(d, d / "Savegame" / "game000.gam"));
    const CWorldObject* door = FindWorldObject(WorldRoot, "\\Haus_C\\Door_Locked_Left");
    const CWorldObject* hero = FindWorldObject(WorldRoot, "Hero");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(hero, nullptr);
    const float startDistance = std::hypot(-0.72f - door->position.x, 0.1f - door->position.z);
    const float distance =
        std::hypot(hero->position.x - door->position.x, hero->position.z - door->position.z);
    ASSERT_NE(door->objectLogic, nullptr);
    EXPECT_TRUE(door->objectLogic->IsLocked());
    EXPECT_LT(distance, 0.35f) << "hero at " << hero->position.x << " " << hero->position.z << ", door at "
                               << door->position.x << " " << door->position.z;
    EXPECT_GT(startDistance, distance + 0.7f);
    ClearWorld();
}

// A hand laid on the passer-by (his model has no attack points): the hero walks up the pavement to
// where the passer-by stood when the order was given, and stops beside that place, a figure's
// breadth from it, not on it.
TEST_F(ActionBubbleRun, AHandOnThePasserByWalksTheHeroToWhereHeStood)
{
    const fs::path& d = *dir;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(d / "script.txt") << "16 where Passant\n"
                                       "16 point Passant\n"
                                       "18 down left\n"
                                       "34 bubble middle\n"
                                       "36 up left\n"
                                       "88 where Hero\n";
    ASSERT_EQ(RunGameScript(d, 90), 0) << ReadText(d / "output.txt");
    const std::string log = ReadText(d / "log.txt");
    EXPECT_EQ(log.find("Point "), std::string::npos) << log;
    ASSERT_NE(log.find("Bubble middle at "), std::string::npos) << "the bubble stood open\n" << log;
    float px = 0, py = 0, pz = 0, hx = 0, hy = 0, hz = 0;
    const size_t stood = log.find("Where Passant at ");
    ASSERT_NE(stood, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find(": ", stood) + 2, "%f %f %f", &px, &py, &pz), 3);
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &hx, &hy, &hz)) << log;
    const float apart = std::hypot(hx - px, hz - pz);
    EXPECT_LT(apart, 0.3f) << "hero at " << hx << " " << hz;
    EXPECT_GT(apart, 0.15f) << "hero at " << hx << " " << hz << ": on the passer-by's place";
    EXPECT_GT(std::hypot(-0.72f - px, 0.1f - pz), 0.8f) << "a walk, not a step";
}

class HeldPressRun : public GameInstallation
{
};

// The focus taken by another program while the press on the passer-by holds his bubble open: the
// release goes there and the game never hears of it. The press ends as the focus goes: back in the
// game the bubble is closed and the pointer moved over its place calls nobody. Before, the bubble
// stood open after the focus came back, following the pointer with no button held. The right
// button pressed and let go while the press holds the bubble leaves it standing.
// Then Esc held down, as the system repeats a held key.
TEST_F(HeldPressRun, AFocusLostWhileTheBubbleStandsOpenEndsThePress)
{
    std::ofstream(dir / "script.txt") << "16 point Passant\n"
                                         "18 down left\n"
                                         "26 down right           # both buttons at once\n"
                                         "28 up right\n"
                                         "34 bubble middle\n"
                                         "36 focus lost\n"
                                         "40 focus gained\n"
                                         "44 bubble middle\n"
                                         "46 up left\n"
                                         "50 key ESCAPE down      # held: the system repeats it\n"
                                         "54 key ESCAPE down\n"
                                         "58 key ESCAPE down\n"
                                         "60 key ESCAPE up\n";
    ASSERT_EQ(RunScriptedGame(dir, 64), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t open = log.find("Bubble middle at ");
    ASSERT_NE(open, std::string::npos) << "the bubble stood open\n" << log;
    EXPECT_EQ(log.find("Bubble middle at ", open + 1), std::string::npos) << "it stayed open\n" << log;
    EXPECT_NE(log.find("Bubble: not open", open), std::string::npos) << log;
    // Esc held down opens the options once; its repeats neither close them nor open them again.
    // Before, each repeat did: the options opened, closed and opened.
    EXPECT_EQ(Occurrences(log, "Screen opened: options\n"), 1u) << log;
}

// Esc while the press on the phone box holds its bubble open: the options take the input, and the
// press ends with them. The options show without the bubble (it stood drawn over them); once they
// are closed, letting go calls nobody (the bubble's hand gave its order all the same: the hero
// walked into the box and the plan selection came up), the hero stays where the press found him,
// and the next click walks him. The walk the press had given as it began outlived it before: once
// the options closed the hero walked into the box, and no plan selection came.
TEST_F(HeldPressRun, EscWhileTheBubbleIsHeldOpenEndsThePressWithTheOptions)
{
    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "31 click left 300 95    # up the pavement\n"
                                         "178 where Hero\n"
                                         "180 move 318 45         # the phone box\n"
                                         "181 down left\n"
                                         "200 bubble middle\n"
                                         "205 key ESCAPE press    # the options\n"
                                         "208 snapshot options.bmp\n"
                                         "230 key ESCAPE press    # closed again\n"
                                         "240 up left\n"
                                         "440 where Hero\n"
                                         "445 probe 290 390\n"
                                         "448 move 290 390         # back along the pavement\n"
                                         "450 click left 290 390\n"
                                         "520 where Hero\n";
    ASSERT_EQ(RunScriptedGame(dir, 522), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t at = log.find("Bubble middle at ");
    ASSERT_NE(at, std::string::npos) << "the bubble stood open\n" << log;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + 17, "%d %d", &x, &y), 2);
    EXPECT_NE(log.find("Screen opened: options\n", at), std::string::npos) << log;
    EXPECT_EQ(log.find("Screen opened: plan selection"), std::string::npos) << "nobody called\n" << log;

    // The bubble's three white slices, above the options' panel: drawn over the options they
    // left about 250 white pixels there; the phone box behind them has a few.
    const std::vector<uint8_t> options = ReadBytes(dir / "options.bmp");
    const int white =
        CountPixels(options, x - 61, std::max(0, y - 21), x + 61, std::min(y + 25, 46), [](uint32_t rgb) {
            return (rgb >> 16 & 0xFF) > 220 && (rgb >> 8 & 0xFF) > 220 && (rgb & 0xFF) > 220;
        });
    EXPECT_LT(white, 100) << "the bubble is gone from over the options";
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "bubble";
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "options.bmp", kept / "options_after_held_press.bmp",
                  fs::copy_options::overwrite_existing, ec);

    // Until that click the hero stood by Haus_C's door, where the press found him (the phone box
    // stands at z 2.7); the click after it walked him to the pavement where it pointed.
    float px = 0, py = 0, pz = 0, hx = 0, hy = 0, hz = 0;
    const size_t pressed = log.find("Where Hero at ");
    ASSERT_TRUE(HeroPlaceAfter(log, pressed, &px, &py, &pz)) << log;
    ASSERT_TRUE(HeroPlaceAfter(log, pressed + 1, &hx, &hy, &hz)) << log;
    EXPECT_LT(std::hypot(hx - px, hz - pz), 0.05f)
        << "hero at " << hx << " " << hz << " after the options, at " << px << " " << pz << " at the press";
    int ms = 0;
    const size_t probe = log.find("Probe 290 390: ground ");
    ASSERT_NE(probe, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + probe + 22, "%f %f %f", &px, &py, &pz), 3);
    const size_t where = log.find("Where Hero at ", log.find("Where Hero at ", pressed + 1) + 1);
    ASSERT_NE(where, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + where + 14, "%d ms: %f %f %f", &ms, &hx, &hy, &hz), 4);
    EXPECT_LT(std::hypot(hx - px, hz - pz), 0.15f)
        << "hero at " << hx << " " << hz << ", click at " << px << " " << pz;
}

// Back from the bar by the small map, beside the phone box: the view zoomed in halfway and turned
// low (dragged up with the right button held), so that the eye backs against Haus_C's wall beside
// its window. A held press on the phone box as drawn opens the box's bubble over it, and its hand
// calls: the plan selection opens. The window, drawn nowhere (it lies behind the eye), won the
// pick before: its sphere holds the eye, so the pointer's line passed it wherever it pointed and it
// was the nearest. Its bubble stood pinned at the picture's corner, and the release over its hand
// there clicked the backpack's button instead.
TEST_F(HeldPressRun, AHeldPressPicksWhatIsDrawnUnderThePointerNotWhatLiesBehindTheEye)
{
    std::ofstream(dir / "script.txt") << kToTheBar << kBackFromTheBarByTheSmallMap
                                      << "700 where Hero\n"
                                         "700 wheel 8\n"
                                         "705 down right 320 240   # the view turned low\n"
                                         "706 move 320 227\n"
                                         "707 move 320 214\n"
                                         "708 move 320 200\n"
                                         "709 move 320 187\n"
                                         "710 move 320 174\n"
                                         "711 move 320 160\n"
                                         "712 up right 320 160\n"
                                         "720 snapshot low.bmp\n"
                                         "722 move 240 250         # the phone box's glass\n"
                                         "724 down left\n"
                                         "741 bubble middle\n"
                                         "743 up left\n";
    ASSERT_EQ(RunScriptedGame(dir, 800), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "bubble";
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "low.bmp", kept / "phone_box_seen_low.bmp", fs::copy_options::overwrite_existing, ec);
    // Beside the box, whose red frame (pink while the pointer is on it) stands round the pressed
    // pixel.
    float hx = 0, hy = 0, hz = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &hx, &hy, &hz)) << log;
    EXPECT_LT(std::hypot(hx + 0.55f, hz - 2.95f), 0.2f) << "hero at " << hx << " " << hz;
    const int red = CountPixels(ReadBytes(dir / "low.bmp"), 195, 170, 290, 390, [](uint32_t rgb) {
        const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
        return r > 200 && g < r - 60 && b < r - 60;
    });
    ASSERT_GT(red, 3000) << "the phone box in the view";

    const size_t at = log.find("Bubble middle at ");
    ASSERT_NE(at, std::string::npos) << "the bubble stood open\n" << log;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + 17, "%d %d", &x, &y), 2);
    EXPECT_LT(std::abs(x - 240), 60) << "the bubble stands over the phone box: " << x << " " << y;
    EXPECT_LT(y, 250) << "the bubble stands over the phone box: " << x << " " << y;
    EXPECT_NE(log.find("Screen opened: plan selection\n", at), std::string::npos) << log;
    EXPECT_EQ(log.find("Screen opened: selection list"), std::string::npos) << log;
}

TEST(ConversationRun, TheTalkSliceStartsAConversationAndAClickedQuestionIsAnswered)
{
    const fs::path d = TempFolder("ConversationRun");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output, "talk")) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // The neighbour stands a step up the pavement: a press held on him opens the bubble (in 17
    // fixed steps), its left slice talks to him; the hero walks round to face him and he offers
    // his questions on the hero. The second one is picked; 300 ms later he answers it.
    std::ofstream(d / "script.txt") << "16 point Nachbar\n"
                                       "18 down left\n"
                                       "35 bubble left\n"
                                       "36 up left\n"
                                       "60 bubbles\n"
                                       "61 question 2\n"
                                       "62 click left\n"
                                       "63 bubbles\n"
                                       "71 bubbles\n"
                                       // The options opened while he answers, left open longer
                                       // than his answer shows (3.8 s), then closed.
                                       "72 key ESCAPE press\n"
                                       "172 key ESCAPE press\n"
                                       "180 bubbles\n";
    const int rc = RunGameScript(d, 181);
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt");
    const std::string log = ReadText(d / "log.txt");
    auto lineAfter = [&log](const std::string& mark, size_t from) {
        const size_t at = log.find(mark, from);
        return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
    };
    const size_t offered = log.find("Bubble over Hero (questions): ");
    ASSERT_NE(offered, std::string::npos) << "the neighbour offers his questions on the hero\n" << log;
    EXPECT_EQ(lineAfter("Bubble over Hero", 0),
              "Bubble over Hero (questions): Nice evening, isn't it?|Who lives in the house across the road?|"
              "Good night.");
    const size_t pointed = log.find("Question 2 at ", offered);
    ASSERT_NE(pointed, std::string::npos) << log;
    // The pick takes the questions away at once; the answer to the second one follows.
    EXPECT_EQ(lineAfter("Bubble", pointed + 1), "Bubbles: none") << log;
    EXPECT_EQ(lineAfter("Bubble over", pointed),
              "Bubble over Nachbar: The jeweller. He is away until Monday.")
        << log;
    EXPECT_EQ(log.find("Bubble over Hero", pointed), std::string::npos) << "no questions while he answers";
    // His answer's time stood while the options were open (the game's clock stands then): it is
    // still over him on return for the rest of its time. It ran on and was gone.
    const size_t opened = log.find("Screen opened: options", pointed);
    ASSERT_NE(opened, std::string::npos) << log;
    EXPECT_NE(log.find("Bubble over Nachbar: The jeweller. He is away until Monday.\n", opened),
              std::string::npos)
        << log.substr(opened);
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

class TalkVariantRun : public GameInstallation
{
protected:
    TalkVariantRun() : GameInstallation("talk") {}
};

// The neighbour stands on the pavement in front of the gang's red car. A press held on his shirt,
// found in the picture, opens the bubble over him and its talk slice brings his questions. The pick
// took the car, whose box the ray met and whose centre lay nearer the eye ("Talking to the car gets
// me nowhere."), and the neighbour's sphere, round his feet, did not reach his shirt.
TEST_F(TalkVariantRun, APressOnTheNeighboursShirtInFrontOfTheCarTalksToHim)
{
    std::ofstream(dir / "script.txt") << "14 snapshot street.bmp\n14 labels\n";
    ASSERT_EQ(RunGameScript(dir, 16), 0) << ReadText(dir / "output.txt");
    const std::string seen = ReadText(dir / "log.txt");
    int neighbour[4] = {};
    ASSERT_TRUE(LabelBox(seen, "Nachbar", neighbour)) << seen;
    // His shirt is a duller red than the car's.
    const auto shirt = [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 170 && g > 50 && g < 90 && b > 40 && b < 80;
    };
    int x = 0, y = 0;
    ASSERT_TRUE(PatchPixel(ReadBytes(dir / "street.bmp"), neighbour[0] - 20, neighbour[1] - 60, neighbour[2],
                           neighbour[3] + 20, 2, shirt, &x, &y))
        << "the neighbour's shirt by his name at " << neighbour[0] << " " << neighbour[1];

    ForgetTheRun(dir);
    std::ofstream(dir / "script.txt") << "12 move " << x << " " << y
                                      << "\n16 down left\n"
                                         "33 bubble left\n"
                                         "34 up left\n"
                                         "60 bubbles\n";
    ASSERT_EQ(RunGameScript(dir, 62), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Bubble over Hero (questions): Nice evening, isn't it?"), std::string::npos)
        << "the press at " << x << " " << y << "\n"
        << log.substr(std::min(log.size(), log.find("Bubble left at ")));
    EXPECT_EQ(log.find("Talking to the car"), std::string::npos) << log;
}

// The dealer stands where the neighbour stands in the talk variant. He offers the catalogue's
// cars the gang has not got: the van alone, the getaway car being the gang's from the start. A
// click on it buys it (10 of the 15 dollars a new game has): the screen closes and the dealer
// answers, and the autosave keeps the van among the gang's cars, as plans find them. The screen
// shows a white van with twice the getaway car's room, its top speed in miles an hour and the
// seconds it takes to reach it: it showed a red copy of the gang's car, "Top speed: 1mph" (the
// world units a second it drives) and the acceleration's units a second per second as seconds.
TEST(TradeRun, TheDealerOffersTheCarsTheGangHasNotGotAndTheOneBoughtIsKept)
{
    const fs::path d = TempFolder("TradeRun");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output, "trade")) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // The screen opens once the hero faces him; its middle entry is the one bought. The Escape
    // after the purchase finds no trade screen left to close: it opens the options.
    std::ofstream(d / "script.txt") << "16 point Haendler\n"
                                       "18 down left\n"
                                       "35 bubble left\n"
                                       "36 up left\n"
                                       "69 snapshot shop.bmp\n"
                                       "70 move 190 215\n"
                                       "72 down left\n"
                                       "74 up left\n"
                                       "75 says Haendler\n"
                                       "76 key ESCAPE press\n";
    const int rc = RunGameScript(d, 78);
    ASSERT_EQ(rc, 0) << ReadText(d / "output.txt");
    const std::string log = ReadText(d / "log.txt");
    EXPECT_EQ(log.find("text not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Says Haendler: A fine choice. Drive it well."), std::string::npos) << log;
    const size_t described = log.find("Description shows: The van | ");
    ASSERT_NE(described, std::string::npos) << log;
    const std::string description = log.substr(described, log.find('\n', described) - described);
    // 1.2 units a second of four metres each; 1.2 / 0.6 seconds; 4 hundredweights of two pounds.
    for (const char* value : {".11mph", ".2s", ".800lbs", ".10$"})
        EXPECT_NE(description.find(value), std::string::npos) << value << " in " << description;
    // The van turning left of the panel: white, none of the getaway car's red.
    const std::vector<uint8_t> shop = ReadBytes(d / "shop.bmp");
    const int white = CountPixels(shop, 100, 130, 280, 330, [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 190 && g > 190 && b > 180;
    });
    const int red = CountPixels(shop, 100, 130, 280, 330, [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 90 && r > 2 * g && r > 2 * b;
    });
    EXPECT_GT(white, 2000) << "the white van";
    EXPECT_LT(red, 100) << "the getaway car's red";
    EXPECT_NE(log.find("Screen opened: options"), std::string::npos) << "the purchase closed the screen\n"
                                                                     << log;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "trade";
    fs::create_directories(kept, ec);
    fs::copy_file(d / "shop.bmp", kept / "shop.bmp", fs::copy_options::overwrite_existing, ec);

    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                         Quote(d / "Savegame" / "game000.gam") + " --world " + Quote(d / "Varek.wld") +
                         " > " + Quote(d / "dump.txt") + " 2>&1"),
              0)
        << ReadText(d / "dump.txt");
    const std::string dump = ReadText(d / "dump.txt");
    EXPECT_NE(dump.find("  cash 5\n"), std::string::npos) << dump;
    const size_t owned = dump.find("  possessions 2\n");
    ASSERT_NE(owned, std::string::npos) << dump;
    const std::string cars = dump.substr(owned, dump.find("  instances", owned) - owned);
    EXPECT_NE(cars.find("\"*hero_car\""), std::string::npos) << cars;
    EXPECT_NE(cars.find("\"*van\""), std::string::npos) << cars;

    // Talking to him offers his cars, a hand on him his tools: the drill that the second
    // burglary's cabinet needs is among them.
    const testsupport::KeepWorkingFolder keepFolder; // the load makes the world's folder current
    ASSERT_TRUE(LoadWorld((d / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
    const CWorldObject* dealer = Placed("Haendler");
    ASSERT_NE(dealer, nullptr);
    std::map<int32_t, int32_t> offers;
    for (const auto& dependency : DefinitionLogic(dealer)->ownTaskList->dependencies)
        for (const auto& item : dependency->childList->tasks)
            if (TaskName(*item) == "Buy")
                offers[dependency->action.action] = ParamAt<CIntParam>(*item, 0)->value;
    ClearWorld();
    EXPECT_EQ(offers, (std::map<int32_t, int32_t>{{0, 1}, {1, 2}})) << "verb: type (1 tools, 2 cars)";
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

} // namespace

namespace {

class NothingComesOfIt : public sampletest::GameInstallation
{
};

// The view zoomed out over the street, a talk with a ground-floor window of Haus_D across the road
// (the bubble's left slice). A window is talked to from inside: its outer side stands over the
// garden. The hero crosses the road and meets Haus_D's front door closed in his way (the path
// finder, its log on with Ctrl held, retries through it); he asks it to open from its outer side,
// and once it stands open he walks in to the window. As a window has nothing to say he says so in
// a bubble of his own, one of the three lines for a talk with a window.
TEST_F(NothingComesOfIt, ATalkWithAWindowGetsALineOfItsOwn)
{
    std::ofstream(dir / "script.txt") << "5 wheel -16\n"
                                         "29 key CONTROL down\n"
                                         "30 point \\Haus_D\\Stockwerk_1\\aussen\\Window_Right\n"
                                         "31 down left\n"
                                         "48 bubble left\n"
                                         "50 up left\n"
                                         "300 where Hero\n"
                                         "330 bubbles\n";
    ASSERT_EQ(sampletest::RunGameScript(dir, 332), 0) << sampletest::ReadText(dir / "output.txt");
    const std::string log = sampletest::ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("text not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    EXPECT_EQ(log.find("no object by that name"), std::string::npos) << log;
    const size_t order = log.find("Bubble left at ");
    ASSERT_NE(order, std::string::npos) << log;
    EXPECT_NE(log.find("PATHFINDER::FindLocalPath(): retrying with closed door at ", order),
              std::string::npos)
        << log;
    // Haus_D's front wall runs along z at x 1.15..1.19; he stands inside, by the window.
    const size_t where = log.find("Where Hero at ", order);
    ASSERT_NE(where, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + log.find(':', where) + 1, "%f %f %f", &x, &y, &z), 3) << log;
    EXPECT_GT(x, 1.2f) << "inside Haus_D\n" << log;
    const size_t said = log.find("Bubble over Hero: ");
    ASSERT_NE(said, std::string::npos) << log;
    const std::string line = log.substr(said + 18, log.find('\n', said) - said - 18);
    EXPECT_TRUE(line == "Talking to the window gets me nowhere." || line == "No answer from the window." ||
                line == "Not a word from the window.")
        << line;
}

} // namespace
