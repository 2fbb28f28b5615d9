// Whole frames of the house world drawn from above through the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/CDynamicLights.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/InstallRender.h"
#include "GAMES/Rulo2/render/OffscreenView.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "tests/render/FollowingFrame.h"
#include "tests/render/HouseWorld.h"
#include "tests/render/ScreenPoint.h"
#include "tests/support/InstalledHooks.h"

namespace {

class HouseFromAbove : public ::testing::Test
{
protected:
    // The render's hooks are installed for the test.
    testsupport::KeepInstalledHooks keepHooks;
    void SetUp() override
    {
        ASSERT_TRUE(OpenOffscreenView(320, 240));
        InstallRender();
        GameViewRecord.eye = CVector(0, 9, -0.5f);
        GameViewRecord.position = CVector(0, 0, 0);
    }
    void TearDown() override
    {
        SphereVisibility = nullptr;
        // The game makes its dynamic device lights once and keeps them for the process; a test
        // that had them made takes them away again, with the device still there.
        for (CD3DLight*& light : DynamicLights.deviceLights) {
            delete light;
            light = nullptr;
        }
        CloseOffscreenView();
    }

    // The screen pixel of a world point under the current view and projection.
    uint32_t PixelAt(const CVector& p)
    {
        int x, y;
        ScreenOf(p, x, y);
        uint32_t c = 0;
        EXPECT_TRUE(DX.backSurface->ReadPixel(x, y, &c));
        return c & 0xFFFFFF;
    }
};

} // namespace

TEST_F(HouseFromAbove, UpperFloorAndStairsAreCutAwayInThePicture)
{
    HouseWorld w;
    const CVector slabPoint(-1.0f, 0.1f, -1.0f), stairsTop(1.0f, 1.1f, 1.0f), upperSlab(-1.0f, 1.7f, -1.0f);

    RenderFollowingFrame(nullptr, 1000);
    EXPECT_TRUE(IsListed(w.slab2));
    EXPECT_EQ(PixelAt(upperSlab), 0x0000FFu);
    EXPECT_EQ(PixelAt(CVector(1.0f, 1.7f, 1.0f)), 0x0000FFu);

    CurrentFloor = 1;
    FloorMask = 1u << 0;
    RenderFollowingFrame(nullptr, 1040);
    EXPECT_FALSE(IsListed(w.slab2));
    EXPECT_EQ(PixelAt(slabPoint), 0xFF0000u);
    EXPECT_EQ(PixelAt(stairsTop), 0x00FF00u);

    HideStairs = 1;
    RenderFollowingFrame(nullptr, 1080);
    EXPECT_FALSE(IsListed(w.stairs));
    EXPECT_TRUE(IsListed(w.slab1));
    EXPECT_EQ(PixelAt(CVector(1.0f, 0.1f, 1.0f)), 0xFF0000u);
    EXPECT_EQ(PixelAt(slabPoint), 0xFF0000u);
}

// The game view draws the world in the fog of the moment: the upper slab, about 7.3 from the eye,
// lies halfway between a fog start of 5 and end of 9.5 and mixes its blue with the fog's colour,
// and a new colour (as the phase changes it) is in the next frame. An editor view is in fog only
// while its own toggle is on.
TEST_F(HouseFromAbove, TheGameViewIsInTheFogOfTheMomentAnEditorViewOnlyWithItsToggle)
{
    HouseWorld w;
    D3DDEVICEDESC7 caps;
    ASSERT_EQ(DX.device->GetCaps(&caps), D3D_OK);
    FillDeviceCaps(*DX.deviceInfo, caps);
    const GameSettings savedSettings = Settings;
    int16_t savedColour[3];
    std::copy(CurrentFogColor, CurrentFogColor + 3, savedColour);
    const uint8_t savedToggle = EditorFogFlag, savedScene = SceneFogSet;
    Settings.fogStart = 5.0f;
    Settings.fogEnd = 9.5f;
    SceneFogSet = 0;
    const CVector upperSlab(-1.0f, 1.7f, -1.0f);
    const auto channels = [&](uint32_t c) {
        return std::array<int, 3>{int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF)};
    };

    const int16_t red[3] = {255, 0, 0}, green[3] = {0, 255, 0};
    std::copy(red, red + 3, CurrentFogColor);
    RenderFollowingFrame(nullptr, 1000);
    auto c = channels(PixelAt(upperSlab));
    EXPECT_GT(c[0], 60);
    EXPECT_LT(c[0], 200);
    EXPECT_GT(c[2], 60);
    EXPECT_LT(c[2], 200);
    EXPECT_NEAR(c[0] + c[2], 255, 12) << "blue and the fog's red mixed";

    std::copy(green, green + 3, CurrentFogColor);
    RenderFollowingFrame(nullptr, 1040);
    c = channels(PixelAt(upperSlab));
    EXPECT_LT(c[0], 10) << "the old fog colour";
    EXPECT_NEAR(c[1] + c[2], 255, 12) << "blue and the fog's new green mixed";
    EXPECT_GT(c[1], 60);

    SWorldFrame editor;
    editor.gameView = false;
    editor.eye = GameViewRecord.eye;
    editor.target = GameViewRecord.position;
    EditorFogFlag = 0;
    RenderWorldFrame(editor, nullptr);
    EXPECT_EQ(PixelAt(upperSlab), 0x0000FFu) << "no fog in the editor's view";
    EditorFogFlag = 1;
    RenderWorldFrame(editor, nullptr);
    c = channels(PixelAt(upperSlab));
    EXPECT_GT(c[1], 60) << "the editor's fog";

    Settings = savedSettings;
    std::copy(savedColour, savedColour + 3, CurrentFogColor);
    EditorFogFlag = savedToggle;
    SceneFogSet = savedScene;
}

// An additive surface adds its own light and none of the fog's: far in the fog it fades to nothing
// rather than to the fog's colour.
TEST_F(HouseFromAbove, AnAdditiveSurfaceAddsNoFog)
{
    HouseWorld w;
    D3DDEVICEDESC7 caps;
    ASSERT_EQ(DX.device->GetCaps(&caps), D3D_OK);
    FillDeviceCaps(*DX.deviceInfo, caps);
    const GameSettings savedSettings = Settings;
    int16_t savedColour[3];
    std::copy(CurrentFogColor, CurrentFogColor + 3, savedColour);
    const uint8_t savedScene = SceneFogSet;
    Settings.fogStart = 5.0f;
    Settings.fogEnd = 9.5f;
    SceneFogSet = 0;
    const int16_t green[3] = {0, 255, 0};
    std::copy(green, green + 3, CurrentFogColor);
    CMeshNode* mesh = nullptr;
    ForEachMesh(w.slab2->GetShapeRoot(), [&](CMeshNode* m) { mesh = m; });
    ASSERT_NE(mesh, nullptr);
    mesh->materials[0].transparency = 2;
    const CVector upperSlab(-1.0f, 1.7f, -1.0f);

    RenderFollowingFrame(nullptr, 1000);
    const uint32_t added = PixelAt(upperSlab);
    w.slab2->flags |= 0x02;
    RenderFollowingFrame(nullptr, 1040);
    const uint32_t under = PixelAt(upperSlab);
    EXPECT_GT(int(added & 0xFF), int(under & 0xFF) + 60) << "the blue slab's own light";
    EXPECT_NEAR(int((added >> 8) & 0xFF), int((under >> 8) & 0xFF), 4) << "no green of the fog added";
    // The fog keeps its colour for what follows.
    w.slab2->flags &= uint8_t(~0x02);
    mesh->materials[0].transparency = 0;
    RenderFollowingFrame(nullptr, 1080);
    EXPECT_GT(int((PixelAt(upperSlab) >> 8) & 0xFF), 60) << "the opaque slab in the green fog";

    Settings = savedSettings;
    std::copy(savedColour, savedColour + 3, CurrentFogColor);
    SceneFogSet = savedScene;
}

// While a screen sets the view rectangle the world is drawn into it alone; the rest of the picture
// keeps the frame's clear colour, and the screens after it draw on the whole picture again.
TEST_F(HouseFromAbove, TheViewRectangleFramesTheWorld)
{
    HouseWorld w;
    RenderFollowingFrame(nullptr, 1000);
    int cx = 0, cy = 0;
    ScreenOf(CVector(-1.0f, 1.7f, -1.0f), cx, cy);
    ASSERT_LT(cx, 160) << "the upper slab lies in the left half of the full view";
    EXPECT_EQ(PixelAt(CVector(-1.0f, 1.7f, -1.0f)), 0x0000FFu);

    SetViewRect(160, 0, 320, 240);
    RenderFollowingFrame(nullptr, 1040);
    ClearViewRect();
    const uint32_t clear = FrameClearColour(true, false) & 0xFFFFFF;
    uint32_t c = 0;
    ASSERT_TRUE(DX.backSurface->ReadPixel(cx, cy, &c));
    EXPECT_EQ(c & 0xFFFFFF, clear) << "nothing of the world left of the rectangle";
    int drawn = 0;
    for (int y = 0; y < 240; y += 8)
        for (int x = 160; x < 320; x += 8)
            drawn += DX.backSurface->ReadPixel(x, y, &c) && (c & 0xFFFFFF) != clear;
    EXPECT_GT(drawn, 40) << "the world inside it";
    D3DVIEWPORT7 vp;
    ASSERT_EQ(DX.device->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.dwX, 0u);
    EXPECT_EQ(vp.dwWidth, 320u);
}

TEST_F(HouseFromAbove, FadedObjectsLeaveTheOpaquePass)
{
    HouseWorld w;
    w.slab2->factor = 0.999f;
    RenderFollowingFrame(nullptr, 1000);
    ASSERT_EQ(FadedObjects.size(), 1u);
    EXPECT_EQ(FadedObjects[0], w.slab2);
    // Still drawn, after the opaque pass, with its 0.999 opacity.
    const uint32_t c = PixelAt(CVector(-1.0f, 1.7f, -1.0f));
    EXPECT_GT(c & 0xFF, 0xF0u);
}

// A fading object's opacity rises from where it stood by the seconds since its first faded frame,
// and never past 1.0, however long the pause; at 1.0 the opaque pass has it again.
TEST_F(HouseFromAbove, AFadingObjectRisesWithTheSecondsUpToOne)
{
    HouseWorld w;
    w.slab2->factor = 0.25f;
    const struct
    {
        int32_t time;
        float opacity;
    } frames[] = {{5000, 0.25f}, {5500, 0.75f}, {5740, 0.99f}, {905000, 1.0f}};
    for (const auto& f : frames) {
        RenderFollowingFrame(nullptr, f.time);
        EXPECT_NEAR(w.slab2->factor, f.opacity, 1e-4f) << f.time;
        EXPECT_EQ(FadedObjects.size(), 1u) << f.time;
    }
    RenderFollowingFrame(nullptr, 905040);
    EXPECT_TRUE(FadedObjects.empty());
    EXPECT_EQ(PixelAt(CVector(-1.0f, 1.7f, -1.0f)), 0x0000FFu) << "the upper slab drawn opaque";
}

// The upper floor, cut away while the hero stood below it, comes back from nothing; the lower
// floor that stayed in view is not touched.
TEST_F(HouseFromAbove, AFloorTheCutAwayGivesBackFadesIn)
{
    HouseWorld w;
    RenderFollowingFrame(nullptr, 1000);
    EXPECT_TRUE(FadedObjects.empty());
    CurrentFloor = 1;
    FloorMask = 1u << 0;
    RenderFollowingFrame(nullptr, 1040);
    EXPECT_FALSE(IsListed(w.slab2));
    CurrentFloor = 2;
    FloorMask = 1u << 1;
    RenderFollowingFrame(nullptr, 1080);
    ASSERT_EQ(FadedObjects.size(), 1u);
    EXPECT_EQ(FadedObjects[0], w.slab2);
    EXPECT_EQ(w.slab2->factor, 0.0f);
    EXPECT_EQ(w.slab1->factor, 1.0f);
    RenderFollowingFrame(nullptr, 1580);
    EXPECT_NEAR(w.slab2->factor, 0.5f, 1e-4f);
}

TEST_F(HouseFromAbove, CharactersLeaveWithTheRoomTheyStandIn)
{
    HouseWorld w;
    static CWorldObject* room = nullptr;
    room = w.slab1;
    // A character is an object with the logic of kinds 4 to 6.
    CObjectLogic logic;
    logic.ownKindData = CKindData::Create(KIND_CHARACTER_A);
    CWorldObject* person = AddModel(w.inside1, "person", w.stairs->ModelEntry(), CVector(-1, 0.6f, -1));
    person->objectLogic = &logic;
    CharacterLocation = [](CWorldObject*) { return room; };
    CurrentFloor = 1;
    FloorMask = 1;
    RenderFollowingFrame(nullptr, 1000);
    EXPECT_TRUE(IsListed(person));
    // The room faded out: the character goes with it; the hero never does.
    w.slab1->factor = 0.5f;
    RenderFollowingFrame(nullptr, 1040);
    EXPECT_FALSE(IsListed(person));
    EXPECT_EQ(GetVisibility(person), VIS_HIDDEN);
    RenderFollowingFrame(person, 1080);
    EXPECT_TRUE(IsListed(person));
    CharacterLocation = nullptr;
    person->objectLogic = nullptr;
}

TEST_F(HouseFromAbove, CharactersFarFromEveryLightGetThreeZeroLights)
{
    HouseWorld w;
    CObjectLogic logic;
    logic.ownKindData = CKindData::Create(KIND_CHARACTER_B);
    w.stairs->objectLogic = &logic;
    LightNodes.clear();
    for (float x : {40.0f, 42.0f}) {
        auto* l = new CWorldObject("lamp");
        l->MakeLight();
        l->position = CVector(x, 0, 0);
        w.outside1->AddChild(l);
        LightNodes.push_back(l);
    }
    DynamicLights.Init();
    CD3DLight* first = DynamicLights.deviceLights[0];
    ASSERT_NE(first, nullptr);
    first->light.dcvDiffuse = {0.7f, 0.7f, 0.7f, 0};

    // Off: characters get the device lights as they are. The frame takes the switch
    // from the settings, as the game's does.
    const uint32_t savedDynamicLights = Settings.dynamicLights;
    Settings.dynamicLights = 0;
    RenderFollowingFrame(nullptr, 1000);
    D3DLIGHT7 sent;
    DX.device->GetLight(uint32_t(first->slot), &sent);
    EXPECT_FLOAT_EQ(sent.dcvDiffuse.r, 0.7f);

    // On: the nearest lights are 40 units away, outside the searched cells.
    Settings.dynamicLights = 1;
    RenderFollowingFrame(nullptr, 1040);
    for (CD3DLight* d : DynamicLights.deviceLights) {
        DX.device->GetLight(uint32_t(d->slot), &sent);
        EXPECT_EQ(sent.dcvDiffuse.r, 0.0f);
        EXPECT_EQ(sent.dvAttenuation0, 0.0f);
    }
    Settings.dynamicLights = savedDynamicLights;
    w.stairs->objectLogic = nullptr;
    LightNodes.clear();
    DynamicLights.Clear();
}

TEST_F(HouseFromAbove, TheCursorPointsAtThePointableObjectUnderIt)
{
    HouseWorld w;
    auto* safe = new CObjectNode("Tresor");
    safe->AddState("OPEN")->modelEntry = w.stairs->ModelEntry();
    CObjectLogic logic;
    logic.ownKindData = CKindData::Create(KIND_FIXED);
    logic.ownKindData->clickable = 1;
    auto* object = new CWorldObject("tresor");
    object->objectKind = CWorldObject::KIND_OBJECT;
    object->reference = safe;
    object->objectLogic = &logic;
    object->position = CVector(0, 2.5f, 0);
    WorldRoot->AddChild(object);
    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(WorldRoot, min, max);

    RenderFollowingFrame(nullptr, 1000);
    UpdateCursorRay(160, 120); // the middle of the view
    ASSERT_TRUE(CursorRay.valid);
    EXPECT_NEAR(CursorRay.direction.y, ViewDirection.y, 1e-4f);
    PointedObject = nullptr;
    UpdateVisibleObjects(nullptr);
    EXPECT_EQ(PointedObject, object);

    // Dragging the view points at nothing; so does a cursor at the edge.
    ViewDragFlag = 1;
    PointedObject = nullptr;
    UpdateVisibleObjects(nullptr);
    EXPECT_EQ(PointedObject, nullptr);
    ViewDragFlag = 0;
    UpdateCursorRay(2, 2);
    UpdateVisibleObjects(nullptr);
    EXPECT_EQ(PointedObject, nullptr);
    object->objectLogic = nullptr;
}

// A scaled object (a generated one) is pointed at where it is drawn, at its scaled size: beside the
// cursor's ray at its own size, it reaches under the cursor three times as large.
TEST_F(HouseFromAbove, AScaledObjectIsPointedAtTheSizeItIsDrawn)
{
    HouseWorld w;
    auto* crate = new CObjectNode("Kiste");
    crate->AddState("OPEN")->modelEntry = w.stairs->ModelEntry();
    CObjectLogic logic;
    logic.ownKindData = CKindData::Create(KIND_FIXED);
    logic.ownKindData->clickable = 1;
    auto* object = new CWorldObject("kiste");
    object->objectKind = CWorldObject::KIND_OBJECT;
    object->reference = crate;
    object->objectLogic = &logic;
    object->position = CVector(1.2f, 2.5f, 0);
    WorldRoot->AddChild(object);
    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(WorldRoot, min, max);
    for (const float scale : {1.0f, 3.0f}) {
        object->scale = scale;
        RenderFollowingFrame(nullptr, 1000);
        UpdateCursorRay(160, 120);
        ASSERT_TRUE(CursorRay.valid);
        PointedObject = nullptr;
        UpdateVisibleObjects(nullptr);
        EXPECT_EQ(PointedObject, scale == 1.0f ? nullptr : object) << "scale " << scale;
    }
    object->objectLogic = nullptr;
}

// The contents of a locker lie under it in the world: closed, the pointer finds the locker; open,
// the thing inside it, though its centre lies behind the locker's, so that it can be taken out.
TEST_F(HouseFromAbove, AnOpenLockerOffersItsContentsToThePointer)
{
    HouseWorld w;
    auto* safe = new CObjectNode("Tresor");
    safe->AddState("OPEN")->modelEntry = w.stairs->ModelEntry();
    auto* casket = new CObjectNode("Schmuck");
    casket->AddState("STAND")->modelEntry = w.stairs->ModelEntry();
    CObjectLogic lockerLogic, lootLogic;
    lockerLogic.ownKindData = CKindData::Create(KIND_FIXED);
    lockerLogic.ownKindData->clickable = 1;
    lockerLogic.conditions = std::make_unique<CFixedState>();
    lootLogic.ownKindData = CKindData::Create(KIND_LOOT);
    lootLogic.ownKindData->clickable = 1;
    auto* locker = new CWorldObject("tresor");
    locker->objectKind = CWorldObject::KIND_OBJECT;
    locker->reference = safe;
    locker->objectLogic = &lockerLogic;
    locker->position = CVector(0, 2.5f, 0);
    WorldRoot->AddChild(locker);
    auto* loot = new CWorldObject("schmuck");
    loot->objectKind = CWorldObject::KIND_OBJECT;
    loot->reference = casket;
    loot->objectLogic = &lootLogic;
    loot->position = CVector(0, 2.45f, 0); // inside: its centre a little behind the locker's
    locker->AddChild(loot);
    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(WorldRoot, min, max);

    for (const bool open : {false, true}) {
        static_cast<CFixedState*>(lockerLogic.conditions.get())->open = open;
        RenderFollowingFrame(nullptr, 1000);
        UpdateCursorRay(160, 120);
        ASSERT_TRUE(CursorRay.valid);
        PointedObject = nullptr;
        UpdateVisibleObjects(nullptr);
        EXPECT_EQ(PointedObject, open ? loot : locker) << (open ? "open" : "closed");
    }
    locker->objectLogic = nullptr;
    loot->objectLogic = nullptr;
}

TEST(TrimPass, VariantsByGamePhaseAndRecordState)
{
    HouseWorld w;
    CObjectLogic logic;
    logic.ownKindData = CKindData::Create(KIND_FIXED);
    logic.ownKindData->clickable = 0;
    logic.ownKindData->processWhenVisible = 1;
    auto* object = new CWorldObject("alarm");
    object->objectKind = CWorldObject::KIND_OBJECT;
    object->objectLogic = &logic;
    WorldRoot->AddChild(object);
    ResetVisibleObjects();
    VisibleObjects.push_back({object, nullptr});
    static int walks = 0, activations = 0;
    ObjectPassHooks.stepWalk = [](CWorldObject*) { ++walks; };
    ObjectPassHooks.activate = [](CWorldObject*) { ++activations; };
    static bool runsOn = false;
    ObjectPassHooks.planRunsOn = [] { return runsOn; };
    const struct
    {
        int32_t phase, record, speed;
        uint8_t burglary;
        bool runsOn;
        int walks, activations;
    } cases[] = {
        {PHASE_PLANNING, RECORD_REPLAY, 100, 0, false, 1, 0}, // A, replaying: a walking step
        {PHASE_PLANNING, RECORD_REPLAY, 100, 0, true, 0, 1},  // B, the plan runs on as a recording
        {PHASE_PLANNING, RECORD_RECORD, 0, 0, false, 0, 0},   // A with the clock standing
        {PHASE_PLANNING, RECORD_RECORD, 100, 0, false, 0, 1}, // B
        {PHASE_BURGLARY, RECORD_NORMAL, 100, 0, false, 0, 0}, // A before the burglary began
        {PHASE_BURGLARY, RECORD_NORMAL, 100, 1, false, 0, 1}, // B
        {PHASE_REALTIME, RECORD_NORMAL, 100, 0, false, 0, 1}, // B
    };
    const int32_t phase = GamePhase, record = RecordState;
    for (const auto& c : cases) {
        walks = activations = 0;
        GamePhase = c.phase;
        RecordState = c.record;
        ObjectPassHooks.gameSpeed = c.speed;
        ObjectPassHooks.burglaryFlag = c.burglary;
        runsOn = c.runsOn;
        UpdateVisibleObjects(nullptr);
        EXPECT_EQ(walks, c.walks) << c.phase << " " << c.record << " " << c.speed;
        EXPECT_EQ(activations, c.activations) << c.phase << " " << c.record << " " << c.speed;
    }
    GamePhase = phase;
    RecordState = record;
    ObjectPassHooks = SObjectPassHooks();
    object->objectLogic = nullptr;
    ResetVisibleObjects();
}
