// How meshes reach the device: the per-model draw list, vertex buffers and the
// immediate draw of the editor's views.
#include "GAMES/Rulo2/world/CMeshDrawing.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

namespace {

bool SameSurface(const CSurfaceMaterial* a, const CSurfaceMaterial* b)
{
    // Two null surfaces match and a null never matches a real one; otherwise the colour blocks are
    // compared byte for byte, so separate surfaces with equal colours count as one.
    if (!a || !b)
        return a == b;
    return std::memcmp(a->colour, b->colour, sizeof(a->colour)) == 0;
}

// The draw list in the root's auxiliary block: a count word, then the entries.
struct SDrawListBlock
{
    // BuildDrawList allocates room for `count` entries after the header, whatever the declared
    // array size; calloc leaves every slot empty.
    int32_t count;
    int32_t reserved;
    SDrawListEntry entries[1];
};

void SetSurface(const CSurfaceMaterial* surface)
{
    const D3DMATERIAL7 m = MaterialOf(surface);
    SetMaterialCached(&m);
}

// The highlight of the mesh selected in the editor's model tree.
const CSurfaceMaterial& HighlightSurface()
{
    // Built once on first use; the 17 floats follow the order MaterialOf reads: diffuse, ambient,
    // specular and emissive in groups of four, then the power.
    static CSurfaceMaterial surface = [] {
        CSurfaceMaterial s;
        const float colour[17] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1.0f, 0.6f, 0, 0};
        std::memcpy(s.colour, colour, sizeof(colour));
        return s;
    }();
    return surface;
}

} // namespace

CTextureSurface* TextureKeyOf(const CMeshMaterial& m)
{
    // A texture page takes precedence over the material's own texture, so batches on one page
    // share a key.
    if (m.page)
        return m.page;
    return m.texture;
}

IDirectDrawSurface7* TextureSurfaceOf(const CMeshMaterial& m)
{
    const CTextureSurface* key = TextureKeyOf(m);
    return key ? key->surface : nullptr;
}

D3DMATERIAL7 MaterialOf(const CSurfaceMaterial* surface)
{
    D3DMATERIAL7 d;
    // Without a surface, diffuse and ambient are a grey of 0.5 with full alpha.
    if (!surface) {
        d.diffuse = d.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        return d;
    }
    const float* c = surface->colour;
    d.diffuse = {c[0], c[1], c[2], c[3]};
    d.ambient = {c[4], c[5], c[6], c[7]};
    d.specular = {c[8], c[9], c[10], c[11]};
    d.emissive = {c[12], c[13], c[14], c[15]};
    d.power = c[16];
    return d;
}

// A batch is in range when both arrays exist, its counts are positive and its spans end inside the
// mesh: with 100 vertices, a batch from vertex 90 with 20 vertices ends at 110 and fails.
bool BatchInRange(const CMeshNode& mesh, const CMeshMaterial& m)
{
    // In 64 bits: a damaged file's counts must not wrap into range.
    return mesh.vertices && mesh.indices && m.indexCount > 0 && m.vertexCount > 0 && m.firstVertex >= 0 &&
           m.firstIndex >= 0 && int64_t(m.firstVertex) + m.vertexCount <= mesh.vertexCount &&
           int64_t(m.firstIndex) + m.indexCount <= mesh.indexCount;
}

bool DrawBatch(const CMeshNode& mesh, const CMeshMaterial& m)
{
    if (!DX.device || !BatchInRange(mesh, m))
        return false;
    // The vertex pointer starts at the batch's first vertex, so its indices count from there.
    DX.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, FVF_MESH, mesh.vertices + m.firstVertex,
                                    uint32_t(m.vertexCount), mesh.indices + m.firstIndex,
                                    uint32_t(m.indexCount), 0);
    return true;
}

// The edge list is read from twice the batch's first index for twice its count: with 9 indices, 3
// triangles give 18 edge entries, and a batch from index 3 with 6 indices ends at entry 18 and
// passes.
bool DrawBatchEdges(const CMeshNode& mesh, const CMeshMaterial& m)
{
    // The edge list holds two pairs per index of the whole triangles only.
    if (!DX.device || !BatchInRange(mesh, m) || !mesh.WireEdges() ||
        2 * (int64_t(m.firstIndex) + m.indexCount) > 6 * int64_t(mesh.indexCount / 3))
        return false;
    DX.device->DrawIndexedPrimitive(D3DPT_LINELIST, FVF_MESH, mesh.vertices + m.firstVertex,
                                    uint32_t(m.vertexCount), mesh.WireEdges() + 2 * m.firstIndex,
                                    uint32_t(2 * m.indexCount), 0);
    return true;
}

// Counts the materials that have indices across the mesh tree; `translucentCount` is the share of
// them with a transparency, and both are added to, not reset.
void CModelNode::CountMaterials(int32_t& count, int32_t& translucentCount)
{
    WalkMeshTree(this, [&](CMeshNode* mesh) {
        for (int32_t i = 0; i < mesh->materialCount; ++i) {
            if (mesh->materials[i].indexCount == 0)
                continue;
            ++count;
            if (mesh->materials[i].transparency != 0)
                ++translucentCount;
        }
    });
}

// Each distinct surface colour is kept once, in the order first met; materials without indices or
// without a surface are passed over.
void CModelNode::CollectSurfaces(std::vector<CSurfaceMaterial*>& surfaces)
{
    WalkMeshTree(this, [&](CMeshNode* mesh) {
        for (int32_t i = 0; i < mesh->materialCount; ++i) {
            const CMeshMaterial& m = mesh->materials[i];
            if (m.indexCount == 0 || !m.surface)
                continue;
            bool known = false;
            for (CSurfaceMaterial* s : surfaces)
                known = known || SameSurface(s, m.surface);
            if (!known)
                surfaces.push_back(m.surface);
        }
    });
}

// `e` has `n` slots: the first n - m take the opaque materials and the last m the translucent
// ones, with m as CountMaterials gave it.
bool CModelNode::AddToDrawList(SDrawListEntry* e, const std::vector<CSurfaceMaterial*>& surfaces, int32_t n,
                               int32_t m)
{
    bool ok = true;
    WalkMeshTree(this, [&](CMeshNode* mesh) {
        for (int32_t k = 0; k < mesh->materialCount; ++k) {
            CMeshMaterial& mat = mesh->materials[k];
            if (mat.indexCount == 0)
                continue;
            const int32_t start = mat.firstIndex, end = mat.firstIndex + mat.indexCount;
            for (int32_t j = 0; j < mesh->materialCount; ++j) {
                const CMeshMaterial& other = mesh->materials[j];
                if (j == k || other.indexCount == 0)
                    continue;
                const int32_t s2 = other.firstIndex, e2 = other.firstIndex + other.indexCount;
                // A material whose index range starts or ends inside another's makes the result
                // false, though it is still placed: ranges 0..30 and 27..57 overlap.
                if ((start >= s2 && start < e2) || (end > s2 && end <= e2))
                    ok = false;
            }
            // The representative from `surfaces` replaces the material's own, so materials with
            // equal colours compare equal by pointer below.
            CSurfaceMaterial* surface = mat.surface;
            for (CSurfaceMaterial* s : surfaces)
                if (SameSurface(s, mat.surface)) {
                    surface = s;
                    break;
                }
            const SDrawListEntry entry{mesh, &mat, surface, TextureKeyOf(mat)};
            const int32_t opaqueSlots = n - m;
            if (mat.transparency == 0) {
                // The scan finds the first entry with this texture key or the first empty slot;
                // inside a run of the key it goes on to the first entry with the same surface or
                // the run's end, and later entries move one slot down to make room, grouping the
                // list by texture, then surface.
                int32_t i = 0;
                while (i < opaqueSlots && e[i].mesh && e[i].textureKey != entry.textureKey)
                    ++i;
                // With no room left the material is left out of the list.
                if (i >= opaqueSlots)
                    continue;
                if (e[i].mesh) {
                    while (i < opaqueSlots && e[i].mesh && e[i].textureKey == entry.textureKey &&
                           e[i].surface != surface)
                        ++i;
                    if (i >= opaqueSlots)
                        continue;
                    // The shift drops whatever held the last opaque slot, which is empty as long
                    // as no more than n - m opaque materials arrive.
                    for (int32_t j = opaqueSlots - 1; j > i; --j)
                        e[j] = e[j - 1];
                }
                e[i] = entry;
            } else {
                // Translucent materials mirror this from the last slot backwards, shifting earlier
                // entries one slot forward, so they stay within the last m slots.
                int32_t i = n - 1;
                while (i >= opaqueSlots && e[i].mesh && e[i].textureKey != entry.textureKey)
                    --i;
                if (i < opaqueSlots)
                    continue;
                if (e[i].mesh) {
                    while (i >= opaqueSlots && e[i].mesh && e[i].textureKey == entry.textureKey &&
                           e[i].surface != surface)
                        --i;
                    if (i < opaqueSlots)
                        continue;
                    for (int32_t j = opaqueSlots; j < i; ++j)
                        e[j] = e[j + 1];
                }
                e[i] = entry;
            }
        }
    });
    return ok;
}

void CModelNode::FillVertexBuffer(IDirect3DVertexBuffer7* vertexBuffer, int32_t& nextVertex)
{
    void* data = nullptr;
    uint32_t size = 0;
    // The buffer is locked for writing; its size in bytes becomes a capacity in vertices.
    const bool locked = vertexBuffer && SUCCEEDED(vertexBuffer->Lock(DDLOCK_WRITEONLY, &data, &size));
    uint32_t offset = uint32_t(nextVertex);
    // Without a buffer or a lock, the inner overload gets no memory and a capacity of zero;
    // `nextVertex` takes whatever offset it leaves.
    FillVertexBuffer(locked ? static_cast<MeshVertex*>(data) : nullptr,
                     locked ? uint32_t(size / sizeof(MeshVertex)) : 0, offset);
    if (locked)
        vertexBuffer->Unlock();
    nextVertex = int32_t(offset);
}

void CModelNode::DrawEditorMarkers()
{
    IDirect3DDevice7* device = DX.device;
    if (!device)
        return;
    // Locators draw their circles; other nodes that aren't meshes are passed over.
    WalkModelTree(this, [&](CModelNode* node) {
        if (node->modelKind == KIND_LOCATOR) {
            static_cast<CLocatorNode*>(node)->DrawMarker();
            return;
        }
        if (node->modelKind != KIND_MESH)
            return;
        CMeshNode& mesh = *static_cast<CMeshNode*>(node);
        const bool selected = IsSelectedInModelTree(&mesh);
        SetCulling(mesh.backfaceCulling && CullingFlag);
        SetClipping(true);
        D3DMATRIX world;
        std::memcpy(&world.m[0][0], mesh.worldMatrix.m, sizeof(world.m));
        // Each mesh draws with its own world matrix, copied as sixteen floats.
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        if (RenderCache.blendMode != 0)
            SetBlendMode(0);
        for (int32_t k = 0; k < mesh.materialCount; ++k) {
            CMeshMaterial& mat = mesh.materials[k];
            // Translucent batches are queued on TransparentBatches with an identity object matrix
            // rather than drawn here.
            if (mat.transparency != 0) {
                STransparentBatch batch;
                batch.mesh = &mesh;
                batch.material = k;
                batch.objectMatrix = CMatrix::Identity;
                TransparentBatches.push_back(batch);
            } else if (BatchInRange(mesh, mat)) {
                SetSurface(mat.surface);
                if (TexturesFlag)
                    SetTextureCached(TextureSurfaceOf(mat), 0);
                SetLighting(LightingFlag != 0);
                DrawBatch(mesh, mat);
            }
            // A selected mesh has each in-range batch's edges drawn over it, lit with the
            // highlight surface and no texture, translucent batches included.
            if (selected && BatchInRange(mesh, mat) && mesh.WireEdges()) {
                SetSurface(&HighlightSurface());
                SetLighting(true);
                SetTextureCached(nullptr, 0);
                DrawBatchEdges(mesh, mat);
            }
        }
        // A flaring mesh adds a white flare at its position to FlareList.
        if (mesh.lightFlare) {
            SFlare flare;
            flare.point = mesh.worldMatrix.translation();
            flare.colour = 0xFFFFFFFFu;
            FlareList.push_back(flare);
        }
    });
}

// Each mesh's batches are drawn untextured and unlit between BeginPickTest and EndPickTest over
// the rectangle; when several meshes hit, the last one walked sets `hitId` and `hitMesh`.
bool CModelNode::Pick(uint32_t& hitId, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      CMeshNode** hitMesh)
{
    IDirect3DDevice7* device = DX.device;
    if (!device)
        return false;
    SPickRect rect;
    rect.x0 = left;
    rect.y0 = top;
    rect.x1 = right;
    rect.y1 = bottom;
    bool hit = false;
    WalkMeshTree(this, [&](CMeshNode* mesh) {
        SetCulling(mesh->backfaceCulling && CullingFlag);
        SetClipping(true);
        ClearTextureStage(0);
        if (RenderCache.blendMode != 0)
            SetBlendMode(0);
        D3DMATRIX world;
        std::memcpy(&world.m[0][0], mesh->worldMatrix.m, sizeof(world.m));
        device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
        BeginPickTest(rect);
        SetLighting(false);
        for (int32_t k = 0; k < mesh->materialCount; ++k)
            DrawBatch(*mesh, mesh->materials[k]);
        if (EndPickTest(rect)) {
            hitId = mesh->id;
            if (hitMesh)
                *hitMesh = mesh;
            hit = true;
        }
    });
    return hit;
}

// ---- the root's draw list and the model hooks ------------------------------

SDrawListEntry* DrawListOf(const CRootNode& root, int32_t* count)
{
    // With no block the count is 0 and the list null.
    auto* block = static_cast<SDrawListBlock*>(root.auxiliaryBlock);
    if (count)
        *count = block ? block->count : 0;
    return block ? block->entries : nullptr;
}

bool BuildDrawList(CRootNode& root)
{
    if (DX.device) {
        ClearTextureStage(0);
        ClearTextureStage(1);
    }
    // Any previous list is freed first, so a rebuild never keeps the old block.
    std::free(root.auxiliaryBlock);
    root.auxiliaryBlock = nullptr;
    int32_t n = 0, m = 0;
    root.CountMaterials(n, m);
    // A model without drawable materials has no list, which still counts as success.
    if (n == 0)
        return true;
    std::vector<CSurfaceMaterial*> surfaces;
    root.CollectSurfaces(surfaces);
    const size_t bytes = offsetof(SDrawListBlock, entries) + sizeof(SDrawListEntry) * size_t(n);
    auto* block = static_cast<SDrawListBlock*>(std::calloc(1, bytes));
    // If the block can't be allocated, the root keeps no list and the call still reports success.
    if (!block)
        return true;
    block->count = n;
    root.auxiliaryBlock = block;
    CModelNode* children = root.FirstModelChild();
    // The result is false only when AddToDrawList found overlapping index ranges; a root without
    // model children succeeds with all slots empty.
    return !children || children->AddToDrawList(block->entries, surfaces, n, m);
}
