#pragma once
// The CD audio device as the game uses it: track N is the file music\trackNN.*
// (any format ffmpeg's libraries decode) in the first of the given folders that
// has one. A track plays through the sound output from a position to its end;
// the end of a track posts MM_MCINOTIFY with MCI_NOTIFY_SUCCESSFUL to the notify
// window, as the CD device does. The CD line's volume is the stream's gain.

#include "platform/sound/Sound.h"
#include "platform/win/Window.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

constexpr WPARAM MCI_NOTIFY_SUCCESSFUL = 0x0001;

class CdAudio
{
public:
    CdAudio() = default;
    ~CdAudio();
    CdAudio(const CdAudio&) = delete;
    CdAudio& operator=(const CdAudio&) = delete;

    // False when none of the folders holds a track file.
    bool Open(const std::vector<std::filesystem::path>& folders);
    void Close();
    bool IsOpen() const { return deviceId != 0; }
    uint16_t DeviceId() const { return deviceId; }
    // The highest track number found.
    int TrackCount() const;
    std::filesystem::path TrackFile(int track) const;
    // Length of a track in milliseconds; 0 when it is missing or unreadable.
    uint32_t TrackLengthMs(int track) const;

    // Plays a track from a position to its end. False when the track cannot be played; `why`
    // then says what stopped it.
    bool Play(int track, uint32_t fromMs, Window* notify, std::string* why = nullptr);
    // Stops without a notice; the position stays readable.
    void Stop();
    void Pause();
    void Resume();
    bool IsPlaying();
    int Track() const { return track_; }
    // Position in the current track.
    uint32_t PositionMs();

    // The CD line volume, 0..1.
    void SetVolume(float gain);
    float Volume() const { return volume; }

private:
    struct Decoder;
    void Run(std::unique_ptr<Decoder> decoder, Window* notify);
    void EndWorker();

    std::vector<std::pair<int, std::filesystem::path>> tracks;
    uint16_t deviceId = 0;
    PcmStream stream;
    // The thread that feeds the stream, made with the first track played: until then
    // the device costs nothing but its place in memory.
    struct Worker
    {
        std::thread thread;
        std::condition_variable wake;
    };
    std::unique_ptr<Worker> worker;
    std::mutex mutex;
    bool quit = false;
    bool paused = false;
    int track_ = 0;
    uint32_t fromMs_ = 0;
    std::atomic<uint32_t> stoppedAtMs{0};
    std::atomic<bool> running{false}; // a track plays or is paused
    float volume = 1.0f;
};

} // namespace platform
