// Screens a player reads, looked at as he sees them: the tutorial's page in its frame, small and
// maximised, zoomed with its bar, and a press on it; the dealer's description of a tool.
#include "tests/sample/BurglaryLevel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace sampletest;

// A colour within `tolerance` of 0xRRGGBB in every channel.
auto Near(uint32_t want, int tolerance = 14)
{
    return [want, tolerance](uint32_t c) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((c >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    };
}

// The tutorial pages' own colours: the page, the table's key cells, the headings and links.
const uint32_t kPageColour = 0x1C2A3A, kKeyCellColour = 0x304860, kLinkColour = 0xF0B040;

struct SArea
{
    int left, top, right, bottom;
};

// The lowest row of the area holding a pixel that passes `test`, or -1.
template <class Test>
int LowestRow(const std::vector<uint8_t>& bmp, const SArea& a, Test test)
{
    for (int y = a.bottom - 1; y >= a.top; --y)
        if (CountPixels(bmp, a.left, y, a.right, y + 1, test) > 0)
            return y;
    return -1;
}

// Page 1 of the tutorial whole in the frame's page area: the page fills the frame from side to
// side, and shows its heading, its text, its table and below the table its links, "Next step"
// at the right.
void ExpectWholeFirstPage(const std::vector<uint8_t>& bmp, const SArea& a, const char* shot)
{
    const int rows = a.bottom - a.top - 10;
    EXPECT_GT(CountPixels(bmp, a.left + 1, a.top + 5, a.left + 4, a.bottom - 5, Near(kPageColour)),
              rows * 3 / 2)
        << shot << ": the page begins at the frame's left side";
    EXPECT_GT(CountPixels(bmp, a.right - 4, a.top + 5, a.right - 1, a.bottom - 5, Near(kPageColour)),
              rows * 3 / 2)
        << shot << ": the page reaches the frame's right side";
    const int middle = (a.top + a.bottom) / 2;
    EXPECT_GT(CountPixels(bmp, a.left, a.top, a.right, middle, Near(kLinkColour, 30)), 150)
        << shot << ": heading";
    const auto light = [](uint32_t c) {
        return (c >> 16) > 170 && ((c >> 8) & 0xFF) > 170 && (c & 0xFF) > 160;
    };
    EXPECT_GT(CountPixels(bmp, a.left, a.top, a.right, a.bottom, light), 600) << shot << ": the text";
    EXPECT_GT(CountPixels(bmp, a.left, a.top, a.right, a.bottom, Near(kKeyCellColour, 8)), 1000)
        << shot << ": the table";
    const int tableBottom = LowestRow(bmp, a, Near(kKeyCellColour, 8));
    ASSERT_GT(tableBottom, a.top) << shot;
    EXPECT_GT(
        CountPixels(bmp, (a.left + a.right) / 2, tableBottom + 4, a.right, a.bottom, Near(kLinkColour, 30)),
        40)
        << shot << ": the \"Next step\" link under the table";
}

// The position of a "Where Hero" line of the log (after its clock), from `from` on.
std::string HeroPlace(const std::string& log, size_t& from)
{
    const size_t at = log.find("Where Hero at ", from);
    if (at == std::string::npos)
        return "none";
    from = at + 1;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    return line.substr(line.find(':'));
}

class TutorialPage : public GameInstallation
{
};

// The long table of rows and cells left unclosed, the broad table after it (its first row's
// cells, then its rows of one wide cell), and how long the frame that opens them may take.
constexpr int kUnclosedRows = 2200;
constexpr int kBroadCells = 2600;
constexpr int kWideRows = 1480;
constexpr double kLongestWideFrame = 2.0;

// Page 1, opened as the game starts, made too large or too broad to lay out in a moment (16 MB of
// text in one line, a table of 700 x 700 cells, half a million spans held the start for 10 to 30
// seconds before its first frame): the page is cut, the log names it, and the start takes about as
// long as with the shipped page, measured in the same test.
TEST_F(TutorialPage, APageTooLargeToLayOutInAMomentIsCutAndHoldsNoStart)
{
    const fs::path page = dir / "Tutorial" / "Tutorial1_1.htm";
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        out.reserve(s.size() * size_t(n));
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    std::ofstream(dir / "script.txt") << "2 snapshot start.bmp\n";
    const auto timedStart = [&] {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunScriptedGame(dir, 3), 0) << ReadText(dir / "output.txt");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double shipped = timedStart();
    const struct
    {
        const char* what;
        std::string html;
    } pages[] = {
        {"16 MB in one line", "<BODY><P>" + std::string(16 << 20, 'a').substr(100)},
        {"a table of 700 x 700 cells",
         "<BODY><TABLE>" + repeat("<TR>" + repeat("<TD>x</TD>", 700) + "</TR>", 700)},
        {"half a million spans", "<BODY><P>" + repeat("<SPAN>x</SPAN>", 500000)},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.what);
        std::ofstream(page, std::ios::binary) << p.html;
        const double seconds = timedStart();
        EXPECT_LT(seconds, shipped * 1.5 + 3.0) << "the shipped page's start took " << shipped << " s";
        const std::string log = ReadText(dir / "log.txt");
        EXPECT_NE(log.find("Tutorial1_1.htm: larger than 131072 bytes; the page is cut there"),
                  std::string::npos)
            << log;
        EXPECT_TRUE(fs::exists(dir / "start.bmp")) << "the first frames are drawn";
        fs::remove(dir / "start.bmp");
    }
}

// The tutorial's emblem opens page 1 in the small frame, the frame's resize button maximises it:
// in both the page lies whole in the frame, laid out at its width. A press held on the page over
// the parked car is the page's: no action bubble opens on the car, the hero does not walk. The
// zoom bar's knob dragged to the middle enlarges the page.
// The page ends in 50,000 nested blocks, as an edited page may (the game ended at its start when
// it laid them out): the page is cut there, the log names it, and all before the cut shows.
TEST_F(TutorialPage, ThePageShowsWholeSmallAndMaximisedTakesItsPressesAndZooms)
{
    const fs::path page = dir / "Tutorial" / "Tutorial1_1.htm";
    std::string html = ReadText(page);
    const size_t end = html.find("</BODY>");
    ASSERT_NE(end, std::string::npos);
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<DIV>";
    html.insert(end, deep + "too deep to show");
    std::ofstream(page, std::ios::binary) << html;
    std::ofstream(dir / "script.txt") << "250 move 580 35         # the tutorial's emblem\n"
                                         "252 click left 580 35\n"
                                         "300 snapshot small.bmp\n"
                                         "302 move 333 22         # the frame's resize button\n"
                                         "304 click left 333 22\n"
                                         "330 snapshot max.bmp\n"
                                         "331 where Hero\n"
                                         "332 move 450 200        # on the page, over the parked car\n"
                                         "334 down left\n"
                                         "360 snapshot held.bmp\n"
                                         "362 up left\n"
                                         "368 where Hero\n"
                                         "370 move 27 401         # the zoom bar's knob\n"
                                         "372 down left\n"
                                         "374 move 150 401\n"
                                         "376 move 320 401\n"
                                         "378 up left\n"
                                         "398 snapshot zoomed.bmp\n"
                                         "400 key ESCAPE press    # the page closes\n"
                                         "410 snapshot closed.bmp\n"
                                         "410 where Hero\n"
                                         "412 key ESCAPE press    # then the options\n";
    ASSERT_EQ(RunScriptedGame(dir, 420), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Tutorial1_1.htm: elements nested deeper than 128 levels; the page is cut there"),
              std::string::npos)
        << log;
    const std::vector<uint8_t> small = ReadBytes(dir / "small.bmp"), max = ReadBytes(dir / "max.bmp"),
                               held = ReadBytes(dir / "held.bmp"), zoomed = ReadBytes(dir / "zoomed.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(small, 0, 0, &w, &h, &rgb));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "tutorial";
    fs::create_directories(kept, ec);
    for (const char* shot : {"small.bmp", "max.bmp", "held.bmp", "zoomed.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);

    // The page areas of the small frame (the right half under the title bar) and of the
    // maximised one.
    const SArea smallPage{321, 35, 623, 383}, maxPage{17, 25, 623, 395};
    ExpectWholeFirstPage(small, smallPage, "small");
    ExpectWholeFirstPage(max, maxPage, "maximised");

    // The held press: the page stays as it was, with no bubble over the car behind it.
    EXPECT_LT(DifferingPixels(max, held, 380, 25, 560, 120), 40) << "the car's action bubble opened";
    size_t from = 0;
    const std::string before = HeroPlace(log, from), after = HeroPlace(log, from);
    EXPECT_NE(before, "none") << log;
    EXPECT_EQ(before, after) << "the press on the page sent the hero walking";

    // Zoomed: the heading's letters take much more of the page's upper half.
    const int headingBefore = CountPixels(max, 17, 25, 623, 210, Near(kLinkColour, 30));
    const int headingAfter = CountPixels(zoomed, 17, 25, 623, 210, Near(kLinkColour, 30));
    EXPECT_GT(headingAfter, 2 * headingBefore) << "the zoom bar left the page as it was";

    // Esc closes the page, and only then opens the options: it opened them under the page, which
    // stayed over them.
    EXPECT_LT(CountPixels(ReadBytes(dir / "closed.bmp"), maxPage.left, maxPage.top, maxPage.right,
                          maxPage.bottom, Near(kPageColour)),
              20000)
        << "the page after Esc (the street shows some of its colour)";
    const size_t closed =
        log.find("Where Hero at ", log.find("Where Hero at ", log.find("Where Hero at ") + 1) + 1);
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_EQ(log.find("Screen opened: options"), log.find("Screen opened: options", closed))
        << "the options opened while the page was open\n"
        << log.substr(log.find("Screen opened: tutorial"));
    EXPECT_NE(log.find("Screen opened: options", closed), std::string::npos) << log.substr(closed);
}

// Page 1 ending in eight one-cell tables nested around 2.5 KB of text: inside every bound of size,
// elements and depth, yet each table around the text multiplied the layout's work (the game held
// its frames for 20 s through these layouts, 100 s with 12 KB). Opened from the emblem, maximised and zoomed,
// the page is laid out at each: the run takes about as much processor time as with the shipped page, the log
// names the cut, and the page's heading shows. So too with tables made by the page's style and cells
// spanning too many columns.
TEST_F(TutorialPage, TablesNestedAroundMuchTextAreCutAndHoldNoLayout)
{
    const fs::path page = dir / "Tutorial" / "Tutorial1_1.htm";
    const std::string shippedHtml = ReadText(page);
    std::ofstream(dir / "script.txt") << "250 move 580 35         # the tutorial's emblem\n"
                                         "252 click left 580 35\n"
                                         "280 snapshot small.bmp\n"
                                         "282 move 333 22         # the frame's resize button\n"
                                         "284 click left 333 22\n"
                                         "300 snapshot max.bmp\n"
                                         "302 move 27 401         # the zoom bar's knob\n"
                                         "304 down left\n"
                                         "306 move 320 401\n"
                                         "308 up left\n"
                                         "328 snapshot zoomed.bmp\n";
    // The game's processor time (a waited-for child's), which a loaded machine does not stretch
    // as it stretches the wall clock.
    const auto timedRun = [&] {
        rusage before{}, after{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        EXPECT_EQ(RunScriptedGame(dir, 330), 0) << ReadText(dir / "output.txt");
        ::getrusage(RUSAGE_CHILDREN, &after);
        const auto seconds = [](const rusage& u) {
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
        };
        return seconds(after) - seconds(before);
    };
    const double shipped = timedRun();
    std::string html = shippedHtml;
    const size_t end = html.find("</BODY>");
    ASSERT_NE(end, std::string::npos);
    std::string nested;
    for (int i = 0; i < 8; ++i)
        nested += "<TABLE><TR><TD>";
    for (int i = 0; i < 500; ++i)
        nested += "word ";
    for (int i = 0; i < 8; ++i)
        nested += "</TD></TR></TABLE>";
    html.insert(end, nested);
    std::ofstream(page, std::ios::binary) << html;
    const double seconds = timedRun();
    std::cout << "processor time: shipped page " << shipped << " s, nested tables " << seconds << " s\n";
    EXPECT_LT(seconds, shipped * 1.5 + 5.0) << "the shipped page's run took " << shipped << " s";
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Tutorial1_1.htm: too much inside nested tables to lay out in a moment; the page is "
                       "cut there"),
              std::string::npos)
        << log;
    for (const char* shot : {"small.bmp", "max.bmp", "zoomed.bmp"})
        ASSERT_TRUE(fs::exists(dir / shot)) << shot << ": the frames are drawn";
    const std::vector<uint8_t> max = ReadBytes(dir / "max.bmp");
    EXPECT_GT(CountPixels(max, 17, 25, 623, 210, Near(kLinkColour, 30)), 150) << "the page's heading";

    // Tables the page's style makes, their closing tags spelt in an attribute, twelve deep around
    // 500 words, after cells spanning 100000 columns: the game showed no frame for minutes.
    html = shippedHtml;
    std::string styled = "<STYLE>.t{display:table}</STYLE><TABLE>";
    for (int i = 0; i < 50; ++i)
        styled += "<TR><TD COLSPAN=100000>x</TD></TR>";
    styled += "</TABLE>";
    for (int i = 0; i < 12; ++i)
        styled += "<DIV CLASS=t TITLE=\"</TABLE>\">";
    for (int i = 0; i < 500; ++i)
        styled += "word ";
    html.insert(end, styled);
    std::ofstream(page, std::ios::binary) << html;
    for (const char* left : {"log.txt", "small.bmp", "max.bmp", "zoomed.bmp"})
        fs::remove(dir / left);
    // The page's own picture gone too: its place says so (a light box with the name) and the log
    // names the file. Before, the place stood empty, without a word.
    fs::remove(dir / "Tutorial" / "Step1.bmp");
    const double styledSeconds = timedRun();
    std::cout << "processor time: tables of a style and wide cells " << styledSeconds << " s\n";
    EXPECT_LT(styledSeconds, shipped * 1.5 + 5.0) << "the shipped page's run took " << shipped << " s";
    const std::string styledLog = ReadText(dir / "log.txt");
    for (const char* said :
         {"Tutorial1_1.htm: a cell spans more than 1000 columns or 65534 rows; it is read as "
          "spanning that many",
          "Tutorial1_1.htm: too much inside nested tables to lay out in a moment; the page is "
          "cut there"})
        EXPECT_NE(styledLog.find(said), std::string::npos) << styledLog;
    ASSERT_TRUE(fs::exists(dir / "max.bmp"));
    EXPECT_GT(CountPixels(ReadBytes(dir / "max.bmp"), 17, 25, 623, 210, Near(kLinkColour, 30)), 150)
        << "the page's heading";
    // The picture's place at the page's right (96 x 96): the box's face and its dark letters.
    const std::vector<uint8_t> styledMax = ReadBytes(dir / "max.bmp");
    EXPECT_GT(CountPixels(styledMax, 480, 25, 623, 300, Near(0xE0E0E0u, 3)), 4000)
        << "the missing picture's box";
    const auto darkGrey = [](uint32_t c) {
        const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r + g + b < 200;
    };
    EXPECT_GT(CountPixels(styledMax, 480, 25, 623, 300, darkGrey), 60) << "the missing picture's name";
    EXPECT_NE(styledLog.find("Step1.bmp: picture cannot be read: No such file or directory"),
              std::string::npos)
        << styledLog;
    std::error_code ec;
    fs::copy_file(dir / "max.bmp", fs::path(VAREK_ARTEFACT_DIR) / "tutorial_missing_picture.bmp",
                  fs::copy_options::overwrite_existing, ec);

    // A long table whose rows and cells are left unclosed, as old pages write them, is shown whole:
    // before, the first look at the page's depth counted each as nested in the last and cut the
    // page after some 2000 rows. After it a table whose first row has thousands of cells over rows
    // of cells spanning 100000 columns, as many as the bound on the elements lets through: the
    // layout made every place of its grid (a thousand a row for the wide cells, or as many as the
    // first row's cells for each row) as the page was parsed, before it was measured and cut
    // (hundreds of megabytes more than any run before). Now no grid is made before the page is
    // measured, and the broad table is cut; the heartbeat, read while the game runs, times each
    // frame from the click on the emblem on.
    html = shippedHtml;
    std::string wide = "<TABLE>";
    for (int i = 0; i < kUnclosedRows; ++i)
        wide += "<TR><TD>row";
    wide += "</TABLE><TABLE><TR>";
    for (int i = 0; i < kBroadCells; ++i)
        wide += "<TD>x</TD>";
    wide += "</TR>";
    for (int i = 0; i < kWideRows; ++i)
        wide += "<TR><TD COLSPAN=100000>x</TD></TR>";
    html.insert(end, wide + "</TABLE>");
    std::ofstream(page, std::ios::binary) << html;
    std::ofstream(dir / "script.txt") << "250 move 580 35         # the tutorial's emblem\n"
                                         "252 click left 580 35\n"
                                         "260 snapshot wide.bmp\n";
    fs::remove(dir / "log.txt");
    fs::remove(dir / "beat.txt");
    // The largest of the game's runs so far, in kilobytes: the runs before opened smaller pages.
    rusage largestBefore{}, largestAfter{};
    ::getrusage(RUSAGE_CHILDREN, &largestBefore);
    auto [rc, done] = RunTimedGame(dir, 262, 300);
    ::getrusage(RUSAGE_CHILDREN, &largestAfter);
    EXPECT_EQ(rc, 0) << ReadText(dir / "output.txt");
    EXPECT_LT(largestAfter.ru_maxrss - largestBefore.ru_maxrss, 64 << 10)
        << "kilobytes more than the largest run before (" << largestBefore.ru_maxrss << ")";
    double longest = 0;
    for (int f = 252; f < 262; ++f)
        if (done.count(f) && done.count(f - 1))
            longest = std::max(longest, std::chrono::duration<double>(done[f] - done[f - 1]).count());
    std::cout << "longest frame after the click on the emblem: " << longest << " s\n";
    EXPECT_LT(longest, kLongestWideFrame) << "seconds for the frame that opened the page of wide cells";
    const std::string wideLog = ReadText(dir / "log.txt");
    EXPECT_NE(wideLog.find("Tutorial1_1.htm: too much inside nested tables to lay out in a "
                           "moment; the page is cut there"),
              std::string::npos)
        << wideLog;
    EXPECT_EQ(wideLog.find("nested deeper"), std::string::npos) << "the unclosed rows were cut\n" << wideLog;
    ASSERT_TRUE(fs::exists(dir / "wide.bmp")) << "the frames are drawn";

    // The page gone from the installation: the frame names it and why in place of a blank page.
    // Before, the frame stood white, and only the log named the page.
    fs::remove(page);
    std::ofstream(dir / "script.txt") << "250 move 580 35         # the tutorial's emblem\n"
                                         "252 click left 580 35\n"
                                         "282 move 333 22         # the frame's resize button\n"
                                         "284 click left 333 22\n"
                                         "300 snapshot gone.bmp\n";
    EXPECT_EQ(RunScriptedGame(dir, 302), 0) << ReadText(dir / "output.txt");
    const std::vector<uint8_t> gone = ReadBytes(dir / "gone.bmp");
    ASSERT_FALSE(gone.empty());
    // The maximised page's dark letters.
    EXPECT_GT(CountPixels(gone, 17, 25, 623, 210,
                          [](uint32_t c) { return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) < 200; }),
              150)
        << "the page names what is missing";
    EXPECT_NE(
        ReadText(dir / "log.txt").find("Tutorial1_1.htm: page cannot be read: No such file or directory"),
        std::string::npos)
        << ReadText(dir / "log.txt");
}

// The dealer's tool in the description panel beside it: the panel's small letters all show.
// Its lines are found in the picture: in the first ("Weight:") the third cell holds the i, the
// second ("Uses left:") begins with the U's left stroke and its sixth cell holds the l, and in the
// last ("Value:") the third cell holds the l. Each is drawn where the text has it.
TEST(DealerPanel, TheToolsDescriptionShowsEveryLetter)
{
    const fs::path d = TempFolder("DealerPanel");
    std::string output;
    ASSERT_TRUE(MakeSample(d, &output, "trade")) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(d, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // A hand laid on the dealer offers his tools; the drill stands in the middle.
    std::ofstream(d / "script.txt") << "16 point Haendler\n"
                                       "18 down left\n"
                                       "35 bubble middle\n"
                                       "36 up left\n"
                                       "69 snapshot shop.bmp\n";
    ASSERT_EQ(RunGameScript(d, 70), 0) << ReadText(d / "output.txt");
    const std::vector<uint8_t> shop = ReadBytes(d / "shop.bmp");
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "trade";
    fs::create_directories(kept, ec);
    fs::copy_file(d / "shop.bmp", kept / "dealer-panel.bmp", fs::copy_options::overwrite_existing, ec);
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(shop, 0, 0, &w, &h, &rgb));
    ASSERT_EQ(w, 640);
    // The white text over the dark panel, right of the people's labels and below the title.
    const auto ink = [](uint32_t c) { return std::max({c >> 16, (c >> 8) & 0xFF, c & 0xFF}) > 110; };
    const int left = 452, right = 600;
    std::vector<std::pair<int, int>> lines;
    for (int y = 110; y < 380; ++y) {
        const bool any = CountPixels(shop, left, y, right, y + 1, ink) > 0;
        if (any && (lines.empty() || lines.back().second < y - 1))
            lines.emplace_back(y, y);
        else if (any)
            lines.back().second = y;
    }
    ASSERT_GE(lines.size(), 10u) << "the tool's description";
    // Letters 0.02 wide, 0.83 of that apart; the lines begin in one column.
    const double advance = 0.02 * 0.83 * w / 2;
    auto firstInk = [&](const std::pair<int, int>& line) {
        for (int x = left; x < right; ++x)
            if (CountPixels(shop, x, line.first, x + 1, line.second + 1, ink) > 0)
                return x;
        return right;
    };
    // The lines are all of one width: they begin in the column of the first one's W. The ink in
    // a cell's own middle, clear of its neighbours'.
    const int start = firstInk(lines[0]);
    auto inkInCell = [&](const std::pair<int, int>& line, int cell) {
        return CountPixels(shop, int(start + cell * advance + 2.5), line.first,
                           int(start + cell * advance + 5.5), line.second + 1, ink);
    };
    EXPECT_GE(inkInCell(lines[0], 2), 4) << "the i of \"Weight\"";
    EXPECT_LE(firstInk(lines[1]), start + 1) << "the U of \"Uses\" lost its left stroke";
    EXPECT_GE(inkInCell(lines[1], 5), 4) << "the l of \"left\"";
    EXPECT_GE(inkInCell(lines.back(), 2), 4) << "the l of \"Value\"";
    if (!::testing::Test::HasFailure())
        fs::remove_all(d);
}

} // namespace
