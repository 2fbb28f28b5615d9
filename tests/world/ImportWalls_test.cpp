// Importing an updated world, and splitting wall models into inside and
// outside twins.
#include "tests/world/ServicesFixture.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/WallSplit.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldImport.h"
#include "platform/files/WinPath.h"
#include "platform/win/MessageBox.h"
#include "tests/support/WorkingFolder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary program folder, named by process id so that parallel runs do
// not share it; world import and wall splitting write there, and the wall tests check it is empty
// afterwards.
class ImportTest : public WorldServicesTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first so that the world and model lists exist before the program
        // folder is redirected.
        WorldServicesTest::SetUp();
        folder = fs::temp_directory_path() / ("varek_import_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        platform::SetProgramFolder(folder);
        platform::ClearMessageBoxAnswers();
    }
    void TearDown() override
    {
        // The update hook is a global that one test sets, so it is reset here so that a later
        // test's world load does not run the group import.
        ImportUpdatedWorldHook = nullptr;
        platform::ClearMessageBoxAnswers();
        WorldServicesTest::TearDown();
        // The folder is removed last, after the base tear-down, which may still touch the program
        // folder.
        fs::remove_all(folder);
    }
    CModelEntry* Entry(const char* name, CNode* folderNode)
    {
        // A one-mesh model entry filed under the given folder node of the model tree; the tests
        // look models up by the folder as well as the name.
        CModelEntry* e = AddEntry(name, new CRootNode());
        e->model->AddChild(TriangleMesh("m"));
        e->group = folderNode;
        return e;
    }
    CWorldObject* Group(CNode* parent, const char* name)
    {
        // A group object references no model entry and only holds placed children.
        return Place(parent, name, CWorldObject::KIND_GROUP, nullptr);
    }
    fs::path folder;
    // The test's folder is the program's.
    testsupport::KeepProgramFolder keepProgramFolder;
};

std::vector<std::string> ChildNames(const CNode* node)
{
    std::vector<std::string> names;
    // A null node gives an empty list, and an unnamed child counts as an empty string, so the size
    // always equals the child count.
    for (const CNode* c = node ? node->firstChild : nullptr; c; c = c->next)
        names.push_back(c->name ? c->name : "");
    return names;
}

} // namespace

TEST_F(ImportTest, MarkedGroupsAreCollectedOnceByTheirOutermostMarkedGroup)
{
    CWorldObject* a = Group(WorldRoot, "a");
    CWorldObject* inner = Group(a, "inner");
    CWorldObject* b = Group(WorldRoot, "b");
    CWorldObject* c = Group(b, "c");
    // Only a and c are outermost marks: inner sits inside marked a, and b is unmarked, so its
    // marked child c is collected on its own.
    a->groupFlag = inner->groupFlag = c->groupFlag = true;
    std::vector<CWorldObject*> groups;
    CollectFlaggedGroups(WorldRoot, groups);
    EXPECT_EQ(groups, (std::vector<CWorldObject*>{a, c}));
    // Collection also clears every mark it passed, including inner's, which is never returned.
    EXPECT_FALSE(a->groupFlag || inner->groupFlag || c->groupFlag);
}

TEST_F(ImportTest, UpdatedWorldReplacesTheMarkedGroupAndKeepsTheRest)
{
    CModelEntry* chair = Entry("chair", ModelsTree);
    CModelEntry* table = Entry("table", ModelsTree);
    CWorldObject* house = Group(WorldRoot, "House");
    CWorldObject* kitchen = Group(house, "Kitchen");
    Place(kitchen, "old chair", CWorldObject::KIND_MODEL, chair);
    CWorldObject* garden = Group(WorldRoot, "Garden");
    Place(garden, "bench", CWorldObject::KIND_MODEL, chair);

    // The second file: the kitchen now holds a table and a chair, and is marked.
    kitchen->groupFlag = true;
    // The kitchen's old contents are replaced so that the written file differs from the world it
    // will be loaded into.
    kitchen->DeleteChildren();
    Place(kitchen, "new table", CWorldObject::KIND_MODEL, table);
    Place(kitchen, "new chair", CWorldObject::KIND_MODEL, chair);
    garden->FirstObject()->SetName("changed bench");
    CChunkWriter second;
    // The file is written while the kitchen is marked, so the mark travels with it and picks the
    // group to replace.
    ASSERT_TRUE(WriteWorld(second));

    // The current world again, as it was.
    kitchen->groupFlag = false;
    // The current world is rebuilt by hand to its first state; the garden's name change is undone
    // too, so the file's change there must not come back.
    kitchen->DeleteChildren();
    Place(kitchen, "old chair", CWorldObject::KIND_MODEL, chair);
    garden->FirstObject()->SetName("bench");

    // With this hook set, an update load replaces only marked groups instead of the whole world.
    ImportUpdatedWorldHook = ImportUpdatedGroups;
    std::string error;
    ASSERT_TRUE(LoadWorldFromMemory(second.Data().data(), second.Data().size(), LOADWORLD_UPDATE,
                                    "second.wld", &error))
        << error;
    CWorldObject* newKitchen = static_cast<CWorldObject*>(WorldRoot->FindByName("Kitchen"));
    ASSERT_NE(newKitchen, nullptr);
    EXPECT_EQ(newKitchen->parent->name, std::string("House"));
    std::vector<const CModelEntry*> uses;
    for (CNode* n = newKitchen->firstChild; n; n = n->next)
        uses.push_back(static_cast<CWorldObject*>(n)->ModelEntry());
    // The new objects must point at this world's entries, in the file's order, not at copies read
    // from the file.
    EXPECT_EQ(uses, (std::vector<const CModelEntry*>{table, chair})) << "re-bound to the current model list";
    // The file said "changed bench", but the garden was not marked, so the current name stays.
    EXPECT_EQ(ChildNames(WorldRoot->FindByName("Garden")), std::vector<std::string>{"bench"})
        << "groups that are not marked stay as they are";
    EXPECT_EQ(WorldRoot->FindByName("old chair"), nullptr);
    EXPECT_EQ(ChildNames(WorldRoot->FindByName("House")), std::vector<std::string>{"Kitchen"});
}

TEST_F(ImportTest, MissingModelsAreSubstitutedOnYesAndRemovedOtherwise)
{
    auto* moved = new CNode("Moved");
    ModelsTree->AddChild(moved);
    CModelEntry* current = Entry("lamp", moved);
    // The read file's entries: the same name in another folder, and one unknown.
    CModelEntry importedLamp;
    // The same name as the current lamp but a different folder path, so it is not found directly
    // and the user is asked about a substitute.
    importedLamp.SetName("lamp");
    importedLamp.groupPath = "\\Models\\Lights";
    CModelEntry unknown;
    unknown.SetName("ghost");
    unknown.groupPath = "\\Models";
    CWorldObject* group = Group(WorldRoot, "g");
    CWorldObject* keep = Place(group, "keep", CWorldObject::KIND_MODEL, &importedLamp);
    CWorldObject* refuse = Place(group, "refuse", CWorldObject::KIND_MODEL, &importedLamp);
    CWorldObject* child = Place(refuse, "child", CWorldObject::KIND_GROUP, nullptr);
    Place(group, "ghost", CWorldObject::KIND_MODEL, &unknown);
    // The answers are queued in placement order: yes for keep, which takes the current lamp, and
    // no for refuse, which is removed.
    platform::QueueMessageBoxAnswer(platform::IDYES);
    platform::QueueMessageBoxAnswer(platform::IDNO);
    ImportUpdatedWorld(group->FirstObject(), ModelListRoot, ObjectList);
    EXPECT_EQ(keep->reference, current);
    EXPECT_EQ(ChildNames(group), (std::vector<std::string>{"keep", "child"}))
        << "a removed node's children move up";
    EXPECT_EQ(child->parent, group);
}

TEST_F(ImportTest, WallPairIsSplitIntoOutsideAndInsideTwins)
{
    // Outer half at x = -1, inner half at x = +1.
    auto* model = new CRootNode();
    auto* frame = new CFrameNode("outer");
    // The outside mesh is a plain mesh in its own frame; only the inside flag tells the halves
    // apart.
    frame->AddChild(TriangleMesh("outside", -1.1f, 0, 0, 0.2f));
    model->AddChild(frame);
    auto* frame2 = new CFrameNode("inner");
    CMeshNode* inside = TriangleMesh("inside", 0.9f, 0, 0, 0.2f);
    inside->inside = 1;
    frame2->AddChild(inside);
    model->AddChild(frame2);
    model->Prepare();
    CModelEntry* wall = AddEntry("wa_front", model);
    // The name starts with a capital W, so it does not match the wall prefix and is not split,
    // even though its mesh is flagged inside.
    CModelEntry* plainWall = AddEntry("Wall", new CRootNode()); // capital W: no wall entry
    plainWall->model->AddChild(TriangleMesh("x"));
    static_cast<CMeshNode*>(plainWall->model->FirstModelChild())->inside = 1;
    // A wall name without an inside mesh has nothing to split off, so no twin entry is made.
    CModelEntry* noFlag = AddEntry("wa_plain", new CRootNode());
    noFlag->model->AddChild(TriangleMesh("y"));

    CWorldObject* house = Group(WorldRoot, "Haus");
    // A group named with the outside prefix; its twin goes to the sibling inside group of the same
    // parent.
    CWorldObject* outside = Group(house, "aussen_north");
    CWorldObject* innen = Group(house, "innen");
    CWorldObject* placed = Place(outside, "front", CWorldObject::KIND_MODEL, wall);
    // At x = 5 the outer half ends at 5 - 1 = 4 and the inner half at 5 + 1 = 6.
    placed->position = CVector(5, 0, 0);
    CWorldObject* other = Group(WorldRoot, "yard");
    // In a group without an outside prefix, the twin is placed as a sibling, and the source stays
    // at 0 - 1 = -1.
    CWorldObject* free = Place(other, "free", CWorldObject::KIND_MODEL, wall);
    Place(other, "plain", CWorldObject::KIND_MODEL, noFlag);
    // Turned a quarter and drawn twice the size: the halves' offsets turn and grow with it.
    CWorldObject* turned = Place(other, "turned", CWorldObject::KIND_MODEL, wall);
    turned->position = CVector(0, 0, 10);
    // Close to a quarter turn in radians; with scale 2 the ±1 offsets become ±2 along z.
    turned->angle = 1.5707964f;
    turned->scale = 2.0f;

    SplitWalls(ModelListRoot->FirstEntry());
    CModelEntry* inner = static_cast<CModelEntry*>(ModelListRoot->FindByName("wai_front"));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ModelListRoot->FindByName("wai_plain"), nullptr) << "no inside mesh, no split";
    EXPECT_EQ(ModelListRoot->FindByName("Wall")->name, std::string("Wall"));
    ASSERT_NE(inner->model, nullptr);
    EXPECT_FALSE(wall->model->AnyMeshInside()) << "the source keeps the outer half";
    EXPECT_TRUE(inner->model->AnyMeshInside() || inner->model->FirstModelChild())
        << "the copy keeps the inner half";
    EXPECT_TRUE(WallSplitInfo(wall->model).done);
    EXPECT_TRUE(WallSplitInfo(inner->model).done);

    ASSERT_EQ(ChildNames(innen).size(), 1u) << "the twin of a wall in an outside group goes inside";
    auto* twin = static_cast<CWorldObject*>(innen->firstChild);
    EXPECT_EQ(twin->reference, inner);
    // Each half is re-centred on itself, and its node moves by as much, so the
    // halves stay where the whole wall showed them: the outer one centred at
    // x = 5 - 1, the inner one at 5 + 1.
    EXPECT_NEAR(placed->position.x, 4.0f, 1e-5);
    EXPECT_NEAR(twin->position.x, 6.0f, 1e-5);
    EXPECT_NEAR(free->position.x, -1.0f, 1e-5);

    // The object matrix turns the model's x onto -z: the outer half (at x = -1, twice that
    // drawn) stands at z = 10 + 2, its twin at 10 - 2, as large as the wall.
    EXPECT_NEAR(turned->position.x, 0.0f, 1e-5);
    EXPECT_NEAR(turned->position.z, 12.0f, 1e-5);
    auto* turnedTwin = static_cast<CWorldObject*>(other->lastChild);
    EXPECT_NEAR(turnedTwin->position.x, 0.0f, 1e-5);
    EXPECT_NEAR(turnedTwin->position.z, 8.0f, 1e-5);
    EXPECT_EQ(turnedTwin->scale, 2.0f);

    // free, plain and turned, plus the twins of free and turned; plain gets none.
    EXPECT_EQ(ChildNames(other).size(), 5u) << "elsewhere the twin is a sibling";
    EXPECT_EQ(static_cast<CWorldObject*>(other->lastChild)->reference, inner);
    EXPECT_EQ(free->reference, wall);
    // Splitting writes a model file into the program folder and must delete it afterwards.
    EXPECT_EQ(fs::directory_iterator(folder), fs::directory_iterator()) << "the temporary model file is gone";
}

// Meshes right below the root (as every imported model has them) are split as well, and a floor
// without an inside group keeps the twin beside the wall rather than in the next floor's.
TEST_F(ImportTest, WallMeshesBelowTheRootAreSplitAndTheTwinStaysOnItsFloor)
{
    auto* model = new CRootNode();
    model->AddChild(TriangleMesh("outside", -1.1f, 0, 0, 0.2f));
    CMeshNode* inside = TriangleMesh("inside", 0.9f, 0, 0, 0.2f);
    inside->inside = 1;
    model->AddChild(inside);
    model->Prepare();
    CModelEntry* wall = AddEntry("wa_side", model);

    CWorldObject* house = Group(WorldRoot, "Haus");
    // The upper floor has an outside group but no inside group.
    CWorldObject* upper = Group(house, "Stockwerk_2");
    CWorldObject* outside = Group(upper, "aussen");
    CWorldObject* lower = Group(house, "Stockwerk_1");
    // The lower floor's inside group is the nearest one elsewhere in the house, and the twin must
    // not go there.
    CWorldObject* lowerInside = Group(lower, "innen");
    Place(outside, "side", CWorldObject::KIND_MODEL, wall);

    SplitWalls(ModelListRoot->FirstEntry());
    auto* inner = static_cast<CModelEntry*>(ModelListRoot->FindByName("wai_side"));
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner->model, nullptr);
    // Lists the names of a root's model children, to see which meshes each half kept.
    const auto names = [](CRootNode* root) {
        std::vector<std::string> out;
        for (CModelNode* c = root->FirstModelChild(); c; c = c->NextModel())
            out.push_back(c->name ? c->name : "");
        return out;
    };
    EXPECT_EQ(names(wall->model), std::vector<std::string>{"outside"});
    EXPECT_EQ(names(inner->model), std::vector<std::string>{"inside"});
    // The inner twin keeps the inside mesh, but that mesh's flag is cleared, so a second split
    // would find nothing to split.
    EXPECT_FALSE(inner->model->AnyMeshInside()) << "the flag is cleared on the kept half";
    EXPECT_TRUE(ChildNames(lowerInside).empty()) << "not in another floor's inside group";
    // Without an inside group on its floor, the twin sits beside the wall in the outside group,
    // two objects in all.
    ASSERT_EQ(ChildNames(outside).size(), 2u);
    EXPECT_EQ(static_cast<CWorldObject*>(outside->lastChild)->reference, inner);
}
