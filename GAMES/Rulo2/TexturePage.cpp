/*
 * Texture pages: atlases that put several textures side by side on one surface, each entry mapping
 * a rectangle of the page (pageRect, in page pixels) to a part of its texture (textureRect, in
 * 1/256ths of the texture). The editor places entries with AddTexture, ResizeEntry and DragEntry,
 * and Build blits them into a device surface in the format most entries share. Every page is
 * linked into one list headed by s_first in creation order. SavePages and SaveUsedPages write that
 * list as a TEXP section of PAGE chunks, optionally with the page's 16-bit pixels. LoadPages reads
 * them back, and in the game a page is made from those stored pixels through
 * CreateFromStoredPixels, possibly DXT1-compressed and mip-mapped.
 */
#include "GAMES/Rulo2/TexturePage.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/DirectXError.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Files.h"

// Head of the singly linked page list; the constructor appends at the tail, so LoadPages'
// numbering 1, 2, ... follows list order.
CTexturePage* CTexturePage::s_first = nullptr;

namespace {

bool RectsOverlap(const RECT& a, const RECT& b)
{
    // Half-open rectangles: [0,32) and [32,64) only touch and do not overlap, so entries may sit
    // edge to edge.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool RectsEqual(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT MakeRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    RECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

// Before an entry of a page is removed: every material that uses (page, index)
// loses it and higher indexes of that page move down by one.
void DropFromModels(CTexturePage* page, int32_t index)
{
    if (ModelListRoot)
        RemoveTextureFromModels(ModelListRoot, page, index);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    // When v < lo this returns lo even if lo > hi, so lo wins over hi.
    return v < lo ? lo : (v > hi ? hi : v);
}

// The stored page pixel of an ARGB colour: 5-5-5, with a 1-bit alpha on top.
uint16_t To1555(uint32_t argb, bool alpha)
{
    // Keeps the top five bits of each 8-bit channel. Example: 0xFF808080 gives r = g = b = 0x10
    // and p = 0x4210; with alpha, 0xFF >= 0x80 adds 0x8000 to give 0xC210.
    const uint32_t r = (argb >> 19) & 0x1F, g = (argb >> 11) & 0x1F, b = (argb >> 3) & 0x1F;
    uint32_t p = (r << 10) | (g << 5) | b;
    if (alpha && (argb >> 24) >= 0x80)
        p |= 0x8000;
    return uint16_t(p);
}

bool Is555(const TextureFormatInfo* f)
{
    // Compares bit counts only, not mask positions, so any 5-5-5 layout passes.
    return CountBits(f->format.dwRBitMask) == 5 && CountBits(f->format.dwGBitMask) == 5 &&
           CountBits(f->format.dwBBitMask) == 5;
}

bool Is565(const TextureFormatInfo* f)
{
    return CountBits(f->format.dwRBitMask) == 5 && CountBits(f->format.dwGBitMask) == 6 &&
           CountBits(f->format.dwBBitMask) == 5;
}

} // namespace

CTexturePage::CTexturePage()
{
    // A new page is 256x256 until ReadEntries sets the size from a chunk.
    width = 256;
    height = 256;
    // Walks pointer-to-link to the last null link and appends there, so the list keeps creation
    // order.
    CTexturePage** link = &s_first;
    while (*link)
        link = &(*link)->next;
    *link = this;
}

CTexturePage::~CTexturePage()
{
    // Unlinks this page through the link that points at it; DeleteAll and DeleteAllTextures rely
    // on this to advance past a deleted head.
    for (CTexturePage** link = &s_first; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
    next = nullptr;
}

void CTexturePage::MoveToEnd()
{
    // Nothing happens when the page is not in the list. Otherwise it is unlinked, and the walk to
    // the tail continues from the same link rather than restarting at the head.
    CTexturePage** link = &s_first;
    while (*link && *link != this)
        link = &(*link)->next;
    if (!*link)
        return;
    *link = next;
    next = nullptr;
    while (*link)
        link = &(*link)->next;
    *link = this;
}

void CTexturePage::DeleteAll()
{
    // Each delete unlinks the head in the destructor, so s_first moves on until the list is empty.
    while (s_first)
        delete s_first;
}

CTexturePage* CTexturePage::FindByNumber(int32_t wanted)
{
    // First page with that number, or null; numbers come from LoadPages and stay 0 for pages made
    // otherwise.
    for (CTexturePage* p = s_first; p; p = p->next)
        if (p->number == wanted)
            return p;
    return nullptr;
}

void CTexturePage::Release()
{
    // Drops the device surface and any stored pixel rows, but keeps width, height and entries so
    // Build can make the page again.
    ReleaseSurface();
    storedRows.clear();
    format = nullptr;
    bitDepth = 0;
}

bool CTexturePage::Overlaps(const RECT& r, int32_t except) const
{
    // `except` is skipped so that an entry being moved or resized is not tested against its own
    // old rectangle.
    for (int32_t i = 0; i < count(); ++i)
        if (i != except && RectsOverlap(entries[size_t(i)].pageRect, r))
            return true;
    return false;
}

bool CTexturePage::AddTexture(CTexture* texture)
{
    if (!texture)
        return false;
    // A page with no format yet (never built) takes a texture of any format; Build settles the
    // format later.
    if (format && texture->format != format) {
        MessageBoxInfo("Can't add texture to page. Wrong texture-format.");
        return false;
    }
    // An entry starts at a quarter of the texture's size. Example: a 128x64 texture gives a 32x16
    // entry, and anything under kMinEntrySize is raised to it.
    int32_t w = texture->width / 4, h = texture->height / 4;
    if (w < kMinEntrySize)
        w = kMinEntrySize;
    if (h < kMinEntrySize)
        h = kMinEntrySize;
    // Only the height is checked here. An entry wider than the page never enters the inner loop,
    // so it reaches the same warning at the end.
    if (height < h) {
        MessageBoxWarning("Not enough room in texture-page to add texture");
        return false;
    }
    // First fit: rows are tried from the top one pixel at a time, and within a row positions run
    // left to right.
    for (int32_t y = 0; y <= height - h; ++y) {
        int32_t x = 0;
        while (x <= width - w) {
            const RECT candidate = MakeRect(x, y, x + w, y + h);
            const CTexturePageEntry* hit = nullptr;
            for (const CTexturePageEntry& e : entries) {
                if (RectsOverlap(e.pageRect, candidate)) {
                    hit = &e;
                    break;
                }
            }
            if (!hit) {
                CTexturePageEntry entry;
                entry.texture = texture;
                entry.pageRect = candidate;
                // 0..256 in 1/256ths covers the whole texture.
                entry.textureRect = MakeRect(0, 0, 256, 256);
                entries.push_back(entry);
                return true;
            }
            // Jumps past the blocking entry's right edge instead of stepping one pixel at a time.
            x = hit->pageRect.right;
        }
    }
    MessageBoxWarning("Not enough room in texture-page to add texture");
    return false;
}

void CTexturePage::removeTexture(int32_t index)
{
    // Only the entry is erased; callers that must keep materials consistent call DropFromModels
    // first, as PurgeMissingTextures and Build do.
    if (index < 0 || index >= count())
        return;
    entries.erase(entries.begin() + index);
}

bool CTexturePage::ResizeEntry(int32_t index, int32_t dw, int32_t dh)
{
    if (index < 0 || index >= count())
        return false;
    CTexturePageEntry& e = entries[size_t(index)];
    RECT r = e.pageRect;
    // Only the right and bottom edges move; dw and dh may be negative to shrink the entry.
    r.right += dw;
    r.bottom += dh;
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height) {
        MessageBoxWarning("Not enough room in texture-page to perform operation");
        return false;
    }
    // A result below kMinEntrySize is refused silently; leaving the page or overlapping another
    // entry shows a warning instead.
    if (r.right - r.left < kMinEntrySize || r.bottom - r.top < kMinEntrySize)
        return false;
    if (Overlaps(r, index)) {
        MessageBoxWarning("Not enough room in texture-page to perform operation");
        return false;
    }
    // False on an unchanged rectangle lets the caller tell that nothing moved.
    if (RectsEqual(r, e.pageRect))
        return false;
    e.pageRect = r;
    return true;
}

bool CTexturePage::DragEntry(int32_t index, const RECT& startPage, const RECT& startTexture, int32_t dx,
                             int32_t dy, uint32_t edges)
{
    if (index < 0 || index >= count())
        return false;
    CTexturePageEntry& e = entries[size_t(index)];
    const bool moveL = edges & DRAG_LEFT, moveT = edges & DRAG_TOP;
    const bool moveR = edges & DRAG_RIGHT, moveB = edges & DRAG_BOTTOM;

    // The target is always computed from the rectangle at the start of the drag plus the total
    // offset, so repeated calls during one drag do not add up.
    RECT target = startPage;
    if (moveL)
        target.left += dx;
    if (moveR)
        target.right += dx;
    if (moveT)
        target.top += dy;
    if (moveB)
        target.bottom += dy;

    // One correction per axis is applied to every moved edge, so a whole-entry move (both edges
    // flagged) is pushed back inside without changing size. When a rectangle sticks out on both
    // sides, the right or bottom correction wins.
    int32_t cx = 0, cy = 0;
    if (target.left < 0)
        cx = -target.left;
    if (target.top < 0)
        cy = -target.top;
    if (target.right > width)
        cx = width - target.right;
    if (target.bottom > height)
        cy = height - target.bottom;
    if (moveL)
        target.left += cx;
    if (moveR)
        target.right += cx;
    if (moveT)
        target.top += cy;
    if (moveB)
        target.bottom += cy;

    // The edge being dragged gives way. Dragging the left edge of a 16-wide entry 10 pixels right
    // with a minimum of 8 puts left back at right - 8.
    if (target.right - target.left < kMinEntrySize) {
        if (moveL)
            target.left = target.right - kMinEntrySize;
        else
            target.right = target.left + kMinEntrySize;
    }
    if (target.bottom - target.top < kMinEntrySize) {
        if (moveT)
            target.top = target.bottom - kMinEntrySize;
        else
            target.bottom = target.top + kMinEntrySize;
    }

    const RECT current = e.pageRect;
    auto displaced = [&](int32_t ox, int32_t oy) {
        RECT r = current;
        if (moveL)
            r.left += ox;
        if (moveR)
            r.right += ox;
        if (moveT)
            r.top += oy;
        if (moveB)
            r.bottom += oy;
        return r;
    };
    // Only the first entry hit by the target matters. The moved edges are then advanced from the
    // current rectangle one pixel at a time, Y first and then X at the Y found, up to the furthest
    // offset that still overlaps nothing.
    for (int32_t i = 0; i < count(); ++i) {
        if (i == index || !RectsOverlap(entries[size_t(i)].pageRect, target))
            continue;
        // Left takes priority over right (and top over bottom), so a whole-entry move measures the
        // wanted offset from the left or top edge.
        const int32_t wantX = moveL ? target.left - current.left : (moveR ? target.right - current.right : 0);
        const int32_t wantY = moveT ? target.top - current.top : (moveB ? target.bottom - current.bottom : 0);
        int32_t foundY = 0, foundX = 0;
        const int32_t stepY = wantY > 0 ? 1 : -1;
        // d runs stepY, 2*stepY, ... up to wantY inclusive. Example: wantY = 3 tries 1, 2, 3 and
        // stops at the first offset that collides.
        for (int32_t d = stepY; wantY != 0 && d != wantY + stepY; d += stepY) {
            if (Overlaps(displaced(0, d), index))
                break;
            foundY = d;
        }
        const int32_t stepX = wantX > 0 ? 1 : -1;
        for (int32_t d = stepX; wantX != 0 && d != wantX + stepX; d += stepX) {
            if (Overlaps(displaced(d, foundY), index))
                break;
            foundX = d;
        }
        target = displaced(foundX, foundY);
        break;
    }

    // An unchanged rectangle returns false and leaves textureRect alone.
    if (RectsEqual(target, current))
        return false;
    const RECT previousTexture = e.textureRect;
    e.pageRect = target;

    // With DRAG_CROP, the texture part follows the edges in proportion, so the picture stays put
    // on the page while the entry crops it.
    if (edges & DRAG_CROP) {
        const int32_t spw = startPage.right - startPage.left, sph = startPage.bottom - startPage.top;
        const int32_t stw = startTexture.right - startTexture.left,
                      sth = startTexture.bottom - startTexture.top;
        if (spw != 0 && sph != 0) {
            RECT t;
            // Each edge moves by its page delta times texture size over page size. Example:
            // startPage 0..64 and startTexture 0..256 give stw/spw = 4, so dragging the left edge
            // right by 8 sets t.left = 8*256/64 = 32.
            t.left = (target.left - startPage.left) * stw / spw + startTexture.left;
            t.right = (target.right - startPage.right) * stw / spw + startTexture.right;
            t.top = (target.top - startPage.top) * sth / sph + startTexture.top;
            t.bottom = (target.bottom - startPage.bottom) * sth / sph + startTexture.bottom;
            // Left and top are kept between 0 and the previous texture right or bottom; right and
            // bottom stay between the new left or top and 256 (or the left or top when that is
            // larger).
            t.left = Clamp(t.left, 0, previousTexture.right > 0 ? previousTexture.right : 0);
            t.right = Clamp(t.right, t.left, 256 > t.left ? 256 : t.left);
            t.top = Clamp(t.top, 0, previousTexture.bottom > 0 ? previousTexture.bottom : 0);
            t.bottom = Clamp(t.bottom, t.top, 256 > t.top ? 256 : t.top);
            e.textureRect = t;
        }
    }
    return true;
}

void CTexturePage::PurgeMissingTextures()
{
    // Walks backwards so that erasing entry i leaves the indexes of the entries still to be
    // visited unchanged.
    for (int32_t i = count() - 1; i >= 0; --i) {
        if (entries[size_t(i)].texture)
            continue;
        // The models are updated while index i still names the entry, before removeTexture shifts
        // the later entries down.
        DropFromModels(this, i);
        removeTexture(i);
        LogPrintf("Removed texture from texture-page due to lack of texture");
    }
}

CTexturePage* CTexturePage::FindEqual(CTexturePage* other)
{
    if (!other)
        return nullptr;
    // Searches from this page onwards, never matching `other` itself. Entries must agree in order,
    // in texture pointer and in both rectangles.
    for (CTexturePage* p = this; p; p = p->next) {
        if (p == other || p->count() != other->count())
            continue;
        bool same = true;
        for (int32_t i = 0; i < p->count() && same; ++i) {
            const CTexturePageEntry& a = p->entries[size_t(i)];
            const CTexturePageEntry& b = other->entries[size_t(i)];
            same = a.texture == b.texture && RectsEqual(a.pageRect, b.pageRect) &&
                   RectsEqual(a.textureRect, b.textureRect);
        }
        if (same)
            return p;
    }
    return nullptr;
}

bool CTexturePage::Build()
{
    D3DDeviceInfo* info = TextureDeviceInfo();
    if (!TextureDeviceCanTexture() || entries.empty())
        return false;
    // A device reporting 0 as its maximum is treated as allowing 256.
    const uint32_t maxW = info->maxTextureWidth ? info->maxTextureWidth : 256;
    const uint32_t maxH = info->maxTextureHeight ? info->maxTextureHeight : 256;
    if (width <= 0 || height <= 0 || uint32_t(width) > maxW || uint32_t(height) > maxH) {
        LogPrintf("Driver does not support %dx%d texture size", width, height);
        return false;
    }

    // Counts the entries per texture format; entries without a texture count under a null format.
    std::vector<std::pair<const TextureFormatInfo*, int32_t>> tally;
    for (const CTexturePageEntry& e : entries) {
        const TextureFormatInfo* f = e.texture ? e.texture->format : nullptr;
        bool counted = false;
        for (auto& t : tally) {
            if (t.first == f) {
                ++t.second;
                counted = true;
                break;
            }
        }
        if (!counted)
            tally.emplace_back(f, 1);
    }
    const TextureFormatInfo* winner = nullptr;
    int32_t best = 0;
    for (const auto& t : tally) {
        // Strictly greater, so on a tie the format met first in entry order wins. If the null
        // format wins, the page is not built.
        if (t.second > best) {
            winner = t.first;
            best = t.second;
        }
    }
    if (!winner) {
        LogPrintf("No appropriate texture-format found");
        return false;
    }
    format = winner;
    bitDepth = winner->bitsPerPixel;

    // Every entry not in the winning format (or without a texture) is dropped from models and
    // removed, and the scan restarts from index 0 after each removal.
    for (int32_t i = 0; i < count();) {
        const CTexturePageEntry& e = entries[size_t(i)];
        if (e.texture && e.texture->format == winner) {
            ++i;
            continue;
        }
        LogPrintf("Some textures within texture-page use different texture-formats. Removing them.");
        DropFromModels(this, i);
        removeTexture(i);
        i = 0;
    }

    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_HINTSTATIC;
    desc.dwTextureStage = 0;
    desc.ddpfPixelFormat = winner->format;
    // Hardware devices get a managed texture; a software device keeps it in system memory.
    if (info->hardware)
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    else
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    const bool halveW = DX.halveTextureWidths, halveH = DX.halveTextureHeights;
    // The halving flags halve the surface without changing the logical width and height. Example:
    // a 256x256 page becomes a 128x128 surface, and every rectangle below is halved to match.
    desc.dwWidth = uint32_t(halveW && width > 1 ? width / 2 : width);
    desc.dwHeight = uint32_t(halveH && height > 1 ? height / 2 : height);
    // The old surface and any stored rows go before the new surface is made, so a failed build
    // leaves the page with no surface.
    ReleaseSurface();
    storedRows.clear();
    const HRESULT hr = TextureDirectDraw()->CreateSurface(&desc, &surface, nullptr);
    if (FAILED(hr)) {
        ReportDXError(__FILE__, __LINE__, hr);
        Release();
        return false;
    }

    for (const CTexturePageEntry& e : entries) {
        CTexture* t = e.texture;
        if (!t || !t->surface)
            continue;
        // The 1/256 units become texture pixels. Example: textureRect 0,0,128,256 on a 64x64
        // texture gives src 0,0,32,64; the blit scales it to fit pageRect.
        RECT src = MakeRect(e.textureRect.left * t->width / 256, e.textureRect.top * t->height / 256,
                            e.textureRect.right * t->width / 256, e.textureRect.bottom * t->height / 256);
        RECT dst = e.pageRect;
        if (halveW) {
            src.left /= 2;
            src.right /= 2;
            dst.left /= 2;
            dst.right /= 2;
        }
        if (halveH) {
            src.top /= 2;
            src.bottom /= 2;
            dst.top /= 2;
            dst.bottom /= 2;
        }
        surface->Blt(&dst, t->surface, &src, DDBLT_WAIT, nullptr);
    }

    // A palettised page takes the palette of the first entry whose surface has one; otherwise it
    // uses the blank table.
    if (winner->palettised) {
        IDirectDrawPalette* source = nullptr;
        for (const CTexturePageEntry& e : entries)
            if (e.texture && e.texture->surface && e.texture->surface->palette) {
                source = e.texture->surface->palette;
                break;
            }
        const PALETTEENTRY blank[256];
        const HRESULT phr = SetNewPalette(TextureDirectDraw(), surface, source ? source->entries : blank);
        if (FAILED(phr)) {
            ReportDXError(__FILE__, __LINE__, phr);
            Release();
            return false;
        }
    }
    return true;
}

bool CTexturePage::Restore()
{
    // A page never built is built. A page whose format still matches a record of the new device's
    // list is kept as it is. Any other page is released and rebuilt, which may choose a different
    // format.
    if (!format) {
        Release();
        return Build();
    }
    if (FindEqualTextureFormat(format))
        return true;
    Release();
    return Build();
}

// ---- the TEXP section -----------------------------------------------------

IDirectDrawSurface7* CTexturePage::ComposeFullSize()
{
    // Returns a system-memory surface at the page's logical size, or null. The caller releases it,
    // as WritePixels does.
    IDirectDraw7* dd = TextureDirectDraw();
    D3DDeviceInfo* info = TextureDeviceInfo();
    if (!dd || !info || !format)
        return nullptr;
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat = format->format;
    desc.dwWidth = uint32_t(width);
    desc.dwHeight = uint32_t(height);
    IDirectDrawSurface7* full = nullptr;
    if (FAILED(dd->CreateSurface(&desc, &full, nullptr)))
        return nullptr;
    // The textures are read again as the page's build reads them when nothing is halved.
    const bool halveW = DX.halveTextureWidths, halveH = DX.halveTextureHeights;
    // The halving flags and TextureLoadFailed are saved so that these reloads neither halve the
    // textures nor mark the world load as failed; all three are put back before returning.
    const bool loadFailed = TextureLoadFailed;
    DX.halveTextureWidths = DX.halveTextureHeights = false;
    for (const CTexturePageEntry& e : entries) {
        CTexture* t = e.texture;
        if (!t || !t->surface)
            continue;
        IDirectDrawSurface7* source = t->surface;
        std::unique_ptr<CTexture> copy;
        // The loaded file is preferred over the path given to Load. A failed reload, or one that
        // comes out in a different format, keeps the texture's own possibly halved surface.
        const std::string& path = !t->resolvedPath.empty() ? t->resolvedPath : t->sourcePath;
        if (!path.empty()) {
            copy = std::make_unique<CTexture>();
            if (copy->Load(path.c_str(), t->colourKeyed) && copy->format == t->format)
                source = copy->surface;
        }
        // A texture without a file (made in memory) gives what its surface holds.
        DDSURFACEDESC2 sourceDesc;
        // `copy` lives until the end of the iteration, so its surface is still there when the Blt
        // below reads it.
        if (FAILED(source->GetSurfaceDesc(&sourceDesc)))
            continue;
        const int32_t sw = int32_t(sourceDesc.dwWidth), sh = int32_t(sourceDesc.dwHeight);
        RECT src = MakeRect(e.textureRect.left * sw / 256, e.textureRect.top * sh / 256,
                            e.textureRect.right * sw / 256, e.textureRect.bottom * sh / 256);
        RECT dst = e.pageRect;
        full->Blt(&dst, source, &src, DDBLT_WAIT, nullptr);
    }
    DX.halveTextureWidths = halveW;
    DX.halveTextureHeights = halveH;
    TextureLoadFailed = loadFailed;
    return full;
}

bool CTexturePage::WritePixels(CChunkWriter& w)
{
    // Stored as the reader takes them: 5-5-5 (1-5-5-5 with alpha) at the page's logical size.
    // What the section gave is written back unchanged; otherwise the surface is read, or, when
    // the display holds it smaller than the page, the page composed again at its own size.
    const bool alpha = TextureFormatHasAlpha(format);
    const size_t rowBytes = size_t(width) * 2;
    // Stored rows are reused only when they cover exactly width*2 by height bytes. They are
    // written with the alpha flag they were read with, not the current format's.
    if (!storedRows.empty() && storedRows.size() == rowBytes * size_t(height))
        return w.WriteId(ChunkId("TXPG")) && w.WriteBool(storedAlpha) &&
               w.WriteBytes(storedRows.data(), storedRows.size());
    DDSURFACEDESC2 desc;
    if (!surface || FAILED(surface->GetSurfaceDesc(&desc)))
        return w.WriteU32(0);
    IDirectDrawSurface7* source = surface;
    // Only a surface smaller than the page (halved) is composed again; when composing fails, the
    // halved surface is scaled up by sampling below.
    if (desc.dwWidth < uint32_t(width) || desc.dwHeight < uint32_t(height))
        if (IDirectDrawSurface7* full = ComposeFullSize())
            source = full;
    if (FAILED(source->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        if (source != surface)
            source->Release();
        return w.WriteU32(0);
    }
    const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    const uint32_t sw = desc.dwWidth, sh = desc.dwHeight;
    std::vector<uint8_t> row(rowBytes);
    bool ok = w.WriteId(ChunkId("TXPG")) && w.WriteBool(alpha);
    for (int32_t y = 0; ok && y < height; ++y) {
        // Nearest sampling. Example: a 256-high page read from a 128-high surface takes source row
        // y*128/256 = y/2, so each row is written twice.
        const uint32_t sy = uint32_t(int64_t(y) * sh / height);
        const uint8_t* line = static_cast<const uint8_t*>(desc.lpSurface) + size_t(sy) * size_t(desc.lPitch);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t sx = uint32_t(int64_t(x) * sw / width);
            const uint16_t p =
                To1555(D3DReadARGB(desc.ddpfPixelFormat, line + size_t(sx) * size_t(bytes)), alpha);
            // Low byte first, the order FillStagingSurface reads the stored pixels in.
            row[size_t(x) * 2] = uint8_t(p);
            row[size_t(x) * 2 + 1] = uint8_t(p >> 8);
        }
        ok = w.WriteBytes(row.data(), row.size());
    }
    source->Unlock(nullptr);
    if (source != surface)
        source->Release();
    return ok;
}

bool CTexturePage::WritePage(CChunkWriter& w)
{
    // PAGE chunk layout: width, height, keptWord and the entry count, then per entry a path string
    // and eight ints (pageRect then textureRect), then the pixel part.
    if (!w.BeginChunk(ChunkId("PAGE"), kVersion) || !w.WriteI32(width) || !w.WriteI32(height) ||
        !w.WriteI32(keptWord) || !w.WriteI32(count()))
        return false;
    for (const CTexturePageEntry& e : entries) {
        // Entries whose texture was never loaded still save the path they were read with, so the
        // reference is not lost.
        const std::string path = TexturePathForSaving(e.texture ? e.texture->sourcePath : e.path);
        if (!w.WriteString(path.empty() ? nullptr : path.c_str()))
            return false;
        const RECT& p = e.pageRect;
        const RECT& t = e.textureRect;
        if (!w.WriteI32(p.left) || !w.WriteI32(p.top) || !w.WriteI32(p.right) || !w.WriteI32(p.bottom) ||
            !w.WriteI32(t.left) || !w.WriteI32(t.top) || !w.WriteI32(t.right) || !w.WriteI32(t.bottom))
            return false;
    }
    // Pixels are written only for a 16-bit page that has a surface and a format; anything else
    // writes the 0 word.
    const bool pixels = bitDepth == 16 && surface && format ? WritePixels(w) : w.WriteU32(0);
    return pixels && w.EndChunk();
}

bool CTexturePage::SavePages(CChunkWriter& w)
{
    if (!w.WriteMarker(ChunkId("TEXP")))
        return false;
    // Writes this page and every page after it in the list, all bracketed by TEXP and END markers.
    for (CTexturePage* p = this; p; p = p->next)
        if (!p->WritePage(w))
            return false;
    return w.WriteMarker(ChunkId("END "));
}

bool CTexturePage::SaveUsedPages(CTexturePage* first, CChunkWriter& w)
{
    if (!w.WriteMarker(ChunkId("TEXP")))
        return false;
    // Same layout as SavePages, but only pages flagged `used` are written, starting from `first`.
    for (CTexturePage* p = first; p; p = p->next)
        if (p->used && !p->WritePage(w))
            return false;
    return w.WriteMarker(ChunkId("END "));
}

namespace {

// A 16-bit device format for the stored X1R5G5B5 or A1R5G5B5 pixels; without
// alpha, R5G6B5 will do (`convert`: the pixels must be converted to it).
const TextureFormatInfo* PageFormat(bool alpha, bool& convert)
{
    // Search order: a 16-bit 5-5-5 format with the same alpha (A1R5G5B5 or X1R5G5B5), then, only
    // without alpha, R5G6B5 with conversion.
    convert = false;
    D3DDeviceInfo* info = TextureDeviceInfo();
    if (!info)
        return nullptr;
    for (TextureFormatInfo* f : info->textureFormats)
        if (!f->compressed && f->bitsPerPixel == 16 && bool(f->hasAlpha) == alpha && Is555(f))
            return f;
    if (alpha)
        return nullptr;
    for (TextureFormatInfo* f : info->textureFormats)
        if (!f->compressed && f->bitsPerPixel == 16 && !f->hasAlpha && Is565(f)) {
            convert = true;
            return f;
        }
    return nullptr;
}

// In the game, pages without alpha are compressed where the hardware offers
// DXT1; the 16-bit surface then only stages the stored pixels.
const TextureFormatInfo* CompressedPageFormat(bool alpha)
{
    // The DXT1 four-character code packed first character in the low byte.
    constexpr uint32_t kDXT1 = uint32_t('D') | uint32_t('X') << 8 | uint32_t('T') << 16 | uint32_t('1') << 24;
    D3DDeviceInfo* device = TextureDeviceInfo();
    if (!GameModeFlag || alpha || !device || !device->hardware || !device->hasCompressedFormats)
        return nullptr;
    for (TextureFormatInfo* f : device->textureFormats)
        if (f->compressed && (f->format.dwFlags & DDPF_FOURCC) && f->format.dwFourCC == kDXT1)
            return f;
    return nullptr;
}

} // namespace

bool CTexturePage::ReadPage(CChunkReader& r)
{
    // Version 0 has no size and versions below 2 have no pixel part, so such chunks end after the
    // entries.
    const uint32_t version = r.ReadU32();
    if (!ReadEntries(r, version))
        return false;
    if (version < 2)
        return true;
    // A page without pixels stores a 0 word where "TXPG" stands. Any other word is a "TXPG"
    // whose id was damaged: read as a page without pixels, the page would lose its picture.
    const uint32_t tag = r.PeekId();
    // PeekId leaves the word unread, so the tag can be checked before ReadId consumes it.
    if (tag == 0)
        return true;
    if (tag != ChunkId("TXPG")) {
        LogPrintf("Damaged texture-page pixels at offset %zu: \"%s\" stands where \"TXPG\" belongs",
                  r.FileOffset(), ChunkIdText(tag).c_str());
        return false;
    }
    r.ReadId();
    const bool alpha = r.ReadBool();
    storedPixels = true;
    storedAlpha = alpha;
    const size_t rowBytes = size_t(width) * 2;
    // ReadEntries refused a width of 0 or less, so rowBytes is at least 2. Dividing Remaining by
    // it avoids the overflow that multiplying rowBytes by height could give.
    if (!r.Ok() || r.Remaining() / rowBytes < size_t(height)) {
        LogPrintf("Damaged texture-page pixels at offset %zu: %dx%d pixels do not fit the chunk",
                  r.FileOffset(), width, height);
        return false;
    }
    // A page the device cannot take keeps its entries: the body is not damaged.
    const uint8_t* pixels = r.Take(rowBytes * size_t(height));
    // The rows are kept only outside game mode and only when a surface was made, so the editor can
    // write them back unchanged. storedPixels is set even when the device took none.
    if (CreateFromStoredPixels(pixels, alpha, 0, Settings.mipMap, true, "a texture-page") && !GameModeFlag)
        storedRows.assign(pixels, pixels + rowBytes * size_t(height));
    return true;
}

bool CTexturePage::ReadEntries(CChunkReader& r, uint32_t version)
{
    // A version 0 chunk keeps the default 256x256.
    int32_t w = 256, h = 256;
    if (version >= 1) {
        w = r.ReadI32();
        h = r.ReadI32();
    }
    keptWord = r.ReadI32();
    const int32_t n = r.ReadI32();
    // An entry takes at least a 4-byte string and two rectangles.
    constexpr size_t kMinEntryBytes = 4 + 32;
    // Sizes must be 1..4096, and the entry count must fit the bytes left at 36 per entry, so a
    // damaged count is refused before reserve allocates for it.
    if (!r.Ok() || w <= 0 || h <= 0 || w > 4096 || h > 4096 || n < 0 ||
        size_t(n) > r.Remaining() / kMinEntryBytes) {
        LogPrintf("Damaged texture-page at offset %zu: size %dx%d, %d entries", r.FileOffset(), w, h, n);
        return false;
    }
    width = w;
    height = h;
    entries.clear();
    entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        CTexturePageEntry e;
        e.path = TexturePathAsRead(r.ReadPaddedString());
        // Only outside game mode are textures looked up: an already loaded one for the same file,
        // or else a newly loaded one kept only when Load succeeds. In the game the entries keep
        // just their paths.
        if (!GameModeFlag && !e.path.empty()) {
            e.texture = CTexture::FindByFile(e.path);
            if (!e.texture) {
                auto t = std::make_unique<CTexture>();
                if (t->Load(e.path.c_str(), false))
                    e.texture = t.release();
            }
        }
        // pageRect is read first, then textureRect, each as left, top, right, bottom, the order
        // WritePage writes them in.
        RECT* rects[2] = {&e.pageRect, &e.textureRect};
        for (RECT* rc : rects) {
            rc->left = r.ReadI32();
            rc->top = r.ReadI32();
            rc->right = r.ReadI32();
            rc->bottom = r.ReadI32();
        }
        if (!r.Ok()) {
            LogPrintf("Damaged texture-page entry %d at offset %zu", i, r.FileOffset());
            return false;
        }
        entries.push_back(e);
    }
    return true;
}

bool CTextureSurface::CreateFromStoredPixels(const uint8_t* pixels, bool alpha, uint32_t textureStage,
                                             bool mipMap, bool compressible, const char* what)
{
    bool convert = false;
    // convert is set only when the stored 5-5-5 pixels must become 5-6-5.
    const TextureFormatInfo* chosen = PageFormat(alpha, convert);
    if (!chosen || !TextureDirectDraw()) {
        LogPrintf("No appropriate texture-format found");
        return false;
    }
    // The 16-bit format is set first because FillStagingSurface reads format->format and bitDepth.
    // A compressed format replaces it only once the staging surface is filled.
    format = chosen;
    bitDepth = chosen->bitsPerPixel;
    const TextureFormatInfo* compressed = compressible ? CompressedPageFormat(alpha) : nullptr;
    DDSURFACEDESC2 desc;
    if (!FillStagingSurface(pixels, convert, compressed != nullptr, textureStage, desc))
        return false;
    // Without compression or mip-mapping, the staging surface is kept as the final surface.
    if (compressed || mipMap) {
        if (compressed)
            format = compressed;
        if (!CopyToFinalSurface(desc, mipMap))
            return false;
        // When compression saved something, that log line replaces the plain one below.
        if (compressed && LogCompressionSaving(what))
            return true;
    }
    LogPrintf("Using texture-format '%s' for %s", format->name.c_str(), what);
    return true;
}

bool CTextureSurface::FillStagingSurface(const uint8_t* pixels, bool convert, bool compressed,
                                         uint32_t textureStage, DDSURFACEDESC2& desc)
{
    D3DDeviceInfo* device = TextureDeviceInfo();
    const size_t rowBytes = size_t(width) * 2;
    // Also halved whenever high-resolution textures are turned off in the settings.
    const bool halveW = DX.halveTextureWidths || !Settings.highResTextures;
    const bool halveH = DX.halveTextureHeights || !Settings.highResTextures;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_HINTSTATIC;
    desc.dwTextureStage = textureStage;
    desc.ddpfPixelFormat = format->format;
    // A staging surface that will be copied into a compressed one stays in system memory;
    // otherwise hardware devices get a managed texture.
    if (device->hardware && !compressed)
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    else
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = uint32_t(halveW && width > 1 ? width / 2 : width);
    desc.dwHeight = uint32_t(halveH && height > 1 ? height / 2 : height);
    ReleaseSurface();
    HRESULT hr = TextureDirectDraw()->CreateSurface(&desc, &surface, nullptr);
    if (FAILED(hr)) {
        ReportDXError(__FILE__, __LINE__, hr);
        Release();
        return false;
    }
    DDSURFACEDESC2 locked;
    hr = surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(hr)) {
        Release();
        return false;
    }
    // Halving takes every second pixel and row. Example: 256x256 stored pixels fill a 128x128
    // surface, with destination (dx,dy) taken from source (2dx,2dy).
    const int32_t stepX = halveW ? 2 : 1, stepY = halveH ? 2 : 1;
    for (int32_t y = 0; y < height; y += stepY) {
        const uint32_t dy = uint32_t(y / stepY);
        if (dy >= locked.dwHeight)
            break;
        const uint8_t* src = pixels + size_t(y) * rowBytes;
        uint8_t* dst = static_cast<uint8_t*>(locked.lpSurface) + size_t(dy) * size_t(locked.lPitch);
        for (int32_t x = 0; x < width; x += stepX) {
            const uint32_t dx = uint32_t(x / stepX);
            if (dx >= locked.dwWidth)
                break;
            uint16_t p = uint16_t(src[size_t(x) * 2] | (src[size_t(x) * 2 + 1] << 8));
            // Red and green move up one bit, a 1 goes into the new lowest green bit and blue
            // stays. Example: 0x7FFF becomes 0xFFFF, and 0x0000 becomes 0x0020.
            if (convert)
                p = uint16_t((((p & 0xFFF0u) | 0x10u) << 1) | (p & 0x1Fu));
            dst[size_t(dx) * 2] = uint8_t(p);
            dst[size_t(dx) * 2 + 1] = uint8_t(p >> 8);
        }
    }
    surface->Unlock(nullptr);
    return true;
}

bool CTextureSurface::CopyToFinalSurface(const DDSURFACEDESC2& desc, bool mipMap)
{
    D3DDeviceInfo* device = TextureDeviceInfo();
    // The final surface: mip-mapped when asked, every level a scaled copy of the staging surface.
    DDSURFACEDESC2 finalDesc = desc;
    finalDesc.ddpfPixelFormat = format->format;
    finalDesc.ddsCaps.dwCaps &= ~uint32_t(DDSCAPS_SYSTEMMEMORY);
    finalDesc.ddsCaps.dwCaps2 &= ~uint32_t(DDSCAPS2_TEXTUREMANAGE);
    if (device->hardware)
        finalDesc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    else
        finalDesc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    if (mipMap) {
        finalDesc.dwFlags |= DDSD_MIPMAPCOUNT;
        finalDesc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
        // One level more than the number of times both sides can be halved evenly. Example: 128x64
        // gives countr_zero 7 and 6, so 7 levels, from 128x64 down to 2x1.
        finalDesc.dwMipMapCount =
            1 + uint32_t(std::min(std::countr_zero(finalDesc.dwWidth), std::countr_zero(finalDesc.dwHeight)));
    }
    // The staging surface is taken out of `surface` so that a failure, which calls Release, does
    // not release it twice; it is released here by hand.
    IDirectDrawSurface7* staging = surface;
    surface = nullptr;
    HRESULT hr = TextureDirectDraw()->CreateSurface(&finalDesc, &surface, nullptr);
    if (FAILED(hr)) {
        ReportDXError(__FILE__, __LINE__, hr);
        staging->Release();
        Release();
        return false;
    }
    IDirectDrawSurface7* level = surface;
    // The extra reference on the top level lets the loop release every level the same way, since
    // GetAttachedSurface adds a reference to the level it returns.
    level->AddRef();
    while (level) {
        // Every level is blitted from the whole staging surface, so the blit does the scaling to
        // that level's size.
        hr = level->Blt(nullptr, staging, nullptr, 0, nullptr);
        if (FAILED(hr)) {
            ReportDXError(__FILE__, __LINE__, hr);
            level->Release();
            staging->Release();
            Release();
            return false;
        }
        DDSCAPS2 caps;
        caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
        IDirectDrawSurface7* below = nullptr;
        if (FAILED(level->GetAttachedSurface(&caps, &below)))
            below = nullptr;
        level->Release();
        level = below;
    }
    staging->Release();
    return true;
}

bool CTextureSurface::LogCompressionSaving(const char* what)
{
    DDSURFACEDESC2 lockedFinal;
    if (SUCCEEDED(surface->Lock(nullptr, &lockedFinal, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        // A compressed surface reports its linear size where others report the pitch.
        const int64_t linearSize = int64_t(uint32_t(lockedFinal.lPitch));
        // bitDepth is still the 16 of the staging format, set before format was replaced, so
        // plainSize is the uncompressed size at the logical size.
        const int64_t plainSize = int64_t(bitDepth) * width * height / 8;
        surface->Unlock(nullptr);
        // Example: a 256x256 page gives plainSize 131072; a linear size of 32768 gives saved = 100
        // - 25 = 75.
        const int saved = plainSize > 0 ? int(100 - linearSize * 100 / plainSize) : 0;
        if (saved != 0) {
            LogPrintf("Using texture-format '%s' for %s (saved %d%%)", format->name.c_str(), what, saved);
            return true;
        }
    }
    return false;
}

bool CTexturePage::LoadPages(CChunkReader& data, std::string* error)
{
    // Counts the PAGE chunks of this section so that pages are numbered 1, 2, ... in file order
    // for FindByNumber.
    int32_t position = 0;
    return ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id != ChunkId("PAGE"))
                return UnknownChunkInList(header, error);
            // The constructor links the new page into the list before any of it is read.
            auto* page = new CTexturePage();
            page->number = ++position;
            if (!page->ReadPage(body)) {
                if (error)
                    *error = "damaged texture-page at offset " + std::to_string(header.offset);
                return SECTION_FAIL;
            }
            return SECTION_CONTINUE;
        },
        error);
}

namespace {

bool WriteSectionFile(const CChunkWriter& w, bool ok, const char* path, std::string* error)
{
    // Nothing is opened when the section could not be written, and that failure is reported as
    // "cannot create the file".
    std::FILE* f = ok ? platform::OpenFile(path ? path : "", "wb") : nullptr;
    if (!f) {
        if (error)
            *error = "cannot create the file";
        return false;
    }
    const bool written = std::fwrite(w.Data().data(), 1, w.Data().size(), f) == w.Data().size();
    const bool closed = std::fclose(f) == 0;
    // Both the write and the close must succeed; a failed close also counts as a write failure.
    if (!(written && closed) && error)
        *error = "write failed";
    return written && closed;
}

} // namespace

bool SaveUsedTexturePageFile(CTexturePage* first, const char* path, std::string* error)
{
    CChunkWriter w;
    return WriteSectionFile(w, CTexturePage::SaveUsedPages(first, w), path, error);
}

bool LoadTexturePageFile(const char* path, std::string* error)
{
    std::string bytes;
    if (!platform::ReadFile(path ? path : "", bytes)) {
        if (error)
            *error = "cannot read the file";
        return false;
    }
    CChunkReader data(bytes.data(), bytes.size());
    SChunkHeader header;
    CChunkReader tag;
    // The file must open with the TEXP marker chunk; LoadPages then reads the PAGE chunks that
    // follow it.
    if (data.NextChunk(header, tag) != CHUNK_OK || header.id != ChunkId("TEXP")) {
        if (error)
            *error = "no TEXP section at its start";
        return false;
    }
    return CTexturePage::LoadPages(data, error);
}

// Each list is emptied by deleting its head until it is empty.
void DeleteAllTextures()
{
    // Pages are deleted before textures, so no page outlives the textures its entries point at.
    while (CTexturePage* page = CTexturePage::First())
        delete page;
    while (CTexture* texture = CTexture::First())
        delete texture;
}
