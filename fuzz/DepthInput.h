#pragma once
// Deep inputs from small ones, for the fuzzers of nested formats: an input that begins with a
// zero byte is "0, count (two bytes, high first), head length, head, unit length, unit, rest",
// and stands for the head, the unit written count times, then the rest. Fifty thousand open tags
// take a dozen bytes, where the fuzzer would need a quarter of a megabyte and a long time to grow
// them byte by byte. Any other input is itself (no text file begins with a zero byte).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string ExpandDepth(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    if (size < 5 || data[0] != 0)
        return std::string(bytes, size);
    const size_t count = size_t(data[1]) << 8 | data[2];
    size_t at = 3;
    // A length byte, then that many bytes (as many as are left).
    const auto piece = [&] {
        const size_t length = at < size ? std::min<size_t>(data[at], size - at - 1) : 0;
        const std::string out(bytes + std::min(at + 1, size), length);
        at = std::min(at + 1 + length, size);
        return out;
    };
    std::string out = piece();
    const std::string unit = piece();
    out.reserve(out.size() + unit.size() * count + size);
    for (size_t i = 0; i < count; ++i)
        out += unit;
    out.append(bytes + at, size - at);
    return out;
}
