// The start-up's sound steps, in process: the sound manager reads the installation's sound
// definitions and the music takes its volume from the settings; with NOSOUND neither the sound
// manager nor the music's volume is touched.

#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/InstallApp.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "platform/sound/WaveReader.h"
#include "tests/app/InProcessRun.h"
#include "tests/app/ShellWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a mono 22050 Hz WAV with every sample at 1000. For example, 100 ms gives 2205 samples, or
// 4410 bytes.
std::string Tone(uint32_t ms)
{
    std::vector<int16_t> s(size_t(22050) * ms / 1000, 1000);
    return platform::WaveFileBytes(1, 22050, 16, s.data(), s.size() * 2);
}

std::string ReadWholeFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one start-up left behind. The music volume starts at -1 so an unread value cannot pass
// either check.
struct SStartUp
{
    bool manager = false;
    size_t sounds = 0, names = 0;
    float musicVolume = -1.0f;
    std::string log;
};

// Runs the game in process with the window and logging switches, plus one extra switch. It exits
// after one frame. The state is taken right after InitInstance, and the names list is cleared
// first so only this run's definitions are counted. GameModeFlag and NoSoundFlag are reset
// afterwards for the next run.
SStartUp StartUp(const fs::path& dir, const char* extra)
{
    SStartUp seen;
    std::vector<const char*> argv{"Varek", "-window", "-logging"};
    if (extra)
        argv.push_back(extra);
    GameModeFlag = 0;
    SoundNames.clear();
    {
        // The block ends the app's lifetime before the log is read.
        CGameApp app(int(argv.size()), argv.data());
        app.exitAfterFrames = 1;
        EXPECT_TRUE(app.InitInstance());
        seen.manager = SoundManager != nullptr;
        seen.sounds = SoundList.size();
        seen.names = SoundNames.size();
        seen.musicVolume = CdMusic.device.Volume();
        while (platform::PumpMessages())
            app.OnIdle(0);
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    GameModeFlag = 1;
    NoSoundFlag = 0;
    seen.log = ReadWholeFile(dir / "log.txt");
    return seen;
}

// Sets up an installation with two sounds, a music track and a definitions file. The user settings
// store MusicVolume as dword 0x32, which is 50 and is expected to be read as 0.5.
TEST(StartUpSound, DefinitionsAndMusicVolumeUnlessNoSound)
{
    const shelltest::InProcessRun run;
    fs::path cwd;
    const fs::path dir = shelltest::EnterRunFolder("varek_shell_sound", &cwd);
    InstallSubsystems();
    InstallWindowDrawing();
    CreateWorldRoots();
    fs::create_directories(dir / "sounds");
    fs::create_directories(dir / "music");
    std::ofstream(dir / "sounds" / "door1.wav", std::ios::binary) << Tone(100);
    std::ofstream(dir / "sounds" / "bell.wav", std::ios::binary) << Tone(200);
    std::ofstream(dir / "music" / "track03.wav", std::ios::binary) << Tone(300);
    // The second line ends in an empty field. The checks below expect neither a missing-comma nor
    // a group message for it.
    std::ofstream(dir / "data" / "sounds.txt") << "DOOR_OPEN = door1.wav, SFX, , 2, 3D // the front door\n"
                                                  "BELL = bell.wav, SFX, DEMAND, 1, \n";
    fs::create_directories(dir / "config" / "varek");
    std::ofstream(dir / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"MusicVolume\"=dword:00000032\n";

    const SStartUp sound = StartUp(dir, nullptr);
    EXPECT_TRUE(sound.manager);
    EXPECT_EQ(sound.sounds, 2u);
    EXPECT_EQ(sound.names, 2u);
    EXPECT_NEAR(sound.musicVolume, 0.5f, 0.01f);
    for (const char* message : {"komma expexted", "no valid group specifyer"})
        EXPECT_EQ(sound.log.find(message), std::string::npos) << sound.log;

    // Removing the log keeps the second run's messages apart from the first run's.
    fs::remove(dir / "log.txt");
    const SStartUp quiet = StartUp(dir, "-NOSOUND");
    EXPECT_FALSE(quiet.manager);
    EXPECT_EQ(quiet.sounds, 0u);
    EXPECT_EQ(quiet.names, 0u) << "the definitions are not read";
    EXPECT_FLOAT_EQ(quiet.musicVolume, 1.0f) << "the music's volume stays as the device had it";

    // The run folder is removed only when everything passed, so a failure leaves it in place.
    fs::current_path(cwd);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
