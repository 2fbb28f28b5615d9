#pragma once
// Saving without ever leaving a half-written file behind: the bytes go to "<path>.tmp"
// in the same folder, are flushed to disk, and only then renamed over the target.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace platform {

struct AtomicWriteResult
{
    enum Step
    {
        Done,    // the new file is in place
        Create,  // the temporary file could not be made
        Write,   // writing or flushing the temporary file failed
        Backup,  // the previous file could not be moved aside
        Replace, // the temporary file could not be renamed over the target
    };
    Step step = Done;
    std::error_code error; // why that step failed

    explicit operator bool() const { return step == Done; }
};

// The temporary file's name: "<path>.tmp", or "<path>.XXXXXX" made unique (readable by
// the owner only) for files that several programs may save at the same time.
enum class TempName
{
    Fixed,
    Unique
};

// Whether the temporary file reaches the disk before it takes the target's place. The
// program's own saves wait for it; a command-line tool's output, like that of other
// file tools, need only never be seen half-written, and a flush can cost more than
// the whole rest of a short run.
enum class Flush
{
    ToDisk,
    No
};

// Writes `size` bytes to `path` through the temporary file. On failure the temporary
// file is removed and the previous file, if any, is as it was. A `path` that is a symbolic
// link stays one: the file it names gets the bytes. The new file keeps the previous one's mode. With a
// `backup` path the previous file is moved there just before the new one takes its place (and moved back
// should that last rename fail).
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                                      const std::filesystem::path* backup = nullptr,
                                      TempName tempName = TempName::Fixed, Flush flush = Flush::ToDisk);

// The file a symbolic link `path` names, through every link on the way (it need not exist);
// `path` itself when it is no link.
std::filesystem::path FollowLinks(const std::filesystem::path& path);

// Writes every byte to an open descriptor, again after an interrupted call; false when the
// system refuses (errno says why).
bool WriteAll(int fd, const void* data, size_t size);

// The same as WriteFileAtomically above, for bytes made as they are written: `produce` writes them to the
// temporary file's descriptor and returns false when it could not (a Write failure: the temporary file goes
// and the previous file stays as it was).
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path,
                                      const std::function<bool(int fd)>& produce,
                                      const std::filesystem::path* backup = nullptr,
                                      TempName tempName = TempName::Fixed, Flush flush = Flush::ToDisk);

// At start, what a write killed on its way left beside `path`:
// - the file is there: a "<path>.tmp" was being written when the kill came, and goes;
// - the file is missing (a writer of earlier versions killed between moving the old file
//   to `backup` and the new one into place, or the file removed): with "<path>.tmp" and the
//   backup both there, the temporary file is whole (it reached the disk before the old file
//   was moved) and takes the file's place; with the backup alone, a copy of it does. A
//   temporary file alone may be cut short and is left as it is.
// Returns what was done, for the log; empty when there was nothing to do.
std::string RecoverInterruptedWrite(const std::filesystem::path& path,
                                    const std::filesystem::path* backup = nullptr);

// Removes the unique temporary files ("<path>.XXXXXX") of writers that were killed; that of a
// writer still at work is locked by it and stays. Returns how many went.
int RemoveStrayTemporaryFiles(const std::filesystem::path& path);

} // namespace platform

namespace platform {

// Puts the folder `fresh` in the place of `target` (which may not exist): the old
// folder is moved aside, the fresh one renamed into place, and only then is the old
// one removed; should the rename fail the old folder is moved back. `fresh` must lie
// on the same file system as `target`. The files and folders of `fresh` reach the disk
// before the swap (false with the reason when they cannot), the swap itself right after.
bool ReplaceFolder(const std::filesystem::path& fresh, const std::filesystem::path& target,
                   std::error_code& error);

// At start, what a ReplaceFolder killed on its way left: with `target` missing, the fresh
// folder (when the old one had been moved aside to "<target>.old", the fresh one was whole)
// or else the old one takes its place; then the fresh and the old folder beside a target go.
// Returns what was done, for the log; empty when there was nothing to do.
std::string RecoverReplacedFolder(const std::filesystem::path& fresh, const std::filesystem::path& target);

} // namespace platform
