// varek-tool rules: the rule set as read and as written, problems by file and line.
#include "tests/tools/ToolTestRig.h"

namespace {

class RulesTool : public ToolTest
{
protected:
    RulesTool() : ToolTest("rules") {}
    // Writes the string's bytes unchanged through the fixture's write helper.
    void text(const std::string& name, const std::string& content) const
    {
        write(name, Bytes(content.begin(), content.end()));
    }
};

TEST_F(RulesTool, ShowsTheRuleSetAndTheFileWrittenBack)
{
    // Mixed case and a backslash path: the expected printout upper-cases the names and lower-cases
    // the path, and the written form renames texturepath to texturepath_standard.
    text("rules.txt", "texturepath D:\\Tex\nfamily 0 grass\nobject 1 tree scale (50%)\n"
                      "TEXTURERULE grass\n slopeend 45\n texture V0 1\nruleend\n");
    const ToolRun r = tool("rules rules.txt");
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("family 0 GRASS (texture missing)")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("object 1 TREE (model not loaded) amount 1")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("texture rule GRASS density 1")) << r.out;
    // Only slopeend is given, so the slope starts at 0.
    EXPECT_NE(std::string::npos, r.out.find("    slope 0 to 45")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("--- as written")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("texturepath_standard d:\\tex\\\n")) << r.out;
    // The written form spells out values the input left out: family 0, slopestart 0 and density 1.
    EXPECT_NE(std::string::npos, r.out.find("rule GRASS\nfamily 0\nslopestart 0\nslopeend 45\ndensity 1\n"
                                            "  texture V0 1\nruleend\n"))
        << r.out;
}

// An object rule may come before the definitions it names: it keeps its entries as when they
// come first, and the file written back holds them.
TEST_F(RulesTool, AnObjectRuleBeforeTheDefinitionsItNamesKeepsItsEntries)
{
    const std::string definitions = "object 1 tree\nobject 2 bush\n";
    // Object 3 is defined in neither file; neither expected printout lists it.
    const std::string rule = "objectrule trees\n object 1 0.5\n object 2 0.25\n object 3 1\nruleend\n";
    text("first.txt", definitions + rule);
    text("later.txt", rule + definitions);
    const ToolRun first = tool("rules first.txt"), later = tool("rules later.txt");
    EXPECT_EQ(0, later.exitCode) << later.err;
    EXPECT_NE(std::string::npos,
              later.out.find("object rule TREES density 1\n"
                             "    height 0 to 1\n    slope 0 to 90\n    direction 0 to 360\n"
                             "    object 1 weight 0.5\n    object 2 weight 0.25\n"))
        << later.out;
    EXPECT_NE(std::string::npos,
              later.out.find("objectrule TREES\n  object 1 0.5\n  object 2 0.25\nruleend\n"))
        << later.out;
    // Everything after the first line must be identical, so the order of rule and definitions
    // changes neither printout. The first line is left out of the comparison.
    EXPECT_EQ(first.out.substr(first.out.find('\n')), later.out.substr(later.out.find('\n')));
}

TEST_F(RulesTool, ProblemsNameFileAndLineAndFail)
{
    text("bad.txt", "rule a\n" + std::string(5000, 'x') + "\nruleend\nfamily 7 rock\n");
    ToolRun r = tool("rules bad.txt");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("bad.txt(2): line of 5000 characters skipped")) << r.err;

    // A misspelt keyword loses its value: it is named, not dropped without a word.
    text("typo.txt", "texturepath_standrad D:\\Tex\nfamily 0 grass\n");
    r = tool("rules typo.txt");
    EXPECT_EQ(1, r.exitCode);
    // The message quotes the line in upper case and the run still ends with exit code 1.
    EXPECT_NE(
        std::string::npos,
        r.err.find("typo.txt(1): 'TEXTUREPATH_STANDRAD D:\\TEX' holds no keyword the rule file knows here; "
                   "the line is ignored"))
        << r.err;
    // An empty file holds no rules.
    text("empty.txt", "\n  \n");
    r = tool("rules empty.txt");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("empty.txt: the file is empty: it holds no rules")) << r.err;

    r = tool("rules missing.txt");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("missing.txt: cannot read the file")) << r.err;
    // Without a file name the command fails.
    EXPECT_EQ(1, tool("rules").exitCode);
}

} // namespace
