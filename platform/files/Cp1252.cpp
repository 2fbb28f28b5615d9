/*
 * Converts between Windows-1252 bytes and UTF-8. Bytes 0x80..0x9F go through the 32-entry `high`
 * table; every other byte, and each undefined one, is its own code point. AppendUtf8 spells code
 * points as UTF-8 for both byte-to-UTF-8 converters. TextWithNamesToUtf8 keeps valid multi-byte
 * sequences and converts the other bytes. Utf8ToCp1252 decodes through Utf8ToCodePoints with a
 * marker value for bad bytes, then searches the table backwards.
 */
#include "platform/files/Cp1252.h"

namespace platform {

namespace {

// 0x80..0x9F; 0 marks the five undefined bytes.
constexpr uint16_t high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Picks one to four bytes by the code point's range. For example, 0xE9 becomes 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

uint32_t Cp1252ToCodePoint(uint8_t byte)
{
    // A zero entry fails the test, so an undefined byte such as 0x81 falls through and comes back
    // as 0x81.
    if (byte >= 0x80 && byte < 0xA0 && high[byte - 0x80])
        return high[byte - 0x80];
    return byte;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    // Each input byte gives at least one output byte, so the input size is a lower bound.
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Cp1252ToCodePoint(uint8_t(c)));
    return out;
}

std::string TextWithNamesToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t b = uint8_t(text[i]);
        // The length of the UTF-8 sequence `b` starts, and the least code point it may spell.
        const size_t len = b >= 0xC2 && b <= 0xDF   ? 2
                           : b >= 0xE0 && b <= 0xEF ? 3
                           : b >= 0xF0 && b <= 0xF4 ? 4
                                                    : 0;
        // Keeps the lead byte's payload bits. Leads 0xC0 and 0xC1 get length 0 above, because they
        // could only spell overlong two-byte forms. When len is 0 this value is never used,
        // because `whole` is already false.
        uint32_t cp = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        bool whole = len > 0 && i + len <= text.size();
        for (size_t k = 1; whole && k < len; ++k) {
            const uint8_t c = uint8_t(text[i + k]);
            // Each continuation must be 10xxxxxx. The loop stops at the first byte that is not.
            whole = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are no system's names.
        whole = whole && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                !(cp >= 0xD800 && cp <= 0xDFFF);
        // "\xDF\xBB" decodes to (0x1F<<6)|0x3B = 0x7FB, which is in range, so both bytes are
        // copied unchanged. "\xDF" followed by "A" is not whole.
        if (whole) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // Only the lead byte is consumed, so the byte after it is tested again as a possible
            // start.
            AppendUtf8(out, Cp1252ToCodePoint(b));
            ++i;
        }
    }
    return out;
}

std::vector<uint32_t> Utf8ToCodePoints(std::string_view text, uint32_t replacement)
{
    std::vector<uint32_t> out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        uint32_t cp;
        size_t len;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            // Continuation bytes 0x80..0xBF and bytes 0xF8..0xFF start no sequence. Each one gives
            // one replacement.
            out.push_back(replacement);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text gives one replacement and ends the decoding.
        if (i + len > text.size()) {
            out.push_back(replacement);
            break;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            uint8_t c = uint8_t(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // On a bad continuation only the lead byte is skipped. The next byte is read again as a
        // start.
        if (!ok) {
            out.push_back(replacement);
            ++i;
            continue;
        }
        i += len;
        out.push_back(cp);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement)
{
    // A code point no sequence can give marks the undecodable bytes.
    constexpr uint32_t kBad = 0xFFFFFFFFu;
    std::string out;
    // Only the bit patterns are checked here, so any decoded value other than kBad is looked up as
    // it is.
    for (uint32_t cp : Utf8ToCodePoints(text, kBad)) {
        if (cp == kBad) {
            out += replacement;
            continue;
        }
        // These ranges have the same values in Windows-1252 and Unicode.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += char(cp);
            continue;
        }
        char mapped = replacement;
        // cp is 0x80 or more here, so the table's zero entries never match.
        for (int k = 0; k < 32; ++k)
            if (high[k] == cp)
                mapped = char(0x80 + k);
        out += mapped;
    }
    return out;
}

} // namespace platform
