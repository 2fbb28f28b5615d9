#include "GAMES/Rulo2/world/CMeshNode.h"

#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ChunkFile.h"

namespace {

TEST(CMeshNode, ImporterPolygonsBecomeFansPerMaterial)
{
    MeshVertex v[5] = {};
    for (int i = 0; i < 5; ++i) {
        v[i].x = float(i);
        v[i].u = 0.1f * float(i);
    }
    // A quad of material 1, a triangle of material 0 sharing vertex 2 with it,
    // and a polygon naming a missing vertex.
    const int32_t polygons[] = {4, 0, 1, 2, 3, 3, 2, 4, 0, 3, 0, 1, 9};
    const int32_t table[] = {2, 0, 1, 0, 0};
    CSurfaceMaterial surfaces[2];
    surfaces[0].name = "first";
    surfaces[1].name = "second";
    const uint16_t numbers[] = {10, 0, 11, 0, 12, 0, 13, 0, 14, 0};
    CMeshNode mesh("imported", 5, v, 3, polygons, surfaces, table, numbers);
    EXPECT_EQ(mesh.triangleCount, 3);
    EXPECT_TRUE(mesh.IndicesValid());
    ASSERT_EQ(mesh.materialCount, 2);
    const CMeshMaterial& m0 = mesh.materials[0];
    const CMeshMaterial& m1 = mesh.materials[1];
    EXPECT_EQ(m0.surface->name, "first");
    EXPECT_EQ(m1.surface->name, "second");
    // Material 0: vertices 2, 4, 0 copied in order of use; one triangle.
    EXPECT_EQ(m0.firstVertex, 0);
    EXPECT_EQ(m0.vertexCount, 3);
    EXPECT_EQ(std::vector<uint16_t>(m0.vertexList, m0.vertexList + 3), (std::vector<uint16_t>{2, 4, 0}));
    EXPECT_EQ(std::vector<uint16_t>(mesh.indices, mesh.indices + 3), (std::vector<uint16_t>{0, 1, 2}));
    // Material 1: the quad as the fan (0, 1, 2), (0, 2, 3), relative to its range.
    EXPECT_EQ(m1.firstVertex, 3);
    EXPECT_EQ(m1.vertexCount, 4);
    EXPECT_EQ(m1.firstIndex, 3);
    EXPECT_EQ(m1.indexCount, 6);
    EXPECT_EQ(std::vector<uint16_t>(mesh.indices + 3, mesh.indices + 9),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.vertexCount, 7); // vertex 0 and 2 serve both materials
    EXPECT_EQ(mesh.vertices[3 + 2].x, 2.0f);
    EXPECT_FLOAT_EQ(mesh.baseTexCoords[2 * 1], 0.4f);
    EXPECT_EQ(mesh.sourceVertexNumbers[4], 14);
    EXPECT_EQ(mesh.WireEdges()[4], 2); // i2, i0 of the first triangle
    EXPECT_EQ(mesh.WireEdges()[5], 0);

    // One material: the indices name the vertex array directly.
    const int32_t quad[] = {4, 4, 3, 2, 1};
    CMeshNode single("single", 5, v, 1, quad, nullptr, nullptr, nullptr);
    EXPECT_EQ(single.vertexCount, 5);
    EXPECT_EQ(std::vector<uint16_t>(single.indices, single.indices + 6),
              (std::vector<uint16_t>{4, 3, 2, 4, 2, 1}));
    EXPECT_EQ(single.materials[0].indexCount, 6);
    EXPECT_EQ(single.materials[0].vertexCount, 5);
    EXPECT_EQ(single.materials[0].surface->colour[0], 0.5f);
    EXPECT_EQ(single.sourceVertexNumbers[3], 3);
}

} // namespace

namespace {

TEST(CMeshNode, FreezeMovesVerticesAndRecomputesNormals)
{
    MeshVertex v[3] = {};
    v[1].x = 1;
    v[2].z = 1;
    const int32_t tri[] = {3, 0, 1, 2};
    CMeshNode mesh("m", 3, v, 1, tri, nullptr, nullptr, nullptr);
    CMatrix world = CMatrix::Identity;
    world[13] = 4; // up by 4
    mesh.UpdateWorldMatrix(world, 0);
    mesh.FreezeTransforms();
    EXPECT_EQ(mesh.vertices[1].y, 4);
    EXPECT_EQ(mesh.worldMatrix[13], 0);
    // (1, 0, 0) x (-1, 0, 1) = (0, -1, 0) for every corner.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(mesh.vertices[i].ny, -1) << i;
        EXPECT_FLOAT_EQ(mesh.vertices[i].nx, 0) << i;
    }
}

} // namespace

namespace {

TEST(CMeshNode, SizeAndDescription)
{
    MeshVertex v[3] = {};
    v[1].x = 2;
    v[2].y = 2;
    const int32_t tri[] = {3, 0, 1, 2};
    CSurfaceMaterial surface;
    surface.name = "glass";
    surface.colour[3] = 0.5f;
    CMeshNode mesh("pane", 3, v, 1, tri, &surface, nullptr, nullptr);
    // 2 x (3 + 20 x 4) + 84 x 1 + name 4 + 16
    EXPECT_EQ(mesh.GetSize(), 2u * (3 + 20 * 4) + 84 + 4 + 16);
    auto* track = new CVertexTrack;
    track->count = 2;
    track->vertexIndexes = new int32_t[2]{0, 1};
    const float t[] = {0, 1, 2};
    track->SetKeys(2, 3, t, t);
    mesh.AddTrack(track);
    EXPECT_EQ(mesh.GetSize(), 2u * (3 + 20 * 4) + 84 + 4 + 16 + 68 + 4 * (2 + 2 * 3));
    char text[256];
    mesh.Describe(text, sizeof text);
    EXPECT_STREQ(
        text,
        "MESH 'pane' (animated)\nTriangles: 1, Vertices: 3\nMaterial #1 ('glass'):\nR:127 G:127 B:127 A:127"
        "\nbsphere center: 1.00000/1.00000/0.00000\nbsphere radius: 2.82843");
    // A short buffer is cut, never overrun.
    char small[12];
    EXPECT_EQ(mesh.Describe(small, sizeof small), 11u);
    EXPECT_STREQ(small, "MESH 'pane'");
    // A material with a texture names it, with its size and pixel format.
    TextureFormatInfo format;
    format.name.Set("R5G6B5");
    CTexture texture("brick");
    texture.width = 64;
    texture.height = 32;
    texture.format = &format;
    mesh.materials[0].texture = &texture;
    mesh.Describe(text, sizeof text);
    mesh.materials[0].texture = nullptr;
    EXPECT_NE(std::strstr(text, "\nR:127 G:127 B:127 A:127\nTex: 'brick' (64x32, R5G6B5)\nbsphere center: "),
              nullptr)
        << text;
}

} // namespace

namespace {

// The largest index is found in blocks: an index one past the vertices is caught wherever it
// lies (in a block, in the rest after the blocks, first or last), in runs around the block width.
TEST(CMeshNode, AnIndexPastTheVerticesIsFoundAnywhereInTheRun)
{
    std::vector<MeshVertex> v(300);
    for (const int32_t count : {1, 15, 16, 17, 33, 47, 255}) {
        std::vector<uint16_t> indices(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            indices[size_t(i)] = uint16_t(i % 7 == 0 ? 299 : i);
        CMeshNode mesh("run");
        mesh.SetVertices(v.data(), 300);
        mesh.SetIndices(indices.data(), count);
        EXPECT_TRUE(mesh.IndicesValid()) << count;
        for (int32_t at = 0; at < count; ++at) {
            for (const uint16_t bad : {uint16_t(300), uint16_t(0xFFFF)}) {
                mesh.indices[at] = bad;
                const char* reason = nullptr;
                EXPECT_FALSE(mesh.IndicesValid(&reason)) << count << " at " << at << " = " << bad;
                EXPECT_STREQ(reason, "index beyond the vertices");
            }
            mesh.indices[at] = indices[size_t(at)];
        }
    }
}

// The stored mesh as it was written value by value: every vertex's ten floats,
// then the base texture coordinates (the vertex's own when it has none), the
// index count and the indices, all little-endian.
std::vector<uint8_t> MeshStoredFieldByField(const CMeshNode& mesh)
{
    std::vector<uint8_t> out;
    const auto word = [&out](uint32_t v) {
        for (int b = 0; b < 4; ++b)
            out.push_back(uint8_t(v >> (8 * b)));
    };
    const auto real = [&word](float f) { word(std::bit_cast<uint32_t>(f)); };
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        const MeshVertex& v = mesh.vertices[i];
        for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, v.tu2, v.tv2})
            real(f);
    }
    for (int32_t i = 0; i < mesh.vertexCount; ++i) {
        real(mesh.baseTexCoords ? mesh.baseTexCoords[2 * i] : mesh.vertices[i].u);
        real(mesh.baseTexCoords ? mesh.baseTexCoords[2 * i + 1] : mesh.vertices[i].v);
    }
    word(uint32_t(mesh.indexCount));
    for (int32_t i = 0; i < mesh.indexCount; ++i) {
        out.push_back(uint8_t(mesh.indices[i]));
        out.push_back(uint8_t(mesh.indices[i] >> 8));
    }
    return out;
}

TEST(CMeshNode, SavedGeometryIsTheSameBytesAsWrittenValueByValue)
{
    // More vertices than one run of the writer holds.
    std::vector<MeshVertex> v(600);
    for (size_t i = 0; i < v.size(); ++i) {
        const float f = float(i) + 0.25f;
        v[i] = MeshVertex{f, -f, 2 * f, 0, 1, 0, 0.1f * f, 0.2f * f, 0.3f * f, 0.4f * f};
    }
    const uint16_t indices[] = {0, 1, 2, 2, 3, 4, 4, 0, 0x1234};
    for (const bool ownBase : {true, false}) {
        CRootNode root;
        CMeshNode& mesh = *static_cast<CMeshNode*>(root.AddChild(new CMeshNode("geometry")));
        mesh.SetVertices(v.data(), int32_t(v.size()));
        mesh.SetIndices(indices, 9);
        if (ownBase) {
            for (int32_t k = 0; k < 2 * mesh.vertexCount; ++k)
                mesh.baseTexCoords[k] = 5.0f + float(k); // differs from the vertices' own
        } else {
            delete[] mesh.baseTexCoords;
            mesh.baseTexCoords = nullptr;
        }
        CChunkWriter w;
        ASSERT_TRUE(root.SaveToMemory(w));
        const std::vector<uint8_t> expected = MeshStoredFieldByField(mesh);
        EXPECT_NE(std::search(w.Data().begin(), w.Data().end(), expected.begin(), expected.end()),
                  w.Data().end())
            << (ownBase ? "with" : "without") << " base texture coordinates";
    }
}

// A mesh read from a file keeps its stored base coordinates through a save, whether they
// are the vertices' own (down to the sign of a zero) or not, and through texture transforms
// that move the drawn coordinates after the read.
TEST(CMeshNode, StoredBaseCoordinatesComeBackAfterAReadAndATextureTransform)
{
    enum EBase
    {
        kVertexOwn,
        kOwn,
        kNegativeZero
    };
    for (const EBase kind : {kVertexOwn, kOwn, kNegativeZero}) {
        SCOPED_TRACE(kind);
        std::vector<MeshVertex> v(4);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = MeshVertex{float(i), 0, 0, 0, 1, 0, 0.125f * float(i), 0.5f, 0, 0};
        CRootNode built;
        auto& mesh = *static_cast<CMeshNode*>(built.AddChild(new CMeshNode("geometry")));
        mesh.SetVertices(v.data(), int32_t(v.size()));
        const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6);
        mesh.SetMaterialCount(1);
        mesh.materials[0].vertexCount = 4;
        mesh.materials[0].indexCount = 6;
        if (kind == kOwn)
            mesh.baseTexCoords[3] = 0.75f;
        if (kind == kNegativeZero)
            mesh.baseTexCoords[0] = -0.0f; // the vertex's own u is +0
        CChunkWriter first;
        ASSERT_TRUE(built.SaveToMemory(first));

        CRootNode read;
        ASSERT_TRUE(ParseTmfChunks(first.Data().data(), first.Data().size(), &read).ok);
        auto* loaded = static_cast<CMeshNode*>(read.FindByName("geometry"));
        ASSERT_NE(loaded, nullptr);
        CChunkWriter again;
        ASSERT_TRUE(read.SaveToMemory(again));
        EXPECT_EQ(first.Data(), again.Data());

        // Drawn coordinates flipped and turned: the stored ones stay and come back.
        loaded->materials[0].flipU = 1;
        loaded->materials[0].rotations = 1;
        loaded->ApplyTexTransform(loaded->materials[0]);
        ASSERT_NE(loaded->vertices[1].v, 0.125f);
        CChunkWriter transformed;
        ASSERT_TRUE(read.SaveToMemory(transformed));
        CRootNode reread;
        ASSERT_TRUE(ParseTmfChunks(transformed.Data().data(), transformed.Data().size(), &reread).ok);
        auto* back = static_cast<CMeshNode*>(reread.FindByName("geometry"));
        ASSERT_NE(back, nullptr);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(std::bit_cast<uint32_t>(back->BaseU(i)), std::bit_cast<uint32_t>(mesh.BaseU(i))) << i;
            EXPECT_EQ(std::bit_cast<uint32_t>(back->BaseV(i)), std::bit_cast<uint32_t>(mesh.BaseV(i))) << i;
        }
        loaded->RestoreTexCoords(loaded->materials[0]);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(loaded->vertices[i].u), std::bit_cast<uint32_t>(mesh.BaseU(i)))
                << i;
        // Which materials have coordinates and whether they lie in the texture reads the
        // stored ones, held or not.
        EXPECT_TRUE(back->MaterialHasTexCoords(0));
        EXPECT_EQ(back->MaterialTexCoordsInRange(0), true);
    }
}

} // namespace
