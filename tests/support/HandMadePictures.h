#pragma once
// Picture files written byte by byte, as other programs write them: TGA with either row order,
// uncompressed TIFF of any orientation, photometric and sample count, and a PackBits TIFF of one
// grey. The pictures are 0xRRGGBB words, top line first, left pixel first.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace handmade {

inline void PutLE16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void PutLE32(std::vector<uint8_t>& b, uint32_t v)
{
    PutLE16(b, v & 0xFFFF);
    PutLE16(b, v >> 16);
}

// A 24-bit TGA; `topFirst` sets the descriptor's top bit, else the rows go bottom line first (the
// format's default).
inline std::vector<uint8_t> Tga(int width, int height, const std::vector<uint32_t>& rgb, bool topFirst)
{
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLE16(b, uint32_t(width));
    PutLE16(b, uint32_t(height));
    b.push_back(24);
    b.push_back(topFirst ? 0x20 : 0x00);
    for (int row = 0; row < height; ++row) {
        const int y = topFirst ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb[size_t(y) * size_t(width) + size_t(x)];
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
        }
    }
    return b;
}

struct STiffEntry
{
    uint16_t tag;
    uint16_t type; // 3 SHORT, 4 LONG
    std::vector<uint32_t> values;
};

// A little-endian TIFF of one strip `data` and the entries given (sorted here by tag); the
// width, length, strip offset, strip byte count and rows per strip entries are added.
inline std::vector<uint8_t> Tiff(uint32_t width, uint32_t length, std::vector<STiffEntry> entries,
                                 const std::vector<uint8_t>& data)
{
    entries.push_back({256, 4, {width}});
    entries.push_back({257, 4, {length}});
    entries.push_back({273, 4, {0}}); // the strip's place, filled below
    entries.push_back({278, 4, {length}});
    entries.push_back({279, 4, {uint32_t(data.size())}});
    std::sort(entries.begin(), entries.end(),
              [](const STiffEntry& a, const STiffEntry& b) { return a.tag < b.tag; });
    const uint32_t ifd = 8, ifdBytes = 2 + 12 * uint32_t(entries.size()) + 4;
    // Values of more than four bytes go after the directory, then the strip.
    uint32_t extra = ifd + ifdBytes;
    std::vector<uint32_t> places;
    for (const STiffEntry& e : entries) {
        const uint32_t bytes = uint32_t(e.values.size()) * (e.type == 3 ? 2 : 4);
        places.push_back(bytes > 4 ? extra : 0);
        if (bytes > 4)
            extra += bytes;
    }
    const uint32_t strip = extra;
    std::vector<uint8_t> b = {'I', 'I', 42, 0};
    PutLE32(b, ifd);
    PutLE16(b, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        STiffEntry& e = entries[i];
        if (e.tag == 273)
            e.values[0] = strip;
        PutLE16(b, e.tag);
        PutLE16(b, e.type);
        PutLE32(b, uint32_t(e.values.size()));
        if (places[i]) {
            PutLE32(b, places[i]);
            continue;
        }
        const size_t start = b.size();
        for (uint32_t v : e.values)
            e.type == 3 ? PutLE16(b, v) : PutLE32(b, v);
        while (b.size() < start + 4)
            b.push_back(0);
    }
    PutLE32(b, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        if (places[i])
            for (uint32_t v : entries[i].values)
                entries[i].type == 3 ? PutLE16(b, v) : PutLE32(b, v);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// An 8-bit RGB TIFF of the picture (`width` x `height` as seen) stored in `orientation` (1-8):
// the stored rows run as the orientation tag says, the columns of a turned one (5-8) its rows.
inline std::vector<uint8_t> TiffOriented(int width, int height, const std::vector<uint32_t>& rgb,
                                         int orientation)
{
    const bool turned = orientation >= 5;
    const int rows = turned ? width : height, columns = turned ? height : width;
    std::vector<uint8_t> data;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            int x = 0, y = 0;
            switch (orientation) {
            case 1:
                x = c, y = r;
                break;
            case 2:
                x = width - 1 - c, y = r;
                break;
            case 3:
                x = width - 1 - c, y = height - 1 - r;
                break;
            case 4:
                x = c, y = height - 1 - r;
                break;
            case 5:
                x = r, y = c;
                break;
            case 6:
                x = width - 1 - r, y = c;
                break;
            case 7:
                x = width - 1 - r, y = height - 1 - c;
                break;
            default:
                x = r, y = height - 1 - c;
                break;
            }
            const uint32_t v = rgb[size_t(y) * size_t(width) + size_t(x)];
            data.push_back(uint8_t(v >> 16));
            data.push_back(uint8_t(v >> 8));
            data.push_back(uint8_t(v));
        }
    return Tiff(uint32_t(columns), uint32_t(rows),
                {{258, 3, {8, 8, 8}},
                 {259, 3, {1}},
                 {262, 3, {2}},
                 {274, 3, {uint32_t(orientation)}},
                 {277, 3, {3}},
                 {284, 3, {1}}},
                data);
}

// Opaque pictures of the kinds whose samples are no RGB: grey (one sample), palette (a colour
// map of `rgb`'s first colours) and CMYK (four inks). `kind` is "grey", "palette" or "cmyk".
inline std::vector<uint8_t> TiffOpaqueKind(const char* kind, int width, int height,
                                           const std::vector<uint32_t>& rgb)
{
    const std::string k = kind;
    std::vector<uint8_t> data;
    if (k == "grey") {
        for (uint32_t v : rgb)
            data.push_back(uint8_t(((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) / 3));
        return Tiff(uint32_t(width), uint32_t(height),
                    {{258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}}, {284, 3, {1}}}, data);
    }
    if (k == "palette") {
        std::vector<uint32_t> colours;
        for (uint32_t v : rgb) {
            auto at = std::find(colours.begin(), colours.end(), v);
            if (at == colours.end())
                at = colours.insert(colours.end(), v);
            data.push_back(uint8_t(at - colours.begin()));
        }
        std::vector<uint32_t> map(3 * 256, 0);
        for (size_t i = 0; i < colours.size(); ++i)
            for (int ch = 0; ch < 3; ++ch)
                map[size_t(ch) * 256 + i] = (colours[i] >> (16 - 8 * ch) & 0xFF) * 257;
        return Tiff(
            uint32_t(width), uint32_t(height),
            {{258, 3, {8}}, {259, 3, {1}}, {262, 3, {3}}, {277, 3, {1}}, {284, 3, {1}}, {320, 3, map}}, data);
    }
    for (uint32_t v : rgb) {
        const int r = int(v >> 16 & 0xFF), g = int(v >> 8 & 0xFF), b = int(v & 0xFF);
        const int black = 255 - std::max({r, g, b});
        data.push_back(uint8_t(255 - r - black));
        data.push_back(uint8_t(255 - g - black));
        data.push_back(uint8_t(255 - b - black));
        data.push_back(uint8_t(black));
    }
    return Tiff(uint32_t(width), uint32_t(height),
                {{258, 3, {8, 8, 8, 8}}, {259, 3, {1}}, {262, 3, {5}}, {277, 3, {4}}, {284, 3, {1}}}, data);
}

// A valid grey TIFF of `side` x `side` pixels of one value, PackBits-coded (a few bytes a row).
inline std::vector<uint8_t> TiffLargeGrey(uint32_t side, uint8_t grey)
{
    std::vector<uint8_t> row;
    for (uint32_t left = side; left > 0;) {
        const uint32_t run = left < 128 ? left : 128;
        row.push_back(uint8_t(257 - run)); // -(run - 1)
        row.push_back(grey);
        left -= run;
    }
    std::vector<uint8_t> data;
    data.reserve(row.size() * side);
    for (uint32_t y = 0; y < side; ++y)
        data.insert(data.end(), row.begin(), row.end());
    return Tiff(side, side, {{258, 3, {8}}, {259, 3, {32773}}, {262, 3, {1}}, {277, 3, {1}}, {284, 3, {1}}},
                data);
}

} // namespace handmade
