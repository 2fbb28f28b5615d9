#include "platform/browser/PageDecoder.h"

// The decoder is compiled here, for PNG and JPEG alone and private to this file: the shared
// build of it stops the whole process on its internal checks, which a damaged JPEG trips;
// with the checks off such a picture is refused like any other bad one. (The sanitizer
// build checks this file for memory faults only: the decoder shifts negative numbers on
// purpose.)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_ASSERT(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <climits>
#include <cstring>

namespace platform::browser {

namespace {

// Whether every Huffman table a JPEG defines holds at most the 256 values a table has room
// for: the decoder copies as many values as the table's counts add up to without looking.
// Walks the marker segments, the entropy-coded data after each scan included.
bool JpegTablesFit(const std::vector<char>& bytes)
{
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    if (n < 2 || b[0] != 0xFF || b[1] != 0xD8)
        return true; // not a JPEG stream: the decoder refuses it itself
    size_t at = 2;
    while (at + 4 <= n) {
        if (b[at] != 0xFF)
            return true; // damaged beyond this point: the decoder stops there too
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > n)
            return true;
        if (marker == 0xC4) {
            size_t t = at + 4;
            const size_t end = at + 2 + length;
            while (t + 17 <= end) {
                size_t values = 0;
                for (int i = 1; i <= 16; ++i)
                    values += b[t + i];
                if (values > 256)
                    return false;
                t += 17 + values;
            }
        }
        at += 2 + length;
        if (marker == 0xDA) {
            // The scan's coded data runs to the next marker that is no stuffed byte or restart.
            while (at + 1 < n &&
                   !(b[at] == 0xFF && b[at + 1] != 0 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
                ++at;
        }
    }
    return true;
}

const stbi_uc* Bytes(const std::vector<char>& bytes)
{
    return reinterpret_cast<const stbi_uc*>(bytes.data());
}

} // namespace

bool PeekPageRgba(const std::vector<char>& bytes, int& width, int& height)
{
    int channels = 0;
    return !bytes.empty() && bytes.size() <= size_t(INT_MAX) && JpegTablesFit(bytes) &&
           stbi_info_from_memory(Bytes(bytes), int(bytes.size()), &width, &height, &channels);
}

bool DecodePageRgba(const std::vector<char>& bytes, int& width, int& height, std::vector<uint8_t>& rgba)
{
    rgba.clear();
    if (bytes.empty() || bytes.size() > size_t(INT_MAX) || !JpegTablesFit(bytes))
        return false;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(Bytes(bytes), int(bytes.size()), &width, &height, &channels, 4);
    if (!pixels)
        return false;
    rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace platform::browser
