// One run of the game on the sample installation through its screens: the bar,
// the map, the inventory list, the options (also taken to full screen and back,
// and in a larger window) with their video, audio and game pages, the
// tutorial's page and the quit question. The log names no missing
// resource, no text key without its text and no sound missing from sounds.txt;
// the pictures are kept under the build folder's "test-artefacts" for a look.
// The editor build opens the level and saves it again unchanged.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"
#include "tests/sample/SoundRecording.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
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

// The discs of the 3-D buttons: the stop disc is yellow, the go disc blue.
bool IsStopDiscYellow(uint32_t c)
{
    return (c >> 16) > 160 && ((c >> 8) & 0xFF) > 130 && (c & 0xFF) < 90;
}

bool IsGoDiscBlue(uint32_t c)
{
    return (c >> 16) < 120 && (c & 0xFF) > 180;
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
                                        "116 key MENU down       # Alt+Enter: full screen\n"
                                        "116 key RETURN press\n"
                                        "116 key MENU up\n"
                                        "117 snapshot full.bmp   # full screen is 16-bit\n"
                                        "118 key MENU down       # and back\n"
                                        "118 key RETURN press\n"
                                        "118 key MENU up\n"
                                        "120 resize 800 600      # the window larger and back\n"
                                        "122 resize 640 480\n"
                                        "125 snapshot options2.bmp\n"
                                        "126 move 320 250\n"
                                        "128 click left 320 250  # game options\n"
                                        "145 snapshot game.bmp\n"
                                        "146 key ESCAPE press\n"
                                        "160 move 320 284\n"
                                        "162 click left 320 284  # video options\n"
                                        "180 snapshot video.bmp\n"
                                        "181 key ESCAPE press\n"
                                        "195 move 320 317\n"
                                        "197 click left 320 317  # audio options\n"
                                        "215 snapshot audio.bmp\n"
                                        "216 key ESCAPE press\n"
                                        "230 key ESCAPE press\n"
                                        "260 move 580 35         # the tutorial's emblem\n"
                                        "262 click left 580 35\n"
                                        "310 snapshot tutorial.bmp\n"
                                        "320 move 611 22         # the small frame's close button\n"
                                        "322 click left 611 22\n"
                                        "335 key ESCAPE press\n"
                                        "351 move 320 384\n"
                                        "353 click left 320 384  # quit\n"
                                        "370 snapshot quit.bmp\n"
                                        "371 move 256 194\n"
                                        "373 click left 256 194  # yes\n";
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
    // The options taken to full screen and back and the window made larger and small again: the
    // screen comes back as it was, at the window's size.
    const size_t full = log.find("Switching to fullscreen-mode\n");
    ASSERT_NE(full, std::string::npos) << log;
    EXPECT_NE(log.find("' fullscreen-mode", full), std::string::npos) << log;
    EXPECT_NE(log.find("Switching to window-mode\n", full), std::string::npos) << log;
    EXPECT_LT(
        DifferingPixels(ReadBytes(dir / "options.bmp"), ReadBytes(dir / "options2.bmp"), 0, 0, 640, 480),
        640 * 4)
        << "the options after full screen and a resize";
    // The full screen's snapshot, a plain 16-bit bitmap, read as every reader reads one (5-5-5):
    // the options' colours as the window showed them.
    {
        const std::vector<uint8_t> full16 = ReadBytes(dir / "full.bmp");
        ASSERT_GE(full16.size(), 54u);
        const auto u32 = [&full16](size_t at) {
            return uint32_t(full16[at]) | uint32_t(full16[at + 1]) << 8 | uint32_t(full16[at + 2]) << 16 |
                   uint32_t(full16[at + 3]) << 24;
        };
        ASSERT_EQ(full16[28], 16);
        ASSERT_EQ(u32(30), 0u) << "no masks: the pixels are 5-5-5";
        const int fw = int(u32(18)), fh = int(u32(22));
        const size_t row = (size_t(fw) * 2 + 3) & ~size_t(3);
        ASSERT_GE(full16.size(), u32(10) + row * size_t(fh));
        double sum[3] = {0, 0, 0};
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const size_t at = u32(10) + row * size_t(y) + size_t(x) * 2;
                const uint32_t p = uint32_t(full16[at]) | uint32_t(full16[at + 1]) << 8;
                sum[0] += double((p >> 10) & 31) * 255.0 / 31.0;
                sum[1] += double((p >> 5) & 31) * 255.0 / 31.0;
                sum[2] += double(p & 31) * 255.0 / 31.0;
            }
        const SRegion window = Mean(ReadBytes(dir / "options.bmp"), 0, 0, 640, 480);
        const double n = double(fw) * double(fh);
        EXPECT_NEAR(sum[0] / n, window.r, 12) << "red";
        EXPECT_NEAR(sum[1] / n, window.g, 12) << "green";
        EXPECT_NEAR(sum[2] / n, window.b, 12) << "blue";
        fs::copy_file(dir / "full.bmp", kept / "full16.bmp", fs::copy_options::overwrite_existing, ec);
    }
    // The map's title bar over the small window wears its picture: no plain white strip.
    const SRegion title = Mean(ReadBytes(dir / "map.bmp"), 40, 16, 200, 28);
    EXPECT_GT(title.pixels, 0);
    EXPECT_LT(title.r + title.g + title.b, 3 * 200.0) << "the map's title bar";
    // OK wears the go disc (blue) and Cancel the stop disc (yellow), as on every other screen: the
    // option pages' OK and Cancel, the quit question's yes and no.
    for (const auto& [shot, y] :
         std::vector<std::pair<const char*, int>>{{"game.bmp", 413}, {"quit.bmp", 194}}) {
        const std::vector<uint8_t> picture = ReadBytes(dir / shot);
        EXPECT_GT(CountPixels(picture, 240, y - 16, 272, y + 16, IsGoDiscBlue), 30) << shot << ": OK";
        EXPECT_LT(CountPixels(picture, 240, y - 16, 272, y + 16, IsStopDiscYellow), 10) << shot << ": OK";
        EXPECT_GT(CountPixels(picture, 368, y - 16, 400, y + 16, IsStopDiscYellow), 30) << shot << ": Cancel";
        EXPECT_LT(CountPixels(picture, 368, y - 16, 400, y + 16, IsGoDiscBlue), 10) << shot << ": Cancel";
    }
    // Each screen shows something of its own: no two pictures alike.
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{{"bar.bmp", "map.bmp"},
                                                                               {"options.bmp", "video.bmp"},
                                                                               {"video.bmp", "audio.bmp"},
                                                                               {"game.bmp", "audio.bmp"}})
        EXPECT_NE(ReadBytes(dir / a), ReadBytes(dir / b)) << a << " and " << b;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The world and the settings file are links to files shared with others (mode 644): the save
// goes through each link to its file and keeps that file's mode.
TEST(ScreensRun, TheEditorOpensTheLevelAndSavesItBackUnchanged)
{
    const fs::path dir = TempFolder("level_editor_run");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string before = DumpAfterFirstLine(dir, "Varek.wld");
    ASSERT_GT(before.size(), 1000u);
    const std::vector<uint8_t> shipped = ReadBytes(dir / "Varek.wld");
    fs::rename(dir / "Varek.wld", dir / "Shared.wld");
    fs::create_symlink("Shared.wld", dir / "Varek.wld");
    const fs::path settings = dir / "config" / "varek" / "user.reg";
    fs::rename(settings, dir / "shared.reg");
    fs::create_symlink(dir / "shared.reg", settings);
    for (const char* shared : {"Shared.wld", "shared.reg"})
        fs::permissions(dir / shared, fs::perms(0644));
    std::string log;
    ASSERT_NO_FATAL_FAILURE(SaveWorldInEditor(dir, &log));
    EXPECT_EQ(DumpAfterFirstLine(dir, "Varek.wld"), before);
    EXPECT_TRUE(fs::is_symlink(dir / "Varek.wld")) << "the world is still the link";
    EXPECT_TRUE(fs::is_symlink(settings)) << "the settings file is still the link";
    EXPECT_NE(ReadText(dir / "shared.reg").find("EditorWnd-X"), std::string::npos)
        << "the settings reached their file";
    EXPECT_TRUE(ReadBytes(dir / "Varek.bak") == shipped) << "the backup holds the world as it was";
    EXPECT_FALSE(fs::is_symlink(dir / "Varek.bak"));
    for (const char* shared : {"Shared.wld", "shared.reg"})
        EXPECT_EQ(fs::status(dir / shared).permissions(), fs::perms(0644)) << shared;
    for (const std::string& line : MissingThings(log))
        ADD_FAILURE() << line;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The editor's game ended as a player ends it (Esc, the options' quit, yes) goes back to the editor,
// where nothing of the game is heard: the street's music, which had begun with the game, went on
// there before and started again at each end of its track.
TEST(ScreensRun, TheEditorsGameEndedTakesItsMusicWithIt)
{
    const fs::path dir = TempFolder("editor_game_music");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 key F12 press                      # Start Game\n"
                                         "60 key ESCAPE press                  # the options\n" +
                                             ClickAt(75, 320, 384, "quit") + ClickAt(90, 256, 194, "yes") +
                                             "120 snapshot editor.bmp\n";
    const SSoundRecording heard = RunRecorded(
        dir, "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                 " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                 " VAREK_EXIT_AFTER_FRAMES=150 VAREK_INPUT_SCRIPT=script.txt VAREK_HEARTBEAT=beat.txt " +
                 WaveWriterSettings(dir, dir / "sound.wav") +
                 " ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(heard.rc, 0) << ReadText(dir / "output.txt") << log;
    const size_t asked = log.find("Message: Do you really want to quit?");
    ASSERT_NE(asked, std::string::npos) << log;
    EXPECT_NE(log.find("CD audio: track 3 plays from 0 ms"), std::string::npos) << log;
    const double options = heard.Done(60), ended = heard.Done(96), later = heard.Done(148);
    ASSERT_GT(options, 0.0) << heard.Seconds();
    EXPECT_GT(heard.Peak(options - 0.5, options), 1000) << heard.Timeline(0, later + 1);
    EXPECT_LT(heard.Peak(ended + 0.3, later), 50) << heard.Timeline(0, later + 1);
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

// The options' game page: both boxes ticked, one after the other, show their ticks, and OK keeps
// both in the settings the game writes at its end (Cancel neither). A click on one box ticked the
// other off when the pointer had been over that other one, lower on the page, before.
TEST(ScreensRun, TheGamePagesBoxesTickedOneAfterTheOtherAreBothKeptByOk)
{
    const fs::path dir = GameInstallation("game_page_boxes");
    ASSERT_FALSE(::testing::Test::HasFailure());
    constexpr int kCamera[2] = {329, 137}, kInvert[2] = {329, 185};
    auto ticks = [](const std::vector<uint8_t>& shot, const int* box) {
        return CountPixels(shot, box[0] - 9, box[1] - 9, box[0] + 9, box[1] + 9, [](uint32_t c) {
            return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 100 && ((c >> 8) & 0xFF) < 200 && (c & 0xFF) < 100;
        });
    };
    struct Case
    {
        const int* first;
        const int* second;
        bool ok;
    };
    for (const Case& c :
         {Case{kInvert, kCamera, true}, Case{kCamera, kInvert, true}, Case{kInvert, kCamera, false}}) {
        SCOPED_TRACE(std::string(c.first == kInvert ? "invert first" : "camera first") +
                     (c.ok ? ", OK" : ", Cancel"));
        std::error_code ec;
        fs::remove_all(dir / "config", ec);
        std::ofstream(dir / "script.txt")
            << "5 key ESCAPE press      # the options\n"
            << ClickAt(40, 320, 252, "game options") << ClickAt(80, c.first[0], c.first[1], "a box")
            << ClickAt(90, c.second[0], c.second[1], "the other box") << "99 snapshot boxes.bmp\n"
            << ClickAt(110, c.ok ? 256 : 384, 412, c.ok ? "OK" : "Cancel");
        ASSERT_EQ(RunGameScript(dir, 150), 0) << ReadText(dir / "output.txt");
        const std::vector<uint8_t> shot = ReadBytes(dir / "boxes.bmp");
        EXPECT_GT(ticks(shot, kCamera), 5) << "camera box ticked";
        EXPECT_GT(ticks(shot, kInvert), 5) << "invert box ticked";
        const std::string settings = ReadText(dir / "config" / "varek" / "user.reg");
        EXPECT_NE(settings.find(c.ok ? "\"InvertMouse\"=dword:00000001" : "\"InvertMouse\"=dword:00000000"),
                  std::string::npos)
            << settings;
        EXPECT_NE(settings.find(c.ok ? "\"FixedCamera\"=dword:00000000" : "\"FixedCamera\"=dword:00000001"),
                  std::string::npos)
            << settings;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The video page opened in the game's 640 x 480 window offers that size, and its OK without a
// change keeps the window as it is. The page showed the screen's own size (1024 x 768) as chosen,
// and its OK switched the window to it.
// The options opened again in a window made small (160 x 120), and the window made large again:
// the street behind them is taken anew at the large size (before, the small picture was stretched
// over the large window, in blocks of four pixels).
TEST(ScreensRun, TheVideoPagesOkWithoutAChangeKeepsTheWindowsSize)
{
    const fs::path dir = GameInstallation("video_page_ok");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt")
        << "5 key ESCAPE press      # the options\n"
        << ClickAt(40, 320, 284, "video options") << ClickAt(80, 256, 412, "OK") << "100 windows\n"
        << "102 key ESCAPE press    # back to the street\n"
           "104 resize 160 120\n"
           "110 key ESCAPE press    # the options in the small window\n"
           "124 resize 640 480\n"
           "130 snapshot large.bmp\n";
    ASSERT_EQ(RunGameScript(dir, 132), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("Switching the display to"), std::string::npos) << log;
    EXPECT_NE(log.find("size 640 x 480"), std::string::npos) << log;
    // Right of the options' panel the street: in a picture stretched four times three of four
    // pixels repeat the one left of them; in the street drawn at this size about one in ten does.
    const std::vector<uint8_t> large = ReadBytes(dir / "large.bmp");
    int w = 0, h = 0, same = 0, all = 0;
    uint32_t left = 0, here = 0;
    for (int y = 0; y < 396; ++y)
        for (int x = 481; x < 637; ++x)
            if (BmpPixel(large, x - 1, y, &w, &h, &left) && BmpPixel(large, x, y, &w, &h, &here)) {
                ++all;
                same += left == here;
            }
    ASSERT_EQ(w, 640) << "the window made large";
    EXPECT_LT(same, all * 4 / 10) << "the street behind the options stands in blocks";
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "screens";
    std::error_code ec;
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "large.bmp", kept / "options_small_made_large.bmp",
                  fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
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

// The planning overview's tools button, to the tools page and back: the overview shows the
// button again as before. Back from the tools page only the button's figure came back, without
// its plates, and nothing of it was drawn (it still took the click); it came back only after a
// visit to the information page.
TEST(ScreensRun, BackFromTheToolsPageTheOverviewShowsItsToolsButtonAgain)
{
    const fs::path dir = GameInstallation("tools_button");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt") << kToThePlanSelection << ClickAt(362, 320, 60, "new plan")
                                      << "396 move 300 300\n400 snapshot overview.bmp\n"
                                      << ClickAt(402, 64, 437, "the tools button") << "440 move 300 300\n"
                                      << "450 snapshot tools.bmp\n"
                                      << ClickAt(452, 64, 437, "back to the gang") << "490 move 300 300\n"
                                      << "500 snapshot back.bmp\n";
    const int rc = RunScriptedGame(dir, 502);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const std::vector<uint8_t> overview = ReadBytes(dir / "overview.bmp"),
                               tools = ReadBytes(dir / "tools.bmp"), back = ReadBytes(dir / "back.bmp");
    const int x0 = 20, y0 = 415, x1 = 90, y1 = 460, area = (x1 - x0) * (y1 - y0);
    // The tools page stood between: most of the picture changed.
    EXPECT_GT(DifferingPixels(overview, tools, 0, 0, 640, 380), 640 * 380 / 8) << "no tools page";
    EXPECT_LT(DifferingPixels(overview, back, x0, y0, x1, y1), area / 4) << "the tools button is not drawn";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// On the tools page the pointer rests on "Back to the gang" (bottom left): the button stands on its
// plates, as the tools button it replaces does, and hides the bar's clock behind it. Without
// plates, the button under the pointer was drawn lighter and larger and the clock's orange figures
// showed through it: it hardly showed at all.
TEST(ScreensRun, OnTheToolsPageBackToTheGangIsDrawnUnderThePointer)
{
    const fs::path dir = GameInstallation("tools_back_hover");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt") << kToThePlanSelection << ClickAt(362, 320, 60, "new plan")
                                      << ClickAt(402, 64, 437, "the tools button") << "440 move 300 300\n"
                                      << "452 move 64 437          # back to the gang\n"
                                      << "470 snapshot over.bmp\n";
    const int rc = RunScriptedGame(dir, 472);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const std::vector<uint8_t> over = ReadBytes(dir / "over.bmp");
    const int orange = CountPixels(over, 45, 420, 95, 450, [](uint32_t c) {
        return int(c >> 16 & 0xFF) > 200 && int(c >> 8 & 0xFF) > 120 && int(c & 0xFF) < 90;
    });
    EXPECT_EQ(orange, 0) << "the bar's clock shows through the button";
    const int blue = CountPixels(over, 45, 420, 95, 450, [](uint32_t c) {
        return int(c & 0xFF) > 140 && int(c & 0xFF) > int(c >> 16 & 0xFF) + 80;
    });
    EXPECT_GT(blue, 100) << "the button's disc";
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "screens";
    std::error_code ec;
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "over.bmp", kept / "tools_back_hover.bmp", fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A double click on the small map sends the hero to the place it falls on: on the town plan the
// east pavement across the road, by Haus_B's garden path, about (0.64, -1.06) in the world. The
// double click stayed set after its frame, so the map sent him there afresh in every frame, each
// time to where the plan, centred on him, had moved under the pointer: he crept about the road.
// The pointer verbs tell a name no object goes by from an object out of view: the gang's red car
// stands in the view, under its definition's name. Nor do they point at an object that the small
// map covers: the pointer would be on the map, and a click there the map's (Haus_C's window
// stands in the view behind it). The map's button closes it again: the log names the map's
// opening once, not again when it closes.
TEST(ScreensRun, ADoubleClickOnTheSmallMapWalksTheHeroThere)
{
    const fs::path dir = GameInstallation("map_double_click");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt") << "10 point Fluchtwagen\n"
                                         "14 point \\Strasse\\*hero_car\n"
                                      << kToHausBsGardenPath
                                      << "30 point \\Haus_C\\Stockwerk_1\\aussen\\Window_Left\n"
                                         "200 where Hero\n"
                                      << ClickAt(202, 32, 434, "the bar's map button: the map closes");
    const int rc = RunScriptedGame(dir, 210);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_NE(log.find("Point Fluchtwagen: no object by that name\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    EXPECT_NE(log.find("Point \\Haus_C\\Stockwerk_1\\aussen\\Window_Left: under a screen\n"),
              std::string::npos)
        << log;
    const size_t opened = log.find("Screen opened: map\n");
    EXPECT_NE(opened, std::string::npos) << log;
    EXPECT_EQ(log.find("Screen opened: map\n", opened + 1), std::string::npos) << "the map's closing\n"
                                                                               << log;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &x, &y, &z)) << log;
    EXPECT_NEAR(x, 0.64f, 0.1f) << "the hero stands where the double click fell on the map\n" << log;
    EXPECT_NEAR(z, -1.06f, 0.1f) << "the hero stands where the double click fell on the map\n" << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// How tall the small map's hero arrow stands at its west and east ends in the picture `bmp`:
// the arrow's outline (its yellow under the dark pass, with no blue at all) around the plan's
// middle. The arrow comes to a point at its tip and ends in a flat bar at its tail.
std::pair<int, int> ArrowEndHeights(const std::vector<uint8_t>& bmp)
{
    constexpr int kX0 = 95, kX1 = 146, kY0 = 74, kY1 = 122;
    const auto outline = [&](int x, int y) {
        int w = 0, h = 0;
        uint32_t c = 0;
        return BmpPixel(bmp, x, y, &w, &h, &c) && (c & 0xFF) <= 2 && (c >> 16) >= 100 &&
               ((c >> 8) & 0xFF) >= 70;
    };
    int west = kX1, east = kX0 - 1;
    for (int y = kY0; y < kY1; ++y)
        for (int x = kX0; x < kX1; ++x)
            if (outline(x, y)) {
                west = std::min(west, x);
                east = std::max(east, x);
            }
    const auto height = [&](int x0, int x1) {
        int top = kY1, bottom = kY0 - 1;
        for (int y = kY0; y < kY1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (outline(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom >= top ? bottom - top + 1 : 0;
    };
    return {height(west, west + 1), height(east - 1, east)};
}

// The hero walked east across the road and back west by double clicks on the small map: the
// arrow at the plan's middle points the way he walks, its tip ahead and its flat tail behind.
// The second double click's clicks fall in two frames, as a person's often do: the map takes it
// as it takes the first (before, the game dropped it with its release, and the hero stood).
TEST(ScreensRun, TheSmallMapsArrowPointsTheWayTheHeroWalks)
{
    const fs::path dir = GameInstallation("map_arrow");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt") << ClickAt(21, 32, 434, "the bar's map button")
                                      << "50 move 130 98          # the plan's east pavement\n"
                                         "52 dblclick left 130 98\n"
                                         "74 snapshot east.bmp\n"
                                         "76 where Hero\n"
                                         "84 where Hero\n"
                                         "140 move 114 98         # back west\n"
                                         "141 click left 114 98\n"
                                         "142 click left 114 98 again\n"
                                         "164 snapshot west.bmp\n"
                                         "166 where Hero\n"
                                         "174 where Hero\n";
    const int rc = RunScriptedGame(dir, 176);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    float x[4], y = 0, z = 0;
    size_t at = 0;
    for (float& each : x) {
        at = log.find("Where Hero", at);
        ASSERT_TRUE(HeroPlaceAfter(log, at, &each, &y, &z)) << log;
        ++at;
    }
    ASSERT_GT(x[1], x[0] + 0.05f) << "the hero walks east\n" << log;
    ASSERT_LT(x[3], x[2] - 0.05f) << "the hero walks west\n" << log;
    const auto east = ArrowEndHeights(ReadBytes(dir / "east.bmp"));
    EXPECT_GT(east.first, east.second + 2)
        << "walking east the flat tail is west, the tip east: " << east.first << " " << east.second;
    const auto west = ArrowEndHeights(ReadBytes(dir / "west.bmp"));
    EXPECT_GT(west.second, west.first + 2)
        << "walking west the flat tail is east, the tip west: " << west.first << " " << west.second;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The row of the local map that the path finder logs (with Ctrl held) for the first walk after
// `from` that holds the walk's start 'S', or "" when the log has no such map.
std::string StartRowOfLoggedMap(const std::string& log, size_t from)
{
    const size_t map = log.find("PATHFINDER::FindLocalPath(): attempt to find local path", from);
    if (map == std::string::npos)
        return std::string();
    std::istringstream lines(log.substr(log.find('\n', map) + 1));
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        if (line.find_first_not_of(" OIoTGDSEx") != std::string::npos)
            break;
        if (line.find('S') != std::string::npos)
            return line;
    }
    return std::string();
}

// The hero opens Haus_B's front door (unlocked, unwatched) from the garden path and walks in by
// a click on the floor inside. The door stays open while he stands at it and while he passes:
// its opener's reach is measured on the floor under the door. From the door's middle, half its
// height up, the place he works it from lay beyond reach, and the door shut at its next check,
// half a second after it had opened. The local map of his walk in (logged while Ctrl is held)
// shows the door's passage on his row free, not the closed door's 'D'.
TEST(ScreensRun, AHouseDoorTheHeroOpensStaysOpenWhileHeWalksIn)
{
    const fs::path dir = GameInstallation("house_door_walk_in");
    ASSERT_FALSE(::testing::Test::HasFailure());
    std::ofstream(dir / "script.txt") << kToHausBsGardenPath
                                      << "199 move 400 300         # off the map, over the street\n"
                                         "200 wheel -8             # zoomed out: the front door in the view\n"
                                      << kOpenHausBsDoorAndLookIn
                                      << "303 key CONTROL down\n"
                                         "304 snapshot door.bmp\n"
                                         "304 probe 100 250\n"
                                         "304 move 100 250         # the floor inside, by the table\n"
                                         "306 down left\n"
                                         "308 up left\n"
                                         "312 key CONTROL up\n"
                                         "350 where Hero\n";
    const int rc = RunScriptedGame(dir, 352);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* failure :
         {"not in the view", "no object by that name", "the pointer's pixel picks", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "house_door";
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "door.bmp", kept / "door.bmp", fs::copy_options::overwrite_existing, ec);
    // The click falls on the floor inside, east of the front wall (x 1.15 to 1.19).
    const size_t probe = log.find("Probe 100 250: ground ");
    ASSERT_NE(probe, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + probe + 22, "%f %f %f", &x, &y, &z), 3) << log;
    ASSERT_GT(x, 1.3f) << "the click misses the house\n" << log;
    const std::string row = StartRowOfLoggedMap(log, probe);
    ASSERT_FALSE(row.empty()) << "no local map of the walk in\n" << log;
    EXPECT_EQ(row.find('D'), std::string::npos) << "the door stood shut as he set off: " << row << "\n"
                                                << log;
    ASSERT_TRUE(HeroPlaceAfter(log, probe, &x, &y, &z)) << log;
    EXPECT_GT(x, 1.3f) << "the hero is not in the house\n" << log;
    EXPECT_GT(z, -2.3f) << log;
    EXPECT_LT(z, -0.5f) << log;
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

// Alt+F4 in the street asks "Do you really want to quit?" over the game; its stop disc (No, right)
// goes back to the options, and the game runs on to the end of the script; its go disc (Yes, left)
// fades out and ends the program at once, with the game saved.
TEST(ScreensRun, AltF4AsksWhetherToQuitAndTheAnswerQuitsOrGoesBackToTheOptions)
{
    const struct
    {
        const char* name;
        int x;
        bool quits;
    } answers[] = {{"quit_no", 384, false}, {"quit_yes", 256, true}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.name);
        const fs::path dir = GameInstallation(answer.name);
        ASSERT_FALSE(::testing::Test::HasFailure());
        std::ofstream(dir / "script.txt") << "30 key MENU down\n"
                                             "31 key F4 press\n"
                                             "32 key MENU up\n"
                                             "58 snapshot question.bmp\n"
                                          << ClickAt(60, answer.x, 193, "the answer");
        const int rc = RunScriptedGame(dir, 110);
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        const size_t asked = log.find("Screen opened: message box\n");
        ASSERT_NE(asked, std::string::npos) << log;
        const std::vector<uint8_t> question = ReadBytes(dir / "question.bmp");
        const auto yellow = [](uint32_t c) {
            return (c >> 16) > 160 && ((c >> 8) & 0xFF) > 130 && (c & 0xFF) < 90;
        };
        EXPECT_GT(CountPixels(question, 180, 120, 460, 165, yellow), 200) << "the question's text";
        const size_t end = log.find("Scripted run ended after ");
        ASSERT_NE(end, std::string::npos) << log;
        int frames = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + end, "Scripted run ended after %d", &frames), 1) << log;
        if (answer.quits) {
            EXPECT_LT(frames, 100) << "the program ends with Yes\n" << log;
            EXPECT_NE(log.find("Saving Game...", asked), std::string::npos) << log;
        } else {
            EXPECT_EQ(frames, 110) << log;
            EXPECT_NE(log.find("Screen opened: options\n", asked), std::string::npos)
                << "No reopens the options\n"
                << log;
        }
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    }
}

// The pixels of two pictures' rectangle that differ, as `DifferingPixels` counts them, for a
// rectangle given as {left, top, right, bottom}.
int Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const int (&r)[4])
{
    return DifferingPixels(a, b, r[0], r[1], r[2], r[3]);
}

// The script with the frame of every line from frame `from` on moved `by` frames later.
std::string LaterFrom(const std::string& script, int from, int by)
{
    std::istringstream lines(script);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        const int frame = std::atoi(line.c_str());
        if (frame >= from)
            line = std::to_string(frame + by) + line.substr(line.find(' '));
        out += line + "\n";
    }
    return out;
}

// A click at each point from `frame` on, five frames apart; the frame after the last.
int ClickEach(std::string& script, int frame, const std::vector<std::pair<int, int>>& points)
{
    for (const auto& [x, y] : points) {
        script += ClickAt(frame, x, y, "a button of a screen below");
        frame += 5;
    }
    return frame;
}

// Where the buttons of each screen lie (pixels), as a player finds them.
const std::vector<std::pair<int, int>> kBarButtons = {{32, 434},  {597, 435}, {143, 438}, {168, 438},
                                                      {192, 438}, {217, 438}, {241, 438}, {266, 438}};
const std::vector<std::pair<int, int>> kMapButtons = {{29, 12}, {211, 12}};
const std::vector<std::pair<int, int>> kOverviewButtons = {{512, 437}, {576, 437}, {64, 437}, {128, 437},
                                                           {110, 120}, {545, 110}, {270, 280}};
const std::vector<std::pair<int, int>> kSelectionItems = {{320, 60}, {320, 108}, {320, 157}};
const std::vector<std::pair<int, int>> kOverlayButtons = {{480, 40}, {384, 437}, {256, 264}, {384, 264}};

// The "Where Hero" lines of the log: where each starts and its text.
std::vector<std::pair<size_t, std::string>> HeroLines(const std::string& log)
{
    std::vector<std::pair<size_t, std::string>> lines;
    for (size_t at = log.find("Where Hero at "); at != std::string::npos;
         at = log.find("Where Hero at ", at + 1))
        lines.emplace_back(at, log.substr(at, log.find('\n', at) - at));
    return lines;
}

// The text of a "Where" line after its clock: the position.
std::string PlaceOf(const std::string& where)
{
    return where.substr(where.find(':'));
}

// One run through the screens that cover the whole picture, each over the ones a player knows
// from below it: the plan selection, the planning overview and the plan list the recording
// overlay opens to save. While each is up, every button of the bar, the map, the plan selection,
// the overview and the overlay that it does not cover itself is clicked: nothing below reacts (no
// screen opens, the log shows the hero where he stood and the planning clock where it stood, the
// pictures stay), and the top screen then takes its own click. On the way, zoomed out on the
// street, the street beyond the hero shows instead of the fog's colour.
//
// While a plan is recorded, a held press on the overlay's select icon (over the parked car) is
// the icon's alone: no action bubble opens on the car behind it, the hero stays where he stands,
// the icon wobbles while hovered, and letting go shows the gang's strip. Then the plan is saved from the
// overlay: the title typed in one go (faster than a frame takes) and Return give the plan that title;
// Esc in between is no Backspace. The title shows inside its field.
TEST(ScreensRun, OnlyTheTopScreenTakesClicksAndThePlanTakesATypedTitle)
{
    const fs::path dir = GameInstallation("top_screen_clicks");
    ASSERT_FALSE(::testing::Test::HasFailure());
    const std::string recording = kPlanAtThePhone;
    std::string script = recording.substr(0, recording.find("690 click")) + "695 where Hero\n" +
                         "696 snapshot before.bmp\n"
                         "698 move 480 43          # the select icon, over the car\n"
                         "700 down left\n"
                         "710 snapshot wobble.bmp\n"
                         "720 snapshot held.bmp\n"
                         "724 up left\n"
                         "730 where Hero\n"
                         "745 snapshot strip.bmp\n" +
                         ClickAt(750, 480, 43, "the select icon: the strip goes") +
                         ClickAt(770, 384, 437, "proceed: save?") + ClickAt(800, 256, 264, "yes") +
                         ClickAt(838, 65, 70, "the empty slot") +
                         "880 char Bank job\n"
                         "884 key ESCAPE press     # no action on this screen: it takes no letter away\n"
                         "890 snapshot title.bmp\n"
                         "891 key RETURN press\n";
    // Room for the clicks under the overview (from frame 440) and under the plan list (from 906).
    constexpr int kOverviewRoom = 68, kPlanListRoom = 90;
    script = LaterFrom(LaterFrom(script, 838, kPlanListRoom), 462, kOverviewRoom);
    script += "24 snapshot walkfog.bmp\n100 snapshot street.bmp\n";
    // Under the plan selection, on the street.
    script += "286 move 600 240\n288 where Hero\n290 snapshot selection_before.bmp\n";
    int frame = 292;
    for (const auto* group : {&kBarButtons, &kMapButtons, &kOverviewButtons, &kOverlayButtons})
        frame = ClickEach(script, frame, *group);
    EXPECT_LE(frame, 402);
    script += "402 move 600 240\n408 snapshot selection_after.bmp\n410 where Hero\n";
    // Under the overview: the bar's buttons that its own do not cover, with its tools, info and
    // the accomplices' boxes left alone.
    script += "440 move 150 370\n442 where Hero\n444 snapshot overview_before.bmp\n";
    frame = ClickEach(script, 446,
                      {{25, 434}, {615, 440}, {168, 438}, {192, 438}, {217, 438}, {241, 438}, {266, 438}});
    for (const auto* group : {&kMapButtons, &kSelectionItems})
        frame = ClickEach(script, frame, *group);
    frame = ClickEach(script, frame, {{480, 38}, {384, 437}});
    EXPECT_LE(frame, 517);
    script += "517 move 150 370\n522 snapshot overview_after.bmp\n524 where Hero\n";
    // Under the plan list, over the overlay: the bar's backpack aside from the list's cancel.
    const int list = 906;
    script += std::to_string(list) + " move 440 420\n" + std::to_string(list + 2) + " where Hero\n" +
              std::to_string(list + 4) + " snapshot list_before.bmp\n";
    frame = ClickEach(script, list + 6, kOverlayButtons);
    frame = ClickEach(
        script, frame,
        {{32, 434}, {615, 450}, {143, 438}, {168, 438}, {192, 438}, {217, 438}, {241, 438}, {266, 438}});
    frame = ClickEach(script, frame, kMapButtons);
    EXPECT_LE(frame, list + 77);
    script += std::to_string(list + 77) + " move 440 420\n" + std::to_string(list + 82) +
              " snapshot list_after.bmp\n" + std::to_string(list + 84) + " where Hero\n";
    std::ofstream(dir / "script.txt") << script;
    // The player's own fog, nearer and of another colour than the defaults.
    fs::create_directories(dir / "config" / "varek");
    std::ofstream(dir / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"FogStart\"=\"0.5\"\n\"FogEnd\"=\"3.0\"\n\"WalkFogColorRed\"=dword:000000c8\n"
           "\"WalkFogColorGreen\"=dword:00000028\n\"WalkFogColorBlue\"=dword:000000a0\n";
    const int rc = RunScriptedGame(dir, 932 + kOverviewRoom + kPlanListRoom);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;

    // Zoomed out, the pavement and the road ahead of the hero are drawn up to the town's end: the
    // fog's dark blue (the clear colour beyond the far plane) shows only above it.
    const std::vector<uint8_t> street = ReadBytes(dir / "street.bmp");
    const auto fogBlue = [](uint32_t c) {
        return std::abs(int(c >> 16) - 16) < 12 && std::abs(int((c >> 8) & 0xFF) - 24) < 12 &&
               std::abs(int(c & 0xFF) - 96) < 20;
    };
    EXPECT_LT(CountPixels(street, 0, 60, 640, 380, fogBlue), 640 * 320 / 100) << "the fog closes the view";
    // The stage hand's fog has turned dark blue a second after the start.
    EXPECT_GT(CountPixels(street, 0, 0, 640, 30, fogBlue), 640 * 30 / 2) << "the fog's colour";
    // Far ground fades into the fog: where the far plane (the fog's end) cuts the road and the
    // pavement, the first rows under the bare clear colour are already nearly of the fog's colour,
    // with no edge between.
    for (int x : {380, 450, 600}) {
        int y = 0, w = 0, h = 0;
        uint32_t c = 0;
        while (y < 200 && BmpPixel(street, x, y, &w, &h, &c) && c == 0x101860u)
            ++y;
        ASSERT_TRUE(BmpPixel(street, x, y, &w, &h, &c));
        EXPECT_GT(y, 0) << x << ": the clear colour above the far plane";
        const int off =
            std::abs(int(c >> 16) - 16) + std::abs(int((c >> 8) & 0xFF) - 24) + std::abs(int(c & 0xFF) - 96);
        EXPECT_LT(off, 70) << x << ", " << y << ": an edge between the ground and the fog, " << std::hex << c;
    }
    // Before the stage hand's fog begins, the player's own from the settings (0.5 to 3.0, magenta)
    // lies over the street. The pavement is grey, so how far its red and its blue stand above its
    // green tells how much of the fog's colour (200, 40, 160) is mixed in: some by the hero, about a
    // unit from the eye (the default fog begins at 2.5), and more on the road far ahead.
    const std::vector<uint8_t> walk = ReadBytes(dir / "walkfog.bmp");
    const auto fogShare = [](const SRegion& m) {
        return std::pair<double, double>((m.r - m.g) / 160.0, (m.b - m.g) / 120.0);
    };
    const auto [nearRed, nearBlue] = fogShare(Mean(walk, 255, 250, 290, 300));
    const auto [farRed, farBlue] = fogShare(Mean(walk, 560, 0, 640, 40));
    EXPECT_GT(nearRed, 0.1) << "the pavement by the hero is in the player's fog";
    EXPECT_GT(nearBlue, 0.1) << "the pavement by the hero is in the player's fog";
    EXPECT_GT(farBlue, nearBlue + 0.3) << "the road far ahead lies deeper in the fog";
    EXPECT_GT(farRed, nearRed + 0.15) << "the road far ahead lies deeper in the fog";

    // Under each full-picture screen nothing took a click: no screen opened, the hero stayed, and
    // under the overview the planning clock stood still. The log's "Where Hero" lines come before
    // and after each screen's clicks, the held press on the overlay between the second and third.
    const std::vector<std::pair<size_t, std::string>> where = HeroLines(log);
    ASSERT_EQ(where.size(), 8u) << log;
    int w = 0, h = 0;
    uint32_t rgb = 0;
    const std::pair<const char*, size_t> screens[] = {{"selection", 0}, {"overview", 2}, {"list", 6}};
    for (const auto& [screen, i] : screens) {
        const std::string between = log.substr(where[i].first, where[i + 1].first - where[i].first);
        EXPECT_EQ(between.find("Screen opened: "), std::string::npos) << screen << "\n" << between;
        EXPECT_EQ(PlaceOf(where[i].second), PlaceOf(where[i + 1].second))
            << screen << ": the hero was sent walking";
        if (std::string(screen) == "overview") {
            EXPECT_EQ(where[i].second, where[i + 1].second) << "the bar's play ran the planning clock";
        }
        const std::vector<uint8_t> before = ReadBytes(dir / (std::string(screen) + "_before.bmp")),
                                   after = ReadBytes(dir / (std::string(screen) + "_after.bmp"));
        ASSERT_TRUE(BmpPixel(before, 0, 0, &w, &h, &rgb)) << screen;
        EXPECT_LT(DifferingPixels(before, after, 0, 0, w, h), w * h / 50)
            << screen << ": a screen below reacted";
        // The map's corner and the bar's buttons show no tooltip or opened screen.
        EXPECT_LT(DifferingPixels(before, after, 0, 0, 280, 190), 300) << screen << ": the map's corner";
        EXPECT_LT(DifferingPixels(before, after, 0, 395, w, h), 300) << screen << ": the bar";
    }
    // The top screens took their own clicks: the overview after the selection's "New plan", the
    // title entry after the plan list's slot.
    EXPECT_NE(log.find("Screen opened: planning", where[1].first), std::string::npos);
    EXPECT_NE(log.find("Screen opened: description entry", where[7].first), std::string::npos)
        << log.substr(where[7].first);

    // The overlay's held press.
    const std::vector<uint8_t> before = ReadBytes(dir / "before.bmp"), held = ReadBytes(dir / "held.bmp"),
                               strip = ReadBytes(dir / "strip.bmp");
    // The bubble's dark discs would stand over the car's roof, right of the hero; the car itself
    // is red, or pink where the pointer lights it up.
    const auto dark = [](uint32_t c) { return (c >> 16) < 90 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) < 110; };
    EXPECT_LT(CountPixels(held, 465, 150, 595, 205, dark),
              CountPixels(before, 465, 150, 595, 205, dark) + 100)
        << "the car's action bubble opened";
    const int hero[4] = {260, 120, 380, 340};
    EXPECT_EQ(PlaceOf(where[4].second), PlaceOf(where[5].second)) << "the hero was sent walking";
    // The icon's plate is laid over it a second time, added: it lights the icon up and gives it
    // no rim of the 3-D buttons' orange.
    const auto orange = [](uint32_t c) {
        return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 130 && ((c >> 8) & 0xFF) < 210 && (c & 0xFF) < 110;
    };
    EXPECT_LT(CountPixels(before, 445, 10, 515, 76, orange), 10) << "the select icon's rim";
    // The icon under the pointer breathes on its sheet: 400 ms apart it shows another part of it.
    const int icon[4] = {455, 25, 505, 52};
    EXPECT_GT(Changed(ReadBytes(dir / "wobble.bmp"), held, icon), 20) << "the hovered icon's wobble";
    EXPECT_GT(Changed(held, strip, hero), 2000) << "the select button shows the gang's strip";
    // The typed title stands in its field (x 80 to 560, y 194 to 214), clear of the OK button below
    // (the cursor, right of it, is higher than the field).
    const std::vector<uint8_t> title = ReadBytes(dir / "title.bmp");
    const auto white = [](uint32_t c) {
        return (c >> 16) > 180 && ((c >> 8) & 0xFF) > 180 && (c & 0xFF) > 180;
    };
    EXPECT_GT(CountPixels(title, 85, 195, 250, 214, white), 150) << "the title in its field";
    EXPECT_LT(CountPixels(title, 85, 216, 250, 228, white), 10) << "the title hangs below its field";
    const std::string plan = ReadText(dir / "Savegame" / "CurrentPlans" / "plan000.pln");
    EXPECT_FALSE(plan.empty()) << "no plan saved";
    EXPECT_NE(plan.find("Bank job"), std::string::npos) << "the typed title, Esc taking nothing away";

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "top-screen";
    std::error_code ec;
    fs::create_directories(kept, ec);
    for (const char* shot :
         {"walkfog.bmp", "street.bmp", "selection_before.bmp", "selection_after.bmp", "overview_before.bmp",
          "overview_after.bmp", "list_before.bmp", "list_after.bmp", "title.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
