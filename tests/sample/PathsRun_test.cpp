// The programs where a new user puts them: an installation whose folder path holds blanks,
// umlauts, a backslash in a name and more than 600 bytes, started from another folder; and the
// names a designer types into the editor's file dialogs.
#include "tests/sample/SampleTestUtil.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace sampletest;

// The sample installation moved deep into such a folder, the game joined to it.
class PathsRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        top = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        install = top / "Mein Spiel \xC3\xBC" / "Spiele\\Varek" / std::string(250, 'a') /
                  std::string(250, 'b') / "inst";
        fs::create_directories(install);
        std::string output;
        ASSERT_TRUE(MakeSample(install, &output)) << output;
        std::error_code ec;
        ASSERT_TRUE(JoinInstallation(install, VAREK_PROGRAM, "Varek", ec)) << ec.message();
        fs::create_directories(top / "elsewhere");
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(top);
    }
    fs::path top, install;
};

// Started from another folder by its path, the game finds its texts, pictures and world in its
// own folder, whose path no fixed buffer cuts and whose backslash is no separator, plays its first
// screen, takes its world dropped on it by that long name, and writes its log and saves there.
// The editor, started so on the installation's world, loads it and saves it back in its place.
TEST_F(PathsRun, TheGameFindsItsInstallationFromItsOwnPathInALongOddFolder)
{
    ASSERT_GT(install.string().size(), 600u);
    // Its world dropped on it by its whole name, as from a file manager.
    std::ofstream(top / "script.txt") << "13 snapshot started.bmp\n"
                                         "14 answer ok    # the world in view goes\n"
                                         "14 drop Varek.wld\n"
                                         "18 snapshot dropped.bmp\n";
    const int rc =
        RunCommand("cd " + Quote(top / "elsewhere") + " && env XDG_CONFIG_HOME=" + Quote(top / "config") +
                   " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=20"
                   " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=" +
                   Quote(top / "script.txt") + " " + Quote(install / "Varek") + " -window -logging > " +
                   Quote(top / "output.txt") + " 2>&1");
    const std::string output = ReadText(top / "output.txt");
    ASSERT_EQ(rc, 0) << output;
    EXPECT_TRUE(fs::is_empty(top / "elsewhere")) << "the game wrote where it was started";
    EXPECT_FALSE(fs::exists(top / "Mein Spiel \xC3\xBC" / "Spiele")) << "a backslash was taken for a folder";
    const std::string log = ReadText(install / "log.txt");
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log << output;
    EXPECT_EQ(output.find("text not found"), std::string::npos) << output;
    EXPECT_EQ(log.find("text not found"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory(install / "Savegame")) << log;
    // The street after the intro, not a blank picture; the dropped world loaded again and drawn.
    EXPECT_GT(Mean(ReadBytes(install / "started.bmp"), 0, 0, 640, 400).distinct, 20) << "the first screen";
    const size_t dropped = log.find("Dropped file '" + (install / "Varek.wld").string() + "'");
    ASSERT_NE(dropped, std::string::npos) << log;
    EXPECT_NE(log.find("World loaded successfuly", dropped), std::string::npos) << log;
    EXPECT_GT(Mean(ReadBytes(install / "dropped.bmp"), 0, 0, 640, 400).distinct, 20) << "the dropped world";

    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(install, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    const auto written = fs::last_write_time(install / "Varek.wld");
    std::ofstream(top / "edit.txt") << "3 command 32825   # Save World\n"
                                       "6 command 32771   # Exit\n";
    const int edited =
        RunCommand("cd " + Quote(top / "elsewhere") + " && env XDG_CONFIG_HOME=" + Quote(top / "config") +
                   " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=8"
                   " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=" +
                   Quote(top / "edit.txt") + " " + Quote(install / "VarekEdit") + " -window -logging " +
                   Quote(install / "Varek.wld") + " > " + Quote(top / "edit.out") + " 2>&1");
    const std::string editOutput = ReadText(top / "edit.out"), editLog = ReadText(install / "log.txt");
    ASSERT_EQ(edited, 0) << editOutput;
    EXPECT_NE(editLog.find("World loaded successfuly"), std::string::npos) << editLog << editOutput;
    EXPECT_EQ(editOutput.find("could not"), std::string::npos) << editOutput;
    EXPECT_NE(fs::last_write_time(install / "Varek.wld"), written) << "the world was not saved\n" << editLog;
    EXPECT_TRUE(fs::is_empty(top / "elsewhere")) << "the editor wrote where it was started";
    EXPECT_FALSE(fs::exists(top / "Mein Spiel \xC3\xBC" / "Spiele")) << "a backslash was taken for a folder";
}

// The per-user settings, shared by every installation of the person, remember the world, model
// and texture folders of another installation, which holds files of the same names as this one.
// Each file dialog starts in this installation's folder and shows it: a bare name typed into Load
// World, Import Model and Import Texture reads this installation's file, and Save World As writes
// here. A name typed with another extension keeps it and gets the world's after it; a world that
// is there already is replaced only when the designer says so; letters of any script typed into
// the name stay in it, in the file, the window's title and the box that says a save failed; a long
// path typed in one go is taken whole. The other installation's files stay as they were, and no
// file joins them.
TEST(PathsEditorRun, TheFileDialogsStartInThisInstallationNotInTheFoldersAnotherRemembered)
{
    const fs::path top = TempFolder("paths_editor_save_as");
    const fs::path dir = top / "A", other = top / "B";
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::create_directories(other);
    const char* const names[] = {"Varek.wld", "Stadt.wld", "Kiste.obj", "Stein.bmp"};
    for (const char* name : names)
        std::ofstream(other / name) << "the other installation's " << name;
    std::ofstream(dir / "Kiste.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    fs::copy_file(dir / "Tutorial" / "Step1.bmp", dir / "Stein.bmp");
    std::ofstream(dir / "config" / "varek" / "user.reg", std::ios::app)
        << "\"WorldPath\"=\"" << other.string() << "\"\n\"ModelPath\"=\"" << other.string()
        << "\"\n\"TexturePath\"=\"" << other.string() << "\"\n";
    // Typed in one go, as a paste gives it: more than 511 bytes.
    const fs::path deep = top / "C" / (std::string(255, 'c') + "/" + std::string(255, 'd'));
    fs::create_directories(deep);
    std::ofstream(dir / "script.txt")
        << "3 answer ok                      # destroy the current data\n" +
               TypedFileName(3, 1536, "command 32792   # Load World...", "Varek.wld") +
               TypedFileName(9, 1536, "command 32777   # Import Model...", "Kiste.obj") +
               TypedFileName(15, 1536, "command 32797   # Import Texture...", "Stein.bmp") +
               TypedFileName(21, 1537, "command 32793   # Save World As...", "Stadt.v2") +
               TypedFileName(28, 1537, "command 32793   # Save World As...", "Varek") +
               "32 snapshot asked.bmp\n"
               "33 clickcontrol 1537 2            # Cancel\n" +
               TypedFileName(36, 1537, "command 32793   # Save World As...", "Sz\xC5\x91l\xC5\x91") +
               "40 windows\n" +
               TypedFileName(41, 1537, "command 32793   # Save World As...",
                             "H\xC3\xA4user/Stra\xC3\x9F"
                             "e") +
               TypedFileName(46, 1537, "command 32793   # Save World As...", (deep / "Lang").string()) +
               "51 command 32771                  # Exit\n";
    const int rc = RunEditor(dir, 53);
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    for (const char* failed :
         {"The world could not be loaded", "Importing the model failed", "Importing the texture failed"})
        EXPECT_EQ(output.find(failed), std::string::npos) << output;
    // Started on its world and loaded again by the typed name.
    EXPECT_EQ(Occurrences(log, "World loaded successfuly"), 2u) << log;
    EXPECT_TRUE(fs::exists(dir / "Stadt.v2.wld")) << log;
    EXPECT_TRUE(fs::exists(dir / "Sz\xC5\x91l\xC5\x91.wld")) << log;
    EXPECT_FALSE(fs::exists(dir / "Sz?l?.wld")) << log;
    EXPECT_NE(output.find((dir / "Varek.wld").string() + " already exists."), std::string::npos) << output;
    for (const char* name : names)
        EXPECT_EQ(ReadText(other / name), std::string("the other installation's ") + name);
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 4) << log;
    EXPECT_TRUE(fs::exists(deep / "Lang.wld")) << "the typed name was cut\n" << log;
    // The title and a box name the file as the system spells it, each letter once (before, each of
    // those letters showed as two: the name was taken for the code page and converted again).
    EXPECT_NE(log.find(" - Editor [" + (dir / "Sz\xC5\x91l\xC5\x91.wld").string() + "]\""), std::string::npos)
        << log;
    EXPECT_NE(output.find("H\xC3\xA4user/Stra\xC3\x9F"
                          "e.wld"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("H\xC3\x83\xC2\xA4user"), std::string::npos) << output;
    if (!HasFailure())
        fs::remove_all(top);
}

// Installed by setup in a folder with a blank whose path is longer than 259 bytes: the launcher
// knows the game as installed, and Uninstall runs the uninstall program of that folder.
TEST(PathsLauncherRun, UninstallWorksFromALongFolderWithABlank)
{
    const fs::path top = TempFolder("paths_launcher");
    const fs::path dir = top / "My Games" / std::string(150, 'c') / std::string(150, 'd');
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const auto& [from, to] : {std::pair<const char*, const char*>{LAUNCHER_PROGRAM, "launcher"},
                                   {SETUP_PROGRAM, "setup"},
                                   {UNINSTALL_PROGRAM, "uninstall"}})
        ASSERT_TRUE(JoinInstallation(dir, from, to, ec)) << to << ": " << ec.message();
    const std::string env = "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(top / "config") +
                            " XDG_RUNTIME_DIR=" + Quote(top) + " VAREK_NONINTERACTIVE=1 ";
    ASSERT_EQ(RunCommand(env + "./setup > " + Quote(top / "setup.txt") + " 2>&1"), 0)
        << ReadText(top / "setup.txt");
    const fs::path machine = top / "config" / "varek" / "system.reg";
    ASSERT_NE(ReadText(machine).find("InstallPath"), std::string::npos) << ReadText(machine);
    // Uninstall: dialog units (7, 144), 259 x 14; its middle in pixels.
    std::ofstream(top / "script.txt") << "4 click left 204 245\n";
    ASSERT_EQ(RunCommand(env + "VAREK_FIXED_STEP=1 VAREK_EXIT_AFTER_FRAMES=30 VAREK_INPUT_SCRIPT=" +
                         Quote(top / "script.txt") + " ./launcher > " + Quote(top / "output.txt") + " 2>&1"),
              0)
        << ReadText(top / "output.txt");
    // The uninstall program runs on its own; it removes the installation's record.
    for (int i = 0; i < 250 && ReadText(machine).find("InstallPath") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ReadText(machine).find("InstallPath"), std::string::npos)
        << ReadText(machine) << ReadText(top / "output.txt");
    if (!HasFailure())
        fs::remove_all(top);
}

} // namespace
