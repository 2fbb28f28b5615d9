/*
 * Gives Windows-style file calls on a POSIX system, with every path first passed through
 * ResolvePath. A directory search collects all matches at once, sorts them, and keeps them in a
 * FindState that the handle owns; FindFirstFile hands out the first entry, FindNextFile the rest,
 * and FindClose frees the state. Reads open only regular files, through OpenRegularFile, and
 * ReadAll caps the bytes read. ReadTextFile strips a byte-order mark and applies TextModeFilter.
 * Failures are reported as std::error_code, with a separate category for the refusals this file
 * defines.
 */
#include "platform/files/Files.h"

#include "platform/files/WinPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

// A snapshot of the matches. `next` is the index of the entry FindNextFile hands out next.
struct FindState
{
    std::vector<FindData> entries;
    size_t next = 0;
};

namespace {

bool LessNoCase(const std::string& a, const std::string& b)
{
    // Only ASCII letters are folded, and every other byte compares as it is.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
}

std::vector<FindData> Collect(std::string_view pattern)
{
    // The pattern is split at its last slash or backslash. For example, "data\*.sav" gives the
    // folder "data\" and the name "*.sav".
    size_t cut = pattern.find_last_of("\\/");
    std::string_view folderPart =
        cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
    std::string_view namePart = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);

    fs::path folder;
    // A bare "/" is the root folder, and a bare "\" is the program folder.
    if (folderPart.empty())
        folder = ".";
    else if (folderPart == "\\" || folderPart == "/")
        folder = folderPart == "/" ? fs::path("/") : ProgramFolder();
    else
        folder = ResolvePath(folderPart);

    std::vector<FindData> out;
    // A pattern that ends in a separator has no name part, so nothing matches.
    if (namePart.empty())
        return out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!MatchWildcard(namePart, name))
            continue;
        FindData d;
        d.cFileName = name;
        std::error_code ec2;
        // If the type cannot be read, the entry counts as a file. An unreadable size counts as 0.
        if (it->is_directory(ec2)) {
            d.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
        } else {
            d.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
            d.nFileSize = it->file_size(ec2);
            if (ec2)
                d.nFileSize = 0;
        }
        out.push_back(std::move(d));
    }
    // Sorting without case makes the order independent of the order in which the directory lists
    // its entries.
    std::sort(out.begin(), out.end(),
              [](const FindData& a, const FindData& b) { return LessNoCase(a.cFileName, b.cFileName); });
    return out;
}

} // namespace

FindHandle FindFirstFile(std::string_view pattern, FindData& data)
{
    std::vector<FindData> entries = Collect(pattern);
    if (entries.empty())
        return INVALID_FIND_HANDLE;
    // `next` starts at 1 because entry 0 is handed out now. An empty search allocates nothing and
    // returns INVALID_FIND_HANDLE. Any other handle owns its state until FindClose.
    auto* state = new FindState{std::move(entries), 1};
    data = state->entries[0];
    return state;
}

bool FindNextFile(FindHandle handle, FindData& data)
{
    if (!handle || handle->next >= handle->entries.size())
        return false;
    data = handle->entries[handle->next++];
    return true;
}

void FindClose(FindHandle handle)
{
    delete handle;
}

std::vector<std::string> FindFiles(std::string_view pattern)
{
    std::vector<std::string> names;
    for (FindData& d : Collect(pattern))
        names.push_back(std::move(d.cFileName));
    return names;
}

// Only a regular source file is copied. Directories and other file types are refused with their
// own error codes.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists, std::error_code* error)
{
    std::error_code ec;
    auto fail = [&](std::error_code why) {
        if (error)
            *error = why;
        return false;
    };
    fs::path src = ResolvePath(from);
    const fs::file_status status = fs::status(src, ec);
    if (ec)
        return fail(ec);
    if (fs::is_directory(status))
        return fail(std::make_error_code(std::errc::is_a_directory));
    if (!fs::is_regular_file(status))
        return fail(std::make_error_code(std::errc::invalid_argument));
    fs::path dst = ResolvePath(to);
    auto opt = failIfExists ? fs::copy_options::none : fs::copy_options::overwrite_existing;
    if (failIfExists && fs::exists(dst, ec))
        return fail(std::make_error_code(std::errc::file_exists));
    // If copy_file returns false without setting an error, the failure is still reported, as
    // io_error.
    if (!fs::copy_file(src, dst, opt, ec) || ec)
        return fail(ec ? ec : std::make_error_code(std::errc::io_error));
    return true;
}

bool DeleteFile(std::string_view path)
{
    std::error_code ec;
    fs::path p = ResolvePath(path);
    // Only regular files and links are removed, and a link itself goes rather than the file it
    // names. A directory returns false.
    if (!fs::is_regular_file(fs::symlink_status(p, ec)) && !fs::is_symlink(fs::symlink_status(p, ec)))
        return false;
    return fs::remove(p, ec) && !ec;
}

bool CreateDirectory(std::string_view path)
{
    std::error_code ec;
    fs::path p = ResolvePath(path);
    // An existing directory returns false, because create_directory reports that it created
    // nothing.
    return fs::create_directory(p, ec) && !ec;
}

bool RemoveDirectory(std::string_view path)
{
    std::error_code ec;
    fs::path p = ResolvePath(path);
    if (!fs::is_directory(p, ec))
        return false;
    return fs::remove(p, ec) && !ec;
}

std::string GetCurrentDirectory()
{
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? std::string() : p.string();
}

bool SetCurrentDirectory(std::string_view path)
{
    std::error_code ec;
    fs::current_path(ResolvePath(path), ec);
    return !ec;
}

int Access(std::string_view path, int mode)
{
    // Bit 2 asks for write access and bit 4 for read access. Existence is always checked, so mode
    // 0 tests only that the path exists. The result is 0 or -1.
    int how = F_OK;
    if (mode & 2)
        how |= W_OK;
    if (mode & 4)
        how |= R_OK;
    return ::access(ResolvePath(path).c_str(), how) == 0 ? 0 : -1;
}

void SplitPath(std::string_view path, std::string* drive, std::string* dir, std::string* fname,
               std::string* ext)
{
    std::string_view rest = path;
    std::string_view d;
    // "C:\a\b.txt" gives drive "C:", dir "\a\", fname "b" and ext ".txt". ".cfg" gives an empty
    // fname and the ext ".cfg".
    if (rest.size() >= 2 && rest[1] == ':') {
        d = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    size_t slash = rest.find_last_of("\\/");
    std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash + 1);
    std::string_view file = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    std::string_view name = dot == std::string_view::npos ? file : file.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : file.substr(dot);
    if (drive)
        *drive = d;
    if (dir)
        *dir = folder;
    if (fname)
        *fname = name;
    if (ext)
        *ext = extension;
}

namespace {

class RefusalCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "files"; }
    std::string message(int code) const override
    {
        switch (FileRefusal(code)) {
        case FileRefusal::NotRegular:
            return "Not a regular file";
        case FileRefusal::TooLarge:
            return "File too large";
        }
        return "Refused";
    }
};

// A directory is reported as EISDIR. Any other type that is not a regular file is reported as the
// NotRegular refusal.
std::error_code FileTypeError(mode_t mode)
{
    return S_ISDIR(mode) ? std::error_code(EISDIR, std::generic_category())
                         : make_error_code(FileRefusal::NotRegular);
}

} // namespace

std::error_code make_error_code(FileRefusal refusal)
{
    // Error codes compare their categories by address, so one shared instance makes every
    // FileRefusal code compare equal to the others.
    static const RefusalCategory category;
    return {int(refusal), category};
}

int OpenRegularFile(const std::string& nativePath, std::error_code* error)
{
    auto fail = [&](std::error_code code) {
        if (error)
            *error = code;
        return -1;
    };
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail({errno, std::generic_category()});
    struct stat st
    {
    };
    // The file type is read from the open descriptor, so it describes the same file that is
    // returned.
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        const std::error_code code =
            statted ? FileTypeError(st.st_mode) : std::error_code(errno, std::generic_category());
        ::close(fd);
        return fail(code);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsRegularFile(std::string_view path, std::error_code* error)
{
    struct stat st
    {
    };
    std::error_code code;
    if (::stat(ResolvePath(path).c_str(), &st) != 0)
        code = {errno, std::generic_category()};
    else if (!S_ISREG(st.st_mode))
        code = FileTypeError(st.st_mode);
    if (code && error)
        *error = code;
    return !code;
}

std::FILE* OpenFile(std::string_view path, const char* mode)
{
    std::string m;
    // Every 't' is dropped, so "rt" becomes "r".
    for (const char* c = mode; c && *c; ++c)
        if (*c != 't')
            m += *c;
    const fs::path native = ResolvePath(path);
    // Modes that write, append or update go straight to fopen and may create the file. Only pure
    // reads are checked for a regular file.
    if (m.find_first_of("wa+") != std::string::npos)
        return std::fopen(native.c_str(), m.c_str());
    const int fd = OpenRegularFile(native.string());
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, m.c_str());
    // If fdopen fails the descriptor is closed here, because nothing else owns it.
    if (!f)
        ::close(fd);
    return f;
}

namespace {

// One read of the size the file has; a file that grows meanwhile is read on, up to the limit.
template <class Buffer>
bool ReadAll(std::string_view path, Buffer& bytes, std::error_code* error, size_t limit)
{
    auto fail = [&](std::error_code code) {
        if (error)
            *error = code;
        return false;
    };
    // `error` is passed on, so the reason the open failed reaches the caller.
    const int fd = OpenRegularFile(ResolvePath(path).string(), error);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return fail({code, std::generic_category()});
    }
    // The size is checked before the buffer is allocated. A reported size of 0 skips the check,
    // and the file is then read through `more` under the same limit.
    if (st.st_size > 0 && uint64_t(st.st_size) > limit) {
        ::close(fd);
        return fail(FileRefusal::TooLarge);
    }
    Buffer out;
    out.resize(st.st_size > 0 ? size_t(st.st_size) : 0);
    size_t used = 0;
    int readError = 0;
    char more[16384];
    for (;;) {
        // Past the expected size, read into a small buffer: reaching the end
        // then costs no growth of the whole buffer.
        const bool past = used == out.size();
        const ssize_t n =
            past ? ::read(fd, more, sizeof more) : ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            readError = errno;
        // A count of 0 is the end of the file. A read error also ends the loop, and its errno was
        // saved above.
        if (n <= 0)
            break;
        // Growth is capped as well. Suppose the file's size is 10, the limit is 15, and the file
        // grows to 20. The first 10 bytes fill `out`, then the next 10 read into `more` make 20,
        // which is over 15, so the read fails as TooLarge.
        if (past && used + size_t(n) > limit) {
            ::close(fd);
            return fail(FileRefusal::TooLarge);
        }
        if (past)
            out.insert(out.end(), more, more + n);
        used += size_t(n);
    }
    ::close(fd);
    if (readError)
        return fail({readError, std::generic_category()});
    // Trims the buffer when the file shrank after fstat.
    out.resize(used);
    bytes = std::move(out);
    return true;
}

} // namespace

bool ReadFile(std::string_view path, std::string& bytes)
{
    // This form reports no reason and uses the default limit, kReadFileLimit.
    return ReadAll(path, bytes, nullptr, kReadFileLimit);
}

bool ReadFile(std::string_view path, std::vector<uint8_t>& bytes, std::error_code* error, size_t limit)
{
    return ReadAll(path, bytes, error, limit);
}

std::string TextModeFilter(std::string_view raw, size_t* strayMark)
{
    if (strayMark)
        *strayMark = std::string::npos;
    std::string out;
    out.reserve(raw.size());
    // Each CR LF pair becomes LF, and a lone CR is kept. For example, "a\r\nb\x1a" gives "a\nb".
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '\x1a') {
            // Old editors end a file with this mark; in the middle of a text it is a stray
            // byte, and the text after it is read on rather than lost.
            const size_t rest = raw.find_first_not_of(" \t\r\n\x1a", i);
            // Only blanks or further marks follow, so this is the closing mark and the rest is
            // dropped.
            if (rest == std::string_view::npos)
                break;
            // Records the offset of the first mark found in the middle of the text. Later ones do
            // not move it.
            if (strayMark && *strayMark == std::string::npos)
                *strayMark = i;
            continue;
        }
        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            continue;
        out += c;
    }
    return out;
}

bool ReadTextFile(std::string_view path, std::string& text, size_t* strayMark)
{
    std::string raw;
    if (!ReadFile(path, raw))
        return false;
    // A byte-order mark is no part of the text.
    const std::string_view mark = kUtf8Mark;
    text = TextModeFilter(
        std::string_view(raw).substr(raw.compare(0, mark.size(), mark) == 0 ? mark.size() : 0), strayMark);
    // The offset was counted after the byte-order mark. Adding the mark's length makes it an
    // offset into the file's bytes.
    if (strayMark && *strayMark != std::string::npos && raw.compare(0, mark.size(), mark) == 0)
        *strayMark += mark.size();
    return true;
}

} // namespace platform
