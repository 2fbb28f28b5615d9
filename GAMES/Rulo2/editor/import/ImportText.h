#pragma once
// Small text helpers the importers share: numbers read whole, never past the
// end of the view they are given.
#include <cstdint>
#include <string>
#include <string_view>

namespace importtext {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// A word read whole as a number, in every form exporters write it: with a decimal comma where
// the format has no other use for a comma ("1,5"), the non-finite forms of C run-times
// ("nan", "inf", "-1.#IND00", "1.#QNAN0", "1.#INF00") told apart from words that are no
// number, and a value past what a float holds ("1e39") from one too small for it (read as 0).
enum class NumberWord
{
    NUMBER,
    NOT_A_NUMBER,
    NOT_FINITE,
    TOO_LARGE,
};
NumberWord ReadNumberWord(std::string_view word, double& value, bool decimalComma);
// A word read whole through ReadNumberWord as a whole number within 32 bits ("12", "-3"); false
// for any other word, with what is wrong in `problem` ("'3abc' is no number", "'1.5' is no whole
// number"): a leading part is never taken for the whole.
bool ReadWholeNumberWord(std::string_view word, long& value, std::string& problem);
// Whether the word is one of the non-finite forms.
bool IsNonFiniteWord(std::string_view word);
// What is wrong with the word, for the refusal of the file: "'1e39' is larger than a float
// holds" (empty for a number).
std::string NumberWordProblem(NumberWord kind, std::string_view word);

// The next blank-separated word from `pos` on (pos moves past it); empty at
// the end.
std::string_view NextWord(std::string_view text, size_t& pos);

// Up to `size` bytes from the start of a file: the dispatcher asks every
// importer in turn, and each looks at the head before it reads a whole file.
// False when the file cannot be opened.
bool ReadFileHead(const char* path, size_t size, std::string& head);

// A node's name as an imported file spells it, in the world's code page: today's exporters
// write UTF-8, so a name that is whole UTF-8 with letters beyond ASCII is read as UTF-8, each
// letter the code page lacks becoming '?' (named in the log with the file); any other name
// is taken as it stands, as an older exporter's code page.
std::string NodeName(std::string_view name, const char* source);

// Calls `line(view, number)` for every line (LF-separated, numbered from 1).
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& line)
{
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        line(text.substr(start, end - start), ++number);
        start = end + 1;
    }
}

} // namespace importtext
