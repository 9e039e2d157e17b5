/*
 * Plays queued keys into the one-line input field and the screen helpers, then checks the text,
 * the cells, the colours and the keys left over. EditLine starts at the cursor, so a test places
 * that first, and the result is left in the console's inputLine. A script that runs out before
 * Enter ends in ScriptEnded, which lets a test look at a field still being edited.
 */
#include <gtest/gtest.h>

#include "console/EditLine.h"
#include "base/Failure.h"
#include "console/ScreenHelpers.h"
#include "support/TestSupport.h"

namespace {

std::string Edit(const std::vector<std::string>& keys, int width, int column = 1) {
    Console c;
    MoveCursor(c, 5, column);
    c.keys.assign(keys.begin(), keys.end());
    // After the width come the colour and background of the typed text and then the colour of the
    // mark.
    EditLine(c, width, 11, 1, 31);
    return c.inputLine;
}

}  // namespace

TEST(EditLine, AcceptsPrintablesBackspaceAndEnter) {
    const struct {
        std::vector<std::string> keys;
        int width;
        std::string result;
    } cases[] = {
        {{"\r"}, 5, ""},
        {{"3", "4", "\r"}, 1, "3"},
        {{"3", "\b", "4", "\r"}, 1, "4"},
        {{"\b", "a", "\r"}, 3, "a"},
        {{"a", Extended(72), Extended(75), "\x1b", "\t", "\x7f", "\xC9", Extended(59), "b", "\r"}, 5, "ab"},
        {{"A", "b", " ", "~", "\r"}, 10, "Ab ~"},
    };
    // With width 1 the 4 after the 3 is refused, but a backspace in between makes room for it.
    // Arrows, Esc, Tab and bytes outside printable ASCII leave the text unchanged.
    for (const auto& c : cases) EXPECT_EQ(Edit(c.keys, c.width), c.result);
}

TEST(EditLine, ScreenShowsTheTextTheMarkAndTheFinalColours) {
    Console c;
    MoveCursor(c, 7, 3);
    c.keys = {"h", "i"};
    EXPECT_THROW(EditLine(c, 75, 14, 0, 31), ScriptEnded);
    EXPECT_EQ(Span(c, 7, 3, 5), "hi_");
    EXPECT_EQ(CellAt(c, 7, 5).fg, 31);  // blinking white mark
    EXPECT_EQ(CellAt(c, 7, 3).fg, 14);
    c.keys = {"\b"};
    EXPECT_THROW(EditLine(c, 75, 14, 0, 31), ScriptEnded);  // restarts: a fresh field at the cursor
    // A field ends with the mark blanked and colours typedColour on black.
    Console d;
    MoveCursor(d, 3, 1);
    d.keys = {"x", "\r"};
    EditLine(d, 2, 11, 1, 31);
    EXPECT_EQ(Span(d, 3, 1, 3), "x  ");
    EXPECT_EQ(CellAt(d, 3, 1).bg, 1);
    EXPECT_EQ(d.fg, 11);
    EXPECT_EQ(d.bg, 0);
    EXPECT_EQ(CursorRow(d), 4);
    EXPECT_EQ(CursorColumn(d), 1);
}

TEST(EditLine, FullBodyFieldShowsTheMarkAtColumn78AndRefusesMore) {
    Console c;
    MoveCursor(c, 5, 3);
    // Eighty keys for a field of 75: the last five are read and refused. The mark then stands at
    // column 3 + 75 = 78.
    for (int i = 0; i < 80; ++i) c.keys.push_back(std::string(1, char('a' + i % 26)));
    EXPECT_THROW(EditLine(c, 75, 7, 0, 31), ScriptEnded);
    EXPECT_EQ(c.inputLine.size(), 75u);
    EXPECT_EQ(CellAt(c, 5, 78).ch, '_');
    c.keys = {"\b", "Z", "\r"};
    MoveCursor(c, 6, 3);
    EditLine(c, 75, 7, 0, 31);
    EXPECT_EQ(c.inputLine, "Z");
}

TEST(EditLine, FieldThatDoesNotFitPrintsTheMessage) {
    Console c;
    MoveCursor(c, 5, 31);
    c.keys = {"a", "\r"};
    // The mark needs a cell after the text. From column 31 a width of 50 would put it at 81, off
    // the row, while 49 puts it at 80 and is accepted.
    EditLine(c, 50, 11, 1, 31);
    EXPECT_EQ(c.inputLine, "");
    EXPECT_EQ(c.keys.size(), 2u);  // nothing was read
    EXPECT_EQ(Span(c, 5, 31, 66), "DInput failed - String line too long");
    EXPECT_EQ(CursorRow(c), 6);
    EXPECT_EQ(Edit({"a", "\r"}, 49, 31), "a");
}

TEST(ScreenHelpers, PrintCentredColumns) {
    // The columns follow (79 - length) / 2 with halves rounded to the even number: length 2 gives
    // 38.5 and so 38, length 4 gives 37.5 and also 38.
    const std::pair<int, int> cases[] = {{0, 40},  {1, 39},  {2, 38},  {3, 38},  {4, 38}, {5, 37}, {6, 36}, {8, 36},
                                         {39, 20}, {50, 14}, {51, 14}, {52, 14}, {53, 13}, {70, 4}, {76, 2}, {77, 1}};
    for (auto [length, column] : cases) {
        Console c;
        PrintCentred(c, 2, std::string(length, 'x'));
        const std::string row = RowText(c, 2);
        // An empty text leaves no x to search for, so just the row is checked for it.
        if (length > 0) {
            EXPECT_EQ(int(row.find('x')) + 1, column) << length;
        }
        EXPECT_EQ(CursorRow(c), 3);
    }
    Console c;
    // By the same sum 78 characters give 0.5, rounded to column 0, which is not on the screen.
    EXPECT_THROW(PrintCentred(c, 2, std::string(78, 'x')), RunFailure);
}

TEST(ScreenHelpers, BannerAndKeyWaits) {
    Console c;
    ShowBanner(c, std::string(80, 'H'));
    EXPECT_EQ(SpanColour(c, 1, 1, 80), 14);
    EXPECT_EQ(SpanBackground(c, 1, 1, 80), 1);
    EXPECT_EQ(CursorRow(c), 2);
    EXPECT_EQ(c.fg, 0);
    EXPECT_EQ(c.bg, 0);

    std::string key = "n";
    // Answers match in either case and are kept as typed, so "n" satisfies "N".
    WaitYesNo(c, key, "Y", "N");  // already an answer: no key read
    EXPECT_EQ(key, "n");
    key.clear();
    c.keys = {"\r", "7", "\x1b", Extended(72), "x", "y", "z"};
    // The first five keys are read and thrown away, y is taken, and z stays queued.
    WaitYesNo(c, key, "Y", "N");
    EXPECT_EQ(key, "y");
    EXPECT_EQ(c.keys.size(), 1u);
    // An extended key has two bytes but counts as one key press, so q must remain.
    c.keys = {Extended(59), "q"};
    WaitForAnyKey(c);
    EXPECT_EQ(c.keys.size(), 1u);
}
