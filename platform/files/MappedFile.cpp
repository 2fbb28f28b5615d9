/*
 * Opens a file for reading and makes its bytes available in one of two ways. A file smaller than
 * `mapFrom` is read whole into a buffer the object owns. A larger one is mapped privately,
 * read-only, with its pages set up at once. The descriptor is closed before Open returns on every
 * path, since an mmap mapping stays valid after its descriptor is closed. Close undoes whichever
 * of the two was done, and Open calls it first, so one object can be opened again and again.
 */
#include "platform/files/MappedFile.h"

#include "platform/files/WinPath.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

CMappedFile::~CMappedFile()
{
    Close();
}

void CMappedFile::Close()
{
    // Only a mapping is unmapped here; a read buffer is freed by the reset below.
    if (mapped)
        ::munmap(const_cast<uint8_t*>(data), size_);
    read.reset();
    data = nullptr;
    size_ = 0;
    mapped = false;
}

bool CMappedFile::Open(std::string_view path, std::error_code* error, size_t mapFrom)
{
    Close();
    auto fail = [&](int code) {
        if (error)
            *error = std::error_code(code, std::generic_category());
        return false;
    };
    const int fd = ::open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A folder gives EISDIR. A failed fstat leaves `st` zeroed, so its errno is reported. Any
        // other kind of file gives EINVAL when errno is zero.
        const int code = S_ISDIR(st.st_mode) ? EISDIR : errno ? errno : EINVAL;
        ::close(fd);
        return fail(code);
    }
    // An empty file succeeds with null data and size 0, because mmap refuses a zero length.
    if (st.st_size == 0) {
        ::close(fd);
        return true;
    }
    const size_t size = size_t(st.st_size);
    // With the default of 8 MiB, a 1 MiB file is read into the buffer, and a file of exactly 8 MiB
    // is mapped.
    if (size < mapFrom) {
        // Left uninitialised: the read fills it whole or the open fails.
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
        if (!buffer) {
            ::close(fd);
            return fail(ENOMEM);
        }
        size_t used = 0;
        while (used < size) {
            const ssize_t n = ::read(fd, buffer.get() + used, size - used);
            // A read interrupted by a signal is simply retried.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int code = errno;
                ::close(fd);
                return fail(code);
            }
            // A file cut short meanwhile gives the bytes that are there.
            if (n == 0)
                break;
            used += size_t(n);
        }
        ::close(fd);
        read = std::move(buffer);
        data = read.get();
        // This is the count actually read, which may be less than the size fstat gave.
        size_ = used;
        return true;
    }
    // Populated at once: one call sets up every page instead of a fault per page.
    void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    // errno is saved before close, which may change it.
    const int code = errno;
    ::close(fd);
    if (p == MAP_FAILED)
        return fail(code);
    data = static_cast<const uint8_t*>(p);
    size_ = size_t(st.st_size);
    mapped = true;
    return true;
}

} // namespace platform
