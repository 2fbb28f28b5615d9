// After every other run of this program: the game runs together start and update every task type a
// level designer can place. ctest orders these two around the others (tests/sample/CMakeLists.txt):
// the first empties the counts' folder, the last reads what the runs left there.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sample/SampleTestUtil.h"

namespace {

using namespace sampletest;

const char* const kSetUpName = "TaskTypes.ACountFolderOfTheirOwnForTheRuns";
const char* const kCheckName = "TaskTypes.TheRunsTogetherStartAndUpdateEveryPlaceableType";

TEST(TaskTypes, ACountFolderOfTheirOwnForTheRuns)
{
    std::error_code ec;
    fs::remove_all(TaskCountFolder(), ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::create_directories(TaskCountFolder(), ec);
    ASSERT_FALSE(ec) << ec.message();
}

TEST(TaskTypes, TheRunsTogetherStartAndUpdateEveryPlaceableType)
{
    // Only a run of the whole program's tests shows what the sample reaches.
    std::vector<std::string> missing;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const std::string name = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
            if (name.find("DISABLED_") == std::string::npos && name != kSetUpName && name != kCheckName &&
                !fs::exists(TaskCountFolder() / (name + ".ran")))
                missing.push_back(name);
        }
    }
    if (!missing.empty())
        GTEST_SKIP() << missing.size() << " of this program's runs did not run since the folder was emptied, "
                     << "e.g. " << missing.front();

    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(TaskCountFolder()))
        if (entry.path().extension() == ".counts")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    std::string command = std::string("'") + VAREK_TOOL_PATH + "' tasks unreached";
    for (const std::string& file : files)
        command += " " + Quote(file);
    const fs::path report = TaskCountFolder() / "unreached.txt";
    const int rc = RunCommand(command + " > " + Quote(report) + " 2>&1");
    const std::string text = ReadText(report);
    ASSERT_TRUE(rc == 0 || rc == 1) << text;

    // The tool lists the unreached types after its "Unreached:" line, one quoted name a line.
    std::set<std::string> unreached;
    std::istringstream lines(text.substr(std::min(text.size(), text.find("\nUnreached: "))));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open != std::string::npos && close > open)
            unreached.insert(line.substr(open + 1, close - open - 1));
    }
    EXPECT_EQ(rc == 1, !unreached.empty()) << text;
    std::string names;
    for (const std::string& type : unreached)
        names += " \"" + type + "\"";
    EXPECT_TRUE(unreached.empty()) << "no run started and updated:" << names << "\n" << text;
}

} // namespace
