// The game's CD music: the configured track from the installation's music folder,
// its volume on the CD line, and the loop through the main window's end notice.
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/sound/WaveReader.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace {

// Builds a mono, 16-bit, 22050 Hz WAV of a 4000-amplitude sine lasting `ms` milliseconds. For 2000
// ms that is 44100 samples and 88200 data bytes, since each sample is two bytes.
std::string Track(uint32_t ms)
{
    // The rate is multiplied before dividing so that short lengths keep their samples: 300 ms
    // gives 22050 * 300 / 1000 = 6615 samples.
    std::vector<int16_t> s(size_t(22050) * ms / 1000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(4000 * std::sin(double(i) * 0.02));
    return platform::WaveFileBytes(1, 22050, 16, s.data(), s.size() * 2);
}

class CdMusicTest : public ::testing::Test
{
protected:
    // Each test starts with track 3 configured, no current track, `ProgramFolder` under the
    // temporary folder and logging into log.txt. `MainWindow` is set before any test calls `Open`,
    // and the tests expect `Open` to take this window as `notifyWindow`.
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
        ProgramFolder = (dir.path / "inst").string();
        CdPath.clear();
        AudioTrack = 3;
        CurrentTrack = -1;
        log = (dir.path / "log.txt").string();
        // The log has to go to a file because `Notices` reads the logged notices back from it.
        LogPrintfSetTarget(&logging, log.c_str());
        window = new CMainWindow();
        ASSERT_TRUE(window->CreateMainWindow());
        MainWindow = window;
    }
    // The music is closed while the window it notifies still exists. The window is destroyed only
    // if it is still live, and is deleted after that.
    void TearDown() override
    {
        CdMusic.Close();
        if (window->IsWindow())
            window->DestroyWindow();
        delete window;
        MainWindow = nullptr;
        // Clearing the target stops any later logging from reaching this fixture's file.
        LogPrintfSetTarget(nullptr, "");
    }
    // Pumps messages in 10 ms waits until `condition` holds or `ms` passes, because notices only
    // arrive through pumped messages. The condition is checked once more at the end, so one that
    // becomes true at the deadline still counts.
    bool PumpUntil(const std::function<bool()>& condition, int ms = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!condition() && std::chrono::steady_clock::now() < end)
            platform::WaitAndPumpMessages(10);
        return condition();
    }
    // Rereads the whole log on every call and counts each occurrence of `MCI_NOTIFY`.
    int Notices() const
    {
        std::ifstream in(log);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        int n = 0;
        for (size_t p = text.find("MCI_NOTIFY"); p != std::string::npos; p = text.find("MCI_NOTIFY", p + 1))
            ++n;
        return n;
    }

    TempDir dir;
    std::string log;
    uint8_t logging = 1;
    CMainWindow* window = nullptr;
};

TEST_F(CdMusicTest, WithoutATrackNothingHappens)
{
    // No track file has been written, so `Open` returns 1. Every call after it leaves the track at
    // -1 and the device silent.
    EXPECT_EQ(CdMusic.Open(InstallSourcePath.c_str()), 1);
    CdMusic.PlayTrack(3);
    EXPECT_EQ(CdMusic.GetTrack(), -1);
    CdMusic.SetVolume(0);
    CdMusic.Replay();
    EXPECT_FALSE(CdMusic.device.IsPlaying());
}

TEST_F(CdMusicTest, PlaysTheConfiguredTrackOnceAndAgainAfterAStop)
{
    dir.Write("inst/music/track03.wav", Track(2000));
    ASSERT_EQ(CdMusic.Open(InstallSourcePath.c_str()), 0);
    EXPECT_EQ(CdMusic.notifyWindow, window);
    EXPECT_EQ(CdMusic.pauseOptions, 3);
    CdMusic.PlayTrack(-1); // only gates the call
    EXPECT_EQ(CdMusic.GetTrack(), -1);
    CdMusic.PlayTrack(4); // the configured track plays, whatever is asked
    EXPECT_EQ(CdMusic.GetTrack(), 3);
    // Waits for at least 300 ms of playback, so the next check can show that repeating `PlayTrack`
    // did not restart the track.
    ASSERT_TRUE(PumpUntil([&] { return CdMusic.device.PositionMs() >= 300; }));
    CdMusic.PlayTrack(4); // already current: it goes on
    EXPECT_GE(CdMusic.device.PositionMs(), 300u);
    CdMusic.StopPlayback();
    EXPECT_EQ(CdMusic.GetTrack(), -1);
    EXPECT_FALSE(CdMusic.device.IsPlaying());
    const auto started = std::chrono::steady_clock::now();
    CdMusic.PlayTrack(4);
    // From the start again: no more played than the time since.
    const uint32_t position = CdMusic.device.PositionMs();
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    // The 100 ms allowance covers one mixing period on top of the real time that has passed since
    // the call.
    EXPECT_LT(position, uint32_t(since) + 100);
    EXPECT_TRUE(CdMusic.device.IsPlaying());
}

TEST_F(CdMusicTest, VolumeZeroPausesAndFiftyGoesOnFromThere)
{
    dir.Write("inst/music/track03.wav", Track(2000));
    ASSERT_EQ(CdMusic.Open(InstallSourcePath.c_str()), 0);
    CdMusic.SetVolume(150);
    // Values out of range saturate: 150 gives 65535, and -5 gives 0 further down.
    EXPECT_EQ(CdMusic.lineVolume, 65535u);
    CdMusic.PlayTrack(3);
    // The track plays for a while first, however late a busy machine starts it.
    ASSERT_TRUE(PumpUntil([&] { return CdMusic.device.PositionMs() >= 300; }));
    CdMusic.SetVolume(0);
    EXPECT_EQ(CdMusic.paused, 1);
    EXPECT_FALSE(CdMusic.device.IsPlaying());
    const uint32_t at = CdMusic.savedPositionMs;
    EXPECT_GE(at, 300u);
    // Stays paused for 200 ms. If that time were played, the position would pass `at + since +
    // 100`.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto resumed = std::chrono::steady_clock::now();
    CdMusic.SetVolume(50);
    EXPECT_EQ(CdMusic.paused, 0);
    EXPECT_TRUE(CdMusic.device.IsPlaying());
    // It goes on from where it stopped: the paused time is not played, only what
    // has passed since the resume (and one mixing period).
    const uint32_t position = CdMusic.device.PositionMs();
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - resumed)
            .count();
    EXPECT_GE(position, at);
    EXPECT_LT(position, at + uint32_t(since) + 100);
    // A setting of 50 reaches the device as a volume of 0.5.
    EXPECT_NEAR(CdMusic.device.Volume(), 0.5f, 0.001f);
    CdMusic.SetVolume(-5);
    EXPECT_EQ(CdMusic.lineVolume, 0u);
}

TEST_F(CdMusicTest, TheEndOfTheTrackPlaysItAgainThroughTheNotice)
{
    // A 300 ms track ends quickly. Two logged notices show that the end was noticed and the track
    // started again, and the track stays 3.
    dir.Write("inst/music/track03.wav", Track(300));
    ASSERT_EQ(CdMusic.Open(InstallSourcePath.c_str()), 0);
    CdMusic.PlayTrack(3);
    ASSERT_TRUE(PumpUntil([&] { return Notices() >= 2; }));
    EXPECT_EQ(CdMusic.GetTrack(), 3);
    CdMusic.StopPlayback();
}

} // namespace
