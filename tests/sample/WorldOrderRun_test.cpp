// The sample world with its sections in the orders a world file may have them (the folders, the
// model list and the object definitions in any order before the world tree, the macros anywhere),
// read and written again through varek-tool: each reads whole and gives the file the writer's own
// order gives. Beside them the references the readers drop: a state's model the file lacks is told
// as a loss, and a terrain's long name stays whole.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/SampleTestUtil.h"

#include <cstring>
#include <map>

namespace {

using namespace sampletest;

std::string IdAt(const std::vector<uint8_t>& b, size_t at)
{
    return std::string(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at) + 4);
}

uint32_t WordAt(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void PutWord(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutWord(b, v);
}

// A text with its NUL, padded to four from the start of `body`.
void PutText(std::vector<uint8_t>& body, const std::string& text)
{
    body.insert(body.end(), text.begin(), text.end());
    do
        body.push_back(0);
    while (body.size() % 4);
}

std::vector<uint8_t> Chunk(const std::string& id, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> c(id.begin(), id.end());
    for (int shift = 24; shift >= 0; shift -= 8)
        c.push_back(uint8_t(body.size() >> shift));
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

// The world file with its top-level sections (each once) in `order`, between its "WRLD" and its
// "EOF "; empty when the order does not name each section of the file once.
std::vector<uint8_t> Reordered(const std::vector<uint8_t>& world, const std::vector<std::string>& order)
{
    std::map<std::string, std::pair<size_t, size_t>> sections;
    size_t end = 0;
    for (size_t at = 8; at + 8 <= world.size() && !end;) {
        if (IdAt(world, at) == "EOF ") {
            end = at;
            break;
        }
        size_t next = at + 8 + ChunkLength(world, at);
        // A section's chunks run up to its "END ".
        for (bool last = ChunkLength(world, at) != 0; !last && next + 8 <= world.size();) {
            last = IdAt(world, next) == "END ";
            next += 8 + ChunkLength(world, next);
        }
        sections[IdAt(world, at)] = {at, next};
        at = next;
    }
    if (!end || order.size() != sections.size())
        return {};
    std::vector<uint8_t> out(world.begin(), world.begin() + 8);
    for (const std::string& id : order) {
        const auto s = sections.find(id);
        if (s == sections.end())
            return {};
        out.insert(out.end(), world.begin() + ptrdiff_t(s->second.first),
                   world.begin() + ptrdiff_t(s->second.second));
    }
    out.insert(out.end(), world.begin() + ptrdiff_t(end), world.end());
    return out;
}

// The sample world (its macro list empty) with the macro "Ordered" holding a copy of the first
// model and the first object of its world tree that have no paths, no logic and no shadow: the
// macros then name both the model list and the object definitions.
std::vector<uint8_t> WithMacro(std::vector<uint8_t> world)
{
    const size_t tree = TopLevelChunk(world, "TREE"), macros = TopLevelChunk(world, "MAKL");
    if (!tree || !macros || IdAt(world, macros + 8) != "END ")
        return {};
    std::vector<uint8_t> body;
    PutWord(body, 0);
    PutWord(body, 1);
    PutText(body, "Ordered");
    body.insert(body.end(), {'T', 'R', 'E', 'E', 0, 0, 0, 0});
    bool taken[3] = {false, false, false};
    for (size_t at = tree + 8; at + 8 <= world.size() && IdAt(world, at) != "END ";
         at += 8 + ChunkLength(world, at)) {
        const size_t start = at + 8, length = ChunkLength(world, at);
        if (WordAt(world, start) != 15)
            continue;
        // Version, parent, the name padded to four, position, angles, scale, light colour and
        // kind, the model's or the object's number, the path count, the logic and shadow words.
        const size_t name =
            size_t(std::find(world.begin() + ptrdiff_t(start + 8), world.end(), uint8_t(0)) - world.begin()) -
            start;
        const size_t kind = start + name / 4 * 4 + 4 + 28;
        if (kind + 20 > start + length)
            continue;
        const uint32_t k = WordAt(world, kind);
        if ((k != 1 && k != 2) || taken[k] || WordAt(world, kind + 8) || WordAt(world, kind + 12) ||
            WordAt(world, kind + 16))
            continue;
        taken[k] = true;
        std::vector<uint8_t> node(world.begin() + ptrdiff_t(at), world.begin() + ptrdiff_t(start + length));
        // The macro's own root is its parent.
        std::fill(node.begin() + 12, node.begin() + 16, uint8_t(0));
        node[12] = 1;
        body.insert(body.end(), node.begin(), node.end());
    }
    if (!taken[1] || !taken[2])
        return {};
    body.insert(body.end(), {'E', 'N', 'D', ' ', 0, 0, 0, 0});
    const std::vector<uint8_t> macro = Chunk("MAKR", body);
    world.insert(world.begin() + ptrdiff_t(macros + 8), macro.begin(), macro.end());
    return world;
}

// The world file with a terrain named `name` (no heightmap, no rule file) last in its world tree.
std::vector<uint8_t> WithTerrain(std::vector<uint8_t> world, const std::string& name)
{
    size_t end = TopLevelChunk(world, "TREE");
    if (!end)
        return {};
    for (end += 8; end + 8 <= world.size() && IdAt(world, end) != "END ";)
        end += 8 + ChunkLength(world, end);
    std::vector<uint8_t> body;
    PutWord(body, 15);
    PutWord(body, 1);
    PutWord(body, 0); // no name of its own: the record's
    for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        PutFloat(body, f);
    PutWord(body, 0xFFFFFFFF);
    PutWord(body, 4);
    // The record: its version, the name, the seed, size and deviations, the texture resolution, the
    // greatest height, two spare words, the four words of a new terrain, the random offsets, no
    // heightmap, no rule file.
    PutWord(body, 4);
    PutText(body, name);
    PutWord(body, 7);
    for (float f : {30.0f, 30.0f, 30.0f, 30.0f, 1.0f, 1.0f, 10.0f})
        PutFloat(body, f);
    PutWord(body, 0);
    PutWord(body, 0);
    PutWord(body, 0);
    PutWord(body, 5);
    for (float f : {50.0f, 10.0f, 0.0f, 0.0f})
        PutFloat(body, f);
    PutWord(body, 0);
    PutText(body, "");
    // No paths, no logic, no shadow.
    for (int i = 0; i < 3; ++i)
        PutWord(body, 0);
    const std::vector<uint8_t> node = Chunk("NODE", body);
    world.insert(world.begin() + ptrdiff_t(end), node.begin(), node.end());
    return world;
}

void WriteWorld(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct SToolRun
{
    int rc;
    std::string out, err;
};

class WorldOrderRun : public SampleSuite<WorldOrderRun>
{
protected:
    static SToolRun Tool(const std::string& args)
    {
        const fs::path out = dir->string() + ".out", err = dir->string() + ".err";
        SToolRun run;
        run.rc = RunCommand("cd " + Quote(*dir) + " && '" VAREK_TOOL_PATH "' " + args + " >" + Quote(out) +
                            " 2>" + Quote(err));
        run.out = ReadText(out);
        run.err = ReadText(err);
        fs::remove(out);
        fs::remove(err);
        return run;
    }
    // What the dump shows of the world read, less the file's name and its sections as they lie.
    static std::string ReadWorld(const std::string& file)
    {
        const SToolRun run = Tool("world dump " + file);
        EXPECT_EQ(run.rc, 0) << run.err;
        const size_t read = run.out.find("Models folders:");
        return read == std::string::npos ? run.out : run.out.substr(read);
    }
};

TEST_F(WorldOrderRun, EachOrderOfTheSectionsReadsWholeAndWritesTheFileOfTheWritersOrder)
{
    // The sample with a macro, in the writer's order: its own copy is the file every order gives.
    WriteWorld(*dir / "macro.wld", WithMacro(ReadBytes(*dir / "Varek.wld")));
    SToolRun run = Tool("world roundtrip macro.wld writer.wld");
    ASSERT_EQ(run.rc, 0) << run.err;
    const std::vector<uint8_t> writer = ReadBytes(*dir / "writer.wld");
    const std::string read = ReadWorld("writer.wld");
    ASSERT_NE(read.find("  macro \"Ordered\"\n      model #"), std::string::npos) << read;
    ASSERT_NE(read.find("\n      object #"), std::string::npos) << read;

    const struct
    {
        const char* what;
        std::vector<std::string> order;
    } orders[] = {
        {"models before their folders", {"TEXP", "LIST", "GROU", "OBGR", "OBJS", "MAKL", "TREE"}},
        {"objects before the models", {"TEXP", "GROU", "OBGR", "OBJS", "LIST", "MAKL", "TREE"}},
        {"objects before their folders", {"TEXP", "GROU", "OBJS", "OBGR", "LIST", "MAKL", "TREE"}},
        {"objects first, models last", {"TEXP", "OBJS", "OBGR", "GROU", "LIST", "MAKL", "TREE"}},
        {"macros first", {"MAKL", "TEXP", "GROU", "OBGR", "LIST", "OBJS", "TREE"}},
        {"macros between models and objects", {"TEXP", "GROU", "OBGR", "LIST", "MAKL", "OBJS", "TREE"}},
        {"macros last", {"TEXP", "GROU", "OBGR", "LIST", "OBJS", "TREE", "MAKL"}},
        {"all reversed before the tree", {"TEXP", "MAKL", "OBJS", "LIST", "OBGR", "GROU", "TREE"}},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.what);
        const std::vector<uint8_t> reordered = Reordered(writer, o.order);
        ASSERT_EQ(reordered.size(), writer.size());
        ASSERT_NE(reordered, writer);
        WriteWorld(*dir / "ordered.wld", reordered);
        run = Tool("world roundtrip ordered.wld again.wld");
        EXPECT_EQ(run.rc, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_TRUE(ReadBytes(*dir / "again.wld") == writer) << "the copy is not the writer's file";
        EXPECT_EQ(ReadWorld("ordered.wld"), read);
    }
}

TEST_F(WorldOrderRun, AStatesModelTheFileLacksIsALoss)
{
    const std::vector<uint8_t> world = ReadBytes(*dir / "Varek.wld"), damaged = WithStateModelDamaged(world);
    ASSERT_EQ(damaged.size(), world.size());
    const size_t at =
        size_t(std::mismatch(world.begin(), world.end(), damaged.begin()).first - world.begin());
    WriteWorld(*dir / "damaged.wld", damaged);
    const SToolRun run = Tool("world roundtrip damaged.wld copy.wld");
    EXPECT_EQ(run.rc, 2) << run.err;
    EXPECT_NE(run.err.find("damaged.wld: section \"OBJS\": Object 'Door_Left' at offset " +
                           std::to_string(at) + ": model number 9999 of state 0 is unknown\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("damaged.wld: loaded with losses (1 skipped)"), std::string::npos) << run.err;
}

// A model list read before its folders is kept until they come. Kept, it ends where it would end
// read in place: a record whose id was damaged into "END " (its body still behind it) is named as
// the damage it is, at its own offset, and does not end the list there.
TEST_F(WorldOrderRun, AKeptSectionsRecordDamagedIntoAnEndIsNamedWhereItLies)
{
    std::vector<uint8_t> world =
        Reordered(ReadBytes(*dir / "Varek.wld"), {"TEXP", "LIST", "GROU", "OBGR", "OBJS", "MAKL", "TREE"});
    ASSERT_FALSE(world.empty());
    const size_t list = TopLevelChunk(world, "LIST");
    ASSERT_NE(list, 0u);
    // The list's third record.
    size_t at = list + 8 + ChunkLength(world, list);
    for (int i = 0; i < 2; ++i)
        at += 8 + ChunkLength(world, at);
    ASSERT_NE(IdAt(world, at), "END ");
    ASSERT_GT(ChunkLength(world, at), 0u);
    std::copy_n("END ", 4, world.begin() + ptrdiff_t(at));
    WriteWorld(*dir / "damaged.wld", world);
    const SToolRun run = Tool("world roundtrip damaged.wld copy.wld");
    EXPECT_EQ(run.rc, 1) << run.err; // not read at all
    EXPECT_NE(run.err.find("section \"LIST\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'END ' at offset " + std::to_string(at)), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(*dir / "copy.wld"));
}

// A terrain named with more characters than a path takes keeps them all: the dump shows the name
// whole, and the copy is the file.
TEST_F(WorldOrderRun, ATerrainsLongNameIsKeptWhole)
{
    const std::string name = "Hill" + std::string(296, 'h');
    const std::vector<uint8_t> world = WithTerrain(ReadBytes(*dir / "Varek.wld"), name);
    WriteWorld(*dir / "terrain.wld", world);
    const SToolRun run = Tool("world roundtrip terrain.wld copy.wld");
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_TRUE(ReadBytes(*dir / "copy.wld") == world) << "the copy is not the file";
    EXPECT_NE(ReadWorld("copy.wld").find("\n  terrain \"" + name + "\" at (0, 0, 0) size 30 x 30\n"),
              std::string::npos);
}

// The game reads through its own tables of models and objects: the town drawn from a world whose
// object definitions come first is the town of the writer's order.
TEST(WorldOrderGameRun, TheGameDrawsAWorldWithItsObjectsFirstAsInTheWritersOrder)
{
    std::vector<uint8_t> drawn[2];
    for (const bool objectsFirst : {false, true}) {
        SCOPED_TRACE(objectsFirst ? "objects first" : "the writer's order");
        const fs::path dir = TempFolder(objectsFirst ? "order_objects_first" : "order_writer");
        ASSERT_TRUE(MakeSample(dir));
        std::error_code ec;
        ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
        if (objectsFirst)
            WriteWorld(dir / "Varek.wld",
                       Reordered(ReadBytes(dir / "Varek.wld"),
                                 {"OBJS", "TEXP", "LIST", "GROU", "OBGR", "MAKL", "TREE"}));
        std::ofstream(dir / "script.txt") << "30 snapshot town.bmp\n";
        ASSERT_EQ(RunGameScript(dir, 40), 0) << ReadText(dir / "output.txt");
        const std::string log = ReadText(dir / "log.txt");
        EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log;
        drawn[objectsFirst] = ReadBytes(dir / "town.bmp");
        EXPECT_GT(drawn[objectsFirst].size(), 100000u);
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    }
    EXPECT_TRUE(drawn[0] == drawn[1]) << "the town drawn differs";
}

} // namespace
