// Saving and loading a game of 2,000 objects with logic, in MB/s, beside writing
// and reading the same bytes plainly (the same flush and rename) in the same run.
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Number of objects placed under WorldRoot; every one refers to the single "Safe" definition built
// below.
constexpr int WorldObjects = 2000;

// State shared by the four benchmarks: the temp folder, the save path and the game file built in
// memory.
struct SWorld
{
    // Keyed by the process id, so two runs at once use different folders.
    fs::path folder;
    std::string path;
    // Only its size is used, as the byte count every benchmark reports, so the four MB/s figures
    // divide by the same number.
    std::vector<uint8_t> bytes;
};

const SWorld& World()
{
    // A function-local static is built on the first call only, so whichever benchmark runs first
    // pays for building the world and the others reuse it.
    static SWorld world = [] {
        SWorld w;
        w.folder = fs::temp_directory_path() / ("varek_bench_save_" + std::to_string(::getpid()));
        fs::create_directories(w.folder);
        CreateWorldRoots();
        // One definition with a "STAND" state and fixed-kind logic; the 2,000 objects share it
        // through their reference.
        auto* safe = new CObjectNode("Safe");
        safe->AddState("STAND");
        safe->objectLogic = new CObjectLogic;
        safe->objectLogic->ownKindData = CKindData::Create(KIND_FIXED);
        safe->objectLogic->ownConditions = CKindState::Create(KIND_FIXED);
        for (int i = 0; i < WorldObjects; ++i) {
            auto* node = new CWorldObject("safe");
            node->objectKind = CWorldObject::KIND_OBJECT;
            node->reference = safe;
            // A grid 45 wide with 0.2 spacing: i = 100 gives x = 10 * 0.2 = 2.0 and z = 2 * 0.2 =
            // 0.4; 2,000 objects fill 44 full rows and 20 cells of a 45th.
            node->position = CVector(float(i % 45) * 0.2f, 0, float(i / 45) * 0.2f);
            WorldRoot->AddChild(node);
        }
        // Runs once every object is in the tree, and ids are resolved after it, both before the
        // file is built.
        CreateObjectLogic(WorldRoot);
        WorldRoot->ResolveObjectIds();
        CreateSaveFolders(w.folder.string().c_str());
        w.path = (w.folder / "game001.gam").string();
        // Builds the save's content in memory without writing it.
        BuildGameFile("bench", w.bytes);
        return w;
    }();
    return world;
}

void BM_SaveGame(benchmark::State& state)
{
    const SWorld& w = World();
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveGame(w.path, "bench"));
    // Throughput counts the in-memory file's size, not what SaveGame reports.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);

void BM_PlainWrite(benchmark::State& state)
{
    const SWorld& w = World();
    // Same folder as the save, so both writes go to the same file system.
    const fs::path plain = w.folder / "plain.bin";
    for (auto _ : state)
        benchmark::DoNotOptimize(bool(platform::WriteFileAtomically(plain, w.bytes.data(), w.bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_LoadGame(benchmark::State& state)
{
    const SWorld& w = World();
    // Saves once untimed, so the file exists even when this benchmark runs alone.
    SaveGame(w.path, "bench");
    for (auto _ : state) {
        // A fresh vector each iteration, so every read allocates as a load from disk would.
        std::vector<uint8_t> bytes;
        platform::ReadFile(w.path, bytes);
        // The file read is inside the timed loop, so this figure is reading plus loading;
        // BM_PlainRead gives the reading part alone.
        benchmark::DoNotOptimize(LoadGameFromMemory(bytes.data(), bytes.size(), false));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State& state)
{
    const SWorld& w = World();
    // As in BM_LoadGame, the file is written untimed first, so this benchmark also works alone.
    SaveGame(w.path, "bench");
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        benchmark::DoNotOptimize(platform::ReadFile(w.path, bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
