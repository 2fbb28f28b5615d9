// Start-up resources: the interface's images and models from resources/.
#include "tests/render/DeviceFixture.h"
#include "tests/render/TextureTestRig.h"

#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/StartupImages.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "LIBS/Image/imgImage.h"
#include "platform/resources/Resources.h"

#include <algorithm>
#include <cstring>

namespace {

// Points resources at an empty temporary folder with IMAGES and MODELS made, and clears the log so
// logCount sees only this test's messages.
class GameResources : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        savedResources = platform::ResourceFolder();
        platform::SetResourceFolder(folder / "resources");
        std::filesystem::create_directories(folder / "resources" / "IMAGES");
        std::filesystem::create_directories(folder / "resources" / "MODELS");
        clearLog();
    }
    void TearDown() override
    {
        // Resources are freed before the folder is restored and the device is closed.
        FreeGameResources();
        platform::SetResourceFolder(savedResources);
        DeviceFixture::TearDown();
    }

    // Writes an 8 by 8 picture of a single colour as IMAGES/<id>.bmp.
    void Image(int id, uint32_t argb)
    {
        ASSERT_TRUE(WritePicture(folder / "resources" / "IMAGES" / (std::to_string(id) + ".bmp"), 8, 8,
                                 std::vector<uint32_t>(64, argb)));
    }

    // A model file holding one mesh triangle.
    void Model(int id)
    {
        CRootNode root;
        auto* mesh = new CMeshNode("tri");
        // Zeroed vertices, then one x and one y set: the triangle (0,0,0), (1,0,0), (0,1,0).
        MeshVertex v[3] = {};
        v[1].x = 1;
        v[2].y = 1;
        const uint16_t idx[3] = {0, 1, 2};
        mesh->SetVertices(v, 3);
        mesh->SetIndices(idx, 3);
        // One material covering all three vertices and indices.
        mesh->SetMaterialCount(1);
        mesh->materials[0].vertexCount = 3;
        mesh->materials[0].indexCount = 3;
        root.AddChild(mesh);
        ASSERT_TRUE(
            root.Save((folder / "resources" / "MODELS" / (std::to_string(id) + ".tmf")).string().c_str()));
    }

    std::filesystem::path savedResources;
};

TEST_F(GameResources, LoadsTheImagesAndModelsThatArePresent)
{
    Image(336, 0xFF808080u);
    Image(393, 0xFFFFFFFFu);
    Image(569, 0xFF204060u);
    Image(488, 0xFF0000FFu);
    Model(460);
    // The texture list is empty before loading, so the check after loading shows that loading adds
    // nothing to it.
    ASSERT_EQ(CTexture::First(), nullptr);

    ASSERT_TRUE(LoadGameResources());
    CTexture* shadow = GameResourceTexture(336);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->name, "Shadow");
    EXPECT_NE(shadow->surface, nullptr);
    // Asking for holder 1 of 336 gives the same pointer as holder 0.
    EXPECT_EQ(GameResourceTexture(336, 1), shadow) << "kept in two holders";
    ASSERT_NE(GameResourceTexture(393), nullptr);
    EXPECT_EQ(GameResourceTexture(393)->name, "Lightflare");
    ASSERT_NE(GameResourceTexture(569), nullptr);
    EXPECT_EQ(GameResourceTexture(569)->name, "foto_hotel");
    ASSERT_NE(GameResourceTexture(488), nullptr);
    int32_t r = 0, g = 0, b = 0, a = 0;
    // The picture 488 was written as 0xFF0000FF, so its blue is 255 at every pixel.
    ASSERT_TRUE(GameResourceTexture(488)->GetPixel(3, 3, &r, &g, &b, &a));
    EXPECT_EQ(b, 255);
    // 580 was never written.
    EXPECT_EQ(GameResourceTexture(580), nullptr) << "missing: a null holder";
    ASSERT_NE(GameResourceImage(), nullptr);
    EXPECT_EQ(GameResourceImage()->format, 0x208);

    // Three independent copies of the same model.
    CRootNode* copies[3] = {GameResourceModel(460, 0), GameResourceModel(460, 1), GameResourceModel(460, 2)};
    // Each of the three copies holds the one triangle, so each has three vertices.
    for (CRootNode* c : copies) {
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->FirstModelChild(), nullptr);
        EXPECT_EQ(c->vertexCount, 3u);
    }
    // Different roots and different children: the copies share no nodes.
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_NE(copies[1]->FirstModelChild(), copies[2]->FirstModelChild());
    // 532 was never written, so it has no model.
    EXPECT_EQ(GameResourceModel(532), nullptr);

    // At start-up the list is empty, so none of the interface textures is in it.
    EXPECT_EQ(CTexture::First(), nullptr);
    // A texture made on the stack after loading becomes the head of the list, with nothing after
    // it.
    CTexture later("later");
    EXPECT_EQ(CTexture::First(), &later) << "a texture made afterwards starts the list";
    EXPECT_EQ(later.next, nullptr);

    CD3DLight* sun = GameResourceSun();
    ASSERT_NE(sun, nullptr);
    EXPECT_STREQ(sun->name.c_str(), "Sun");
    EXPECT_EQ(sun->kind, 6);
    EXPECT_TRUE(sun->enabled);
    EXPECT_FLOAT_EQ(sun->light.dvAttenuation0, 1.0f);
    EXPECT_FLOAT_EQ(sun->light.dvAttenuation1, 0.0f);
    EXPECT_FLOAT_EQ(sun->light.dvRange, 100.0f);
    D3DLIGHT7 sent;
    // Reads back what the device holds in the sun's slot, to check the sun's values reached it.
    ASSERT_EQ(DX.device->GetLight(uint32_t(sun->slot), &sent), D3D_OK);
    EXPECT_FLOAT_EQ(sent.dvAttenuation0, 1.0f) << "the block was sent again";
    EXPECT_EQ(logCount("Resource IMAGES 336 not found"), 0);
    EXPECT_EQ(logCount("Resource MODELS 460 not found"), 0);
}

TEST_F(GameResources, AnEmptyFolderLogsEachMissingIdOnceAndStartUpGoesOn)
{
    // Loading still succeeds with no files at all; each absent id gives a null and a log line.
    ASSERT_TRUE(LoadGameResources());
    EXPECT_EQ(GameResourceTexture(336), nullptr);
    EXPECT_EQ(GameResourceModel(460, 2), nullptr);
    EXPECT_EQ(GameResourceImage(), nullptr);
    EXPECT_EQ(logCount("Resource IMAGES 336 not found"), 1);
    // 569 is requested twice but logged once, so the message is given once per missing id.
    EXPECT_EQ(logCount("Resource IMAGES 569 not found"), 1) << "asked for as image and as texture";
    EXPECT_EQ(logCount("Resource MODELS 460 not found"), 1) << "asked for three times";
    EXPECT_EQ(logCount("Resource MODELS 430 not found"), 1);
    EXPECT_EQ(logCount("Resource IMAGES 430 not found"), 1);
    // 48 distinct images and 29 distinct models.
    EXPECT_EQ(logCount("Resource IMAGES "), 48);
    EXPECT_EQ(logCount("Resource MODELS "), 29);
}

TEST_F(GameResources, NothingIsLoadedWithoutAnInitialisedDevice)
{
    Image(336, 0xFF808080u);
    // Without an initialised device the load fails and nothing is loaded; the flag is set back so
    // TearDown and later tests see a working device.
    DX.initialised = false;
    EXPECT_FALSE(LoadGameResources());
    EXPECT_EQ(GameResourceTexture(336), nullptr);
    DX.initialised = true;
}

TEST_F(GameResources, ATextureLoadedWhileTheListHoldsTexturesStaysInIt)
{
    Image(600, 0xFFFFFFFFu);
    CTexture first("first");
    // Loaded while "first" is in the list, so the new texture is linked in after it.
    CTexture* loaded = LoadTextureResource(600, "six", true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(CTexture::First(), &first);
    EXPECT_EQ(first.next, loaded);
    EXPECT_NE(loaded->surface, nullptr);
    // The caller owns a texture from LoadTextureResource and deletes it.
    delete loaded;
    // 601 is missing: null, and one log line.
    EXPECT_EQ(LoadTextureResource(601, nullptr, false), nullptr);
    EXPECT_EQ(logCount("Resource IMAGES 601 not found"), 1);
}

// Pixels of their own for each picture, a few of them with alpha.
std::vector<uint32_t> PixelsOf(uint16_t id, bool alpha)
{
    // Example: id 336, i 0, no alpha: red 336*53 & 0xFF = 0x90, green 336*97 & 0xFF = 0x50, blue
    // 336*31 & 0xFF = 0xB0, giving 0xFF9050B0. With alpha, the top byte is i*4, from 0 up to 252
    // at i = 63.
    std::vector<uint32_t> words(64);
    for (uint32_t i = 0; i < 64; ++i)
        words[i] = (alpha ? (i * 4) << 24 : 0xFF000000u) | ((id * 53u + i * 9) & 0xFFu) << 16 |
                   ((id * 97u + i * 5) & 0xFFu) << 8 | ((id * 31u + i * 3) & 0xFFu);
    return words;
}

// Start-up decodes its pictures on a worker while the window is made: the set-up
// must take each of them, in the right place, and make the very pixels and format a
// load of its own makes; what the worker leaves alone (missing, unreadable, TIFF)
// loads or is reported as before.
TEST_F(GameResources, TheSetUpTakesEveryPictureReadAheadAndMakesWhatALoadOfItsOwnMakes)
{
    const std::filesystem::path bitmaps = folder / "resources" / "BITMAP";
    const std::filesystem::path images = folder / "resources" / "IMAGES";
    std::filesystem::create_directories(bitmaps);
    // Every interface bitmap is written into BITMAP so that none of them can be reported missing.
    for (uint16_t id : InterfaceBitmapIds())
        ASSERT_TRUE(WritePicture(bitmaps / (std::to_string(id) + ".bmp"), 8, 8, PixelsOf(id, false)));
    for (uint16_t id : GameResourceImageIds()) {
        // Only 430 and 567 are written as TGA with alpha; every other image is an opaque BMP.
        const bool alpha = id == 430 || id == 567;
        ASSERT_TRUE(WritePicture(images / (std::to_string(id) + (alpha ? ".tga" : ".bmp")), 8, 8,
                                 PixelsOf(id, alpha)));
    }
    // Three cases the worker does not decode: 581 missing, 582 not a picture, 393 as a TIFF.
    std::filesystem::remove(images / "581.bmp");
    std::ofstream(images / "582.bmp") << "BM not really";
    std::filesystem::remove(images / "393.bmp");
    ASSERT_TRUE(WritePicture(images / "393.tif", 8, 8, PixelsOf(393, false)));
    Model(460);
    // Cleared so the counts below see only the messages from start-up.
    clearLog();

    // Starts the worker that decodes the pictures ahead.
    StartStartupImages();
    // The worker decodes what it can read; a TIFF (its library is opened on the main
    // thread only) and a missing file are left to the caller. Taken here, 336 and 582
    // are read again by the set-up below.
    std::unique_ptr<imgImage> image;
    int decoded = 0;
    ASSERT_TRUE(TakeStartupImage("IMAGES", 336, image, decoded));
    // A decoded of 1 marks a picture the worker decoded; 582 is taken but with a different value.
    EXPECT_EQ(decoded, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8);
    EXPECT_FALSE(TakeStartupImage("IMAGES", 336, image, decoded)) << "handed out once";
    ASSERT_TRUE(TakeStartupImage("IMAGES", 582, image, decoded));
    EXPECT_NE(decoded, 1);
    EXPECT_FALSE(TakeStartupImage("IMAGES", 393, image, decoded));
    EXPECT_FALSE(TakeStartupImage("IMAGES", 581, image, decoded));
    ASSERT_TRUE(InitDirectX());
    ASSERT_TRUE(LoadGameResources());
    // EndStartupImages returns how many pictures read ahead were never taken; 0 means the set-up
    // took them all.
    EXPECT_EQ(EndStartupImages(), 0) << "every picture read ahead was taken";

    // One surface from each interface slot, paired with the id of the picture it should show.
    const struct
    {
        IDirectDrawSurface7* surface;
        uint16_t id;
    } bitmapsSeen[] = {{InterfaceBitmaps.bitmap216, 216},
                       {InterfaceBitmaps.table11[0], 227},
                       {InterfaceBitmaps.table20[19], 296},
                       {InterfaceBitmaps.bitmap602, 602}};
    for (const auto& b : bitmapsSeen) {
        ASSERT_NE(b.surface, nullptr) << b.id;
        const std::vector<uint32_t> want = PixelsOf(b.id, false);
        for (int i : {0, 27, 63}) {
            uint32_t c = 0;
            // Pixel i is at (i % 8, i / 8), for example 27 at (3, 3); only the colour bits are
            // compared.
            ASSERT_TRUE(b.surface->ReadPixel(i % 8, i / 8, &c)) << b.id;
            EXPECT_EQ(c & 0xFFFFFFu, want[size_t(i)] & 0xFFFFFFu) << b.id << " pixel " << i;
        }
    }
    // Each texture against the same picture loaded now, when nothing is read ahead.
    for (uint16_t id : GameResourceImageIds()) {
        // 581 and 582 have no texture to compare.
        if (id == 581 || id == 582)
            continue;
        SCOPED_TRACE(id);
        CTexture* t = GameResourceTexture(id);
        ASSERT_NE(t, nullptr);
        // Loaded now, after the worker has ended, so this load reads the file itself.
        std::unique_ptr<CTexture> own(LoadTextureResource(id, nullptr, false));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(t->format, own->format);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                int32_t p[4] = {}, q[4] = {};
                ASSERT_TRUE(t->GetPixel(x, y, &p[0], &p[1], &p[2], &p[3]));
                ASSERT_TRUE(own->GetPixel(x, y, &q[0], &q[1], &q[2], &q[3]));
                ASSERT_TRUE(std::equal(p, p + 4, q)) << x << "," << y;
            }
    }
    EXPECT_NE(GameResourceTexture(430)->format, GameResourceTexture(336)->format) << "with and without alpha";
    // 569 is read twice: as the interface image and as a texture.
    ASSERT_NE(GameResourceImage(), nullptr);
    std::unique_ptr<imgImage> own569(LoadImageResource(569));
    ASSERT_NE(own569, nullptr);
    // Converted in the same way as the interface image, so the bytes of all 8 rows can be
    // compared.
    own569->convertTo(0x208, 7);
    EXPECT_EQ(GameResourceImage()->format, 0x208);
    EXPECT_EQ(std::memcmp(GameResourceImage()->pixels, own569->pixels, size_t(own569->bytesPerLine) * 8), 0);
    EXPECT_EQ(GameResourceTexture(581), nullptr);
    EXPECT_EQ(GameResourceTexture(582), nullptr);
    EXPECT_EQ(logCount("Resource IMAGES 581 not found"), 1);
    EXPECT_EQ(logCount("Resource IMAGES 582 is not a readable picture"), 1);
    // Exactly two IMAGES lines: 581 not found and 582 not readable.
    EXPECT_EQ(logCount("Resource IMAGES "), 2) << logText();
    EXPECT_EQ(logCount("Couldn't load interface bitmap"), 0) << logText();

    // Later loads (a device made again) read for themselves.
    ASSERT_TRUE(InitDirectX());
    EXPECT_NE(InterfaceBitmaps.bitmap216, nullptr);
}

} // namespace
