/*
 * Runs the pack tool as a child program through the ToolTest fixture and checks its packed files,
 * its refusals and its error texts. The round-trip test packs each case into "packed" and unpacks
 * it into "out", asserting the mode byte at index 4 and, for mode 0, that the output shrank. The
 * damage test builds broken streams from one packed text and checks that unpack fails, names the
 * file and the reason, and leaves an existing output alone. The last test covers usage lines,
 * wrong argument counts, missing inputs, unwritable outputs and a folder given as input.
 */
#include "LIBS/System/sPack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/tools/ToolTestRig.h"

namespace fs = std::filesystem;

namespace {

class PackTool : public ToolTest
{
protected:
    PackTool() : ToolTest("pack") {}
};

// 4000 copies of one sentence with only 37 different room numbers: very repetitive input, which
// the tests expect to pack in mode 0 and to shrink.
Bytes SampleText()
{
    std::string s;
    for (int i = 0; i < 4000; ++i)
        s += "room " + std::to_string(i % 37) + " has a locker and a window; ";
    return Bytes(s.begin(), s.end());
}

TEST_F(PackTool, PackThenUnpackGivesTheFileBack)
{
    // A fixed seed gives the same 5000 bytes on every run, so a failure can be reproduced.
    std::mt19937 rng(2);
    Bytes noise(5000);
    for (auto& b : noise)
        b = uint8_t(rng());
    const struct
    {
        const char* name;
        Bytes data;
        // The byte expected at index 4 of the packed file: 0 for the repetitive cases, 1 for the
        // noise and the empty input.
        uint8_t mode;
    } cases[] = {
        {"text", SampleText(), 0}, {"noise", noise, 1}, {"empty", {}, 1}, {"hundred", Bytes(100, 'a'), 0}};
    for (const auto& c : cases) {
        write("in", c.data);
        ASSERT_EQ(tool("pack " + path("in") + " " + path("packed")).exitCode, 0) << c.name;
        const Bytes packed = read("packed");
        // Even an empty input must give at least 8 bytes, so the mode byte at index 4 lies inside
        // them.
        ASSERT_GE(packed.size(), 8u) << c.name;
        EXPECT_EQ(packed[4], c.mode) << c.name;
        if (c.mode == 0) {
            // Only mode 0 has to shrink; noise and empty input may grow.
            EXPECT_LT(packed.size(), c.data.size()) << c.name;
        }
        ASSERT_EQ(tool("unpack " + path("packed") + " " + path("out")).exitCode, 0) << c.name;
        EXPECT_EQ(read("out"), c.data) << c.name;
    }
    // Each pass overwrites "packed", so this reads what the last case left.
    EXPECT_EQ(read("packed").size(), 26u); // the hundred equal bytes: size 22 + 4
}

TEST_F(PackTool, RefusesTruncatedAndDamagedStreams)
{
    write("in", SampleText());
    ASSERT_EQ(tool("pack " + path("in") + " " + path("packed")).exitCode, 0);
    const Bytes good = read("packed");
    // The cuts below are taken from this mode-0 stream.
    ASSERT_EQ(good[4], 0);

    Bytes backwards = {8, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0xF2, 0xFF}; // copy from before the start
    const struct
    {
        const char* name;
        Bytes data;
        const char* reason;
    } cases[] = {
        {"cut in half", Bytes(good.begin(), good.begin() + good.size() / 2), "truncated"},
        {"last byte missing", Bytes(good.begin(), good.end() - 1), "truncated"},
        {"header only", Bytes(good.begin(), good.begin() + 5), "too short"},
        {"copy before the start", backwards, "before the start"},
    };
    for (const auto& c : cases) {
        write("bad", c.data);
        // "out" is filled beforehand so the check below can show that a refused unpack neither
        // truncates nor replaces it.
        write("out", {'k', 'e', 'e', 'p'});
        const ToolRun r = tool("unpack " + path("bad") + " " + path("out"));
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // The message must hold both the input path and the reason text of the case.
        EXPECT_NE(r.err.find(path("bad")), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        // The old output file is left as it was.
        EXPECT_EQ(read("out"), (Bytes{'k', 'e', 'e', 'p'})) << c.name;
    }

    // Random damage: refused with exit code 1 or unpacked, never a crash.
    std::mt19937 rng(9);
    for (int round = 0; round < 25; ++round) {
        Bytes bad = good;
        for (int k = 0; k < 4; ++k)
            bad[8 + rng() % (bad.size() - 8)] ^= uint8_t(1 + rng() % 255);
        write("bad", bad);
        const int code = tool("unpack " + path("bad") + " " + path("out")).exitCode;
        EXPECT_TRUE(code == 0 || code == 1) << round << ": " << code;
    }
}

TEST_F(PackTool, UsageAndFileErrors)
{
    // No arguments: exit code 1 and a usage line for each command.
    const ToolRun none = tool("");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("varek-tool pack IN OUT"), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("varek-tool unpack IN OUT"), std::string::npos) << none.err;

    const ToolRun unknown = tool("crack");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("crack"), std::string::npos);
    EXPECT_NE(unknown.err.find("varek-tool pack IN OUT"), std::string::npos);

    EXPECT_EQ(tool("pack onlyone").exitCode, 1);
    EXPECT_EQ(tool("unpack a b c").exitCode, 1);

    const ToolRun missing = tool("pack " + path("absent") + " " + path("x"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(path("absent")), std::string::npos) << missing.err;
    // A failed pack leaves no output file behind.
    EXPECT_FALSE(fs::exists(path("x")));

    write("in", SampleText());
    const ToolRun noFolder = tool("pack " + path("in") + " " + path("no/such/folder/out"));
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.err.find("no/such/folder/out"), std::string::npos) << noFolder.err;

    // The test folder itself given as input is refused, with a message that mentions "folder".
    const ToolRun folder = tool("unpack " + dir.string() + " " + path("x"));
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("folder"), std::string::npos) << folder.err;
}

} // namespace
