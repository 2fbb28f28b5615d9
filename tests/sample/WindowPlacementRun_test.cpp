// The game's window opens where the settings say it stood when the game last ended, and at the
// settings' default place on a first start; ending the game keeps the place for the next start.
#include "tests/sample/SampleTestUtil.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace sampletest;

class WindowPlacementRun : public GameInstallation
{
};

// Where the script's `windows` line saw the main window on the screen.
bool MainWindowAt(const std::string& log, int* x, int* y, int* w, int* h)
{
    const size_t at = log.find("Main window at ");
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at, "Main window at %d %d size %d x %d", x, y, w, h) == 4;
}

TEST_F(WindowPlacementRun, TheWindowOpensAtTheStoredPlaceOrAtTheDefaultOneAndKeepsItForTheNextStart)
{
    const fs::path reg = dir / "config" / "varek" / "user.reg";
    struct Case
    {
        const char* stored; // the settings' text before the start; empty: a first start
        int x, y;
    };
    for (const Case& c :
         {Case{"", 180, 100}, Case{"\"MainWnd-X\"=dword:0000012c\n\"MainWnd-Y\"=dword:000000c8\n", 300, 200},
          // Stored on a wider screen: brought onto the 1024 x 768 one at its right edge.
          Case{"\"MainWnd-X\"=dword:000007d0\n\"MainWnd-Y\"=dword:00000064\n", 384, 100}}) {
        SCOPED_TRACE(c.stored);
        fs::remove_all(dir / "config");
        if (*c.stored) {
            fs::create_directories(reg.parent_path());
            std::ofstream(reg)
                << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
                << c.stored;
        }
        std::ofstream(dir / "script.txt") << "2 windows   # where the window stands on the screen\n";
        ASSERT_EQ(RunGameScript(dir, 3), 0) << ReadText(dir / "output.txt");
        const std::string log = ReadText(dir / "log.txt");
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(MainWindowAt(log, &x, &y, &w, &h)) << log;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        const std::string stored = ReadText(reg);
        char line[64];
        std::snprintf(line, sizeof line, "\"MainWnd-X\"=dword:%08x", c.x);
        EXPECT_NE(stored.find(line), std::string::npos) << line << "\n" << stored;
        std::snprintf(line, sizeof line, "\"MainWnd-Y\"=dword:%08x", c.y);
        EXPECT_NE(stored.find(line), std::string::npos) << line << "\n" << stored;
    }
}

} // namespace
