// The editor build on the sample installation: F10 starts planning the burglary, the pointer goes
// onto the window of Haus_C by the pavement, whose alarm contact names the front door and the safe,
// and the game's inset view shows the safe, inside the house, in the view's top-left corner,
// labelled "1/2". The window made small and grown again while the pointer rests on the window:
// the inset is framed again at the new size.
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/app/InsetView.h"

#include <cstdlib>

namespace {

using namespace sampletest;

// Pixels of the rectangle whose colour differs by more than 24 in a channel between two pictures.
int ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const SViewRect& r)
{
    return DifferingPixels(a, b, r.left, r.top, r.right, r.bottom);
}

// Pixels of the rectangle in the yellow of the label's box and text (the house front is beige).
int YellowPixels(const std::vector<uint8_t>& bmp, const SViewRect& r)
{
    int w = 0, h = 0, count = 0;
    uint32_t c = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (BmpPixel(bmp, x, y, &w, &h, &c) && (c >> 16) > 150 && ((c >> 8) & 0xFF) > 120 &&
                (c & 0xFF) < 90)
                ++count;
    return count;
}

// Pixels of the rectangle in the safe's lit steel, a pale blue-grey (the plaster, the floor's
// tiles and the label are not; of the window's glass only its light streaks are).
int SteelPixels(const std::vector<uint8_t>& bmp, const SViewRect& r)
{
    int w = 0, h = 0, count = 0;
    uint32_t c = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (!BmpPixel(bmp, x, y, &w, &h, &c))
                continue;
            const int red = int(c >> 16), green = int((c >> 8) & 0xFF), blue = int(c & 0xFF);
            if (red > 150 && blue > red + 20 && green > red)
                ++count;
        }
    return count;
}

TEST(InsetRun, PlanningShowsTheObjectsAPointedWindowsAlarmContactNamesInTheCorner)
{
    const fs::path dir = TempFolder("inset_run");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // The inset is prepared in the frame after the pointer came (the picking takes the last
    // frame's candidate), rendered in a frame that is not presented, and shown 300 ms later.
    std::ofstream(dir / "script.txt") << "2 dialog 434 ok 1164=1                # burglary 1 to plan\n"
                                         "3 key F10 press                       # Start Planning Mode\n"
                                         "20 snapshot before.bmp\n"
                                         "21 point \\Haus_C\\Window_Left\n"
                                         "24 snapshot waiting.bmp\n"
                                         "34 snapshot inset.bmp\n"
                                         "36 move 320 240                       # off the house\n"
                                         "38 resize 160 120\n"
                                         "40 move 24 53                         # the window again\n"
                                         "56 move 96 212                        # still on it ...\n"
                                         "56 resize 640 480                     # ... as it grows\n"
                                         "70 snapshot regrown.bmp\n";
    const int rc = RunEditor(dir, 72);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    ASSERT_EQ(log.find("not in the view"), std::string::npos) << log;
    ASSERT_EQ(log.find("no object by that name"), std::string::npos) << log;
    const std::vector<uint8_t> before = ReadBytes(dir / "before.bmp"),
                               waiting = ReadBytes(dir / "waiting.bmp"), inset = ReadBytes(dir / "inset.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(before, 0, 0, &w, &h, &rgb));
    ASSERT_TRUE(BmpPixel(waiting, 0, 0, &w, &h, &rgb));
    ASSERT_TRUE(BmpPixel(inset, 0, 0, &w, &h, &rgb));
    const SViewRect r = InsetPixels(w, h);
    const int area = (r.right - r.left) * (r.bottom - r.top);
    EXPECT_LT(ChangedPixels(before, waiting, r), area / 10) << "not shown before 300 ms";
    EXPECT_GT(ChangedPixels(before, inset, r), area / 3) << "the safe's picture";
    // The first object the window's contact names is the safe inside Haus_C: the picture looks at
    // it from inside the house (the hero stands in the street), the safe's front fills a tenth of
    // it.
    EXPECT_GT(SteelPixels(inset, r), area / 30) << "the safe in the picture";
    // The label "1/2" on its box, at the middle of the inset's bottom edge.
    const int middle = (r.left + r.right) / 2;
    const SViewRect label{middle - 30, r.bottom - 30, middle + 30, r.bottom};
    EXPECT_EQ(YellowPixels(before, label), 0);
    EXPECT_GT(YellowPixels(inset, label), 60) << "the label's box and text";
    // Beside the inset the view stays as it was.
    EXPECT_LT(ChangedPixels(before, inset, SViewRect{r.right + 4, r.top, w, r.bottom}),
              (w - r.right - 4) * (r.bottom - r.top) / 10);
    // The inset framed in the window made small and shown on after the window grew again is
    // framed anew at the large size: the same safe as at first, not the small picture stretched
    // in blocks of four pixels (three of four pixels the same as the one left of them).
    const std::vector<uint8_t> regrown = ReadBytes(dir / "regrown.bmp");
    int same = 0, all = 0;
    uint32_t left = 0, here = 0;
    for (int y = r.top; y < r.bottom - 30; ++y)
        for (int x = r.left + 1; x < r.right; ++x)
            if (BmpPixel(regrown, x - 1, y, &w, &h, &left) && BmpPixel(regrown, x, y, &w, &h, &here)) {
                ++all;
                same += left == here;
            }
    ASSERT_EQ(w, 640) << "the window grown again";
    EXPECT_LT(same, all * 4 / 10) << "the inset stands in blocks";
    EXPECT_LT(ChangedPixels(inset, regrown, r), area / 10) << "the safe's picture as at first";
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "inset";
    std::error_code ec;
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "inset.bmp", kept / "inset.bmp", fs::copy_options::overwrite_existing, ec);
    fs::copy_file(dir / "regrown.bmp", kept / "inset_regrown.bmp", fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
