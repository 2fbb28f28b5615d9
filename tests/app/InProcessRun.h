#pragma once
// Runs of the application object inside a test's process.

#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "platform/files/WinPath.h"
#include "platform/win/Window.h"
#include "tests/support/WorkingFolder.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace shelltest {

// A run of the application object in the test's process, as the program's own Run makes it,
// and what such a run leaves that the process did not have before it, put back at the end of
// the scope: the working folder, the program's folder (the start-up makes it the run's), the
// settings' folder, the game mode, the window drawing's hooks and the frame hooks a test puts
// in. The tests of a program share their process.
class InProcessRun
{
public:
    InProcessRun()
    {
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            config_ = config;
        // Run starts its message loop with no quit pending; a quit posted at the end of an
        // earlier run in this process would end this one's loop at once.
        struct NoWindow : platform::Application
        {
            bool InitInstance() override { return false; }
        } clear;
        clear.Run();
    }
    ~InProcessRun()
    {
        platform::SetProgramFolder(programFolder_);
        FrameClockHooks = frameHooks_;
        AppHooks = appHooks_;
        GameModeFlag = gameMode_;
        if (config_)
            ::setenv("XDG_CONFIG_HOME", config_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    InProcessRun(const InProcessRun&) = delete;
    InProcessRun& operator=(const InProcessRun&) = delete;

private:
    testsupport::KeepWorkingFolder folder_;
    std::filesystem::path programFolder_ = platform::ProgramFolder();
    std::optional<std::string> config_;
    uint8_t gameMode_ = GameModeFlag;
    StartupHooks appHooks_ = AppHooks;
    FrameHooks frameHooks_ = FrameClockHooks;
};

} // namespace shelltest
