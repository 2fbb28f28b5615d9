/*
 * Keeps the interface's off-screen surfaces: two background slots holding a frozen picture of the
 * 3-D view, the cursor image and the preview surface. The slot calls drive ViewFreeze.
 * GetUiSurface sets it to 1 for a new slot, CaptureBackground then copies the back surface after
 * the world is drawn and sets 2, and ShowFrozenView paints that picture back while it stays 2.
 * Releasing the current slot returns it to 0. The preview keeps a list of objects collected from a
 * source and gives the game camera one of them at a time, moving on every 2000 ms once
 * PreviewDelay has passed.
 */
#include "GAMES/Rulo2/render/UiSurfaces.h"

#include <algorithm>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

IDirectDrawSurface7* UiSlots[2] = {};
int32_t CurrentUiSlot = 0;
IDirectDrawSurface7* CursorSurface = nullptr;
bool HardwareCursor = true;
IDirectDrawSurface7* PreviewSurface = nullptr;
SPreviewState Preview;
int32_t PreviewDelay = 300;

namespace {

// A plain off-screen surface in system memory in the display's pixel format.
IDirectDrawSurface7* MakeSurface(int32_t width, int32_t height)
{
    if (!DX.directDraw || width <= 0 || height <= 0)
        return nullptr;
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = uint32_t(width);
    d.dwHeight = uint32_t(height);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    // When the back surface's pixel format can be read, the new surface takes it, so a slot
    // matches the surface it is copied from and onto.
    if (DX.backSurface && SUCCEEDED(DX.backSurface->GetPixelFormat(&d.ddpfPixelFormat)))
        d.dwFlags |= DDSD_PIXELFORMAT;
    IDirectDrawSurface7* s = nullptr;
    if (FAILED(DX.directDraw->CreateSurface(&d, &s, nullptr)))
        return nullptr;
    return s;
}

int32_t PreviewWidth()
{
    // Integer thirds: a 1024 x 768 screen gives a 341 x 256 preview.
    return DX.screenWidth / 3;
}

int32_t PreviewHeight()
{
    return DX.screenHeight / 3;
}

bool EnsurePreviewSurface()
{
    // Made once and then kept; this does not check its size against the screen, which
    // PreviewSurfaceFitsScreen does.
    if (!PreviewSurface)
        PreviewSurface = MakeSurface(PreviewWidth(), PreviewHeight());
    return PreviewSurface != nullptr;
}

void Show(CWorldObject* object)
{
    Preview.target = object;
    // The game camera frames the object for the preview picture and then restores its view.
    GameCamera.SetThumbnailObject(object);
}

} // namespace

void GetUiSurface(int32_t slot)
{
    if (slot < 0 || slot > 1)
        return;
    CurrentUiSlot = slot;
    // A slot that already exists keeps its picture, so the view is frozen at once (2) without a
    // new capture.
    if (UiSlots[slot]) {
        ViewFreeze = 2;
        return;
    }
    // If the surface cannot be made, the slot and ViewFreeze stay as they were, though
    // CurrentUiSlot has already moved to this slot.
    if (IDirectDrawSurface7* s = MakeSurface(DX.screenWidth, DX.screenHeight)) {
        UiSlots[slot] = s;
        ViewFreeze = 1;
    }
}

void ReleaseUiSurface(int32_t slot)
{
    if (slot < 0 || slot > 1)
        return;
    if (UiSlots[slot])
        UiSlots[slot]->Release();
    UiSlots[slot] = nullptr;
    // Only releasing the current slot ends the freeze; releasing the other slot leaves it.
    if (slot == CurrentUiSlot)
        ViewFreeze = 0;
}

void ClearViewRequest()
{
    ViewFreeze = 0;
}

void CaptureBackground()
{
    IDirectDrawSurface7* slot = UiSlots[CurrentUiSlot];
    // Works only while a capture is pending; after a successful copy ViewFreeze is 2, so later
    // calls do nothing until a new request.
    if (ViewFreeze != 1 || !slot || !DX.backSurface)
        return;
    RECT all{0, 0, DX.screenWidth, DX.screenHeight};
    if (SUCCEEDED(slot->Blt(&all, DX.backSurface, &all, DDBLT_WAIT, nullptr)))
        ViewFreeze = 2;
}

void RetakeFrozenViewsAtScreenSize()
{
    for (int32_t slot = 0; slot < 2; ++slot) {
        IDirectDrawSurface7* picture = UiSlots[slot];
        DDSURFACEDESC2 d;
        if (!picture || FAILED(picture->GetSurfaceDesc(&d)) ||
            (int32_t(d.dwWidth) == DX.screenWidth && int32_t(d.dwHeight) == DX.screenHeight))
            continue;
        // Shown stretched from its old size, the street stood in blocks behind a screen opened in
        // a small window and made large (and cut, the other way round): the next world drawn is
        // taken anew at the new size.
        picture->Release();
        UiSlots[slot] = MakeSurface(DX.screenWidth, DX.screenHeight);
        // A frozen current view goes back to pending so that the next world drawn is captured at
        // the new size; if the new surface could not be made, the freeze ends at 0.
        if (slot == CurrentUiSlot && ViewFreeze == 2)
            ViewFreeze = UiSlots[slot] ? 1 : 0;
    }
}

bool PreviewSurfaceFitsScreen()
{
    DDSURFACEDESC2 d;
    // A missing or unreadable surface counts as fitting, so only a readable surface of the wrong
    // size reports false.
    return !PreviewSurface || FAILED(PreviewSurface->GetSurfaceDesc(&d)) ||
           (int32_t(d.dwWidth) == PreviewWidth() && int32_t(d.dwHeight) == PreviewHeight());
}

void ShowFrozenView()
{
    IDirectDrawSurface7* slot = UiSlots[CurrentUiSlot];
    if (ViewFreeze != 2 || !slot || !DX.backSurface)
        return;
    RECT all{0, 0, DX.screenWidth, DX.screenHeight};
    DX.backSurface->Blt(&all, slot, &all, DDBLT_WAIT, nullptr);
}

void DrawCursorImage(int32_t x, int32_t y)
{
    // Drawn only when the display uses no hardware cursor and the interface has set an image.
    if (HardwareCursor || !CursorSurface)
        return;
    BlitSurfaceRect(CursorSurface, x, y, 0, 0, 10000, 10000);
}

void ReleaseUiSurfaces()
{
    ReleaseUiSurface(0);
    ReleaseUiSurface(1);
    if (PreviewSurface)
        PreviewSurface->Release();
    PreviewSurface = nullptr;
    ClearViewRequest();
}

void ReleasePreview()
{
    if (PreviewSurface)
        PreviewSurface->Release();
    PreviewSurface = nullptr;
    Preview = SPreviewState();
    // A framing not yet done is dropped; one done already restores the view at the next update.
    if (GameCamera.thumbnailState == 2)
        GameCamera.SetThumbnailObject(nullptr);
}

bool PreviewAllowed()
{
    // Phase 0 always allows the preview; in other phases both character bars must be off.
    return GamePhase == 0 || (!CharacterBarsOff[0] && !CharacterBarsOff[1]);
}

void UpdatePreviewCycle(CWorldObject* source, int32_t now)
{
    if (!PreviewAllowed())
        return;
    if (!EnsurePreviewSurface())
        return;
    // A new source rebuilds the list and restarts the clock. An empty list also clears the source,
    // so the next call with the same source collects again.
    if (source != Preview.source) {
        Preview.source = source;
        Preview.list.clear();
        Preview.index = 0;
        CollectPreviewObjects(source, Preview.list);
        if (Preview.list.empty()) {
            Preview.on = 0;
            Preview.source = nullptr;
            return;
        }
        Preview.on = 1;
        Preview.startTime = now;
        Show(Preview.list[0]);
    }
    if (Preview.list.empty())
        return;
    // With PreviewDelay 300, startTime 1000 and now 5400, the step is (5400 - 300 - 1000) / 2000 =
    // 2, and with 3 objects the index is 2. Times before the delay give 0.
    const int32_t step = std::max(0, (now - PreviewDelay - Preview.startTime) / 2000);
    const int32_t index = step % int32_t(Preview.list.size());
    // The camera is given an object only when the index changes, not on every call.
    if (index != Preview.index) {
        Preview.index = index;
        Preview.on = 1;
        Show(Preview.list[size_t(index)]);
    }
}

void SetPreviewTarget(CWorldObject* object, int32_t now)
{
    if (!EnsurePreviewSurface())
        return;
    // The same object again changes nothing and does not restart the clock.
    if (object == Preview.source)
        return;
    Preview.source = object;
    Preview.list.assign(1, object);
    Preview.index = 0;
    Preview.on = 1;
    Preview.startTime = now;
    Show(object);
}
