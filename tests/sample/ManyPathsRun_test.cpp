// A world in which a great many objects lead to one: the game starts on it in seconds. Each
// path needs its way back, which the start adds; looking each one up in the list that grows
// with them, and taking them apart one by one as the program ends, cost the square of their
// number (300,000 paths did not start within minutes).
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <chrono>
#include <string>

namespace {

using namespace sampletest;

constexpr int kPaths = 300'000;

// The sample with a square of `kPaths` places beside the street, each leading to the square's
// middle; the middle leads nowhere yet.
void AddASquareOfPlaces(const fs::path& dir)
{
    ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
    auto* square = new CWorldObject("Platz");
    square->objectKind = CWorldObject::KIND_GROUP;
    WorldRoot->AddChild(square);
    auto* middle = new CWorldObject("Mitte");
    middle->position = CVector(20.0f, 0.0f, 20.0f);
    square->AddChild(middle);
    for (int i = 0; i < kPaths; ++i) {
        auto* place = new CWorldObject;
        place->position = CVector(20.0f + float(i % 500) * 0.01f, 0.0f, 20.0f + float(i / 500) * 0.01f);
        square->AddChild(place);
        place->AddConnection(middle, false);
    }
    std::string error;
    ASSERT_TRUE(SaveWorld((dir / "Varek.wld").string().c_str(), &error)) << error;
    ClearWorld();
}

TEST(ManyPathsRun, TheGameStartsAndEndsInSecondsOnAWorldWhereThousandsOfPlacesLeadToOne)
{
    const fs::path dir = TempFolder("ManyPaths");
    std::string output;
    ASSERT_TRUE(MakeSample(dir, &output)) << output;
    {
        testsupport::KeepWorkingFolder keep;
        AddASquareOfPlaces(dir);
    }
    ASSERT_FALSE(HasFailure());
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();

    // Killed after three minutes: before, the start alone took longer.
    const auto began = std::chrono::steady_clock::now();
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=3"
                              " timeout -s KILL 180 ./Varek -window -logging > output.txt 2>&1");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << "after " << seconds << " s\n" << ReadText(dir / "output.txt");

    // Every place got its way back from the middle, one line each, and the game went on.
    const size_t loaded = log.find("World loaded successfuly");
    ASSERT_NE(loaded, std::string::npos) << ReadText(dir / "output.txt");
    const std::string repaired = "Missing connection (repaired)\n";
    int lines = 0;
    for (size_t at = log.find(repaired, loaded); at != std::string::npos; at = log.find(repaired, at + 1))
        ++lines;
    EXPECT_EQ(lines, kPaths);
    EXPECT_NE(log.find("Calculating anti-ground connections...", loaded), std::string::npos);
    if (!HasFailure())
        fs::remove_all(dir);
}

} // namespace
