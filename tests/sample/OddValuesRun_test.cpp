// The game on the sample world with one value changed to what a damaged or hand-edited file can
// hold and the readers take as it stands: the game draws its frames, ends normally and says in
// its log what it refused, instead of stopping at the start, hanging or blanking the view.
#include "tests/sample/OddValues.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace oddvalues {

using namespace sampletest;

class OddValuesRun : public GameInstallation
{
protected:
    // The game on the installation's world for `frames` fixed steps with the script
    // "script.txt" (empty unless written), killed after five minutes (a hang): its exit code,
    // and in `drawn` the frames it finished.
    int Play(int frames, int* drawn)
    {
        if (!fs::exists(dir / "script.txt"))
            std::ofstream(dir / "script.txt") << "";
        fs::remove(dir / "beat.txt");
        const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                                  " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                                  " VAREK_HEARTBEAT=beat.txt VAREK_INPUT_SCRIPT=script.txt"
                                  " VAREK_EXIT_AFTER_FRAMES=" +
                                  std::to_string(frames) +
                                  " timeout -k 10 300 ./Varek -window -logging > output.txt 2>&1");
        *drawn = std::atoi(ReadText(dir / "beat.txt").c_str()) + 1;
        return rc;
    }
    std::vector<uint8_t> World() { return ReadBytes(dir / "Varek.wld"); }
    void Write(const std::vector<uint8_t>& world)
    {
        std::ofstream(dir / "Varek.wld", std::ios::binary)
            .write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    }
    std::string Log() { return ReadText(dir / "log.txt"); }
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A light of Haus_A moved far outside the town: the light grid was sized from it (inf stopped
// the start with std::length_error, 1e9 with std::bad_alloc, x 10000 at a height of 999 took
// 470 MB more). One that is no number is damage the load names; one far away is left out of the
// lighting, and the game plays on the town.
TEST_F(OddValuesRun, ALightFarOutsideTheWorldIsLeftOutOrNamedAsDamage)
{
    const std::vector<uint8_t> sample = World();
    struct Case
    {
        float x, y;
        const char* logged;
    } cases[] = {
        {kInf, 0.72f, "position (inf, 0.72, -1.2) or angle 0 is not a finite number"},
        {1e9f, 0.72f,
         "The light at (1e+09, 0.72, -1.2) lies outside the world: left out of the dynamic lights"},
        {10000.0f, 999.0f,
         "The light at (10000, 999, -1.2) lies outside the world: left out of the dynamic lights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        std::vector<uint8_t> world = sample;
        const std::vector<SPlacedNode> nodes = PlacedNodes(world);
        const auto light =
            std::find_if(nodes.begin(), nodes.end(), [](const SPlacedNode& n) { return n.kind == 3; });
        ASSERT_NE(light, nodes.end());
        PutFloatAt(world, light->place, c.x);
        PutFloatAt(world, light->place + 4, c.y);
        Write(world);
        int drawn = 0;
        EXPECT_EQ(Play(40, &drawn), 0) << ReadText(dir / "output.txt");
        EXPECT_EQ(drawn, 40);
        const std::string log = Log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        if (std::isinf(c.x)) {
            EXPECT_NE(log.find("The world could not be loaded: Varek.wld: the world file is damaged"),
                      std::string::npos);
            const fs::path out = dir / "roundtrip.txt";
            EXPECT_EQ(RunCommand("cd " + Quote(dir) +
                                 " && '" VAREK_TOOL_PATH "' world roundtrip Varek.wld copy.wld > " +
                                 Quote(out) + " 2>&1"),
                      2)
                << ReadText(out);
            EXPECT_NE(ReadText(out).find("is not a finite number"), std::string::npos) << ReadText(out);
        } else {
            EXPECT_NE(log.find("Game initialization complete"), std::string::npos) << log;
        }
    }
}

// A pigeon turning from an angle of 1e30 (its rising played once, so that it goes on to turn and
// hop): the loop that wrapped the turn by whole turns never ended, and the game hung at its
// second frame. The angle is wrapped; the pigeons go on pecking.
TEST_F(OddValuesRun, APigeonTurningFromAHugeAngleDoesNotHoldTheGame)
{
    std::vector<uint8_t> world = World();
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t named = dump.find(" \"Taube\" states");
    ASSERT_NE(named, std::string::npos) << dump;
    const uint32_t taube = uint32_t(std::atoi(dump.c_str() + dump.rfind('#', named) + 1));
    const size_t rising = StateRecord(world, "Taube", "GETUP");
    ASSERT_NE(rising, 0u);
    PutFloatAt(world, rising + 8, 0.5f); // the last frame
    world[rising + 12] = 100;            // the speed, per cent
    world[rising + 20] = 1;              // played once
    size_t pigeons = 0;
    for (const SPlacedNode& n : PlacedNodes(world))
        if (n.kind == 2 && n.reference == taube) {
            PutFloatAt(world, n.place + 12, 1e30f);
            ++pigeons;
        }
    ASSERT_EQ(pigeons, 3u);
    Write(world);
    int drawn = 0;
    EXPECT_EQ(Play(100, &drawn), 0) << ReadText(dir / "output.txt");
    EXPECT_EQ(drawn, 100) << "frames the game finished";
}

// The stage hand's fog task with an end distance that is no number, or start and end behind the
// eye (-10, -5): from about 3 s on the whole view was the fog's flat colour for the rest of the
// game. The task keeps the fog's distances, as the settings do for such values, and says so;
// the street shows in the fog's new colour.
TEST_F(OddValuesRun, AFogTaskWithDistancesThatAreNoneKeepsTheFogAndSaysSo)
{
    const std::vector<uint8_t> sample = World();
    struct Case
    {
        float start, end;
        const char* logged;
    } cases[] = {
        {1.5f, kNaN, "Fog task of 'Regie': fog from 1.5 to nan refused"},
        {-10.0f, -5.0f, "Fog task of 'Regie': fog from -10 to -5 refused"},
    };
    std::ofstream(dir / "script.txt") << "125 snapshot fog.bmp\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        std::vector<uint8_t> world = sample;
        const size_t start = DistanceParameter(world, "Regie", 1.5f),
                     end = DistanceParameter(world, "Regie", 4.5f);
        ASSERT_NE(start, 0u);
        ASSERT_NE(end, 0u);
        PutFloatAt(world, start, c.start);
        PutFloatAt(world, end, c.end);
        Write(world);
        fs::remove(dir / "fog.bmp");
        int drawn = 0;
        EXPECT_EQ(Play(130, &drawn), 0) << ReadText(dir / "output.txt");
        EXPECT_EQ(drawn, 130);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        // The view left of the hero, above the bar: the house and the grass, not one colour.
        const SRegion view = Mean(ReadBytes(dir / "fog.bmp"), 0, 60, 280, 380);
        EXPECT_GT(view.pixels, 1000);
        EXPECT_GT(view.distinct, 16) << "the view is one flat colour";
    }
}

// The hero's standing state given a sound event in the Object Editor, as a designer does, the
// world saved, and then its last frame made -1 in the file: the loop that fired the event at
// each seam of the looping state never ended, and the game drew no frame. A state whose frames
// run backwards shows its first frame still, and the log says so once.
TEST_F(OddValuesRun, AStateWhoseFramesRunBackwardsWithASoundEventIsShownStill)
{
    ASSERT_NO_FATAL_FAILURE(JoinTheEditorAt640(dir));
    std::ofstream(dir / "script.txt") << "3 command 32784                      # View Model-List\n"
                                         "5 tree 190 select Objects\\Characters\\Hero\\STAND\n"
                                         "6 command 32811                      # Object Editor\n"
                                         "8 click right 200 150                # the view takes the keys\n"
                                         "9 key DOWN press\n"
                                         "10 key DOWN press\n"
                                         "11 key DOWN press                    # the speed\n"
                                         "12 key SHIFT down\n"
                                         "12 key RIGHT press                   # 10 %\n"
                                         "12 key SHIFT up\n"
                                         "13 key DOWN press                    # the event's time\n"
                                         "14 key DOWN press                    # the sounds\n"
                                         "15 dialog 435 wait\n"
                                         "15 key RETURN press                  # Add Sound-FX\n" +
                                             ChosenFromList(16, 435, 1149, "CASHREGISTER_CLING") +
                                             "21 clickcontrol 435 1                # OK\n"
                                             "24 command 32825                     # Save World\n"
                                             "27 command 32771                     # Exit\n";
    ASSERT_EQ(RunEditor(dir), 0) << ReadText(dir / "output.txt");
    std::vector<uint8_t> world = World();
    const size_t stand = StateRecord(world, "Hero", "STAND");
    ASSERT_NE(stand, 0u);
    ASSERT_EQ(WordAt(world, stand + 12), 10u) << "the speed typed in the Object Editor";
    ASSERT_EQ(WordAt(world, stand + 28), 1u) << "the sound event added in the Object Editor";
    PutFloatAt(world, stand + 8, -1.0f);
    Write(world);
    fs::remove(dir / "script.txt");
    int drawn = 0;
    EXPECT_EQ(Play(60, &drawn), 0) << ReadText(dir / "output.txt");
    EXPECT_EQ(drawn, 60);
    const std::string log = Log();
    const std::string said =
        "State 'STAND' of 'Hero': frames 0 to -1 are no range to play; shown as a still frame";
    EXPECT_EQ(Occurrences(log, said), 1u) << log;
}

// A placed object whose logic record holds the largest whole number as its recorder id: the
// load counted on from it past the largest number (the sanitizer build stopped the start). The
// id is given anew, as a missing one is, and the game plays.
TEST_F(OddValuesRun, AnObjectWithTheLargestRecorderIdIsNumberedAnew)
{
    std::vector<uint8_t> world = World();
    const std::vector<size_t> records = NodeLogicRecords(world);
    ASSERT_FALSE(records.empty());
    for (size_t at = 0; at < 4; ++at)
        world[records.front() + 8 + at] = at == 3 ? 0x7f : 0xff;
    Write(world);
    int drawn = 0;
    EXPECT_EQ(Play(40, &drawn), 0) << ReadText(dir / "output.txt");
    EXPECT_EQ(drawn, 40);
    EXPECT_NE(Log().find("Game initialization complete"), std::string::npos) << Log();
}

} // namespace oddvalues
