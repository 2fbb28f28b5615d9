/*
 * Loads, draws and presents the loading screen: a picture centred at a placement given as a
 * percentage of the screen's height, and a progress bar below it. The bar's texture is loaded once
 * and kept until ReleaseLoadingPictures; the picture is loaded per call with a positive id.
 * CheckLoadingPictures notes unreadable pictures without loading them.
 */
#include "GAMES/Rulo2/render/LoadingPictures.h"

#include <algorithm>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/interface/ScreenQuads.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/world/LoadingScreen.h"
#include "platform/resources/Resources.h"

namespace {

constexpr int kBarPicture = 599;
// Pixels between the picture and the bar, and the bar's height without its picture.
constexpr int kBarGap = 24;
constexpr int kPlainBarHeight = 16;

CTexture* s_picture = nullptr;
CTexture* s_bar = nullptr;

} // namespace

// Ids of 0 or less load no picture; the bar is loaded only while none is held.
void LoadLoadingPictures(int picture)
{
    if (picture > 0)
        s_picture = LoadTextureResource(uint16_t(picture), nullptr, false);
    if (!s_bar)
        s_bar = LoadTextureResource(kBarPicture, nullptr, false);
}

void CheckLoadingPictures()
{
    // The pictures a long load shows, and the bar.
    for (int id : kLoadingPictures)
        if (!platform::WhyResourceUnreadable("IMAGES", id).empty())
            NoteResourceProblem("IMAGES", uint16_t(id));
    if (!platform::WhyResourceUnreadable("IMAGES", kBarPicture).empty())
        NoteResourceProblem("IMAGES", uint16_t(kBarPicture));
}

void ReleaseLoadingPictures()
{
    delete s_picture;
    s_picture = nullptr;
    delete s_bar;
    s_bar = nullptr;
}

void DrawLoadingPictures(int picture, int placement, float fraction)
{
    // When the device is not ready or the scene cannot begin, nothing is drawn or presented.
    if (!DX.initialised || !DX.device || DX.device->BeginScene() != D3D_OK)
        return;
    DX.device->Clear(0, nullptr, D3DCLEAR_TARGET | (DX.zBuffer ? D3DCLEAR_ZBUFFER : 0u), 0xFF000000u, 1.0f,
                     0);
    const float w = float(DX.screenWidth), h = float(DX.screenHeight);
    // Example: placement 25 on a 768-pixel screen gives top = 192.
    const float top = h * float(placement) / 100.0f;
    float bottom = top;
    if (picture > 0 && s_picture && s_picture->surface) {
        const float pw = float(s_picture->width), ph = float(s_picture->height);
        DrawPixelRectQuad((w - pw) / 2, top, (w + pw) / 2, top + ph, s_picture, 1.0f, 1.0f);
        bottom += ph;
    }
    // The bar keeps its place whether or not a picture is shown, below the pictures of the sample's size.
    const float barTop = std::max(bottom, top + h * 0.4f) + kBarGap;
    const bool barPicture = s_bar && s_bar->surface;
    // Without a bar texture the bar is 40% of the screen wide and kPlainBarHeight high.
    const float bw = barPicture ? float(s_bar->width) : w * 0.4f;
    const float bh = barPicture ? float(s_bar->height) : float(kPlainBarHeight);
    const float left = (w - bw) / 2;
    const float filled = std::clamp(fraction, 0.0f, 1.0f);
    // The whole bar dimmed, then its filled part at full brightness.
    DrawPixelRectQuad(left, barTop, left + bw, barTop + bh, s_bar, 1.0f, 0.25f);
    // The filled part is bw times the clamped fraction wide, e.g. 200 of 400 at 0.5; at 0 it is
    // not drawn.
    if (filled > 0)
        DrawPixelRectQuad(left, barTop, left + bw * filled, barTop + bh, s_bar, filled, 1.0f);
    DX.device->EndScene();
    PresentLoadingFrame();
}

// Without both surfaces nothing is shown; windowed, the back surface is copied onto the primary,
// otherwise the surfaces are flipped.
void PresentLoadingFrame()
{
    if (!DX.primary || !DX.backSurface)
        return;
    if (WindowedFlag)
        DX.primary->Blt(nullptr, DX.backSurface, nullptr, DDBLT_WAIT, nullptr);
    else
        DX.primary->Flip(nullptr, DDFLIP_WAIT);
}
