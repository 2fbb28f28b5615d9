/*
 * Parses a RIFF/WAVE file, from disk or from an owned copy of bytes in memory, into a
 * WAVEFORMATEX, the format block as stored and the place and length of the "data" chunk, then
 * hands out those sample bytes on request. Open and OpenMemory both reset the reader with Close,
 * get a std::FILE from fopen or fmemopen and pass it to Parse. Every failure goes through Fail,
 * which records the message and closes the file, so IsOpen turns false. After a successful Parse
 * the file sits at the first sample byte. Read advances bytesRead and Reset rewinds it to zero.
 * WaveFileBytes goes the other way and builds a minimal PCM file from samples.
 */
#include "platform/sound/WaveReader.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Reads little-endian, as RIFF stores every number: the bytes 01 02 03 04 give 0x04030201.
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// A chunk header as found by the search in Parse. id holds the four characters plus a terminator
// so it can go into messages. Body is the first byte after the 8-byte id-and-size header.
struct Chunk
{
    char id[5] = {};
    uint64_t offset = 0; // of the chunk header
    // The body size from the header, without the pad byte that follows an odd-sized body.
    uint32_t size = 0;
    uint64_t Body() const { return offset + 8; }
};

} // namespace

WaveReader::~WaveReader()
{
    Close();
}

// Returns every field to its empty state except error, which Open and OpenMemory clear themselves.
// The destructor calls this too.
void WaveReader::Close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
    memory.clear();
    formatBlock.clear();
    format = WAVEFORMATEX();
    dataOffset = dataSize = bytesRead = 0;
}

// Only closes the file and leaves the fields parsed so far in place. Callers return its false
// directly.
bool WaveReader::Fail(const std::string& message)
{
    error = message;
    if (file)
        std::fclose(file);
    file = nullptr;
    return false;
}

bool WaveReader::Open(const std::string& path)
{
    Close();
    error.clear();
    file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Fail(path + ": cannot open the file");
    return Parse(path);
}

bool WaveReader::OpenMemory(const void* data, size_t size, const std::string& name)
{
    Close();
    error.clear();
    // The reader owns this copy, so the caller's buffer need not outlive it, and fmemopen reads
    // from the copy.
    memory.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // fmemopen refuses an empty buffer; one spare byte past the end is never read.
    memory.push_back(0);
    // With size 0 the stream covers just the spare byte. The zero size is then refused with the
    // same message Parse gives a file shorter than its header.
    file = fmemopen(memory.data(), size == 0 ? 1 : size, "rb");
    if (!file)
        return Fail(name + ": cannot open the file");
    if (size == 0)
        return Fail(name + ": chunk \"RIFF\" at offset 0: the file is too short");
    return Parse(name);
}

bool WaveReader::Parse(const std::string& name)
{
    auto where = [&](const char* id, uint64_t offset) {
        return name + ": chunk \"" + id + "\" at offset " + std::to_string(offset) + ": ";
    };
    // The file size bounds every read: readAt refuses a range that ends past it before seeking,
    // instead of relying on a short fread.
    if (std::fseek(file, 0, SEEK_END) != 0)
        return Fail(name + ": cannot read the file");
    const long end = std::ftell(file);
    if (end < 0)
        return Fail(name + ": cannot read the file");
    const uint64_t fileSize = uint64_t(end);
    auto readAt = [&](uint64_t offset, void* out, size_t bytes) {
        return offset + bytes <= fileSize && std::fseek(file, long(offset), SEEK_SET) == 0 &&
               std::fread(out, 1, bytes, file) == bytes;
    };

    uint8_t header[12];
    if (!readAt(0, header, 12))
        return Fail(where("RIFF", 0) + "the file is too short");
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return Fail(where("RIFF", 0) + "not a RIFF file of form WAVE");
    // A RIFF size beyond the file ends the search at the end of the file; a child
    // that then runs past the end is refused below.
    const uint64_t riffEnd = std::min<uint64_t>(8 + uint64_t(U32(header + 4)), fileSize);

    // Walks sibling chunks from just after the 12-byte RIFF header, stepping over each body and
    // its pad byte. A chunk at 12 of size 16 leads to 36, and one of size 5 at 36 leads to 50. The
    // walk stops at the first id match, or when a whole header no longer fits before riffEnd.
    auto find = [&](const char* id, Chunk& out) {
        uint64_t offset = 12;
        uint8_t h[8];
        while (offset + 8 <= riffEnd && readAt(offset, h, 8)) {
            Chunk c;
            std::memcpy(c.id, h, 4);
            c.offset = offset;
            c.size = U32(h + 4);
            if (std::memcmp(h, id, 4) == 0) {
                out = c;
                return true;
            }
            offset = c.Body() + c.size + (c.size & 1);
        }
        return false;
    };

    Chunk fmt;
    if (!find("fmt ", fmt))
        return Fail(where("fmt ", 12) + "no format chunk");
    // find only checks that the header fits, so the body's end is checked against riffEnd here.
    if (fmt.Body() + fmt.size > riffEnd)
        return Fail(where("fmt ", fmt.offset) + "the chunk runs past the end of the file");
    if (fmt.size < 16)
        return Fail(where("fmt ", fmt.offset) + "the format is " + std::to_string(fmt.size) +
                    " bytes, 16 are needed");
    // Room for the 16 fixed bytes plus the 2-byte size of the extra bytes, which is read only for
    // formats other than PCM.
    uint8_t f[18] = {};
    if (!readAt(fmt.Body(), f, 16))
        return Fail(where("fmt ", fmt.offset) + "cannot read the format");
    format.wFormatTag = U16(f);
    format.nChannels = U16(f + 2);
    format.nSamplesPerSec = U32(f + 4);
    format.nAvgBytesPerSec = U32(f + 8);
    format.nBlockAlign = U16(f + 12);
    format.wBitsPerSample = U16(f + 14);
    formatBlock.assign(f, f + 16);
    // PCM stops at 16 bytes and leaves cbSize untouched. Any other tag must carry cbSize and that
    // many extra bytes, all inside the chunk: a 22-byte chunk allows cbSize up to 4.
    if (format.wFormatTag != WAVE_FORMAT_PCM) {
        if (fmt.size < 18 || !readAt(fmt.Body() + 16, f + 16, 2))
            return Fail(where("fmt ", fmt.offset) + "the format has no size of its extra bytes");
        format.cbSize = U16(f + 16);
        if (18u + format.cbSize > fmt.size)
            return Fail(where("fmt ", fmt.offset) + std::to_string(format.cbSize) +
                        " extra format bytes do not fit in the chunk");
        // The block is laid out as on disk: 16 fixed bytes, the 2-byte size, then the extra bytes.
        formatBlock.resize(18 + format.cbSize);
        std::memcpy(formatBlock.data() + 16, f + 16, 2);
        if (format.cbSize && !readAt(fmt.Body() + 18, formatBlock.data() + 18, format.cbSize))
            return Fail(where("fmt ", fmt.offset) + "cannot read the extra format bytes");
    }
    // A zero byte rate or block align is refused as damage, even though the chunk itself parsed.
    if (format.nAvgBytesPerSec == 0)
        return Fail(where("fmt ", fmt.offset) + "0 bytes per second");
    if (format.nBlockAlign == 0)
        return Fail(where("fmt ", fmt.offset) + "block align 0");

    Chunk data;
    // The search restarts at offset 12, so a data chunk is found whether it comes before or after
    // the format chunk.
    if (!find("data", data))
        return Fail(where("data", 12) + "no data chunk");
    if (data.Body() + data.size > riffEnd)
        return Fail(where("data", data.offset) + std::to_string(data.size) +
                    " bytes of samples run past the end of the file");
    // Reset seeks to the first sample, so a successful open leaves the file ready for Read, and
    // the seek's outcome becomes Parse's result.
    dataOffset = uint32_t(data.Body());
    dataSize = data.size;
    return Reset();
}

bool WaveReader::Reset()
{
    if (!file)
        return false;
    bytesRead = 0;
    return std::fseek(file, long(dataOffset), SEEK_SET) == 0;
}

// Reads never run past dataSize. With 100 data bytes and 90 already read, a request for 64 copies
// at most 10. Once all are read, n is 0 and fread is not called. A short fread just returns fewer
// bytes.
uint32_t WaveReader::Read(void* buffer, uint32_t bytes)
{
    if (!file || !buffer)
        return 0;
    const uint32_t n = std::min(bytes, dataSize - bytesRead);
    const size_t got = n ? std::fread(buffer, 1, n, file) : 0;
    bytesRead += uint32_t(got);
    return uint32_t(got);
}

// Writes a 44-byte header and then the samples. An odd sample count is padded with one zero byte
// that the RIFF size counts but the data size does not: 3 sample bytes give a RIFF size of
// 4+8+16+8+3+1 = 40 and a data size of 3.
std::string WaveFileBytes(uint16_t channels, uint32_t rate, uint16_t bits, const void* samples, size_t bytes)
{
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    };
    // Block align is bytes per frame and the byte rate is rate times that: 2 channels of 16 bits
    // give 4, and at 44100 Hz the byte rate is 176400.
    const uint16_t align = uint16_t(channels * bits / 8);
    out += "RIFF";
    u32(uint32_t(4 + 8 + 16 + 8 + bytes + (bytes & 1)));
    out += "WAVEfmt ";
    u32(16);
    u16(WAVE_FORMAT_PCM);
    u16(channels);
    u32(rate);
    u32(rate * align);
    u16(align);
    u16(bits);
    out += "data";
    u32(uint32_t(bytes));
    out.append(static_cast<const char*>(samples), bytes);
    if (bytes & 1)
        out.push_back('\0');
    return out;
}

} // namespace platform
