/*
 * Works on the meshes found under chains of model nodes and walks them with each frame's rest-pose
 * matrix applied. Their shape outlines are a point list plus pairs of point numbers as edges, and
 * these are turned into ground-map cells. On selected meshes the editor can show, pick and edit
 * those shape points. The file also reverses normals and face winding. It welds vertices with
 * identical bytes within each material's range, then compacts the vertex array and renumbers the
 * indices, vertex tracks and wire edges to match.
 */
#include "GAMES/Rulo2/world/MeshShape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/navigation/GroundMap.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

// Editor hook telling whether Ctrl is held while picking; left null, picking acts as if it were
// not.
bool (*ShapeEditCtrlDown)() = nullptr;

namespace {

// Root, frame and joint nodes carry an animation whose rest pose moves their children.
bool IsFrame(const CModelNode* n)
{
    return n->modelKind == CModelNode::KIND_ROOT || n->modelKind == CModelNode::KIND_FRAME ||
           n->modelKind == CModelNode::KIND_JOINT;
}

// Calls visit(mesh, matrix) for every mesh of the chain and the subtrees.
template <class Visit>
void WalkMeshes(CModelNode* first, const CMatrix& world, Visit&& visit)
{
    // Siblings are walked by the loop and children by recursion, so the whole chain and every
    // subtree are reached.
    for (CModelNode* n = first; n; n = n->NextModel()) {
        if (n->modelKind == CModelNode::KIND_MESH)
            visit(static_cast<CMeshNode*>(n), world);
        CModelNode* child = n->FirstModelChild();
        if (!child)
            continue;
        if (IsFrame(n)) {
            CMatrix local, childWorld;
            // Only frames add a transform: their rest-time local matrix is combined with the
            // incoming one for the children, while any other node passes its matrix on unchanged.
            static_cast<CFrameNode*>(n)->evaluateAnimation(local, kRestTime);
            CMatrix::multiply(childWorld, local, world);
            WalkMeshes(child, childWorld, visit);
        } else {
            WalkMeshes(child, world, visit);
        }
    }
}

bool HasOutline(const CMeshNode* mesh)
{
    // Without a point array or with a count of 0 or less, a mesh has no outline and every
    // rasterizer and the bounds skip it.
    return mesh->shapePoints && mesh->shapePointCount > 0;
}

void FillOutline(CMeshNode* mesh, const CMatrix& world, GroundMap& map, uint8_t code)
{
    map.RasterizePolygon(world, mesh->shapePoints, mesh->shapePointCount, code);
}

// Each marked edge (pairs of point numbers) as a two-point polygon; pairs that
// name no point are left out.
void DrawEdges(CMeshNode* mesh, const CMatrix& world, GroundMap& map, uint8_t code)
{
    if (!mesh->shapeEdges)
        return;
    // The i + 1 bound stops at the last full pair, so an odd trailing entry is ignored; e.g. 5
    // entries give the pairs (0,1) and (2,3).
    for (int32_t i = 0; i + 1 < mesh->shapeEdgeCount; i += 2) {
        const int32_t a = mesh->shapeEdges[i], b = mesh->shapeEdges[i + 1];
        if (a < 0 || b < 0 || a >= mesh->shapePointCount || b >= mesh->shapePointCount)
            continue;
        const CVector segment[2] = {mesh->shapePoints[a], mesh->shapePoints[b]};
        // An edge goes through the same polygon rasterizer as a two-point polygon.
        map.RasterizePolygon(world, segment, 2, code);
    }
}

} // namespace

// Only widens rect (min x, min z, max x, max z, in cells), so the caller must seed it and can
// accumulate over several calls.
void GetShapeCellBounds(CModelNode* first, const CMatrix& world, int32_t rect[4])
{
    WalkMeshes(first, world, [rect](CMeshNode* mesh, const CMatrix& m) {
        for (int32_t i = 0; HasOutline(mesh) && i < mesh->shapePointCount; ++i) {
            CVector p = mesh->shapePoints[i];
            p.transform(m);
            // Each outline point is moved by the walk matrix and scaled to cells, halves rounded
            // away from zero.
            const int32_t x = RoundHalfAway(p.x * kCellsPerUnit);
            const int32_t z = RoundHalfAway(p.z * kCellsPerUnit);
            rect[0] = std::min(rect[0], x);
            rect[1] = std::min(rect[1], z);
            rect[2] = std::max(rect[2], x);
            rect[3] = std::max(rect[3], z);
        }
    });
}

void RasterizeShapeOpen(CModelNode* first, const CMatrix& world, GroundMap& map)
{
    WalkMeshes(first, world, [&map](CMeshNode* mesh, const CMatrix& m) {
        if (!HasOutline(mesh))
            return;
        // The open fill comes first and the 'I' edges after it, on the same map.
        FillOutline(mesh, m, map, ' ');
        DrawEdges(mesh, m, map, 'I');
    });
}

void RasterizeShapeObstacle(CModelNode* first, const CMatrix& world, GroundMap& map)
{
    WalkMeshes(first, world, [&map](CMeshNode* mesh, const CMatrix& m) {
        if (!HasOutline(mesh))
            return;
        // As many edges as points (two entries each) fills the outline as 'O', e.g. 4 points with
        // 8 edge entries; other non-zero edge counts mark only those segments as 'O'; no edges
        // fill it as 'o'.
        if (mesh->shapeEdgeCount == 2 * mesh->shapePointCount)
            FillOutline(mesh, m, map, 'O');
        else if (mesh->shapeEdgeCount != 0)
            DrawEdges(mesh, m, map, 'O');
        else
            FillOutline(mesh, m, map, 'o');
    });
}

void RasterizeShapeT(CModelNode* first, const CMatrix& world, GroundMap& map)
{
    WalkMeshes(first, world, [&map](CMeshNode* mesh, const CMatrix& m) {
        // Every outlined mesh is filled with 'T'; its edges play no part.
        if (HasOutline(mesh))
            FillOutline(mesh, m, map, 'T');
    });
}

namespace {

// The vertices the mesh's triangles use, each once, in first-use order.
std::vector<uint16_t> ReferencedVertices(const CMeshNode* mesh)
{
    std::vector<uint16_t> out;
    // Empty without index or vertex data.
    if (!mesh->indices || !mesh->vertices)
        return out;
    std::vector<bool> seen(size_t(mesh->vertexCount), false);
    for (int32_t m = 0; m < mesh->materialCount; ++m) {
        const CMeshMaterial& mat = mesh->materials[m];
        for (int32_t i = 0; i < mat.indexCount; ++i) {
            // Indices outside the index buffer and vertices outside the vertex array are skipped.
            const int32_t at = mat.firstIndex + i;
            if (at < 0 || at >= mesh->indexCount)
                continue;
            // Stored indices are relative to the material's first vertex.
            const int32_t v = mat.firstVertex + mesh->indices[at];
            if (v < 0 || v >= mesh->vertexCount || seen[size_t(v)])
                continue;
            seen[size_t(v)] = true;
            out.push_back(uint16_t(v));
        }
    }
    return out;
}

CVector VertexPosition(const CMeshNode* mesh, int32_t v)
{
    CVector p(mesh->vertices[v].x, mesh->vertices[v].y, mesh->vertices[v].z);
    // Uses the mesh's own world matrix, not a walk matrix.
    return p.transform(mesh->worldMatrix);
}

int32_t FindShapePoint(const CMeshNode* mesh, const CVector& p)
{
    // Shape points are local positions matched by exact equality, so a vertex is a shape point
    // only when its position was copied exactly; -1 when none matches.
    for (int32_t i = 0; mesh->shapePoints && i < mesh->shapePointCount; ++i)
        if (mesh->shapePoints[i] == p)
            return i;
    return -1;
}

bool EdgeUses(const CMeshNode* mesh, int32_t point)
{
    // True when any edge entry names the point.
    for (int32_t i = 0; mesh->shapeEdges && i < mesh->shapeEdgeCount; ++i)
        if (mesh->shapeEdges[i] == point)
            return true;
    return false;
}

void RestoreZTest()
{
    // Depth testing comes back on when the device has a z-buffer or hides surfaces without one.
    SetZEnable(DX.zBuffer || (DX.deviceInfo && DX.deviceInfo->zBufferlessHSR));
}

void SetShapePoints(CMeshNode* mesh, const std::vector<CVector>& points, const std::vector<int32_t>& edges)
{
    // An empty edge vector passes a count of 0.
    mesh->SetShape(points.data(), int32_t(points.size()), edges.data(), int32_t(edges.size()));
}

} // namespace

void DrawShapeMarkers(CModelNode* first)
{
    WalkMeshTree(first, [](CMeshNode* mesh) {
        // Only selected meshes are marked, and nothing is drawn without a device.
        if (!IsSelectedInModelTree(mesh) || !DX.device)
            return;
        // Depth testing is off while markers draw, so vertices behind surfaces still show.
        SetZEnable(false);
        for (uint16_t v : ReferencedVertices(mesh)) {
            const CVector local(mesh->vertices[v].x, mesh->vertices[v].y, mesh->vertices[v].z);
            const CVector p = VertexPosition(mesh, v);
            // Three colours follow: vertex not in the outline, outline point used by an edge,
            // outline point in no edge.
            const int32_t k = FindShapePoint(mesh, local);
            // Opaque: the markers are drawn blended, where an alpha of 0 would leave no trace.
            const uint32_t colour = k < 0 ? 0xFF80FF99u : (EdgeUses(mesh, k) ? 0xFF4000E0u : 0xFFD09090u);
            DrawPointMarker(p.x, p.y, p.z, colour);
        }
        RestoreZTest();
    });
}

bool PickShapePoint(CModelNode* first, int32_t x, int32_t y)
{
    bool anyHit = false;
    WalkMeshTree(first, [&](CMeshNode* mesh) {
        if (!IsSelectedInModelTree(mesh) || !DX.device)
            return;
        // A one-pixel pick rectangle at the cursor.
        const SPickRect pixel{x, y, x, y};
        for (uint16_t v : ReferencedVertices(mesh)) {
            const CVector p = VertexPosition(mesh, v);
            // Each referenced vertex is drawn inside a pick test; the first one covering the pixel
            // is the one edited.
            BeginPickTest(pixel);
            DrawPointMarker(p.x, p.y, p.z, 0xFFC0C0C0u);
            if (!EndPickTest(pixel))
                continue;
            const CVector local(mesh->vertices[v].x, mesh->vertices[v].y, mesh->vertices[v].z);
            // The shape is edited as copies and written back whole.
            std::vector<CVector> points(mesh->shapePoints,
                                        mesh->shapePoints + std::max(mesh->shapePointCount, 0));
            std::vector<int32_t> edges;
            if (mesh->shapeEdges)
                edges.assign(mesh->shapeEdges, mesh->shapeEdges + std::max(mesh->shapeEdgeCount, 0));
            const int32_t k = FindShapePoint(mesh, local);
            // A vertex not yet in the outline is appended as a new point, and the edge list is
            // dropped.
            if (k < 0) {
                points.push_back(local);
                edges.clear();
            } else if (!(ShapeEditCtrlDown && ShapeEditCtrlDown())) {
                // Without Ctrl the clicked point is removed; the edges go with it, as removing a
                // point shifts the numbers of all that follow.
                points.erase(points.begin() + k);
                edges.clear();
            } else {
                // With Ctrl the point's number is appended to the edges, so two such clicks make
                // one pair.
                edges.push_back(k);
            }
            SetShapePoints(mesh, points, edges);
            anyHit = true;
            // One edit per mesh; the other selected meshes are still tested.
            break;
        }
    });
    return anyHit;
}

void DrawShape(CModelNode* first)
{
    WalkMeshTree(first, [](CMeshNode* mesh) {
        // Needs a selected mesh, a device and a point array.
        if (!IsSelectedInModelTree(mesh) || !DX.device || !mesh->shapePoints)
            return;
        // Shape points are local, so the mesh's world matrix is set before they are drawn.
        SetWorldMatrix(mesh->worldMatrix);
        // The filled fan needs at least three points and is drawn half transparent.
        if (mesh->shapePointCount > 2) {
            std::vector<LineVertex> fan(size_t(mesh->shapePointCount));
            for (int32_t i = 0; i < mesh->shapePointCount; ++i)
                SetLineVertex(fan[size_t(i)], mesh->shapePoints[i], 0x80D09090u);
            SetBlendMode(1);
            SetTextureCached(nullptr, 0);
            SetClipping(true);
            SetLighting(false);
            // The z-bias, where the device has it, is raised only for the fan and set back to 0
            // right after.
            const bool bias = DX.deviceInfo && DX.deviceInfo->zBias;
            if (bias)
                DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 1);
            DX.device->DrawPrimitive(D3DPT_TRIANGLEFAN, kLineVertexFormat, fan.data(), uint32_t(fan.size()),
                                     0);
            if (bias)
                DX.device->SetRenderState(D3DRENDERSTATE_ZBIAS, 0);
        }
        std::vector<LineVertex> lines;
        // Edge pairs follow the DrawEdges rules: an odd trailing entry and pairs outside the point
        // list are skipped.
        for (int32_t i = 0; mesh->shapeEdges && i + 1 < mesh->shapeEdgeCount; i += 2) {
            const int32_t a = mesh->shapeEdges[i], b = mesh->shapeEdges[i + 1];
            if (a < 0 || b < 0 || a >= mesh->shapePointCount || b >= mesh->shapePointCount)
                continue;
            LineVertex va, vb;
            SetLineVertex(va, mesh->shapePoints[a], 0xFF4000E0u);
            SetLineVertex(vb, mesh->shapePoints[b], 0xFF4000E0u);
            lines.push_back(va);
            lines.push_back(vb);
        }
        if (!lines.empty()) {
            SetBlendMode(0);
            DX.device->DrawPrimitive(D3DPT_LINELIST, kLineVertexFormat, lines.data(), uint32_t(lines.size()),
                                     0);
        }
    });
}

void FlipNormals(CMeshNode& mesh)
{
    // Every vertex normal is negated; without vertex data nothing happens.
    for (int32_t i = 0; mesh.vertices && i < mesh.vertexCount; ++i) {
        mesh.vertices[i].nx = -mesh.vertices[i].nx;
        mesh.vertices[i].ny = -mesh.vertices[i].ny;
        mesh.vertices[i].nz = -mesh.vertices[i].nz;
    }
}

void FlipFaceWinding(CMeshNode& mesh)
{
    // Swapping the second and third index of each triangle reverses its winding; a trailing
    // partial triangle is left alone.
    for (int32_t i = 0; mesh.indices && i + 2 < mesh.indexCount; i += 3)
        std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
    // The normals are flipped too, so they face the same side as the reversed faces.
    FlipNormals(mesh);
}

namespace {

uint64_t HashBytes(const MeshVertex& vertex)
{
    // The vertex is ten floats, compared as bytes: its five 64-bit words, each multiplied on
    // its own (the products do not wait for each other) and mixed at the end. Which vertices
    // weld does not depend on the hash, only how long the table is searched.
    uint64_t w[sizeof(MeshVertex) / 8];
    // memcpy reads the floats as words without aliasing them; the static_assert holds the count at
    // five.
    std::memcpy(w, &vertex, sizeof w);
    static_assert(sizeof w / 8 == 5);
    uint64_t h = (w[0] ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
    h += (w[1] ^ 0x94D049BB133111EBull) * 0x2545F4914F6CDD1Dull;
    h += (w[2] ^ 0xD6E8FEB86659FD93ull) * 0x9E3779B97F4A7C15ull;
    h += (w[3] ^ 0xA0761D6478BD642Full) * 0xE7037ED1A0B428DBull;
    h += (w[4] ^ 0x8EBC6AF09C88C6E3ull) * 0x589965CC75374CC3ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 29);
}

// first[i] = the lowest j with the same bytes as vertices[i], in one pass over an
// open-addressed table (slots is the caller's, reused between calls). A slot holds the
// upper half of its vertex's hash beside the vertex's number plus one (0: empty): a vertex
// is compared byte for byte only with those whose hash matches, not with every one its
// probe passes, whose bytes lie elsewhere in memory.
void FirstOfEqualBytes(const MeshVertex* vertices, int32_t count, std::vector<uint64_t>& slots,
                       int32_t* first)
{
    if (count <= 0)
        return;
    // The table size is a power of two, at least 16 and at least twice the count, so it is never
    // more than half full and a probe always meets an empty slot; e.g. 20 vertices give 64 slots.
    size_t size = 16;
    while (size < 2 * size_t(count))
        size *= 2;
    slots.assign(size, 0);
    const size_t mask = size - 1;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t hash = HashBytes(vertices[i]);
        // The upper 32 bits are the tag; the lower bits choose the starting slot.
        const uint64_t tag = hash >> 32 << 32;
        size_t at = size_t(hash) & mask;
        for (;;) {
            const uint64_t slot = slots[at];
            if (slot == 0) {
                // Storing i + 1 keeps a filled slot non-zero even for vertex 0.
                slots[at] = tag | uint64_t(uint32_t(i) + 1);
                first[i] = i;
                break;
            }
            const int32_t j = int32_t(uint32_t(slot) - 1);
            if ((slot & ~uint64_t(0xFFFFFFFF)) == tag &&
                std::memcmp(&vertices[j], &vertices[i], sizeof(MeshVertex)) == 0) {
                // A matching vertex is not inserted, so later duplicates also find the earliest
                // one; e.g. bytes A, B, A give 0, 1, 0.
                first[i] = j;
                break;
            }
            // Linear probing, wrapping at the table's end.
            at = (at + 1) & mask;
        }
    }
}

} // namespace

void WeldVertices(CMeshNode& mesh)
{
    // Broken ranges or indices are left for the checks to report, never renumbered.
    if (!mesh.vertices || !mesh.indices || mesh.materialCount <= 0 || mesh.tracksShared ||
        !mesh.IndicesValid())
        return;
    const int32_t n = mesh.vertexCount;
    // The working lists stay from mesh to mesh (a load welds hundreds of small meshes, each
    // of which made and freed six of its own), up to a size that a large mesh gives back.
    struct SScratch
    {
        std::vector<int32_t> absolute, firstEqual, renumber, order;
        // A byte a vertex: packed bits cost a load a tenth of its time in their iterators.
        std::vector<uint8_t> used;
        std::vector<uint64_t> slots;
    };
    // One scratch set per thread, reused across calls; the STrim below runs on every return after
    // this point.
    static thread_local SScratch scratch;
    struct STrim
    {
        ~STrim()
        {
            // After a mesh whose table grew past 65536 slots, all scratch lists are freed instead
            // of kept.
            if (scratch.slots.capacity() > (size_t(1) << 16))
                scratch = SScratch{};
        }
    } trim;
    std::vector<int32_t>& absolute = scratch.absolute;
    // absolute[i] is the welded vertex of index i as a number in the whole array; -1 for indices
    // no material covers.
    absolute.assign(size_t(mesh.indexCount), -1);
    std::vector<uint8_t>& used = scratch.used;
    // used marks the vertices some index still reaches after welding; the rest are dropped.
    used.assign(size_t(n), 0);
    // Each vertex welds to the first of its material's range with the same bytes.
    std::vector<int32_t>& firstEqual = scratch.firstEqual;
    firstEqual.assign(size_t(n), -1);
    std::vector<uint64_t>& slots = scratch.slots;
    for (int32_t m = 0; m < mesh.materialCount; ++m) {
        const CMeshMaterial& mat = mesh.materials[m];
        FirstOfEqualBytes(mesh.vertices + mat.firstVertex, mat.vertexCount, slots,
                          firstEqual.data() + mat.firstVertex);
        // The results are numbers inside the material's range and are shifted here to the whole
        // array; e.g. firstVertex 4 with 0, 1, 0 gives 4, 5, 4.
        for (int32_t v = mat.firstVertex; v < mat.firstVertex + mat.vertexCount; ++v)
            firstEqual[size_t(v)] += mat.firstVertex;
        for (int32_t i = 0; i < mat.indexCount; ++i) {
            const int32_t at = mat.firstIndex + i;
            const int32_t v = mat.firstVertex + mesh.indices[at];
            const int32_t same = firstEqual[size_t(v)];
            absolute[size_t(at)] = same;
            used[size_t(same)] = 1;
        }
    }
    std::vector<int32_t>& renumber = scratch.renumber;
    renumber.assign(size_t(n), -1);
    std::vector<int32_t>& order = scratch.order;
    order.clear();
    // Kept vertices are numbered anew in material order, and each material's range becomes the
    // next run of the new array; e.g. materials keeping 3 and 2 vertices get 0-2 and 3-4.
    for (int32_t m = 0; m < mesh.materialCount; ++m) {
        CMeshMaterial& mat = mesh.materials[m];
        const int32_t first = int32_t(order.size());
        for (int32_t v = mat.firstVertex; v < mat.firstVertex + mat.vertexCount; ++v)
            if (used[size_t(v)] && renumber[size_t(v)] < 0) {
                renumber[size_t(v)] = int32_t(order.size());
                order.push_back(v);
            }
        mat.firstVertex = first;
        mat.vertexCount = int32_t(order.size()) - first;
    }
    // The exit needs every vertex kept and every covered index already pointing at a vertex that
    // keeps its number.
    if (int32_t(order.size()) == n && std::all_of(absolute.begin(), absolute.end(), [&](int32_t a) {
            return a < 0 || renumber[size_t(a)] == a;
        }))
        return; // nothing welded, nothing dropped: the layout stays as it is
    for (int32_t m = 0; m < mesh.materialCount; ++m) {
        const CMeshMaterial& mat = mesh.materials[m];
        for (int32_t i = 0; i < mat.indexCount; ++i) {
            const int32_t at = mat.firstIndex + i;
            // Each index becomes its welded vertex's new number relative to the material's new
            // first vertex; e.g. new vertex 4 in a range starting at 3 is stored as 1.
            mesh.indices[at] = uint16_t(renumber[size_t(absolute[size_t(at)])] - mat.firstVertex);
        }
    }
    // The kept vertices are copied in their new order, together with two base texture coordinates
    // each when the mesh has them.
    auto* vertices = new MeshVertex[order.size()];
    // Base coordinates that are the vertices' own stay so (none held).
    auto* base = mesh.baseTexCoords ? new float[2 * order.size()] : nullptr;
    // The importer's numbers run one per vertex as the importer gave them, which
    // is one per vertex of the mesh only with a single material; with several
    // they stay as they are.
    const bool renumberSources = mesh.sourceVertexNumbers && mesh.materialCount == 1;
    uint16_t* numbers = renumberSources ? new uint16_t[order.size()] : nullptr;
    for (size_t i = 0; i < order.size(); ++i) {
        const int32_t old = order[i];
        vertices[i] = mesh.vertices[old];
        if (base) {
            base[2 * i] = mesh.baseTexCoords[2 * old];
            base[2 * i + 1] = mesh.baseTexCoords[2 * old + 1];
        }
        if (numbers)
            numbers[i] = mesh.sourceVertexNumbers[old];
    }
    delete[] mesh.vertices;
    delete[] mesh.baseTexCoords;
    mesh.vertices = vertices;
    mesh.baseTexCoords = base;
    if (renumberSources) {
        delete[] mesh.sourceVertexNumbers;
        mesh.sourceVertexNumbers = numbers;
    }
    mesh.vertexCount = int32_t(order.size());
    // Tracks name vertices by old number: entries are renumbered, entries for dropped or
    // out-of-range vertices are removed, and the rest close up in place.
    for (CVertexTrack* t = mesh.vertexTracks; t; t = t->next) {
        int32_t kept = 0;
        for (int32_t i = 0; i < t->count; ++i) {
            const int32_t old = t->vertexIndexes[i];
            if (old >= 0 && old < n && renumber[size_t(old)] >= 0)
                t->vertexIndexes[kept++] = renumber[size_t(old)];
        }
        t->count = kept;
    }
    // Wire edges are rebuilt last, once vertices and indices carry their new numbers.
    mesh.BuildWireEdges();
}
