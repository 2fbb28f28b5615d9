/*
 * File helpers for the tool's groups, with messages for failures and losses. Reading, mapping and
 * writing turn a failed call into a reason text, and ReadError gives reading and mapping the same
 * wording. The other helpers print "varek-tool GROUP: FILE: ..." lines and return exit codes: 1
 * for a failure, and 2 for a load with skipped parts. CToolLog redirects LogPrintf into a
 * per-process scratch file from construction to destruction. The file also holds a fast exit and
 * conversion of the program's Windows-1252 text for the terminal.
 */
#include "tools/varek-tool/ToolFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "GAMES/Rulo2/world/ChunkFile.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Cp1252.h"
#include "platform/files/Files.h"

namespace {

std::string ReadError(const std::error_code& ec)
{
    // A folder is named as such, a missing or forbidden file counts as "cannot open", and any
    // other error counts as "cannot read".
    return ec == std::errc::is_a_directory ? "is a folder, not a file"
           : ec == std::errc::no_such_file_or_directory || ec == std::errc::permission_denied
               ? "cannot open: " + ec.message()
               : "cannot read: " + ec.message();
}

} // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data, std::string& error)
{
    std::error_code ec;
    if (platform::ReadFile(path, data, &ec))
        return true;
    error = ReadError(ec);
    return false;
}

bool MapWholeFile(const std::string& path, platform::CMappedFile& file, std::string& error)
{
    std::error_code ec;
    if (file.Open(path, &ec, 0))
        return true;
    error = ReadError(ec);
    return false;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error)
{
    // As other file tools do, the output is renamed into place whole but not
    // flushed to disk: the caller decides on that (sync), and it would cost more
    // than the rest of a pack or unpack.
    const auto r = platform::WriteFileAtomically(path, data, size, nullptr, platform::TempName::Fixed,
                                                 platform::Flush::No);
    // Only Done counts as success; every other step is turned into text.
    if (r.step == platform::AtomicWriteResult::Done)
        return true;
    ToolWriteError(r, error);
    return false;
}

void ToolWriteError(const platform::AtomicWriteResult& r, std::string& error)
{
    switch (r.step) {
    case platform::AtomicWriteResult::Done:
        // Done clears the reason, so a stale one is not shown.
        error.clear();
        break;
    case platform::AtomicWriteResult::Create:
        error = "cannot create: " + r.error.message();
        break;
    case platform::AtomicWriteResult::Write:
        error = "cannot write: " + r.error.message();
        break;
    // Any step other than Done, Create or Write is reported as "cannot replace".
    default:
        error = "cannot replace: " + r.error.message();
        break;
    }
}

int ToolFail(const char* group, const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "varek-tool %s: %s: %s\n", group, file.c_str(), reason.c_str());
    return 1;
}

int ToolLosses(const char* group, const std::string& file, bool listed)
{
    const std::vector<std::string>& losses = LoadLosses();
    if (losses.empty())
        return 0;
    // With `listed` the loop runs over an empty vector, so only the summary line prints.
    for (const std::string& line : listed ? std::vector<std::string>{} : losses)
        std::fprintf(stderr, "varek-tool %s: %s: %s\n", group, file.c_str(), line.c_str());
    std::fprintf(stderr, "varek-tool %s: %s: loaded with losses (%zu skipped)\n", group, file.c_str(),
                 losses.size());
    // 2 keeps a load with losses apart from ToolFail's 1 and a clean 0.
    return 2;
}

CToolLog::CToolLog()
    : path((std::filesystem::temp_directory_path() / ("varek-tool-" + std::to_string(::getpid()) + ".log"))
               .string())
{
    // Static, so the address handed to LogPrintfSetTarget stays valid after the constructor
    // returns.
    static const uint8_t on = 1;
    std::error_code ignored;
    // Removes any file left under the same name, so that Pass never repeats old lines.
    std::filesystem::remove(path, ignored);
    LogPrintfSetTarget(&on, path.c_str());
}

CToolLog::~CToolLog()
{
    // Detaches the log before its file is removed.
    LogPrintfSetTarget(nullptr, "");
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void CToolLog::Pass() const
{
    std::vector<uint8_t> log;
    std::string ignored;
    // A log that cannot be read prints nothing, and its reason is dropped.
    if (ReadWholeFile(path, log, ignored))
        std::fwrite(log.data(), 1, log.size(), stderr);
}

#if defined(VAREK_COVERAGE)
// The coverage runtime's own writer of the counters.
extern "C" void __gcov_dump(void);
#endif

void ExitAtOnce(int rc)
{
    // Flushes every output stream, because _Exit skips that step along with atexit handlers and
    // static destructors.
    std::fflush(nullptr);
#if defined(VAREK_COVERAGE)
    __gcov_dump();
#endif
    std::_Exit(rc);
}

std::string ShownText(std::string_view text)
{
    return platform::Cp1252ToUtf8(text);
}

std::string ShownLine(std::string_view text)
{
    return platform::TextWithNamesToUtf8(text);
}
