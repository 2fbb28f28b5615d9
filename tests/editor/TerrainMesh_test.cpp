// The heightmap grid: jitter drawn in its order, truncated sizes, normals,
// the 16-bit index limit and heightmaps of several bytes a pixel.
#include "tests/editor/TerrainTestUtil.h"

#include "platform/crt/Crt.h"

namespace terraintest {
namespace {

class TerrainMesh : public TerrainTest
{
protected:
    // Depth is always set equal to width here; fields Build does not set, such as texResX, keep
    // whatever the test gave them before the call.
    CTerrainRules& Build(const std::string& heightmap, float size, float randX, uint32_t seed = 1)
    {
        t.width = t.depth = size;
        t.randX = randX;
        t.seed = seed;
        t.ClearGenerated();
        t.SetHeightmap(heightmap.c_str());
        t.BuildMesh();
        return t;
    }
    // Vertices lie row by row, gridColumns to a row, so i is the column and j the row: in a
    // 4-column grid V(3, 2) is element 2 * 4 + 3 = 11.
    const STerrainGridVertex& V(int i, int j) const
    {
        return t.gridVertices[size_t(j) * size_t(t.gridColumns) + size_t(i)];
    }
    CTerrainRules t;
};

TEST_F(TerrainMesh, JitterIsDrawnPerVertexXThenZFromTheSeed)
{
    Build(Heightmap("flat.tif", 4, 4, [](int, int) { return 0; }), 4.0f, 0.5f, 1);
    ASSERT_EQ(1, t.valid);
    ASSERT_EQ(16u, t.gridVertices.size());
    // The grid starts at minus half the width (-2 for width 4); jitter adds the draw divided by
    // 32767 times randX, and with seed 1 the first draw goes to x, the second to z.
    EXPECT_FLOAT_EQ(-2.0f + 41.0f / 32767.0f * 0.5f, V(0, 0).x);
    EXPECT_FLOAT_EQ(-2.0f + 18467.0f / 32767.0f * 0.5f, V(0, 0).z);
    // The next vertex takes the next two numbers of the same sequence.
    crt::srand(1);
    crt::rand();
    crt::rand();
    const int jx = crt::rand();
    EXPECT_FLOAT_EQ(1.0f / 4.0f * 4.0f - 2.0f + float(jx) / 32767.0f * 0.5f, V(1, 0).x);
}

TEST_F(TerrainMesh, RegularGridStopsOneCellShortOfTheFarEdge)
{
    // Pixels x * 85 give 0, 85, 170 and 255 across the four columns; width 4 makes the spacing 1,
    // so x runs -2, -1, 0, 1 and never reaches +2.
    Build(Heightmap("ramp.tif", 4, 4, [](int x, int) { return uint8_t(x * 85); }), 4.0f, 0.0f);
    EXPECT_FLOAT_EQ(-2.0f, V(0, 0).x);
    EXPECT_FLOAT_EQ(1.0f, V(3, 0).x);
    EXPECT_FLOAT_EQ(1.0f, V(0, 3).z);
    EXPECT_FLOAT_EQ(10.0f, V(3, 2).y) << "pixel 255 is the maximum height";
    EXPECT_EQ(3.0f, V(3, 2).column);
    EXPECT_EQ(2.0f, V(3, 2).row);
    EXPECT_EQ(32, t.doubleVertexCount);
    ASSERT_EQ(1u, t.groupIndices.size());
    // Four vertices a side give 3 x 3 cells of two triangles, six indices each: 54 in a single
    // group.
    EXPECT_EQ(6u * 3u * 3u, t.groupIndices[0].size());
    const std::vector<uint16_t> firstCell(t.groupIndices[0].begin(), t.groupIndices[0].begin() + 6);
    // K is vertex 0, L the one in the next row (4), M its right neighbour (1) and N the diagonal
    // (5).
    EXPECT_EQ((std::vector<uint16_t>{0, 4, 1, 1, 4, 5}), firstCell) << "K, L, M, M, L, N";
    EXPECT_GT(t.boundsRadius, 0.0f);
}

TEST_F(TerrainMesh, WidthIsTruncatedToWholeUnits)
{
    // 30.7 becomes 30, which over 10 pixels is a spacing of 3, starting at -15 on both axes.
    Build(Heightmap("flat.tif", 10, 10, [](int, int) { return 0; }), 30.7f, 0.0f);
    EXPECT_FLOAT_EQ(-15.0f, V(0, 0).x);
    EXPECT_FLOAT_EQ(3.0f, V(1, 0).x - V(0, 0).x);
    EXPECT_FLOAT_EQ(-15.0f, V(0, 0).z);
}

TEST_F(TerrainMesh, FlatMapHasUpNormalsAndSlopesLeanAway)
{
    // Even with a jitter of 0.3 a flat map keeps every normal straight up.
    Build(Heightmap("flat.tif", 5, 5, [](int, int) { return 100; }), 5.0f, 0.3f);
    for (const STerrainGridVertex& v : t.gridVertices) {
        EXPECT_FLOAT_EQ(0.0f, v.nx);
        EXPECT_FLOAT_EQ(1.0f, v.ny);
        EXPECT_FLOAT_EQ(0.0f, v.nz);
    }
    // Rising towards +x: the normals lean towards -x.
    Build(Heightmap("ramp.tif", 5, 5, [](int x, int) { return uint8_t(x * 60); }), 5.0f, 0.0f);
    EXPECT_LT(V(2, 2).nx, 0.0f);
    EXPECT_GT(V(2, 2).ny, 0.0f);
}

TEST_F(TerrainMesh, SixteenBitIndicesLimitTheGrid)
{
    // 256 x 256 is 65536 vertices, whose highest index 65535 is the largest a uint16_t holds; one
    // more column or row needs more and is refused.
    struct Case
    {
        int w, h;
        bool builds;
    };
    for (const Case c : {Case{256, 256, true}, Case{257, 256, false}, Case{256, 257, false}}) {
        // Clearing per case lets Logged see only this case's message, which names the image size.
        ClearLog();
        CTerrainRules fresh;
        fresh.SetHeightmap(
            Heightmap("big.tif", c.w, c.h, [](int x, int y) { return uint8_t(x ^ y); }).c_str());
        fresh.BuildMesh();
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(c.builds ? 1 : 0, fresh.valid);
        if (c.builds) {
            ASSERT_EQ(1u, fresh.groupIndices.size());
            uint16_t highest = 0;
            for (uint16_t i : fresh.groupIndices[0])
                highest = std::max(highest, i);
            EXPECT_EQ(65535, highest);
        } else {
            EXPECT_TRUE(fresh.groupIndices.empty());
            EXPECT_TRUE(fresh.gridVertices.empty());
            EXPECT_TRUE(Logged(std::to_string(c.w) + " x " + std::to_string(c.h))) << Log();
        }
    }
}

TEST_F(TerrainMesh, GridFinerThanTheImageIsRefusedAndCoarserReadsTheFirstColumns)
{
    const std::string map = Heightmap("steps.tif", 8, 4, [](int x, int) { return uint8_t(x * 30); });
    t.texResX = 1.5f;
    // A texResX of 1.5 is refused: no grid, and the log names the value.
    Build(map, 8.0f, 0.0f);
    EXPECT_TRUE(t.gridVertices.empty());
    EXPECT_TRUE(Logged("TexResX 1.5")) << Log();

    t.texResX = 0.5f;
    Build(map, 8.0f, 0.0f);
    // At 0.5 the 8 x 4 image gives 4 columns; the rows stay 4 because texResY is unchanged.
    ASSERT_EQ(4, t.gridColumns);
    ASSERT_EQ(4, t.gridRows);
    // Column i holds i * 30, the value of pixel i, so the coarser grid reads the first pixels, not
    // every second one.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(float(i * 30) / 255.0f * 10.0f, V(i, 1).y, 1e-4f) << "column " << i;
}

// A palette heightmap is read by its palette's greys, not by the numbers of its entries (a
// white-to-black ramp whose first entry is white stood upside down); a heightmap too small for
// a single cell is named with what to change.
TEST_F(TerrainMesh, PaletteHeightmapsAreReadByTheirGreysAndATooSmallOneIsNamed)
{
    imgImage image;
    ASSERT_EQ(1, image.allocate(8, 2, FMT_P_8));
    ASSERT_TRUE(image.palette);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t grey = 255 - i;
        // All three channels are equal, so the byte order of the palette word makes no difference.
        image.palette[i] = grey << 16 | grey << 8 | grey;
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            image.pixels[size_t(y) * size_t(image.bytesPerLine) + size_t(x)] = uint8_t(x * 30);
    const std::string map = Path("ramp.bmp");
    ASSERT_EQ(1, image.save(map.c_str()));
    Build(map, 8.0f, 0.0f);
    ASSERT_EQ(8, t.gridColumns);
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(float(255 - i * 30) / 255.0f * 10.0f, V(i, 0).y, 0.05f) << "column " << i;
    EXPECT_TRUE(t.buildProblem.empty()) << t.buildProblem;

    Build(Heightmap("dot.tif", 1, 1, [](int, int) { return uint8_t(100); }), 8.0f, 0.0f);
    EXPECT_NE(t.buildProblem.find("dot.tif: a heightmap of 1 x 1 pixels at TexResX 1 and TexResY 1 gives a "
                                  "grid of 1 x 1 vertices, too few for a terrain (at least 2 x 2)"),
              std::string::npos)
        << t.buildProblem;
}

TEST_F(TerrainMesh, MissingHeightmapLeavesTheTerrainInvalid)
{
    t.SetHeightmap(Path("absent.tif").c_str());
    // A heightmap that cannot be loaded leaves valid at 0, yet its name is kept.
    EXPECT_EQ(0, t.valid);
    EXPECT_EQ(Path("absent.tif"), t.heightmapName);
    t.BuildMesh();
    EXPECT_TRUE(t.gridVertices.empty());
    t.SetHeightmap("");
    EXPECT_TRUE(t.heightmapName.empty());
}

} // namespace
} // namespace terraintest
