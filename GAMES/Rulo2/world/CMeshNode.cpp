/*
 * Holds a mesh's geometry: a vertex array with a snapshot of its base texture coordinates, a
 * 16-bit index array and per-material vertex and index ranges. It also keeps optional shape points
 * and edges and a linked list of position tracks that move single vertices. The importer
 * constructor turns polygons into triangle fans. With several materials it gives each material its
 * own copy of the vertices it uses, with indices relative to that copy. SetVertices, SetIndices
 * and SetMaterialCount replace arrays and drop derived data. Tracks are freed, written and baked
 * only when tracksShared is clear. IndicesValid runs after construction, where it only logs, and
 * after ReadChunk, where failure rejects the read.
 */
#include "GAMES/Rulo2/world/CMeshNode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/MeshShape.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "LIBS/System/LogPrintf.h"

CSurfaceMaterial::CSurfaceMaterial()
{
    // Diffuse and ambient are mid grey with alpha 1. Every other colour value starts at zero.
    std::fill(std::begin(colour), std::end(colour), 0.0f);
    colour[0] = colour[1] = colour[2] = 0.5f; // diffuse
    colour[3] = 1.0f;
    colour[4] = colour[5] = colour[6] = 0.5f; // ambient
    colour[7] = 1.0f;
}

// A material owns its surface record and its list of source vertex numbers.
CMeshMaterial::~CMeshMaterial()
{
    delete surface;
    delete[] vertexList;
}

CVertexTrack::~CVertexTrack()
{
    delete[] vertexIndexes;
    for (float*& k : keys) {
        delete[] k;
        k = nullptr;
    }
}

// An axis's keys are one array of 2n floats, all times first and then all values. For example, n =
// 3 is stored as t0 t1 t2 v0 v1 v2. The sampling cursor is reset, and a count of zero or less
// leaves the axis empty.
void CVertexTrack::SetKeys(int axis, int32_t n, const float* times, const float* values)
{
    delete[] keys[axis];
    keys[axis] = nullptr;
    keyCount[axis] = n > 0 ? n : 0;
    cache[axis] = 0;
    if (n <= 0)
        return;
    keys[axis] = new float[2 * size_t(n)];
    std::memcpy(keys[axis], times, size_t(n) * sizeof(float));
    std::memcpy(keys[axis] + n, values, size_t(n) * sizeof(float));
}

CMeshNode::CMeshNode(const char* text) : CModelNode(text)
{
    modelKind = KIND_MESH;
}

CMeshNode::CMeshNode(const char* text, int32_t count, const MeshVertex* source, int32_t polygonCount,
                     const int32_t* polygons, const CSurfaceMaterial* surfaces, const int32_t* materialTable,
                     const uint16_t* importerNumbers)
    : CModelNode(text)
{
    modelKind = KIND_MESH;
    if (count < 0 || !source)
        count = 0;
    // materialTable[0] holds the material count and materialTable[2 + k] holds polygon k's
    // material. Without a table, or with a count that is not positive, the mesh gets a single
    // material.
    const int32_t materialsWanted = materialTable && materialTable[0] > 0 ? materialTable[0] : 1;
    SetMaterialCount(materialsWanted);
    // When given, `surfaces` must hold one record per material, since it is read for every index
    // below materialCount.
    for (int32_t i = 0; i < materialCount; ++i)
        if (surfaces)
            *materials[i].surface = surfaces[i];
    sourceVertexNumbers = count ? new uint16_t[size_t(count)] : nullptr;
    for (int32_t i = 0; i < count; ++i)
        sourceVertexNumbers[i] = importerNumbers ? importerNumbers[2 * i] : uint16_t(i);

    // The triangle fans of every usable polygon, with its material.
    struct Triangle
    {
        int32_t corner[3];
        int32_t material;
    };
    std::vector<Triangle> triangles;
    const int32_t* p = polygons;
    // The polygon stream is a corner count followed by that many corner indices. A negative count
    // advances nothing, and the polygon is then dropped as unusable.
    for (int32_t k = 0; p && k < polygonCount; ++k) {
        const int32_t n = *p++;
        const int32_t* corners = p;
        p += n > 0 ? n : 0;
        const int32_t material = materialTable ? materialTable[2 + k] : 0;
        bool usable = n >= 3 && material >= 0 && material < materialCount;
        bool reachable = true;
        for (int32_t c = 0; usable && c < n; ++c) {
            usable = corners[c] >= 0 && corners[c] < count;
            // Indices are 16 bits wide: one material's vertices must stay within reach.
            reachable = reachable && (materialCount > 1 || corners[c] <= 0xFFFF);
        }
        if (!usable || !reachable) {
            // Only polygons that were valid but out of reach are counted. Malformed ones are
            // logged and nothing more.
            polygonsPastIndices += usable && !reachable;
            LogPrintf("Mesh '%s': polygon %d left out", text ? text : "unnamed", k);
            continue;
        }
        // A polygon with n corners gives n - 2 triangles that share corner 0. For example, a quad
        // a b c d gives (a, b, c) and (a, c, d).
        for (int32_t c = 1; c + 1 < n; ++c)
            triangles.push_back({{corners[0], corners[c], corners[c + 1]}, material});
    }

    std::vector<MeshVertex> outVertices;
    std::vector<uint16_t> outIndices;
    if (materialCount == 1) {
        // One material: the indices name the vertex array directly.
        outVertices.assign(source, source + count);
        // All source vertices are kept, including any that no triangle uses.
        for (const Triangle& t : triangles)
            for (int32_t c : t.corner)
                outIndices.push_back(uint16_t(c));
        CMeshMaterial& m = materials[0];
        m.vertexCount = count;
        m.indexCount = int32_t(outIndices.size());
    } else {
        // Several: each material gets its own copy of the vertices it uses,
        // ranges laid out material by material, indices relative to the range.
        std::vector<int32_t> local(size_t(count), -1);
        for (int32_t mi = 0; mi < materialCount; ++mi) {
            CMeshMaterial& m = materials[mi];
            m.firstVertex = int32_t(outVertices.size());
            m.firstIndex = int32_t(outIndices.size());
            std::fill(local.begin(), local.end(), -1);
            std::vector<uint16_t> copiedFrom;
            for (const Triangle& t : triangles) {
                if (t.material != mi)
                    continue;
                // Three is the most one triangle can add. The material stops before any triangle
                // that might pass 65536 copies, its remaining triangles are dropped, and the loss
                // is counted once.
                if (copiedFrom.size() + 3 > 0x10000) {
                    LogPrintf("Mesh '%s': material %d has too many vertices", text ? text : "unnamed", mi);
                    ++polygonsPastIndices;
                    break;
                }
                for (int32_t c : t.corner) {
                    if (local[size_t(c)] < 0) {
                        local[size_t(c)] = int32_t(copiedFrom.size());
                        copiedFrom.push_back(uint16_t(c));
                        outVertices.push_back(source[c]);
                    }
                    outIndices.push_back(uint16_t(local[size_t(c)]));
                }
            }
            m.vertexCount = int32_t(copiedFrom.size());
            m.indexCount = int32_t(outIndices.size()) - m.firstIndex;
            if (!copiedFrom.empty()) {
                m.vertexList = new uint16_t[copiedFrom.size()];
                std::copy(copiedFrom.begin(), copiedFrom.end(), m.vertexList);
            }
        }
    }
    // SetVertices also takes a fresh base snapshot, and SetIndices drops any earlier wire edges.
    SetVertices(outVertices.data(), int32_t(outVertices.size()));
    SetIndices(outIndices.data(), int32_t(outIndices.size()));
    const char* reason = nullptr;
    // Bad indices are only logged here, and the mesh is still kept.
    if (!IndicesValid(&reason))
        LogPrintf("WARNING: ILLEGAL INDICES WITHIN MESH!! '%s': %s", text ? text : "unnamed", reason);
}

CMeshNode::~CMeshNode()
{
    FreeGeometry();
}

void CMeshNode::FreeTracks()
{
    // A shared list belongs elsewhere and is only unlinked. The flag is cleared as well, so later
    // tracks are owned again.
    if (!tracksShared) {
        while (vertexTracks) {
            CVertexTrack* after = vertexTracks->next;
            delete vertexTracks;
            vertexTracks = after;
        }
    }
    vertexTracks = nullptr;
    tracksShared = 0;
}

void CMeshNode::FreeGeometry()
{
    delete[] baseTexCoords;
    delete[] vertices;
    delete[] indices;
    delete[] wireEdges;
    delete[] shapePoints;
    delete[] shapeEdges;
    delete[] sourceVertexNumbers;
    delete[] materials;
    baseTexCoords = nullptr;
    vertices = nullptr;
    indices = nullptr;
    wireEdges = nullptr;
    shapePoints = nullptr;
    shapeEdges = nullptr;
    sourceVertexNumbers = nullptr;
    materials = nullptr;
    vertexCount = indexCount = triangleCount = materialCount = shapePointCount = shapeEdgeCount = 0;
    // Tracks go too, and all counts are left at zero, so a later read starts from an empty mesh.
    FreeTracks();
}

// ---------------------------------------------------------------- set-up

void CMeshNode::SetVertices(const MeshVertex* source, int32_t count)
{
    delete[] vertices;
    delete[] baseTexCoords;
    vertices = nullptr;
    baseTexCoords = nullptr;
    // A negative count is treated as empty. The base snapshot is always rebuilt from the new
    // vertices, so any earlier base is lost.
    vertexCount = count > 0 ? count : 0;
    if (!vertexCount)
        return;
    vertices = new MeshVertex[size_t(vertexCount)];
    std::copy(source, source + vertexCount, vertices);
    baseTexCoords = new float[2 * size_t(vertexCount)];
    for (int32_t i = 0; i < vertexCount; ++i) {
        baseTexCoords[2 * i] = vertices[i].u;
        baseTexCoords[2 * i + 1] = vertices[i].v;
    }
}

void CMeshNode::SetIndices(const uint16_t* source, int32_t count)
{
    delete[] indices;
    indices = nullptr;
    indexCount = count > 0 ? count : 0;
    if (indexCount) {
        indices = new uint16_t[size_t(indexCount)];
        std::copy(source, source + indexCount, indices);
    }
    // One or two trailing indices make no triangle. The wire edges are dropped because they are
    // derived from the indices.
    triangleCount = indexCount / 3;
    delete[] wireEdges;
    wireEdges = nullptr;
}

void CMeshNode::SetMaterialCount(int32_t count)
{
    delete[] materials;
    materials = nullptr;
    materialCount = count > 0 ? count : 0;
    if (!materialCount)
        return;
    // Each material gets a fresh default surface, which it deletes with itself.
    materials = new CMeshMaterial[size_t(materialCount)];
    for (int32_t i = 0; i < materialCount; ++i)
        materials[i].surface = new CSurfaceMaterial;
}

void CMeshNode::SetShape(const CVector* points, int32_t pointCount, const int32_t* edges, int32_t edgeCount)
{
    delete[] shapePoints;
    delete[] shapeEdges;
    shapePoints = nullptr;
    shapeEdges = nullptr;
    shapePointCount = pointCount > 0 ? pointCount : 0;
    shapeEdgeCount = edgeCount > 0 ? edgeCount : 0;
    if (shapePointCount) {
        shapePoints = new CVector[size_t(shapePointCount)];
        std::copy(points, points + shapePointCount, shapePoints);
    }
    if (shapeEdgeCount) {
        shapeEdges = new int32_t[size_t(shapeEdgeCount)];
        std::copy(edges, edges + shapeEdgeCount, shapeEdges);
    }
}

void CMeshNode::AddTrack(CVertexTrack* track)
{
    if (!track)
        return;
    // New tracks go to the head, so the list runs newest first. The mesh frees them in FreeTracks
    // unless the list is shared.
    track->next = vertexTracks;
    vertexTracks = track;
}

void CMeshNode::BuildWireEdges() const
{
    delete[] wireEdges;
    wireEdges = nullptr;
    const int32_t triangles = indexCount / 3;
    if (!triangles)
        return;
    // Each triangle (a, b, c) becomes three line segments, a-b, b-c and c-a, six indices in all.
    // An edge shared by two triangles is written twice.
    wireEdges = new uint16_t[6 * size_t(triangles)];
    for (int32_t t = 0; t < triangles; ++t) {
        // Read once: each store could otherwise have changed the indices for the compiler.
        const uint16_t a = indices[3 * t], b = indices[3 * t + 1], c = indices[3 * t + 2];
        uint16_t* e = wireEdges + 6 * t;
        e[0] = a;
        e[1] = b;
        e[2] = b;
        e[3] = c;
        e[4] = c;
        e[5] = a;
    }
}

const uint16_t* CMeshNode::WireEdges() const
{
    // Built on the first request. SetIndices and ReadChunk clear the edges so they are rebuilt
    // from the new indices.
    if (!wireEdges)
        BuildWireEdges();
    return wireEdges;
}

// Every load checks every index of every mesh. Blocks of a fixed width without an early way out
// let the compiler take a whole block at a time (a plain loop over the run it does one by one).
static uint16_t LargestIndex(const uint16_t* first, const uint16_t* last)
{
    // Sixteen running maxima are kept, one per lane, over whole blocks. They are then folded
    // together and the tail is checked one by one. For example, 37 indices are taken as two blocks
    // of 16 and a tail of 5. An empty range gives 0.
    constexpr size_t kBlock = 16;
    uint16_t lanes[kBlock] = {};
    const size_t count = size_t(last - first);
    for (const uint16_t* blocksEnd = first + (count - count % kBlock); first != blocksEnd; first += kBlock)
        for (size_t k = 0; k < kBlock; ++k)
            lanes[k] = first[k] > lanes[k] ? first[k] : lanes[k];
    uint16_t largest = 0;
    for (const uint16_t lane : lanes)
        largest = lane > largest ? lane : largest;
    for (; first != last; ++first)
        largest = *first > largest ? *first : largest;
    return largest;
}

bool CMeshNode::IndicesValid(const char** reason) const
{
    auto fail = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (vertexCount < 0 || indexCount < 0 || materialCount < 0 || shapePointCount < 0 || shapeEdgeCount < 0)
        return fail("negative count");
    // This checks the indices as absolute positions in the whole vertex array. The loop below also
    // checks each material's indices against its own range.
    if (indexCount && LargestIndex(indices, indices + indexCount) >= vertexCount)
        return fail("index beyond the vertices");
    for (int32_t k = 0; k < materialCount; ++k) {
        const CMeshMaterial& m = materials[k];
        // Starts and counts are summed in 64 bits so that large stored values cannot wrap around
        // and pass.
        if (m.firstVertex < 0 || m.vertexCount < 0 || int64_t(m.firstVertex) + m.vertexCount > vertexCount)
            return fail("material vertex range beyond the vertices");
        if (m.firstIndex < 0 || m.indexCount < 0 || int64_t(m.firstIndex) + m.indexCount > indexCount)
            return fail("material index range beyond the indices");
        // A material's indices count from its firstVertex, so each must stay below the material's
        // own vertexCount.
        if (m.indexCount &&
            LargestIndex(indices + m.firstIndex, indices + m.firstIndex + m.indexCount) >= m.vertexCount)
            return fail("index beyond its material's vertices");
    }
    for (const CVertexTrack* t = vertexTracks; t; t = t->next)
        for (int32_t i = 0; i < t->count; ++i)
            if (t->vertexIndexes[i] < 0 || t->vertexIndexes[i] >= vertexCount)
                return fail("vertex track names a missing vertex");
    for (int32_t i = 0; i < shapeEdgeCount; ++i)
        if (shapeEdges[i] < 0 || shapeEdges[i] >= shapePointCount)
            return fail("shape edge names a missing point");
    return true;
}

// ---------------------------------------------------------------- tracks

static float SampleAxis(const CVertexTrack& t, int axis, float time)
{
    // The cursor found in the last sample is stored back for the next call, and a negative value
    // is treated as 0. The const_cast is there because the track arrives as const.
    uint32_t cursor = uint32_t(t.cache[axis] < 0 ? 0 : t.cache[axis]);
    const float v = SampleChannel(t.keys[axis], uint32_t(t.keyCount[axis]), cursor, t.ease != 0, time, 0.0f);
    const_cast<CVertexTrack&>(t).cache[axis] = int32_t(cursor);
    return v;
}

void CMeshNode::EvaluateTracks(float time)
{
    for (CVertexTrack* t = vertexTracks; t; t = t->next) {
        // A track moves all its vertices to one position, its sample plus its base. When two
        // tracks name one vertex, the later track in the list wins. Indices outside the vertex
        // array are skipped.
        const float x = SampleAxis(*t, 0, time) + t->base[0];
        const float y = SampleAxis(*t, 1, time) + t->base[1];
        const float z = SampleAxis(*t, 2, time) + t->base[2];
        for (int32_t i = 0; i < t->count; ++i) {
            const int32_t v = t->vertexIndexes[i];
            if (v < 0 || v >= vertexCount)
                continue;
            vertices[v].x = x;
            vertices[v].y = y;
            vertices[v].z = z;
        }
    }
}

void CMeshNode::OnGetAnimationStart(float& time)
{
    for (CVertexTrack* t = vertexTracks; t; t = t->next)
        for (int a = 0; a < 3; ++a)
            if (t->keyCount[a] > 0 && t->keys[a][0] < time)
                time = t->keys[a][0];
    CModelNode::OnGetAnimationStart(time);
}

void CMeshNode::OnGetAnimationEnd(float& time)
{
    for (CVertexTrack* t = vertexTracks; t; t = t->next)
        for (int a = 0; a < 3; ++a)
            if (t->keyCount[a] > 0 && t->keys[a][t->keyCount[a] - 1] > time)
                time = t->keys[a][t->keyCount[a] - 1];
    CModelNode::OnGetAnimationEnd(time);
}

void CMeshNode::OnUpdateWorldMatrix(const CMatrix& parentWorld, float time)
{
    // Tracks are sampled before the base class updates its children. The mesh's world matrix is
    // its parent's unchanged.
    EvaluateTracks(time);
    worldMatrix = parentWorld;
    CModelNode::OnUpdateWorldMatrix(parentWorld, time);
}

bool CMeshNode::ComputeNormals()
{
    std::vector<CVector> sum;
    for (int32_t k = 0; k < materialCount; ++k) {
        const CMeshMaterial& m = materials[k];
        // Materials whose ranges lie outside the arrays are skipped, keeping their old normals.
        if (m.firstVertex < 0 || m.vertexCount <= 0 || int64_t(m.firstVertex) + m.vertexCount > vertexCount ||
            m.firstIndex < 0 || m.indexCount < 0 || int64_t(m.firstIndex) + m.indexCount > indexCount)
            continue;
        MeshVertex* base = vertices + m.firstVertex;
        sum.assign(size_t(m.vertexCount), CVector(0, 0, 0));
        // The normal of each face comes from cross(p1 - p0, p2 - p1), is normalised and then added
        // to its three corners. Each corner sum is normalised at the end. A trailing incomplete
        // triangle and any corner outside the material's range are skipped.
        for (int32_t i = m.firstIndex; i + 2 < m.firstIndex + m.indexCount; i += 3) {
            const uint16_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a >= m.vertexCount || b >= m.vertexCount || c >= m.vertexCount)
                continue;
            const CVector p0(base[a].x, base[a].y, base[a].z);
            const CVector p1(base[b].x, base[b].y, base[b].z);
            const CVector p2(base[c].x, base[c].y, base[c].z);
            CVector n = CVector::cross(p1 - p0, p2 - p1);
            n.normalize();
            sum[a].add(n);
            sum[b].add(n);
            sum[c].add(n);
        }
        for (int32_t v = 0; v < m.vertexCount; ++v) {
            sum[size_t(v)].normalize();
            base[v].nx = sum[size_t(v)].x;
            base[v].ny = sum[size_t(v)].y;
            base[v].nz = sum[size_t(v)].z;
        }
    }
    return true;
}

void CMeshNode::OnFreezeTransforms()
{
    // Vertices move into world space and normals are rebuilt from the new positions. The matrix
    // then becomes identity, so the transform is not applied twice.
    for (int32_t i = 0; i < vertexCount; ++i) {
        CVector p(vertices[i].x, vertices[i].y, vertices[i].z);
        p.transform(worldMatrix);
        vertices[i].x = p.x;
        vertices[i].y = p.y;
        vertices[i].z = p.z;
    }
    ComputeNormals();
    worldMatrix = CMatrix::Identity;
    CModelNode::OnFreezeTransforms();
}

void CMeshNode::OnBakeStaticAnimation()
{
    // Each axis's keys are compressed. A track left with fewer than two keys on every axis does
    // not move. It is sampled once at kRestTime into the vertices and deleted. While that happens,
    // the list is briefly set to this one track, so EvaluateTracks touches nothing else. `link`
    // lets a track be unlinked without a second pass.
    if (!tracksShared) {
        CVertexTrack** link = &vertexTracks;
        while (CVertexTrack* t = *link) {
            bool moves = false;
            for (int a = 0; a < 3; ++a) {
                uint32_t n = uint32_t(t->keyCount[a]);
                CompressKeys(t->keys[a], n);
                t->keyCount[a] = int32_t(n);
                t->cache[a] = 0;
                if (n >= 2)
                    moves = true;
            }
            if (moves) {
                link = &t->next;
                continue;
            }
            // A still track: its one position goes into the vertices for good.
            CVertexTrack* after = t->next;
            t->next = nullptr;
            CVertexTrack* saved = vertexTracks;
            vertexTracks = t;
            EvaluateTracks(kRestTime);
            vertexTracks = saved;
            delete t;
            *link = after;
        }
    }
    // Welding follows the bake, after still tracks have written their positions into the vertices.
    WeldVertices(*this);
    CModelNode::OnBakeStaticAnimation();
}

// ---------------------------------------------------------------- geometry

// The bounds of the vertices of a mesh posed by a matrix that only scales and
// moves: each axis maps on its own and in order, so the corners of the untransformed
// box, transformed, are exactly the bounds of the transformed vertices. False (and
// nothing extended) when the matrix turns or a coordinate is not a finite number,
// where the vertices must be transformed one by one.
static bool ExtendAxisAlignedBounds(const MeshVertex* vertices, int32_t count, const CMatrix& world,
                                    CVector& min, CVector& max)
{
    const float* m = world.m;
    // These six elements are the ones the function takes as the turning part of the matrix. Any of
    // them being nonzero sends the caller to the vertex-by-vertex path.
    if (count <= 0 || m[1] != 0 || m[2] != 0 || m[4] != 0 || m[6] != 0 || m[8] != 0 || m[9] != 0)
        return false;
    // Two bounds, for the even and the odd vertices: with one, each vertex waited for the
    // vertex before it to be taken in.
    CVector low, high;
#ifdef __SSE2__
    // The same two bounds four coordinates at a time (x, y, z and the normal's x, which is
    // left out at the end). minps and maxps give their second operand back on a tie, as
    // std::min and std::max give their first: each step picks what the plain one picks.
    static_assert(sizeof(MeshVertex) >= 4 * sizeof(float));
    const __m128 first = _mm_loadu_ps(&vertices[0].x);
    const __m128 zero = _mm_setzero_ps();
    // Both bounds start from vertex 0. Pairs go to the even and odd bounds, and an odd last vertex
    // goes to the even ones. For example, five vertices give the pairs (0, 1) and (2, 3), and then
    // 4 alone.
    __m128 evenLow = first, evenHigh = first, oddLow = first, oddHigh = first;
    // Stays 0 in x, y and z unless some coordinate is infinite or NaN.
    __m128 notFinite = zero;
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        const __m128 a = _mm_loadu_ps(&vertices[i].x), b = _mm_loadu_ps(&vertices[i + 1].x);
        evenLow = _mm_min_ps(a, evenLow);
        evenHigh = _mm_max_ps(a, evenHigh);
        oddLow = _mm_min_ps(b, oddLow);
        oddHigh = _mm_max_ps(b, oddHigh);
        // A finite coordinate times zero is 0, while an infinite or NaN coordinate gives NaN. That
        // NaN stays in the sum, so the test after the loop sees a nonzero value.
        notFinite = _mm_add_ps(notFinite, _mm_add_ps(_mm_mul_ps(a, zero), _mm_mul_ps(b, zero)));
    }
    if (i < count) {
        const __m128 a = _mm_loadu_ps(&vertices[i].x);
        evenLow = _mm_min_ps(a, evenLow);
        evenHigh = _mm_max_ps(a, evenHigh);
        notFinite = _mm_add_ps(notFinite, _mm_mul_ps(a, zero));
    }
    // The fourth lane, the normal's x, is ignored both in the test and in the bounds.
    alignas(16) float lanes[3][4];
    _mm_store_ps(lanes[0], notFinite);
    if (lanes[0][0] != 0.0f || lanes[0][1] != 0.0f || lanes[0][2] != 0.0f)
        return false;
    _mm_store_ps(lanes[1], _mm_min_ps(oddLow, evenLow));
    _mm_store_ps(lanes[2], _mm_max_ps(oddHigh, evenHigh));
    low = CVector(lanes[1][0], lanes[1][1], lanes[1][2]);
    high = CVector(lanes[2][0], lanes[2][1], lanes[2][2]);
#else
    struct SLane
    {
        CVector low, high;
        // Stays 0 unless some coordinate is infinite or NaN.
        float notFinite = 0.0f;
        void Take(const MeshVertex& v)
        {
            low.x = std::min(low.x, v.x);
            low.y = std::min(low.y, v.y);
            low.z = std::min(low.z, v.z);
            high.x = std::max(high.x, v.x);
            high.y = std::max(high.y, v.y);
            high.z = std::max(high.z, v.z);
            notFinite += v.x * 0.0f + v.y * 0.0f + v.z * 0.0f;
        }
    };
    const CVector first(vertices[0].x, vertices[0].y, vertices[0].z);
    SLane even{first, first}, odd{first, first};
    int32_t i = 0;
    for (; i + 2 <= count; i += 2) {
        even.Take(vertices[i]);
        odd.Take(vertices[i + 1]);
    }
    if (i < count)
        even.Take(vertices[i]);
    if (even.notFinite != 0.0f || odd.notFinite != 0.0f)
        return false;
    low = even.low;
    high = even.high;
    for (int a = 0; a < 3; ++a) {
        low[a] = std::min(low[a], odd.low[a]);
        high[a] = std::max(high[a], odd.high[a]);
    }
#endif
    // Both corners are transformed, and each axis takes the smaller and larger of the two. A
    // negative scale swaps them: a scale of -2 turns x 1..3 into -2 and -6.
    low.transform(world);
    high.transform(world);
    for (int a = 0; a < 3; ++a) {
        min[a] = std::min({min[a], low[a], high[a]});
        max[a] = std::max({max[a], low[a], high[a]});
    }
    return true;
}

void CMeshNode::OnExtendBounds(const CMatrix& world, CVector& min, CVector& max)
{
    // Every model's frames at rest, as a rule: a prepare then transforms no vertex.
    if (!ExtendAxisAlignedBounds(vertices, vertexCount, world, min, max)) {
        // A matrix that turns, or a vertex that is not finite, takes this path, with every vertex
        // transformed.
        for (int32_t i = 0; i < vertexCount; ++i) {
            CVector p(vertices[i].x, vertices[i].y, vertices[i].z);
            p.transform(world);
            min.x = std::min(min.x, p.x);
            min.y = std::min(min.y, p.y);
            min.z = std::min(min.z, p.z);
            max.x = std::max(max.x, p.x);
            max.y = std::max(max.y, p.y);
            max.z = std::max(max.z, p.z);
        }
    }
    CModelNode::OnExtendBounds(world, min, max);
}

void CMeshNode::OnCountGeometry(uint32_t& triangles, uint32_t& verts)
{
    triangles += uint32_t(triangleCount);
    verts += uint32_t(vertexCount);
    CModelNode::OnCountGeometry(triangles, verts);
}

bool CMeshNode::OnHasShape()
{
    return shapePointCount != 0 || CModelNode::OnHasShape();
}

void CMeshNode::OnFillVertexBuffer(MeshVertex* buffer, uint32_t capacity, uint32_t& offset)
{
    // bufferBase records where this mesh's vertices start. The offset always grows by the full
    // vertex count, even when the buffer is too small to take them all, so the final offset gives
    // the total needed.
    bufferBase = int32_t(offset);
    if (buffer && offset < capacity) {
        const uint32_t n = std::min(uint32_t(vertexCount), capacity - offset);
        std::copy(vertices, vertices + n, buffer + offset);
    }
    offset += uint32_t(vertexCount);
    CModelNode::OnFillVertexBuffer(buffer, capacity, offset);
}

size_t CMeshNode::Describe(char* text, size_t size)
{
    if (!text || size == 0)
        return 0;
    text[0] = '\0';
    // AppendText takes and returns the length written so far, so each call adds to the end of the
    // text.
    size_t used = AppendText(text, size, 0, "MESH '%s'", name ? name : "unnamed");
    if (vertexTracks)
        used = AppendText(text, size, used, " (animated)");
    used = AppendText(text, size, used, "\nTriangles: %d, Vertices: %d", triangleCount, vertexCount);
    for (int32_t k = 0; k < materialCount; ++k) {
        const CMeshMaterial& m = materials[k];
        const char* materialName = m.surface && !m.surface->name.empty() ? m.surface->name.c_str() : nullptr;
        if (materialName)
            used = AppendText(text, size, used, "\nMaterial #%d ('%s'):", k + 1, materialName);
        else
            used = AppendText(text, size, used, "\nMaterial #%d (unnamed):", k + 1);
        const float* c = m.surface ? m.surface->colour : nullptr;
        // A colour read from a damaged file may lie far out of range or be no number.
        const auto level = [](float v) {
            const float x = v * 255.0f;
            // The level is clamped to a float range that fits an int before conversion, and NaN
            // shows as 0.
            return std::isnan(x) ? 0 : int(std::clamp(x, -2147483520.0f, 2147483520.0f));
        };
        if (c)
            used = AppendText(text, size, used, "\nR:%d G:%d B:%d A:%d", level(c[0]), level(c[1]),
                              level(c[2]), level(c[3]));
        if (const CTexture* t = m.texture)
            used = AppendText(text, size, used, "\nTex: '%s' (%dx%d, %s)",
                              !t->name.empty() ? t->name.c_str() : m.textureName.c_str(), t->width, t->height,
                              t->format ? t->format->name.c_str() : "no format");
    }
    // The bounds start at the largest float values, so that the first vertex sets them.
    CVector min(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    CVector max(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    ExtendBounds(CMatrix::Identity, min, max);
    const CVector d = max - min;
    const CVector centre = min + d * 0.5f;
    return AppendText(text, size, used, "\nbsphere center: %.5f/%.5f/%.5f\nbsphere radius: %.5f", centre.x,
                      centre.y, centre.z, d.length());
}

uint32_t CMeshNode::GetSize()
{
    // A size from fixed costs per index, vertex, material and track. For example, 12 indices, 8
    // vertices and 1 material give 2 × (12 + 20 × 9) + 84 = 468 bytes. Shared tracks are not
    // counted.
    uint32_t bytes =
        2 * (uint32_t(indexCount) + 20 * (uint32_t(vertexCount) + 1)) + 84 * uint32_t(materialCount);
    if (!tracksShared)
        for (const CVertexTrack* t = vertexTracks; t; t = t->next)
            bytes += 68 + 4 * (uint32_t(t->count) +
                               2 * uint32_t(t->keyCount[0] + t->keyCount[1] + t->keyCount[2]));
    return bytes + CModelNode::GetSize();
}

// ---------------------------------------------------------------- file

bool CMeshNode::WriteMaterial(CChunkWriter& w, const CMeshMaterial& m)
{
    // A material without a surface record is written with the default colours and no name.
    static const CSurfaceMaterial defaults;
    const CSurfaceMaterial& s = m.surface ? *m.surface : defaults;
    // The field order must match ReadMaterial. The reader skips padding only for versions before
    // 12, so this layout is the current one.
    bool ok = w.WriteId(ChunkId("MTRL")) && w.WriteString(s.name.empty() ? nullptr : s.name.c_str()) &&
              w.WriteI32(m.transparency) && w.WriteI32(m.firstVertex) && w.WriteI32(m.vertexCount) &&
              w.WriteI32(m.firstIndex) && w.WriteI32(m.indexCount) && w.WriteI32(m.flipU) &&
              w.WriteI32(m.flipV) && w.WriteI32(m.rotations) && w.WriteF32(m.scaleU) &&
              w.WriteF32(m.scaleV) && w.WriteFloats(s.colour, 17);
    if (!ok)
        return false;
    const std::string stored = TexturePathForSaving(m.textureName);
    const char* texture = stored.empty() ? nullptr : stored.c_str();
    // A page section is written whenever the material has a page or a page number, even if it is
    // not bound yet. Otherwise a texture section is written only with a texture or a name, and a
    // zero id marks none.
    if (m.page || m.pageNumber >= 0) {
        return w.WriteId(ChunkId("TXPG")) && w.WriteString(texture) && w.WriteI32(m.pageNumber) &&
               w.WriteI32(m.pageEntry) && w.WriteI32(m.entryRect[0]) && w.WriteI32(m.entryRect[1]) &&
               w.WriteI32(m.entryRect[2]) && w.WriteI32(m.entryRect[3]);
    }
    if (m.texture || texture)
        return w.WriteId(ChunkId("TEXT")) && w.WriteString(texture);
    return w.WriteU32(0);
}

bool CMeshNode::ReadMaterial(CChunkReader& r, uint32_t version, CMeshMaterial& m)
{
    // An id other than MTRL leaves the material at its defaults, and the result is then only the
    // stream's state.
    if (r.ReadId() != ChunkId("MTRL"))
        return r.Ok(); // the material keeps its defaults
    m.surface->name = r.ReadPaddedString();
    const int32_t transparency = r.ReadI32();
    // The transparency value is always read, to keep the position in the stream, but is used only
    // from version 6.
    if (version >= 6)
        m.transparency = transparency;
    m.firstVertex = r.ReadI32();
    m.vertexCount = r.ReadI32();
    m.firstIndex = r.ReadI32();
    m.indexCount = r.ReadI32();
    if (version >= 5) {
        m.flipU = r.ReadI32();
        m.flipV = r.ReadI32();
        m.rotations = r.ReadI32();
        m.scaleU = r.ReadF32();
        m.scaleV = r.ReadF32();
    }
    if (version < 12)
        r.Skip(4);
    r.ReadFloats(m.surface->colour, 17);
    if (version < 12)
        r.Skip(8);
    // Any other id, including the zero written for no texture, leaves the texture fields as they
    // are.
    const uint32_t tag = r.ReadId();
    if (tag == ChunkId("TXPG")) {
        m.textureName = TexturePathAsRead(r.ReadPaddedString());
        m.pageNumber = r.ReadI32();
        m.pageEntry = r.ReadI32();
        for (int32_t& e : m.entryRect)
            e = r.ReadI32();
    } else if (tag == ChunkId("TEXT")) {
        m.textureName = TexturePathAsRead(r.ReadPaddedString());
    }
    return r.Ok();
}

bool CMeshNode::WriteTracks(CChunkWriter& w)
{
    // A shared list is not written. The zero id after the tracks marks their end for ReadTracks.
    if (!tracksShared) {
        for (const CVertexTrack* t = vertexTracks; t; t = t->next) {
            if (!w.WriteId(ChunkId("ANIM")) || !w.WriteU32(t->ease ? 1 : 0) || !w.WriteI32(t->count))
                return false;
            for (int32_t i = 0; i < t->count; ++i)
                if (!w.WriteI32(t->vertexIndexes[i]))
                    return false;
            if (!w.WriteFloats(t->base, 3))
                return false;
            for (int a = 0; a < 3; ++a)
                if (!w.WriteI32(t->keyCount[a]))
                    return false;
            for (int a = 0; a < 3; ++a)
                if (t->keyCount[a] > 0 && !w.WriteFloats(t->keys[a], 2 * size_t(t->keyCount[a])))
                    return false;
        }
    }
    return w.WriteU32(0);
}

bool CMeshNode::ReadTracks(CChunkReader& r, uint32_t version)
{
    FreeTracks();
    // ANIM blocks are read until some other id appears. Before version 7, tracks are eased.
    while (r.ReadId() == ChunkId("ANIM") && r.Ok()) {
        auto* t = new CVertexTrack;
        AddTrack(t); // owned by the mesh from here on, also when the rest fails
        t->ease = version >= 7 ? (r.ReadU32() != 0) : 1;
        const uint32_t n = r.ReadU32();
        // Counts are checked against the bytes left before anything is allocated: 4 bytes per
        // vertex index and 8 per key.
        if (n > r.Remaining() / 4)
            return false;
        t->count = int32_t(n);
        if (n) {
            t->vertexIndexes = new int32_t[n];
            r.ReadI32s(t->vertexIndexes, n);
        }
        r.ReadFloats(t->base, 3);
        uint32_t counts[3];
        for (uint32_t& c : counts)
            c = r.ReadU32();
        for (int a = 0; a < 3; ++a) {
            if (counts[a] > r.Remaining() / 8)
                return false;
            t->keyCount[a] = int32_t(counts[a]);
            if (counts[a]) {
                t->keys[a] = new float[2 * size_t(counts[a])];
                r.ReadFloats(t->keys[a], 2 * size_t(counts[a]));
            }
        }
    }
    return r.Ok();
}

bool CMeshNode::WriteOwnChunk(CChunkWriter& w)
{
    // This writes only the current layout, with ten floats per vertex, so the writer and the
    // reader's newest path must keep MeshVertex's layout.
    if (!BeginNodeChunk(w, *this, kVersion, ChunkId("MESH")) || !w.WriteI32(triangleCount) ||
        !w.WriteI32(vertexCount))
        return false;
    // The vertex in memory is the stored one (as the reader takes it): whole runs
    // instead of a call per value, which cost a save more than its bytes did.
    static_assert(sizeof(MeshVertex) == 10 * sizeof(float) && offsetof(MeshVertex, x) == 0 &&
                  offsetof(MeshVertex, tv2) == 9 * sizeof(float));
    if (vertexCount > 0 && !w.WriteFloats(reinterpret_cast<const float*>(vertices), 10 * size_t(vertexCount)))
        return false;
    // Base coordinates are written when they are kept. Otherwise the vertices' own coordinates are
    // written, which ReadChunk takes as unchanged and then keeps no base for. The run of 512
    // floats holds 256 vertices per write.
    if (baseTexCoords && vertexCount > 0) {
        if (!w.WriteFloats(baseTexCoords, 2 * size_t(vertexCount)))
            return false;
    } else {
        // The vertices' own coordinates, gathered into runs.
        float run[512];
        for (int32_t i = 0; i < vertexCount;) {
            size_t n = 0;
            for (; n < std::size(run) && i < vertexCount; ++i) {
                run[n++] = vertices[i].u;
                run[n++] = vertices[i].v;
            }
            if (!w.WriteFloats(run, n))
                return false;
        }
    }
    if (!w.WriteI32(indexCount))
        return false;
    if (indexCount > 0 && !w.WriteU16s(indices, size_t(indexCount)))
        return false;
    // Pad aligns the stream after the 16-bit indices, as the reader's Align4 does.
    if (!w.Pad() || !w.WriteU32(backfaceCulling) || !w.WriteU32(complex) || !w.WriteU32(inside) ||
        !w.WriteU32(smooth) || !w.WriteU32(lightFlare) || !w.WriteI32(materialCount))
        return false;
    for (int32_t k = 0; k < materialCount; ++k)
        if (!WriteMaterial(w, materials[k]))
            return false;
    if (!WriteTracks(w) || !w.WriteI32(shapePointCount))
        return false;
    for (int32_t i = 0; i < shapePointCount; ++i)
        if (!w.WriteVector(shapePoints[i]))
            return false;
    if (!w.WriteI32(shapeEdgeCount))
        return false;
    for (int32_t i = 0; i < shapeEdgeCount; ++i)
        if (!w.WriteI32(shapeEdges[i]))
            return false;
    return w.EndChunk();
}

// Whether base coordinates (`count` pairs of floats as they lie in memory) are the
// vertices' own, bit for bit, so that a save writes back the same bytes from the
// vertices. A pair is compared as one word.
static bool SameAsVertexCoords(const void* base, const MeshVertex* vertices, uint32_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(base);
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t a, b;
        // Eight bytes are read from u, so v must follow u directly in MeshVertex. Bits are
        // compared, not values, so 0.0 and -0.0 differ.
        std::memcpy(&a, bytes + 8 * size_t(i), 8);
        std::memcpy(&b, &vertices[i].u, 8);
        if (a != b)
            return false;
    }
    return true;
}

bool CMeshNode::ReadChunk(CChunkReader& r)
{
    // The mesh starts out empty. A failed read returns with whatever was read up to that point.
    FreeGeometry();
    uint32_t version;
    if (!ReadHead(r, version))
        return false;
    triangleCount = r.ReadI32();
    const uint32_t v = r.ReadU32();
    // Version 14 on stores 40 bytes per vertex, earlier versions 32, and the vertex count is
    // checked against that.
    const size_t vertexBytes = version >= 14 ? 40 : 32;
    // Counts are checked against what the body can hold before anything is allocated.
    if (!r.Ok() || v > r.Remaining() / vertexBytes)
        return false;
    vertexCount = int32_t(v);
    if (v)
        vertices = new MeshVertex[v];
    // Ten floats a vertex, the last two (second texture coordinates) only from
    // version 14 on; older files repeat the first pair there.
    if (version >= 14) {
        // The stored vertex is the one in memory: the whole block is one run.
        static_assert(sizeof(MeshVertex) == 10 * sizeof(float));
        if (v && !r.ReadFloats(reinterpret_cast<float*>(vertices), 10 * size_t(v)))
            return false;
    } else {
        // Field by field through the inline reads: a call for each vertex's run
        // of floats cost more than the copy itself. Braced lists read left to right.
        for (uint32_t i = 0; i < v; ++i) {
            MeshVertex& out = vertices[i];
            // Older files store eight floats per vertex. The second coordinates start at zero and
            // then copy the first pair.
            out = MeshVertex{r.ReadF32(), r.ReadF32(), r.ReadF32(), r.ReadF32(), r.ReadF32(),
                             r.ReadF32(), r.ReadF32(), r.ReadF32(), 0.0f,        0.0f};
            out.tu2 = out.u;
            out.tv2 = out.v;
        }
    }
    // Older files have no base coordinates: they are the vertices' own.
    if (version >= 3 && v) {
        const size_t count = 2 * size_t(v);
        // On a little-endian machine the stored floats are compared where they lie: after a
        // save they are nearly always the vertices' own, and are then neither copied nor kept.
        if (std::endian::native == std::endian::little && r.Ok() && r.Remaining() / sizeof(float) >= count &&
            SameAsVertexCoords(r.Data() + r.Offset(), vertices, v)) {
            // Skipping leaves baseTexCoords null, which means the base is the vertices' own
            // coordinates.
            r.Skip(count * sizeof(float));
        } else {
            baseTexCoords = new float[count];
            if (!r.ReadFloats(baseTexCoords, count))
                return false;
            // The copy read the slow way is dropped too when it matches, so both paths end the
            // same way.
            if (SameAsVertexCoords(baseTexCoords, vertices, v)) {
                delete[] baseTexCoords;
                baseTexCoords = nullptr;
            }
        }
    }
    const uint32_t n = r.ReadU32();
    // Each index takes 2 bytes.
    if (!r.Ok() || n > r.Remaining() / 2)
        return false;
    indexCount = int32_t(n);
    if (n) {
        indices = new uint16_t[n];
        r.ReadU16s(indices, n);
    }
    r.Align4();
    // Each flag is stored as 32 bits and kept as a byte. Flags missing from older versions are not
    // read and keep the values they had.
    backfaceCulling = uint8_t(r.ReadU32());
    if (version >= 8)
        complex = uint8_t(r.ReadU32());
    if (version >= 9)
        inside = uint8_t(r.ReadU32());
    if (version >= 10)
        smooth = uint8_t(r.ReadU32());
    if (version >= 13)
        lightFlare = uint8_t(r.ReadU32());
    const uint32_t m = r.ReadU32();
    // A material takes at least 4 bytes.
    if (!r.Ok() || m > r.Remaining() / 4)
        return false;
    SetMaterialCount(int32_t(m));
    for (uint32_t k = 0; k < m; ++k)
        if (!ReadMaterial(r, version, materials[k]))
            return false;
    if (!ReadTracks(r, version))
        return false;
    if (version >= 1) {
        const uint32_t p = r.ReadU32();
        // A shape point takes 12 bytes.
        if (!r.Ok() || p > r.Remaining() / 12)
            return false;
        shapePointCount = int32_t(p);
        if (p) {
            shapePoints = new CVector[p];
            for (uint32_t i = 0; i < p; ++i)
                shapePoints[i] = r.ReadVector();
        }
    }
    if (version >= 2) {
        const uint32_t e = r.ReadU32();
        if (!r.Ok() || e > r.Remaining() / 4)
            return false;
        shapeEdgeCount = int32_t(e);
        if (e) {
            shapeEdges = new int32_t[e];
            r.ReadI32s(shapeEdges, e);
        }
    }
    if (!r.Ok())
        return false;
    // The wire edges are dropped because the indices have just been replaced.
    delete[] wireEdges;
    wireEdges = nullptr;
    const char* reason = nullptr;
    // Unlike the constructor, bad indices reject the read.
    if (!IndicesValid(&reason)) {
        LogPrintf("WARNING: ILLEGAL INDICES WITHIN MESH!! '%s': %s", name ? name : "unnamed", reason);
        return false;
    }
    // The mesh keeps only the vertices its triangles use (WeldVertices when it is prepared): a
    // damaged index that leaves one unused loses it, which a copy must not pass over.
    if (vertices && indices && materialCount > 0 && !tracksShared) {
        // A byte a vertex: packed bits cost a model's read more than its indices do.
        std::vector<uint8_t> used(size_t(vertexCount), 0);
        // Each index is taken relative to its material's firstVertex, and IndicesValid has already
        // kept every such position inside the vertex array. Unused vertices are only reported
        // here, not removed.
        for (int32_t m = 0; m < materialCount; ++m)
            for (int32_t i = 0; i < materials[m].indexCount; ++i)
                used[size_t(materials[m].firstVertex + indices[materials[m].firstIndex + i])] = 1;
        if (const auto unused = std::count(used.begin(), used.end(), uint8_t(0)))
            NoteLoadLoss("Mesh '%s': %td vertex(es) no triangle uses are left out", name ? name : "unnamed",
                         unused);
    }
    return true;
}
