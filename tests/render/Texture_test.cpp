// Textures: file search, format choice, size rules, colour key, read-back, restore.
#include "tests/render/TextureTestRig.h"

#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

#include <thread>

namespace {

// Colours are packed 0xAARRGGBB words, as the 32-bit test below shows: 0xFF102030 reads back as
// red 0x10 and blue 0x30. Opaque magenta is the colour a keyed load turns transparent.
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Builds a w by h row-major board that holds a where x+y is even and b where it is odd, so (0,0)
// is always a. A 4x2 board reads a b a b, then b a b a.
std::vector<uint32_t> Checker(int w, int h, uint32_t a, uint32_t b)
{
    std::vector<uint32_t> words;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            words.push_back(((x + y) & 1) ? b : a);
    return words;
}

TEST(CTexture, ColourKeyedBitmapMakesMagentaTransparentAndTheRestOpaque)
{
    TextureDeviceRig rig;
    const auto path = rig.folder / "keyed.bmp";
    // Magenta lies on the even squares and opaque white on the odd ones.
    ASSERT_TRUE(WritePicture(path, 8, 8, Checker(8, 8, kMagenta, kOpaqueWhite)));

    CTexture t("keyed");
    // The second argument asks for the colour key. Without it the magenta would load as an
    // ordinary colour.
    ASSERT_TRUE(t.Load(path.string().c_str(), true));
    ASSERT_NE(t.format, nullptr);
    EXPECT_TRUE(TextureFormatHasAlpha(t.format));
    // Of the alpha formats the one with the fewest alpha bits.
    EXPECT_EQ(t.format->format.dwRGBAlphaBitMask, 0x8000u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgba p = PixelOf(t, x, y);
            // Odd squares held white: a channel sum of 765 holds only when red, green and blue are
            // each 255.
            if ((x + y) & 1) {
                EXPECT_EQ(p.a, 255);
                EXPECT_EQ(p.r + p.g + p.b, 3 * 255);
            } else {
                // Even squares held magenta: a keyed texel loses both its alpha and its colour.
                EXPECT_EQ(p.a, 0) << x << "," << y;
                EXPECT_EQ(p.r + p.g + p.b, 0) << "magenta becomes transparent black";
            }
        }
    EXPECT_EQ(t.name, "keyed");
    EXPECT_EQ(t.sourcePath, path.string());
    EXPECT_TRUE(t.colourKeyed);
}

TEST(CTexture, ColourKeyWorksOnThirtyTwoBitAlphaFormats)
{
    TextureDeviceRig rig;
    // Only a 32-bit alpha format: the key must walk 4-byte pixels.
    TextureFormatInfo* only = rig.info.textureFormats[3];
    // The other three entries are freed and the list emptied, so the kept format is the only one
    // CreateFromImage can choose.
    for (int i = 0; i < 3; ++i)
        delete rig.info.textureFormats[i];
    rig.info.textureFormats.clear();
    rig.info.textureFormats.add(only);

    imgImage img;
    // Row 0 of the 4x2 board holds magenta at even x and 0xFF102030 at odd x. Texels with alpha
    // 255 must keep red 0x10 and blue 0x30.
    FillImage(img, 4, 2, Checker(4, 2, kMagenta, 0xFF102030u));
    CTexture t;
    ASSERT_TRUE(t.CreateFromImage(img, true));
    // A 32-bit depth proves the kept format was chosen, so the key had to step over 4-byte pixels.
    EXPECT_EQ(t.bitDepth, 32);
    for (int x = 0; x < 4; ++x) {
        const Rgba p = PixelOf(t, x, 0);
        if (x & 1) {
            EXPECT_EQ(p.a, 255);
            EXPECT_EQ(p.r, 0x10);
            EXPECT_EQ(p.b, 0x30);
        } else {
            EXPECT_EQ(p.a, 0);
            EXPECT_EQ(p.r, 0);
        }
    }
}

TEST(CTexture, FormatChoiceFollowsAlphaNeeds)
{
    TextureDeviceRig rig;
    // Alpha 0x80 makes every pixel half transparent, so the image needs an alpha format.
    std::vector<uint32_t> words(16 * 16, 0x80405060u);
    imgImage withAlpha;
    FillImage(withAlpha, 16, 16, words);
    ASSERT_TRUE(withAlpha.formatFits(CHANNEL_ALPHA));
    CTexture a;
    ASSERT_TRUE(a.CreateFromImage(withAlpha, false));
    ASSERT_NE(a.format, nullptr);
    EXPECT_TRUE(a.format->hasAlpha);
    // A single alpha bit at 0x8000 is the same alpha format the keyed bitmap got.
    EXPECT_EQ(a.format->format.dwRGBAlphaBitMask, 0x8000u);

    imgImage opaque;
    FillImage(opaque, 16, 16, words);
    // Converting to BGR 888 drops the alpha channel, so the same words now give an opaque image. A
    // result of 1 is success.
    ASSERT_EQ(opaque.convertTo(FMT_BGR_888, ORIGIN_TOP_LEFT), 1);
    CTexture b;
    ASSERT_TRUE(b.CreateFromImage(opaque, false));
    ASSERT_NE(b.format, nullptr);
    EXPECT_FALSE(b.format->hasAlpha);
    EXPECT_EQ(b.format->format.dwGBitMask, 0x07E0u) << "the format nearest to 16 bits without alpha";
    // The chosen format is logged by name exactly once.
    EXPECT_EQ(rig.logCount("Using texture-format '16 bit 0565 RGB' for a shadow-texture"), 1);
}

TEST(CTexture, OfTwoFormatsEquallyNearSixteenBitsTheEarlierWins)
{
    // Runs once with the 5-6-5 format first and once with the 5-5-5 format first.
    for (bool fiveFiveFiveFirst : {false, true}) {
        TextureDeviceRig rig(FormatSet::Only565);
        // Both formats are 16 bits with no alpha, so neither is nearer to 16 bits than the other.
        TextureFormatInfo* other = MakeTextureFormat("16 bit 0555 RGB", 16, 0x7C00, 0x03E0, 0x001F, 0);
        // Puts 5-5-5 at index 0 and moves the rig's 5-6-5 entry to the end.
        if (fiveFiveFiveFirst) {
            TextureFormatInfo* first = rig.info.textureFormats[0];
            rig.info.textureFormats[0] = other;
            rig.info.textureFormats.add(first);
        } else {
            rig.info.textureFormats.add(other);
        }
        imgImage img;
        FillImage(img, 4, 4, std::vector<uint32_t>(16, kOpaqueWhite));
        ASSERT_EQ(img.convertTo(FMT_BGR_888, ORIGIN_TOP_LEFT), 1);
        CTexture t("t");
        ASSERT_TRUE(t.CreateFromImage(img, false));
        // In both orders the texture must use whatever sits at index 0.
        EXPECT_EQ(t.format, rig.info.textureFormats[0]) << fiveFiveFiveFirst;
        // White reads back with full green whether green was stored in 5 or 6 bits.
        EXPECT_EQ(PixelOf(t, 0, 0).g, 255);
    }
}

TEST(CTexture, NoSuitableFormatClearsTheTexture)
{
    // This rig has only the 5-6-5 format, which has no alpha.
    TextureDeviceRig rig(FormatSet::Only565);
    imgImage img;
    // The image is never converted, so it keeps its alpha channel. Together with the colour key it
    // needs an alpha format the rig lacks.
    FillImage(img, 16, 16, std::vector<uint32_t>(256, kOpaqueWhite));
    CTexture t("named");
    EXPECT_FALSE(t.CreateFromImage(img, true));
    EXPECT_EQ(t.surface, nullptr);
    EXPECT_EQ(t.format, nullptr);
    EXPECT_EQ(t.width, 0);
    // The failure also clears the name given to the constructor.
    EXPECT_TRUE(t.name.empty());
    EXPECT_EQ(rig.logCount("No appropriate texture-format found"), 1);
}

TEST(CTexture, SizeRules)
{
    struct Case
    {
        // want* is the texture's logical size and surface* is the size of the surface actually
        // made.
        bool powerOfTwo, squareOnly, halveW, halveH;
        int w, h;
        int32_t wantW, wantH;
        uint32_t surfaceW, surfaceH;
    };
    // Traced cases. With the power-of-two rule 300x70 becomes 256x128. Adding square-only makes it
    // 256x256. Without either rule the 70 stays while 300 still ends at 256, and 17x5 is kept.
    // Halving gives a 256x256 texture on a 128x128 surface. Halving only the width of 64x32 gives
    // a 32x32 surface.
    const Case cases[] = {
        {true, false, false, false, 300, 70, 256, 128, 256, 128},
        {true, true, false, false, 300, 70, 256, 256, 256, 256},
        {false, false, false, false, 300, 70, 256, 70, 256, 70},
        {false, false, false, false, 17, 5, 17, 5, 17, 5},
        {true, false, true, true, 256, 256, 256, 256, 128, 128},
        {true, false, true, false, 64, 32, 64, 32, 32, 32},
    };
    for (const Case& c : cases) {
        TextureDeviceRig rig;
        rig.info.powerOfTwo = c.powerOfTwo;
        rig.info.squareOnly = c.squareOnly;
        // The halving switches are globals on DX and are set again for each case.
        DX.halveTextureWidths = c.halveW;
        DX.halveTextureHeights = c.halveH;
        imgImage img;
        FillImage(img, c.w, c.h, std::vector<uint32_t>(size_t(c.w * c.h), kOpaqueWhite));
        ASSERT_EQ(img.convertTo(FMT_BGR_888, ORIGIN_TOP_LEFT), 1);
        CTexture t("sized");
        ASSERT_TRUE(t.CreateFromImage(img, false)) << c.w << "x" << c.h;
        EXPECT_EQ(t.width, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(t.height, c.wantH) << c.w << "x" << c.h;
        DDSURFACEDESC2 desc;
        ASSERT_EQ(t.surface->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(desc.dwWidth, c.surfaceW);
        EXPECT_EQ(desc.dwHeight, c.surfaceH);
        // The resized picture stays white everywhere, also in the last texel.
        const Rgba p = PixelOf(t, int(desc.dwWidth) - 1, int(desc.dwHeight) - 1);
        // Red is enough because the picture was uniformly white.
        EXPECT_EQ(p.r, 255);
    }
}

TEST(CTexture, SizesOfZeroOrBeyondTheDeviceLimitAreRefused)
{
    TextureDeviceRig rig;
    // Both limits are 64, so the 128x32 image fails on width alone. The log names the size that
    // was asked for.
    rig.info.maxTextureWidth = 64;
    rig.info.maxTextureHeight = 64;
    imgImage big;
    FillImage(big, 128, 32, std::vector<uint32_t>(128 * 32, kOpaqueWhite));
    CTexture t("big");
    EXPECT_FALSE(t.CreateFromImage(big, false));
    EXPECT_EQ(t.surface, nullptr);
    EXPECT_EQ(rig.logCount("Driver does not support 128x32 texture size"), 1);

    // A default imgImage has size 0x0 and is refused as invalid, not as too large.
    imgImage empty;
    CTexture e("empty");
    EXPECT_FALSE(e.CreateFromImage(empty, false));
    EXPECT_EQ(e.surface, nullptr);
    EXPECT_EQ(rig.logCount("Texture size 0x0 is not valid"), 1);
}

TEST(CTexture, SearchTriesOtherExtensionsThenTheTexturesFolder)
{
    TextureDeviceRig rig;
    const std::string savedCwd = platform::GetCurrentDirectory();
    std::filesystem::create_directories(rig.folder / "level");
    std::filesystem::create_directories(rig.folder / "textures");
    // Only a .rif file exists under level, while the load asks for wall.tga.
    ASSERT_TRUE(
        WritePicture(rig.folder / "level" / "wall.rif", 4, 4, std::vector<uint32_t>(16, kOpaqueWhite)));
    ASSERT_TRUE(
        WritePicture(rig.folder / "textures" / "floor.tga", 4, 4, std::vector<uint32_t>(16, kOpaqueWhite)));
    ASSERT_TRUE(platform::SetCurrentDirectory(rig.folder.string()));

    CTexture wall;
    // The name is the stem without folder or extension. sourcePath keeps the requested text and
    // resolvedPath the file actually found.
    EXPECT_TRUE(wall.Load("level\\wall.tga", false));
    EXPECT_EQ(wall.name, "wall");
    EXPECT_EQ(wall.sourcePath, "level\\wall.tga");
    EXPECT_EQ(wall.resolvedPath, "level\\wall.rif");

    CTexture floor;
    // The folder elsewhere does not exist, so floor.tga is taken from the textures folder. The
    // name keeps the requested upper case.
    EXPECT_TRUE(floor.Load("elsewhere\\FLOOR.tga", false)) << "found in the textures folder";
    EXPECT_EQ(floor.name, "FLOOR");

    // TextureLoadFailed is a global that a failed load sets, so it is cleared first to see only
    // this load.
    TextureLoadFailed = false;
    CTexture missing;
    EXPECT_FALSE(missing.Load("level\\none.bmp", false));
    EXPECT_TRUE(TextureLoadFailed);
    EXPECT_EQ(rig.logCount("Couldn't load 'level\\none.bmp'"), 1);
    // The working directory belongs to the whole process and is put back for the tests that
    // follow.
    platform::SetCurrentDirectory(savedCwd);
}

// The game lets the files it reads name textures only inside its installation (its file
// roots): a name leading out of it is refused and logged, though a picture lies there; one whose
// name the installation's textures hold takes that picture instead (as a level's texture from
// another machine or level is found beside it), logged too.
TEST(CTexture, ANameLeadingOutOfTheInstallationIsRefused)
{
    TextureDeviceRig rig;
    const std::string savedCwd = platform::GetCurrentDirectory();
    const std::filesystem::path install = rig.folder / "install";
    std::filesystem::create_directories(install / "textures");
    std::filesystem::create_directories(rig.folder / "outside");
    const std::vector<uint32_t> white(16, kOpaqueWhite);
    ASSERT_TRUE(WritePicture(install / "textures" / "kerb.bmp", 4, 4, white));
    ASSERT_TRUE(WritePicture(rig.folder / "outside" / "kerb.bmp", 4, 4, white));
    ASSERT_TRUE(WritePicture(rig.folder / "outside" / "far.bmp", 4, 4, white));
    ASSERT_TRUE(platform::SetCurrentDirectory(install.string()));
    // The install folder is the only file root, so both the outside folder and any absolute path
    // elsewhere fall outside it.
    platform::SetFileRoots({install});

    CTexture inside;
    EXPECT_TRUE(inside.Load("textures\\kerb.bmp", false));
    const std::string absolute = (rig.folder / "outside" / "far.bmp").string();
    // One name climbs out with a "..", the other is an absolute path.
    for (const std::string& name : {std::string("..\\outside\\kerb.bmp"), absolute}) {
        TextureLoadFailed = false;
        CTexture away;
        // Only the ".." name has a namesake, kerb.bmp, in the installation's textures folder.
        // far.bmp has none, so that load must fail and set the flag.
        const bool copy = name != absolute;
        EXPECT_EQ(away.Load(name.c_str(), false), copy) << name;
        EXPECT_EQ(TextureLoadFailed, !copy) << name;
        // Each refused name is logged once, whether or not a namesake replaced it.
        EXPECT_EQ(rig.logCount("Texture '" + name + "' refused: it leads outside the installation folder"), 1)
            << rig.log();
        // The picture outside is never read.
        if (copy) {
            // An equal fileIdentity shows the installation's kerb.bmp was loaded instead of the
            // outside copy.
            EXPECT_EQ(away.fileIdentity, inside.fileIdentity) << rig.log();
        }
    }
    // Clears the roots so later tests are not confined to this folder.
    platform::SetFileRoots({});
    platform::SetCurrentDirectory(savedCwd);
}

TEST(CTexture, NothingHappensWithoutTexturing)
{
    TextureDeviceRig rig;
    // With texturing off, both the image route and the file route must return false.
    rig.info.texturing = false;
    imgImage img;
    FillImage(img, 4, 4, std::vector<uint32_t>(16, kOpaqueWhite));
    CTexture t("x");
    EXPECT_FALSE(t.CreateFromImage(img, false));
    EXPECT_FALSE(t.Load("x.bmp", false));
    EXPECT_EQ(t.name, "x");
    // Neither route logs anything, and the name given to the constructor survives.
    EXPECT_EQ(rig.log(), "");
}

TEST(CTextureSurface, GetPixelExpandsSixteenBitChannelsAndChecksBounds)
{
    TextureDeviceRig rig(FormatSet::Only565);
    imgImage img;
    // A 2x1 image: white at x 0 and black at x 1.
    FillImage(img, 2, 1, {kOpaqueWhite, 0xFF000000u});
    ASSERT_EQ(img.convertTo(FMT_BGR_888, ORIGIN_TOP_LEFT), 1);
    CTexture t;
    ASSERT_TRUE(t.CreateFromImage(img, false));
    const Rgba white = PixelOf(t, 0, 0);
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.g, 255);
    EXPECT_EQ(white.b, 255);
    EXPECT_EQ(white.a, 0) << "a format without alpha reads alpha 0";
    const Rgba black = PixelOf(t, 1, 0);
    EXPECT_EQ(black.r + black.g + black.b, 0);
    int32_t r = 0;
    // Width 2 and height 1 make x 2, x -1 and y 1 all out of range. Sharing one output variable is
    // harmless because nothing is read back.
    EXPECT_FALSE(t.GetPixel(2, 0, &r, &r, &r, &r));
    EXPECT_FALSE(t.GetPixel(-1, 0, &r, &r, &r, &r));
    EXPECT_FALSE(t.GetPixel(0, 1, &r, &r, &r, &r));
}

// A halved surface holds half the texels along each side: a point of the logical size is read
// where the surface keeps it (so a dark corner stays dark), and nothing outside that size.
TEST(CTextureSurface, GetPixelReadsAHalvedSurfaceWhereItKeepsTheLogicalPoint)
{
    TextureDeviceRig rig;
    DX.halveTextureWidths = DX.halveTextureHeights = true;
    imgImage img;
    std::vector<uint32_t> pixels(256, kOpaqueWhite);
    // The bottom-right 8x8 quarter, x and y from 8 to 15, is black and the rest is white.
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            pixels[size_t(y * 16 + x)] = 0xFF000000u;
    FillImage(img, 16, 16, pixels);
    CTexture t;
    ASSERT_TRUE(t.CreateFromImage(img, false));
    // The texture reports the logical width of 16 even though its surface is 8 texels wide.
    EXPECT_EQ(t.width, 16);
    struct Case
    {
        int32_t x, y;
        bool read;
        int32_t red;
    };
    // (15,15) and (9,12) lie in the black quarter. (7,7) and (15,0) lie in white. (16,0) and
    // (0,16) fall just past the logical size and are refused.
    for (const Case c :
         {Case{0, 0, true, 255}, Case{7, 7, true, 255}, Case{15, 15, true, 0}, Case{9, 12, true, 0},
          Case{15, 0, true, 255}, Case{16, 0, false, 0}, Case{0, 16, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // The outputs start at -1 so a read that writes nothing shows up.
        int32_t r = -1, g = -1, b = -1, a = -1;
        EXPECT_EQ(t.GetPixel(c.x, c.y, &r, &g, &b, &a), c.read);
        if (c.read) {
            EXPECT_EQ(r, c.red);
        }
    }
}

TEST(CTexture, GlobalListLinksInCreationOrderAndUnlinksAnywhere)
{
    TextureDeviceRig rig;
    auto* a = new CTexture("a");
    // An empty name still links the texture into the list.
    auto* b = new CTexture("");
    auto* c = new CTexture("c");
    EXPECT_TRUE(b->name.empty());
    EXPECT_EQ(CTexture::First(), a);
    EXPECT_EQ(CTexture::Last(), c);
    // Removing the middle texture joins its two neighbours directly.
    delete b;
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->previous, a);
    // Removing the head makes c the first, with no previous.
    delete a;
    EXPECT_EQ(CTexture::First(), c);
    EXPECT_EQ(c->previous, nullptr);
    delete c;
    EXPECT_EQ(CTexture::First(), nullptr);
    EXPECT_EQ(CTexture::Last(), nullptr);
}

TEST(CTexture, RestoreKeepsAKnownFormatAndReloadsOtherwise)
{
    TextureDeviceRig rig;
    const auto path = rig.folder / "r.bmp";
    ASSERT_TRUE(WritePicture(path, 4, 4, std::vector<uint32_t>(16, kOpaqueWhite)));
    CTexture fromFile;
    ASSERT_TRUE(fromFile.Load(path.string().c_str(), false));
    imgImage img;
    FillImage(img, 4, 4, std::vector<uint32_t>(16, kOpaqueWhite));
    ASSERT_EQ(img.convertTo(FMT_BGR_888, ORIGIN_TOP_LEFT), 1);
    CTexture fromMemory("mem");
    ASSERT_TRUE(fromMemory.CreateFromImage(img, false));
    // The surface pointer is saved to check that a restore with an unchanged format list keeps the
    // same surface.
    IDirectDrawSurface7* kept = fromFile.surface;

    EXPECT_TRUE(fromFile.Restore());
    EXPECT_EQ(fromFile.surface, kept);

    // The device came back with a different list: 5-6-5 is gone.
    TextureFormatInfo* old565 = rig.info.textureFormats[0];
    // Index 0 now holds a 5-5-5 format instead of 5-6-5. The old entry is kept aside and freed
    // after the restores.
    rig.info.textureFormats[0] = MakeTextureFormat("16 bit 0555 RGB", 16, 0x7C00, 0x03E0, 0x001F, 0);
    EXPECT_TRUE(fromFile.Restore());
    ASSERT_NE(fromFile.format, nullptr);
    // The file-backed texture was loaded again and picked the new 5-5-5 green mask.
    EXPECT_EQ(fromFile.format->format.dwGBitMask, 0x03E0u);
    EXPECT_FALSE(fromMemory.Restore()) << "made from memory: its owner rebuilds it";
    delete old565;
}

TEST(CTexture, AWorkerThreadMakesTexturesAndReadsTheirPixels)
{
    TextureDeviceRig rig;
    CTexture shadow;
    bool made = false;
    Rgba read;
    // The worker only touches the textures' pixels in memory, never the GL context.
    std::thread worker([&] {
        imgImage img;
        FillImage(img, 8, 8, std::vector<uint32_t>(64, 0xFF00FF00u));
        img.convertTo(FMT_BGR_888, ORIGIN_TOP_LEFT);
        // made and read are captured by reference and written only on the worker thread.
        made = shadow.CreateFromImage(img, false);
        shadow.GetPixel(5, 5, &read.r, &read.g, &read.b, &read.a);
    });
    // Joining makes the worker's writes visible before the main thread checks them.
    worker.join();
    EXPECT_TRUE(made);
    EXPECT_EQ(read.g, 255);
    EXPECT_EQ(read.r, 0);
    // The texture the worker made is also readable from the main thread after the join.
    EXPECT_EQ(PixelOf(shadow, 7, 7).g, 255);
}

} // namespace
