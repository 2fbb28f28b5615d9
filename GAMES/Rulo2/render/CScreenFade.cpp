/*
 * Runs the full-screen colour fade and the drop shadow under a character. Start loads a fade's
 * colours, length and delay. Update runs once per frame: it turns FrameTimeMs into a blend factor,
 * draws the blended colour and counts the frames spent at the target colour. CDropShadow::Draw
 * sets up unlit, unfogged shadow state and a square around the given point. CastOnModel then
 * redraws the overlapping mesh batches of the object and its connections, with second texture
 * coordinates mapped onto that square, and restores those coordinates afterwards.
 */
#include "GAMES/Rulo2/render/CScreenFade.h"

#include <algorithm>
#include <strings.h>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/interface/ScreenQuads.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldRays.h"

// Milliseconds of the current frame. A fade measures its elapsed time against this value, so
// whatever advances it drives every fade.
int32_t FrameTimeMs = 0;
CScreenFade ScreenFade;
// constinit together with the constexpr constructor makes the shadow exist before any dynamic
// initialisation runs.
constinit CDropShadow DropShadow;

int32_t CScreenFade::Start(const float fromColour[4], const float toColour[4], int32_t length, bool stop,
                           int32_t delay)
{
    std::copy(fromColour, fromColour + 4, from);
    std::copy(toColour, toColour + 4, to);
    // Any negative length selects 400 ms. A length of zero is kept, and it makes the fade arrive
    // on its first update.
    duration = length >= 0 ? length : 400;
    running = 1;
    startTime = FrameTimeMs;
    stopAtEnd = stop ? 1 : 0;
    delayFrames = delay;
    // A new fade drops any follow-up left by the previous one.
    followUp = 0;
    framesAtEnd = 0;
    return delayFrames;
}

void CScreenFade::Update()
{
    if (!running)
        return;
    // Each delayed update pushes the start forward, so the fade begins on the update that brings
    // delayFrames to 0. With a delay of 2, the first two updates both draw the from colour.
    if (delayFrames > 0) {
        --delayFrames;
        startTime = FrameTimeMs;
    }
    // A fade of no duration has arrived at once (no division by zero).
    float t = duration > 0 ? float(FrameTimeMs - startTime) / float(duration) : 1.0f;
    // Example: startTime 1000, duration 400 and FrameTimeMs 1200 give t = 0.5, so a from value of
    // 0 and a to value of 1 draw 0.5. A frame time behind startTime is clamped to 0.
    if (t < 1.0f) {
        framesAtEnd = 0;
        t = std::max(t, 0.0f);
    } else {
        t = 1.0f;
        // Counts consecutive updates at the target. Any update that falls before the end again
        // resets the count.
        ++framesAtEnd;
    }
    for (int i = 0; i < 4; ++i)
        colour[i] = from[i] + (to[i] - from[i]) * t;
    DrawScreenFadeQuad(colour, FrameTimeMs);
    // A stopping fade still draws its final colour on two updates before it turns off. A fade that
    // does not stop keeps drawing the target colour every frame.
    if (framesAtEnd >= 2 && stopAtEnd)
        running = 0;
}

CDropShadow::~CDropShadow() = default;

void CDropShadow::Draw(const CVector& where, CWorldObject* object)
{
    // Without a device or an object nothing is set or drawn, so the render states stay as they
    // were.
    if (!DX.device || !object)
        return;
    // Unlit: the shadow picture alone darkens what lies under it. A lit grey material would
    // multiply the whole surface it falls on by its shading a second time.
    SetLighting(false);
    // Nor fogged: the multiply would lay the fog's dark colour over the whole ground it falls on.
    const bool fogged = RenderCache.fog;
    SetFog(false);
    SetBlendMode(3);
    CNamedMaterial grey("shadow");
    SetMaterialCached(&grey.material);
    SetClipping(true);
    SetCulling(false);
    // The texture is fetched once and kept. While the lookup gives null, it is retried on each
    // draw and the shadow draws untextured.
    if (!texture)
        texture = GameResourceTexture(336); // the "Shadow" picture of the start-up resources
    if (texture)
        SetTextureCached(texture->surface, 0);
    // The shadow's texture coordinates go into the second pair, which this block reads.
    ApplyStateBlockCached(DX.stateBlockClamped);
    // CastOnModel reads centre and corners. corners[0] holds the smallest x and z of the square,
    // corners[3] the largest, all at y 0. With the default halfSize 0.15 around x 2, the square
    // spans x 1.85 to 2.15.
    centre = where;
    box = CBox::Empty;
    const float h = halfSize;
    corners[0] = CVector(where.x - h, 0, where.z - h);
    corners[1] = CVector(where.x + h, 0, where.z - h);
    corners[2] = CVector(where.x - h, 0, where.z + h);
    corners[3] = CVector(where.x + h, 0, where.z + h);

    // Only models and objects that have a reference and are not hidden take the shadow.
    auto receives = [](const CWorldObject* o) {
        return (o->objectKind == CWorldObject::KIND_MODEL || o->objectKind == CWorldObject::KIND_OBJECT) &&
               o->reference && GetVisibility(o) != VIS_HIDDEN;
    };
    if (receives(object)) {
        CastOnModel(object->GetShapeRoot(), ObjectWorldMatrix(object));
        const CModelEntry* entry = object->ModelEntry();
        // For an object whose model name starts with treppe, only the object itself gets the
        // shadow. Its connections are skipped, but the states are restored just as at the end.
        if (entry && NameStartsWith(entry->GetName(), "treppe")) {
            SetBlendMode(0);
            ApplyStateBlockCached(DX.stateBlockSingle);
            SetFog(fogged);
            return;
        }
    }
    // Every qualifying connection target gets the shadow too, whether or not the object itself
    // did.
    for (const SConnection& c : object->connections)
        if (c.target && receives(c.target))
            CastOnModel(c.target->GetShapeRoot(), ObjectWorldMatrix(c.target));
    // Undoes the shadow's states: blend mode 0, the single-texture state block and the saved fog
    // setting.
    SetBlendMode(0);
    ApplyStateBlockCached(DX.stateBlockSingle);
    SetFog(fogged);
}

void CDropShadow::CastOnModel(CRootNode* model, const CMatrix& matrix)
{
    if (!model || !DX.device)
        return;
    ForEachMesh(model, [&](CMeshNode* mesh) {
        for (int32_t k = 0; k < mesh->materialCount; ++k) {
            const CMeshMaterial& m = mesh->materials[k];
            if (!BatchInRange(*mesh, m))
                continue;
            // The full matrix takes mesh vertices to world space, so the shadow square and the
            // batch bounds are compared in the same space.
            CMatrix full;
            CMatrix::multiply(full, mesh->worldMatrix, matrix);
            // Each vertex's second texture pair is saved into scratch, two floats per vertex,
            // before it is overwritten for this draw.
            scratch.clear();
            CBox vbox = CBox::Empty;
            MeshVertex* v = mesh->vertices + m.firstVertex;
            for (int32_t i = 0; i < m.vertexCount; ++i) {
                scratch.push_back(v[i].tu2);
                scratch.push_back(v[i].tv2);
                CVector p(v[i].x, v[i].y, v[i].z);
                p.transform(full);
                vbox.extend(p);
                // Maps world x and z onto shadow coordinates around 0.5. With halfSize 0.15, a
                // point 0.075 left of centre gives 0.0 and a point 0.075 right gives 1.0.
                v[i].tu2 = (p.x - centre.x) / halfSize + 0.5f;
                v[i].tv2 = (p.z - centre.z) / halfSize + 0.5f;
            }
            auto inSquare = [&](float x, float z) {
                return x >= corners[0].x && x <= corners[3].x && z >= corners[0].z && z <= corners[3].z;
            };
            // Overlap is tested in x and z only, ignoring height: either a square corner lies
            // inside the batch bounds or a bounds corner lies inside the square.
            bool overlap = false;
            for (const CVector& c : corners)
                if (c.x >= vbox.min.x && c.x <= vbox.max.x && c.z >= vbox.min.z && c.z <= vbox.max.z)
                    overlap = true;
            for (float x : {vbox.min.x, vbox.max.x})
                for (float z : {vbox.min.z, vbox.max.z})
                    if (inSquare(x, z))
                        overlap = true;
            // Batches out of reach are not drawn, though their coordinates were still rewritten
            // and are restored below.
            if (overlap) {
                SetWorldMatrix(full);
                DrawBatch(*mesh, m);
            }
            // Putting the saved pairs back leaves the mesh's vertex data as it was for its normal
            // drawing.
            for (int32_t i = 0; i < m.vertexCount; ++i) {
                v[i].tu2 = scratch[size_t(2 * i)];
                v[i].tv2 = scratch[size_t(2 * i) + 1];
            }
        }
    });
}
