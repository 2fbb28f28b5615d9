// Loading and saving generated worlds of 5,000 to 80,000 nodes (25 to 400
// models, about 2.5 to 40 MB), in the game and in the editor, against a plain
// read and a plain atomic write of the same bytes in the same run; and loads of
// worlds whose nodes all lead to one node (10,000 to 160,000 of them). The first
// argument is the node count, the second the model count; MB/s is the
// bytes-per-second figure of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/navigation/InstallNavigation.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"

namespace {

namespace fs = std::filesystem;

CRootNode* MakeModel(int seed, int vertices)
{
    CRootNode built;
    auto* frame = static_cast<CFrameNode*>(built.AddChild(new CFrameNode("Frame")));
    frame->scaling = CVector(1, 1, 1);
    auto* mesh = static_cast<CMeshNode*>(frame->AddChild(new CMeshNode("Mesh")));
    std::vector<MeshVertex> v(static_cast<size_t>(vertices));
    for (int i = 0; i < vertices; ++i) {
        const float f = float(i + seed);
        v[size_t(i)] =
            MeshVertex{f * 0.01f, float(i % 17), f * 0.02f, 0, 1, 0, f * 0.001f, 0.5f, 0.25f, 0.75f};
    }
    mesh->SetVertices(v.data(), vertices);
    std::vector<uint16_t> idx;
    for (int i = 0; i + 2 < vertices; ++i) {
        idx.push_back(uint16_t(i));
        idx.push_back(uint16_t(i + 1));
        idx.push_back(uint16_t(i + 2));
    }
    mesh->SetIndices(idx.data(), int32_t(idx.size()));
    CChunkWriter w;
    built.SaveToMemory(w);
    auto* root = new CRootNode;
    ParseTmfChunks(w.Data().data(), w.Data().size(), root);
    return root;
}

// Models of 1,500 vertices, two object definitions and placed nodes in groups
// of 100, with path connections between neighbours.
std::string MakeWorld(int nodes, int modelCount)
{
    {
        GameModeFlag = 0;
        CreateWorldRoots();
        ClearWorld();
        std::vector<CModelEntry*> models;
        for (int m = 0; m < modelCount; ++m) {
            auto* e = new CModelEntry;
            e->SetName(("model" + std::to_string(m)).c_str());
            e->model = MakeModel(m, 1500);
            ModelListRoot->AddChild(e);
            models.push_back(e);
        }
        auto* door = new CObjectNode("Door");
        door->AddState("CLOSED")->modelEntry = models[0];
        door->AddState("OPEN")->modelEntry = models[1];
        new CObjectNode("Safe");
        for (int g = 0; g < nodes / 100; ++g) {
            auto* group = new CWorldObject(("group" + std::to_string(g)).c_str());
            WorldRoot->AddChild(group);
            CWorldObject* previous = nullptr;
            for (int n = 0; n < 100; ++n) {
                auto* node = new CWorldObject;
                node->objectKind = n % 10 == 0 ? CWorldObject::KIND_OBJECT : CWorldObject::KIND_MODEL;
                node->reference =
                    n % 10 == 0 ? static_cast<void*>(door) : models[size_t((g + n) % modelCount)];
                node->position = CVector(float(g), 0, float(n));
                group->AddChild(node);
                if (previous) {
                    node->AddConnection(previous, false);
                    previous->AddConnection(node, false);
                }
                previous = node;
            }
        }
        const fs::path file = fs::temp_directory_path() / ("varek-bench-" + std::to_string(::getpid()) + "-" +
                                                           std::to_string(nodes) + ".wld");
        SaveWorld(file.c_str());
        ClearWorld();
        return file.string();
    }
}

// One node that every other leads to, as a town's square or a big hall may be: the nodes stand
// in a row beside the hub, which leads back to every second of them; the load's repair adds the
// other ways back. The entries are made directly, as a load makes them: adding them one by one
// checks the hub's whole list each time.
std::string MakeHubWorld(int nodes)
{
    GameModeFlag = 0;
    CreateWorldRoots();
    ClearWorld();
    auto* group = new CWorldObject("hub group");
    WorldRoot->AddChild(group);
    auto* hub = new CWorldObject("hub");
    group->AddChild(hub);
    hub->connections.reserve(size_t(nodes / 2 + 1));
    for (int n = 0; n < nodes; ++n) {
        auto* node = new CWorldObject;
        node->position = CVector(float(n % 100), 0, float(n / 100));
        group->AddChild(node);
        SConnection out;
        out.target = hub;
        node->connections.push_back(out);
        hub->incoming.push_back(node);
        if (n % 2 == 0) {
            SConnection back;
            back.target = node;
            hub->connections.push_back(back);
            node->incoming.push_back(hub);
        }
    }
    const fs::path file = fs::temp_directory_path() / ("varek-bench-" + std::to_string(::getpid()) + "-hub-" +
                                                       std::to_string(nodes) + ".wld");
    SaveWorld(file.c_str());
    ClearWorld();
    return file.string();
}

struct SWorldFiles
{
    std::map<int, std::string> paths;
    ~SWorldFiles()
    {
        for (const auto& [nodes, path] : paths) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    }
};

const std::string& WorldPath(const benchmark::State& state)
{
    static SWorldFiles files;
    const int nodes = int(state.range(0));
    auto it = files.paths.find(nodes);
    if (it == files.paths.end())
        it = files.paths.emplace(nodes, MakeWorld(nodes, int(state.range(1)))).first;
    return it->second;
}

size_t FileSize(const benchmark::State& state)
{
    return size_t(fs::file_size(WorldPath(state)));
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = WorldPath(state);
    std::vector<char> buffer(FileSize(state));
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
    state.counters["MB"] = double(buffer.size()) / 1e6;
}

void BM_PlainWrite(benchmark::State& state)
{
    std::string bytes;
    platform::ReadFile(WorldPath(state), bytes);
    const std::string out = WorldPath(state) + ".plain.wld";
    for (auto _ : state)
        if (!platform::WriteFileAtomically(out, bytes.data(), bytes.size()))
            state.SkipWithError("the file was not written");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    fs::remove(out);
}

void LoadBench(benchmark::State& state, uint8_t game)
{
    const std::string& path = WorldPath(state);
    const fs::path cwd = fs::current_path();
    // As in the program, a load builds the street network through navigation's hook.
    InstallNavigation();
    for (auto _ : state) {
        GameModeFlag = game;
        if (!LoadWorld(path.c_str(), LOADWORLD_OPEN))
            state.SkipWithError("the world did not load");
        state.PauseTiming();
        ClearWorld();
        state.ResumeTiming();
    }
    fs::current_path(cwd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize(state)));
}

void BM_LoadWorldGame(benchmark::State& state)
{
    LoadBench(state, 1);
}

void BM_LoadWorldEditor(benchmark::State& state)
{
    LoadBench(state, 0);
}

void BM_SaveWorld(benchmark::State& state)
{
    const std::string& path = WorldPath(state);
    GameModeFlag = 0;
    LoadWorld(path.c_str(), LOADWORLD_OPEN);
    const std::string out = path + ".out.wld";
    for (auto _ : state)
        if (!SaveWorld(out.c_str()))
            state.SkipWithError("the world was not saved");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSize(state)));
    ClearWorld();
    fs::remove(out);
    fs::path bak = out;
    fs::remove(bak.replace_extension(".bak"));
}

// A hub world of the given node count, made once per size.
const std::string& HubWorldPath(const benchmark::State& state)
{
    static SWorldFiles files;
    const int nodes = int(state.range(0));
    auto it = files.paths.find(nodes);
    if (it == files.paths.end())
        it = files.paths.emplace(nodes, MakeHubWorld(nodes)).first;
    return it->second;
}

// Loads of a world whose nodes all lead to one, with the repair that adds the ways back (the
// editor's load runs it, the game's start); the clear that follows is timed too,
// as a program clears the world before it loads the next. Each step must stay linear in the
// number of paths: one of 300,000 paths took minutes where it now takes a fraction of a second.
void HubBench(benchmark::State& state, uint8_t game)
{
    const std::string& path = HubWorldPath(state);
    const fs::path cwd = fs::current_path();
    InstallNavigation();
    for (auto _ : state) {
        GameModeFlag = game;
        std::string error;
        if (!LoadWorld(path.c_str(), LOADWORLD_OPEN, &error)) {
            state.SkipWithError(("the world did not load: " + error).c_str());
            break;
        }
        if (game)
            CWorldObject::RepairConnections(WorldRoot); // as game initialisation does
        ClearWorld();
    }
    fs::current_path(cwd);
    state.counters["paths"] = double(state.range(0) + state.range(0) / 2);
}

void BM_LoadHubWorldGame(benchmark::State& state)
{
    HubBench(state, 1);
}

void BM_LoadHubWorldEditor(benchmark::State& state)
{
    HubBench(state, 0);
}

} // namespace

// Sizes as node and model counts; each figure sits beside its reference.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (const int nodes : {5000, 10000, 20000, 40000, 80000})
        b->Args({nodes, nodes / 200});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlainRead)->Apply(Sizes);
BENCHMARK(BM_LoadWorldGame)->Apply(Sizes);
BENCHMARK(BM_LoadWorldEditor)->Apply(Sizes);
BENCHMARK(BM_PlainWrite)->Apply(Sizes);
BENCHMARK(BM_SaveWorld)->Apply(Sizes);
BENCHMARK(BM_LoadHubWorldGame)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHubWorldEditor)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

namespace {

using Clock = std::chrono::steady_clock;

// Node counts of the table's worlds, about 3 to 35 MB.
constexpr int kTableNodes[] = {6500, 10000, 20000, 35000, 50000, 70000};

// With `--cpu` the pairs count the thread's processor time instead of the wall
// clock: on a machine busy with other work, the wall clock mostly measures the
// waits for a processor, which hit a long load more often than a short read.
bool CpuClock = false;

double NowMs()
{
    if (!CpuClock)
        return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Ms(double since)
{
    return NowMs() - since;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One plain read of the whole file into a buffer, as the reference for a load.
double PlainReadMs(const std::string& path, std::vector<char>& buffer)
{
    const double t = NowMs();
    FILE* f = std::fopen(path.c_str(), "rb");
    const size_t got = f ? std::fread(buffer.data(), 1, buffer.size(), f) : 0;
    if (f)
        std::fclose(f);
    benchmark::DoNotOptimize(got);
    return Ms(t);
}

// The least a load can do with the same bytes, as the floor beside the real
// load: the file taken in as the load takes it, then every chunk stepped through
// with the one chunk reader and its body's words copied out in one run (as the
// load copies vertex runs) into a buffer kept from call to call. Nothing is built.
double MinimalParseMs(const std::string& path, std::vector<int32_t>& out)
{
    const double t = NowMs();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    CChunkStream stream(fd);
    CChunkReader& r = stream.Reader();
    SChunkHeader header;
    CChunkReader body;
    size_t used = 0;
    while (r.NextChunk(header, body) == CHUNK_OK) {
        const size_t words = std::min(body.Remaining() / 4, out.size() - used);
        body.ReadI32s(out.data() + used, words);
        used += words;
    }
    ::close(fd);
    benchmark::DoNotOptimize(used);
    return Ms(t);
}

double LoadMs(const std::string& path, uint8_t game)
{
    const fs::path cwd = fs::current_path();
    GameModeFlag = game;
    const double t = NowMs();
    LoadWorld(path.c_str(), LOADWORLD_OPEN);
    const double ms = Ms(t);
    ClearWorld();
    fs::current_path(cwd);
    return ms;
}

// Each figure as the median of interleaved pairs with its reference, so that a
// busy machine slows both alike: game and editor load against one plain read of
// the file, save against one plain atomic write of the same bytes (flush and
// rename included). Sizes from 3 to 35 MB. The minimal parse of the same file
// (read and every word through the chunk reader) stands beside the game load.
void PrintPairs(int pairs, int onlyNodes)
{
    std::printf("\n%-12s %8s | %9s %9s %6s %9s %6s | %9s %9s %6s | %9s %9s %6s\n", "nodes/models", "MB",
                "read ms", "game ms", "ratio", "parse ms", "ratio", "read ms", "edit ms", "ratio", "write ms",
                "save ms", "ratio");
    for (const int nodes : kTableNodes) {
        if (onlyNodes && nodes != onlyNodes)
            continue;
        static SWorldFiles files;
        const std::string path = MakeWorld(nodes, nodes / 200);
        files.paths.emplace(-nodes, path);
        std::vector<char> buffer(size_t(fs::file_size(path)));
        std::vector<int32_t> words(buffer.size() / 4);
        std::vector<double> readG, game, parse, readE, editor, write, save;
        for (int i = 0; i < pairs; ++i) {
            readG.push_back(PlainReadMs(path, buffer));
            game.push_back(LoadMs(path, 1));
            parse.push_back(MinimalParseMs(path, words));
            readE.push_back(PlainReadMs(path, buffer));
            editor.push_back(LoadMs(path, 0));
        }
        GameModeFlag = 0;
        LoadWorld(path.c_str(), LOADWORLD_OPEN);
        const std::string plainOut = path + ".plain.wld", savedOut = path + ".out.wld";
        for (int i = 0; i < pairs; ++i) {
            double t = NowMs();
            platform::WriteFileAtomically(plainOut, buffer.data(), buffer.size());
            write.push_back(Ms(t));
            t = NowMs();
            SaveWorld(savedOut.c_str());
            save.push_back(Ms(t));
        }
        ClearWorld();
        for (const std::string& out : {plainOut, savedOut, path + ".out.bak"}) {
            std::error_code ec;
            fs::remove(out, ec);
        }
        const double r = Median(readG), g = Median(game), p = Median(parse), re = Median(readE),
                     e = Median(editor), w = Median(write), sv = Median(save);
        std::printf(
            "%5d/%-6d %8.2f | %9.3f %9.2f %6.1f %9.3f %6.1f | %9.3f %9.2f %6.1f | %9.2f %9.2f %6.1f\n", nodes,
            nodes / 200, double(buffer.size()) / 1e6, r, g, g / r, p, p / r, re, e, e / re, w, sv, sv / w);
        std::fflush(stdout);
    }
}

// Game-mode loads alone, for a profiler to look at (`--loads=N --nodes=N`), of a generated
// world or of a world file of one's own (`--world=PATH`, e.g. the sample installation's), with
// one plain read of the file before each load as the reference.
void LoadOnly(int loads, int nodes, const std::string& world)
{
    static SWorldFiles files;
    std::string path = world;
    if (path.empty()) {
        path = MakeWorld(nodes ? nodes : 6500, (nodes ? nodes : 6500) / 200);
        files.paths.emplace(-1, path);
    }
    std::vector<char> buffer(size_t(fs::file_size(path)));
    std::vector<double> read, load;
    for (int i = 0; i < loads; ++i) {
        read.push_back(PlainReadMs(path, buffer));
        load.push_back(LoadMs(path, 1));
    }
    double total = 0;
    for (const double ms : load)
        total += ms;
    std::printf("%d loads, %.3f ms each (median %.3f beside a read of %.3f: %.1f times)\n", loads,
                total / loads, Median(load), Median(read), Median(load) / Median(read));
}

// Saves alone of one loaded world, for a profiler to look at (`--saves=N --nodes=N`).
void SaveOnly(int saves, int nodes)
{
    static SWorldFiles files;
    const std::string path = MakeWorld(nodes ? nodes : 6500, (nodes ? nodes : 6500) / 200);
    files.paths.emplace(-1, path);
    GameModeFlag = 0;
    LoadWorld(path.c_str(), LOADWORLD_OPEN);
    const std::string out = path + ".out.wld";
    files.paths.emplace(-2, out);
    files.paths.emplace(-3, path + ".out.bak");
    double total = 0;
    for (int i = 0; i < saves; ++i) {
        const double t = NowMs();
        SaveWorld(out.c_str());
        total += Ms(t);
    }
    ClearWorld();
    std::printf("%d saves, %.3f ms each\n", saves, total / saves);
}

// The table's worlds kept in `dir`, for whole-process runs of the tool.
bool WriteWorlds(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    for (const int nodes : kTableNodes) {
        const std::string made = MakeWorld(nodes, nodes / 200);
        const fs::path kept = dir / ("world-" + std::to_string(nodes) + ".wld");
        fs::rename(made, kept, ec);
        if (ec) {
            fs::copy_file(made, kept, fs::copy_options::overwrite_existing, ec);
            fs::remove(made);
        }
        if (ec)
            return false;
        std::printf("%s %.2f MB\n", kept.c_str(), double(fs::file_size(kept)) / 1e6);
    }
    return true;
}

} // namespace

// `--write=DIR` keeps the table's worlds in DIR and stops;
// `--pairs=N` prints only the table of interleaved pairs (N of each);
// `--nodes=N` keeps only the row of that size; `--cpu` times processor use;
// `--loads=N` only loads in game mode, `--saves=N` only saves.
int main(int argc, char** argv)
{
    int pairs = 0, nodes = 0, loads = 0, saves = 0;
    std::string world;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--world=", 8) == 0)
            world = argv[i] + 8;
        if (std::strncmp(argv[i], "--write=", 8) == 0)
            return WriteWorlds(argv[i] + 8) ? 0 : 1;
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
        if (std::strncmp(argv[i], "--nodes=", 8) == 0)
            nodes = std::atoi(argv[i] + 8);
        if (std::strcmp(argv[i], "--cpu") == 0)
            CpuClock = true;
        if (std::strncmp(argv[i], "--loads=", 8) == 0)
            loads = std::max(1, std::atoi(argv[i] + 8));
        if (std::strncmp(argv[i], "--saves=", 8) == 0)
            saves = std::max(1, std::atoi(argv[i] + 8));
    }
    if (saves) {
        SaveOnly(saves, nodes);
        return 0;
    }
    if (loads) {
        LoadOnly(loads, nodes, world);
        return 0;
    }
    if (pairs) {
        PrintPairs(pairs, nodes);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintPairs(7, 0);
    return 0;
}
