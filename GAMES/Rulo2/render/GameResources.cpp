/*
 * Loads the interface's textures, models and image 569 from the program's "IMAGES" and "MODELS"
 * resources into holder lists, in one fixed order, and hands them out by id and copy index.
 * LoadBytes is the single road to raw bytes: it logs a miss and records it through
 * NoteResourceProblem, whose deduplicated lines ResourceProblems returns. LoadTextureResource sets
 * the global texture list's head back after each texture, and HoldModel does the same for the
 * models it is told to hide. GameResourceWidenedTexture builds brightest-of-window copies on
 * demand and caches them. FreeGameResources deletes what the holders own, the widened cache, the
 * image and the sun.
 */
#include "GAMES/Rulo2/render/GameResources.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/render/StartupImages.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/resources/Resources.h"

namespace {

// Entries keep LoadGameResources' order, which GameResourceTexture relies on to tell holders of
// the same id apart by their copy index.
struct STextureHolder
{
    uint16_t id;
    // Null when the picture could not be loaded; the holder is still pushed so later copy indexes
    // stay put.
    CTexture* texture;
    bool owner; // a texture kept in two holders is deleted once
};

// A model whose file did not parse whole is still held with what was parsed; only a missing
// resource leaves the model null.
struct SModelHolder
{
    uint16_t id;
    CRootNode* model;
};

std::vector<STextureHolder> Textures;

// A texture resource whose texels are the brightest of a window round them.
struct SWidenedTexture
{
    uint16_t id;
    // Together with id, the key a widened texture is cached and looked up under; all four must
    // match.
    int windowX, windowY, cells;
    CTexture* texture; // null when it could not be made; not asked again
};
std::vector<SWidenedTexture> WidenedTextures;
std::vector<SModelHolder> Models;
// Owned here and deleted by FreeGameResources.
imgImage* Image569 = nullptr;
// Owned here; SwitchSun deletes it before making a new one, and FreeGameResources deletes it at
// the end.
CD3DLight* Sun = nullptr;

// While LoadGameResources runs, a missing resource is logged once however
// often it is asked for.
bool LoggingOnce = false;
// Made at its first use: a set cannot be laid out by the compiler, and building it at
// start would cost the short tool runs a page of code and one of data.
constinit CMadeOnUse<std::set<std::pair<std::string, uint16_t>>> LoggedMissing;

// The textures LoadGameResources makes, in its order; 336 comes first, image 569
// and the models come between these.
const std::pair<uint16_t, const char*> kFirstTextures[] = {
    {580, nullptr}, {581, nullptr}, {582, "gradient2"}};
// Resource 569 is read here as a texture and once more just before as Image569, which is why
// GameResourceImageIds lists it twice.
const std::pair<uint16_t, const char*> kMenuTextures[] = {{393, "Lightflare"},
                                                          {571, nullptr},
                                                          {572, nullptr},
                                                          {573, nullptr},
                                                          {577, nullptr},
                                                          {576, nullptr},
                                                          {575, nullptr},
                                                          {574, nullptr},
                                                          {609, nullptr},
                                                          {592, nullptr},
                                                          {591, nullptr},
                                                          {600, nullptr},
                                                          {584, nullptr},
                                                          {585, nullptr},
                                                          {587, nullptr},
                                                          {586, nullptr},
                                                          {569, "foto_hotel"},
                                                          {465, "foto_hotel"},
                                                          {467, "foto_hotel"},
                                                          {537, "CounterCash"},
                                                          {488, "MenuBackGround"},
                                                          {552, "MenuRightPanel"},
                                                          {489, "counter_zahlen00"},
                                                          {531, "button_front00"},
                                                          {530, "button_back"}};
const std::pair<uint16_t, const char*> kHudTextures[] = {{430, "rucksack"},
                                                         {547, "characterFont1"},
                                                         {548, "characterFont2"},
                                                         {549, "characterFont3"},
                                                         {550, "characterFont4"},
                                                         {539, "sliderbar"},
                                                         {540, "sliderbutton"},
                                                         {542, "sliderleft"},
                                                         {543, "sliderright"},
                                                         {541, "slidercenter"},
                                                         {471, "uhr"},
                                                         {472, "uhr_button1"},
                                                         {473, "uhr_button2"},
                                                         {474, "uhr_button3"},
                                                         {482, "ClockTrans"},
                                                         {567, "stadtplan"},
                                                         {570, nullptr},
                                                         {578, nullptr},
                                                         {579, nullptr}};

// Made at its first use, as above.
constinit CMadeOnUse<std::vector<std::string>> Problems;

// Outside LoadGameResources (LoggingOnce false) every miss is logged; inside it only the first
// miss of each type and id is. The problem is noted on every miss, and NoteResourceProblem drops
// lines it already holds.
bool LoadBytes(const char* type, uint16_t id, std::vector<uint8_t>& bytes)
{
    if (platform::LoadResource(type, id, bytes))
        return true;
    if (!LoggingOnce || LoggedMissing->insert({type, id}).second)
        LogPrintf("Resource %s %u not found", type, unsigned(id));
    NoteResourceProblem(type, id);
    return false;
}

// Pushes a holder even when the load fails, so the texture is null but positions and copy counts
// still match the fixed order.
void HoldTexture(uint16_t id, const char* name)
{
    Textures.push_back({id, LoadTextureResource(id, name, false), true});
}

// The head is saved before the model loads; with hideTextures it is set back, as
// LoadTextureResource does, keeping what the model's loading put at the head out of the list's
// reach.
void HoldModel(uint16_t id, bool hideTextures)
{
    CTexture* head = CTexture::First();
    Models.push_back({id, LoadModelFromResource(id)});
    if (hideTextures)
        CTexture::SetFirst(head);
}

} // namespace

// Must follow LoadGameResources step for step: 336 once (though held twice), the first textures,
// image 569, the menu and the HUD textures; models are not images and are left out. That gives 1 +
// 3 + 1 + 25 + 19 = 49 ids.
std::vector<uint16_t> GameResourceImageIds()
{
    std::vector<uint16_t> ids{336};
    for (const auto& t : kFirstTextures)
        ids.push_back(t.first);
    ids.push_back(569);
    for (const auto& t : kMenuTextures)
        ids.push_back(t.first);
    for (const auto& t : kHudTextures)
        ids.push_back(t.first);
    return ids;
}

// An image already decoded at start-up is taken first; otherwise the bytes are read and decoded
// here. A missing resource returns null after LoadBytes has noted it; a decode result other than 1
// adds its own note. The caller owns the returned image.
imgImage* LoadImageResource(uint16_t id)
{
    std::unique_ptr<imgImage> image;
    int decoded = 0;
    if (!TakeStartupImage("IMAGES", id, image, decoded)) {
        std::vector<uint8_t> bytes;
        if (!LoadBytes("IMAGES", id, bytes))
            return nullptr;
        image = std::make_unique<imgImage>();
        decoded = image->loadMemory(bytes.data(), bytes.size());
    }
    if (decoded != 1) {
        LogPrintf("Resource IMAGES %u is not a readable picture", unsigned(id));
        NoteResourceProblem("IMAGES", id, "not a readable picture");
        return nullptr;
    }
    return image.release();
}

// The image is only needed while the texture is made and is freed on return.
CTexture* LoadTextureResource(uint16_t id, const char* name, bool colourKeyed)
{
    std::unique_ptr<imgImage> image(LoadImageResource(id));
    if (!image)
        return nullptr;
    CTexture* head = CTexture::First();
    auto* texture = new CTexture(name);
    texture->CreateFromImage(*image, colourKeyed);
    CTexture::SetFirst(head);
    return texture;
}

// The parser is given a source name such as "MODELS 532".
CRootNode* LoadModelFromResource(uint16_t id)
{
    std::vector<uint8_t> bytes;
    if (!LoadBytes("MODELS", id, bytes))
        return nullptr;
    auto* root = new CRootNode();
    const std::string source = "MODELS " + std::to_string(id);
    if (!ParseTmfChunks(bytes.data(), bytes.size(), root, source.c_str()).ok)
        NoteResourceProblem("MODELS", id, "not a whole model file");
    return root;
}

// Clearing LoggedMissing lets each call log each miss once more. The sun is made first when its
// switch is on.
bool LoadGameResources()
{
    if (!DX.initialised)
        return false;
    LoggingOnce = true;
    LoggedMissing->clear();

    if (SunLightFlag)
        SwitchSun(true);

    HoldTexture(336, "Shadow");
    // A second holder of 336 shares the first one's pointer without owning it, so
    // FreeGameResources deletes the texture once; DefaultTexture returns this copy. If 336 failed,
    // both holders are null.
    Textures.push_back({336, Textures.back().texture, false});
    for (const auto& t : kFirstTextures)
        HoldTexture(t.first, t.second);

    Image569 = LoadImageResource(569);
    if (Image569)
        Image569->convertTo(0x208, 7);

    for (const auto& t : kMenuTextures)
        HoldTexture(t.first, t.second);

    HoldModel(532, false);

    for (const auto& t : kHudTextures)
        HoldTexture(t.first, t.second);

    // Model 460 is held three times; ++copies460 reaches 2 only on its second appearance, so just
    // that copy hides its textures, together with 566, 476 and 483.
    int copies460 = 0;
    for (uint16_t id :
         {566, 536, 460, 460, 460, 481, 476, 477, 478, 483, 583, 479, 475, 480, 427, 414, 417, 419}) {
        const bool hide = id == 566 || id == 476 || id == 483 || (id == 460 && ++copies460 == 2);
        HoldModel(id, hide);
    }
    for (uint16_t id : {421, 428, 438, 442, 439, 441, 440, 396, 429, 430, 608, 606})
        HoldModel(id, false);

    // Later single loads log every miss again. Vertex buffers are made only after every model is
    // held.
    LoggingOnce = false;
    CreateVertexBuffers();
    return true;
}

// Vertex buffers are released from ModelListRoot before the models are deleted. Only owning
// texture holders are deleted, so 336's shared pointer is freed once; null widened entries are
// deleted harmlessly.
void FreeGameResources()
{
    if (ModelListRoot)
        ReleaseVertexBuffers(ModelListRoot);
    for (SModelHolder& h : Models)
        delete h.model;
    Models.clear();
    for (STextureHolder& h : Textures)
        if (h.owner)
            delete h.texture;
    Textures.clear();
    for (SWidenedTexture& r : WidenedTextures)
        delete r.texture;
    WidenedTextures.clear();
    delete Image569;
    Image569 = nullptr;
    delete Sun;
    Sun = nullptr;
}

// Without damage the line is the platform's reason, or "IMAGES 599: cannot be read" when it gives
// none; with damage it is the found resource's path, ": " and the damage. Duplicates are dropped
// by exact text.
void NoteResourceProblem(const char* type, uint16_t id, const std::string& damage)
{
    std::string line;
    if (damage.empty()) {
        line = platform::WhyResourceUnreadable(type, id);
        if (line.empty())
            line = std::string(type) + " " + std::to_string(id) + ": cannot be read";
    } else {
        line = platform::FindResource(type, id).string() + ": " + damage;
    }
    // A folder that is missing stands for all its files.
    if (std::find(Problems->begin(), Problems->end(), line) == Problems->end())
        Problems->push_back(line);
}

const std::vector<std::string>& ResourceProblems()
{
    return *Problems;
}

// copy counts down over the holders of the same id, so copy 1 of 336 is the second holder; a
// negative copy or one past the last holder gives null.
CTexture* GameResourceTexture(uint16_t id, int copy)
{
    for (const STextureHolder& h : Textures)
        if (h.id == id && copy-- == 0)
            return h.texture;
    return nullptr;
}

// Windows of 1 or less in both directions return the plain texture. Only ids held as textures are
// widened, and their image is read from the resource again.
CTexture* GameResourceWidenedTexture(uint16_t id, int windowX, int windowY, int cells)
{
    if (windowX <= 1 && windowY <= 1)
        return GameResourceTexture(id);
    for (const SWidenedTexture& r : WidenedTextures)
        if (r.id == id && r.windowX == windowX && r.windowY == windowY && r.cells == cells)
            return r.texture;
    CTexture* made = nullptr;
    std::unique_ptr<imgImage> image(GameResourceTexture(id) ? LoadImageResource(id) : nullptr);
    if (image) {
        // Whole bytes per channel, so that each byte of a texel is the brightest of its window.
        const bool alpha = image->formatFits(CHANNEL_ALPHA) != 0;
        // Alpha pictures become 4 bytes per texel, the others 3; each byte is then widened on its
        // own.
        const int format = alpha ? FMT_ARGB_8888 : FMT_BGR_888, bytes = alpha ? 4 : 3;
        image->convertTo(format, ORIGIN_TOP_LEFT);
        const int w = image->width, h = image->height;
        // A cells of 0 or less counts as 1. Example: w = 256, cells = 4 gives cellW = 64.
        const int cellW = std::max(w / std::max(cells, 1), 1), cellH = std::max(h / std::max(cells, 1), 1);
        // The window stands round its texel, one texel more after it than before for even sizes.
        const int beforeX = (std::max(windowX, 1) - 1) / 2, afterX = std::max(windowX, 1) - 1 - beforeX;
        const int beforeY = (std::max(windowY, 1) - 1) / 2, afterY = std::max(windowY, 1) - 1 - beforeY;
        imgImage widened;
        if (widened.allocate(w, h, format, ORIGIN_TOP_LEFT) == 1) {
            for (int y = 0; y < h; ++y) {
                // Example: y = 70, cellH = 64 gives cellTop = 64, and with beforeY 1, afterY 2 the
                // rows 69 to 72, cut at 127 and at the last row.
                const int cellTop = y / cellH * cellH;
                const int y0 = std::max(y - beforeY, cellTop),
                          y1 = std::min({y + afterY, cellTop + cellH - 1, h - 1});
                for (int x = 0; x < w; ++x) {
                    const int cellLeft = x / cellW * cellW;
                    const int x0 = std::max(x - beforeX, cellLeft),
                              x1 = std::min({x + afterX, cellLeft + cellW - 1, w - 1});
                    uint8_t* out =
                        widened.pixels + size_t(y) * size_t(widened.bytesPerLine) + size_t(x * bytes);
                    // Starting at 0, each byte keeps the largest of its window, so one output
                    // texel may take its channels from different source texels.
                    std::fill(out, out + bytes, uint8_t(0));
                    for (int sy = y0; sy <= y1; ++sy)
                        for (int sx = x0; sx <= x1; ++sx) {
                            const uint8_t* in =
                                image->pixels + size_t(sy) * size_t(image->bytesPerLine) + size_t(sx * bytes);
                            for (int k = 0; k < bytes; ++k)
                                out[k] = std::max(out[k], in[k]);
                        }
                }
            }
            // Kept out of the global list, whose owners delete what it holds (a world's unload).
            CTexture *first = CTexture::First(), *last = CTexture::Last();
            // Example name: "Lightflare widened 3 x 3"; cells is not part of it. The plain texture
            // is known to exist from the check before the image was read.
            const std::string name = GameResourceTexture(id)->name + " widened " + std::to_string(windowX) +
                                     " x " + std::to_string(windowY);
            made = new CTexture(name.c_str());
            CTexture::SetFirst(first);
            CTexture::SetLast(last);
            if (last)
                last->next = nullptr;
            made->previous = nullptr;
            if (!made->CreateFromImage(widened, false)) {
                delete made;
                made = nullptr;
            }
        }
    }
    // Failures are cached too (missing image, failed allocation, failed creation), so a null
    // result is not tried again.
    WidenedTextures.push_back({id, windowX, windowY, cells, made});
    return made;
}

// Copy 1 is the non-owning second holder of 336.
CTexture* DefaultTexture()
{
    return GameResourceTexture(336, 1);
}

// Same copy counting as for textures; model 460 answers copies 0, 1 and 2.
CRootNode* GameResourceModel(uint16_t id, int copy)
{
    for (const SModelHolder& h : Models)
        if (h.id == id && copy-- == 0)
            return h.model;
    return nullptr;
}

imgImage* GameResourceImage()
{
    return Image569;
}

CD3DLight* GameResourceSun()
{
    return Sun;
}

// Any old sun is deleted first, so switching on twice leaves one sun.
void SwitchSun(bool on)
{
    delete Sun;
    Sun = nullptr;
    if (!on)
        return;
    Sun = new CD3DLight("Sun");
    Sun->set(D3DLIGHT_POINT, 20.0f, 20.0f, -20.0f, 2.0f, 2.0f, 2.0f, 100.0f, true);
    // Constant attenuation 1 with the other two 0 keeps the light's strength the same at any
    // distance.
    Sun->light.dvAttenuation0 = 1.0f;
    Sun->light.dvAttenuation1 = 0.0f;
    Sun->light.dvAttenuation2 = 0.0f;
    Sun->kind = 6;
    if (DX.device && Sun->slot >= 0)
        DX.device->SetLight(uint32_t(Sun->slot), &Sun->light);
}
