// Every world the sample tool ships, opened in the editor build and saved back through its own
// "Save World": the file comes back byte for byte, so that a level designer who opens a shipped
// world and saves it changes nothing he did not touch.
#include "tests/sample/SampleTestUtil.h"

#include <string>

namespace {

using namespace sampletest;

TEST(ShippedWorldsRun, TheEditorSavesEachShippedWorldBackByteForByte)
{
    for (const char* variant : {"", "alert", "talk", "trade", "street", "police", "large"}) {
        SCOPED_TRACE(*variant ? variant : "sample");
        const fs::path dir = TempFolder(std::string("shipped_world_") + (*variant ? variant : "sample"));
        ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir, variant));
        const std::vector<uint8_t> shipped = ReadBytes(dir / "Varek.wld");
        ASSERT_GT(shipped.size(), 100000u);
        // A level folder shared with others: they can read the world before the save and after.
        fs::permissions(dir / "Varek.wld", fs::perms(0644));
        std::string log;
        ASSERT_NO_FATAL_FAILURE(SaveWorldInEditor(dir, &log));
        const std::vector<uint8_t> saved = ReadBytes(dir / "Varek.wld");
        EXPECT_TRUE(saved == shipped) << "sizes " << shipped.size() << " and " << saved.size();
        EXPECT_EQ(int(fs::status(dir / "Varek.wld").permissions()), 0644) << "mode (decimal)";
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    }
}

} // namespace
