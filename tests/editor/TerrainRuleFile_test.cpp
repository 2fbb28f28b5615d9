// The rule file: the lenient reader's keyword order, what the writer leaves
// out, and files that survive write, read, write unchanged.
#include "tests/editor/TerrainTestUtil.h"

#include <fstream>

#include "tests/world/WorldTestUtil.h"

namespace terraintest {
namespace {

// Read keeps the written file's path in file, since logged problems begin with that path and the
// line number.
class TerrainRuleFile : public TerrainTest
{
protected:
    void Read(const std::string& text)
    {
        file = Write("rules.txt", text);
        t.Parse(file.c_str());
    }
    // The written file is read back in binary so its line endings are compared exactly as written.
    std::string Written()
    {
        const std::string out = Path("written.txt");
        EXPECT_TRUE(t.Write(out.c_str()));
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string file;
    CTerrainRules t;
};

TEST_F(TerrainRuleFile, KeywordsAreFoundAnywhereInTheirOrder)
{
    struct Case
    {
        const char* text;
        std::function<void(const CTerrainRules&)> check;
    };
    // Each case is parsed into a record of its own, so rules from one case never reach the next.
    const Case cases[] = {
        {"TEXTURERULE GRASS\nruleend\nrule grass2\nruleend\n",
         [](const CTerrainRules& r) {
             // TEXTURERULE and rule both open a texture rule whatever their letter case, and names
             // are stored upper-case.
             ASSERT_EQ(2, r.textureRules.count());
             EXPECT_STREQ("GRASS", r.textureRules[0].name.c_str());
             EXPECT_STREQ("GRASS2", r.textureRules[1].name.c_str());
         }},
        {"objectrule trees\nruleend\n",
         [](const CTerrainRules& r) {
             EXPECT_EQ(0, r.textureRules.count());
             ASSERT_EQ(1, r.objectRules.count());
             EXPECT_STREQ("TREES", r.objectRules[0].name.c_str());
         }},
        {"rule a\nX DENSITY 0.5\nslopeend 45\nruleend\n",
         [](const CTerrainRules& r) {
             ASSERT_EQ(1, r.textureRules.count());
             // Text in front of the keyword stays in the value, which is then no number: named, and
             // the default kept (it stood as a density of 0 without a word).
             EXPECT_EQ(1.0f, r.textureRules[0].density);
             ASSERT_EQ(1u, r.ruleProblems.size());
             EXPECT_NE(r.ruleProblems[0].find("(2): DENSITY 'X 0.5' is no number the rules can take"),
                       std::string::npos)
                 << r.ruleProblems[0];
             // Slopes are written in degrees and stored in radians: 45 becomes 45 / 180 * pi.
             EXPECT_FLOAT_EQ(45.0f / 180.0f * 3.1415927f, r.textureRules[0].slopeEnd);
         }},
        {"family 1 rock\nFAMILY 5 STONE\n",
         [](const CTerrainRules& r) {
             // Only slots 0 to 3 exist; family 5 sets none of them, and an unset slot reads NONE.
             EXPECT_STREQ("NONE", r.FamilyName(0));
             EXPECT_STREQ("ROCK", r.FamilyName(1));
             EXPECT_STREQ("NONE", r.FamilyName(2));
             EXPECT_STREQ("NONE", r.FamilyName(3));
         }},
        {"texturepath_standard D:\\TEX\ntexturepath_generated  gen \ntexturepath e:\\other // later one "
         "wins\n",
         [](const CTerrainRules& r) {
             // Spaces around a path are trimmed, each path gets a closing backslash, the //
             // comment is cut off, and plain texturepath sets the standard path again, so the last
             // line's value stays.
             EXPECT_EQ("e:\\other\\", r.standardPath) << "as written";
             EXPECT_EQ("gen\\", r.generatedPath);
         }},
        // "texture v2" alone is a weight that is no number: named, and the line ignored (it made an
        // entry of weight 0); with its weight given the entry comes.
        {"family 2 rock\nrule a\nfamily 2\n texture V0 1\nruleend\nrule b\n texture V1 2\nfamily 7\n texture "
         "v2 0\n texture v2\nruleend\n",
         [](const CTerrainRules& r) {
             ASSERT_EQ(2, r.textureRules.count());
             EXPECT_EQ(2, r.textureRules[0].entries[0]->family);
             EXPECT_EQ(2, r.textureRules[1].entries[0]->family) << "the family carries over";
             ASSERT_EQ(2, r.textureRules[1].entries.count());
             EXPECT_EQ(0, r.textureRules[1].entries[1]->family) << "a number outside 0 to 3 selects 0";
             EXPECT_FLOAT_EQ(2.0f, r.textureRules[1].weightSum);
             ASSERT_EQ(2u, r.ruleProblems.size());
             EXPECT_NE(r.ruleProblems[0].find("(8): family number 7 outside 0 to 3: family 0 taken"),
                       std::string::npos)
                 << r.ruleProblems[0];
             EXPECT_NE(r.ruleProblems[1].find("(10): texture 's weight 'V2' is no number"), std::string::npos)
                 << r.ruleProblems[1];
         }},
        {"rule open\ntexture V0 1\n",
         [](const CTerrainRules& r) {
             // Without ruleend the rule is never stored.
             EXPECT_EQ(0, r.textureRules.count()) << "an unclosed rule is dropped";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTerrainRules fresh;
        const std::string path = Write("case.txt", c.text);
        fresh.Parse(path.c_str());
        c.check(fresh);
    }
}

TEST_F(TerrainRuleFile, DefaultRangesAreNotWritten)
{
    // Rule plain gives every range at its default; steep moves only slopestart and heightend.
    Read("rule plain\nheightstart 0\nheightend 1\nslopestart 0\nslopeend 90\ndirectionstart 0\n"
         "directionend 360\nruleend\nrule steep\nslopestart 30\nheightend 0.5\nruleend\n");
    const std::string text = Written();
    const size_t steep = text.find("rule STEEP");
    ASSERT_NE(std::string::npos, steep);
    // The slice between the two headers relies on PLAIN being written before STEEP, in the order
    // read.
    const std::string plain = text.substr(text.find("rule PLAIN"), steep - text.find("rule PLAIN"));
    EXPECT_EQ(std::string::npos, plain.find("height")) << plain;
    EXPECT_EQ(std::string::npos, plain.find("slope")) << plain;
    EXPECT_EQ(std::string::npos, plain.find("direction")) << plain;
    const std::string rest = text.substr(steep);
    // Once either end of a range differs from its default, both lines are written, the default end
    // included.
    EXPECT_NE(std::string::npos, rest.find("slopestart 30\nslopeend 90\n")) << rest;
    EXPECT_NE(std::string::npos, rest.find("heightstart 0\nheightend 0.5\n")) << rest;
}

TEST_F(TerrainRuleFile, WhatCannotBeLoadedSurvivesWriteReadWrite)
{
    // Only Tree is registered as a model, so object 2 finds one and SHRUBBERY stays without a
    // model.
    worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    const std::string folder = std::string(100, 'x') + "\\textures";
    // The path line must exceed 78 characters for the test to cover lines longer than that.
    ASSERT_GT(folder.size() + std::string("texturepath_standard ").size(), 78u);
    Read("texturepath_standard " + folder +
         "\n"
         "family 0 grass\nfamily 1 rock\n"
         "object 2 tree scale (0.8, 1.25) rotate (0, 360) amount (3) // a definition longer than 78 "
         "characters\n"
         "object 3 shrubbery scale (50%) rotate (10%) amount (2)\n"
         "rule grass\n texture V0 0.75\n texture LOOSE 0.25\nruleend\n"
         "objectrule trees\n object 2 0.5\n object 3 0.25\nruleend\n");
    ASSERT_EQ(1, t.textureRules.count());
    // LOOSE names no texture that exists, yet its entry is kept so it can be written back.
    EXPECT_EQ(2, t.textureRules[0].entries.count()) << "missing textures keep their entries";
    // Defining numbers 2 and 3 gives a count of four slots.
    ASSERT_EQ(4, t.objectDefinitions.count());
    EXPECT_NE(nullptr, t.objectDefinitions[2].model);
    EXPECT_EQ(nullptr, t.objectDefinitions[3].model);
    EXPECT_STREQ("SHRUBBERY", t.objectDefinitions[3].modelName.c_str());
    ASSERT_EQ(1, t.objectRules.count());
    EXPECT_EQ(2u, t.objectRules[0].objects.size());

    const std::string first = Written();
    // A definition without a model is written with its stored upper-case name and its percent
    // forms as read.
    EXPECT_NE(std::string::npos, first.find("object 3 SHRUBBERY scale (50%) rotate (10%) amount (2)"))
        << first;
    EXPECT_NE(std::string::npos, first.find("  texture LOOSE 0.25")) << first;
    EXPECT_NE(std::string::npos, first.find("  object 3 0.25")) << first;
    // A loaded definition is written with the model's own name, Tree.
    EXPECT_NE(std::string::npos, first.find("object 2 Tree scale (0.8, 1.25) rotate (0, 360) amount (3)"))
        << first;
    EXPECT_NE(std::string::npos,
              first.find("texturepath_standard " + std::string(100, 'x') + "\\textures\\"));

    // A second record reads the first output and writes it again; the bytes must match.
    CTerrainRules again;
    const std::string copy = Write("copy.txt", first);
    again.Parse(copy.c_str());
    const std::string out = Path("second.txt");
    ASSERT_TRUE(again.Write(out.c_str()));
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(first, std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST_F(TerrainRuleFile, LongLinesAreReadWholeOrRefusedByName)
{
    const std::string name(90, 'G');
    Read("rule " + name + "\nruleend\nrule " + std::string(5000, 'H') + "\nruleend\n");
    ASSERT_EQ(1, t.textureRules.count());
    EXPECT_EQ(name, t.textureRules[0].name.c_str());
    EXPECT_TRUE(Logged(file + "(3): line of 5005 characters skipped")) << Log();
    ASSERT_EQ(1u, t.ruleProblems.size());
}

// Numbers as other programs write them: a decimal comma is read, a word is named with its line
// (both stood as 0).
TEST_F(TerrainRuleFile, DecimalCommasAreReadAndWordsNamed)
{
    worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    Read("object 0 tree\nrule a\nheightstart 0,3\ndensity zwei\ntexture V0 0,5\nruleend\n"
         "objectrule b\nheightend 0,75\nobject 0 1,5\nruleend\n");
    ASSERT_EQ(1, t.textureRules.count());
    EXPECT_FLOAT_EQ(0.3f, t.textureRules[0].heightStart);
    // "zwei" is refused, so the density keeps its default of 1, and the logged value is
    // upper-case.
    EXPECT_FLOAT_EQ(1.0f, t.textureRules[0].density) << "the default kept";
    EXPECT_FLOAT_EQ(0.5f, t.textureRules[0].weightSum);
    ASSERT_EQ(1, t.objectRules.count());
    EXPECT_FLOAT_EQ(0.75f, t.objectRules[0].heightEnd);
    ASSERT_EQ(1u, t.objectRules[0].objects.size());
    EXPECT_FLOAT_EQ(1.5f, t.objectRules[0].objects[0].weight);
    EXPECT_TRUE(Logged(file + "(4): DENSITY 'ZWEI' is no number the rules can take; the line is ignored"))
        << Log();
    EXPECT_EQ(1u, t.ruleProblems.size());
}

TEST_F(TerrainRuleFile, OutOfRangeNumbersAreIgnoredWithALine)
{
    worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    Read("object 5000 tree\nobject -1 tree\nobject 1 tree\nobjectrule r\nobject 9999 1\nobject 1 "
         "0.5\nruleend\n"
         "family 9 rock\n");
    EXPECT_EQ(2, t.objectDefinitions.count());
    ASSERT_EQ(1, t.objectRules.count());
    ASSERT_EQ(1u, t.objectRules[0].objects.size());
    EXPECT_EQ(1, t.objectRules[0].objects[0].object);
    EXPECT_EQ(4u, t.ruleProblems.size());
    EXPECT_TRUE(Logged(file + "(1): object definition number 5000")) << Log();
    EXPECT_TRUE(Logged(file + "(5): object number 9999")) << Log();
}

TEST_F(TerrainRuleFile, DefinitionsStayWhenAFileNamesNoneAndMissingFilesInvalidate)
{
    CModelEntry* tree = worldtest::AddEntry("Tree", ModelsTree, 2.0f);
    // A position given to the model before the file is read.
    tree->model->translation = CVector(1, 2, 3);
    Read("object 0 tree scale (50%)\n");
    // The generator places the copies: the model's own position is set to 0.
    EXPECT_EQ(tree->model->translation.x, 0.0f);
    EXPECT_EQ(tree->model->translation.y, 0.0f);
    EXPECT_EQ(tree->model->translation.z, 0.0f);
    // A file with no object lines leaves the definitions of the file read before it.
    Read("rule a\nruleend\n");
    ASSERT_EQ(1, t.objectDefinitions.count());
    EXPECT_NE(nullptr, t.objectDefinitions[0].model);
    EXPECT_EQ(1, t.objectDefinitions[0].scalePercentFlag);
    // scale (50%) sets the percent flag with 50, and with no rotate part the rotation percent
    // stays at 100.
    EXPECT_FLOAT_EQ(50.0f, t.objectDefinitions[0].scalePercent);
    EXPECT_FLOAT_EQ(100.0f, t.objectDefinitions[0].rotatePercent) << "no ROTATE part";

    // valid is set by hand so that its drop to 0 can only come from the missing file.
    t.valid = 1;
    t.Parse(Path("absent.txt").c_str());
    EXPECT_EQ(0, t.valid);
    EXPECT_EQ(1, t.textureRules.count()) << "nothing else is touched";
    // After the failed read, Write returns false.
    EXPECT_FALSE(t.Write("x"));
}

} // namespace
} // namespace terraintest
