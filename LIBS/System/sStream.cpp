/*
 * Reads and writes bytes of a named file or of a caller's memory through one cursor: `position`,
 * `size` and `lastCount` serve every kind. A buffered file is read whole into `buffer` by open(),
 * edited there, and written back whole by close() only if `modified` is set; a direct file passes
 * each call to its stdio handle; attached memory is read, or written where writable, in place and
 * never grows. open() and attachMemory() close whatever was open before, and the destructor closes
 * and warns if pending data could not be written.
 */
#include "LIBS/System/sStream.h"

#include "LIBS/System/sLog.h"
#include "platform/files/Files.h"

#include <climits>
#include <cstring>
#include <unistd.h>

sStream::sStream(const char* n, int32_t f, bool directMode)
{
    direct = directMode ? 1 : 0;
    open(n, f);
}

sStream::~sStream()
{
    if (!close())
        SLOG_WARNING("sStream: could not write or close \"%s\"", name.c_str());
    releaseBuffer();
}

void sStream::releaseBuffer()
{
    buffer.release();
    size = 0;
}

void sStream::reserveBuffer(int32_t n)
{
    // The count is only raised, never lowered; with capacity 100 and n 150 the buffer grows to 200
    // and the count becomes 150.
    if (n <= buffer.count())
        return;
    if (n > buffer.capacity()) {
        // Geometric growth keeps many small writes linear.
        int32_t cap = buffer.capacity();
        int32_t want = cap > INT32_MAX / 2 ? INT32_MAX : cap * 2;
        buffer.resize(want > n ? want : n);
    }
    buffer.setCount(n);
}

bool sStream::open(const char* n, int32_t f)
{
    if (isOpen && !close())
        SLOG_WARNING("sStream: could not write or close \"%s\"", name.c_str());
    modified = 0;
    flags = f;
    name = n;
    kind = KindFile;
    memory = nullptr;
    memoryWritable = 0;
    position = 0;
    lastCount = 0;
    file = nullptr;
    isOpen = 0;
    releaseBuffer();
    // Later branches release the buffer again, so only a successful buffered read keeps it.
    reserveBuffer(1);

    bool named = n && *n;
    if ((f & Read) && named) {
        // Regular files only: a FIFO would hold the program, a device feed it without end.
        const int fd = platform::OpenRegularFile(n);
        std::FILE* fp = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
        if (!fp) {
            if (fd >= 0)
                ::close(fd);
            releaseBuffer();
            return false;
        }
        if (direct) {
            file = fp;
            isOpen = 1;
            return true;
        }
        long length = -1;
        if (std::fseek(fp, 0, SEEK_END) == 0)
            length = std::ftell(fp);
        // The limit leaves room for the extra byte reserved below, so length + 1 still fits in
        // int32_t.
        if (length < 0 || length > INT32_MAX - 1 || std::fseek(fp, 0, SEEK_SET) != 0) {
            std::fclose(fp);
            releaseBuffer();
            return false;
        }
        reserveBuffer(static_cast<int32_t>(length) + 1);
        size_t got = length > 0 ? std::fread(buffer.begin(), 1, static_cast<size_t>(length), fp) : 0;
        bool failed = std::ferror(fp) != 0;
        std::fclose(fp);
        if (failed) {
            releaseBuffer();
            return false;
        }
        // Taken from what fread returned, so `size` never exceeds the bytes actually read.
        size = static_cast<int32_t>(got);
        isOpen = 1;
        return true;
    }
    if ((f & Write) && named) {
        releaseBuffer();
        // A buffered write touches no file here; the file is created or truncated only when
        // close() finds `modified` set.
        if (direct) {
            file = std::fopen(n, "wb+");
            isOpen = file ? 1 : 0;
        } else {
            isOpen = 1;
        }
        return isOpen != 0;
    }
    // Neither Read nor Write with a name leaves the stream closed.
    releaseBuffer();
    return false;
}

void sStream::attachMemory(const void* p, int32_t length)
{
    if (isOpen && !close())
        SLOG_WARNING("sStream: could not write or close \"%s\"", name.c_str());
    releaseBuffer();
    kind = KindMemory;
    memory = static_cast<uint8_t*>(const_cast<void*>(p));
    memoryWritable = 0;
    flags = Read;
    // A null pointer or a non-positive length gives an empty stream, so reads return 0 at once.
    size = p && length > 0 ? length : 0;
    position = 0;
    lastCount = 0;
    modified = 0;
    isOpen = 1;
}

void sStream::attachMemory(void* p, int32_t length)
{
    attachMemory(static_cast<const void*>(p), length);
    // Set after the call because the const overload always clears it.
    memoryWritable = 1;
}

int32_t sStream::read(void* dst, int32_t n)
{
    lastCount = 0;
    if (!isOpen || n <= 0 || !dst)
        return 0;
    int32_t got = 0;
    if (kind == KindMemory || !direct) {
        const uint8_t* src = kind == KindMemory ? memory : buffer.begin();
        if (position >= size)
            return 0;
        // Clamped to what is left: with size 10, position 7 and n 5, three bytes are copied.
        got = n < size - position ? n : size - position;
        std::memcpy(dst, src + position, static_cast<size_t>(got));
    } else {
        got = static_cast<int32_t>(std::fread(dst, 1, static_cast<size_t>(n), file));
    }
    position += got;
    lastCount = got;
    return got;
}

int32_t sStream::getc()
{
    lastCount = 0;
    if (!isOpen)
        return -1;
    if (kind == KindFile && direct) {
        int c = std::fgetc(file);
        if (c != EOF) {
            ++position;
            lastCount = 1;
        }
        return c;
    }
    if (position >= size)
        return -1;
    const uint8_t* src = kind == KindMemory ? memory : buffer.begin();
    int32_t c = static_cast<int8_t>(src[position]);
    ++position;
    lastCount = 1;
    return c;
}

int32_t sStream::write(const void* src, int32_t n)
{
    lastCount = 0;
    if (!isOpen || n <= 0 || !src)
        return 0;
    int32_t put = 0;
    if (kind == KindMemory) {
        // Attached memory is written only up to its length and never grows.
        if (!memoryWritable || position >= size)
            return 0;
        put = n < size - position ? n : size - position;
        std::memcpy(memory + position, src, static_cast<size_t>(put));
    } else if (direct) {
        put = static_cast<int32_t>(std::fwrite(src, 1, static_cast<size_t>(n), file));
    } else {
        // Keeps position + n + 1 within int32_t for the reserve below.
        if (n > INT32_MAX - 1 - position)
            return 0;
        modified = 1;
        int32_t end = position + n;
        if (end >= size) {
            // Writing at position 4 of 6 bytes with n 5 gives end 9, reserves 10, and makes `size`
            // 9; the buffer keeps one byte past `size`, as open() reserves it.
            reserveBuffer(end + 1);
            size = end;
        }
        std::memcpy(buffer.begin() + position, src, static_cast<size_t>(n));
        put = n;
    }
    position += put;
    lastCount = put;
    return put;
}

int32_t sStream::seek(int32_t offset, int32_t origin)
{
    if (kind == KindFile && direct) {
        if (!file)
            return -1;
        if (origin < 0 || origin > 2)
            return origin - 2;
        int whence = origin == 0 ? SEEK_SET : (origin == 1 ? SEEK_CUR : SEEK_END);
        int result = std::fseek(file, offset, whence);
        long at = std::ftell(file);
        if (at >= 0 && at <= INT32_MAX)
            position = static_cast<int32_t>(at);
        // Origin 0 returns fseek's result; the other origins return the new offset from ftell.
        if (origin == 0)
            return result;
        return static_cast<int32_t>(at);
    }
    int64_t target = position;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(position) + offset;
        break;
    case 2:
        // Origin 2 counts the offset back from the end: with size 10, offset 3 puts the cursor at
        // 7.
        target = static_cast<int64_t>(size) - offset;
        break;
    default:
        return size;
    }
    if (target < 0)
        target = 0;
    if (target > size) {
        // Only a writable file may seek past its end; it reserves room, but `size` grows only when
        // a write reaches it.
        if (kind == KindFile && (flags & Write) && target < INT32_MAX) {
            reserveBuffer(static_cast<int32_t>(target));
        } else {
            target = size;
        }
    }
    position = static_cast<int32_t>(target);
    return size;
}

bool sStream::close()
{
    bool ok = true;
    if (kind == KindFile) {
        if (direct) {
            if (file) {
                // An earlier write error leaves the file incomplete.
                bool clean = std::ferror(file) == 0;
                ok = std::fclose(file) == 0 && clean;
            }
            file = nullptr;
        } else if (modified) {
            // Cleared before writing so that a later close(), such as the destructor's, does not
            // write again after a failure.
            modified = 0;
            // The whole buffer replaces the file's contents; "wb" truncates whatever the file
            // held.
            std::FILE* fp = std::fopen(name.c_str(), "wb");
            if (!fp) {
                ok = false;
            } else {
                size_t put = size > 0 ? std::fwrite(buffer.begin(), 1, static_cast<size_t>(size), fp) : 0;
                bool wrote = put == static_cast<size_t>(size > 0 ? size : 0);
                bool closed = std::fclose(fp) == 0;
                ok = wrote && closed;
            }
        }
    }
    isOpen = 0;
    return ok;
}
