// Dressing a terrain: transitions between families saved as TIFF and found
// again, objects scattered per cell, rebuilds that repeat, and a world that
// reloads to the same terrain.
#include "tests/editor/TerrainTestUtil.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "tests/world/WorldTestUtil.h"

namespace terraintest {
namespace {

// Two flat textures, green grass and grey rock, go in tex, generated transitions go in an empty
// gen folder, and the heightmap is 8 by 8.
class TerrainGenerate : public TerrainTest
{
protected:
    void SetUp() override
    {
        TerrainTest::SetUp();
        fs::create_directories(dir / "tex");
        fs::create_directories(dir / "gen");
        Texture("tex/GRASS_V0.tif", 0, 200, 0);
        Texture("tex/ROCK_V0.tif", 120, 120, 120);
        // Upper half low, lower half high: grass meets rock in the middle.
        heightmap = Heightmap("map.tif", 8, 8, [](int, int y) { return uint8_t(y < 4 ? 0 : 255); });
    }
    // Writes the rule file with optional text placed before the rules; rock covers heights from
    // 0.5 up and grass the rest, so the two meet where the heightmap steps from 0 to 255.
    std::string Rules(const std::string& objects = "") const
    {
        return Write("rules.txt", "texturepath_standard " + Folder() + "tex\n" + "texturepath_generated " +
                                      Folder() + "gen\n" + "family 0 grass\nfamily 1 rock\n" + objects +
                                      "rule low\nfamily 0\ntexture V0 1\nruleend\n"
                                      "rule high\nfamily 1\nheightstart 0.5\ntexture V0 1\nruleend\n");
    }
    // The cells' choices and every group's vertices, for comparing rebuilds.
    static std::string Snapshot(const CTerrainRules& t)
    {
        // Prints every group's vertex positions, first texture coordinates and indices, so two
        // builds compare equal only if they match as to_string prints them.
        std::string s;
        for (size_t k = 0; k < t.groupVertices.size(); ++k) {
            s += "group " + std::to_string(k) + ":";
            for (const STerrainVertex& v : t.groupVertices[k])
                s += " " + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + "," +
                     std::to_string(v.u1) + "," + std::to_string(v.v1);
            for (uint16_t i : t.groupIndices[k])
                s += " " + std::to_string(i);
            s += "\n";
        }
        return s;
    }
    // Lists each child of the "generated" node under the world's first child with model name, x,
    // z, angle and scale; with no such node the text is empty.
    static std::string Objects()
    {
        std::string s;
        CNode* generated = WorldRoot->firstChild ? WorldRoot->firstChild->FindByName("generated") : nullptr;
        for (CNode* n = generated ? generated->firstChild : nullptr; n; n = n->next) {
            auto* o = static_cast<CWorldObject*>(n);
            s += std::string(o->ModelEntry() ? o->ModelEntry()->name : "?") + " " +
                 std::to_string(o->position.x) + " " + std::to_string(o->position.z) + " " +
                 std::to_string(o->angle) + " " + std::to_string(o->scale) + "\n";
        }
        return s;
    }
    std::string heightmap;
};

TEST_F(TerrainGenerate, GrassBesideRockMakesATransitionFileThatIsFoundAgain)
{
    CTerrainRules* t = NewTerrain();
    t->width = t->depth = 8;
    // Grass beside rock yields a transition file named after four families and the variant.
    t->Rebuild(heightmap.c_str(), Rules().c_str(), true);
    ASSERT_EQ(1, t->valid);
    const fs::path made = dir / "gen" / "GRASS_GRASS_ROCK_ROCK_V0.tif";
    ASSERT_TRUE(fs::exists(made)) << Log();
    imgImage image;
    // The saved TIFF loads back, 8 pixels wide.
    ASSERT_EQ(1, image.load(made.string().c_str()));
    EXPECT_EQ(8, image.width);
    // The check with the external identify tool runs only where that tool is installed.
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
        EXPECT_EQ(0, std::system(("identify '" + made.string() + "' >/dev/null").c_str()));
    }
    // Four family slots, then the transitions (the turned ones share a file).
    EXPECT_GT(t->textureCount, 4);
    // There is one vertex group per texture, and the groups together hold every vertex.
    EXPECT_EQ(t->textureCount, int32_t(t->groupVertices.size()));
    EXPECT_FALSE(t->groupIndices[0].empty()) << "grass cells";
    EXPECT_FALSE(t->groupIndices[1].empty()) << "rock cells";
    int32_t total = 0;
    for (const auto& g : t->groupVertices)
        total += int32_t(g.size());
    EXPECT_EQ(total, t->vertexCount);
    EXPECT_TRUE(t->gridVertices.empty()) << "work data is freed";
    EXPECT_EQ(0, t->textureRules.count());

    // A hand-made variant wins over the generated file, also in a folder whose name holds "V0".
    fs::create_directories(dir / "LEV0");
    fs::copy_file(dir / "tex" / "ROCK_V0.tif", dir / "LEV0" / "GRASS_GRASS_ROCK_ROCK_V1.tif");
    t->generatedPath = Folder() + "LEV0\\";
    EXPECT_EQ(Folder() + "LEV0\\GRASS_GRASS_ROCK_ROCK_V1.tif",
              t->FindTransitionFile("GRASS_GRASS_ROCK_ROCK_V0.tif"));
    // A copy of the rules with texturepath_generated pointing at LEV0; Folder() + "gen" is
    // Folder().size() + 3 characters long.
    std::string rules = Rules();
    {
        std::ifstream in(rules);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        text.replace(text.find(Folder() + "gen"), Folder().size() + 3, Folder() + "LEV0");
        rules = Write("rules.txt", text);
    }
    t->Rebuild(heightmap.c_str(), rules.c_str(), true);
    bool handMade = false;
    // Textures from index 4 on are transitions; the grey copy is told apart by byte 1 of its first
    // pixel, 120 for rock against 200 for grass.
    for (int32_t k = 4; k < t->textureTable.count(); ++k)
        if (t->textureTable[k]->image->width == 8 && t->textureTable[k]->image->pixels[1] == 120)
            handMade = true;
    EXPECT_TRUE(handMade) << "the grey _V1 file is used";
}

// A rule file (or the world that names it) may name any folder for the generated pictures:
// the editor writes none outside the installation and the world's folder, and says so; the
// terrain still gets its blended textures.
TEST_F(TerrainGenerate, GeneratedPicturesAreNotWrittenOutsideTheInstallationOrTheWorldsFolder)
{
    // A sibling of the test folder, which the rules reach through "..", so it lies outside.
    const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
    fs::create_directories(outside / "gen");
    const std::string rules =
        Write("outside.txt", "texturepath_standard " + Folder() + "tex\ntexturepath_generated " + Folder() +
                                 "../" + outside.filename().string() +
                                 "/gen\nfamily 0 grass\nfamily 1 rock\n"
                                 "rule low\nfamily 0\ntexture V0 1\nruleend\n"
                                 "rule high\nfamily 1\nheightstart 0.5\ntexture V0 1\nruleend\n");
    CTerrainRules* t = NewTerrain();
    t->width = t->depth = 8;
    t->Rebuild(heightmap.c_str(), rules.c_str(), true);
    ASSERT_EQ(1, t->valid) << Log();
    // Emptiness is read before the folder is removed, so the cleanup happens even when the check
    // fails.
    const bool empty = fs::is_empty(outside / "gen");
    fs::remove_all(outside);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(
        Logged("-outside/gen\\GRASS_GRASS_ROCK_ROCK_V0.tif' not saved: it leads outside the installation"))
        << Log();
    // The blended textures are made all the same, only not saved.
    EXPECT_GT(t->textureCount, 4);
}

TEST_F(TerrainGenerate, BlendingImagesOfDifferentSizesGivesBlackAndALine)
{
    imgImage a, b, out;
    a.allocate(4, 4, FMT_RGB_888);
    b.allocate(8, 8, FMT_RGB_888);
    std::memset(a.pixels, 200, a.imageSize);
    std::memset(b.pixels, 100, b.imageSize);
    // A 4 by 4 image with three 8 by 8 ones: the output takes 8 by 8, stays black, and the
    // mismatch is logged.
    BlendCornerImages(a, b, b, b, out);
    ASSERT_EQ(8, out.width);
    for (uint32_t i = 0; i < out.imageSize; ++i)
        ASSERT_EQ(0, out.pixels[i]);
    EXPECT_TRUE(Logged("different sizes")) << Log();

    imgImage tl, tr, bl, br;
    for (imgImage* i : {&tl, &tr, &bl, &br})
        i->allocate(2, 2, FMT_I_8);
    // Only the top-left corner is white; row 0 of the output is black, and row 1, half way down,
    // holds 255 times 0.5, printed as 127 and not 128.
    std::memset(tl.pixels, 255, tl.imageSize);
    std::memset(tr.pixels, 0, 4);
    std::memset(bl.pixels, 0, 4);
    std::memset(br.pixels, 0, 4);
    BlendCornerImages(tl, tr, bl, br, out);
    EXPECT_EQ(0, out.pixels[0]) << "row 0 shows the bottom pair";
    EXPECT_EQ(127, out.pixels[out.bytesPerLine]) << "fy 0.5, fx 0: half of the top-left";
}

TEST_F(TerrainGenerate, RebuildsRepeatAndANewSeedChangesThem)
{
    worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    // Object 0 is the Tree model with 20% scale, full rotation and an amount of 3; the object rule
    // places it with 0.7 on all cells.
    const std::string rules =
        Rules("object 0 tree scale (20%) rotate (100%) amount (3)\nobjectrule all\nobject 0 0.7\nruleend\n");
    CTerrainRules* t = NewTerrain();
    t->width = t->depth = 8;
    t->randX = 0.4f;
    // Jitter and seed are set, so both the grid and the objects depend on the random sequence.
    t->seed = 7;
    t->Rebuild(heightmap.c_str(), rules.c_str(), true);
    const std::string grid = Snapshot(*t), objects = Objects();
    ASSERT_FALSE(objects.empty());
    // Same seed and same inputs, so the second build must match the first exactly.
    t->Rebuild(heightmap.c_str(), rules.c_str(), true);
    EXPECT_EQ(grid, Snapshot(*t));
    EXPECT_EQ(objects, Objects()) << "the objects of the first rebuild are replaced, not added to";

    std::map<std::pair<float, float>, int> perCell;
    for (CNode* n = WorldRoot->firstChild->FindByName("generated")->firstChild; n; n = n->next) {
        const CVector& p = static_cast<CWorldObject*>(n)->position;
        // Adding 4 maps x and z from -4 up to 4 onto the cells 0 to 7.
        ++perCell[{std::floor(p.x + 4.0f), std::floor(p.z + 4.0f)}];
    }
    int most = 0;
    for (const auto& [cell, count] : perCell) {
        EXPECT_GE(count, 1);
        most = std::max(most, count);
    }
    EXPECT_LE(most, 3 * 2) << "at most three per cell (jitter may move a cell's objects into the next unit)";

    // Seed 8 changes both the grid and the objects.
    t->seed = 8;
    t->Rebuild(heightmap.c_str(), rules.c_str(), true);
    EXPECT_NE(grid, Snapshot(*t));
    EXPECT_NE(objects, Objects());
}

TEST_F(TerrainGenerate, AmountThreePlacesOneToThreeObjectsPerSelectedCell)
{
    worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    // Probability 1 on all cells and no jitter.
    const std::string rules = Rules("object 0 tree amount (3)\nobjectrule all\nobject 0 1\nruleend\n");
    CTerrainRules* t = NewTerrain();
    t->width = t->depth = 8;
    t->Rebuild(heightmap.c_str(), rules.c_str(), true);
    // Without jitter every cell is one unit square: count the objects in each.
    std::map<std::pair<int, int>, int> perCell;
    for (CNode* n = WorldRoot->firstChild->FindByName("generated")->firstChild; n; n = n->next) {
        const CVector& p = static_cast<CWorldObject*>(n)->position;
        ++perCell[{int(std::floor(p.x + 4.0f)), int(std::floor(p.z + 4.0f))}];
    }
    // 8 heightmap samples per side give 7 cells per side, 49 in all.
    EXPECT_EQ(49u, perCell.size()) << "every cell gets objects";
    std::map<int, int> counts;
    for (const auto& [cell, count] : perCell)
        ++counts[count];
    for (const auto& [count, cells] : counts) {
        EXPECT_GE(count, 1);
        EXPECT_LE(count, 3);
    }
    EXPECT_EQ(3u, counts.size()) << "1, 2 and 3 all occur";
}

TEST_F(TerrainGenerate, ASavedWorldReloadsToTheSameTerrain)
{
    worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    const std::string rules =
        Rules("object 0 tree scale (20%) amount (2)\nobjectrule all\nobject 0 0.5\nruleend\n");
    // Named Hills so that it can be found after reloading.
    CTerrainRules* t = NewTerrain("Hills");
    t->width = t->depth = 8;
    t->randX = 0.3f;
    t->seed = 99;
    t->Rebuild(heightmap.c_str(), rules.c_str(), true);
    const std::string grid = Snapshot(*t), objects = Objects();
    // The terrain's two counters join the drawn models' triangles and vertices.
    SetVisibility(t->owner, VIS_INSIDE);
    uint32_t a = 0, b = 0, c = 0, d = 0;
    // The first two counters gathered for the terrain's owner must equal its doubleVertexCount and
    // vertexCount.
    GatherDrawStatistics(t->owner, a, b, c, d);
    EXPECT_EQ(uint32_t(t->doubleVertexCount), a);
    EXPECT_EQ(uint32_t(t->vertexCount), b);

    const std::string world = Path("terrain.wld");
    std::string error;
    // Saving, clearing and loading must bring back the same terrain and the same generated
    // objects.
    ASSERT_TRUE(SaveWorld(world.c_str(), &error)) << error;
    ClearWorld();
    ASSERT_TRUE(LoadWorld(world.c_str(), 0, &error)) << error;
    CNode* node = WorldRoot->firstChild ? WorldRoot->firstChild->FindByName("Hills") : nullptr;
    ASSERT_NE(nullptr, node);
    const CTerrainRules* loaded = static_cast<CWorldObject*>(node)->Terrain();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(grid, Snapshot(*loaded));
    EXPECT_EQ(objects, Objects());
    // Files beside the saved world are stored relative to it, so that the level may move: read
    // back, each name leads from the world's folder to the same file.
    const std::filesystem::path folder = std::filesystem::path(world).parent_path();
    // Both files lie beside the world file, so each is stored as a bare file name.
    EXPECT_EQ(std::filesystem::path(heightmap).filename().string(), loaded->heightmapName);
    EXPECT_EQ(std::filesystem::path(rules).filename().string(), loaded->rulesPath);
    EXPECT_TRUE(std::filesystem::equivalent(folder / loaded->heightmapName, heightmap));
    EXPECT_TRUE(std::filesystem::equivalent(folder / loaded->rulesPath, rules));
}

} // namespace
} // namespace terraintest
