// The bar down the street on the sample installation: the barkeeper keeps the places of his three
// tables and three spots to dance on from the start, and his guests walk to them on their own,
// wherever the hero is.
#include "tests/sample/BurglaryLevel.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

using namespace sampletest;

class BarRun : public GameInstallation
{
};

TEST_F(BarRun, TheBarkeeperKeepsHisPlacesAndHisGuestsWalkToThem)
{
    // A guest needs about a second and a half to reach his place.
    std::ofstream(dir / "script.txt") << "60 where \\Kneipe\\Gast\n";
    ASSERT_EQ(RunScriptedGame(dir, 62), 0) << ReadText(dir / "output.txt");
    ExpectTaskTypesRan(dir, {"Bar Server", "Bar Client"});
    const std::string log = ReadText(dir / "log.txt");
    const std::string mark = "Where \\Kneipe\\Gast at ";
    const size_t at = log.find(mark);
    ASSERT_NE(at, std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    int ms = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at + mark.size(), "%d ms: %f %f %f", &ms, &x, &y, &z), 4)
        << log.substr(at, 80);

    // The first guest stands on one of the places the barkeeper's task names.
    ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
    g_WorldRoot->ResolveObjectIds();
    const CWorldObject* keeper = Placed("Wirt");
    ASSERT_NE(keeper, nullptr);
    ASSERT_TRUE(keeper->objectLogic && keeper->objectLogic->ownTaskList);
    const CTaskItem& server = *keeper->objectLogic->ownTaskList->tasks.front();
    ASSERT_EQ(TaskName(server), "Bar Server");
    std::string places;
    bool onPlace = false;
    for (size_t i = 0; i < 9; ++i)
        if (const auto* p = ParamAt<CPositionParam>(server, i)) {
            onPlace = onPlace || std::hypot(p->x - x, p->z - z) < 0.01f;
            places += " (" + std::to_string(p->x) + ", " + std::to_string(p->z) + ")";
        }
    EXPECT_TRUE(onPlace) << "guest at (" << x << ", " << z << "), places" << places;
    ClearWorld();
}

} // namespace
