/*
 * Shows a 3D model inside a menu and animates it. Keyframe tracks blend a FigureState of scale,
 * rotations, position, offset, pivot, alpha and material. Setup sizes the model, places the
 * snapper offset and creates the figure's named tracks. Each draw evaluates the current track into
 * the state, builds a matrix from it and draws the model, or its named animation's model, at the
 * resulting screen point. Hit tests project the model's box corners through the same camera the
 * interface uses, then test its triangles so that only the model's own surface takes a click.
 */
#include "GAMES/Rulo2/interface/CMenuFigure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldRays.h"

namespace {

// Linear blend of n values: f = 0 gives a, f = 1 gives b.
void Blend(float* out, const float* a, const float* b, int n, float f)
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] + (b[i] - a[i]) * f;
}

} // namespace

void CFigureTrack::Interpolate(int32_t local, int32_t from, int32_t to, void* target)
{
    FigureState& out = *static_cast<FigureState*>(target);
    if (!HasKeys(from, to))
        return;
    const FigureKey& a = keys[size_t(from)];
    // A single key copies only the fields that key flags; all other fields keep what out already
    // held.
    if (from == to) {
        if (a.hasScale)
            std::copy(a.value.scale, a.value.scale + 3, out.scale);
        if (a.hasRotation)
            std::copy(a.value.rotation, a.value.rotation + 3, out.rotation);
        if (a.hasPosition)
            std::copy(a.value.position, a.value.position + 2, out.position);
        if (a.hasOffset)
            std::copy(a.value.offset, a.value.offset + 3, out.offset);
        if (a.hasPivot)
            std::copy(a.value.pivot, a.value.pivot + 3, out.pivot);
        if (a.hasAlpha)
            out.alpha = a.value.alpha;
        if (a.hasMaterial)
            out.material = a.value.material;
        return;
    }
    const FigureKey& b = keys[size_t(to)];
    const float f = Factor(local, from, to);
    // Inside an interval, key b's flags decide which fields blend. Fields b does not flag stay as
    // they were, even if a flags them.
    if (b.hasScale)
        Blend(out.scale, a.value.scale, b.value.scale, 3, f);
    if (b.hasRotation)
        Blend(out.rotation, a.value.rotation, b.value.rotation, 3, f);
    if (b.hasPosition)
        Blend(out.position, a.value.position, b.value.position, 2, f);
    if (b.hasOffset)
        Blend(out.offset, a.value.offset, b.value.offset, 3, f);
    if (b.hasPivot)
        Blend(out.pivot, a.value.pivot, b.value.pivot, 3, f);
    if (b.hasAlpha)
        Blend(&out.alpha, &a.value.alpha, &b.value.alpha, 1, f);
    // The material is blended as a number and truncated: from 2 to 5 at f = 0.5 gives 3.5, stored
    // as 3.
    if (b.hasMaterial)
        out.material = int32_t(float(a.value.material) + float(b.value.material - a.value.material) * f);
}

// A key that flags only alpha, so a track built from such keys changes nothing but alpha.
FigureKey AlphaKey(float alpha)
{
    FigureKey k;
    k.value.alpha = alpha;
    k.hasAlpha = 1;
    return k;
}

CMenuFigure::CMenuFigure(CMenu* menu) : CMenuElement(menu)
{
    type = TYPE_FIGURE;
}

void CMenuFigure::PlaceOnSnapper(uint8_t noSnapperByte)
{
    snapperOffset[0] = snapperOffset[1] = snapperOffset[2] = 0.0f;
    noSnapper = noSnapperByte;
    if (noSnapper || !model)
        return;
    CVector position;
    // When the model has a "snapperShape" node at kRestTime, the figure's point is shifted by
    // -0.15 in y, scaled in ScreenPoint.
    if (model->GetPositionByPath("snapperShape", &position, CMatrix::Identity, kRestTime))
        snapperOffset[1] = -0.15f;
}

void CMenuFigure::Setup(CRootNode* root, MenuPoint position, float size, int32_t materialOverride,
                        uint8_t noSnapperByte, bool startTrack)
{
    model = root;
    PlaceOnSnapper(noSnapperByte);
    // Scales the model so its bounds radius equals size: a radius of 2 and a size of 0.5 give
    // 0.25. A missing model or a zero radius gives 1.
    const float s = model && model->boundsRadius != 0.0f ? size / model->boundsRadius : 1.0f;
    state = FigureState{};
    state.scale[0] = state.scale[1] = state.scale[2] = model ? s : 1.0f;
    state.position[0] = position.x;
    state.position[1] = position.y;
    state.material = materialOverride;
    // Each track's creation reference is released once AddTrack has taken the element's own.
    auto add = [&](const char* trackName, std::initializer_list<std::pair<int32_t, FigureKey>> keys,
                   int32_t kind) {
        auto* track = new CFigureTrack(owner);
        track->name = trackName;
        for (const auto& k : keys)
            track->AddKey(k.first, k.second, kind);
        AddTrack(track);
        track->Release();
    };
    // "start" fades alpha in over 200 time units and "end" fades it out over 100. "fullalpha" uses
    // kind 4, so it sits at its single key.
    if (startTrack)
        add("start", {{0, AlphaKey(0.0f)}, {200, AlphaKey(1.0f)}}, 0);
    add("end", {{0, AlphaKey(1.0f)}, {100, AlphaKey(0.0f)}}, 0);
    add("default", {{0, FigureKey{}}}, 0);
    add("fullalpha", {{0, AlphaKey(1.0f)}}, 4);
    currentAnimation.clear();
    walkName = "WALK";
    idleName = "RELAX";
    lyingName = "LYING_BACK";
}

// The matrices are multiplied as scale, pivot, Y then Z rotation, X rotation, offset. Translation
// sits in elements 12 to 14, as in Direct3D's row-vector matrices, so a vertex is scaled first and
// offset last.
CMatrix CMenuFigure::Transform() const
{
    CMatrix scale, pivot, rotY, rotZ, rotX, offset, m;
    scale.diagonal(state.scale[0], state.scale[1], state.scale[2]);
    pivot.identity();
    pivot[12] = state.pivot[0];
    pivot[13] = state.pivot[1];
    pivot[14] = state.pivot[2];
    rotY.rotationY(state.rotation[1]);
    rotX.rotationX(state.rotation[0]);
    // The rotation about Z is built by hand from its cosine and sine.
    const float c = std::cos(state.rotation[2]), s = std::sin(state.rotation[2]);
    rotZ.identity();
    rotZ[0] = c;
    rotZ[1] = s;
    rotZ[4] = -s;
    rotZ[5] = c;
    offset.identity();
    offset[12] = state.offset[0];
    offset[13] = state.offset[1];
    offset[14] = state.offset[2];
    CMatrix yz;
    CMatrix::multiply(yz, rotY, rotZ);
    m.multiply(scale, pivot);
    m.multiply(m, yz);
    m.multiply(m, rotX);
    m.multiply(m, offset);
    return m;
}

MenuPoint CMenuFigure::ScreenPoint() const
{
    MenuPoint p{state.position[0], state.position[1]};
    // The snapper shift grows with the figure's scale: -0.15 at scale 0.25 moves y by -0.0375.
    if (!noSnapper)
        p.y += snapperOffset[1] * state.scale[0];
    return p;
}

// Loops the model's animation range on the frame clock scaled by 0.001. With range 0..2 and
// frameTime 4500, the result is fmod(4.5, 2) = 0.5.
float CMenuFigure::AnimationTime() const
{
    // The model's own animation range (named animations come through the object logic).
    if (!model || !model->animated)
        return 0.0f;
    const float length = model->animationEnd - model->animationStart;
    // A range of zero length would make fmod divide by zero, so the start time is held instead.
    if (length < 1e-20f)
        return model->animationStart;
    return model->animationStart + std::fmod(float(GameClock.frameTime) * 0.001f, length);
}

// The definition comes from the logic's object node, or else from its world node. A named
// animation counts only if it has a model root to draw.
const CObjectState* CMenuFigure::NamedAnimation() const
{
    if (!objectLogic || currentAnimation.empty())
        return nullptr;
    const CObjectNode* definition = objectLogic->objectNode;
    if (!definition && objectLogic->worldNode)
        definition = objectLogic->worldNode->Definition();
    const CObjectState* animation = FindAnimationByName(definition, currentAnimation.c_str());
    return animation && animation->GetModelRoot() ? animation : nullptr;
}

CRootNode* CMenuFigure::DrawnModel() const
{
    const CObjectState* named = NamedAnimation();
    return named ? named->GetModelRoot() : model;
}

float CMenuFigure::DrawnAnimationTime() const
{
    const CObjectState* named = NamedAnimation();
    if (!named)
        return AnimationTime();
    const float length = named->animEnd - named->animStart;
    if (length < 1e-20f)
        return named->animStart;
    // Like AnimationTime, but over the named animation's range, and sped up or slowed down by
    // animationSpeed.
    return named->animStart + std::fmod(float(GameClock.frameTime) * animationSpeed * 0.001f, length);
}

void CMenuFigure::Draw(int32_t time, float alphaFactor, bool highlighted)
{
    if (!model || !shown)
        return;
    // The base draw runs first and updates the hover edge flags before the track changes the
    // state.
    if (highlighted)
        CMenuElement::DrawHighlighted(time);
    else
        CMenuElement::DrawNormal(time);
    if (CAnimTrack* track = CurrentTrack())
        track->Evaluate(time, &state);
    const MenuPoint at = ScreenPoint();
    DrawInterfaceModelAt(at.x, at.y, DrawnModel(), Transform(), false, state.alpha * alphaFactor,
                         DrawnAnimationTime(), figureFlag != 0, CVector4(0, 0, 0, 0));
}

void CMenuFigure::DrawNormal(int32_t time)
{
    Draw(time, 1.0f, false);
}

void CMenuFigure::DrawHighlighted(int32_t time)
{
    // Highlighted figures are drawn at 0.66 of their alpha; active ones are drawn at 0.2.
    Draw(time, 0.66f, true);
}

void CMenuFigure::DrawActive(int32_t time)
{
    Draw(time, 0.2f, false);
}

// Draws the figure normally, then a second time with the overlay flag and the given colour. The
// second pass uses the state's alpha without any factor.
void CMenuFigure::DrawOverlay(int32_t time, const float colour[3])
{
    Draw(time, 1.0f, false);
    if (!model || !shown)
        return;
    const MenuPoint at = ScreenPoint();
    DrawInterfaceModelAt(at.x, at.y, DrawnModel(), Transform(), true, state.alpha, DrawnAnimationTime(),
                         figureFlag != 0, CVector4(colour[0], colour[1], colour[2], 1.0f));
}

namespace {

// A model's matrix through the interface camera: the look-at view from (0, 0, -2) and the
// device's projection.
CMatrix InterfaceCamera(const CMatrix& world)
{
    CMatrix projection;
    projection.identity();
    // Without a device the projection stays the identity.
    if (DX.device) {
        D3DMATRIX p;
        DX.device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
        std::memcpy(projection.m, p.m, sizeof(p.m));
    }
    CMatrix view, m;
    view.lookAt(CVector(0, 0, -2), CVector(0, 0, 0), CVector(0, 1, 0));
    m.multiply(world, view);
    m.multiply(m, projection);
    return m;
}

// Where a point lands on the interface's screen (y pointing down); false behind the camera.
bool ProjectForInterface(const CMatrix& m, const CVector& c, float& sx, float& sy)
{
    const float x = c.x * m[0] + c.y * m[4] + c.z * m[8] + m[12];
    const float y = c.x * m[1] + c.y * m[5] + c.z * m[9] + m[13];
    const float w = c.x * m[3] + c.y * m[7] + c.z * m[11] + m[15];
    // A w of zero or less lies at or behind the camera and has no screen point; y is negated so
    // screen y runs down.
    if (w <= 0.0f)
        return false;
    sx = x / w;
    sy = -(y / w);
    return true;
}

// Whether (x, y) lies in the screen triangle, whichever way it winds.
bool InScreenTriangle(const float (&t)[3][2], float x, float y)
{
    const auto side = [&](int a, int b) {
        return (t[b][0] - t[a][0]) * (y - t[a][1]) - (t[b][1] - t[a][1]) * (x - t[a][0]);
    };
    // The point is inside when all three edge tests share a sign, so a point on an edge counts
    // too.
    const float d0 = side(0, 1), d1 = side(1, 2), d2 = side(2, 0);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

} // namespace

bool InterfaceModelScreenBox(const CRootNode* model, const CMatrix& world, float box[4])
{
    if (!model)
        return false;
    const CMatrix m = InterfaceCamera(world);
    float minX = 3e38f, maxX = -3e38f, minY = 3e38f, maxY = -3e38f;
    // Bits 0, 1 and 2 of i pick max or min in x, y and z: i = 5 takes max x, min y, max z. If any
    // corner lies behind the camera, the whole box fails.
    for (int i = 0; i < 8; ++i) {
        const CVector c((i & 1) ? model->boundsMax.x : model->boundsMin.x,
                        (i & 2) ? model->boundsMax.y : model->boundsMin.y,
                        (i & 4) ? model->boundsMax.z : model->boundsMin.z);
        float sx, sy;
        if (!ProjectForInterface(m, c, sx, sy))
            return false;
        minX = std::min(minX, sx);
        maxX = std::max(maxX, sx);
        minY = std::min(minY, sy);
        maxY = std::max(maxY, sy);
    }
    box[0] = minX;
    box[1] = minY;
    box[2] = maxX;
    box[3] = maxY;
    return true;
}

bool InterfaceModelCovers(CRootNode* model, const CMatrix& world, float x, float y)
{
    if (!model)
        return false;
    const CMatrix camera = InterfaceCamera(world);
    bool covered = false;
    // The line through the screen point meets a triangle exactly where the triangle, seen through
    // the camera, covers the point.
    ForEachMesh(model, [&](CMeshNode* mesh) {
        // Once one triangle covers the point, every later mesh and triangle is skipped.
        if (covered || !mesh->vertices || !mesh->indices)
            return;
        CMatrix full;
        CMatrix::multiply(full, mesh->worldMatrix, camera);
        for (int k = 0; k < mesh->materialCount && !covered; ++k) {
            const CMeshMaterial& mat = mesh->materials[k];
            for (int i = 0; i + 2 < mat.indexCount && !covered; i += 3) {
                float t[3][2];
                bool valid = true;
                for (int c = 0; c < 3 && valid; ++c) {
                    const int idx = mat.firstIndex + i + c;
                    // Indices outside the mesh, and vertices out of range or behind the camera,
                    // make the triangle invalid; such triangles never count as covering.
                    const int v =
                        idx >= 0 && idx < mesh->indexCount ? mat.firstVertex + mesh->indices[idx] : -1;
                    valid = v >= 0 && v < mesh->vertexCount &&
                            ProjectForInterface(
                                full, CVector(mesh->vertices[v].x, mesh->vertices[v].y, mesh->vertices[v].z),
                                t[c][0], t[c][1]);
                }
                covered = valid && InScreenTriangle(t, x, y);
            }
        }
    });
    return covered;
}

bool CMenuFigure::HitTest(const Point* point)
{
    if (!point || !shown || !selectable || active || !model)
        return false;
    // The model's box as the menu camera shows it, moved by the screen point as the
    // drawing moves it.
    float box[4];
    // The cheap box test runs first; the triangle test runs only inside the box.
    if (!InterfaceModelScreenBox(model, Transform(), box))
        return false;
    const MenuPoint at = ScreenPoint();
    // The box is compared in screen space moved by the figure's point, x added and y subtracted.
    // The pointer is moved back by the same amounts before the triangle test.
    if (!(box[0] + at.x <= point->x && point->x <= box[2] + at.x && box[1] - at.y <= point->y &&
          point->y <= box[3] - at.y))
        return false;
    // Within the box only the model's own surface takes the click, not the space beside it.
    return InterfaceModelCovers(DrawnModel(), Transform(), point->x - at.x, point->y + at.y);
}
