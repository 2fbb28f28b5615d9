#pragma once
// Runs the sample-content tool into a folder of the test's own.
#include "LIBS/Image/imgImage.h"
#include "tests/support/WorkingFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sampletest {

namespace fs = std::filesystem;

inline fs::path TempFolder(const std::string& name)
{
    fs::path dir = fs::temp_directory_path() / ("varek_sample_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Where the game runs of every test leave their task counts (VAREK_TASK_COUNTS), so that one check
// after all of them can tell which placeable task types no run reached.
inline fs::path TaskCountFolder()
{
    return fs::path(VAREK_ARTEFACT_DIR) / "task-counts";
}

// The test's name, as the counts' file names and the check know it.
inline std::string CurrentTestName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
}

// A file for the next task counts of the running test.
inline fs::path NextTaskCountFile()
{
    static std::string test;
    static int number = 0;
    const std::string name = CurrentTestName();
    if (name != test) {
        test = name;
        number = 0;
    }
    std::error_code ec;
    fs::create_directories(TaskCountFolder(), ec);
    return TaskCountFolder() / (name + "." + std::to_string(++number) + ".counts");
}

// Keeps a copy of a run's own task counts file (a run that named one) for the check.
inline void KeepTaskCounts(const fs::path& file)
{
    std::error_code ec;
    fs::copy_file(file, NextTaskCountFile(), fs::copy_options::overwrite_existing, ec);
}

// Runs a shell command; its exit code (-1 when it did not exit). A game it starts counts its
// tasks into a file of the test's own unless the command names one.
inline int RunCommand(const std::string& command)
{
    ::setenv("VAREK_TASK_COUNTS", NextTaskCountFile().c_str(), 1);
    const int status = std::system(command.c_str());
    ::unsetenv("VAREK_TASK_COUNTS");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Marks each test that ran, so that the check knows whether it sees the counts of all of them.
class TaskCountMarks : public testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const testing::TestInfo& info) override
    {
        std::error_code ec;
        fs::create_directories(TaskCountFolder(), ec);
        std::ofstream(TaskCountFolder() / (std::string(info.test_suite_name()) + "." + info.name() + ".ran"));
    }
};
inline const bool kTaskCountMarksListen = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TaskCountMarks);
    return true;
}();

inline std::string Quote(const fs::path& p)
{
    return "'" + p.string() + "'";
}

inline std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<uint8_t> ReadBytes(const fs::path& p)
{
    const std::string s = ReadText(p);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// How often `part` stands in `text` (overlapping ones counted).
inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Runs the tool afresh: the sample installation (or another variant of the tool's) in `dir`;
// the tool's output goes to `dir`/../<name>.out.
inline bool MakeSampleAfresh(const fs::path& dir, std::string* output = nullptr,
                             const std::string& variant = "")
{
    const fs::path out = dir.string() + ".out";
    const std::string choice = variant.empty() ? "" : " --variant " + variant;
    const int rc = RunCommand(std::string("'") + MAKE_SAMPLE_DATA_PATH + "'" + choice + " " + Quote(dir) +
                              " >" + Quote(out) + " 2>&1");
    if (output)
        *output = ReadText(out);
    fs::remove(out);
    return rc == 0;
}

// The sample installation (or another variant) in `dir`, copied from the one the tool made
// for this build of itself. Most whole-program tests need an installation of their own to
// write into; making each afresh was a fifth of their time. A cached variant sits in
// SAMPLE_CACHE_DIR under the tool's size and time of change, with the tool's output beside
// it; it appears by a rename, so a test sees it whole or not at all.
inline bool MakeSample(const fs::path& dir, std::string* output = nullptr, const std::string& variant = "")
{
    std::error_code ec;
    const fs::path tool(MAKE_SAMPLE_DATA_PATH);
    const auto size = fs::file_size(tool, ec);
    const auto changed = uint64_t(fs::last_write_time(tool, ec).time_since_epoch().count());
    if (ec)
        return MakeSampleAfresh(dir, output, variant);
    const fs::path cache(SAMPLE_CACHE_DIR);
    const std::string name =
        (variant.empty() ? "sample" : variant) + "-" + std::to_string(size) + "-" + std::to_string(changed);
    const fs::path made = cache / name;
    if (!fs::is_directory(made)) {
        fs::create_directories(cache, ec);
        const fs::path fresh = cache / (name + ".tmp" + std::to_string(::getpid()));
        fs::remove_all(fresh, ec);
        std::string said;
        if (!MakeSampleAfresh(fresh, &said, variant)) {
            fs::remove_all(fresh, ec);
            if (output)
                *output = said;
            return false;
        }
        std::ofstream(cache / (name + ".out"), std::ios::binary) << said;
        // Another test may have made it meanwhile: then its copy stands and this one goes.
        fs::rename(fresh, made, ec);
        if (ec)
            fs::remove_all(fresh, ec);
        // What an earlier build of the tool made is of no further use.
        const std::string kind = (variant.empty() ? "sample" : variant) + "-";
        for (const auto& entry : fs::directory_iterator(cache, ec)) {
            const std::string other = entry.path().filename().string();
            if (other.rfind(kind, 0) == 0 && other.find(".tmp") == std::string::npos &&
                other.rfind(name, 0) != 0)
                fs::remove_all(entry.path(), ec);
        }
    }
    if (output)
        *output = ReadText(cache / (name + ".out"));
    fs::copy(made, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// Puts a program into the installation in `dir` under `name`: a hard link where the file
// system allows one (cheap), else a copy. The programs read their resources beside themselves.
inline bool JoinInstallation(const fs::path& dir, const char* program, const char* name, std::error_code& ec)
{
    ec.clear();
    fs::create_hard_link(program, dir / name, ec);
    if (ec)
        fs::copy_file(program, dir / name, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// A test with a sample installation (or the tool's `variant` of it) of its own, the game program
// joined to it; the folder stays when the test fails, for a look.
class GameInstallation : public ::testing::Test
{
protected:
    explicit GameInstallation(const char* variant = "") : variant_(variant) {}
    void SetUp() override
    {
        dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string output;
        ASSERT_TRUE(MakeSample(dir, &output, variant_)) << output;
        // The program reads its resources beside itself: it joins the installation.
        std::error_code ec;
        ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(dir);
    }
    fs::path dir;
    const char* variant_;
    // A test that loads the installation's world makes its folder current; the folder is put
    // back when the test ends, so that no test ends in the folder it removed.
    testsupport::KeepWorkingFolder keepFolder;
};

// A test suite sharing one sample installation, made once before its first test. `Suite` is the
// deriving class, so that two suites in one program keep apart.
template <class Suite>
class SampleSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new fs::path(TempFolder(::testing::UnitTest::GetInstance()->current_test_suite()->name()));
        toolOutput = new std::string;
        made = MakeSample(*dir, toolOutput);
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(*dir);
        delete dir;
        dir = nullptr;
        delete toolOutput;
        toolOutput = nullptr;
    }
    // Checked per test, so that a tool that fails fails every test.
    void SetUp() override { ASSERT_TRUE(made) << *toolOutput; }

    static inline fs::path* dir = nullptr;
    static inline std::string* toolOutput = nullptr;
    static inline bool made = false;
    testsupport::KeepWorkingFolder keepFolder;
};

#ifdef VAREK_PROGRAM
// The game in a window on the installation in `dir`, driven by "script.txt" for `frames`
// fixed steps, its output in "output.txt"; its exit code.
inline int RunGameScript(const fs::path& dir, int frames)
{
    return RunCommand(
        "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
        " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=" + std::to_string(frames) +
        " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt ./Varek -window -logging > output.txt 2>&1");
}
#endif

#ifdef VAREK_EDIT_PROGRAM
// The editor build beside the installation in `dir`, in the game's 640 x 480 window the editor
// runs' clicks were written for (a test of the editor's first start removes user.reg).
inline void JoinTheEditorAt640(const fs::path& dir)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    fs::create_directories(dir / "config" / "varek");
    std::ofstream(dir / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"MainWnd-W\"=dword:00000280\n\"MainWnd-H\"=dword:000001e0\n";
}

// The sample installation (or one of its variants) in `dir` with the editor build beside it.
inline void MakeEditorInstallation(const fs::path& dir, const char* variant = "")
{
    std::string output;
    ASSERT_TRUE(MakeSample(dir, &output, variant)) << output;
    JoinTheEditorAt640(dir);
}

// Script lines, frames 3 to 10, that make the terrain "Hill" under the world's root as a designer
// does (its name typed into New Terrain) and select it in the World Tree.
inline std::string NewTerrainNamedHill()
{
    return "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\n"
           "5 dialog 370 wait\n"
           "5 control 198 33015                  # New Terrain...\n"
           "6 clickcontrol 370 1174              # the terrain's name\n"
           "7 char Hill\n"
           "8 key RETURN press\n"
           "10 tree 198 select World\\Hill\\Hill\n";
}

// Script lines that give a file's name in the file dialog `dialog` (1536 open, 1537 save) as a
// person does: the dialog made to wait, `open` (the line's verb and arguments) opening it at
// `frame`, a click into the name field `delay` frames later (two after a click on a button,
// which acts when let go), the name typed and Return, which ends the dialog as its OK button.
inline std::string TypedFileName(int frame, int dialog, const std::string& open, const std::string& name,
                                 int delay = 1)
{
    const std::string at = std::to_string(frame) + " ", id = std::to_string(dialog);
    return at + "dialog " + id + " wait\n" + at + open + "\n" + std::to_string(frame + delay) +
           " clickcontrol " + id + " 1152\n" + std::to_string(frame + delay + 1) + " char " + name + "\n" +
           std::to_string(frame + delay + 2) + " key RETURN press\n";
}

// Script lines that choose the line `line` of the drop-down list `control` of the window or
// dialog `window` as a person does: a click on the list at `frame` opens it, a click on the line
// three frames later (once the open list is drawn) chooses it. With `notches` the line lies
// further down: the pointer first goes onto the open list and the wheel scrolls it by that many
// notches, and the click comes at `frame` + 5. The choice acts the frame after its click.
inline std::string ChosenFromList(int frame, int window, int control, const std::string& line,
                                  int notches = 0)
{
    const std::string list = " clickcontrol " + std::to_string(window) + " " + std::to_string(control);
    std::string lines = std::to_string(frame) + list + "\n";
    if (notches > 0)
        lines += std::to_string(frame + 3) + list + " " + line + "\n" + std::to_string(frame + 4) +
                 " wheel -" + std::to_string(notches) + "\n";
    return lines + std::to_string(frame + (notches > 0 ? 5 : 3)) + list + " " + line + "\n";
}

// The editor on the world `world` (the sample's by default, or a level elsewhere), driven by
// "script.txt" for `frames` fixed steps; its exit code.
inline int RunEditor(const fs::path& dir, int frames = 40, const std::string& world = "Varek.wld")
{
    return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                      " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                      " VAREK_EXIT_AFTER_FRAMES=" +
                      std::to_string(frames) +
                      " VAREK_INPUT_SCRIPT=script.txt ./VarekEdit -window -logging " + Quote(world) +
                      " > output.txt 2>&1");
}

// The editor opened on the world of `dir`, "Save World" chosen and the editor left: it ran
// through, wrote the world again and reported no failed save. Its log goes to `log`.
inline void SaveWorldInEditor(const fs::path& dir, std::string* log)
{
    const auto written = fs::last_write_time(dir / "Varek.wld");
    std::ofstream(dir / "script.txt") << "3 command 32825   # Save World\n"
                                         "6 command 32771   # Exit\n";
    const int rc = RunEditor(dir);
    *log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << *log;
    EXPECT_EQ(log->find("Save world failed!"), std::string::npos) << *log;
    EXPECT_NE(fs::last_write_time(dir / "Varek.wld"), written) << "the editor wrote the world again";
}
#endif

#ifdef VAREK_TOOL_PATH
// The world file as `varek-tool world dump` shows it, less its first line (the file's name).
inline std::string DumpAfterFirstLine(const fs::path& dir, const char* file)
{
    const fs::path out = dir / (std::string(file) + ".dump");
    const int rc = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' world dump " + file + " >" +
                              Quote(out) + " 2>&1");
    std::string text = ReadText(out);
    EXPECT_EQ(rc, 0) << text;
    const size_t eol = text.find('\n');
    return eol == std::string::npos ? std::string() : text.substr(eol + 1);
}

// `varek-tool world logic` of a world file of `dir`.
inline std::string WorldLogic(const fs::path& dir, const char* file = "Varek.wld")
{
    const fs::path out = dir / (std::string(file) + ".logic");
    const int rc = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' world logic " + file +
                              " >" + Quote(out) + " 2>&1");
    std::string text = ReadText(out);
    EXPECT_EQ(rc, 0) << text;
    return text;
}

// The block of `world logic` about the placed object whose definition is `name`.
inline std::string LogicBlockOf(const std::string& logic, const std::string& name)
{
    const size_t at = logic.find("of \"" + name + "\"");
    if (at == std::string::npos)
        return std::string();
    const size_t next = logic.find("\n  \"", at + 1);
    return logic.substr(at, next == std::string::npos ? std::string::npos : next - at);
}

#endif

// The hero's place on the first "where Hero" line of a run's log at or after `from`.
inline bool HeroPlaceAfter(const std::string& log, size_t from, float* x, float* y, float* z)
{
    const size_t at = log.find("Where Hero at ", from);
    int ms = 0;
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at + 14, "%d ms: %f %f %f", &ms, x, y, z) == 4;
}

// A 24-bit bottom-up BMP's pixel (x, y from the top) as 0xRRGGBB.
inline bool BmpPixel(const std::vector<uint8_t>& b, int x, int y, int* width, int* height, uint32_t* rgb)
{
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || b[28] != 24)
        return false;
    auto u32 = [&](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
               uint32_t(b[at + 3]) << 24;
    };
    *width = int(u32(18));
    *height = int(u32(22));
    if (x < 0 || y < 0 || x >= *width || y >= *height)
        return false;
    const size_t row = (size_t(*width) * 3 + 3) & ~size_t(3);
    const size_t at = u32(10) + row * size_t(*height - 1 - y) + size_t(x) * 3;
    if (at + 3 > b.size())
        return false;
    *rgb = uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
    return true;
}

struct SRegion
{
    double r = 0, g = 0, b = 0;
    int pixels = 0;
    int distinct = 0; // different colours among the samples
};

// Mean colour of a rectangle of the picture, sampled every other pixel.
inline SRegion Mean(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1)
{
    SRegion s;
    std::vector<uint32_t> seen;
    for (int y = y0; y < y1; y += 2)
        for (int x = x0; x < x1; x += 2) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (!BmpPixel(bmp, x, y, &w, &h, &rgb))
                continue;
            s.r += (rgb >> 16) & 0xFF;
            s.g += (rgb >> 8) & 0xFF;
            s.b += rgb & 0xFF;
            ++s.pixels;
            if (seen.size() < 64 && std::find(seen.begin(), seen.end(), rgb) == seen.end())
                seen.push_back(rgb);
        }
    if (s.pixels) {
        s.r /= s.pixels;
        s.g /= s.pixels;
        s.b /= s.pixels;
    }
    s.distinct = int(seen.size());
    return s;
}

// A 24-bit picture of `width` x `height` whose pixels `rgb` gives as 0xRRGGBB, saved by the
// image library in the form the file's extension names.
inline bool SavePicture(const fs::path& file, int width, int height,
                        const std::function<uint32_t(int x, int y)>& rgb)
{
    imgImage image;
    if (image.allocate(width, height, FMT_RGB_888) != 1)
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            uint8_t* p = image.pixels + size_t(y) * size_t(image.bytesPerLine) + size_t(x) * 3;
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    return image.save(file.string().c_str()) == 1;
}

// Pixels of a picture that pass `test` on their (r, g, b); with `left`, only those from that
// column on (the editor's pictures show its tool windows at the left).
inline int CountFilePixels(const fs::path& bmpFile, const std::function<bool(int r, int g, int b)>& test,
                           int left = 0)
{
    const std::vector<uint8_t> bmp = ReadBytes(bmpFile);
    int w = 0, h = 0, count = 0;
    uint32_t rgb = 0;
    if (!BmpPixel(bmp, 0, 0, &w, &h, &rgb))
        return -1;
    for (int y = 0; y < h; ++y)
        for (int x = left; x < w; ++x)
            if (BmpPixel(bmp, x, y, &w, &h, &rgb) &&
                test(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)))
                ++count;
    return count;
}

// Pixels of the rectangle whose colour differs by more than 24 in a channel between two pictures.
inline int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x0, int y0,
                           int x1, int y1)
{
    int w = 0, h = 0, count = 0;
    uint32_t ca = 0, cb = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (BmpPixel(a, x, y, &w, &h, &ca) && BmpPixel(b, x, y, &w, &h, &cb))
                for (int shift : {0, 8, 16})
                    if (std::abs(int((ca >> shift) & 0xFF) - int((cb >> shift) & 0xFF)) > 24) {
                        ++count;
                        break;
                    }
    return count;
}

// The lines of a dump from the line that starts with `head` (after its indent) to the next line
// indented no deeper than it.
inline std::string DumpBlock(const std::string& dump, const std::string& head)
{
    const size_t at = dump.find("\n" + head);
    size_t from = at == std::string::npos ? at : at + 1;
    if (from == std::string::npos) {
        // Searched with its indent.
        const size_t found = dump.find(head);
        if (found == std::string::npos)
            return "";
        from = dump.rfind('\n', found) + 1;
    }
    const size_t indent = dump.find_first_not_of(' ', from) - from;
    size_t end = dump.find('\n', from);
    while (end != std::string::npos && end + 1 < dump.size()) {
        const size_t next = end + 1;
        const size_t nextIndent = dump.find_first_not_of(' ', next) - next;
        if (nextIndent <= indent)
            break;
        end = dump.find('\n', next);
    }
    return dump.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

} // namespace sampletest
