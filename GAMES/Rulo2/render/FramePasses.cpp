#include "GAMES/Rulo2/render/FramePasses.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/LogicQueries.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/CDynamicLights.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"

std::vector<CWorldObject*> LightList;
std::vector<STransparentBatch> TransparentBatches;
std::vector<CWorldObject*> FadedObjects;
std::vector<SFlare> FlareList;
CWorldObject* PointedObject = nullptr;
SViewLocator ViewLocator;
SCursorRay CursorRay;
uint8_t ViewDragFlag = 0;
SPassOptions PassOptions;
int32_t PassClock = 0;
CWorldObject* (*CharacterLocation)(CWorldObject* character) = nullptr;

CNamedMaterial::CNamedMaterial(const char* text)
{
    if (text)
        std::strncpy(name, text, sizeof(name) - 1);
    material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
}

namespace {

// Whether the pick ray passes through the model's bounding box, placed by the object's angle, scale
// and position, at `nearest` or beyond along the ray. A car is long and low: the sphere around it
// reaches over the pavement and the open road beside it, where a click means the ground, not the car.
bool RayMeetsModelBox(const CVector& origin, const CVector& direction, const CWorldObject* object,
                      const CRootNode* model, float nearest, float* entry)
{
    if (object->scale == 0.0f)
        return false;
    const float c = std::cos(object->angle), s = std::sin(object->angle), k = 1.0f / object->scale;
    const CVector o = origin - object->position;
    // Into the model's own space: the distances along the ray stay the same.
    const float from[3] = {(o.x * c - o.z * s) * k, o.y * k, (o.x * s + o.z * c) * k};
    const float along[3] = {(direction.x * c - direction.z * s) * k, direction.y * k,
                            (direction.x * s + direction.z * c) * k};
    const float lo[3] = {model->boundsMin.x, model->boundsMin.y, model->boundsMin.z};
    const float hi[3] = {model->boundsMax.x, model->boundsMax.y, model->boundsMax.z};
    float enter = -3.4028235e38f, leave = 3.4028235e38f;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(along[axis]) < 1e-12f) {
            if (from[axis] < lo[axis] || from[axis] > hi[axis])
                return false;
            continue;
        }
        float t0 = (lo[axis] - from[axis]) / along[axis], t1 = (hi[axis] - from[axis]) / along[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    *entry = std::max(enter, nearest);
    return leave >= nearest;
}

// How far along the ray (of unit direction) it meets the triangle, from either side.
bool PickRayMeetsTriangle(const CVector& origin, const CVector& direction, const CVector* corner, float* t)
{
    const CVector e1 = corner[1] - corner[0], e2 = corner[2] - corner[0];
    const CVector p = CVector::cross(direction, e2);
    const float det = CVector::dot(e1, p);
    if (std::fabs(det) < 1e-12f)
        return false;
    const float inverse = 1.0f / det;
    const CVector s = origin - corner[0];
    const float u = CVector::dot(s, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return false;
    const CVector q = CVector::cross(s, e1);
    const float v = CVector::dot(direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    *t = CVector::dot(e2, q) * inverse;
    return true;
}

// Whether the pick ray meets the sphere that bounds the object as drawn: its model's, placed by the
// object's angle, scale and position (the model's middle stands above its foot, where the object's
// position is).
bool RayMeetsDrawnSphere(const CVector& origin, const CVector& direction, const CWorldObject* object,
                         const CRootNode* model)
{
    CVector middle = model->boundsCentre;
    middle.transform(ObjectWorldMatrix(object));
    return RayHitsSphere(origin, direction, middle, model->boundsRadius * std::fabs(object->scale));
}

// Device lights of the dynamic lighting for one object. A character lights itself with the world
// lights nearest to it while "DynamicLights" is on: the three device lights are switched on for it,
// each as far as it holds a light, and off again for everything else, which the sun lights alone.
void FillLights(const CWorldObject* object)
{
    CD3DLight* const* device = DynamicLights.deviceLights;
    const bool dynamic = PassOptions.dynamicLights && LogicIsCharacter(object);
    if (dynamic) {
        CWorldObject *house = nullptr, *floor = nullptr;
        int32_t number = 0;
        uint8_t inside = 0;
        GetLocation(object, &house, &floor, &number, &inside);
        DynamicLights.FindNearestLights(object->position, true, inside != 0);
    }
    for (int i = 0; i < 3; ++i) {
        CD3DLight* d = device[i];
        if (!d || !DX.device)
            continue;
        if (dynamic) {
            const SWorldLight* w = DynamicLights.nearest[i].light();
            const CWorldObject* node = DynamicLights.nearest[i].node;
            if (!w || !node) {
                d->light.dvPosition = {0, 0, 0};
                d->light.dcvDiffuse = {0, 0, 0, 0};
                d->light.dvAttenuation0 = d->light.dvAttenuation1 = d->light.dvAttenuation2 = 0;
            } else {
                d->light.dcvDiffuse = w->light.dcvDiffuse;
                d->light.dvPosition = {node->position.x, node->position.y, node->position.z};
                d->light.dvAttenuation0 = w->light.dvAttenuation0;
                d->light.dvAttenuation1 = 1.0f;
                d->light.dvAttenuation2 = 1.0f;
                d->light.dltType = D3DLIGHT_POINT;
                d->light.dvRange = 3.0f;
            }
        }
        DX.device->SetLight(uint32_t(d->slot), &d->light);
        d->enable(dynamic && DynamicLights.nearest[i].node);
    }
    if (CD3DLight* sun = GameResourceSun())
        DX.device->SetLight(uint32_t(sun->slot), &sun->light);
}

float AnimationTime(const CWorldObject* object, CRootNode* model)
{
    if (!model->animated)
        return kRestTime;
    const float start = model->animationStart, end = model->animationEnd;
    if (object->objectKind == CWorldObject::KIND_OBJECT) {
        // The logic's animation shows the frame its ticks advanced; without
        // one, "OPEN" or the first state runs on the clock.
        if (float frame = 0; LogicAnimationFrame(object, frame))
            return frame;
        const CObjectNode* def = object->Definition();
        const CObjectState* state = def ? def->FindState("OPEN") : nullptr;
        if (!state && def)
            state = def->firstState;
        if (state)
            return state->GetAnimTime(PassClock);
    }
    if (end - start <= 0.0f)
        return start;
    return start + float(std::fmod(double(PassClock) * 0.001, double(end - start)));
}

void PoseModel(CWorldObject* object, CRootNode* model)
{
    const float time = AnimationTime(object, model);
    FrameData(object).animTime = time;
    if (model->animated || !model->worldMatricesValid) {
        model->UpdateWorldMatrix(CMatrix::Identity, time);
        SetVisibility(object, VIS_CLIPPED);
    }
}

// How far along the pick ray, from `from` on, it first meets a triangle of the object as this
// frame draws it: its model in the pose of this frame's animation time, through the matrix the
// draw uses (angle, scale and position). With `standingOnly` only a triangle that stands up from
// the model's foot counts (the sphere around a door fills its doorway: through an open door a
// click means the floor inside, which the open leaves stand aside from, and a mat lying on the
// floor is walked over). With `hiding` only what hides what lies behind it counts: opaque, and
// left standing by the wall cut round the followed character.
bool NearestDrawnHit(const CVector& origin, const CVector& direction, CWorldObject* object, CRootNode* model,
                     bool standingOnly, float from, float* distance, bool hiding = false)
{
    constexpr float kLyingHeight = 0.01f;
    // A model shared by several objects holds the pose of the one drawn last.
    if (model->animated || !model->worldMatricesValid)
        model->UpdateWorldMatrix(CMatrix::Identity, AnimationTime(object, model));
    const float foot = model->boundsMin.y + kLyingHeight;
    const CMatrix placed = ObjectWorldMatrix(object);
    bool met = false;
    float nearest = *distance;
    ForEachDrawnBatch(model, [&](CMeshNode* mesh, int32_t m) {
        const CMeshMaterial& mat = mesh->materials[m];
        if (!BatchInRange(*mesh, mat) || (hiding && mat.transparency != 0))
            return;
        CMatrix full;
        CMatrix::multiply(full, mesh->worldMatrix, placed);
        for (int32_t k = 0; k + 2 < mat.indexCount; k += 3) {
            CVector corner[3];
            bool standing = false, valid = true;
            for (int c = 0; c < 3 && valid; ++c) {
                const int32_t v = mat.firstVertex + mesh->indices[mat.firstIndex + k + c];
                valid = v >= mat.firstVertex && v < mat.firstVertex + mat.vertexCount;
                if (!valid)
                    break;
                const MeshVertex& mv = mesh->vertices[v];
                if (standingOnly) {
                    CVector inModel(mv.x, mv.y, mv.z);
                    inModel.transform(mesh->worldMatrix);
                    standing = standing || inModel.y > foot;
                }
                corner[c] = CVector(mv.x, mv.y, mv.z);
                corner[c].transform(full);
            }
            float t = 0.0f;
            if (valid && (standing || !standingOnly) && PickRayMeetsTriangle(origin, direction, corner, &t) &&
                t >= from && t < nearest &&
                (!hiding || DrawnAfterTheWallCut(object, origin + direction * t))) {
                nearest = t;
                met = true;
            }
        }
    });
    if (met)
        *distance = nearest;
    return met;
}

// One batch with the given material and texture instead of its own.
void DrawBatchAs(CMeshNode* mesh, int32_t k, const CMatrix& objectMatrix, const D3DMATERIAL7& material,
                 IDirectDrawSurface7* texture)
{
    const CMeshMaterial& mm = mesh->materials[k];
    if (!BatchInRange(*mesh, mm))
        return;
    CMatrix world;
    CMatrix::multiply(world, mesh->worldMatrix, objectMatrix);
    SetWorldMatrix(world);
    SetMaterialCached(&material);
    SetTextureCached(texture, 0);
    DrawBatch(*mesh, mm);
}

// With a shadow texture and a device that takes two textures at once, the opaque pass
// lays the shadow on the second stage; otherwise the shadow-map pass lays it on.
bool ShadowOnSecondStage(const CWorldObject* object)
{
    return object->shadowTexture && object->shadowTexture->texture.surface && DX.stateBlockMulti &&
           DX.deviceInfo && DX.deviceInfo->multitexture;
}

// While the followed character stands inside a house, the outer walls of his floor (what its
// outside group holds, and the inner halves of split walls) are cut down low on the eye's side of
// him, as the floors above his are cut away: the wall between the eye and him hid him whole.
// Beyond him they keep their height. Planes as the device takes them: what lies on a plane's
// negative side is not drawn.
struct SWallCut
{
    bool on = false;
    const CWorldObject* house = nullptr;
    const CWorldObject* floor = nullptr;
    float below[4] = {};  // keeps what lies below the cut's height
    float above[4] = {};  // keeps what lies above it, with
    float beyond[4] = {}; // what lies beyond his feet, seen from the eye
};
constinit SWallCut WallCut;
constexpr float kWallCutHeight = 0.15f; // above his feet: a stub of wall below the windows' sills

void PrepareWallCut(CWorldObject* character)
{
    WallCut.on = false;
    if (!character || !DX.device)
        return;
    // He stands where his ground lies: a floor's inside group holds the floor he walks on.
    CWorldObject* ground = CharacterLocation ? CharacterLocation(character) : nullptr;
    if (!ground)
        return;
    CWorldObject *house = nullptr, *floor = nullptr;
    int32_t number = 0;
    uint8_t inside = 0;
    GetLocation(ground, &house, &floor, &number, &inside);
    if (!inside || !house || !floor || house != CurrentHouse)
        return;
    const CVector& at = character->position;
    CVector ahead = at - EyePosition;
    ahead.y = 0;
    const float length = Length(ahead);
    if (!(length > 1e-4f))
        return; // the eye straight above him: no wall stands between
    ahead = ahead * (1.0f / length);
    const float top = at.y + kWallCutHeight;
    WallCut = {true,
               house,
               floor,
               {0, -1, 0, top},
               {0, 1, 0, -top},
               {ahead.x, 0, ahead.z, -(ahead.x * at.x + ahead.z * at.z)}};
}

bool CutByTheWallCut(const CWorldObject* object)
{
    if (!WallCut.on || !object)
        return false;
    CWorldObject *house = nullptr, *floor = nullptr;
    int32_t number = 0;
    uint8_t inside = 0;
    GetLocation(object, &house, &floor, &number, &inside);
    if (house != WallCut.house || floor != WallCut.floor)
        return false;
    if (!inside)
        return true;
    // The inside group holds the furniture, which stands whole, and the inner half of a split
    // wall ("wai..."), which goes with its outer half.
    const CModelEntry* entry =
        object->objectKind == CWorldObject::KIND_MODEL ? object->ModelEntry() : nullptr;
    return entry && NameStartsWith(entry->GetName(), "wai");
}

// Runs `draw` as the cut leaves the object: below the cut's height, then above it beyond him (the
// two parts do not overlap, so that a blended surface is laid once).
template <class Draw>
void DrawWallCut(const Draw& draw)
{
    DX.device->SetClipPlane(0, WallCut.below);
    DX.device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 1u);
    draw();
    DX.device->SetClipPlane(0, WallCut.above);
    DX.device->SetClipPlane(1, WallCut.beyond);
    DX.device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 3u);
    draw();
    DX.device->SetRenderState(D3DRENDERSTATE_CLIPPLANEENABLE, 0u);
}

// The object's opaque batches; with `list`, its blended batches and flares are listed too.
void DrawOpaqueBatches(CWorldObject* object, CRootNode* model, bool list)
{
    const CMatrix objectMatrix = ObjectWorldMatrix(object);
    auto* shadow = object->shadowTexture ? object->shadowTexture->texture.surface : nullptr;
    if (ShadowOnSecondStage(object)) {
        ApplyStateBlockCached(DX.stateBlockMulti);
        SetTextureCached(shadow, 1);
    } else {
        ApplyStateBlockCached(DX.stateBlockSingle);
    }
    ForEachDrawnBatch(model, [&](CMeshNode* mesh, int32_t m) {
        if (mesh->materials[m].transparency != 0) {
            if (list)
                TransparentBatches.push_back({mesh, m, object, objectMatrix});
            return;
        }
        if (mesh->lightFlare && list) {
            CVector origin = mesh->worldMatrix.translation();
            origin.transform(objectMatrix);
            FlareList.push_back({origin, 0xFFFFFFFFu});
        }
        DrawMeshBatch(mesh, m, objectMatrix);
    });
}

void DrawOpaqueObject(CWorldObject* object, CRootNode* model)
{
    if (CutByTheWallCut(object)) {
        // Its blended batches and flares are listed once; each part draws the opaque ones.
        bool listed = false;
        DrawWallCut([&] {
            DrawOpaqueBatches(object, model, !listed);
            listed = true;
        });
        return;
    }
    DrawOpaqueBatches(object, model, true);
}

} // namespace

void DrawMeshBatch(CMeshNode* mesh, int32_t material, const CMatrix& objectMatrix,
                   const D3DCOLORVALUE* emissive)
{
    if (!DX.device || material < 0 || material >= mesh->materialCount)
        return;
    const CMeshMaterial& m = mesh->materials[material];
    if (!BatchInRange(*mesh, m))
        return;
    CMatrix world;
    CMatrix::multiply(world, mesh->worldMatrix, objectMatrix);
    SetWorldMatrix(world);
    SetCulling(mesh->backfaceCulling && PassOptions.culling);
    D3DMATERIAL7 d = MaterialOf(m.surface);
    if (emissive)
        d.emissive = *emissive;
    SetMaterialCached(&d);
    SetTextureCached(PassOptions.textures ? TextureSurfaceOf(m) : nullptr, 0);
    DrawBatch(*mesh, m);
}

void DrawModelBatches(CRootNode* model, const CMatrix& objectMatrix, int32_t blendKind)
{
    ForEachMesh(model, [&](CMeshNode* mesh) {
        for (int32_t m = 0; m < mesh->materialCount; ++m)
            if (blendKind < 0 || mesh->materials[m].transparency == blendKind)
                DrawMeshBatch(mesh, m, objectMatrix);
    });
}

void CollectVisibleFrame(CWorldObject* root, bool game)
{
    ResetVisibleObjects();
    LightList.clear();
    TransparentBatches.clear();
    FadedObjects.clear();
    FlareList.clear();
    PointedObject = nullptr;
    // The sphere test runs in world space.
    if (DX.device) {
        D3DMATRIX identity;
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        DX.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity);
    }
    CollectVisible(root, game ? 2 : 0, game);
}

namespace {

// Whether a press may take the object. The hero the view follows only where asked: a press on him
// orders nothing, and he would take it from what he stands in front of.
bool Pointable(CWorldObject* object, const CWorldObject* hero)
{
    if (object->objectKind != CWorldObject::KIND_OBJECT || !object->objectLogic)
        return false;
    return object == hero ? PassOptions.heroPointable != 0 : ClickableInWorld(object);
}

// Whether something drawn whole that no press takes (a house's walls, a counter, a figure nobody
// may point at) meets the ray before `distance`. A part of `pointed` belongs to it; the hero the
// view follows stands aside, as for the pick itself.
bool HiddenAlongRay(const CVector& origin, const CVector& direction, float nearest, float distance,
                    const CWorldObject* pointed, CWorldObject* hero)
{
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* object = e.node;
        if (!e.model || object == pointed || object == hero || object->factor != 1.0f ||
            GetVisibility(object) == VIS_HIDDEN ||
            (object->objectKind != CWorldObject::KIND_MODEL &&
             object->objectKind != CWorldObject::KIND_OBJECT) ||
            Pointable(object, hero))
            continue;
        bool part = false;
        for (const CNode* up = object->parent; up && !part; up = up->parent)
            part = up == pointed;
        if (part || !RayMeetsDrawnSphere(origin, direction, object, e.model))
            continue;
        float d = distance;
        if (NearestDrawnHit(origin, direction, object, e.model, false, nearest, &d, true))
            return true;
    }
    return false;
}

} // namespace

CWorldObject* ObjectAlongRay(const CVector& origin, const CVector& direction, float nearest,
                             CWorldObject* hero)
{
    CWorldObject* pointed = nullptr;
    float best = 3.4028235e38f;
    // Whether `best` is where the ray meets what is drawn of it (or a car's box), not merely its
    // position. An object met where it is drawn goes before one whose sphere alone the ray meets:
    // a window's sphere reaches over the figure standing in front of the wall, whose drawn shirt
    // is what the pointer shows.
    bool surface = false;
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* object = e.node;
        if (!Pointable(object, hero) || !e.model)
            continue;
        // A figure is taken where the pointer's ray meets what is drawn of it, and the object met
        // first along the ray wins: the sphere round a figure's feet missed its shirt, and the
        // nearest centre is not the nearest surface (a car's box or a figure's sphere reaches over
        // what is drawn in front of it).
        const bool figure = LogicIsCharacter(object);
        float d = 3.4028235e38f;
        bool met = false;
        if (LogicKind(object) == KIND_CAR) {
            // A car is taken within its box (a press just beside its drawn body still means it), and
            // stands where the ray meets its body, or else its box.
            float entry = 0.0f;
            if (!RayMeetsDrawnSphere(origin, direction, object, e.model) ||
                !RayMeetsModelBox(origin, direction, object, e.model, nearest, &entry))
                continue;
            if (!NearestDrawnHit(origin, direction, object, e.model, false, nearest, &d))
                d = entry;
            met = true;
        } else if (figure) {
            if (!RayMeetsDrawnSphere(origin, direction, object, e.model) ||
                !NearestDrawnHit(origin, direction, object, e.model, false, nearest, &d))
                continue;
            met = true;
        } else {
            const float radius = e.model->boundsRadius * std::fabs(object->scale);
            if (!RayHitsSphere(origin, direction, object->position, radius))
                continue;
            // The sphere test takes the ray as a whole line: an object behind the eye, or one whose
            // sphere holds the eye (a window of the wall the camera backs against), would pass it
            // wherever the pointer is and, as the nearest, win every pick. Such an object is picked
            // only where the pointer's ray meets what is drawn of it; a door only by its standing
            // leaves.
            const CVector toCentre = object->position - origin;
            const bool besideTheEye = CVector::dot(toCentre, direction) < nearest ||
                                      float(toCentre.lengthSquared()) < radius * radius;
            const bool door = LogicKind(object) == KIND_DOOR;
            met = NearestDrawnHit(origin, direction, object, e.model, door, nearest, &d);
            if ((door || besideTheEye) && !met)
                continue;
            // Elsewhere its sphere takes the pointer; where the ray meets nothing drawn of it, it
            // stands as far along the ray as its position.
            if (!met)
                d = CVector::dot(toCentre, direction);
        }
        // Parts of an object are reached through it; only an open locker offers its contents, which
        // could never be taken out otherwise.
        const CWorldObject* parent = static_cast<const CWorldObject*>(object->parent);
        if (parent && parent->objectKind == CWorldObject::KIND_OBJECT && !LogicIsOpen(parent))
            continue;
        // What lies inside the open locker is in front of its back wall, wherever its centre is.
        if (pointed && pointed->parent == object)
            continue;
        // The contents of an open locker are small: their sphere takes the press as a drawn surface
        // would, so that what stands behind the locker does not take it from them.
        if (parent && parent->objectKind == CWorldObject::KIND_OBJECT)
            met = true;
        if ((pointed && parent == pointed) || (met && !surface) || (met == surface && d < best)) {
            best = d;
            pointed = object;
            surface = met;
        }
    }
    // What is drawn in front of a car or a figure hides it: a press there means that (a shop's wall
    // before the car waiting beyond it, a roof before the figure behind the house). A house's
    // doors, windows and lockers sit in its walls, whose faces would count as in front of them.
    if (pointed && surface && (LogicKind(pointed) == KIND_CAR || LogicIsCharacter(pointed)) &&
        HiddenAlongRay(origin, direction, nearest, best, pointed, hero))
        return nullptr;
    return pointed;
}

void UpdateVisibleObjects(CWorldObject* hero)
{
    PrepareWallCut(hero);
    // Characters disappear with the floor or room they stand in.
    if (CharacterLocation) {
        for (size_t i = VisibleObjects.size(); i-- > 0;) {
            CWorldObject* c = VisibleObjects[i].node;
            if (c == hero || !LogicIsCharacter(c) || GetVisibility(c) == VIS_HIDDEN)
                continue;
            CWorldObject* location = CharacterLocation(c);
            if (!location)
                continue;
            bool listed = false;
            for (const SVisibleEntry& e : VisibleObjects)
                if (e.node == location)
                    listed = true;
            if (!listed || location->factor != 1.0f) {
                VisibleObjects.erase(VisibleObjects.begin() + std::ptrdiff_t(i));
                SetVisibility(c, VIS_HIDDEN);
            }
        }
    }
    // Variant A while a plan is replayed or the clock stands in planning, and in
    // the burglary before it has begun; variant B otherwise. A replay that lets the
    // plan run on as a recording reads REPLAY between its steps, but its objects
    // take their orders as in a recording: the things in view must be active.
    const bool replaying =
        RecordState == RECORD_REPLAY && !(ObjectPassHooks.planRunsOn && ObjectPassHooks.planRunsOn());
    const bool variantA = (GamePhase == PHASE_PLANNING && (replaying || ObjectPassHooks.gameSpeed == 0)) ||
                          (GamePhase == PHASE_BURGLARY && !ObjectPassHooks.burglaryFlag);
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* object = e.node;
        if (object->objectKind != CWorldObject::KIND_OBJECT || !object->objectLogic)
            continue;
        if (variantA) {
            if (replaying && ObjectPassHooks.stepWalk)
                ObjectPassHooks.stepWalk(object);
        } else if (ProcessedWhenVisible(object) && ObjectPassHooks.activate) {
            ObjectPassHooks.activate(object);
        }
    }
    if (ViewDragFlag || !CursorRay.valid)
        return;
    if (CWorldObject* pointed =
            ObjectAlongRay(CursorRay.origin, CursorRay.direction, CursorRay.nearest, hero))
        PointedObject = pointed;
}

bool DrawnAfterTheWallCut(const CWorldObject* object, const CVector& point)
{
    if (!CutByTheWallCut(object))
        return true;
    const auto keeps = [&](const float* plane) {
        return plane[0] * point.x + plane[1] * point.y + plane[2] * point.z + plane[3] >= 0.0f;
    };
    return keeps(WallCut.below) || keeps(WallCut.beyond);
}

// Where the sun stands for this frame's view. It is a point light of range 100 at (20, 20, -20),
// which covers a world built around the origin; a world far from there would lie out of its reach
// and be drawn unlit. Beyond 40 units from the origin along x or z it follows the eye, fully from 80
// units on, so that it stands where it stands over a world at the origin.
static CVector SunPosition(const CVector& eye)
{
    constexpr float kStill = 40.0f;
    auto follow = [](float e) {
        const float share = std::clamp((std::fabs(e) - kStill) / kStill, 0.0f, 1.0f);
        return std::isfinite(e) ? e * share : 0.0f;
    };
    return CVector(20.0f + follow(eye.x), 20.0f, -20.0f + follow(eye.z));
}

void DrawVisibleObjects(bool)
{
    if (!DX.device)
        return;
    SetLighting(PassOptions.lighting);
    SetClipping(true);
    SetCulling(false);
    SetBlendMode(0);
    ApplyStateBlockCached(DX.stateBlockSingle);
    if (CD3DLight* sun = GameResourceSun()) {
        const CVector at = SunPosition(EyePosition);
        sun->light.dvPosition = {at.x, at.y, at.z};
        sun->light.dvAttenuation0 = 1.0f;
        sun->light.dvAttenuation1 = 0.0f;
        sun->light.dvAttenuation2 = 0.0f;
        sun->light.dcvDiffuse = {2.0f, 2.0f, 2.0f, 0.0f};
        sun->kind = 6;
        DX.device->SetLight(uint32_t(sun->slot), &sun->light);
    }
    std::vector<CWorldObject*> heldBack, selected;
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* object = e.node;
        switch (object->objectKind) {
        case CWorldObject::KIND_LIGHT:
            LightList.push_back(object);
            continue;
        case CWorldObject::KIND_MODEL:
        case CWorldObject::KIND_OBJECT:
            break;
        case CWorldObject::KIND_GENERATOR:
            if (CTerrainRules* terrain = object->Terrain()) {
                terrain->Render(object);
                // The models drawn after it expect culling off.
                SetCulling(false);
            }
            continue;
        default:
            continue;
        }
        CRootNode* model = e.model;
        if (!model)
            continue;
        PoseModel(object, model);
        if (object->selected)
            selected.push_back(object);
        if (LogicKind(object) == KIND_CAR) {
            heldBack.push_back(object);
            continue;
        }
        FillLights(object);
        if (object->factor == 1.0f)
            DrawOpaqueObject(object, model);
        else
            FadedObjects.push_back(object);
    }
    for (CWorldObject* object : heldBack) {
        FillLights(object);
        if (CRootNode* model = DrawModelOf(object, true))
            DrawOpaqueObject(object, model);
    }
    if (!selected.empty()) {
        static CNamedMaterial overlay("selection");
        overlay.material.diffuse = {0, 0, 0, 1};
        overlay.material.emissive = {0.5f, 0, 0.6f, 0};
        if (DX.deviceInfo && DX.deviceInfo->zBias)
            DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 15);
        SetLighting(true);
        SetCulling(false);
        for (CWorldObject* object : selected) {
            SetClipping(GetVisibility(object) == VIS_CLIPPED);
            CRootNode* model = DrawModelOf(object, true);
            if (!model)
                continue;
            const CMatrix m = ObjectWorldMatrix(object);
            const auto overlayOver = [&] {
                ForEachDrawnBatch(model, [&](CMeshNode* mesh, int32_t k) {
                    DrawBatchAs(mesh, k, m, overlay.material, nullptr);
                });
            };
            // Only over what the wall cut leaves standing.
            if (CutByTheWallCut(object))
                DrawWallCut(overlayOver);
            else
                overlayOver();
        }
        DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 0);
        SetClipping(true);
    }
}

void DrawShadowMaps()
{
    if (!DX.device)
        return;
    SetLighting(PassOptions.lighting);
    SetBlendMode(3);
    SetCulling(false);
    ApplyStateBlockCached(DX.stateBlockClamped);
    CNamedMaterial grey("shadow map");
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* object = e.node;
        if ((object->objectKind != CWorldObject::KIND_MODEL &&
             object->objectKind != CWorldObject::KIND_OBJECT) ||
            !object->shadowTexture || !object->shadowTexture->texture.surface || !e.model)
            continue;
        IDirectDrawSurface7* shadow = object->shadowTexture->texture.surface;
        const CMatrix m = ObjectWorldMatrix(object);
        // Batches that the opaque pass drew with the shadow on their second stage carry it
        // already: a second multiply would square the lighting.
        const bool carried = object->factor == 1.0f && ShadowOnSecondStage(object);
        const auto lay = [&] {
            ForEachDrawnBatch(e.model, [&](CMeshNode* mesh, int32_t k) {
                const int32_t kind = mesh->materials[k].transparency;
                if (kind != 4 && !(carried && kind == 0))
                    DrawBatchAs(mesh, k, m, grey.material, shadow);
            });
        };
        // The shadow lies only on what the wall cut leaves standing.
        if (CutByTheWallCut(object))
            DrawWallCut(lay);
        else
            lay();
    }
    SetBlendMode(0);
    ApplyStateBlockCached(DX.stateBlockSingle);
}

void DrawConnections(int32_t connectionFilter)
{
    if (!DX.device)
        return;
    SetLighting(false);
    SetClipping(true);
    DX.device->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
    SetTextureCached(nullptr, 0);
    SetWorldMatrix(CMatrix::Identity);
    std::vector<LineVertex> lines;
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* object = e.node;
        for (size_t i = 0; i < object->connections.size(); ++i) {
            const SConnection& c = object->connections[i];
            if (!c.target || c.target->selected || GetVisibility(c.target) == VIS_HIDDEN)
                continue;
            const bool highlight =
                object->selected && (connectionFilter < 0 || connectionFilter == int32_t(i));
            const uint32_t colour = highlight ? kMarkerSelectedColour : kMarkerColour;
            LineVertex a, b;
            SetLineVertex(a, object->position, colour);
            SetLineVertex(b, c.target->position, colour);
            lines.push_back(a);
            lines.push_back(b);
            bool backFlag = false;
            for (const SConnection& back : c.target->connections)
                if (back.target == object && back.flag)
                    backFlag = true;
            if (!c.flag && backFlag) {
                CVector d = object->position - c.target->position;
                d.normalize();
                for (float turn : {0.7853982f, -0.7853982f}) {
                    const float cs = std::cos(turn), sn = std::sin(turn);
                    const CVector r(d.x * cs + d.z * sn, d.y, -d.x * sn + d.z * cs);
                    LineVertex p, q;
                    SetLineVertex(p, c.target->position, colour);
                    SetLineVertex(q, c.target->position + r * 0.15f, colour);
                    lines.push_back(p);
                    lines.push_back(q);
                }
            }
        }
    }
    if (!lines.empty())
        DX.device->DrawPrimitive(D3DPT_LINELIST, kLineVertexFormat, lines.data(), uint32_t(lines.size()), 0);
    DX.device->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
}

void DrawHighlight(CWorldObject* object)
{
    if (!DX.device || !object)
        return;
    CRootNode* model = object->GetShapeRoot();
    if (!model)
        return;
    model->UpdateWorldMatrix(CMatrix::Identity, FrameData(object).animTime);
    SetLighting(true);
    SetClipping(true);
    SetCulling(false);
    SetBlendMode(2);
    if (DX.deviceInfo && DX.deviceInfo->zBias)
        DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 1);
    SetTextureCached(nullptr, 0);
    static CNamedMaterial glow("highlight");
    glow.material.diffuse = {0, 0, 0, 1};
    glow.material.emissive = {0.3f, 0.3f, 0.3f, 0};
    const CMatrix m = ObjectWorldMatrix(object);
    const auto glowOver = [&] {
        ForEachDrawnBatch(model, [&](CMeshNode* mesh, int32_t k) {
            if (mesh->materials[k].transparency != 0)
                return;
            CMatrix world;
            CMatrix::multiply(world, mesh->worldMatrix, m);
            SetWorldMatrix(world);
            SetMaterialCached(&glow.material);
            DrawBatch(*mesh, mesh->materials[k]);
        });
    };
    // A door or window of a wall cut low glows only where it is drawn: laid over the cut part, its
    // frame stood as a white slab on the floor behind.
    if (CutByTheWallCut(object))
        DrawWallCut(glowOver);
    else
        glowOver();
    DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 0);
    SetBlendMode(0);
}

namespace {

// One entry of the transparent-batch list in its own blend mode.
void DrawListedBatch(const STransparentBatch& b)
{
    SetBlendMode(b.mesh->materials[b.material].transparency);
    if (CutByTheWallCut(b.object))
        DrawWallCut([&] { DrawMeshBatch(b.mesh, b.material, b.objectMatrix); });
    else
        DrawMeshBatch(b.mesh, b.material, b.objectMatrix);
}

// The fade of an object that came into view: it rises with the seconds since then, up to 1.0,
// where the opaque pass takes the object again. The start is taken on the first faded frame.
float RiseFade(CWorldObject* object, int32_t now)
{
    SFrameData& data = FrameData(object);
    if (!data.fading) {
        data.fading = true;
        data.fadeStart = now;
        data.fadeFrom = std::clamp(object->factor, 0.0f, 1.0f);
    }
    const float seconds = float(std::abs(int64_t(now) - int64_t(data.fadeStart))) / 1000.0f;
    object->factor = std::min(1.0f, data.fadeFrom + seconds);
    if (object->factor >= 1.0f)
        data.fading = false;
    return object->factor;
}

void DrawFadingObject(CWorldObject* object, float fade)
{
    CRootNode* model = DrawModelOf(object, true);
    if (!model)
        return;
    SetClipping(GetVisibility(object) == VIS_CLIPPED);
    SetBlendMode(1);
    const CMatrix m = ObjectWorldMatrix(object);
    ForEachDrawnBatch(model, [&](CMeshNode* mesh, int32_t k) {
        CMeshMaterial& mm = mesh->materials[k];
        if (!BatchInRange(*mesh, mm))
            return;
        // Without lighting the material's alpha does not reach the picture.
        D3DMATERIAL7 d = MaterialOf(mm.surface);
        if (PassOptions.lighting) {
            d.diffuse.a *= fade;
            d.ambient.a *= fade;
        }
        CMatrix world;
        CMatrix::multiply(world, mesh->worldMatrix, m);
        SetWorldMatrix(world);
        SetCulling(mesh->backfaceCulling && PassOptions.culling);
        SetMaterialCached(&d);
        SetTextureCached(PassOptions.textures ? TextureSurfaceOf(mm) : nullptr, 0);
        DrawBatch(*mesh, mm);
    });
    SetClipping(true);
}

} // namespace

void DrawTransparentAndFaded(bool fog, uint32_t fogColour, int32_t now)
{
    if (!DX.device)
        return;
    SetFog(fog);
    SetLighting(PassOptions.lighting);
    SetClipping(true);
    SetBlendMode(4);
    // Alpha-tested surfaces write depth: they go first, so that what is seen through the
    // translucent ones is already there.
    for (const STransparentBatch& b : TransparentBatches)
        if (b.mesh->materials[b.material].transparency == 4)
            DrawListedBatch(b);
    for (const STransparentBatch& b : TransparentBatches) {
        const int32_t mode = b.mesh->materials[b.material].transparency;
        if (mode == 1 || mode == 3)
            DrawListedBatch(b);
    }
    for (CWorldObject* object : FadedObjects) {
        const float fade = RiseFade(object, now);
        if (CutByTheWallCut(object))
            DrawWallCut([&] { DrawFadingObject(object, fade); });
        else
            DrawFadingObject(object, fade);
    }
    // Added light does not take the fog's colour: far away it fades to nothing.
    SetFog(fog);
    if (fog)
        DX.device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0);
    SetLighting(PassOptions.lighting);
    SetClipping(true);
    SetBlendMode(2);
    for (const STransparentBatch& b : TransparentBatches)
        if (b.mesh->materials[b.material].transparency == 2)
            DrawListedBatch(b);
    if (fog)
        DX.device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, fogColour);
    SetBlendMode(0);
}
