#include "platform/win/Registry.h"
#include "platform/win/RegistryText.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex registryMutex;

const char* RootName(HKEY root)
{
    return root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

fs::path ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg)
        return fs::path(xdg) / "varek";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".config" / "varek";
}

std::string NormaliseKey(std::string_view subKey)
{
    std::string out;
    for (char c : subKey) {
        if (c == '/')
            c = '\\';
        if (c == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

// Names compare ignoring ASCII case: their folded form is the key of the lookups.
std::string FoldCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A quoted string starting at s[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '\\' && pos + 1 < s.size()) {
            out += s[++pos];
        } else if (c == '"') {
            ++pos;
            return true;
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& out)
{
    out.clear();
    int hi = -1;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (hi >= 0)
                return false;
            continue;
        }
        int d = HexDigit(c);
        if (d < 0)
            return false;
        if (hi < 0) {
            hi = d;
        } else {
            out.push_back(uint8_t(hi * 16 + d));
            hi = -1;
        }
    }
    return hi < 0;
}

bool ParseValueLine(const std::string& line, std::string& name, RegValue& value)
{
    size_t pos = 0;
    if (line[0] == '@') {
        name.clear();
        pos = 1;
    } else if (!ParseQuoted(line, pos, name)) {
        return false;
    }
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    std::string_view rest = std::string_view(line).substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        std::string text;
        if (!ParseQuoted(line, pos, text) || pos != line.size())
            return false;
        value.type = REG_SZ;
        value.data.assign(text.begin(), text.end());
        return true;
    }
    if (rest.substr(0, 6) == "dword:") {
        std::string_view digits = rest.substr(6);
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t v = 0;
        for (char c : digits) {
            int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + uint32_t(d);
        }
        value.type = REG_DWORD;
        value.data = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return true;
    }
    if (rest.substr(0, 4) == "hex:") {
        value.type = REG_BINARY;
        return ParseHexBytes(rest.substr(4), value.data);
    }
    if (rest.substr(0, 4) == "hex(") {
        size_t close = rest.find("):");
        if (close == std::string_view::npos)
            return false;
        value.type = uint32_t(std::strtoul(std::string(rest.substr(4, close - 4)).c_str(), nullptr, 16));
        return ParseHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

} // namespace

void ParseRegistryText(HKEY root, std::string_view textView, RegFile& file)
{
    file = RegFile{};
    const std::string text(textView);
    std::string prefix = std::string(RootName(root)) + "\\";
    constexpr size_t kNone = size_t(-1);
    size_t current = kNone;
    std::unordered_map<std::string, size_t> keyIndex;
    std::vector<std::unordered_map<std::string, size_t>> nameIndex;
    bool header = false;
    size_t pos = 0;
    std::string line;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        line.assign(text, pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Continued hex lists end their lines with '\'.
        while (!line.empty() && line.back() == '\\' && line.find("=hex") != std::string::npos &&
               pos < text.size()) {
            line.pop_back();
            size_t e2 = text.find('\n', pos);
            if (e2 == std::string::npos)
                e2 = text.size();
            std::string more(text, pos, e2 - pos);
            pos = e2 + 1;
            size_t first = more.find_first_not_of(" \t");
            line += first == std::string::npos ? std::string() : more.substr(first);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
        }
        if (line.empty() || line[0] == ';')
            continue;
        if (!header) {
            header = true;
            if (line == "REGEDIT4" || line == "Windows Registry Editor Version 5.00")
                continue;
            ++file.badLines;
            continue;
        }
        if (line[0] == '[') {
            current = kNone;
            if (line.back() != ']' || line.size() < prefix.size() + 2 ||
                !EqualsNoCase(std::string_view(line).substr(1, prefix.size()), prefix)) {
                ++file.badLines;
                continue;
            }
            std::string path = NormaliseKey(
                std::string_view(line).substr(1 + prefix.size(), line.size() - prefix.size() - 2));
            const auto [at, added] = keyIndex.try_emplace(FoldCase(path), file.keys.size());
            if (added) {
                file.keys.push_back(RegKey{path, {}});
                nameIndex.emplace_back();
            }
            current = at->second;
            continue;
        }
        std::string name;
        RegValue value;
        if (current == kNone || !ParseValueLine(line, name, value)) {
            ++file.badLines;
            continue;
        }
        // Looked up by hash: a file of many values is read in one pass.
        RegKey& key = file.keys[current];
        const auto [at, added] = nameIndex[current].try_emplace(FoldCase(name), key.values.size());
        if (added)
            key.values.emplace_back(name, value);
        else
            key.values[at->second].second = value;
    }
}

namespace {

bool IsKeyOrBelow(std::string_view key, std::string_view path);

// The parsed file of a root, kept while the file on disk stays the same one (device, inode,
// size and modification time: every save puts a new file in place), with its keys and values
// looked up by hash. Every query used to read and parse the whole file again.
struct Cached
{
    bool valid = false;
    bool exists = false;
    std::string path;
    struct stat identity
    {
    };
    RegFile file;
    std::unordered_map<std::string, size_t> keys; // folded path -> index in file.keys
    std::vector<std::unordered_map<std::string, size_t>> names;

    void Index()
    {
        keys.clear();
        names.assign(file.keys.size(), {});
        for (size_t k = 0; k < file.keys.size(); ++k) {
            keys.emplace(FoldCase(file.keys[k].path), k);
            for (size_t v = 0; v < file.keys[k].values.size(); ++v)
                names[k].emplace(FoldCase(file.keys[k].values[v].first), v);
        }
    }
    size_t FindKey(std::string_view keyPath) const
    {
        const auto at = keys.find(FoldCase(keyPath));
        return at == keys.end() ? size_t(-1) : at->second;
    }
    RegValue* FindValue(size_t key, std::string_view name)
    {
        const auto at = names[key].find(FoldCase(name));
        return at == names[key].end() ? nullptr : &file.keys[key].values[at->second].second;
    }
};

// A change made while the writes wait for the exit; made again on the file should another
// program have replaced it meanwhile.
struct PendingChange
{
    enum Kind
    {
        Set,
        DeleteValue,
        DeleteKey
    } kind;
    std::string path;
    std::string name;
    RegValue value;
};

struct RootState
{
    Cached cache;
    std::vector<PendingChange> pending;
};

RootState rootStates[2];
bool deferWrites = false;

RootState& StateOf(HKEY root)
{
    return rootStates[root == HKEY_LOCAL_MACHINE ? 1 : 0];
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Makes the change in the parsed file; true when it changed anything.
bool Apply(Cached& c, const PendingChange& change)
{
    size_t key = c.FindKey(change.path);
    switch (change.kind) {
    case PendingChange::Set: {
        if (key == size_t(-1)) {
            key = c.file.keys.size();
            c.file.keys.push_back(RegKey{change.path, {}});
            c.keys.emplace(FoldCase(change.path), key);
            c.names.emplace_back();
        }
        if (RegValue* v = c.FindValue(key, change.name)) {
            if (v->type == change.value.type && v->data == change.value.data)
                return false;
            *v = change.value;
            return true;
        }
        c.names[key].emplace(FoldCase(change.name), c.file.keys[key].values.size());
        c.file.keys[key].values.emplace_back(change.name, change.value);
        return true;
    }
    case PendingChange::DeleteValue: {
        if (key == size_t(-1))
            return false;
        auto& values = c.file.keys[key].values;
        const size_t before = values.size();
        std::erase_if(values, [&](const auto& nv) { return EqualsNoCase(nv.first, change.name); });
        if (values.size() == before)
            return false;
        c.Index();
        return true;
    }
    case PendingChange::DeleteKey: {
        const size_t before = c.file.keys.size();
        std::erase_if(c.file.keys, [&](const RegKey& k) { return IsKeyOrBelow(k.path, change.path); });
        if (c.file.keys.size() == before)
            return false;
        c.Index();
        return true;
    }
    }
    return false;
}

// Each file's failure is told once per kind (`what` names both), not at every use of it.
template <class... Args>
void ReportOnce(const std::string& what, const char* format, Args... args)
{
    static std::set<std::string> reported;
    if (reported.insert(what).second)
        std::fprintf(stderr, format, args...);
}

// Settings are a few kilobytes: a file far beyond that is no settings file of ours.
constexpr size_t kSettingsLimit = size_t(16) << 20;

// The file's bytes, or why not (a folder, a FIFO or a device in its place, a file too large).
std::error_code ReadWhole(const fs::path& p, std::string& text)
{
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (!platform::ReadFile(p.string(), bytes, &error, kSettingsLimit))
        return error ? error : std::error_code(EIO, std::generic_category());
    text.assign(bytes.begin(), bytes.end());
    return {};
}

// The root's file as it now is on disk, with the changes still waiting made in it; parsed
// again only when the file was replaced. Null when it exists but cannot be read.
Cached* Load(HKEY root)
{
    RootState& state = StateOf(root);
    Cached& c = state.cache;
    const fs::path p = RegistryFile(root);
    struct stat now
    {
    };
    const bool exists = ::stat(p.c_str(), &now) == 0;
    const int statError = exists ? 0 : errno;
    if (c.valid && c.path == p.string() && c.exists == exists && (!exists || SameFile(c.identity, now)))
        return &c;
    c = Cached{};
    c.exists = exists;
    c.path = p.string();
    // A settings folder that cannot be searched (another owner's, a file in its place) hides a file
    // that may well be there: as one that cannot be read, not as a first start.
    if (!exists && statError != ENOENT)
        ReportOnce(p.string() + "\n read", "%s: cannot be read: %s; the settings' defaults are used\n",
                   p.c_str(), std::strerror(statError));
    if (exists) {
        // A folder or a file the user may not read in its place: the defaults are used, and
        // nothing is written over what could not be read.
        std::string text;
        if (const std::error_code error = ReadWhole(p, text)) {
            c = Cached{};
            ReportOnce(p.string() + "\n read", "%s: cannot be read: %s; the settings' defaults are used\n",
                       p.c_str(), error.message().c_str());
            return nullptr;
        }
        ParseRegistryText(root, text, c.file);
        c.identity = now;
        // The damage is told once per file, not at every reading of it.
        static std::set<std::string> reported;
        if (c.file.badLines && reported.insert(p.string()).second)
            std::fprintf(stderr, "%s: %d unreadable line(s) skipped\n", p.c_str(), c.file.badLines);
    }
    c.Index();
    c.valid = true;
    for (const PendingChange& change : state.pending)
        Apply(c, change);
    return &c;
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

void AppendHex(std::string& out, const std::vector<uint8_t>& data)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
}

} // namespace

std::string RegistryToText(HKEY root, const RegFile& file)
{
    std::string out = "REGEDIT4\n";
    for (const RegKey& k : file.keys) {
        out += "\n[";
        out += RootName(root);
        out += '\\';
        out += k.path;
        out += "]\n";
        for (const auto& [name, v] : k.values) {
            if (name.empty())
                out += '@';
            else
                AppendQuoted(out, name);
            out += '=';
            bool plainText = v.type == REG_SZ;
            for (uint8_t b : v.data)
                if (b == 0 || b == '\n' || b == '\r')
                    plainText = false;
            if (plainText) {
                AppendQuoted(out,
                             std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                char buf[16];
                uint32_t d = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
                             uint32_t(v.data[3]) << 24;
                std::snprintf(buf, sizeof buf, "dword:%08x", d);
                out += buf;
            } else if (v.type == REG_BINARY) {
                out += "hex:";
                AppendHex(out, v.data);
            } else {
                char buf[24];
                std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
                out += buf;
                AppendHex(out, v.data);
            }
            out += '\n';
        }
    }
    return out;
}

namespace {

// Replaces the file through a temporary file in the same folder, named uniquely:
// two programs may save at the same time.
bool Store(HKEY root, const RegFile& file, bool hadBadLines)
{
    fs::path p = RegistryFile(root);
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (hadBadLines) {
        // The damaged file is kept beside the new one so nothing of it is lost.
        fs::copy_file(p, p.string() + ".bak", fs::copy_options::overwrite_existing, ec);
        std::fprintf(stderr, "%s: damaged; the old content is kept in %s.bak\n", p.c_str(), p.c_str());
    }
    const std::string text = RegistryToText(root, file);
    const platform::AtomicWriteResult saved =
        platform::WriteFileAtomically(p, text.data(), text.size(), nullptr, platform::TempName::Unique);
    if (!saved)
        ReportOnce(p.string() + "\n write", "%s: cannot be written: %s\n", p.c_str(),
                   saved.error.message().c_str());
    return bool(saved);
}

// True for the key `path` itself and for every key below it.
bool IsKeyOrBelow(std::string_view key, std::string_view path)
{
    return EqualsNoCase(key, path) || (key.size() > path.size() && key[path.size()] == '\\' &&
                                       EqualsNoCase(key.substr(0, path.size()), path));
}

} // namespace

std::string RegistryFile(HKEY root)
{
    return (ConfigFolder() / (root == HKEY_LOCAL_MACHINE ? "system.reg" : "user.reg")).string();
}

bool RegKeyExists(HKEY root, std::string_view subKey)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const Cached* c = Load(root);
    if (!c)
        return false;
    std::string path = NormaliseKey(subKey);
    for (const RegKey& k : c->file.keys)
        if (IsKeyOrBelow(k.path, path))
            return true;
    return false;
}

bool RegQueryValue(HKEY root, std::string_view subKey, std::string_view name, RegValue& value)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    Cached* c = Load(root);
    if (!c)
        return false;
    const size_t key = c->FindKey(NormaliseKey(subKey));
    if (key == size_t(-1))
        return false;
    const RegValue* v = c->FindValue(key, name);
    if (!v)
        return false;
    value = *v;
    return true;
}

namespace {

// One change: kept for the exit while writes wait, else the file is written at once (and
// not at all when the change changes nothing stored).
bool Change(HKEY root, PendingChange change)
{
    Cached* c = Load(root);
    if (!c)
        return false;
    const bool changed = Apply(*c, change);
    if (change.kind != PendingChange::Set && !changed)
        return false;
    if (deferWrites) {
        if (changed)
            StateOf(root).pending.push_back(std::move(change));
        return true;
    }
    if (!changed && c->exists && c->file.badLines == 0)
        return true;
    const bool stored = Store(root, c->file, c->file.badLines > 0);
    c->valid = false;
    return stored;
}

bool FlushLocked()
{
    bool ok = true;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RootState& state = StateOf(root);
        if (state.pending.empty())
            continue;
        Cached* c = Load(root);
        ok = c && Store(root, c->file, c->file.badLines > 0) && ok;
        state.pending.clear();
        state.cache.valid = false;
    }
    return ok;
}

void FlushAtExit()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    FlushLocked();
}

} // namespace

bool RegSetValue(HKEY root, std::string_view subKey, std::string_view name, const RegValue& value)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    std::string path = NormaliseKey(subKey);
    if (path.empty())
        return false;
    return Change(root, PendingChange{PendingChange::Set, path, std::string(name), value});
}

bool RegDeleteValue(HKEY root, std::string_view subKey, std::string_view name)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return Change(root,
                  PendingChange{PendingChange::DeleteValue, NormaliseKey(subKey), std::string(name), {}});
}

bool RegDeleteKey(HKEY root, std::string_view subKey)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    std::string path = NormaliseKey(subKey);
    if (path.empty())
        return false;
    return Change(root, PendingChange{PendingChange::DeleteKey, path, {}, {}});
}

void RegDeferWrites(bool on)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    static bool atExit = false;
    if (on && !atExit)
        atExit = std::atexit(FlushAtExit) == 0;
    if (!on)
        FlushLocked();
    deferWrites = on;
}

bool RegFlush()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return FlushLocked();
}

} // namespace platform
