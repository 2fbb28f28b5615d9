// World lights become device lights when a world is read, follow their node
// when it moves, and give their index back with the node.
#include "tests/render/DeviceRig.h"

#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/WorldLights.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

namespace {

// SetUp needs a working device and expects no live lights left over. It empties the slot table and
// sets GameModeFlag to 0 before creating the world roots. TearDown clears the world before
// restoring the mode and the device.
class WorldLights : public DeviceRig
{
protected:
    void SetUp() override
    {
        DeviceRig::SetUp();
        ASSERT_TRUE(InitDirectX());
        ASSERT_EQ(LiveLightCount, 0);
        LightSlotTable.count = 0;
        savedMode = GameModeFlag;
        GameModeFlag = 0;
        CreateWorldRoots();
    }
    void TearDown() override
    {
        ClearWorld();
        GameModeFlag = savedMode;
        DeviceRig::TearDown();
    }

    // Fills every field the tests later read back from the device: type, diffuse, a position
    // matching the node, a downward direction, range 7, the cone angles and attenuation.
    static CWorldObject* AddLight(D3DLIGHTTYPE type, const CVector& at)
    {
        auto* node = new CWorldObject();
        node->objectKind = CWorldObject::KIND_LIGHT;
        node->position = at;
        SWorldLight* l = node->MakeLight();
        l->light.dltType = type;
        l->light.dcvDiffuse = {0.25f, 0.5f, 0.75f, 1.0f};
        l->light.dvPosition = {at.x, at.y, at.z};
        l->light.dvDirection = {0, -1, 0};
        l->light.dvRange = 7.0f;
        l->light.dvTheta = 0.4f;
        l->light.dvPhi = 0.8f;
        l->light.dvAttenuation0 = 0.5f;
        WorldRoot->AddChild(node);
        return node;
    }

    // The world written and read back in the editor.
    void Reload()
    {
        // Clearing the world must release every device light before the bytes are loaded with
        // LOADWORLD_OPEN. Any load error's text is printed with the failure.
        CChunkWriter bytes;
        ASSERT_TRUE(WriteWorld(bytes));
        ClearWorld();
        ASSERT_EQ(LiveLightCount, 0) << "the lights went with their nodes";
        std::string error;
        ASSERT_TRUE(LoadWorldFromMemory(bytes.Data().data(), bytes.Data().size(), LOADWORLD_OPEN,
                                        "lights.wld", &error))
            << error;
    }

    // Returns null for a null node or one without a light, so tests can assert on the result.
    static CD3DLight* DeviceLightOf(const CWorldObject* node)
    {
        return node && node->Light() ? node->Light()->deviceLight : nullptr;
    }

    uint8_t savedMode = 0;
};

} // namespace

// After a load, each light node has its own device light in a distinct slot, registered in
// LightSlotTable. Its parameters are on the device, but the light is disabled.
TEST_F(WorldLights, LoadedLightsAreOnTheDeviceSwitchedOff)
{
    AddLight(D3DLIGHT_POINT, CVector(1, 2, 3));
    AddLight(D3DLIGHT_SPOT, CVector(-4, 5, 6));
    Reload();
    ASSERT_EQ(LightNodes.size(), 2u);
    EXPECT_EQ(LiveLightCount, 2);
    for (CWorldObject* node : LightNodes) {
        CD3DLight* d = DeviceLightOf(node);
        ASSERT_NE(d, nullptr);
        ASSERT_GE(d->slot, 0);
        EXPECT_EQ(LightSlotTable[d->slot], d);
        EXPECT_FALSE(d->enabled);
        D3DLIGHT7 sent{};
        ASSERT_EQ(DX.device->GetLight(uint32_t(d->slot), &sent), D3D_OK);
        const D3DLIGHT7& read = node->Light()->light;
        EXPECT_EQ(sent.dltType, read.dltType);
        EXPECT_FLOAT_EQ(sent.dvPosition.x, read.dvPosition.x);
        EXPECT_FLOAT_EQ(sent.dvRange, 7.0f);
        EXPECT_FLOAT_EQ(sent.dcvDiffuse.b, 0.75f);
        EXPECT_FLOAT_EQ(sent.dvAttenuation0, 0.5f);
        // Starts true, so the check fails if GetLightEnable leaves it untouched.
        bool on = true;
        DX.device->GetLightEnable(uint32_t(d->slot), &on);
        EXPECT_FALSE(on);
    }
    EXPECT_NE(DeviceLightOf(LightNodes[0])->slot, DeviceLightOf(LightNodes[1])->slot);
}

TEST_F(WorldLights, MovedAndCopiedLightsFollowOnTheDevice)
{
    AddLight(D3DLIGHT_SPOT, CVector(0, 3, 0));
    Reload();
    ASSERT_EQ(LightNodes.size(), 1u);
    CWorldObject* node = LightNodes[0];
    CD3DLight* d = DeviceLightOf(node);
    ASSERT_NE(d, nullptr);

    // The node isn't selected here, yet with false the move still reaches its device light:
    // (0,3,0) plus (2,0,-1) gives (2,3,-1).
    WorldWalk::Move(WorldRoot, 2.0f, 0.0f, -1.0f, false);
    D3DLIGHT7 sent{};
    ASSERT_EQ(DX.device->GetLight(uint32_t(d->slot), &sent), D3D_OK);
    EXPECT_FLOAT_EQ(sent.dvPosition.x, 2.0f);
    EXPECT_FLOAT_EQ(sent.dvPosition.y, 3.0f);
    EXPECT_FLOAT_EQ(sent.dvPosition.z, -1.0f);

    // A quarter turn points the spot light along x.
    WorldWalk::StoreTransforms(WorldRoot, false);
    WorldWalk::RotateSelection(WorldRoot, float(M_PI / 2), 0.0f, node->position, false);
    ASSERT_EQ(DX.device->GetLight(uint32_t(d->slot), &sent), D3D_OK);
    EXPECT_NEAR(sent.dvDirection.x, 1.0f, 1e-5);
    EXPECT_NEAR(sent.dvDirection.z, 0.0f, 1e-5);

    node->selected = 1;
    // The copy gets its own device light, so LiveLightCount rises to 2. It becomes the root's
    // second child at the same position.
    WorldWalk::DuplicateSelected(WorldRoot, WorldRoot, true, true);
    EXPECT_EQ(LiveLightCount, 2);
    CWorldObject* copy = static_cast<CWorldObject*>(WorldRoot->GetFirstChild()->GetNext());
    ASSERT_NE(copy, nullptr);
    CD3DLight* copied = DeviceLightOf(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, d);
    ASSERT_EQ(DX.device->GetLight(uint32_t(copied->slot), &sent), D3D_OK);
    EXPECT_FLOAT_EQ(sent.dvPosition.x, 2.0f);

    // Both device lights must go with their nodes.
    ClearWorld();
    EXPECT_EQ(LiveLightCount, 0);
}

// Identity view and projection put the point (0,0,0.5) at the screen centre. The node is marked
// VIS_INSIDE by hand because no collection ran, and a one-pixel pick rectangle there must hit its
// marker.
TEST_F(WorldLights, TheEditorPicksALoadedLightByItsMarker)
{
    AddLight(D3DLIGHT_POINT, CVector(0, 0, 0.5f)); // the middle of the screen
    Reload();
    ASSERT_EQ(LightNodes.size(), 1u);
    CWorldObject* node = LightNodes[0];
    D3DMATRIX identity;
    std::memcpy(&identity, CMatrix::Identity.m, sizeof identity);
    DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
    DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
    DX.device->BeginScene();
    DX.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    SetVisibility(node, VIS_INSIDE);
    const int32_t cx = DX.screenWidth / 2, cy = DX.screenHeight / 2;
    CWorldObject* picked = nullptr;
    PickInRect(WorldRoot, &picked, SPickRect{cx, cy, cx, cy});
    DX.device->EndScene();
    EXPECT_EQ(picked, node);
    ClearFrameData();
}
