#pragma once
// The one chunk writer and reader behind every binary file of the game: world
// files, model files, texture pages, saved games and plans.
//
// A chunk is a 4-character id and a body length (both big-endian) followed by the
// body; the body is zero-padded to a multiple of 4. Fields inside a body are
// little-endian, booleans are 0 or 0xFFFFFFFF, strings are NUL-terminated and
// padded to 4 from the body start.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LIBS/System/CVector.h"

class CNode;
class CChunkStream;

// A chunk id from its four characters: the first character is the high byte, so
// that writing the value big-endian puts the text into the file in reading order.
constexpr uint32_t ChunkId(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The little-endian word at `p`, as the files store their values.
inline uint32_t LittleU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The id as printable text for log lines (non-printable bytes become '?').
std::string ChunkIdText(uint32_t id);

// Bodies longer than this make a section reader give up.
constexpr size_t kMaxChunkBody = 1000000;

class CChunkWriter
{
public:
    // Writes into memory; Data() holds the bytes.
    CChunkWriter();
    // Writes into an open file descriptor (not closed here) in large blocks, so
    // that a whole file never has to sit in memory; Flush() writes the last one.
    explicit CChunkWriter(int fd);

    CChunkWriter(const CChunkWriter&) = delete;
    CChunkWriter& operator=(const CChunkWriter&) = delete;

    // Id, a length placeholder and the version word. Chunks may nest: each
    // BeginChunk is closed by its own EndChunk, innermost first.
    bool BeginChunk(uint32_t id, uint32_t version);
    // Pads the innermost open chunk to 4 and patches its length.
    bool EndChunk();
    // An empty chunk (id and a zero length): section tags and "END " markers.
    bool WriteMarker(uint32_t id);

    bool WriteU32(uint32_t value)
    {
        const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
        return Put(b, 4);
    }
    bool WriteI32(int32_t value) { return WriteU32(uint32_t(value)); }
    bool WriteF32(float value) { return WriteU32(std::bit_cast<uint32_t>(value)); }
    bool WriteU16(uint16_t value)
    {
        const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
        return Put(b, 2);
    }
    bool WriteId(uint32_t id)
    {
        const uint8_t b[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        return Put(b, 4);
    }
    bool WriteBool(bool flag) { return WriteU32(flag ? 0xFFFFFFFFu : 0u); }
    // Text with its NUL, padded to 4 from the body start; null is four zero bytes.
    bool WriteString(const char* text);
    bool WriteBytes(const void* data, size_t count);
    bool WriteFloats(const float* values, size_t count);
    bool WriteU16s(const uint16_t* values, size_t count);
    bool WriteVector(const CVector& v) { return WriteF32(v.x) && WriteF32(v.y) && WriteF32(v.z); }
    bool WriteMatrix(const CMatrix& m) { return WriteFloats(m.m, 16); }
    // Zero bytes up to the next multiple of 4 from the innermost body start.
    bool Pad();

    // Room for this many bytes in memory, so that a large file grows in one step.
    void Reserve(size_t bytes);
    // From now on EndChunk refuses (false) a chunk whose body came to more than `limit` bytes:
    // the readers of world files, saved games and plans give up on such a chunk, so a file
    // holding one saves but never loads again. The writer itself stays sound (Ok()).
    void LimitBodies(size_t limit) { bodyLimit = limit; }
    // The chunk the limit refused: its id and body length (id 0 while none was).
    struct STooLong
    {
        uint32_t id = 0;
        size_t length = 0;
        // What the chunk held, for the person told ("the object '\Square\Hub' with 200000 paths").
        std::string what;
    };
    const STooLong& TooLong() const { return tooLong; }
    // Names what the refused chunk held, when nothing named it yet (the innermost caller knows best).
    void NameTooLong(const std::string& what)
    {
        if (tooLong.id != 0 && tooLong.what.empty())
            tooLong.what = what;
    }
    // "WHAT: its record would take N bytes, more than the M that the file's reader takes", or
    // empty when the limit refused nothing.
    std::string TooLongText() const;
    // Descriptor writers: the bytes still held go to the file. False once any
    // write has failed.
    bool Flush();

    // Bytes written so far (the file position for file writers).
    size_t Position() const { return position_; }
    size_t OpenChunks() const { return open.size(); }
    // Position of the innermost open chunk's length field.
    size_t OpenChunkPosition() const { return open.empty() ? 0 : open.back(); }
    // False once any write has failed.
    bool Ok() const { return ok_; }
    // Memory writers: every byte (empty for the others).
    const std::vector<uint8_t>& Data() const { return data_; }

private:
    // Inline: a save puts millions of small values, and nearly every one of them
    // goes into the block at hand. Nothing at all takes the slow way (which has nothing to
    // do), as do all puts of writers without a block.
    bool Put(const void* data, size_t count)
    {
        if (count - 1 < room) [[likely]] {
            std::memcpy(block.get() + used, data, count);
            used += count;
            room -= count;
            position_ += count;
            return true;
        }
        return PutSlowly(data, count);
    }
    bool PutSlowly(const void* data, size_t count);
    bool Patch(size_t position, uint32_t bigEndianValue);
    size_t BodyStart() const { return open.empty() ? 0 : open.back() + 4; }
    // Descriptor writers: the block's bytes go to the file (with keepOpenChunk, all but a
    // short innermost open chunk, which moves to the block's start).
    bool WriteBlock(bool keepOpenChunk);
    // Descriptor writers: the file's pages written so far start on their way to the disk.
    void StartWriteback();

    int fd_ = -1;
    // Descriptor writers: the block being filled, its bytes used and free (no room for the
    // other writers, whose every write takes the slow way), the file position of its first byte
    // and the end of the part of the file already handed to the disk.
    std::unique_ptr<uint8_t[]> block;
    size_t used = 0;
    size_t room = 0;
    size_t flushed = 0;
    size_t sentToDisk = 0;
    std::vector<uint8_t> data_;
    std::vector<size_t> open;
    std::vector<uint32_t> openIds;
    size_t bodyLimit = SIZE_MAX;
    STooLong tooLong;
    size_t position_ = 0;
    bool ok_ = true;
};

// Every node chunk body begins with version, the parent's pre-order number (0
// without a parent) and the node's name; the chunk stays open for the node's
// own fields and is closed with CChunkWriter::EndChunk.
bool BeginNodeChunk(CChunkWriter& writer, CNode& node, uint32_t version, uint32_t id);

struct SChunkHeader
{
    uint32_t id = 0;
    uint32_t length = 0;
    size_t offset = 0; // of the header, from the start of the data or file
};

enum EChunkResult
{
    CHUNK_OK,
    CHUNK_NO_MORE,      // no bytes left at all
    CHUNK_SHORT_HEADER, // fewer than 8 bytes left
    CHUNK_TOO_LONG,     // body longer than the limit
    CHUNK_SHORT_BODY,   // body runs past the end of the data
};

const char* ChunkResultText(EChunkResult result);

// A cursor over bytes in memory, bounded by them: a read past the end yields
// zeros and marks the reader failed, so a damaged body can never be overrun.
class CChunkReader
{
public:
    CChunkReader() = default;
    // fileOffset is where data lies in its file; it only serves error messages.
    CChunkReader(const void* data, size_t size, size_t fileOffset = 0);

    bool Ok() const { return ok; }
    void Fail() { ok = false; }
    size_t Size() const { return size_; }
    size_t Offset() const { return pos; }
    size_t Remaining() const { return size_ - pos; }
    bool AtEnd() const { return pos >= size_; }
    size_t FileOffset() const { return fileOffset_ + pos; }
    const uint8_t* Data() const { return data_; }

    uint32_t ReadU32()
    {
        const uint8_t* p = Take(4);
        return p ? LittleU32(p) : 0;
    }
    int32_t ReadI32() { return int32_t(ReadU32()); }
    float ReadF32() { return std::bit_cast<float>(ReadU32()); }
    uint16_t ReadU16();
    uint32_t ReadId();
    // Any non-zero word is true.
    bool ReadBool() { return ReadU32() != 0; }
    // The word at the cursor without moving it (0 when fewer than 4 bytes remain).
    uint32_t PeekId() const
    {
        if (!ok || size_ - pos < 4)
            return 0;
        const uint8_t* p = data_ + pos;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }
    // Text in place; the cursor moves past its NUL and the padding to 4 from the
    // body start. A text without NUL inside the data fails the reader and gives "".
    const char* ReadPaddedString()
    {
        // Most stored names are empty: the NUL and three bytes of padding.
        if (ok && size_ - pos >= 4 && pos % 4 == 0 && data_[pos] == 0) {
            const char* text = reinterpret_cast<const char*>(data_ + pos);
            pos += 4;
            return text;
        }
        return ReadLongerString();
    }
    // Runs of little-endian values in one step.
    bool ReadFloats(float* out, size_t count);
    bool ReadU16s(uint16_t* out, size_t count);
    bool ReadI32s(int32_t* out, size_t count);
    CVector ReadVector();
    CMatrix ReadMatrix();
    // The next count bytes in place, or null (and failed) when they are not there.
    // Inline: every field read of a load goes through here.
    const uint8_t* Take(size_t count)
    {
        if (!ok || count > size_ - pos) [[unlikely]]
            return Overrun();
        const uint8_t* p = data_ + pos;
        pos += count;
        return p;
    }
    bool Skip(size_t count) { return Take(count) != nullptr || count == 0; }
    // Moves to the next multiple of 4 from the body start.
    bool Align4();

    // The next chunk of a chunk sequence: its header and a reader bounded by its
    // body. The cursor moves past the body only when the result is CHUNK_OK.
    // A reader of a CChunkStream takes in more of the file here when the next
    // chunk is not all in memory: the bytes and bodies handed out before (Data()
    // included) are then gone, so such a reader serves chunk sequences only.
    EChunkResult NextChunk(SChunkHeader& header, CChunkReader& body, size_t maxBody = kMaxChunkBody);

private:
    friend class CChunkStream;
    template <class T>
    bool ReadRun(T* out, size_t count);
    // Fails the reader and moves it to the end.
    const uint8_t* Overrun();
    const char* ReadLongerString();
    // Streamed readers: at least `need` bytes from the cursor in memory, if the file has them.
    void Fill(size_t need);

    CChunkStream* stream = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos = 0;
    size_t fileOffset_ = 0;
    bool ok = true;
};

// A chunk sequence read from an open descriptor (not closed here) a few blocks
// at a time through a window of the stream's own, so that a world of many
// megabytes never sits in memory whole and its bytes pass through memory that is
// in the caches. The window goes when the stream does. Reader() is positioned at
// the start.
class CChunkStream
{
public:
    explicit CChunkStream(int fd);
    ~CChunkStream();
    CChunkStream(const CChunkStream&) = delete;
    CChunkStream& operator=(const CChunkStream&) = delete;

    CChunkReader& Reader() { return reader; }
    // The errno of a failed read, or 0.
    int Error() const { return error; }

private:
    friend class CChunkReader;
    void Fill(size_t need);

    int fd_;
    int error = 0;
    bool end = false;
    uint8_t* window = nullptr;
    size_t capacity_ = 0;
    CChunkReader reader;
};

// Called once per chunk by the section loops (the loading screen takes it).
using ChunkProgressFn = void (*)();
extern ChunkProgressFn ChunkProgress;

// What a load left behind of a damaged file: one line per skipped chunk or lost reference, naming
// the section being read (when there is one) and the offset. Each line also goes to the
// application log. A world load empties the list when it begins; callers that load a model file
// alone empty it themselves. An empty list after a load means nothing was dropped.
void NoteLoadLoss(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::vector<std::string>& LoadLosses();
// While it lives, the losses noted name this section.
class CLoadLossSection
{
public:
    explicit CLoadLossSection(uint32_t id);
    ~CLoadLossSection();
    CLoadLossSection(const CLoadLossSection&) = delete;
    CLoadLossSection& operator=(const CLoadLossSection&) = delete;

private:
    uint32_t saved;
};

// What a section handler made of one chunk.
enum ESectionStep
{
    SECTION_CONTINUE,
    SECTION_FAIL,
};

// A chunk a list of numbered records does not know: a damaged id (one flipped bit makes
// "OBJ " "GBJ ") that, passed over, would give every later record the number of the one
// before it. The section fails with the chunk's id and offset.
inline ESectionStep UnknownChunkInList(const SChunkHeader& header, std::string* error)
{
    if (error)
        *error = "unknown chunk '" + ChunkIdText(header.id) + "' at offset " + std::to_string(header.offset) +
                 " (the file is damaged)";
    return SECTION_FAIL;
}

// The section loop shared by all section readers: reports progress once per
// chunk, stops with success at "END " (a marker without body), fails on a short header, a body over
// kMaxChunkBody or a short body. The handler sees every other chunk (unknown ids
// included: it skips them by doing nothing). `error` gets the reason on failure.
template <class Handler>
bool ReadSection(CChunkReader& data, Handler&& handler, std::string* error = nullptr)
{
    for (;;) {
        if (ChunkProgress)
            ChunkProgress();
        SChunkHeader header;
        CChunkReader body;
        const EChunkResult r = data.NextChunk(header, body);
        if (r != CHUNK_OK) {
            if (error)
                *error = std::string(ChunkResultText(r)) + " at offset " + std::to_string(data.FileOffset());
            return false;
        }
        // A section's end is a marker: an "END " with a body is a record whose id was damaged.
        if (header.id == ChunkId("END ") && header.length == 0)
            return true;
        if (handler(header, body) == SECTION_FAIL) {
            if (error && error->empty())
                *error =
                    "bad chunk '" + ChunkIdText(header.id) + "' at offset " + std::to_string(header.offset);
            return false;
        }
    }
}

// Skips chunks up to and including the next "END "; false when the data ends first.
bool SkipSection(CChunkReader& data);
