/*
 * Plays music tracks through a device opened on the program folder, and on the CD path if one is
 * set. Until Open succeeds, deviceId is 0 and every other call returns early. PlayTrack and Replay
 * set the shared CurrentTrack from AudioTrack and start it at 0 ms through PlayRange; the Stop
 * calls reset it to -1. A volume of zero pauses playback and a later non-zero volume restarts it.
 */
#include "GAMES/Rulo2/app/CCdAudio.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/WinPath.h"

#include <algorithm>

constinit CCdAudio CdMusic;
int32_t CurrentTrack = -1;

namespace {

// These are bits of pauseOptions. PauseAtZero lets zero volume pause playback. PauseByStopping
// makes that pause a stop with a saved position, not a device pause.
constexpr uint8_t PauseAtZero = 0x02;
constexpr uint8_t PauseByStopping = 0x01;

} // namespace

int32_t CCdAudio::Open(const char*)
{
    std::vector<std::filesystem::path> folders{platform::ResolvePath(ProgramFolder)};
    if (!CdPath.empty())
        folders.push_back(platform::ResolvePath(CdPath));
    if (!device.Open(folders)) {
        LogPrintf("CD audio: no music track in %s\\music%s%s", ProgramFolder.c_str(),
                  !CdPath.empty() ? " or " : "", CdPath.c_str());
        deviceId = 0;
        // Returns 1 on failure and 0 on success.
        return 1;
    }
    deviceId = device.DeviceId();
    mixer = true;
    // The device's fractional volume scaled to control units and rounded. For example, 0.5 with a
    // maximum of 100 gives 50.5, stored as 50.
    volumeAtOpen = uint32_t(device.Volume() * float(controlMaximum) + 0.5f);
    lineVolume = volumeAtOpen;
    notifyWindow = MainWindow;
    // Bit 0 of openFlags decides whether play requests pass notifyWindow to the device.
    openFlags = notifyWindow ? 1u : 0u;
    pauseOptions = PauseAtZero | PauseByStopping;
    paused = 0;
    return 0;
}

void CCdAudio::PlayRange(uint32_t fromMs)
{
    if (!deviceId)
        return;
    std::string why;
    if (device.Play(CurrentTrack, fromMs, (openFlags & 1) ? notifyWindow : nullptr, &why))
        LogPrintf("CD audio: track %d plays from %u ms", CurrentTrack, fromMs);
    else
        LogPrintf("CD audio: track %d cannot be played: %s", CurrentTrack, why.c_str());
    // If the line is already silent, the track just started is stopped at once, and fromMs is kept
    // as the place to resume.
    if (lineVolume == 0 && (pauseOptions & PauseAtZero)) {
        savedPositionMs = fromMs;
        if (pauseOptions & PauseByStopping)
            device.Stop();
        else
            device.Pause();
        paused = 1;
    }
}

void CCdAudio::PlayTrack(int32_t argument)
{
    // The argument only matters as -1, which skips the call. The track played is always
    // AudioTrack, and nothing happens when it is already current.
    if (!deviceId || argument == -1 || CurrentTrack == AudioTrack)
        return;
    CurrentTrack = AudioTrack;
    PlayRange(0);
}

void CCdAudio::Replay()
{
    if (!deviceId || CurrentTrack == -1)
        return;
    CurrentTrack = AudioTrack;
    PlayRange(0);
}

void CCdAudio::StopPlayback()
{
    CurrentTrack = -1;
    if (deviceId)
        device.Stop();
    paused = 0;
}

int32_t CCdAudio::GetTrack() const
{
    return CurrentTrack;
}

void CCdAudio::SetVolume(int32_t percent)
{
    if (!deviceId || !mixer)
        return;
    percent = std::clamp(percent, 0, 100);
    const uint32_t before = lineVolume;
    // Integer arithmetic rounds down, so 33 percent of a maximum of 100 gives 33.
    lineVolume = controlMaximum * uint32_t(percent) / 100;
    device.SetVolume(float(lineVolume) / float(controlMaximum));
    if (!(pauseOptions & PauseAtZero))
        return;
    // Only the step from non-zero to zero pauses. With no track current, it just marks paused, and
    // the later rise restarts nothing.
    if (lineVolume == 0 && before != 0 && !paused) {
        if (CurrentTrack != -1) {
            if (pauseOptions & PauseByStopping) {
                savedPositionMs = device.PositionMs();
                device.Stop();
            } else {
                device.Pause();
            }
        }
        paused = 1;
    } else if (lineVolume != 0 && paused) {
        paused = 0;
        // Restarts from savedPositionMs, set either by the pause above or by PlayRange.
        if (CurrentTrack != -1) {
            if (pauseOptions & PauseByStopping)
                device.Play(CurrentTrack, savedPositionMs, (openFlags & 1) ? notifyWindow : nullptr);
            else
                device.Resume();
        }
    }
}

void CCdAudio::Stop()
{
    CurrentTrack = -1;
    paused = 0;
    if (deviceId)
        device.Stop();
}

void CCdAudio::Close()
{
    Stop();
    if (!deviceId)
        return;
    // Puts back the device volume read at Open before closing.
    device.SetVolume(float(volumeAtOpen) / float(controlMaximum));
    device.Close();
    deviceId = 0;
}
