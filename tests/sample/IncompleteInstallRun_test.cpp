// The programs on a sample installation that lacks a piece or holds one that cannot be used: each
// says which file and why where the person looks, and goes on where it can.
#include "tests/sample/SampleTestUtil.h"

#include <sys/stat.h>

namespace {

using namespace sampletest;

class IncompleteInstallRun : public GameInstallation
{
protected:
    int Start(int frames, const std::string& script = "")
    {
        if (!script.empty())
            std::ofstream(dir / "script.txt") << script;
        return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                          " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                          " VAREK_EXIT_AFTER_FRAMES=" +
                          std::to_string(frames) + (script.empty() ? "" : " VAREK_INPUT_SCRIPT=script.txt") +
                          " timeout -k 10 300 ./Varek -window -logging > output.txt 2>&1");
    }
};

// One model of the interface removed (the planning overview's OK button) and the folder of its
// pictures gone: the start names both in one box, and the game runs on. A current plan that
// cannot be read (a link to nothing, as a file of another owner is to this user) is left out of
// the exit's autosave, which is written all the same. A settings folder that cannot be searched
// (a file in its place, as a folder of another owner is to this user) is named at the start as
// well as at the exit; before, the start took it for a first start without a word.
TEST_F(IncompleteInstallRun, MissingResourcesAreNamedInABoxAtStartAndAnUnreadablePlanCostsOnlyItself)
{
    fs::remove(dir / "resources" / "MODELS" / "417.tmf");
    fs::rename(dir / "resources" / "IMAGES", dir / "resources" / "IMAGES.away");
    const fs::path plans = dir / "Savegame" / "CurrentPlans";
    fs::create_directories(plans);
    fs::create_symlink(dir / "gone.pln", plans / "plan001.pln");
    fs::create_directories(dir / "config");
    std::ofstream(dir / "config" / "varek") << "no folder";
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    const std::string output = ReadText(dir / "output.txt");
    const std::string settings = (dir / "config" / "varek" / "user.reg").string();
    const size_t read =
        output.find(settings + ": cannot be read: Not a directory; the settings' defaults are used");
    EXPECT_NE(read, std::string::npos) << output;
    EXPECT_LT(read, output.find(settings + ": cannot be written")) << output;
    const size_t box = output.find("The installation is incomplete: parts of the screens will be missing.");
    ASSERT_NE(box, std::string::npos) << output;
    EXPECT_NE(output.find((dir / "resources" / "MODELS" / "417.*").string() + ": no such file", box),
              std::string::npos)
        << output;
    EXPECT_NE(output.find((dir / "resources" / "IMAGES").string() + ": no such folder", box),
              std::string::npos)
        << output;
    EXPECT_EQ(Occurrences(output, "The installation is incomplete"), 1u) << "one box\n" << output;
    EXPECT_TRUE(fs::exists(dir / "Savegame" / "game000.gam")) << "the autosave was written\n" << output;
    EXPECT_NE(ReadText(dir / "log.txt")
                  .find("plan001.pln' failed: No such file or directory; the plan is left out"),
              std::string::npos)
        << ReadText(dir / "log.txt");
}

// The editor started on a world that is not there, then Load World of a FIFO: each says which
// file could not be opened and why, and the editor goes on.
TEST(IncompleteInstallEditorRun, AWorldThatCannotBeOpenedIsSaid)
{
    const fs::path dir = TempFolder("editor_unopened");
    MakeEditorInstallation(dir);
    ASSERT_FALSE(::testing::Test::HasFailure());
    ASSERT_EQ(::mkfifo((dir / "fifo.wld").c_str(), 0600), 0);
    // Without the trees' images, which the tool windows load after the start's check, the start's
    // box names the file. Before, the trees were drawn without images and only the log said why.
    fs::rename(dir / "resources" / "BITMAP" / "184.bmp", dir / "184.bmp");
    std::ofstream(dir / "script.txt")
        << TypedFileName(3, 1536, "command 32792   # Load World...", "fifo.wld");
    ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                         " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                         " VAREK_EXIT_AFTER_FRAMES=10 VAREK_INPUT_SCRIPT=script.txt"
                         " timeout -k 10 300 ./VarekEdit -window -logging Nothing.wld > output.txt 2>&1"),
              0)
        << ReadText(dir / "output.txt");
    const std::string output = ReadText(dir / "output.txt");
    EXPECT_NE(
        output.find("The world could not be loaded.\n\nNothing.wld: cannot open the file: No such file or "
                    "directory"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("fifo.wld: cannot open the file: Not a regular file"), std::string::npos) << output;
    const size_t box = output.find("The installation is incomplete: parts of the screens will be missing.");
    ASSERT_NE(box, std::string::npos) << output;
    EXPECT_NE(output.find((dir / "resources" / "BITMAP" / "184.*").string() + ": no such file", box),
              std::string::npos)
        << output;
    fs::rename(dir / "184.bmp", dir / "resources" / "BITMAP" / "184.bmp");

    // A file that opens but is neither a world nor a model (empty, as a copy cut off before its
    // first byte is), with a folder given before it, then the same file dropped on the window:
    // each is named with the reason. Before, the empty file gave an empty editor and only log
    // lines, the drop nothing but log lines, and the folder was "no such file".
    std::ofstream(dir / "script.txt") << "2 drop Empty.wld\n";
    std::ofstream(dir / "Empty.wld");
    fs::create_directory(dir / "Folder.wld");
    ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                         " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                         " VAREK_EXIT_AFTER_FRAMES=4 VAREK_INPUT_SCRIPT=script.txt timeout -k 10 300"
                         " ./VarekEdit -window -logging " +
                         Quote(dir / "Folder.wld") + " Empty.wld > output.txt 2>&1"),
              0)
        << ReadText(dir / "output.txt");
    const std::string empty = ReadText(dir / "output.txt");
    EXPECT_NE(
        empty.find("The file could not be opened: it is neither a world nor a model.\n\nEmpty.wld: not a "
                   "world file (it does not begin with \"WRLD\")\nAs a model: no importer takes it"),
        std::string::npos)
        << empty;
    EXPECT_NE(empty.find("The file could not be opened: it is neither a world, a model nor a picture the "
                         "editor reads.\n\n" +
                         (dir / "Empty.wld").string()),
              std::string::npos)
        << empty;
    EXPECT_NE(
        empty.find("Folder.wld' not understood (no switch of that name, and a folder is no world file)"),
        std::string::npos)
        << empty;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
