/*
 * Manages the image's reference-counted buffers and the members that size, copy, move and inspect
 * them. allocate is the hub: it sets the size fields, then makes the pixel, depth and palette
 * buffers fit the format, reusing blocks where it can. allocateLike and copy build on allocate,
 * and take moves blocks between images without copying. Every buffer comes from imgBlockNew and
 * goes back through imgBlockRelease, so a block's count decides when it is freed.
 */
#include "LIBS/Image/imgImage.h"

#include "LIBS/System/sLog.h"
#include "LIBS/System/sMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Above this a pixel or depth buffer is refused as out of memory: it keeps
// sizes within 32 bits.
constexpr size_t kMaxBufferBytes = IMG_MAX_BUFFER_BYTES;

} // namespace

// Zero or more than kMaxBufferBytes gives nullptr without allocating, and so does a failure
// reported by sMemory's exception, so callers only test for null; addRef gives the new block its
// one owner.
uint8_t* imgBlockNew(size_t bytes)
{
    if (bytes == 0 || bytes > kMaxBufferBytes)
        return nullptr;
    try {
        void* block = sMemory::operator new(1, 0, bytes);
        sMemory::addRef(block);
        return static_cast<uint8_t*>(block);
    } catch (const sMemory::Exception&) {
        return nullptr;
    }
}

void imgBlockAddRef(void* block)
{
    if (block)
        sMemory::addRef(block);
}

// Drops one reference and frees the block once the returned count falls below 1; null is ignored.
void imgBlockRelease(void* block)
{
    if (block && sMemory::release(block) < 1)
        sMemory::operator delete(block);
}

void imgImage::defaults()
{
    headerSize = 40;
    planes = 1;
    compression = 0;
    xPelsPerMeter = yPelsPerMeter = 3000;
    colorsUsed = colorsImportant = 0;
    origin = ORIGIN_TOP_LEFT;
}

imgImage::imgImage(int keep) : keepBuffers(keep)
{
    defaults();
}

imgImage::imgImage(int w, int h, int fmt, int keep) : keepBuffers(keep)
{
    defaults();
    allocate(w, h, fmt, ORIGIN_TOP_LEFT, false);
}

imgImage::imgImage(const char* fileName, int keep) : keepBuffers(keep)
{
    defaults();
    load(fileName);
}

imgImage::~imgImage()
{
    release();
}

void imgImage::release()
{
    imgBlockRelease(zBuffer);
    imgBlockRelease(palette);
    imgBlockRelease(pixels);
    zBuffer = nullptr;
    palette = nullptr;
    pixels = nullptr;
    pixelsCapacity = 0;
    imageSize = 0;
    zBufferSize = 0;
    paletteBytes = 0;
}

// Only buffers, their sizes and the geometry move; this image's header fields, name and
// keepBuffers stay. Nulling other's pointers first keeps other.release() from dropping references
// now held here, so that call only zeroes other's sizes and makes other.empty() true.
void imgImage::take(imgImage& other)
{
    if (&other == this)
        return;
    release();
    pixels = other.pixels;
    palette = other.palette;
    zBuffer = other.zBuffer;
    pixelsCapacity = other.pixelsCapacity;
    width = other.width;
    height = other.height;
    bitsPerPixel = other.bitsPerPixel;
    imageSize = other.imageSize;
    paletteBytes = other.paletteBytes;
    zBufferSize = other.zBufferSize;
    origin = other.origin;
    format = other.format;
    bytesPerLine = other.bytesPerLine;
    other.pixels = nullptr;
    other.palette = nullptr;
    other.zBuffer = nullptr;
    other.release();
}

void imgImage::updateLineSize()
{
    bytesPerLine = imgLineBytes(width, format);
}

int imgImage::allocate(int w, int h, int fmt, int org, bool withZBuffer)
{
    int bits = imgFormatBits(fmt);
    // Out-of-range sizes leave a 0 x 0 image with no buffers.
    if (w < 0 || h < 0 || w > 0xFFFF || h > 0xFFFF) {
        SLOG_FATAL("NO MEM FOR IMAGE(IMAGEBUFFER)!!!");
        release();
        width = height = 0;
        return -2;
    }
    width = w;
    height = h;
    format = fmt;
    bitsPerPixel = uint16_t(bits);
    origin = org;
    updateLineSize();
    size_t size = size_t(bytesPerLine) * size_t(h);
    // Here width, height and format keep the requested values although every buffer is released.
    if (size > kMaxBufferBytes) {
        SLOG_FATAL("NO MEM FOR IMAGE(IMAGEBUFFER)!!!");
        release();
        return -2;
    }
    int result = 1;
    // With keepBuffers a block at least as large is reused, so pixelsCapacity may exceed
    // imageSize; without it any change of size reallocates.
    bool grow = keepBuffers ? size > pixelsCapacity : size != pixelsCapacity;
    if (size == 0) {
        if (!keepBuffers) {
            imgBlockRelease(pixels);
            pixels = nullptr;
            pixelsCapacity = 0;
        }
    } else if (grow || !pixels) {
        imgBlockRelease(pixels);
        pixels = imgBlockNew(size);
        pixelsCapacity = pixels ? size : 0;
        if (!pixels) {
            SLOG_FATAL("NO MEM FOR IMAGE(IMAGEBUFFER)!!!");
            result = -2;
        }
    }
    imageSize = pixels ? uint32_t(size) : 0;

    // One 32-bit value per pixel, so 100 x 50 takes 20000 bytes. A new depth buffer is filled with
    // 0xFF bytes, each value starting at 0xFFFFFFFF; one of the same size is reused with its
    // contents.
    size_t zSize = size_t(w) * size_t(h) * 4;
    if (withZBuffer && zSize > 0) {
        if (!zBuffer || size_t(zBufferSize) != zSize) {
            imgBlockRelease(zBuffer);
            zBuffer = reinterpret_cast<uint32_t*>(imgBlockNew(zSize));
            if (zBuffer)
                std::memset(zBuffer, 0xFF, zSize);
        }
        if (!zBuffer) {
            SLOG_FATAL("NO MEM FOR IMAGE(Z-BUFFER)!!!");
            result = -2;
        }
        zBufferSize = zBuffer ? int32_t(zSize) : 0;
    } else {
        imgBlockRelease(zBuffer);
        zBuffer = nullptr;
        zBufferSize = 0;
    }

    // Paletted formats get a 1024-byte block of 256 four-byte entries, while paletteBytes counts
    // three bytes per entry; an existing palette keeps its colours.
    if (fmt == FMT_P_8 || fmt == FMT_AP_88) {
        if (!palette) {
            palette = reinterpret_cast<uint32_t*>(imgBlockNew(1024));
            if (!palette) {
                SLOG_FATAL("NO MEM FOR IMAGE(PALETTE)!!!");
                result = -2;
            }
        }
        paletteBytes = palette ? 768 : 0;
    } else {
        imgBlockRelease(palette);
        palette = nullptr;
        paletteBytes = 0;
    }
    return result;
}

int imgImage::allocateLike(const imgImage& other)
{
    headerSize = other.headerSize;
    planes = other.planes;
    compression = other.compression;
    xPelsPerMeter = other.xPelsPerMeter;
    yPelsPerMeter = other.yPelsPerMeter;
    colorsUsed = other.colorsUsed;
    colorsImportant = other.colorsImportant;
    int result = allocate(other.width, other.height, other.format, other.origin, other.zBuffer != nullptr);
    // The whole 1024-byte block is copied, the size every palette from allocate has.
    if (other.paletteBytes >= 1 && other.palette) {
        if (!palette)
            palette = reinterpret_cast<uint32_t*>(imgBlockNew(1024));
        if (palette) {
            std::memcpy(palette, other.palette, 1024);
            paletteBytes = other.paletteBytes;
        } else {
            SLOG_FATAL("NO MEM FOR IMAGE(PALETTE)!!!");
            result = -2;
        }
    }
    return result;
}

int imgImage::copy(const imgImage& other)
{
    if (&other == this)
        return 1;
    int result = allocateLike(other);
    // Only the shorter pixel size is copied; after a successful allocateLike both sizes are equal.
    if (pixels && other.pixels)
        std::memcpy(pixels, other.pixels, std::min(imageSize, other.imageSize));
    if (zBuffer && other.zBuffer)
        std::memcpy(zBuffer, other.zBuffer, size_t(zBufferSize));
    return result;
}

// Each origin bit that differs costs one flip; this method does not write origin itself.
void imgImage::setOrigin(int org)
{
    if ((origin & ORIGIN_LEFT_BIT) != (org & ORIGIN_LEFT_BIT))
        flipX();
    if ((origin & ORIGIN_TOP_BIT) != (org & ORIGIN_TOP_BIT))
        flipY();
}

// The checks use ranges of format values, so they depend on the order of the constants in
// imgFormats.h; an unlisted kind gives 0.
int imgImage::formatFits(int kind, int fmt)
{
    switch (kind) {
    case CHANNEL_RED:
    case CHANNEL_GREEN:
    case CHANNEL_BLUE:
    case CHANNEL_INTENSITY:
        return fmt == FMT_RGB_332 || (fmt >= FMT_RGB_565 && fmt <= FMT_ARGB_8332) ||
               (fmt >= FMT_RGB_888 && fmt <= FMT_BGR_888_PADDED) || fmt == FMT_BGRA_8888 ||
               fmt == FMT_ARGB_8888;
    case CHANNEL_ALPHA:
        // 32-bit images carry alpha too.
        return fmt == FMT_A_8 || fmt == FMT_AI_44 || (fmt >= FMT_ARGB_1555 && fmt <= FMT_AI_88) ||
               fmt == FMT_BGRA_8888 || fmt == FMT_ARGB_8888;
    case CHANNEL_PIXELS:
        return imgFormatKnown(fmt);
    default:
        return 0;
    }
}

int imgImage::formatFits(int kind) const
{
    return formatFits(kind, format);
}

// Squared RGB distance to each entry's low 24 bits; the first of equal distances wins and an exact
// match ends the search. Example: (10,20,30) against (12,20,27) gives 4 + 0 + 9 = 13. No palette
// or fewer than two entries give 0.
int imgImage::nearestPaletteIndex(int r, int g, int b, const uint32_t* pal, int count)
{
    if (!pal || count < 2)
        return 0;
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        int dr = int(pal[i] >> 16 & 0xFF) - r;
        int dg = int(pal[i] >> 8 & 0xFF) - g;
        int db = int(pal[i] & 0xFF) - b;
        long d = long(dr) * dr + long(dg) * dg + long(db) * db;
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0)
                break;
        }
    }
    return best;
}
