/*
 * Loads texture pictures from disk into DirectDraw surfaces in a format chosen from the device's
 * list, and keeps every CTexture in one global doubly linked list from s_first to s_last in
 * creation order. Load searches for the file, refuses any file outside the file roots, reads it
 * with imgImage and hands it to CreateFromImage, which picks a format, fixes the surface size,
 * creates the surface and copies the pixels in, then sets a palette and colour key where needed.
 * Restore keeps a texture whose format the device still offers and otherwise reloads it from
 * sourcePath; RestoreAllTextures does this for every texture and then every texture page.
 * FindByFile and FileOf compare textures by the canonical path of their file, and FillEditorTree
 * lists the named textures in the editor tree.
 */
#include "GAMES/Rulo2/Texture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/DirectXError.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

// Head and tail of the list of all textures: the constructor appends at the tail and the
// destructor unlinks.
CTexture* CTexture::s_first = nullptr;
CTexture* CTexture::s_last = nullptr;
// The editor tree the textures are listed in; while it is null, FillEditorTree only resets each
// texture's treeItem.
CTreeControl* TextureTree = nullptr;
// Set by Load when a file is refused or cannot be read; nothing in this code clears it.
bool TextureLoadFailed = false;
// The message of the last file Load could not read, also sent to the log.
VAREK_CONSTINIT std::string TextureLoadError;
// When set, the search keeps a texture's own folder even under an authoring root and adds the
// share folders after the "textures" folder.
bool TextureAuthoringShare = false;

namespace {

// Site paths of the machines the worlds were authored on. None exist here, so
// the search is the texture's own folder and the "textures" folder.
constexpr std::array<const char*, 0> kAuthoringRoots{};
// Empty like the root list, so the share branch of the search adds no folders.
constexpr std::array<const char*, 0> kAuthoringShareFolders{};

// An empty folder gives the bare file name, and a separator is added only when the folder does not
// already end in one: "tex" and "a.tif" give "tex\a.tif", while "C:" and "a.tif" give "C:a.tif".
std::string JoinPath(const std::string& dir, const std::string& file)
{
    if (dir.empty())
        return file;
    const char last = dir.back();
    if (last == '\\' || last == '/' || last == ':')
        return dir + file;
    return dir + "\\" + file;
}

// The length test comes first, so substr never reaches past the end of a shorter text.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && platform::EqualsNoCase(std::string_view(text).substr(0, n), prefix);
}

// The image-library code of a surface format; 0 when the library has none.
int ImageCodeOf(const TextureFormatInfo& f)
{
    const DDPIXELFORMAT& p = f.format;
    // A palettised format maps to the 8-bit palette code whatever its masks hold.
    if (f.palettised)
        return FMT_P_8;
    const uint32_t a = p.dwRGBAlphaBitMask, r = p.dwRBitMask, g = p.dwGBitMask, b = p.dwBBitMask;
    // A format counts as having alpha only when both the flag is set and the alpha mask is
    // non-zero.
    const bool alpha = (p.dwFlags & DDPF_ALPHAPIXELS) != 0 && a != 0;
    if (p.dwRGBBitCount == 16) {
        if (!alpha && r == 0xF800 && g == 0x07E0 && b == 0x001F)
            return FMT_RGB_565;
        // Both a format with no alpha mask and one whose top bit is alpha map to the 1555 layout.
        if ((a == 0 || a == 0x8000) && r == 0x7C00 && g == 0x03E0 && b == 0x001F)
            return FMT_ARGB_1555;
        if (a == 0xF000 && r == 0x0F00 && g == 0x00F0 && b == 0x000F)
            return FMT_ARGB_4444;
    } else if (p.dwRGBBitCount == 32) {
        // The image library names its 32-bit layouts by byte order in memory:
        // FMT_BGRA_8888 is the little-endian word 0xAARRGGBB, FMT_ARGB_8888
        // the word 0xBBGGRRAA. The spare byte of a format without alpha takes
        // the image's alpha, which the device ignores.
        if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF && (a == 0xFF000000u || !alpha))
            return FMT_BGRA_8888;
        if (a == 0xFF && r == 0xFF00 && g == 0xFF0000 && b == 0xFF000000u)
            return FMT_ARGB_8888;
    }
    // The caller treats 0 as a format the image library cannot write and fails the load.
    return 0;
}

int32_t TrailingZeros(uint32_t mask)
{
    // An empty mask gives 0, because __builtin_ctz of 0 is undefined; for example, 0x07E0 gives 5.
    return mask == 0 ? 0 : __builtin_ctz(mask);
}

uint32_t ReadWord(const uint8_t* p, int bytes)
{
    // Copies 2 or 4 bytes with no alignment need; on the little-endian hosts DirectDraw runs on,
    // they land in the low bytes and the rest stays zero.
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

void WriteWord(uint8_t* p, int bytes, uint32_t v)
{
    // Writes back only the low `bytes` bytes of the word, so the next pixel is left untouched.
    std::memcpy(p, &v, size_t(bytes));
}

} // namespace

int32_t CountBits(uint32_t mask)
{
    // For example, 0xF800 gives 5 and 0xFF000000 gives 8.
    return __builtin_popcount(mask);
}

HRESULT SetNewPalette(IDirectDraw7* directDraw, IDirectDrawSurface7* surface, const PALETTEENTRY* entries)
{
    IDirectDrawPalette* palette = nullptr;
    // Makes a 256-entry 8-bit palette from `entries` and attaches it only if creation succeeded;
    // the creation error is returned otherwise.
    HRESULT hr = directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr);
    if (SUCCEEDED(hr))
        hr = surface->SetPalette(palette);
    // The surface holds its own reference.
    if (palette)
        palette->Release();
    return hr;
}

D3DDeviceInfo* TextureDeviceInfo()
{
    return DX.deviceInfo;
}

IDirectDraw7* TextureDirectDraw()
{
    return DX.directDraw;
}

bool TextureDeviceCanTexture()
{
    return DX.deviceInfo && DX.deviceInfo->texturing && DX.directDraw;
}

bool TextureFormatHasAlpha(const TextureFormatInfo* format)
{
    return format && format->hasAlpha && format->format.dwRGBAlphaBitMask != 0;
}

// Returns the device's own entry with the same layout (depth, kinds and all four masks, not the
// name); Restore uses it to tell whether a kept format still exists on the device.
const TextureFormatInfo* FindEqualTextureFormat(const TextureFormatInfo* format)
{
    D3DDeviceInfo* info = TextureDeviceInfo();
    if (!format || !info)
        return nullptr;
    for (TextureFormatInfo* f : info->textureFormats) {
        if (f->bitsPerPixel == format->bitsPerPixel && f->compressed == format->compressed &&
            f->rgb == format->rgb && f->palettised == format->palettised && f->hasAlpha == format->hasAlpha &&
            f->format.dwRBitMask == format->format.dwRBitMask &&
            f->format.dwGBitMask == format->format.dwGBitMask &&
            f->format.dwBBitMask == format->format.dwBBitMask &&
            f->format.dwRGBAlphaBitMask == format->format.dwRGBAlphaBitMask)
            return f;
    }
    return nullptr;
}

// ---- CTextureSurface ------------------------------------------------------

CTextureSurface::~CTextureSurface()
{
    ReleaseSurface();
}

void CTextureSurface::ReleaseSurface()
{
    // The pointer is nulled after Release, so a second call does nothing.
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
}

void CTextureSurface::Release()
{
    ReleaseSurface();
    format = nullptr;
    // Clears only the surface, format and sizes; a texture's names are cleared separately.
    width = height = bitDepth = 0;
}

// The components come out on a 0–255 scale for 16-bit surfaces and raw for 32-bit ones; any output
// pointer may be null.
bool CTextureSurface::GetPixel(int32_t x, int32_t y, int32_t* red, int32_t* green, int32_t* blue,
                               int32_t* alpha)
{
    // Bounds are checked against the logical size, not the surface's own size.
    if (x < 0 || x >= width || y < 0 || y >= height || !surface)
        return false;
    DDSURFACEDESC2 desc;
    if (FAILED(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return false;
    // A halved surface is smaller than the logical size: the logical point is read where the
    // surface keeps it, so a see-through texel stays see-through whatever the texture settings.
    x = int32_t(int64_t(x) * int64_t(desc.dwWidth) / width);
    y = int32_t(int64_t(y) * int64_t(desc.dwHeight) / height);
    // Checked again after scaling, because the surface size the lock reports is the one that
    // counts.
    if (uint32_t(x) >= desc.dwWidth || uint32_t(y) >= desc.dwHeight || !desc.lpSurface) {
        surface->Unlock(nullptr);
        return false;
    }
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    const int bytes = int(pf.dwRGBBitCount / 8);
    const uint8_t* p = static_cast<const uint8_t*>(desc.lpSurface) + size_t(y) * size_t(desc.lPitch) +
                       size_t(x) * size_t(bytes);
    const uint32_t masks[4] = {pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask, pf.dwRGBAlphaBitMask};
    int32_t out[4] = {};
    bool ok = true;
    // The 32-bit case shifts each channel down without scaling, so 8-bit masks give 0–255
    // directly.
    if (bytes == 4) {
        const uint32_t pixel = ReadWord(p, 4);
        for (int i = 0; i < 4; ++i)
            out[i] = int32_t((pixel & masks[i]) >> TrailingZeros(masks[i]));
    } else if (bytes == 2) {
        const uint32_t pixel = ReadWord(p, 2);
        for (int i = 0; i < 4; ++i) {
            const int32_t bits = CountBits(masks[i]);
            // A channel that is absent or wider than 8 bits reads as 0.
            if (bits == 0 || bits > 8) {
                out[i] = 0;
                continue;
            }
            // Short channels are widened to 8 bits by filling the low bits when the value is
            // non-zero: a 5-bit 31 gives 248|7 = 255, a 1 gives 8|7 = 15, and 0 stays 0.
            int32_t v = int32_t((pixel & masks[i]) >> TrailingZeros(masks[i])) << (8 - bits);
            if (v != 0)
                v |= (1 << (8 - bits)) - 1;
            out[i] = v;
        }
    } else {
        ok = false;
    }
    // The surface is unlocked before any output is written, so every locked path unlocks exactly
    // once.
    surface->Unlock(nullptr);
    if (!ok)
        return false;
    if (red)
        *red = out[0];
    if (green)
        *green = out[1];
    if (blue)
        *blue = out[2];
    if (alpha)
        *alpha = out[3];
    return true;
}

// ---- CTexture -------------------------------------------------------------

CTexture::CTexture(const char* textureName)
{
    // A null or empty name leaves the texture nameless, and such a texture is skipped by the tree
    // and by name matching.
    if (textureName && *textureName)
        name = textureName;
    // A head set back by the start-up loaders leaves their textures behind it:
    // the next texture starts the list again.
    if (s_first) {
        previous = s_last;
        s_last->next = this;
    } else {
        s_first = this;
    }
    s_last = this;
}

CTexture::~CTexture()
{
    if (s_first == this)
        s_first = next;
    if (s_last == this)
        s_last = previous;
    // Each neighbour is relinked only if it still points back here, so a texture left outside the
    // list by a reset head does not corrupt the others.
    if (previous && previous->next == this)
        previous->next = next;
    if (next && next->previous == this)
        next->previous = previous;
    next = previous = nullptr;
}

void CTexture::ClearNames()
{
    sourcePath.clear();
    resolvedPath.clear();
    fileIdentity.clear();
    name.clear();
}

// Used when CreateFromImage fails: the texture also loses its names, so it drops out of the editor
// tree and of FindByFile.
void CTexture::FailClear()
{
    CTextureSurface::Release();
    ClearNames();
}

// With freeNames false the source path is kept, so Restore can load the file again later.
void CTexture::Unload(bool freeNames)
{
    CTextureSurface::Release();
    if (freeNames)
        ClearNames();
}

void CTexture::FillEditorTree(CTexture* selected)
{
    std::vector<CTexture*> named;
    for (CTexture* t = s_first; t; t = t->next) {
        // Every texture's item is reset, even when there is no tree to fill.
        t->treeItem = kNoTextureItem;
        if (!t->name.empty())
            named.push_back(t);
    }
    if (!TextureTree)
        return;
    // Rebuilt from scratch, so no texture is listed twice.
    TextureTree->DeleteAllItems();
    // A stable case-insensitive sort, so textures whose names differ only by case stay in creation
    // order.
    std::stable_sort(named.begin(), named.end(), [](const CTexture* a, const CTexture* b) {
        return strcasecmp(a->name.c_str(), b->name.c_str()) < 0;
    });
    for (CTexture* t : named) {
        const uint32_t item = TextureTree->InsertItem(t->name.c_str(), 0);
        TextureTree->SetItemImage(item, 8, 8);
        t->treeItem = intptr_t(item);
    }
    // Only an item handle above 0 is selected.
    if (selected && selected->treeItem > 0)
        TextureTree->SelectItem(uint32_t(selected->treeItem));
}

namespace {

// The file a texture path leads to, searched as a load searches: the path's own folder (unless it
// lies under an authoring root), the "textures" folder of the current directory, the authoring
// share where the world loader asked for it, then the installation's "textures" folder (a level
// kept elsewhere names the installation's textures as the installation's own world does); in each
// the name as given, then as ".rif", ".tif" and ".iff". `candidate` is the first that exists and
// may be read, else the first that exists (which the load refuses), else the last tried.
bool SearchTextureFile(const std::string& given, std::string& candidate)
{
    std::string drive, folder, stem, extension;
    platform::SplitPath(given, &drive, &folder, &stem, &extension);
    const std::string searchDir = drive + folder;
    const std::string fileName = stem + extension;
    const std::string textureFolder = JoinPath(platform::GetCurrentDirectory(), "textures");

    std::vector<std::string> dirs;
    // The root list is empty, so in this branch the texture's own folder is always searched first.
    if (!TextureAuthoringShare) {
        bool underRoot = false;
        for (const char* root : kAuthoringRoots)
            underRoot = underRoot || StartsWithNoCase(searchDir, root);
        if (!underRoot)
            dirs.push_back(searchDir);
        dirs.push_back(textureFolder);
    } else {
        dirs.push_back(searchDir);
        dirs.push_back(textureFolder);
        for (const char* share : kAuthoringShareFolders)
            dirs.push_back(share);
    }
    // The installation's "textures" folder is searched last in both branches.
    dirs.push_back((platform::ProgramFolder() / "textures").string());

    // For each folder, i = 0 tries the name as given and 1 to 3 try these extensions:
    // "maps\wall.bmp" in "textures" tries wall.bmp, wall.rif, wall.tif, then wall.iff.
    const char* const replacements[3] = {".rif", ".tif", ".iff"};
    std::string refused;
    candidate.clear();
    for (const std::string& dir : dirs)
        for (int i = 0; i < 4; ++i) {
            candidate = JoinPath(dir, i == 0 ? fileName : stem + replacements[i - 1]);
            // Mode 0 only asks whether the file exists.
            if (platform::Access(candidate, 0) != 0)
                continue;
            // A path into another machine's or another level's folder is passed over for a
            // copy beside the level or in the installation.
            if (platform::InsideFileRoots(platform::ResolvePath(candidate)))
                return true;
            // Only the first existing file outside the roots is remembered.
            if (refused.empty())
                refused = candidate;
        }
    // A refused file still returns true, so every caller checks the roots again; when nothing
    // exists, the result is false and `candidate` holds the last path tried.
    if (!refused.empty()) {
        candidate = refused;
        return true;
    }
    return false;
}

// One text for one file however it was reached (relative, another case, "..").
std::string FileIdentity(const std::string& candidate)
{
    // Any filesystem error gives an empty text, which callers read as "no file".
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::weakly_canonical(
        std::filesystem::absolute(platform::ResolvePath(candidate), ec), ec);
    return ec ? std::string() : file.string();
}

} // namespace

std::string CTexture::FileOf(const std::string& path)
{
    std::string candidate;
    // Empty when no file was found or only a file outside the roots exists.
    if (!SearchTextureFile(path, candidate) || !platform::InsideFileRoots(platform::ResolvePath(candidate)))
        return std::string();
    return FileIdentity(candidate);
}

CTexture* CTexture::FindByFile(const std::string& path)
{
    std::string candidate;
    // `file` stays empty when the search finds nothing.
    const std::string file = SearchTextureFile(path, candidate) ? FileIdentity(candidate) : std::string();
    std::string wanted;
    platform::SplitPath(path, nullptr, nullptr, &wanted, nullptr);
    for (CTexture* t = s_first; t; t = t->next) {
        if (t->name.empty())
            continue;
        // Two pictures of one name from two folders are two textures; one made in memory has
        // no file, and its name is all there is to know it by.
        if (t->fileIdentity.empty() ? t->resolvedPath.empty() && t->name == wanted
                                    : !file.empty() && t->fileIdentity == file)
            return t;
    }
    return nullptr;
}

bool CTexture::Load(const char* path, bool keyed)
{
    // Without a texturing device nothing about the texture changes.
    if (!TextureDeviceInfo() || !TextureDeviceInfo()->texturing)
        return false;
    const std::string given = path ? path : "";
    std::string stem, extension;
    platform::SplitPath(given, nullptr, nullptr, &stem, &extension);
    const std::string fileName = stem + extension;
    std::string candidate;
    const bool found = SearchTextureFile(given, candidate);

    // The keyed flag is recorded only when the path changes, so a repeat call with the same path
    // keeps the first flag for Restore.
    if (given != sourcePath) {
        colourKeyed = keyed;
        sourcePath = given;
    }
    // Names are set before reading, so a refused or unreadable file still leaves the texture
    // named, unlike the failures in CreateFromImage.
    name = stem;
    resolvedPath = candidate;
    fileIdentity = found ? FileIdentity(candidate) : std::string();

    // The file named lies outside: a copy of its name beside the level or in the installation
    // was found in its place.
    if (found && platform::Access(given, 0) == 0 &&
        !platform::InsideFileRoots(platform::ResolvePath(given)) &&
        platform::InsideFileRoots(platform::ResolvePath(candidate)))
        LogPrintf("Texture '%s' refused: it leads outside the installation folder; '%s' taken", given.c_str(),
                  candidate.c_str());
    imgImage image;
    // A world may name any path for a texture; only the installation's files are read.
    const std::filesystem::path file = platform::ResolvePath(candidate);
    // An empty file name skips the root test and fails with a read message below.
    if (!fileName.empty() && !platform::InsideFileRoots(file)) {
        LogPrintf("Texture '%s' refused: it leads outside the installation folder", given.c_str());
        TextureLoadFailed = true;
        return false;
    }
    // What is no file (a FIFO, a device, a folder) is named as such, as a world or a model is.
    std::error_code why;
    // `why` is set when the path exists but is no regular file, and its message is preferred over
    // the image library's.
    if (fileName.empty() || !platform::IsRegularFile(file.string(), &why) ||
        image.load(file.string().c_str()) != 1) {
        TextureLoadError = "Couldn't load '" + given + "'" +
                           (why                         ? ": " + why.message()
                            : !imgLoadProblem().empty() ? ": " + imgLoadProblem()
                                                        : std::string());
        LogPrintf("%s", TextureLoadError.c_str());
        TextureLoadFailed = true;
        return false;
    }
    // The image is passed on so that it can be converted and resized in place.
    return CreateFromImage(image, keyed);
}

bool CTexture::CreateFromImage(imgImage& image, bool keyed)
{
    D3DDeviceInfo* info = TextureDeviceInfo();
    IDirectDraw7* dd = TextureDirectDraw();
    if (!info || !info->texturing || !dd)
        return false;
    width = image.width;
    height = image.height;
    bitDepth = image.bitsPerPixel;
    // Colour keying needs an alpha channel, so a keyed texture gets an alpha format even when the
    // picture has none.
    const bool needsAlpha = image.formatFits(CHANNEL_ALPHA) != 0 || keyed;

    const TextureFormatInfo* kept = nullptr;
    int32_t keptScore = 0;
    for (TextureFormatInfo* f : info->textureFormats) {
        // Only uncompressed RGB formats of 8 bits or more are candidates.
        if (f->compressed || !f->rgb || f->bitsPerPixel < 8)
            continue;
        if (!needsAlpha) {
            if (f->hasAlpha)
                continue;
            // The score is the distance from 16 bits: 16 scores 0, 24 scores 8, 32 scores 16; a
            // strict less-than keeps the first of equal scores.
            const int32_t score = f->bitsPerPixel > 16 ? f->bitsPerPixel - 16 : 16 - f->bitsPerPixel;
            if (!kept || score < keptScore) {
                kept = f;
                keptScore = score;
            }
        } else {
            if (!f->hasAlpha)
                continue;
            // The fewest alpha bits win, so 1555 (1 bit) is taken before 4444 (4 bits).
            const int32_t score = CountBits(f->format.dwRGBAlphaBitMask);
            if (!kept || score < keptScore) {
                kept = f;
                keptScore = score;
            }
        }
    }
    if (!kept) {
        LogPrintf("No appropriate texture-format found");
        FailClear();
        return false;
    }
    if (!resolvedPath.empty())
        LogPrintf("Using texture-format '%s' for '%s'", kept->name.c_str(), resolvedPath.c_str());
    else if (!name.empty())
        LogPrintf("Using texture-format '%s' for '%s'", kept->name.c_str(), name.c_str());
    else
        LogPrintf("Using texture-format '%s' for a shadow-texture", kept->name.c_str());
    // The depth follows the chosen format, not the picture.
    bitDepth = kept->bitsPerPixel;

    if (width <= 0 || height <= 0) {
        LogPrintf("Texture size %dx%d is not valid", width, height);
        FailClear();
        return false;
    }
    // Rounded up to powers of two: 100x60 becomes 128x64.
    if (info->powerOfTwo) {
        int32_t w = 1, h = 1;
        while (w < width)
            w <<= 1;
        while (h < height)
            h <<= 1;
        width = w;
        height = h;
    }
    // Square-only devices take the longer side: 128x64 becomes 128x128.
    if (info->squareOnly) {
        const int32_t side = width > height ? width : height;
        width = height = side;
    }
    // Sizes are capped at 256 whatever the device allows, so the driver check below can only fail
    // when its limit is under 256; 0 from the driver counts as 256.
    if (width > 256)
        width = 256;
    if (height > 256)
        height = 256;
    const uint32_t maxW = info->maxTextureWidth ? info->maxTextureWidth : 256;
    const uint32_t maxH = info->maxTextureHeight ? info->maxTextureHeight : 256;
    if (uint32_t(width) > maxW || uint32_t(height) > maxH) {
        LogPrintf("Driver does not support %dx%d texture size", width, height);
        FailClear();
        return false;
    }

    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_HINTSTATIC;
    // Nameless textures are put on texture stage 1, named ones on stage 0.
    desc.dwTextureStage = name.empty() ? 1 : 0;
    desc.ddpfPixelFormat = kept->format;
    // Hardware devices get managed textures; others get surfaces in system memory.
    if (info->hardware)
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_TEXTUREMANAGE;
    else
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    // Halving uses integer division and is clamped to 1 below: 256 becomes 128, and 1 becomes 0
    // and then 1.
    const int32_t surfaceWidth = DX.halveTextureWidths ? width / 2 : width;
    const int32_t surfaceHeight = DX.halveTextureHeights ? height / 2 : height;
    desc.dwWidth = uint32_t(surfaceWidth > 0 ? surfaceWidth : 1);
    desc.dwHeight = uint32_t(surfaceHeight > 0 ? surfaceHeight : 1);

    // Any old surface is dropped before a new one is created.
    ReleaseSurface();
    const HRESULT hr = dd->CreateSurface(&desc, &surface, nullptr);
    if (FAILED(hr)) {
        ReportDXError(__FILE__, __LINE__, hr);
        FailClear();
        return false;
    }
    // The format is recorded only once a surface exists.
    format = kept;

    // This check comes after the surface is made, so this failure also releases it.
    const int code = ImageCodeOf(*kept);
    if (code == 0) {
        LogPrintf("Texture-format '%s' not supported by image-library", kept->name.c_str());
        FailClear();
        return false;
    }
    // The picture is converted, then scaled to the surface's real size, so a halved surface gets
    // the whole picture at half size.
    image.convertTo(code, ORIGIN_TOP_LEFT);
    image.resize(int(desc.dwWidth), int(desc.dwHeight), 1);

    DDSURFACEDESC2 locked;
    if (SUCCEEDED(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) {
        image.convertInto(locked.lpSurface, code, ORIGIN_TOP_LEFT, locked.lPitch);
        surface->Unlock(nullptr);
    }

    if (kept->palettised) {
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i) {
            // Each palette word is read as red in bits 16–23, green in 8–15 and blue in 0–7;
            // without a palette every entry is black with no flags.
            const uint32_t word = image.palette ? image.palette[i] : 0;
            entries[i].peRed = uint8_t(word >> 16);
            entries[i].peGreen = uint8_t(word >> 8);
            entries[i].peBlue = uint8_t(word);
            entries[i].peFlags = image.palette ? 0x40 : 0;
        }
        const HRESULT phr = SetNewPalette(dd, surface, entries);
        if (FAILED(phr)) {
            ReportDXError(__FILE__, __LINE__, phr);
            FailClear();
            return false;
        }
    }

    // Keying makes each pixel whose colour bits equal the red and blue masks exactly (full
    // magenta) all zero and sets the full alpha mask on every other pixel: in 1555, 0x7C1F or
    // 0xFC1F becomes 0 and 0x03E0 becomes 0x83E0.
    if (keyed && SUCCEEDED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr))) {
        // Pixels are walked in the surface's own size, so 32-bit alpha formats
        // are keyed as well as 16-bit ones.
        const DDPIXELFORMAT& pf = locked.ddpfPixelFormat;
        const int bytes = int(pf.dwRGBBitCount / 8);
        const uint32_t alphaMask = pf.dwRGBAlphaBitMask;
        const uint32_t magenta = pf.dwRBitMask | pf.dwBBitMask;
        if (bytes == 2 || bytes == 4) {
            for (uint32_t y = 0; y < locked.dwHeight; ++y) {
                uint8_t* row = static_cast<uint8_t*>(locked.lpSurface) + size_t(y) * size_t(locked.lPitch);
                for (uint32_t x = 0; x < locked.dwWidth; ++x) {
                    uint8_t* p = row + size_t(x) * size_t(bytes);
                    const uint32_t pixel = ReadWord(p, bytes);
                    WriteWord(p, bytes, (pixel & ~alphaMask) == magenta ? 0u : (pixel | alphaMask));
                }
            }
        }
        surface->Unlock(nullptr);
    }
    return true;
}

bool CTexture::Restore()
{
    // A format the device still offers counts as restored, and the surface is kept as it is.
    if (format && FindEqualTextureFormat(format))
        return true;
    if (!sourcePath.empty()) {
        CTextureSurface::Release();
        // Load is given a copy, since Load may assign sourcePath while it runs; a texture with no
        // source path cannot be restored and returns false.
        const std::string path = sourcePath;
        return Load(path.c_str(), colourKeyed);
    }
    return false;
}

void RestoreAllTextures()
{
    // Textures are restored before texture pages, and each result is ignored.
    for (CTexture* t = CTexture::First(); t; t = t->next)
        t->Restore();
    for (CTexturePage* p = CTexturePage::First(); p; p = p->next)
        p->Restore();
}
