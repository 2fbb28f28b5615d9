/*
 * Reads the words that importers take from exported text. ReadNumberWord sorts a word into a
 * number, a non-number, a non-finite form or a value too large for a float. ReadWholeNumberWord
 * and NumberWordProblem build on it, turning that result into a 32-bit whole number or into the
 * message for a refused file. ReadFileHead, NextWord and NodeName serve the importers' detection,
 * tokenising and node naming, and none of them share state.
 */
#include "GAMES/Rulo2/editor/import/ImportText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "LIBS/System/LogPrintf.h"
#include "platform/files/Cp1252.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

namespace importtext {

bool IsNonFiniteWord(std::string_view word)
{
    // The sign is dropped first, so "-nan", "+inf" and "-1.#IND00" go through the same tests as
    // their unsigned forms.
    if (!word.empty() && (word[0] == '+' || word[0] == '-'))
        word.remove_prefix(1);
    if (platform::EqualsNoCase(word, "nan") || platform::EqualsNoCase(word, "inf") ||
        platform::EqualsNoCase(word, "infinity"))
        return true;
    // "nan(ind)", "nan(snan)", "nan(0x7fc00000)"
    if (word.size() > 4 && platform::EqualsNoCase(word.substr(0, 4), "nan(") && word.back() == ')')
        return true;
    // The older run-times' "1.#QNAN0", "1.#IND00", "1.#INF00", "1.#SNAN0" (and "1.#QNAN").
    const size_t hash = word.find(".#");
    // The older form needs at least one digit before ".#", so a word like ".#INF" is not taken as
    // non-finite.
    if (hash == std::string_view::npos || hash == 0)
        return false;
    for (size_t i = 0; i < hash; ++i)
        if (word[i] < '0' || word[i] > '9')
            return false;
    // For "1.#QNAN0": hash is 1, rest is "QNAN0", letters is 4 and kind is "QNAN", and the
    // trailing "0" passes the digit loop. A letter after the digits, as in "1.#INF0x", gives
    // false.
    std::string_view rest = word.substr(hash + 2);
    size_t letters = 0;
    while (letters < rest.size() && std::isalpha(static_cast<unsigned char>(rest[letters])))
        ++letters;
    const std::string_view kind = rest.substr(0, letters);
    for (size_t i = letters; i < rest.size(); ++i)
        if (rest[i] < '0' || rest[i] > '9')
            return false;
    return platform::EqualsNoCase(kind, "QNAN") || platform::EqualsNoCase(kind, "SNAN") ||
           platform::EqualsNoCase(kind, "IND") || platform::EqualsNoCase(kind, "INF");
}

NumberWord ReadNumberWord(std::string_view word, double& value, bool decimalComma)
{
    // Non-finite words are sorted out before parsing, so the caller can tell an exporter's NaN
    // from plain garbage.
    if (IsNonFiniteWord(word))
        return NumberWord::NOT_FINITE;
    std::string text(word);
    // A comma is taken as the decimal point only when the word has no '.' and exactly one ','.
    // "1,5" becomes "1.5", while "1,000,5" stays as it is and fails below as no number.
    if (decimalComma && text.find('.') == std::string::npos && std::count(text.begin(), text.end(), ',') == 1)
        text[text.find(',')] = '.';
    size_t i = 0;
    bool negative = false;
    // The sign is taken off here, because from_chars does not accept a leading '+'. It is put back
    // on the result at the end.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Digits must follow the sign: from_chars would take "nan" and "inf" on its own.
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        return NumberWord::NOT_A_NUMBER;
    double parsed = 0;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // If from_chars stops before the end, the word is no number as a whole, so "3abc" is refused
    // rather than read as 3.
    if (end != last || ec == std::errc::invalid_argument)
        return NumberWord::NOT_A_NUMBER;
    // from_chars reports out_of_range both for overflow and for underflow. A negative exponent
    // ("1e-400"), or no exponent and no nonzero digit before the point, means underflow and reads
    // as 0. "1e400", or a 400-digit integer, is too large.
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double reads as zero; too large is no value at all.
        const size_t e = text.find_first_of("eE", i);
        const bool smallExponent = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
        const size_t digit = text.find_first_of("123456789", i);
        const bool wholePart = digit != std::string::npos && digit < text.find_first_of(".eE", i);
        if (smallExponent || (e == std::string::npos && !wholePart)) {
            value = 0.0;
            return NumberWord::NUMBER;
        }
        return NumberWord::TOO_LARGE;
    }
    // The limit is the float maximum, about 3.4e38, not the double one, so "1e39" parses as a
    // double but is still TOO_LARGE.
    if (std::fabs(parsed) > double(std::numeric_limits<float>::max()))
        return NumberWord::TOO_LARGE;
    // A float has no room for what lies below its smallest value.
    if (std::fabs(parsed) < double(std::numeric_limits<float>::denorm_min()))
        parsed = 0.0;
    value = negative ? -parsed : parsed;
    return NumberWord::NUMBER;
}

bool ReadWholeNumberWord(std::string_view word, long& value, std::string& problem)
{
    double read = 0;
    const NumberWord kind = ReadNumberWord(word, read, false);
    if (kind != NumberWord::NUMBER) {
        problem = NumberWordProblem(kind, word);
        return false;
    }
    // The value must have no fraction and an absolute value of at most 2147483647. "1e3" passes as
    // 1000, "1.5" and "3e9" fail, and "-2147483648" fails as well. The decimal comma is off, so
    // "1,0" is no number.
    if (read != std::trunc(read) || std::fabs(read) > 2147483647.0) {
        problem = "'" + std::string(word) + "' is no whole number";
        return false;
    }
    value = long(read);
    return true;
}

std::string NumberWordProblem(NumberWord kind, std::string_view word)
{
    const std::string quoted = "'" + std::string(word) + "'";
    switch (kind) {
    case NumberWord::NUMBER:
        return {};
    case NumberWord::NOT_A_NUMBER:
        return quoted + " is no number";
    case NumberWord::NOT_FINITE:
        return quoted + " is no finite number (an exporter's NaN or infinity)";
    case NumberWord::TOO_LARGE:
        return quoted + " is larger than a float holds";
    }
    // This is reached only by a value outside the four enumerators.
    return {};
}

bool ReadFileHead(const char* path, size_t size, std::string& head)
{
    // A null path is treated like a file that cannot be opened.
    std::FILE* f = path ? platform::OpenFile(path, "rb") : nullptr;
    if (!f)
        return false;
    head.resize(size);
    // The second resize cuts the head down to the bytes actually read, so a file shorter than size
    // gives a shorter head and still returns true.
    head.resize(std::fread(head.data(), 1, size, f));
    std::fclose(f);
    return true;
}

std::string_view NextWord(std::string_view text, size_t& pos)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

std::string NodeName(std::string_view name, const char* source)
{
    bool beyondAscii = false;
    // A U+FFFD among the decoded code points is taken to mean the name is not whole UTF-8, and it
    // is then kept byte for byte as code-page text.
    for (uint32_t c : platform::Utf8ToCodePoints(name)) {
        if (c == 0xFFFD)
            return std::string(name);
        beyondAscii = beyondAscii || c > 0x7F;
    }
    // A pure-ASCII name is the same in both encodings, so it is returned unchanged.
    if (!beyondAscii)
        return std::string(name);
    std::string shown = platform::Utf8ToCp1252(name, '\0');
    if (shown.find('\0') != std::string::npos) {
        LogPrintf("%s: the name '%.*s' has letters the code page lacks; they show as '?'",
                  source ? source : "", int(name.size()), name.data());
        for (char& c : shown)
            if (c == '\0')
                c = '?';
    }
    return shown;
}

} // namespace importtext
