// The placement rules dialog and the Terrain Properties window driven through
// their handlers, as the toolkit calls them.
#include "tests/editor/TerrainTestUtil.h"

#include "GAMES/Rulo2/editor/terrain/TerrainPropertiesDlg.h"
#include "GAMES/Rulo2/editor/terrain/TerrainRulesDlg.h"
#include "tests/world/WorldTestUtil.h"

namespace terraintest {
namespace {

using TerrainDialogs = TerrainTest;

TEST_F(TerrainDialogs, AddingARuleUpdatesTheOneOfThatNameAndFillsZeroRanges)
{
    // Fresh rules parsed from a file with one texture rule, grass, and a density; its row shows
    // TEXRULE in column 2.
    CTerrainRules t;
    const std::string rules = Write("rules.txt", "rule grass\ndensity 0.5\nruleend\n");
    t.Parse(rules.c_str());
    TerrainRulesDlg dlg(&t);
    dlg.OnInitDialog();
    ASSERT_EQ(1u, dlg.rules.size());
    EXPECT_EQ("TEXRULE", dlg.rules[0][2]);

    // The padded lower-case name matches the existing rule, so adding updates its density to 0.25
    // instead of making a second rule.
    dlg.ruleName = " grass ";
    dlg.density = 0.25f;
    dlg.OnAddRule();
    ASSERT_EQ(1, t.textureRules.count()) << "grass is GRASS";
    EXPECT_FLOAT_EQ(0.25f, t.textureRules[0].density);
    // Zero range ends are filled before storing: height up to 1, slope up to 90 degrees and
    // direction up to 360 degrees, kept in the rule in radians, 1.5707964 and 6.2831855.
    EXPECT_EQ(1.0f, dlg.heightEnd);
    EXPECT_EQ(90.0f, dlg.slopeEnd);
    EXPECT_EQ(360.0f, dlg.directionEnd);
    const CGeneratorRule& r = t.textureRules[0];
    EXPECT_EQ(0.0f, r.heightStart);
    EXPECT_EQ(1.0f, r.heightEnd);
    EXPECT_EQ(1.5707964f, r.slopeEnd);
    EXPECT_EQ(6.2831855f, r.directionEnd);
    EXPECT_EQ("0.00\xB0 - 90.00\xB0", dlg.rules[0][6]);

    // Written without range lines, as a rule read with the defaults is.
    const std::string text = t.WriteText();
    EXPECT_EQ(std::string::npos, text.find("slope")) << text;

    dlg.ruleName = "trees";
    dlg.ruleType = "ObjectRule";
    // Switching the type to ObjectRule disables the density field.
    dlg.OnRuleTypeChange();
    EXPECT_FALSE(dlg.densityEnabled);
    dlg.OnAddRule();
    ASSERT_EQ(1, t.objectRules.count());
    ASSERT_EQ(2u, dlg.rules.size());
    // Clicking the second row loads it, so Remove deletes the object rule and leaves the grass
    // rule.
    dlg.OnRulesClick(1);
    EXPECT_EQ("ObjectRule", dlg.ruleType);
    dlg.OnRemoveRule();
    EXPECT_EQ(0, t.objectRules.count());
    EXPECT_EQ(1, t.textureRules.count());
}

TEST_F(TerrainDialogs, RemovingAnObjectKeepsTheNumbersOfTheOthers)
{
    // Two model entries; the "bush" typed below finds Bush whatever the case.
    worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    worldtest::AddEntry("Bush", ModelsTree, 1.0f);
    CTerrainRules t;
    TerrainRulesDlg dlg(&t);
    dlg.OnInitDialog();
    // Numbers 0 to 4, Tree and bush in turn, with amounts 1 to 5.
    for (int i = 0; i < 5; ++i) {
        dlg.objectNumber = std::to_string(i);
        dlg.objectName = i % 2 ? "bush" : "Tree";
        dlg.scalePercentFlag = true;
        dlg.scalePercent = 25.0f;
        dlg.amount = i + 1;
        dlg.OnAddObject();
    }
    ASSERT_EQ(5u, dlg.objects.size());
    dlg.objectNumber = "2";
    // Removing number 2 leaves slot 2 without a model instead of shifting the later slots: slot 3
    // keeps amount 4, slot 4 keeps 5, and the list shows four rows.
    dlg.OnRemoveObject();
    ASSERT_EQ(5, t.objectDefinitions.count());
    EXPECT_EQ(nullptr, t.objectDefinitions[2].model);
    EXPECT_EQ(4, t.objectDefinitions[3].amount);
    EXPECT_EQ(5, t.objectDefinitions[4].amount);
    ASSERT_EQ(4u, dlg.objects.size());
    for (const auto& row : dlg.objects)
        EXPECT_NE("2", row[0]);
    EXPECT_EQ(" 25%", dlg.objects[2][2]);

    // An unknown number is logged, and number 5000 adds no definition.
    dlg.objectNumber = "9";
    dlg.OnRemoveObject();
    EXPECT_TRUE(Logged("Object definition number 9 does not exist")) << Log();
    dlg.objectNumber = "5000";
    dlg.objectName = "Tree";
    dlg.OnAddObject();
    EXPECT_EQ(5, t.objectDefinitions.count());
}

TEST_F(TerrainDialogs, OkAsksForAPathOnlyWhenThereIsNone)
{
    CTerrainRules t;
    TerrainRulesDlg dlg(&t);
    dlg.OnInitDialog();
    // The lambdas capture nothing, so the answer they return lives in a static, cleared first
    // because statics keep their value across tests.
    static std::string answer;
    answer.clear();
    // An empty answer still closes with OK but leaves the rules without a path.
    EXPECT_EQ(TerrainRulesDlg::IDOK, dlg.OnOK([] { return answer; }));
    EXPECT_TRUE(t.rulesPath.empty());
    // With a path given, the rules are written there.
    answer = Path("asked.txt");
    dlg.OnOK([] { return answer; });
    EXPECT_TRUE(fs::exists(answer));
}

TEST_F(TerrainDialogs, PropertiesRecalcRepeatsAndForgetsADeletedTerrain)
{
    // A 6 by 6 heightmap whose pixels rise with x and y as x*40 + y*5.
    const std::string map = Heightmap("map.tif", 6, 6, [](int x, int y) { return uint8_t(x * 40 + y * 5); });
    const std::string rules = Write("rules.txt", "rule all\nruleend\n");
    CTerrainRules* t = NewTerrain();
    CWorldObject* node = t->owner;
    TerrainPropertiesDlg window;
    window.SetTerrain(t);
    // SetTerrain fills the fields from the terrain, here width 30.
    EXPECT_EQ(30.0f, window.width);
    window.imageName = map;
    window.rulesName = rules;
    // Entered as a percentage: 50 is stored as 0.5.
    window.randX = 50.0f;
    window.OnRecalc();
    ASSERT_EQ(1, t->valid);
    EXPECT_FLOAT_EQ(0.5f, t->randX);
    const auto first = t->groupVertices;
    // A second Recalc with the same inputs gives the same vertices, byte for byte in the first
    // group.
    window.OnRecalc();
    ASSERT_EQ(first.size(), t->groupVertices.size());
    EXPECT_EQ(0, std::memcmp(first[0].data(), t->groupVertices[0].data(),
                             first[0].size() * sizeof(STerrainVertex)));
    EXPECT_EQ(map, t->heightmapName);

    // Out of range: nothing is written.
    window.randX = 150.0f;
    std::string message;
    EXPECT_FALSE(window.ReadControls(&message));
    EXPECT_EQ("Please enter a number between 0 and 100.", message);
    window.OnRecalc();
    EXPECT_FLOAT_EQ(0.5f, t->randX);
    window.randX = 50.0f;
    window.texResX = 2.0f;
    EXPECT_FALSE(window.ReadControls());
    window.texResX = 1.0f;

    // With calcHeightmap set, Recalc leaves the terrain invalid and without vertices.
    window.calcHeightmap = 1;
    window.OnRecalc();
    EXPECT_EQ(0, t->valid);
    EXPECT_EQ(0, t->vertexCount);

    // Deleting the owner node makes the window let go of its terrain; the three handlers are then
    // called with none.
    node->Remove();
    delete node;
    EXPECT_EQ(nullptr, window.Terrain());
    window.OnRecalc();
    window.OnCalc();
    window.OnEdit([](CTerrainRules*) { return true; });
}

} // namespace
} // namespace terraintest
