// The game step on a world of 2,000 model instances, split into simulation,
// visibility and drawing, against the same step on an empty world in the same run.
// Run under a display (xvfb-run) like the program itself.

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/InstallApp.h"
#include "GAMES/Rulo2/app/ScriptedRun.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/app/ShellWorld.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Number of tile instances LoadBigWorld places.
constexpr int WorldObjects = 2000;
// Per-process temp folder, removed at the end of main.
fs::path workDir;
// Set once in main before any benchmark runs; both benchmarks skip with an error while it is
// false.
bool deviceReady = false;

bool StartDevice()
{
    workDir = fs::temp_directory_path() / ("varek_bench_shell_" + std::to_string(::getpid()));
    fs::create_directories(workDir);
    ::setenv("XDG_CONFIG_HOME", workDir.c_str(), 1);
    InstallSubsystems();
    WindowedFlag = 1;
    auto* window = new CMainWindow();
    // Fails without a display; main then prints a message and the benchmarks skip.
    if (!window->CreateMainWindow())
        return false;
    // The window is stored in both globals before the drivers are enumerated and DirectX is
    // started.
    MainWindow = window;
    DX.mainWindow = window;
    if (!EnumerateDrivers() || !InitDirectX())
        return false;
    CreateWorldRoots();
    window->switchMode();
    return true;
}

// 2,000 tiles on a square grid around the origin, saved and loaded as at start-up.
bool LoadBigWorld()
{
    // Clears first, so nothing from an earlier benchmark is counted with the 2,000 tiles.
    ClearWorld();
    CModelEntry* tile = shelltest::AddTileEntry(0.2f);
    const int side = 45;
    for (int i = 0; i < WorldObjects; ++i)
        shelltest::AddInstance(
            WorldRoot, tile,
            CVector(float(i % side - side / 2) * 0.25f, 0, float(i / side - side / 2) * 0.25f));
    // The world is saved and loaded again, so the timed world comes from a file as at start-up.
    const std::string file = (workDir / "Bench.wld").string();
    if (!SaveWorld(file.c_str()))
        return false;
    ClearWorld();
    if (!LoadWorld(file.c_str(), LOADWORLD_OPEN))
        return false;
    AfterWorldLoaded();
    return true;
}

void RunFrames(benchmark::State& state)
{
    // Clock and step times are reset, so the counters cover only the frames of this benchmark.
    GameClock = GameClockState();
    SFrameClockHooks hooks;
    hooks.timeSource = FixedStepTime;
    hooks.gameFrame = RunGameFrame;
    StepTimes = GameStepTimes();
    for (auto _ : state)
        FrameClockIdle(GameClock, hooks);
    // With no frame run the sums are divided by 1; otherwise each counter is a per-frame mean,
    // e.g. 30 ms of drawing over 10 frames gives 3 ms.
    const double frames = StepTimes.frames > 0 ? StepTimes.frames : 1;
    state.counters["simulation_ms"] = StepTimes.simulationMs / frames;
    state.counters["visibility_ms"] = StepTimes.visibilityMs / frames;
    state.counters["drawing_ms"] = StepTimes.drawingMs / frames;
}

void BM_GameStepEmptyWorld(benchmark::State& state)
{
    if (!deviceReady) {
        state.SkipWithError("no device");
        return;
    }
    // Clears the world, so this run is the empty-world baseline.
    ClearWorld();
    RunFrames(state);
}
BENCHMARK(BM_GameStepEmptyWorld)->Unit(benchmark::kMillisecond);

void BM_GameStep2000Objects(benchmark::State& state)
{
    // When there is no device, the world is never built; the build happens before RunFrames, so it
    // is not timed.
    if (!deviceReady || !LoadBigWorld()) {
        state.SkipWithError("no device or world");
        return;
    }
    RunFrames(state);
    // The world is cleared afterwards, so later benchmarks start from an empty world.
    ClearWorld();
}
BENCHMARK(BM_GameStep2000Objects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The device is made once, after the benchmark flags are parsed, and shared by every
    // benchmark.
    deviceReady = StartDevice();
    if (!deviceReady)
        std::fprintf(stderr, "the device could not be made (is there a display?)\n");
    benchmark::RunSpecifiedBenchmarks();
    fs::remove_all(workDir);
    // std::_Exit ends the process with status 0 at once, without static destructors or atexit
    // handlers.
    std::_Exit(0);
}
