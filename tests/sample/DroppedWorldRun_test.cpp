// A world file let go over the running game, and over the editor while it plays its world, takes
// the place of the world in view. The dynamic lights sorted when the game started belong to the
// world that goes: the frames after the drop light the characters without reaching for them, and
// a game started on the dropped world does not reach for the passers-by of the old one (the
// sanitizer build ends a run that reads freed memory with a report and a failed exit code).
// A damaged world let go there leaves nothing of itself or of the world before for a later frame
// or save to reach, and the player's autosave stays.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

class DroppedWorldRun : public GameInstallation
{
protected:
    int Run(const char* program, int frames, const std::string& switches = "")
    {
        return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                          " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=" +
                          std::to_string(frames) + " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt ./" +
                          program + " -window -logging " + switches + " > output.txt 2>&1");
    }

    // The world loads twice: at the start and on the drop.
    void ExpectLoadedAgain()
    {
        const std::string log = ReadText(dir / "log.txt");
        const size_t dropped = log.find("/Varek.wld'", log.find("Dropped file '"));
        ASSERT_NE(dropped, std::string::npos) << log;
        EXPECT_NE(log.find("World loaded successfuly", dropped), std::string::npos) << log;
        const std::string output = ReadText(dir / "output.txt");
        EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output;
    }
};

TEST_F(DroppedWorldRun, AWorldDroppedOnTheGameIsDrawnWithoutTheLightsOfTheWorldBefore)
{
    // After the intro's fade the hero stands lit on the pavement; the world is dropped again.
    // Then F11 starts a game on it: the passers-by found at the first start went with the
    // old world and are not taken out of play again.
    std::ofstream(dir / "script.txt") << "14 answer ok    # the world in view goes\n"
                                         "14 drop Varek.wld\n"
                                         "18 snapshot after.bmp\n"
                                         "20 key F11 press\n";
    ASSERT_EQ(Run("Varek", 23), 0) << ReadText(dir / "output.txt");
    ExpectLoadedAgain();
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(
        log.find("Initializing game...", log.find("World loaded successfuly", log.find("Dropped file '"))),
        std::string::npos)
        << log;
    // The loaded world is drawn.
    const std::vector<uint8_t> shot = ReadBytes(dir / "after.bmp");
    const SRegion whole = Mean(shot, 0, 0, 640, 480);
    EXPECT_GT(whole.distinct, 40) << "the dropped world in view";
}

TEST_F(DroppedWorldRun, AWorldDroppedOnTheEditorsTestPlayIsDrawnWithoutTheLightsOfTheWorldBefore)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << "3 key F12 press   # the edited world played\n"
                                         "12 answer ok\n"
                                         "12 drop Varek.wld\n"
                                         "16 snapshot after.bmp\n";
    ASSERT_EQ(Run("VarekEdit", 18, "Varek.wld"), 0) << ReadText(dir / "output.txt");
    ExpectLoadedAgain();
    const std::vector<uint8_t> shot = ReadBytes(dir / "after.bmp");
    const SRegion whole = Mean(shot, 0, 0, 640, 480);
    EXPECT_GT(whole.distinct, 40) << "the dropped world in view";
}

// The name labels the editor's test play drew name its world's characters: once that world went
// for a dropped one, the harness's `labels` finds none of them (it read the nodes that went).
TEST_F(DroppedWorldRun, TheLabelsOfTheTestPlayGoWithItsWorld)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << "3 key F12 press   # the edited world played\n"
                                         "11 labels\n"
                                         "12 answer ok\n"
                                         "12 drop Varek.wld\n"
                                         "14 labels\n";
    ASSERT_EQ(Run("VarekEdit", 16, "Varek.wld"), 0) << ReadText(dir / "output.txt");
    ExpectLoadedAgain();
    const std::string log = ReadText(dir / "log.txt");
    const size_t dropped = log.find("Dropped file '");
    ASSERT_NE(dropped, std::string::npos) << log;
    EXPECT_NE(log.rfind("Label ", dropped), std::string::npos) << "the test play's labels\n" << log;
    EXPECT_EQ(log.find("Label ", dropped), std::string::npos) << log;
}

// The script's answer to the box that asks before the world in view goes must be one of its buttons:
// a yes or no to its OK and Cancel is refused, named with the buttons the box has, and the box
// takes its safe default as without an answer (it was logged as the answer given and acted as
// Cancel).
TEST_F(DroppedWorldRun, AnAnswerTheBoxDoesNotHaveIsRefusedByName)
{
    for (const std::string word : {"yes", "No"}) {
        SCOPED_TRACE(word);
        std::ofstream(dir / "script.txt") << "14 answer " + word + "\n14 drop Varek.wld\n";
        ASSERT_EQ(Run("Varek", 17), 0) << ReadText(dir / "output.txt");
        const std::string output = ReadText(dir / "output.txt");
        const std::string name = word == "yes" ? "Yes" : "No";
        const size_t refused = output.find("Script: answer " + name + " refused: the box [");
        ASSERT_NE(refused, std::string::npos) << output;
        EXPECT_NE(output.find("] has OK and Cancel\n", refused), std::string::npos) << output;
        EXPECT_NE(output.find(" -> Cancel\n", refused), std::string::npos) << output;
        EXPECT_EQ(output.find(" -> " + name + "\n"), std::string::npos) << output;
        const std::string log = ReadText(dir / "log.txt");
        EXPECT_NE(log.find("Script: answer " + name + " refused"), std::string::npos) << log;
        EXPECT_EQ(log.find("World loaded successfuly", log.find("Dropped file '")), std::string::npos)
            << "the world in view stays\n"
            << log;
    }
}

void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The saved game read back and written again by the tool against the installation's world: it
// names nothing that world lacks.
void ExpectSaveReadsBack(const fs::path& dir)
{
    const int rc =
        RunCommand("cd " + Quote(dir) +
                   " && '" VAREK_TOOL_PATH
                   "' game roundtrip Savegame/game000.gam trip.gam --world Varek.wld > trip.txt 2>&1");
    EXPECT_EQ(rc, 0) << ReadText(dir / "trip.txt");
}

// The game on the street: a file cut short (as a copy that broke off) is refused before anything
// goes, and the game goes on; a file whose chunks all run up to its end but whose objects or
// world tree break off part-way, or that is read to its end past a damaged model, ends the game,
// and what was read of it goes: the exit writes no autosave, so the player's last one stays as it
// was.
TEST_F(DroppedWorldRun, ADamagedWorldDroppedOnTheGameLeavesNothingBehindAndTheSaveStays)
{
    const std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    ASSERT_GT(world.size(), 1400000u);
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string told;
        bool gameGoesOn;
    } cases[] = {
        {"cut short", std::vector<uint8_t>(world.begin(), world.begin() + 1298775),
         "damaged.wld: the world file is damaged or cut short", true},
        {"its objects damaged", WithDamagedChunk(world, "OBJS", 20),
         "damaged.wld: section \"OBJS\": unknown chunk 'GBJ '", false},
        {"its world tree damaged", WithDamagedChunk(world, "TREE", 120),
         "damaged.wld: section \"TREE\": unknown chunk 'FODE'", false},
        {"a model's mesh damaged", WithModelMeshDamaged(world, "Wand2_Ziegel_L"),
         "damaged.wld: the world file is damaged: section \"LIST\": model 'Wand2_Ziegel_L': damaged MESH "
         "chunk at offset 204 skipped",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        WriteFile(dir / "damaged.wld", c.bytes);
        const std::vector<uint8_t> saved = ReadBytes(dir / "Savegame" / "game000.gam");
        std::ofstream(dir / "script.txt") << "14 answer ok\n"
                                             "14 drop damaged.wld\n";
        ASSERT_EQ(Run("Varek", 20), 0) << ReadText(dir / "output.txt");
        const std::string output = ReadText(dir / "output.txt");
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_NE(output.find("The world could not be loaded.\n\n" + (dir / c.told).string()),
                  std::string::npos)
            << output;
        const std::string log = ReadText(dir / "log.txt");
        const size_t dropped = log.find("Dropped file");
        ASSERT_NE(dropped, std::string::npos) << log;
        if (c.gameGoesOn) {
            EXPECT_NE(log.find("the open world was kept", dropped), std::string::npos) << log;
            EXPECT_NE(log.find("Saving Game...", dropped), std::string::npos) << "the game's own autosave";
        } else {
            EXPECT_NE(log.find("The running game ends without a save", dropped), std::string::npos) << log;
            EXPECT_EQ(log.find("Saving Game...", dropped), std::string::npos) << log;
            EXPECT_EQ(ReadBytes(dir / "Savegame" / "game000.gam"), saved) << "the last autosave stays";
        }
        ExpectSaveReadsBack(dir);
    }
}

// The designer plays the world from the menu and lets go a world whose tree breaks off: the play
// ends without an autosave, and the editor shows what was read of the world in its own view.
TEST_F(DroppedWorldRun, ADamagedWorldDroppedOnTheEditorsPlayEndsThePlayWithoutASave)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    WriteFile(dir / "damaged.wld", WithDamagedChunk(ReadBytes(dir / "Varek.wld"), "TREE", 120));
    std::ofstream(dir / "script.txt") << "3 command 32823   # Start Game\n"
                                         "12 answer ok\n"
                                         "12 drop damaged.wld\n"
                                         "16 snapshot after.bmp\n";
    ASSERT_EQ(Run("VarekEdit", 18, "Varek.wld"), 0) << ReadText(dir / "output.txt");
    const std::string output = ReadText(dir / "output.txt");
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_NE(output.find("The world could not be loaded whole.\n\n" + (dir / "damaged.wld").string() +
                          ": section \"TREE\": unknown chunk 'FODE'"),
              std::string::npos)
        << output;
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("The running game ends without a save"), std::string::npos) << log;
    EXPECT_EQ(log.find("Saving Game..."), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "Savegame" / "game000.gam"));
    // The houses and the street read before the break are drawn for the designer.
    const std::vector<uint8_t> shot = ReadBytes(dir / "after.bmp");
    EXPECT_GT(Mean(shot, 0, 0, 640, 480).distinct, 40) << "what was read is drawn";
}

// A world read to its end past a damaged part (a model's mesh, a section whose id no reader
// knows, options that name another kind than their object's, a state's model the file lacks) is
// told to the designer and marked as one read in part, whether the editor starts on it or it is
// dropped there: Save World leaves the file as it is, Save World As... writes a file that reads
// back whole, and a game played on it with F11 leaves no autosave behind.
TEST_F(DroppedWorldRun, AWorldReadPastDamageIsMarkedAndNeitherSaveNorAutosaveWritesItsLosses)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    const std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string loss;
    } cases[] = {
        {"a model's mesh damaged", WithModelMeshDamaged(world, "Wand2_Ziegel_L"),
         "section \"LIST\": model 'Wand2_Ziegel_L': damaged MESH chunk at offset 204 skipped"},
        {"the texture pages' id damaged", WithSectionIdDamaged(world, "TEXP"),
         "section \"????\": unknown section at offset 8 skipped"},
        {"options naming another kind", WithOptionsKindDamaged(world),
         "section \"OBJS\": INFO: damaged OPTS"},
        {"a state's model the file lacks", WithStateModelDamaged(world),
         "section \"OBJS\": Object 'Door_Left' at offset "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        WriteFile(dir / "Varek.wld", c.bytes);
        fs::remove_all(dir / "Savegame");
        fs::remove(dir / "kept.wld");
        std::ofstream(dir / "script.txt")
            << "3 command 32825                     # Save World: refused\n"
               "4 command 32825                     # and again\n" +
                   TypedFileName(5, 1537, "command 32793   # Save World As...", "kept.wld") +
                   "10 answer ok                        # the saved world goes\n"
                   "10 drop Varek.wld\n"
                   "12 snapshot read.bmp\n"
                   "13 key F11 press                    # played\n";
        ASSERT_EQ(Run("VarekEdit", 18, "Varek.wld"), 0) << ReadText(dir / "output.txt");
        const std::string output = ReadText(dir / "output.txt");
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        const std::string log = ReadText(dir / "log.txt");
        // Told at the start and at the drop.
        for (const std::string& named : {std::string("Varek.wld"), (dir / "Varek.wld").string()})
            EXPECT_NE(output.find("The world could not be loaded whole.\n\n" + named +
                                  ": the world file is damaged: " + c.loss),
                      std::string::npos)
                << output;
        EXPECT_EQ(Occurrences(log, "was loaded only in part: Save World will not write over the world file"),
                  2u)
            << log;
        EXPECT_EQ(Occurrences(log, "Save World refused: 'Varek.wld' was not loaded whole"), 2u) << log;
        EXPECT_EQ(ReadBytes(dir / "Varek.wld"), c.bytes) << "the file stays as it was";
        EXPECT_FALSE(fs::exists(dir / "Varek.bak"));
        // What was read, kept under another name, reads back whole: nothing in it is refused.
        ASSERT_TRUE(fs::exists(dir / "kept.wld")) << log;
        WorldLogic(dir, "kept.wld");
        // Shown, played, and left without a save.
        EXPECT_GT(Mean(ReadBytes(dir / "read.bmp"), 0, 0, 640, 480).distinct, 40) << "what was read is drawn";
        EXPECT_NE(log.find("Initializing game...", log.find("Dropped file '")), std::string::npos) << log;
        EXPECT_NE(log.find("No autosave: the world was not loaded whole"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(dir / "Savegame" / "game000.gam"));
    }
}

} // namespace
