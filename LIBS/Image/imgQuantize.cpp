/*
 * Converts pixels between the library's formats and a working form of one 32-bit word per pixel,
 * alpha in the top byte, then red, green and blue. expand widens stored pixels into words. encode
 * turns words back into a format by truncation, by a 4 x 4 ordered threshold or by error
 * diffusion, and hands paletted formats to imgQuantizePal256::map, which picks the nearest palette
 * entry per pixel and can diffuse the error. Fields, pack, orderedLevel, diffusionLevel and
 * Diffusion are the pieces these paths share.
 */
#include "LIBS/Image/imgQuantize.h"

#include "LIBS/Image/imgFormats.h"
#include "LIBS/Image/imgImage.h"

#include <algorithm>
#include <vector>

namespace {

// Thresholds 0..15 for a 4 x 4 tile, indexed by (y & 3) * 4 + (x & 3) and added in sixteenths of a
// step by orderedLevel.
const int kOrderedMatrix[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// Arguments are taken as 0..255; a wider value would spill into the next channel.
inline uint32_t word(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

inline int chA(uint32_t w)
{
    return int(w >> 24);
}
inline int chR(uint32_t w)
{
    return int(w >> 16) & 0xFF;
}
inline int chG(uint32_t w)
{
    return int(w >> 8) & 0xFF;
}
inline int chB(uint32_t w)
{
    return int(w) & 0xFF;
}

// Levels of a 4-bit luma field; the chroma fields of the YIQ formats carry no
// table in this library, so those formats are shown and stored by luma alone.
uint32_t expandPixel(const uint8_t* p, int format, const uint32_t* palette)
{
    // Two-byte pixels are read low byte first.
    auto u16 = [p] { return unsigned(p[0]) | unsigned(p[1]) << 8; };
    // No palette gives black; the index is masked to 0..255 and the entry's top byte dropped.
    auto pal = [palette](unsigned i) { return palette ? palette[i & 0xFF] & 0xFFFFFF : 0u; };
    switch (format) {
    case FMT_RGB_332: {
        unsigned v = p[0];
        return word(255, imgQuantize::level(v >> 5, 3), imgQuantize::level((v >> 2) & 7, 3),
                    imgQuantize::level(v & 3, 2));
    }
    case FMT_P_8:
        return 0xFF000000u | pal(p[0]);
    case FMT_A_8:
        return word(p[0], 255, 255, 255);
    case FMT_I_8:
        return word(255, p[0], p[0], p[0]);
    case FMT_AI_44: {
        int i = imgQuantize::level(p[0] & 15, 4);
        return word(imgQuantize::level(p[0] >> 4, 4), i, i, i);
    }
    case FMT_YIQ_422: {
        int y = imgQuantize::level(p[0] >> 4, 4);
        return word(255, y, y, y);
    }
    // Example: 0xF800 has red field 31, and level(31, 5) = (7905 + 15) / 31 = 255, with green and
    // blue 0.
    case FMT_RGB_565: {
        unsigned v = u16();
        return word(255, imgQuantize::level(v >> 11, 5), imgQuantize::level((v >> 5) & 63, 6),
                    imgQuantize::level(v & 31, 5));
    }
    case FMT_ARGB_1555: {
        unsigned v = u16();
        return word((v >> 15) ? 255 : 0, imgQuantize::level((v >> 10) & 31, 5),
                    imgQuantize::level((v >> 5) & 31, 5), imgQuantize::level(v & 31, 5));
    }
    // Alpha sits in the low bit, so each colour field is one bit higher than in 1555.
    case FMT_RGBA_5551: {
        unsigned v = u16();
        return word((v & 1) ? 255 : 0, imgQuantize::level(v >> 11, 5), imgQuantize::level((v >> 6) & 31, 5),
                    imgQuantize::level((v >> 1) & 31, 5));
    }
    case FMT_ARGB_4444: {
        unsigned v = u16();
        return word(imgQuantize::level(v >> 12, 4), imgQuantize::level((v >> 8) & 15, 4),
                    imgQuantize::level((v >> 4) & 15, 4), imgQuantize::level(v & 15, 4));
    }
    case FMT_ARGB_8332: {
        unsigned v = u16();
        return word(int(v >> 8), imgQuantize::level((v >> 5) & 7, 3), imgQuantize::level((v >> 2) & 7, 3),
                    imgQuantize::level(v & 3, 2));
    }
    case FMT_AYIQ_8422: {
        unsigned v = u16();
        int y = imgQuantize::level((v >> 4) & 15, 4);
        return word(int(v >> 8), y, y, y);
    }
    // Low byte is the palette index, high byte the alpha.
    case FMT_AP_88: {
        unsigned v = u16();
        return uint32_t(v >> 8) << 24 | pal(v & 0xFF);
    }
    case FMT_AI_88: {
        unsigned v = u16();
        int i = int(v & 0xFF);
        return word(int(v >> 8), i, i, i);
    }
    case FMT_RGB_888:
        return word(255, p[0], p[1], p[2]);
    case FMT_BGR_888:
    case FMT_BGR_888_PADDED:
        return word(255, p[2], p[1], p[0]);
    case FMT_BGRA_8888:
        return word(p[3], p[2], p[1], p[0]);
    case FMT_ARGB_8888:
        return word(p[0], p[1], p[2], p[3]);
    // Formats not listed expand to 0, transparent black.
    default:
        return 0;
    }
}

// Low byte first, the order in which expandPixel reads two-byte values and for which encodePixel
// builds its multi-byte results.
void store(uint8_t* p, int bytes, uint32_t v)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Channel layout of the quantising targets: which channels are cut to fewer
// than 8 bits, and how the fields are put together again.
struct Fields
{
    int r, g, b; // bits of the colour fields, 0 when the target has none
    int i;       // bits of the intensity field, 0 when none
};

// False for paletted formats and for those whose channels all keep 8 bits, which need no cutting.
bool fieldsOf(int format, Fields& f)
{
    switch (format) {
    case FMT_RGB_332:
    case FMT_ARGB_8332:
        f = {3, 3, 2, 0};
        return true;
    case FMT_RGB_565:
        f = {5, 6, 5, 0};
        return true;
    case FMT_ARGB_1555:
    case FMT_RGBA_5551:
        f = {5, 5, 5, 0};
        return true;
    case FMT_ARGB_4444:
        f = {4, 4, 4, 0};
        return true;
    case FMT_AI_44:
    case FMT_YIQ_422:
    case FMT_AYIQ_8422:
        f = {0, 0, 0, 4};
        return true;
    default:
        return false;
    }
}

// Packs quantised fields (values already cut to their bit widths) and the
// 8-bit alpha into the target format.
uint32_t pack(int format, int r, int g, int b, int i, int a)
{
    switch (format) {
    case FMT_RGB_332:
        return uint32_t(r << 5 | g << 2 | b);
    case FMT_ARGB_8332:
        return uint32_t(a << 8 | r << 5 | g << 2 | b);
    case FMT_RGB_565:
        return uint32_t(r << 11 | g << 5 | b);
    case FMT_ARGB_1555:
        return uint32_t((a >> 7) << 15 | r << 10 | g << 5 | b);
    case FMT_RGBA_5551:
        return uint32_t(r << 11 | g << 6 | b << 1 | (a >> 7));
    case FMT_ARGB_4444:
        return uint32_t((a >> 4) << 12 | r << 8 | g << 4 | b);
    case FMT_AI_44:
        // Top four alpha bits go to the high nibble, intensity to the low.
        return uint32_t((a & 0xF0) | i);
    case FMT_YIQ_422:
        return uint32_t(i << 4);
    case FMT_AYIQ_8422:
        return uint32_t(a << 8 | i << 4);
    default:
        return 0;
    }
}

// Scales c to sixteenths of a step with rounding, adds the threshold and floors. Example c = 128,
// bits 3: steps 7, scaled (14336 + 127) / 255 = 56; thresholds 0..7 give 3 and 8..15 give 4, so
// half a tile goes each way, as 128 is about 3.5 steps.
int orderedLevel(int c, int bits, int matrix)
{
    int steps = (1 << bits) - 1;
    int scaled = (c * steps * 16 + 127) / 255;
    return std::min((scaled + matrix) >> 4, steps);
}

// Cuts 0..255 to 0..2^bits - 1 by truncation: with 5 bits, 255 * 8191 >> 16 = 31 and 100 gives
// 819100 >> 16 = 12.
int diffusionLevel(int v, int bits)
{
    return (v * ((1 << (bits + 8)) - 1)) >> 16;
}

// Error carried over a line and into the next one, per channel: 3/8 of a
// pixel's error goes right, 3/8 down and 1/4 down-right.
class Diffusion
{
public:
    // One extra column so spread at the last pixel can write to x + 1.
    Diffusion(int width, int channels)
        : w(width + 1), ch(channels), cur(size_t(w) * ch), next(size_t(w) * ch), carry(ch)
    {
    }
    // The row below's accumulated error becomes current; the new next row and the carry from the
    // left start at zero.
    void startRow()
    {
        std::swap(cur, next);
        std::fill(next.begin(), next.end(), 0);
        std::fill(carry.begin(), carry.end(), 0);
    }
    // A pixel's input plus the error from its left neighbour and from the row above.
    int value(int x, int c, int channel) const { return channel + carry[c] + cur[size_t(x) * ch + c]; }
    void spread(int x, int c, int e)
    {
        // Integer division truncates toward zero, so part of the error is lost: e = 5 sends 1, 1
        // and 1.
        carry[c] = e * 3 / 8;
        next[size_t(x) * ch + c] += e * 3 / 8;
        next[size_t(x + 1) * ch + c] += e / 4;
    }

private:
    int w, ch;
    std::vector<int> cur, next, carry;
};

} // namespace

// Weights of 30, 59 and 11 per cent, rounded: pure red (255, 0, 0) gives (7650 + 50) / 100 = 77.
int imgQuantize::intensity(int r, int g, int b)
{
    return (30 * r + 59 * g + 11 * b + 50) / 100;
}

// Widens a field of bits bits to 0..255 with rounding: level(1, 2) = (255 + 1) / 3 = 85.
int imgQuantize::level(int value, int bits)
{
    int steps = (1 << bits) - 1;
    return (value * 255 + steps / 2) / steps;
}

uint32_t imgQuantize::encodePixel(uint32_t w, int format)
{
    int a = chA(w), r = chR(w), g = chG(w), b = chB(w);
    // The result is stored low byte first, so RGB_888 writes r, g, b and ARGB_8888 writes a, r, g,
    // b, the orders expandPixel reads.
    switch (format) {
    case FMT_A_8:
        return uint32_t(a);
    case FMT_I_8:
        return uint32_t(intensity(r, g, b));
    case FMT_AI_88:
        return uint32_t(a << 8 | intensity(r, g, b));
    case FMT_RGB_888:
        return uint32_t(r | g << 8 | b << 16);
    case FMT_BGR_888:
    case FMT_BGR_888_PADDED:
        return uint32_t(b | g << 8 | r << 16);
    case FMT_BGRA_8888:
        return w;
    case FMT_ARGB_8888:
        return uint32_t(a | r << 8 | g << 16 | b << 24);
    default:
        break;
    }
    Fields f;
    if (!fieldsOf(format, f))
        return 0;
    // Fields truncate, so 255 >> 3 = 31 for a 5-bit field; intensity >> 4 is the 4-bit field,
    // which pack uses only for intensity formats. Paletted and unknown formats give 0.
    return pack(format, r >> (8 - std::max(f.r, 1)), g >> (8 - std::max(f.g, 1)), b >> (8 - std::max(f.b, 1)),
                intensity(r, g, b) >> 4, a);
}

void imgQuantize::expand(uint32_t* target, const uint8_t* source, int width, int height, int format,
                         const uint32_t* palette)
{
    // Formats under 8 bits per pixel give 0 bytes per pixel, and nothing is written.
    int bpp = imgFormatBits(format) / 8;
    if (bpp == 0 || width <= 0 || height <= 0)
        return;
    // Input rows are imgLineBytes apart, output rows exactly width words.
    int pitch = imgLineBytes(width, format);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* line = source + size_t(y) * pitch;
        uint32_t* out = target + size_t(y) * width;
        for (int x = width - 1; x >= 0; --x)
            out[x] = expandPixel(line + size_t(x) * bpp, format, palette);
    }
}

bool imgQuantize::encode(uint8_t* target, int targetPitch, const uint32_t* source, int width, int height,
                         int format, const uint32_t* palette, int ditherMode)
{
    // Paletted targets are mapped to palette entries instead of encoded field by field.
    if (format == FMT_P_8 || format == FMT_AP_88)
        return imgQuantizePal256::map(target, targetPitch, source, width, height, format, palette,
                                      ditherMode);
    int bpp = imgFormatBits(format) / 8;
    if (bpp == 0)
        return false;
    Fields f;
    // Low two bits: 0 none, DITHER_ORDERED ordered, any other non-zero value error diffusion.
    int mode = ditherMode & 3;
    if (!fieldsOf(format, f))
        mode = 0; // nothing is cut below 8 bits, so nothing to dither
    if (mode == 0) {
        // The format is chosen once per image, not once per pixel.
        auto lines = [&](auto encodeOne) {
            for (int y = 0; y < height; ++y) {
                uint8_t* out = target + size_t(y) * targetPitch;
                const uint32_t* in = source + size_t(y) * width;
                for (int x = 0; x < width; ++x)
                    store(out + size_t(x) * bpp, bpp, encodeOne(in[x]));
            }
        };
        switch (format) {
        case FMT_RGB_565:
            // Each fast path truncates like encodePixel: here red bits 19..23 of the word land in
            // bits 11..15.
            lines([](uint32_t w) { return (w >> 8 & 0xF800) | (w >> 5 & 0x07E0) | (w >> 3 & 0x001F); });
            break;
        case FMT_ARGB_1555:
            lines([](uint32_t w) {
                return (w >> 16 & 0x8000) | (w >> 9 & 0x7C00) | (w >> 6 & 0x03E0) | (w >> 3 & 0x001F);
            });
            break;
        case FMT_ARGB_4444:
            lines([](uint32_t w) {
                return (w >> 16 & 0xF000) | (w >> 12 & 0x0F00) | (w >> 8 & 0x00F0) | (w >> 4 & 0x000F);
            });
            break;
        case FMT_BGRA_8888:
            lines([](uint32_t w) { return w; });
            break;
        default:
            lines([format](uint32_t w) { return encodePixel(w, format); });
            break;
        }
        return true;
    }
    if (mode == DITHER_ORDERED) {
        for (int y = 0; y < height; ++y) {
            uint8_t* out = target + size_t(y) * targetPitch;
            const uint32_t* in = source + size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                uint32_t w = in[x];
                // One threshold serves all channels of a pixel.
                int m = kOrderedMatrix[(y & 3) * 4 + (x & 3)];
                int r = 0, g = 0, b = 0, i = 0;
                if (f.i)
                    i = orderedLevel(intensity(chR(w), chG(w), chB(w)), f.i, m);
                else {
                    r = orderedLevel(chR(w), f.r, m);
                    g = orderedLevel(chG(w), f.g, m);
                    b = orderedLevel(chB(w), f.b, m);
                }
                // Alpha is not dithered; pack cuts it to its field.
                store(out + size_t(x) * bpp, bpp, pack(format, r, g, b, i, chA(w)));
            }
        }
        return true;
    }
    // Intensity formats diffuse one channel, the others three; bits holds each channel's width.
    const int channels = f.i ? 1 : 3;
    const int bits[3] = {f.i ? f.i : f.r, f.g, f.b};
    Diffusion d(width, channels);
    d.startRow();
    for (int y = 0; y < height; ++y) {
        d.startRow();
        uint8_t* out = target + size_t(y) * targetPitch;
        const uint32_t* in = source + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            uint32_t w = in[x];
            int src[3] = {chR(w), chG(w), chB(w)};
            if (f.i)
                src[0] = intensity(src[0], src[1], src[2]);
            int q[3] = {0, 0, 0};
            for (int c = 0; c < channels; ++c) {
                int v = d.value(x, c, src[c]);
                q[c] = diffusionLevel(std::clamp(v, 0, 255), bits[c]);
                // Error is v minus the level chosen, with v unclamped so overshoot past 0 or 255
                // still carries. Example 5 bits, v = 100: q = 12, level(12, 5) = 99, so 1 is
                // spread.
                d.spread(x, c, v - level(q[c], bits[c]));
            }
            uint32_t packed =
                f.i ? pack(format, 0, 0, 0, q[0], chA(w)) : pack(format, q[0], q[1], q[2], 0, chA(w));
            store(out + size_t(x) * bpp, bpp, packed);
        }
    }
    return true;
}

bool imgQuantizePal256::map(uint8_t* target, int targetPitch, const uint32_t* source, int width, int height,
                            int format, const uint32_t* palette, int ditherMode)
{
    // False without a palette or for a format that is not paletted.
    if (!palette || (format != FMT_P_8 && format != FMT_AP_88))
        return false;
    int bpp = format == FMT_P_8 ? 1 : 2;
    // AP_88 writes the index then the alpha, matching expandPixel's low-byte index.
    auto put = [&](uint8_t* p, int index, int alpha) {
        p[0] = uint8_t(index);
        if (bpp == 2)
            p[1] = uint8_t(alpha);
    };
    // Any non-zero dither mode, ordered included, uses error diffusion here.
    if ((ditherMode & 3) == 0) {
        for (int y = 0; y < height; ++y) {
            uint8_t* out = target + size_t(y) * targetPitch;
            const uint32_t* in = source + size_t(y) * width;
            for (int x = 0; x < width; ++x)
                put(out + size_t(x) * bpp,
                    imgImage::nearestPaletteIndex(chR(in[x]), chG(in[x]), chB(in[x]), palette, 256),
                    chA(in[x]));
        }
        return true;
    }
    Diffusion d(width, 3);
    d.startRow();
    for (int y = 0; y < height; ++y) {
        d.startRow();
        uint8_t* out = target + size_t(y) * targetPitch;
        const uint32_t* in = source + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            uint32_t w = in[x];
            int v[3] = {d.value(x, 0, chR(w)), d.value(x, 1, chG(w)), d.value(x, 2, chB(w))};
            int index = imgImage::nearestPaletteIndex(std::clamp(v[0], 0, 255), std::clamp(v[1], 0, 255),
                                                      std::clamp(v[2], 0, 255), palette, 256);
            uint32_t p = palette[index];
            // Error is measured against the chosen entry's colour, from the unclamped values.
            d.spread(x, 0, v[0] - chR(p));
            d.spread(x, 1, v[1] - chG(p));
            d.spread(x, 2, v[2] - chB(p));
            put(out + size_t(x) * bpp, index, chA(w));
        }
    }
    return true;
}
