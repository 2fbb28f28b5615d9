// Stored texture pages with the MipMap setting: a mip-mapped page surface whose
// levels are scaled-down copies of the stored pixels, used when drawn small.
#include "tests/render/DeviceFixture.h"
#include "tests/render/TextureTestRig.h"

#include <functional>
#include <string>
#include <vector>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/world/ChunkFile.h"

namespace {

// These 5-5-5 values put red in bits 10-14, green in bits 5-9 and blue in bits 0-4. Bit 15 is left
// free; the alpha variant below sets it.
constexpr uint16_t kBlack = 0x0000, kWhite = 0x7FFF, kRed = 0x7C00, kGreen = 0x03E0, kBlue = 0x001F;

// A section with one stored page of 5-5-5 pixels given by a function of (x, y).
std::vector<uint8_t> StoredPage(int32_t w, int32_t h, bool alpha,
                                const std::function<uint16_t(int, int)>& pixel)
{
    // Writes a TEXP marker, then a version-2 PAGE chunk: width, height, kept word 0, entry count
    // 0, the TXPG id and the alpha flag. Then come w*h pixels row by row, and finally END.
    CChunkWriter wr;
    wr.WriteMarker(ChunkId("TEXP"));
    wr.BeginChunk(ChunkId("PAGE"), 2);
    wr.WriteI32(w);
    wr.WriteI32(h);
    wr.WriteI32(0);
    wr.WriteI32(0);
    wr.WriteId(ChunkId("TXPG"));
    wr.WriteBool(alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wr.WriteU16(pixel(x, y));
    wr.EndChunk();
    wr.WriteMarker(ChunkId("END "));
    return wr.Data();
}

bool LoadSection(const std::vector<uint8_t>& bytes)
{
    // The first chunk read is the TEXP marker. LoadPages then reads the PAGE chunks that follow
    // it, and nullptr asks for no error text.
    CChunkReader data(bytes.data(), bytes.size());
    SChunkHeader header;
    CChunkReader tag;
    EXPECT_EQ(data.NextChunk(header, tag), CHUNK_OK);
    return CTexturePage::LoadPages(data, nullptr);
}

// Quadrants: a one-pixel black and white checker top left, red top right,
// green bottom left, blue bottom right.
uint16_t Quadrants(int x, int y, int size)
{
    // With size 256: (200, 10) is right but not bottom, so red; (10, 200) is green; (1, 0) lies in
    // the checker and is white because 1 + 0 is odd.
    const bool right = x >= size / 2, bottom = y >= size / 2;
    if (!right && !bottom)
        return (x + y) % 2 ? kWhite : kBlack;
    return right ? (bottom ? kBlue : kRed) : kGreen;
}

// Follows the mip chain down from top, up to 16 surfaces. GetAttachedSurface adds a reference to
// each surface it returns, and ReleaseLevels drops those; the top surface gets no extra reference
// here.
std::vector<IDirectDrawSurface7*> Levels(IDirectDrawSurface7* top)
{
    std::vector<IDirectDrawSurface7*> out{top};
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface7* next = nullptr;
    while (out.size() < 16 && out.back()->GetAttachedSurface(&caps, &next) == DD_OK)
        out.push_back(next);
    return out;
}

void ReleaseLevels(const std::vector<IDirectDrawSurface7*>& levels)
{
    // Index 0 is the page's own surface, which the page still holds, so it is not released.
    for (size_t i = 1; i < levels.size(); ++i)
        levels[i]->Release();
}

// ReadPixel gives 0xRRGGBB in the low 24 bits. Each channel is checked within tolerance, to allow
// for 5-bit rounding and averaging.
void ExpectColour(IDirectDrawSurface7* s, int x, int y, int r, int g, int b, int tolerance)
{
    uint32_t c = 0;
    ASSERT_TRUE(s->ReadPixel(x, y, &c)) << x << "," << y;
    EXPECT_NEAR(int((c >> 16) & 0xFF), r, tolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(int((c >> 8) & 0xFF), g, tolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(int(c & 0xFF), b, tolerance) << "blue at " << x << "," << y;
}

// The settings and the game-mode flag the page reader looks at, restored after each test.
class SettingsGuard
{
public:
    // Member initialisers run before this body, so the original settings and GameModeFlag are
    // saved before mipMap is set. highResTextures is forced to 1 so stored pages are not halved.
    // GameModeFlag is only saved and restored here.
    SettingsGuard(uint8_t mipMap)
    {
        Settings.mipMap = mipMap;
        Settings.highResTextures = 1;
    }
    ~SettingsGuard()
    {
        Settings.mipMap = savedMip;
        Settings.highResTextures = savedHighRes;
        GameModeFlag = savedGameMode;
    }

private:
    uint8_t savedMip = Settings.mipMap, savedHighRes = Settings.highResTextures, savedGameMode = GameModeFlag;
};

TEST(StoredPageMipMaps, A256PageGetsNineLevelsOfTheScaledDownPicture)
{
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "page with alpha" : "page without alpha");
        SettingsGuard settings(1);
        TextureDeviceRig rig;
        // In the alpha variant, bit 15 is set on every pixel.
        ASSERT_TRUE(LoadSection(StoredPage(256, 256, alpha, [alpha](int x, int y) {
            return uint16_t(Quadrants(x, y, 256) | (alpha ? 0x8000 : 0));
        })));
        CTexturePage* page = CTexturePage::First();
        ASSERT_NE(page->surface, nullptr);
        EXPECT_EQ(page->format->hasAlpha, alpha ? 1 : 0);
        EXPECT_EQ(page->bitDepth, 16);
        std::vector<IDirectDrawSurface7*> levels = Levels(page->surface);
        // 256, 128, 64, 32, 16, 8, 4, 2, 1: nine sizes, each half the one before.
        ASSERT_EQ(levels.size(), 9u);
        for (size_t i = 0; i < levels.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(i));
            DDSURFACEDESC2 d;
            ASSERT_EQ(levels[i]->GetSurfaceDesc(&d), DD_OK);
            const int size = 256 >> i;
            EXPECT_EQ(d.dwWidth, uint32_t(size));
            EXPECT_EQ(d.dwHeight, uint32_t(size));
            EXPECT_TRUE(d.ddpfPixelFormat == page->format->format);
            // At 1x1 the four quadrants are averaged. For red: (127.5 for the checker + 255 + 0 +
            // 0) / 4 ≈ 96, and green and blue come out the same.
            if (size == 1) {
                // A quarter each of grey, red, green and blue.
                ExpectColour(levels[i], 0, 0, 96, 96, 96, 10);
                continue;
            }
            // Three quarters of the side lands inside the right and bottom quadrants; for size 8,
            // q = 6.
            const int q = size * 3 / 4;
            // Level 0 still holds the single-pixel checker. From level 1 on, each 2x2 block (two
            // white, two black) has been averaged to mid grey.
            if (i == 0) {
                ExpectColour(levels[i], 0, 0, 0, 0, 0, 4);
                ExpectColour(levels[i], 1, 0, 255, 255, 255, 4);
            } else {
                ExpectColour(levels[i], 0, 0, 128, 128, 128, 10);
            }
            ExpectColour(levels[i], q, 0, 255, 0, 0, 4);
            ExpectColour(levels[i], 0, q, 0, 255, 0, 4);
            ExpectColour(levels[i], q, q, 0, 0, 255, 4);
        }
        ReleaseLevels(levels);
        // The chosen texture format is logged once per load, not once per level.
        EXPECT_EQ(rig.logCount("Using texture-format"), 1);
    }
}

TEST(StoredPageMipMaps, TheLevelCountFollowsTheSmallerSideAndTheHalvedSize)
{
    struct Case
    {
        int32_t w, h;
        uint8_t highRes;
        size_t levels;
    };
    const Case cases[] = {
        {64, 16, 1, 5}, // 16 has four trailing zero bits
        {48, 32, 1, 5}, // 48 = 3 x 16
        {12, 64, 1, 3},
        {256, 256, 0, 8}, // low resolution halves the surface to 128 x 128
    };
    // Each page is solid red, so the smallest level must still read red. The expected counts fit 1
    // + the fewer trailing zero bits of the two sides: 48x32 gives min(4, 5) + 1 = 5, and 12x64
    // gives min(2, 6) + 1 = 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SettingsGuard settings(1);
        // This overrides the guard's forced 1 after the guard has saved the original value.
        Settings.highResTextures = c.highRes;
        TextureDeviceRig rig;
        ASSERT_TRUE(LoadSection(StoredPage(c.w, c.h, false, [](int, int) { return kRed; })));
        ASSERT_NE(CTexturePage::First()->surface, nullptr);
        std::vector<IDirectDrawSurface7*> levels = Levels(CTexturePage::First()->surface);
        EXPECT_EQ(levels.size(), c.levels);
        ExpectColour(levels.back(), 0, 0, 255, 0, 0, 4);
        ReleaseLevels(levels);
    }
}

TEST(StoredPageMipMaps, WithoutTheSettingThePageIsOneSurfaceOfTheStoredPixels)
{
    SettingsGuard settings(0);
    TextureDeviceRig rig;
    ASSERT_TRUE(LoadSection(StoredPage(256, 256, false, [](int x, int y) { return Quadrants(x, y, 256); })));
    CTexturePage* page = CTexturePage::First();
    ASSERT_NE(page->surface, nullptr);
    EXPECT_EQ(Levels(page->surface).size(), 1u);
    DDSURFACEDESC2 d;
    ASSERT_EQ(page->surface->GetSurfaceDesc(&d), DD_OK);
    // Neither the MIPMAP nor the COMPLEX cap is set, so the page is a single plain surface.
    EXPECT_EQ(d.ddsCaps.dwCaps & (DDSCAPS_MIPMAP | DDSCAPS_COMPLEX), 0u);
    EXPECT_EQ(d.dwWidth, 256u);
    // (1, 0) is a white checker pixel and (200, 200) lies in the blue quadrant, both copied
    // unscaled.
    ExpectColour(page->surface, 1, 0, 255, 255, 255, 4);
    ExpectColour(page->surface, 200, 200, 0, 0, 255, 4);
    EXPECT_EQ(rig.logCount("Using texture-format '16 bit 0565 RGB' for a texture-page"), 1);
}

// Drawn on the game's device, the page's smaller levels are what a small quad shows.
class StoredPageMipMapDraw : public DeviceFixture
{
protected:
    // Draws the texture on a pre-transformed 8x8 quad from (8, 8) to (16, 16), so a 256 page is
    // shrunk 32 times per side, and reads back the middle pixel (12, 12) as RGB. Lighting, depth,
    // culling, fog and blending are off. Stage 0 passes the texel through unchanged and stage 1 is
    // disabled. With point min and mag filters, only mipFilter decides which level is sampled.
    uint32_t DrawSmall(IDirectDrawSurface7* texture, uint32_t mipFilter)
    {
        IDirect3DDevice7* d = DX.device;
        d->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
        d->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
        d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        d->SetTexture(0, texture);
        d->SetTexture(1, nullptr);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
        d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        d->SetTextureStageState(0, D3DTSS_MIPFILTER, mipFilter);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        // The target is cleared to opaque black, so a quad that didn't draw reads as black.
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        d->BeginScene();
        const float l = 8, t = 8, r = 16, b = 16, z = 0.5f;
        D3DTLVertex v[4] = {{l, t, z, 1, 0xFFFFFFFFu, 0, 0, 0},
                            {r, t, z, 1, 0xFFFFFFFFu, 0, 1, 0},
                            {r, b, z, 1, 0xFFFFFFFFu, 0, 1, 1},
                            {l, b, z, 1, 0xFFFFFFFFu, 0, 0, 1}};
        EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLEFAN, FVF_TLVERTEX, v, 4, 0), D3D_OK);
        d->EndScene();
        // Unbinding drops the device's hold on the texture, so the page can be deleted afterwards.
        d->SetTexture(0, nullptr);
        uint32_t c = 0;
        EXPECT_TRUE(DX.backSurface->ReadPixel(12, 12, &c));
        return c & 0xFFFFFF;
    }
    // A shift of 16 gives red, 8 green and 0 blue.
    static int Channel(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }
};

TEST_F(StoredPageMipMapDraw, ACheckerPageDrawnSmallReadsAsItsAverage)
{
    const auto checker = [](int x, int y) { return (x + y) % 2 ? kWhite : kBlack; };
    {
        SettingsGuard settings(1);
        ASSERT_TRUE(LoadSection(StoredPage(256, 256, false, checker)));
        CTexturePage* page = CTexturePage::First();
        ASSERT_NE(page->surface, nullptr);
        // With point or linear mip filtering, a small level is sampled; its texels are averages,
        // so each channel sits near 128.
        for (uint32_t filter : {uint32_t(D3DTFP_POINT), uint32_t(D3DTFP_LINEAR)}) {
            const uint32_t c = DrawSmall(page->surface, filter);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(Channel(c, shift), 128, 12) << std::hex << c << " filter " << filter;
        }
        // Without the mip filter the top level is read: single texels, black or white.
        const uint32_t top = DrawSmall(page->surface, D3DTFP_NONE);
        EXPECT_TRUE(Channel(top, 16) < 16 || Channel(top, 16) > 240) << std::hex << top;
        // The page came from LoadSection on the heap. It is deleted inside the block so the next
        // block's page is again First().
        delete page;
    }
    {
        SettingsGuard settings(0);
        ASSERT_TRUE(LoadSection(StoredPage(256, 256, false, checker)));
        CTexturePage* page = CTexturePage::First();
        ASSERT_NE(page->surface, nullptr);
        // With mipMap 0 there is only the top level, so even with the mip filter on the read is a
        // single black or white texel.
        const uint32_t c = DrawSmall(page->surface, D3DTFP_POINT);
        EXPECT_TRUE(Channel(c, 16) < 16 || Channel(c, 16) > 240)
            << "no levels without the setting: " << std::hex << c;
        delete page;
    }
}

} // namespace
