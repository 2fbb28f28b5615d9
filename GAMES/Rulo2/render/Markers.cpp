/*
 * Draws the 3-D view's helper shapes that are not world objects: interface figures under their own
 * camera and depth range, the walk-target marker, flares, axis crosses, rings, attack points and
 * the editor's light markers. Each drawing routine sets the world matrix, blend mode, texture,
 * clipping and lighting through the cached setters, then hands small LineVertex arrays straight to
 * DrawPrimitive or DrawIndexedLines. Camera-facing shapes take their turn from the view transform
 * on the device at the time of the call, so they belong after the frame's view is set.
 * DrawInterfaceModel swaps the view and viewport, and DrawInterfaceModelAt also the projection,
 * and both put them back before returning.
 */
#include "GAMES/Rulo2/render/Markers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/WorldRays.h"

namespace {

// The copy takes the 16 floats byte for byte in the order they are stored; FromD3D below is the
// same copy the other way.
D3DMATRIX ToD3D(const CMatrix& m)
{
    D3DMATRIX d;
    std::memcpy(d.m, m.m, sizeof(d.m));
    return d;
}

CMatrix FromD3D(const D3DMATRIX& d)
{
    CMatrix m;
    std::memcpy(m.m, d.m, sizeof(d.m));
    return m;
}

// The rotation comes from CMatrix::billboard applied to the view transform now on the device;
// callers write a position into elements 12 to 14, the translation in this layout.
CMatrix CurrentBillboard()
{
    D3DMATRIX view;
    DX.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    CMatrix b;
    b.billboard(FromD3D(view));
    return b;
}

// A square 2 * half wide in the billboard's XY plane, drawn as a four-vertex fan whose corners
// carry the full 0..1 texture range, so a flare picture fills it. Blend mode and texture are left
// to the caller.
void DrawSquare(const CVector& at, float half, uint32_t colour)
{
    CMatrix m = CurrentBillboard();
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
    SetWorldMatrix(m);
    LineVertex v[4];
    SetLineVertex(v[0], CVector(-half, -half, 0), colour, 0, 1);
    SetLineVertex(v[1], CVector(-half, half, 0), colour, 0, 0);
    SetLineVertex(v[2], CVector(half, half, 0), colour, 1, 0);
    SetLineVertex(v[3], CVector(half, -half, 0), colour, 1, 1);
    DX.device->DrawPrimitive(D3DPT_TRIANGLEFAN, kLineVertexFormat, v, 4, 0);
}

} // namespace

void SetLineVertex(LineVertex& v, const CVector& p, uint32_t colour, float u, float w)
{
    // The specular colour is always 0, and `w` goes into the vertex's v coordinate.
    v = LineVertex{p.x, p.y, p.z, colour, 0, u, w};
}

void DrawIndexedLines(D3DPRIMITIVETYPE type, const LineVertex* vertices, uint32_t vertexCount,
                      const uint16_t* indices, uint32_t indexCount)
{
    // Without a device nothing is drawn; the indices must stay below vertexCount.
    if (DX.device)
        DX.device->DrawIndexedPrimitive(type, kLineVertexFormat, vertices, vertexCount, indices, indexCount,
                                        0);
}

void SetWorldMatrix(const CMatrix& m)
{
    if (!DX.device)
        return;
    const D3DMATRIX d = ToD3D(m);
    DX.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &d);
}

// Returns the length before normalising. A zero vector is left as it is and 0 comes back, so
// callers see (0, 0, 0) stay (0, 0, 0).
float Vec3Normalize(CVector& v)
{
    const float len = v.length();
    if (len > 0.0f)
        Vec3DivScalar(v, len);
    return len;
}

// The standard axis-angle rotation with t = 1 - cos, written into the upper 3x3 of an identity, so
// the translation stays zero. The axis is normalised first, so any length works. Example: axis (0,
// 0, 1) and angle pi/2 give m[0] = 0, m[1] = 1, m[4] = -1, m[5] = 0, so row 0 turns x into y.
CMatrix MatrixFromAxisAngle(const CVector& axisIn, float angle)
{
    CVector a = axisIn;
    Vec3Normalize(a);
    const float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    CMatrix m;
    m.identity();
    m[0] = t * a.x * a.x + c;
    m[1] = t * a.x * a.y + s * a.z;
    m[2] = t * a.x * a.z - s * a.y;
    m[4] = t * a.x * a.y - s * a.z;
    m[5] = t * a.y * a.y + c;
    m[6] = t * a.y * a.z + s * a.x;
    m[8] = t * a.x * a.z + s * a.y;
    m[9] = t * a.y * a.z - s * a.x;
    m[10] = t * a.z * a.z + c;
    return m;
}

void DrawInterfaceModel(CRootNode* model, const CMatrix& world, bool highlight, float opacity, float time,
                        bool lit, const CVector4& colour)
{
    // With no device or no model nothing is drawn and no state is touched.
    if (!DX.device || !model)
        return;
    D3DMATRIX savedView;
    DX.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &savedView);
    // The figure's depths go to the front of the depth range: the interface's quads lie deeper
    // (0.28 and more), so a button's plate, drawn first, does not hide its figure.
    D3DVIEWPORT7 savedViewport{};
    // The depth range is narrowed only when the current viewport could be read, and only then is
    // it restored at the end from this copy.
    const bool viewportKept = DX.device->GetViewport(&savedViewport) == D3D_OK;
    if (viewportKept) {
        D3DVIEWPORT7 front = savedViewport;
        front.dvMinZ = 0.0f;
        front.dvMaxZ = 0.1f;
        DX.device->SetViewport(&front);
    }
    CMatrix view;
    // A fixed camera two units in front of the origin, looking along +z with y up, so only `world`
    // places and turns the figure.
    view.lookAt(CVector(0, 0, -2), CVector(0, 0, 0), CVector(0, 1, 0));
    const D3DMATRIX v = ToD3D(view);
    DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &v);
    // The nodes' world matrices are rebuilt only for animated models or stale matrices; `time`
    // picks the animation moment.
    if (model->animated || !model->worldMatricesValid)
        model->UpdateWorldMatrix(CMatrix::Identity, time);
    // Without highlight the whole model is drawn once untextured before the coloured pass below; a
    // highlight draws the glow pass only.
    if (!highlight) {
        SetLighting(false);
        SetClipping(true);
        SetBlendMode(5);
        // The depth pass keeps the nearest surface, so that the coloured pass
        // shows only the front (with depth test "always" the last face drawn won).
        SetZFunc(4);
        SetTextureCached(nullptr, 0);
        DrawModelBatches(model, world, -1);
    }
    SetLighting(PassOptions.lighting && lit);
    SetClipping(true);
    SetCulling(false);
    // A local material whose emissive colour carries the highlight tint; only the highlight pass
    // uses it.
    CNamedMaterial glow("interface");
    if (highlight) {
        glow.material.emissive = {colour.x, colour.y, colour.z, colour.w};
        SetBlendMode(2);
        // Z bias 1 is asked for only when the device reports z-bias support; it is set back to 0
        // after the pass in either case.
        if (DX.deviceInfo && DX.deviceInfo->zBias)
            DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 1);
    }
    ForEachMesh(model, [&](CMeshNode* mesh) {
        for (int32_t k = 0; k < mesh->materialCount; ++k) {
            CMeshMaterial& mm = mesh->materials[k];
            // Batches with a non-zero transparency get no glow.
            if (highlight && mm.transparency != 0)
                continue;
            if (!highlight) {
                // At full opacity each batch keeps its own blend mode, its transparency value; a
                // faded figure draws every batch in mode 1.
                SetBlendMode(opacity == 1.0f ? mm.transparency : 1);
                // An unlit figure shows its textures as they are; a batch without a texture has
                // no colour but its material's, which only the lights bring out (unlit it would
                // come out as a white silhouette).
                SetLighting(PassOptions.lighting &&
                            (lit || !(PassOptions.textures && TextureSurfaceOf(mm) != nullptr)));
            }
            SetZFunc(4); // less-or-equal
            if (highlight) {
                SetMaterialCached(&glow.material);
                CMatrix full;
                // DrawBatch takes no matrix, so the mesh's node matrix is combined with `world`
                // here.
                CMatrix::multiply(full, mesh->worldMatrix, world);
                SetWorldMatrix(full);
                DrawBatch(*mesh, mm);
                continue;
            }
            // Elements 3 and 7 are the diffuse and ambient alphas; both are scaled for the draw
            // and written back straight after it. Example: opacity 0.5 on alpha 1.0 draws at 0.5,
            // then 1.0 is restored.
            if (opacity != 1.0f && mm.surface) {
                // The material's alphas change for this draw only.
                const float diffuse = mm.surface->colour[3], ambient = mm.surface->colour[7];
                mm.surface->colour[3] *= opacity;
                mm.surface->colour[7] *= opacity;
                DrawMeshBatch(mesh, k, world, nullptr);
                mm.surface->colour[3] = diffuse;
                mm.surface->colour[7] = ambient;
            } else {
                DrawMeshBatch(mesh, k, world, nullptr);
            }
        }
    });
    DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 0);
    // -1 matches no mode passed above, so the cache no longer claims any of them.
    RenderCache.blendMode = -1;
    DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &savedView);
    if (viewportKept)
        DX.device->SetViewport(&savedViewport);
}

void DrawTargetMarker(CRootNode* marker, const CVector& position)
{
    if (!DX.device || !marker)
        return;
    CMatrix m;
    m.identity();
    // Uniform scale 0.5 on the diagonal, the marker's position in the translation.
    m[0] = m[5] = m[10] = 0.5f;
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    // Created on the first call and kept; its emissive colour is written again on every call.
    static CNamedMaterial glow("marker");
    SetMarkerColor(glow, 0.5f, 1.0f, 0.6f);
    SetBlendMode(0);
    SetLighting(true);
    SetClipping(true);
    SetCulling(false);
    SetTextureCached(nullptr, 0);
    ForEachMesh(marker, [&](CMeshNode* mesh) {
        for (int32_t k = 0; k < mesh->materialCount; ++k) {
            const CMeshMaterial& mm = mesh->materials[k];
            if (!BatchInRange(*mesh, mm))
                continue;
            CMatrix full;
            CMatrix::multiply(full, mesh->worldMatrix, m);
            SetWorldMatrix(full);
            SetMaterialCached(&glow.material);
            DrawBatch(*mesh, mm);
        }
    });
}

// A world matrix at `at`, turned about a random axis by a random angle, so a
// star looks different every frame.
static void SetRandomTurnAt(const CVector& at)
{
    // rand() never returns a negative value, so every axis lies in the positive octant; the angle
    // is rand() radians, which cos and sin wrap.
    const CVector axis(static_cast<float>(std::rand()), static_cast<float>(std::rand()),
                       static_cast<float>(std::rand()));
    CMatrix m = MatrixFromAxisAngle(axis, float(std::rand()));
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
    SetWorldMatrix(m);
}

// Three lines through the origin along the axes, `half` long on each side.
static void SetStarLines(LineVertex (&v)[6], float half, uint32_t colour)
{
    // Vertices 2a and 2a + 1 are the negative and positive ends on axis a. For half 0.05 and a = 1
    // they are (0, -0.05, 0) and (0, 0.05, 0). DrawLightMarker's face table relies on this order.
    for (int a = 0; a < 3; ++a) {
        CVector p(0, 0, 0);
        p[a] = -half;
        SetLineVertex(v[2 * a], p, colour);
        p[a] = half;
        SetLineVertex(v[2 * a + 1], p, colour);
    }
}

// An unturned cross 0.1 across on each axis at (x, y, z), untextured and unlit.
void DrawAxisCross(float x, float y, float z, uint32_t colour)
{
    if (!DX.device)
        return;
    CMatrix m;
    m.identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    SetWorldMatrix(m);
    SetBlendMode(0);
    SetTextureCached(nullptr, 0);
    SetClipping(true);
    SetLighting(false);
    LineVertex v[6];
    SetStarLines(v, 0.05f, colour);
    DX.device->DrawPrimitive(D3DPT_LINELIST, kLineVertexFormat, v, 6, 0);
}

void DrawLightFlare(CVector& position, uint32_t colour, IDirectDrawSurface7* flareTexture)
{
    // The point moves before the device check, so the caller's vector changes even when nothing is
    // drawn.
    CVector toEye = EyePosition - position;
    Vec3Normalize(toEye);
    position = position + toEye * 0.2f;
    if (!DX.device)
        return;
    // f is 0.75 plus a quarter of rand() / 32767. Each of the four colour bytes, alpha included,
    // is scaled by it and capped at 255. Example: f = 0.9 turns byte 200 into 180.
    const float f = 0.75f + 0.25f * float(std::rand()) / 32767.0f;
    uint32_t c = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float b = float((colour >> shift) & 0xFF) * f;
        c |= uint32_t(b > 255.0f ? 255.0f : b) << shift;
    }
    SetBlendMode(2);
    SetTextureCached(flareTexture, 0);
    SetClipping(true);
    SetLighting(false);
    DrawSquare(position, 0.15f, c);
}

// A camera-facing square 0.016 across, untextured and unlit.
void DrawPointMarker(float x, float y, float z, uint32_t colour)
{
    if (!DX.device)
        return;
    SetBlendMode(1);
    SetTextureCached(nullptr, 0);
    SetClipping(true);
    SetLighting(false);
    DrawSquare(CVector(x, y, z), 0.008f, colour);
}

void DrawCircle3D(const CVector& position, uint32_t colour)
{
    if (!DX.device)
        return;
    constexpr int kSegments = 16;
    constexpr float kRadius = 0.025f;
    CMatrix m = CurrentBillboard();
    m[12] = position.x;
    m[13] = position.y;
    m[14] = position.z;
    SetWorldMatrix(m);
    SetBlendMode(0);
    SetTextureCached(nullptr, 0);
    SetClipping(true);
    SetLighting(false);
    LineVertex v[kSegments + 1];
    // Seventeen vertices for sixteen segments: i % kSegments gives the last vertex angle 0 again,
    // which closes the strip.
    for (int i = 0; i <= kSegments; ++i) {
        const float a = 6.2831853f * float(i % kSegments) / kSegments;
        SetLineVertex(v[i], CVector(kRadius * std::cos(a), kRadius * std::sin(a), 0), colour);
    }
    DX.device->DrawPrimitive(D3DPT_LINESTRIP, kLineVertexFormat, v, kSegments + 1, 0);
}

void DrawInterfaceModelAt(float x, float y, CRootNode* model, const CMatrix& world, bool highlight,
                          float opacity, float time, bool lit, const CVector4& colour)
{
    if (!DX.device)
        return;
    D3DMATRIX saved;
    DX.device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &saved);
    CMatrix shift;
    shift.identity();
    shift[12] = x;
    shift[13] = y;
    CMatrix moved;
    // The translation is combined with the saved projection, which moves each projected point by
    // (x, y) in normalised device units whatever its depth. Example: x = 0.5 moves the figure a
    // quarter of the screen's width.
    CMatrix::multiply(moved, FromD3D(saved), shift);
    const D3DMATRIX m = ToD3D(moved);
    DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
    DrawInterfaceModel(model, world, highlight, opacity, time, lit, colour);
    DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &saved);
}

void SetMarkerColor(CNamedMaterial& material, float r, float g, float b)
{
    material.material.emissive = {r, g, b, 0.0f};
}

void DrawAttackPoint(const SAttackPoint& point, uint32_t colour)
{
    // The cross comes first and sets the blend, texture, clipping and lighting that the heading
    // line then reuses; with no device the cross draws nothing either.
    DrawAxisCross(point.x, point.y, point.z, colour);
    if (!DX.device)
        return;
    CMatrix m;
    // rotationY turns the frame by the record's angle, so the 0.1 line along local +z shows the
    // heading.
    m.rotationY(point.angle);
    m[12] = point.x;
    m[13] = point.y;
    m[14] = point.z;
    SetWorldMatrix(m);
    LineVertex v[2];
    SetLineVertex(v[0], CVector(0, 0, 0), colour);
    SetLineVertex(v[1], CVector(0, 0, 0.1f), colour);
    DX.device->DrawPrimitive(D3DPT_LINELIST, kLineVertexFormat, v, 2, 0);
}

void DrawLightStar(const CVector& position)
{
    if (!DX.device)
        return;
    // One grey from 128 to 255 per call, the same in all three channels, opaque.
    const uint32_t g = 128 + uint32_t(std::rand() % 128);
    const uint32_t colour = 0xFF000000u | g << 16 | g << 8 | g;
    SetBlendMode(0);
    SetTextureCached(nullptr, 0);
    SetClipping(true);
    SetLighting(false);
    // Two crosses with separate random turns give six rays pointing different ways.
    for (int cross = 0; cross < 2; ++cross) {
        SetRandomTurnAt(position);
        LineVertex v[6];
        SetStarLines(v, 0.5f, colour);
        DX.device->DrawPrimitive(D3DPT_LINELIST, kLineVertexFormat, v, 6, 0);
    }
}

void DrawLightMarker(const CD3DLight& light, bool selected)
{
    if (!DX.device)
        return;
    const D3DCOLORVALUE& c = light.light.dcvDiffuse;
    // Each channel is clamped to 0..1 and scaled to a byte: 0.5 gives 127.
    auto byte = [](float v) { return uint32_t(v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.0f)); };
    const uint32_t colour = 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
    // A selected light is drawn in the selection colour instead of its own.
    const uint32_t drawn = selected ? kMarkerSelectedColour : colour;
    SetLighting(false);
    SetClipping(true);
    SetCulling(false);
    SetTextureCached(nullptr, 0);
    const CVector at(light.light.dvPosition.x, light.light.dvPosition.y, light.light.dvPosition.z);
    if (light.light.dltType == D3DLIGHT_POINT) {
        SetRandomTurnAt(at);
        LineVertex v[6];
        SetStarLines(v, 0.05f, drawn);
        // Eight faces of the octahedron over the star's ends, plus the star itself.
        static const uint16_t solid[18] = {0, 2, 4, 1, 2, 4, 0, 3, 4, 1, 3, 4, 0, 2, 5, 1, 3, 5};
        SetBlendMode(0);
        DrawIndexedLines(D3DPT_TRIANGLELIST, v, 6, solid, 18);
        DX.device->DrawPrimitive(D3DPT_LINELIST, kLineVertexFormat, v, 6, 0);
        return;
    }
    // Light types other than point and spot draw nothing.
    if (light.light.dltType != D3DLIGHT_SPOT)
        return;
    CVector d(light.light.dvDirection.x, light.light.dvDirection.y, light.light.dvDirection.z);
    Vec3Normalize(d);
    CMatrix m;
    // When no basis can be built from the direction and the up vector, the cones point along the
    // identity's axes.
    if (!m.basisFromVectors(d, CVector(0, 1, 0)))
        m.identity();
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
    SetWorldMatrix(m);
    static const uint16_t outline[12] = {0, 1, 0, 3, 0, 5, 1, 3, 3, 5, 5, 1};
    // Two cones, theta and then phi, each with a slant 0.1 long: radius 0.1 * sin, depth 0.1 *
    // cos. Example: 0.5 radians gives a radius of about 0.048 and a depth of about 0.088.
    for (float cone : {light.light.dvTheta, light.light.dvPhi}) {
        const float r = 0.1f * std::sin(cone), depth = 0.1f * std::cos(cone);
        LineVertex v[8];
        // The fill keeps the marker's RGB at half alpha.
        SetLineVertex(v[0], CVector(0, 0, 0), (drawn & 0x00FFFFFFu) | 0x80000000u);
        // Seven rim points at 60-degree steps; the seventh lands on the first again, so the fan
        // closes.
        for (int k = 0; k < 7; ++k) {
            const float a = float(k) * 3.14159265f / 3.0f;
            SetLineVertex(v[k + 1], CVector(r * std::cos(a), r * std::sin(a), depth),
                          (drawn & 0x00FFFFFFu) | 0x80000000u);
        }
        SetBlendMode(1);
        DX.device->DrawPrimitive(D3DPT_TRIANGLEFAN, kLineVertexFormat, v, 8, 0);
        // The outline is drawn opaque from the same vertices: the index table joins the apex to
        // rim points 1, 3 and 5, and those three to one another.
        for (LineVertex& x : v)
            x.diffuse = drawn;
        SetBlendMode(0);
        DrawIndexedLines(D3DPT_LINELIST, v, 8, outline, 12);
    }
}
