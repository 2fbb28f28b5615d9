// Every world the sample tool ships, opened in the editor build and saved back through its own
// "Save World": the file comes back byte for byte, so that a level designer who opens a shipped
// world and saves it changes nothing he did not touch.
#include "tests/sample/SampleTestUtil.h"

#include <fstream>
#include <string>

namespace {

using namespace sampletest;

TEST(ShippedWorldsRun, TheEditorSavesEachShippedWorldBackByteForByte)
{
    for (const char* variant : {"", "alert", "talk", "trade", "street", "police", "large"}) {
        SCOPED_TRACE(*variant ? variant : "sample");
        const fs::path dir = TempFolder(std::string("shipped_world_") + (*variant ? variant : "sample"));
        std::string output;
        ASSERT_TRUE(MakeSample(dir, &output, variant)) << output;
        std::error_code ec;
        ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
        // The editor's window as its other runs have it.
        fs::create_directories(dir / "config" / "varek");
        std::ofstream(dir / "config" / "varek" / "user.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
               "\"MainWnd-W\"=dword:00000280\n\"MainWnd-H\"=dword:000001e0\n";
        const std::vector<uint8_t> shipped = ReadBytes(dir / "Varek.wld");
        ASSERT_GT(shipped.size(), 100000u);
        const auto written = fs::last_write_time(dir / "Varek.wld");

        std::ofstream(dir / "script.txt") << "3 command 32825   # Save World\n"
                                             "6 command 32771   # Exit\n";
        const int rc = RunEditor(dir);
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        EXPECT_EQ(log.find("Save world failed!"), std::string::npos) << log;
        EXPECT_NE(fs::last_write_time(dir / "Varek.wld"), written) << "the editor wrote the world again";
        const std::vector<uint8_t> saved = ReadBytes(dir / "Varek.wld");
        EXPECT_TRUE(saved == shipped) << "sizes " << shipped.size() << " and " << saved.size();
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    }
}

} // namespace
