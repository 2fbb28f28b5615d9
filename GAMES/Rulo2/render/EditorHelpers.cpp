/*
 * Editor-view helpers: a reference grid built into a shared line vertex array and drawn as a line
 * list, a cached z-test switch, and picking by drawing. A pick clears the tested screen area,
 * draws one candidate untextured and unlit, and reads the area back; any set colour bit there
 * counts as a hit. PickInRect repeats BeginPickTest, a draw and EndPickTest for each visible
 * model, object or light in the object tree. The z test that BeginPickTest turns off for a
 * rectangle pick is turned back on by EndPickTest.
 */
#include "GAMES/Rulo2/render/EditorHelpers.h"

#include <algorithm>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"

// Filled by BuildEditorGrids and read by DrawEditorGrid, which share this one array.
LineVertex GridVertices[kGridVertexCount];

void BuildEditorGrids(EGridView view, const CVector& g)
{
    if (view == GRID_UNCHANGED)
        return;
    // n counts the vertices written: the one-unit axis marker plus 22 grid lines make 46.
    int32_t n = 0;
    auto line = [&n](const CVector& a, const CVector& b) {
        SetLineVertex(GridVertices[n++], a, kGridColour);
        SetLineVertex(GridVertices[n++], b, kGridColour);
    };
    // Front view: the grid lies in the plane z = g.z, spanning -5 to 5 in x and y, and the marker
    // runs one unit along z.
    if (view == GRID_FRONT) {
        line(CVector(0, 0, g.z), CVector(0, 0, g.z + 1));
        for (int i = 0; i <= 10; ++i) {
            const float f = float(i);
            line(CVector(-5, 5 - f, g.z), CVector(5, 5 - f, g.z));
            line(CVector(f - 5, 5, g.z), CVector(f - 5, -5, g.z));
        }
    } else if (view == GRID_SIDE) {
        // Side view: the same 10 by 10 grid lies in the plane x = g.x, with the marker along x.
        line(CVector(g.x, 0, 0), CVector(g.x + 1, 0, 0));
        for (int i = 0; i <= 10; ++i) {
            const float f = float(i);
            line(CVector(g.x, -5, 5 - f), CVector(g.x, 5, 5 - f));
            line(CVector(g.x, f - 5, 5), CVector(g.x, f - 5, -5));
        }
    } else {
        // Any other view lays the grid flat at y 0 with a vertical marker, and g is not used.
        line(CVector(0, 0, 0), CVector(0, 1, 0));
        for (int i = 0; i <= 10; ++i) {
            const float f = float(i);
            line(CVector(-5, 0, 5 - f), CVector(5, 0, 5 - f));
            line(CVector(f - 5, 0, 5), CVector(f - 5, 0, -5));
        }
    }
}

void DrawEditorGrid()
{
    if (!DX.device)
        return;
    SetWorldMatrix(CMatrix::Identity);
    SetBlendMode(0);
    SetTextureCached(nullptr, 0);
    SetLighting(false);
    // The vertices are drawn in pairs with the identity world matrix, because the grid was built
    // in world coordinates.
    DX.device->DrawPrimitive(D3DPT_LINELIST, kLineVertexFormat, GridVertices, kGridVertexCount, 0);
}

void SetZEnable(bool on)
{
    // An unchanged request does nothing. Without a device, only the cache changes.
    if (RenderCache.zEnabled == on)
        return;
    RenderCache.zEnabled = on;
    if (!DX.device)
        return;
    if (!on) {
        DX.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        return;
    }
    // Turning z on is refused when there is no z buffer and no z-bufferless hidden surface
    // removal. The cache goes back to off, so a later request tries again.
    if (!DX.zBuffer && !(DX.deviceInfo && DX.deviceInfo->zBufferlessHSR)) {
        RenderCache.zEnabled = false;
        return;
    }
    DX.device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    // Blend modes set while the test was off could not send their z writes;
    // the current mode sends them now.
    const int32_t mode = RenderCache.blendMode;
    if (mode >= 0) {
        RenderCache.blendMode = -1;
        SetBlendMode(mode);
    }
}

namespace {

// The bits of a pixel that carry colour: a back surface without alpha may
// read back its unused byte as anything, which is not a drawn pixel.
uint32_t ColourMask(const DDPIXELFORMAT& format, int bytes)
{
    uint32_t mask = format.dwRBitMask | format.dwGBitMask | format.dwBBitMask;
    if (format.dwFlags & DDPF_ALPHAPIXELS)
        mask |= format.dwRGBAlphaBitMask;
    // With no masks, or with one-byte pixels, every bit of the pixel counts: 0xFF for one byte and
    // 0xFFFF for two.
    if (mask == 0 || bytes == 1)
        mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    return mask;
}

uint32_t ReadPixel(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    // The value is assembled low byte first, the order a pixel has in memory on little-endian
    // hardware.
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// The rectangle clipped to the surface; false when nothing of it is left.
bool ClipToSurface(const SPickRect& rect, const DDSURFACEDESC2& desc, SPickRect& out)
{
    // Edges are inclusive, so on a 640-wide surface x1 is clamped to 639.
    out.x0 = std::max(rect.x0, 0);
    out.y0 = std::max(rect.y0, 0);
    out.x1 = std::min(rect.x1, int32_t(desc.dwWidth) - 1);
    out.y1 = std::min(rect.y1, int32_t(desc.dwHeight) - 1);
    return out.x0 <= out.x1 && out.y0 <= out.y1;
}

} // namespace

namespace {

// The pick rectangle clipped to the target; false when nothing of it is on it.
bool ClipToTarget(IDirectDrawSurface7* target, const SPickRect& rect, RECT& out)
{
    DDSURFACEDESC2 desc;
    if (target->GetSurfaceDesc(&desc) != DD_OK)
        return false;
    SPickRect r;
    if (!ClipToSurface(rect, desc, r))
        return false;
    // Adding one to the far edges turns the rectangle into an exclusive RECT.
    out = RECT{r.x0, r.y0, r.x1 + 1, r.y1 + 1};
    return true;
}

} // namespace

void BeginPickTest(const SPickRect& rect)
{
    IDirectDrawSurface7* target = DX.backSurface;
    if (!target)
        return;
    // A point pick clears only the one pixel to 0 and leaves the z test as it is.
    if (rect.IsPoint()) {
        // Only the pixel is locked: a pick tests every object in turn, and a
        // lock of the whole picture each time made a click take seconds.
        RECT pixel;
        DDSURFACEDESC2 desc;
        if (!ClipToTarget(target, rect, pixel) || target->Lock(&pixel, &desc, DDLOCK_WAIT, nullptr) != DD_OK)
            return;
        const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
        std::fill(static_cast<uint8_t*>(desc.lpSurface), static_cast<uint8_t*>(desc.lpSurface) + bytes,
                  uint8_t(0));
        target->Unlock(&pixel);
        return;
    }
    // A rectangle is colour-filled with 0 and the z test is turned off, so the candidate draws
    // there whatever lies in front of it.
    RECT fill{rect.x0, rect.y0, rect.x1 + 1, rect.y1 + 1};
    DDBLTFX fx;
    fx.dwFillColor = 0;
    target->Blt(&fill, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    SetZEnable(false);
}

bool EndPickTest(const SPickRect& rect)
{
    IDirectDrawSurface7* target = DX.backSurface;
    if (!target)
        return false;
    RECT area;
    DDSURFACEDESC2 desc;
    if (!ClipToTarget(target, rect, area) ||
        target->Lock(&area, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        // A failed lock, or a rectangle off the surface, is no hit. The z test is still restored
        // after a rectangle pick.
        if (!rect.IsPoint())
            SetZEnable(true);
        return false;
    }
    const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    // Any set colour bit counts as drawn, since BeginPickTest left the area at 0.
    const uint32_t mask = ColourMask(desc.ddpfPixelFormat, bytes);
    const auto* bits = static_cast<const uint8_t*>(desc.lpSurface);
    bool hit = false;
    // Every pixel of the inclusive rectangle is looked at, the last column and
    // row too: a one-pixel-wide rectangle must be able to hit.
    if (rect.IsPoint() || bytes == 1 || bytes == 2 || bytes == 4) {
        for (int32_t y = 0; y < area.bottom - area.top && !hit; ++y) {
            const uint8_t* row = bits + size_t(y) * size_t(desc.lPitch);
            for (int32_t x = 0; x < area.right - area.left; ++x)
                if (ReadPixel(row + size_t(x) * size_t(bytes), bytes) & mask) {
                    hit = true;
                    break;
                }
        }
    }
    target->Unlock(&area);
    if (!rect.IsPoint())
        SetZEnable(true);
    return hit;
}

namespace {

void DrawPickCandidate(CWorldObject* node, CRootNode* model)
{
    if (!DX.device || !model)
        return;
    const CMatrix matrix = ObjectWorldMatrix(node);
    SetLighting(false);
    // Clipping is enabled only for nodes whose visibility is VIS_CLIPPED.
    SetClipping(GetVisibility(node) == VIS_CLIPPED);
    SetBlendMode(0);
    SetTextureCached(nullptr, 0);
    // Textures are switched off for the candidate's draw, and the previous setting is put back
    // afterwards.
    const uint8_t textures = PassOptions.textures;
    PassOptions.textures = 0;
    DrawModelBatches(model, matrix, -1);
    PassOptions.textures = textures;
}

} // namespace

void PickInRect(CWorldObject* first, CWorldObject** result, const SPickRect& rect)
{
    // The walk is depth-first over siblings and children. A hidden node is skipped, but its
    // children are still tested.
    for (CWorldObject* node = first; node; node = node->NextObject()) {
        if (GetVisibility(node) != VIS_HIDDEN) {
            bool tested = false, hit = false;
            if (node->objectKind == CWorldObject::KIND_MODEL ||
                node->objectKind == CWorldObject::KIND_OBJECT) {
                if (CRootNode* model = node->GetShapeRoot()) {
                    BeginPickTest(rect);
                    DrawPickCandidate(node, model);
                    hit = EndPickTest(rect);
                    tested = true;
                }
            } else if (node->objectKind == CWorldObject::KIND_LIGHT && node->Light() &&
                       node->Light()->deviceLight) {
                BeginPickTest(rect);
                DrawLightMarker(*node->Light()->deviceLight, false);
                hit = EndPickTest(rect);
                tested = true;
            }
            if (tested && hit) {
                // A point pick leaves the last hit in walk order in result. A rectangle pick marks
                // every hit as selected and clears no earlier selection.
                if (rect.IsPoint()) {
                    if (result)
                        *result = node;
                } else {
                    node->selected = 1;
                }
            }
        }
        if (CWorldObject* child = node->FirstObject())
            PickInRect(child, result, rect);
    }
}
