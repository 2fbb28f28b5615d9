// Chunk ids of the sample's world, of one of its models and of a saved game, each damaged in turn as
// a disk or a broken copy damages one: made "EOF " or "END ", made another id the file knows, one
// bit flipped.
// The tool's round trip exits 0 only for a whole copy; the editor started on a world whose first
// section became "EOF " says it was loaded only in part and never writes over it.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/OddValues.h"
#include "tests/sample/SampleAutosave.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <tuple>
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

// `varek-tool GROUP roundtrip` of `bytes` in `dir` (with the switches `more`): its exit code, with
// the copy it wrote.
int RoundTrip(const fs::path& dir, const std::string& group, const std::vector<uint8_t>& bytes,
              std::vector<uint8_t>& copy, std::string& said, const std::string& more = "")
{
    fs::remove(dir / "copy.bin");
    PutBytes(dir / "damaged.bin", bytes);
    const int rc = RunCommand("cd " + Quote(dir) + " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH "' " +
                              group + " roundtrip damaged.bin copy.bin" + more + " > said.txt 2>&1");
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

// `good` without `count` bytes at `from`, inside the chunk at `record` and the one at `inner` within
// it: both lengths told so, as a copy that lost them whole would tell them.
std::vector<uint8_t> CutInside(const std::vector<uint8_t>& good, size_t record, size_t inner, size_t from,
                               size_t count)
{
    std::vector<uint8_t> b = good;
    b.erase(b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(from + count));
    for (const size_t at : {record, inner}) {
        const uint32_t length = ChunkLength(good, at) - uint32_t(count);
        for (int i = 0; i < 4; ++i)
            b[at + 4 + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    }
    return b;
}

// The conditions closing the first object record of each type in the game's autosave, each damaged:
// its id as above, its body cut by a word or to its version alone, the chunk gone. Read as it
// stands or into the world, no damage gives a whole copy, and the game's loader (the plan tool's
// game check) refuses every one. Before, the loader took a cut body and a record without its
// conditions as whole: the object kept the conditions the world starts with.
TEST_F(DamagedIds, NoDamagedConditionsOfASavedObjectGiveAWholeGame)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    ASSERT_EQ(RunCommand(
                  "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                  " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                  " VAREK_EXIT_AFTER_FRAMES=14 timeout -k 10 300 ./Varek -window -logging > output.txt 2>&1"),
              0)
        << ReadText(dir / "output.txt");
    std::vector<uint8_t> good = ReadBytes(dir / "Savegame" / "game000.gam");
    ASSERT_GT(good.size(), 8u) << ReadText(dir / "log.txt");
    // A record's conditions follow its ten words, its run-state depth, a level and a dependency
    // (nine words) per depth and the current level (eight words).
    struct SRecord
    {
        size_t at, cond;
    };
    std::map<uint32_t, SRecord> firstOfType;
    for (const SIdAt& c : ChunksIn(good, 8, good.size()))
        if (c.id == "OBJ ")
            firstOfType.emplace(WordAt(good, c.at + 16),
                                SRecord{c.at, c.at + 8 + 44 + 36 * WordAt(good, c.at + 48) + 32});
    ASSERT_GE(firstOfType.size(), 8u);
    // A door left open and a window left unlocked: conditions the world does not start with.
    ASSERT_TRUE(firstOfType.count(7) && firstOfType.count(8));
    for (const auto& [type, word, value] : {std::tuple{7u, 12u, 0xFFu}, std::tuple{8u, 16u, 0u}}) {
        ASSERT_EQ(std::string(good.begin() + ptrdiff_t(firstOfType[type].cond),
                              good.begin() + ptrdiff_t(firstOfType[type].cond) + 4),
                  "COND");
        std::fill_n(good.begin() + ptrdiff_t(firstOfType[type].cond + word), 4, uint8_t(value));
    }
    std::vector<uint8_t> copy;
    std::string said;
    ASSERT_EQ(RoundTrip(dir, "game", good, copy, said, " --world Varek.wld"), 0) << said;
    ASSERT_EQ(copy, good) << "the game keeps the open door and the unlocked window";
    const std::vector<uint8_t> plan = PlanFileBytes("BURG", 999);
    PutBytes(dir / "nobody.pln", plan);

    for (const auto& [type, r] : firstOfType) {
        ASSERT_EQ(std::string(good.begin() + ptrdiff_t(r.cond), good.begin() + ptrdiff_t(r.cond) + 4),
                  "COND");
        const size_t length = ChunkLength(good, r.cond);
        auto damages = Damages(good, r.cond, {"OBJ ", "HEAD", "CAM ", "INFO", "OPTS", "TALI"});
        if (length > 4) {
            damages.emplace_back("its body cut by a word",
                                 CutInside(good, r.at, r.cond, r.cond + 4 + length, 4));
            damages.emplace_back("cut to its version",
                                 CutInside(good, r.at, r.cond, r.cond + 12, length - 4));
        }
        damages.emplace_back("gone", CutInside(good, r.at, r.at, r.cond, 8 + length));
        for (const auto& [what, bytes] : damages) {
            SCOPED_TRACE("\"COND\" of type " + std::to_string(type) + " at offset " + std::to_string(r.cond) +
                         " " + what);
            for (const char* more : {"", " --world Varek.wld"}) {
                const int rc = RoundTrip(dir, "game", bytes, copy, said, more);
                EXPECT_TRUE(rc == 1 || rc == 2 || (rc == 0 && copy == good))
                    << more << ": exit " << rc << "\n"
                    << said;
            }
            const int rc = RunCommand(
                "cd " + Quote(dir) +
                " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH
                "' plan roundtrip nobody.pln out.pln --world Varek.wld --game damaged.bin > said.txt 2>&1");
            said = ReadText(dir / "said.txt");
            EXPECT_EQ(rc, 2) << said;
            EXPECT_NE(said.find("damaged.bin: refused by the game's loader"), std::string::npos) << said;
        }
    }
}

// The "TXPG" that opens the first texture page's stored pixels, damaged, and the game started on
// the world: the pages are the only picture the game has of the textures, and the world is refused
// with the page named, as the tool's dump of the pages and its copy of the world name it. Before,
// the page was read as one without pixels: the game went on, and the dump exited 0; the copy, which
// kept the pages unread, called the world whole (exit 0), and its dump, logic and streets showed
// the world and exited 0.
TEST_F(DamagedIds, TheGameOnAWorldWhosePagePixelsIdIsDamagedRefusesIt)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    const size_t section = TopLevelChunk(world, "TEXP");
    ASSERT_GT(section, 0u);
    const SIdAt page = ChunksIn(world, section + 8, world.size()).front();
    ASSERT_EQ(page.id, "PAGE");
    const std::string pixels("TXPG");
    const auto body = world.begin() + ptrdiff_t(page.at + 8), end = body + ChunkLength(world, page.at);
    const auto found = std::search(body, end, pixels.begin(), pixels.end());
    ASSERT_NE(found, end) << "the page keeps no pixels";
    const size_t at = size_t(found - world.begin());
    bool editorLooked = false;
    for (const auto& [what, bytes] : Damages(world, at, {"PAGE", "TEXP"})) {
        SCOPED_TRACE("\"TXPG\" at offset " + std::to_string(at) + " " + what);
        PutBytes(dir / "Varek.wld", bytes);
        fs::remove(dir / "log.txt");
        const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                                  " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                                  " VAREK_EXIT_AFTER_FRAMES=5 timeout -k 10 300 ./Varek -window -logging"
                                  " > output.txt 2>&1");
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        EXPECT_NE(log.find("Damaged texture-page pixels at offset " + std::to_string(at) + ": \""),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("The world could not be loaded: Varek.wld: section \"TEXP\": damaged texture-page "
                           "at offset " +
                           std::to_string(page.at)),
                  std::string::npos)
            << log;
        EXPECT_EQ(ReadBytes(dir / "Varek.wld"), bytes);
        // The editor on it goes on past the damaged page and shows the rest of the world, the
        // page named. Before, it showed an empty world, which its box called "what was read".
        if (!editorLooked) {
            editorLooked = true;
            ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
            fs::remove(dir / "log.txt");
            ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                                 " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                                 " VAREK_EXIT_AFTER_FRAMES=3 timeout -k 10 300 ./VarekEdit -window -logging"
                                 " Varek.wld > output.txt 2>&1"),
                      0)
                << ReadText(dir / "output.txt");
            const std::string edited = ReadText(dir / "log.txt"), said = ReadText(dir / "output.txt");
            EXPECT_NE(edited.find("Reading World-Tree..."), std::string::npos) << edited;
            EXPECT_NE(
                said.find("The world could not be loaded whole.\n\nVarek.wld: the world file is damaged: "
                          "section \"TEXP\": damaged texture-page at offset " +
                          std::to_string(page.at) +
                          "; the textures on it and on the pages after it are lost"),
                std::string::npos)
                << said;
            EXPECT_EQ(ReadBytes(dir / "Varek.wld"), bytes);
        }
        // The tool's reader of the pages says the same.
        EXPECT_EQ(RunCommand("cd " + Quote(dir) +
                             " && '" VAREK_TOOL_PATH "' texpage dump Varek.wld > said.txt 2>&1"),
                  1);
        EXPECT_NE(
            ReadText(dir / "said.txt").find("damaged texture-page at offset " + std::to_string(page.at)),
            std::string::npos)
            << ReadText(dir / "said.txt");
        // So does its copy of the world, which writes no copy of a world the programs refuse.
        fs::remove(dir / "copy.wld");
        EXPECT_EQ(RunCommand("cd " + Quote(dir) +
                             " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH
                             "' world roundtrip Varek.wld copy.wld > said.txt 2>&1"),
                  1);
        EXPECT_NE(
            ReadText(dir / "said.txt")
                .find("Varek.wld: texture pages: damaged texture-page at offset " + std::to_string(page.at)),
            std::string::npos)
            << ReadText(dir / "said.txt");
        EXPECT_FALSE(fs::exists(dir / "copy.wld"));
        // Its readings of the world refuse it as well, with the reason, rather than show a world
        // the programs never load.
        for (const char* reading : {"dump", "logic", "streets"}) {
            EXPECT_EQ(RunCommand("cd " + Quote(dir) +
                                 " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH "' world " + reading +
                                 " Varek.wld > said.txt 2>&1"),
                      1)
                << reading << "\n"
                << ReadText(dir / "said.txt");
            EXPECT_NE(ReadText(dir / "said.txt")
                          .find("Varek.wld: texture pages: damaged texture-page at offset " +
                                std::to_string(page.at)),
                      std::string::npos)
                << reading << "\n"
                << ReadText(dir / "said.txt");
        }
    }
}

// A macro a designer made in the editor (a new terrain kept as a macro, the world saved), the
// "TREE" that opens the macro's content damaged: no damage gives a whole copy. Before, the macro
// was read as a folder without content, and the copy lost its nodes with exit 0.
TEST_F(DamagedIds, NoDamagedIdOfAMacrosContentGivesAWholeCopy)
{
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << NewTerrainNamedHill()
                                      << "11 dialog 373 wait\n"
                                         "11 command 32821                     # Add Macro...\n"
                                         "12 clickcontrol 373 1178             # the macro's name\n"
                                         "13 char HillMacro\n"
                                         "14 key RETURN press\n"
                                         "16 command 32825                     # Save World\n"
                                         "18 command 32771                     # Exit\n";
    ASSERT_EQ(RunEditor(dir, 25), 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    const std::vector<uint8_t> saved = ReadBytes(dir / "Varek.wld");
    const size_t list = TopLevelChunk(saved, "MAKL");
    ASSERT_GT(list, 0u);
    const SIdAt macro = ChunksIn(saved, list + 8, saved.size()).front();
    ASSERT_EQ(macro.id, "MAKR") << "the editor kept no macro";
    const std::string tree("TREE");
    const auto body = saved.begin() + ptrdiff_t(macro.at + 8);
    const auto found = std::search(body, body + ChunkLength(saved, macro.at), tree.begin(), tree.end());
    ASSERT_NE(found, body + ChunkLength(saved, macro.at));
    ExpectNoWholeCopyOfDamage("world", saved, {size_t(found - saved.begin()), tree},
                              {"NODE", "MAKR", "MODL", "OBJ "});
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
