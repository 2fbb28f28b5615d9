#include "GAMES/Rulo2/world/ChunkFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>

#include "GAMES/Rulo2/world/CNode.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/LargePages.h"
#include "platform/files/AtomicFile.h"

ChunkProgressFn ChunkProgress = nullptr;

std::string ChunkIdText(uint32_t id)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = uint8_t(id >> (24 - 8 * i));
        if (c >= 32 && c < 127)
            text[i] = char(c);
    }
    return text;
}

static void StoreBE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

static uint32_t LoadBE(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// ---------------------------------------------------------------- writer

CChunkWriter::CChunkWriter() = default;

namespace {

// Large enough that the writes cost little beside the copying, small enough to
// stay in the cache between filling and writing.
constexpr size_t kStreamBlock = size_t(256) << 10;
// The written part of a file is handed to the disk in steps of at least this, so that
// the disk works while the rest is made and the flush at the end finds less to do
// (smaller steps cost more in the handing than they save in the flush).
constexpr size_t kWritebackStep = size_t(4) << 20;
constexpr size_t kPageBytes = 4096;

} // namespace

CChunkWriter::CChunkWriter(int fd) : fd_(fd)
{
    const off_t pos = fd >= 0 ? ::lseek(fd, 0, SEEK_CUR) : -1;
    ok_ = pos >= 0;
    flushed = position_ = pos > 0 ? size_t(pos) : 0;
    sentToDisk = flushed & ~(kPageBytes - 1);
    if (fd_ >= 0) {
        // Not cleared: every byte is written before it goes out.
        block.reset(new uint8_t[kStreamBlock]);
        room = kStreamBlock;
    }
}

bool CChunkWriter::Flush()
{
    if (fd_ < 0)
        return ok_;
    return WriteBlock(false);
}

bool CChunkWriter::WriteBlock(bool keepOpenChunk)
{
    // The innermost open chunk stays in the block when it began there and is short: its
    // length is then patched in memory instead of in the file.
    size_t out = used;
    if (keepOpenChunk && !open.empty() && open.back() >= flushed &&
        position_ - open.back() <= kStreamBlock / 2)
        out = open.back() - flushed;
    if (ok_ && out > 0 && !platform::WriteAll(fd_, block.get(), out))
        ok_ = false;
    flushed += out;
    used -= out;
    if (used > 0)
        std::memmove(block.get(), block.get() + out, used);
    room = kStreamBlock - used;
    StartWriteback();
    return ok_;
}

void CChunkWriter::StartWriteback()
{
    // The pages from the outermost open chunk on wait: its length is still to be
    // patched, and a page sent before its patch would go to the disk twice.
    size_t end = open.empty() ? flushed : std::min(flushed, open.front());
    end &= ~(kPageBytes - 1);
    if (!ok_ || end < sentToDisk + kWritebackStep)
        return;
    // Only a start: the caller's flush still waits for every page and reports what failed.
    ::sync_file_range(fd_, off_t(sentToDisk), off_t(end - sentToDisk), SYNC_FILE_RANGE_WRITE);
    sentToDisk = end;
}

bool CChunkWriter::PutSlowly(const void* data, size_t count)
{
    if (count == 0)
        return true;
    if (block) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bool ok = true;
        while (count > room) {
            if (used == 0) {
                // A run longer than a block goes out from where it lies, without a copy.
                if (ok_ && !platform::WriteAll(fd_, p, count))
                    ok_ = false;
                flushed += count;
                position_ += count;
                StartWriteback();
                return ok && ok_;
            }
            const size_t first = room;
            std::memcpy(block.get() + used, p, first);
            used += first;
            position_ += first;
            p += first;
            count -= first;
            room = 0;
            // Before a long run the whole block goes, so that the run can follow it.
            ok = WriteBlock(count < kStreamBlock) && ok;
        }
        std::memcpy(block.get() + used, p, count);
        used += count;
        room -= count;
        position_ += count;
        return ok;
    } else {
        if (count > data_.capacity() - data_.size())
            Reserve(std::max(data_.size() + count, 2 * data_.capacity()));
        const uint8_t* p = static_cast<const uint8_t*>(data);
        data_.insert(data_.end(), p, p + count);
    }
    position_ += count;
    return true;
}

void CChunkWriter::Reserve(size_t bytes)
{
    if (bytes <= data_.capacity())
        return;
    data_.reserve(bytes);
    // The new room is filled from here on: whole large pages rather than a
    // fault for every small one.
    crt::AdviseLargePages(data_.data() + data_.size(), data_.capacity() - data_.size());
}

bool CChunkWriter::Patch(size_t position, uint32_t value)
{
    uint8_t bytes[4];
    StoreBE(bytes, value);
    if (fd_ >= 0) {
        if (position + 4 > position_)
            return ok_ = false;
        // A length field already written out (a chunk spanning blocks), or its
        // first bytes: the few of these are patched in the file itself.
        const size_t out = position < flushed ? std::min<size_t>(4, flushed - position) : 0;
        if (out > 0 && ::pwrite(fd_, bytes, out, off_t(position)) != ssize_t(out))
            return ok_ = false;
        if (out < 4)
            std::memcpy(block.get() + (position + out - flushed), bytes + out, 4 - out);
        return true;
    }
    if (position + 4 > data_.size())
        return ok_ = false;
    std::memcpy(data_.data() + position, bytes, 4);
    return true;
}

bool CChunkWriter::BeginChunk(uint32_t id, uint32_t version)
{
    if (!WriteId(id))
        return false;
    open.push_back(position_);
    openIds.push_back(id);
    return WriteU32(0) && WriteU32(version);
}

bool CChunkWriter::EndChunk()
{
    if (open.empty())
        return ok_ = false;
    Pad();
    const size_t lengthAt = open.back();
    const uint32_t id = openIds.back();
    open.pop_back();
    openIds.pop_back();
    const size_t length = position_ - lengthAt - 4;
    if (length > bodyLimit) {
        if (tooLong.id == 0)
            tooLong = {id, length, {}};
        return false;
    }
    return Patch(lengthAt, uint32_t(length));
}

std::string CChunkWriter::TooLongText() const
{
    if (tooLong.id == 0)
        return "";
    const std::string what =
        tooLong.what.empty() ? "a '" + ChunkIdText(tooLong.id) + "' chunk" : tooLong.what;
    return what + ": its record would take " + std::to_string(tooLong.length) + " bytes, more than the " +
           std::to_string(bodyLimit) + " that a record of the file may hold to be read back";
}

bool CChunkWriter::WriteMarker(uint32_t id)
{
    return WriteId(id) && WriteU32(0);
}

bool CChunkWriter::Pad()
{
    static const uint8_t zeros[4] = {};
    const size_t used = (position_ - BodyStart()) % 4;
    return Put(zeros, (4 - used) % 4);
}

bool CChunkWriter::WriteString(const char* text)
{
    if (!text)
        return WriteU32(0);
    return Put(text, std::strlen(text) + 1) && Pad();
}

bool CChunkWriter::WriteBytes(const void* data, size_t count)
{
    if (!data || count == 0)
        return true;
    return Put(data, count);
}

bool CChunkWriter::WriteU16s(const uint16_t* values, size_t count)
{
    if constexpr (std::endian::native == std::endian::little)
        return Put(values, count * sizeof(uint16_t));
    for (size_t i = 0; i < count; ++i)
        if (!WriteU16(values[i]))
            return false;
    return true;
}

bool CChunkWriter::WriteFloats(const float* values, size_t count)
{
    // The file's byte order is the machine's: the whole run in one step.
    if constexpr (std::endian::native == std::endian::little)
        return Put(values, count * sizeof(float));
    for (size_t i = 0; i < count; ++i)
        if (!WriteF32(values[i]))
            return false;
    return true;
}

bool BeginNodeChunk(CChunkWriter& writer, CNode& node, uint32_t version, uint32_t id)
{
    if (!writer.BeginChunk(id, version))
        return false;
    node.chunkPosition = int32_t(writer.OpenChunkPosition());
    return writer.WriteU32(node.parent ? node.parent->index : 0) && writer.WriteString(node.GetName());
}

// ---------------------------------------------------------------- reader

const char* ChunkResultText(EChunkResult result)
{
    switch (result) {
    case CHUNK_OK:
        return "ok";
    case CHUNK_NO_MORE:
        return "unexpected end of data";
    case CHUNK_SHORT_HEADER:
        return "short chunk header";
    case CHUNK_TOO_LONG:
        return "chunk body too long";
    case CHUNK_SHORT_BODY:
        return "chunk body runs past the end of the data";
    }
    return "?";
}

CChunkReader::CChunkReader(const void* data, size_t size, size_t fileOffset)
    : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0), fileOffset_(fileOffset)
{
}

const uint8_t* CChunkReader::Overrun()
{
    ok = false;
    pos = size_;
    return nullptr;
}

uint16_t CChunkReader::ReadU16()
{
    const uint8_t* p = Take(2);
    return p ? uint16_t(p[0] | (p[1] << 8)) : 0;
}

uint32_t CChunkReader::ReadId()
{
    const uint8_t* p = Take(4);
    return p ? LoadBE(p) : 0;
}

const char* CChunkReader::ReadLongerString()
{
    if (!ok)
        return "";
    const void* nul = std::memchr(data_ + pos, 0, size_ - pos);
    if (!nul) {
        ok = false;
        pos = size_;
        return "";
    }
    const char* text = reinterpret_cast<const char*>(data_ + pos);
    pos = size_t(static_cast<const uint8_t*>(nul) - data_) + 1;
    Align4();
    return text;
}

bool CChunkReader::Align4()
{
    const size_t pad = (4 - pos % 4) % 4;
    return pad == 0 || Skip(pad);
}

// A run of little-endian values: copied as they stand on a little-endian
// machine. As with single reads, the values that are there are read and the
// rest are zeros when the body is short.
template <class T>
bool CChunkReader::ReadRun(T* out, size_t count)
{
    const size_t have = ok ? std::min(count, Remaining() / sizeof(T)) : 0;
    const uint8_t* p = data_ + pos;
    if constexpr (std::endian::native == std::endian::little) {
        if (have)
            std::memcpy(out, p, have * sizeof(T));
    } else {
        using Word = std::conditional_t<sizeof(T) == 2, uint16_t, uint32_t>;
        for (size_t i = 0; i < have; ++i, p += sizeof(T)) {
            Word v = 0;
            for (size_t b = 0; b < sizeof(T); ++b)
                v = Word(v | Word(p[b]) << (8 * b));
            std::memcpy(out + i, &v, sizeof(T));
        }
    }
    if (have < count) {
        std::memset(out + have, 0, (count - have) * sizeof(T));
        ok = false;
        pos = size_;
        return false;
    }
    pos += have * sizeof(T);
    return ok;
}

bool CChunkReader::ReadFloats(float* out, size_t count)
{
    return ReadRun(out, count);
}

bool CChunkReader::ReadU16s(uint16_t* out, size_t count)
{
    return ReadRun(out, count);
}

bool CChunkReader::ReadI32s(int32_t* out, size_t count)
{
    return ReadRun(out, count);
}

CVector CChunkReader::ReadVector()
{
    CVector v;
    v.x = ReadF32();
    v.y = ReadF32();
    v.z = ReadF32();
    return v;
}

CMatrix CChunkReader::ReadMatrix()
{
    CMatrix m;
    ReadFloats(m.m, 16);
    return m;
}

EChunkResult CChunkReader::NextChunk(SChunkHeader& header, CChunkReader& body, size_t maxBody)
{
    if (!ok)
        return CHUNK_SHORT_BODY;
    if (stream && Remaining() < 8)
        Fill(8);
    size_t left = Remaining();
    if (left == 0)
        return CHUNK_NO_MORE;
    if (left < 8)
        return CHUNK_SHORT_HEADER;
    const uint8_t* p = data_ + pos;
    header.id = LoadBE(p);
    header.length = LoadBE(p + 4);
    header.offset = FileOffset();
    if (header.length > maxBody)
        return CHUNK_TOO_LONG;
    if (stream && header.length > left - 8) {
        Fill(8 + size_t(header.length));
        left = Remaining();
        p = data_ + pos;
    }
    if (header.length > left - 8)
        return CHUNK_SHORT_BODY;
    body = CChunkReader(p + 8, header.length, header.offset + 8);
    pos += 8 + header.length;
    return CHUNK_OK;
}

void CChunkReader::Fill(size_t need)
{
    // A copy of a stream's reader has no window of its own to fill.
    if (&stream->reader == this)
        stream->Fill(need);
}

namespace {

// A stream's window: one large page, so that a load's reads land in memory mapped at
// one stroke. It is given back when the stream ends: kept, it would stay beside the
// world for the whole program. A chunk longer than it makes the window larger.
constexpr size_t kChunkStreamWindow = size_t(2) << 20;
// Bytes asked of the file at a time beyond the chunk in hand: small enough to
// stay in the processor's caches until the load has copied them out.
constexpr size_t kChunkStreamBlock = size_t(256) << 10;

uint8_t* AllocateChunkStreamWindow(size_t bytes)
{
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(kChunkStreamWindow, bytes));
    if (p)
        ::madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

} // namespace

CChunkStream::CChunkStream(int fd) : fd_(fd)
{
    reader.stream = this;
    window = AllocateChunkStreamWindow(kChunkStreamWindow);
    if (window)
        capacity_ = kChunkStreamWindow;
    Fill(kChunkStreamBlock);
}

CChunkStream::~CChunkStream()
{
    std::free(window);
}

void CChunkStream::Fill(size_t need)
{
    CChunkReader& r = reader;
    const size_t kept = r.size_ - r.pos;
    if (kept >= need || end)
        return;
    const size_t want = std::max(need, kChunkStreamBlock);
    if (want > capacity_) {
        const size_t capacity = (want + kChunkStreamWindow - 1) / kChunkStreamWindow * kChunkStreamWindow;
        uint8_t* larger = AllocateChunkStreamWindow(capacity);
        if (!larger) {
            error = ENOMEM;
            end = true;
            return;
        }
        if (kept)
            std::memcpy(larger, r.data_ + r.pos, kept);
        std::free(window);
        window = larger;
        capacity_ = capacity;
    } else if (kept) {
        std::memmove(window, r.data_ + r.pos, kept);
    }
    r.fileOffset_ += r.pos;
    r.data_ = window;
    r.pos = 0;
    r.size_ = kept;
    while (r.size_ < want) {
        const ssize_t n = ::read(fd_, window + r.size_, want - r.size_);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error = errno;
            end = true;
            break;
        }
        r.size_ += size_t(n);
    }
}

bool SkipSection(CChunkReader& data)
{
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        if (data.NextChunk(header, body) != CHUNK_OK)
            return false;
        if (header.id == ChunkId("END ") && header.length == 0)
            return true;
    }
}

namespace {
uint32_t lossSection = 0;
} // namespace

std::vector<std::string>& LoadLosses()
{
    static std::vector<std::string> losses;
    return losses;
}

void NoteLoadLoss(const char* fmt, ...)
{
    char text[LogPrintfLineMax];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string line;
    if (lossSection)
        line = "section \"" + ChunkIdText(lossSection) + "\": ";
    line += text;
    LogPrintf("%s", line.c_str());
    LoadLosses().push_back(line);
}

CLoadLossSection::CLoadLossSection(uint32_t id) : saved(lossSection)
{
    lossSection = id;
}

CLoadLossSection::~CLoadLossSection()
{
    lossSection = saved;
}
