/*
 * Keeps a DirectDraw texture surface that holds a copy of a Browser's painted pixels. Get creates
 * the surface again only when the page size changes, and copies pixels into it only when the
 * browser's paint count has moved. Release drops the surface and zeroes its size, so the next Get
 * starts afresh.
 */
#include "platform/browser/Browser.h"

#include "platform/d3d/D3D.h"

#include <cstring>

namespace platform {

BrowserTexture::~BrowserTexture()
{
    Release();
}

void BrowserTexture::Release()
{
    if (surface)
        surface->Release();
    surface = nullptr;
    width = height = 0;
}

IDirectDrawSurface7* BrowserTexture::Get(IDirectDraw7* directDraw, const Browser& browser)
{
    const int w = browser.PageWidth(), h = browser.PageHeight();
    // A page with no size, or with pixels not equal to width times height, gives null; for
    // example, 0 x 300 releases the surface.
    if (!directDraw || w <= 0 || h <= 0 || browser.Pixels().size() != size_t(w) * size_t(h)) {
        Release();
        return nullptr;
    }
    if (surface && w == width && h == height && paint == browser.Paints())
        return surface;
    if (!surface || w != width || h != height) {
        Release();
        DDSURFACEDESC2 desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = uint32_t(w);
        desc.dwHeight = uint32_t(h);
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddpfPixelFormat = D3DMakeRGBFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
        // After a failure, width and height stay 0 from Release, so the next call tries to create
        // the surface again.
        if (FAILED(directDraw->CreateSurface(&desc, &surface, nullptr)) || !surface) {
            surface = nullptr;
            return nullptr;
        }
        width = w;
        height = h;
    }
    DDSURFACEDESC2 locked;
    if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr)) || !locked.lpSurface) {
        Release();
        return nullptr;
    }
    const uint32_t* src = browser.Pixels().data();
    auto* dst = static_cast<uint8_t*>(locked.lpSurface);
    // Rows are copied one at a time because the surface's pitch can exceed w*4 bytes; for example,
    // w 100 copies 400 bytes per row at each lPitch step.
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + size_t(y) * size_t(locked.lPitch), src + size_t(y) * size_t(w), size_t(w) * 4);
    surface->Unlock(nullptr);
    // The next call skips the copy until Browser::Update paints again.
    paint = browser.Paints();
    ++uploads;
    return surface;
}

} // namespace platform
