// varek-tool view on a world of its own that has no hero: the camera stands back to show the
// whole world, and what it shows is drawn, not hidden in the fog.
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "tests/render/HouseWorld.h"

#include <set>

namespace {

using namespace sampletest;

TEST(ViewToolRun, AWorldWithoutAHeroShowsItsHouseOfWalls)
{
    const fs::path dir = TempFolder("view_tool_walls");
    const fs::path world = dir / "walls.wld";
    {
        GameModeFlag = 0;
        // Four walls round a yard ten units wide, the world's only things.
        ClearWorld();
        CreateWorldRoots();
        CModelEntry* wallX = MakeEntry("Wand_x", MakeBoxModel("Wand_x", 10.2f, 1, 0.2f, 0.8f, 0.6f, 0.3f));
        CModelEntry* wallZ = MakeEntry("Wand_z", MakeBoxModel("Wand_z", 0.2f, 1, 10.2f, 0.5f, 0.5f, 0.5f));
        CWorldObject* house = AddGroup(WorldRoot, "Mauern");
        AddModel(house, "north", wallX, CVector(0, 0.5f, 5.1f));
        AddModel(house, "south", wallX, CVector(0, 0.5f, -5.1f));
        AddModel(house, "east", wallZ, CVector(5.1f, 0.5f, 0));
        AddModel(house, "west", wallZ, CVector(-5.1f, 0.5f, 0));
        std::string error;
        ASSERT_TRUE(SaveWorld(world.c_str(), &error)) << error;
        ClearWorld();
        GameModeFlag = 1;
    }
    ASSERT_EQ(RunCommand("cd " + Quote(dir) +
                         " && LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH
                         "' view walls.wld --frames 3 --snapshot walls.bmp > view.txt 2>&1"),
              0)
        << ReadText(dir / "view.txt");
    const std::vector<uint8_t> shot = ReadBytes(dir / "walls.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(shot, 0, 0, &w, &h, &rgb)) << ReadText(dir / "view.txt");
    // The walls stand lighter than the fog's dark grey (88, 88, 80) around them.
    std::set<uint32_t> colours;
    int lighter = 0;
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4)
            if (BmpPixel(shot, x, y, &w, &h, &rgb)) {
                colours.insert(rgb);
                lighter += int(rgb >> 16) > 130;
            }
    EXPECT_GT(colours.size(), 4u) << "the walls, not a picture of one colour";
    EXPECT_GT(lighter, 1000);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
