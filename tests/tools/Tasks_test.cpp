// varek-tool tasks unreached: the placeable task types that no run's count file shows both started
// and updated.
#include "tests/tools/ToolTestRig.h"

#include <sstream>

namespace {

class TasksTool : public ToolTest
{
protected:
    TasksTool() : ToolTest("tasks") {}
    void text(const std::string& name, const std::string& content) const
    {
        write(name, Bytes(content.begin(), content.end()));
    }
    // The names the tool lists as unreached, in its order.
    static std::vector<std::string> Unreached(const std::string& out)
    {
        std::vector<std::string> names;
        const size_t from = out.find("\nUnreached: ");
        // Without the header the stream is empty and the list comes back empty.
        std::istringstream lines(from == std::string::npos ? std::string() : out.substr(from + 1));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line))
            if (line.size() > 4 && line.compare(0, 3, "  \"") == 0 && line.back() == '"')
                names.push_back(line.substr(3, line.size() - 4));
        return names;
    }
};

TEST_F(TasksTool, ListsThePlaceableTypesAndNamesEveryOneNoFileShowsStartedAndUpdated)
{
    // A run that started nothing reaches nothing: every placeable type is named, none of the
    // hidden ones or the rows without a task.
    text("none.txt", "# task types started in the run: started updated name\n");
    ToolRun r = tool("tasks unreached none.txt");
    EXPECT_EQ(1, r.exitCode) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Placeable task types: 77\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Unreached: 77 of 77\n")) << r.out;
    const std::vector<std::string> all = Unreached(r.out);
    ASSERT_EQ(77u, all.size()) << r.out;
    // A sample of names that must be listed, some of them with spaces in them.
    for (const char* name : {"SetFlag", "Walk", "Alarmanlage", "Set Open State", "Check doors and windows",
                             "Bar Client", "Map Area", "Reduce Crimerate"})
        EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
    // Names that must never be listed.
    for (const char* name :
         {"None", "EMPTY", "FrozenCharacter", "StopWalking", "WalkAndDo", "WalkTo", "HeroRecord"})
        EXPECT_EQ(std::find(all.begin(), all.end(), name), all.end()) << name;

    // Every placeable type but the last three in two files, the hidden ones beside them.
    std::string first = "# counts\n", second = "\n";
    for (size_t i = 0; i + 3 < all.size(); ++i)
        (i % 2 ? second : first) +=
            std::to_string(i + 1) + " " + std::to_string(2 * i + 1) + " " + all[i] + "\n";
    // A hidden type in a count file is accepted: the exit code below depends on unreached types
    // only.
    first += "4 9 WalkTo\n";
    // The last three placeable names; the third file of each case decides whether they are
    // reached.
    const std::string &a = all[all.size() - 3], &b = all[all.size() - 2], &c = all[all.size() - 1];
    const struct
    {
        const char* what;
        std::string extra; // a third file
        std::vector<std::string> unreached;
    } cases[] = {
        {"the last three missing", "", {a, b, c}},
        {"one started, never updated", "1 0 " + a + "\n2 5 " + b + "\n3 3 " + c + "\n", {a}},
        {"one updated, never started", "1 1 " + a + "\n0 5 " + b + "\n3 3 " + c + "\n", {b}},
        {"all three, the names' trailing blanks and CRs aside",
         "1 1 " + a + "\r\n  7\t8 " + b + " \n3 3 " + c,
         {}},
        {"counts in two lines of one type add up",
         "0 1 " + a + "\n1 0 " + a + "\n1 1 " + b + "\n1 1 " + c + "\n",
         {}},
    };
    for (const auto& k : cases) {
        text("first.txt", first);
        text("second.txt", second);
        text("third.txt", k.extra);
        r = tool("tasks unreached first.txt second.txt third.txt");
        // Exit code 0 exactly when no type is unreached.
        EXPECT_EQ(k.unreached.empty() ? 0 : 1, r.exitCode) << k.what << "\n" << r.err;
        EXPECT_EQ(k.unreached, Unreached(r.out)) << k.what << "\n" << r.out;
        EXPECT_NE(std::string::npos,
                  r.out.find("Unreached: " + std::to_string(k.unreached.size()) + " of 77\n"))
            << k.what << "\n"
            << r.out;
    }
    // What each type shows adds up over the files.
    EXPECT_NE(std::string::npos, r.out.find("\"" + all[0] + "\" started 1 updated 1\n")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("\"" + a + "\" started 1 updated 1\n")) << r.out;
}

TEST_F(TasksTool, AFileThatIsNoCountFileIsNamedWithItsLineAndFails)
{
    const struct
    {
        std::string content, message;
    } cases[] = {
        {"1 1 Walk\n1 1 Wandern\n", "bad.txt(2): 'Wandern' is no task type of the table"},
        {"1 1 EMPTY\n", "bad.txt(1): 'EMPTY' is no task type of the table"},
        {"# a comment\n\n1 Walk\n", "bad.txt(3): '1 Walk' is no count line"},
        {"1 1\n", "bad.txt(1): '1 1' is no count line"},
        {"-1 1 Walk\n", "bad.txt(1): '-1 1 Walk' is no count line"},
        {"99999999999999999999999 1 Walk\n", "bad.txt(1): '99999999999999999999999 1 Walk' is no count line"},
        {"1 1 Walk\n1x 1 Walk\n", "bad.txt(2): '1x 1 Walk' is no count line"},
        {std::string("1 1 Wa\0lk\n", 10), "bad.txt(1): not a text line"},
    };
    for (const auto& k : cases) {
        // good.txt comes first and is valid, so the error must come from bad.txt, and no verdict
        // is printed at all.
        text("good.txt", "1 1 Walk\n");
        text("bad.txt", k.content);
        const ToolRun r = tool("tasks unreached good.txt bad.txt");
        EXPECT_EQ(1, r.exitCode) << k.content;
        EXPECT_NE(std::string::npos, r.err.find(k.message)) << k.content << "\n" << r.err;
        EXPECT_EQ(std::string::npos, r.out.find("Unreached")) << "nothing judged on a bad file\n" << r.out;
    }
    ToolRun r = tool("tasks unreached missing.txt");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("missing.txt: cannot open")) << r.err;
    // No file names: the usage line is printed.
    r = tool("tasks unreached");
    EXPECT_EQ(1, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find("tasks unreached FILE...")) << r.err;
}

} // namespace
