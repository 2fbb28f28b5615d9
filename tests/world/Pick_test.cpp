// The editor's pick test: what the renderer drew inside a screen rectangle.
#include "tests/support/SelectedTree.h"
#include "tests/world/ServicesFixture.h"

#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/MeshShape.h"
#include "tests/support/TestDevice.h"

namespace {

// A square at depth z covering the part of the screen between x0 and x1 in
// normalised device coordinates (identity view and projection).
CRootNode* Square(float x0, float x1, float z)
{
    auto* root = new CRootNode();
    auto* mesh = new CMeshNode("square");
    MeshVertex v[4] = {};
    // Corners run top-left, top-right, bottom-right, bottom-left over the full height from y=1 to
    // y=-1. Indices 0,1,2 and 0,2,3 therefore make two triangles that fill the strip between x0
    // and x1.
    const float xy[4][2] = {{x0, 1}, {x1, 1}, {x1, -1}, {x0, -1}};
    for (int i = 0; i < 4; ++i) {
        v[i].x = xy[i][0];
        v[i].y = xy[i][1];
        v[i].z = z;
        v[i].nz = -1;
    }
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(v, 4);
    mesh->SetIndices(idx, 6);
    mesh->SetMaterialCount(1);
    // The one material spans all four vertices and all six indices, so it covers the whole square.
    mesh->materials[0].vertexCount = 4;
    mesh->materials[0].indexCount = 6;
    root->AddChild(mesh);
    return root;
}

class PickTest : public WorldServicesTest
{
protected:
    void SetUp() override
    {
        WorldServicesTest::SetUp();
        // On the 64-pixel-wide target, x=-1 maps to column 0 and x=0 to column 32, which the
        // column cases below rely on.
        ASSERT_NO_FATAL_FAILURE(device.Open(64, 64));
        D3DMATRIX identity;
        std::memcpy(&identity, CMatrix::Identity.m, sizeof identity);
        // With identity view and projection, vertex coordinates act directly as device
        // coordinates, as Square assumes.
        DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
        DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
        DX.device->BeginScene();
        // The target is cleared to opaque black and the depth to 1.0, so both the 0.2 and 0.6
        // squares lie nearer than the cleared depth.
        DX.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    }
    void TearDown() override
    {
        // Ends the scene begun in SetUp, before the world roots are destroyed and the device is
        // closed.
        DX.device->EndScene();
        WorldServicesTest::TearDown();
        device.Close();
    }
    CWorldObject* PlaceVisible(const char* name, CRootNode* model)
    {
        // The model is posed at identity at the rest time and marked VIS_CLIPPED, so the pick walk
        // treats the object as drawn.
        CWorldObject* node = Place(WorldRoot, name, CWorldObject::KIND_MODEL, AddEntry(name, model));
        model->UpdateWorldMatrix(CMatrix::Identity, kRestTime);
        SetVisibility(node, VIS_CLIPPED);
        return node;
    }

    TestDevice device;
};

} // namespace

TEST_F(PickTest, RectanglePickFindsAnObjectHiddenBehindAnother)
{
    CWorldObject* front = PlaceVisible("front", Square(-1, 1, 0.2f));
    CWorldObject* back = PlaceVisible("back", Square(-1, 1, 0.6f));
    const bool zOn = RenderCache.zEnabled;
    // The z test must start on; otherwise the later check could not tell a restored state from one
    // that was never enabled.
    ASSERT_TRUE(zOn && DX.zBuffer) << "the device has a z-buffer";
    // Columns and rows 10 to 20 lie inside both full-screen squares. With no hit pointer, the
    // result shows only in the selected flags.
    PickInRect(WorldRoot, nullptr, SPickRect{10, 10, 20, 20});
    EXPECT_EQ(front->selected, 1);
    EXPECT_EQ(back->selected, 1) << "the z test is off during a rectangle pick";
    EXPECT_EQ(RenderCache.zEnabled, zOn) << "and back on afterwards";

    CWorldObject* hit = nullptr;
    // Equal corners make a point pick, which reports through hit. Both squares cover pixel 30,30.
    PickInRect(WorldRoot, &hit, SPickRect{30, 30, 30, 30});
    EXPECT_EQ(hit, front) << "a point pick keeps the z test: the hidden square is not hit";
}

TEST_F(PickTest, OnePixelWideRectangleHitsAndMissesByColumn)
{
    // The right half of the screen: columns 32 to 63.
    CWorldObject* half = PlaceVisible("half", Square(0, 1, 0.5f));
    // Square(0,1) covers columns 32 to 63. So a rectangle spanning columns 20 to 31 misses, while
    // one spanning 31 to 32 reaches column 32 and hits.
    struct Case
    {
        SPickRect rect;
        bool hit;
    } cases[] = {
        {{40, 5, 40, 50}, true},  // one column wide, inside
        {{10, 30, 40, 30}, true}, // one row high, reaching into the square
        {{20, 5, 31, 50}, false}, // ends just left of the square
        {{31, 5, 32, 50}, true},  // only its last column is covered
        {{5, 5, 5, 5}, false},    // a point outside
        {{50, 5, 50, 5}, true},   // a point inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.rect.x0 << "," << c.rect.y0 << "-" << c.rect.x1 << "," << c.rect.y1);
        half->selected = 0;
        // Only the depth is cleared, so each case starts without depth left from the previous
        // case.
        DX.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); // a new frame
        CWorldObject* hit = nullptr;
        PickInRect(WorldRoot, &hit, c.rect);
        // Point rectangles answer through hit; wider ones answer through the selected flag reset
        // above.
        const bool found = c.rect.IsPoint() ? hit == half : half->selected == 1;
        EXPECT_EQ(found, c.hit);
    }
}

TEST_F(PickTest, HiddenNodesAreSkippedButTheirChildrenAreWalked)
{
    // The group is never given a visibility, yet its child inside is still reached and selected.
    CWorldObject* group = Place(WorldRoot, "group", CWorldObject::KIND_GROUP, nullptr);
    CRootNode* model = Square(-1, 1, 0.5f);
    CWorldObject* inside = Place(group, "inside", CWorldObject::KIND_MODEL, AddEntry("m", model));
    model->UpdateWorldMatrix(CMatrix::Identity, kRestTime);
    SetVisibility(inside, VIS_INSIDE);
    // hidden uses the same model entry and covers the same pixels, but it has no visibility set,
    // so it stays unselected.
    CWorldObject* hidden = Place(WorldRoot, "hidden", CWorldObject::KIND_MODEL, inside->reference);
    PickInRect(WorldRoot, nullptr, SPickRect{1, 1, 3, 3});
    EXPECT_EQ(inside->selected, 1);
    EXPECT_EQ(hidden->selected, 0);
}

TEST_F(PickTest, LightsArePickedByTheirMarker)
{
    CWorldObject* node = Place(WorldRoot, "lamp", CWorldObject::KIND_LIGHT, nullptr);
    SWorldLight* light = node->MakeLight();
    // The marker copies the light and sits at depth 0.5 on the axis, which is pixel 32,32 under
    // identity transforms.
    CD3DLight marker("lamp");
    marker.light = light->light;
    marker.light.dvPosition = {0, 0, 0.5f}; // the middle of the screen
    // deviceLight points at a stack object, so it is reset to null at the end, before marker is
    // destroyed.
    light->deviceLight = &marker;
    SetVisibility(node, VIS_INSIDE);
    // Rows and columns 24 to 40 contain the centre pixel 32; the 0 to 8 rectangle below does not.
    PickInRect(WorldRoot, nullptr, SPickRect{24, 24, 40, 40});
    EXPECT_EQ(node->selected, 1);
    node->selected = 0;
    PickInRect(WorldRoot, nullptr, SPickRect{0, 0, 8, 8});
    EXPECT_EQ(node->selected, 0);
    light->deviceLight = nullptr;
}

TEST_F(PickTest, WithoutZBufferTheZTestStaysOff)
{
    IDirectDrawSurface7* zBuffer = DX.zBuffer;
    const bool hsr = DX.deviceInfo->zBufferlessHSR;
    DX.zBuffer = nullptr;
    // With no z-buffer and no hidden-surface removal in the device, the request to turn the z test
    // on is refused.
    DX.deviceInfo->zBufferlessHSR = false;
    // Switching off first puts the cached state at off before the on request is judged.
    SetZEnable(false);
    SetZEnable(true);
    EXPECT_FALSE(RenderCache.zEnabled);
    DX.deviceInfo->zBufferlessHSR = true;
    SetZEnable(true);
    EXPECT_TRUE(RenderCache.zEnabled) << "a device that removes hidden surfaces itself";
    // The device's z-buffer and its flag are put back for the tests that follow.
    DX.zBuffer = zBuffer;
    DX.deviceInfo->zBufferlessHSR = hsr;
}

namespace {

// These have static storage, so SelectedTree, through its pointer, and the captureless lambda
// below can read them.
uint32_t SelectedItem = 0;
bool CtrlDown = false;

} // namespace

TEST_F(PickTest, ShapePointsAreAddedRemovedAndJoinedAtTheCursor)
{
    // Point markers are tiny squares: a projection that magnifies them.
    CMatrix zoom = CMatrix::Identity;
    // Elements 0 and 5 scale x and y by 100, so a point marker covers several pixels.
    zoom[0] = zoom[5] = 100.0f;
    D3DMATRIX projection;
    std::memcpy(&projection, zoom.m, sizeof projection);
    DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    auto root = std::make_unique<CRootNode>();
    // Vertex 0 at (0,0,0.5) lands on pixel 32,32. The other two vertices, at 0.5 scaled to 50,
    // fall off screen.
    CMeshNode* mesh = TriangleMesh("floor", 0, 0, 0.5f, 0.5f); // corners at the centre, right and up
    root->AddChild(mesh);
    root->UpdateWorldMatrix(CMatrix::Identity, kRestTime);
    // SelectedItem must equal this id 9 for the mesh to be edited.
    mesh->id = 9;
    SelectedTree tree(&SelectedItem);
    ModelTreeView.control = &tree;
    ShapeEditCtrlDown = [] { return CtrlDown; };

    SelectedItem = 0;
    EXPECT_FALSE(PickShapePoint(root.get(), 32, 32)) << "only the selected mesh is edited";
    SelectedItem = 9;
    ASSERT_TRUE(PickShapePoint(root.get(), 32, 32));
    ASSERT_EQ(mesh->shapePointCount, 1);
    EXPECT_EQ(mesh->shapePoints[0], CVector(0, 0, 0.5f));
    CtrlDown = true;
    // A Ctrl click on the existing point appends its index 0 to the edge list instead of removing
    // the point.
    ASSERT_TRUE(PickShapePoint(root.get(), 32, 32));
    EXPECT_EQ(mesh->shapeEdgeCount, 1) << "with Ctrl the point joins the edge list";
    EXPECT_EQ(mesh->shapeEdges[0], 0);
    // Both draw passes run once with a point and an edge in place; only that they complete is
    // checked.
    DrawShapeMarkers(root.get());
    DrawShape(root.get());
    CtrlDown = false;
    ASSERT_TRUE(PickShapePoint(root.get(), 32, 32));
    EXPECT_EQ(mesh->shapePointCount, 0) << "without Ctrl a shape point is taken away";
    EXPECT_EQ(mesh->shapeEdgeCount, 0);
    // Pixel 2,60 is far from vertex 0, and the other two vertices are off screen.
    EXPECT_FALSE(PickShapePoint(root.get(), 2, 60)) << "no vertex under this pixel";
    // These globals point at the stack tree and at this test's lambda, so they are cleared before
    // the test ends.
    ModelTreeView.control = nullptr;
    ShapeEditCtrlDown = nullptr;
}

TEST(EditorGrid, GroundFrontAndSideGridsLieInTheirPlanes)
{
    // Ground grid: vertex 1 is the axis end. Vertices from 2 on lie in y=0, running from (-5, 0,
    // 5) to z=-5, grey 0x808080.
    BuildEditorGrids(GRID_GROUND, CVector(0, 0, 0));
    EXPECT_EQ(GridVertices[1].y, 1.0f) << "the axis line points up";
    for (int i = 2; i < kGridVertexCount; ++i)
        EXPECT_EQ(GridVertices[i].y, 0.0f);
    EXPECT_EQ(GridVertices[2].x, -5.0f);
    EXPECT_EQ(GridVertices[2].z, 5.0f);
    EXPECT_EQ(GridVertices[kGridVertexCount - 1].z, -5.0f);
    EXPECT_EQ(GridVertices[5].diffuse & 0xFFFFFF, 0x808080u);
    BuildEditorGrids(GRID_FRONT, CVector(0, 0, 2.5f));
    for (int i = 2; i < kGridVertexCount; ++i)
        EXPECT_EQ(GridVertices[i].z, 2.5f);
    // Front grid centred at z=2.5: the axis end sits one unit further along z, at 3.5.
    EXPECT_EQ(GridVertices[1].z, 3.5f);
    BuildEditorGrids(GRID_SIDE, CVector(-1, 0, 0));
    for (int i = 2; i < kGridVertexCount; ++i)
        EXPECT_EQ(GridVertices[i].x, -1.0f);
    // The side grid's x=-1 must survive, whatever centre is passed.
    BuildEditorGrids(GRID_UNCHANGED, CVector(7, 7, 7));
    EXPECT_EQ(GridVertices[2].x, -1.0f) << "the game view keeps the buffer";
}
