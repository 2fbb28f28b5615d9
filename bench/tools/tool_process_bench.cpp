// `varek-tool pack` and `unpack` as whole processes (start, one read, one write,
// exit) beside `gzip -1` / `gzip -d` and `zstd -1` / `zstd -d` on the same bytes:
// an empty file, which shows the start-up alone, and the sample world. Each
// figure is the median of interleaved runs, so that a busy machine slows both
// sides alike. Then `world roundtrip` beside `cp`, with its peak memory against
// the file. `bench_tool_process [--cpu] [RUNS [WORLD...]]`; gzip and zstd come from PATH,
// the tool from the build unless VAREK_TOOL names one.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The largest resident set of the last program Run waited for, in bytes.
double LastPeakBytes = 0;
// With `--cpu` a run counts the processor time it used (user and system)
// instead of the clock, which on a busy machine mostly measures the waits.
bool CpuTime = false;

// Runs a program to its end with stdout to `out` (when given); seconds, or -1
// when it could not run or failed.
double Run(const std::vector<std::string>& args, const fs::path& out = {})
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!out.empty()) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(127);
            close(fd);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    LastPeakBytes = double(usage.ru_maxrss) * 1024;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    if (CpuTime) {
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct SCommand
{
    std::vector<std::string> args;
    fs::path out; // stdout goes here when set
};

// Interleaved runs of ours and each reference; prints one line per reference.
// With `fileBytes`, also ours' peak memory as a multiple of that file's size.
bool Compare(const char* what, const SCommand& ours,
             const std::vector<std::pair<const char*, SCommand>>& refs, int runs, double fileBytes = 0)
{
    std::vector<double> mine, peak;
    std::vector<std::vector<double>> theirs(refs.size());
    for (int i = 0; i < runs; ++i) {
        const double t = Run(ours.args, ours.out);
        if (t < 0) {
            std::fprintf(stderr, "%s: varek-tool failed\n", what);
            return false;
        }
        mine.push_back(t);
        peak.push_back(LastPeakBytes);
        for (size_t r = 0; r < refs.size(); ++r) {
            const double u = Run(refs[r].second.args, refs[r].second.out);
            if (u >= 0)
                theirs[r].push_back(u);
        }
    }
    for (size_t r = 0; r < refs.size(); ++r) {
        if (theirs[r].empty()) {
            std::printf("%-28s %9.2f ms   %-10s (not available)\n", what, Median(mine) * 1000, refs[r].first);
            continue;
        }
        std::printf("%-28s %9.2f ms   %-10s %9.2f ms   ratio %.2f", what, Median(mine) * 1000, refs[r].first,
                    Median(theirs[r]) * 1000, Median(mine) / Median(theirs[r]));
        if (fileBytes > 0)
            std::printf("   peak %.1f MB = %.2f x file", Median(peak) / 1e6, Median(peak) / fileBytes);
        std::printf("\n");
    }
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--cpu") {
        CpuTime = true;
        --argc;
        ++argv;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const fs::path dir = fs::temp_directory_path() / ("varek-tool-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string sample = (dir / "sample").string();
    if (std::system(
            ("'" + std::string(MAKE_SAMPLE_DATA_PATH) + "' '" + sample + "' > /dev/null 2>&1").c_str()) !=
        0) {
        std::fprintf(stderr, "the sample installation could not be made\n");
        return 1;
    }
    // VAREK_TOOL names another build of the tool, to set a change beside what it replaced.
    const char* otherTool = std::getenv("VAREK_TOOL");
    const std::string tool = otherTool && *otherTool ? otherTool : VAREK_TOOL_PATH;
    const std::string empty = (dir / "empty").string(), world = sample + "/Varek.wld";
    std::fclose(std::fopen(empty.c_str(), "wb"));
    const std::string packed = (dir / "world.pk").string(), gz = (dir / "world.gz").string(),
                      zst = (dir / "world.zst").string();
    // The packed forms the unpack runs start from.
    Run({tool, "pack", world, packed});
    Run({"gzip", "-1", "-c", world}, gz);
    Run({"zstd", "-1", "-q", "-c", world}, zst);

    std::printf("%-28s %12s   %-10s %12s\n", "run", "varek-tool", "reference", "");
    bool ok = Compare("pack empty file", {{tool, "pack", empty, (dir / "e.pk").string()}, {}},
                      {{"gzip -1", {{"gzip", "-1", "-c", empty}, dir / "e.gz"}},
                       {"zstd -1", {{"zstd", "-1", "-q", "-c", empty}, dir / "e.zst"}}},
                      runs);
    ok = Compare("pack sample world", {{tool, "pack", world, (dir / "w.pk").string()}, {}},
                 {{"gzip -1", {{"gzip", "-1", "-c", world}, dir / "w.gz"}},
                  {"zstd -1", {{"zstd", "-1", "-q", "-c", world}, dir / "w.zst"}}},
                 runs) &&
         ok;
    ok = Compare("unpack sample world", {{tool, "unpack", packed, (dir / "w.out").string()}, {}},
                 {{"gzip -d", {{"gzip", "-d", "-c", gz}, dir / "w.gz.out"}},
                  {"zstd -d", {{"zstd", "-d", "-q", "-c", zst}, dir / "w.zst.out"}}},
                 runs) &&
         ok;
    // `world roundtrip` (load and save) beside `cp`, on the sample and on any
    // larger worlds named after the run count (bench_worldfile --write=DIR makes some).
    std::vector<std::string> worlds{world};
    for (int i = 2; i < argc; ++i)
        worlds.push_back(argv[i]);
    for (const std::string& w : worlds) {
        const double bytes = double(fs::file_size(w));
        const std::string label = "world roundtrip " + std::to_string(int(bytes / 1e5) / 10) + "." +
                                  std::to_string(int(bytes / 1e5) % 10) + " MB";
        ok = Compare(label.c_str(), {{tool, "world", "roundtrip", w, (dir / "rt.wld").string()}, {}},
                     {{"cp", {{"cp", w, (dir / "cp.wld").string()}, {}}}}, runs, bytes) &&
             ok;
    }
    std::printf("(sample world %.2f MB)\n", double(fs::file_size(world)) / 1e6);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok ? 0 : 1;
}
