/*
 * Checks that worlds survive a save and a load: most tests build a world through the WorldTest
 * helpers, write it to a file or to memory, clear it with ClearWorld, load it back and compare the
 * bytes of a second save, the rebuilt tree, its connections or its object numbers. Other tests
 * damage or cut the bytes, make the disk refuse writes or use impossible names, and check the
 * error text, LoadLosses and that the world and the files on disk stay as they were. Several tests
 * change globals such as GameModeFlag, TexturePageHooks or the log target to load in game mode or
 * to read the log.
 */
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstring>
#include <limits>
#include <map>
#include <sys/resource.h>
#include <tuple>

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTree.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/LogPrintf.h"
#include "tests/world/WorldTestUtil.h"

using namespace worldtest;

namespace {

// Writes the current world into memory with WriteWorld's default settings and returns the bytes,
// so tests can compare world states without a file. It uses EXPECT_TRUE because gtest's ASSERT
// macros can only be used in functions returning void.
std::vector<uint8_t> WorldBytes()
{
    CChunkWriter w;
    EXPECT_TRUE(WriteWorld(w));
    return w.Data();
}

// Empty fixture: the tests share WorldTest's setup, its directory dir and its Path helper under
// their own suite name.
class WorldFileTest : public WorldTest
{
};

TEST_F(WorldFileTest, SampleWorldSavesLoadsAndSavesAgainByteForByte)
{
    const SSampleWorld built = BuildSampleWorld();
    const std::string path = Path("Level.wld");
    ASSERT_TRUE(SaveWorld(path.c_str()));
    const std::vector<uint8_t> first = ReadBytes(path);
    ASSERT_GT(first.size(), 200u);
    // A chunk header is a four-letter tag and a length word, as the NODE chunk checked at the end
    // of this file shows; the file opens with a WRLD header and closes with an EOF header, both
    // with zero length.
    EXPECT_EQ(0, std::memcmp(first.data(), "WRLD\0\0\0\0", 8));
    EXPECT_EQ(0, std::memcmp(first.data() + first.size() - 8, "EOF \0\0\0\0", 8));
    // Nothing was at the path before, so the first save makes no backup.
    EXPECT_FALSE(fs::exists(dir / "Level.bak"));

    // Clearing first means the second save can only write what the load rebuilt.
    ClearWorld();
    ASSERT_TRUE(LoadWorld(path.c_str(), LOADWORLD_OPEN));
    const std::string again = Path("Again.wld");
    ASSERT_TRUE(SaveWorld(again.c_str()));
    // Equal bytes show the load restored everything the writer emits, in the same order.
    EXPECT_EQ(first, ReadBytes(again));

    // What came back, beside the bytes.
    CNode* buildings = ModelsTree->firstChild;
    ASSERT_NE(nullptr, buildings);
    EXPECT_STREQ("Buildings", buildings->GetName());
    ASSERT_NE(nullptr, buildings->firstChild);
    EXPECT_STREQ("Doors", buildings->firstChild->GetName());
    auto* wall = ModelListRoot->FirstEntry();
    ASSERT_NE(nullptr, wall);
    EXPECT_STREQ("Wall", wall->GetName());
    // The model entry's group pointer comes back as the Buildings folder node.
    EXPECT_EQ(buildings, wall->group);
    ASSERT_NE(nullptr, wall->camera);
    EXPECT_EQ(7u, wall->camera->word7);
    EXPECT_EQ(8u, wall->camera->word8);
    EXPECT_EQ(2u, wall->points.size());
    ASSERT_NE(nullptr, wall->model);
    ASSERT_NE(nullptr, ObjectList);
    EXPECT_STREQ("FrontDoor", ObjectList->name);
    CObjectState* open = ObjectList->FindState("OPEN");
    ASSERT_NE(nullptr, open);
    EXPECT_STREQ("DoorOpen", open->modelEntry->GetName());
    ASSERT_EQ(1u, ObjectList->firstState->attachments.size());
    EXPECT_STREQ("hinge", ObjectList->firstState->attachments[0].name.c_str());

    auto* house = WorldRoot->FirstObject();
    ASSERT_NE(nullptr, house);
    EXPECT_STREQ("Haus1", house->GetName());
    EXPECT_TRUE(house->groupFlag);
    auto* inside = house->FirstObject();
    // Nodes inside a group are reached through FirstObject and NextObject in file order: a is the
    // first model node inside and b its next sibling.
    auto* a = inside->FirstObject();
    EXPECT_EQ(nullptr, a->GetName());
    EXPECT_EQ(wall, a->ModelEntry());
    EXPECT_FLOAT_EQ(1.5f, a->scale);
    EXPECT_EQ(0x123456, a->lightColour);
    auto* b = a->NextObject();
    ASSERT_EQ(1u, a->connections.size());
    // The stored connection is turned back into a pointer to the sibling, with its distance kept.
    EXPECT_EQ(b, a->connections[0].target);
    EXPECT_EQ(3000, a->connections[0].distance);
    auto* object = inside->NextObject();
    EXPECT_EQ(ObjectList, object->Definition());
    ASSERT_NE(nullptr, object->objectLogic);
    EXPECT_TRUE(object->objectLogic->ownDefinition);
    ASSERT_NE(nullptr, object->objectLogic->ownTaskList);
    EXPECT_EQ(1u, object->objectLogic->ownTaskList->tasks.size());
    EXPECT_EQ(nullptr, object->objectLogic->ownKindData) << "the definition's kind data serves it";
    ASSERT_NE(nullptr, object->shadowTexture);
    EXPECT_EQ(0xFFFF, object->shadowTexture->pixels[1]);
    // The spot light is the house's second following sibling and the terrain its third.
    auto* terrain = house->NextObject()->NextObject()->NextObject();
    ASSERT_NE(nullptr, terrain->Terrain());
    EXPECT_STREQ("Hills", terrain->GetName());
    EXPECT_EQ(1234u, terrain->Terrain()->seed);
    EXPECT_EQ("hills.bmp", terrain->Terrain()->heightmapName);
    EXPECT_EQ(2u, LightNodes.size());
    auto* spot = house->NextObject()->NextObject();
    ASSERT_NE(nullptr, spot->Light());
    EXPECT_EQ(D3DLIGHT_SPOT, spot->Light()->light.dltType);
    EXPECT_FLOAT_EQ(0.2f, spot->Light()->light.dcvAmbient.g);

    CMacro* folder = MacroListRoot->FirstMacro();
    ASSERT_NE(nullptr, folder);
    // The first macro is a folder without content; the macro holding the copied nodes is its
    // child.
    EXPECT_EQ(nullptr, folder->content);
    CMacro* macro = folder->FirstMacro();
    ASSERT_NE(nullptr, macro);
    EXPECT_STREQ("TwoWalls", macro->GetName());
    ASSERT_NE(nullptr, macro->content);
    CWorldObject* m1 = macro->content->FirstObject();
    ASSERT_EQ(1u, m1->connections.size());
    // Connections inside a macro's content resolve to nodes of that same content.
    EXPECT_EQ(m1->NextObject(), m1->connections[0].target);
    (void)built;
}

namespace {

// Each node's connections (target in pre-order, distance, flag) and the nodes leading to it.
struct SLinks
{
    std::vector<std::vector<std::tuple<int, int32_t, int>>> out;
    std::vector<std::vector<int>> in;
    // The defaulted comparison compares both vectors element by element, so the order of
    // connections and of incoming nodes counts, not just which ones are there.
    bool operator==(const SLinks&) const = default;
};

// Two walks of the tree: the first numbers every node in WalkWorldTree's order, the second records
// each node's links by those numbers, so worlds held in different allocations compare equal when
// their links match. number.at throws std::out_of_range if a link names a node outside the tree,
// which fails the test.
SLinks LinksOfTheWorld()
{
    std::map<const CWorldObject*, int> number;
    // The size is read before the insertion, so the first node gets 0, the next 1, and so on.
    WalkWorldTree(WorldRoot, [&number](CWorldObject* n) { number.emplace(n, int(number.size())); });
    SLinks links;
    WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
        auto& out = links.out.emplace_back();
        for (const SConnection& c : n->connections)
            out.emplace_back(c.target ? number.at(c.target) : -1, c.distance, c.flag);
        auto& in = links.in.emplace_back();
        for (const CWorldObject* from : n->incoming)
            in.push_back(number.at(from));
    });
    return links;
}

} // namespace

// A load links every connection as linking it by hand does: the same distance whatever the
// positions (near, farther than a distance holds, no number at all) and the same place in its
// target's list of the nodes leading there, in a run of links longer than the load takes
// at a time, in the editor and in the game.
TEST_F(WorldFileTest, LoadedConnectionsHaveTheDistancesAndIncomingListsOfLinkedOnes)
{
    const SSampleWorld built = BuildSampleWorld();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const CVector positions[] = {{0, 0, 0},
                                 {3, 0, 4},
                                 {0.1f, 0.2f, 0.3f},
                                 {-2e6f, 0, 0},
                                 {2e6f, 5, 0},
                                 {1e30f, 0, 0},
                                 {nan, 0, 0},
                                 {0, -999.5f, 7},
                                 {12345.678f, 0, -0.001f},
                                 {0, 0, 1e-20f},
                                 {-7.25f, 1.5f, 2e-3f}};
    CWorldObject* street = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "Street");
    std::vector<CWorldObject*> nodes;
    for (int i = 0; i < 45; ++i) {
        CWorldObject* n = AddNode(street, CWorldObject::KIND_MODEL);
        n->reference = built.wall;
        n->position = positions[size_t(i) % std::size(positions)];
        // The eleven positions repeat every eleven nodes and the z shift keeps repeats apart: node
        // 13 takes {0.1, 0.2, 0.3} and ends with z = 1.3.
        n->position.z += float(i / int(std::size(positions)));
        // Both ways (the editor's load adds the way back of a one-way path), each target's
        // incoming nodes in the file's order.
        CWorldObject* back = i > 2 && i % 2 == 0 ? nodes[size_t(i) - 3] : nullptr;
        // The order of these calls fixes each target's incoming list: back gains n first, then the
        // previous node gains n and n links back to it, flagged on every third i, and last n links
        // to back, flagged.
        if (back)
            back->AddConnection(n, false);
        if (i > 0) {
            nodes.back()->AddConnection(n, false);
            n->AddConnection(nodes.back(), i % 3 == 0);
        }
        if (back)
            n->AddConnection(back, true);
        nodes.push_back(n);
    }
    // Recorded before the save, so both loads are compared with the world linked by hand.
    const SLinks linked = LinksOfTheWorld();
    // Besides the 45 street nodes the walk counts the sample world's nodes and the Street group.
    ASSERT_GT(linked.out.size(), 45u);
    const std::vector<uint8_t> bytes = WorldBytes();
    // 0 loads the bytes as the editor does, 1 as the game does.
    for (const uint8_t game : {0, 1}) {
        ClearWorld();
        GameModeFlag = game;
        ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "Links.wld"))
            << int(game);
        EXPECT_TRUE(linked == LinksOfTheWorld()) << (game ? "game" : "editor");
    }
    // Set back so game mode does not carry into later tests in this process.
    GameModeFlag = 0;
}

// A world large enough that its load makes room for it in the heap first reads back as it was
// saved, and so does the next load of it, into the room the first one left behind.
TEST_F(WorldFileTest, ALargeWorldSavesLoadsAndSavesAgainByteForByteTwice)
{
    const SSampleWorld built = BuildSampleWorld();
    CWorldObject* street = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "Street");
    CWorldObject* previous = nullptr;
    // Each of the 1200 nodes carries a 64 by 64 texture of 16-bit pixels, 8192 bytes, so the
    // pixels alone take 1200 × 8192 = 9,830,400 bytes, above the 9 MiB (9,437,184) the assertion
    // below asks for.
    for (int i = 0; i < 1200; ++i) {
        CWorldObject* n = AddNode(street, CWorldObject::KIND_MODEL);
        n->reference = built.wall;
        // Nodes sit on a grid 40 wide: node 85 is at (5, 0, 2).
        n->position = CVector(float(i % 40), 0, float(i / 40));
        n->shadowTexture = new SShadowTexture;
        n->shadowTexture->width = n->shadowTexture->height = 64;
        n->shadowTexture->pixels.assign(64 * 64, uint16_t(i));
        // Links each node with the one before it both ways, the link back flagged on every third
        // node.
        if (previous) {
            n->AddConnection(previous, i % 3 == 0);
            previous->AddConnection(n, false);
        }
        previous = n;
    }
    const std::string path = Path("Large.wld");
    ASSERT_TRUE(SaveWorld(path.c_str()));
    const std::vector<uint8_t> first = ReadBytes(path);
    ASSERT_GT(first.size(), size_t(9) << 20);
    for (int round = 0; round < 2; ++round) {
        ClearWorld();
        // Each round loads into an empty world and saves again to Again.wld, so both rounds must
        // match the first file.
        ASSERT_TRUE(LoadWorld(path.c_str(), LOADWORLD_OPEN)) << "round " << round;
        const std::string again = Path("Again.wld");
        ASSERT_TRUE(SaveWorld(again.c_str())) << "round " << round;
        EXPECT_TRUE(first == ReadBytes(again)) << "round " << round;
    }
}

TEST_F(WorldFileTest, SavingOverAWorldKeepsThePreviousFileAsBak)
{
    BuildSampleWorld();
    const std::string path = Path("Level.wld");
    ASSERT_TRUE(SaveWorld(path.c_str()));
    const std::vector<uint8_t> first = ReadBytes(path);
    // The extra node makes the second save differ, so the backup can be told apart from the new
    // file.
    AddNode(WorldRoot, CWorldObject::KIND_GROUP, "Extra");
    ASSERT_TRUE(SaveWorld(path.c_str()));
    EXPECT_EQ(first, ReadBytes(dir / "Level.bak"));
    EXPECT_NE(first, ReadBytes(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Another program saving the same world at the same time has its temporary file beside it: a
// save here neither truncates nor takes that file.
TEST_F(WorldFileTest, AWorldIsWrittenThroughATemporaryFileOfItsOwn)
{
    BuildSampleWorld();
    const std::string path = Path("Level.wld");
    WriteBytes(path + ".tmp", {'o', 't', 'h', 'e', 'r'});
    ASSERT_TRUE(SaveWorld(path.c_str()));
    EXPECT_EQ((std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}), ReadBytes(path + ".tmp"));
    const std::vector<uint8_t> saved = ReadBytes(path);
    ASSERT_GT(saved.size(), 8u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 4), "WRLD");
    // Counts the directory's entries whose name starts with Level.wld (rfind at 0 is a prefix
    // test): two means the save left neither a temporary file of its own nor a backup beside them.
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        files += e.path().filename().string().rfind("Level.wld", 0) == 0;
    EXPECT_EQ(files, 2u) << "the world and the other program's temporary file";
}

TEST_F(WorldFileTest, AFailedSaveLeavesTheWorldFileAndItsBakAsTheyWere)
{
    BuildSampleWorld();
    // The temporary file cannot be created: its name (the world's and seven characters more)
    // is longer than a file name can be.
    const std::string stem(246, 'L');
    const std::string path = Path((stem + ".wld").c_str());
    WriteBytes(path, {'o', 'l', 'd'});
    WriteBytes(dir / (stem + ".bak"), {'b', 'a', 'k'});
    EXPECT_FALSE(SaveWorld(path.c_str()));
    EXPECT_EQ((std::vector<uint8_t>{'o', 'l', 'd'}), ReadBytes(path));
    EXPECT_EQ((std::vector<uint8_t>{'b', 'a', 'k'}), ReadBytes(dir / (stem + ".bak")));

    std::string error;
    // A path in a directory that does not exist fails too, and the error text passed back says the
    // file could not be created.
    EXPECT_FALSE(SaveWorld((dir / "missing" / "Level.wld").c_str(), &error));
    EXPECT_NE(std::string::npos, error.find("cannot create"));
}

TEST_F(WorldFileTest, ASaveWhoseWritesFailPartWayLeavesTheWorldFileAndItsBakAsTheyWere)
{
    BuildSampleWorld();
    const std::string path = Path("Level.wld");
    ASSERT_TRUE(SaveWorld(path.c_str()));
    // The size of a good save, used below to set the limit to half of it.
    const auto whole = fs::file_size(path);
    WriteBytes(path, {'o', 'l', 'd'});
    WriteBytes(dir / "Level.bak", {'b', 'a', 'k'});
    // The disk refuses the file's second half (a file size limit, its signal ignored).
    struct sigaction quiet
    {
    }, previousAction{};
    // With SIGXFSZ ignored, a write past the file size limit returns an error (EFBIG) instead of
    // ending the process.
    quiet.sa_handler = SIG_IGN;
    ASSERT_EQ(0, sigaction(SIGXFSZ, &quiet, &previousAction));
    rlimit previousLimit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &previousLimit));
    rlimit half = previousLimit;
    // Only the soft limit is lowered: a 40,000-byte world could then reach 20,000 bytes before its
    // writes fail.
    half.rlim_cur = rlim_t(whole / 2);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &half));
    std::string error;
    const bool saved = SaveWorld(path.c_str(), &error);
    // The limit and the handler are put back right after the save and before any check, so the
    // rest of this test and later tests write files normally.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);
    EXPECT_FALSE(saved);
    // The old world, its backup and the absence of a temporary file show the half-written file was
    // not left behind.
    EXPECT_NE(std::string::npos, error.find("failed")) << error;
    EXPECT_EQ((std::vector<uint8_t>{'o', 'l', 'd'}), ReadBytes(path));
    EXPECT_EQ((std::vector<uint8_t>{'b', 'a', 'k'}), ReadBytes(dir / "Level.bak"));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(WorldFileTest, AFileThatIsNotAWorldIsRefusedWithoutChangingTheWorld)
{
    BuildSampleWorld();
    // The world as written to memory; comparing it after each refused load shows none of them
    // changed the world.
    const std::vector<uint8_t> before = WorldBytes();
    std::vector<uint8_t> bytes = before;
    // Changing the fourth letter of the WRLD tag makes the header unknown.
    std::memcpy(bytes.data(), "WRLX", 4);
    std::string error;
    EXPECT_FALSE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "bad.wld", &error));
    // The error names the file given to the load.
    EXPECT_NE(std::string::npos, error.find("bad.wld"));
    EXPECT_EQ(before, WorldBytes());
    // Three bytes cannot hold an 8-byte header.
    EXPECT_FALSE(LoadWorldFromMemory(bytes.data(), 3, LOADWORLD_OPEN, "short.wld"));
    EXPECT_EQ(before, WorldBytes());
    EXPECT_FALSE(LoadWorld(Path("none.wld").c_str(), LOADWORLD_OPEN, &error));
    EXPECT_EQ(before, WorldBytes());
}

TEST_F(WorldFileTest, AFileThatEndsAfterTheTreeWithoutEofFails)
{
    BuildSampleWorld();
    std::vector<uint8_t> bytes = WorldBytes();
    // Dropping the last 8 bytes removes just the EOF header, leaving the tree complete.
    bytes.resize(bytes.size() - 8);
    ClearWorld();
    std::string error;
    EXPECT_FALSE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "cut.wld", &error));
    EXPECT_NE(std::string::npos, error.find("EOF"));
}

TEST_F(WorldFileTest, DamagedSectionsFailWithTheSectionNamed)
{
    BuildSampleWorld();
    const std::vector<uint8_t> good = WorldBytes();
    // A length over the limit inside the tree section.
    std::vector<uint8_t> bytes = good;
    // rfind takes the last TREE in the bytes; tree + 8 skips that chunk's tag and length, so tree
    // + 12 is the top byte of the next big-endian length word, and 0x7F there makes it at least
    // 0x7F000000.
    const size_t tree = std::string(bytes.begin(), bytes.end()).rfind("TREE");
    ASSERT_NE(std::string::npos, tree);
    bytes[tree + 8 + 4] = 0x7F;
    ClearWorld();
    std::string error;
    EXPECT_FALSE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "long.wld", &error));
    // The error quotes the section's tag.
    EXPECT_NE(std::string::npos, error.find("\"TREE\"")) << error;
}

// A node the reader cannot parse is left out and listed as a loss with its section and offset; a
// clean load lists nothing. Without texture pages the editor load names no page checks.
TEST_F(WorldFileTest, SkippedNodesAreListedAsLossesAndNoPageChecksAreClaimed)
{
    BuildSampleWorld();
    std::vector<uint8_t> bytes = WorldBytes();
    // The hooks are saved and cleared so the load runs without texture pages; they are put back at
    // the end.
    const STexturePageHooks saved = TexturePageHooks;
    TexturePageHooks = STexturePageHooks();
    const fs::path logPath = dir / "log.txt";
    uint8_t logging = 1;
    // Log output goes to a file in the test directory so the test can read what the load logged.
    LogPrintfSetTarget(&logging, logPath.c_str());

    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "clean.wld"));
    EXPECT_TRUE(LoadLosses().empty());
    const std::vector<uint8_t> logBytes = ReadBytes(logPath.string());
    const std::string log(logBytes.begin(), logBytes.end());
    EXPECT_NE(std::string::npos, log.find("Updating Model-UVs...")) << log;
    EXPECT_EQ(std::string::npos, log.find("Texture-Pages")) << log;

    const std::string text(bytes.begin(), bytes.end());
    // The inner find gets the first NODE after the last TREE, + 4 steps past its tag, and the
    // outer find gets the second NODE, so the damaged node is not the first one.
    const size_t node = text.find("NODE", text.find("NODE", text.rfind("TREE")) + 4);
    ASSERT_NE(std::string::npos, node);
    // Reads only the two low bytes of the big-endian length at node + 4 to node + 7, so the node's
    // chunk is taken to be shorter than 65536 bytes.
    const size_t length = size_t(bytes[node + 6]) << 8 | bytes[node + 7];
    // The body starts at node + 8 with two words (version and parent index, as the chunk laid out
    // at the end of this file shows), so node + 16 is the name's first byte; filling to the
    // chunk's end leaves the name without a terminating zero.
    for (size_t i = node + 16; i < node + 8 + length; ++i)
        bytes[i] = 'A'; // the name never ends
    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "damaged.wld"));
    // The node's children go with it, each named.
    ASSERT_GE(LoadLosses().size(), 2u);
    // The loss names the section and the byte offset of the damaged NODE header in the file.
    EXPECT_EQ("section \"TREE\": Damaged NODE chunk at offset " + std::to_string(node) + " skipped",
              LoadLosses()[0]);
    // The remaining losses are the node's descendants, whose parent was never added.
    for (size_t i = 1; i < LoadLosses().size(); ++i)
        EXPECT_NE(std::string::npos, LoadLosses()[i].find("names no earlier parent")) << LoadLosses()[i];

    // Stops logging to the file and restores the texture page hooks for later tests.
    LogPrintfSetTarget(nullptr, "");
    TexturePageHooks = saved;
}

// A task naming an object the world lacks loses that reference: the load lists it, so a copy is
// known to be incomplete; a reference the world has comes back.
TEST_F(WorldFileTest, ATaskNamingAMissingObjectIsListedAsALoss)
{
    const SSampleWorld s = BuildSampleWorld();
    CTaskList& list = *s.object->objectLogic->ownTaskList;
    // The sample's task list already holds one task, so these become tasks 1 and 2.
    for (const char* type : {"Hide", "Show"}) {
        auto task = std::make_unique<CTaskItem>(1000, TaskTypeByName(type));
        task->AddParameter(PARAM_OBJECT);
        list.AddTask(std::move(task));
    }
    auto& kept = static_cast<CObjectRefParam&>(*list.tasks[1]->parameters[0]);
    // Task 1 names an object the world has.
    kept.Set(s.object);
    auto& missing = static_cast<CObjectRefParam&>(*list.tasks[2]->parameters[0]);
    // Task 2's parameter gets the raw number 9 with its pending flag set; no object in the sample
    // world is numbered 9, so the load cannot resolve it.
    missing.stored = 9;
    missing.pending = true;
    const std::vector<uint8_t> bytes = WorldBytes();

    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "tasks.wld"));
    // Only task 2 is lost; the loss text counts tasks from 0, as the list does.
    ASSERT_EQ(LoadLosses().size(), 1u);
    EXPECT_NE(std::string::npos, LoadLosses()[0].find("Task 2 of a task list names object 9"))
        << LoadLosses()[0];
    CWorldObject* object = WorldRoot->FirstObject()->FirstObject()->NextObject();
    ASSERT_NE(nullptr, object->objectLogic);
    const CTaskList& loaded = *object->objectLogic->ownTaskList;
    ASSERT_EQ(loaded.tasks.size(), 3u);
    EXPECT_EQ(static_cast<const CObjectRefParam&>(*loaded.tasks[1]->parameters[0]).object, object);
    // The lost reference loads as null while the task itself stays in the list.
    EXPECT_EQ(static_cast<const CObjectRefParam&>(*loaded.tasks[2]->parameters[0]).object, nullptr);
}

TEST_F(WorldFileTest, GameModeSkipsTheEditorSectionsAndUsesTheTables)
{
    BuildSampleWorld();
    const std::vector<uint8_t> bytes = WorldBytes();
    ClearWorld();
    GameModeFlag = 1;
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "game.wld"));
    // In the game load the trees of models, objects and macros stay empty.
    EXPECT_EQ(nullptr, ModelsTree->firstChild);
    EXPECT_EQ(nullptr, ObjectsTree->firstChild);
    EXPECT_EQ(nullptr, MacroListRoot->firstChild);
    // The model table has five slots with slot 1 empty; model and object nodes refer straight to
    // table slots.
    ASSERT_EQ(5u, ModelTable.size());
    EXPECT_EQ(nullptr, ModelTable[1]);
    EXPECT_STREQ("Door", ModelTable[3]->GetName());
    // Groups are not resolved in the game.
    EXPECT_EQ(nullptr, ModelTable[2]->group);
    auto* inside = WorldRoot->FirstObject()->FirstObject();
    EXPECT_EQ(ModelTable[2], inside->FirstObject()->ModelEntry());
    EXPECT_EQ(ObjectTable[1], inside->NextObject()->Definition());
}

// A node's extras (boxes and ground data, kept transforms, snap points) are made for the nodes
// that come to need them: a world just loaded, in the editor or the game, holds none.
TEST_F(WorldFileTest, ALoadedWorldsNodesHaveNoExtrasUntilTheyNeedThem)
{
    BuildSampleWorld();
    const std::vector<uint8_t> bytes = WorldBytes();
    for (const uint8_t game : {0, 1}) {
        ClearWorld();
        GameModeFlag = game;
        ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "extras.wld"));
        size_t nodes = 0, withExtras = 0;
        // Every node the walk reaches must report no extras; more than five nodes shows the walk
        // covered the loaded tree rather than an empty one.
        WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
            ++nodes;
            withExtras += n->HasExtras() ? 1 : 0;
        });
        EXPECT_GT(nodes, 5u);
        EXPECT_EQ(withExtras, 0u) << "game " << int(game);
    }
}

TEST_F(WorldFileTest, AWorldWithoutObjectsLoadsWithAnEmptyObjectList)
{
    // A world of one model entry and one node using it, without any object definition.
    AddEntry("Wall", nullptr, 1.0f);
    AddNode(WorldRoot, CWorldObject::KIND_MODEL)->reference = ModelListRoot->firstChild;
    const std::vector<uint8_t> bytes = WorldBytes();
    // No OBJS tag anywhere in the bytes: an empty object list writes no section.
    EXPECT_EQ(std::string::npos, std::string(bytes.begin(), bytes.end()).find("OBJS"));
    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "plain.wld"));
    EXPECT_EQ(nullptr, ObjectList);
    // Writing again gives the same bytes, so the absent section loads as an empty list and stays
    // absent.
    EXPECT_EQ(bytes, WorldBytes());
}

TEST_F(WorldFileTest, MergeAddsTheFilesContentBesideTheCurrentWorld)
{
    BuildSampleWorld();
    const std::vector<uint8_t> bytes = WorldBytes();
    // No ClearWorld before this load: the file's content is added beside the sample world already
    // in memory.
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_MERGE, "merge.wld"));
    // The model list and the definition list now hold the file's entries next to the ones already
    // there.
    EXPECT_EQ(1 + 2 * 3, ModelListRoot->CountNodes());
    int definitions = 0;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        ++definitions;
    EXPECT_EQ(4, definitions);
    // The merged copy of the house refers to the merged copies of the models.
    auto* secondHouse = WorldRoot->FirstObject();
    for (int i = 0; i < 4; ++i)
        secondHouse = secondHouse->NextObject();
    ASSERT_NE(nullptr, secondHouse);
    EXPECT_STREQ("Haus1", secondHouse->GetName());
    CModelEntry* mergedWall = secondHouse->FirstObject()->FirstObject()->ModelEntry();
    ASSERT_NE(nullptr, mergedWall);
    // The merged house's wall is a new entry, not the one already loaded.
    EXPECT_NE(ModelListRoot->FirstEntry(), mergedWall);
    EXPECT_STREQ("Wall", mergedWall->GetName());
}

TEST_F(WorldFileTest, TexturePagesAreKeptAndWrittenBackUnchanged)
{
    BuildSampleWorld();
    // Builds a TEXP section holding one PAGE chunk and an END marker, then inserts it at offset 8,
    // right after the WRLD header.
    LegacyWriter pages;
    pages.Marker("TEXP");
    pages.Begin("PAGE", 3);
    pages.U32(256);
    pages.Str("page1");
    pages.End();
    pages.Marker("END ");
    std::vector<uint8_t> bytes = WorldBytes();
    bytes.insert(bytes.begin() + 8, pages.Bytes().begin(), pages.Bytes().end());
    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "pages.wld"));
    // KeptTexturePages holds the section's bytes exactly, and the next save writes them back in
    // the same place.
    EXPECT_EQ(pages.Bytes(), KeptTexturePages);
    EXPECT_EQ(bytes, WorldBytes());
}

// Objects are numbered in tree order: a stored id stays unless an earlier object holds it, the
// others follow the highest kept one. A save writes the numbers loading gives again, so the
// objects that task lists name by number are the same after loading.
TEST_F(WorldFileTest, ObjectsAreNumberedInTreeOrderAndTasksNameTheSameObjectsAfterLoading)
{
    const SSampleWorld s = BuildSampleWorld(); // its object has id 1 and its own definition
    // Places an object node of the door definition; a storedId of 0 or more also gives it logic of
    // its own with that recorder id, while -1 leaves it without logic.
    auto place = [&](CWorldObject* parent, int32_t storedId) {
        CWorldObject* o = AddNode(parent, CWorldObject::KIND_OBJECT);
        o->reference = s.doorDef;
        if (storedId >= 0) {
            o->objectLogic = new CObjectLogic;
            o->objectLogic->ownDefinition = 1;
            o->objectLogic->recorderId = storedId;
        }
        return o;
    };
    CWorldObject* twin = place(s.house, 1);     // a copy that took the id along
    CWorldObject* plain = place(WorldRoot, -1); // no logic of its own: it stores no id
    CWorldObject* wild = place(WorldRoot, 200000);
    CWorldObject* safe = s.object->NextObject();

    // Numbering in tree order: s.object keeps 1, safe gets 2, twin's 1 is taken so it gets 3,
    // plain gets 4 and wild's 200000 becomes 5; slot 0 stays empty and the next free number is 6.
    RegisterObjectLogicNumbers(WorldRoot);
    EXPECT_EQ(s.object->objectLogic->recorderId, 1);
    EXPECT_EQ(twin->objectLogic->recorderId, 3);
    EXPECT_EQ(wild->objectLogic->recorderId, 5);
    ASSERT_EQ(ObjectLogicTable.size(), 6u);
    const std::vector<CWorldObject*> table = {nullptr, s.object, safe, twin, plain, wild};
    EXPECT_EQ(ObjectLogicTable, table) << "objects without logic yet keep their place";
    EXPECT_EQ(NextRecorderId, 6);
    EXPECT_EQ(FindRecordedObject(4), plain);

    CTaskList& list = *s.object->objectLogic->ownTaskList;
    // Two tasks naming plain, numbered 4 without logic, and twin, numbered 3; after the load they
    // must reach the loaded copies of the same objects.
    for (CWorldObject* named : {plain, twin}) {
        auto task = std::make_unique<CTaskItem>(1000, TaskTypeByName("Hide"));
        task->AddParameter(PARAM_OBJECT);
        static_cast<CObjectRefParam&>(*task->parameters[0]).Set(named);
        list.AddTask(std::move(task));
    }
    const std::vector<uint8_t> bytes = WorldBytes();
    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "numbers.wld"));
    EXPECT_TRUE(LoadLosses().empty()) << LoadLosses()[0];
    CWorldObject* house = WorldRoot->FirstObject();
    CWorldObject* object = house->FirstObject()->NextObject();
    CWorldObject* loadedTwin = object->NextObject()->NextObject();
    CWorldObject* loadedPlain = house->NextObject()->NextObject()->NextObject()->NextObject();
    ASSERT_NE(loadedPlain, nullptr);
    EXPECT_EQ(loadedPlain->Definition(), ObjectList);
    ASSERT_NE(loadedTwin->objectLogic, nullptr);
    EXPECT_EQ(loadedTwin->objectLogic->recorderId, 3);
    EXPECT_EQ(loadedPlain->NextObject()->objectLogic->recorderId, 5);
    const CTaskList& loaded = *object->objectLogic->ownTaskList;
    ASSERT_EQ(loaded.tasks.size(), 3u);
    EXPECT_EQ(static_cast<const CObjectRefParam&>(*loaded.tasks[1]->parameters[0]).object, loadedPlain);
    EXPECT_EQ(static_cast<const CObjectRefParam&>(*loaded.tasks[2]->parameters[0]).object, loadedTwin);
    EXPECT_EQ(bytes, WorldBytes()) << "the numbers written are those loading gave";
}

// Nodes of every shape a save writes, short and long names, few and many connections, with and
// without shadow textures, read back with every field as it was, and save to the same bytes again.
TEST_F(WorldFileTest, NodesOfEveryShapeReadBackAsTheyWereSaved)
{
    const SSampleWorld s = BuildSampleWorld();
    // Each case picks a node kind, a name length, a number of connections and whether the node has
    // a shadow texture; name lengths lie on either side of 4 and of 64, connection counts on
    // either side of 16.
    struct SCase
    {
        int kind;
        size_t nameLength;
        size_t connections;
        bool shadow;
    };
    constexpr int G = CWorldObject::KIND_GROUP, M = CWorldObject::KIND_MODEL, O = CWorldObject::KIND_OBJECT;
    const SCase cases[] = {
        {G, 0, 0, false},   {G, 1, 1, false},   {G, 3, 2, false},   {G, 4, 0, false},
        {G, 63, 16, false}, {G, 64, 17, false}, {G, 200, 3, false}, {M, 0, 16, false},
        {M, 0, 17, false},  {M, 0, 2, true},    {O, 0, 1, false},   {O, 0, 0, true},
    };
    // Twenty model targets at x = 0 to 19, y = 100; a target is later recognised by its x.
    CWorldObject* targets = AddNode(WorldRoot, G, "Targets");
    std::vector<CWorldObject*> ends;
    for (int i = 0; i < 20; ++i) {
        ends.push_back(AddNode(targets, M));
        ends.back()->reference = s.wall;
        ends.back()->position = CVector(float(i), 100, 0);
    }
    CWorldObject* holder = AddNode(WorldRoot, G, "Shapes");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        // Group names repeat one letter picked by the case index, so case 6 has 200 'g's; other
        // kinds get no name.
        const std::string name(c.nameLength, char('a' + i));
        CWorldObject* n = AddNode(holder, c.kind, c.kind == G ? name.c_str() : nullptr);
        const float f = float(i);
        n->position = CVector(f, -2.5f * f, 1e6f + f);
        n->angle = 0.25f * f;
        n->angle2 = -f;
        n->scale = 1 + f;
        // Colours step by 0x10203: case 2 has 0x20406.
        n->lightColour = int32_t(0x10203 * i);
        n->groupFlag = i % 2 != 0;
        if (c.kind == M)
            n->reference = s.wall;
        if (c.kind == O)
            n->reference = s.doorDef;
        if (c.shadow) {
            n->shadowTexture = new SShadowTexture;
            n->shadowTexture->width = n->shadowTexture->height = 2;
            n->shadowTexture->pixels = {1, 2, 3, uint16_t(i)};
        }
        // Both ways, as the editor keeps them: a load adds the way back that a connection lacks.
        for (size_t k = 0; k < c.connections; ++k) {
            // Target (i + k) % 20, flagged when i + k is a multiple of 3: case 5's last
            // connection, k = 16, goes to ends[1] with the flag set.
            n->AddConnection(ends[(i + k) % ends.size()], (i + k) % 3 == 0);
            ends[(i + k) % ends.size()]->AddConnection(n, false);
        }
    }
    struct SSeen
    {
        int kind;
        std::string name;
        // values is compared with memcmp, so each float must come back bit for bit.
        float values[6];
        int32_t colour;
        bool flag;
        std::vector<std::pair<float, bool>> connections; // each target by its x, and the flag
        size_t shadowPixels;
    };
    const auto seen = [](CWorldObject* first) {
        std::vector<SSeen> all;
        for (CWorldObject* n = first; n; n = n->NextObject()) {
            SSeen v{n->objectKind,
                    n->GetName() ? n->GetName() : "",
                    {n->position.x, n->position.y, n->position.z, n->angle, n->angle2, n->scale},
                    n->lightColour,
                    n->objectKind == CWorldObject::KIND_GROUP && n->groupFlag,
                    {},
                    n->shadowTexture ? n->shadowTexture->pixels.size() : 0};
            for (const SConnection& c : n->connections)
                v.connections.emplace_back(c.target ? c.target->position.x : -1.0f, c.flag != 0);
            all.push_back(std::move(v));
        }
        return all;
    };
    const std::vector<SSeen> before = seen(holder->FirstObject());
    const std::vector<uint8_t> bytes = WorldBytes();
    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "shapes.wld"));
    EXPECT_TRUE(LoadLosses().empty());
    CWorldObject* loaded = nullptr;
    // Finds the loaded Shapes group by name among the root's children.
    for (CWorldObject* n = WorldRoot->FirstObject(); n; n = n->NextObject())
        if (n->GetName() && std::strcmp(n->GetName(), "Shapes") == 0)
            loaded = n;
    ASSERT_NE(loaded, nullptr);
    const std::vector<SSeen> after = seen(loaded->FirstObject());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(after[i].kind, before[i].kind);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(std::memcmp(after[i].values, before[i].values, sizeof before[i].values), 0);
        EXPECT_EQ(after[i].colour, before[i].colour);
        EXPECT_EQ(after[i].flag, before[i].flag);
        EXPECT_EQ(after[i].connections, before[i].connections);
        EXPECT_EQ(after[i].shadowPixels, before[i].shadowPixels);
    }
    EXPECT_EQ(bytes, WorldBytes());

    // One group node's chunk as the file format lays it out, word for word.
    CWorldObject* g = AddNode(WorldRoot, G, "ab");
    CWorldObject* to = AddNode(WorldRoot, M);
    g->position = CVector(1, 2, 3);
    g->angle = 0.5f;
    g->angle2 = -1;
    g->scale = 2;
    g->lightColour = 7;
    g->groupFlag = true;
    g->AddConnection(to, true);
    // Gives every node its index, which the chunk writes for the parent and for the connection
    // target.
    WorldRoot->NumberNodes();
    CChunkWriter one;
    ASSERT_TRUE(WriteWorldNode(g, one));
    // A big-endian length of 68 bytes, that is 17 words of body.
    std::vector<uint8_t> expected = {'N', 'O', 'D', 'E', 0, 0, 0, 68};
    // Body words are little-endian: the low byte is pushed first.
    const auto word = [&expected](uint32_t v) {
        for (int b = 0; b < 4; ++b)
            expected.push_back(uint8_t(v >> (8 * b)));
    };
    word(kNodeVersion);
    word(g->parent->index);
    // The name's two letters and its terminator, padded with zero to four bytes.
    expected.insert(expected.end(), {'a', 'b', 0, 0});
    for (const float f : {1.0f, 2.0f, 3.0f, 0.5f, -1.0f, 2.0f})
        word(std::bit_cast<uint32_t>(f));
    // Eight words after the floats, among them the colour 7, the kind, the group flag 1 and the
    // target's index; with the version, the parent, the name and six floats that makes 2 + 1 + 6 +
    // 8 = 17 words.
    for (const uint32_t v : {7u, uint32_t(G), 0xFFFFFFFFu, 1u, to->index, 0xFFFFFFFFu, 0u, 0u})
        word(v);
    EXPECT_EQ(one.Data(), expected);
    EXPECT_EQ(g->chunkPosition, 4);
}

// A copy of a file (the tool's round trip) gives the placed objects no logic, yet writes what the
// editor's save writes, which gives each object whose definition has logic its own: the objects
// that task lists name, by either kind of number, keep their numbers without it.
TEST_F(WorldFileTest, ASaveThatMakesNoObjectLogicWritesTheBytesOfOneThatDoes)
{
    const SSampleWorld s = BuildSampleWorld();
    for (int i = 0; i < 3; ++i)
        AddNode(i ? WorldRoot : s.house, CWorldObject::KIND_OBJECT)->reference = s.doorDef;
    std::vector<uint8_t> bytes = WorldBytes();
    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(bytes.data(), bytes.size(), LOADWORLD_OPEN, "copy.wld"));
    std::vector<CWorldObject*> placed; // the objects without logic of their own
    CWorldObject* owner = nullptr;
    // Collects the object nodes without logic of their own in walk order, and the first node whose
    // logic has a task list.
    WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
        if (n->objectKind == CWorldObject::KIND_OBJECT && !n->objectLogic && n->Definition())
            placed.push_back(n);
        if (n->objectLogic && n->objectLogic->ownTaskList && !owner)
            owner = n;
    });
    ASSERT_EQ(placed.size(), 4u);
    ASSERT_NE(owner, nullptr);
    // The placed objects' definition has logic, so the editor's save will give each of them its
    // own.
    ASSERT_NE(placed.back()->Definition()->objectLogic, nullptr);
    CTaskList& list = *owner->objectLogic->ownTaskList;
    // Four tasks: placed[1] and placed[3], each named once by object reference and once by
    // recorded number.
    for (const int type : {PARAM_OBJECT, PARAM_RECORDEDOBJECT})
        for (CWorldObject* named : {placed[1], placed[3]}) {
            auto task = std::make_unique<CTaskItem>(1000, TaskTypeByName("Hide"));
            task->AddParameter(type);
            if (type == PARAM_OBJECT)
                static_cast<CObjectRefParam&>(*task->parameters[0]).Set(named);
            else
                static_cast<CRecordedObjectParam&>(*task->parameters[0]).object = named;
            list.AddTask(std::move(task));
        }

    // A plan made in the game is never saved with the world: the copy drops it as the editor does.
    CChunkWriter unplanned;
    // Written with false, as the copy writes, before any plan exists.
    ASSERT_TRUE(WriteWorld(unplanned, false));
    // Gives the owner a planned task list with one task before the next write.
    owner->objectLogic->ResetPlannedTaskList()->AddTask(std::make_unique<CTaskItem>(5000, TASK_DO_NOTHING));
    CChunkWriter copy;
    ASSERT_TRUE(WriteWorld(copy, false));
    // The write cleared the plan, and its bytes match those written without one.
    EXPECT_EQ(owner->objectLogic->GetPlannedTaskList(), nullptr);
    EXPECT_EQ(copy.Data(), unplanned.Data());
    for (const CWorldObject* n : placed)
        EXPECT_EQ(n->objectLogic, nullptr) << "the copy made logic";
    EXPECT_EQ(RecorderIdWithoutLogic(placed[1]), 0) << "the numbers go with the save";
    // WorldBytes writes the editor's way, which gives each placed object logic; its bytes must
    // still match the copy's.
    const std::vector<uint8_t> edited = WorldBytes();
    for (const CWorldObject* n : placed)
        EXPECT_NE(n->objectLogic, nullptr) << "the editor's save made none";
    EXPECT_EQ(copy.Data(), edited);
}

} // namespace
