// The large variant of the sample installation, a town of ten street blocks:
// it is made on demand, copies byte for byte through varek-tool, and the game
// draws its street; moved far from the origin, it looks, plays and saves the same, and the
// editor opens on it there.
#include "tests/sample/OddValues.h"
#include "tests/sample/SampleTestUtil.h"

namespace {

using namespace sampletest;

TEST(LargeTown, LoadsRoundTripsAndDrawsItsStreet)
{
    const fs::path dir = TempFolder("LargeTown");
    std::string output;
    ASSERT_TRUE(MakeSample(dir, &output, "large")) << output;

    // Ten blocks of four houses, each block with its lamps and trees.
    const std::string dumpFile = (dir / "dump.txt").string();
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' world dump " + Quote(dir / "Varek.wld") +
                         " >" + Quote(dumpFile) + " 2>&1"),
              0);
    const std::string dump = ReadText(dumpFile);
    int houses = 0;
    for (size_t at = dump.find("\"Haus_"); at != std::string::npos; at = dump.find("\"Haus_", at + 1))
        ++houses;
    EXPECT_EQ(houses, 40);

    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' world roundtrip " +
                         Quote(dir / "Varek.wld") + " " + Quote(dir / "copy.wld") + " 2>&1"),
              0);
    EXPECT_EQ(ReadBytes(dir / "Varek.wld"), ReadBytes(dir / "copy.wld"));

    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // Past the intro's fade, the picture; then the view drawn back to see up the pavement into the
    // next block and a click there: the hero walks on along the street, out of his own block. The
    // pavement is one ground from the town's edge, 14 units behind him, to its far end: it is
    // walked wherever it lies, not only in its first 12.8 units (he once stood still).
    std::ofstream(dir / "input.txt") << "16 wheel -40\n"
                                        "26 probe 310 25\n"
                                        "26 click left 310 25\n"
                                        "260 where Hero\n";
    ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                         " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=261 VAREK_FIXED_STEP=1"
                         " VAREK_SNAPSHOTS=15 VAREK_INPUT_SCRIPT=input.txt ./Varek -window -logging"
                         " > output.txt 2>&1"),
              0)
        << ReadText(dir / "output.txt");
    const std::vector<uint8_t> shot = ReadBytes(dir / "snapshot00015.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(shot, 0, 0, &w, &h, &rgb));
    // The camera behind the hero on the pavement: the road on the right, grey, textured asphalt.
    const SRegion road = Mean(shot, w * 3 / 4 - 30, h / 2, w - 20, h - 20);
    EXPECT_LT(road.r, 130);
    EXPECT_NEAR(road.r, road.b, 20);
    EXPECT_NEAR(road.g, road.b, 20);
    EXPECT_GT(road.distinct, 8);
    const SRegion whole = Mean(shot, 0, 0, w, h);
    EXPECT_GE(whole.distinct, 64) << "houses, lamps and gardens around the road";
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos);
    // The start's cost grows with the file, not with its 1,511 nodes: the loading screen draws at
    // most one picture per 100 ms of its clock, which fixed steps advance by 40 ms a 4 KB read
    // (it once drew one for every third node: 527 here, ten thousand for a town of 30,000 nodes).
    int pictures = -1;
    size_t bytes = 0;
    const size_t drawn = log.find("Loading screen: ");
    ASSERT_NE(drawn, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + drawn, "Loading screen: %d pictures drawn for %zu bytes", &pictures,
                          &bytes),
              2);
    EXPECT_EQ(bytes, ReadBytes(dir / "Varek.wld").size());
    EXPECT_LE(size_t(pictures), bytes / 8192 + 8) << "loading pictures for a file of " << bytes << " bytes";
    // The blocks are 7.5 long, the hero's from -4 to 3.5 along z; the pavement from -14 on.
    // "Probe X Y: ground x y z" and "Where PATH at N ms: x y z".
    const auto logged = [&log](const char* prefix, float* x, float* z) {
        const size_t at = log.find(prefix);
        if (at == std::string::npos)
            return false;
        std::string rest = log.substr(log.find(": ", at) + 2);
        if (rest.rfind("ground ", 0) == 0)
            rest = rest.substr(7);
        float y = 0;
        return std::sscanf(rest.c_str(), "%f %f %f", x, &y, z) == 3;
    };
    float aimX = 0, aimZ = 0, atX = 0, atZ = 0;
    ASSERT_TRUE(logged("Probe 310 25", &aimX, &aimZ)) << log;
    ASSERT_GT(aimZ, 3.7f) << "the click does not reach into the next block";
    ASSERT_TRUE(logged("Where Hero at ", &atX, &atZ)) << log;
    EXPECT_GT(atZ, 3.6f) << "the hero stopped in his own block";
    EXPECT_NEAR(atX, aimX, 0.2f);

    // The same town 200,000 units out along x and z, beyond where the bounds of groups and grounds
    // once began and where floats before the view lost the road's dashes: the same picture, as
    // bright, the hero and the houses lit as at the origin, and a click on a door walks the hero
    // towards it there too.
    const fs::path far = TempFolder("FarTown");
    ASSERT_TRUE(MakeSample(far, &output, "far")) << output;
    ASSERT_TRUE(JoinInstallation(far, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(far / "input.txt") << "15 snapshot look.bmp\n"
                                        "16 clickobject \\Haus_03\\Stockwerk_1\\aussen\\Door_Left\n"
                                        "60 where Hero\n";
    ASSERT_EQ(RunCommand("cd " + Quote(far) + " && env XDG_CONFIG_HOME=" + Quote(far / "config") +
                         " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=61 VAREK_FIXED_STEP=1"
                         " VAREK_INPUT_SCRIPT=input.txt ./Varek -window -logging > output.txt 2>&1"),
              0)
        << ReadText(far / "output.txt");
    const std::vector<uint8_t> farShot = ReadBytes(far / "look.bmp");
    int fw = 0, fh = 0;
    ASSERT_TRUE(BmpPixel(farShot, 0, 0, &fw, &fh, &rgb));
    ASSERT_EQ(fw, w);
    const struct
    {
        const char* what;
        int x0, y0, x1, y1;
    } regions[] = {{"the whole picture", 0, 0, w, h},
                   {"the hero", w / 2 - 30, h / 3, w / 2 + 30, h * 2 / 3},
                   {"the house on the left", 0, 0, w / 4, h / 3}};
    // The road's white dashes, 3 by 30 hundredths of a unit, as many out there as at home.
    const auto dashPixels = [](const std::vector<uint8_t>& picture, int x0, int y0, int x1, int y1) {
        int count = 0, pw = 0, ph = 0;
        uint32_t c = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (BmpPixel(picture, x, y, &pw, &ph, &c))
                    count += (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
        return count;
    };
    const int dashesHere = dashPixels(shot, w / 2 + 60, 0, w, h * 3 / 4);
    EXPECT_GT(dashesHere, 500);
    EXPECT_NEAR(dashPixels(farShot, w / 2 + 60, 0, w, h * 3 / 4), dashesHere, dashesHere / 5);
    for (const auto& region : regions) {
        const SRegion here = Mean(shot, region.x0, region.y0, region.x1, region.y1);
        const SRegion there = Mean(farShot, region.x0, region.y0, region.x1, region.y1);
        EXPECT_NEAR(here.r, there.r, 6) << region.what;
        EXPECT_NEAR(here.g, there.g, 6) << region.what;
        EXPECT_NEAR(here.b, there.b, 6) << region.what;
    }
    const std::string farLog = ReadText(far / "log.txt");
    const size_t where = farLog.find("Where Hero at ");
    ASSERT_NE(where, std::string::npos) << farLog;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(farLog.c_str() + farLog.find(": ", where) + 2, "%f %f %f", &x, &y, &z), 3);
    // He started at (-0.72, 0.1) from the town's corner; the door lies up the pavement.
    EXPECT_NEAR(x, 200000.0f - 0.72f, 0.2f);
    EXPECT_GT(z, 200000.0f + 0.4f) << "the hero did not walk towards the door";

    // The game saved at its end there keeps the hero's place to the last bit and the clock, and
    // the game's own reader takes the save back whole.
    const std::vector<uint8_t> saved = ReadBytes(far / "Savegame" / "game000.gam");
    // The log's six decimals tell x and z out there to the bit, not y near 0: x, y, z stand in a row.
    bool placeKept = false;
    for (size_t at = 0; at + 12 <= saved.size() && !placeKept; ++at) {
        float kept[3];
        std::memcpy(kept, saved.data() + at, sizeof kept);
        placeKept = kept[0] == x && kept[2] == z && std::fabs(kept[1] - y) < 1e-5f;
    }
    EXPECT_TRUE(placeKept) << "the hero's place is not in the saved game as it was in play";
    ASSERT_EQ(RunCommand("cd " + Quote(far) + " && '" + VAREK_TOOL_PATH +
                         "' game roundtrip Savegame/game000.gam again.gam --world Varek.wld > tool.txt 2>&1"),
              0)
        << ReadText(far / "tool.txt");
    EXPECT_EQ(ReadBytes(far / "again.gam"), saved);
    ASSERT_EQ(RunCommand("cd " + Quote(far) + " && '" + VAREK_TOOL_PATH +
                         "' game dump Savegame/game000.gam > dump.txt 2>&1"),
              0);
    const int playedMs = std::atoi(farLog.c_str() + where + std::strlen("Where Hero at "));
    EXPECT_NE(ReadText(far / "dump.txt").find("game clock " + std::to_string(playedMs) + " "),
              std::string::npos)
        << ReadText(far / "dump.txt");

    // The editor opened on the far town shows it: its view stands over the hero, not at the
    // origin, where there is nothing but the grid. The town at the origin let go over the window
    // takes the view back there, and the far one dropped after it takes it out again.
    ASSERT_TRUE(JoinInstallation(far, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    fs::copy_file(dir / "Varek.wld", far / "near.wld", ec);
    ASSERT_FALSE(ec) << ec.message();
    // A world with a piece of road 2,000,000 out, farther than a saved game keeps a place: opened,
    // the designer is told at once, naming the piece; Save World refuses it with a message naming
    // the piece, and the file stays as it was.
    std::vector<uint8_t> beyond = ReadBytes(far / "Varek.wld");
    const std::vector<SPlacedNode> nodes = sampletest::PlacedNodes(beyond);
    const auto piece =
        std::find_if(nodes.begin(), nodes.end(), [](const SPlacedNode& n) { return n.kind == 1; });
    ASSERT_NE(piece, nodes.end());
    PutFloatAt(beyond, piece->place, 2e6f);
    std::ofstream(far / "beyond.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(beyond.data()), std::streamsize(beyond.size()));
    std::ofstream(far / "edit.txt") << "2 snapshot edit.bmp\n"
                                       "3 answer ok\n"
                                       "3 drop near.wld\n"
                                       "4 snapshot near.bmp\n"
                                       "5 answer ok\n"
                                       "5 drop Varek.wld\n"
                                       "6 snapshot again.bmp\n"
                                       "7 answer ok\n"
                                       "7 drop beyond.wld\n"
                                       "9 command 32825   # Save World\n";
    ASSERT_EQ(
        RunCommand("cd " + Quote(far) + " && env XDG_CONFIG_HOME=" + Quote(far / "config") +
                   " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1 "
                   "VAREK_EXIT_AFTER_FRAMES=12"
                   " VAREK_INPUT_SCRIPT=edit.txt ./VarekEdit -window -logging Varek.wld > output.txt 2>&1"),
        0)
        << ReadText(far / "output.txt");
    const std::string editLog = ReadText(far / "log.txt");
    EXPECT_NE(editLog.find("/near.wld'"), std::string::npos) << editLog;
    EXPECT_EQ(editLog.find("the current world was kept"), std::string::npos) << editLog;
    const size_t told = editLog.find("beyond.wld': \"");
    ASSERT_NE(told, std::string::npos) << editLog;
    const std::string toldLine = editLog.substr(told, editLog.find('\n', told) - told);
    EXPECT_NE(toldLine.find("\" stands at (2e+06, 0"), std::string::npos) << toldLine;
    EXPECT_NE(toldLine.find("Save World refuses the world until it is moved nearer"), std::string::npos)
        << toldLine;
    EXPECT_EQ(Occurrences(editLog, ": Save World refuses the world until it is moved nearer"), 1u)
        << "the near and the far town are no matter";
    const size_t refused = editLog.find("beyond.wld: not saved, the file stays as it was: \"", told);
    ASSERT_NE(refused, std::string::npos) << editLog;
    EXPECT_NE(editLog.find("\" stands at (2e+06, 0", refused), std::string::npos) << editLog.substr(refused);
    EXPECT_EQ(ReadBytes(far / "beyond.wld"), beyond);
    for (const char* picture : {"edit.bmp", "near.bmp", "again.bmp"}) {
        SCOPED_TRACE(picture);
        const std::vector<uint8_t> editShot = ReadBytes(far / picture);
        int ew = 0, eh = 0;
        ASSERT_TRUE(BmpPixel(editShot, 0, 0, &ew, &eh, &rgb));
        // Below the statistics: the pavement, the road and the houses' walls, in many colours.
        const SRegion below = Mean(editShot, 0, eh / 2, ew, eh);
        EXPECT_GE(below.distinct, 32) << "the editor's view shows nothing of the world";
        EXPECT_GT(below.r + below.g + below.b, 150.0);
        // The hero in the middle of the view.
        const SRegion middle = Mean(editShot, ew / 2 - 16, eh / 3, ew / 2 + 16, eh / 2);
        EXPECT_GE(middle.distinct, 8);
    }
    if (!::testing::Test::HasFailure()) {
        fs::remove_all(dir);
        fs::remove_all(far);
    }
}

} // namespace
