// The launcher started headless in the sample installation after `setup`: its
// window shows the picture above the eight buttons, and a click on Play starts the
// installation's game in its folder and closes the launcher without waiting for it.
#include "tests/sample/SampleTestUtil.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

using namespace sampletest;

// The sample installation with the built launcher, setup and game, set up by `setup`. The
// returned words go before a program's command in the folder: the settings of the run, which the
// game started from the launcher inherits.
std::string Install(const fs::path& dir)
{
    std::string output;
    EXPECT_TRUE(MakeSample(dir, &output)) << output;
    std::error_code ec;
    for (const auto& [from, to] : {std::pair<const char*, const char*>{LAUNCHER_PROGRAM, "launcher"},
                                   {SETUP_PROGRAM, "setup"},
                                   {VAREK_PROGRAM, "Varek"}}) {
        EXPECT_TRUE(JoinInstallation(dir, from, to, ec)) << to << ": " << ec.message();
    }
    const std::string vars = "env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                             " XDG_RUNTIME_DIR=" + Quote(dir) +
                             " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 ";
    EXPECT_EQ(RunCommand("cd " + Quote(dir) + " && " + vars + "./setup > setup.txt 2>&1"), 0)
        << ReadText(dir / "setup.txt");
    return vars;
}

// The game ran to its end: it wrote the autosave as it left.
// The game's exit writes its autosave, then its settings, last of all.
bool WaitForTheGamesEnd(const fs::path& dir)
{
    const fs::path save = dir / "Savegame" / "game000.gam", settings = dir / "config" / "varek" / "user.reg";
    for (int i = 0; i < 3000 && !(fs::exists(save) && fs::exists(settings)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return fs::exists(save);
}

TEST(LauncherRun, ShowsThePictureAndButtonsAndPlayStartsTheGame)
{
    const fs::path dir = TempFolder("launcher_run");
    const std::string env = "cd " + Quote(dir) + " && " + Install(dir);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // The picture first, in a run of its own: the game a Play starts reads the same switches
    // and script as the launcher, and would take its snapshots too. The launcher takes no
    // arguments: one given by mistake is named and the launcher opens all the same.
    std::ofstream(dir / "look.txt") << "2 snapshot picture.bmp\n2 windows\n3 quit\n";
    ASSERT_EQ(RunCommand(env +
                         "VAREK_SNAPSHOTS=1 VAREK_HEARTBEAT=beat.txt VAREK_INPUT_SCRIPT=look.txt ./launcher "
                         "-window > look.out 2>&1"),
              0)
        << ReadText(dir / "look.out");
    EXPECT_NE(
        ReadText(dir / "look.out")
            .find("launcher: '-window' not understood (the launcher takes no arguments); it is ignored"),
        std::string::npos)
        << ReadText(dir / "look.out");
    // Every button shows its caption whole, the two of the components' row too.
    EXPECT_EQ(ReadText(dir / "look.out").find(" cuts "), std::string::npos) << ReadText(dir / "look.out");
    // The heartbeat a watcher reads: the last frame finished before the quit.
    EXPECT_EQ(ReadText(dir / "beat.txt"), "         2\n");

    // Play: dialog units (7, 128), 259 x 14 wide; its middle in pixels. The game runs 60 fixed
    // steps and leaves.
    std::ofstream(dir / "script.txt") << "4 click left 204 219\n";
    const int rc =
        RunCommand(env + "VAREK_FIXED_STEP=1 VAREK_EXIT_AFTER_FRAMES=60 VAREK_INPUT_SCRIPT=script.txt"
                         " ./launcher > output.txt 2>&1");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt");
    EXPECT_FALSE(fs::exists(dir / "Savegame" / "game000.gam")) << "the launcher did not wait for the game";
    // The game started in the installation folder: its autosave and settings land there.
    ASSERT_TRUE(WaitForTheGamesEnd(dir)) << ReadText(dir / "output.txt");
    EXPECT_TRUE(fs::exists(dir / "config" / "varek" / "user.reg"));

    // The picture (388 x 193 at dialog units 7, 7) above the buttons; kept for a look.
    for (const char* name : {"snapshot00001.bmp", "picture.bmp"}) {
        const std::vector<uint8_t> shot = ReadBytes(dir / name);
        int w = 0, h = 0;
        uint32_t rgb = 0;
        ASSERT_TRUE(BmpPixel(shot, 0, 0, &w, &h, &rgb)) << name;
        EXPECT_EQ(w, 409);
        EXPECT_EQ(h, 396);
        const SRegion picture = Mean(shot, 20, 20, 390, 200);
        EXPECT_GT(picture.distinct, 4) << name; // the street scene, not a plain face
        // Each button row differs from the dialog's face beside it (the caption text at least).
        const SRegion face = Mean(shot, 400, 300, 408, 390);
        for (int row = 0; row < 7; ++row) {
            const int y = (128 + 16 * row) * 13 / 8;
            const SRegion button = Mean(shot, 12, y + 2, 190, y + 20);
            EXPECT_GT(button.distinct, 1) << name << " row " << row;
            EXPECT_NE(int(button.r + button.g + button.b), int(face.r + face.g + face.b))
                << name << " row " << row;
        }
    }
    std::error_code ec;
    fs::create_directories(fs::path(VAREK_ARTEFACT_DIR) / "screens", ec);
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "screens" / "launcher.bmp";
    fs::copy_file(dir / "snapshot00001.bmp", kept, fs::copy_options::overwrite_existing, ec);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// One launcher at a time, as programs: a second one ends at once with 0 and opens no
// window; the first killed leaves the way free; Play does not wait for the game, and
// the game it started holds no lock.
TEST(LauncherRun, ASecondLauncherEndsAtOnceAndTheGameItStartsHoldsNoLock)
{
    const fs::path dir = TempFolder("launcher_once");
    const std::string vars = Install(dir);
    const std::string env = "cd " + Quote(dir) + " && " + vars;
    ASSERT_FALSE(::testing::Test::HasFailure());
    // A minute: a loaded machine or an instrumented build may take seconds to the first frame.
    auto waitFor = [](const fs::path& file) {
        for (int i = 0; i < 3000 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(file);
    };

    // The first runs until it is killed.
    std::ofstream(dir / "first.txt") << "1 snapshot first.bmp\n1000000 quit\n";
    // env runs the launcher in its own process: $! is the launcher.
    ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && (" + vars +
                         "VAREK_SNAPSHOTS=1 VAREK_INPUT_SCRIPT=first.txt ./launcher > first.out 2>&1 & "
                         "echo $! > first.pid)"),
              0);
    ASSERT_TRUE(waitFor(dir / "first.bmp")) << ReadText(dir / "first.out");
    std::ofstream(dir / "second.txt") << "1 snapshot second.bmp\n2 quit\n";
    EXPECT_EQ(
        RunCommand(env + "VAREK_SNAPSHOTS=1 VAREK_INPUT_SCRIPT=second.txt ./launcher > second.out 2>&1"), 0);
    EXPECT_FALSE(fs::exists(dir / "second.bmp")) << "no window while the first runs";
    const pid_t first = pid_t(std::stol(ReadText(dir / "first.pid")));
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    for (int i = 0; i < 250 && ::kill(first, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // After it, a new one opens with the keys on Play: Return starts the game, which runs its 150
    // fixed steps after the launcher has ended. (The game reads the launcher's script too: its
    // Return reaches the street.)
    std::ofstream(dir / "third.txt") << "3 key RETURN press\n";
    EXPECT_EQ(RunCommand(env + "VAREK_FIXED_STEP=1 VAREK_EXIT_AFTER_FRAMES=150 VAREK_INPUT_SCRIPT=third.txt"
                               " ./launcher > third.out 2>&1"),
              0);
    const fs::path save = dir / "Savegame" / "game000.gam";
    EXPECT_FALSE(fs::exists(save)) << "the launcher did not wait for the game";
    // The game runs and holds no lock: a launcher opens beside it, while the game has not yet
    // written the autosave it leaves with.
    std::ofstream(dir / "fourth.txt") << "1 snapshot fourth.bmp\n2 quit\n";
    EXPECT_EQ(
        RunCommand(env + "VAREK_SNAPSHOTS=1 VAREK_INPUT_SCRIPT=fourth.txt ./launcher > fourth.out 2>&1"), 0);
    EXPECT_TRUE(fs::exists(dir / "fourth.bmp")) << ReadText(dir / "fourth.out");
    EXPECT_FALSE(fs::exists(save)) << "the game ended before the fourth launcher";
    EXPECT_TRUE(WaitForTheGamesEnd(dir)) << ReadText(dir / "third.out");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The launcher's settings file made no file: a FIFO, whose read would wait for a writer for ever,
// and a link to a device without end. The launcher names it and the reason once, opens its window
// with the defaults and leaves what is there as it was. Made a folder, Install's setup fails: before,
// the launcher closed as setup started and said nothing.
TEST(LauncherRun, ASettingsFileThatIsNoFileIsNamedAndTheLauncherOpens)
{
    const fs::path dir = TempFolder("launcher_no_file");
    const std::string env = "cd " + Quote(dir) + " && " + Install(dir);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const fs::path settings = dir / "config" / "varek" / "system.reg";
    const std::string named =
        settings.string() + ": cannot be read: Not a regular file; the settings' defaults are used";
    const struct
    {
        const char* what;
        std::function<void()> make;
        fs::file_type stays;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", settings); },
         fs::file_type::symlink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(settings);
        c.make();
        fs::remove(dir / "look.bmp");
        std::ofstream(dir / "look.txt") << "1 snapshot look.bmp\n2 quit\n";
        ASSERT_EQ(RunCommand(env +
                             "VAREK_SNAPSHOTS=1 VAREK_INPUT_SCRIPT=look.txt timeout -k 10 300 ./launcher > "
                             "look.out 2>&1"),
                  0)
            << ReadText(dir / "look.out");
        const std::string output = ReadText(dir / "look.out");
        const size_t told = output.find(named);
        EXPECT_NE(told, std::string::npos) << output;
        EXPECT_EQ(output.find(named, told + 1), std::string::npos) << "told once\n" << output;
        EXPECT_TRUE(fs::exists(dir / "look.bmp")) << "the window opened\n" << output;
        EXPECT_EQ(fs::symlink_status(settings).type(), c.stays);
    }

    // The settings file a folder: the launcher offers Install, whose setup starts and then fails
    // (it cannot write the file). The launcher waits for setup's end, says so and stays open.
    // Setup takes its time, as a person's answers would: it goes on once the launcher has been
    // looked at while it runs. Install is greyed meanwhile, as Play and Reset are (nothing is
    // installed yet); before, it stood live and a second press did nothing.
    fs::remove(settings);
    fs::create_directory(settings);
    fs::rename(dir / "setup", dir / "setup.real");
    std::ofstream(dir / "setup")
        << "#!/bin/sh\nn=0\nwhile [ ! -s during.bmp ] && [ $n -lt 600 ]; do sleep 0.1; "
           "n=$((n+1)); done\nexec \"$(dirname \"$0\")/setup.real\"\n";
    fs::permissions(dir / "setup", fs::perms::owner_all);
    std::ofstream(dir / "look.txt") << "2 click left 204 245\n6 click left 204 245\n8 snapshot during.bmp\n"
                                       "300 snapshot after.bmp\n";
    ASSERT_EQ(RunCommand(env + "VAREK_INPUT_SCRIPT=look.txt timeout -k 10 300 ./launcher > look.out 2>&1"), 0)
        << ReadText(dir / "look.out");
    const std::string output = ReadText(dir / "look.out");
    EXPECT_NE(output.find("setup: " + settings.string() + ": cannot be written"), std::string::npos)
        << output;
    EXPECT_NE(output.find("Install failed: setup ended with exit code 1"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(dir / "after.bmp")) << "the launcher stayed open\n" << output;
    // A button's face left of its caption: Play (dialog units 7, 128) greyed, Install (7, 144)
    // under the pointer. Install greyed while setup ran, live again after it failed.
    auto face = [](const fs::path& shot, int rowDlu) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(ReadBytes(shot), 15, rowDlu * 13 / 8 + 4, &w, &h, &rgb)) << shot;
        return rgb;
    };
    EXPECT_EQ(face(dir / "during.bmp", 144), face(dir / "during.bmp", 128))
        << "Install greyed while setup runs";
    EXPECT_NE(face(dir / "after.bmp", 144), face(dir / "after.bmp", 128)) << "Install live again";
    EXPECT_EQ(Occurrences(output, "Install failed"), 1u) << output;
    // A setup that ends well closes the launcher, as before.
    fs::remove(settings);
    fs::remove(dir / "after.bmp");
    fs::remove(dir / "during.bmp");
    ASSERT_EQ(RunCommand(env + "VAREK_INPUT_SCRIPT=look.txt timeout -k 10 300 ./launcher > look.out 2>&1"), 0)
        << ReadText(dir / "look.out");
    EXPECT_NE(ReadText(settings).find("InstallPath"), std::string::npos) << ReadText(dir / "look.out");
    EXPECT_FALSE(fs::exists(dir / "after.bmp")) << "the launcher closed\n" << ReadText(dir / "look.out");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The installation moved after `setup`: Play and Uninstall cannot start what the settings name.
// Each says what failed and the launcher stays open for the next button. Reset then puts the
// window's place, stored off this screen, back to the default with its size (it left the place),
// the game's and the editor's (it left the editor's).
TEST(LauncherRun, AMovedInstallationIsSaidAndTheLauncherStaysOpen)
{
    const fs::path dir = TempFolder("launcher_moved"), moved = dir.string() + "_moved";
    const std::string vars = Install(dir);
    ASSERT_FALSE(::testing::Test::HasFailure());
    fs::remove_all(moved);
    fs::rename(dir, moved);
    // The person's settings (which still name the old folder) stay theirs: they move along here.
    std::string movedVars = vars;
    for (size_t at; (at = movedVars.find(dir.string() + "/")) != std::string::npos;)
        movedVars.replace(at, dir.string().size(), moved.string());
    const fs::path user = moved / "config" / "varek" / "user.reg";
    fs::create_directories(user.parent_path());
    std::ofstream(user)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"MainWnd-X\"=dword:000007d0\n\"MainWnd-Y\"=dword:00000c00\n"
           "\"MainWnd-W\"=dword:00001000\n\"MainWnd-H\"=dword:00000c00\n"
           "\"EditorWnd-X\"=dword:000007d0\n\"EditorWnd-Y\"=dword:00000c00\n"
           "\"EditorWnd-W\"=dword:00001000\n\"EditorWnd-H\"=dword:00000c00\n";
    // Play, then Uninstall (dialog units 7, 144), then a look at the launcher still there, then
    // Reset (dialog units 7, 160) and Exit (dialog units 7, 224).
    std::ofstream(moved / "script.txt")
        << "2 click left 204 219\n4 click left 204 245\n6 snapshot after.bmp\n"
           "7 click left 204 271\n9 click left 204 375\n";
    EXPECT_EQ(RunCommand("cd " + Quote(moved) + " && " + movedVars +
                         "VAREK_SNAPSHOTS=1 VAREK_INPUT_SCRIPT=script.txt timeout -k 10 120 ./launcher > "
                         "output.txt 2>&1"),
              0);
    const std::string output = ReadText(moved / "output.txt");
    EXPECT_NE(output.find("Play failed: the folder '" + dir.string() +
                          "' cannot be entered: No such file or directory"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Uninstall failed: '" + dir.string() +
                          "/uninstall' cannot be started: No such file or directory"),
              std::string::npos)
        << output;
    EXPECT_TRUE(fs::exists(moved / "after.bmp")) << "the launcher stayed open\n" << output;
    EXPECT_EQ(Occurrences(output, "Uninstall failed"), 1u) << "said once\n" << output;
    const std::string reset = ReadText(user);
    for (const char* line : {"\"MainWnd-X\"=dword:000000b4", "\"MainWnd-Y\"=dword:00000064",
                             "\"MainWnd-W\"=dword:00000280", "\"MainWnd-H\"=dword:000001e0",
                             // The editor's window, kept under its own names, at the editor's size.
                             "\"EditorWnd-X\"=dword:000000b4", "\"EditorWnd-Y\"=dword:00000064",
                             "\"EditorWnd-W\"=dword:00000400", "\"EditorWnd-H\"=dword:00000300"})
        EXPECT_NE(reset.find(line), std::string::npos) << line << "\n" << reset;

    // Reset, and the launcher's window closed rather than left by Exit: the reset reaches the file
    // as well.
    std::ofstream(user)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"MainWnd-X\"=dword:000007d0\n\"MainWnd-Y\"=dword:00000c00\n";
    std::ofstream(moved / "script.txt") << "2 click left 204 271\n3 quit\n";
    EXPECT_EQ(RunCommand("cd " + Quote(moved) + " && " + movedVars +
                         "VAREK_INPUT_SCRIPT=script.txt timeout -k 10 120 ./launcher > output.txt 2>&1"),
              0)
        << ReadText(moved / "output.txt");
    const std::string closed = ReadText(user);
    for (const char* line : {"\"MainWnd-X\"=dword:000000b4", "\"MainWnd-Y\"=dword:00000064"})
        EXPECT_NE(closed.find(line), std::string::npos) << line << "\n" << closed;
    if (!::testing::Test::HasFailure())
        fs::remove_all(moved);
}

} // namespace
