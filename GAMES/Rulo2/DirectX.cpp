/*
 * Brings up the game's single DirectDraw and Direct3D 7 device and tears it down again, keeping
 * every handle in the global DX. InitDirectX sets the order. It releases whatever an earlier start
 * left, picks a display driver with ChooseDisplayDevice and builds the primary and back surfaces
 * in SetupDisplayMode, for a window or for full screen; either path calls ChooseDevice for the 3D
 * device and z format. CreateD3DDevice then attaches the z-buffer, creates the device, writes its
 * start states and records the texture-stage state blocks, and InitDirectX finally loads the
 * interface bitmaps. A failed windowed start is retried once in full screen.
 */
#include "GAMES/Rulo2/DirectX.h"

#include <cmath>
#include <cstdlib>

#include "GAMES/Rulo2/DirectXError.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "LIBS/System/CMatrix.h"
#include "LIBS/System/LogPrintf.h"

// The device state shared by every function here; each pointer stays null until its set-up step
// succeeds and is set to null again when it is released.
DirectXState DX;
InterfaceBitmapSet InterfaceBitmaps;
// Read only when CreateD3DDevice builds the projection, so a change takes effect at the next
// device creation.
float DefaultFarDistance = 12.0f;
// Both hooks are optional: each call site checks for null before calling.
SDXHooks DXHooks;

namespace {

// The device code writes its own failure lines with the line unchanged.
#define DX_FAIL(hr) LogDXError("DirectX", __LINE__, (hr))

// Resource ids for InterfaceBitmaps.table11 in slot order: slot 0 takes 227 and slots 1 to 10 take
// 217 to 226.
const uint16_t kTable11[11] = {227, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226};

// Ties a pointer in InterfaceBitmaps to the resource id loaded into it and to whether it is loaded
// with a colour key.
struct BitmapSlot
{
    IDirectDrawSurface7** slot;
    uint16_t id;
    bool colourKeyed;
};

// The interface bitmaps in the order InitDirectX loads them.
std::vector<BitmapSlot> interfaceBitmapSlots()
{
    // The list has 1 + 11 + 20 + 5 = 37 entries; InitDirectX loads from it and InterfaceBitmapIds
    // reports from it, so ids and slots keep the same order in both.
    InterfaceBitmapSet& b = InterfaceBitmaps;
    std::vector<BitmapSlot> slots{{&b.bitmap216, 216, true}};
    for (int i = 0; i < 11; ++i)
        slots.push_back({&b.table11[i], kTable11[i], true});
    // Consecutive ids: i = 0 gives 277 and i = 19 gives 296.
    for (int i = 0; i < 20; ++i)
        slots.push_back({&b.table20[i], uint16_t(277 + i), true});
    slots.insert(slots.end(), {{&b.bitmap399, 399, true},
                               {&b.bitmap398, 398, true},
                               {&b.bitmap413, 413, true},
                               {&b.bitmap545, 545, true},
                               {&b.bitmap602, 602, false}});
    return slots;
}

// Maps bits per pixel to the DirectDraw depth flag; any depth other than 8, 16, 24 or 32 gives 0,
// which ChooseDevice rejects as unsupported.
uint32_t depthFlag(int32_t depth)
{
    switch (depth) {
    case 8:
        return DDBD_8;
    case 16:
        return DDBD_16;
    case 24:
        return DDBD_24;
    case 32:
        return DDBD_32;
    default:
        return 0;
    }
}

// Surfaces go to video memory only when the chosen 3D device is a hardware one; with no device
// chosen yet, or a software one, they go to system memory.
uint32_t memoryCaps()
{
    return DX.deviceInfo && DX.deviceInfo->hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
}

// amount is zeroed first so a failed query leaves 0, and a report of zero bytes also counts as
// failure, so callers can treat false as "amount unknown". The total figure is read but not used.
bool freeVideoMemory(uint32_t caps, uint32_t* amount)
{
    DDSCAPS2 c;
    c.dwCaps = caps;
    uint32_t total = 0;
    *amount = 0;
    return SUCCEEDED(DX.directDraw->GetAvailableVidMem(&c, &total, amount)) && *amount != 0;
}

// Null rectangles fill the whole surface with fill value 0, waiting while the blitter is busy.
void colourFill(IDirectDrawSurface7* s)
{
    DDBLTFX fx;
    fx.dwFillColor = 0;
    s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// Does nothing when there is no application object.
void waitCursor(bool on)
{
    if (platform::Application* app = platform::GetApp())
        on ? app->BeginWaitCursor() : app->EndWaitCursor();
}

// The slot is set to null after the release, so a second call on the same slot does nothing.
void releaseBitmap(IDirectDrawSurface7*& s)
{
    if (s)
        s->Release();
    s = nullptr;
}

// Whether the last display set-up left the window as it was (windowed before and
// after, same size). Only then may the device draw straight into the window: a
// resized window gets new buffers when the window system gets round to it.
bool windowKeptItsSize = false;
// Kept across calls so the next windowed set-up can tell whether the window is returning from full
// screen.
bool lastSetupFullscreen = false;

// Uses the desktop's depth and the saved window size, each clamped to at least 1, and chooses the
// device for that depth. It resizes the window when its client area differs, then creates a plain
// primary surface under normal cooperation and a separate offscreen back surface of the window's
// size for the 3D device to render into.
bool setupWindowMode(platform::Window* window, bool preferNoTnL)
{
    // The size counts as kept only when there is a window and the previous set-up was not full
    // screen; the size check below can still clear it.
    windowKeptItsSize = window && !lastSetupFullscreen;
    lastSetupFullscreen = false;
    DX.screenWidth = Settings.mainWndW < 1 ? 1 : Settings.mainWndW;
    DX.screenHeight = Settings.mainWndH < 1 ? 1 : Settings.mainWndH;
    DX.screenDepth = D3DDesktopBitsPerPixel();
    if (!ChooseDevice(DX.screenDepth, preferNoTnL))
        return false;
    if (window) {
        window->SetFullscreen(false);
        window->SetPopup(false);
        platform::RECT client;
        // An iconic window is not resized. With settings of 1024x768 and a client area of 800x600,
        // the window is moved, shown and marked as changed.
        if (!window->IsIconic() && window->GetClientRect(client) &&
            (client.right != DX.screenWidth || client.bottom != DX.screenHeight)) {
            windowKeptItsSize = false;
            window->MoveWindow(DX.windowX, DX.windowY, DX.screenWidth, DX.screenHeight);
            window->ShowWindow(platform::SW_SHOW);
        }
    }
    // DDSCL_FPUSETUP tells Direct3D that the program keeps the FPU in the state Direct3D prefers,
    // so Direct3D need not save and restore FPU state around its calls.
    HRESULT hr = DX.directDraw->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_FPUSETUP);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    DDSURFACEDESC2 pd;
    pd.dwFlags = DDSD_CAPS;
    pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    hr = DX.directDraw->CreateSurface(&pd, &DX.primary, nullptr);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    DDSURFACEDESC2 bd;
    bd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    bd.dwWidth = uint32_t(DX.screenWidth);
    bd.dwHeight = uint32_t(DX.screenHeight);
    // DDSCAPS_3DDEVICE is needed because CreateD3DDevice later creates the device on this surface.
    bd.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | memoryCaps();
    hr = DX.directDraw->CreateSurface(&bd, &DX.backSurface, nullptr);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    // The game's pictures go straight into the window, so that showing one is a swap
    // (decided before the surface gets a buffer of its own); the editor's tool windows
    // are drawn over its pictures, which keep their own buffer.
    if (GameModeFlag && windowKeptItsSize)
        D3DDrawStraightToWindow(DX.backSurface);
    colourFill(DX.backSurface);
    LogPrintf("Using '%dx%dx%d' window-mode", DX.screenWidth, DX.screenHeight, DX.screenDepth);
    return true;
}

// Enumeration callback. It keeps the first attached surface with back-buffer caps in *ctx and
// stops the enumeration; every other surface handed to it is released, so only the kept one holds
// the reference the enumeration added.
HRESULT findBackBuffer(IDirectDrawSurface7* s, DDSURFACEDESC2* d, void* ctx)
{
    auto** out = static_cast<IDirectDrawSurface7**>(ctx);
    if (!*out && (d->dwFlags & DDSD_CAPS) && (d->ddsCaps.dwCaps & DDSCAPS_BACKBUFFER)) {
        *out = s;
        return DDENUMRET_CANCEL;
    }
    s->Release();
    return DDENUMRET_OK;
}

// Sets a display mode and builds a flipping primary chain with one or two back buffers, taking the
// 3D device's render target from that chain.
bool setupFullscreenMode(platform::Window* window, bool preferNoTnL)
{
    windowKeptItsSize = false;
    lastSetupFullscreen = true;
    if (window)
        window->SetPopup(true); // no menu, caption or system menu in full screen
    uint32_t freeMemory = 0;
    // This first query only sizes the mode choice below; a failed or zero report ends the set-up.
    if (!freeVideoMemory(DDSCAPS_PRIMARYSURFACE | DDSCAPS_LOCALVIDMEM, &freeMemory)) {
        LogPrintf("Couldn't compute available video-memory");
        return false;
    }
    // A mode already chosen is reused; ChooseDisplayDevice clears the choice when it switches
    // driver.
    if (!DX.displayMode) {
        // With 8 MiB (0x800000 bytes) or less of local video memory the target is 640x480,
        // otherwise the saved window size.
        const bool small = freeMemory <= 0x800000u;
        const int targetW = small ? 640 : Settings.mainWndW, targetH = small ? 480 : Settings.mainWndH;
        int best = -1;
        // Only 16-bit modes count, and the smallest width difference plus height difference wins;
        // "<=" lets the last of equally near modes win. With a target of 1024x768, 800x600
        // (distance 392) beats 1280x1024 (distance 512).
        for (DisplayModeInfo* m : DX.displayDriver->modes) {
            if (m->bitsPerPixel != 16)
                continue;
            const int distance = std::abs(m->width - targetW) + std::abs(m->height - targetH);
            if (best < 0 || distance <= best) {
                best = distance;
                DX.displayMode = m;
            }
        }
        if (!DX.displayMode)
            return false;
    }
    DX.screenWidth = DX.displayMode->width;
    DX.screenHeight = DX.displayMode->height;
    DX.screenDepth = DX.displayMode->bitsPerPixel;
    if (window)
        window->MoveWindow(0, 0, DX.screenWidth, DX.screenHeight);
    // The device is chosen only once the mode's depth is known, because ChooseDevice filters
    // devices by render depth.
    if (!ChooseDevice(DX.screenDepth, preferNoTnL))
        return false;
    HRESULT hr = DX.directDraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE |
                                                                DDSCL_ALLOWREBOOT | DDSCL_FPUSETUP);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    hr = DX.directDraw->SetDisplayMode(uint32_t(DX.screenWidth), uint32_t(DX.screenHeight),
                                       uint32_t(DX.screenDepth), 0, 0);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    // Estimate: three frame buffers plus a z-buffer when one will be made. At 1024x768 and 16
    // bits, frameBytes is 1,572,864 and a 16-bit z-buffer adds as much, so needed is 6,291,456. A
    // second back buffer is requested only on a hardware device with at least 4 MiB (0x400000)
    // free beyond that.
    const uint32_t pixels = uint32_t(DX.screenWidth) * uint32_t(DX.screenHeight);
    const uint32_t frameBytes = uint32_t(DX.screenDepth / 8) * pixels;
    const bool makesZ = DX.deviceInfo->hasZFormats && DX.zFormat && !DX.deviceInfo->zBufferlessHSR;
    const uint32_t zBytes = makesZ ? uint32_t(DX.zFormat->zDepth / 8) * pixels : 0;
    // Read again now that the mode is set, so the estimate is compared with the figure for the new
    // mode.
    if (!freeVideoMemory(DDSCAPS_PRIMARYSURFACE | DDSCAPS_LOCALVIDMEM, &freeMemory)) {
        LogPrintf("Couldn't compute available video-memory for z-buffer");
        return false;
    }
    // 3ull makes the sum 64-bit, so large modes cannot wrap it.
    const uint64_t needed = 3ull * frameBytes + zBytes;
    uint32_t backBuffers =
        DX.deviceInfo->hardware && freeMemory > needed && freeMemory - needed >= 0x400000u ? 2 : 1;
    DDSURFACEDESC2 pd;
    pd.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    pd.ddsCaps.dwCaps =
        DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE | memoryCaps();
    pd.dwBackBufferCount = backBuffers;
    hr = DX.directDraw->CreateSurface(&pd, &DX.primary, nullptr);
    // When the driver rejects two back buffers, one is tried before giving up.
    if (hr == DDERR_UNSUPPORTED && backBuffers == 2) {
        backBuffers = 1;
        pd.dwBackBufferCount = 1;
        hr = DX.directDraw->CreateSurface(&pd, &DX.primary, nullptr);
    }
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    DX.primary->EnumAttachedSurfaces(&DX.backSurface, findBackBuffer);
    if (!DX.backSurface) {
        LogPrintf("Could not find back-surface");
        return false;
    }
    colourFill(DX.primary);
    colourFill(DX.backSurface);
    LogPrintf("Using '%s' fullscreen-mode with %s buffering", DX.displayMode->name.c_str(),
              backBuffers == 2 ? "triple" : "double");
    return true;
}

} // namespace

// The last driver in DriverList that passes the filters wins. With primaryOnly only drivers
// without a GUID pointer (the primary display driver) count, and with needWindowed only
// window-capable ones. Winning with the driver already open returns at once and keeps its
// DirectDraw object, device and mode. A different winner drops the old Direct3D and DirectDraw
// objects, restoring the desktop mode first.
bool ChooseDisplayDevice(bool primaryOnly, bool needWindowed)
{
    DDDriverInfo* winner = nullptr;
    for (DDDriverInfo* d : DriverList)
        if (!(primaryOnly && d->guidPointer) && (!needWindowed || d->windowCapable))
            winner = d;
    if (!winner) {
        LogPrintf("No appropriate 3D-device found");
        return false;
    }
    if (DX.directDraw && winner == DX.displayDriver)
        return true;
    DX.deviceInfo = nullptr;
    DX.displayMode = nullptr;
    LogPrintf("Using '%s' device", winner->name.c_str());
    if (DX.direct3D)
        DX.direct3D->Release();
    if (DX.directDraw) {
        DX.directDraw->RestoreDisplayMode();
        DX.directDraw->Release();
    }
    DX.direct3D = nullptr;
    DX.directDraw = nullptr;
    DX.displayDriver = winner;
    HRESULT hr = DirectDrawCreateEx(winner->guidPointer, &DX.directDraw);
    if (SUCCEEDED(hr))
        hr = DX.directDraw->QueryDirect3D(&DX.direct3D);
    // On failure no DirectDraw object is left open, the driver is forgotten and the user is
    // warned; DX.direct3D is already null from above.
    if (FAILED(hr)) {
        DX_FAIL(hr);
        if (DX.directDraw)
            DX.directDraw->Release();
        DX.directDraw = nullptr;
        DX.displayDriver = nullptr;
        MessageBoxWarning(GetDisplayText("ERROR_WRONGDXVERSION"));
        return false;
    }
    return true;
}

// Only hardware devices that can render at renderDepth count. The first such device is taken, and
// a later one replaces it only when it differs in hardware T&L in the preferred direction: with
// preferNoTnL a device without T&L replaces one with it, otherwise a T&L device replaces one
// without.
bool ChooseDevice(int32_t renderDepth, bool preferNoTnL)
{
    const uint32_t flag = depthFlag(renderDepth);
    if (!flag) {
        LogPrintf("Unsupported render-depth");
        return false;
    }
    DX.deviceInfo = nullptr;
    for (D3DDeviceInfo* d : DX.displayDriver->devices) {
        if (!(d->desc.dwDeviceRenderBitDepth & flag) || !d->hardware)
            continue;
        if (!DX.deviceInfo || (preferNoTnL && !d->hardwareTnL && DX.deviceInfo->hardwareTnL) ||
            (!preferNoTnL && d->hardwareTnL && !DX.deviceInfo->hardwareTnL))
            DX.deviceInfo = d;
    }
    if (!DX.deviceInfo) {
        LogPrintf("No appropriate 3D-driver found");
        return false;
    }
    LogPrintf("Using '%s' driver", DX.deviceInfo->name.c_str());
    DX.zFormat = nullptr;
    // The deepest z format that fits wins, with 24 and 32 bits accepted for each other. For
    // renderDepth 32 and formats of 16, 24 and 32 bits, the 32-bit one is taken. When none fits,
    // zFormat stays null and no z-buffer is made.
    for (ZBufferFormatInfo* z : DX.deviceInfo->zFormats) {
        const bool fits = z->zDepth == renderDepth || (renderDepth == 32 && z->zDepth == 24) ||
                          (renderDepth == 24 && z->zDepth == 32);
        if (fits && (!DX.zFormat || z->zDepth > DX.zFormat->zDepth))
            DX.zFormat = z;
    }
    return true;
}

// The surface pointers are set to null here without being released, so any earlier surfaces must
// already have been released; InitDirectX does this through ReleaseDirectX or ReleaseSurfaces.
bool SetupDisplayMode(platform::Window* window, bool preferNoTnL)
{
    DX.primary = nullptr;
    DX.backSurface = nullptr;
    if (DXHooks.setMenuForMode)
        DXHooks.setMenuForMode();
    const bool ok =
        WindowedFlag ? setupWindowMode(window, preferNoTnL) : setupFullscreenMode(window, preferNoTnL);
    if (!ok)
        return false;

    // A clipper with no window is attached to the primary, and this code then drops its own
    // reference; the primary keeps the clipper through SetClipper.
    IDirectDrawClipper* clipper = nullptr;
    HRESULT hr = DX.directDraw->CreateClipper(0, &clipper, nullptr);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    clipper->SetHWnd(0, nullptr);
    DX.primary->SetClipper(clipper);
    clipper->Release();
    // In full screen, the surface GDI draws on is made the visible one.
    if (!WindowedFlag)
        DX.directDraw->FlipToGDISurface();

    DDPIXELFORMAT backFormat;
    DX.backSurface->GetPixelFormat(&backFormat);
    uint32_t textureMemory = 0;
    if (!freeVideoMemory(DDSCAPS_TEXTURE, &textureMemory)) {
        LogPrintf("Couldn't compute available texture-memory");
        return false;
    }
    // ShrinkTexturesFlag forces both halvings. Otherwise 4 MiB or more of texture memory keeps
    // textures at full size, and less than 2 MiB or a square-only device halves both sides.
    // Between 2 and 4 MiB only heights are halved, so 3 MiB on a device that is not square-only
    // gives halved heights.
    if (ShrinkTexturesFlag) {
        DX.halveTextureWidths = DX.halveTextureHeights = true;
    } else if (textureMemory >= 0x400000u) {
        DX.halveTextureWidths = DX.halveTextureHeights = false;
    } else if (textureMemory < 0x200000u || DX.deviceInfo->squareOnly) {
        DX.halveTextureWidths = DX.halveTextureHeights = true;
    } else {
        DX.halveTextureWidths = false;
        DX.halveTextureHeights = true;
    }
    // Only an 8-bit paletted back surface gets a palette. In full screen it is a fixed colour
    // cube: index i takes red from bits 5 to 7, green from bits 2 to 4 and blue from bits 0 and 1,
    // each scaled to 0..255, so i = 0xFF gives (255, 255, 255). In a window only the flags are
    // set: 0x40 for the first and last ten entries and 1 for the rest.
    if (backFormat.dwFlags & DDPF_PALETTEINDEXED8) {
        PALETTEENTRY entries[256];
        for (int i = 0; i < 256; ++i) {
            if (!WindowedFlag) {
                entries[i] = {uint8_t(((i >> 5) & 7) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7),
                              uint8_t((i & 3) * 255 / 3), 0x40};
            } else {
                entries[i].peFlags = (i < 10 || i >= 246) ? 0x40 : 1;
            }
        }
        IDirectDrawPalette* palette = nullptr;
        if (SUCCEEDED(
                DX.directDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr))) {
            DX.primary->SetPalette(palette);
            DX.backSurface->SetPalette(palette);
            palette->Release();
        }
    }
    return true;
}

// Needs a successful SetupDisplayMode first, since it builds on DX.backSurface, DX.deviceInfo and
// DX.zFormat.
bool CreateD3DDevice()
{
    D3DDeviceInfo* info = DX.deviceInfo;
    HRESULT hr;
    if (info->zBufferlessHSR) {
        LogPrintf("Using hidden-surface-removal instead of z-buffer");
    } else if (!info->hasZFormats || !DX.zFormat) {
        LogPrintf("No z-buffer available");
    } else {
        DDSURFACEDESC2 zd;
        zd.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        zd.dwWidth = uint32_t(DX.screenWidth);
        zd.dwHeight = uint32_t(DX.screenHeight);
        zd.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | memoryCaps();
        zd.ddpfPixelFormat = DX.zFormat->format;
        hr = DX.directDraw->CreateSurface(&zd, &DX.zBuffer, nullptr);
        if (SUCCEEDED(hr))
            hr = DX.backSurface->AddAttachedSurface(DX.zBuffer);
        if (FAILED(hr)) {
            DX_FAIL(hr);
            return false;
        }
        LogPrintf("Initialized '%d bit' z-buffer successfully", DX.zFormat->zDepth);
    }
    hr = DX.direct3D->CreateDevice(info->guid, DX.backSurface, &DX.device);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }
    EnumerateTextureFormats(DX.device, info);
    D3DVIEWPORT7 vp;
    vp.dwWidth = uint32_t(DX.screenWidth);
    vp.dwHeight = uint32_t(DX.screenHeight);
    vp.dvMinZ = 0.0f;
    vp.dvMaxZ = 1.0f;
    hr = DX.device->SetViewport(&vp);
    if (FAILED(hr)) {
        DX_FAIL(hr);
        return false;
    }

    // The render-state cache is reset and its values are written to the device, so the cache and
    // the device agree from the start.
    ResetRenderStateCache();
    IDirect3DDevice7* d = DX.device;
    d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, RenderCache.alphaBlend);
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, RenderCache.zEnabled);
    d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, RenderCache.zWrite);
    d->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, RenderCache.alphaTest);
    d->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x80);
    d->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, info->perspective);
    d->SetRenderState(D3DRENDERSTATE_DITHERENABLE, info->dither);
    d->SetRenderState(D3DRENDERSTATE_ANTIALIAS, 0);
    d->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    d->SetRenderState(D3DRENDERSTATE_STIPPLEDALPHA, 0);
    d->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
    d->SetRenderState(D3DRENDERSTATE_LIGHTING, RenderCache.lighting);
    d->SetRenderState(D3DRENDERSTATE_CLIPPING, RenderCache.clipping);
    d->SetRenderState(D3DRENDERSTATE_EXTENTS, 0);
    d->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, RenderCache.normalizeNormals);
    d->SetRenderState(D3DRENDERSTATE_COLORVERTEX, 1);
    d->SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);

    const bool farView = FarViewFlag || (DXHooks.editorCameraActive && DXHooks.editorCameraActive());
    CMatrix projection;
    // Only the far distance varies: it is the fog end when the far view is on or the editor camera
    // is active, and DefaultFarDistance otherwise.
    projection.perspective(3.1415927f / 4.0f, 0.75f, 0.1f, farView ? FogEndInUse() : DefaultFarDistance);
    D3DMATRIX pm;
    std::memcpy(pm.m, projection.m, sizeof pm.m);
    d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &pm);
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    SetFogStates(*info);

    D3DMATERIAL7 defaultMaterial;
    defaultMaterial.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    defaultMaterial.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    SetMaterialCached(&defaultMaterial);

    // A texture on the stages while the state blocks are recorded and validated;
    // a plain one stands in when the resource is missing.
    CTexture* testTextureResource = LoadTextureResource(336, "Initialization Test-Texture", false);
    // The loaded surface gets an extra reference so that the single Release after recording
    // balances it.
    IDirectDrawSurface7* testTexture = nullptr;
    if (testTextureResource && testTextureResource->surface) {
        testTexture = testTextureResource->surface;
        testTexture->AddRef();
    } else {
        testTexture = CreateTestTexture();
    }
    d->SetTexture(0, testTexture);
    if (info->multitexture)
        d->SetTexture(1, testTexture);
    const uint32_t filter = info->linearFilter ? D3DTFG_LINEAR : D3DTFG_POINT;
    d->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
    if (info->multitexture) {
        d->SetTextureStageState(1, D3DTSS_MINFILTER, filter);
        d->SetTextureStageState(1, D3DTSS_MAGFILTER, filter);
        d->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTFP_NONE);
    }

    using Stage = std::initializer_list<std::pair<D3DTEXTURESTAGESTATETYPE, uint32_t>>;
    // Records the given texture-stage states into a new state block, then validates the device
    // with the test texture bound. The block is kept only when validation succeeds with at least
    // one pass; otherwise it is deleted and 0 is returned, which ReleaseDevice and the later
    // checks read as "no block".
    auto record = [d](std::initializer_list<std::pair<uint32_t, Stage>> stages) -> uint32_t {
        uint32_t handle = 0;
        d->BeginStateBlock();
        for (const auto& [stage, states] : stages)
            for (const auto& [type, value] : states)
                d->SetTextureStageState(stage, type, value);
        d->EndStateBlock(&handle);
        uint32_t passes = 0;
        if (FAILED(d->ValidateDevice(&passes)) || passes == 0) {
            d->DeleteStateBlock(handle);
            return 0;
        }
        return handle;
    };
    const Stage single0 = {{D3DTSS_ADDRESS, D3DTADDRESS_WRAP}, {D3DTSS_TEXCOORDINDEX, 0},
                           {D3DTSS_COLORARG1, D3DTA_TEXTURE},  {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                           {D3DTSS_COLOROP, D3DTOP_MODULATE},  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                           {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},  {D3DTSS_ALPHAOP, D3DTOP_MODULATE}};
    const Stage disable = {{D3DTSS_COLOROP, D3DTOP_DISABLE}};
    // Stage 0 modulates texture and diffuse in both colour and alpha, wrapping coordinate set 0;
    // stage 1 is off.
    DX.stateBlockSingle = record({{0, single0}, {1, disable}});
    // The same modulation as the single block, but clamping coordinate set 1.
    DX.stateBlockClamped = record({{0,
                                    {{D3DTSS_ADDRESS, D3DTADDRESS_CLAMP},
                                     {D3DTSS_TEXCOORDINDEX, 1},
                                     {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                     {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                                     {D3DTSS_COLOROP, D3DTOP_MODULATE},
                                     {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                     {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
                                     {D3DTSS_ALPHAOP, D3DTOP_MODULATE}}},
                                   {1, disable}});
    // The two-stage form is tried first: stage 1 modulates a clamped texture on coordinate set 1
    // with stage 0's result. If it fails validation, a three-stage form takes the texture alone in
    // stage 0 and moves the diffuse modulation to stage 2. If neither validates, multitexture is
    // cleared on the device info.
    if (info->multitexture) {
        const Stage lightMap = {{D3DTSS_ADDRESS, D3DTADDRESS_CLAMP}, {D3DTSS_TEXCOORDINDEX, 1},
                                {D3DTSS_COLORARG1, D3DTA_TEXTURE},   {D3DTSS_COLORARG2, D3DTA_CURRENT},
                                {D3DTSS_COLOROP, D3DTOP_MODULATE},   {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}};
        DX.stateBlockMulti = record({{0, single0}, {1, lightMap}, {2, disable}});
        if (DX.stateBlockMulti) {
            LogPrintf("Using 2 stages (standard) multitexturing");
        } else {
            DX.stateBlockMulti = record({{0,
                                          {{D3DTSS_ADDRESS, D3DTADDRESS_WRAP},
                                           {D3DTSS_TEXCOORDINDEX, 0},
                                           {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                           {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                                           {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                           {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}}},
                                         {1, lightMap},
                                         {2,
                                          {{D3DTSS_COLORARG1, D3DTA_DIFFUSE},
                                           {D3DTSS_COLORARG2, D3DTA_CURRENT},
                                           {D3DTSS_COLOROP, D3DTOP_MODULATE},
                                           {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                           {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}}},
                                         {3, disable}});
            if (DX.stateBlockMulti) {
                LogPrintf("Using 3 stages (Voodoo-style) multitexturing");
            } else {
                LogPrintf("Multitexturing not supported");
                info->multitexture = false;
            }
        }
    } else {
        LogPrintf("Multitexturing not supported");
    }
    // Texture colour alone, alpha from diffuse, on coordinate set 1 clamped.
    DX.stateBlockDecal = record({{0,
                                  {{D3DTSS_ADDRESS, D3DTADDRESS_CLAMP},
                                   {D3DTSS_TEXCOORDINDEX, 1},
                                   {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                   {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                                   {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
                                   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}}},
                                 {1, disable}});

    // The test texture is unbound from both stages before its reference is dropped.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    if (testTexture)
        testTexture->Release();
    delete testTextureResource;
    ApplyStateBlockCached(DX.stateBlockSingle);

    RestoreAllTextures();
    // The enabled-light count is zeroed before ReapplyAllLights puts the lights back on the new
    // device.
    EnabledLightCount = 0;
    ReapplyAllLights();
    return true;
}

// Returns false after telling the user, and destroys the main window when there is one. On success
// the device is ready, DX.initialised is set and the interface bitmaps are loaded.
bool InitDirectX()
{
    waitCursor(true);
    // Whatever an earlier start left is released first, so InitDirectX can be called again. The
    // DirectDraw object survives, and ChooseDisplayDevice reuses it when the same driver wins.
    ReleaseDirectX();
    bool ok = ChooseDisplayDevice(PrimaryOnlyFlag != 0, WindowedFlag != 0);
    if (ok) {
        ok = SetupDisplayMode(DX.mainWindow, NoTnLFlag != 0) && CreateD3DDevice();
        // A failed window-mode start turns WindowedFlag off and retries full screen once on the
        // same driver, after releasing the device and surfaces and restoring the display mode.
        // When that fails too, the geometry is reset to 640x480 at 0,0.
        if (!ok && WindowedFlag) {
            LogPrintf("Initializing for window-mode failed. Retrying fullscreen-mode.");
            WindowedFlag = 0;
            MessageBoxWarning(GetDisplayText("ERROR_DXINIT_WINDOW"));
            ReleaseDevice();
            ReleaseSurfaces(true);
            ok = SetupDisplayMode(DX.mainWindow, NoTnLFlag != 0) && CreateD3DDevice();
            if (!ok) {
                DX.screenWidth = 640;
                DX.screenHeight = 480;
                DX.windowX = 0;
                DX.windowY = 0;
            }
        }
    }
    if (!ok) {
        LogPrintf("Initializing failed");
        MessageBoxError(GetDisplayText("ERROR_DXINIT_FAILED"));
        if (DX.mainWindow) {
            // The drawing context lives on the window: it goes first.
            D3DDetachWindow();
            DX.mainWindow->DestroyWindow();
        }
        waitCursor(false);
        return false;
    }

    // Z use is switched on, then switched off again only when there is neither a z-buffer nor
    // z-bufferless hidden-surface removal; a device with hidden-surface removal keeps ZENABLE true
    // without a z-buffer.
    if (!RenderCache.zEnabled)
        RenderCache.zEnabled = true;
    if (!DX.zBuffer && !DX.deviceInfo->zBufferlessHSR) {
        DX.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        RenderCache.zEnabled = false;
    } else {
        DX.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    }
    SetWorldLightingStates();
    DX.initialised = true;
    LogPrintf("Initialized successfully");
    // DX.initialised is already set when the frozen views are retaken and the bitmaps are loaded.
    RetakeFrozenViewsAtScreenSize();

    for (const BitmapSlot& b : interfaceBitmapSlots())
        *b.slot = LoadInterfaceBitmap(b.id, b.colourKeyed);
    waitCursor(false);
    return true;
}

// Lists the ids from the same slot list that InitDirectX loads, so the order matches.
std::vector<uint16_t> InterfaceBitmapIds()
{
    std::vector<uint16_t> ids;
    for (const BitmapSlot& b : interfaceBitmapSlots())
        ids.push_back(b.id);
    return ids;
}

// State blocks are deleted only while the device exists, but their handles are zeroed in every
// case. The z-buffer is detached from the back surface before it is released. The cached stage
// textures are cleared so that the cache names no texture of the old device.
void ReleaseDevice()
{
    if (DX.device) {
        for (uint32_t* block :
             {&DX.stateBlockSingle, &DX.stateBlockClamped, &DX.stateBlockMulti, &DX.stateBlockDecal}) {
            if (*block)
                DX.device->DeleteStateBlock(*block);
            *block = 0;
        }
    }
    if (DX.zBuffer) {
        if (DX.backSurface)
            DX.backSurface->DeleteAttachedSurface(0, DX.zBuffer);
        DX.zBuffer->Release();
        DX.zBuffer = nullptr;
    }
    if (DX.device)
        DX.device->Release();
    DX.device = nullptr;
    RenderCache.stageTexture[0] = RenderCache.stageTexture[1] = nullptr;
}

void ReleaseSurfaces(bool restoreDisplayMode)
{
    // A full-screen back buffer belongs to the primary's chain: the chain releases it.
    if (DX.backSurface)
        DX.backSurface->Release();
    DX.backSurface = nullptr;
    if (DX.primary)
        DX.primary->Release();
    DX.primary = nullptr;
    // The DirectDraw object itself is kept; only the display mode is restored, and only when
    // asked.
    if (restoreDisplayMode && DX.directDraw)
        DX.directDraw->RestoreDisplayMode();
}

// Releases the bitmaps, then the device, then the surfaces, and restores the display mode. The
// DirectDraw and Direct3D objects and the driver choice stay for the next InitDirectX;
// ShutdownDirectDraw drops those.
void ReleaseDirectX()
{
    releaseBitmap(InterfaceBitmaps.bitmap216);
    for (IDirectDrawSurface7*& s : InterfaceBitmaps.table11)
        releaseBitmap(s);
    for (IDirectDrawSurface7*& s : InterfaceBitmaps.table20)
        releaseBitmap(s);
    releaseBitmap(InterfaceBitmaps.bitmap399);
    releaseBitmap(InterfaceBitmaps.bitmap398);
    releaseBitmap(InterfaceBitmaps.bitmap413);
    releaseBitmap(InterfaceBitmaps.bitmap545);
    releaseBitmap(InterfaceBitmaps.bitmap602);
    DX.initialised = false;
    ReleaseDevice();
    ReleaseSurfaces(true);
}

// Drops the Direct3D and DirectDraw objects and forgets the driver, device, mode and z format, so
// the next ChooseDisplayDevice opens a driver anew. The device and surfaces are not released here;
// ReleaseDirectX handles those.
void ShutdownDirectDraw()
{
    if (DX.direct3D)
        DX.direct3D->Release();
    DX.direct3D = nullptr;
    if (DX.directDraw) {
        DX.directDraw->RestoreDisplayMode();
        DX.directDraw->Release();
    }
    DX.directDraw = nullptr;
    DX.displayDriver = nullptr;
    DX.deviceInfo = nullptr;
    DX.displayMode = nullptr;
    DX.zFormat = nullptr;
    D3DDetachWindow();
}

// Restores the primary, the back surface and the z-buffer in that order, skipping null ones, and
// stops at the first failure. Restoring gives a lost surface its memory back but not its contents.
bool RestoreSurfaces()
{
    for (IDirectDrawSurface7* s : {DX.primary, DX.backSurface, DX.zBuffer})
        if (s && FAILED(s->Restore()))
            return false;
    return true;
}
