// Mesh geometry services: vertex tracks, baking static animation, winding and
// normals, bounds and geometry counts.
#include "tests/world/ServicesFixture.h"

#include "GAMES/Rulo2/world/MeshShape.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// One track moving vertex 0 along x with keys at 0 and 10 (values 0 and 2).
CMeshNode* TrackedMesh(bool ease)
{
    CMeshNode* mesh = TriangleMesh("m");
    auto* track = new CVertexTrack;
    track->ease = ease;
    track->count = 1;
    track->vertexIndexes = new int32_t[1]{0};
    const float times[] = {0, 10}, values[] = {0, 2};
    track->SetKeys(0, 2, times, values);
    mesh->AddTrack(track);
    return mesh;
}

} // namespace

// Each case builds a fresh mesh from keys 0→2 over times 0→10. Unclamped linear gives 2 · 2 / 10 =
// 0.4 at time 2. The eased midpoint at time 5 still lands on 1.0. Times before the first key clamp
// to 0, and times at or after the last key clamp to 2.
TEST(MeshServices, TrackValuesFollowTheKeysWithAndWithoutEasing)
{
    struct Case
    {
        bool ease;
        float time, x;
    } cases[] = {{true, 5, 1.0f}, {true, 20, 2.0f}, {false, 2, 0.4f}, {false, -3, 0.0f}, {true, 10, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        std::unique_ptr<CMeshNode> mesh(TrackedMesh(c.ease));
        // Evaluating the tracks at the given time writes the result into the vertex array, so the
        // vertices are read straight back below.
        mesh->UpdateWorldMatrix(CMatrix::Identity, c.time);
        EXPECT_NEAR(mesh->vertices[0].x, c.x, 1e-5);
        EXPECT_EQ(mesh->vertices[0].y, 0.0f) << "axes without keys give 0";
    }
    // Both seeds lie outside the key range, so the expected 0 and 10 come out whether the calls
    // overwrite the values or fold them in as a minimum and a maximum.
    float start = 100, end = -100;
    std::unique_ptr<CMeshNode> mesh(TrackedMesh(true));
    mesh->GetAnimationStart(start);
    mesh->GetAnimationEnd(end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 10.0f);
}

TEST(MeshServices, BakingDropsStaticTracksAndWeldsEqualVertices)
{
    CMeshNode* mesh = TriangleMesh("m");
    // A fourth vertex equal to vertex 2, used by a second triangle.
    MeshVertex v[4];
    // Vertex 3 is a byte-for-byte copy of vertex 2, so welding can merge them.
    std::copy(mesh->vertices, mesh->vertices + 3, v);
    v[3] = v[2];
    // Only slot 5 refers to vertex 3, so after welding it must name the same vertex as slot 2.
    const uint16_t idx[6] = {0, 1, 2, 0, 1, 3};
    mesh->SetVertices(v, 4);
    mesh->SetIndices(idx, 6);
    // The material's ranges are widened by hand to cover the new arrays, which the checks on the
    // mesh rely on.
    mesh->materials[0].vertexCount = 4;
    mesh->materials[0].indexCount = 6;
    auto* still = new CVertexTrack;
    still->count = 1;
    still->vertexIndexes = new int32_t[1]{1};
    // The base is set on axis 0, while the keys below are on axis 1 and all zero, so the track has
    // no effect at any time.
    still->base[0] = 0.5f;
    const float times[] = {0, 5, 10}, zeros[] = {0, 0, 0};
    still->SetKeys(1, 3, times, zeros);
    mesh->AddTrack(still);
    // Ownership is taken only after the track is attached, so the whole mesh is freed when the
    // test ends.
    std::unique_ptr<CMeshNode> owner(mesh);
    // Baking drops the track, welds vertex 3 into vertex 2 and leaves vertex 1's x at its base
    // value.
    mesh->BakeStaticAnimation();
    EXPECT_EQ(mesh->vertexTracks, nullptr) << "a track whose keys all hold 0 goes";
    EXPECT_EQ(mesh->vertexCount, 3) << "the duplicate vertex is welded away";
    EXPECT_EQ(mesh->indices[5], mesh->indices[2]);
    EXPECT_EQ(mesh->vertices[1].x, 0.5f) << "the listed vertex is left at its base";
}

// Welding keeps, per material, the first vertex of each set with the same bytes that a
// triangle uses, in vertex order; every corner keeps its vertex's bytes. Bytes, not values:
// 0 and -0 stay apart, a NaN welds to the same NaN.
TEST(MeshServices, WeldingKeepsTheFirstOfEqualBytesPerMaterialInVertexOrder)
{
    // Every pool entry differs in x and u, so equal vertices arise only from drawing the same
    // entry twice.
    std::vector<MeshVertex> pool(7);
    for (size_t i = 0; i < pool.size(); ++i) {
        pool[i] = MeshVertex{};
        pool[i].x = float(i);
        pool[i].u = 0.25f * float(i);
    }
    // Entry 5 carries a negative zero and entry 6 a NaN, so copies of them check that welding
    // compares bytes rather than values.
    pool[5].y = -0.0f;
    pool[6].z = std::numeric_limits<float>::quiet_NaN();
    // Material 0 gets 300 vertices and 225 indices; material 1 gets 200 vertices and 150 indices.
    const int32_t counts[2] = {300, 200};
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, keeping its upper bits, makes the mesh
    // identical on every run.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int m = 0; m < 2; ++m) {
        for (int32_t i = 0; i < counts[m]; ++i)
            vertices.push_back(pool[next() % pool.size()]);
        // Indices are relative to the material and are taken modulo count − 1. That means each
        // material's last vertex is never used and must be dropped.
        for (int32_t i = 0; i < 3 * counts[m] / 4; ++i)
            indices.push_back(uint16_t(next() % uint32_t(counts[m] - 1))); // the last one unused
    }
    auto* mesh = new CMeshNode("welded");
    std::unique_ptr<CMeshNode> owner(mesh);
    mesh->SetVertices(vertices.data(), int32_t(vertices.size()));
    mesh->SetIndices(indices.data(), int32_t(indices.size()));
    mesh->SetMaterialCount(2);
    const int32_t indexCounts[2] = {3 * counts[0] / 4, 3 * counts[1] / 4};
    mesh->materials[0].vertexCount = counts[0];
    mesh->materials[0].indexCount = indexCounts[0];
    // Material 1 starts at vertex 300 and index 225, directly after material 0.
    mesh->materials[1].firstVertex = counts[0];
    mesh->materials[1].vertexCount = counts[1];
    mesh->materials[1].firstIndex = indexCounts[0];
    mesh->materials[1].indexCount = indexCounts[1];

    // What welding must give, from its definition.
    auto same = [](const MeshVertex& a, const MeshVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::vector<MeshVertex> expected;
    std::vector<int32_t> expectedFirst, expectedCount;
    // The reference weld: each corner marks the first vertex in its material with equal bytes,
    // then the marked vertices are kept in their original order.
    for (int m = 0; m < 2; ++m) {
        const int32_t firstVertex = m == 0 ? 0 : counts[0], firstIndex = m == 0 ? 0 : indexCounts[0];
        std::vector<bool> used(size_t(counts[m]), false);
        for (int32_t i = 0; i < indexCounts[m]; ++i) {
            const MeshVertex& corner = vertices[size_t(firstVertex + indices[size_t(firstIndex + i)])];
            int32_t first = 0;
            // This loop always ends, because the corner's own vertex lies inside the material.
            while (!same(vertices[size_t(firstVertex + first)], corner))
                ++first;
            used[size_t(first)] = true;
        }
        expectedFirst.push_back(int32_t(expected.size()));
        for (int32_t v = 0; v < counts[m]; ++v)
            if (used[size_t(v)])
                expected.push_back(vertices[size_t(firstVertex + v)]);
        expectedCount.push_back(int32_t(expected.size()) - expectedFirst.back());
    }

    WeldVertices(*mesh);
    // This is an ASSERT so that the comparison loop below cannot read past the welded array.
    ASSERT_EQ(mesh->vertexCount, int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(same(mesh->vertices[i], expected[i])) << i;
    for (int m = 0; m < 2; ++m) {
        const CMeshMaterial& mat = mesh->materials[m];
        EXPECT_EQ(mat.firstVertex, expectedFirst[size_t(m)]);
        EXPECT_EQ(mat.vertexCount, expectedCount[size_t(m)]);
        // Welded indices stay relative to the material, so each corner is compared with the corner
        // at the same index slot in the original arrays.
        const int32_t oldFirst = m == 0 ? 0 : counts[0];
        for (int32_t i = 0; i < mat.indexCount; ++i) {
            const int32_t at = mat.firstIndex + i;
            EXPECT_TRUE(same(mesh->vertices[mat.firstVertex + mesh->indices[at]],
                             vertices[size_t(oldFirst + indices[size_t(at)])]))
                << "corner " << at;
        }
    }
}

TEST(MeshServices, WindingFlipSwapsCornersAndNegatesNormals)
{
    CMeshNode* mesh = TriangleMesh("m");
    std::unique_ptr<CMeshNode> owner(mesh);
    // For the single triangle, the computed normal has a non-zero z, which the flips below negate.
    ASSERT_TRUE(mesh->ComputeNormals());
    const float nz = mesh->vertices[0].nz;
    EXPECT_NE(nz, 0.0f);
    // The flip swaps corners 1 and 2 of the triangle and negates the stored normals without
    // recomputing them.
    FlipFaceWinding(*mesh);
    EXPECT_EQ(mesh->indices[1], 2);
    EXPECT_EQ(mesh->indices[2], 1);
    EXPECT_EQ(mesh->vertices[0].nz, -nz);
    mesh->ComputeNormals();
    EXPECT_EQ(mesh->vertices[0].nz, -nz) << "the recomputed normal agrees with the new winding";
    // Flipping the normals alone restores the original sign without touching the indices.
    FlipNormals(*mesh);
    EXPECT_EQ(mesh->vertices[2].nz, nz);
}

TEST(MeshServices, BoundsAndCountsCoverChildrenAndSiblings)
{
    auto root = std::make_unique<CRootNode>();
    // The two triangles span x from 0 to 1 and from 2 to 3, as the expected bounds show.
    root->AddChild(TriangleMesh("a", 0, 0, 0, 1.0f));
    root->AddChild(TriangleMesh("b", 2, 0, 0, 1.0f));
    CVector min(3e38f, 3e38f, 3e38f), max(-3e38f, -3e38f, -3e38f);
    CMatrix lift = CMatrix::Identity;
    // Element 13 is the y translation, so the bounds move up by 1 and y runs from 1 to 2.
    lift[13] = 1.0f;
    // Called on the first child, both the bounds and the counts also take in its sibling, so both
    // triangles are counted.
    root->FirstModelChild()->ExtendBounds(lift, min, max);
    EXPECT_EQ(min.x, 0.0f);
    EXPECT_EQ(max.x, 3.0f);
    EXPECT_EQ(min.y, 1.0f);
    EXPECT_EQ(max.y, 2.0f);
    uint32_t triangles = 0, vertices = 0;
    root->FirstModelChild()->CountGeometry(triangles, vertices);
    EXPECT_EQ(triangles, 2u);
    EXPECT_EQ(vertices, 6u);
}

// Bounds under matrices that scale and move (taken from the untransformed box) and under
// ones that turn (taken vertex by vertex) agree with every vertex transformed on its own;
// a vertex that is not a number extends nothing.
TEST(MeshServices, BoundsUnderScaledMovedAndTurnedMatricesMatchEachVertexTransformed)
{
    // Every vertex has the normal (0, 1, 0), so only the positions affect the bounds.
    const MeshVertex v[4] = {{0.5f, -2.0f, 3.25f, 0, 1, 0, 0, 0, 0, 0},
                             {-1.75f, 4.0f, 0.125f, 0, 1, 0, 0, 0, 0, 0},
                             {2.0f, 0.3f, -5.0f, 0, 1, 0, 0, 0, 0, 0},
                             {0.1f, 0.7f, 0.9f, 0, 1, 0, 0, 0, 0, 0}};
    // This matrix only scales and moves, with negative scales on x and z that swap which corner
    // gives the minimum. For example, x = 0.5 maps to 0.5 · −2.5 + 7 = 5.75.
    CMatrix mirrored = CMatrix::Identity;
    mirrored[0] = -2.5f;
    mirrored[5] = 0.3f;
    mirrored[10] = -1.0f;
    mirrored[12] = 7.0f;
    mirrored[14] = -0.1f;
    // A turn about z with cosine 0.6 and sine 0.8, which cannot be handled from the untransformed
    // box alone.
    CMatrix turned = CMatrix::Identity;
    turned[0] = turned[5] = 0.6f;
    turned[1] = 0.8f;
    turned[4] = -0.8f;
    // A zero y scale collapses every vertex onto y = 0.
    CMatrix flat = CMatrix::Identity;
    flat[5] = 0.0f;
    // Every count from one to four: the vertices are taken two at a time, the last one of an
    // odd count alone.
    for (int32_t count = 1; count <= 4; ++count) {
        for (const CMatrix* world :
             std::initializer_list<const CMatrix*>{&CMatrix::Identity, &mirrored, &turned, &flat}) {
            CMeshNode mesh("m");
            mesh.SetVertices(v, count);
            CVector min(3e38f, 3e38f, 3e38f), max(-3e38f, -3e38f, -3e38f);
            mesh.ExtendBounds(*world, min, max);
            CVector wantMin(3e38f, 3e38f, 3e38f), wantMax(-3e38f, -3e38f, -3e38f);
            for (int32_t i = 0; i < count; ++i) {
                CVector t(v[i].x, v[i].y, v[i].z);
                t.transform(*world);
                for (int a = 0; a < 3; ++a) {
                    wantMin[a] = std::min(wantMin[a], t[a]);
                    wantMax[a] = std::max(wantMax[a], t[a]);
                }
            }
            for (int a = 0; a < 3; ++a) {
                // The check is exact equality: the fast path must give the same floats as
                // transforming each vertex by itself.
                EXPECT_EQ(min[a], wantMin[a]) << count << " vertices, axis " << a;
                EXPECT_EQ(max[a], wantMax[a]) << count << " vertices, axis " << a;
            }
        }
    }
    // A normal that is no number is no coordinate: it leaves the bounds as they were.
    {
        // All normals are NaN and one ny is infinite, yet the bounds still come from the
        // positions: x from −1.75 to 2, minimum z −5, maximum y 4.
        MeshVertex odd[3] = {v[0], v[1], v[2]};
        for (MeshVertex& vertex : odd)
            vertex.nx = std::numeric_limits<float>::quiet_NaN();
        odd[1].ny = std::numeric_limits<float>::infinity();
        CMeshNode mesh("m");
        mesh.SetVertices(odd, 3);
        CVector min(3e38f, 3e38f, 3e38f), max(-3e38f, -3e38f, -3e38f);
        mesh.ExtendBounds(CMatrix::Identity, min, max);
        EXPECT_EQ(min.x, -1.75f);
        EXPECT_EQ(max.x, 2.0f);
        EXPECT_EQ(min.z, -5.0f);
        EXPECT_EQ(max.y, 4.0f);
    }
    // The NaN second (the odd lane) and third (the one left over).
    for (const int at : {1, 2}) {
        // Three copies of v[0] with one y set to NaN. Because min and max x both equal the single
        // transformed v[0], the whole vertex with the NaN is skipped, not just its y axis.
        MeshVertex broken[3] = {v[0], v[0], v[0]};
        broken[at].y = std::numeric_limits<float>::quiet_NaN();
        CMeshNode mesh("m");
        mesh.SetVertices(broken, 3);
        CVector min(3e38f, 3e38f, 3e38f), max(-3e38f, -3e38f, -3e38f);
        mesh.ExtendBounds(mirrored, min, max);
        CVector only(v[0].x, v[0].y, v[0].z);
        only.transform(mirrored);
        EXPECT_EQ(min.x, only.x) << "the vertex with a NaN is passed over: " << at;
        EXPECT_EQ(max.x, only.x) << at;
    }
}
