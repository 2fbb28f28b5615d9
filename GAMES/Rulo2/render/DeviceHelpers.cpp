/*
 * Device-side helpers for the DirectX 7 renderer. Interface bitmaps are taken from images decoded
 * at start-up or decoded from resources. They are turned into top-left ARGB words and copied into
 * colour-keyed system-memory surfaces, which StretchBlitRect clips and blits onto the back
 * surface. Vertex buffers are made for the most used world models up to a vertex budget; the
 * choice works on a plain candidate list, and creation follows from its result. ProjectToScreen
 * runs one point through the device transform using two one-vertex buffers, and FormatByteSize and
 * CreateTestTexture are small utilities.
 */
#include "GAMES/Rulo2/render/DeviceHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/DirectXError.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/StartupImages.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/VertexBufferModels.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/Image/imgFormats.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/resources/Resources.h"

namespace {

#define DX_FAIL(hr) LogDXError("DirectX", __LINE__, (hr))

// The interface bitmaps are mostly 24-bit: their pixels are read straight into ARGB words, top row
// first, instead of through a converted copy of the whole image. False for the other formats.
bool ReadArgbDirectly(const imgImage& image, uint32_t* argb)
{
    // Byte offsets of red, green and blue in a pixel, and of alpha (-1 none).
    int bpp = 0, r = 0, g = 0, b = 0, a = -1;
    // Example: a BGR pixel with bytes 10, 20, 30 reads b 10, g 20 and r 30, and with no alpha byte
    // it becomes 0xFF1E140A.
    switch (image.format) {
    case FMT_RGB_888:
        bpp = 3, r = 0, g = 1, b = 2;
        break;
    case FMT_BGR_888:
    case FMT_BGR_888_PADDED:
        bpp = 3, r = 2, g = 1, b = 0;
        break;
    case FMT_BGRA_8888:
        bpp = 4, r = 2, g = 1, b = 0, a = 3;
        break;
    case FMT_ARGB_8888:
        bpp = 4, r = 1, g = 2, b = 3, a = 0;
        break;
    default:
        return false;
    }
    // Rows shorter than width times pixel size are refused, so the reads below stay inside each
    // row.
    if (!image.pixels || image.bytesPerLine < image.width * bpp)
        return false;
    // The origin bits say where the stored rows and columns start. Reading from the far end flips
    // the picture so the output always starts at the top row and left column.
    const bool topFirst = (image.origin & ORIGIN_TOP_BIT) != 0;
    const bool leftFirst = (image.origin & ORIGIN_LEFT_BIT) != 0;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* line = image.pixels + size_t(topFirst ? y : image.height - 1 - y) * image.bytesPerLine;
        uint32_t* out = argb + size_t(y) * size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = line + size_t(leftFirst ? x : image.width - 1 - x) * bpp;
            out[x] = (a < 0 ? 0xFF000000u : uint32_t(p[a]) << 24) | uint32_t(p[r]) << 16 |
                     uint32_t(p[g]) << 8 | p[b];
        }
    }
    return true;
}

} // namespace

void FormatByteSize(uint32_t bytes, char* out, int size)
{
    // 1536 bytes gives 1.50 KB, 1048576 gives 1.00 MB, and 1023 stays 1023 bytes. snprintf cuts
    // the text to size.
    if (bytes >= 1024u * 1024u)
        std::snprintf(out, size_t(size), "%.2f MB", double(bytes) / (1024.0 * 1024.0));
    else if (bytes >= 1024u)
        std::snprintf(out, size_t(size), "%.2f KB", double(bytes) / 1024.0);
    else
        std::snprintf(out, size_t(size), "%u bytes", bytes);
}

IDirect3DVertexBuffer7* CreateVertexBuffer(int32_t vertexCount, uint32_t vertexFormat)
{
    if (!DX.direct3D || vertexCount <= 0)
        return nullptr;
    D3DVERTEXBUFFERDESC d;
    // Buffers are write-only by default. A one-vertex buffer, as ProjectToScreen uses, goes to
    // system memory instead, and without hardware transform and lighting every buffer gets both
    // flags.
    d.dwCaps = D3DVBCAPS_WRITEONLY;
    if (vertexCount == 1)
        d.dwCaps = D3DVBCAPS_SYSTEMMEMORY;
    if (!DX.deviceInfo || !DX.deviceInfo->hardwareTnL)
        d.dwCaps = D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY;
    d.dwFVF = vertexFormat;
    d.dwNumVertices = uint32_t(vertexCount);
    IDirect3DVertexBuffer7* vb = nullptr;
    // The caller owns the returned buffer and must Release it. A failure is logged and gives null.
    HRESULT hr = DX.direct3D->CreateVertexBuffer(&d, &vb, 0);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return nullptr;
    }
    return vb;
}

std::vector<VertexBufferCandidate> ChooseVertexBufferModels(const std::vector<VertexBufferCandidate>& all,
                                                            int32_t* possible)
{
    std::vector<VertexBufferCandidate> sorted;
    // Candidates are inserted into a list kept in descending use count. Models with no uses or no
    // vertices are not counted as possible.
    for (const VertexBufferCandidate& c : all) {
        if (c.useCount <= 0 || c.vertexCount <= 0)
            continue;
        // Before the first entry with a smaller count: equal counts keep list order.
        auto at = std::find_if(sorted.begin(), sorted.end(),
                               [&](const VertexBufferCandidate& o) { return o.useCount < c.useCount; });
        sorted.insert(at, c);
    }
    if (possible)
        *possible = int32_t(sorted.size());
    std::vector<VertexBufferCandidate> chosen;
    int64_t vertices = 0;
    // Models are taken from the most used down until the running total reaches 200000 vertices,
    // and the model that crosses the limit is kept. For example, counts 150000, 80000 and 10000
    // choose the first two, 230000 vertices in all.
    for (const VertexBufferCandidate& c : sorted) {
        chosen.push_back(c);
        vertices += c.vertexCount;
        if (vertices >= 200000)
            break;
    }
    return chosen;
}

void CreateVertexBuffers()
{
    // Buffers are made only with hardware transform and lighting and when the setting allows them.
    // A world of one node or none has nothing to put in them.
    if (!DX.deviceInfo || !DX.deviceInfo->hardwareTnL || !UseVertexBuffersFlag)
        return;
    if (CountWorldNodes(WorldRoot) <= 1)
        return;
    LogPrintf("Creating vertex-buffers...");
    DDSCAPS2 caps;
    caps.dwCaps = DDSCAPS_TEXTURE;
    uint32_t total = 0, freeMemory = 0;
    // A failed query or no free video memory ends the pass with nothing created.
    if (!DX.directDraw || FAILED(DX.directDraw->GetAvailableVidMem(&caps, &total, &freeMemory)) ||
        freeMemory == 0)
        return;
    char text[64];
    FormatByteSize(freeMemory, text, int(sizeof text));
    LogPrintf("%s available for textures and vertex-buffers", text);
    std::vector<VertexBufferCandidate> all;
    CollectVertexBufferModels(all);
    int32_t possible = 0;
    int64_t vertices = 0;
    const std::vector<VertexBufferCandidate> chosen = ChooseVertexBufferModels(all, &possible);
    for (const VertexBufferCandidate& c : chosen) {
        c.model->CreateVertexBuffer();
        vertices += c.vertexCount;
    }
    // The size estimate is 40 bytes per vertex, clamped to what a 32-bit count can hold.
    FormatByteSize(uint32_t(std::min<int64_t>(vertices * 40, 0xFFFFFFFF)), text, int(sizeof text));
    LogPrintf("Created %d vertex-buffers (out of %d possible ones), which use %s", int32_t(chosen.size()),
              possible, text);
    // Asked again so the log shows the memory left after the buffers took theirs.
    if (SUCCEEDED(DX.directDraw->GetAvailableVidMem(&caps, &total, &freeMemory))) {
        FormatByteSize(freeMemory, text, int(sizeof text));
        LogPrintf("%s available for textures", text);
    }
    LogPrintf("Creating vertex-buffers finished successfully");
}

void ProjectToScreen(const CVector& point, int32_t screen[2])
{
    // The answer is -1, -1 whenever the device, a buffer or a DirectX call fails.
    screen[0] = screen[1] = -1;
    if (!DX.device)
        return;
    D3DMATRIX identity;
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    DX.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    IDirect3DVertexBuffer7* in = CreateVertexBuffer(1, D3DFVF_XYZ);
    IDirect3DVertexBuffer7* out = CreateVertexBuffer(1, FVF_TLVERTEX);
    if (in && out) {
        void* p = nullptr;
        HRESULT hr = in->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY, &p, nullptr);
        if (SUCCEEDED(hr)) {
            const float xyz[3] = {point.x, point.y, point.z};
            std::memcpy(p, xyz, sizeof xyz);
            in->Unlock();
            // ProcessVertices applies the device's transforms and viewport to the one vertex and
            // writes a transformed vertex whose sx and sy are screen pixels.
            hr = out->ProcessVertices(D3DVOP_TRANSFORM, 0, 1, in, 0, DX.device, 0);
        }
        if (SUCCEEDED(hr))
            hr = out->Lock(DDLOCK_WAIT | DDLOCK_READONLY, &p, nullptr);
        if (SUCCEEDED(hr)) {
            D3DTLVertex v;
            std::memcpy(&v, p, sizeof v);
            out->Unlock();
            // Screen coordinates are truncated toward zero.
            screen[0] = int32_t(v.sx);
            screen[1] = int32_t(v.sy);
        } else {
            // Reached when the input lock, the transform or the output lock failed.
            ReportDXError("DirectX", __LINE__, hr);
        }
    }
    if (in)
        in->Release();
    if (out)
        out->Release();
}

IDirectDrawSurface7* LoadInterfaceBitmap(uint16_t resourceId, bool colourKeyed)
{
    if (!DX.directDraw)
        return nullptr;
    std::unique_ptr<imgImage> taken;
    int decoded = 0;
    // An image already decoded at start-up is taken over. Otherwise the resource bytes are loaded
    // and decoded here, and decoded is 0 when either step fails.
    if (!TakeStartupImage("BITMAP", resourceId, taken, decoded)) {
        std::vector<uint8_t> bytes;
        taken = std::make_unique<imgImage>();
        decoded = platform::LoadResource("BITMAP", resourceId, bytes)
                      ? taken->loadMemory(bytes.data(), bytes.size())
                      : 0;
    }
    imgImage& image = *taken;
    if (decoded == 0 || image.empty() || image.width <= 0 || image.height <= 0) {
        LogPrintf("Couldn't load interface bitmap %d", resourceId);
        // The reason is left empty when the resource is absent. When it exists but did not decode,
        // the reason names an unreadable picture.
        NoteResourceProblem("BITMAP", resourceId,
                            platform::FindResource("BITMAP", resourceId).empty() ? ""
                                                                                 : "not a readable picture");
        return nullptr;
    }
    std::vector<uint32_t> argb(size_t(image.width) * size_t(image.height));
    // The fallback conversion writes BGRA bytes, which read as little-endian words give the same
    // ARGB layout: top-left first, with a pitch of width times 4.
    if (!ReadArgbDirectly(image, argb.data()) &&
        image.convertInto(argb.data(), FMT_BGRA_8888, ORIGIN_TOP_LEFT, image.width * 4) == 0) {
        LogPrintf("Couldn't load interface bitmap %d", resourceId);
        return nullptr;
    }
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = uint32_t(image.width);
    d.dwHeight = uint32_t(image.height);
    // A plain system-memory surface, used as a blit source rather than a texture.
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* s = nullptr;
    HRESULT hr = DX.directDraw->CreateSurface(&d, &s, nullptr);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return nullptr;
    }
    DDPIXELFORMAT pf;
    s->GetPixelFormat(&pf);
    if (colourKeyed) {
        DDCOLORKEY key;
        // The key is full red plus full blue with no green, in the surface's own format: 0xF81F on
        // a 5-6-5 surface. Source-keyed blits leave such pixels out.
        key.dwColorSpaceLowValue = key.dwColorSpaceHighValue = pf.dwRBitMask | pf.dwBBitMask;
        hr = s->SetColorKey(DDCKEY_SRCBLT, &key);
        if (FAILED(hr)) {
            DX_FAIL(hr);
            s->Release();
            return nullptr;
        }
    }
    DDSURFACEDESC2 locked;
    hr = s->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        s->Release();
        return nullptr;
    }
    const int bpp = int(pf.dwRGBBitCount / 8);
    // A surface of ARGB words (the usual case) takes the words as they are, opaque.
    const bool argbWords = bpp == 4 && pf.dwRBitMask == 0x00FF0000u && pf.dwGBitMask == 0x0000FF00u &&
                           pf.dwBBitMask == 0x000000FFu &&
                           (pf.dwRGBAlphaBitMask == 0 || pf.dwRGBAlphaBitMask == 0xFF000000u);
    // On a surface with an alpha channel, the alpha bits are set so pixels are opaque. Without an
    // alpha channel this value is 0.
    const uint32_t opaque = pf.dwRGBAlphaBitMask & 0xFF000000u;
    for (int y = 0; y < image.height; ++y) {
        // Rows advance by the surface pitch, which can exceed width times the pixel size.
        auto* row = static_cast<uint8_t*>(locked.lpSurface) + size_t(y) * size_t(locked.lPitch);
        const uint32_t* in = argb.data() + size_t(y) * size_t(image.width);
        if (argbWords) {
            for (int x = 0; x < image.width; ++x) {
                const uint32_t word = (in[x] & 0x00FFFFFFu) | opaque;
                std::memcpy(row + size_t(x) * 4, &word, 4);
            }
            continue;
        }
        // Other pixel formats go through D3DWriteARGB, with alpha forced to 255.
        for (int x = 0; x < image.width; ++x)
            D3DWriteARGB(pf, row + x * bpp, in[x] | 0xFF000000u);
    }
    s->Unlock(nullptr);
    return s;
}

void BlitSurfaceRect(IDirectDrawSurface7* source, int32_t destX, int32_t destY, int32_t srcX, int32_t srcY,
                     int32_t width, int32_t height)
{
    // Same size at both ends, so this is a plain copy.
    StretchBlitRect(source, destX, destY, width, height, srcX, srcY, width, height);
}

void StretchBlitRect(IDirectDrawSurface7* source, int32_t destX, int32_t destY, int32_t destWidth,
                     int32_t destHeight, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight)
{
    if (!source || !DX.backSurface || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return;
    DDSURFACEDESC2 sd;
    source->GetSurfaceDesc(&sd);
    const int32_t sw = int32_t(sd.dwWidth), sh = int32_t(sd.dwHeight);
    // The scale comes from the sizes asked for, before any clipping, so the cuts below map screen
    // pixels back to source pixels at the requested ratio.
    const double scaleX = double(destWidth) / srcWidth, scaleY = double(destHeight) / srcHeight;
    // The source origin is clamped into the source and the size shortened to it.
    srcX = std::clamp(srcX, 0, sw);
    srcY = std::clamp(srcY, 0, sh);
    srcWidth = std::min(srcWidth, sw - srcX);
    srcHeight = std::min(srcHeight, sh - srcY);
    // The destination size follows a shortened source. For example, a source 100 wide at scale 2,
    // asked from x 80 of a 150-wide surface, leaves 70 source pixels and 140 on screen.
    destWidth = int32_t(srcWidth * scaleX);
    destHeight = int32_t(srcHeight * scaleY);
    // Parts left of or above the screen move the source origin in proportion.
    if (destX < 0) {
        // Example: scale 2 with destX -50 drops 25 source columns, leaving destX at 0 and 50 fewer
        // screen columns.
        const int32_t cut = int32_t(-destX / scaleX);
        srcX += cut;
        srcWidth -= cut;
        destWidth += destX;
        destX = 0;
    }
    if (destY < 0) {
        const int32_t cut = int32_t(-destY / scaleY);
        srcY += cut;
        srcHeight -= cut;
        destHeight += destY;
        destY = 0;
    }
    // Overhang past the right and bottom of the screen is trimmed the same way.
    if (destX + destWidth > DX.screenWidth) {
        const int32_t over = destX + destWidth - DX.screenWidth;
        destWidth -= over;
        srcWidth -= int32_t(over / scaleX);
    }
    if (destY + destHeight > DX.screenHeight) {
        const int32_t over = destY + destHeight - DX.screenHeight;
        destHeight -= over;
        srcHeight -= int32_t(over / scaleY);
    }
    // If clipping leaves nothing, nothing is drawn.
    if (destWidth < 1 || destHeight < 1 || srcWidth < 1 || srcHeight < 1)
        return;
    RECT dest{destX, destY, destX + destWidth, destY + destHeight};
    RECT src{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
    // The blit uses the source colour key, so keyed bitmap pixels stay transparent.
    HRESULT hr = DX.backSurface->Blt(&dest, source, &src, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
    if (FAILED(hr))
        DX_FAIL(hr);
}

IDirectDrawSurface7* CreateTestTexture()
{
    if (!DX.directDraw)
        return nullptr;
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = d.dwHeight = 8;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    // An 8 by 8, 16-bit texture with 5-6-5 red, green and blue masks. A failure gives null without
    // a log.
    d.ddpfPixelFormat = D3DMakeRGBFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    IDirectDrawSurface7* s = nullptr;
    if (FAILED(DX.directDraw->CreateSurface(&d, &s, nullptr)))
        return nullptr;
    return s;
}
