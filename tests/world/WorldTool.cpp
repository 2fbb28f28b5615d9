// varek-tool world dump and roundtrip on worlds saved by the test.
#include "LIBS/Image/imgImage.h"
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/world/WorldTestUtil.h"

using namespace worldtest;

namespace {

struct ToolRun
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

class WorldToolTest : public WorldTest
{
protected:
    ToolRun Run(const std::string& arguments)
    {
        const std::string outFile = Path("stdout.txt");
        const std::string errFile = Path("stderr.txt");
        const std::string command =
            std::string(VAREK_TOOL_PATH) + " " + arguments + " >" + outFile + " 2>" + errFile;
        ToolRun run;
        const int status = std::system(command.c_str());
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const auto o = ReadBytes(outFile);
        const auto e = ReadBytes(errFile);
        run.out.assign(o.begin(), o.end());
        run.err.assign(e.begin(), e.end());
        return run;
    }
};

TEST_F(WorldToolTest, RoundtripGivesTheSameBytesAndDumpShowsTheWorld)
{
    BuildSampleWorld();
    const std::string in = Path("in.wld");
    ASSERT_TRUE(SaveWorld(in.c_str()));
    ToolRun run = Run("world roundtrip " + in + " " + Path("out.wld"));
    ASSERT_EQ(0, run.exitCode) << run.err;
    EXPECT_EQ(ReadBytes(in), ReadBytes(dir / "out.wld"));

    run = Run("world dump " + in);
    ASSERT_EQ(0, run.exitCode) << run.err;
    for (const char* text :
         {"WRLD", "GROU  2 ENTR (version 0)", "LIST  3 MODL (version 9)", "OBJS  2 OBJ  (version 6)",
          "MAKL  2 MAKR (version 0)", "TREE  9 NODE (version 15)", "EOF ", "group \"Haus1\"",
          "model #2 \"Wall\"", "object #1 \"FrontDoor\"", "light spot", "terrain \"Hills\"",
          "folder \"Furniture\"", "macro \"TwoWalls\"", "Buildings", "CLOSED(model #3, sound \"hinge\" at "})
        EXPECT_NE(std::string::npos, run.out.find(text)) << text << "\n" << run.out;
}

// The file commands start and end without the window, GL and sound libraries: the
// dynamic loader's own trace lists every library the process loads, at start or later.
TEST_F(WorldToolTest, DumpAndRoundtripLoadNoneOfTheDrawingOrSoundLibraries)
{
#ifdef VAREK_SHARED_LIBS
    GTEST_SKIP() << "libraries built shared: the game library loads its own dependencies";
#endif
    BuildSampleWorld();
    const std::string in = Path("in.wld");
    ASSERT_TRUE(SaveWorld(in.c_str()));
    for (const std::string& args : {"world dump " + in, "world roundtrip " + in + " " + Path("out.wld")}) {
        const std::string trace = Path("ld");
        setenv("LD_DEBUG", "files", 1);
        setenv("LD_DEBUG_OUTPUT", trace.c_str(), 1);
        const ToolRun run = Run(args);
        unsetenv("LD_DEBUG");
        unsetenv("LD_DEBUG_OUTPUT");
        EXPECT_EQ(0, run.exitCode) << args << "\n" << run.err;
        std::string files;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("ld.", 0) == 0) {
                const auto bytes = ReadBytes(entry.path());
                files.append(bytes.begin(), bytes.end());
                fs::remove(entry.path());
            }
        EXPECT_NE(std::string::npos, files.find("libc.so")) << args << ": no trace";
        for (const char* lib : {"libSDL2", "libGL", "libX11", "libopenal", "libavcodec", "libfreetype"})
            EXPECT_EQ(std::string::npos, files.find(lib)) << args << " loaded " << lib;
    }
}

// Fills a chunk's body from `from` on with non-zero bytes: its name can no longer be read.
void DamageChunk(std::vector<uint8_t>& bytes, size_t chunk, size_t from)
{
    const size_t length = size_t(bytes[chunk + 4]) << 24 | size_t(bytes[chunk + 5]) << 16 |
                          size_t(bytes[chunk + 6]) << 8 | bytes[chunk + 7];
    for (size_t i = chunk + 8 + from; i < chunk + 8 + length; ++i)
        bytes[i] = 'A';
}

// A copy that lost parts of the file is not a clean copy: exit 2, each skip named on stderr.
TEST_F(WorldToolTest, RoundtripOfADamagedNodeExitsWithLosses)
{
    BuildSampleWorld();
    CChunkWriter w;
    ASSERT_TRUE(WriteWorld(w));
    std::vector<uint8_t> bytes = w.Data();
    const std::string text(bytes.begin(), bytes.end());
    const size_t tree = text.find("TREE");
    ASSERT_NE(std::string::npos, tree);
    size_t node = text.find("NODE", tree);
    node = text.find("NODE", node + 4);
    node = text.find("NODE", node + 4);
    ASSERT_NE(std::string::npos, node);
    DamageChunk(bytes, node, 8); // after version and parent number
    WriteBytes(dir / "damaged.wld", bytes);
    ToolRun run = Run("world roundtrip " + Path("damaged.wld") + " " + Path("out.wld"));
    EXPECT_EQ(2, run.exitCode) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("damaged.wld")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("section \"TREE\"")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("NODE chunk at offset " + std::to_string(node))) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("loaded with losses")) << run.err;
    EXPECT_TRUE(fs::exists(dir / "out.wld")) << "what could be read is still saved";

    // The copy itself is whole again. The sample's terrain is built from its
    // heightmap when the world loads, so the picture is put beside the world.
    imgImage hills;
    ASSERT_EQ(1, hills.allocate(4, 4, FMT_I_8));
    ASSERT_EQ(1, hills.save(Path("hills.bmp").c_str()));
    run = Run("world roundtrip " + Path("out.wld") + " " + Path("again.wld"));
    EXPECT_EQ(0, run.exitCode) << run.err;
    // Only the image library's notes may be said; no warning, skip or loss.
    EXPECT_EQ(std::string::npos, run.err.find("[W]")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("[!]")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("loss")) << run.err;
    EXPECT_EQ(std::string::npos, run.err.find("skip")) << run.err;
}

// A section no reader can name, and options that name another kind than their object's, are
// losses: the copy says so, and the copy reads back whole (the options keep their object's kind,
// which the next load takes).
TEST_F(WorldToolTest, RoundtripOfAnUnnamedSectionOrOptionsOfAnotherKindExitsWithLossesAndTheCopyIsWhole)
{
    BuildSampleWorld();
    CChunkWriter w;
    ASSERT_TRUE(WriteWorld(w));
    const std::vector<uint8_t> world = w.Data();
    const std::string text(world.begin(), world.end());
    const size_t folders = text.find("GROU");
    const size_t opts = text.find("OPTS", text.find("OBJS"));
    ASSERT_NE(std::string::npos, folders);
    ASSERT_NE(std::string::npos, opts);
    std::vector<uint8_t> unnamed = world;
    std::fill_n(unnamed.begin() + ptrdiff_t(folders), 4, uint8_t(0xFF));
    // Behind the options' header and version: the name, padded to four, then the kind.
    std::vector<uint8_t> otherKind = world;
    const size_t kind = opts + 12 + (text.find('\0', opts + 12) - (opts + 12)) / 4 * 4 + 4;
    const uint8_t damaged[4] = {0x08, 0x00, 0x00, 0x94};
    std::copy(damaged, damaged + 4, otherKind.begin() + ptrdiff_t(kind));
    imgImage hills;
    ASSERT_EQ(1, hills.allocate(4, 4, FMT_I_8));
    ASSERT_EQ(1, hills.save(Path("hills.bmp").c_str()));
    const struct
    {
        const char* what;
        const std::vector<uint8_t>& bytes;
        std::string loss;
    } cases[] = {
        {"a section's id", unnamed,
         "section \"????\": unknown section at offset " + std::to_string(folders) + " skipped"},
        {"the options' kind", otherKind,
         "section \"OBJS\": INFO: damaged OPTS at offset " + std::to_string(opts)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "damaged.wld", c.bytes);
        ToolRun run = Run("world roundtrip " + Path("damaged.wld") + " " + Path("out.wld"));
        EXPECT_EQ(2, run.exitCode) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("damaged.wld: " + c.loss + "\n")) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("loaded with losses (1 skipped)")) << run.err;
        run = Run("world roundtrip " + Path("out.wld") + " " + Path("again.wld"));
        EXPECT_EQ(0, run.exitCode) << run.err;
    }
}

TEST_F(WorldToolTest, ErrorsNameTheFileTheSectionAndTheReason)
{
    BuildSampleWorld();
    CChunkWriter w;
    ASSERT_TRUE(WriteWorld(w));
    std::vector<uint8_t> bytes = w.Data();
    const std::string text(bytes.begin(), bytes.end());
    // A "LIST" section whose first chunk claims more bytes than the file holds.
    const size_t list = text.find("LIST");
    ASSERT_NE(std::string::npos, list);
    bytes[list + 8 + 4] = 0x00;
    bytes[list + 8 + 5] = 0x0F;
    WriteBytes(dir / "long.wld", bytes);
    ToolRun run = Run("world roundtrip " + Path("long.wld") + " " + Path("out.wld"));
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("long.wld")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("\"LIST\"")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("past the end")) << run.err;
    EXPECT_FALSE(fs::exists(dir / "out.wld"));

    WriteBytes(dir / "model.tmf", {'T', 'M', 'F', ' ', 0, 0, 0, 0});
    run = Run("world dump " + Path("model.tmf"));
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("model.tmf")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("WRLD")) << run.err;

    run = Run("world roundtrip " + Path("none.wld") + " " + Path("out.wld"));
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("none.wld")) << run.err;
    EXPECT_NE(1, Run("world").exitCode == 0);
}

} // namespace
