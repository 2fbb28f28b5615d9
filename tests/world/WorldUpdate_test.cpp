// Reading a world in update mode: the file goes into fresh roots that the
// import sees, and the current world stays as it was.
#include <gtest/gtest.h>

#include "tests/world/WorldTestUtil.h"

using namespace worldtest;

namespace {

// Records what the import hook saw while it ran. The hook lambda captures nothing, so it reports
// through this global, and the test reads the values after the load returns.
struct SSeen
{
    // Each entry is stored as its name, a blank and its group path, e.g. "Door
    // \Models\Buildings\Doors".
    std::vector<std::string> entries; // name and folder path
    std::vector<std::string> definitions;
    std::string firstGroup;
    // True when WorldRoot still pointed at the current world during the import, which shows the
    // file went into the fresh roots and not into the live ones.
    bool currentInPlace = false;
    CWorldObject* freshWorld = nullptr;
};
SSeen SeenNodes;
CWorldObject* CurrentWorld = nullptr;

class WorldUpdateTest : public WorldTest
{
protected:
    void TearDown() override
    {
        // The hook is global, so clearing it keeps one test's hook from running during a later
        // test's load.
        ImportUpdatedWorldHook = nullptr;
        WorldTest::TearDown();
    }
};

TEST_F(WorldUpdateTest, TheImportSeesTheFilesRootsAndTheCurrentWorldStays)
{
    BuildSampleWorld();
    CChunkWriter file;
    ASSERT_TRUE(WriteWorld(file));
    // The current world: something else.
    ClearWorld();
    // The current world gets one model entry, one group and one object definition, each unlike the
    // file's, so anything from the file that reaches the live lists shows in the final checks.
    AddEntry("Current", nullptr, 1.0f);
    AddNode(WorldRoot, CWorldObject::KIND_GROUP, "Mine");
    new CObjectNode("Chair");
    CChunkWriter before;
    ASSERT_TRUE(WriteWorld(before));

    // Reset because SeenNodes is global and may still hold results from an earlier run.
    SeenNodes = SSeen();
    CurrentWorld = WorldRoot;
    ImportUpdatedWorldHook = [](SWorldRoots& fresh) {
        SeenNodes.currentInPlace = WorldRoot == CurrentWorld;
        SeenNodes.freshWorld = fresh.world;
        for (CModelEntry* e = fresh.models->FirstEntry(); e; e = e->NextEntry())
            SeenNodes.entries.push_back(std::string(e->GetName()) + " " + e->groupPath);
        // The last field is 1 when the definition came with states and 0 when only its header was
        // read.
        for (CObjectNode* d = fresh.objects; d; d = d->NextDefinition())
            SeenNodes.definitions.push_back(std::string(d->name) + " " + d->groupPath + " " +
                                            std::to_string(d->firstState != nullptr));
        SeenNodes.firstGroup = fresh.world->FirstObject()->GetName();
        // The import takes a group over into the current world.
        CWorldObject* taken = fresh.world->FirstObject();
        taken->Remove();
        WorldRoot->AddChild(taken);
    };
    std::string error;
    ASSERT_TRUE(
        LoadWorldFromMemory(file.Data().data(), file.Data().size(), LOADWORLD_UPDATE, "update.wld", &error))
        << error;
    EXPECT_TRUE(SeenNodes.currentInPlace);
    EXPECT_EQ((std::vector<std::string>{"Wall \\Models\\Buildings", "Door \\Models\\Buildings\\Doors",
                                        "DoorOpen \\Models\\Buildings\\Doors"}),
              SeenNodes.entries);
    // Only the headers of the definitions are read for an update.
    EXPECT_EQ((std::vector<std::string>{"FrontDoor \\Objects\\Doors 0", "Safe \\Objects 0"}),
              SeenNodes.definitions);
    EXPECT_EQ("Haus1", SeenNodes.firstGroup);

    EXPECT_EQ(CurrentWorld, WorldRoot);
    EXPECT_STREQ("Current", ModelListRoot->FirstEntry()->GetName());
    EXPECT_EQ(nullptr, ModelListRoot->FirstEntry()->NextEntry());
    EXPECT_STREQ("Chair", ObjectList->name);
    EXPECT_EQ(nullptr, ObjectList->NextDefinition());
    EXPECT_EQ(nullptr, ModelsTree->firstChild);
    ASSERT_NE(nullptr, WorldRoot->FirstObject()->NextObject());
    EXPECT_STREQ("Haus1", WorldRoot->FirstObject()->NextObject()->GetName());
}

TEST_F(WorldUpdateTest, AFailedUpdateLeavesTheCurrentWorld)
{
    BuildSampleWorld();
    CChunkWriter file;
    ASSERT_TRUE(WriteWorld(file));
    std::vector<uint8_t> cut = file.Data();
    // Dropping the last 8 bytes cuts off the end of the file, so the load has to fail.
    cut.resize(cut.size() - 8);
    const CWorldObject* world = WorldRoot;
    CChunkWriter before;
    ASSERT_TRUE(WriteWorld(before));
    bool called = false;
    // Static so that the captureless hook lambda can reach the local flag through it.
    static bool* calledFlag;
    calledFlag = &called;
    ImportUpdatedWorldHook = [](SWorldRoots&) { *calledFlag = true; };
    EXPECT_FALSE(LoadWorldFromMemory(cut.data(), cut.size(), LOADWORLD_UPDATE, "cut.wld"));
    // The hook never ran, so the failure came before any import. The unchanged root and the
    // identical bytes then show that nothing was replaced.
    EXPECT_FALSE(called);
    EXPECT_EQ(world, WorldRoot);
    CChunkWriter after;
    ASSERT_TRUE(WriteWorld(after));
    EXPECT_EQ(before.Data(), after.Data());
}

} // namespace
