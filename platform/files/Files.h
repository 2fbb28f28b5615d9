#pragma once
// File operations on Windows-style paths (see WinPath.h for how a path is resolved).
// Results follow the Win32 calls they stand in for: true on success, false otherwise.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

struct FindData
{
    std::string cFileName; // the name as stored on disk, without folder
    uint32_t dwFileAttributes = 0;
    uint64_t nFileSize = 0;
};

struct FindState;
using FindHandle = FindState*;
constexpr FindHandle INVALID_FIND_HANDLE = nullptr;

// Pattern = folder part (resolved like any path) + a name with '*' and '?'.
// The matches come in case-insensitive name order; "." and ".." are never returned.
// INVALID_FIND_HANDLE when nothing matches.
FindHandle FindFirstFile(std::string_view pattern, FindData& data);
bool FindNextFile(FindHandle handle, FindData& data);
void FindClose(FindHandle handle);

// All matches of a pattern, names only, in the order FindFirstFile gives them.
std::vector<std::string> FindFiles(std::string_view pattern);

// Copies a regular file. With failIfExists an existing target is left alone and the
// result is false; `error` (when given) says why a copy failed.
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists,
              std::error_code* error = nullptr);
bool DeleteFile(std::string_view path);
// False when the folder already exists or cannot be made; the parent must exist.
bool CreateDirectory(std::string_view path);
bool RemoveDirectory(std::string_view path);

// Native path of the current folder, without a trailing separator.
std::string GetCurrentDirectory();
bool SetCurrentDirectory(std::string_view path);

// The current folder put back, as the scope found it, when the scope ends: a reader that moves into
// its file's folder leaves the next relative path (a save, a texture) to go where it went before.
class CurrentDirectoryScope
{
public:
    CurrentDirectoryScope() : folder_(GetCurrentDirectory()) {}
    ~CurrentDirectoryScope()
    {
        if (!folder_.empty())
            SetCurrentDirectory(folder_);
    }
    CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
    CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

private:
    std::string folder_;
};

// _access: mode 0 exists, 2 writable, 4 readable, 6 both. 0 when allowed, -1 otherwise.
int Access(std::string_view path, int mode);

// _splitpath: drive ("c:"), folder with its trailing separator, name, extension
// with its dot. Works on the text only, separators as written.
void SplitPath(std::string_view path, std::string* drive, std::string* dir, std::string* fname,
               std::string* ext);

// Why a file that exists is not read: the reasons the system has no error number for.
enum class FileRefusal
{
    NotRegular = 1, // a FIFO, a device, a socket: a read could wait for ever or never end
    TooLarge,
};
std::error_code make_error_code(FileRefusal refusal);

// Opens an existing regular file (after links) at a native path for reading, without
// waiting on a FIFO; -1 with the reason in `error` for anything else (EISDIR for a folder).
int OpenRegularFile(const std::string& nativePath, std::error_code* error = nullptr);
// True when the path names a regular file (after links); else the reason in `error`.
bool IsRegularFile(std::string_view path, std::error_code* error = nullptr);

// fopen on the resolved path; 't' in the mode is dropped (read text with ReadTextFile).
// A read-only mode opens regular files only.
std::FILE* OpenFile(std::string_view path, const char* mode);

// What ReadFile reads whole at most: no file the programs read comes near it.
constexpr size_t kReadFileLimit = size_t(256) << 20;

// Reads a whole regular file in binary, of `limit` bytes at most.
bool ReadFile(std::string_view path, std::string& bytes);
// The same into a byte vector; `error` (when given) says why it failed.
bool ReadFile(std::string_view path, std::vector<uint8_t>& bytes, std::error_code* error = nullptr,
              size_t limit = kReadFileLimit);

// The UTF-8 byte-order mark that current editors may write at a text's start.
constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

// Reads a whole file in text mode, less a leading UTF-8 byte-order mark: a CR directly before an LF is
// dropped and a Ctrl-Z followed by nothing but blanks and line ends ends the text. A Ctrl-Z with text after
// it is dropped and the text read on; the offset of the first such byte goes to `strayMark` (npos when there
// is none), for the caller to say.
bool ReadTextFile(std::string_view path, std::string& text, size_t* strayMark = nullptr);
std::string TextModeFilter(std::string_view raw, size_t* strayMark = nullptr);

} // namespace platform

template <>
struct std::is_error_code_enum<platform::FileRefusal> : std::true_type
{
};
