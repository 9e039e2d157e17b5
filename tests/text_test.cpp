/*
 * Checks the text and number helpers by feeding them fixed inputs and comparing the results, with
 * RunFailure expected where an argument or result is out of range. Strings are mostly treated as
 * single bytes, but wrapping counts UTF-8 characters and host text is checked as UTF-8. The tests
 * share no state and can run in any order. Table loops use EXPECT, so one bad row doesn't hide
 * later ones, and the input is printed to identify it.
 */
#include <gtest/gtest.h>

#include "base/Failure.h"
#include "base/Cp437.h"
#include "base/Text.h"

// Spaces are skipped even between digits, and reading stops at the first character that doesn't
// fit, so "1 5" is 15 and "1.2.3" is 1.2. Hex wraps to signed 16 bits when it fits in them: &HFFFF
// is -1, while a trailing & keeps it at 65535 and &H10000 stays 65536.
TEST(Text, TextToNumberExamples) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},     {"12", 12},   {" 7", 7},     {"1 5", 15},     {"3x", 3},    {"x3", 0},     {"-2", -2},
        {"+", 0},    {"1.5", 1.5}, {".5", 0.5},   {"1E2", 100},    {"2D", 2},    {"&H", 0},     {"&HFF", 255},
        {"&HFFFF", -1}, {"&17", 15}, {"15", 15},  {"16", 16},      {"1.", 1},    {"9E", 9},     {"E9", 0},
        {"07", 7},   {"7 ", 7},    {"9.", 9},     {".9", 0.9},     {"1.2.3", 1.2}, {"\t\n4", 4}, {"1e-2", 0.01},
        {"&O17", 15}, {"&hff", 255}, {"&HFFFF&", 65535}, {"&H10000", 65536}, {"- 3", -3}, {"12%", 12},
        {"1D+2", 100}, {"&H-1", -1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Text, TextToNumberKeepsEighteenDigitsAndFailsOnOverflow) {
    EXPECT_DOUBLE_EQ(TextToNumber("1234567890123456789999"), 1.23456789012345678e21);
    // Leading zeros don't use up the eighteen digits; they only shift the exponent.
    EXPECT_DOUBLE_EQ(TextToNumber("0.000123456789012345678999"), 1.23456789012345678e-4);
    EXPECT_THROW(TextToNumber("1E999"), RunFailure);
    // Underflow quietly gives zero, unlike the overflow above.
    EXPECT_DOUBLE_EQ(TextToNumber("1E-999"), 0);
}

TEST(Text, RoundToWholeGoesToTheEvenNeighbourOnHalves) {
    const struct {
        double in;
        long long out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {14.5, 14}, {-0.5, 0}, {-1.5, -2}, {3.5, 4}, {2.4, 2}, {-2.6, -3}};
    for (const auto& c : cases) EXPECT_EQ(RoundToWhole(c.in), c.out) << c.in;
    EXPECT_EQ(RoundToWhole(TextToNumber("2.5")), 2);
    EXPECT_EQ(RoundToWhole(TextToNumber("3.5")), 4);
}

TEST(Text, FloorAndCaseAndTrim) {
    EXPECT_EQ(FloorToWhole(2.7), 2);
    EXPECT_EQ(FloorToWhole(-2.3), -3);
    EXPECT_EQ(FloorToWhole(5), 5);
    EXPECT_EQ(UpperCase("y"), "Y");
    // Only a to z change: byte 0x84 and "{", the character just after "z", stay as they are.
    EXPECT_EQ(UpperCase("a\x84z{"), "A\x84Z{");
    EXPECT_EQ(TrimRight(TrimLeft("  A B  ")), "A B");
    // Only spaces are trimmed, so a tab stops the trimming and protects the space behind it.
    EXPECT_EQ(TrimLeft("\t x"), "\t x");
    EXPECT_EQ(TrimLeft("   "), "");
    EXPECT_EQ(TrimRight("x \t "), "x \t");
}

TEST(Text, PartsSpacesAndCodes) {
    EXPECT_EQ(RightPart("ab", 4), "ab");
    EXPECT_EQ(RightPart("abcdef", 4), "cdef");
    EXPECT_EQ(LeftPart("abc", 0), "");
    EXPECT_EQ(LeftPart("abc", 2), "ab");
    EXPECT_EQ(Spaces(0), "");
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(CharacterOf(201), "\xC9");
    // The first byte is read as unsigned, giving 201 rather than -55; the rest is ignored.
    EXPECT_EQ(CodeOf("\xC9x"), 201);
    EXPECT_THROW(CodeOf(""), RunFailure);
    EXPECT_THROW(CharacterOf(256), RunFailure);
    EXPECT_THROW(Spaces(-1), RunFailure);
    EXPECT_THROW(RightPart("a", -1), RunFailure);
}

TEST(Text, CompareTextIsBytewiseAndCaseSensitive) {
    EXPECT_EQ(CompareText("q", "Q"), Order::Greater);
    EXPECT_EQ(CompareText("Q", "Q"), Order::Equal);
    EXPECT_EQ(CompareText("ab", "abc"), Order::Less);
    EXPECT_EQ(CompareText("\xC9", "z"), Order::Greater);  // bytes compare unsigned
}

// Lines broken at spaces, counted in characters (UTF-8 counts once), a word
// wider than a line cut.
TEST(Text, WrapAtWords) {
    // The space at a break is dropped, a line may fill the width exactly, and empty text still
    // gives one empty line.
    const struct {
        const char* text;
        size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 13, {"one two three"}},
        {"\u2550\u2550\u2550 ab", 6, {"\u2550\u2550\u2550 ab"}},
        {"abcdefgh ij", 3, {"abc", "def", "gh", "ij"}},
        {"abcdef", 3, {"abc", "def"}},
        {"", 5, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapAtWords(c.text, c.width), c.lines) << c.text;
}

// Host text (paths, system messages) shown harmlessly: valid UTF-8 kept,
// controls as ^X, anything else byte by byte as \xNN.
TEST(Text, HostTextKeepsOnlyWholeUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\tb\x7f", "a^Ib^?"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
        {"\xc2\x85", "\\xc2\\x85"},              // a C1 control
        {"\xf8\x80\x80", "\\xf8\\x80\\x80"},     // no UTF-8 lead byte
        {"\xe0\x80\x80", "\\xe0\\x80\\x80"},     // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},     // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},              // cut short
    };
    for (const auto& [host, shown] : cases) EXPECT_EQ(HostText(host), shown) << PrintableText(host);
}
