// The bar down the street on the sample installation, in one scripted run of the game: the
// barkeeper keeps the places of his tables and dance spots and his guests walk to them on their
// own; the hero walks down the pavement to the bar, takes a matchbook from the counter, talks Ede
// into the gang (who hands over a gold watch and keeps the matches) and sells the watch to the
// fence; the speech bubbles of the talk leave the names' labels readable. The autosave at the
// exit keeps Ede among the known people, the cash of the sale once and no carried item.
#include "tests/sample/BurglaryLevel.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using namespace sampletest;

class BarRun : public GameInstallation
{
};

// At the bar, after the matchbooks and Ede's offer: Ede's answer sends his yes, then a talk with
// the fence, whose screen offers the watch: a click marks it for sale, Esc closes the screen and
// sells it.
const char* const kAtTheBar = "405 snapshot asks.bmp\n"
                              "410 bubbles\n"
                              "411 question 2\n"
                              "412 click left\n"
                              "413 bubbles\n"
                              "425 snapshot answers.bmp\n"
                              "425 labels\n"
                              "430 bubbles\n"
                              "470 snapshot calm.bmp\n"
                              "490 says Ede\n"
                              "490 snapshot ede.bmp\n"
                              "510 point Hehler\n"
                              "512 down left\n"
                              "529 bubble left\n"
                              "530 up left\n"
                              "590 snapshot fence.bmp\n"
                              "590 labels\n"
                              "610 move 190 215        # the watch\n"
                              "612 down left\n"
                              "614 up left\n"
                              "616 key ESCAPE press\n"
                              "620 says Hehler\n";

// The edges of the name labels' and speech bubbles' boxes in a picture: their gold rims, at
// least two pixels high and twelve long, each under a row that is not rim (the top and the bottom
// rim of every box that shows whole). A box drawn over another darkens the rims it covers. The
// corner of the pigeons and the tutorial's emblem, who move on their own, is left out.
int BoxRims(const std::vector<uint8_t>& bmp)
{
    const auto rim = [&bmp](int x, int y) {
        int w = 0, h = 0;
        uint32_t c = 0;
        if (!BmpPixel(bmp, x, y, &w, &h, &c))
            return false;
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r > 130 && g > 100 && b < 60 && r > g;
    };
    int edges = 0;
    for (int y = 1; y < 390; ++y) {
        int run = 0;
        for (int x = 0; x <= 640; ++x) {
            const bool edge =
                x < 640 && !(x >= 480 && y < 100) && rim(x, y) && rim(x, y + 1) && !rim(x, y - 1);
            if (edge) {
                ++run;
                continue;
            }
            edges += run >= 12;
            run = 0;
        }
    }
    return edges;
}

// A box the `labels` line of the log names: whose, and where (pixels).
struct SBox
{
    std::string owner;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The boxes of the `labels` lines of the log from `from` on, up to the first other line: the name
// labels first, then the speech bubbles.
std::vector<SBox> LabelBlock(const std::string& log, size_t from, std::vector<SBox>* bubbles)
{
    std::vector<SBox> labels;
    for (size_t at = from; at < log.size();) {
        const size_t eol = log.find('\n', at);
        const std::string line = log.substr(at, eol - at);
        at = eol == std::string::npos ? log.size() : eol + 1;
        const bool label = line.rfind("Label ", 0) == 0, bubble = line.rfind("Bubble over ", 0) == 0;
        const size_t mark = line.rfind(" at ");
        SBox b;
        if ((!label && !bubble) || mark == std::string::npos ||
            std::sscanf(line.c_str() + mark + 4, "%d %d %d %d", &b.left, &b.top, &b.right, &b.bottom) != 4)
            break;
        b.owner = line.substr(label ? 6 : 12, mark - (label ? 6 : 12));
        (label ? labels : *bubbles).push_back(b);
    }
    return labels;
}

// Two boxes side by side or one above the other, a few pixels apart at most.
bool Touch(const SBox& a, const SBox& b)
{
    const bool acrossX = a.left < b.right && b.left < a.right, acrossY = a.top < b.bottom && b.top < a.bottom;
    return (acrossX && (std::abs(a.top - b.bottom) <= 3 || std::abs(b.top - a.bottom) <= 3)) ||
           (acrossY && (std::abs(a.left - b.right) <= 3 || std::abs(b.left - a.right) <= 3));
}

// After the sale, a hand on a guest and two talks with Ede, who is in the gang now. The guest has no
// place to be acted on from: the hero walked up to him and said "My hands can't help with him.",
// and the guest's own task, which takes a hand laid on him (he is no longer one to join at his
// table), never had it. Ede turns to face the hero at each talk, and his talking place turns with
// him: the second talk, from beside him, sent the hero to a place behind the counter ("I can't
// get there.") and he shuffled off. A talk with someone the hero stands beside just happens.
const char* const kAfterTheSale = "630 point \\Kneipe\\Gast\n"
                                  "632 down left\n"
                                  "649 bubble middle\n"
                                  "650 up left\n"
                                  "660 says Hero\n"
                                  "680 says Hero\n"
                                  "700 says Hero\n"
                                  "720 says Hero\n"
                                  "721 point Ede\n"
                                  "723 down left\n"
                                  "740 bubble left\n"
                                  "741 up left\n"
                                  "800 bubbles\n"
                                  "800 where Hero\n"
                                  "801 question 1\n"
                                  "802 click left\n"
                                  "881 point Ede\n"
                                  "883 down left\n"
                                  "900 bubble left\n"
                                  "901 up left\n"
                                  "920 bubbles\n"
                                  "930 says Hero\n"
                                  "950 where Hero\n";

TEST_F(BarRun, TheHeroTalksEdeIntoTheGangAndSellsHisWatchToTheFence)
{
    // A guest needs about a second and a half to reach his first place.
    std::ofstream(dir / "script.txt") << "60 where \\Kneipe\\Gast\n"
                                      << kToTheBar << kMatchesAndEdesOffer << kAtTheBar << kAfterTheSale;
    ASSERT_EQ(RunScriptedGame(dir, 952), 0) << ReadText(dir / "output.txt");
    ExpectTaskTypesRan(dir,
                       {"Bar Server", "Bar Client", "Pick", "Dialog", "AddToKnownPeople", "AddInventoryItem",
                        "RemoveInventoryItem", "Say", "Activate Dialog", "Deactivate Dialog", "Sell"});
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("text not found"), std::string::npos) << log;
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    EXPECT_EQ(log.find("no object by that name"), std::string::npos) << log;
    for (const char* line :
         {"Bubble over Hero (questions): Who are you?|Join my gang?\n", "Bubble over Ede: I'm in.\n",
          "Says Ede: Here, my last take: a gold watch. And I keep your matches.\n",
          "Says Hehler: Cash. Nice doing business.\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    const size_t sold = log.find("Says Hehler: Cash.");
    ASSERT_NE(sold, std::string::npos) << log;
    const std::string after = log.substr(sold);
    EXPECT_NE(after.find("Bar guest Gast at "), std::string::npos) << "the guest's task took the hand\n"
                                                                   << after;
    for (const char* line : {"Nothing to do with him by hand.", "My hands can't help with him.",
                             "I'd better leave him alone.", "I can't get there."})
        EXPECT_EQ(after.find(line), std::string::npos) << line << "\n" << after;
    EXPECT_EQ(Occurrences(after, "Bubble over Hero (questions): Where do I sell your watch?\n"), 2u) << after;
    float bx = 0, by = 0, bz = 0, ax = 0, ay = 0, az = 0;
    const size_t beside = after.find("Where Hero at ");
    ASSERT_TRUE(HeroPlaceAfter(after, 0, &bx, &by, &bz)) << after;
    ASSERT_TRUE(HeroPlaceAfter(after, beside + 1, &ax, &ay, &az)) << after;
    EXPECT_LT(std::hypot(ax - bx, az - bz), 0.05f) << "the second talk, from beside Ede, moved the hero from "
                                                   << bx << " " << bz << " to " << ax << " " << az;
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "bar";
    fs::create_directories(kept, ec);
    for (const char* shot : {"ede.bmp", "fence.bmp", "asks.bmp", "answers.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    // The terrace's boards between the guests, seen from the street, show their wood: the shadows of
    // the people standing on them darken the ground under their feet, not the whole floor.
    const int boards = CountPixels(ReadBytes(dir / "ede.bmp"), 380, 320, 440, 360, [](uint32_t c) {
        return int(c >> 16) + int((c >> 8) & 0xFF) + int(c & 0xFF) > 90;
    });
    EXPECT_GT(boards, 60 * 40 / 2) << "the terrace's floor is dark";
    // The hero's questions and Ede's "I'm in." each stand in a box of their own beside the names
    // of the hero and of Ede, above them: every name's box still shows whole, as when nobody speaks.
    const int calm = BoxRims(ReadBytes(dir / "calm.bmp"));
    EXPECT_GT(calm, 8) << "the names in the bar";
    EXPECT_EQ(BoxRims(ReadBytes(dir / "asks.bmp")), calm + 2) << "the questions cover a name";
    EXPECT_EQ(BoxRims(ReadBytes(dir / "answers.bmp")), calm + 2) << "Ede's answer covers a name";

    // Each bubble stands by its speaker's name, Ede's answer as his gift when the names crowd the
    // counter (which put it far down the bar, by other names), and covers no name. The caretaker
    // in the house next door, behind its walls, gets no name over them.
    for (const char* when : {"answers", "fence"}) {
        std::vector<SBox> bubbles;
        const bool answers = when == std::string("answers");
        const size_t said = log.find(answers ? "Question 2 at " : "Says Ede: Here, my last take");
        ASSERT_NE(said, std::string::npos) << log;
        const size_t block = log.find("\nLabel ", said);
        ASSERT_NE(block, std::string::npos) << log;
        const std::vector<SBox> labels = LabelBlock(log, block + 1, &bubbles);
        const auto ede = [](const SBox& b) { return b.owner == "Ede"; };
        const auto bubble = std::find_if(bubbles.begin(), bubbles.end(), ede);
        const auto name = std::find_if(labels.begin(), labels.end(), ede);
        ASSERT_NE(bubble, bubbles.end()) << when << "\n" << log.substr(block, 900);
        ASSERT_NE(name, labels.end()) << when << "\n" << log.substr(block, 900);
        EXPECT_TRUE(Touch(*name, *bubble)) << when << ": Ede's name at " << name->left << " " << name->top
                                           << ", his bubble at " << bubble->left << " " << bubble->top;
        for (const SBox& l : labels) {
            EXPECT_NE(l.owner, "Hausmeister") << when << ": a name over the walls";
            EXPECT_FALSE(l.left < bubble->right && bubble->left < l.right && l.top < bubble->bottom &&
                         bubble->top < l.bottom)
                << when << ": the bubble covers " << l.owner;
        }
        // The picture shows the bubble where the log has it: its gold rim along its top.
        const std::vector<uint8_t> shot = ReadBytes(dir / (std::string(when) + ".bmp"));
        EXPECT_GT(CountPixels(shot, bubble->left + 2, bubble->top - 1, bubble->right - 2, bubble->top + 3,
                              [](uint32_t c) {
                                  const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
                                  return r > 130 && g > 100 && b < 60 && r > g;
                              }),
                  bubble->right - bubble->left)
            << when;
    }

    // The first guest stands on one of the places the barkeeper's task names.
    const std::string mark = "Where \\Kneipe\\Gast at ";
    const size_t at = log.find(mark);
    ASSERT_NE(at, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    int ms = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + mark.size(), "%d ms: %f %f %f", &ms, &x, &y, &z), 4)
        << log.substr(at, 80);
    ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
    WorldRoot->ResolveObjectIds();
    const CWorldObject* keeper = Placed("Wirt");
    ASSERT_NE(keeper, nullptr);
    ASSERT_TRUE(keeper->objectLogic && keeper->objectLogic->ownTaskList);
    const CTaskItem& server = *keeper->objectLogic->ownTaskList->tasks.front();
    ASSERT_EQ(TaskName(server), "Bar Server");
    std::string places;
    bool onPlace = false;
    for (size_t i = 0; i < 9; ++i)
        if (const auto* p = ParamAt<CPositionParam>(server, i)) {
            onPlace = onPlace || std::hypot(p->x - x, p->z - z) < 0.01f;
            places += " (" + std::to_string(p->x) + ", " + std::to_string(p->z) + ")";
        }
    EXPECT_TRUE(onPlace) << "guest at (" << x << ", " << z << "), places" << places;
    ClearWorld();

    // The autosave: Ede known, the watch sold for 300 (500 less the fence's 40 percent) on top of
    // a new game's 15, nothing carried (the watch sold, the matches Ede's); his offer and his first
    // question are off, the question where to sell the watch on.
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                         Quote(dir / "Savegame" / "game000.gam") + " --world " + Quote(dir / "Varek.wld") +
                         " > " + Quote(dir / "dump.txt") + " 2>&1"),
              0)
        << ReadText(dir / "dump.txt");
    const std::string dump = ReadText(dir / "dump.txt");
    EXPECT_NE(dump.find("  cash 315\n"), std::string::npos) << dump;
    const size_t known = dump.find("  known people 1\n");
    ASSERT_NE(known, std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Ede\"\n", known), std::string::npos) << dump.substr(known, 80);
    EXPECT_NE(dump.find("  instances 0,"), std::string::npos) << dump;
    const size_t ede = dump.find("\"Ede\" recorder id");
    ASSERT_NE(ede, std::string::npos) << dump;
    for (const char* entry : {"question \"DLG_EDE_FRAGE_1\" answer \"DLG_EDE_ANTWORT_1\" active 0",
                              "question \"DLG_EDE_FRAGE_2\" answer \"DLG_EDE_ANTWORT_2\" active 0",
                              "question \"DLG_EDE_FRAGE_3\" answer \"DLG_EDE_ANTWORT_3\" active 1"})
        EXPECT_NE(dump.find(entry, ede), std::string::npos) << entry << "\n" << dump.substr(ede, 900);
}

// Editor script lines from `frame`: the field `field` of Object Properties clicked, the `length`
// characters of its text taken back and `value` typed, Return.
std::string TypedOver(int frame, int field, size_t length, const std::string& value)
{
    auto at = [frame](size_t offset) { return std::to_string(frame + int(offset)) + " "; };
    std::string lines = at(0) + "clickcontrol 340 " + std::to_string(field) + "\n";
    for (size_t back = 0; back < length; ++back)
        lines += at(1 + back) + "key BACK press\n";
    return lines + at(1 + length) + "char " + value + "\n" + at(2 + length) + "key RETURN press\n";
}

// Editor script lines from `frame`: the number of the fence's Sell task's parameter `label`
// (holding `now`) typed over with `value`. The fence's talk's sub-task list is shown.
std::string TypedFenceParameter(int frame, const std::string& label, const std::string& now,
                                const std::string& value)
{
    const std::string line = "00:00.00,0  Sell\\" + label + " = " + now;
    auto at = [frame](int offset) { return std::to_string(frame + offset) + " "; };
    std::string lines = at(0) + "dialog 361 wait\n" + at(0) + "tree 339 select " + line + "\n" + at(0) +
                        "tree 339 dblclick " + line + "\n" + at(1) + "clickcontrol 361 1164\n";
    for (size_t back = 0; back < now.size(); ++back)
        lines += at(2 + int(back)) + "key BACK press\n";
    return lines + at(2 + int(now.size())) + "char " + value + "\n" + at(3 + int(now.size())) +
           "key RETURN press\n";
}

// A designer's prices typed in the editor and saved (a weight below nought refused): the gold watch Ede hands
// over worth a thousand million (the most the field takes), the drill by the dealer 15.5 (cents), the fence
// buying tools and loot (type 5) at a usury of -1000 (he pays eleven times the value). Then the
// road of the bar: Ede's watch, the drill bought with a new game's 15 and both marked for sale at
// the fence, whose screen is still open when the window is closed and the quit answered yes.
// The list priced the drill 15 but the payment checked 15 against 15.5: "You cannot pay for that";
// the watch's sale price, eleven thousand million, became the lowest whole number: listed
// "-2147483648$", it could not be marked and the fence said nothing; and sums of such sales ran
// the cash past its word below nought. Now a price is its whole dollars wherever it is listed,
// described and paid; a sale and the cash are held at the most the cash holds, with a word.
TEST_F(BarRun, DearPricesAndPricesWithCentsAreListedPaidAndCreditedAlike)
{
    std::error_code ec;
    ASSERT_NO_FATAL_FAILURE(JoinTheEditorAt640(dir));
    std::ofstream(dir / "script.txt") << "3 command 32784                      # View Model-List\n"
                                         "5 tree 190 select Objects\\Kneipe\\Taschenuhr\n"
                                         "6 command 32977                      # View Object-Properties\n"
                                      << TypedOver(8, 1195, 3, "1000000000")
                                      << "15 command 32837                     # View World-Tree\n"
                                         "16 tree 198 select World\\Kneipe\\Haendler\\Bohrer\n"
                                      << TypedOver(18, 1201, 4, "-3") << TypedOver(27, 1203, 2, "15.5")
                                      << "33 tree 198 select World\\Kneipe\\Hehler\n"
                                         "34 control 340 1110                  # Show Main-Task-List\n"
                                         "36 tree 343 rclick Sprechen mit 'Mir'\n"
                                         "37 command 32968                     # Show Sub-Tasklist\n"
                                      << TypedFenceParameter(39, "Type: 1:tool, 2:car, 4:loot", "4", "5")
                                      << TypedFenceParameter(46, "Percentage usury (wucher)", "40", "-1000")
                                      << "56 command 32825                     # Save World\n"
                                         "59 command 32771                     # Exit\n";
    ASSERT_EQ(RunEditor(dir, 62), 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(ReadText(dir / "log.txt").find("Script:"), std::string::npos) << ReadText(dir / "log.txt");
    // A weight below nothing is refused with a word (it was taken, and the bar showed the gang's
    // load as "-560/50lbs"); the drill keeps its weight.
    EXPECT_EQ(Occurrences(ReadText(dir / "output.txt"), "] Please enter a number of 0 or more. -> OK"), 1u)
        << ReadText(dir / "output.txt");
    const std::string logic = WorldLogic(dir);
    for (const auto& [who, line] : {std::pair{"Hehler", "Type: 1:tool, 2:car, 4:loot = 5"},
                                    std::pair{"Hehler", "Percentage usury (wucher) = -1000"}})
        EXPECT_NE(LogicBlockOf(logic, who).find(line), std::string::npos) << who << ": " << line << "\n"
                                                                          << LogicBlockOf(logic, who);
    const size_t watch = logic.find("kind 1 \"Taschenuhr\"");
    ASSERT_NE(watch, std::string::npos) << logic;
    EXPECT_NE(logic.find("Value: 1e+09 (", watch), std::string::npos) << logic.substr(watch, 200);
    const size_t drill = logic.find("Value: 15.5 ");
    ASSERT_NE(drill, std::string::npos) << logic;
    EXPECT_NE(logic.rfind("Weight: 0.03 ", drill), std::string::npos) << logic;
    ForgetTheRun(dir);

    std::ofstream(dir / "script.txt") << kToTheBar << kMatchesAndEdesOffer
                                      << "411 question 2\n"
                                         "412 click left\n"
                                         "490 says Ede\n"
                                         "500 point Haendler\n"
                                         "502 down left\n"
                                         "519 bubble middle\n"
                                         "520 up left\n"
                                         "580 snapshot dealer_cents.bmp\n"
                                         "600 move 190 215        # the drill\n"
                                         "602 down left\n"
                                         "604 up left\n"
                                         "610 says Haendler\n"
                                         "630 click left 320 370  # down the terrace to the fence\n"
                                         "730 point Hehler\n"
                                         "732 down left\n"
                                         "749 bubble left\n"
                                         "750 up left\n"
                                         "810 snapshot fence_dear.bmp\n"
                                         "820 move 190 215        # the watch\n"
                                         "822 down left\n"
                                         "824 up left\n"
                                         "830 move 192 437        # down the list\n"
                                         "832 down left\n"
                                         "834 up left\n"
                                         "850 snapshot fence_drill.bmp\n"
                                         "860 move 190 215        # the drill\n"
                                         "862 down left\n"
                                         "864 up left\n"
                                         "866 snapshot rich.bmp\n"
                                         "870 windowclose             # the screen still open\n"
                                         "890 move 256 194\n"
                                         "892 click left 256 194      # yes\n";
    ASSERT_EQ(RunScriptedGame(dir, 940), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    EXPECT_NE(log.find("Says Haendler: It opens steel. Mind the noise it makes.\n"), std::string::npos)
        << log;
    for (const char* line :
         {"Sale screen shows: 2147483647$\n", "Sale screen shows: 170$\n", "Cash held at 2147483647"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(log.find("Scripted run ended after "), std::string::npos) << "the quit's yes\n" << log;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "bar";
    fs::create_directories(kept, ec);
    for (const char* shot : {"dealer_cents.bmp", "fence_dear.bmp", "fence_drill.bmp", "rich.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    // The autosave: the drill bought for 15 of 15, the watch sold for the most the cash holds
    // and the drill for 170 on top, held there; the window closed with the fence's screen still
    // open, what it showed sold is gone. Before, the game kept the money and the things too.
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                         Quote(dir / "Savegame" / "game000.gam") + " --world " + Quote(dir / "Varek.wld") +
                         " > " + Quote(dir / "dump.txt") + " 2>&1"),
              0)
        << ReadText(dir / "dump.txt");
    const std::string dump = ReadText(dir / "dump.txt");
    EXPECT_NE(dump.find("  cash 2147483647\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  instances 0,"), std::string::npos) << dump;
}

// The fence's usury typed as 100 in the editor, as a designer may: he pays nothing for anything.
// On the bar's road his screen offers Ede's watch "Not for sale"; a click on it marks nothing, and
// Esc closes the screen with his word for a list of nothing of value. The screen never reported
// that case, and the fence said nothing.
TEST_F(BarRun, AFenceWhoPaysNothingSaysSoWhenHisScreenCloses)
{
    ASSERT_NO_FATAL_FAILURE(JoinTheEditorAt640(dir));
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Kneipe\\Hehler\n"
                                         "5 command 32977                      # View Object-Properties\n"
                                         "6 control 340 1110                   # Show Main-Task-List\n"
                                         "8 tree 343 rclick Sprechen mit 'Mir'\n"
                                         "9 command 32968                      # Show Sub-Tasklist\n"
                                      << TypedFenceParameter(11, "Percentage usury (wucher)", "40", "100")
                                      << "20 command 32825                     # Save World\n"
                                         "23 command 32771                     # Exit\n";
    ASSERT_EQ(RunEditor(dir, 26), 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(ReadText(dir / "log.txt").find("Script:"), std::string::npos) << ReadText(dir / "log.txt");
    ASSERT_NE(LogicBlockOf(WorldLogic(dir), "Hehler").find("Percentage usury (wucher) = 100"),
              std::string::npos)
        << LogicBlockOf(WorldLogic(dir), "Hehler");
    ForgetTheRun(dir);

    std::ofstream(dir / "script.txt") << kToTheBar << kMatchesAndEdesOffer << kAtTheBar;
    ASSERT_EQ(RunScriptedGame(dir, 622), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Sale screen shows: Not for sale\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Says Hehler: That is worth nothing to me.\n"), std::string::npos) << log;
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' game dump " +
                         Quote(dir / "Savegame" / "game000.gam") + " --world " + Quote(dir / "Varek.wld") +
                         " > " + Quote(dir / "dump.txt") + " 2>&1"),
              0)
        << ReadText(dir / "dump.txt");
    const std::string dump = ReadText(dir / "dump.txt");
    EXPECT_NE(dump.find("  cash 15\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Taschenuhr\" word A"), std::string::npos) << "the watch kept\n" << dump;
}

// After Ede's first answer the pointer on his purple sweater, found in the picture, lights Ede, and
// a press held there opens the bubble over him, whose talk slice brings the hero's questions. The
// hero stands in front of Ede, nearer the eye: the pick took the one whose bounding sphere the ray
// met and whose centre lay nearest, and the hero, his sphere reaching over Ede's sweater, was lit
// instead and the held press opened no bubble.
TEST_F(BarRun, ThePointerOnEdesSweaterAsThePictureShowsItPicksEde)
{
    const std::string toTheAnswer =
        std::string(kToTheBar) + kMatchesAndEdesOffer + "411 question 2\n412 click left\n";
    std::ofstream(dir / "script.txt") << toTheAnswer << "470 snapshot calm.bmp\n470 labels\n";
    ASSERT_EQ(RunScriptedGame(dir, 472), 0) << ReadText(dir / "output.txt");
    const std::string seen = ReadText(dir / "log.txt");
    int ede[4] = {};
    ASSERT_TRUE(LabelBox(seen, "Ede", ede)) << seen;
    const auto sweater = [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return b > 120 && r > g + 15 && b > r + 30 && g > 50;
    };
    const std::vector<uint8_t> calm = ReadBytes(dir / "calm.bmp");
    int x = 0, y = 0;
    ASSERT_TRUE(PatchPixel(calm, ede[0], ede[3], ede[2], ede[3] + 40, 2, sweater, &x, &y))
        << "Ede's sweater below his name at " << ede[0] << " " << ede[3];

    // The same game again, the pointer on the sweater and a press held there.
    ForgetTheRun(dir);
    std::ofstream(dir / "script.txt") << toTheAnswer << "472 move " << x << " " << y
                                      << "\n476 snapshot lit.bmp\n"
                                         "478 down left\n"
                                         "495 bubble left\n"
                                         "496 up left\n"
                                         "520 bubbles\n";
    ASSERT_EQ(RunScriptedGame(dir, 522), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    // Lit: the sweater round the pointer is brighter than before.
    const SRegion before = Mean(calm, x - 2, y - 2, x + 3, y + 3),
                  after = Mean(ReadBytes(dir / "lit.bmp"), x - 2, y - 2, x + 3, y + 3);
    EXPECT_GT(after.r + after.g + after.b, before.r + before.g + before.b + 30)
        << "Ede lit at " << x << " " << y;
    const size_t opened = log.find("Bubble left at ");
    ASSERT_NE(opened, std::string::npos)
        << "the press on Ede's sweater at " << x << " " << y << " opened no bubble\n"
        << log.substr(log.find("Bubble over Ede: I'm in."));
    EXPECT_NE(log.find("Bubble over Hero (questions): ", opened), std::string::npos) << log.substr(opened);
}

// A new game's hero has nothing to sell: a talk with the fence gets his answer over the fence (it
// stood over the hero, who seemed to send himself away), where
// it stays for its time, until the player's next click (a walk along the pavement) takes it off
// and sends the hero on his way. The talk that started the trade still waited in the queue of
// orders, and the answer took it for the player's next order and went at once; the click that
// ended the answer was then lost, and the hero stood still.
TEST_F(BarRun, TheFenceSendsAHeroWithNothingToSellAwayAndTheNextClickEndsTheAnswerAndWalks)
{
    std::ofstream(dir / "script.txt") << kToTheBar
                                      << "225 point Hehler\n"
                                         "226 down left\n"
                                         "243 bubble left\n"
                                         "245 up left\n"
                                         "300 says Hehler\n"
                                         "300 says Hero\n"
                                         "330 says Hehler\n"
                                         "330 where Hero\n"
                                         "335 click left 150 290  # along the pavement\n"
                                         "345 says Hehler\n"
                                         "349 where Hero\n";
    ASSERT_EQ(RunScriptedGame(dir, 350), 0) << ReadText(dir / "output.txt");
    ExpectTaskTypesRan(dir, {"Sell"});
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    EXPECT_EQ(log.find("no object by that name"), std::string::npos) << log;
    const std::string answer = "Says Hehler: Come back when you have something.\n";
    const size_t first = log.find(answer);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("Says Hero: nothing\n", first), std::string::npos) << log;
    const size_t second = log.find(answer, first + 1);
    EXPECT_NE(second, std::string::npos) << "the answer stays for its time\n" << log;
    EXPECT_NE(log.find("Says Hehler: nothing\n", second == std::string::npos ? first : second),
              std::string::npos)
        << "the next click ends it\n"
        << log;
    // The same click walks him: he stood by the fence when it came and is on his way ten frames on.
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    const size_t stood = log.find("Where Hero at ");
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &x0, &y0, &z0)) << log;
    ASSERT_TRUE(HeroPlaceAfter(log, stood + 1, &x1, &y1, &z1)) << log;
    EXPECT_GT(std::hypot(x1 - x0, z1 - z0), 0.1f) << "the click that ended the answer walks the hero\n"
                                                  << log;
}

// On the terrace, the view zoomed in and tilted low, the fence stands in front of the street's cars
// and the windows across it. A press held on his black jacket, found in the picture, opens the
// bubble over him and its hand brings his answer. The pick met his bounding sphere round his feet
// only up to his legs; above them the press went to what stood behind him.
TEST_F(BarRun, APressOnTheFencesJacketAsThePictureShowsItTalksToHim)
{
    const std::string toTheFence = std::string(kToTheBar) + "224 wheel 12\n"
                                                            "242 down right 320 300  # the view tilted low\n"
                                                            "243 move 320 280\n"
                                                            "244 move 320 260\n"
                                                            "245 move 320 240\n"
                                                            "246 move 320 220\n"
                                                            "247 up right 320 220\n";
    std::ofstream(dir / "script.txt") << toTheFence << "260 snapshot low.bmp\n260 labels\n";
    ASSERT_EQ(RunScriptedGame(dir, 262), 0) << ReadText(dir / "output.txt");
    const std::string seen = ReadText(dir / "log.txt");
    int fence[4] = {};
    ASSERT_TRUE(LabelBox(seen, "Hehler", fence)) << seen;
    const auto jacket = [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return r < 45 && g < 45 && b < 45;
    };
    int x = 0, y = 0;
    ASSERT_TRUE(PatchPixel(ReadBytes(dir / "low.bmp"), fence[0], fence[3] + 4, fence[2], fence[3] + 40, 3,
                           jacket, &x, &y))
        << "the fence's jacket below his name at " << fence[0] << " " << fence[3];

    ForgetTheRun(dir);
    std::ofstream(dir / "script.txt") << toTheFence << "262 move " << x << " " << y
                                      << "\n266 down left\n"
                                         "283 bubble left\n"
                                         "285 up left\n"
                                         "340 says Hehler\n";
    ASSERT_EQ(RunScriptedGame(dir, 342), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Says Hehler: Come back when you have something.\n"), std::string::npos)
        << "the press on the fence's jacket at " << x << " " << y << "\n"
        << log.substr(std::min(log.size(), log.find("Bubble left at ")));
}

// In the bar, the drill bought from the dealer: the view, zoomed out from the street, stands
// pulled in front of the house next door, whose box lies between the eye and the hero. The wheel
// still zooms: turned towards the player it brings the view down close to the hero, turned back
// it takes it out again, as far as that house lets it (about the picture it started from). The
// eye stood at the obstacle whatever the wheel asked, so the zoom was lost for as long as the
// house stood in the way.
TEST_F(BarRun, AfterTheDrillIsBoughtTheWheelZoomsInAndOutAsFarAsTheHouseNextDoorLets)
{
    std::ofstream(dir / "script.txt") << kToTheBar
                                      << "210 down right 320 240  # the view turned to the dealer\n"
                                         "212 move 360 240\n"
                                         "214 move 400 240\n"
                                         "216 move 440 240\n"
                                         "218 up right 440 240\n"
                                         "230 point Haendler\n"
                                         "231 down left\n"
                                         "248 bubble middle\n"
                                         "250 up left\n"
                                         "310 move 190 215        # the drill\n"
                                         "312 down left\n"
                                         "314 up left\n"
                                         "320 says Haendler\n"
                                         "330 snapshot out.bmp\n"
                                         "332 wheel 20\n"
                                         "345 snapshot in.bmp\n"
                                         "347 wheel -20\n"
                                         "360 snapshot back.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 362), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    ASSERT_NE(log.find("Says Haendler: It opens steel. Mind the noise it makes.\n"), std::string::npos)
        << log;
    const std::vector<uint8_t> out = ReadBytes(dir / "out.bmp"), in = ReadBytes(dir / "in.bmp"),
                               back = ReadBytes(dir / "back.bmp");
    // The world above the HUD bar: zoomed in, most of it changes; zoomed out again, little.
    const int whole = 640 * 380;
    EXPECT_GT(DifferingPixels(out, in, 0, 0, 640, 380), whole / 2) << "the wheel zooms in";
    EXPECT_GT(DifferingPixels(in, back, 0, 0, 640, 380), whole / 2) << "and out again";
    EXPECT_LT(DifferingPixels(out, back, 0, 0, 640, 380), whole / 10) << "up to the house next door";
}

} // namespace
