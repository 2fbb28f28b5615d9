#pragma once

// PNG and JPEG pictures of tutorial pages, decoded by a private build of the decoder.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::browser {

// The picture's size without decoding it; false for no PNG or JPEG.
bool PeekPageRgba(const std::vector<char>& bytes, int& width, int& height);
// The picture as rows of R, G, B, A bytes, top row first; false (and `rgba` empty) for a
// damaged one.
bool DecodePageRgba(const std::vector<char>& bytes, int& width, int& height, std::vector<uint8_t>& rgba);

} // namespace platform::browser
