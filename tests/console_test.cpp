/*
 * Drives the emulated 25 by 80 text screen through its cursor, colour, printing and key calls,
 * then reads the cells back. All state sits in the Console object, so each test starts from a new
 * one and the order of calls within a test decides the result. Rows and columns count from 1.
 */
#include <gtest/gtest.h>

#include "console/Console.h"
#include "base/Failure.h"
#include "support/TestSupport.h"

TEST(Console, FullRowThenEmptyTextEndsTwoRowsDown) {
    Console c;
    // Eighty characters fill row 1 exactly and the line end adds no second step, so the cursor
    // stops on row 2 and not on row 3.
    PrintLine(c, std::string(80, 'x'));
    EXPECT_EQ(CursorRow(c), 2);
    PrintLine(c, "");
    EXPECT_EQ(CursorRow(c), 3);
    EXPECT_EQ(CursorColumn(c), 1);
}

TEST(Console, TextTooLongForTheRestOfTheRowStartsOnTheNextRow) {
    Console c;
    MoveCursor(c, 3, 75);
    // Columns 75 to 80 hold six characters and the text has eight, so it moves whole to row 4 and
    // leaves the six cells blank.
    PrintLine(c, "abcdefgh");
    EXPECT_EQ(Span(c, 4, 1, 8), "abcdefgh");
    EXPECT_EQ(Span(c, 3, 75, 80), "      ");
    // From column 1 a long text wraps instead.
    MoveCursor(c, 6, 1);
    // 85 characters put 80 on row 6 and five on row 7; the line end then leads to row 8.
    PrintLine(c, std::string(85, 'y'));
    EXPECT_EQ(Span(c, 7, 1, 6), "yyyyy ");
    EXPECT_EQ(CursorRow(c), 8);
}

TEST(Console, LineEndOnRows24And25ScrollsRowsOneTo24Only) {
    Console c;
    MoveCursor(c, 1, 1);
    PrintLine(c, "first");
    MoveCursor(c, 2, 1);
    PrintLine(c, "second");
    // A background other than the default lets the check on row 24 tell a freshly blanked row from
    // an old one.
    SetColours(c, 14, 1);
    MoveCursor(c, 25, 1);
    PrintLine(c, "bottom");
    EXPECT_EQ(RowText(c, 1).substr(0, 6), "second");
    EXPECT_EQ(RowText(c, 25).substr(0, 6), "bottom");
    EXPECT_EQ(CellAt(c, 24, 1).bg, 1);  // the new row 24 is blank in the current colours
    EXPECT_EQ(CursorRow(c), 24);
    // Printed on row 24, this text is carried up to row 23 by its own line end, while row 25 stays
    // put.
    PrintLine(c, "again");
    EXPECT_EQ(RowText(c, 23).substr(0, 5), "again");
    EXPECT_EQ(RowText(c, 25).substr(0, 6), "bottom");
}

TEST(Console, InvalidArgumentsAreRunFailures) {
    Console c;
    EXPECT_THROW(MoveCursor(c, 0, 1), RunFailure);
    EXPECT_THROW(MoveCursor(c, 26, 1), RunFailure);
    EXPECT_THROW(MoveCursor(c, 1, 81), RunFailure);
    EXPECT_THROW(SetColours(c, 32), RunFailure);
    EXPECT_THROW(SetColours(c, -1), RunFailure);
    EXPECT_THROW(SetColours(c, 7, 16), RunFailure);
    EXPECT_NO_THROW(SetColours(c, 31, 15));
    // The graphics screen narrows the foreground range: 16 is refused here though text mode takes
    // up to 31.
    EnterGraphicsScreen(c);
    EXPECT_THROW(SetColours(c, 16), RunFailure);
}

TEST(Console, ReadKeyReturnsOneKeyAtATime) {
    Console c;
    EXPECT_EQ(ReadKey(c), "");
    c.keys = {"a", Extended(72), "\r"};
    EXPECT_EQ(ReadKey(c), "a");
    const std::string up = ReadKey(c);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0], '\0');
    EXPECT_EQ(up[1], char(72));
    EXPECT_EQ(ReadKey(c), "\r");
    EXPECT_EQ(ReadKey(c), "");
}
