#include "GAMES/Rulo2/world/ChunkFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "GAMES/Rulo2/world/CNode.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(uint8_t(b));
    return v;
}

void AppendChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    const uint32_t n = uint32_t(body.size());
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(n >> s));
    out.insert(out.end(), body.begin(), body.end());
}

TEST(ChunkWriter, HeaderIsBigEndianFieldsLittleEndianLengthPatched)
{
    CChunkWriter w;
    ASSERT_TRUE(w.BeginChunk(ChunkId("NODE"), 7));
    ASSERT_TRUE(w.WriteU32(0x11223344));
    ASSERT_TRUE(w.WriteF32(1.0f));
    ASSERT_TRUE(w.WriteBool(true));
    ASSERT_TRUE(w.WriteBool(false));
    ASSERT_TRUE(w.WriteId(ChunkId("ANIM")));
    ASSERT_TRUE(w.EndChunk());
    const auto expected = Bytes({'N',  'O',  'D',  'E',  0, 0, 0, 24, // id, length 24 big-endian
                                 7,    0,    0,    0,                 // version
                                 0x44, 0x33, 0x22, 0x11,              // u32
                                 0,    0,    0x80, 0x3F,              // 1.0f
                                 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,  // booleans
                                 'A',  'N',  'I',  'M'});
    EXPECT_EQ(w.Data(), expected);
}

TEST(ChunkWriter, StringsArePaddedFromTheBodyStart)
{
    struct Case
    {
        const char* text;
        size_t bytes;
    };
    const Case cases[] = {{"abc", 4}, {"abcd", 8}, {"", 4}, {nullptr, 4}, {"abcdefg", 8}};
    for (const Case& c : cases) {
        CChunkWriter w;
        ASSERT_TRUE(w.BeginChunk(ChunkId("TEST"), 1));
        ASSERT_TRUE(w.WriteString(c.text));
        ASSERT_TRUE(w.EndChunk());
        ASSERT_EQ(w.Data().size(), 8 + 4 + c.bytes) << (c.text ? c.text : "(null)");
        // Read it back through the bounded cursor.
        CChunkReader file(w.Data().data(), w.Data().size());
        SChunkHeader h;
        CChunkReader body;
        ASSERT_EQ(file.NextChunk(h, body), CHUNK_OK);
        EXPECT_EQ(h.length, 4 + c.bytes);
        EXPECT_EQ(body.ReadU32(), 1u);
        EXPECT_STREQ(body.ReadPaddedString(), c.text ? c.text : "");
        EXPECT_TRUE(body.AtEnd());
        EXPECT_TRUE(body.Ok());
    }
}

TEST(ChunkWriter, OddBodyIsPaddedAndNestedChunksGetTheirOwnLengths)
{
    CChunkWriter w;
    ASSERT_TRUE(w.BeginChunk(ChunkId("OUTR"), 1));
    ASSERT_TRUE(w.WriteU16(0xBEEF));
    ASSERT_TRUE(w.Pad());
    ASSERT_TRUE(w.BeginChunk(ChunkId("INNR"), 2));
    ASSERT_TRUE(w.WriteBytes("xyz", 3));
    ASSERT_TRUE(w.EndChunk()); // 4 version + 3 bytes + 1 pad
    ASSERT_TRUE(w.WriteU32(5));
    ASSERT_TRUE(w.EndChunk());
    ASSERT_TRUE(w.BeginChunk(ChunkId("NEXT"), 3));
    ASSERT_TRUE(w.EndChunk());
    const auto& d = w.Data();
    CChunkReader file(d.data(), d.size());
    SChunkHeader h;
    CChunkReader body;
    ASSERT_EQ(file.NextChunk(h, body), CHUNK_OK);
    EXPECT_EQ(h.id, ChunkId("OUTR"));
    EXPECT_EQ(h.length, 4u + 4u + 8u + 8u + 4u);
    EXPECT_EQ(body.ReadU32(), 1u);
    EXPECT_EQ(body.ReadU16(), 0xBEEF);
    body.Align4();
    SChunkHeader ih;
    CChunkReader inner;
    ASSERT_EQ(body.NextChunk(ih, inner), CHUNK_OK);
    EXPECT_EQ(ih.length, 8u);
    EXPECT_EQ(body.ReadU32(), 5u);
    EXPECT_TRUE(body.AtEnd());
    ASSERT_EQ(file.NextChunk(h, body), CHUNK_OK);
    EXPECT_EQ(h.id, ChunkId("NEXT"));
    EXPECT_EQ(h.length, 4u); // a body of only its version word
    EXPECT_EQ(file.NextChunk(h, body), CHUNK_NO_MORE);
}

// The same calls on a memory writer and on a descriptor writer; what the latter
// left in the file after `prefix` bytes that were there before it began.
template <typename Calls>
std::vector<uint8_t> WrittenThroughDescriptor(const Calls& calls, std::vector<uint8_t>& inMemory,
                                              size_t prefix = 0)
{
    CChunkWriter mem;
    calls(mem);
    inMemory = mem.Data();
    const auto path = std::filesystem::temp_directory_path() /
                      ("varek_chunk_fd_test_" + std::to_string(::getpid()) + ".bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return {};
    const std::vector<uint8_t> before(prefix, 0xEE);
    EXPECT_EQ(std::fwrite(before.data(), 1, prefix, f), prefix);
    std::fflush(f);
    {
        CChunkWriter w(::fileno(f));
        calls(w);
        EXPECT_TRUE(w.Flush());
        EXPECT_TRUE(w.Ok());
        EXPECT_EQ(w.Position(), prefix + inMemory.size());
    }
    std::fclose(f);
    std::vector<uint8_t> onDisk(std::filesystem::file_size(path));
    f = std::fopen(path.c_str(), "rb");
    if (f) {
        EXPECT_EQ(std::fread(onDisk.data(), 1, onDisk.size(), f), onDisk.size());
        std::fclose(f);
    }
    std::filesystem::remove(path);
    if (onDisk.size() < prefix || !std::equal(before.begin(), before.end(), onDisk.begin())) {
        ADD_FAILURE() << "the bytes before the writer's start changed";
        return {};
    }
    onDisk.erase(onDisk.begin(), onDisk.begin() + std::ptrdiff_t(prefix));
    return onDisk;
}

TEST(ChunkWriter, DescriptorWriterWritesTheSameBytesAcrossBlocks)
{
    // Several megabytes: outer chunks whose length fields went out blocks ago,
    // nested chunks of odd sizes ending on every side of a block's end, and runs
    // larger than a block.
    const auto calls = [](CChunkWriter& w) {
        std::vector<uint8_t> run(size_t(3) << 20);
        for (size_t i = 0; i < run.size(); ++i)
            run[i] = uint8_t(i * 7 + 3);
        w.BeginChunk(ChunkId("OUTR"), 2);
        for (int i = 0; i < 3000; ++i) {
            w.BeginChunk(ChunkId("NODE"), uint32_t(i));
            w.WriteString(std::string(size_t(i % 13), 'a' + char(i % 26)).c_str());
            w.WriteBytes(run.data() + i, size_t(i * 37 % 4093));
            if (i % 500 == 0) {
                w.BeginChunk(ChunkId("BIG "), 1);
                w.WriteBytes(run.data(), run.size() - size_t(i));
                w.EndChunk();
            }
            w.EndChunk();
        }
        w.EndChunk();
        w.WriteMarker(ChunkId("EOF "));
    };
    std::vector<uint8_t> inMemory;
    const std::vector<uint8_t> onDisk = WrittenThroughDescriptor(calls, inMemory);
    ASSERT_GT(inMemory.size(), size_t(10) << 20);
    EXPECT_TRUE(onDisk == inMemory);

    // A few bytes, never a whole block: all of them go out at Flush.
    const auto small = [](CChunkWriter& w) {
        w.BeginChunk(ChunkId("TEST"), 1);
        w.WriteString("hello");
        w.EndChunk();
    };
    EXPECT_TRUE(WrittenThroughDescriptor(small, inMemory) == inMemory);

    // A descriptor that refuses writes: the failure shows at the latest at Flush.
    const int ro = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(ro, 0);
    {
        CChunkWriter bad(ro);
        small(bad);
        EXPECT_FALSE(bad.Flush());
        EXPECT_FALSE(bad.Ok());
    }
    ::close(ro);
}

TEST(ChunkWriter, DescriptorWriterRunsOfEverySizeAroundItsBlocks)
{
    // Each case: a run after a few small values, inside a short chunk nested in a long one,
    // written from the start of the file or after bytes already there. The runs reach to
    // either side of the block sizes a writer may use, so that a chunk begins, ends or has
    // its length patched just before, at or after a block's end, and a run goes out whole.
    struct SCase
    {
        size_t lead;   // small values before the run
        size_t run;    // bytes of the run
        size_t prefix; // bytes in the file before the writer starts
    };
    const SCase cases[] = {
        {0, 1, 0},       {3, 4095, 0},       {1, 65536, 12},  {7, 262143, 0},      {7, 262144, 12},
        {7, 262145, 0},  {2, 131069, 4096},  {5, 524288, 12}, {9, 1048573, 0},     {4, 1048576, 4100},
        {6, 3000001, 0}, {64000, 200000, 8}, {65535, 1, 0},   {65536, 262140, 12}, {130000, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("lead " + std::to_string(c.lead) + " run " + std::to_string(c.run) + " prefix " +
                     std::to_string(c.prefix));
        const auto calls = [&c](CChunkWriter& w) {
            std::vector<uint8_t> run(c.run);
            for (size_t i = 0; i < run.size(); ++i)
                run[i] = uint8_t(i * 13 + 1);
            w.BeginChunk(ChunkId("LONG"), 1);
            for (int repeat = 0; repeat < 3; ++repeat) {
                w.BeginChunk(ChunkId("SHRT"), uint32_t(repeat));
                for (size_t i = 0; i < c.lead; ++i)
                    w.WriteU32(uint32_t(i));
                w.WriteU16(7);
                w.WriteBytes(run.data(), run.size());
                w.EndChunk();
                w.WriteMarker(ChunkId("MARK"));
            }
            w.EndChunk();
            w.WriteMarker(ChunkId("EOF "));
        };
        std::vector<uint8_t> inMemory;
        const std::vector<uint8_t> onDisk = WrittenThroughDescriptor(calls, inMemory, c.prefix);
        ASSERT_EQ(onDisk.size(), inMemory.size());
        EXPECT_TRUE(onDisk == inMemory);
    }
}

TEST(ChunkWriter, NodeChunkStartsWithVersionParentAndName)
{
    CNode root("root");
    CNode* child = root.AddChild(new CNode("kid"));
    root.NumberNodes();
    CChunkWriter w;
    ASSERT_TRUE(BeginNodeChunk(w, *child, 3, ChunkId("NODE")));
    EXPECT_EQ(child->chunkPosition, 4);
    ASSERT_TRUE(w.EndChunk());
    const auto expected = Bytes({'N', 'O', 'D', 'E', 0, 0, 0, 12, 3, 0, 0, 0, 1, 0, 0, 0, 'k', 'i', 'd', 0});
    EXPECT_EQ(w.Data(), expected);
}

TEST(ChunkReader, ReadsPastTheBodyFailWithoutTouchingOtherMemory)
{
    const auto data = Bytes({1, 0, 0, 0, 'a', 'b'});
    CChunkReader r(data.data(), data.size());
    EXPECT_EQ(r.ReadU32(), 1u);
    EXPECT_EQ(r.ReadU32(), 0u); // only two bytes left
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.ReadU32(), 0u); // stays failed

    CChunkReader s(data.data() + 4, 2); // "ab" without a NUL
    EXPECT_STREQ(s.ReadPaddedString(), "");
    EXPECT_FALSE(s.Ok());

    CChunkReader t(data.data(), data.size());
    float f[2];
    EXPECT_FALSE(t.ReadFloats(f, 2));
}

// A text is read with its padding to the next multiple of 4: an empty one needs its NUL and
// three more bytes, a longer one the bytes up to its padded end. Whatever is short fails.
TEST(ChunkReader, APaddedTextWhosePaddingRunsPastTheBodyFails)
{
    struct Case
    {
        std::vector<uint8_t> body;
        size_t skipped; // bytes before the text
        const char* text;
        bool ok;
        size_t after;
    };
    const Case cases[] = {
        {{0}, 0, "", false, 1},
        {{0, 0, 0}, 0, "", false, 3},
        {{0, 0, 0, 0}, 0, "", true, 4},
        {{0, 0, 0, 0, 7}, 0, "", true, 4},
        {{'a', 0, 0}, 0, "", false, 3},
        {{'a', 'b', 'c', 0}, 0, "abc", true, 4},
        {{'a', 'b', 'c', 'd', 0, 0, 0}, 0, "", false, 7},
        {{'a', 'b', 'c', 'd', 0, 0, 0, 0}, 0, "abcd", true, 8},
        // Not at a multiple of 4 from the body start: padded to the next one.
        {{9, 0, 0, 0}, 1, "", true, 4},
        {{9, 9, 9, 0}, 3, "", true, 4},
        {{9, 9, 0}, 2, "", false, 3},
    };
    for (const Case& c : cases) {
        CChunkReader r(c.body.data(), c.body.size());
        ASSERT_TRUE(r.Skip(c.skipped));
        const char* text = r.ReadPaddedString();
        if (c.ok) {
            EXPECT_STREQ(text, c.text) << c.body.size() << " bytes, from " << c.skipped;
        }
        EXPECT_EQ(r.Ok(), c.ok) << c.body.size() << " bytes, from " << c.skipped;
        EXPECT_EQ(r.Offset(), c.after) << c.body.size() << " bytes, from " << c.skipped;
    }
}

TEST(ChunkReader, RunsReadLittleEndianValuesAndAShortRunKeepsWhatIsThere)
{
    // 1.0f, -2.0f, then 0x0102, 0x0304, then -1 and 5.
    const auto data =
        Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 2, 1, 4, 3, 0xFF, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0});
    CChunkReader r(data.data(), data.size());
    float f[2];
    uint16_t h[2];
    int32_t i[2];
    EXPECT_TRUE(r.ReadFloats(f, 2));
    EXPECT_TRUE(r.ReadU16s(h, 2));
    EXPECT_TRUE(r.ReadI32s(i, 2));
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], -2.0f);
    EXPECT_EQ(h[0], 0x0102);
    EXPECT_EQ(h[1], 0x0304);
    EXPECT_EQ(i[0], -1);
    EXPECT_EQ(i[1], 5);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.ReadI32s(i, 0));

    // Five bytes for three 16-bit values: two are read, the third is zero and the
    // reader fails, as value-by-value reads would leave them.
    CChunkReader s(data.data() + 8, 5);
    uint16_t three[3] = {9, 9, 9};
    EXPECT_FALSE(s.ReadU16s(three, 3));
    EXPECT_EQ(three[0], 0x0102);
    EXPECT_EQ(three[1], 0x0304);
    EXPECT_EQ(three[2], 0);
    EXPECT_FALSE(s.Ok());
    EXPECT_TRUE(s.AtEnd());
    // Once failed, a run is all zeros.
    float after[1] = {7};
    EXPECT_FALSE(s.ReadFloats(after, 1));
    EXPECT_EQ(after[0], 0.0f);
}

TEST(ChunkReader, ChunkSequenceErrors)
{
    struct Case
    {
        std::vector<uint8_t> data;
        EChunkResult result;
    };
    std::vector<uint8_t> longBody;
    AppendChunk(longBody, "BIG ", std::vector<uint8_t>(16));
    longBody[7] = 100; // length beyond the data
    const Case cases[] = {
        {{}, CHUNK_NO_MORE},
        {Bytes({'E', 'N', 'D'}), CHUNK_SHORT_HEADER},
        {Bytes({'A', 'B', 'C', 'D', 0, 0, 0, 8, 1, 2, 3, 4}), CHUNK_SHORT_BODY},
        {longBody, CHUNK_SHORT_BODY},
        {Bytes({'A', 'B', 'C', 'D', 0, 0x0F, 0x42, 0x41}), CHUNK_TOO_LONG}, // 1,000,001
    };
    for (const Case& c : cases) {
        CChunkReader r(c.data.data(), c.data.size());
        SChunkHeader h;
        CChunkReader body;
        EXPECT_EQ(r.NextChunk(h, body), c.result);
    }
}

TEST(ChunkReader, SectionLoopSkipsUnknownChunksAndEndsAtEnd)
{
    std::vector<uint8_t> data;
    AppendChunk(data, "KNOW", Bytes({1, 0, 0, 0}));
    AppendChunk(data, "WHAT", Bytes({9, 9, 9, 9, 9, 9, 9, 9}));
    AppendChunk(data, "KNOW", Bytes({2, 0, 0, 0}));
    AppendChunk(data, "END ", {});
    AppendChunk(data, "KNOW", Bytes({3, 0, 0, 0}));
    int calls = 0;
    ChunkProgress = [] {};
    std::vector<uint32_t> seen;
    CChunkReader r(data.data(), data.size());
    const bool ok = ReadSection(r, [&](const SChunkHeader& h, CChunkReader& body) {
        ++calls;
        if (h.id == ChunkId("KNOW"))
            seen.push_back(body.ReadU32());
        return SECTION_CONTINUE;
    });
    ChunkProgress = nullptr;
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2}));
    // The reader stands after "END ": the next section follows.
    SChunkHeader h;
    CChunkReader body;
    ASSERT_EQ(r.NextChunk(h, body), CHUNK_OK);
    EXPECT_EQ(body.ReadU32(), 3u);
}

TEST(ChunkReader, SectionLoopStopsAtTheBodyLimit)
{
    for (size_t length : {size_t(1000000), size_t(1000001)}) {
        std::vector<uint8_t> data;
        AppendChunk(data, "BLOB", std::vector<uint8_t>(length));
        AppendChunk(data, "END ", {});
        CChunkReader r(data.data(), data.size());
        std::string error;
        int handled = 0;
        const bool ok = ReadSection(
            r,
            [&](const SChunkHeader&, CChunkReader&) {
                ++handled;
                return SECTION_CONTINUE;
            },
            &error);
        EXPECT_EQ(ok, length == 1000000) << length;
        EXPECT_EQ(handled, length == 1000000 ? 1 : 0);
        if (!ok) {
            EXPECT_NE(error.find("too long"), std::string::npos) << error;
        }
    }
}

TEST(ChunkReader, SectionWithoutEndFailsAndSkipSectionFindsEnd)
{
    std::vector<uint8_t> data;
    AppendChunk(data, "KNOW", Bytes({1, 0, 0, 0}));
    CChunkReader r(data.data(), data.size());
    EXPECT_FALSE(ReadSection(r, [](const SChunkHeader&, CChunkReader&) { return SECTION_CONTINUE; }));
    CChunkReader r2(data.data(), data.size());
    EXPECT_FALSE(SkipSection(r2));
    AppendChunk(data, "END ", {});
    AppendChunk(data, "MORE", {});
    CChunkReader r3(data.data(), data.size());
    EXPECT_TRUE(SkipSection(r3));
    EXPECT_EQ(r3.Remaining(), 8u);
}

} // namespace

namespace {

// Every chunk of a sequence, its offsets and body bytes, through `r`.
std::vector<std::string> StreamTestChunks(CChunkReader& r, size_t maxBody, EChunkResult& last)
{
    std::vector<std::string> seen;
    SChunkHeader header;
    CChunkReader body;
    while ((last = r.NextChunk(header, body, maxBody)) == CHUNK_OK)
        seen.push_back(ChunkIdText(header.id) + "@" + std::to_string(header.offset) + "/" +
                       std::to_string(body.FileOffset()) + ":" +
                       std::string(reinterpret_cast<const char*>(body.Data()), body.Size()));
    return seen;
}

} // namespace

TEST(ChunkStream, ReadsTheChunksTheWholeFileInMemoryGives)
{
    // Chunks of odd sizes ending on every side of the blocks the stream reads,
    // one longer than a stream's window, and the same file cut inside a body.
    std::vector<uint8_t> file;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> body(size_t(i * 4099 % 40009));
        for (size_t k = 0; k < body.size(); ++k)
            body[k] = uint8_t(k * 13 + size_t(i));
        AppendChunk(file, i % 2 ? "NODE" : "MESH", body);
        if (i == 100)
            AppendChunk(file, "HUGE", std::vector<uint8_t>(size_t(3) << 20, uint8_t(0x5a)));
    }
    AppendChunk(file, "EOF ", {});
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("varek-chunkstream-" + std::to_string(::getpid()));
    for (const size_t size : {file.size(), file.size() - 3 - (size_t(1) << 20)}) {
        {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            ASSERT_EQ(std::fwrite(file.data(), 1, size, f), size);
            std::fclose(f);
        }
        CChunkReader whole(file.data(), size);
        EChunkResult wholeEnd, streamEnd, secondEnd;
        const auto expected = StreamTestChunks(whole, file.size(), wholeEnd);
        const int fd = ::open(path.c_str(), O_RDONLY);
        const int fd2 = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        {
            CChunkStream stream(fd);
            // Two streams open at once each read through their own window.
            CChunkStream second(fd2);
            EXPECT_EQ(StreamTestChunks(stream.Reader(), file.size(), streamEnd), expected);
            EXPECT_EQ(StreamTestChunks(second.Reader(), file.size(), secondEnd), expected);
            EXPECT_EQ(stream.Error(), 0);
        }
        ::close(fd);
        ::close(fd2);
        EXPECT_EQ(streamEnd, wholeEnd);
        EXPECT_EQ(secondEnd, wholeEnd);
        EXPECT_EQ(wholeEnd, size == file.size() ? CHUNK_NO_MORE : CHUNK_SHORT_BODY);
        EXPECT_GT(expected.size(), size_t(100));
    }
    std::filesystem::remove(path);
}
