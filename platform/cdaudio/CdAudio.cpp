/*
 * Finds numbered track files in a music subfolder of the given folders, decodes one track at a
 * time with ffmpeg's libraries, and feeds 16-bit samples to a PcmStream from a worker thread. Open
 * builds the sorted track list. Play opens a Decoder, opens the stream with the decoder's channel
 * count and rate, then starts Run on the worker, which owns that Decoder. Run, Pause and Resume
 * share quit and paused under the mutex. EndWorker joins the worker before Play starts another one
 * and inside Close, so at most one Run feeds the stream at a time.
 */
#include "platform/cdaudio/CdAudio.h"

#include "platform/media/Media.h"

#include "platform/media/AvApi.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// "track03.ogg" gives 3; anything else 0.
int TrackNumber(const std::string& name)
{
    // A name needs at least "trackNN." to match; "track3.ogg" fails because index 7 holds 'o', not
    // '.'.
    if (name.size() < 8)
        return 0;
    std::string lower;
    for (char c : name)
        lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    if (lower.compare(0, 5, "track") != 0 || lower[7] != '.' || !std::isdigit(uint8_t(lower[5])) ||
        !std::isdigit(uint8_t(lower[6])))
        return 0;
    // "Track12.wav" gives 12; "track00.ogg" gives 0, which Open skips as no track.
    return (lower[5] - '0') * 10 + (lower[6] - '0');
}

// Keep this much sound queued ahead of the play position.
constexpr uint32_t AheadMs = 500;

} // namespace

// One track file decoded to interleaved 16-bit samples.
struct CdAudio::Decoder
{
    // A failed Open can leave some of these set; the destructor releases whatever was made.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int channels = 0;
    int rate = 0;
    bool draining = false;
    bool ended = false;

    ~Decoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Open(const std::filesystem::path& path)
    {
        if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
            return false;
        if (avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        // The stream is opened with this count, which comes from OutputChannels and may differ
        // from the file's own channel count.
        channels = media::OutputChannels(codec->ch_layout.nb_channels);
        rate = codec->sample_rate;
        return packet && frame && rate > 0;
    }

    uint32_t LengthMs() const
    {
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            return uint32_t(format->duration / (AV_TIME_BASE / 1000));
        return 0;
    }

    // Appends the next decoded samples; false once everything is decoded.
    bool Next(std::vector<int16_t>& out)
    {
        // Each pass tries to take a frame; when none is ready, one packet is read and sent.
        // Packets from other streams are dropped. Once draining has started, any result other than
        // a frame ends decoding.
        while (!ended) {
            const int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                media::AppendS16(frame, out);
                av_frame_unref(frame);
                return true;
            }
            if (r == AVERROR_EOF) {
                ended = true;
                break;
            }
            if (draining) {
                ended = true;
                break;
            }
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                // The end of the file: what the decoder still holds comes out too.
                avcodec_send_packet(codec, nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
        return false;
    }
};

CdAudio::~CdAudio()
{
    Close();
}

bool CdAudio::Open(const std::vector<std::filesystem::path>& folders)
{
    Close();
    for (const auto& folder : folders) {
        std::error_code ec;
        std::filesystem::path music;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            // Matches "music" in any letter case by folding ASCII capitals; if several entries
            // match, the last one found wins.
            if (e.is_directory(ec) && name.size() == 5 && (name[0] == 'm' || name[0] == 'M') &&
                std::equal(name.begin(), name.end(), "music", [](char a, char b) { return (a | 0x20) == b; }))
                music = e.path();
        }
        if (music.empty())
            continue;
        for (const auto& e : std::filesystem::directory_iterator(music, ec)) {
            const int n = TrackNumber(e.path().filename().string());
            // Earlier folders win: a track number that is already listed is not taken again from a
            // later folder.
            if (n > 0 &&
                std::none_of(tracks.begin(), tracks.end(), [&](const auto& t) { return t.first == n; }))
                tracks.emplace_back(n, e.path());
        }
    }
    // Sorting by number makes back() the highest, so TrackCount counts gaps: tracks 2 and 5 give
    // 5.
    std::sort(tracks.begin(), tracks.end());
    if (tracks.empty())
        return false;
    // The fixed id works both as the open flag and as the LPARAM of the end notice.
    deviceId = 1;
    return true;
}

void CdAudio::Close()
{
    // Clearing running first makes PositionMs fall back to stoppedAtMs while the worker stops.
    running = false;
    EndWorker();
    stream.Close();
    tracks.clear();
    deviceId = 0;
    track_ = 0;
}

int CdAudio::TrackCount() const
{
    return tracks.empty() ? 0 : tracks.back().first;
}

std::filesystem::path CdAudio::TrackFile(int track) const
{
    for (const auto& t : tracks)
        if (t.first == track)
            return t.second;
    return {};
}

uint32_t CdAudio::TrackLengthMs(int track) const
{
    const auto file = TrackFile(track);
    // Opens a separate Decoder only to read the header; this does not touch the playing track.
    Decoder d;
    if (file.empty() || !d.Open(file))
        return 0;
    return d.LengthMs();
}

void CdAudio::EndWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // quit is set under the mutex, so Run sees it at its next check or wake.
        quit = true;
    }
    if (worker) {
        worker->wake.notify_all();
        if (worker->thread.joinable())
            worker->thread.join();
    }
    // Reset after the join, so the next worker's loop can run; no thread reads it in between.
    quit = false;
}

bool CdAudio::Play(int track, uint32_t fromMs, Window* notify, std::string* why)
{
    auto fail = [why](std::string text) {
        if (why)
            *why = std::move(text);
        return false;
    };
    if (!IsOpen())
        return fail("no music device is open");
    // The old worker must stop before the stream is reopened with another format.
    EndWorker();
    auto decoder = std::make_unique<Decoder>();
    const auto file = TrackFile(track);
    if (file.empty())
        return fail("the music folder has no such track");
    if (!decoder->Open(file)) {
        std::fprintf(stderr, "CD audio: track %d (%s) cannot be played\n", track, file.string().c_str());
        // The track is there: it is the file that fails, not the folder.
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        return fail("'" + file.string() + "' " +
                    (ec          ? "cannot be read: " + ec.message()
                     : size == 0 ? std::string("is empty")
                                 : std::string("cannot be read or is no sound the game can play")));
    }
    // A depth of 16 bits matches the interleaved int16 samples that Next produces.
    if (!stream.Open(uint16_t(decoder->channels), uint32_t(decoder->rate), 16))
        return fail("the sound output cannot be opened");
    stream.SetGain(volume);
    track_ = track;
    fromMs_ = fromMs;
    stoppedAtMs = fromMs;
    paused = false;
    running = true;
    stream.Play();
    if (!worker)
        worker = std::make_unique<Worker>();
    // The Worker object is reused; its thread is assigned again after EndWorker's join.
    worker->thread = std::thread(&CdAudio::Run, this, std::move(decoder), notify);
    return true;
}

void CdAudio::Run(std::unique_ptr<Decoder> d, Window* notify)
{
    // For example, starting at 1500 ms at 44100 Hz in stereo gives frameBytes 4 and skip
    // 1500*44100/1000*4 = 264,600 bytes.
    const uint64_t frameBytes = uint64_t(d->channels) * 2;
    // Samples before the start position are decoded and dropped, so a position
    // found by counting samples is met exactly.
    uint64_t skip = uint64_t(fromMs_) * uint64_t(d->rate) / 1000 * frameBytes;
    std::vector<int16_t> samples;
    bool more = true;
    std::unique_lock<std::mutex> lock(mutex);
    while (!quit) {
        // The bytes queued but not yet played, clamped so they never go below zero.
        const uint64_t ahead = stream.QueuedBytes() - std::min(stream.QueuedBytes(), stream.PlayedBytes());
        // At 44100 Hz stereo the target is 44100*4*500/1000 = 88,200 bytes. Decoding runs with the
        // lock released so that Pause, Resume and EndWorker do not wait on it.
        if (more && ahead < uint64_t(d->rate) * frameBytes * AheadMs / 1000) {
            lock.unlock();
            samples.clear();
            more = d->Next(samples);
            uint64_t bytes = samples.size() * 2;
            const uint8_t* data = reinterpret_cast<const uint8_t*>(samples.data());
            const uint64_t dropped = std::min(skip, bytes);
            skip -= dropped;
            if (bytes > dropped)
                stream.Queue(data + dropped, size_t(bytes - dropped));
            lock.lock();
            continue;
        }
        // A paused stream that has played everything queued is not taken as the track's end.
        if (!more && !paused && stream.PlayedBytes() >= stream.QueuedBytes()) {
            // The track has played to its end.
            stoppedAtMs = fromMs_ + uint32_t(stream.PlayedBytes() * 1000 /
                                             std::max<uint32_t>(1, stream.BytesPerSecond()));
            running = false;
            stream.Stop();
            if (notify)
                notify->PostMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, LPARAM(deviceId));
            break;
        }
        // Wakes every 20 ms to top up the queue, or at once when EndWorker notifies.
        worker->wake.wait_for(lock, std::chrono::milliseconds(20));
    }
}

void CdAudio::Stop()
{
    // Read before running is cleared, while PositionMs still counts the played bytes.
    stoppedAtMs = PositionMs();
    running = false;
    EndWorker();
    stream.Stop();
    paused = false;
}

void CdAudio::Pause()
{
    std::lock_guard<std::mutex> lock(mutex);
    paused = true;
    stream.Pause();
}

void CdAudio::Resume()
{
    std::lock_guard<std::mutex> lock(mutex);
    paused = false;
    stream.Play();
}

bool CdAudio::IsPlaying()
{
    return stream.IsPlaying();
}

uint32_t CdAudio::PositionMs()
{
    const uint32_t perSecond = stream.BytesPerSecond();
    // With nothing playing, or a stream with no rate, this gives the position saved at the last
    // stop or end.
    if (!running || perSecond == 0)
        return stoppedAtMs;
    // For example, fromMs 1500 with 176,400 bytes played at 176,400 bytes/s gives 2500.
    return fromMs_ + uint32_t(stream.PlayedBytes() * 1000 / perSecond);
}

void CdAudio::SetVolume(float gain)
{
    // Out-of-range gains are clamped, so 1.5 becomes 1.0; the stored value is applied again by the
    // next Play.
    volume = std::clamp(gain, 0.0f, 1.0f);
    stream.SetGain(volume);
}

} // namespace platform
