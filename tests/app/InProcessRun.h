#pragma once
// Runs of the application object inside a test's process.

#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "platform/files/WinPath.h"
#include "platform/win/Window.h"
#include "tests/support/InstalledHooks.h"
#include "tests/support/WorkingFolder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace shelltest {

// The command line's switches and the settings as a start-up read them, put back at the end of
// a scope: a run, or a test of the parsing, sets them for the rest of the process.
class KeepSwitchesAndSettings
{
public:
    KeepSwitchesAndSettings() : worldFile(WorldFileName) {}
    ~KeepSwitchesAndSettings()
    {
        WindowedFlag = windowed;
        PrimaryOnlyFlag = primaryOnly;
        NoTnLFlag = noTnL;
        ShrinkTexturesFlag = shrinkTextures;
        NoSoundFlag = noSound;
        NoShadowsSwitch = noShadowsSwitch;
        ListenerSwitch = listener;
        LoggingSwitch = logging;
        WorldFileName = worldFile;
        Settings = settings;
        ShadowDisplayFlag = shadowDisplay;
        NoShadowsFlag = noShadows;
    }
    KeepSwitchesAndSettings(const KeepSwitchesAndSettings&) = delete;
    KeepSwitchesAndSettings& operator=(const KeepSwitchesAndSettings&) = delete;

private:
    uint8_t windowed = WindowedFlag, primaryOnly = PrimaryOnlyFlag, noTnL = NoTnLFlag,
            shrinkTextures = ShrinkTexturesFlag, noSound = NoSoundFlag, noShadowsSwitch = NoShadowsSwitch,
            listener = ListenerSwitch, logging = LoggingSwitch, shadowDisplay = ShadowDisplayFlag,
            noShadows = NoShadowsFlag;
    std::string worldFile;
    GameSettings settings = Settings;
};

// A run of the application object in the test's process, as the program's own Run makes it,
// and what such a run leaves that the process did not have before it, put back at the end of
// the scope: the working folder, the program's folder (the start-up makes it the run's), the
// settings' folder, the game mode, the switches and settings, and the hooks (the installs' and
// those a test puts in). The tests of a program share their process.
class InProcessRun
{
public:
    InProcessRun()
    {
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            config_ = config;
        ClearPendingQuit();
    }
    ~InProcessRun()
    {
        ClearPendingQuit();
        platform::SetProgramFolder(programFolder);
        GameModeFlag = gameMode;
        if (config_)
            ::setenv("XDG_CONFIG_HOME", config_->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    InProcessRun(const InProcessRun&) = delete;
    InProcessRun& operator=(const InProcessRun&) = delete;

private:
    // Run starts its message loop with no quit pending; the quit that ended a run in this
    // process would end the next message loop (a later run's, a test's) at once.
    static void ClearPendingQuit()
    {
        struct NoWindow : platform::Application
        {
            bool InitInstance() override { return false; }
        } clear;
        clear.Run();
    }

    testsupport::KeepWorkingFolder folder;
    std::filesystem::path programFolder = platform::ProgramFolder();
    std::optional<std::string> config_;
    uint8_t gameMode = GameModeFlag;
    testsupport::KeepInstalledHooks hooks;
    KeepSwitchesAndSettings switches;
};

} // namespace shelltest
