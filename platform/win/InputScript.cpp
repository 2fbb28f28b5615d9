/*
 * Turns a text input script into frame-stamped steps and replays them as queued window input. Each
 * line reads "FRAME VERB arguments"; the verb is looked up in a table of parsers, which check the
 * arguments and store a closure in the step that queues the input. Parse keeps the steps sorted by
 * frame, so RunBeforeFrame and RunAfterFrame can binary-search one frame's steps and run those
 * whose afterFrame flag matches, in file order. HoldScript and ScriptHolds let the run pause until
 * a condition holds or a deadline passes. NoteFrameDone reports each finished frame to a heartbeat
 * file.
 */
#include "platform/win/InputScript.h"

#include "platform/files/Cp1252.h"
#include "platform/win/IniFile.h"
#include "platform/win/NativeWindow.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Makes verbs, key names and keywords case-insensitive; the cast to unsigned char keeps bytes
// above 127 valid for toupper.
std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Whole-word integer in [min, max]; decimal, or hex after "0x" when allowed.
bool ParseInt(std::string_view word, int64_t min, int64_t max, int64_t& out, bool hex = false)
{
    int base = 10;
    bool negative = false;
    // The sign is taken off here because from_chars into an unsigned value rejects '-'; so "-0x10"
    // with hex allowed gives base 16, v = 16, out = -16.
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    // size > 2 keeps a bare "0x" in base 10, where it then fails.
    if (hex && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    // Rejects a second sign or a blank ("+-5", "- 5"); a letter passes this check in base 10 but
    // from_chars then fails on it.
    if (word.empty() || !std::isxdigit(static_cast<unsigned char>(word[0])))
        return false;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
    // The whole word must be used, and values above INT64_MAX are refused before the signed cast,
    // so "-9223372036854775808" is refused too.
    if (ec != std::errc() || end != word.data() + word.size() || v > uint64_t(INT64_MAX))
        return false;
    out = negative ? -int64_t(v) : int64_t(v);
    return out >= min && out <= max;
}

// One spelling of a key, upper case, with its Windows virtual-key code; several spellings may
// share a code (BACK and BACKSPACE).
struct KeyName
{
    const char* name;
    int vk;
};
constexpr KeyName kKeyNames[] = {
    {"BACK", VK_BACK},
    {"BACKSPACE", VK_BACK},
    {"TAB", VK_TAB},
    {"RETURN", VK_RETURN},
    {"ENTER", VK_RETURN},
    {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL},
    {"CTRL", VK_CONTROL},
    {"MENU", VK_MENU},
    {"ALT", VK_MENU},
    {"PAUSE", VK_PAUSE},
    {"CAPITAL", VK_CAPITAL},
    {"ESCAPE", VK_ESCAPE},
    {"ESC", VK_ESCAPE},
    {"SPACE", VK_SPACE},
    {"PRIOR", VK_PRIOR},
    {"PAGEUP", VK_PRIOR},
    {"NEXT", VK_NEXT},
    {"PAGEDOWN", VK_NEXT},
    {"END", VK_END},
    {"HOME", VK_HOME},
    {"LEFT", VK_LEFT},
    {"UP", VK_UP},
    {"RIGHT", VK_RIGHT},
    {"DOWN", VK_DOWN},
    {"SNAPSHOT", VK_SNAPSHOT},
    {"APPS", VK_APPS},
    {"INSERT", VK_INSERT},
    {"DELETE", VK_DELETE},
    {"MULTIPLY", VK_MULTIPLY},
    {"ADD", VK_ADD},
    {"SUBTRACT", VK_SUBTRACT},
    {"DECIMAL", VK_DECIMAL},
    {"DIVIDE", VK_DIVIDE},
    {"NUMLOCK", VK_NUMLOCK},
    {"SCROLL", VK_SCROLL},
    {"OEM_1", VK_OEM_1},
    {"OEM_PLUS", VK_OEM_PLUS},
    {"OEM_COMMA", VK_OEM_COMMA},
    {"OEM_MINUS", VK_OEM_MINUS},
    {"OEM_PERIOD", VK_OEM_PERIOD},
    {"OEM_2", VK_OEM_2},
    {"OEM_3", VK_OEM_3},
    {"OEM_4", VK_OEM_4},
    {"OEM_5", VK_OEM_5},
    {"OEM_6", VK_OEM_6},
    {"OEM_7", VK_OEM_7},
};

// Takes an upper-case name and gives -1 when nothing matches.
int KeyNameCode(const std::string& name)
{
    // A single letter or digit is its own code, as virtual-key codes for A–Z and 0–9 equal their
    // ASCII values ('A' = 65).
    if (name.size() == 1 && (std::isupper(static_cast<unsigned char>(name[0])) ||
                             std::isdigit(static_cast<unsigned char>(name[0]))))
        return name[0];
    int64_t n = 0;
    // "F5" reads 5 and gives VK_F1 + 4; "F13" is out of range and falls through to the table,
    // which lacks it, so -1.
    if (name.size() >= 2 && name[0] == 'F' && ParseInt(std::string_view(name).substr(1), 1, 12, n))
        return VK_F1 + int(n) - 1;
    // "NUMPAD7" gives VK_NUMPAD0 + 7.
    if (name.size() == 7 && name.rfind("NUMPAD", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[6])))
        return VK_NUMPAD0 + (name[6] - '0');
    for (const KeyName& k : kKeyNames)
        if (name == k.name)
            return k.vk;
    return -1;
}

// "X Y" in client pixels.
std::string ParsePoint(const std::vector<std::string>& w, size_t at, int& x, int& y)
{
    int64_t vx = 0, vy = 0;
    if (w.size() != at + 2)
        return "two numbers X Y expected";
    if (!ParseInt(w[at], -32768, 32767, vx))
        return "'" + w[at] + "' is no X position";
    if (!ParseInt(w[at + 1], -32768, 32767, vy))
        return "'" + w[at + 1] + "' is no Y position";
    x = int(vx);
    y = int(vy);
    return {};
}

// "key A press" queues the down and the up in the same step, so both arrive before the same frame.
std::string KeyVerb(const ScriptArgs& a, ScriptStep& step)
{
    if (a.words.size() != 2)
        return "key NAME|CODE down|up|press expected";
    const int vk = ScriptKeyCode(a.words[0]);
    if (vk < 0)
        return "unknown key '" + a.words[0] + "'";
    const std::string how = Upper(a.words[1]);
    if (how == "DOWN" || how == "UP") {
        const bool down = how == "DOWN";
        step.run = [vk, down] { QueueKeyInput(vk, down); };
    } else if (how == "PRESS") {
        step.run = [vk] {
            QueueKeyInput(vk, true);
            QueueKeyInput(vk, false);
        };
    } else {
        return "'" + a.words[1] + "': down, up or press expected";
    }
    return {};
}

std::string CharVerb(const ScriptArgs& a, ScriptStep& step)
{
    // The quotes come off the whole argument text, not the words, so `char "a b"` types "a b" with
    // its space.
    const std::string typed = ScriptText(a.text);
    if (typed.empty())
        return "char needs a text";
    // The script is UTF-8, as the system's typed text; a field that keeps Windows-1252 text
    // shows a letter it does not have as a person's typing would.
    step.run = [typed] { QueueUtf8TextInput(typed); };
    return {};
}

std::string MoveVerb(const ScriptArgs& a, ScriptStep& step)
{
    int x = 0, y = 0;
    if (std::string reason = ParsePoint(a.words, 0, x, y); !reason.empty())
        return reason;
    step.run = [x, y] { QueueMouseMove(nullptr, x, y); };
    return {};
}

// The click count of each button's last scripted press, which `again` goes on counting.
int LastPressClicks[3] = {};

// down|up|click|dblclick: `presses` of 0 is one button change, else whole clicks. After a
// press, `again` makes it the next click of the series the button's last press began, as the
// system counts a person's quick clicks on one spot, also where they fall in different frames.
ScriptVerb ButtonVerb(int presses, bool down)
{
    return [presses, down](const ScriptArgs& a, ScriptStep& step) -> std::string {
        if (a.words.empty())
            return "left, right or middle expected";
        const std::string which = Upper(a.words[0]);
        MouseButton button;
        if (which == "LEFT")
            button = MouseButton::Left;
        else if (which == "RIGHT")
            button = MouseButton::Right;
        else if (which == "MIDDLE")
            button = MouseButton::Middle;
        else
            return "'" + a.words[0] + "': left, right or middle expected";
        // A copy, because `again` is popped from it and the arguments are const.
        std::vector<std::string> words = a.words;
        const bool again = words.size() > 1 && Upper(words.back()) == "AGAIN";
        if (again) {
            // `again` continues a series with a press, so it is refused for up and for dblclick,
            // whose two clicks already make their own series.
            if (!down || presses > 1)
                return "'again' goes with down or click";
            words.pop_back();
        }
        // Without a position the button acts where the pointer is (after a move or `point`).
        const bool here = words.size() == 1;
        int x = 0, y = 0;
        if (!here)
            if (std::string reason = ParsePoint(words, 1, x, y); !reason.empty())
                return reason;
        // Index into LastPressClicks: 0 left, 1 right, 2 middle.
        const int index = button == MouseButton::Left ? 0 : button == MouseButton::Right ? 1 : 2;
        step.run = [=] {
            auto change = [&](bool press, int clicks) {
                if (here)
                    QueueMouseButtonHere(nullptr, button, press, clicks);
                else
                    QueueMouseButton(nullptr, button, press, clicks, x, y);
            };
            // Read when the step runs, not when it is parsed, so the count follows the order the
            // steps run in: "click left 5 5" stores 1, then "click left 5 5 again" queues click 2
            // and stores 2.
            const int first = again ? LastPressClicks[index] + 1 : 1;
            if (presses == 0) {
                if (down)
                    LastPressClicks[index] = first;
                // A release carries the count of the button's last press, at least 1 when no press
                // came before it.
                change(down, down ? first : std::max(LastPressClicks[index], 1));
                return;
            }
            // The second press of a double click is the double click itself.
            for (int click = first; click < first + presses; ++click) {
                change(true, click);
                change(false, click);
            }
            LastPressClicks[index] = first + presses - 1;
        };
        return {};
    };
}

std::string WheelVerb(const ScriptArgs& a, ScriptStep& step)
{
    int64_t n = 0;
    // A wheel message carries at most 32767 units.
    if (a.words.size() != 1 || !ParseInt(a.words[0], -273, 273, n) || n == 0)
        return "wheel STEPS expected: a whole number of notches from -273 to 273, not 0";
    const int notches = int(n);
    step.run = [notches] { QueueMouseWheel(nullptr, notches); };
    return {};
}

// A file let go over the window; relative to the folder the run started in.
std::string DropVerb(const ScriptArgs& a, ScriptStep& step)
{
    if (a.text.empty())
        return "drop FILE expected";
    std::error_code ec;
    // Resolved while the script is parsed, against the working directory of that moment, not when
    // the step runs.
    const std::string path = std::filesystem::absolute(a.text, ec).string();
    if (ec)
        return "'" + a.text + "' is no usable file name";
    step.run = [path] { QueueFileDrop(nullptr, {path}); };
    return {};
}

} // namespace

// The keyboard focus leaving the program's windows (another program taken up, Alt+Tab) or
// coming back, as the window system tells it: on the way out every held key goes up first.
// Taken even where the system's focus changes are not followed (a test run's display).
bool QueueFocusChange(HWND window, bool gained);

// The window system's close of the program's window: its title bar's close button, or Alt+F4
// where the window system takes that key.
bool QueueWindowClose(HWND window);

// The window put into the task bar (its title bar's minimise button), or brought back from it.
bool QueueMinimize(HWND window, bool minimize);

namespace {

// The program's windows losing the keyboard focus to another program, or getting it back.
std::string FocusVerb(const ScriptArgs& a, ScriptStep& step)
{
    // Any other number of words leaves `how` empty and gives the usage message.
    const std::string how = a.words.size() == 1 ? Upper(a.words[0]) : std::string();
    if (how != "LOST" && how != "GAINED")
        return "focus lost|gained expected";
    const bool gained = how == "GAINED";
    step.run = [gained] { QueueFocusChange(nullptr, gained); };
    return {};
}

std::string WindowCloseVerb(const ScriptArgs& a, ScriptStep& step)
{
    if (!a.words.empty())
        return "windowclose takes no arguments";
    step.run = [] { QueueWindowClose(nullptr); };
    return {};
}

ScriptVerb MinimizeVerb(bool minimize)
{
    return [minimize](const ScriptArgs& a, ScriptStep& step) -> std::string {
        if (!a.words.empty())
            return minimize ? "minimize takes no arguments" : "restore takes no arguments";
        // One parser serves both verbs; the captured flag chooses minimise or restore.
        step.run = [minimize] { QueueMinimize(nullptr, minimize); };
        return {};
    };
}

// Built once on first use; keys are upper case, so lookups go through Upper. RegisterScriptVerb
// adds to this map, so a verb has to be registered before Parse meets it.
std::map<std::string, ScriptVerb>& Verbs()
{
    static std::map<std::string, ScriptVerb> verbs = [] {
        std::map<std::string, ScriptVerb> v;
        v["KEY"] = KeyVerb;
        v["CHAR"] = CharVerb;
        v["MOVE"] = MoveVerb;
        v["DOWN"] = ButtonVerb(0, true);
        v["UP"] = ButtonVerb(0, false);
        v["CLICK"] = ButtonVerb(1, true);
        v["DBLCLICK"] = ButtonVerb(2, true);
        v["WHEEL"] = WheelVerb;
        v["DROP"] = DropVerb;
        v["FOCUS"] = FocusVerb;
        v["WINDOWCLOSE"] = WindowCloseVerb;
        v["MINIMIZE"] = MinimizeVerb(true);
        v["RESTORE"] = MinimizeVerb(false);
        return v;
    }();
    return verbs;
}

// Cuts the comment off: '#' at the start of a word, outside double quotes (a list's line
// "AttackPoint #2" is no comment).
std::string_view StripComment(std::string_view line)
{
    // '#' inside double quotes is kept, as is '#' glued to a word: in `10 char "a #b"` nothing is
    // cut, while `10 key A press #x` loses " #x".
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (!quoted && line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    }
    return line;
}

// Splits off the first word.
std::string_view NextWord(std::string_view& s)
{
    s = TrimLine(s);
    size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t')
        ++end;
    std::string_view word = s.substr(0, end);
    s = TrimLine(s.substr(end));
    return word;
}

} // namespace

std::string ScriptText(std::string_view text)
{
    // Only a matching pair at both ends comes off; a lone `"` stays as typed.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

void RegisterScriptVerb(std::string_view name, ScriptVerb verb)
{
    // A verb of the same name, built in or registered, is replaced.
    Verbs()[Upper(name)] = std::move(verb);
}

int ScriptKeyCode(std::string_view nameOrCode)
{
    int64_t code = 0;
    int vk = -1;
    // Text of two or more characters starting with a digit is read as a code from 1 to 254,
    // decimal or "0x" hex ("65" and "0x41" both give 65); a single digit is the digit key's name.
    if (!nameOrCode.empty() && std::isdigit(static_cast<unsigned char>(nameOrCode[0])) &&
        nameOrCode.size() > 1)
        vk = ParseInt(nameOrCode, 1, 254, code, true) ? int(code) : -1;
    else {
        std::string name = Upper(nameOrCode);
        // The "VK_" prefix is optional: "VK_ESCAPE" and "escape" give the same code.
        if (name.rfind("VK_", 0) == 0)
            name.erase(0, 3);
        vk = KeyNameCode(name);
    }
    // A code with no key behind it on this system is refused, as an unknown name is.
    return vk > 0 && HasKeyForVirtualKey(vk) ? vk : -1;
}

namespace {

// The one pending hold; an empty `done` means the script is not held.
struct SHold
{
    std::function<bool()> done;
    std::function<void()> gaveUp;
    std::chrono::steady_clock::time_point until;
};

SHold& TheHold()
{
    static SHold hold;
    return hold;
}

} // namespace

// Replaces any earlier hold; the deadline counts from this call.
void HoldScript(std::function<bool()> done, std::function<void()> gaveUp, uint32_t limitMs)
{
    SHold& hold = TheHold();
    hold.done = std::move(done);
    hold.gaveUp = std::move(gaveUp);
    hold.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
}

// Polled by the frame loop: true while the hold lasts. The 10 ms sleep on each such call keeps the
// loop from spinning while it waits.
bool ScriptHolds()
{
    SHold& hold = TheHold();
    if (!hold.done)
        return false;
    // Met: the hold is cleared and the script goes on.
    if (hold.done()) {
        hold = SHold{};
        return false;
    }
    if (std::chrono::steady_clock::now() >= hold.until) {
        // The hold is cleared before gaveUp is called, so a gaveUp that starts a new hold through
        // HoldScript is not wiped.
        const std::function<void()> gaveUp = std::move(hold.gaveUp);
        hold = SHold{};
        if (gaveUp)
            gaveUp();
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

void NoteFrameDone(int32_t frame)
{
    // Opened once, truncated, on the first call; an unset or empty VAREK_HEARTBEAT leaves fd at
    // -1, and every call returns at once.
    static const int fd = [] {
        const char* path = std::getenv("VAREK_HEARTBEAT");
        return path && *path ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }();
    if (fd < 0)
        return;
    char text[16];
    // Fixed width (ten digits plus a newline, 11 bytes) matters because each write overwrites
    // offset 0 without truncating: a shorter number would leave stale digits behind it.
    const int n = std::snprintf(text, sizeof text, "%10d\n", int(frame));
    if (n > 0 && ::pwrite(fd, text, size_t(n), 0) < 0)
        return; // a watcher that cannot be told is no reason to stop
}

bool InputScript::Load(const std::string& path, std::string& error)
{
    // Cleared first, so a script that cannot be read leaves no steps.
    steps_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": the input script cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

bool InputScript::Parse(std::string_view text, std::string_view name, std::string& error)
{
    // Steps collect in a local vector and replace steps_ only when the whole text parses, so an
    // error leaves steps_ empty.
    steps_.clear();
    std::vector<ScriptStep> steps;
    int32_t lineNumber = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // Counts every line, blank and comment lines included, so error positions match the file.
        ++lineNumber;
        line = TrimLine(StripComment(line));
        if (line.empty())
            continue;
        auto fail = [&](const std::string& reason) {
            error = std::string(name) + "(" + std::to_string(lineNumber) + "): " + reason;
            return false;
        };
        const std::string_view frameWord = NextWord(line);
        int64_t frame = 0;
        // ParseInt accepts a sign, so "+5" and "-0" are refused here; frames are plain unsigned
        // numbers.
        if (!ParseInt(frameWord, 0, INT32_MAX, frame) || frameWord[0] == '-' || frameWord[0] == '+')
            return fail("'" + std::string(frameWord) + "' is no frame number");
        const std::string_view verbWord = NextWord(line);
        if (verbWord.empty())
            return fail("a verb is missing after the frame number");
        auto verb = Verbs().find(Upper(verbWord));
        if (verb == Verbs().end())
            return fail("unknown verb '" + std::string(verbWord) + "'");
        ScriptArgs args;
        // The verb's arguments as written, quotes included, for verbs such as char and drop; the
        // words are split on blanks alone, with no regard to quotes.
        args.text = std::string(line);
        for (std::string_view rest = line; !rest.empty();)
            args.words.emplace_back(NextWord(rest));
        ScriptStep step;
        step.frame = int32_t(frame);
        step.line = lineNumber;
        if (std::string reason = verb->second(args, step); !reason.empty())
            return fail(reason);
        steps.push_back(std::move(step));
    }
    // Stable, so steps of one frame keep their file order; Run and HasAfterFrameSteps search this
    // order with lower_bound.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.frame < b.frame; });
    steps_ = std::move(steps);
    return true;
}

bool InputScript::Run(int32_t frame, bool afterFrame)
{
    // Finds the first step of `frame`; the loop stops at the first step of a later frame.
    auto it = std::lower_bound(steps_.begin(), steps_.end(), frame,
                               [](const ScriptStep& s, int32_t f) { return s.frame < f; });
    bool ran = false;
    // Steps of this frame whose afterFrame differs, or that have no closure, are passed over; the
    // result tells whether any ran.
    for (; it != steps_.end() && it->frame == frame; ++it)
        if (it->afterFrame == afterFrame && it->run) {
            it->run();
            ran = true;
        }
    return ran;
}

bool InputScript::RunBeforeFrame(int32_t frame)
{
    return Run(frame, false);
}

void InputScript::RunAfterFrame(int32_t frame)
{
    Run(frame, true);
}

bool InputScript::HasAfterFrameSteps(int32_t frame) const
{
    // Looks only at the flag, whether or not the steps have run.
    auto it = std::lower_bound(steps_.begin(), steps_.end(), frame,
                               [](const ScriptStep& s, int32_t f) { return s.frame < f; });
    for (; it != steps_.end() && it->frame == frame; ++it)
        if (it->afterFrame)
            return true;
    return false;
}

int32_t InputScript::LastFrame() const
{
    // The last step after sorting holds the highest frame; -1 for a script with no steps.
    return steps_.empty() ? -1 : steps_.back().frame;
}

} // namespace platform
