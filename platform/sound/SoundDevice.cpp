/*
 * Implements the sound interfaces on one OpenAL device and context that the whole process shares,
 * counted by users through AcquireAl and ReleaseAl and optionally opened ahead on a thread. Voice
 * wraps one AL source, which is either bound to a shared static AL buffer or fed a queue of AL
 * buffers. SoundBufferImpl builds ring cursors, volume, pan, frequency, 3-D placement and stop
 * events on top of a Voice. DirectSoundImpl creates the buffers and registers them in a
 * DeviceState; listener commits and a 20 ms periodic poller walk that state to apply 3-D settings
 * and set stop events. PcmStream drives a bare Voice under its own mutex, and every AL call needs
 * an acquired device first.
 */
#include "platform/sound/Sound.h"

#include "platform/sound/AlApi.h"

#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace {

// One AL device and context for the whole process, shared by every user.
std::mutex AlMutex;
// The number of current acquisitions. The device and context exist exactly while this is above
// zero: they open on the step from 0 to 1 and close on the step from 1 to 0.
int AlUsers = 0;
ALCdevice* AlDevice = nullptr;
ALCcontext* AlContext = nullptr;
// 0: the library's own number of sources.
std::atomic<uint32_t> AlSources{0};

// Opens the default device and makes a context current only for the first user; later calls just
// add a user. On failure nothing stays open and the count is unchanged, so a caller that got false
// must not call ReleaseAl.
bool AcquireAlNow()
{
    std::lock_guard<std::mutex> lock(AlMutex);
    if (AlUsers == 0) {
        AlDevice = alcOpenDevice(nullptr);
        if (!AlDevice)
            return false;
        // Nothing here uses effects: without sends every voice of the context is smaller.
        ALCint attributes[5] = {ALC_MAX_AUXILIARY_SENDS, 0, 0, 0, 0};
        // With a source count set, slots 2 and 3 become an ALC_MONO_SOURCES pair. Otherwise slot 2
        // stays 0 and ends the attribute list early. The count is clamped so it fits the signed
        // ALCint.
        if (const uint32_t sources = AlSources.load()) {
            attributes[2] = ALC_MONO_SOURCES;
            attributes[3] = ALCint(std::min<uint32_t>(sources, INT32_MAX));
        }
        AlContext = alcCreateContext(AlDevice, attributes);
        // Either failure closes whatever was made and nulls both globals, so the next acquisition
        // starts again from nothing.
        if (!AlContext || !alcMakeContextCurrent(AlContext)) {
            if (AlContext)
                alcDestroyContext(AlContext);
            alcCloseDevice(AlDevice);
            AlContext = nullptr;
            AlDevice = nullptr;
            return false;
        }
        // The inverse-distance model with clamping uses each source's reference and maximum
        // distance, which ApplyPlacement takes from a 3-D buffer's minimum and maximum distance.
        // Sources that are not 3-D use roll-off 0, so distance never changes their gain.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }
    ++AlUsers;
    return true;
}

// The device opened ahead on its own thread (PrepareSoundDevice): the first
// user takes over its reference; whatever is left is closed at exit.
struct SPreparedAl
{
    // Guards the thread and opened against PrepareSoundDevice and TakeOver racing each other.
    std::mutex mutex;
    // Optional so that the whole is laid out by the compiler: a thread object is not.
    std::optional<std::thread> thread;
    // True when the preparing thread's AcquireAlNow succeeded and that user reference has not yet
    // been handed on.
    bool opened = false;
    // Waits for the opening; true when its reference is handed to the caller.
    bool TakeOver()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The join is what makes the first user wait for the preparing thread. After it, joinable
        // is false, so later calls skip straight to the exchange.
        if (thread && thread->joinable())
            thread->join();
        // The exchange lets only one caller inherit the prepared reference. Every later caller
        // gets false and acquires its own user through AcquireAlNow.
        return std::exchange(opened, false);
    }
    ~SPreparedAl();
};
// constinit forces constant initialization, which the constexpr constructors of the mutex and the
// optional allow. The object is therefore ready before any dynamic initializer could call
// PrepareSoundDevice. Its destructor runs at exit.
constinit SPreparedAl PreparedAl;

bool AcquireAl()
{
    // The short-circuit keeps the user count from rising twice. A prepared reference ends the
    // call, and only when there is none, or the preparation failed, does AcquireAlNow open or join
    // the device.
    return PreparedAl.TakeOver() || AcquireAlNow();
}

// Drops one user and tears down only on the last one: the context is detached before it is
// destroyed, then the device is closed. A call at zero users does nothing.
void ReleaseAl()
{
    std::lock_guard<std::mutex> lock(AlMutex);
    if (AlUsers == 0 || --AlUsers > 0)
        return;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(AlContext);
    alcCloseDevice(AlDevice);
    AlContext = nullptr;
    AlDevice = nullptr;
}

SPreparedAl::~SPreparedAl()
{
    // A reference prepared but never taken is released here at exit. That closes the device if no
    // other user holds it.
    if (TakeOver())
        ReleaseAl();
}

// The device-wide limit that CreateSoundBuffer and DuplicateSoundBuffer check against
// hardware3DInUse.
std::atomic<uint32_t> Hardware3DBuffers{64};

// Maps channels and bits to an AL format, or 0 when there is none. For example, (2, 16) gives
// AL_FORMAT_STEREO16, while (2, 24) or (6, 16) gives 0.
ALenum AlFormat(uint16_t channels, uint16_t bits)
{
    if (channels == 1)
        return bits == 8 ? AL_FORMAT_MONO8 : bits == 16 ? AL_FORMAT_MONO16 : 0;
    if (channels == 2)
        return bits == 8 ? AL_FORMAT_STEREO8 : bits == 16 ? AL_FORMAT_STEREO16 : 0;
    return 0;
}

// The block alignment must equal one frame. For example, stereo 16-bit needs nBlockAlign 4 and
// mono 8-bit needs 1. nAvgBytesPerSec is not checked.
bool PlayableFormat(const WAVEFORMATEX& f)
{
    return f.wFormatTag == WAVE_FORMAT_PCM && AlFormat(f.nChannels, f.wBitsPerSample) != 0 &&
           f.nSamplesPerSec > 0 && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// The samples of a static buffer, shared by the buffer and its duplicates.
struct StaticData
{
    ALuint buffer = 0;
    uint32_t size = 0;
    // A CPU copy of the samples, so that Write can patch a range and upload the whole buffer
    // again.
    std::vector<uint8_t> bytes;
    // Runs when the last buffer or duplicate holding the shared pointer goes away. Each Voice's
    // destructor body detaches its source before its data member is destroyed, so the buffer is no
    // longer attached to that source when it is deleted.
    ~StaticData()
    {
        if (buffer)
            alDeleteBuffers(1, &buffer);
    }
};

// One AL source: either on a shared static buffer or fed a queue of samples.
// The owner's lock guards every call.
struct Voice
{
    // 0 until Create succeeds. The destructor and the Apply methods skip a voice without a source.
    ALuint source = 0;
    WAVEFORMATEX format;
    ALenum alFormat = 0;
    // Non-null marks a static voice; Reap returns at once for it.
    std::shared_ptr<StaticData> data; // static voices
    // The AL buffers in the source's queue, oldest first, each paired with its byte count. The
    // front is always the next one AL reports as processed.
    std::deque<std::pair<ALuint, uint32_t>> queued;
    // Played buffers taken off the queue. Queue reuses them before generating new ones.
    std::vector<ALuint> spare;
    // Trailing bytes shorter than one frame, held until a later Queue completes the frame.
    std::vector<uint8_t> partial;
    // Whole-frame bytes handed to AL since creation or the last Flush. unqueuedBytes counts those
    // of buffers already played and reaped.
    uint64_t queuedBytes = 0;
    uint64_t unqueuedBytes = 0;
    bool wantPlay = false; // a queue voice is playing unless stopped, also when it ran dry

    // The format is stored before the source is made, so alFormat is valid even for a failed
    // voice.
    bool Create(const WAVEFORMATEX& f)
    {
        format = f;
        alFormat = AlFormat(f.nChannels, f.wBitsPerSample);
        // Clears any earlier error, so the check below sees only alGenSources.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            source = 0;
            return false;
        }
        // Relative at (0, 0, -1) with no roll-off: one unit straight ahead of the listener at full
        // gain, whatever the listener does, until ApplyPlacement sets the real placement.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
        return true;
    }

    // The source is stopped and its buffer binding cleared first. This empties its queue, so
    // neither the queued buffers nor a static buffer are still in use by it when they are deleted.
    ~Voice()
    {
        if (source) {
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteSources(1, &source);
        }
        for (auto& q : queued)
            alDeleteBuffers(1, &q.first);
        if (!spare.empty())
            alDeleteBuffers(ALsizei(spare.size()), spare.data());
    }

    // Starts from AL_INITIAL, so a failed query reads as not playing.
    ALint State() const
    {
        ALint state = AL_INITIAL;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }

    // Takes the played buffers off the queue; restarts a queue that ran dry and
    // has new samples.
    void Reap()
    {
        if (data)
            return;
        // AL_BUFFERS_PROCESSED counts queue buffers fully played; they leave in queue order. For
        // example, with queued [(b1, 4096), (b2, 4096)] and processed 1, b1 moves to spare and
        // unqueuedBytes rises by 4096.
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !queued.empty()) {
            ALuint b = queued.front().first;
            alSourceUnqueueBuffers(source, 1, &b);
            unqueuedBytes += queued.front().second;
            queued.pop_front();
            spare.push_back(b);
        }
        // A source whose queue ran out goes to AL_STOPPED, and playing a stopped source starts at
        // the first buffer still queued. That is why the played buffers are unqueued above, before
        // this restart, so nothing is heard twice.
        if (wantPlay && !queued.empty() && State() != AL_PLAYING)
            alSourcePlay(source);
    }

    // Held bytes and new bytes are joined and cut at a frame boundary. For example, with
    // nBlockAlign 4, 3 held bytes plus 6 new make 9: 8 are queued and 1 is held again. When whole
    // is 0, everything is only held.
    void Queue(const uint8_t* bytes, size_t size)
    {
        const size_t align = std::max<size_t>(1, format.nBlockAlign);
        std::vector<uint8_t> chunk;
        chunk.reserve(partial.size() + size);
        chunk.insert(chunk.end(), partial.begin(), partial.end());
        chunk.insert(chunk.end(), bytes, bytes + size);
        const size_t whole = chunk.size() / align * align;
        partial.assign(chunk.begin() + ptrdiff_t(whole), chunk.end());
        if (whole == 0)
            return;
        // Reaping first returns just-played buffers to spare, so a long stream keeps reusing a
        // small set of AL buffers.
        Reap();
        ALuint b = 0;
        if (!spare.empty()) {
            b = spare.back();
            spare.pop_back();
        } else {
            alGetError();
            alGenBuffers(1, &b);
            if (alGetError() != AL_NO_ERROR)
                return;
        }
        // alBufferData copies the samples, so chunk may go out of scope once this returns.
        alBufferData(b, alFormat, chunk.data(), ALsizei(whole), ALsizei(format.nSamplesPerSec));
        alSourceQueueBuffers(source, 1, &b);
        queued.emplace_back(b, uint32_t(whole));
        queuedBytes += whole;
        // Covers Play called before any samples arrived: wantPlay was set with an empty queue, and
        // the first whole frames start the source here.
        if (wantPlay && State() != AL_PLAYING)
            alSourcePlay(source);
    }

    // Played bytes are those of reaped buffers plus the byte offset inside the current head
    // buffer. For example, 8192 reaped plus offset 1000 gives 9192. The offset is read only while
    // playing or paused, and the result never exceeds queuedBytes.
    uint64_t Played()
    {
        Reap();
        ALint state = State();
        uint64_t played = unqueuedBytes;
        if (state == AL_PLAYING || state == AL_PAUSED) {
            ALint offset = 0;
            alGetSourcei(source, AL_BYTE_OFFSET, &offset);
            played += uint64_t(std::max<ALint>(offset, 0));
        }
        return std::min(played, queuedBytes);
    }

    // Drops the queue; the counters start again.
    void Flush()
    {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        for (auto& q : queued)
            spare.push_back(q.first);
        queued.clear();
        partial.clear();
        queuedBytes = 0;
        unqueuedBytes = 0;
    }
};

class SoundBufferImpl;

// What a device's buffers share: the list for notifications and deferred 3-D
// settings, the listener's roll-off.
struct DeviceState
{
    // Guards buffers and hardware3DInUse. The roll-off is atomic because ApplyPlacement reads it
    // while holding only a buffer's own mutex.
    std::mutex mutex;
    std::vector<SoundBufferImpl*> buffers;
    std::atomic<float> rolloff{1.0f};
    uint32_t hardware3DInUse = 0;
    // The id from timeSetEvent, or 0 when no poller runs.
    uint32_t pollTimer = 0;
};

class Buffer3D;

// One sound buffer: a static buffer, a streaming ring, or the primary buffer, which has no AL
// source and only remembers a format. Its own recursive mutex guards every member below the public
// ones.
class SoundBufferImpl : public DirectSoundBuffer
{
public:
    // The shared DeviceState stays alive as long as any buffer or listener holds it, even after
    // the device object is released.
    SoundBufferImpl(std::shared_ptr<DeviceState> device, uint32_t flags)
        : device_(std::move(device)), flags_(flags)
    {
    }
    ~SoundBufferImpl() override = default;

    // The primary's voice never gets a source, so ApplyGainAndPitch and ApplyPlacement return at
    // once for it. It reports a fixed 22050 Hz stereo 8-bit format: 2-byte frames, 44100 bytes/s.
    // desc is not used.
    bool InitPrimary(const DSBUFFERDESC& desc)
    {
        primary = true;
        format_.wFormatTag = WAVE_FORMAT_PCM;
        format_.nChannels = 2;
        format_.nSamplesPerSec = 22050;
        format_.wBitsPerSample = 8;
        format_.nBlockAlign = 2;
        format_.nAvgBytesPerSec = 44100;
        (void)desc;
        return true;
    }

    SOUNDRESULT Init(const DSBUFFERDESC& desc)
    {
        if (!desc.lpwfxFormat || !PlayableFormat(*desc.lpwfxFormat))
            return DSERR_BADFORMAT;
        if (desc.dwBufferBytes < desc.lpwfxFormat->nBlockAlign)
            return DSERR_INVALIDPARAM;
        format_ = *desc.lpwfxFormat;
        // The ring is rounded down to whole frames. For example, 1001 bytes at nBlockAlign 4 give
        // a ring of 1000. Without DSBCAPS_STATIC the buffer streams.
        ring = desc.dwBufferBytes / format_.nBlockAlign * format_.nBlockAlign;
        streaming = (flags_ & DSBCAPS_STATIC) == 0;
        frequency = format_.nSamplesPerSec;
        // On any error return the caller deletes this object, and Voice's destructor skips a
        // source of 0.
        if (!voice.Create(format_))
            return DSERR_OUTOFMEMORY;
        if (!streaming) {
            auto data = std::make_shared<StaticData>();
            alGetError();
            alGenBuffers(1, &data->buffer);
            if (alGetError() != AL_NO_ERROR) {
                data->buffer = 0;
                return DSERR_OUTOFMEMORY;
            }
            data->size = ring;
            // Starts as silence: 8-bit PCM is unsigned with its centre at 0x80, and 16-bit is
            // signed with its centre at 0.
            data->bytes.assign(ring, format_.wBitsPerSample == 8 ? 0x80 : 0);
            alBufferData(data->buffer, voice.alFormat, data->bytes.data(), ALsizei(ring),
                         ALsizei(format_.nSamplesPerSec));
            alSourcei(voice.source, AL_BUFFER, ALint(data->buffer));
            voice.data = std::move(data);
        }
        // Only placement is applied here. Volume 0 and a frequency equal to the sample rate mean
        // gain 1 and pitch 1, which are already the source's defaults.
        ApplyPlacement();
        return DS_OK;
    }

    // Only a static, non-primary buffer can be duplicated. The buffer being duplicated is locked
    // so that its settings are copied consistently. The duplicate gets its own source on the same
    // StaticData, so a Write to either changes what both play.
    SOUNDRESULT InitDuplicate(SoundBufferImpl& original)
    {
        std::lock_guard<std::recursive_mutex> lock(original.mutex);
        if (original.primary || original.streaming)
            return DSERR_INVALIDPARAM;
        format_ = original.format_;
        ring = original.ring;
        streaming = false;
        frequency = original.frequency;
        volume = original.volume;
        pan_ = original.pan_;
        minDistance_ = original.minDistance_;
        maxDistance_ = original.maxDistance_;
        if (!voice.Create(format_))
            return DSERR_OUTOFMEMORY;
        voice.data = original.voice.data;
        alSourcei(voice.source, AL_BUFFER, ALint(voice.data->buffer));
        ApplyPlacement();
        ApplyGainAndPitch();
        return DS_OK;
    }

    bool Is3D() const { return (flags_ & DSBCAPS_CTRL3D) != 0; }
    // Only a non-primary 3-D buffer without DSBCAPS_LOCSOFTWARE takes one of the limited 3-D
    // slots.
    bool TakesHardware3D() const { return Is3D() && !primary && (flags_ & DSBCAPS_LOCSOFTWARE) == 0; }

    SOUNDRESULT SetFormat(const WAVEFORMATEX* format) override
    {
        if (!format)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // A secondary buffer's format is fixed when it is created.
        if (!primary)
            return DSERR_UNSUPPORTED;
        // The mixer decides the output format; the primary only remembers it.
        format_ = *format;
        return DS_OK;
    }

    SOUNDRESULT GetFormat(WAVEFORMATEX* format) override
    {
        if (!format)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        *format = format_;
        return DS_OK;
    }

    SOUNDRESULT Write(uint32_t offset, const void* data, uint32_t bytes) override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // For a streaming buffer the offset is only range-checked: bytes are appended to the queue
        // in call order, and the caller's ring position is implied.
        if (primary || !data || offset >= ring || bytes > ring)
            return DSERR_INVALIDPARAM;
        if (streaming) {
            voice.Queue(static_cast<const uint8_t*>(data), bytes);
            return DS_OK;
        }
        StaticData& d = *voice.data;
        // Wraps at the ring's end. For example, with ring 1000, offset 900 and 300 bytes, 100
        // bytes go to 900..999 and 200 to 0..199.
        const uint32_t first = std::min(bytes, ring - offset);
        std::memcpy(d.bytes.data() + offset, data, first);
        std::memcpy(d.bytes.data(), static_cast<const uint8_t*>(data) + first, bytes - first);
        // Samples go to the device whole; duplicates made later share them.
        alSourceStop(voice.source);
        // AL refuses new data for a buffer still attached to a source, so this voice is stopped
        // and detached before the upload and reattached after it. A playing static buffer
        // therefore stops on Write.
        alSourcei(voice.source, AL_BUFFER, 0);
        alGetError();
        alBufferData(d.buffer, voice.alFormat, d.bytes.data(), ALsizei(ring),
                     ALsizei(format_.nSamplesPerSec));
        const bool ok = alGetError() == AL_NO_ERROR;
        alSourcei(voice.source, AL_BUFFER, ALint(d.buffer));
        return ok ? DS_OK : DSERR_GENERIC;
    }

    // The reserved and priority arguments are ignored. Looping takes effect only on a static
    // source. A stream plays until Stop, even while its queue is dry.
    SOUNDRESULT Play(uint32_t, uint32_t, uint32_t flags) override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (primary)
            return DS_OK;
        looping = (flags & DSBPLAY_LOOPING) != 0;
        if (streaming) {
            voice.wantPlay = true;
            if (!voice.queued.empty() && voice.State() != AL_PLAYING)
                alSourcePlay(voice.source);
        } else {
            alSourcei(voice.source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
            // A paused source resumes where it paused, and a stopped one starts again from the
            // beginning. A playing one keeps going with the new looping setting.
            if (voice.State() != AL_PLAYING)
                alSourcePlay(voice.source);
        }
        // The stop event is armed only if one was set before this Play.
        notifyArmed = notifyEvent != nullptr;
        return DS_OK;
    }

    SOUNDRESULT Stop() override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (primary)
            return DS_OK;
        voice.wantPlay = false;
        // Pausing rather than stopping keeps the position for the next Play.
        if (voice.State() == AL_PLAYING)
            alSourcePause(voice.source);
        if (notifyArmed) {
            notifyArmed = false;
            // Setting the event here and disarming it means the poller will not set it a second
            // time.
            notifyEvent->Set();
        }
        return DS_OK;
    }

    SOUNDRESULT SetCurrentPosition(uint32_t position) override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (primary || position >= std::max<uint32_t>(ring, 1))
            return DSERR_INVALIDPARAM;
        // Rounded down to a whole frame. For example, 1003 at nBlockAlign 4 becomes 1000.
        position = position / format_.nBlockAlign * format_.nBlockAlign;
        if (streaming) {
            // The ring starts again: what was queued is dropped, the caller refills.
            const bool play = voice.wantPlay;
            voice.Flush();
            voice.wantPlay = play;
            // Cursors are now reported from this ring offset plus what plays from here on.
            base = position;
            return DS_OK;
        }
        const ALint state = voice.State();
        // Rewinding puts a stopped source back to AL_INITIAL, so its next play starts at the
        // offset set below rather than at the end.
        if (state != AL_PLAYING && state != AL_PAUSED)
            alSourceRewind(voice.source);
        // A source that is not playing takes the offset at its next play.
        if (position > 0 || state == AL_PLAYING || state == AL_PAUSED)
            alSourcei(voice.source, AL_BYTE_OFFSET, ALint(position));
        return DS_OK;
    }

    // Both cursors are always given the same value.
    SOUNDRESULT GetCurrentPosition(uint32_t* play, uint32_t* write) override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        uint32_t p = 0;
        if (!primary && ring > 0) {
            if (streaming) {
                const uint64_t played = voice.Played();
                const uint64_t written = voice.queuedBytes + voice.partial.size();
                uint64_t cursor = base + played;
                // A ring that ran dry while playing: the play cursor stands just
                // before the write cursor, so the whole ring counts as free.
                if (voice.wantPlay && played >= voice.queuedBytes && written > 0)
                    cursor = base + written - format_.nBlockAlign;
                // For example, with ring 1000, base 0 and 2500 bytes played, the play cursor is
                // 500. If a stream ran dry after 3000 bytes were written at nBlockAlign 4, the
                // cursor is 2996 % 1000 = 996, one frame before the next write position 0.
                p = uint32_t(cursor % ring);
            } else {
                ALint offset = 0;
                alGetSourcei(voice.source, AL_BYTE_OFFSET, &offset);
                // A static cursor is the source's byte offset in its single buffer.
                p = uint32_t(std::max<ALint>(offset, 0)) % ring;
            }
        }
        if (play)
            *play = p;
        if (write)
            *write = p;
        return DS_OK;
    }

    // The caller holds the mutex. A stream counts as playing from Play until Stop, even while dry.
    // A paused static source does not count as playing.
    bool PlayingLocked()
    {
        if (primary)
            return false;
        if (streaming) {
            voice.Reap();
            return voice.wantPlay;
        }
        return voice.State() == AL_PLAYING;
    }

    SOUNDRESULT GetStatus(uint32_t* status) override
    {
        if (!status)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        *status = 0;
        if (PlayingLocked())
            *status = DSBSTATUS_PLAYING | (looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }

    SOUNDRESULT SetVolume(int32_t millibels) override
    {
        if (millibels < DSBVOLUME_MIN || millibels > DSBVOLUME_MAX)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        volume = millibels;
        ApplyGainAndPitch();
        return DS_OK;
    }

    SOUNDRESULT GetVolume(int32_t* millibels) override
    {
        if (!millibels)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        *millibels = volume;
        return DS_OK;
    }

    SOUNDRESULT SetPan(int32_t pan) override
    {
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        pan_ = pan;
        ApplyPlacement();
        return DS_OK;
    }

    SOUNDRESULT GetPan(int32_t* pan) override
    {
        if (!pan)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        *pan = pan_;
        return DS_OK;
    }

    SOUNDRESULT SetFrequency(uint32_t hz) override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (primary)
            return DSERR_UNSUPPORTED;
        if (hz == 0)
            hz = format_.nSamplesPerSec;
        if (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)
            return DSERR_INVALIDPARAM;
        frequency = hz;
        ApplyGainAndPitch();
        return DS_OK;
    }

    SOUNDRESULT GetFrequency(uint32_t* hz) override
    {
        if (!hz)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::recursive_mutex> lock(mutex);
        *hz = frequency;
        return DS_OK;
    }

    SOUNDRESULT SetNotificationPositions(uint32_t count, const DSBPOSITIONNOTIFY* notify) override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if ((flags_ & DSBCAPS_CTRLPOSITIONNOTIFY) == 0)
            return DSERR_UNSUPPORTED;
        // Either a count of 0, which clears the event, or one entry at DSBPN_OFFSETSTOP.
        if (count > 1 || (count == 1 && (!notify || notify->dwOffset != DSBPN_OFFSETSTOP)))
            return DSERR_UNSUPPORTED;
        notifyEvent = count ? notify->hEventNotify : nullptr;
        // Disarmed until the next Play, so a buffer that is already playing does not signal this
        // stop.
        notifyArmed = false;
        return DS_OK;
    }

    DirectSound3DBuffer* Get3DBuffer() override;
    DirectSound3DListener* GetListener() override;

    void Release() override;

    // 3-D state, set by the 3-D interface and the device's commit.
    void Set3DPosition(float x, float y, float z, bool immediate)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // Held as pending, and moved into position_ only by Commit3D: at once when the call is
        // immediate, otherwise at the listener's CommitDeferredSettings.
        pending[0] = x;
        pending[1] = y;
        pending[2] = z;
        hasPending = true;
        if (immediate)
            Commit3D();
    }
    void Get3DPosition(float* x, float* y, float* z)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (x)
            *x = position_[0];
        if (y)
            *y = position_[1];
        if (z)
            *z = position_[2];
    }
    void SetDistances(float minDistance, float maxDistance)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        // A value of 0 or less leaves that distance as it is; Buffer3D passes 0 for the one it
        // does not set. Distances are applied at once, whatever the apply flag says.
        if (minDistance > 0)
            minDistance_ = minDistance;
        if (maxDistance > 0)
            maxDistance_ = maxDistance;
        ApplyPlacement();
    }
    void Commit3D()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (hasPending) {
            std::copy(pending, pending + 3, position_);
            hasPending = false;
        }
        // Runs even with nothing pending, so that a roll-off changed on the listener reaches this
        // source.
        ApplyPlacement();
    }
    // Called by the device's poller: a buffer that stopped by itself sets its event.
    void PollStop()
    {
        // Runs on the timer thread while the device mutex is held. A static source that ended, or
        // a stream stopped by Stop, shows as not playing.
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (notifyArmed && !PlayingLocked()) {
            notifyArmed = false;
            notifyEvent->Set();
        }
    }

    std::shared_ptr<DeviceState> device_;
    uint32_t flags_;
    bool primary = false;

private:
    void ApplyGainAndPitch()
    {
        // The primary buffer and a voice whose source failed have nothing to set.
        if (!voice.source)
            return;
        // For example, a volume of -600 gives a gain of about 0.5, and DSBVOLUME_MIN gives 0.
        alSourcef(voice.source, AL_GAIN, GainFromMillibels(volume));
        alSourcef(voice.source, AL_PITCH, float(frequency) / float(format_.nSamplesPerSec));
    }

    void ApplyPlacement()
    {
        if (!voice.source)
            return;
        if (Is3D()) {
            // Positions come relative to a listener that looks along +z; OpenAL's looks along -z.
            alSourcef(voice.source, AL_REFERENCE_DISTANCE, minDistance_);
            alSourcef(voice.source, AL_MAX_DISTANCE, maxDistance_);
            alSourcef(voice.source, AL_ROLLOFF_FACTOR, device_->rolloff.load());
            alSource3f(voice.source, AL_POSITION, position_[0], position_[1], -position_[2]);
            return;
        }
        // Pan as a direction on the unit circle in front of the listener, with no
        // fall-off over distance.
        const float x = float(pan_) / 10000.0f;
        alSourcef(voice.source, AL_ROLLOFF_FACTOR, 0.0f);
        // Pan -10000 puts the sound at x = -1, fully left. Pan 0 puts it at (0, 0, -1), straight
        // ahead. Pan 5000 puts it at about (0.5, 0, -0.87). It is always one unit away, so
        // roll-off 0 keeps the gain unchanged.
        alSource3f(voice.source, AL_POSITION, x, 0.0f, -std::sqrt(std::max(0.0f, 1.0f - x * x)));
    }

    // Recursive because Set3DPosition calls Commit3D and PollStop calls PlayingLocked while the
    // lock is already held.
    std::recursive_mutex mutex;
    Voice voice;
    WAVEFORMATEX format_;
    // Bytes in whole frames; 0 for the primary.
    uint32_t ring = 0;
    uint64_t base = 0; // ring offset the queue started at
    bool streaming = false;
    bool looping = false;
    // In hundredths of decibels; 0 is full gain.
    int32_t volume = 0;
    int32_t pan_ = 0;
    uint32_t frequency = 0;
    float position_[3] = {0, 0, 0};
    float pending[3] = {0, 0, 0};
    bool hasPending = false;
    float minDistance_ = 1.0f;
    float maxDistance_ = 1.0e9f;
    // Not owned. notifyArmed is true from a Play, when an event is set, until the event is next
    // set.
    Event* notifyEvent = nullptr;
    bool notifyArmed = false;
};

class Buffer3D : public DirectSound3DBuffer
{
public:
    // Keeps a plain pointer, so this interface must be released before its buffer.
    explicit Buffer3D(SoundBufferImpl* owner) : owner_(owner) {}
    SOUNDRESULT SetPosition(float x, float y, float z, uint32_t apply) override
    {
        owner_->Set3DPosition(x, y, z, apply == DS3D_IMMEDIATE);
        return DS_OK;
    }
    SOUNDRESULT GetPosition(float* x, float* y, float* z) override
    {
        owner_->Get3DPosition(x, y, z);
        return DS_OK;
    }
    SOUNDRESULT SetMinDistance(float distance, uint32_t) override
    {
        owner_->SetDistances(distance, 0);
        return DS_OK;
    }
    SOUNDRESULT SetMaxDistance(float distance, uint32_t) override
    {
        owner_->SetDistances(0, distance);
        return DS_OK;
    }
    void Release() override { delete this; }

private:
    SoundBufferImpl* owner_;
};

class Listener : public DirectSound3DListener
{
public:
    explicit Listener(std::shared_ptr<DeviceState> device) : device_(std::move(device)) {}
    SOUNDRESULT SetRolloffFactor(float factor, uint32_t apply) override
    {
        if (factor < 0.0f || factor > 10.0f)
            return DSERR_INVALIDPARAM;
        {
            // The device mutex is released before the commit, because CommitDeferredSettings locks
            // that non-recursive mutex again.
            std::lock_guard<std::mutex> lock(device_->mutex);
            device_->rolloff.store(factor);
        }
        if (apply == DS3D_IMMEDIATE)
            return CommitDeferredSettings();
        return DS_OK;
    }
    SOUNDRESULT GetRolloffFactor(float* factor) override
    {
        std::lock_guard<std::mutex> lock(device_->mutex);
        if (factor)
            *factor = device_->rolloff.load();
        return DS_OK;
    }
    SOUNDRESULT CommitDeferredSettings() override
    {
        // Takes the device mutex and then each buffer's mutex, the same order the poller uses.
        std::lock_guard<std::mutex> lock(device_->mutex);
        for (SoundBufferImpl* b : device_->buffers)
            if (b->Is3D())
                b->Commit3D();
        return DS_OK;
    }
    void Release() override { delete this; }

private:
    std::shared_ptr<DeviceState> device_;
};

DirectSound3DBuffer* SoundBufferImpl::Get3DBuffer()
{
    if (!Is3D() || primary)
        return nullptr;
    // Each call makes a new object, and each one needs its own Release.
    return new Buffer3D(this);
}

DirectSound3DListener* SoundBufferImpl::GetListener()
{
    if (!primary || !Is3D())
        return nullptr;
    return new Listener(device_);
}

void SoundBufferImpl::Release()
{
    {
        // Removing the buffer from the list under the device mutex means the poller and listener
        // commits never reach it once it is deleted. Its 3-D slot is returned here too.
        std::lock_guard<std::mutex> lock(device_->mutex);
        auto& list = device_->buffers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (TakesHardware3D() && device_->hardware3DInUse > 0)
            --device_->hardware3DInUse;
    }
    delete this;
}

// Sets the stop events of buffers that ended by themselves.
void PollNotifications(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    // user is the DeviceState pointer given to timeSetEvent. Holding its mutex for the whole walk
    // keeps Release from removing a buffer midway.
    auto* device = reinterpret_cast<DeviceState*>(user);
    std::lock_guard<std::mutex> lock(device->mutex);
    for (SoundBufferImpl* b : device->buffers)
        b->PollStop();
}

class DirectSoundImpl : public DirectSound
{
public:
    DirectSoundImpl() : state(std::make_shared<DeviceState>()) {}
    ~DirectSoundImpl() override
    {
        // The timer is killed in the destructor body, before the shared state pointer member is
        // released.
        if (state->pollTimer)
            timeKillEvent(state->pollTimer);
        ReleaseAl();
    }

    bool Open()
    {
        // Each device object holds one user of the shared AL device until its destructor.
        if (!AcquireAl())
            return false;
        // Polls every 20 ms at 10 ms resolution, so a buffer that ends by itself signals its stop
        // event within roughly one period.
        state->pollTimer =
            timeSetEvent(20, 10, PollNotifications, reinterpret_cast<uintptr_t>(state.get()), TIME_PERIODIC);
        return true;
    }

    // The level and window are accepted and ignored.
    SOUNDRESULT SetCooperativeLevel(Window*, uint32_t) override { return DS_OK; }

    SOUNDRESULT CreateSoundBuffer(const DSBUFFERDESC& desc, DirectSoundBuffer** out) override
    {
        if (!out)
            return DSERR_INVALIDPARAM;
        *out = nullptr;
        auto* buffer = new SoundBufferImpl(state, desc.dwFlags);
        if (desc.dwFlags & DSBCAPS_PRIMARYBUFFER) {
            buffer->InitPrimary(desc);
        } else {
            // Checked before Init but counted only in Register, after success, so a failed
            // creation takes no slot.
            if (buffer->TakesHardware3D()) {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->hardware3DInUse >= Hardware3DBuffers.load()) {
                    delete buffer;
                    return DSERR_OUTOFMEMORY;
                }
            }
            SOUNDRESULT hr = buffer->Init(desc);
            if (hr != DS_OK) {
                delete buffer;
                return hr;
            }
        }
        Register(buffer);
        *out = buffer;
        return DS_OK;
    }

    SOUNDRESULT DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** out) override
    {
        if (!out || !original)
            return DSERR_INVALIDPARAM;
        *out = nullptr;
        // The buffer must come from this implementation, because its members are used directly.
        auto* from = static_cast<SoundBufferImpl*>(original);
        auto* buffer = new SoundBufferImpl(state, from->flags_);
        if (buffer->TakesHardware3D()) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->hardware3DInUse >= Hardware3DBuffers.load()) {
                delete buffer;
                return DSERR_OUTOFMEMORY;
            }
        }
        SOUNDRESULT hr = buffer->InitDuplicate(*from);
        if (hr != DS_OK) {
            delete buffer;
            return hr;
        }
        Register(buffer);
        *out = buffer;
        return DS_OK;
    }

    SOUNDRESULT GetCaps(DSCAPS* caps) override
    {
        if (!caps)
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(state->mutex);
        const uint32_t total = Hardware3DBuffers.load();
        caps->dwMaxHw3DStaticBuffers = total;
        // For example, with 64 in total and 60 in use, 4 are free. If the limit has been lowered
        // below the number in use, 0 are free.
        caps->dwFreeHw3DStaticBuffers = total > state->hardware3DInUse ? total - state->hardware3DInUse : 0;
        return DS_OK;
    }

    void Release() override { delete this; }

private:
    // Only a fully initialised buffer is listed, so the poller never sees one half built.
    void Register(SoundBufferImpl* buffer)
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->buffers.push_back(buffer);
        if (buffer->TakesHardware3D())
            ++state->hardware3DInUse;
    }

    std::shared_ptr<DeviceState> state;
};

} // namespace

// A volume in hundredths of decibels becomes amplitude 10^(mb/2000). For example, -600 gives about
// 0.501. DSBVOLUME_MIN and below give 0, and positive values are treated as 0, giving 1.0.
float GainFromMillibels(int32_t millibels)
{
    if (millibels <= DSBVOLUME_MIN)
        return 0.0f;
    return std::pow(10.0f, float(std::min(millibels, 0)) / 2000.0f);
}

void PrepareSoundDevice()
{
    std::lock_guard<std::mutex> lock(PreparedAl.mutex);
    // Does nothing while a preparing thread has not yet been joined, or while its reference is
    // untaken. After TakeOver, a new call prepares again.
    if ((PreparedAl.thread && PreparedAl.thread->joinable()) || PreparedAl.opened)
        return;
    // The thread reads AlSources when it opens, so SetSoundSources must come before this to take
    // effect.
    PreparedAl.thread.emplace([] { PreparedAl.opened = AcquireAlNow(); });
}

SOUNDRESULT DirectSoundCreate(DirectSound** out)
{
    if (!out)
        return DSERR_INVALIDPARAM;
    auto* device = new DirectSoundImpl();
    if (!device->Open()) {
        delete device;
        *out = nullptr;
        return DSERR_NODRIVER;
    }
    *out = device;
    return DS_OK;
}

void SetHardware3DBuffers(uint32_t count)
{
    Hardware3DBuffers.store(count);
}

void SetSoundSources(uint32_t count)
{
    AlSources.store(count);
}

// A Voice with nothing added, giving the header a type it can name without including Voice.
struct PcmStream::Output : Voice
{
};

void PcmStream::OutputDelete::operator()(Output* output) const noexcept
{
    delete output;
}

PcmStream::~PcmStream()
{
    Close();
}

// Reopening closes any earlier voice first. The frame size is channels × bits / 8: for example,
// stereo 16-bit at 44100 Hz gives 4 bytes and 176400 bytes/s.
bool PcmStream::Open(uint16_t channels, uint32_t rate, uint16_t bits)
{
    Close();
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = uint16_t(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    // The format is checked first, so a bad format never takes a device user.
    if (!PlayableFormat(f) || !AcquireAl())
        return false;
    std::unique_ptr<Output, OutputDelete> fresh(new Output());
    if (!fresh->Create(f)) {
        fresh.reset();
        // Returns the reference taken above, once the voice is gone.
        ReleaseAl();
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    voice = std::move(fresh);
    return true;
}

void PcmStream::Close()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!voice)
        return;
    // The voice is destroyed before ReleaseAl, so its source and buffers are deleted while the
    // context still exists.
    voice.reset();
    ReleaseAl();
}

bool PcmStream::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return voice != nullptr;
}

void PcmStream::Queue(const void* data, size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (voice && data && bytes)
        voice->Queue(static_cast<const uint8_t*>(data), bytes);
}

void PcmStream::Play()
{
    std::lock_guard<std::mutex> lock(mutex);
    Voice* v = voice.get();
    if (!v)
        return;
    // With nothing queued yet, the source starts when Queue adds the first whole frame.
    v->wantPlay = true;
    if (!v->queued.empty() && v->State() != AL_PLAYING)
        alSourcePlay(v->source);
}

void PcmStream::Pause()
{
    std::lock_guard<std::mutex> lock(mutex);
    Voice* v = voice.get();
    if (!v)
        return;
    // wantPlay false keeps Queue and Reap from restarting the source.
    v->wantPlay = false;
    if (v->State() == AL_PLAYING)
        alSourcePause(v->source);
}

void PcmStream::Stop()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!voice)
        return;
    voice->wantPlay = false;
    voice->Flush();
}

bool PcmStream::IsPlaying()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!voice)
        return false;
    voice->Reap();
    // True from Play until Pause or Stop, even while the queue is dry.
    return voice->wantPlay;
}

uint64_t PcmStream::QueuedBytes()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Counts whole frames since Open or the last Stop; a held partial frame is not included.
    return voice ? voice->queuedBytes : 0;
}

uint64_t PcmStream::PlayedBytes()
{
    std::lock_guard<std::mutex> lock(mutex);
    return voice ? voice->Played() : 0;
}

void PcmStream::SetGain(float gain)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (voice)
        alSourcef(voice->source, AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
}

uint32_t PcmStream::BytesPerSecond() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // The rate times the frame size set by Open, or 0 while closed.
    return voice ? voice->format.nAvgBytesPerSec : 0;
}

} // namespace platform
