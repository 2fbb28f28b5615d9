#include "platform/files/WinPath.h"

#include "platform/files/Cp1252.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex folderMutex;
// Empty until asked for or set: a path cannot be laid out by the compiler.
constinit std::optional<fs::path> programFolder;

fs::path ExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return fs::current_path(ec);
    return exe.parent_path();
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::vector<std::string> SplitComponents(std::string_view path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// Whether a name on disk is the one a file names, ignoring ASCII case: the game's files spell
// names in the code page, the system in UTF-8, and either may have written the other's bytes.
bool SameName(const std::string& entry, const std::string& name, const std::string& nameAsUtf8)
{
    return EqualsNoCase(entry, name) || EqualsNoCase(entry, nameAsUtf8) ||
           EqualsNoCase(Cp1252ToUtf8(entry), name);
}

// The entry of `folder` whose name equals `name` ignoring case and spelling; empty when none.
// Sorted so the choice is the same on every run when several names differ only in case.
std::string FindNoCase(const fs::path& folder, const std::string& name)
{
    std::error_code ec;
    std::vector<std::string> hits;
    const std::string nameAsUtf8 = Cp1252ToUtf8(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameName(entry, name, nameAsUtf8))
            hits.push_back(entry);
    }
    if (hits.empty())
        return {};
    std::sort(hits.begin(), hits.end());
    return hits.front();
}

} // namespace

fs::path ProgramFolder()
{
    std::lock_guard<std::mutex> lock(folderMutex);
    if (!programFolder)
        programFolder = ExecutableFolder();
    return *programFolder;
}

void SetProgramFolder(const fs::path& folder)
{
    std::lock_guard<std::mutex> lock(folderMutex);
    programFolder = folder;
}

namespace {
std::vector<fs::path> fileRoots;
fs::path levelFolder;

fs::path Canonical(const fs::path& path)
{
    std::error_code ec;
    fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal() : out;
}
} // namespace

void SetFileRoots(std::vector<fs::path> roots)
{
    for (fs::path& root : roots)
        root = Canonical(root);
    std::lock_guard<std::mutex> lock(folderMutex);
    fileRoots = std::move(roots);
}

void SetLevelFolder(const fs::path& folder)
{
    const fs::path canonical = folder.empty() ? fs::path() : Canonical(folder);
    std::lock_guard<std::mutex> lock(folderMutex);
    levelFolder = canonical;
}

fs::path LevelFolder()
{
    std::lock_guard<std::mutex> lock(folderMutex);
    return levelFolder;
}

bool InsideFileRoots(const fs::path& path)
{
    std::vector<fs::path> roots;
    {
        std::lock_guard<std::mutex> lock(folderMutex);
        roots = fileRoots;
        if (!roots.empty() && !levelFolder.empty())
            roots.push_back(levelFolder);
    }
    return roots.empty() || InsideFolders(path, roots);
}

bool InsideFolders(const fs::path& path, const std::vector<fs::path>& folders)
{
    const fs::path full = Canonical(path);
    for (const fs::path& folder : folders) {
        if (folder.empty())
            continue;
        const fs::path root = Canonical(folder);
        const auto [r, p] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
        // Every component of the root, and an empty last one of a root written with a '/'.
        if (r == root.end() || (std::next(r) == root.end() && r->empty()))
            return true;
    }
    return false;
}

namespace {
// The components of `file` below `folder`, each after a backslash; empty when it does not lie below it.
std::string PathBelow(const fs::path& file, const fs::path& folder)
{
    if (!InsideFolders(file, {folder}))
        return std::string();
    const fs::path full = Canonical(file), root = Canonical(folder);
    std::string below;
    for (auto part = std::mismatch(root.begin(), root.end(), full.begin(), full.end()).second;
         part != full.end(); ++part)
        if (!part->empty())
            below += "\\" + part->string();
    return below;
}
} // namespace

std::string InstallationPath(const fs::path& file)
{
    std::error_code ec;
    if (const std::string below = PathBelow(file, fs::current_path(ec));
        !ec && !below.empty() && InsideFolders(file, {ProgramFolder()}))
        return below.substr(1);
    if (const std::string below = PathBelow(file, ProgramFolder()); !below.empty())
        return below;
    return file.string();
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

bool MatchWildcard(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*")
        return true;
    // Iterative match with back-tracking to the last '*'.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    // Windows lets a trailing ".*" match a name without a dot.
    if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*')
        return true;
    return p == pattern.size();
}

fs::path ResolvePath(std::string_view winPath)
{
    fs::path base;
    std::string_view rest = winPath;
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'a' && rest[0] <= 'z') || (rest[0] >= 'A' && rest[0] <= 'Z'))) {
        base = ProgramFolder();
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest[0] == '\\') {
        base = ProgramFolder();
    } else if (!rest.empty() && rest[0] == '/') {
        base = "/";
        // A native folder may hold a backslash in a name ("Spiele\Varek"): the longest part
        // that exists as written is taken as it stands, and only the rest is split.
        if (rest.find('\\') != std::string_view::npos) {
            std::error_code ec;
            if (fs::exists(fs::path(rest), ec))
                return fs::path(rest);
            for (size_t at = rest.size(); at > 1; --at) {
                if (rest[at - 1] != '\\' && rest[at - 1] != '/')
                    continue;
                const std::string_view head = rest.substr(0, at - 1);
                if (head.find('\\') == std::string_view::npos)
                    break;
                if (fs::is_directory(fs::path(head), ec)) {
                    base = fs::path(head);
                    rest.remove_prefix(at - 1);
                    break;
                }
            }
        }
    }

    fs::path out = base;
    bool matching = true;
    for (const std::string& part : SplitComponents(rest)) {
        if (part == "." || part == "..") {
            out /= part;
            continue;
        }
        if (matching) {
            fs::path exact = out / part;
            std::error_code ec;
            if (!fs::exists(exact, ec)) {
                std::string found = FindNoCase(out.empty() ? fs::path(".") : out, part);
                if (!found.empty()) {
                    out /= found;
                    continue;
                }
                matching = false;
            }
        }
        // What is not there yet is made under the system's spelling: a name the game's texts
        // give in the code page ("T\xFCr") becomes the UTF-8 the system shows, and is found again
        // either way.
        out /= matching ? part : TextWithNamesToUtf8(part);
    }
    if (out.empty())
        out = base.empty() ? fs::path(".") : base;
    return out;
}

} // namespace platform
