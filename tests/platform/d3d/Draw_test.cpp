// Drawing through the device reads back with Direct3D's results.
#include "tests/platform/d3d/D3DTestRig.h"

namespace {

// Google Test builds a fresh fixture for each test, and with it a fresh rig and device, once per
// back-buffer kind, so states one test sets never reach the next.
class DeviceDraw : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs if the rig fails to open.
        ASSERT_TRUE(rig.open(640, 480, true, GetParam())) << "no GL window (run under xvfb-run)";
        // Lighting off and no culling suit the screen-space quads; the lit and culling tests
        // switch these back on themselves.
        rig.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        rig.dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // The game's usual stage set-up: texture times diffuse; a stage without texture reads white.
        rig.dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        // Lets the vertex alpha reach the output, which the blending and alpha-test quads in
        // DepthTestAndBlendStates depend on.
        rig.dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        rig.dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    // Four screen-space vertices with rhw 1, drawn as a fan from top-left through top-right and
    // bottom-right to bottom-left; the last two fields of each are texture coordinates running
    // 0..1 across the quad.
    void quad(float l, float t, float r, float b, D3DCOLOR c, float z = 0.5f)
    {
        D3DTLVertex v[4] = {{l, t, z, 1, c, 0, 0, 0},
                            {r, t, z, 1, c, 0, 1, 0},
                            {r, b, z, 1, c, 0, 1, 1},
                            {l, b, z, 1, c, 0, 0, 1}};
        ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLEFAN, FVF_TLVERTEX, v, 4, 0), D3D_OK);
    }
    D3DTestRig rig;
};

INSTANTIATE_TEST_SUITE_P(BackBuffers, DeviceDraw, ::testing::Bool(), BackBufferName);

TEST_P(DeviceDraw, ScreenSpaceQuadCoversExactlyItsPixels)
{
    rig.clear(0xFF000000);
    // A quad from 0 to 320 by 0 to 240 must fill columns 0..319 and rows 0..239, leaving the right
    // and bottom edges themselves outside.
    quad(0, 0, 320, 240, 0xFFFF0000);
    // Inside, on the last covered row and column, and just past them.
    EXPECT_EQ(rig.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(rig.pixel(319, 239) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(rig.pixel(320, 100) & 0xFFFFFF, 0u);
    EXPECT_EQ(rig.pixel(100, 240) & 0xFFFFFF, 0u);
    EXPECT_EQ(rig.pixel(639, 479) & 0xFFFFFF, 0u);
}

TEST_P(DeviceDraw, TextureModulatedByDiffuseWithChosenCoordinateSet)
{
    // A 2x2 RGB565 texture with one texel per colour, written through Lock with lPitch for the
    // second row so that padding in the row width does not matter.
    IDirectDrawSurface7* tex =
        MakeSurface(rig.dd, 2, 2, DDSCAPS_TEXTURE, D3DMakeRGBFormat(16, 0xF800, 0x07E0, 0x1F, 0));
    DDSURFACEDESC2 d;
    ASSERT_EQ(tex->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    auto* row0 = static_cast<uint16_t*>(d.lpSurface);
    auto* row1 = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + d.lPitch);
    row0[0] = 0xF800; // red
    row0[1] = 0x07E0; // green
    row1[0] = 0x001F; // blue
    row1[1] = 0xFFFF; // white
    tex->Unlock(nullptr);
    rig.dev->SetTexture(0, tex);
    // Texture times diffuse: a 0x80 diffuse halves each full channel, so red 0xF800 (255) comes
    // out at about 128.
    rig.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    rig.dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    rig.dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    rig.dev->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    rig.clear(0xFF000000);
    // Coordinates 0..1 across 200 pixels give each texel a 100x100 quadrant; pixel 50 samples u ≈
    // 0.25, the centre of texel 0, so even a filtered read takes that texel alone.
    quad(0, 0, 200, 200, 0xFF808080);
    EXPECT_RGB_NEAR(rig.pixel(50, 50), 128, 0, 0, 3);
    EXPECT_RGB_NEAR(rig.pixel(150, 50), 0, 128, 0, 3);
    EXPECT_RGB_NEAR(rig.pixel(50, 150), 0, 0, 128, 3);
    EXPECT_RGB_NEAR(rig.pixel(150, 150), 128, 128, 128, 3);

    // Stage 0 reading coordinate set 1, which holds (1, 1) everywhere: all white texel.
    D3DMeshVertex v[3] = {{-1, -1, 0.5f, 0, 0, -1, 0, 0, 1, 1},
                          {-1, 3, 0.5f, 0, 0, -1, 0, 0, 1, 1},
                          {3, -1, 0.5f, 0, 0, -1, 0, 0, 1, 1}};
    // Coordinate set 1 at (1, 1), clamped, reads the bottom-right texel 0xFFFF, and SELECTARG1
    // drops the diffuse, so the result is full white rather than 128.
    rig.dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
    rig.dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    rig.clear(0xFF000000);
    // The triangle spans -1..3 on both axes, far enough to take in the whole -1..1 square around
    // the centre.
    ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, v, 3, 0), D3D_OK);
    EXPECT_RGB_NEAR(rig.pixel(320, 240), 255, 255, 255, 2);
    // The texture is unbound from stage 0 before this test's own reference to it is released.
    rig.dev->SetTexture(0, nullptr);
    tex->Release();
}

TEST_P(DeviceDraw, LitFoggedTriangleFollowsFixedFunctionFormulas)
{
    D3DTestRig& r = rig;
    D3DMATRIX proj = Perspective(1.5707963f, 640.0f / 480.0f, 0.5f, 10.0f);
    D3DMATRIX id = Identity();
    r.dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    r.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &id);
    r.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
    D3DLIGHT7 l;
    l.dltType = D3DLIGHT_DIRECTIONAL;
    l.dcvDiffuse = {1, 1, 1, 0};
    l.dvDirection = {0, 0, 1};
    // Light travelling along +z meets the normals (0, 0, -1) head on, so N.L = 1.
    r.dev->SetLight(0, &l);
    r.dev->LightEnable(0, true);
    D3DMATERIAL7 m;
    m.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    m.ambient = {0.2f, 0.2f, 0.2f, 1.0f};
    r.dev->SetMaterial(&m);
    r.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    // 0x404040 is 64/255 ≈ 0.251 per channel, the 0.251 that the ambient term uses.
    r.dev->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x404040);
    r.dev->SetTexture(0, nullptr);
    D3DMeshVertex v[3] = {
        {-4, -4, 2, 0, 0, -1, 0, 0, 0, 0}, {0, 4, 2, 0, 0, -1, 0, 0, 0, 0}, {4, -4, 2, 0, 0, -1, 0, 0, 0, 0}};
    r.clear(0xFF000000);
    // Red is 0.5 + 0.2 x 0.251 ≈ 0.55, or 141; green is 0.25 + 0.05 = 0.30, or 77; blue is 1.05,
    // clamped to 255.
    ASSERT_EQ(r.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, v, 3, 0), D3D_OK);
    // ambient 0.2 x 0.251 + diffuse x (N.L = 1)
    EXPECT_RGB_NEAR(r.pixel(320, 240), 141, 77, 255, 3);

    // Linear fog from 1 to 3 at eye depth 2 mixes half of the fog colour in.
    float start = 1, end = 3;
    uint32_t s, e;
    // Fog start and end are floats passed as render-state DWORDs, so their bit patterns are copied
    // in.
    std::memcpy(&s, &start, 4);
    std::memcpy(&e, &end, 4);
    r.dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1);
    r.dev->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0xFF0000);
    r.dev->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    r.dev->SetRenderState(D3DRENDERSTATE_FOGSTART, s);
    r.dev->SetRenderState(D3DRENDERSTATE_FOGEND, e);
    r.clear(0xFF000000);
    ASSERT_EQ(r.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, v, 3, 0), D3D_OK);
    // The fog factor (3 - 2)/(3 - 1) = 0.5 keeps half the lit colour: red 141/2 + 255/2 ≈ 198,
    // green 77/2 ≈ 38, blue 255/2 ≈ 128.
    EXPECT_RGB_NEAR(r.pixel(320, 240), 198, 38, 128, 4);
}

TEST_P(DeviceDraw, LightsStayInWorldSpaceUnderATurnedView)
{
    // The camera looks along +x; the triangle faces it from x = 2; the light travels along +x.
    D3DMATRIX proj = Perspective(1.5707963f, 640.0f / 480.0f, 0.5f, 10.0f), id = Identity(), view;
    // With row vectors this view gives view x = -world z, view y = world y and view z = world x,
    // so a point at world x = 2 sits at depth 2 straight ahead.
    view.m[0][2] = 1;
    view.m[1][1] = 1;
    view.m[2][0] = -1;
    view.m[3][3] = 1;
    rig.dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
    D3DLIGHT7 l;
    l.dltType = D3DLIGHT_DIRECTIONAL;
    l.dcvDiffuse = {1, 1, 1, 0};
    l.dvDirection = {1, 0, 0};
    rig.dev->SetLight(3, &l);
    rig.dev->LightEnable(3, true);
    D3DMATERIAL7 m;
    m.diffuse = {1, 1, 1, 1};
    rig.dev->SetMaterial(&m);
    rig.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    // Under this view the triangle's corners become (-4, -4), (0, 4), (4, -4) at depth 2, the
    // clockwise order that CounterClockwiseCullingKeepsClockwiseTriangles shows survives
    // D3DCULL_CCW.
    rig.dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    D3DMeshVertex v[3] = {
        {2, -4, 4, -1, 0, 0, 0, 0, 0, 0}, {2, 4, 0, -1, 0, 0, 0, 0, 0, 0}, {2, -4, -4, -1, 0, 0, 0, 0, 0, 0}};
    rig.clear(0xFF000000);
    ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, v, 3, 0), D3D_OK);
    // Full white needs the lighting done in world space, where normal (-1, 0, 0) against light
    // travelling along +x gives N.L = 1.
    EXPECT_RGB_NEAR(rig.pixel(320, 240), 255, 255, 255, 2);
}

// A clip plane is given in world space: under a view turned to look along +x, with the world
// moved after the plane was set, it keeps the side it names, and drawing is whole again once its
// bit is off. (A plane taken in the view's or the object's space cuts elsewhere or not at all.)
TEST_P(DeviceDraw, ClipPlanesCutInWorldSpace)
{
    D3DMATRIX proj = Perspective(1.5707963f, 640.0f / 480.0f, 0.5f, 10.0f), id = Identity(), view, moved = id;
    view.m[0][2] = 1;
    view.m[1][1] = 1;
    view.m[2][0] = -1;
    view.m[3][3] = 1;
    moved.m[3][0] = 0.5f; // farther along the view, still filling the picture
    rig.dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    // A wall facing the eye at x = 2: world y up the picture, world z to its left.
    D3DLVertex v[4] = {{2, -4, -4, 0xFF00FF00, 0, 0, 0},
                       {2, 4, -4, 0xFF00FF00, 0, 0, 0},
                       {2, 4, 4, 0xFF00FF00, 0, 0, 0},
                       {2, -4, 4, 0xFF00FF00, 0, 0, 0}};
    struct Case
    {
        const char* name;
        float planes[2][4];
        uint32_t enabled;
        bool up, down, left, right; // drawn up and down left of the middle, left and right low
    };
    // The cases show a point is kept where a*x + b*y + c*z + d >= 0: (0, -1, 0, 0) keeps y <= 0,
    // the lower half, and (0, 0, 1, 0) keeps z >= 0, which this view puts on the picture's left.
    // enabled is a bit mask with bit 0 for plane 0 and bit 1 for plane 1, so 3 is both and 2 is
    // the second alone.
    const Case cases[] = {
        {"below y 0", {{0, -1, 0, 0}, {}}, 1u, false, true, true, true},
        {"z 0 and more", {{0, 0, 1, 0}, {}}, 1u, true, true, true, false},
        {"both at once", {{0, -1, 0, 0}, {0, 0, 1, 0}}, 3u, false, true, true, false},
        {"the second alone", {{0, -1, 0, 0}, {0, 0, 1, 0}}, 2u, true, true, true, false},
        {"none enabled", {{0, -1, 0, 0}, {0, 0, 1, 0}}, 0u, true, true, true, true},
    };
    for (const Case& c : cases) {
        // The planes are set under the identity world and the draw uses the moved one; this order
        // is what separates world-space planes from object-space ones.
        rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
        ASSERT_EQ(rig.dev->SetClipPlane(0, c.planes[0]), D3D_OK);
        ASSERT_EQ(rig.dev->SetClipPlane(1, c.planes[1]), D3D_OK);
        rig.dev->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, c.enabled);
        rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &moved);
        rig.clear(0xFF000000);
        ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLEFAN, FVF_LVERTEX, v, 4, 0), D3D_OK);
        // Bits 8..15 are green: above 200 means the wall was drawn there, and the black clear
        // means it was cut away.
        EXPECT_EQ((rig.pixel(160, 60) >> 8 & 0xFF) > 200, c.up) << c.name;
        EXPECT_EQ((rig.pixel(160, 420) >> 8 & 0xFF) > 200, c.down) << c.name;
        EXPECT_EQ((rig.pixel(60, 400) >> 8 & 0xFF) > 200, c.left) << c.name;
        EXPECT_EQ((rig.pixel(580, 400) >> 8 & 0xFF) > 200, c.right) << c.name;
    }
    // Clipping is disabled before the argument checks, which pass an index one past the last plane
    // and a null plane.
    rig.dev->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0);
    const float plane[4] = {0, 1, 0, 0};
    EXPECT_EQ(rig.dev->SetClipPlane(D3D_MAX_CLIP_PLANES, plane), DDERR_INVALIDPARAMS);
    EXPECT_EQ(rig.dev->SetClipPlane(0, nullptr), DDERR_INVALIDPARAMS);
}

TEST_P(DeviceDraw, PointLightDoesNotReachObjectsBeyondItsRange)
{
    D3DMATRIX proj = Perspective(1.5707963f, 640.0f / 480.0f, 0.5f, 10.0f), id = Identity();
    rig.dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &id);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
    D3DMATERIAL7 m;
    m.diffuse = {1, 1, 1, 1};
    rig.dev->SetMaterial(&m);
    rig.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    D3DMeshVertex v[3] = {
        {-1, -1, 2, 0, 0, -1, 0, 0, 0, 0}, {0, 1, 2, 0, 0, -1, 0, 0, 0, 0}, {1, -1, 2, 0, 0, -1, 0, 0, 0, 0}};
    // The light at z = -20 is 22 units from the triangle at z = 2, so range 10 leaves it black and
    // range 30 lights it, with attenuation0 = 1 giving full strength inside the range.
    for (float range : {10.0f, 30.0f}) {
        D3DLIGHT7 l;
        l.dltType = D3DLIGHT_POINT;
        l.dcvDiffuse = {1, 1, 1, 0};
        l.dvPosition = {0, 0, -20};
        l.dvRange = range;
        l.dvAttenuation0 = 1;
        rig.dev->SetLight(0, &l);
        rig.dev->LightEnable(0, true);
        rig.clear(0xFF000000);
        ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, v, 3, 0), D3D_OK);
        EXPECT_EQ((rig.pixel(320, 240) & 0xFF) > 200, range > 22) << range;
    }
}

TEST_P(DeviceDraw, CounterClockwiseCullingKeepsClockwiseTriangles)
{
    D3DMATRIX proj = Perspective(1.5707963f, 1.3333f, 0.5f, 10.0f), id = Identity();
    rig.dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &id);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
    rig.dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    D3DLVertex cw[3] = {
        {-4, -4, 2, 0xFF00FF00, 0, 0, 0}, {0, 4, 2, 0xFF00FF00, 0, 0, 0}, {4, -4, 2, 0xFF00FF00, 0, 0, 0}};
    // The same corners with the last two swapped, which reverses the winding.
    D3DLVertex ccw[3] = {cw[0], cw[2], cw[1]};
    struct Case
    {
        const char* name;
        const void* verts;
        uint32_t fvf;
        bool drawn;
    };
    // The same windings in screen space.
    D3DTLVertex tcw[3] = {{100, 300, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                          {320, 100, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
                          {540, 300, 0.5f, 1, 0xFF00FF00, 0, 0, 0}};
    D3DTLVertex tccw[3] = {tcw[0], tcw[2], tcw[1]};
    const Case cases[] = {{"world clockwise", cw, FVF_LVERTEX, true},
                          {"world counter-clockwise", ccw, FVF_LVERTEX, false},
                          {"screen clockwise", tcw, FVF_TLVERTEX, true},
                          {"screen counter-clockwise", tccw, FVF_TLVERTEX, false}};
    for (const Case& c : cases) {
        rig.clear(0xFF000000);
        ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, c.fvf, c.verts, 3, 0), D3D_OK);
        // Bits 8..15 are green; a non-zero value at the centre means the triangle survived
        // culling.
        EXPECT_EQ((rig.pixel(320, 240) & 0xFF00) != 0, c.drawn) << c.name;
    }
    // With culling off the counter-clockwise triangle is drawn too, which shows that its absence
    // before came from culling.
    rig.dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    rig.clear(0xFF000000);
    rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_LVERTEX, ccw, 3, 0);
    EXPECT_NE(rig.pixel(320, 240) & 0xFF00, 0u);
}

TEST_P(DeviceDraw, DepthTestAndBlendStates)
{
    rig.dev->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    rig.dev->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
    rig.dev->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    rig.clear(0xFF000000);
    // Cleared depth is 1.0; the blue quad at 0.3 passes LESS and writes 0.3, so the red one at 0.6
    // fails.
    quad(0, 0, 100, 100, 0xFF0000FF, 0.3f);
    quad(0, 0, 100, 100, 0xFFFF0000, 0.6f); // behind: hidden
    EXPECT_EQ(rig.pixel(50, 50) & 0xFFFFFF, 0x0000FFu);
    // Translucent white at half alpha over blue.
    rig.dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rig.dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    rig.dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // At z 0.1 it passes the depth test; alpha 0x80 ≈ 0.502 gives red and green 255 x 0.502 ≈ 128,
    // and blue 255 x 0.502 + 255 x 0.498 = 255.
    quad(0, 0, 100, 100, 0x80FFFFFF, 0.1f);
    EXPECT_RGB_NEAR(rig.pixel(50, 50), 128, 128, 255, 2);
    // Alpha test drops what is not greater than the reference.
    rig.dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    rig.dev->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    rig.dev->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80);
    rig.dev->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
    rig.clear(0xFF000000);
    // Alpha 0x80 equals the reference and so is not GREATER, and the quad is dropped; 0x81 passes.
    quad(0, 0, 100, 100, 0x80FF0000, 0.1f);
    quad(100, 0, 200, 100, 0x81FF0000, 0.1f);
    EXPECT_EQ(rig.pixel(50, 50) & 0xFFFFFF, 0u);
    EXPECT_EQ(rig.pixel(150, 50) & 0xFFFFFF, 0xFF0000u);
}

TEST_P(DeviceDraw, StateChangesBetweenDrawsReachTheNextDraw)
{
    D3DMATRIX proj = Perspective(1.5707963f, 640.0f / 480.0f, 0.5f, 10.0f), id = Identity();
    rig.dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &id);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
    D3DLIGHT7 l;
    l.dltType = D3DLIGHT_DIRECTIONAL;
    l.dcvDiffuse = {1, 1, 1, 0};
    l.dvDirection = {0, 0, 1};
    rig.dev->SetLight(0, &l);
    rig.dev->LightEnable(0, true);
    rig.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    D3DMeshVertex mesh[3] = {
        {-4, -4, 2, 0, 0, -1, 0, 0, 0, 0}, {0, 4, 2, 0, 0, -1, 0, 0, 0, 0}, {4, -4, 2, 0, 0, -1, 0, 0, 0, 0}};
    D3DLVertex coloured[3] = {
        {-4, -4, 2, 0xFF0000FF, 0, 0, 0}, {0, 4, 2, 0xFF0000FF, 0, 0, 0}, {4, -4, 2, 0xFF0000FF, 0, 0, 0}};
    D3DMATERIAL7 red, green;
    red.diffuse = {1, 0, 0, 1};
    green.diffuse = {0, 1, 0, 1};
    // Clears, draws the lit mesh and returns the centre pixel's RGB; the draw's own result is not
    // checked here.
    auto drawMesh = [&]() {
        rig.clear(0xFF000000);
        rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, mesh, 3, 0);
        return rig.pixel(320, 240) & 0xFFFFFF;
    };
    rig.dev->SetMaterial(&red);
    // With N.L = 1 the centre reads exactly the material's diffuse, so changing only the material
    // must change the next draw.
    EXPECT_EQ(drawMesh(), 0xFF0000u);
    rig.dev->SetMaterial(&green);
    EXPECT_EQ(drawMesh(), 0x00FF00u);
    // Vertex colours as the diffuse source, then the material again.
    rig.dev->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    rig.clear(0xFF000000);
    rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_LVERTEX, coloured, 3, 0);
    EXPECT_EQ(rig.pixel(320, 240) & 0xFFFFFF, 0u); // no normal: no diffuse light at all
    // The mesh has no vertex colour, so with the source still set to COLOR1 its diffuse comes from
    // the material, green.
    EXPECT_EQ(drawMesh(), 0x00FF00u);
    // A screen-space draw between two 3-D ones.
    quad(0, 0, 10, 10, 0xFFFFFFFF);
    EXPECT_EQ(drawMesh(), 0x00FF00u);
    rig.dev->LightEnable(0, false);
    // With the light off and lighting still on, the mesh is black.
    EXPECT_EQ(drawMesh(), 0u);
    rig.dev->LightEnable(0, true);
    l.dcvDiffuse = {0.5f, 0.5f, 0.5f, 0};
    rig.dev->SetLight(0, &l);
    // A half-strength light gives 0.5 x 255 ≈ 128 green.
    EXPECT_RGB_NEAR(drawMesh(), 0, 128, 0, 2);
}

// The device sends a transform, current colour or normal only when it differs
// from what GL holds: draws under one transform, a moved object, vertex colours
// between plain draws and a point light under a moved world must still come out
// as if everything were sent each time.
TEST_P(DeviceDraw, WhatADrawLeavesInGLDoesNotLeakIntoTheNext)
{
    D3DMATRIX proj = Perspective(1.5707963f, 640.0f / 480.0f, 0.5f, 10.0f), id = Identity(), moved = id;
    moved.m[3][0] = 1.5f; // to the right
    rig.dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &id);
    // A small triangle at depth 2 whose corners project to about x 260..380 and y 180..300, so
    // (320, 250) lies inside it; moved 1.5 to the right, it starts at x 440.
    D3DMeshVertex mesh[3] = {{-0.5f, -0.5f, 2, 0, 0, -1, 0, 0, 0, 0},
                             {0, 0.5f, 2, 0, 0, -1, 0, 0, 0, 0},
                             {0.5f, -0.5f, 2, 0, 0, -1, 0, 0, 0, 0}};
    D3DLVertex coloured[3] = {{-0.5f, -0.5f, 2, 0xFFFF0000, 0, 0, 0},
                              {0, 0.5f, 2, 0xFFFF0000, 0, 0, 0},
                              {0.5f, -0.5f, 2, 0xFFFF0000, 0, 0, 0}};
    const int centre = 320;
    // Sets the world and draws either the uncoloured mesh or its red-coloured copy, returning the
    // draw's result for the caller to assert.
    auto draw = [&](const D3DMATRIX& world, bool withColours) {
        rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        if (withColours)
            return rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_LVERTEX, coloured, 3, 0);
        return rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, mesh, 3, 0);
    };

    // Unlit: plain draws read white, vertex colours red, in any order and under
    // the same or a moved transform.
    rig.clear(0xFF000000);
    ASSERT_EQ(draw(id, false), D3D_OK);
    // Lighting is off from SetUp and the mesh has no colour, so it reads white.
    EXPECT_EQ(rig.pixel(centre, 250) & 0xFFFFFF, 0xFFFFFFu);
    ASSERT_EQ(draw(id, true), D3D_OK);
    EXPECT_EQ(rig.pixel(centre, 250) & 0xFFFFFF, 0xFF0000u);
    ASSERT_EQ(draw(id, false), D3D_OK);
    EXPECT_EQ(rig.pixel(centre, 250) & 0xFFFFFF, 0xFFFFFFu) << "the vertex colour stayed behind";
    rig.clear(0xFF000000);
    ASSERT_EQ(draw(moved, false), D3D_OK);
    EXPECT_EQ(rig.pixel(centre, 250) & 0xFFFFFF, 0u) << "the moved object is still drawn in the middle";
    ASSERT_EQ(draw(id, false), D3D_OK);
    EXPECT_EQ(rig.pixel(centre, 250) & 0xFFFFFF, 0xFFFFFFu) << "the object is not back in the middle";
    quad(0, 0, 10, 10, 0xFF0000FF); // a screen-space draw sets its own transforms
    rig.clear(0xFF000000);
    ASSERT_EQ(draw(id, false), D3D_OK);
    EXPECT_EQ(rig.pixel(centre, 250) & 0xFFFFFF, 0xFFFFFFu);

    // Lit by a point light in front of the origin: an object moved away from
    // it and the same object made at that place look the same, whether the
    // light was sent before or after the world moved.
    D3DLIGHT7 l;
    l.dltType = D3DLIGHT_POINT;
    l.dcvDiffuse = {1, 1, 1, 0};
    l.dvPosition = {0, 0, 1};
    l.dvRange = 100;
    l.dvAttenuation0 = 0.2f;
    l.dvAttenuation1 = 1;
    rig.dev->SetLight(0, &l);
    rig.dev->LightEnable(0, true);
    D3DMATERIAL7 m;
    m.diffuse = {1, 1, 1, 1};
    rig.dev->SetMaterial(&m);
    rig.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
    D3DMATRIX near = id;
    near.m[3][1] = 0.6f; // up, still on screen
    // The same triangle built 0.6 higher in its own vertices and drawn under the identity world
    // gives the reference brightness; it spans rows of about 108..228, so row 160 is inside it.
    D3DMeshVertex placed[3];
    for (int i = 0; i < 3; ++i) {
        placed[i] = mesh[i];
        placed[i].y += 0.6f;
    }
    rig.clear(0xFF000000);
    rig.dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
    ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, placed, 3, 0), D3D_OK);
    // The expected value is measured rather than computed, so the test checks only that both ways
    // of placing the object agree; ASSERT_GT keeps that from being black compared with black.
    const uint32_t expected = rig.pixel(centre, 160) & 0xFF;
    ASSERT_GT(expected, 20u);
    for (bool viewSetAgain : {false, true}) {
        if (viewSetAgain)
            rig.dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &id); // the lights go to GL again
        rig.clear(0xFF000000);
        // near moves the mesh up by the same 0.6 through the world transform, so it must be lit
        // like placed.
        ASSERT_EQ(draw(near, false), D3D_OK);
        EXPECT_NEAR(double(rig.pixel(centre, 160) & 0xFF), double(expected), 2) << viewSetAgain;
    }
}

TEST_P(DeviceDraw, DepthBiasPullsCoplanarGeometryForward)
{
    rig.dev->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    rig.dev->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    rig.clear(0xFF000000);
    quad(0, 0, 100, 100, 0xFF0000FF, 0.5f);
    quad(0, 0, 100, 100, 0xFFFF0000, 0.5f); // same depth: fails LESS
    EXPECT_EQ(rig.pixel(50, 50) & 0xFFFFFF, 0x0000FFu);
    // A non-zero bias lets the red quad at equal depth pass LESS against the 0.5 that the blue
    // quad stored.
    rig.dev->SetRenderState(D3DRENDERSTATE_ZBIAS, 2);
    quad(0, 0, 100, 100, 0xFFFF0000, 0.5f);
    EXPECT_EQ(rig.pixel(50, 50) & 0xFFFFFF, 0xFF0000u);
}

TEST_P(DeviceDraw, PresentingKeepsTheBackBuffer)
{
    rig.clear(0xFF123456);
    // Blitting to the window must leave the back buffer as it was, and the read that follows is
    // still from back.
    EXPECT_EQ(rig.primary->Blt(nullptr, rig.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(rig.pixel(10, 10) & 0xFFFFFF, 0x123456u);
    // A window-mode primary has no flipping chain.
    EXPECT_NE(rig.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
}

TEST_P(DeviceDraw, BadDrawsAreRefusedWithoutReadingOutside)
{
    D3DLVertex v[3] = {};
    uint16_t bad[3] = {0, 1, 7};
    // Index 7 is past the three vertices given, so the indexed draw must be refused.
    EXPECT_NE(rig.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, FVF_LVERTEX, v, 3, bad, 3, 0), D3D_OK);
    EXPECT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0x102, v, 3, 0), D3DERR_INVALIDVERTEXTYPE);
    // Primitive type 9 is refused as invalid, just as vertex type 0x102 is on the line above.
    EXPECT_EQ(rig.dev->DrawPrimitive(D3DPRIMITIVETYPE(9), FVF_LVERTEX, v, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
}

} // namespace
