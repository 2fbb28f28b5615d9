// Chunk ids of the sample's world and of one of its models, each damaged in turn as a disk or a
// broken copy damages one: made "EOF " or "END ", made another id the file knows, one bit flipped.
// The tool's round trip exits 0 only for a whole copy; the editor started on a world whose first
// section became "EOF " says it was loaded only in part and never writes over it.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace sampletest;

void PutBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The chunks of a chunk sequence: where each begins and its id.
struct SIdAt
{
    size_t at;
    std::string id;
};

std::vector<SIdAt> ChunksIn(const std::vector<uint8_t>& b, size_t from, size_t to)
{
    std::vector<SIdAt> out;
    for (size_t at = from; at + 8 <= to; at += 8 + ChunkLength(b, at))
        out.push_back({at, std::string(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at) + 4)});
    return out;
}

// The first and the last chunk of each id, each with the section it stands in: every id where it
// begins a run of its kind and where it ends one.
std::vector<SIdAt> FirstAndLastOfEachId(const std::vector<SIdAt>& chunks)
{
    std::map<std::string, std::vector<size_t>> seen;
    for (const SIdAt& c : chunks)
        seen[c.id].push_back(c.at);
    std::vector<SIdAt> out;
    for (const auto& [id, ats] : seen) {
        out.push_back({ats.front(), id});
        if (ats.back() != ats.front())
            out.push_back({ats.back(), id});
    }
    return out;
}

// Each damage of the id at `at`: "EOF ", "END ", each of `others` and one bit flipped.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Damages(const std::vector<uint8_t>& good, size_t at,
                                                                  const std::vector<std::string>& others)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    std::vector<std::string> ids = {"EOF ", "END "};
    ids.insert(ids.end(), others.begin(), others.end());
    const std::string own(good.begin() + ptrdiff_t(at), good.begin() + ptrdiff_t(at) + 4);
    for (const std::string& id : ids) {
        if (id == own)
            continue;
        std::vector<uint8_t> b = good;
        std::copy(id.begin(), id.end(), b.begin() + ptrdiff_t(at));
        out.emplace_back("made \"" + id + "\"", std::move(b));
    }
    std::vector<uint8_t> b = good;
    b[at] ^= 0x08;
    out.emplace_back("one bit flipped", std::move(b));
    return out;
}

// `varek-tool GROUP roundtrip` of `bytes` in `dir`: its exit code, with the copy it wrote.
int RoundTrip(const fs::path& dir, const std::string& group, const std::vector<uint8_t>& bytes,
              std::vector<uint8_t>& copy, std::string& said)
{
    fs::remove(dir / "copy.bin");
    PutBytes(dir / "damaged.bin", bytes);
    const int rc = RunCommand("cd " + Quote(dir) + " && '" VAREK_TOOL_PATH "' " + group +
                              " roundtrip damaged.bin copy.bin > said.txt 2>&1");
    said = ReadText(dir / "said.txt");
    copy = fs::exists(dir / "copy.bin") ? ReadBytes(dir / "copy.bin") : std::vector<uint8_t>();
    return rc;
}

// The embedded model file of the sample world's model entry with the most kinds of node.
std::vector<uint8_t> RichestModel(const std::vector<uint8_t>& world)
{
    std::vector<uint8_t> best;
    size_t bestKinds = 0;
    const std::string magic("TMF \0\0\0\0", 8);
    for (const SIdAt& c : ChunksIn(world, 8, world.size())) {
        if (c.id != "MODL")
            continue;
        const auto body = world.begin() + ptrdiff_t(c.at + 8);
        const auto end = body + ChunkLength(world, c.at);
        const auto tmf = std::search(body, end, magic.begin(), magic.end());
        if (tmf == end)
            continue;
        const std::vector<uint8_t> model(tmf, end);
        std::map<std::string, int> kinds;
        for (const SIdAt& n : ChunksIn(model, 8, model.size()))
            ++kinds[n.id];
        if (kinds.size() > bestKinds) {
            bestKinds = kinds.size();
            best = model;
        }
    }
    return best;
}

class DamagedIds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = TempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::string output;
        ASSERT_TRUE(MakeSample(dir, &output)) << output;
        world = ReadBytes(dir / "Varek.wld");
        ASSERT_GT(world.size(), 1000000u);
    }
    void TearDown() override
    {
        if (!HasFailure())
            fs::remove_all(dir);
    }
    // Every damage of the chunk at `at` of `good`: the round trip exits 1 or 2, or 0 with a copy
    // that is `good` itself (the damage took nothing, as an empty section's tag made "END ").
    void ExpectNoWholeCopyOfDamage(const std::string& group, const std::vector<uint8_t>& good, const SIdAt& c,
                                   const std::vector<std::string>& others)
    {
        for (const auto& [what, bytes] : Damages(good, c.at, others)) {
            SCOPED_TRACE(group + ": \"" + c.id + "\" at offset " + std::to_string(c.at) + " " + what);
            std::vector<uint8_t> copy;
            std::string said;
            const int rc = RoundTrip(dir, group, bytes, copy, said);
            EXPECT_TRUE(rc == 1 || rc == 2 || (rc == 0 && copy == good)) << "exit " << rc << "\n" << said;
            if (rc == 2) {
                EXPECT_NE(said.find("loaded with losses"), std::string::npos) << said;
            }
        }
    }

    fs::path dir;
    std::vector<uint8_t> world;
};

// Every section tag, the first and last chunk of each kind in every section and the end marker.
TEST_F(DamagedIds, NoDamagedIdOfTheWorldGivesAWholeCopy)
{
    const std::vector<SIdAt> chunks = ChunksIn(world, 8, world.size());
    ASSERT_EQ(chunks.back().id, "EOF ");
    // Each id is damaged into another of its level: a section tag into another tag, a record
    // into another section's record.
    const std::vector<std::string> tags = {"TEXP", "GROU", "OBGR", "LIST", "OBJS", "MAKL", "TREE"};
    const std::vector<std::string> records = {"PAGE", "ENTR", "MODL", "OBJ ", "NODE"};
    size_t checked = 0;
    for (const SIdAt& c : FirstAndLastOfEachId(chunks)) {
        const bool tag =
            std::find(tags.begin(), tags.end(), c.id) != tags.end() || c.id == "END " || c.id == "EOF ";
        ExpectNoWholeCopyOfDamage("world", world, c, tag ? tags : records);
        ++checked;
    }
    EXPECT_GE(checked, 17u) << "seven tags, five kinds of record, their ends and \"EOF \"";

    // The chunks of a model inside the model list: the first model entry's nodes and its end.
    const SIdAt list = {TopLevelChunk(world, "LIST"), "LIST"};
    const size_t entry = list.at + 8, body = entry + 8, end = body + ChunkLength(world, entry);
    const std::string magic("TMF \0\0\0\0", 8);
    const auto tmf = std::search(world.begin() + ptrdiff_t(body), world.begin() + ptrdiff_t(end),
                                 magic.begin(), magic.end());
    ASSERT_NE(tmf, world.begin() + ptrdiff_t(end));
    const size_t model = size_t(tmf - world.begin());
    for (const SIdAt& c : FirstAndLastOfEachId(ChunksIn(world, model + 8, end)))
        ExpectNoWholeCopyOfDamage("world", world, c, {"ROOT", "MESH", "FRAM"});
}

// The records of an object's behaviour (its conditions, options, task list and end) in the first
// object that has a task list, each damaged: a task list's id made another model's node id was
// passed over, and the copy lost the object's orders with exit 0.
TEST_F(DamagedIds, NoDamagedRecordOfAnObjectsBehaviourGivesAWholeCopy)
{
    const size_t objs = TopLevelChunk(world, "OBJS");
    ASSERT_GT(objs, 0u);
    const std::string tali("TALI"), info("INFO");
    const auto list = std::search(world.begin() + ptrdiff_t(objs), world.end(), tali.begin(), tali.end());
    ASSERT_NE(list, world.end());
    const auto found = std::find_end(world.begin() + ptrdiff_t(objs), list, info.begin(), info.end());
    ASSERT_NE(found, list);
    const size_t at = size_t(found - world.begin()), end = at + 8 + ChunkLength(world, at);
    // The record's version, then its kind and recorder number in the later versions.
    const uint32_t version = uint32_t(world[at + 8]) | uint32_t(world[at + 9]) << 8;
    const size_t first = at + 12 + (version >= 1 ? 4 : 0) + (version >= 3 ? 4 : 0);
    const std::vector<SIdAt> records = ChunksIn(world, first, end);
    std::vector<std::string> ids;
    for (const SIdAt& c : records)
        ids.push_back(c.id);
    ASSERT_NE(std::find(ids.begin(), ids.end(), "TALI"), ids.end());
    for (const SIdAt& c : FirstAndLastOfEachId(records))
        ExpectNoWholeCopyOfDamage("world", world, c, {"COND", "OPTS", "TALI", "ROOT"});
}

// Every node id of the model with the most kinds of node, its end, and ranges of its largest mesh
// made zero.
TEST_F(DamagedIds, NoDamagedIdOfAModelGivesAWholeCopy)
{
    const std::vector<uint8_t> model = RichestModel(world);
    ASSERT_FALSE(model.empty());
    const std::vector<SIdAt> chunks = ChunksIn(model, 8, model.size());
    ASSERT_EQ(chunks.back().id, "END ");
    PutBytes(dir / "whole.tmf", model);
    std::vector<uint8_t> copy;
    std::string said;
    ASSERT_EQ(RoundTrip(dir, "model", model, copy, said), 0) << said;
    ASSERT_EQ(copy, model);
    size_t kinds = 0;
    for (const SIdAt& c : FirstAndLastOfEachId(chunks)) {
        ExpectNoWholeCopyOfDamage("model", model, c, {"ROOT", "FRAM", "JOIN", "MESH", "LOCA"});
        ++kinds;
    }
    EXPECT_GE(kinds, 5u);

    size_t largest = 0;
    for (const SIdAt& c : chunks)
        if (c.id == "MESH" && (!largest || ChunkLength(model, c.at) > ChunkLength(model, largest)))
            largest = c.at;
    ASSERT_NE(largest, 0u);
    const size_t length = ChunkLength(model, largest);
    for (size_t from = 16; from < length; from += 48) {
        std::vector<uint8_t> zeroed = model;
        const size_t count = std::min<size_t>(32, length - from);
        std::fill_n(zeroed.begin() + ptrdiff_t(largest + 8 + from), count, uint8_t(0));
        if (zeroed == model)
            continue;
        SCOPED_TRACE("mesh at offset " + std::to_string(largest) + ": " + std::to_string(count) +
                     " bytes from " + std::to_string(from) + " made zero");
        const int rc = RoundTrip(dir, "model", zeroed, copy, said);
        // Zeros that are values (a position, a colour) are a copy of what the file holds.
        EXPECT_TRUE(rc == 1 || rc == 2 || (rc == 0 && copy == zeroed)) << "exit " << rc << "\n" << said;
    }
}

// The sample world whose first section's tag became "EOF ": the editor started on it says the
// world was loaded in part, and Save World twice leaves the file and its size as they were.
TEST_F(DamagedIds, TheEditorOnAWorldCutShortByAnEofKeepsTheFile)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    std::vector<uint8_t> damaged = world;
    const std::string eof = "EOF ";
    std::copy(eof.begin(), eof.end(), damaged.begin() + 8);
    PutBytes(dir / "Varek.wld", damaged);
    std::ofstream(dir / "script.txt") << "3 command 32825   # Save World\n"
                                         "5 command 32825   # Save World\n";
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                              " VAREK_EXIT_AFTER_FRAMES=8 VAREK_INPUT_SCRIPT=script.txt timeout -k 10 300"
                              " ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    EXPECT_NE(log.find("byte(s) after \"EOF \" at offset 8 lost"), std::string::npos) << log;
    EXPECT_EQ(log.find("World loaded successfuly"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "was loaded only in part: Save World will not write over the world file"), 1u)
        << log;
    EXPECT_EQ(Occurrences(log, "Save World refused: '"), 2u) << log;
    EXPECT_EQ(ReadBytes(dir / "Varek.wld"), damaged);
    EXPECT_FALSE(fs::exists(dir / "Varek.bak"));
}

// Import Texture given a FIFO in place of a picture: the box names the file and why it was not
// read, as the world's and the model's loads do, and the editor goes on.
TEST_F(DamagedIds, ImportTextureOfAFifoSaysWhy)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    ASSERT_EQ(::mkfifo((dir / "fifo.bmp").c_str(), 0600), 0);
    std::ofstream(dir / "script.txt") << "3 dialog 1536 wait\n"
                                         "3 command 32797                     # Import Texture...\n"
                                         "4 clickcontrol 1536 1152\n"
                                         "5 char fifo.bmp\n"
                                         "6 key RETURN press\n";
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                              " VAREK_EXIT_AFTER_FRAMES=10 VAREK_INPUT_SCRIPT=script.txt timeout -k 10 300"
                              " ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    const size_t box = log.find("MessageBox [Varek] Importing the texture failed.");
    ASSERT_NE(box, std::string::npos) << log;
    const size_t reason = log.find("fifo.bmp: Not a regular file", box);
    ASSERT_NE(reason, std::string::npos) << log;
    EXPECT_LT(log.find('\n', box), log.find('\n', reason) + 1) << "the reason is in the box's text\n" << log;
}

} // namespace
