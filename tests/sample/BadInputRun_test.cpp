// The game program on the sample installation with files that a crash, a kill or a damaged disk
// left behind: it says what it could not use, keeps the player's saves and completes or removes
// what a save cut off on its way left.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace sampletest;

class BadInputRun : public GameInstallation
{
protected:
    // `wrapper` goes before the program (a command that starts it).
    int Start(int frames, const std::string& wrapper = "")
    {
        return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                          " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                          " VAREK_EXIT_AFTER_FRAMES=" +
                          std::to_string(frames) + " timeout -k 10 300 " + wrapper +
                          " ./Varek -window -logging > output.txt 2>&1");
    }
    bool Logged(const std::string& text) { return ReadText(dir / "log.txt").find(text) != std::string::npos; }
};

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A world that cannot be loaded, or is read to its end only past a damaged part, starts no game
// of the player's: the player is told which file and where, and the exit writes no autosave over
// the one there is.
TEST_F(BadInputRun, AWorldThatCannotBeLoadedIsNamedAndTheAutosaveIsKept)
{
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    const fs::path autosave = dir / "Savegame" / "game000.gam";
    const std::vector<uint8_t> saved = ReadBytes(autosave);
    ASSERT_GT(saved.size(), 1000u);
    const std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");

    // One flipped bit makes the first object definition's "OBJ " a "GBJ ".
    const std::string objs = "OBJS";
    const auto section = std::search(world.begin(), world.end(), objs.begin(), objs.end());
    const std::string obj = "OBJ ";
    const auto first = std::search(section, world.end(), obj.begin(), obj.end());
    ASSERT_NE(first, world.end());
    const size_t flipped = size_t(first - world.begin());
    std::vector<uint8_t> gbj = world;
    gbj[flipped] ^= 0x08;
    ASSERT_EQ(gbj[flipped], 'G');

    // A node of the world tree that names a parent no node before it has.
    const std::vector<uint8_t> orphan = WithNodeParentDamaged(world, 120);
    ASSERT_EQ(orphan.size(), world.size());
    const size_t orphaned =
        size_t(std::mismatch(world.begin(), world.end(), orphan.begin()).first - world.begin()) - 12;

    // The task lists of the first object definition, and of the first placed object that has its
    // own, lose their chunk's id; the first task list inside them is made their end: before, the
    // load dropped them without a word.
    size_t definitionInfo = 0, nodeInfo = 0, firstList = 0;
    const std::vector<uint8_t> definitionLists =
        WithInnerIdMade(world, "OBJS", "INFO", "INFN", &definitionInfo);
    const std::vector<uint8_t> nodeLists = WithInnerIdMade(world, "TREE", "INFO", "INFN", &nodeInfo);
    const std::vector<uint8_t> endedLists = WithInnerIdMade(world, "OBJS", "TALI", "END ", &firstList);
    ASSERT_FALSE(definitionLists.empty());
    ASSERT_FALSE(nodeLists.empty());
    ASSERT_GT(firstList, definitionInfo);

    enum Put
    {
        Written,
        Removed,
        Fifo, // a read of it would wait for a writer for ever
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        Put put;
        std::string named;
    } cases[] = {
        {"cut to half", std::vector<uint8_t>(world.begin(), world.begin() + ptrdiff_t(world.size() / 2)),
         Written, "Varek.wld: section \""},
        {"a flipped bit", gbj, Written,
         "Varek.wld: section \"OBJS\": unknown chunk 'GBJ ' at offset " + std::to_string(flipped) +
             " (the file is damaged)"},
        {"a model's mesh damaged", WithModelMeshDamaged(world, "Wand2_Ziegel_L"), Written,
         "Varek.wld: the world file is damaged: section \"LIST\": model 'Wand2_Ziegel_L': damaged MESH chunk "
         "at offset 204 skipped"},
        {"a node naming no parent", orphan, Written,
         "Varek.wld: the world file is damaged: section \"TREE\": NODE chunk at offset " +
             std::to_string(orphaned) + " names no earlier parent (4294967295), skipped"},
        {"a model's mesh overlong", WithModelMeshOverlong(world, "Wand2_Ziegel_L"), Written,
         "Varek.wld: the world file is damaged: section \"LIST\": model 'Wand2_Ziegel_L': chunk body runs "
         "past "
         "the end of the data at offset 204, no END chunk"},
        {"its texture pages' id damaged", WithSectionIdDamaged(world, "TEXP"), Written,
         "Varek.wld: the world file is damaged: section \"????\": unknown section at offset 8 skipped"},
        {"an object's task lists' id damaged", definitionLists, Written,
         "Varek.wld: the world file is damaged: section \"OBJS\": Object 'Door_Left': damaged INFO chunk at "
         "offset " +
             std::to_string(definitionInfo)},
        {"an object's task lists ended before their end", endedLists, Written,
         "Varek.wld: the world file is damaged: section \"OBJS\": Object 'Door_Left': damaged INFO chunk at "
         "offset " +
             std::to_string(definitionInfo)},
        {"a placed object's task lists' id damaged", nodeLists, Written,
         "Varek.wld: the world file is damaged: section \"TREE\": World node at offset " +
             std::to_string(nodeInfo) + ": damaged INFO chunk"},
        {"emptied", {}, Written, "Varek.wld: not a world file"},
        {"missing", {}, Removed, "Varek.wld: cannot open the file"},
        {"a FIFO", {}, Fifo, "Varek.wld: cannot open the file: Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "Varek.wld");
        if (c.put == Written) {
            WriteBytes(dir / "Varek.wld", c.bytes);
        } else if (c.put == Fifo) {
            ASSERT_EQ(::mkfifo((dir / "Varek.wld").c_str(), 0600), 0);
        }
        ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
        EXPECT_TRUE(Logged("The world could not be loaded: " + c.named)) << ReadText(dir / "log.txt");
        EXPECT_TRUE(Logged("No autosave: the game did not start on its world"));
        const std::string output = ReadText(dir / "output.txt");
        EXPECT_NE(output.find("The world could not be loaded.\n\n" + c.named), std::string::npos) << output;
        EXPECT_EQ(ReadBytes(autosave), saved) << "the previous autosave is untouched";
    }

    // The tool refuses the renumbered definitions too.
    fs::remove(dir / "Varek.wld");
    WriteBytes(dir / "Varek.wld", gbj);
    const std::string dumped = (dir / "dump.txt").string();
    EXPECT_EQ(RunCommand("cd " + Quote(dir) + " && '" VAREK_TOOL_PATH "' world dump Varek.wld > '" + dumped +
                         "' 2>&1"),
              1);
    EXPECT_NE(
        ReadText(dumped).find("section \"OBJS\": unknown chunk 'GBJ ' at offset " + std::to_string(flipped)),
        std::string::npos)
        << ReadText(dumped);
    // A copy of a world whose texture pages' section lost its name lacks the pages: the tool says
    // so and does not exit as for a whole copy.
    WriteBytes(dir / "Varek.wld", WithSectionIdDamaged(world, "TEXP"));
    EXPECT_EQ(RunCommand("cd " + Quote(dir) +
                         " && '" VAREK_TOOL_PATH "' world roundtrip Varek.wld copy.wld > '" + dumped +
                         "' 2>&1"),
              2);
    EXPECT_NE(ReadText(dumped).find("Varek.wld: section \"????\": unknown section at offset 8 skipped\n"),
              std::string::npos)
        << ReadText(dumped);
    EXPECT_NE(ReadText(dumped).find("Varek.wld: loaded with losses (1 skipped)"), std::string::npos);

    // Not every world of an older version is damaged: the first object definition as version 1
    // wrote it (no value, flags or folder per state), its states named in three characters or
    // fewer, the shortest records of any version. Before, the tool refused it as damaged.
    const size_t definition = first - world.begin();
    const std::string name(reinterpret_cast<const char*>(world.data() + definition + 12));
    std::vector<uint8_t> v1 = {'O', 'B', 'J', ' ', 0, 0, 0, 0};
    auto word = [&v1](uint32_t w) {
        for (int i = 0; i < 4; ++i)
            v1.push_back(uint8_t(w >> (8 * i)));
    };
    auto text = [&v1](const std::string& t) {
        v1.insert(v1.end(), t.begin(), t.end());
        v1.resize(v1.size() + 4 - t.size() % 4, 0);
    };
    word(1);
    text(name);
    word(2);
    for (const char* state : {"ZU", "AUF"}) {
        text(state);
        word(0);
        word(std::bit_cast<uint32_t>(1.0f));
        word(std::bit_cast<uint32_t>(5.0f));
        word(30);
    }
    // The chunk's length, as its id, stands high byte first.
    const uint32_t length = uint32_t(v1.size() - 8);
    for (int i = 0; i < 4; ++i)
        v1[4 + size_t(i)] = uint8_t(length >> (8 * (3 - i)));
    std::vector<uint8_t> older(world.begin(), world.begin() + ptrdiff_t(definition));
    older.insert(older.end(), v1.begin(), v1.end());
    older.insert(older.end(), world.begin() + ptrdiff_t(definition + 8 + ChunkLength(world, definition)),
                 world.end());
    WriteBytes(dir / "Varek.wld", older);
    EXPECT_EQ(RunCommand("cd " + Quote(dir) + " && '" VAREK_TOOL_PATH "' world dump Varek.wld > '" + dumped +
                         "' 2>&1"),
              0)
        << ReadText(dumped);
    EXPECT_NE(ReadText(dumped).find("\"" + name + "\" states ZU(model #0) AUF(model #0) folder"),
              std::string::npos)
        << ReadText(dumped).substr(0, 4000);
}

// Each file the game reads at its start, damaged in turn (cut short, a bit flipped where it
// matters, emptied, grown by an endless line): the game starts and ends without a crash or a
// sanitizer's report, names the file in its log or on its error stream, and the saved game it
// leaves is whole. The world's own damage is checked above.
TEST_F(BadInputRun, EachDamagedFileOfTheInstallationIsNamedAndTheSaveStaysWhole)
{
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    ASSERT_TRUE(fs::exists(dir / "config" / "varek" / "user.reg"));
    using Bytes = std::vector<uint8_t>;
    auto cut = [](Bytes b) {
        b.resize(b.size() / 2);
        return b;
    };
    auto emptied = [](Bytes) { return Bytes(); };
    auto endless = [](Bytes b) {
        b.insert(b.end(), 2 << 20, uint8_t('x'));
        return b;
    };
    // The first byte `from` becomes `to` (one bit or two).
    auto flip = [](char from, char to, size_t after = 0) {
        return [=](Bytes b) {
            const auto at = std::find(b.begin() + ptrdiff_t(after), b.end(), uint8_t(from));
            if (at != b.end())
                *at = uint8_t(to);
            return b;
        };
    };
    auto sounds = ReadText(dir / "data" / "sounds.txt");
    const size_t firstDefinition = sounds.find("MENUCLICK");
    ASSERT_NE(firstDefinition, std::string::npos);
    auto cutInDefinition = [&](Bytes b) {
        b.resize(firstDefinition + std::strlen("MENUCLICK = click.wav"));
        return b;
    };
    struct Case
    {
        const char* file;
        const char* damage;
        std::function<Bytes(Bytes)> change;
        const char* named;
    } cases[] = {
        {"data/sounds.txt", "cut in a definition", cutInDefinition, "',' expected after the file field"},
        {"data/sounds.txt", "'=' flipped", flip('=', '<', firstDefinition), "no '=': line ignored"},
        {"data/sounds.txt", "emptied", emptied, "sounds.txt' holds no sound definitions"},
        {"data/sounds.txt", "an endless line", endless, "characters, more than 1023; line skipped"},
        {"data/dialogs_eng_demo.txt", "'=' flipped", flip('=', '<'), "dialogs_eng_demo.txt:"},
        {"data/dialogs_eng_demo.txt", "emptied", emptied, "dialogs_eng_demo.txt: file is empty"},
        {"data/dialogs_eng_demo.txt", "an endless line", endless, "line longer than 1023 characters"},
        {"sounds/click.wav", "cut", cut, "click.wav' cannot be loaded"},
        {"sounds/click.wav", "'RIFF' flipped", flip('R', 'S'), "click.wav' cannot be loaded"},
        {"sounds/click.wav", "emptied", emptied, "click.wav' cannot be loaded"},
        {"config/varek/user.reg", "its first line flipped", flip('R', 'S'), "user.reg: 1 unreadable line(s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", " + c.damage);
        const fs::path file = dir / c.file;
        const Bytes before = ReadBytes(file);
        WriteBytes(file, c.change(before));
        EXPECT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
        const std::string output = ReadText(dir / "output.txt");
        for (const char* report : {"AddressSanitizer", "runtime error:", "LeakSanitizer", "ThreadSanitizer"})
            EXPECT_EQ(output.find(report), std::string::npos) << output;
        EXPECT_TRUE(Logged(c.named) || output.find(c.named) != std::string::npos)
            << ReadText(dir / "log.txt") << output;
        const Bytes game = ReadBytes(dir / "Savegame" / "game000.gam");
        ASSERT_GT(game.size(), 1000u);
        EXPECT_EQ(std::string(game.begin(), game.begin() + 4), "GAME");
        EXPECT_EQ(std::string(game.end() - 8, game.end() - 4), "EOF ") << "a whole saved game";
        WriteBytes(file, before);
    }
}

// The leftovers of saves killed on their way: the editor's Save World cut between its renames
// (no world file, its backup and the whole new file beside it), an autosave cut after its plans
// folder took its place (the new game file still inside it), and temporary files and folders of
// other saves. The start completes the saves, the game runs on the world, and nothing stray stays.
TEST_F(BadInputRun, TheStartCompletesSavesThatWereCutOffAndRemovesWhatTheyLeft)
{
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    const std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    const fs::path saves = dir / "Savegame";
    const std::vector<uint8_t> game = ReadBytes(saves / "game000.gam");

    fs::rename(dir / "Varek.wld", dir / "Varek.bak");
    WriteBytes(dir / "Varek.wld.tmp", world);
    fs::rename(saves / "game000.gam", saves / "game000_plans" / "game000.gam");
    WriteBytes(saves / "game000.gam", {'o', 'l', 'd'});
    WriteBytes(saves / "game000.gam.tmp", {'c', 'u', 't'});
    fs::create_directories(saves / "CurrentPlans.new");
    fs::create_directories(saves / "game000_plans.new");
    WriteBytes(saves / "game000_plans.new" / "game000.gam", {'c', 'u', 't'});
    WriteBytes(dir / "config" / "varek" / "user.reg.Ab12Cd", {'c', 'u', 't'});

    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("'Varek.wld' was missing: restored from 'Varek.wld.tmp'"), std::string::npos) << log;
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "Varek.wld"), world);
    EXPECT_NE(log.find("game000.gam' completed from"), std::string::npos);
    EXPECT_NE(log.find("Removed 1 temporary settings file(s)"), std::string::npos);
    for (const fs::path& stray :
         {dir / "Varek.wld.tmp", saves / "game000.gam.tmp", saves / "CurrentPlans.new",
          saves / "game000_plans.new", dir / "config" / "varek" / "user.reg.Ab12Cd"})
        EXPECT_FALSE(fs::exists(stray)) << stray;
    EXPECT_TRUE(fs::exists(dir / "Varek.bak"));
    // The run's own autosave then replaced the completed one as a pair.
    EXPECT_NE(ReadBytes(saves / "game000.gam"), std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_GT(ReadBytes(saves / "game000.gam").size(), game.size() / 2);
    std::vector<std::string> inside;
    for (const auto& entry : fs::directory_iterator(saves))
        inside.push_back(entry.path().filename().string());
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<std::string>{"CurrentPlans", "game000.gam", "game000_plans"}));
    EXPECT_TRUE(fs::is_empty(saves / "game000_plans"));
}

// A sound list may name any path: one that leads out of the installation is refused and named
// in the log. A sound the list names in the code page ("t\xFCr.wav") whose file the system spells
// in UTF-8 loads. A channel count that is no whole number from 1 to 10 is named with its line and
// the count taken ("zwei" stood as none, "2x" as 2, 50 as 10, each without a word), as is a load or
// 3-D mode the list does not know. A sound list
// missing or empty leaves the game silent: an incomplete installation, named at start in a box with
// the file and the reason (before, only in the log).
TEST_F(BadInputRun, SoundsOutsideTheInstallationAreRefusedAndAMissingListIsNamed)
{
    const fs::path outside = dir.string() + "_outside";
    fs::create_directories(outside);
    fs::copy_file(dir / "sounds" / "click.wav", outside / "x.wav", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "sounds" / "click.wav", dir / "sounds" / "t\xC3\xBCr.wav");
    std::ofstream(dir / "data" / "sounds.txt", std::ios::app)
        << "OUTSIDE = ..\\..\\" << outside.filename().string() << "\\x.wav, SFX, , 1\n"
        << "T\xDCR_AUF = t\xFCr.wav, SFX, , 1\n"
        << "ZWEIMAL = click.wav, SFX, , zwei\n"
        << "ZWEIX = click.wav, SFX, , 2x\n"
        << "FUENFZIG = click.wav, SFX, , 50, 3D\n"
        << "VERTIPPT = click.wav, SFX, DEMANT, 1, 3-D\n";
    const size_t lines = Occurrences(ReadText(dir / "data" / "sounds.txt"), "\n");
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    std::string log = ReadText(dir / "log.txt");
    // A misspelt load or 3-D mode is named too (the sound loaded at the start, or played without
    // its place, unsaid).
    for (const auto& [line, said] :
         {std::pair{lines - 3, "channel count 'zwei' is no whole number from 1 to 10: 1 taken"},
          {lines - 2, "channel count '2x' is no whole number from 1 to 10: 1 taken"},
          {lines - 1, "channel count '50' is no whole number from 1 to 10: 10 taken"},
          {lines, "load mode 'DEMANT' is neither DEMAND nor STREAM: the sound is loaded at the start"},
          {lines, "3-D mode '3-D' is neither 3D nor 3DENV: the sound plays without a place"}})
        EXPECT_NE(log.find("data\\sounds.txt line " + std::to_string(line) + ": " + said), std::string::npos)
            << said << "\n"
            << log;
    const std::string refused = "x.wav' cannot be loaded: the path leads outside the installation folder";
    EXPECT_NE(log.find(refused), std::string::npos) << log;
    EXPECT_EQ(log.find("click.wav' cannot be loaded"), std::string::npos)
        << "the installation's own sounds load";
    EXPECT_EQ(log.find("r.wav' cannot be loaded"), std::string::npos) << log;
    fs::remove_all(outside);

    fs::remove(dir / "data" / "sounds.txt");
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("sounds.txt' cannot be read: the game plays no sounds"), std::string::npos) << log;
    const std::string told = "The installation is incomplete: the game plays no sounds.\n\n" +
                             (dir / "data" / "sounds.txt").string() + ": ";
    EXPECT_NE(ReadText(dir / "output.txt").find(told + "No such file or directory"), std::string::npos)
        << ReadText(dir / "output.txt");
    std::ofstream(dir / "data" / "sounds.txt");
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    EXPECT_NE(ReadText(dir / "output.txt").find(told + "it names no sound"), std::string::npos)
        << ReadText(dir / "output.txt");
}

// A folder named like a plan in the plans folder is no plan: the autosave passes over it, naming it
// in the log, and keeps the plans beside the game as before.
TEST_F(BadInputRun, AFolderNamedLikeAPlanDoesNotStopTheAutosave)
{
    const fs::path plans = dir / "Savegame" / "CurrentPlans";
    fs::create_directories(plans / "plan010.pln");
    const std::vector<uint8_t> plan = {'B', 'U', 'R', 'G', 0, 0, 0, 0};
    WriteBytes(plans / "plan003.pln", plan);
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("The autosave could not be written"), std::string::npos) << log;
    EXPECT_NE(log.find("plan010.pln' is a folder, not a plan: passed over"), std::string::npos) << log;
    const std::vector<uint8_t> game = ReadBytes(dir / "Savegame" / "game000.gam");
    ASSERT_GT(game.size(), 1000u) << "the autosave is written";
    EXPECT_EQ(std::string(game.end() - 8, game.end() - 4), "EOF ");
    EXPECT_EQ(ReadBytes(dir / "Savegame" / "game000_plans" / "plan003.pln"), plan);
    EXPECT_FALSE(fs::exists(dir / "Savegame" / "game000_plans" / "plan010.pln"));
    EXPECT_TRUE(fs::is_directory(plans / "plan010.pln")) << "what is not the game's stays";

    // A fresh plans folder left by a save that this user can neither read nor remove (as one
    // a run under another user leaves): the start says it stays, where it said "Removed", and
    // the exit's box says why the autosave could not be written; the last autosave is kept.
    // As root, the program runs without root's power over files not its own.
    const bool root = ::geteuid() == 0;
    const char* const withoutRootsPower = "setpriv --bounding-set -dac_override,-dac_read_search,-fowner";
    if (root && RunCommand(std::string(withoutRootsPower) + " true > /dev/null 2>&1") != 0) {
        // A container may not let root give its power up: what came before is checked all the same.
        std::printf("setpriv cannot run the program without root's power over files: the stuck folder is not "
                    "tried\n");
        return;
    }
    const fs::path stuck = dir / "Savegame" / "game000_plans.new";
    fs::create_directories(stuck);
    WriteBytes(stuck / "plan003.pln", plan);
    fs::permissions(stuck, fs::perms::none);
    const int code = Start(3, root ? withoutRootsPower : "");
    fs::permissions(stuck, fs::perms::owner_all);
    ASSERT_EQ(code, 0) << ReadText(dir / "output.txt");
    const std::string again = ReadText(dir / "log.txt");
    EXPECT_EQ(again.find("Removed '" + stuck.string() + "'"), std::string::npos) << again;
    EXPECT_NE(again.find("'" + stuck.string() + "' cannot be removed: Permission denied"), std::string::npos)
        << again;
    EXPECT_NE(
        ReadText(dir / "output.txt").find("Removing '" + stuck.string() + "' failed: Permission denied"),
        std::string::npos)
        << ReadText(dir / "output.txt");
    EXPECT_EQ(ReadBytes(dir / "Savegame" / "game000.gam"), game);
    EXPECT_EQ(ReadBytes(stuck / "plan003.pln"), plan);
}

// The exit autosave copies the plans into a fresh folder and swaps it in for the one beside the
// game: each copy and the fresh folder reach the disk before the swap, and the swap right after,
// so that a power cut leaves the plans before or after, never short copies under the plans' name.
// (The system calls the exit makes are followed with strace.)
TEST_F(BadInputRun, TheAutosavesPlanCopiesReachTheDiskBeforeTheSwap)
{
    if (RunCommand("strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no strace to follow the system calls";
    const fs::path plans = dir / "Savegame" / "CurrentPlans";
    fs::create_directories(plans);
    for (const char* name : {"plan001.pln", "plan004.pln"})
        WriteBytes(plans / name, std::vector<uint8_t>(5000, 7));
    // Twice: the first swap puts a folder in place, the second exchanges it for the one there.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                             " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                             " VAREK_EXIT_AFTER_FRAMES=3 strace -f -y -qq -o trace.txt"
                             " -e trace=fsync,fdatasync,rename,renameat,renameat2 ./Varek -window -logging"
                             " > output.txt 2>&1"),
                  0)
            << ReadText(dir / "output.txt");
        std::vector<std::string> lines;
        std::istringstream trace(ReadText(dir / "trace.txt"));
        for (std::string line; std::getline(trace, line);)
            lines.push_back(line);
        const std::string fresh = (dir / "Savegame" / "game000_plans.new").string();
        const auto swap = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("rename") != std::string::npos && l.find(fresh + "\"") != std::string::npos;
        });
        ASSERT_NE(swap, lines.end()) << ReadText(dir / "trace.txt");
        const auto synced = [&](auto from, auto to, const std::string& path) {
            return std::any_of(from, to, [&](const std::string& l) {
                return l.find("fsync(") != std::string::npos &&
                       l.find("<" + path + ">) = 0") != std::string::npos;
            });
        };
        for (const char* name : {"plan001.pln", "plan004.pln"})
            EXPECT_TRUE(synced(lines.begin(), swap, fresh + "/" + name)) << name << "\n"
                                                                         << ReadText(dir / "trace.txt");
        EXPECT_TRUE(synced(lines.begin(), swap, fresh)) << ReadText(dir / "trace.txt");
        EXPECT_TRUE(synced(swap, lines.end(), (dir / "Savegame").string())) << ReadText(dir / "trace.txt");
        EXPECT_EQ(ReadBytes(dir / "Savegame" / "game000_plans" / "plan004.pln"),
                  std::vector<uint8_t>(5000, 7));
    }
}

// A settings file that is no file (a folder in its place, a file in place of its folder, a FIFO
// that would hold the start for ever, a link to a device without end): the game names it and the
// reason once, plays with the defaults and leaves what is there as it was.
TEST_F(BadInputRun, ASettingsFileThatIsNoFileIsNamedOnceAndLeftAsItIs)
{
    const fs::path settings = dir / "config" / "varek";
    const std::string unread = (settings / "user.reg").string() +
                               ": cannot be read: Not a regular file; the settings' defaults are used";
    struct Case
    {
        const char* what;
        std::function<void()> make;
        fs::path kept; // holds "mine" afterwards; else user.reg stays of the type it was made
        std::string named;
    } cases[] = {
        {"a FIFO in place of the file",
         [&] {
             fs::create_directories(settings);
             ASSERT_EQ(::mkfifo((settings / "user.reg").c_str(), 0600), 0);
         },
         {},
         unread},
        {"a link to an endless device in place of the file",
         [&] {
             fs::create_directories(settings);
             fs::create_symlink("/dev/zero", settings / "user.reg");
         },
         {},
         unread},
        {"a folder in place of the file",
         [&] {
             fs::create_directories(settings / "user.reg");
             std::ofstream(settings / "user.reg" / "mine.txt") << "mine";
         },
         settings / "user.reg" / "mine.txt",
         (settings / "user.reg").string() +
             ": cannot be read: Is a directory; the settings' defaults are used"},
        {"a file in place of the folder", [&] { std::ofstream(settings) << "mine"; }, settings,
         (settings / "user.reg").string() + ": cannot be written: Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "config");
        fs::create_directories(dir / "config");
        c.make();
        const fs::file_type made = fs::symlink_status(settings / "user.reg").type();
        fs::remove(dir / "Savegame" / "game000.gam");
        ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
        const std::string output = ReadText(dir / "output.txt");
        size_t told = 0;
        for (size_t at = output.find(c.named); at != std::string::npos; at = output.find(c.named, at + 1))
            ++told;
        EXPECT_EQ(told, 1u) << output;
        if (c.kept.empty())
            EXPECT_EQ(fs::symlink_status(settings / "user.reg").type(), made);
        else
            EXPECT_EQ(ReadText(c.kept), "mine");
        const std::vector<uint8_t> game = ReadBytes(dir / "Savegame" / "game000.gam");
        ASSERT_GT(game.size(), 1000u) << "the game played on and saved";
    }
}

// An autosave that cannot be written (the save folder is a file) is told to the player, not only
// logged, with the folder it could not make and the system's reason; missing movies are named in
// the log.
TEST_F(BadInputRun, AFailedAutosaveIsToldAndMissingMoviesAreNamed)
{
    std::ofstream(dir / "Savegame") << "not a folder";
    fs::remove_all(dir / "movies");
    ASSERT_EQ(Start(3), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("The autosave could not be written"), std::string::npos) << log;
    EXPECT_NE(ReadText(dir / "output.txt")
                  .find("The game could not be saved.\n\nCreating '" +
                        (dir / "Savegame" / "game000_plans.new").string() +
                        "' failed: Not a directory -> OK"),
              std::string::npos)
        << ReadText(dir / "output.txt");
    EXPECT_NE(log.find("movie0.mpg' is missing: it is not played"), std::string::npos) << log;
    EXPECT_EQ(ReadText(dir / "Savegame"), "not a folder");
}

} // namespace
