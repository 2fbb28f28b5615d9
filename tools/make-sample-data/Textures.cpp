// The level's textures: drawn here, written as files beside the world (so the
// editor finds them) and copied into texture pages (which the world file stores
// with their pixels, so the game needs no texture files).
#include <cmath>
#include <functional>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "tools/make-sample-data/SampleData.h"

namespace sample {

namespace {

// A page of 256 by 256 holds 2 by 2 slots of this size. Slot s sits in column s % 2 and row s / 2.
constexpr int kSize = 128; // texture size; four textures fill a 256 x 256 page

// These three variables are state shared by OpenTextureDevice and CloseTextureDevice. Open sets
// all three, and Close undoes them.
IDirectDraw7* DirectDraw = nullptr;
D3DDeviceInfo* TextureInfoTable = nullptr;
// Holds the global DX as it was before OpenTextureDevice, so that CloseTextureDevice can put it
// back.
DirectXState SavedDX;

// Allocates a format description on the heap. The device table keeps the pointer, and
// CloseTextureDevice deletes it.
TextureFormatInfo* Format(const char* name, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    auto* f = new TextureFormatInfo();
    f->name.Set(name);
    f->format = D3DMakeRGBFormat(bits, r, g, b, a);
    f->rgb = 1;
    // Only a nonzero alpha mask counts as alpha. For example, the 0565 format passes a = 0 and so
    // has no alpha.
    f->hasAlpha = a != 0;
    f->bitsPerPixel = int32_t(bits);
    return f;
}

// Draws bricks 32 wide and 16 high on light mortar, with every odd row shifted by half a brick.
void Brick(SPicture& p, CRandom& rnd)
{
    p.Fill(0, 0, kSize, kSize, Rgb(178, 170, 156));
    const int bw = 32, bh = 16;
    for (int row = 0; row < kSize / bh; ++row) {
        const int shift = (row % 2) ? bw / 2 : 0;
        // Columns run from one before the first to one after the last, so shifted rows still reach
        // both edges. In row 1, bricks start at x = -16, 16, 48, 80, 112 and 144.
        for (int col = -1; col <= kSize / bw; ++col) {
            const int x0 = col * bw + shift, y0 = row * bh;
            // A separate shade factor for each brick. It takes one draw from rnd per brick,
            // including the bricks that fall partly off the picture.
            const float f = 0.8f + 0.35f * rnd.Unit();
            const uint32_t c = Rgb(int(150 * f), int(62 * f), int(44 * f));
            // Starting two pixels in from the brick's corner leaves a two-pixel mortar gap on the
            // top and left of each brick.
            p.Fill(x0 + 2, y0 + 2, x0 + bw, y0 + bh, c);
            // The bottom three rows of each brick are mixed a quarter of the way toward
            // 0xFF000000.
            p.Fill(x0 + 2, y0 + bh - 3, x0 + bw, y0 + bh, Mix(c, 0xFF000000u, 0.25f));
        }
    }
    // Every drawing ends with noise taken from the same rnd. This is why each texture depends on
    // how many draws the drawings before it made.
    p.Noise(rnd, 0.08f);
}

// Draws 40 blotches of random place, size and shade between the two plaster tones.
void Plaster(SPicture& p, CRandom& rnd)
{
    p.Fill(0, 0, kSize, kSize, Rgb(226, 208, 166));
    for (int i = 0; i < 40; ++i)
        p.Disc(rnd.Unit() * kSize, rnd.Unit() * kSize, 3 + rnd.Unit() * 9,
               Mix(Rgb(226, 208, 166), Rgb(200, 180, 140), rnd.Unit()));
    p.Noise(rnd, 0.06f);
}

// Draws eight planks of 16 rows each. Each plank gets its own brightness factor f, a sine grain
// and one vertical joint.
void Wood(SPicture& p, CRandom& rnd)
{
    const int plank = 16;
    for (int row = 0; row < kSize / plank; ++row) {
        const float f = 0.85f + 0.25f * rnd.Unit();
        for (int y = row * plank; y < (row + 1) * plank; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // The grain factor stays between 0.8 and 1.0. The row term shifts the pattern from
                // plank to plank.
                const float grain =
                    0.9f + 0.1f * std::sin(float(x) * 0.15f + float(y) * 0.9f + float(row) * 3.0f);
                p.At(x, y) = Rgb(int(150 * f * grain), int(98 * f * grain), int(54 * f * grain));
            }
        }
        // A dark line along the top row of each plank separates it from the plank above.
        p.Fill(0, row * plank, kSize, row * plank + 1, Rgb(70, 44, 24));
        // The joint lies at least 10 pixels from either edge.
        const int joint = rnd.Range(10, kSize - 10);
        p.Fill(joint, row * plank, joint + 1, (row + 1) * plank, Rgb(70, 44, 24));
    }
    p.Noise(rnd, 0.05f);
}

// Draws a 4 by 4 checkerboard of 32-pixel tiles, each with a one-pixel grout line.
void FloorTiles(SPicture& p, CRandom& rnd)
{
    const int t = 32;
    for (int y = 0; y < kSize / t; ++y)
        for (int x = 0; x < kSize / t; ++x) {
            // An even sum of x and y gives the blue-grey tile, and an odd sum gives the light one.
            const uint32_t c = (x + y) % 2 ? Rgb(232, 228, 216) : Rgb(104, 120, 140);
            p.Fill(x * t, y * t, (x + 1) * t, (y + 1) * t, c);
            p.Frame(x * t, y * t, (x + 1) * t, (y + 1) * t, 1, Rgb(90, 90, 86));
        }
    p.Noise(rnd, 0.04f);
}

// Draws 8 rows of roof tiles, 16 pixels wide, with odd rows shifted by half a tile.
void RoofTiles(SPicture& p, CRandom& rnd)
{
    p.Fill(0, 0, kSize, kSize, Rgb(90, 30, 22));
    const int rh = 16, tw = 16;
    for (int row = 0; row < kSize / rh; ++row) {
        const int shift = (row % 2) ? tw / 2 : 0;
        for (int col = -1; col <= kSize / tw; ++col) {
            const float f = 0.85f + 0.25f * rnd.Unit();
            // cx is the tile's centre. For example, in row 1, column 0, the shift is 8, so cx = 0
            // + 8 + 8 = 16 and top = 16.
            const float cx = float(col * tw + shift) + tw / 2.0f, top = float(row * rh);
            p.Fill(int(cx - tw / 2.0f) + 1, int(top), int(cx + tw / 2.0f) - 1, int(top) + rh - 5,
                   Rgb(int(168 * f), int(64 * f), int(40 * f)));
            // A disc near the bottom of the body rounds the tile's lower end, in the same colour
            // as the body.
            p.Disc(cx, top + rh - 6, tw / 2.0f - 1, Rgb(int(168 * f), int(64 * f), int(40 * f)));
            // Darkens a strip about three pixels wide on the tile's left side, by the factor 0.75.
            p.Shade(int(cx - tw / 2.0f) + 1, int(top), int(cx - tw / 2.0f) + 4, int(top) + rh - 4, 0.75f);
        }
    }
    p.Noise(rnd, 0.06f);
}

// Scatters 300 specks of two by two pixels, each lighter or darker than the base at even odds.
void Asphalt(SPicture& p, CRandom& rnd)
{
    p.Fill(0, 0, kSize, kSize, Rgb(72, 72, 76));
    for (int i = 0; i < 300; ++i) {
        // The upper bounds leave room for the two-pixel width of the speck.
        const int x = rnd.Range(0, kSize - 2), y = rnd.Range(0, kSize - 2);
        p.Fill(x, y, x + 2, y + 2, rnd.Unit() < 0.5f ? Rgb(96, 96, 100) : Rgb(52, 52, 56));
    }
    p.Noise(rnd, 0.12f);
}

// Scatters 900 blades of grass, each one pixel wide and four tall.
void Grass(SPicture& p, CRandom& rnd)
{
    p.Fill(0, 0, kSize, kSize, Rgb(70, 122, 48));
    for (int i = 0; i < 900; ++i) {
        const int x = rnd.Range(0, kSize - 1), y = rnd.Range(0, kSize - 4);
        const uint32_t c = rnd.Unit() < 0.5f ? Rgb(96, 150, 60) : Rgb(50, 96, 36);
        p.Fill(x, y, x + 1, y + 4, c);
    }
    p.Noise(rnd, 0.08f);
}

// Draws 4 by 4 paving slabs with random brightness, each with a two-pixel joint line.
void Paving(SPicture& p, CRandom& rnd)
{
    const int t = 32;
    for (int y = 0; y < kSize / t; ++y)
        for (int x = 0; x < kSize / t; ++x) {
            const float f = 0.9f + 0.15f * rnd.Unit();
            p.Fill(x * t, y * t, (x + 1) * t, (y + 1) * t, Rgb(int(176 * f), int(172 * f), int(164 * f)));
            p.Frame(x * t, y * t, (x + 1) * t, (y + 1) * t, 2, Rgb(110, 106, 100));
        }
    p.Noise(rnd, 0.07f);
}

// Starts from the wood texture, so it draws from rnd just as Wood does. It then darkens the wood
// and adds a frame, two panels and a knob.
void Door(SPicture& p, CRandom& rnd)
{
    Wood(p, rnd);
    p.Shade(0, 0, kSize, kSize, 0.8f);
    p.Frame(0, 0, kSize, kSize, 8, Rgb(70, 40, 20));
    p.Frame(20, 16, kSize - 20, 58, 4, Rgb(80, 48, 24));
    p.Frame(20, 70, kSize - 20, kSize - 16, 4, Rgb(80, 48, 24));
    p.Disc(kSize - 26, 64, 5, Rgb(220, 190, 80));
}

// Draws a pane with a sky gradient, a diagonal highlight band and white glazing bars.
void Glass(SPicture& p, CRandom& rnd)
{
    p.VerticalGradient(0, 0, kSize, kSize, Rgb(150, 190, 220), Rgb(40, 70, 110));
    // For each column i, a band 24 pixels high ends at y = kSize - i and is mixed toward
    // near-white. The colour is taken at the band's top, clamped to row 0. For i = 0 the band
    // covers rows 104 to 128, and for i = 120 its top would be -16, so row 0 is used.
    for (int i = 0; i < kSize; ++i)
        p.Fill(i, kSize - i - 24, i + 1, kSize - i,
               Mix(p.At(i, std::max(0, kSize - i - 24)), Rgb(230, 240, 250), 0.4f));
    // A vertical bar six pixels wide through the middle. The next line adds a horizontal bar, and
    // together they split the pane into four.
    p.Fill(kSize / 2 - 3, 0, kSize / 2 + 3, kSize, Rgb(240, 240, 236));
    p.Fill(0, kSize / 2 - 3, kSize, kSize / 2 + 3, Rgb(240, 240, 236));
    p.Frame(0, 0, kSize, kSize, 8, Rgb(240, 240, 236));
    p.Noise(rnd, 0.02f);
}

// Draws 16-pixel checks in two reds, crossed by light stripes two pixels wide every 16 pixels.
void Fabric(SPicture& p, CRandom& rnd)
{
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            p.At(x, y) = ((x / 16 + y / 16) % 2) ? Rgb(150, 40, 44) : Rgb(176, 58, 60);
    for (int i = 0; i < kSize; i += 16) {
        p.Fill(i, 0, i + 2, kSize, Rgb(220, 200, 150));
        p.Fill(0, i, kSize, i + 2, Rgb(220, 200, 150));
    }
    p.Noise(rnd, 0.05f);
}

// Draws 160 leaf blobs in two greens over a dark base.
void Leaves(SPicture& p, CRandom& rnd)
{
    p.Fill(0, 0, kSize, kSize, Rgb(40, 84, 34));
    for (int i = 0; i < 160; ++i)
        p.Disc(rnd.Unit() * kSize, rnd.Unit() * kSize, 3 + rnd.Unit() * 6,
               rnd.Unit() < 0.5f ? Rgb(62, 118, 44) : Rgb(30, 66, 28));
    p.Noise(rnd, 0.08f);
}

// Draws a grey kerb with a dark joint every 64 pixels, at x = 0 and x = 64.
void Kerb(SPicture& p, CRandom& rnd)
{
    p.Fill(0, 0, kSize, kSize, Rgb(150, 148, 144));
    for (int x = 0; x < kSize; x += 64)
        p.Fill(x, 0, x + 2, kSize, Rgb(96, 94, 90));
    p.Noise(rnd, 0.1f);
}

// A garden lattice: broad wooden slats crossing every 32 pixels, clear between them (alpha 0).
void Lattice(SPicture& p, CRandom& rnd)
{
    // Clears every pixel to 0, which makes it fully transparent before the slats are drawn.
    p.Fill(0, 0, kSize, kSize, 0x00000000u);
    for (int i = 0; i < kSize; i += 32) {
        // Each of the four slat pairs takes its own red value from rnd.
        const uint32_t slat = Rgb(rnd.Range(120, 140), 88, 52);
        p.Fill(i, 0, i + 12, kSize, slat);
        p.Fill(0, i, kSize, i + 12, slat);
    }
}

// Pairs a drawing with its name. The name becomes the file name, the path and the name that
// SContext::Texture looks up.
struct SDrawing
{
    const char* name;
    void (*draw)(SPicture&, CRandom&);
};

// Page order is this order, four to a page.
const SDrawing kDrawings[] = {
    {"brick", Brick},         {"plaster", Plaster}, {"wood", Wood},     {"tiles", FloorTiles},
    {"rooftiles", RoofTiles}, {"asphalt", Asphalt}, {"grass", Grass},   {"paving", Paving},
    {"door", Door},           {"glass", Glass},     {"fabric", Fabric}, {"leaves", Leaves},
    {"kerb", Kerb},
};

} // namespace

// Searches textures from the start and returns the first entry with the given name.
const SSampleTexture& SContext::Texture(const std::string& name) const
{
    for (const SSampleTexture& t : textures)
        if (t.name == name)
            return t;
    // An unknown name returns this default-constructed entry, not an error, so callers must check
    // its fields themselves.
    static const SSampleTexture none;
    return none;
}

// Makes DirectDraw and a device table listing four texture formats and a maximum size of 256, then
// installs them in the global DX. It keeps the old DX in SavedDX for CloseTextureDevice.
bool OpenTextureDevice(std::string& error)
{
    SavedDX = DX;
    // On failure DX has not been changed yet, so only the copy in SavedDX has been made.
    if (DirectDrawCreateEx(nullptr, &DirectDraw) != DD_OK) {
        error = "no texture device: the video system could not be started";
        return false;
    }
    TextureInfoTable = new D3DDeviceInfo();
    TextureInfoTable->texturing = true;
    TextureInfoTable->hardware = true;
    // This limit matches the 256 by 256 pages that MakeTextures fills.
    TextureInfoTable->maxTextureWidth = 256;
    TextureInfoTable->maxTextureHeight = 256;
    // The formats the game's device offers.
    TextureInfoTable->textureFormats.add(Format("16 bit 0565 RGB", 16, 0xF800, 0x07E0, 0x001F, 0));
    TextureInfoTable->textureFormats.add(Format("16 bit 1555 RGBALPHA ", 16, 0x7C00, 0x03E0, 0x001F, 0x8000));
    TextureInfoTable->textureFormats.add(Format("16 bit 4444 RGBALPHA ", 16, 0x0F00, 0x00F0, 0x000F, 0xF000));
    TextureInfoTable->textureFormats.add(
        Format("32 bit 8888 RGBALPHA ", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u));
    DX.directDraw = DirectDraw;
    DX.deviceInfo = TextureInfoTable;
    // Textures keep their full width and height when both halving flags are false.
    DX.halveTextureWidths = DX.halveTextureHeights = false;
    return true;
}

// Takes down everything made by OpenTextureDevice and MakeTextures: pages first, then textures,
// then the DX state, the formats and DirectDraw. The null checks skip anything that was never
// made.
void CloseTextureDevice()
{
    CTexturePage::DeleteAll();
    // Each delete must take the texture off the list that First() reads. Otherwise this loop would
    // never end.
    while (CTexture::First())
        delete CTexture::First();
    // DX is restored before the table and DirectDraw are freed, so DX never points at freed
    // objects.
    DX = SavedDX;
    if (TextureInfoTable) {
        for (TextureFormatInfo* f : TextureInfoTable->textureFormats)
            delete f;
        delete TextureInfoTable;
        TextureInfoTable = nullptr;
    }
    if (DirectDraw) {
        DirectDraw->Release();
        DirectDraw = nullptr;
    }
}

// Draws each texture and saves it. It then loads each one as a CTexture and places it in a slot,
// four to a page, recording its place in c.textures. It can add the lattice on a page of its own,
// and at the end it builds every page. It returns false at the first failure, with c.error set.
bool MakeTextures(SContext& c)
{
    // A fixed seed makes every run draw the same pixels, as long as the drawings and their order
    // in kDrawings stay the same.
    CRandom rnd(20260101u);
    CTexturePage* page = nullptr;
    int pageNumber = 0;
    for (const SDrawing& d : kDrawings) {
        SPicture picture(kSize, kSize);
        d.draw(picture, rnd);
        const std::string file = std::string(d.name) + ".bmp";
        // Written as BMP files into the textures folder of the output.
        if (!picture.Save(c.out / "textures" / file, c.error))
            return false;
        SSampleTexture t;
        t.name = d.name;
        t.path = "textures\\" + file;
        // Loaded from the file under the Windows-style path the pages keep.
        auto* texture = new CTexture();
        if (!texture->Load(t.path.c_str(), false)) {
            c.error = (c.out / "textures" / file).string() + ": the texture could not be made from it";
            delete texture;
            return false;
        }
        // A new page starts when there is none yet or the current one holds four entries. Pages
        // are numbered from 1. With 13 drawings, the pages hold 4, 4, 4 and 1 entries.
        if (!page || page->count() == 4) {
            page = new CTexturePage();
            page->number = ++pageNumber;
        }
        // The slot is the count before the push. For example, glass, the tenth drawing, lands on
        // page 3 in slot 1.
        const int slot = page->count();
        CTexturePageEntry entry;
        entry.texture = texture;
        // For slot 1 this gives {128, 0, 256, 128}, for slot 2 {0, 128, 128, 256}, and for slot 3
        // {128, 128, 256, 256}.
        entry.pageRect =
            RECT{(slot % 2) * kSize, (slot / 2) * kSize, (slot % 2 + 1) * kSize, (slot / 2 + 1) * kSize};
        entry.textureRect = RECT{0, 0, 256, 256};
        page->entries.push_back(entry);
        t.pageNumber = page->number;
        t.pageEntry = slot;
        t.pageRect[0] = entry.pageRect.left;
        t.pageRect[1] = entry.pageRect.top;
        t.pageRect[2] = entry.pageRect.right;
        t.pageRect[3] = entry.pageRect.bottom;
        // Copied from the page as it stands right after this entry is added.
        t.pageWidth = page->width;
        t.pageHeight = page->height;
        c.textures.push_back(t);
    }
    // With 13 drawings, the lattice page is number 5. It is saved as a TGA, which can keep the
    // alpha of the clear gaps, unlike the BMP files above.
    if (c.pergola) {
        // Alone on a page of its own, so that the page keeps its alpha; in the page's lower right
        // quarter, which a page held at half its size keeps only at half the coordinates.
        SPicture picture(kSize, kSize);
        Lattice(picture, rnd);
        if (!picture.Save(c.out / "textures" / "lattice.tga", c.error))
            return false;
        SSampleTexture t;
        t.name = "lattice";
        t.path = "textures\\lattice.tga";
        auto* texture = new CTexture();
        if (!texture->Load(t.path.c_str(), false)) {
            c.error =
                (c.out / "textures" / "lattice.tga").string() + ": the texture could not be made from it";
            delete texture;
            return false;
        }
        page = new CTexturePage();
        page->number = ++pageNumber;
        CTexturePageEntry entry;
        entry.texture = texture;
        // The lower right quarter, which is slot 3 in the layout above.
        entry.pageRect = RECT{kSize, kSize, 2 * kSize, 2 * kSize};
        entry.textureRect = RECT{0, 0, 256, 256};
        page->entries.push_back(entry);
        t.pageNumber = page->number;
        t.pageEntry = 0;
        // This must match entry.pageRect, because c.textures reports the place the page really
        // uses.
        t.pageRect[0] = t.pageRect[1] = kSize;
        t.pageRect[2] = t.pageRect[3] = 2 * kSize;
        t.pageWidth = page->width;
        t.pageHeight = page->height;
        c.textures.push_back(t);
    }
    // Build runs only after every entry is in place, so each page is built with its full set. If
    // it fails, pages and textures stay allocated, and CloseTextureDevice frees them.
    for (CTexturePage* p = CTexturePage::First(); p; p = p->next)
        if (!p->Build()) {
            c.error = "texture page " + std::to_string(p->number) + " could not be built";
            return false;
        }
    return true;
}

} // namespace sample
