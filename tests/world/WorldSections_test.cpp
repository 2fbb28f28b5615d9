// The section readers on damaged and unusual input, and the world model's own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "GAMES/Rulo2/world/ParentTable.h"
#include "GAMES/Rulo2/world/WorldTree.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "tests/world/WorldTestUtil.h"

using namespace worldtest;

namespace {

class WorldSectionsTest : public WorldTest
{
protected:
    static std::vector<uint8_t> Section(LegacyWriter& w) { return w.Bytes(); }
    // A version-15 group node with the given parent.
    static void Group(LegacyWriter& w, uint32_t parent, const char* name)
    {
        w.Begin("NODE", 15);
        w.U32(parent);
        w.Str(name);
        for (int i = 0; i < 6; ++i)
            w.F32(0);
        w.U32(0xFFFFFFFF);
        w.U32(0);
        w.U32(0);
        w.U32(0);
        w.U32(0);
        w.U32(0);
        w.End();
    }
    static void ModelNode(LegacyWriter& w, uint32_t model)
    {
        w.Begin("NODE", 15);
        w.U32(1);
        w.Str(nullptr);
        for (int i = 0; i < 6; ++i)
            w.F32(0);
        w.U32(0xFFFFFFFF);
        w.U32(1);
        w.U32(model);
        w.U32(0);
        w.U32(0);
        w.U32(0);
        w.End();
    }
};

TEST_F(WorldSectionsTest, NodesNamingNoEarlierParentAndDamagedNodesAreSkipped)
{
    LegacyWriter w;
    Group(w, 0, "A");     // 2: parent 0 means the root
    Group(w, 2, "B");     // 3: below A
    Group(w, 7, "Ahead"); // 4: a parent that is not read yet
    Group(w, 4, "Lost");  // 5: its parent was skipped
    Group(w, 4000000, "Far");
    w.Begin("NODE", 15); // 7: cut short after its position
    w.U32(3);
    w.Str("Short");
    w.F32(1);
    w.End();
    Group(w, 3, "C"); // 8: below B
    w.Marker("END ");
    CChunkReader data(w.Bytes().data(), w.Bytes().size());
    std::string error;
    ASSERT_TRUE(ReadWorldNodes(data, WorldRoot, &error)) << error;
    CWorldObject* a = WorldRoot->FirstObject();
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("A", a->GetName());
    EXPECT_EQ(nullptr, a->NextObject());
    CWorldObject* b = a->FirstObject();
    ASSERT_NE(nullptr, b);
    EXPECT_STREQ("B", b->GetName());
    ASSERT_NE(nullptr, b->FirstObject());
    EXPECT_STREQ("C", b->FirstObject()->GetName());
    EXPECT_EQ(4, WorldRoot->CountNodes());
    ASSERT_EQ(9u, NodeTable.size());
    EXPECT_EQ(nullptr, NodeTable[4]);
    EXPECT_EQ(b->FirstObject(), NodeTable[8]);
}

// The end of a load numbers the nodes in pre-order; a section read in that order (as every save
// writes it) hands the numbers over from the read. Nodes that come out of pre-order, or a tree
// that changes after the read, leave the numbering to the walk.
TEST_F(WorldSectionsTest, NodesReadInPreOrderAreNumberedAsTheWalkWouldNumberThem)
{
    struct SNode
    {
        uint32_t parent;
        const char* name;
    };
    struct Case
    {
        const char* what;
        std::vector<SNode> nodes;
        bool changeAfter;
        bool handedOver;
    } cases[] = {
        {"pre-order", {{0, "A"}, {2, "B"}, {3, "C"}, {2, "D"}, {1, "E"}}, false, true},
        {"a skipped node between", {{0, "A"}, {4000000, "Far"}, {2, "B"}, {0, "C"}}, false, true},
        {"a child after its parent's sibling", {{0, "A"}, {0, "B"}, {2, "C"}}, false, false},
        {"a child after its parent's sibling's subtree",
         {{0, "A"}, {2, "B"}, {0, "C"}, {3, "D"}},
         false,
         false},
        {"pre-order, then a node added", {{0, "A"}, {2, "B"}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearWorld();
        LegacyWriter w;
        for (const SNode& n : c.nodes)
            Group(w, n.parent, n.name);
        w.Marker("END ");
        CChunkReader data(w.Bytes().data(), w.Bytes().size());
        ASSERT_TRUE(ReadWorldNodes(data, WorldRoot));
        if (c.changeAfter)
            WorldRoot->AddChild(new CWorldObject("late"));
        SWorldReadOrder order;
        ASSERT_EQ(c.handedOver, TakeWorldReadOrder(order));
        EXPECT_FALSE(TakeWorldReadOrder(order)) << "handed over once";
        if (!c.handedOver)
            continue;
        EXPECT_TRUE(order.logicNodes.empty());
        // The numbers the walk of the whole world gives.
        uint32_t expected = 1;
        std::vector<std::string> seen;
        WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
            EXPECT_EQ(expected++, n->index) << (n->GetName() ? n->GetName() : "root");
            if (n != WorldRoot)
                seen.push_back(n->GetName());
        });
        EXPECT_EQ(seen.size() + 1, size_t(WorldRoot->CountNodes()));
    }
}

// Each list of numbered records knows its chunks: another id there is a damaged one (a flipped
// bit makes "OBJ " "GBJ "), and passing over it would give every later record the number of the
// one before, binding placed objects to the wrong definitions. The section fails, naming the chunk
// and where it lies.
TEST_F(WorldSectionsTest, AnUnknownChunkInAListOfRecordsFailsTheSection)
{
    struct Case
    {
        const char* section;
        const char* good; // the list's own chunk id, one record of which comes first
        const char* bad;
        bool (*read)(CChunkReader&, std::string*);
    } cases[] = {
        {"OBJS", "OBJ ", "GBJ ", [](CChunkReader& d, std::string* e) { return ReadObjectSection(d, e); }},
        {"LIST", "MODL", "MODM",
         [](CChunkReader& d, std::string* e) { return ReadModelListSection(d, ModelListRoot, e); }},
        {"MAKL", "MAKR", "MAKS",
         [](CChunkReader& d, std::string* e) { return ReadMacroSection(d, MacroListRoot, e); }},
        {"GROU", "ENTR", "ENTS",
         [](CChunkReader& d, std::string* e) { return ReadFolderSection(d, ModelsTree, e); }},
        {"TREE", "NODE", "NODF",
         [](CChunkReader& d, std::string* e) { return ReadWorldNodes(d, WorldRoot, e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        ClearWorld();
        LegacyWriter w;
        // An empty record of the list's own kind: damaged, but it keeps its number.
        w.Begin(*reinterpret_cast<const char(*)[5]>(c.good), 0);
        w.End();
        const size_t at = w.Bytes().size();
        w.Begin(*reinterpret_cast<const char(*)[5]>(c.bad), 0);
        w.U32(7);
        w.End();
        w.Marker("END ");
        CChunkReader data(w.Bytes().data(), w.Bytes().size());
        std::string error;
        EXPECT_FALSE(c.read(data, &error));
        EXPECT_EQ(error, std::string("unknown chunk '") + c.bad + "' at offset " + std::to_string(at) +
                             " (the file is damaged)");
    }
}

// Every walk of these trees recurses once per level: a file that chains its
// records deeper than the limit gets the chain cut there, not a stack overflow.
TEST_F(WorldSectionsTest, NodeAndFolderChainsDeeperThanTheLimitAreCut)
{
    const uint32_t chain = kMaxTreeDepth + 20;
    LegacyWriter nodes;
    for (uint32_t i = 0; i < chain; ++i)
        Group(nodes, i + 1, "deep"); // each below the one before
    nodes.Marker("END ");
    CChunkReader nodeData(nodes.Bytes().data(), nodes.Bytes().size());
    ASSERT_TRUE(ReadWorldNodes(nodeData, WorldRoot));
    EXPECT_EQ(int(kMaxTreeDepth) + 1, WorldRoot->CountNodes());
    EXPECT_EQ(chain + 2, NodeTable.size()) << "the cut records keep their numbers";

    LegacyWriter folders;
    for (uint32_t i = 0; i < chain; ++i) {
        folders.Begin("ENTR", 0);
        folders.Str("deep");
        folders.U32(i + 1);
        folders.End();
    }
    folders.Marker("END ");
    CNode root("Models");
    CChunkReader folderData(folders.Bytes().data(), folders.Bytes().size());
    ASSERT_TRUE(ReadFolderSection(folderData, &root));
    EXPECT_EQ(int(kMaxTreeDepth) + 1, root.CountNodes());
}

TEST_F(WorldSectionsTest, ModelAndObjectNumbersOutOfRangeGiveNullReferences)
{
    AddEntry("Wall", nullptr, 1.0f);
    NumberModelList(ModelListRoot);
    for (uint8_t game : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(game));
        GameModeFlag = game;
        BuildModelTable();
        WorldRoot->DeleteChildren();
        LegacyWriter w;
        for (uint32_t n : {2u, 0u, 1000u, 0xFFFFFFFFu})
            ModelNode(w, n);
        w.Marker("END ");
        CChunkReader data(w.Bytes().data(), w.Bytes().size());
        ASSERT_TRUE(ReadWorldNodes(data, WorldRoot));
        CWorldObject* n = WorldRoot->FirstObject();
        EXPECT_EQ(ModelListRoot->FirstEntry(), n->ModelEntry());
        for (int i = 0; i < 3; ++i) {
            n = n->NextObject();
            ASSERT_NE(nullptr, n);
            EXPECT_EQ(CWorldObject::KIND_MODEL, n->objectKind);
            EXPECT_EQ(nullptr, n->reference);
        }
    }
}

TEST_F(WorldSectionsTest, CountsPastTheBodyMakeTheNodeDamaged)
{
    LegacyWriter w;
    w.Begin("NODE", 15);
    w.U32(1);
    w.Str("Huge");
    for (int i = 0; i < 6; ++i)
        w.F32(0);
    w.U32(0);
    w.U32(0);
    w.U32(1);
    w.U32(0x40000000); // connections
    w.End();
    w.Begin("NODE", 15);
    w.U32(1);
    w.Str(nullptr);
    for (int i = 0; i < 6; ++i)
        w.F32(0);
    w.U32(0);
    w.U32(1);
    w.U32(0);
    w.U32(0);
    w.w.WriteId(ChunkId("INFO"));
    w.w.WriteId(0x7FFFFFF0); // an object logic chunk longer than the node
    w.End();
    w.Begin("NODE", 15);
    w.U32(1);
    w.Str(nullptr);
    for (int i = 0; i < 6; ++i)
        w.F32(0);
    w.U32(0);
    w.U32(1);
    w.U32(0);
    w.U32(0);
    w.U32(0);
    w.w.WriteId(ChunkId("SHAD"));
    w.U32(0x10000);
    w.U32(0x10000); // a shadow texture larger than the node
    w.End();
    w.Marker("END ");
    CChunkReader data(w.Bytes().data(), w.Bytes().size());
    ASSERT_TRUE(ReadWorldNodes(data, WorldRoot));
    EXPECT_EQ(nullptr, WorldRoot->firstChild);
}

TEST_F(WorldSectionsTest, FolderTreesRoundTripWithParentNumbers)
{
    CNode* a = ModelsTree->AddChild(new CNode("A"));
    a->AddChild(new CNode("B"));
    ModelsTree->AddChild(new CNode("C"));
    ModelsTree->NumberNodes();
    CChunkWriter w;
    ASSERT_TRUE(WriteFolderSection(ModelsTree, w, ChunkId("GROU")));
    // A with parent 1, B with parent 2, C with parent 1.
    const std::vector<uint8_t>& bytes = w.Data();
    const uint8_t entryB[] = {'E', 'N', 'T', 'R', 0, 0, 0, 12, 0, 0, 0, 0, 'B', 0, 0, 0, 2, 0, 0, 0};
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), std::begin(entryB), std::end(entryB)));

    CNode copy("Models");
    CChunkReader data(bytes.data() + 8, bytes.size() - 8);
    ASSERT_TRUE(ReadFolderSection(data, &copy));
    ASSERT_NE(nullptr, copy.firstChild);
    EXPECT_STREQ("A", copy.firstChild->GetName());
    EXPECT_STREQ("B", copy.firstChild->firstChild->GetName());
    EXPECT_STREQ("C", copy.firstChild->next->GetName());
    EXPECT_TRUE(data.AtEnd());
}

TEST_F(WorldSectionsTest, MacroFoldersWithoutContentKeepTheirMacrosInPlace)
{
    BuildSampleWorld();
    // Folder "Furniture" > folder "Chairs" > macro "Chair"; the folders have no content.
    auto* chairs = new CMacro;
    chairs->SetName("Chairs");
    MacroListRoot->FirstMacro()->AddChild(chairs);
    auto* chair = new CMacro;
    chair->SetName("Chair");
    chair->content = new CWorldObject;
    AddNode(chair->content, CWorldObject::KIND_GROUP, "seat");
    chairs->AddChild(chair);
    CChunkWriter w;
    ASSERT_TRUE(WriteWorld(w));
    ClearWorld();
    ASSERT_TRUE(LoadWorldFromMemory(w.Data().data(), w.Data().size(), LOADWORLD_OPEN, "macros.wld"));
    CMacro* furniture = MacroListRoot->FirstMacro();
    ASSERT_NE(nullptr, furniture);
    EXPECT_EQ(nullptr, furniture->NextMacro());
    CMacro* twoWalls = furniture->FirstMacro();
    ASSERT_NE(nullptr, twoWalls);
    EXPECT_STREQ("TwoWalls", twoWalls->GetName());
    CMacro* readChairs = twoWalls->NextMacro();
    ASSERT_NE(nullptr, readChairs);
    EXPECT_STREQ("Chairs", readChairs->GetName());
    EXPECT_EQ(nullptr, readChairs->content);
    ASSERT_NE(nullptr, readChairs->FirstMacro());
    EXPECT_STREQ("Chair", readChairs->FirstMacro()->GetName());
    EXPECT_STREQ("seat", readChairs->FirstMacro()->content->FirstObject()->GetName());
    // Node numbers restart at 1 in every macro.
    EXPECT_EQ(2u, readChairs->FirstMacro()->content->FirstObject()->index);
    EXPECT_EQ(2u, twoWalls->content->FirstObject()->index);
}

// Connections name their targets by number, earlier and later ones alike: each finds its node,
// whichever comes first; those naming a skipped record or none of the section are dropped. Every
// node lists the nodes that lead to it in the file's order.
TEST_F(WorldSectionsTest, ConnectionsFindEarlierAndLaterNodesAndDropTheRest)
{
    struct SNode
    {
        uint32_t parent;
        const char* name;
        float x, y;
        std::vector<uint32_t> targets;
    };
    const SNode nodes[] = {
        {0, "A", 0, 0, {3, 6, 4, 2, 99}}, // 2: later, later, skipped, itself, beyond the section
        {0, "B", 0, 2, {2, 6}},           // 3
        {0, nullptr, 0, 0, {}},           // 4: damaged
        {2, "C", 0, 0, {2, 3}},           // 5
        {0, "D", 3, 4, {2}},              // 6
    };
    LegacyWriter w;
    for (const SNode& n : nodes) {
        w.Begin("NODE", 15);
        if (!n.name) {
            w.End();
            continue;
        }
        w.U32(n.parent);
        w.Str(n.name);
        for (const float f : {n.x, n.y, 0.0f, 0.0f, 0.0f, 0.0f})
            w.F32(f);
        w.U32(0xFFFFFFFF);
        w.U32(0); // a group
        w.U32(0);
        w.U32(uint32_t(n.targets.size()));
        for (const uint32_t t : n.targets) {
            w.U32(t);
            w.U32(t == 6 ? 0xFFFFFFFF : 0);
        }
        w.U32(0);
        w.U32(0);
        w.End();
    }
    w.Marker("END ");
    GameModeFlag = 1; // without the editor's search of the nodes that were there before
    CChunkReader data(w.Bytes().data(), w.Bytes().size());
    ASSERT_TRUE(ReadWorldNodes(data, WorldRoot));
    GameModeFlag = 0;
    ASSERT_EQ(7u, NodeTable.size());
    CWorldObject* a = NodeTable[2];
    CWorldObject* b = NodeTable[3];
    CWorldObject* c = NodeTable[5];
    CWorldObject* d = NodeTable[6];
    ASSERT_TRUE(a && b && c && d);
    ASSERT_EQ(nullptr, NodeTable[4]);
    auto targets = [](const CWorldObject* n) {
        std::vector<CWorldObject*> out;
        for (const SConnection& k : n->connections)
            out.push_back(k.target);
        return out;
    };
    auto incoming = [](CWorldObject* n) {
        return std::vector<CWorldObject*>(n->incoming.begin(), n->incoming.end());
    };
    EXPECT_EQ(targets(a), (std::vector<CWorldObject*>{b, d, a}));
    EXPECT_EQ(targets(b), (std::vector<CWorldObject*>{a, d}));
    EXPECT_EQ(targets(c), (std::vector<CWorldObject*>{a, b}));
    EXPECT_EQ(targets(d), (std::vector<CWorldObject*>{a}));
    EXPECT_EQ(incoming(a), (std::vector<CWorldObject*>{a, b, c, d}));
    EXPECT_EQ(incoming(b), (std::vector<CWorldObject*>{a, c}));
    EXPECT_EQ(incoming(d), (std::vector<CWorldObject*>{a, b}));
    EXPECT_EQ(2000, a->connections[0].distance);
    EXPECT_EQ(5000, a->connections[1].distance);
    EXPECT_EQ(1, a->connections[1].flag);
    EXPECT_EQ(0, a->connections[2].distance);
}

TEST_F(WorldSectionsTest, DestroyingANodeRemovesTheConnectionsThatPointAtIt)
{
    CWorldObject* a = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "a");
    CWorldObject* b = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "b");
    CWorldObject* c = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "c");
    a->AddConnection(b, false);
    b->AddConnection(a, false);
    c->AddConnection(b, true); // one way only
    b->Remove();
    delete b;
    EXPECT_TRUE(a->connections.empty());
    EXPECT_TRUE(c->connections.empty());
    c->Remove();
    delete c;
    EXPECT_TRUE(a->incoming.empty());
}

TEST_F(WorldSectionsTest, EditorCheckRepairsAndRemovesConnections)
{
    CWorldObject* a = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "a");
    CWorldObject* b = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "b");
    b->position = CVector(0, 0, 2);
    CWorldObject outside;
    a->AddConnection(b, true);  // b lacks the way back
    a->AddConnection(a, false); // to itself
    a->AddConnection(&outside, false);
    CWorldObject::RepairConnections(WorldRoot);
    ASSERT_EQ(1u, a->connections.size());
    EXPECT_EQ(b, a->connections[0].target);
    EXPECT_EQ(1, a->connections[0].flag) << "the one-way mark stays on its own direction";
    ASSERT_EQ(1u, b->connections.size());
    EXPECT_EQ(a, b->connections[0].target);
    EXPECT_EQ(0, b->connections[0].flag) << "the way back that the repair adds is an ordinary one";
    EXPECT_EQ(2000, b->connections[0].distance);
    EXPECT_TRUE(outside.incoming.empty());
}

TEST_F(WorldSectionsTest, ObjectStatesAndShapes)
{
    auto* def = new CObjectNode("Door");
    CWorldObject* node = AddNode(WorldRoot, CWorldObject::KIND_OBJECT);
    node->reference = def;
    EXPECT_EQ(EmptyModel, node->GetShapeRoot());
    CModelEntry* closedModel = AddEntry("closed", nullptr, 1.0f);
    CModelEntry* openModel = AddEntry("open", nullptr, 1.0f);
    def->AddState("CLOSED")->modelEntry = closedModel;
    EXPECT_EQ(closedModel->model, node->GetShapeRoot());
    CObjectState* open = def->AddState("OPEN");
    open->modelEntry = openModel;
    EXPECT_EQ(open, def->FindState("OPEN"));
    EXPECT_EQ(openModel->model, node->GetShapeRoot());
    EXPECT_EQ(ObjectList, def);

    CObjectState timing("T");
    timing.animStart = 1.0f;
    timing.animEnd = 3.0f;
    timing.animSpeed = 100;
    EXPECT_FLOAT_EQ(1.5f, timing.GetAnimTime(2500));
    timing.animSpeed = 50;
    EXPECT_FLOAT_EQ(2.25f, timing.GetAnimTime(2500));
    timing.animEnd = 1.0f;
    EXPECT_FLOAT_EQ(1.0f, timing.GetAnimTime(123456));
    EXPECT_EQ("\\Objects", GetPath(ObjectsTree));
}

} // namespace

// The repair on lists far longer than a path node's (many nodes leading to a few hubs, with
// ways back missing, entries named twice, to the node itself and out of the world) gives what
// the plain rule gives, entry for entry: each entry in order, the way back appended to the
// target's list when it has none, self and foreign entries dropped.
TEST_F(WorldSectionsTest, RepairOfLongListsFollowsThePlainRuleEntryForEntry)
{
    constexpr int kNodes = 400, kHubs = 3, kOutside = kNodes;
    std::vector<CWorldObject*> nodes;
    for (int i = 0; i < kNodes; ++i)
        nodes.push_back(AddNode(WorldRoot, CWorldObject::KIND_GROUP));
    CWorldObject outside;
    // The plain model: each node's targets in order (kOutside: the node outside the world).
    std::vector<std::vector<int>> plain(kNodes);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto link = [&](int from, int to) {
        CWorldObject* target = to == kOutside ? &outside : nodes[size_t(to)];
        SConnection c;
        c.target = target;
        nodes[size_t(from)]->connections.push_back(c);
        target->incoming.push_back(nodes[size_t(from)]);
        plain[size_t(from)].push_back(to);
    };
    for (int i = 0; i < kNodes; ++i) {
        const int hub = int(next(kHubs));
        if (i >= kHubs) {
            link(i, hub);
            if (next(4) == 0)
                link(hub, i); // some hubs already lead back
            if (next(9) == 0)
                link(i, hub); // named twice
        }
        if (next(23) == 0)
            link(i, i);
        if (next(31) == 0)
            link(i, kOutside);
        if (next(5) == 0)
            link(i, int(next(kNodes)));
    }
    for (int h = 0; h < kHubs; ++h)
        for (int k = 0; k < 30; ++k)
            link(h, int(next(kNodes))); // hub lists long from the start, with repeats
    ASSERT_GT(nodes[0]->connections.size() + nodes[1]->connections.size(), 80u);

    for (int a = 0; a < kNodes; ++a) {
        auto& list = plain[size_t(a)];
        for (size_t i = 0; i < list.size();) {
            const int b = list[i];
            if (b == a || b == kOutside) {
                list.erase(list.begin() + long(i));
                continue;
            }
            auto& back = plain[size_t(b)];
            if (std::find(back.begin(), back.end(), a) == back.end())
                back.push_back(a);
            ++i;
        }
    }
    CWorldObject::RepairConnections(WorldRoot);

    for (int a = 0; a < kNodes; ++a) {
        std::vector<int> got;
        for (const SConnection& c : nodes[size_t(a)]->connections)
            got.push_back(c.target == &outside
                              ? kOutside
                              : int(std::find(nodes.begin(), nodes.end(), c.target) - nodes.begin()));
        ASSERT_EQ(got, plain[size_t(a)]) << "node " << a;
        // Each entry is on its target's list of sources, as often as it is named.
        for (const SConnection& c : nodes[size_t(a)]->connections) {
            const auto& in = c.target->incoming;
            EXPECT_EQ(std::count(in.begin(), in.end(), nodes[size_t(a)]),
                      std::count_if(nodes[size_t(a)]->connections.begin(),
                                    nodes[size_t(a)]->connections.end(),
                                    [&](const SConnection& d) { return d.target == c.target; }))
                << "node " << a;
        }
    }
    EXPECT_TRUE(outside.incoming.empty());
}

// Clearing the world takes every path between its nodes away at once; a node that stays (the
// paste root's spare copy, here a node outside the world) keeps no entry naming one that went.
TEST_F(WorldSectionsTest, ClearingTheWorldLeavesNoPathToANodeThatWent)
{
    CWorldObject* hub = AddNode(WorldRoot, CWorldObject::KIND_GROUP, "hub");
    for (int i = 0; i < 50; ++i) {
        CWorldObject* n = AddNode(WorldRoot, CWorldObject::KIND_GROUP);
        n->AddConnection(hub, false);
        hub->AddConnection(n, false);
    }
    CWorldObject outside;
    outside.AddConnection(hub, false);
    hub->AddConnection(&outside, false);
    ClearWorld();
    EXPECT_TRUE(outside.connections.empty());
    EXPECT_TRUE(outside.incoming.empty());
    EXPECT_EQ(WorldRoot->firstChild, nullptr);
}
