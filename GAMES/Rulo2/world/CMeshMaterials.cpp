// Texture references and texture coordinates of mesh materials.
#include <algorithm>
#include <cstring>
#include <memory>

#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/world/CMeshMaterials.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

namespace {

// Visits each material of each mesh that WalkMeshTree reaches from `first`, passing the owning
// mesh as well, so the callback can rewrite that mesh's texture coordinates for the material it is
// given.
template <class F>
void ForEachMaterial(CModelNode* first, F&& f)
{
    WalkMeshTree(first, [&](CMeshNode* mesh) {
        for (int32_t i = 0; i < mesh->materialCount; ++i)
            f(*mesh, mesh->materials[i]);
    });
}

// True only when the material points at a page, its entry index lies inside that page's entries
// and that entry holds a texture. RefitAllTexCoords uses it to choose between fitting the
// coordinates to the entry and detaching the material from the page.
bool EntryHoldsTexture(const CMeshMaterial& m)
{
    return m.page && m.pageEntry >= 0 && m.pageEntry < m.page->count() &&
           m.page->entries[size_t(m.pageEntry)].texture != nullptr;
}

// Clears all three page fields together. With pageNumber at -1, ResolveTextureReferences no longer
// treats the material as paged, so it does not bind it back to a page by number.
void Detach(CMeshMaterial& m)
{
    m.page = nullptr;
    m.pageEntry = -1;
    m.pageNumber = -1;
}

// Restoring comes first so that the flips, turns and scales act on the base coordinates. Without
// the restore they would stack on coordinates already transformed or already fitted to a page.
void Retransform(CMeshNode& mesh, const CMeshMaterial& m)
{
    mesh.RestoreTexCoords(m);
    mesh.ApplyTexTransform(m);
}

} // namespace

// ---- one mesh -------------------------------------------------------------

namespace {

// The material's vertex range, cut to the mesh's vertices.
bool VertexRange(const CMeshNode& mesh, const CMeshMaterial& m, int32_t& first, int32_t& end)
{
    // A negative start is cut to 0, but the end is still counted from the stored start. For
    // example, firstVertex -2 with vertexCount 5 gives the range 0..3. firstVertex 8 with
    // vertexCount 10 on a 12-vertex mesh gives 8..12. The result is false without a vertex array
    // or when the range is empty.
    first = m.firstVertex < 0 ? 0 : m.firstVertex;
    end = m.firstVertex + m.vertexCount;
    if (end > mesh.vertexCount)
        end = mesh.vertexCount;
    return mesh.vertices && first < end;
}

} // namespace

void CMeshNode::RestoreTexCoords(const CMeshMaterial& m)
{
    int32_t first, end;
    // Without a base snapshot there is nothing to go back to, and the coordinates are left as they
    // are.
    if (!baseTexCoords || !VertexRange(*this, m, first, end))
        return;
    for (int32_t i = first; i < end; ++i) {
        vertices[i].u = baseTexCoords[2 * i];
        vertices[i].v = baseTexCoords[2 * i + 1];
    }
}

void CMeshNode::KeepBaseTexCoords()
{
    // The snapshot is taken only once. Later calls keep that first copy, so the base stays the
    // coordinates from before any transform or page fit.
    if (baseTexCoords || vertexCount <= 0 || !vertices)
        return;
    baseTexCoords = new float[2 * size_t(vertexCount)];
    for (int32_t i = 0; i < vertexCount; ++i) {
        baseTexCoords[2 * i] = vertices[i].u;
        baseTexCoords[2 * i + 1] = vertices[i].v;
    }
}

void CMeshNode::ApplyTexTransform(const CMeshMaterial& m)
{
    int32_t first, end;
    if (!VertexRange(*this, m, first, end))
        return;
    // The snapshot is taken before the first write, so RestoreTexCoords can undo this transform.
    KeepBaseTexCoords();
    for (int32_t i = first; i < end; ++i) {
        float u = vertices[i].u, v = vertices[i].v;
        if (m.flipU)
            u = 1.0f - u;
        if (m.flipV)
            v = 1.0f - v;
        // Flips come first, then quarter turns, then scales. Each turn maps (u, v) to (1 - v, u).
        // For example, (0.2, 0.7) becomes (0.3, 0.2) after one turn.
        for (int32_t r = 0; r < m.rotations; ++r) {
            const float turned = 1.0f - v;
            v = u;
            u = turned;
        }
        if (m.scaleU != 1.0f)
            u *= m.scaleU;
        if (m.scaleV != 1.0f)
            v *= m.scaleV;
        vertices[i].u = u;
        vertices[i].v = v;
    }
}

void CMeshNode::FitTexCoordsToPage(const CMeshMaterial& m)
{
    int32_t first, end;
    if (!m.page || m.pageEntry < 0 || m.pageEntry >= m.page->count() || m.page->width <= 0 ||
        m.page->height <= 0 || !VertexRange(*this, m, first, end))
        return;
    const RECT& r = m.page->entries[size_t(m.pageEntry)].pageRect;
    // entryRect is given in 256ths of the entry's rectangle on the page. For example, a pageRect
    // from left 64 to right 192 with entryRect[0] = 0 and entryRect[2] = 256 gives x0 = 64 and x1
    // = 192.
    const int32_t x0 = r.left + (m.entryRect[0] * (r.right - r.left)) / 256;
    const int32_t x1 = r.left + (m.entryRect[2] * (r.right - r.left)) / 256;
    const int32_t y0 = r.top + (m.entryRect[1] * (r.bottom - r.top)) / 256;
    const int32_t y1 = r.top + (m.entryRect[3] * (r.bottom - r.top)) / 256;
    const float w = float(m.page->width), h = float(m.page->height);
    KeepBaseTexCoords();
    for (int32_t i = first; i < end; ++i) {
        // Maps 0..1 onto pixels x0..x1-1 of the page. With x0 = 64, x1 = 192 and a width of 256, u
        // = 0 becomes 64/256 and u = 1 becomes 191/256.
        vertices[i].u = vertices[i].u * float(x1 - x0 - 1) / w + float(x0) / w;
        vertices[i].v = vertices[i].v * float(y1 - y0 - 1) / h + float(y0) / h;
    }
}

// True when any vertex in the material's range has a nonzero BaseU or BaseV. A bad material index
// or an empty range gives false.
bool CMeshNode::MaterialHasTexCoords(int32_t material) const
{
    if (material < 0 || material >= materialCount)
        return false;
    int32_t first, end;
    if (!VertexRange(*this, materials[material], first, end))
        return false;
    for (int32_t i = first; i < end; ++i)
        if (BaseU(i) != 0.0f || BaseV(i) != 0.0f)
            return true;
    return false;
}

bool CMeshNode::MaterialTexCoordsInRange(int32_t material) const
{
    if (material < 0 || material >= materialCount)
        return false;
    int32_t first, end;
    // Unlike MaterialHasTexCoords, an empty or unusable vertex range counts as in range here. Only
    // a bad material index gives false.
    if (!VertexRange(*this, materials[material], first, end))
        return true;
    for (int32_t i = first; i < end; ++i)
        if (BaseU(i) < 0.0f || BaseU(i) > 1.0f || BaseV(i) < 0.0f || BaseV(i) > 1.0f)
            return false;
    return true;
}

// ---- broadcasts -----------------------------------------------------------

void CModelNode::ResolveTextureReferences()
{
    // When a name resolves, an already loaded texture is reused first and its use count is raised.
    // Only when none is found is a new one loaded, and the material then keeps the released
    // pointer. A failed load of an unpaged texture is recorded once by name in
    // ModelTexturesNotLoaded. Paged materials are then looked up by page number, whether or not a
    // texture was found.
    D3DDeviceInfo* info = TextureDeviceInfo();
    // Without a device (tools) the stored references stay as they are.
    if (!info)
        return;
    ForEachMaterial(this, [&](CMeshNode&, CMeshMaterial& m) {
        // Materials bound already (or given their texture by the editor) stay.
        if (m.texture || m.page || !info->texturing)
            return;
        const bool paged = m.pageNumber >= 0;
        if (!GameModeFlag && !m.textureName.empty()) {
            if (CTexture* t = CTexture::FindByFile(m.textureName)) {
                m.texture = t;
                ++t->useCount;
            }
            if (!m.texture) {
                // The unique_ptr deletes the new CTexture when Load fails, so only a texture that
                // loaded reaches the material.
                auto t = std::make_unique<CTexture>();
                if (t->Load(m.textureName.c_str(), false))
                    m.texture = t.release();
                else if (!paged && std::find(ModelTexturesNotLoaded.begin(), ModelTexturesNotLoaded.end(),
                                             m.textureName) == ModelTexturesNotLoaded.end())
                    ModelTexturesNotLoaded.push_back(m.textureName);
            }
        }
        if (paged)
            m.page = CTexturePage::FindByNumber(m.pageNumber);
    });
}

void CModelNode::RefitAllTexCoords()
{
    // Every material is first returned to its base coordinates plus its own transform. It is then
    // fitted to its page entry when that entry holds a texture. Otherwise it is detached and keeps
    // the unfitted coordinates.
    ForEachMaterial(this, [](CMeshNode& mesh, CMeshMaterial& m) {
        Retransform(mesh, m);
        if (EntryHoldsTexture(m))
            mesh.FitTexCoordsToPage(m);
        else
            Detach(m);
    });
}

void CModelNode::ResetTextureCoords(CTexture* texture)
{
    ForEachMaterial(this, [&](CMeshNode& mesh, CMeshMaterial& m) {
        // Only unpaged materials are matched. Materials on a page are refitted through
        // RefitTextureCoords instead.
        if (!m.page && m.texture == texture)
            Retransform(mesh, m);
    });
}

void CModelNode::RefitTextureCoords(CTexturePage* page, int32_t entry)
{
    ForEachMaterial(this, [&](CMeshNode& mesh, CMeshMaterial& m) {
        if (m.page == page && m.pageEntry == entry) {
            Retransform(mesh, m);
            mesh.FitTexCoordsToPage(m);
        }
    });
}

void CModelNode::RemoveTexture(CTexturePage* page, int32_t entry)
{
    // An entry of -1 detaches every material on the page. Otherwise the materials on that entry
    // are detached, and those on later entries move down by one so their indices follow the
    // removal. For example, removing entry 2 detaches entry 2, turns 5 into 4 and leaves 1 as it
    // is.
    ForEachMaterial(this, [&](CMeshNode& mesh, CMeshMaterial& m) {
        if (m.page != page)
            return;
        if (entry == -1 || m.pageEntry == entry) {
            Detach(m);
            Retransform(mesh, m);
        } else if (m.pageEntry > entry) {
            --m.pageEntry;
        }
    });
}

void CModelNode::ResetAllTexCoords()
{
    ForEachMaterial(this, [](CMeshNode& mesh, CMeshMaterial& m) { Retransform(mesh, m); });
}

void CModelNode::ReplacePage(CTexturePage* oldPage, CTexturePage* newPage)
{
    // With a null newPage the material loses its page but keeps its old pageNumber.
    ForEachMaterial(this, [&](CMeshNode&, CMeshMaterial& m) {
        if (m.page == oldPage) {
            m.page = newPage;
            if (newPage)
                m.pageNumber = newPage->number;
        }
    });
}

bool CModelNode::IsTextureUsed(CTexturePage* page, int32_t entry)
{
    // The walk stops (returns false) at the first mesh that uses it.
    return !WalkMeshTree(this, [&](CMeshNode* mesh) {
        for (int32_t i = 0; i < mesh->materialCount; ++i) {
            const CMeshMaterial& m = mesh->materials[i];
            // An entry of -1 matches a material on any entry of the page.
            if (m.page == page && (entry == -1 || m.pageEntry == entry))
                return false;
        }
        return true;
    });
}

void CModelNode::CollectTextures(std::vector<STextureUse>& uses, int32_t& pagedCount, int32_t& unpagedCount)
{
    ForEachMaterial(this, [&](CMeshNode&, CMeshMaterial& m) {
        if (!m.texture)
            return;
        // Paged materials are told apart by page alone, so all entries of one page give one use.
        // Unpaged ones are told apart by texture. Materials without a texture are skipped, and the
        // counts rise only when a new use is added.
        for (const STextureUse& u : uses)
            if (m.page ? u.page == m.page : (!u.page && u.texture == m.texture))
                return;
        uses.push_back({m.texture, m.page, m.pageEntry});
        if (m.page)
            ++pagedCount;
        else
            ++unpagedCount;
    });
}

CMeshNode* CModelNode::FindTextureUser(CTexture* texture, CTexturePage* page, int32_t entry)
{
    CMeshNode* found = nullptr;
    WalkMeshTree(this, [&](CMeshNode* mesh) {
        // With a page, any entry matches when entry is negative. Without a page, only unpaged
        // materials using `texture` match. The `!found` test ends the mesh's loop, and the false
        // return stops the walk.
        for (int32_t i = 0; i < mesh->materialCount && !found; ++i) {
            const CMeshMaterial& m = mesh->materials[i];
            if (page ? (m.page == page && (entry < 0 || m.pageEntry == entry))
                     : (!m.page && m.texture == texture))
                found = mesh;
        }
        return found == nullptr;
    });
    return found;
}

void CModelNode::MarkUsedTextures()
{
    ForEachMaterial(this, [](CMeshNode&, CMeshMaterial& m) {
        // A paged material marks only its page, never its texture.
        if (m.page)
            m.page->used = true;
        else if (m.texture)
            m.texture->used = true;
    });
}
