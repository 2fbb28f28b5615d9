#pragma once
// What a program played, heard through a recorded output: the sound library's wave writer takes
// the place of the sound card and writes every sample the program mixes into a file, in real time.
// While the program runs its heartbeat file is read, so that each frame's end has its moment in the
// recording, and a test measures the loudness of the stretch that follows a player's step.
#include "tests/sample/SampleTestUtil.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

namespace sampletest {

struct SSoundRecording
{
    int rc = -1;
    int rate = 0;
    int channels = 0;
    int bits = 0;
    // Every channel's samples, interleaved, scaled to 16 bits.
    std::vector<int16_t> samples;
    // The frame's number -> when it was done, in seconds of the recording.
    std::map<int, double> frameDone;

    double Seconds() const { return rate && channels ? double(samples.size()) / channels / rate : 0.0; }

    // The loudest sample between the two moments (seconds), any channel.
    int Peak(double from, double to) const
    {
        int peak = 0;
        for (size_t i = Index(from); i < Index(to); ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        return peak;
    }

    // The root mean square of the samples between the two moments: a steady sound's loudness.
    double Rms(double from, double to) const
    {
        double sum = 0;
        const size_t a = Index(from), b = Index(to);
        for (size_t i = a; i < b; ++i)
            sum += double(samples[i]) * double(samples[i]);
        return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
    }

    // The first moment from `from` on where a stretch of `step` seconds is quieter than `rms`;
    // the recording's end when none is.
    double QuietFrom(double from, double rms, double step = 0.25) const
    {
        for (double t = std::max(0.0, from); t < Seconds(); t += step / 4)
            if (Rms(t, t + step) < rms)
                return t;
        return Seconds();
    }

    // The first moment from `from` on where a stretch of `step` seconds is louder than `rms`; the
    // recording's end when none is.
    double LoudFrom(double from, double rms, double step = 0.25) const
    {
        for (double t = std::max(0.0, from); t < Seconds(); t += step / 4)
            if (Rms(t, t + step) > rms)
                return t;
        return Seconds();
    }

    // The loudest stretch of `step` seconds between the two moments, as its root mean square.
    double LoudestRms(double from, double to, double step = 0.25) const
    {
        double loudest = 0;
        for (double t = std::max(0.0, from); t + step <= std::min(to, Seconds()); t += step / 4)
            loudest = std::max(loudest, Rms(t, t + step));
        return loudest;
    }

    // When frame `frame` was done: the first heartbeat at or after it; -1 when none came.
    double Done(int frame) const
    {
        const auto at = frameDone.lower_bound(frame);
        return at == frameDone.end() ? -1.0 : at->second;
    }

    // The loudness from `from` to `to` in steps, for a message: "12.0 s 6831 | ...".
    std::string Timeline(double from, double to, double step = 0.25) const
    {
        std::string text;
        char line[64];
        for (double t = std::max(0.0, from); t < std::min(to, Seconds()); t += step) {
            std::snprintf(line, sizeof line, "%.2f s peak %d rms %.0f\n", t, Peak(t, t + step),
                          Rms(t, t + step));
            text += line;
        }
        return text;
    }

private:
    size_t Index(double seconds) const
    {
        const double frame = std::max(0.0, seconds) * rate;
        return std::min(samples.size(), size_t(frame) * size_t(channels));
    }
};

// The sound library's settings that send what the program plays into `wave`: one channel of
// 16-bit samples at 11,025 Hz, enough to tell a sound from silence, a twentieth of the default's
// size.
inline std::string WaveWriterSettings(const fs::path& dir, const fs::path& wave)
{
    const fs::path conf = dir / "alsoft-wave.conf";
    std::ofstream(conf) << "[general]\ndrivers = wave\nchannels = mono\nsample-type = int16\nfrequency = "
                           "11025\nhrtf = false\n[wave]\nfile = "
                        << wave.string() << "\n";
    return "ALSOFT_DRIVERS=wave ALSOFT_CONF=" + Quote(conf);
}

// The settings file of the installation in `dir` with the three volumes (percent), as the options
// leave them; speech has no slider of its own.
inline void WriteVolumeSettings(const fs::path& dir, int sfx, int music, int speech)
{
    fs::create_directories(dir / "config" / "varek");
    char values[160];
    std::snprintf(values, sizeof values,
                  "\"SFXVolume\"=dword:%08x\n\"MusicVolume\"=dword:%08x\n\"SpeechVolume\"=dword:%08x\n", sfx,
                  music, speech);
    std::ofstream(dir / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
        << values;
}

// Reads the wave writer's file: its format chunk and every whole sample frame after "data" (the
// writer fills in the chunk's size only when the device closes).
inline bool ReadWave(const fs::path& wave, SSoundRecording& r)
{
    const std::string bytes = ReadText(wave);
    const size_t fmt = bytes.find("fmt ");
    const size_t data = bytes.find("data", fmt == std::string::npos ? 0 : fmt);
    if (fmt == std::string::npos || data == std::string::npos || bytes.size() < fmt + 24)
        return false;
    const auto u16 = [&](size_t at) {
        return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8;
    };
    r.channels = int(u16(fmt + 10));
    r.rate = int(u16(fmt + 12) | u16(fmt + 14) << 16);
    const int bits = r.bits = int(u16(fmt + 22));
    if (r.channels < 1 || r.rate < 1 || (bits != 16 && bits != 32))
        return false;
    const size_t width = size_t(bits / 8) * size_t(r.channels);
    const size_t count = (bytes.size() - data - 8) / width * size_t(r.channels);
    r.samples.resize(count);
    const char* p = bytes.data() + data + 8;
    for (size_t i = 0; i < count; ++i) {
        if (bits == 16) {
            std::memcpy(&r.samples[i], p + 2 * i, 2);
        } else {
            float f = 0;
            std::memcpy(&f, p + 4 * i, 4);
            r.samples[i] = int16_t(std::clamp(f * 32767.0f, -32767.0f, 32767.0f));
        }
    }
    return true;
}

// Runs `command` in `dir` (a program started with VAREK_HEARTBEAT=beat.txt and the settings of
// `WaveWriterSettings(dir, dir / "sound.wav")`) and keeps what it played. The recording's moment 0
// is found from the file's growth: at any moment it holds at most what was mixed since then (the
// writer's buffer and a busy machine hold back the rest), so the earliest moment the sizes seen
// give is the nearest; a file that shrinks was begun anew.
inline SSoundRecording RunRecorded(const fs::path& dir, const std::string& command)
{
    SSoundRecording r;
    const fs::path wave = dir / "sound.wav";
    std::error_code ec;
    fs::remove(wave, ec);
    fs::remove(dir / "beat.txt", ec);
    std::atomic<bool> ended{false};
    std::thread run([&] {
        r.rc = RunCommand(command);
        ended = true;
    });
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> opened;
    size_t dataAt = 0;
    double bytesPerSecond = 0;
    std::map<int, Clock::time_point> done;
    uintmax_t last = 0;
    while (!ended) {
        const Clock::time_point now = Clock::now();
        const auto size = fs::file_size(wave, ec);
        // A device opened again (the sound engine asks for more voices than the device opened
        // ahead at the start has) writes the file anew: the recording begins again.
        if (!ec && size < last)
            opened.reset();
        if (!ec)
            last = size;
        if (!ec && bytesPerSecond == 0 && size > 128) {
            SSoundRecording header;
            const std::string bytes = ReadText(wave);
            const size_t data = bytes.find("data");
            if (data != std::string::npos && ReadWave(wave, header)) {
                dataAt = data + 8;
                bytesPerSecond = double(header.rate) * header.channels * header.bits / 8;
            }
        }
        if (!ec && bytesPerSecond > 0 && size >= dataAt) {
            const auto mixed = std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double>(double(size - dataAt) / bytesPerSecond));
            if (!opened || now - mixed < *opened)
                opened = now - mixed;
        }
        const std::string beat = ReadText(dir / "beat.txt");
        if (!beat.empty())
            done.emplace(std::atoi(beat.c_str()), now);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.join();
    if (opened)
        for (const auto& [frame, at] : done)
            r.frameDone[frame] = std::chrono::duration<double>(at - *opened).count();
    ReadWave(wave, r);
    // For a look at a failed run: when each frame was done, in seconds of the recording.
    std::ofstream frames(dir / "sound-frames.txt");
    for (const auto& [frame, at] : r.frameDone)
        frames << frame << " " << at << "\n";
    return r;
}

} // namespace sampletest
