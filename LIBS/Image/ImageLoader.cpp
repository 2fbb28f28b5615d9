/*
 * Probes and decodes BMP, TGA, PCX, GIF and PIX pictures held in a byte buffer; RIF, TIFF and IFF
 * are handed to the imgProbe and imgLoad functions, and JPEG is only probed. ImageLoader::probe
 * reads a file's header into an imgHeader: size, depth, format, origin, palette bytes and unpadded
 * image size. ImageLoader::load then fills the pixels of an imgImage, using the width, height,
 * line size and buffer already set in it, and for palette formats fills a 768-byte red, green,
 * blue palette. The BMP, TGA and PCX loaders run the same header reader as their probe, so each
 * load checks the header again. Palette pictures come out as one index per byte, 24-bit ones as
 * red, green, blue and 32-bit ones as blue, green, red, alpha.
 */
#include "LIBS/Image/ImageLoader.h"

#include "LIBS/Image/imgBytes.h"
#include "LIBS/System/sLog.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------- BMP

struct BmpInfo
{
    // Offset of the pixel data from the start of the file, read at byte 10. loadBMP seeks there
    // only when it lies after the palette and inside the file.
    uint32_t offBits = 0;
    // A negative height marks a picture stored first line first. probeBMP turns it into
    // ORIGIN_TOP_LEFT with the absolute height.
    int32_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0, colorsUsed = 0;
    // Size of the information header that follows the 14-byte file header. It decides which fields
    // exist and where the masks and palette start.
    uint32_t infoSize = 0;
    // Where the palette starts and how many bytes one entry takes (3 in the
    // 12-byte core header, else 4).
    uint32_t paletteAt = 0, paletteEntry = 4;
    // Channel masks of 16- and 32-bit pixels; alpha 0 = opaque.
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    // Pixels that are not plain blue, green, red (, alpha) bytes.
    bool masked = false;
};

constexpr uint32_t kBmpFileHeader = 14;

bool bmpHeaderSizeKnown(uint32_t size)
{
    // Core (12), OS/2 2.x (16 and 64), information (40) and its later
    // versions (52, 56, 108, 124).
    return size == 12 || size == 16 || size == 40 || size == 52 || size == 56 || size == 64 || size == 108 ||
           size == 124;
}

// Reads and checks the file and information headers into `info`, and returns false (with a warning
// when `warn`) for any layout the loaders cannot decode. On true, width is 1 to 65535, height is
// non-zero with magnitude below 65536, depth and compression form an accepted pair, and 16- and
// 32-bit pixels have their masks set.
bool readBmp(const imgSource& src, BmpInfo& info, bool warn)
{
    // The 4 bytes after the file header are the information header's size field, so a shorter file
    // cannot even say which header it has.
    if (src.size < kBmpFileHeader + 4 || src.data[0] != 'B' || src.data[1] != 'M')
        return false;
    const uint8_t* d = src.data;
    info.offBits = imgBytes::getLE32(d + 10);
    info.infoSize = imgBytes::getLE32(d + 14);
    // Any header size outside the known list is refused. Size 240 and sizes of 65536 and up get
    // their own warnings.
    if (!bmpHeaderSizeKnown(info.infoSize)) {
        if (warn) {
            if (info.infoSize == 240)
                SLOG_WARNING("OS/2 2.x bitmap not supportet! loading cancelled");
            else if (info.infoSize >= 65536)
                SLOG_WARNING("wrong bitmap format ( maybe OS/2 bmp )! loading cancelled");
            else
                SLOG_WARNING("unknown bitmap format! loading cancelled");
        }
        return false;
    }
    // Where the palette or the bit-field masks begin, unless the masks move them below.
    const uint32_t headerEnd = kBmpFileHeader + info.infoSize;
    if (src.size < headerEnd) {
        if (warn)
            SLOG_WARNING("bitmap header truncated! loading cancelled");
        return false;
    }
    // Fields past the end of a short header count as 0.
    auto field32 = [&](uint32_t at) { return at + 4 <= headerEnd ? imgBytes::getLE32(d + at) : 0u; };
    auto field16 = [&](uint32_t at) { return at + 2 <= headerEnd ? imgBytes::getLE16(d + at) : 0u; };
    const bool os2 = info.infoSize == 16 || info.infoSize == 64;
    // The 12-byte core header holds 16-bit width, height and depth at 18, 20 and 24, and has no
    // compression or colour count. Its palette entries are 3 bytes.
    if (info.infoSize == 12) {
        info.width = int32_t(imgBytes::getLE16(d + 18));
        info.height = int32_t(imgBytes::getLE16(d + 20));
        info.bits = imgBytes::getLE16(d + 24);
        info.paletteEntry = 3;
    } else {
        info.width = int32_t(field32(18));
        info.height = int32_t(field32(22));
        info.bits = field16(28);
        info.compression = field32(30);
        info.colorsUsed = field32(46);
    }
    info.paletteAt = headerEnd;
    // Limits both dimensions to 16 bits. A zero height is refused, since its sign could not give
    // the line order.
    if (info.width <= 0 || info.width >= 65536 || info.height == 0 || info.height >= 65536 ||
        info.height <= -65536) {
        if (warn)
            SLOG_WARNING("invalid bitmap size %d x %d! loading cancelled", info.width, info.height);
        return false;
    }
    // Compression 3 and 4 mean other codings in the OS/2 headers; 6 carries
    // an alpha mask as well.
    const bool fields = !os2 && (info.compression == 3 || info.compression == 6);
    const bool depthOk = info.bits == 1 || info.bits == 4 || info.bits == 8 || info.bits == 16 ||
                         info.bits == 24 || info.bits == 32;
    // Compression 1 is accepted only with 8 bits and 2 only with 4 bits; both are run-length
    // codings decoded by decodeBmpRle. Bit-field coding is accepted only for 16- and 32-bit
    // pixels.
    const bool codingOk = info.compression == 0 || (info.compression == 1 && info.bits == 8) ||
                          (info.compression == 2 && info.bits == 4) ||
                          (fields && (info.bits == 16 || info.bits == 32));
    if (!depthOk || !codingOk) {
        if (warn)
            SLOG_WARNING("unsupported bitmap (%u bits, compression %u)! loading cancelled", info.bits,
                         info.compression);
        return false;
    }
    // Masks used when the file gives none. 16-bit pixels are 5-5-5 and always go through
    // bmpChannel; 32-bit pixels are plain blue, green, red, alpha bytes.
    if (info.bits == 16) {
        info.red = 0x7C00u, info.green = 0x3E0u, info.blue = 0x1Fu;
        info.masked = true;
    } else if (info.bits == 32) {
        info.red = 0xFF0000u, info.green = 0xFF00u, info.blue = 0xFFu, info.alpha = 0xFF000000u;
    }
    if (fields) {
        // The masks end the newer headers; the 40-byte header is followed by them.
        const uint32_t at = info.infoSize >= 52 ? kBmpFileHeader + 40 : headerEnd;
        const bool withAlpha = info.infoSize >= 56 || info.compression == 6;
        const uint32_t end = at + (withAlpha ? 16 : 12);
        if (src.size < end) {
            if (warn)
                SLOG_WARNING("bitmap header truncated! loading cancelled");
            return false;
        }
        info.red = imgBytes::getLE32(d + at);
        info.green = imgBytes::getLE32(d + at + 4);
        info.blue = imgBytes::getLE32(d + at + 8);
        // Without a mask of its own the fourth byte is taken as alpha where
        // the file has any (below).
        info.alpha = withAlpha ? imgBytes::getLE32(d + at + 12) : info.bits == 32 ? 0xFF000000u : 0u;
        if (info.infoSize == 40)
            info.paletteAt = end;
        // Every colour mask must be non-zero, because bmpChannel needs a set bit to find its
        // shift. 16-bit masks must fit in the low 16 bits.
        const uint32_t limit = info.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        if (!info.red || !info.green || !info.blue ||
            (info.red | info.green | info.blue | info.alpha) & ~limit) {
            if (warn)
                SLOG_WARNING("unsupported bitmap bit fields! loading cancelled");
            return false;
        }
        // Only red 0xFF0000, green 0xFF00, blue 0xFF with no alpha or alpha 0xFF000000 lets
        // loadBMP copy 32-bit lines unchanged. Any other layout is unpacked channel by channel.
        info.masked = info.bits == 16 || info.red != 0xFF0000u || info.green != 0xFF00u ||
                      info.blue != 0xFFu || (info.alpha != 0 && info.alpha != 0xFF000000u);
    }
    return true;
}

// One channel of a masked pixel widened (or narrowed) to 8 bits.
uint8_t bmpChannel(uint32_t pixel, uint32_t mask)
{
    // The shift is the mask's lowest set bit, and `bits` counts the run of ones above it. Mask
    // 0x7C00 gives shift 10 and bits 5.
    const int shift = __builtin_ctz(mask);
    uint32_t m = mask >> shift;
    int bits = 0;
    while (m & 1) {
        m >>= 1;
        ++bits;
    }
    // The 32-bit case avoids shifting 1 by 32.
    const uint32_t value = (pixel & mask) >> shift & ((bits >= 32 ? 0u : 1u << bits) - 1u);
    // Wider fields keep their top 8 bits, so a 10-bit 1023 becomes 255.
    if (bits >= 8)
        return uint8_t(value >> (bits - 8));
    // Narrow fields repeat their bits downwards, so that full stays full.
    uint32_t out = value << (8 - bits);
    // With 5 bits, value 31 gives 248, then 248 | 7 = 255. Value 16 gives 128 | 4 = 132.
    for (int filled = bits; filled < 8; filled *= 2)
        out |= out >> filled;
    return uint8_t(out);
}

// Fills the header from readBmp. 1- and 4-bit pictures become 8-bit palette images with a 768-byte
// palette.
int probeBMP(const imgSource& src, imgHeader& h)
{
    BmpInfo info;
    if (!readBmp(src, info, true))
        return IMG_PROBE_REJECT;
    h.width = info.width;
    h.height = info.height < 0 ? -info.height : info.height;
    h.origin = info.height < 0 ? ORIGIN_TOP_LEFT : ORIGIN_BOTTOM_LEFT;
    if (info.bits <= 8) {
        // 1- and 4-bit pictures are held as 8-bit palette images.
        h.bitsPerPixel = 8;
        h.format = FMT_P_8;
        h.paletteBytes = 768;
    } else if (info.bits == 24 || (info.bits == 16 && !info.alpha)) {
        h.bitsPerPixel = 24;
        h.format = FMT_RGB_888;
    } else {
        h.bitsPerPixel = 32;
        h.format = FMT_BGRA_8888;
    }
    h.compression = info.compression;
    // Unpadded size from lineSize; loadBMP writes lines at img.bytesPerLine instead.
    h.imageSize = ImageLoader::probeSize(h.width, h.bitsPerPixel, h.height);
    return IMG_PROBE_ACCEPT;
}

// Decodes the run-length coded bitmap schemes into index lines of `pitch`
// bytes (one index per byte), bottom line first as in the file.
bool decodeBmpRle(imgBytes& in, int bits, int width, int height, uint8_t* out, int pitch)
{
    // put drops pixels outside the picture, so runs or deltas that pass the edge never write
    // outside `out` but still advance x.
    int x = 0, y = 0;
    auto put = [&](uint32_t v) {
        if (x < width && y < height)
            out[size_t(y) * pitch + x] = uint8_t(v);
        ++x;
    };
    while (y < height) {
        uint32_t count, value;
        if (!in.u8(count) || !in.u8(value))
            return false;
        // An encoded run repeats `value` count times. At 4 bits the run alternates the high and
        // low nibble, so count 5 with 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i)
                put(bits == 8 ? value : (i & 1) ? (value & 15) : (value >> 4));
            continue;
        }
        // A zero count starts an escape: 0 ends the line, 1 ends the picture, and 2 moves right
        // and up by the next two bytes.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            uint32_t dx, dy;
            if (!in.u8(dx) || !in.u8(dy))
                return false;
            x += int(dx);
            y += int(dy);
        } else {
            // An absolute run of `value` pixels follows literally, padded to an even byte count.
            // 8-bit n=3 reads 3 bytes and skips 4; 4-bit n=5 reads 3 bytes and skips 4.
            const uint32_t n = value;
            const size_t bytes = bits == 8 ? n : (n + 1) / 2;
            if (!in.has(bytes))
                return false;
            const uint8_t* p = in.here();
            for (uint32_t i = 0; i < n; ++i)
                put(bits == 8 ? p[i] : (i & 1) ? (p[i / 2] & 15) : (p[i / 2] >> 4));
            in.skip(bytes + (bytes & 1));
        }
    }
    // Running out of lines without an end-of-picture escape still counts as success.
    return true;
}

// Reads the palette for pictures of 8 bits or fewer, moves to the pixel data, then either decodes
// run-length lines or unpacks stored lines into img.pixels. A final pass settles the fourth byte
// of 32-bit output. It returns 1 on success, 0 on any refusal or truncation.
int loadBMP(const imgSource& src, imgImage& img, uint8_t* palette)
{
    BmpInfo info;
    if (!readBmp(src, info, true))
        return 0;
    const int w = img.width, h = img.height;
    imgBytes in(src.data, src.size);
    in.seek(info.paletteAt);
    if (info.bits <= 8) {
        // The palette size is the largest the depth allows, cut to a smaller colour count. For
        // example, 8 bits with colorsUsed 16 reads 16 entries.
        uint32_t entries = 1u << info.bits;
        if (info.colorsUsed > 0 && info.colorsUsed < entries)
            entries = info.colorsUsed;
        // Core headers have no colour count: a shorter palette shows in the data offset.
        if (info.offBits > info.paletteAt && (info.offBits - info.paletteAt) / info.paletteEntry < entries)
            entries = (info.offBits - info.paletteAt) / info.paletteEntry;
        // Entries the file does not give stay black.
        std::memset(palette, 0, 768);
        for (uint32_t i = 0; i < entries; ++i) {
            uint8_t q[4];
            if (!in.read(q, info.paletteEntry)) {
                SLOG_WARNING("bitmap palette truncated! loading cancelled");
                return 0;
            }
            // Entries are stored blue, green, red (with a fourth byte in longer headers) and
            // written as red, green, blue.
            palette[i * 3] = q[2];
            palette[i * 3 + 1] = q[1];
            palette[i * 3 + 2] = q[0];
        }
    }
    // An offset that points back into the palette or past the file is ignored; the data is then
    // read straight after the palette.
    if (info.offBits >= in.pos() && info.offBits <= src.size)
        in.seek(info.offBits);

    // The buffer is cleared first, so pixels that deltas skip or lines ended early keep index 0.
    if (info.compression == 1 || info.compression == 2) {
        std::memset(img.pixels, 0, img.imageSize);
        if (!decodeBmpRle(in, int(info.bits), w, h, img.pixels, img.bytesPerLine)) {
            SLOG_WARNING("bitmap data truncated! loading cancelled");
            return 0;
        }
        return 1;
    }
    // Stored lines are padded to 4 bytes. Width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
    const size_t fileLine = size_t((w * int(info.bits) + 31) / 32) * 4;
    // The last line need not carry its padding: for width 3 at 24 bits, only 9 of its 12 bytes are
    // required.
    if (!in.has(fileLine * size_t(h - 1) + (size_t(w) * info.bits + 7) / 8)) {
        SLOG_WARNING("bitmap data truncated! loading cancelled");
        return 0;
    }
    // Lines are copied in file order. The origin set by probeBMP tells the caller which line is
    // the top one.
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = in.here() + fileLine * size_t(y);
        uint8_t* out = img.pixels + size_t(y) * img.bytesPerLine;
        switch (info.bits) {
        // 1-bit pixels are taken from the highest bit of each byte down.
        case 1:
            for (int x = 0; x < w; ++x)
                out[x] = (line[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                out[x] = (x & 1) ? (line[x >> 1] & 15) : (line[x >> 1] >> 4);
            break;
        default:
            if (info.masked) {
                // Output bytes follow the probed depth, 3 or 4, while input bytes follow the
                // file's depth, 2 or 4.
                const int fileBytes = int(info.bits / 8), outBytes = img.bitsPerPixel / 8;
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = line + x * fileBytes;
                    const uint32_t v = fileBytes == 2 ? imgBytes::getLE16(p) : imgBytes::getLE32(p);
                    uint8_t* q = out + x * outBytes;
                    // 24-bit results are red, green, blue; 32-bit ones blue, green, red, alpha.
                    q[outBytes == 3 ? 0 : 2] = bmpChannel(v, info.red);
                    q[1] = bmpChannel(v, info.green);
                    q[outBytes == 3 ? 2 : 0] = bmpChannel(v, info.blue);
                    if (outBytes == 4)
                        q[3] = info.alpha ? bmpChannel(v, info.alpha) : 0xFF;
                }
            } else {
                // Unmasked 24- and 32-bit lines are copied as stored, blue first. 8-bit lines are
                // copied as indices.
                std::memcpy(out, line, size_t(w) * (info.bits / 8));
            }
            break;
        }
    }
    // Stored 24-bit lines are blue, green, red; the swap gives red, green, blue. Masked pixels are
    // already in output order.
    if (info.bits == 24)
        ImageLoader::swapRedBlue(img);
    // A 32-bit file without an alpha mask has its fourth byte set opaque. Other 32-bit output is
    // set opaque only when every fourth byte is zero.
    if (info.bits == 32 && !info.alpha) {
        for (uint32_t i = 3; i < img.imageSize; i += 4)
            img.pixels[i] = 0xFF;
    } else if (img.bitsPerPixel == 32) {
        // Most writers leave the fourth byte 0 when the picture has no alpha.
        bool anyAlpha = false;
        for (uint32_t i = 3; i < img.imageSize && !anyAlpha; i += 4)
            anyAlpha = img.pixels[i] != 0;
        if (!anyAlpha)
            for (uint32_t i = 3; i < img.imageSize; i += 4)
                img.pixels[i] = 0xFF;
    }
    return 1;
}

// ---------------------------------------------------------------- TGA

struct TgaInfo
{
    // Fields of the 18-byte header in order: id length, colour map type, image type, first map
    // index, map length, map entry bits, width, height, pixel depth and descriptor.
    int idLength, mapType, imageType, mapFirst, mapLength, mapBits, width, height, bits, descriptor;
};

// Accepts image types 1, 2 and 3 and their run-length forms 9, 10 and 11. Type & 7 chooses the
// depth rule: 8 bits with a colour map, 24 or 32 bits, or 8 bits.
bool readTga(const imgSource& src, TgaInfo& t)
{
    if (src.size < 18)
        return false;
    const uint8_t* d = src.data;
    t = {d[0],
         d[1],
         d[2],
         int(imgBytes::getLE16(d + 3)),
         int(imgBytes::getLE16(d + 5)),
         d[7],
         int(imgBytes::getLE16(d + 12)),
         int(imgBytes::getLE16(d + 14)),
         d[16],
         d[17]};
    const int base = t.imageType & 7;
    if (t.imageType != 1 && t.imageType != 2 && t.imageType != 3 && t.imageType != 9 && t.imageType != 10 &&
        t.imageType != 11)
        return false;
    if (t.mapType > 1 || t.width == 0 || t.height == 0)
        return false;
    if (base == 1 && (t.bits != 8 || t.mapType != 1))
        return false;
    if (base == 2 && t.bits != 24 && t.bits != 32)
        return false;
    if (base == 3 && t.bits != 8)
        return false;
    // The colour map entry size must be 15, 16, 24 or 32 bits whenever a map is present.
    if (t.mapType == 1 && t.mapBits != 15 && t.mapBits != 16 && t.mapBits != 24 && t.mapBits != 32)
        return false;
    return true;
}

int probeTGA(const imgSource& src, imgHeader& h)
{
    TgaInfo t;
    if (!readTga(src, t))
        return IMG_PROBE_REJECT;
    h.width = t.width;
    h.height = t.height;
    h.bitsPerPixel = uint16_t(t.bits);
    // 8-bit pictures are index images, 24-bit ones red, green, blue and 32-bit ones blue, green,
    // red, alpha, matching what loadTGA leaves.
    h.format = t.bits == 8 ? FMT_P_8 : t.bits == 24 ? FMT_RGB_888 : FMT_BGRA_8888;
    // A palette is reported for any picture with a colour map and for any 8-bit one, which loadTGA
    // gives a grey ramp.
    h.paletteBytes = (t.mapType == 1 || t.bits == 8) ? 768 : 0;
    // Descriptor bit 0x20 sets the top bit; bit 0x10 clears the left bit.
    h.origin =
        1 | ((t.descriptor & 0x20) ? ORIGIN_TOP_BIT : 0) | ((t.descriptor & 0x10) ? 0 : ORIGIN_LEFT_BIT);
    // Types 9 and above are the run-length forms.
    h.compression = t.imageType >= 9 ? 1 : 0;
    h.imageSize = ImageLoader::probeSize(h.width, h.bitsPerPixel, h.height);
    return IMG_PROBE_ACCEPT;
}

int loadTGA(const imgSource& src, imgImage& img, uint8_t* palette)
{
    TgaInfo t;
    if (!readTga(src, t))
        return 0;
    imgBytes in(src.data, src.size);
    in.seek(18);
    // The image id field lies between the header and the colour map.
    if (!in.skip(size_t(t.idLength))) {
        SLOG_WARNING("targa file truncated! loading cancelled");
        return 0;
    }
    if (palette)
        std::memset(palette, 0, 768);
    if (t.mapType == 1) {
        // Entries of 15 or 16 bits take 2 bytes, 24 bits take 3 and 32 bits take 4.
        const int entryBytes = (t.mapBits + 7) / 8;
        for (int i = 0; i < t.mapLength; ++i) {
            uint8_t e[4] = {0, 0, 0, 0};
            if (!in.read(e, size_t(entryBytes))) {
                SLOG_WARNING("targa colour map truncated! loading cancelled");
                return 0;
            }
            const int index = t.mapFirst + i;
            // Entries that land past index 255 are still read so the pixel data is found, but they
            // are dropped.
            if (!palette || index > 255)
                continue;
            uint8_t* p = palette + index * 3;
            // Two-byte entries hold 5-bit channels widened by a shift of 3, so 31 becomes 248.
            // Longer entries are blue, green, red.
            if (entryBytes == 2) {
                const uint32_t v = imgBytes::getLE16(e);
                p[0] = uint8_t(((v >> 10) & 31) << 3);
                p[1] = uint8_t(((v >> 5) & 31) << 3);
                p[2] = uint8_t((v & 31) << 3);
            } else {
                p[0] = e[2];
                p[1] = e[1];
                p[2] = e[0];
            }
        }
    } else if (palette && t.bits == 8) {
        // 8-bit pictures without a map get a grey ramp, entry i being (i, i, i).
        for (int i = 0; i < 256; ++i)
            palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i);
    }

    const int bpp = t.bits / 8;
    const size_t total = img.imageSize;
    // Bit 8 of the image type marks run-length data. It must fill exactly img.imageSize bytes;
    // otherwise the load fails.
    if ((t.imageType & 8) == 0) {
        if (!in.read(img.pixels, total)) {
            SLOG_WARNING("targa pixel data truncated! loading cancelled");
            return 0;
        }
    } else if (imgRunLengthDecode(in.here(), in.left(), bpp, img.pixels, total) < total) {
        SLOG_WARNING("targa pixel data truncated! loading cancelled");
        return 0;
    }
    // 24-bit pixels are stored blue, green, red and swapped to red, green, blue. 32-bit ones stay
    // blue, green, red, alpha.
    if (bpp == 3)
        ImageLoader::swapRedBlue(img);
    return 1;
}

// ---------------------------------------------------------------- PCX

struct PcxInfo
{
    int bitsPerPlane, planes, bytesPerLine, width, height;
};

// Needs the 128-byte header with first byte 10 and byte 2 equal to 1. Accepts 1, 2, 4 or 8 bits in
// one plane, 1 bit in 4 planes, or 8 bits in 3 or 4 planes.
bool readPcx(const imgSource& src, PcxInfo& p)
{
    if (src.size < 128 || src.data[0] != 10)
        return false;
    const uint8_t* d = src.data;
    const int xmin = int(imgBytes::getLE16(d + 4)), ymin = int(imgBytes::getLE16(d + 6));
    const int xmax = int(imgBytes::getLE16(d + 8)), ymax = int(imgBytes::getLE16(d + 10));
    // The window is inclusive: xmin 0 to xmax 639 is 640 pixels wide.
    p = {d[3], d[65], int(imgBytes::getLE16(d + 66)), xmax - xmin + 1, ymax - ymin + 1};
    if (p.width <= 0 || p.height <= 0 || d[2] != 1)
        return false;
    const int bits = p.bitsPerPlane * p.planes;
    const bool ok =
        (p.planes == 1 &&
         (p.bitsPerPlane == 1 || p.bitsPerPlane == 2 || p.bitsPerPlane == 4 || p.bitsPerPlane == 8)) ||
        (p.bitsPerPlane == 1 && p.planes == 4) || (p.bitsPerPlane == 8 && (p.planes == 3 || p.planes == 4));
    if (!ok || bits == 0)
        return false;
    // Each plane's line must hold the width: 640 pixels at 1 bit need at least 80 bytes.
    return p.bytesPerLine * 8 >= p.width * p.bitsPerPlane;
}

int probePCX(const imgSource& src, imgHeader& h)
{
    PcxInfo p;
    if (!readPcx(src, p))
        return IMG_PROBE_REJECT;
    const int bits = p.bitsPerPlane * p.planes;
    h.width = p.width;
    h.height = p.height;
    // Up to 8 bits are held as 8-bit indices; 24 bits become red, green, blue and 32 bits blue,
    // green, red, alpha.
    h.bitsPerPixel = uint16_t(bits <= 8 ? 8 : bits);
    h.format = bits <= 8 ? FMT_P_8 : bits == 24 ? FMT_RGB_888 : FMT_BGRA_8888;
    h.paletteBytes = bits <= 8 ? 768 : 0;
    // Lines are stored top line first.
    h.origin = ORIGIN_TOP_LEFT;
    h.compression = 1;
    h.imageSize = ImageLoader::probeSize(h.width, h.bitsPerPixel, h.height);
    return IMG_PROBE_ACCEPT;
}

int loadPCX(const imgSource& src, imgImage& img, uint8_t* palette)
{
    PcxInfo p;
    if (!readPcx(src, p))
        return 0;
    const int w = img.width, h = img.height;
    // One decoded line holds every plane, each bytesPerLine long, one after another.
    const size_t scan = size_t(p.bytesPerLine) * p.planes;
    std::vector<uint8_t> line(scan);
    imgBytes in(src.data, src.size);
    in.seek(128);
    bool truncated = false;
    for (int y = 0; y < h; ++y) {
        size_t filled = 0;
        // Runs do not carry over into the next line: a run that passes the line's end is cut
        // there.
        while (filled < scan) {
            uint32_t b;
            if (!in.u8(b)) {
                truncated = true;
                break;
            }
            size_t count = 1;
            // A byte with its top two bits set gives a count in its low six bits, and the next
            // byte is the value. Any other byte is one literal value.
            if ((b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (!in.u8(b)) {
                    truncated = true;
                    break;
                }
            }
            count = std::min(count, scan - filled);
            std::memset(line.data() + filled, int(b), count);
            filled += count;
        }
        if (truncated) {
            SLOG_WARNING("pcx data truncated! loading cancelled");
            return 0;
        }
        uint8_t* out = img.pixels + size_t(y) * img.bytesPerLine;
        const uint8_t* l = line.data();
        // For example, with 2 bits per plane, x=5 starts at bit 10: byte 1, shifted right by 4,
        // masked by 3.
        if (p.planes == 1) {
            for (int x = 0; x < w; ++x) {
                const int bit = x * p.bitsPerPlane;
                out[x] =
                    uint8_t((l[bit >> 3] >> (8 - p.bitsPerPlane - (bit & 7))) & ((1 << p.bitsPerPlane) - 1));
            }
        } else if (p.bitsPerPlane == 1) {
            // Bit k of the index comes from plane k, giving indices 0 to 15.
            for (int x = 0; x < w; ++x) {
                int v = 0;
                for (int k = 0; k < 4; ++k)
                    v |= ((l[k * p.bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1) << k;
                out[x] = uint8_t(v);
            }
        } else {
            // Three planes give red, green, blue. A fourth plane becomes alpha in blue, green,
            // red, alpha output.
            for (int x = 0; x < w; ++x) {
                const uint8_t r = l[x], g = l[p.bytesPerLine + x], b = l[2 * p.bytesPerLine + x];
                if (p.planes == 3) {
                    out[x * 3] = r;
                    out[x * 3 + 1] = g;
                    out[x * 3 + 2] = b;
                } else {
                    out[x * 4] = b;
                    out[x * 4 + 1] = g;
                    out[x * 4 + 2] = r;
                    out[x * 4 + 3] = l[3 * p.bytesPerLine + x];
                }
            }
        }
    }
    if (palette && p.planes * p.bitsPerPlane <= 8) {
        std::memset(palette, 0, 768);
        const int bits = p.planes * p.bitsPerPlane;
        if (bits == 8) {
            // A 256-colour palette sits in the last 768 bytes, after a byte of 12. Without it, a
            // version byte of 5 or more fails the load; lower versions get a grey ramp.
            if (src.size >= 128 + 769 && src.data[src.size - 769] == 12) {
                std::memcpy(palette, src.data + src.size - 768, 768);
            } else if (src.data[1] >= 5) {
                SLOG_WARNING("pcx palette missing! loading cancelled");
                return 0;
            } else
                for (int i = 0; i < 256; ++i)
                    palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i);
        } else if (bits == 1) {
            // Two-colour pictures are black and white.
            palette[3] = palette[4] = palette[5] = 255;
        } else {
            // Other depths of up to 4 bits take the 16-colour palette held in the header at byte
            // 16.
            std::memcpy(palette, src.data + 16, 48);
        }
    }
    return 1;
}

// ---------------------------------------------------------------- GIF

int probeGIF(const imgSource& src, imgHeader& h)
{
    // The picture size is the logical screen size at bytes 6 and 8. Every GIF is held as an 8-bit
    // palette image.
    if (src.size < 14 || std::memcmp(src.data, "GIF", 3) != 0)
        return IMG_PROBE_REJECT;
    h.width = int(imgBytes::getLE16(src.data + 6));
    h.height = int(imgBytes::getLE16(src.data + 8));
    if (h.width == 0 || h.height == 0)
        return IMG_PROBE_REJECT;
    h.bitsPerPixel = 8;
    h.format = FMT_P_8;
    h.paletteBytes = 768;
    h.origin = ORIGIN_TOP_LEFT;
    h.imageSize = ImageLoader::probeSize(h.width, 8, h.height);
    return IMG_PROBE_ACCEPT;
}

// The published GIF variable-length LZW scheme.
class GifLzw
{
public:
    // Decodes LZW codes from the sub-blocks in `in` and appends the indices to `out` until `want`
    // of them are there, an end code comes, or the data runs out. It returns false on a code the
    // table cannot explain.
    bool decode(imgBytes& in, int minCodeSize, std::vector<uint8_t>& out, size_t want)
    {
        // Keeps the starting code size at most 12 bits, the largest the tables hold.
        if (minCodeSize < 1 || minCodeSize > 11)
            return false;
        // With minCodeSize 2, clear is 4, end is 5, the first new entry is 6 and codes start 3
        // bits wide.
        const int clear = 1 << minCodeSize, end = clear + 1;
        int codeSize = minCodeSize + 1, next = end + 1, prev = -1;
        for (int i = 0; i < clear; ++i) {
            prefix[i] = -1;
            suffix[i] = uint8_t(i);
            length[i] = 1;
        }
        uint32_t bitBuffer = 0;
        int bitCount = 0;
        size_t blockLeft = 0;
        while (out.size() < want) {
            // Bytes come in sub-blocks, each led by its length. A zero-length block or the end of
            // the data stops decoding, which counts as success if anything was decoded; loadGIF
            // then checks the count.
            while (bitCount < codeSize) {
                if (blockLeft == 0) {
                    uint32_t n;
                    if (!in.u8(n) || n == 0)
                        return !out.empty();
                    blockLeft = n;
                }
                uint32_t b;
                if (!in.u8(b))
                    return !out.empty();
                --blockLeft;
                bitBuffer |= b << bitCount;
                bitCount += 8;
            }
            // Codes are packed lowest bit first.
            int code = int(bitBuffer & ((1u << codeSize) - 1));
            bitBuffer >>= codeSize;
            bitCount -= codeSize;
            if (code == clear) {
                codeSize = minCodeSize + 1;
                next = end + 1;
                prev = -1;
                continue;
            }
            if (code == end)
                break;
            // The first code after a clear must be a single-byte code.
            if (prev < 0) {
                if (code >= clear)
                    return false;
                out.push_back(suffix[code]);
                prev = code;
                continue;
            }
            int emit = code;
            uint8_t first;
            // A code below `next` is in the table. A code equal to `next` is the entry being made
            // now: the previous string followed by its own first byte.
            if (code < next) {
                first = firstOf(code);
            } else if (code == next) {
                first = firstOf(prev);
                emit = -1;
            } else {
                return false;
            }
            // Code width grows when `next` reaches 1 << codeSize, up to 12 bits. Once 4096 entries
            // exist, no more are added until a clear.
            if (next < 4096) {
                prefix[next] = int16_t(prev);
                suffix[next] = first;
                length[next] = uint16_t(length[prev] + 1);
                ++next;
                if (next == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            }
            if (emit < 0)
                emit = next - 1;
            writeString(emit, out);
            prev = code;
        }
        return true;
    }

private:
    // Follows the prefix chain to a single-byte code, whose suffix is the string's first byte.
    uint8_t firstOf(int code) const
    {
        while (prefix[code] >= 0)
            code = prefix[code];
        return suffix[code];
    }
    // Strings are stored as prefix links, so the bytes are written from the end backward, using
    // the stored length.
    void writeString(int code, std::vector<uint8_t>& out)
    {
        const size_t n = length[code];
        const size_t base = out.size();
        out.resize(base + n);
        for (size_t i = n; i-- > 0;) {
            out[base + i] = suffix[code];
            code = prefix[code];
        }
    }

    // Entry i is the string of entry prefix[i] followed by suffix[i], and length[i] bytes long.
    // Single-byte codes have prefix -1.
    int16_t prefix[4096];
    uint8_t suffix[4096];
    uint16_t length[4096];
};

// Reads the screen descriptor and global colour table, skips extension blocks, then decodes only
// the first image into img.pixels at its offset. It returns 1 on success, -3 on a truncated colour
// table and 0 otherwise.
int loadGIF(const imgSource& src, imgImage& img, uint8_t* palette)
{
    imgBytes in(src.data, src.size);
    in.seek(10);
    uint32_t flags, background, aspect;
    in.u8(flags);
    in.u8(background);
    in.u8(aspect);
    std::memset(palette, 0, 768);
    if (flags & 0x80) {
        // The table holds 3 << (n + 1) bytes: n=7 gives 256 entries (768 bytes), n=0 gives 2
        // entries. Bytes beyond 768 are skipped.
        const size_t bytes = size_t(3) << ((flags & 7) + 1);
        if (!in.read(palette, std::min<size_t>(bytes, 768)) || !in.skip(bytes > 768 ? bytes - 768 : 0)) {
            SLOG_WARNING("gif colour table truncated! loading cancelled");
            return -3;
        }
    }
    // Pixels the frame does not cover keep the background index.
    std::memset(img.pixels, int(background), img.imageSize);
    for (;;) {
        uint32_t block;
        if (!in.u8(block) || block == ';') {
            SLOG_WARNING("gif file holds no picture! loading cancelled");
            return 0;
        }
        // Extension blocks are skipped sub-block by sub-block, up to their zero-length end.
        if (block == '!') {
            uint32_t label, n;
            in.u8(label);
            while (in.u8(n) && n > 0)
                if (!in.skip(n))
                    break;
            continue;
        }
        if (block != ',') {
            SLOG_WARNING("gif block unknown! loading cancelled");
            return 0;
        }
        uint32_t left, top, w, h, f;
        if (!in.le16(left) || !in.le16(top) || !in.le16(w) || !in.le16(h) || !in.u8(f)) {
            SLOG_WARNING("gif image descriptor truncated! loading cancelled");
            return 0;
        }
        // A local colour table overwrites the global one in `palette`.
        if (f & 0x80) {
            const size_t bytes = size_t(3) << ((f & 7) + 1);
            if (!in.read(palette, std::min<size_t>(bytes, 768)) || !in.skip(bytes > 768 ? bytes - 768 : 0)) {
                SLOG_WARNING("gif colour table truncated! loading cancelled");
                return -3;
            }
        }
        uint32_t minCode;
        if (!in.u8(minCode))
            return 0;
        std::vector<uint8_t> indices;
        const size_t want = size_t(w) * h;
        // Only the part inside the picture is kept: a frame claiming far more
        // than that would only cost memory.
        if (want > 16 * size_t(img.imageSize) + 65536) {
            SLOG_WARNING("gif frame larger than the picture! loading cancelled");
            return 0;
        }
        indices.reserve(want);
        // Thread-local, so the three 4096-entry tables are not rebuilt on the stack for each load.
        static thread_local GifLzw lzw;
        if (!lzw.decode(in, int(minCode), indices, want)) {
            SLOG_WARNING("gif data damaged! loading cancelled");
            return 0;
        }
        if (indices.size() < want) {
            SLOG_WARNING("gif data truncated! loading cancelled");
            return 0;
        }
        indices.resize(want);
        // Interlaced pictures store every 8th line, then the 4th, 2nd and the rest.
        std::vector<uint32_t> rows(h);
        // Rows in stored order: for height 5, the order is 0, 4, 2, 1, 3.
        if (f & 0x40) {
            uint32_t r = 0;
            for (uint32_t pass = 0; pass < 4; ++pass) {
                static const uint32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                for (uint32_t y = start[pass]; y < h; y += step[pass])
                    rows[r++] = y;
            }
        } else {
            for (uint32_t y = 0; y < h; ++y)
                rows[y] = y;
        }
        // The frame is placed at its left and top offset, and parts outside the picture are
        // dropped.
        for (uint32_t i = 0; i < h; ++i) {
            const uint32_t y = top + rows[i];
            if (y >= uint32_t(img.height))
                continue;
            for (uint32_t x = 0; x < w; ++x)
                if (left + x < uint32_t(img.width))
                    img.pixels[size_t(y) * img.bytesPerLine + left + x] = indices[size_t(i) * w + x];
        }
        return 1;
    }
}

// ---------------------------------------------------------------- PIX

int probePIX(const imgSource& src, imgHeader& h)
{
    // The 10-byte header is big-endian: width at 0, height at 2 and depth at 8. 8-bit pictures are
    // index images and 24-bit ones blue, green, red.
    if (src.size < 10)
        return IMG_PROBE_REJECT;
    const uint8_t* d = src.data;
    const int w = int(imgBytes::getBE16(d)), hh = int(imgBytes::getBE16(d + 2));
    const int depth = int(imgBytes::getBE16(d + 8));
    if (w == 0 || hh == 0 || (depth != 8 && depth != 24))
        return IMG_PROBE_REJECT;
    h.width = w;
    h.height = hh;
    h.bitsPerPixel = uint16_t(depth);
    h.format = depth == 8 ? FMT_I_8 : FMT_BGR_888;
    h.origin = ORIGIN_BOTTOM_LEFT;
    h.compression = 1;
    h.imageSize = ImageLoader::probeSize(w, depth, hh);
    return IMG_PROBE_ACCEPT;
}

// The data is runs of a count byte followed by one pixel of 1 or 3 bytes. A zero count adds
// nothing; a run beyond the picture's end is cut.
int loadPIX(const imgSource& src, imgImage& img)
{
    const int bpp = img.bitsPerPixel / 8;
    const size_t total = size_t(img.width) * img.height;
    imgBytes in(src.data, src.size);
    in.seek(10);
    size_t i = 0;
    while (i < total) {
        uint8_t run[4];
        if (!in.read(run, size_t(1 + bpp))) {
            SLOG_WARNING("pix data truncated! loading cancelled");
            return 0;
        }
        for (uint32_t k = 0; k < run[0] && i < total; ++k, ++i) {
            // The first line of the file is the top one: fill from the last
            // stored line upward.
            const size_t y = size_t(img.height) - 1 - i / img.width, x = i % img.width;
            std::memcpy(img.pixels + y * img.bytesPerLine + x * bpp, run + 1, size_t(bpp));
        }
    }
    return 1;
}

} // namespace

// Unpadded bytes per line for a depth range. Width 10 at 4 bits gives (17 / 2) & ~3 = 8; width 10
// at 24 bits gives 30. Depths above 32 give 0.
int ImageLoader::lineSize(int width, int bits)
{
    if (bits == 1)
        return (width + 7) / 8;
    if (bits >= 2 && bits <= 4)
        return ((width + 7) / 2) & ~3;
    if (bits >= 5 && bits <= 8)
        return width;
    if (bits >= 9 && bits <= 16)
        return 2 * width;
    if (bits >= 17 && bits <= 24)
        return 3 * width;
    if (bits >= 25 && bits <= 32)
        return 4 * width;
    return 0;
}

// A negative height counts as zero. The product is computed in 64 bits and saturated at
// 0xFFFFFFFF.
uint32_t ImageLoader::probeSize(int width, int bits, int height)
{
    const uint64_t size = uint64_t(uint32_t(lineSize(width, bits))) * uint64_t(uint32_t(std::max(height, 0)));
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
}

// Resets `h` to a plain 40-byte uncompressed header. It rounds 2 to 4 bits up to 4, 5 to 8 up to
// 8, and depths over 8 other than 32 to 24, then returns the padded line size. Width 5 at 24 bits
// gives 16.
int ImageLoader::bmpLineSize(imgHeader& h)
{
    h.headerSize = 40;
    h.planes = 1;
    h.compression = 0;
    h.imageSize = 0;
    h.xPelsPerMeter = h.yPelsPerMeter = 0;
    h.colorsUsed = h.colorsImportant = 0;
    if (h.bitsPerPixel >= 2 && h.bitsPerPixel <= 4)
        h.bitsPerPixel = 4;
    else if (h.bitsPerPixel >= 5 && h.bitsPerPixel <= 8)
        h.bitsPerPixel = 8;
    else if (h.bitsPerPixel > 8 && h.bitsPerPixel != 32)
        h.bitsPerPixel = 24;
    return ((h.width * h.bitsPerPixel + 31) / 32) * 4;
}

// Exchanges the first and third byte of each of the 256 three-byte entries.
void ImageLoader::swapRedBlue(uint8_t* palette768)
{
    for (int i = 0; i < 256; ++i)
        std::swap(palette768[i * 3], palette768[i * 3 + 2]);
}

// For 8-bit images, swaps the low and third byte of each 32-bit palette entry, if there is a
// palette. For 3- and 4-byte pixels, it swaps bytes 0 and 2 of every pixel in each line. Other
// depths are left alone.
void ImageLoader::swapRedBlue(imgImage& img)
{
    const int bpp = img.bitsPerPixel / 8;
    if (bpp == 1) {
        if (img.palette)
            for (int i = 0; i < 256; ++i) {
                const uint32_t v = img.palette[i];
                img.palette[i] = (v & 0xFF00FF00u) | (v >> 16 & 0xFF) | (v & 0xFF) << 16;
            }
        return;
    }
    if ((bpp != 3 && bpp != 4) || img.empty())
        return;
    for (int y = 0; y < img.height; ++y) {
        uint8_t* p = img.pixels + size_t(y) * img.bytesPerLine;
        for (int x = 0; x < img.width; ++x, p += bpp)
            std::swap(p[0], p[2]);
    }
}

// Smallest file size a header of each type can describe, taken from the shortest coding of its
// pixels. Unknown types give 0.
size_t ImageLoader::minimumData(int type, const imgHeader& h)
{
    const size_t pixels = size_t(h.width) * size_t(h.height);
    const size_t bpp = std::max<size_t>(1, h.bitsPerPixel / 8);
    switch (type) {
    case IMG_TYPE_TGA:
        // A run packet of one pixel covers at most 128 pixels.
        return h.compression ? 18 + (pixels + 127) / 128 * (1 + bpp) : 18 + pixels * bpp;
    case IMG_TYPE_BMP:
        // Delta escapes skip up to 255 lines in four bytes.
        return h.compression == 1 || h.compression == 2 ? 26 + 4 * (size_t(h.height) / 255) : 26;
    case IMG_TYPE_PCX:
        return 128 + (pixels + 62) / 63 / 2;
    case IMG_TYPE_GIF:
        return 14 + pixels / 4096;
    case IMG_TYPE_PIX:
        // Each run covers at most 255 pixels and takes 1 + bpp bytes.
        return 10 + (pixels + 254) / 255 * (1 + bpp);
    case IMG_TYPE_RIF:
        return 14 + (h.compression ? (pixels + 127) / 128 * (1 + bpp) : h.imageSize);
    case IMG_TYPE_IFF:
        return 8 + pixels / 256;
    default:
        return 0;
    }
}

int ImageLoader::probe(const imgSource& src, int type, imgHeader& h)
{
    switch (type) {
    case IMG_TYPE_TGA:
        return probeTGA(src, h);
    case IMG_TYPE_GIF:
        return probeGIF(src, h);
    case IMG_TYPE_PCX:
        return probePCX(src, h);
    case IMG_TYPE_JPEG:
        // JPEG is accepted without reading the buffer: only format, depth and origin are set, and
        // width and height are left as they were.
        h.format = FMT_RGB_888;
        h.bitsPerPixel = 24;
        h.origin = ORIGIN_TOP_LEFT;
        return IMG_PROBE_ACCEPT;
    case IMG_TYPE_RIF:
        return imgProbeRIF(src, h);
    case IMG_TYPE_BMP:
        return probeBMP(src, h);
    case IMG_TYPE_TIFF:
        return imgProbeTIFF(src, h);
    case IMG_TYPE_IFF:
        return imgProbeIFF(src, h);
    case IMG_TYPE_PIX:
        return probePIX(src, h);
    default:
        return 0;
    }
}

// Dispatches on the type given by the caller. Returns 0 for JPEG and unknown types; loadGIF can
// also return -3.
int ImageLoader::load(const imgSource& src, int type, imgImage& img, uint8_t* palette)
{
    switch (type) {
    case IMG_TYPE_TGA:
        return loadTGA(src, img, palette);
    case IMG_TYPE_GIF:
        return loadGIF(src, img, palette);
    case IMG_TYPE_PCX:
        return loadPCX(src, img, palette);
    case IMG_TYPE_JPEG:
        // There is no JPEG decoder; claiming success would hand out a picture
        // of whatever the buffer held.
        SLOG_WARNING("jpeg images are not supported! loading cancelled");
        return 0;
    case IMG_TYPE_RIF:
        return imgLoadRIF(src, img, palette);
    case IMG_TYPE_BMP:
        return loadBMP(src, img, palette);
    case IMG_TYPE_TIFF:
        return imgLoadTIFF(src, img);
    case IMG_TYPE_IFF:
        return imgLoadIFF(src, img);
    case IMG_TYPE_PIX:
        return loadPIX(src, img);
    default:
        return 0;
    }
}
