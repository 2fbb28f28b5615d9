// Numbers as the importers read them from the files of other programs.
#include <gtest/gtest.h>

#include <string>

#include "GAMES/Rulo2/editor/import/ImportText.h"

using importtext::NumberWord;

namespace {

// Every form an exporter writes is read whole, as a number or as what no float holds; a word
// read by its leading digits ("1.#QNAN0" as 1) or as 0 ("1e39") put vertices where nobody
// meant them.
TEST(ImportText, EveryFormOfANumberIsReadWholeOrNamed)
{
    struct Case
    {
        const char* word;
        bool decimalComma;
        NumberWord kind;
        double value;
    } const cases[] = {
        {"1.5", false, NumberWord::NUMBER, 1.5},
        {"-2e3", false, NumberWord::NUMBER, -2000},
        {"+.25", false, NumberWord::NUMBER, 0.25},
        {"1,5", true, NumberWord::NUMBER, 1.5},
        {"-0,3", true, NumberWord::NUMBER, -0.3},
        {"1,5", false, NumberWord::NOT_A_NUMBER, 0},
        {"1,5,3", true, NumberWord::NOT_A_NUMBER, 0},
        {"1.5.3", true, NumberWord::NOT_A_NUMBER, 0},
        {"zwei", true, NumberWord::NOT_A_NUMBER, 0},
        {"1x", false, NumberWord::NOT_A_NUMBER, 0},
        {"0x10", false, NumberWord::NOT_A_NUMBER, 0},
        {"", false, NumberWord::NOT_A_NUMBER, 0},
        {"nan", false, NumberWord::NOT_FINITE, 0},
        {"-NaN", false, NumberWord::NOT_FINITE, 0},
        {"-nan(ind)", false, NumberWord::NOT_FINITE, 0},
        {"inf", false, NumberWord::NOT_FINITE, 0},
        {"-Infinity", false, NumberWord::NOT_FINITE, 0},
        {"1.#QNAN0", false, NumberWord::NOT_FINITE, 0},
        {"-1.#IND00", false, NumberWord::NOT_FINITE, 0},
        {"1.#INF00", false, NumberWord::NOT_FINITE, 0},
        {"-1.#IND", false, NumberWord::NOT_FINITE, 0},
        {"1.#SNAN", false, NumberWord::NOT_FINITE, 0},
        {"1e39", false, NumberWord::TOO_LARGE, 0},
        {"-3.5e38", false, NumberWord::TOO_LARGE, 0},
        {"1e400", false, NumberWord::TOO_LARGE, 0},
        {"3.4e38", false, NumberWord::NUMBER, 3.4e38},
        // Below what a float (or a double) holds is as near to 0 as it can come.
        {"1e-50", false, NumberWord::NUMBER, 0},
        {"-1e-400", false, NumberWord::NUMBER, 0},
        {"0.000", false, NumberWord::NUMBER, 0},
    };
    for (const Case& c : cases) {
        double value = -99;
        EXPECT_EQ(importtext::ReadNumberWord(c.word, value, c.decimalComma), c.kind) << c.word;
        if (c.kind == NumberWord::NUMBER) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.word;
        }
        EXPECT_EQ(importtext::NumberWordProblem(c.kind, c.word).empty(), c.kind == NumberWord::NUMBER)
            << c.word;
    }
    // A name that only starts like a non-finite form is a name.
    EXPECT_FALSE(importtext::IsNonFiniteWord("infobox"));
    EXPECT_FALSE(importtext::IsNonFiniteWord("1.#QNANx"));
    EXPECT_FALSE(importtext::IsNonFiniteWord(".#INF"));
}

} // namespace
