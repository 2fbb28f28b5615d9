/*
 * Reads the sound definition text into CSoundSample objects and plays them through request records
 * that one frame update drives. ParseSoundDefinitions reports each name, file, complete line and
 * message through a sink, and LoadSoundDefinitions fills the shared SoundList, SoundNames and
 * SoundFiles from it. CreateSoundManager has to run before loading, because the define callback
 * makes no sample without a manager. play only queues a SoundRequest under a new handle. update
 * places each request around the listener, starts it when it is pending and in range, and drops it
 * once it has ended or left its range. stop, pauseAll and resumeAll act on the same queue.
 */
#include "GAMES/Rulo2/app/CGameSoundManager.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

CGameSoundManager* SoundManager = nullptr;
std::vector<CSoundSample*> SoundList;
std::vector<std::string> SoundNames;
std::vector<std::string> SoundFiles;
// Handles start at 1 and rise by one with each accepted play; -1 is what play returns for a
// refused request, so no handle clashes with it.
int32_t SoundRequestCounter = 1;

namespace {

// The limit, in world units, for a sound with an emitter and no range of its own; update divides
// positions by it, so that distance lands at length 1.
constexpr float DefaultRange = 5.0f;
constexpr size_t LineMax = 1023;

// Trims spaces and tabs only; a line that is blank or holds only those gives an empty string.
std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return std::string();
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// ASCII letters only; other bytes pass unchanged.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// A null sound counts as not 3-D.
bool Is3DMode(const CSound* sound)
{
    return sound && (sound->mode & (SOUND_HARDWARE3D | SOUND_PANNED3D | SOUND_ATTENUATED3D)) != 0;
}

float Dot(const CVector& a, const CVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CVector Cross(const CVector& a, const CVector& b)
{
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A zero vector comes back as zero, because Vec3SetLength leaves a zero-length vector alone.
CVector Unit(CVector v)
{
    Vec3SetLength(v, 1.0f);
    return v;
}

} // namespace

float Vec3Length(const CVector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void Vec3SetLength(CVector& v, float length)
{
    const float l = Vec3Length(v);
    if (l == 0.0f)
        return;
    v = v * (length / l);
}

// Lines are counted from 1, skipped ones included, so each message names the file's own line. say
// forwards a message only when snprintf wrote something; a message longer than the buffer arrives
// cut short.
void ParseSoundDefinitions(const std::string& text, const SoundDefinitionSink& sink)
{
    char message[160];
    auto say = [&](int n) {
        if (sink.message && n > 0)
            sink.message(message);
    };
    int32_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        // A final line without '\n' still counts; text that ends in '\n' yields no extra empty
        // line, because start then equals the size.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (line.size() > LineMax) {
            say(std::snprintf(message, sizeof message,
                              "data\\sounds.txt line %d: %zu characters, more than %zu; line skipped", number,
                              line.size(), LineMax));
            continue;
        }
        // Cuts at the first "//". Only when there is none does it cut at the first '#', and only
        // without both at the first ';'. So in "A=x#y,//z" the '#' stays in the text.
        size_t cut = line.find("//");
        if (cut == std::string::npos)
            cut = line.find('#');
        if (cut == std::string::npos)
            cut = line.find(';');
        if (cut != std::string::npos)
            line.resize(cut);
        // A CR left by CRLF line ends becomes a space that Trim then removes.
        std::replace(line.begin(), line.end(), '\r', ' ');
        line = Trim(line);
        if (line.empty())
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            // Not a definition: a damaged or foreign file would otherwise read as one without sounds.
            say(std::snprintf(message, sizeof message, "data\\sounds.txt line %d: no '=': line ignored",
                              number));
            continue;
        }
        SoundDefinition d;
        // The name, and below the file, reach the sink before the commas are checked, so a line
        // that lacks one still adds to SoundNames and SoundFiles but defines nothing.
        d.name = Upper(Trim(line.substr(0, eq)));
        if (sink.name)
            sink.name(d.name);

        // file, group and load mode each end at a comma; channels and the 3-D
        // mode may stand without one.
        std::string fields[5];
        size_t pos = eq + 1;
        static const char* const fieldNames[3] = {"file", "group", "load mode"};
        bool complete = true;
        for (int f = 0; f < 3; ++f) {
            const size_t comma = line.find(',', pos);
            if (comma == std::string::npos) {
                say(std::snprintf(message, sizeof message, "sounds.txt line %d, komma expexted", number));
                // The column given is one past the trimmed line's end, which is where the missing
                // comma was looked for.
                say(std::snprintf(message, sizeof message,
                                  "data\\sounds.txt:%d:%zu: ',' expected after the %s field", number,
                                  line.size() + 1, fieldNames[f]));
                complete = false;
                break;
            }
            fields[f] = Trim(line.substr(pos, comma - pos));
            pos = comma + 1;
            if (f == 0 && sink.file)
                sink.file(fields[0]);
        }
        if (!complete)
            continue;
        // The channels field runs to the next comma or the line's end, and the 3-D field takes all
        // that remains. So "2, 3D, x" gives "3D, x", which is neither mode and is reported.
        const size_t comma = line.find(',', pos);
        fields[3] = Trim(line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (comma != std::string::npos)
            fields[4] = Trim(line.substr(comma + 1));

        d.file = fields[0];
        const std::string group = Upper(fields[1]);
        if (group == "SFX")
            d.group = kSfxGroup;
        else if (group == "SPC")
            d.group = kSpeechGroup;
        else if (group == "MUS")
            d.group = kMusicGroup;
        else {
            say(std::snprintf(message, sizeof message, "sound.txt line %d: no valid group specifyer",
                              number));
            // An unknown group is kept as 0 and the line still defines its sound.
            d.group = 0;
        }
        const std::string load = Upper(fields[2]);
        // An empty load mode sets no bit and reports nothing.
        if (load == "DEMAND")
            d.options |= 0x80;
        else if (load == "STREAM")
            d.options |= 0x01;
        else if (!load.empty())
            // A misspelt mode ("DEMANT") loaded the sound at the start without a word.
            say(std::snprintf(message, sizeof message,
                              "data\\sounds.txt line %d: load mode '%.40s' is neither DEMAND nor STREAM: the "
                              "sound is loaded at the start",
                              number, fields[2].c_str()));
        // The count of voices the sound plays at once, read whole: "zwei" stood as none, "2x" as 2.
        if (!fields[3].empty()) {
            const std::string& count = fields[3];
            char* rest = nullptr;
            errno = 0;
            // Example: "2x" leaves rest at 'x', and "-1" fails the first-character test, so both
            // give 1. "0" is whole but clamps to 1, and since 0 differs from 1 it is reported. An
            // overflowing number sets errno and is refused.
            const long read = std::strtol(count.c_str(), &rest, 10);
            const bool whole = !count.empty() && (count[0] == '+' || std::isdigit(uint8_t(count[0]))) &&
                               rest && *rest == '\0' && errno == 0;
            d.channels = whole ? int32_t(std::clamp<long>(read, 1, MaxSoundChannels)) : 1;
            if (!whole || read != d.channels)
                say(std::snprintf(
                    message, sizeof message,
                    "data\\sounds.txt line %d: channel count '%.40s' is no whole number from 1 to "
                    "%d: %d taken",
                    number, count.c_str(), MaxSoundChannels, int(d.channels)));
        }
        const std::string space = Upper(fields[4]);
        if (space == "3D")
            d.options |= 0x02;
        else if (space == "3DENV")
            d.options |= 0x08;
        else if (!space.empty())
            say(std::snprintf(message, sizeof message,
                              "data\\sounds.txt line %d: 3-D mode '%.40s' is neither 3D nor 3DENV: the sound "
                              "plays without a place",
                              number, fields[4].c_str()));
        if (sink.define)
            sink.define(d);
    }
}

std::string SoundFilePath(const std::string& file)
{
    return std::string(ProgramFolder) + "\\sounds\\" + file;
}

// Samples from an earlier call are deleted first, so reloading replaces them. It returns false
// only for an unreadable file: a file with no definitions still gives true. Without a manager,
// names and files are still collected but no samples are made.
bool LoadSoundDefinitions()
{
    for (CSoundSample* s : SoundList)
        delete s;
    SoundList.clear();
    SoundNames.clear();
    SoundFiles.clear();
    std::string text;
    const std::string path = std::string(ProgramFolder) + "\\data\\sounds.txt";
    if (!platform::ReadTextFile(path, text)) {
        LogPrintf("'%s' cannot be read: the game plays no sounds", path.c_str());
        return false;
    }
    SoundDefinitionSink sink;
    sink.name = [](const std::string& name) { SoundNames.push_back(name); };
    sink.file = [](const std::string& file) { SoundFiles.push_back(file); };
    sink.define = [](const SoundDefinition& d) {
        if (!SoundManager)
            return;
        auto* sample = new CSoundSample(SoundManager);
        sample->setup(d.name.c_str(), SoundFilePath(d.file).c_str(), d.group, d.options, d.channels);
        SoundList.push_back(sample);
    };
    sink.message = [](const std::string& line) { LogPrintf("%s", line.c_str()); };
    ParseSoundDefinitions(text, sink);
    if (SoundNames.empty())
        LogPrintf("'%s' holds no sound definitions: the game plays no sounds", path.c_str());
    return true;
}

// Example: 75 becomes 0.75. No clamp is applied here.
void SetSoundVolumes(int32_t sfxPercent, int32_t speechPercent, int32_t musicPercent)
{
    if (!SoundManager)
        return;
    SoundManager->setGroupVolume(float(sfxPercent) / 100.0f, kSfxGroup);
    SoundManager->setGroupVolume(float(speechPercent) / 100.0f, kSpeechGroup);
    SoundManager->setGroupVolume(float(musicPercent) / 100.0f, kMusicGroup);
}

// After a failed init the pointer is null again, so every function here that checks SoundManager
// does nothing.
bool CreateSoundManager()
{
    SoundManager = new CGameSoundManager();
    if (!SoundManager->init(MainWindow)) {
        delete SoundManager;
        SoundManager = nullptr;
        return false;
    }
    return true;
}

void DestroySoundManager()
{
    // The manager deletes its registered sounds, the list's among them.
    SoundList.clear();
    delete SoundManager;
    SoundManager = nullptr;
}

void PauseAllSounds()
{
    if (SoundManager)
        SoundManager->pauseAll();
}

void ResumeAllSounds()
{
    if (SoundManager)
        SoundManager->resumeAll();
}

// Looping channels are stopped before the base class goes away.
CGameSoundManager::~CGameSoundManager()
{
    stopAll();
}

// With sound off, only loops and forced requests are queued. The handle is returned before
// anything plays: the sound starts at the next update that finds it in range.
int32_t CGameSoundManager::play(const char* name, CWorldObject* emitter, uint8_t loop, uint32_t delay,
                                uint8_t ranged, float range, float pitch, float volume, uint8_t force)
{
    if (!soundOn && !loop && !force)
        return -1;
    auto* sound = static_cast<CSoundSample*>(findSound(name));
    if (!sound) {
        // Once per name: a sound missing from sounds.txt shows in the log without flooding it.
        static std::set<std::string> reported;
        // The set lives for the whole program, so a name is logged once per run, however often it
        // is asked for.
        if (reported.insert(name ? name : "").second)
            LogPrintf("Unknown sound %s", name ? name : "");
        return -1;
    }
    SoundRequest r;
    r.sound = sound;
    // A sound without a 3-D mode keeps no emitter, so place leaves it unpositioned and update
    // treats it as sourceless.
    r.emitter = Is3DMode(sound) ? emitter : nullptr;
    r.loop = loop;
    r.repeatDelay = delay;
    r.ranged = ranged;
    r.range = range;
    r.pitch = pitch;
    r.volume = volume;
    r.handle = SoundRequestCounter++;
    requests.push_back(r);
    return r.handle;
}

// Builds the listener's basis: forward from eye to target, right as up crossed with forward, top
// as forward crossed with right. The offset's dot products with these are its listener
// coordinates. The distance is measured before scaling. Example: limit 5 and distance 10 give a
// position of length 2.
void CGameSoundManager::place(SoundRequest& r, float limit)
{
    if (!r.emitter)
        return;
    // The listener looks from the camera eye at its target with y up; x is to its right.
    const CVector up(0, 1, 0);
    const CVector forward = Unit(listenerTarget - listenerEye);
    const CVector right = Unit(Cross(up, forward));
    const CVector top = Cross(forward, right);
    // A ranged sound, or the hero setting, measures from the hero instead of the camera eye.
    const bool atHero = Settings.heroIsListener || r.ranged;
    const CVector offset = r.emitter->position - (atHero ? heroPosition : listenerEye);
    CVector local(Dot(offset, right), Dot(offset, top), Dot(offset, forward));
    r.distance = Vec3Length(local);
    if (limit > 0.0f)
        local = local * (1.0f / limit);
    if (r.channel >= 0)
        r.sound->setPosition(local.x, local.y, local.z, r.channel, false);
}

// Eye, target and hero are stored before the loop because place reads them for each request.
void CGameSoundManager::update(const CVector& eye, const CVector& target, const CVector& hero)
{
    listenerEye = eye;
    listenerTarget = target;
    heroPosition = hero;
    for (size_t i = 0; i < requests.size();) {
        SoundRequest& r = requests[i];
        float limit;
        // A pending sourceless request has distance 5 and limit 6, so it reaches the start branch.
        // Once started, its limit is 0 and place leaves the distance alone, so it takes the
        // out-of-range branch each frame and is dropped there when it has finished, unless ranged.
        if (!r.emitter)
            limit = r.pending ? r.distance + 1.0f : 0.0f;
        else
            limit = r.ranged ? r.range : DefaultRange;
        place(r, limit);
        bool remove = false;
        const bool started = r.channel >= 0;
        // Out of range: a ranged sound is stopped but its record waits to come back, while an
        // unranged one is dropped once silent or if it never started.
        if (limit <= r.distance) {
            if (started) {
                r.sound->setVolume(r.volume, r.channel);
                const bool playing = r.sound->isPlaying(r.channel);
                if (r.ranged) {
                    if (playing)
                        r.sound->stopChannel(r.channel);
                } else if (!playing) {
                    remove = true;
                }
            } else if (!r.ranged) {
                remove = true;
            }
        } else if (!r.pending) {
            // In range and started: a stopped one-shot is dropped, and a loop or ranged sound is
            // resumed unless the game is paused.
            if (started) {
                r.sound->setVolume(r.volume, r.channel);
                if (!r.sound->isPlaying(r.channel)) {
                    if (!r.loop && !r.ranged)
                        remove = true;
                    else if (!paused)
                        r.sound->resume(r.channel);
                }
            } else if (!r.loop && !r.ranged) {
                remove = true;
            }
        } else if (!enabled) {
            // Asked for while the bar's knob or one of its controls runs the plan on: what
            // happened on the way is not heard, all at once, when it is done. A loop is a state
            // (a siren, an engine) and starts then.
            if (!r.loop)
                remove = true;
        } else {
            // pending is cleared whether or not a channel was obtained, so a failed start is never
            // tried again.
            r.channel = r.sound->play(r.loop, r.repeatDelay);
            if (r.channel >= 0) {
                r.sound->setVolume(r.volume, r.channel);
                r.sound->setPitch(r.pitch, r.channel);
                if (r.emitter && r.sound->name.compare(0, 4, "STEP") == 0) {
                    // Footsteps of different characters differ in pitch.
                    const float n = float(r.emitter->index % 17);
                    // Example: index%17 = 0 gives pitch 1/0.6667 = 1.5; 16 gives 1/(0.6667+0.7843)
                    // ≈ 0.69.
                    r.sound->setPitch(1.0f / (0.6666667f + 0.8333333f * n / 17.0f), r.channel);
                }
                // Placed again so the new channel gets its position in the same frame.
                place(r, limit);
            }
            r.pending = 0;
        }
        // After an erase i stays put, because the next record has moved into its slot.
        if (remove)
            requests.erase(requests.begin() + ptrdiff_t(i));
        else
            ++i;
    }
    commit();
}

// True while any record holds the handle, even one still pending or waiting out of range.
bool CGameSoundManager::isPlaying(int32_t handle) const
{
    return std::any_of(requests.begin(), requests.end(),
                       [&](const SoundRequest& r) { return r.handle == handle; });
}

void CGameSoundManager::silence(SoundRequest& r)
{
    if (r.channel < 0)
        return;
    // A stream's ring and refill belong to the sound: stopping its channel alone left the refill
    // running, which found the stream played out and started it again.
    if (r.sound->mode & SOUND_STREAM)
        r.sound->stopAll();
    else
        r.sound->stopChannel(r.channel);
}

// Only looping records are stopped and removed; a one-shot with this handle stays until it ends.
void CGameSoundManager::stop(int32_t handle)
{
    for (size_t i = 0; i < requests.size();) {
        SoundRequest& r = requests[i];
        if (r.handle == handle && r.loop) {
            silence(r);
            requests.erase(requests.begin() + ptrdiff_t(i));
        } else {
            ++i;
        }
    }
}

// Only loops are silenced, but every record is dropped, so one-shots already started play to their
// end untracked.
void CGameSoundManager::stopAll()
{
    for (SoundRequest& r : requests)
        if (r.loop)
            silence(r);
    requests.clear();
}

// Only started looping sounds with an emitter are stopped. The paused flag then keeps update from
// resuming them, and a second call does nothing.
void CGameSoundManager::pauseAll()
{
    if (paused)
        return;
    for (SoundRequest& r : requests)
        if (r.loop && r.emitter && r.channel >= 0)
            r.sound->stopChannel(r.channel);
    paused = 1;
}

// Resumes every started record, not only those pauseAll stopped.
void CGameSoundManager::resumeAll()
{
    if (!paused)
        return;
    for (SoundRequest& r : requests)
        if (!r.pending && r.channel >= 0)
            r.sound->resume(r.channel);
    paused = 0;
}

// A started channel changes at once; the stored pitch is the one applied when a pending record
// starts.
void CGameSoundManager::setPitch(int32_t handle, float factor)
{
    for (SoundRequest& r : requests) {
        if (r.handle != handle)
            continue;
        r.pitch = factor;
        if (r.channel >= 0)
            r.sound->setPitch(factor, r.channel);
    }
}

// Only stored: update applies it to a started channel on the next frame.
void CGameSoundManager::setVolume(int32_t handle, float value)
{
    for (SoundRequest& r : requests)
        if (r.handle == handle)
            r.volume = value;
}
