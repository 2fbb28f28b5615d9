// Reader of the tiled IFF images of the 3-D renderer: a "FOR4" container of
// type "CIMG" with a "TBHD" header and "FOR4"/"TBMP" groups of tiles.
#include "LIBS/Image/ImageLoader.h"
#include "LIBS/Image/imgBytes.h"
#include "LIBS/System/sLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Tbhd
{
    uint32_t width = 0, height = 0, flags = 0, compression = 0;
    uint32_t aspectNum = 0, aspectDen = 0, channelCode = 0, tiles = 0;
    int channels = 0;
};

constexpr uint32_t kFlagRGB = 1, kFlagAlpha = 2, kFlagZ = 4, kFlagGrey = 16;

bool idIs(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Rounds a chunk size up to the next multiple of 4, because chunks in this container are 4-byte
// aligned; e.g. 13 becomes 16 and 16 stays 16.
size_t padded(size_t n)
{
    return (n + 3) & ~size_t(3);
}

// Finds and checks the header; false rejects the file. `log` writes the
// reasons that the loader reports.
bool readHeader(const imgSource& src, Tbhd& t, bool log)
{
    // The expected layout is "FOR4", a big-endian form size, "CIMG", then chunks of a 4-byte id, a
    // 4-byte size and padded data, searched until TBHD is met.
    imgBytes in(src.data, src.size);
    uint32_t formSize;
    if (!in.has(12) || !idIs(in.here(), "FOR4"))
        return false;
    in.skip(4);
    in.be32(formSize);
    // A form size of 4 or less cannot hold anything beyond the CIMG type.
    if (formSize <= 4 || !in.has(4) || !idIs(in.here(), "CIMG"))
        return false;
    in.skip(4);
    // Running out of bytes before a TBHD chunk is found rejects the file.
    for (;;) {
        if (!in.has(8))
            return false;
        const uint8_t* id = in.here();
        uint32_t size = imgBytes::getBE32(id + 4);
        in.skip(8);
        if (idIs(id, "TBHD")) {
            // TBHD is 24 bytes, or 32 with two trailing words that are only checked for being
            // zero.
            if ((size != 24 && size != 32) || !in.has(size))
                return false;
            const uint8_t* d = in.here();
            t.width = imgBytes::getBE32(d);
            t.height = imgBytes::getBE32(d + 4);
            t.aspectNum = imgBytes::getBE16(d + 8);
            t.aspectDen = imgBytes::getBE16(d + 10);
            t.flags = imgBytes::getBE32(d + 12);
            t.channelCode = imgBytes::getBE16(d + 16);
            t.tiles = imgBytes::getBE16(d + 18);
            t.compression = imgBytes::getBE32(d + 20);
            if (size == 32 && (imgBytes::getBE32(d + 24) != 0 || imgBytes::getBE32(d + 28) != 0))
                std::printf("Warning:  Nonzero orgx/orgy values in TBHD data chunk.\n");
            break;
        }
        // skip fails when the padded size runs past the data, and that ends the search with a
        // rejection.
        if (!in.skip(padded(size)))
            return false;
    }
    if (!(t.flags & (kFlagRGB | kFlagAlpha)))
        return false;
    if (t.flags & kFlagGrey) {
        if (log)
            SLOG_WARNING("ERROR:  Grayscale flag set along with RGB flag.");
        return false;
    }
    // A nonzero channel code, or the 0x2000 bit in flags or in the aspect numerator, is refused
    // here, and this path logs even when log is false.
    if (t.channelCode >= 1 || (t.flags & 0x2000) || (t.aspectNum & 0x2000)) {
        SLOG_FATAL("unsupported image format!");
        return false;
    }
    if (t.compression != 0 && t.compression != 1) {
        if (log)
            SLOG_WARNING("ERROR:  Unsupported compression scheme.");
        return false;
    }
    // The library holds colour images only: alpha alone has no format here.
    if (!(t.flags & kFlagRGB)) {
        if (log)
            SLOG_WARNING("ERROR:  Unsupported sample format.");
        return false;
    }
    // Each side must fit in 16 bits, the width of the tile corners that tileCoordinates reads.
    if (t.width == 0 || t.height == 0 || t.width > 0xFFFF || t.height > 0xFFFF) {
        if (log)
            SLOG_WARNING("ERROR:  Invalid sampleformat.");
        return false;
    }
    // RGB gives 3 channels and RGB with alpha gives 4; this count sizes every colour tile and the
    // probe's format.
    t.channels = 3 + ((t.flags & kFlagAlpha) ? 1 : 0);
    return true;
}

// One tile's samples into `place(channel, pixelIndex, value)`: uncompressed
// (pixel by pixel, last channel first) or run-length coded (channel by
// channel, last channel first).
template <typename Place>
bool readTileSamples(const uint8_t* d, size_t size, size_t pixels, int channels, Place place)
{
    // The stored size picks the coding: exactly pixels*channels bytes means raw and interleaved
    // per pixel, so byte c of pixel i goes to channel channels-1-c; with 4 channels the first byte
    // of a pixel lands in channel 3.
    if (size == pixels * size_t(channels)) {
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < channels; ++c)
                place(channels - 1 - c, i, d[i * channels + size_t(c)]);
        return true;
    }
    const size_t total = pixels * size_t(channels);
    size_t k = 0, p = 0;
    // k counts samples in planar order, plane k/pixels then pixel k%pixels; e.g. with 100 pixels,
    // k=250 is pixel 50 of the third plane, stored in channel channels-1-2.
    while (k < total) {
        if (p >= size)
            return false;
        // In the packet header, the low 7 bits give the count minus one (1 to 128); the high bit
        // marks a run of one repeated byte, and otherwise n literal bytes follow.
        const uint8_t h = d[p++];
        const size_t n = size_t(h & 0x7F) + 1;
        // A packet that would spill past the tile's samples fails the tile, as does data that ends
        // early.
        if (k + n > total)
            return false;
        if (h & 0x80) {
            if (p >= size)
                return false;
            const uint8_t v = d[p++];
            for (size_t i = 0; i < n; ++i, ++k)
                place(channels - 1 - int(k / pixels), k % pixels, v);
        } else {
            if (size - p < n)
                return false;
            for (size_t i = 0; i < n; ++i, ++k)
                place(channels - 1 - int(k / pixels), k % pixels, d[p++]);
        }
    }
    return true;
}

// Reads four big-endian 16-bit corners, inclusive at both ends, and accepts them only if they are
// ordered and inside the image.
bool tileCoordinates(const uint8_t* d, const Tbhd& t, uint32_t& x1, uint32_t& y1, uint32_t& x2, uint32_t& y2)
{
    x1 = imgBytes::getBE16(d);
    y1 = imgBytes::getBE16(d + 2);
    x2 = imgBytes::getBE16(d + 4);
    y2 = imgBytes::getBE16(d + 6);
    return x1 <= x2 && x2 < t.width && y1 <= y2 && y2 < t.height;
}

// `covered` grows by the pixels of each colour tile read.
bool readTile(const uint8_t* id, const uint8_t* d, size_t size, const Tbhd& t, imgImage& img, size_t& covered)
{
    // Only these three ids are examined; any other chunk in a TBMP group counts as success and is
    // passed over.
    const bool colour = idIs(id, "RGBA");
    const bool depth = idIs(id, "ZBUF");
    const bool deep = idIs(id, "RGB2");
    if (!colour && !depth && !deep)
        return true;
    const char* name = colour ? "RGBA" : depth ? "ZBUF" : "RGB2";
    uint32_t x1, y1, x2, y2;
    if (size < 8 || !tileCoordinates(d, t, x1, y1, x2, y2)) {
        SLOG_WARNING("ERROR:  %s coordinates invalid.", name);
        return false;
    }
    // Corners are inclusive, so x1=0 and x2=63 give a tile 64 pixels wide.
    const uint32_t tw = x2 - x1 + 1, th = y2 - y1 + 1;
    const size_t pixels = size_t(tw) * th;
    if (deep) {
        // RGB2 is never decoded; the size test only chooses the message, and 2 bytes per sample
        // plus the 8 corner bytes are read as uncompressed.
        if (size == pixels * size_t(t.channels) * 2 + 8)
            SLOG_WARNING("RGB2 uncompressed not supported.");
        else
            SLOG_WARNING("Only 12bit format with RGBA channels supported.");
        return false;
    }
    // Depth tiles always carry 4 byte samples per pixel, written byte by byte into the image's
    // zBuffer entries.
    const int channels = colour ? t.channels : 4;
    // When there is no depth buffer to fill, depth tiles are passed over without their data being
    // checked.
    if (depth && !img.zBuffer)
        return true;
    auto place = [&](int c, size_t i, uint8_t v) {
        // Maps the tile index to image coordinates with the tile width, then uses t.width as the
        // row stride; e.g. tw=64 and i=130 give x=x1+2, y=y1+2.
        const size_t x = x1 + i % tw, y = y1 + i / tw;
        if (colour)
            img.pixels[(y * t.width + x) * size_t(channels) + size_t(c)] = v;
        else
            reinterpret_cast<uint8_t*>(img.zBuffer)[(y * t.width + x) * 4 + size_t(c)] = v;
    };
    if (!readTileSamples(d + 8, size - 8, pixels, channels, place)) {
        SLOG_WARNING("ERROR:  %s data chunk size invalid.", name);
        return false;
    }
    // Only colour tiles add to the count that imgLoadIFF compares with the picture's area.
    if (colour)
        covered += pixels;
    return true;
}

} // namespace

int imgProbeIFF(const imgSource& src, imgHeader& h)
{
    Tbhd t;
    if (!readHeader(src, t, false))
        return IMG_PROBE_REJECT;
    h.width = int32_t(t.width);
    h.height = int32_t(t.height);
    h.bitsPerPixel = uint16_t(t.channels * 8);
    // With alpha the image is declared BGRA, and imgLoadIFF then exchanges red and blue once every
    // tile is placed.
    h.format = t.channels == 4 ? FMT_BGRA_8888 : FMT_RGB_888;
    // Held below 2 GiB; anything that large is refused before allocating.
    h.zBufferSize =
        (t.flags & kFlagZ)
            ? int32_t(std::min<uint32_t>(ImageLoader::probeSize(int(t.width), 32, int(t.height)), 0x7FFFFFFF))
            : 0;
    h.origin = ORIGIN_BOTTOM_LEFT;
    h.paletteBytes = 0;
    h.imageSize = ImageLoader::probeSize(int(t.width), t.channels * 8, int(t.height));
    return IMG_PROBE_ACCEPT;
}

int imgLoadIFF(const imgSource& src, imgImage& img)
{
    Tbhd t;
    if (!readHeader(src, t, true))
        return 0;
    // The buffer must match the header's size, because pixel writes use t.width as the row stride.
    if (uint32_t(img.width) != t.width || uint32_t(img.height) != t.height)
        return 0;
    const size_t formSize = imgBytes::getBE32(src.data + 4);
    // The form size counts the bytes after the 8-byte FOR4 header, so it must fit in the rest of
    // the file.
    if (formSize > src.size - 8) {
        SLOG_WARNING("ERROR:  FOR4 chunk size invalid.");
        return 0;
    }
    // Parts that no tile covers stay black and transparent.
    std::memset(img.pixels, 0, img.imageSize);
    size_t covered = 0;
    // Parsing is bounded by the form rather than the file, and it starts at offset 12, after FOR4,
    // the size and CIMG.
    imgBytes in(src.data, formSize + 8);
    in.seek(12);
    while (in.has(8)) {
        const uint8_t* id = in.here();
        const size_t size = imgBytes::getBE32(id + 4);
        in.skip(8);
        if (!in.has(size)) {
            SLOG_WARNING("ERROR:  chunk size invalid.");
            return 0;
        }
        // Tiles live in FOR4 groups of type TBMP, read from just after that 4-byte type; any other
        // chunk, TBHD included, is only skipped.
        if (idIs(id, "FOR4") && size >= 4 && idIs(in.here(), "TBMP")) {
            imgBytes group(in.here() + 4, size - 4);
            while (group.has(8)) {
                const uint8_t* tid = group.here();
                const size_t tsize = imgBytes::getBE32(tid + 4);
                group.skip(8);
                if (!group.has(tsize)) {
                    SLOG_WARNING("ERROR:  %.4s data chunk size invalid.", reinterpret_cast<const char*>(tid));
                    return 0;
                }
                if (!readTile(tid, group.here(), tsize, t, img, covered))
                    return 0;
                // When the last chunk's padding runs past the group, the group ends instead of
                // failing.
                if (!group.skip(padded(tsize)))
                    break;
            }
        }
        if (!in.skip(padded(size)))
            break;
    }
    // The probe reads on to the file's end, the tiles are read within the form: a form that
    // ends before the file and before its tiles covered the picture has a wrong size, and what
    // it leaves out would show as black.
    if (formSize + 8 + 8 <= src.size && covered < size_t(t.width) * t.height) {
        SLOG_WARNING("ERROR:  FOR4 chunk size smaller than the file: the picture is damaged.");
        return 0;
    }
    // The swap runs once, after all tiles are placed, and only for the 4-channel format.
    if (img.format == FMT_BGRA_8888)
        ImageLoader::swapRedBlue(img);
    return 1;
}
