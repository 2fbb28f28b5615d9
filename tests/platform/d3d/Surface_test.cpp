// Surfaces, blits, state blocks and the CPU-side device queries.
#include "tests/platform/d3d/D3DTestRig.h"

#include "platform/d3d/D3DOverlay.h"
#include "platform/d3d/GlApi.h"
#include "platform/win/SdlApi.h"

#include <cstring>
#include <thread>
#include <vector>

namespace {

// A 16-bit RGB format with 5 bits of red (0xF800), 6 of green (0x07E0) and 5 of blue (0x1F) and no
// alpha mask, so 0xF81F is full red plus full blue (magenta) and 0x07E0 is pure green.
const DDPIXELFORMAT k565 = D3DMakeRGBFormat(16, 0xF800, 0x07E0, 0x1F, 0);

// Colour-fills all of the surface, or only r, with a raw value in the surface's own pixel format:
// 0x001F is blue on a k565 surface, while 0xFF0000 is red on the 32-bit back buffer. A failing
// ASSERT_EQ here only returns from Fill; the calling test goes on.
void Fill(IDirectDrawSurface7* s, uint32_t raw, const RECT* r = nullptr)
{
    DDBLTFX fx;
    fx.dwFillColor = raw;
    ASSERT_EQ(s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
}

// Every TEST_P below runs twice, once with each kind of back buffer; the bool goes to rig.open as
// its fourth argument.
class Surfaces : public ::testing::TestWithParam<bool>
{
protected:
    // A 640 x 480 rig is opened for every test; if it fails, the fatal assertion stops the test
    // before its body runs.
    void SetUp() override { ASSERT_TRUE(rig.open(640, 480, true, GetParam())); }
    D3DTestRig rig;
};

INSTANTIATE_TEST_SUITE_P(BackBuffers, Surfaces, ::testing::Bool(), BackBufferName);

TEST_P(Surfaces, ColourKeyedBlitsSkipKeyPixelsOnCpuAndRenderTarget)
{
    // 4x1 source: magenta, red, magenta, green; key = magenta.
    IDirectDrawSurface7* src = MakeSurface(rig.dd, 4, 1, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, k565);
    DDSURFACEDESC2 d;
    // The source is a single row, so the four pixels can be copied in at the start of lpSurface
    // without using the pitch.
    ASSERT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    uint16_t px[4] = {0xF81F, 0xF800, 0xF81F, 0x07E0};
    std::memcpy(d.lpSurface, px, sizeof px);
    src->Unlock(nullptr);
    // The low and high ends of the key are both 0xF81F, so only exact magenta counts as
    // transparent.
    DDCOLORKEY key{0xF81F, 0xF81F};
    src->SetColorKey(DDCKEY_SRCBLT, &key);

    IDirectDrawSurface7* cpu = MakeSurface(rig.dd, 4, 1, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, k565);
    Fill(cpu, 0x001F); // blue
    // Key pixels leave the blue destination as it was. ReadPixel gives opaque ARGB, so 565 blue
    // 0x001F reads back as 0xFF0000FF and red 0xF800 as 0xFFFF0000.
    ASSERT_EQ(cpu->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    const uint32_t want[4] = {0xFF0000FF, 0xFFFF0000, 0xFF0000FF, 0xFF00FF00};
    for (int x = 0; x < 4; ++x) {
        uint32_t c;
        ASSERT_TRUE(cpu->ReadPixel(x, 0, &c));
        EXPECT_EQ(c, want[x]) << x;
    }

    // Onto the back buffer, scaled 10 times.
    rig.clear(0xFF0000FF);
    // 40 x 10 pixels from a 4 x 1 source: each source pixel becomes a 10 x 10 block, and x = 105 +
    // 10 * x falls in the middle of block x.
    RECT dst{100, 100, 140, 110};
    ASSERT_EQ(rig.back->Blt(&dst, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    // The alpha byte is forced on, so only the colour channels of the back buffer are compared.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(rig.pixel(105 + 10 * x, 105) | 0xFF000000u, want[x]) << x;
    cpu->Release();
    src->Release();
}

// A new surface is black, whether its memory is fresh from the system or given back by an
// earlier surface that was written and released; a blit of a surface onto itself still works.
TEST_P(Surfaces, NewSurfacesAreBlackEvenInReusedMemory)
{
    // In round 1 the new surface may get memory that round 0 wrote with 0xAB and then released.
    for (const int side : {8, 64, 600}) {
        SCOPED_TRACE(side);
        for (int round = 0; round < 2; ++round) {
            IDirectDrawSurface7* s =
                MakeSurface(rig.dd, side, side, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, k565);
            ASSERT_NE(s, nullptr);
            DDSURFACEDESC2 d;
            ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
            const auto* bytes = static_cast<const uint8_t*>(d.lpSurface);
            size_t nonZero = 0;
            // The scan runs over lPitch bytes per row, so any padding at the end of each row must
            // be zero as well.
            for (size_t i = 0; i < size_t(d.lPitch) * size_t(side); ++i)
                nonZero += bytes[i] != 0;
            EXPECT_EQ(nonZero, 0u) << "round " << round;
            // Every byte is dirtied, so a later surface handed this memory would show non-zero
            // bytes.
            std::memset(d.lpSurface, 0xAB, size_t(d.lPitch) * size_t(side));
            s->Unlock(nullptr);
            // Top-left quarter onto bottom-right quarter of the same surface. For side 8 that is
            // {0,0,4,4} onto {4,4,8,8}, and the two rectangles do not overlap.
            RECT from{0, 0, side / 2, side / 2}, to{side / 2, side / 2, side, side};
            ASSERT_EQ(s->Blt(&to, s, &from, DDBLT_WAIT, nullptr), DD_OK);
            uint32_t c = 0;
            // The bottom-right pixel lies in the copied quarter, so it holds a copy of a 0xABAB
            // pixel and cannot read as zero.
            ASSERT_TRUE(s->ReadPixel(side - 1, side - 1, &c));
            EXPECT_NE(c, 0u);
            s->Release();
        }
    }
}

TEST_P(Surfaces, BlitsClipAgainstTheDestination)
{
    IDirectDrawSurface7* src = MakeSurface(rig.dd, 4, 4, DDSCAPS_OFFSCREENPLAIN, k565);
    // The whole source is red; the next fill turns columns 2 and 3 green.
    Fill(src, 0xF800);
    RECT right{2, 0, 4, 4};
    Fill(src, 0x07E0, &right); // right half green
    IDirectDrawSurface7* dst = MakeSurface(rig.dd, 4, 4, DDSCAPS_OFFSCREENPLAIN, k565);
    Fill(dst, 0);
    // Two columns hang off the left edge: only the source's right half lands, at x 0..1.
    ASSERT_EQ(dst->BltFast(-2, 0, src, nullptr, 0), DD_OK);
    uint32_t c;
    dst->ReadPixel(0, 0, &c);
    EXPECT_EQ(c, 0xFF00FF00u);
    dst->ReadPixel(1, 3, &c);
    EXPECT_EQ(c, 0xFF00FF00u);
    // Column 2 was not reached by the blit, so it keeps the zero fill, which reads back as opaque
    // black.
    dst->ReadPixel(2, 0, &c);
    EXPECT_EQ(c, 0xFF000000u);
    dst->Release();
    src->Release();
}

TEST_P(Surfaces, LockedRenderTargetReadsAndWritesThePicture)
{
    rig.clear(0xFF102030);
    DDSURFACEDESC2 d;
    ASSERT_EQ(rig.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // The back buffer is read as 32-bit pixels; only the low 24 bits are compared because alpha is
    // not checked.
    auto* p = static_cast<uint32_t*>(d.lpSurface);
    EXPECT_EQ(p[0] & 0xFFFFFF, 0x102030u);
    // A second lock while the first is held is refused and does not change the held lock.
    EXPECT_EQ(rig.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    // Index 5 is x = 5 on row 0, so the pitch does not matter. The write must show in the picture
    // once the surface is unlocked.
    p[5] = 0xFFABCDEF;
    ASSERT_EQ(rig.back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(rig.pixel(5, 0) & 0xFFFFFF, 0xABCDEFu);
    // After the only lock has been released, another unlock fails.
    EXPECT_EQ(rig.back->Unlock(nullptr), DDERR_NOTLOCKED);
}

TEST_P(Surfaces, TexturesMadeOnAWorkerThreadDrawOnTheMainThread)
{
    // The editor's shadow maps are made in a worker: it touches CPU copies only.
    IDirectDrawSurface7* made = nullptr;
    std::vector<IDirectDrawSurface7*> dropped;
    // The worker makes 20 throw-away textures and one green one while the main thread keeps
    // clearing the render target.
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            dropped.push_back(MakeSurface(rig.dd, 8, 8, DDSCAPS_TEXTURE, k565));
        made = MakeSurface(rig.dd, 8, 8, DDSCAPS_TEXTURE, k565);
        Fill(made, 0x07E0);
    });
    for (int i = 0; i < 20; ++i)
        rig.clear(0xFF000000);
    worker.join();
    // The 20 throw-away textures are released on another thread while the main thread binds and
    // draws the green one.
    std::thread releaser([&] {
        for (IDirectDrawSurface7* s : dropped)
            s->Release();
    });
    rig.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    rig.dev->SetTexture(0, made);
    // Pre-transformed vertices for a 50 x 50 square at the top left, with texture corners 0..1;
    // with lighting off, its middle (25, 25) must show the texture's green.
    D3DTLVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                        {50, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                        {50, 50, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1},
                        {0, 50, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1}};
    rig.dev->DrawPrimitive(D3DPT_TRIANGLEFAN, FVF_TLVERTEX, v, 4, 0);
    // The releaser is joined before the pixel check, so all releases have finished by then.
    releaser.join();
    EXPECT_EQ(rig.pixel(25, 25) & 0xFFFFFF, 0x00FF00u);
    rig.dev->SetTexture(0, nullptr);
    made->Release();
}

TEST_P(Surfaces, BadSurfaceRequestsFail)
{
    IDirectDrawSurface7* s = nullptr;
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = 0;
    d.dwHeight = 4;
    // A surface of width 0 is refused, and the out pointer stays null.
    EXPECT_NE(rig.dd->CreateSurface(&d, &s, nullptr), DD_OK);
    EXPECT_EQ(s, nullptr);
    d.dwWidth = 4;
    d.dwFlags |= DDSD_PIXELFORMAT;
    // A FOURCC pixel format is also refused as a surface request.
    d.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
    EXPECT_NE(rig.dd->CreateSurface(&d, &s, nullptr), DD_OK);
    // The rectangle reaches far past the 640-pixel back buffer, so a lock on it fails with
    // DDERR_INVALIDRECT.
    RECT outside{0, 0, 9999, 1};
    DDSURFACEDESC2 l;
    EXPECT_EQ(rig.back->Lock(&outside, &l, 0, nullptr), DDERR_INVALIDRECT);
}

TEST_P(Surfaces, StateBlocksRecordWithoutApplyingAndApplyLater)
{
    IDirect3DDevice7* dev = rig.dev;
    // The value set before recording, used to show that recording itself changes nothing.
    dev->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    uint32_t block = 0;
    // Between Begin and EndStateBlock, the set calls are only stored in the block.
    ASSERT_EQ(dev->BeginStateBlock(), D3D_OK);
    dev->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    ASSERT_EQ(dev->EndStateBlock(&block), D3D_OK);
    EXPECT_NE(block, 0u);
    uint32_t v;
    dev->GetRenderState(D3DRENDERSTATE_ZFUNC, &v);
    EXPECT_EQ(v, uint32_t(D3DCMP_LESS));
    // From here on the device logs its calls; applying the block shows up as a single
    // ApplyStateBlock entry, not as one entry for each stored state.
    dev->recordCalls = true;
    ASSERT_EQ(dev->ApplyStateBlock(block), D3D_OK);
    ASSERT_EQ(dev->calls.size(), 1u);
    EXPECT_EQ(dev->calls[0].kind, D3DCallKind::ApplyStateBlock);
    dev->GetRenderState(D3DRENDERSTATE_ZFUNC, &v);
    EXPECT_EQ(v, uint32_t(D3DCMP_ALWAYS));
    dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, uint32_t(D3DTOP_MODULATE));
    uint32_t passes = 0;
    // With the applied states the device still validates, in one pass.
    EXPECT_EQ(dev->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(dev->DeleteStateBlock(block), D3D_OK);
    // Once deleted, the handle can no longer be applied.
    EXPECT_NE(dev->ApplyStateBlock(block), D3D_OK);
}

TEST_P(Surfaces, SphereVisibilityAndProcessVerticesUseTheTransforms)
{
    IDirect3DDevice7* dev = rig.dev;
    // A 90-degree vertical field of view (pi / 2), aspect 4:3, near plane 0.5 and far plane 10;
    // view and world are identity, so camera space is world space.
    D3DMATRIX proj = Perspective(1.5707963f, 640.0f / 480.0f, 0.5f, 10.0f), id = Identity();
    dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &id);
    dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &id);
    // In order: wholly inside at depth 5; centre on the near plane 0.5, so it crosses it; 100
    // units to the left; and at depth 50, past the far plane 10.
    D3DVECTOR c[4] = {{0, 0, 5}, {0, 0, 0.5f}, {-100, 0, 5}, {0, 0, 50}};
    float r[4] = {1, 0.2f, 1, 1};
    uint32_t res[4];
    ASSERT_EQ(dev->ComputeSphereVisibility(c, r, 4, 0, res), D3D_OK);
    EXPECT_EQ(res[0], 0u);            // inside
    EXPECT_EQ(res[1] & 0xFFF000, 0u); // crosses the near plane
    EXPECT_NE(res[1] & D3DCLIP_FRONT, 0u);
    EXPECT_NE(res[2] & D3DSTATUS_CLIPINTERSECTIONLEFT, 0u); // wholly left
    EXPECT_NE(res[3] & D3DSTATUS_CLIPINTERSECTIONBACK, 0u); // beyond the far plane

    D3DVERTEXBUFFERDESC sd;
    sd.dwFVF = D3DFVF_XYZ | D3DFVF_TEX1;
    sd.dwNumVertices = 1;
    IDirect3DVertexBuffer7 *in = nullptr, *out = nullptr;
    // A vertex format with one texture coordinate set is refused for the buffer.
    EXPECT_NE(rig.d3d->CreateVertexBuffer(&sd, &in, 0), D3D_OK); // a format the device does not draw
    sd.dwFVF = D3DFVF_XYZ;
    ASSERT_EQ(rig.d3d->CreateVertexBuffer(&sd, &in, 0), D3D_OK);
    sd.dwFVF = FVF_TLVERTEX;
    ASSERT_EQ(rig.d3d->CreateVertexBuffer(&sd, &out, 0), D3D_OK);
    void* p;
    in->Lock(DDLOCK_WAIT, &p, nullptr);
    float pt[3] = {1, 1, 2}; // 45 degrees up and right at depth 2 with fov 90: x = 320 + 240, y = 0
    std::memcpy(p, pt, sizeof pt);
    // Processing from a source that is still locked fails and writes nothing.
    EXPECT_NE(out->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, in, 0, dev, 0), D3D_OK); // source still locked
    in->Unlock();
    ASSERT_EQ(out->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, in, 0, dev, 0), D3D_OK);
    out->Lock(DDLOCK_WAIT, &p, nullptr);
    D3DTLVertex t;
    std::memcpy(&t, p, sizeof t);
    out->Unlock();
    // Traced: x / (z * aspect) = 1 / (2 * 4/3) = 0.375, so sx = 320 + 0.375 * 320 = 440. y / z =
    // 0.5, so sy = 240 - 0.5 * 240 = 120. w equals view-space z = 2, so rhw = 0.5.
    EXPECT_NEAR(t.sx, 320 + 240 / 2.0f * 1.0f, 0.01f);
    EXPECT_NEAR(t.sy, 240 - 240 / 2.0f, 0.01f);
    EXPECT_NEAR(t.rhw, 0.5f, 1e-5f);
    in->Release();
    out->Release();
}

TEST_P(Surfaces, FullScreenChainTakesTheModeSizeNotTheWindows)
{
    const std::vector<D3DDisplayMode> fake = {{800, 600, 16}};
    // Mode enumeration and mode setting now see only this 800 x 600 x 16 list.
    D3DSetFakeDisplayModes(&fake);
    ASSERT_EQ(rig.dd->SetCooperativeLevel(rig.window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(rig.dd->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 pd;
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
    pd.dwBackBufferCount = 1;
    IDirectDrawSurface7* front = nullptr;
    // A primary flip chain with one back buffer; its size comes from the display mode that has
    // just been set.
    ASSERT_EQ(rig.dd->CreateSurface(&pd, &front, nullptr), DD_OK);
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_BACKBUFFER;
    IDirectDrawSurface7* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    DDSURFACEDESC2 d;
    ASSERT_EQ(back->GetSurfaceDesc(&d), DD_OK);
    // 800 x 600, the mode's size, not the 640 x 480 window the rig opened.
    EXPECT_EQ(d.dwWidth, 800u);
    EXPECT_EQ(d.dwHeight, 600u);
    DDPIXELFORMAT zf;
    zf.dwFlags = DDPF_ZBUFFER;
    zf.dwRGBBitCount = 16;
    // A 16-bit depth surface of the same size, attached to the back buffer before drawing.
    IDirectDrawSurface7* z = MakeSurface(rig.dd, 800, 600, DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, zf);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(back->AddAttachedSurface(z), DD_OK);
    Fill(back, 0x001F);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK); // scaled to the window
    uint32_t c = 0;
    EXPECT_TRUE(back->ReadPixel(799, 599, &c));
    EXPECT_EQ(c & 0xFFFFFF, 0x0000FFu);
    back->DeleteAttachedSurface(0, z);
    z->Release();
    back->Release();
    front->Release();
    // Passing nullptr undoes the fake list set above, which lives on this test's stack.
    rig.dd->RestoreDisplayMode();
    D3DSetFakeDisplayModes(nullptr);
}

// A mode of no size (the X server reports one while another client changes the screen)
// is never offered nor taken: a full-screen chain of 0 x 0 has nothing to draw into.
TEST_P(Surfaces, DisplayModesOfNoSizeAreNeitherOfferedNorTaken)
{
    // A zero width or a zero height is refused with DDERR_INVALIDPARAMS, whatever the other sizes
    // are.
    EXPECT_EQ(rig.dd->SetDisplayMode(0, 480, 16, 0, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(rig.dd->SetDisplayMode(640, 0, 16, 0, 0), DDERR_INVALIDPARAMS);
    int offered = 0;
    // The callback counts the modes through ctx and checks that each one has a size.
    rig.dd->EnumDisplayModes(0, nullptr, &offered, [](DDSURFACEDESC2* d, void* ctx) -> HRESULT {
        EXPECT_GT(d->dwWidth, 0u);
        EXPECT_GT(d->dwHeight, 0u);
        ++*static_cast<int*>(ctx);
        return DDENUMRET_OK;
    });
    EXPECT_GT(offered, 0);
}

TEST_P(Surfaces, EnumerationOffersOneHardwareDriverAndTheDocumentedFormats)
{
    int drivers = 0;
    // The single driver reported has a null GUID, which in DirectDraw enumeration stands for the
    // primary display driver.
    DirectDrawEnumerateEx(
        [](GUID* g, const char*, const char*, void* ctx, void*) -> HRESULT {
            EXPECT_EQ(g, nullptr);
            ++*static_cast<int*>(ctx);
            return DDENUMRET_OK;
        },
        &drivers, 7);
    EXPECT_EQ(drivers, 1);
    std::vector<uint32_t> z;
    rig.d3d->EnumZBufferFormats(
        IID_IDirect3DHALDevice,
        [](DDPIXELFORMAT* pf, void* ctx) -> HRESULT {
            static_cast<std::vector<uint32_t>*>(ctx)->push_back(pf->dwRGBBitCount);
            return DDENUMRET_OK;
        },
        &z);
    // Depth formats are listed in this order: 16, 24, then 32 bits.
    EXPECT_EQ(z, (std::vector<uint32_t>{16, 24, 32}));
    std::vector<D3DDisplayMode> fake = {{800, 600, 32}, {640, 480, 16}};
    D3DSetFakeDisplayModes(&fake);
    std::vector<uint32_t> bpp;
    rig.dd->EnumDisplayModes(0, nullptr, &bpp, [](DDSURFACEDESC2* d, void* ctx) -> HRESULT {
        static_cast<std::vector<uint32_t>*>(ctx)->push_back(d->ddpfPixelFormat.dwRGBBitCount);
        return DDENUMRET_OK;
    });
    D3DSetFakeDisplayModes(nullptr);
    // Modes come out in the order of the fake list: 32 bits first, then 16.
    EXPECT_EQ(bpp, (std::vector<uint32_t>{32, 16}));
}

} // namespace

namespace {

// The window's back buffer as rows from the top, read after the last present.
std::vector<uint32_t> WindowRowsFromTheTop(int w, int h)
{
    std::vector<uint32_t> bottomUp(size_t(w) * h), rows(size_t(w) * h);
    // Framebuffer 0 is the window's own, so the read shows what was presented and not an offscreen
    // target.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, so row y starts at y * w in bottomUp.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // BGRA with 8_8_8_8_REV gives each uint32 as 0xAARRGGBB, the same layout that rig.pixel is
    // compared in.
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.data());
    for (int y = 0; y < h; ++y)
        std::memcpy(&rows[size_t(y) * w], &bottomUp[size_t(h - 1 - y) * w], size_t(w) * 4);
    return rows;
}

} // namespace

// Fills, a blit, a pixel written through a lock and a screen-space draw land where they
// were put, in the surface and in the window once presented, on either kind of back buffer.
TEST_P(Surfaces, ThePresentedPictureReachesTheWindowTheRightWayUp)
{
    rig.clear(0xFF000000);
    RECT topLeft{0, 0, 100, 50};
    // A raw fill on the 32-bit back buffer, so 0xFF0000 is red. The rectangle's right and bottom
    // edges are exclusive: the last red pixel is (99, 49).
    Fill(rig.back, 0xFF0000, &topLeft);
    IDirectDrawSurface7* blue = MakeSurface(rig.dd, 8, 8, DDSCAPS_TEXTURE, k565);
    Fill(blue, 0x001F);
    RECT bottomRight{600, 440, 640, 480};
    // The 8 x 8 blue texture is stretched to 40 x 40 in the bottom-right corner.
    ASSERT_EQ(rig.back->Blt(&bottomRight, blue, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    DDSURFACEDESC2 d;
    ASSERT_EQ(rig.back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // lPitch is in bytes, so dividing by 4 gives the row length in 32-bit pixels; this sets x 300
    // on row 1.
    static_cast<uint32_t*>(d.lpSurface)[size_t(1) * (d.lPitch / 4) + 300] = 0xFF00FF00; // x 300, row 1
    ASSERT_EQ(rig.back->Unlock(nullptr), DD_OK);
    rig.dev->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
    // With y pointing down, (0,400) to (40,400) to (0,480) runs clockwise, so counter-clockwise
    // culling keeps the triangle.
    rig.dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    rig.dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Clockwise on the screen: kept by counter-clockwise culling.
    D3DTLVertex v[3] = {{0, 400, 0.5f, 1, 0xFFFFFF00, 0, 0, 0},
                        {40, 400, 0.5f, 1, 0xFFFFFF00, 0, 0, 0},
                        {0, 480, 0.5f, 1, 0xFFFFFF00, 0, 0, 0}};
    ASSERT_EQ(rig.dev->DrawPrimitive(D3DPT_TRIANGLELIST, FVF_TLVERTEX, v, 3, 0), D3D_OK);

    struct Spot
    {
        int x, y;
        uint32_t rgb;
    };
    // Each lit spot has a dark neighbour just past its edge. (100, 10) is one past the red
    // rectangle and (300, 2) is the row under the locked pixel. At y = 470 the triangle's long
    // edge is at x = 40 - 70 / 2 = 5, so (35, 470) lies outside it.
    const Spot spots[] = {{10, 10, 0xFF0000}, {99, 49, 0xFF0000},   {100, 10, 0},  {300, 1, 0x00FF00},
                          {300, 2, 0},        {620, 460, 0x0000FF}, {620, 430, 0}, {5, 410, 0xFFFF00},
                          {35, 470, 0},       {5, 390, 0},          {320, 240, 0}};
    for (const Spot& s : spots)
        EXPECT_EQ(rig.pixel(s.x, s.y) & 0xFFFFFF, s.rgb) << "surface " << s.x << "," << s.y;
    // Presenting is a blit of the back buffer onto the primary. The surface must still read the
    // same afterwards, and the window must match it row for row, not upside down.
    ASSERT_EQ(rig.primary->Blt(nullptr, rig.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    for (const Spot& s : spots)
        EXPECT_EQ(rig.pixel(s.x, s.y) & 0xFFFFFF, s.rgb) << "after presenting " << s.x << "," << s.y;
    const std::vector<uint32_t> window = WindowRowsFromTheTop(640, 480);
    for (const Spot& s : spots)
        EXPECT_EQ(window[size_t(s.y) * 640 + s.x] & 0xFFFFFF, s.rgb) << "window " << s.x << "," << s.y;
    blue->Release();
}

TEST(StraightToWindow, OnlyASurfaceTheWindowCanHoldDrawsIntoIt)
{
    D3DTestRig rig;
    ASSERT_TRUE(rig.open(640, 480, true, true));
    // With true as the fourth argument, the rig's back buffer starts out drawing straight into the
    // window.
    EXPECT_TRUE(rig.back->drawsToWindow);
    // Another size, or no drawing surface at all: refused, nothing changes.
    IDirectDrawSurface7* small = MakeSurface(rig.dd, 320, 240, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE,
                                             D3DMakeRGBFormat(32, 0xFF0000, 0xFF00, 0xFF, 0));
    IDirectDrawSurface7* texture = MakeSurface(rig.dd, 640, 480, DDSCAPS_TEXTURE, k565);
    // A surface of another size, a texture, and no surface at all are each refused, and the back
    // buffer keeps drawing to the window.
    EXPECT_FALSE(D3DDrawStraightToWindow(small));
    EXPECT_FALSE(D3DDrawStraightToWindow(texture));
    EXPECT_FALSE(D3DDrawStraightToWindow(nullptr));
    EXPECT_TRUE(rig.back->drawsToWindow);
    small->Release();
    texture->Release();

    // Pictures drawn over by the tool windows keep their own buffer from then on.
    D3DSetPresentOverlay([](SDL_Window*) {});
    EXPECT_FALSE(rig.back->drawsToWindow);
    EXPECT_FALSE(D3DDrawStraightToWindow(rig.back));
    // Clearing still works in the buffer's own memory.
    rig.clear(0xFF405060);
    EXPECT_EQ(rig.pixel(3, 3) & 0xFFFFFF, 0x405060u);
    D3DSetPresentOverlay(nullptr);
    EXPECT_TRUE(D3DDrawStraightToWindow(rig.back));
    // Back on the window after the overlay is removed, the picture reads black, not the colour
    // cleared a moment before.
    EXPECT_EQ(rig.pixel(3, 3) & 0xFFFFFF, 0u); // it starts black, as a new buffer does
}

TEST(StraightToWindow, AResizedWindowGivesThePictureItsOwnBufferAgain)
{
    D3DTestRig rig;
    ASSERT_TRUE(rig.open(640, 480, true, true));
    rig.clear(0xFF112233);
    ASSERT_EQ(rig.primary->Blt(nullptr, rig.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Before the resize, a present leaves the back buffer drawing to the window.
    EXPECT_TRUE(rig.back->drawsToWindow);
    SDL_SetWindowSize(rig.window, 800, 600);
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(rig.window, &w, &h);
    // Some window systems do not honour the resize; the test has nothing to check then.
    if (w != 800 || h != 600)
        GTEST_SKIP() << "the window system kept the window's size";
    ASSERT_EQ(rig.primary->Blt(nullptr, rig.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The first present at the new window size gives the back buffer its own buffer again.
    EXPECT_FALSE(rig.back->drawsToWindow);
    // Drawing goes on in the surface's own buffer, the right way up.
    rig.clear(0xFF000000);
    RECT top{0, 0, 640, 10};
    Fill(rig.back, 0x00FF00, &top);
    // The green band covers rows 0..9, so y 5 is green and y 20 is black; a picture stored upside
    // down would fail here.
    EXPECT_EQ(rig.pixel(5, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(rig.pixel(5, 20) & 0xFFFFFF, 0u);
    ASSERT_EQ(rig.primary->Blt(nullptr, rig.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}
