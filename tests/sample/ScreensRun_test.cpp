// One run of the game on the sample installation through its screens: the bar,
// the map, the inventory list, the options with their video, audio and game
// pages, the tutorial's page and the quit question. The log names no missing
// resource, no text key without its text and no sound missing from sounds.txt;
// the pictures are kept under the build folder's "test-artefacts" for a look.
// The editor build opens the level and saves it again unchanged.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <utility>

namespace {

using namespace sampletest;

// Lines of the log that tell of something the installation lacks.
std::vector<std::string> MissingThings(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* sign : {"not found", "Unknown sound", "is not a readable picture", "cannot be read",
                                 "can't open", "cannot be opened", "Couldn't load"})
            if (line.find(sign) != std::string::npos) {
                found.push_back(line);
                break;
            }
    return found;
}

TEST(ScreensRun, EveryScreenFindsItsPicturesTextsAndSounds)
{
    const fs::path dir = TempFolder("screens_run");
    std::string output;
    ASSERT_TRUE(MakeSample(dir, &output)) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();

    // Options entries lie 0.14 apart from -0.7 (pixel 82 for the first); Esc leaves a page.
    std::ofstream(dir / "input.txt") << "20 snapshot bar.bmp\n"
                                        "21 move 32 434          # the bar's map button\n"
                                        "23 click left 32 434\n"
                                        "40 snapshot map.bmp\n"
                                        "43 click left 32 434\n"
                                        "55 move 598 434         # the backpack: the inventory list\n"
                                        "57 click left 598 434\n"
                                        "75 snapshot inventory.bmp\n"
                                        "76 key ESCAPE press\n"
                                        "95 key ESCAPE press     # the options\n"
                                        "115 snapshot options.bmp\n"
                                        "116 move 320 250\n"
                                        "118 click left 320 250  # game options\n"
                                        "135 snapshot game.bmp\n"
                                        "136 key ESCAPE press\n"
                                        "150 move 320 284\n"
                                        "152 click left 320 284  # video options\n"
                                        "170 snapshot video.bmp\n"
                                        "171 key ESCAPE press\n"
                                        "185 move 320 317\n"
                                        "187 click left 320 317  # audio options\n"
                                        "205 snapshot audio.bmp\n"
                                        "206 key ESCAPE press\n"
                                        "220 key ESCAPE press\n"
                                        "250 move 580 35         # the tutorial's emblem\n"
                                        "252 click left 580 35\n"
                                        "300 snapshot tutorial.bmp\n"
                                        "310 move 611 22         # the small frame's close button\n"
                                        "312 click left 611 22\n"
                                        "325 key ESCAPE press\n"
                                        "341 move 320 384\n"
                                        "343 click left 320 384  # quit\n"
                                        "360 snapshot quit.bmp\n"
                                        "361 move 256 194\n"
                                        "363 click left 256 194  # yes\n";
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                              " VAREK_EXIT_AFTER_FRAMES=600 VAREK_INPUT_SCRIPT=input.txt"
                              " ./Varek -window -logging > output.txt 2>&1");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_NE(log.find("Scripted run ended after "), std::string::npos) << "quit by the script's yes";
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos);
    const std::vector<std::string> missing = MissingThings(log);
    for (const std::string& line : missing)
        ADD_FAILURE() << line;

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "screens";
    fs::create_directories(kept, ec);
    for (const char* shot : {"bar.bmp", "map.bmp", "inventory.bmp", "options.bmp", "game.bmp", "video.bmp",
                             "audio.bmp", "tutorial.bmp", "quit.bmp"}) {
        const std::vector<uint8_t> picture = ReadBytes(dir / shot);
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(picture, 0, 0, &w, &h, &rgb)) << shot;
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    }
    // The map's title bar over the small window wears its picture: no plain white strip.
    const SRegion title = Mean(ReadBytes(dir / "map.bmp"), 40, 16, 200, 28);
    EXPECT_GT(title.pixels, 0);
    EXPECT_LT(title.r + title.g + title.b, 3 * 200.0) << "the map's title bar";
    // Each screen shows something of its own: no two pictures alike.
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{{"bar.bmp", "map.bmp"},
                                                                               {"options.bmp", "video.bmp"},
                                                                               {"video.bmp", "audio.bmp"},
                                                                               {"game.bmp", "audio.bmp"}})
        EXPECT_NE(ReadBytes(dir / a), ReadBytes(dir / b)) << a << " and " << b;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

TEST(ScreensRun, TheEditorOpensTheLevelAndSavesItBackUnchanged)
{
    const fs::path dir = TempFolder("level_editor_run");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    ASSERT_GT(before.size(), 1000u);
    const auto written = fs::last_write_time(dir / "Varek.wld");

    std::ofstream(dir / "script.txt") << "3 command 32825   # Save World\n"
                                         "6 command 32771   # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Save world failed!"), std::string::npos) << log;
    EXPECT_NE(fs::last_write_time(dir / "Varek.wld"), written) << "the editor wrote the level again";
    EXPECT_EQ(DumpAfterFirstLine(dir, "Varek.wld"), before);
    for (const std::string& line : MissingThings(log))
        ADD_FAILURE() << line;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The sample installation with the game beside it, in a folder of the test's own.
fs::path GameInstallation(const char* name)
{
    const fs::path dir = TempFolder(name);
    std::string output;
    EXPECT_TRUE(MakeSample(dir, &output)) << output;
    std::error_code ec;
    EXPECT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    return dir;
}

// The hero calls from the phone box: the plan selection is up from about frame 280.
const char* const kToThePlanSelection = "5 wheel -6\n"
                                        "31 click left 300 95    # up the pavement\n"
                                        "180 move 318 45         # the phone box\n"
                                        "181 down left\n"
                                        "200 bubble middle\n"
                                        "202 up left\n";

// Under the plan selection the bar is only a picture: its map and backpack buttons open nothing
// over the selection, which then takes "New plan" at once.
TEST(ScreensRun, UnderTheFullScreenScreensTheBarTakesNoClick)
{
    const fs::path dir = GameInstallation("bar_under_screens");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt")
        << kToThePlanSelection << "298 snapshot selection.bmp\n"
        << ClickAt(300, 32, 434, "the bar's map button") << "330 snapshot map.bmp\n"
        << ClickAt(332, 597, 435, "the backpack") << "360 snapshot bag.bmp\n"
        << ClickAt(362, 320, 60, "new plan") << "400 snapshot overview.bmp\n";
    const int rc = RunScriptedGame(dir, 402);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const std::vector<uint8_t> selection = ReadBytes(dir / "selection.bmp"), map = ReadBytes(dir / "map.bmp"),
                               bag = ReadBytes(dir / "bag.bmp"), overview = ReadBytes(dir / "overview.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(selection, 0, 0, &w, &h, &rgb));
    // The map button neither wobbles nor shows its tooltip; the map does not open.
    EXPECT_LT(DifferingPixels(selection, map, 0, 395, 160, h), 100) << "the bar's map button reacted";
    EXPECT_LT(DifferingPixels(selection, map, 0, 0, 170, 200), 100) << "the map opened";
    // No inventory list darkens the picture.
    EXPECT_LT(DifferingPixels(selection, bag, 0, 0, w, h), w * h / 50) << "the inventory opened";
    // The selection took "New plan": the planning overview stands in its place.
    EXPECT_GT(DifferingPixels(bag, overview, 0, 0, w, h), w * h / 4) << "no planning overview";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Esc with the street inventory open is the list's cancel: it closes the list and neither opens
// the options nor saves the game to the temporary file, as Esc on the street would. The list's
// CANCEL wears the stop disc, as the CANCEL of the other screens does.
TEST(ScreensRun, EscWithTheStreetInventoryOpenClosesOnlyTheList)
{
    const fs::path dir = GameInstallation("inventory_escape");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt") << "20 snapshot street.bmp\n"
                                      << ClickAt(21, 597, 435, "the backpack") << "45 snapshot bag.bmp\n"
                                      << "46 key ESCAPE press\n"
                                         "70 snapshot after.bmp\n";
    const int rc = RunScriptedGame(dir, 72);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const size_t end = log.find("Scripted run ended after ");
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.rfind("Saving Game...", end), std::string::npos) << "Esc saved the game\n" << log;
    const std::vector<uint8_t> street = ReadBytes(dir / "street.bmp"), bag = ReadBytes(dir / "bag.bmp"),
                               after = ReadBytes(dir / "after.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(street, 0, 0, &w, &h, &rgb));
    EXPECT_GT(DifferingPixels(street, bag, 0, 0, w, h), w * h / 2) << "the inventory list";
    // Its CANCEL is the stop disc (yellow), not the go disc (blue) that OK buttons wear.
    const auto yellow = [](uint32_t c) {
        return (c >> 16) > 160 && ((c >> 8) & 0xFF) > 130 && (c & 0xFF) < 90;
    };
    const auto blue = [](uint32_t c) { return (c >> 16) < 120 && (c & 0xFF) > 180; };
    EXPECT_GT(CountPixels(bag, 560, 421, 592, 453, yellow), 30) << "the stop disc";
    EXPECT_LT(CountPixels(bag, 560, 421, 592, 453, blue), 10) << "the go disc";
    // Back on the street (the passer-by walks on), no options screen over it.
    EXPECT_LT(DifferingPixels(street, after, 0, 0, w, h), w * h / 4) << "Esc opened the options";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The pixels of two pictures' rectangle that differ, as `DifferingPixels` counts them, for a
// rectangle given as {left, top, right, bottom}.
int Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const int (&r)[4])
{
    return DifferingPixels(a, b, r[0], r[1], r[2], r[3]);
}

// "Where Hero at N ms: x y z" of the log from `from` on: the line's text after "at".
std::string HeroWhere(const std::string& log, size_t from)
{
    const size_t at = log.find("Where Hero at ", from);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

// While a plan is recorded, a held press on the overlay's select icon (over the parked car) is
// the icon's alone: no action bubble opens on the car behind it, the hero stays where he stands,
// the icon wobbles while hovered, and letting go shows the gang's strip. Then the plan is saved from the
// overlay: the title typed in one go (faster than a frame takes) and Return give the plan that title.
TEST(ScreensRun, APressOnTheRecordingOverlaysButtonOrdersNothingBehindItAndThePlanTakesATypedTitle)
{
    const fs::path dir = GameInstallation("overlay_press");
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string recording = kPlanAtThePhone;
    std::ofstream(dir / "script.txt")
        << recording.substr(0, recording.find("690 click")) << "695 where Hero\n"
        << "696 snapshot before.bmp\n"
           "698 move 480 43          # the select icon, over the car\n"
           "700 down left\n"
           "710 snapshot wobble.bmp\n"
           "720 snapshot held.bmp\n"
           "724 up left\n"
           "730 where Hero\n"
           "745 snapshot strip.bmp\n"
        << ClickAt(750, 480, 43, "the select icon: the strip goes")
        << ClickAt(770, 384, 437, "proceed: save?") << ClickAt(800, 256, 264, "yes")
        << ClickAt(838, 65, 70, "the empty slot")
        << "880 char Bank job\n"
           "890 snapshot title.bmp\n"
           "891 key RETURN press\n";
    const int rc = RunScriptedGame(dir, 932);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const std::vector<uint8_t> before = ReadBytes(dir / "before.bmp"), held = ReadBytes(dir / "held.bmp"),
                               strip = ReadBytes(dir / "strip.bmp");
    // The bubble's dark discs would stand over the car's roof, right of the hero; the car itself
    // is red, or pink where the pointer lights it up.
    const auto dark = [](uint32_t c) { return (c >> 16) < 90 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 110; };
    EXPECT_LT(CountPixels(held, 465, 150, 595, 205, dark),
              CountPixels(before, 465, 150, 595, 205, dark) + 100)
        << "the car's action bubble opened";
    const int hero[4] = {260, 120, 380, 340};
    const size_t first = log.find("Where Hero at ");
    const std::string start = HeroWhere(log, 0), end = HeroWhere(log, first + 1);
    ASSERT_FALSE(start.empty() || end.empty()) << log;
    EXPECT_EQ(start.substr(start.find(':')), end.substr(end.find(':'))) << "the hero was sent walking";
    // The icon under the pointer breathes on its sheet: 400 ms apart it shows another part of it.
    const int icon[4] = {455, 25, 505, 52};
    EXPECT_GT(Changed(ReadBytes(dir / "wobble.bmp"), held, icon), 20) << "the hovered icon's wobble";
    EXPECT_GT(Changed(held, strip, hero), 2000) << "the select button shows the gang's strip";
    const std::string plan = ReadText(dir / "Savegame" / "CurrentPlans" / "plan000.pln");
    EXPECT_FALSE(plan.empty()) << "no plan saved";
    EXPECT_NE(plan.find("Bank job"), std::string::npos) << "the typed title";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
