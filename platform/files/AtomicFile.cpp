#include "platform/files/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

namespace {

std::error_code LastError()
{
    return std::error_code(errno, std::generic_category());
}

// The process's file creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CreationMask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "Umask:") == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return 022;
}

} // namespace

std::filesystem::path FollowLinks(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    fs::path file = path;
    // As many links as the system itself follows; a loop is left to fail where it is opened.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(file, ec)))
            return file;
        const fs::path to = fs::read_symlink(file, ec);
        if (ec)
            return file;
        file = to.is_absolute() ? to : file.parent_path() / to;
    }
    return path;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                                      const std::filesystem::path* backup, TempName tempName, Flush flush)
{
    return WriteFileAtomically(
        path, [&](int fd) { return size == 0 || WriteAll(fd, data, size); }, backup, tempName, flush);
}

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& named,
                                      const std::function<bool(int fd)>& produce,
                                      const std::filesystem::path* backup, TempName tempName, Flush flush)
{
    namespace fs = std::filesystem;
    AtomicWriteResult result;
    // A link stays a link: the file it names is the one replaced, through a temporary file
    // beside that file (a rename cannot cross file systems).
    const fs::path path = FollowLinks(named);
    fs::path temp = path;
    int fd = -1;
    // A unique temporary file stays locked until it has its place, so that a start that
    // cleans up the leftovers of killed writers passes over it (RemoveStrayTemporaryFiles).
    int held = -1;
    if (tempName == TempName::Unique) {
        std::string pattern = path.string() + ".XXXXXX";
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        temp = pattern;
        if (fd >= 0) {
            held = ::dup(fd);
            if (held >= 0)
                ::flock(held, LOCK_EX);
        }
    } else {
        temp += ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    auto failAndRemove = [&](AtomicWriteResult::Step step, std::error_code why) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        result.step = step;
        result.error = why;
        return result;
    };

    if (fd < 0) {
        result.step = AtomicWriteResult::Create;
        result.error = LastError();
        return result;
    }
    // The new file keeps the mode of the one it replaces: others who could read it still can.
    // A file saved anew gets that of any file the program makes (the unique name's is the
    // owner's alone until now).
    struct stat old
    {
    };
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    else if (tempName == TempName::Unique)
        ::fchmod(fd, 0666 & ~CreationMask());
    errno = 0;
    bool ok = produce(fd);
    std::error_code why = ok ? std::error_code() : LastError();
    if (ok && flush == Flush::ToDisk && ::fsync(fd) != 0) {
        ok = false;
        why = LastError();
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = LastError();
    }
    if (!ok) {
        if (held >= 0)
            ::close(held);
        return failAndRemove(AtomicWriteResult::Write, why);
    }

    std::error_code ec;
    // The previous file gets its second name before the new one takes the first: the
    // path names a whole file at every moment, so a kill anywhere leaves the old or the new.
    if (backup && fs::exists(path, ec)) {
        fs::remove(*backup, ec);
        if (!ec && ::link(path.c_str(), backup->c_str()) != 0)
            fs::copy_file(path, *backup, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            if (held >= 0)
                ::close(held);
            return failAndRemove(AtomicWriteResult::Backup, ec);
        }
    }
    fs::rename(temp, path, ec);
    if (held >= 0)
        ::close(held);
    if (ec) {
        if (backup) {
            std::error_code ignored;
            fs::remove(*backup, ignored);
        }
        return failAndRemove(AtomicWriteResult::Replace, ec);
    }
    return result;
}

std::string RecoverInterruptedWrite(const std::filesystem::path& named, const std::filesystem::path* backup)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The temporary file lies beside the file a link names, as the write made it.
    const fs::path path = FollowLinks(named);
    fs::path temp = path;
    temp += ".tmp";
    const bool haveTemp = fs::is_regular_file(temp, ec);
    if (fs::exists(path, ec)) {
        if (!haveTemp)
            return {};
        fs::remove(temp, ec);
        return "Removed '" + temp.string() + "', left by a save that did not finish";
    }
    const bool haveBackup = backup && fs::is_regular_file(*backup, ec);
    if (haveTemp && haveBackup) {
        fs::rename(temp, path, ec);
        if (!ec)
            return "'" + path.string() + "' was missing: restored from '" + temp.string() +
                   "', the save that was cut off between its renames";
    } else if (haveBackup) {
        fs::copy_file(*backup, path, ec);
        if (!ec)
            return "'" + path.string() + "' was missing: restored from its backup '" + backup->string() + "'";
    } else {
        return {};
    }
    return "'" + path.string() + "' is missing and cannot be restored: " + ec.message();
}

int RemoveStrayTemporaryFiles(const std::filesystem::path& named)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = FollowLinks(named);
    const std::string stem = path.filename().string() + ".";
    int removed = 0;
    for (fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // mkostemp's six letters and digits.
        if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0)
            continue;
        const std::string tail = name.substr(stem.size());
        if (!std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum((unsigned char)c); }))
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            removed += fs::remove(it->path(), ignored) ? 1 : 0;
        }
        ::close(fd);
    }
    return removed;
}

} // namespace platform

namespace platform {

namespace {

// Flushes a file or a folder (its names) to disk.
std::error_code Sync(const std::filesystem::path& path, bool folder)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return LastError();
    std::error_code why;
    if (::fsync(fd) != 0)
        why = LastError();
    ::close(fd);
    return why;
}

// Every file in the folder and below, then the folders themselves: what a swap is about to make
// current is on the disk before it, as a saved file is before its rename.
std::error_code SyncTree(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_regular_file(status) || fs::is_directory(status))
            if (std::error_code why = Sync(it->path(), fs::is_directory(status)))
                return why;
    }
    if (ec)
        return ec;
    return Sync(root, true);
}

} // namespace

bool ReplaceFolder(const std::filesystem::path& fresh, const std::filesystem::path& target,
                   std::error_code& error)
{
    namespace fs = std::filesystem;
    error.clear();
    std::error_code ignored;
    // A power cut after the swap would otherwise leave copies cut short, or none, under the
    // target's name.
    if ((error = SyncTree(fresh)))
        return false;
    // The swap itself is made lasting by flushing the folder that holds both names.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const bool hadOld = fs::exists(target, ignored);
    // One step where the file system can swap two names: the target names the old folder or
    // the new one at every moment, and the old one is left under the fresh one's name.
    if (hadOld && ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        Sync(parent, true);
        fs::remove_all(fresh, ignored);
        return true;
    }
    fs::path old = target;
    old += ".old";
    fs::remove_all(old, ignored);
    if (hadOld) {
        fs::rename(target, old, error);
        if (error)
            return false;
    }
    fs::rename(fresh, target, error);
    if (error) {
        if (hadOld)
            fs::rename(old, target, ignored);
        return false;
    }
    Sync(parent, true);
    fs::remove_all(old, ignored);
    return true;
}

std::string RecoverReplacedFolder(const std::filesystem::path& fresh, const std::filesystem::path& target)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path old = target;
    old += ".old";
    std::string done;
    if (!fs::exists(target, ec)) {
        const bool haveOld = fs::is_directory(old, ec);
        const fs::path& from = haveOld && fs::is_directory(fresh, ec) ? fresh : old;
        if (!haveOld)
            return {};
        fs::rename(from, target, ec);
        done = "'" + target.string() + "' was missing: " +
               (ec ? "cannot be restored: " + ec.message() : "restored from '" + from.string() + "'");
    }
    for (const fs::path& left : {fresh, old}) {
        if (!fs::exists(left, ec) || !fs::exists(target, ec))
            continue;
        fs::remove_all(left, ec);
        // One left that is not this user's to remove stays: the log says so, not "removed".
        done += std::string(done.empty() ? "" : "; ") +
                (ec ? "'" + left.string() + "' cannot be removed: " + ec.message()
                    : "removed '" + left.string() + "'");
        ec.clear();
    }
    if (!done.empty() && done.front() == 'r')
        done.front() = 'R';
    return done;
}

} // namespace platform
