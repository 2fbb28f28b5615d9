/*
 * Turns a file, a memory block or an open stream into an imgImage. loadAny picks a type from the
 * name's extension and, when that fails, probes the bytes against a fixed list of types. loadType
 * probes the chosen type, checks the header against the buffer limit and the bytes available,
 * allocates, then lets the type's loader fill pixels and palette. Each attempt takes the stream's
 * remaining bytes through restOf and seeks back to the start before the loader reads.
 */
#include "LIBS/Image/ImageLoader.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/sLog.h"
#include "LIBS/System/sStream.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Why the last load on this thread gave no picture, where that is known.
thread_local std::string LoadProblem;

// Either lent by the stream or held in the caller's scratch vector, so the pointer stays valid
// only while both live.
struct imgSourceBytes
{
    const uint8_t* data;
    size_t size;
};

// The bytes of the stream from its position to its end, leaving the stream at its end. A stream
// that holds its bytes (attached memory, a buffered file) lends them; others are read into `scratch`.
imgSourceBytes restOf(sStream& stream, std::vector<uint8_t>& scratch)
{
    scratch.clear();
    // Memory streams and buffered streams are read in place; a position at or past the size yields
    // no bytes.
    if (stream.isOpen && (stream.kind == sStream::KindMemory || !stream.direct)) {
        const uint8_t* held = stream.kind == sStream::KindMemory ? stream.memory : stream.buffer.begin();
        const int32_t start = stream.position;
        if (!held || start >= stream.size)
            return {nullptr, 0};
        // Moving to the end is why callers seek back to their start before a loader reads.
        stream.seek(0, 2);
        return {held + start, size_t(stream.size - start)};
    }
    // Other streams are copied in 64 KiB chunks until read returns 0 or less.
    uint8_t chunk[65536];
    for (;;) {
        const int32_t n = stream.read(chunk, int32_t(sizeof chunk));
        if (n <= 0)
            break;
        scratch.insert(scratch.end(), chunk, chunk + n);
    }
    return {scratch.data(), scratch.size()};
}

// The last dot and all after it, dot included, or null when the name has none.
const char* extensionOf(const char* name)
{
    return name ? std::strrchr(name, '.') : nullptr;
}

// Order of the types when the extension does not decide.
const int kProbeOrder[] = {IMG_TYPE_BMP, IMG_TYPE_PIX,  IMG_TYPE_GIF, IMG_TYPE_RIF,
                           IMG_TYPE_TGA, IMG_TYPE_TIFF, IMG_TYPE_IFF};

} // namespace

// Extensions match case-insensitively; the save table lacks .iff, .avi and .pix and adds .raw. No
// dot or an unlisted extension gives 0, meaning no type.
int ImageLoader::typeOfName(const char* name, bool forSave)
{
    const char* ext = extensionOf(name);
    if (!ext)
        return 0;
    struct Entry
    {
        const char* ext;
        int type;
    };
    static const Entry loadTable[] = {{".bmp", 6},  {".tga", 1}, {".pcx", 3},  {".gif", 2},
                                      {".jpeg", 4}, {".jpg", 4}, {".rif", 5},  {".tif", 7},
                                      {".tiff", 7}, {".iff", 8}, {".avi", 11}, {".pix", 9}};
    static const Entry saveTable[] = {{".bmp", 6},  {".tga", 1}, {".tif", 7}, {".pcx", 3}, {".gif", 2},
                                      {".jpeg", 4}, {".jpg", 4}, {".rif", 5}, {".raw", 10}};
    if (forSave) {
        for (const Entry& e : saveTable)
            if (strcasecmp(ext, e.ext) == 0)
                return e.type;
    } else {
        for (const Entry& e : loadTable)
            if (strcasecmp(ext, e.ext) == 0)
                return e.type;
    }
    return 0;
}

// The extension's type is tried first and only success or out of memory ends there; any other
// failure falls back to probing from the same start. Only the first type whose probe accepts is
// loaded, and its -2 is reported as 0.
int ImageLoader::loadAny(imgImage& image, sStream& stream, const char* name)
{
    if (!name)
        return 0;
    const int32_t start = stream.position;
    const int type = typeOfName(name, false);
    if (type != 0) {
        const int result = image.loadType(stream, type);
        if (result == 1 || result == -2)
            return result;
    }
    std::vector<uint8_t> scratch;
    stream.seek(start, 0);
    const imgSourceBytes bytes = restOf(stream, scratch);
    imgSource src{&stream, start, bytes.data, bytes.size};
    for (int t : kProbeOrder) {
        imgHeader header;
        if (probe(src, t, header) == IMG_PROBE_ACCEPT) {
            stream.seek(start, 0);
            return image.loadType(stream, t) == 1 ? 1 : 0;
        }
    }
    SLOG_WARNING("unknown imageformat!");
    return 0;
}

// A reference to this thread's string, cleared by the next load or loadMemory on the thread.
const std::string& imgLoadProblem()
{
    return LoadProblem;
}

int imgImage::load(const char* fileName)
{
    LoadProblem.clear();
    if (!fileName)
        return 0;
    // Set before opening, so the name is kept even when the file cannot be read.
    name.set(fileName);
    sStream stream(fileName, sStream::Read);
    if (!stream.isOpen) {
        SLOG_WARNING("cannot read image file '%s'", fileName);
        return 0;
    }
    const int result = ImageLoader::loadAny(*this, stream, fileName);
    stream.close();
    return result;
}

int imgImage::loadMemory(const void* data, size_t size)
{
    LoadProblem.clear();
    // The size is passed to attachMemory as int32_t, hence the upper bound.
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return 0;
    sStream stream;
    stream.attachMemory(data, int32_t(size));
    // An empty name has no extension, so loadAny goes straight to probing.
    name.set("");
    return ImageLoader::loadAny(*this, stream, "");
}

int imgImage::loadType(sStream& stream, int type)
{
    if (!stream.isOpen)
        return 0;
    imgHeader header;
    const int32_t start = stream.position;
    // Set before probing, so it holds the type even when the load fails.
    loaderType = type;
    std::vector<uint8_t> scratch;
    const imgSourceBytes bytes = restOf(stream, scratch);
    imgSource src{&stream, start, bytes.data, bytes.size};

    int result = 0;
    if (ImageLoader::probe(src, type, header) == IMG_PROBE_ACCEPT) {
        // JPEG is never allocated here and result stays 0 whatever its loader does.
        if (type == IMG_TYPE_JPEG || header.width <= 0 || header.height <= 0) {
            // Nothing to allocate: the loader says why it cannot read the file.
            if (type == IMG_TYPE_JPEG)
                ImageLoader::load(src, type, *this, nullptr);
            else
                SLOG_WARNING("image file has no pixels! loading cancelled");
        } else if (size_t(imgLineBytes(header.width, header.format)) * size_t(header.height) >
                       IMG_MAX_BUFFER_BYTES ||
                   size_t(header.zBufferSize) > IMG_MAX_BUFFER_BYTES) {
            SLOG_WARNING("image of %d x %d pixels is too large! loading cancelled", header.width,
                         header.height);
            // A valid picture refused for its size: the one who brought it learns the limit.
            LoadProblem =
                "the picture is too large: " + std::to_string(header.width) + " x " +
                std::to_string(header.height) + " pixels take " +
                std::to_string(size_t(imgLineBytes(header.width, header.format)) * size_t(header.height)) +
                " bytes, more than the " + std::to_string(IMG_MAX_BUFFER_BYTES) +
                " (512 MiB) a picture may take; make it smaller";
        } else if (bytes.size < ImageLoader::minimumData(type, header)) {
            SLOG_WARNING("image file too short for its %d x %d header! loading cancelled", header.width,
                         header.height);
        } else if (allocate(header.width, header.height, header.format, header.origin,
                            header.zBufferSize > 0) != 1 ||
                   empty()) {
            // allocate failing or leaving no pixels counts as out of memory.
            result = -2;
        } else {
            // Header fields go back to their defaults so none remain from an earlier picture.
            headerSize = 40;
            planes = 1;
            compression = 0;
            xPelsPerMeter = yPelsPerMeter = 3000;
            colorsUsed = colorsImportant = 0;
            // Three bytes per entry, only when the allocated image or the file has a palette.
            std::vector<uint8_t> filePalette(paletteBytes > 0 || header.paletteBytes > 0 ? 768 : 0);
            // restOf left the stream at its end.
            stream.seek(start, 0);
            src.stream = &stream;
            const int loaded =
                ImageLoader::load(src, type, *this, filePalette.empty() ? nullptr : filePalette.data());
            if (loaded == 1) {
                result = 1;
                // Each R, G, B triplet becomes 0x00RRGGBB, so bytes 0x12, 0x34, 0x56 give
                // 0x00123456; without a palette block the file's colours are dropped.
                if (palette && !filePalette.empty())
                    for (int i = 0; i < 256; ++i)
                        palette[i] = uint32_t(filePalette[i * 3]) << 16 |
                                     uint32_t(filePalette[i * 3 + 1]) << 8 | uint32_t(filePalette[i * 3 + 2]);
            }
        }
    }
    // Both 0 and -2 give the same warning.
    if (result == 1)
        SLOG_NOTE("image loaded(%dx%dx%d; format: %s; origin: %s)", width, height, bitsPerPixel / 8,
                  imgFormatName(format), imgOriginName(origin));
    else
        SLOG_WARNING("IMAGE NOT LOADED.");
    return result;
}
