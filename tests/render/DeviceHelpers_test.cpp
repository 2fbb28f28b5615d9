// Device helpers: vertex buffers, projection, interface bitmaps and keyed blits.
#include "tests/render/DeviceRig.h"

#include <cstdlib>

#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "platform/resources/Resources.h"

namespace {

// Each test gets a private resource folder in the temp directory with an empty BITMAP subfolder
// and a started device. TearDown restores the previous resource folder and deletes the whole temp
// tree, including any bitmaps made.
class Helpers : public DeviceRig
{
protected:
    void SetUp() override
    {
        DeviceRig::SetUp();
        // The process id in the name stops test processes running at the same time from sharing a
        // folder.
        folder = std::filesystem::temp_directory_path() / ("varek_bitmaps_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "resources" / "BITMAP");
        oldFolder = platform::ResourceFolder();
        // The folder is switched before InitDirectX, so the bitmaps that start-up tries to load
        // are looked for here, where none exist yet.
        platform::SetResourceFolder(folder / "resources");
        ASSERT_TRUE(InitDirectX());
    }
    void TearDown() override
    {
        platform::SetResourceFolder(oldFolder);
        std::filesystem::remove_all(folder);
        DeviceRig::TearDown();
    }
    // A bitmap made by ImageMagick: left half magenta, right half given colour.
    bool makeBitmap(int id, const char* right)
    {
        // The file is named by its id inside resources/BITMAP, which is where
        // LoadInterfaceBitmap(id) reads from in these tests.
        const std::string file = (folder / "resources" / "BITMAP" / (std::to_string(id) + ".bmp")).string();
        // +append joins two 4x2 images side by side into one 8x2 image, saved as a 24-bit BMP3
        // file: columns 0 to 3 are magenta and 4 to 7 the given colour. Any failure, including a
        // missing convert, gives a nonzero status and so false.
        const std::string cmd = "convert -size 4x2 xc:'#FF00FF' \\( -size 4x2 xc:'" + std::string(right) +
                                "' \\) +append -type TrueColor BMP3:" + file + " 2>/dev/null";
        return std::system(cmd.c_str()) == 0;
    }
    std::filesystem::path folder, oldFolder;
};

TEST_F(Helpers, InterfaceBitmapIsColourKeyedAndBlitsOnlyItsOpaquePart)
{
    if (!makeBitmap(216, "#00FF00"))
        GTEST_SKIP() << "ImageMagick not available";
    IDirectDrawSurface7* bmp = LoadInterfaceBitmap(216, true);
    ASSERT_NE(bmp, nullptr);
    DDSURFACEDESC2 d;
    bmp->GetSurfaceDesc(&d);
    EXPECT_EQ(d.dwWidth, 8u);
    EXPECT_EQ(d.dwHeight, 2u);
    DDCOLORKEY key;
    ASSERT_EQ(bmp->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // The source colour key is magenta in the surface's own format: every red and blue mask bit
    // set, green clear.
    EXPECT_EQ(key.dwColorSpaceLowValue, d.ddpfPixelFormat.dwRBitMask | d.ddpfPixelFormat.dwBBitMask);

    // The clear colour's low 24 bits are 0x0000FF, the blue that every keyed or uncovered pixel
    // shows below.
    DX.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    BlitSurfaceRect(bmp, 10, 10, 0, 0, 8, 2);
    uint32_t c;
    DX.backSurface->ReadPixel(11, 10, &c); // magenta part: background stays
    EXPECT_EQ(c & 0xFFFFFF, 0x0000FFu);
    // Screen x 16 is source column 6, which lies in the green half.
    DX.backSurface->ReadPixel(16, 11, &c);
    EXPECT_EQ(c & 0xFFFFFF, 0x00FF00u);

    // Partly left of the screen: only the visible part, from the matching source part.
    DX.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // The 8-wide blit at x -6 covers screen columns -6 to 1. Screen column 0 takes source column 6
    // (green), while column 2 lies just past the blit's right edge.
    BlitSurfaceRect(bmp, -6, 0, 0, 0, 8, 2);
    DX.backSurface->ReadPixel(0, 0, &c);
    EXPECT_EQ(c & 0xFFFFFF, 0x00FF00u);
    DX.backSurface->ReadPixel(2, 0, &c);
    EXPECT_EQ(c & 0xFFFFFF, 0x0000FFu);

    // Stretched twice as wide.
    DX.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // An 8x2 source stretched into 16x4 at 100,100 makes each source pixel 2x2. So x 107 maps to
    // source column 3 (magenta, keyed out), x 108 to column 4 (green), and x 116 is one past the
    // rectangle.
    StretchBlitRect(bmp, 100, 100, 16, 4, 0, 0, 8, 2);
    DX.backSurface->ReadPixel(107, 101, &c);
    EXPECT_EQ(c & 0xFFFFFF, 0x0000FFu);
    DX.backSurface->ReadPixel(108, 103, &c);
    EXPECT_EQ(c & 0xFFFFFF, 0x00FF00u);
    DX.backSurface->ReadPixel(116, 101, &c);
    EXPECT_EQ(c & 0xFFFFFF, 0x0000FFu);
    bmp->Release();
}

// Every pixel in its place, whatever the file's depth: three columns (lines padded in the file),
// two rows stored bottom row first, as bitmap files store them.
TEST_F(Helpers, InterfaceBitmapsKeepEveryPixelInEachDepth)
{
    // Row 0 is the top row, both in these arrays and in ImageMagick's point coordinates.
    const uint32_t colours[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFF00, 0x123456, 0xFFFFFF}};
    std::string draw;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            char point[64];
            std::snprintf(point, sizeof point, " -fill '#%06X' -draw 'point %d,%d'", colours[y][x], x, y);
            draw += point;
        }
    const struct
    {
        int id;
        const char* type; // ImageMagick's type and file flavour: 24, 8 (palette) and 32 bits
    } kinds[] = {{300, "TrueColor BMP3"}, {301, "Palette BMP3"}, {302, "TrueColorAlpha BMP"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.type);
        const std::string type = kind.type;
        const std::string file =
            (folder / "resources" / "BITMAP" / (std::to_string(kind.id) + ".bmp")).string();
        const std::string cmd = "convert -size 3x2 xc:black" + draw + " -type " +
                                type.substr(0, type.find(' ')) + " " + type.substr(type.find(' ') + 1) + ":" +
                                file + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0)
            GTEST_SKIP() << "ImageMagick not available";
        IDirectDrawSurface7* bmp = LoadInterfaceBitmap(uint16_t(kind.id), false);
        ASSERT_NE(bmp, nullptr);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                uint32_t c = 0;
                // Pixels are read at top-down coordinates, so y 0 must come back as colours[0]
                // even though the file stores that row last.
                ASSERT_TRUE(bmp->ReadPixel(x, y, &c));
                EXPECT_EQ(c & 0xFFFFFF, colours[y][x]) << x << "," << y;
            }
        bmp->Release();
    }
}

// Neither an absent file (999) nor one holding only a 'BM' start followed by text (998) yields a
// surface, and each failure logs a line naming its id.
TEST_F(Helpers, MissingOrDamagedBitmapGivesNullAndALogLine)
{
    EXPECT_EQ(LoadInterfaceBitmap(999, true), nullptr);
    std::ofstream(folder / "resources" / "BITMAP" / "998.bmp") << "BM not really";
    EXPECT_EQ(LoadInterfaceBitmap(998, false), nullptr);
    const std::string log = logText();
    EXPECT_NE(log.find("Couldn't load interface bitmap 999"), std::string::npos);
    EXPECT_NE(log.find("Couldn't load interface bitmap 998"), std::string::npos);
}

TEST_F(Helpers, StartUpLoadsThePresentBitmapsAndReleasesThem)
{
    if (!makeBitmap(602, "#FFFFFF") || !makeBitmap(281, "#FFFFFF"))
        GTEST_SKIP() << "ImageMagick not available";
    // SetUp started the device before these files existed, so this second start must find and load
    // them.
    ASSERT_TRUE(InitDirectX());
    ASSERT_NE(InterfaceBitmaps.bitmap602, nullptr);
    // Bitmap 602 carries no source colour key: the call fails with a null argument, and with a
    // real one it reports DDERR_NOCOLORKEY.
    EXPECT_NE(InterfaceBitmaps.bitmap602->GetColorKey(DDCKEY_SRCBLT, nullptr), DD_OK);
    DDCOLORKEY key;
    EXPECT_EQ(InterfaceBitmaps.bitmap602->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
    EXPECT_NE(InterfaceBitmaps.table20[4], nullptr); // 281
    // Only 602 and 281 exist in the folder, so slot 5 has nothing loaded.
    EXPECT_EQ(InterfaceBitmaps.table20[5], nullptr);
    // Releasing the device also releases the interface bitmaps and sets their pointers back to
    // null.
    ReleaseDirectX();
    EXPECT_EQ(InterfaceBitmaps.bitmap602, nullptr);
    EXPECT_EQ(InterfaceBitmaps.table20[4], nullptr);
}

// With an identity view the camera sits at the origin looking along +z. On the 640x480 screen the
// centre is 320,240, and a higher point gets a smaller screen y.
TEST_F(Helpers, ProjectToScreenUsesViewAndProjection)
{
    D3DMATRIX view;
    for (int i = 0; i < 4; ++i)
        view.m[i][i] = 1;
    DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    int32_t s[2];
    ProjectToScreen(CVector(0, 0, 5), s); // straight ahead: the centre
    EXPECT_EQ(s[0], 320);
    EXPECT_EQ(s[1], 240);
    ProjectToScreen(CVector(0, 1, 5), s); // above: higher on the screen
    EXPECT_EQ(s[0], 320);
    EXPECT_LT(s[1], 240);
    // Once the device is released, ProjectToScreen answers -1,-1 instead of a position.
    ReleaseDirectX();
    ProjectToScreen(CVector(0, 0, 5), s);
    EXPECT_EQ(s[0], -1);
    EXPECT_EQ(s[1], -1);
}

TEST_F(Helpers, VertexBuffersAndTheStartUpPass)
{
    IDirect3DVertexBuffer7* one = CreateVertexBuffer(1, FVF_MESH);
    ASSERT_NE(one, nullptr);
    D3DVERTEXBUFFERDESC d;
    one->GetVertexBufferDesc(&d);
    // A one-vertex buffer is created in system memory while a 100-vertex one is write-only, and an
    // unknown vertex format gives null.
    EXPECT_EQ(d.dwCaps, uint32_t(D3DVBCAPS_SYSTEMMEMORY));
    one->Release();
    IDirect3DVertexBuffer7* many = CreateVertexBuffer(100, FVF_MESH);
    ASSERT_NE(many, nullptr);
    many->GetVertexBufferDesc(&d);
    EXPECT_EQ(d.dwCaps, uint32_t(D3DVBCAPS_WRITEONLY));
    many->Release();
    EXPECT_EQ(CreateVertexBuffer(10, 0x999), nullptr);

    // Most used first, equal counts in list order, until 200,000 vertices are reached.
    auto tag = [](int i) { return reinterpret_cast<CRootNode*>(intptr_t(i + 1)); };
    std::vector<VertexBufferCandidate> all;
    // Sorted by uses the candidates run 9 (tag 4, 20 vertices), 5 (tag 1, 150000), 5 (tag 3,
    // 60000), 1, 0. Their running totals are 20, 150020 and 210020, so the candidate that crosses
    // 200,000 is still taken and the list stops after it.
    const int uses[5] = {1, 5, 0, 5, 9};
    const int verts[5] = {10, 150000, 10, 60000, 20};
    for (int i = 0; i < 5; ++i)
        all.push_back({uses[i], verts[i], tag(i)});
    int32_t possible = 0;
    std::vector<CRootNode*> made;
    for (const VertexBufferCandidate& c : ChooseVertexBufferModels(all, &possible))
        made.push_back(c.model);
    // The tags are fake non-null pointers, compared only as identities and never dereferenced
    // here.
    EXPECT_EQ(made, (std::vector<CRootNode*>{tag(4), tag(1), tag(3)}));
    EXPECT_EQ(possible, 4);
    // Without a world of more than its root: nothing, not even a log line.
    CreateVertexBuffers();
    EXPECT_EQ(logText().find("Creating vertex-buffers"), std::string::npos);
}

} // namespace
