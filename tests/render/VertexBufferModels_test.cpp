// The start-up vertex-buffer pass over a real world: the world names its used,
// still models and the pass gives them their buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/VertexBufferModels.h"
#include "tests/render/DeviceRig.h"
#include "tests/render/HouseWorld.h"

namespace {

// Every test in this fixture needs a device with hardware transform and lighting, and vertex
// buffers switched on.
class VertexBufferPass : public DeviceRig
{
protected:
    void SetUp() override
    {
        DeviceRig::SetUp();
        ASSERT_TRUE(InitDirectX());
        ASSERT_TRUE(DX.deviceInfo && DX.deviceInfo->hardwareTnL);
        UseVertexBuffersFlag = 1;
        // Clearing and then recreating the roots gives each test a world that holds only its root.
        ClearWorld();
        CreateWorldRoots();
    }
    void TearDown() override
    {
        // The world is cleared before the device rig is torn down.
        ClearWorld();
        DeviceRig::TearDown();
    }
};

} // namespace

TEST_F(VertexBufferPass, UsedStillModelsGetTheirVerticesInABuffer)
{
    CModelEntry* chair = MakeEntry("Chair", MakeBoxModel("Chair", 1, 1, 1, 1, 0, 0));
    CModelEntry* table = MakeEntry("Table", MakeBoxModel("Table", 2, 1, 1, 0, 1, 0));
    CModelEntry* door = MakeEntry("Door", MakeBoxModel("Door", 1, 2, 0.1f, 0, 0, 1));
    CModelEntry* spare = MakeEntry("Spare", MakeBoxModel("Spare", 1, 1, 1, 1, 1, 1));
    // The door is marked animated, so it must get no buffer however often it is placed.
    door->model->animated = 1;

    // A world of its root alone: the pass does nothing, not even log.
    CreateVertexBuffers();
    EXPECT_EQ(logText().find("Creating vertex-buffers"), std::string::npos);
    EXPECT_EQ(chair->model->vertexBuffer, nullptr);

    CWorldObject* room = AddGroup(WorldRoot, "room");
    CWorldObject* corner = AddGroup(room, "corner");
    // The chair is placed three times, under room, corner and the root.
    for (CWorldObject* parent : {room, corner, WorldRoot})
        AddModel(parent, "chair", chair, CVector(0, 0, 0));
    AddModel(corner, "table", table, CVector(0, 0, 0));
    AddModel(room, "door", door, CVector(0, 0, 0));
    AddModel(corner, "door", door, CVector(0, 0, 0));
    // The count is 9: root, room and corner, three chairs, one table and two doors.
    EXPECT_EQ(CountWorldNodes(WorldRoot), 9);

    std::vector<VertexBufferCandidate> candidates;
    CollectVertexBufferModels(candidates);
    // Only chair and table qualify. The door is animated and the spare is never placed.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].model, chair->model);
    EXPECT_EQ(candidates[0].useCount, 3);
    EXPECT_EQ(candidates[1].model, table->model);
    EXPECT_EQ(candidates[1].useCount, 1);
    // Counted afresh each time: a second collection gives the same counts.
    candidates.clear();
    CollectVertexBufferModels(candidates);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].useCount, 3);
    // Use counts sit on the entries too, including the excluded door's 2 and the unplaced spare's
    // 0.
    EXPECT_EQ(chair->useCount, 3u);
    EXPECT_EQ(door->useCount, 2u);
    EXPECT_EQ(spare->useCount, 0u);

    CreateVertexBuffers();
    EXPECT_NE(logText().find("Created 2 vertex-buffers (out of 2 possible ones)"), std::string::npos)
        << logText();
    EXPECT_EQ(door->model->vertexBuffer, nullptr);
    EXPECT_EQ(spare->model->vertexBuffer, nullptr);
    for (CModelEntry* used : {chair, table}) {
        IDirect3DVertexBuffer7* vb = used->model->vertexBuffer;
        ASSERT_NE(vb, nullptr) << used->GetName();
        // The model's first child is read as the mesh whose vertices went into the buffer.
        const auto* mesh = static_cast<const CMeshNode*>(used->model->FirstModelChild());
        void* data = nullptr;
        uint32_t size = 0;
        // A read-only lock is enough to compare the contents, and the size it reports must hold
        // every vertex.
        ASSERT_TRUE(SUCCEEDED(vb->Lock(DDLOCK_WAIT | DDLOCK_READONLY, &data, &size)));
        ASSERT_GE(size, sizeof(MeshVertex) * size_t(mesh->vertexCount));
        // The mesh's vertices start at bufferBase inside the buffer and must match its own array
        // byte for byte.
        EXPECT_EQ(std::memcmp(static_cast<const MeshVertex*>(data) + mesh->bufferBase, mesh->vertices,
                              sizeof(MeshVertex) * size_t(mesh->vertexCount)),
                  0)
            << used->GetName();
        // Each successful lock is paired with an unlock before the next model's buffer is checked.
        vb->Unlock();
    }
}
