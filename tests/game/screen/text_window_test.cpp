// The text cursor, the regions and the word-wrapping writer, drawn on the emulated video BIOS.
#include <gtest/gtest.h>

#include <string>

#include "game/screen/screen.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "screen_run.h"
#include "tests/support/scripted_host.h"

namespace {

using game::TextCursor;

// Each test starts with a new machine in graphics mode, places the cursor, calls one of the
// writing or clearing functions, and then reads the emulated frame back as 25 rows of text. What
// was drawn is compared with expected 40-character rows, and `s.cursor` with the expected
// position. The writing area in these tests runs from column 3 to column 36, so a line holds 34
// characters. `setTextCursor` takes the column before the row, while `at` takes the row first.
class TextWindow : public ::testing::Test {
  protected:
    TextWindow() { game::setVideoMode(s, game::kGraphicsMode); }

    // Colour 1 everywhere: a cell that nothing wrote reads '#', a written space reads ' '.
    void paintBackground() { m.video.frame.fill(0x55); }
    // Offsets in the string are screen columns, because `plainRow` has already turned the
    // multi-byte mark into a single '#'.
    std::string cells(int row, int column, int count) const {
        return screen_test::rowsOf(m.video.frame)[row].substr(column, count);
    }
    std::string row(int r) const { return screen_test::rowsOf(m.video.frame)[r]; }
    // The casts are needed because narrowing an int inside braces does not compile.
    TextCursor at(int row, int column) const {
        return {static_cast<std::int8_t>(row), static_cast<std::int8_t>(column)};
    }

    // Declaration order matters: `m` is built on `host` and `s` on `m`, and the constructor body
    // already uses `s`.
    qz_test::ScriptedHost host;
    pc::Machine m{host};
    game::Screen s{m};
};

const std::string kUntouched(40, '#');

TEST_F(TextWindow, EmptyTextWritesNothing) {
    paintBackground();
    game::setTextCursor(s, 7, 5);
    EXPECT_EQ(game::writeText(s, ""), 0);
    EXPECT_EQ(s.cursor, at(5, 7));
    for (int r = 0; r < 25; ++r) ASSERT_EQ(row(r), kUntouched) << r;
}

// The 21 characters fill columns 3 to 23. The closing space is really written, as it reads ' ' and
// not '#', and the cursor stops at column 24.
TEST_F(TextWindow, MessageEndsBehindItsClosingSpace) {
    paintBackground();
    game::setTextCursor(s, 3, 3);
    game::writeText(s, "YAHOO! I GUESSED IT! ");
    EXPECT_EQ(row(3), "###YAHOO! I GUESSED IT! ################");
    EXPECT_EQ(s.cursor, at(3, 24));
    EXPECT_EQ(row(4), kUntouched);
}

// The cursor wraps as soon as column 36 is filled, not when the next character arrives: 34 letters
// from column 3 leave it at row 4, column 3.
TEST_F(TextWindow, ThirtyFourLettersFillTheLineAndTheNextGoesDown) {
    const std::string letters34 = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH";
    game::setTextCursor(s, 3, 3);
    game::writeText(s, letters34.c_str());
    EXPECT_EQ(cells(3, 3, 34), letters34);
    EXPECT_EQ(s.cursor, at(4, 3));

    // Clearing the window also puts the cursor back at row 3, column 3, where the second text has
    // to begin.
    game::clearQuestionWindow(s);
    // A word of 35 letters fits on no line, so it is split: 34 letters stay in row 3 and Z goes to
    // row 4.
    game::writeText(s, (letters34 + "Z").c_str());
    EXPECT_EQ(row(3), "   " + letters34 + "   ");
    EXPECT_EQ(row(4), "   Z                                    ");
    EXPECT_EQ(s.cursor, at(4, 4));
}

TEST_F(TextWindow, LastCharacterInColumn36LeavesTheCursorOnTheNextRow) {
    game::setTextCursor(s, 30, 3);
    game::writeText(s, "ABCDEFG");
    EXPECT_EQ(cells(3, 30, 7), "ABCDEFG");
    EXPECT_EQ(s.cursor, at(4, 3));
}

// With the space in column 33, BCD ends in column 36 and stays. BCDE would need column 37, so the
// whole word moves to row 4 and ends in column 6.
TEST_F(TextWindow, AWordThatWouldReachColumn37MovesDownWithoutItsSpace) {
    const std::string thirty(30, 'A');  // columns 3 to 32; the space falls in column 33
    struct Case {
        std::string word;
        bool fits;
    };
    for (const Case& c : {Case{"BCD", true}, Case{"BCDE", false}}) {
        paintBackground();
        game::setTextCursor(s, 3, 3);
        game::writeText(s, (thirty + " " + c.word).c_str());
        EXPECT_EQ(cells(3, 3, 30), thirty) << c.word;
        if (c.fits) {
            EXPECT_EQ(cells(3, 33, 7), " BCD###");
            EXPECT_EQ(row(4), kUntouched);
            // BCD filled column 36, so the cursor has already gone down although row 4 is still
            // empty.
            EXPECT_EQ(s.cursor, at(4, 3));
        } else {
            EXPECT_EQ(cells(3, 33, 7), "#######");  // the space is not written
            EXPECT_EQ(row(4), "###BCDE#################################");
            EXPECT_EQ(s.cursor, at(4, 7));
        }
    }
}

TEST_F(TextWindow, SpacesAtABreakAreSkippedButSpacesAfterALineFeedIndent) {
    paintBackground();
    game::setTextCursor(s, 3, 3);
    // The first two spaces fit in front of the word; the third breaks the line unwritten.
    game::writeText(s, (std::string(30, 'A') + "   BCDE\n   X").c_str());
    EXPECT_EQ(cells(3, 33, 4), "  ##");
    EXPECT_EQ(row(4), "###BCDE#################################");
    // Behind a line feed the three spaces are kept in columns 3 to 5, which puts X in column 6.
    EXPECT_EQ(row(5), "###   X#################################");
    EXPECT_EQ(s.cursor, at(5, 7));

    // A space that lands in column 37 breaks the line, and the spaces behind it go too.
    game::setTextCursor(s, 20, 10);
    game::writeText(s, "ABCDEFGHIJKLMNOPQ    X");
    EXPECT_EQ(row(10), "####################ABCDEFGHIJKLMNOPQ###");
    EXPECT_EQ(row(11), "###X####################################");
    EXPECT_EQ(s.cursor, at(11, 4));
}

// A line feed only moves the cursor to column 3 of the next row. It blanks nothing, so the
// background behind ONE and in row 4 stays.
TEST_F(TextWindow, TwoLineFeedsLeaveOneEmptyRow) {
    paintBackground();
    game::setTextCursor(s, 3, 3);
    game::writeText(s, "ONE\n\nTWO");
    EXPECT_EQ(cells(3, 3, 4), "ONE#");
    EXPECT_EQ(row(4), kUntouched);
    EXPECT_EQ(cells(5, 3, 4), "TWO#");
    EXPECT_EQ(s.cursor, at(5, 6));
}

// In the second case the word is TOP plus 30 letters, 33 in all, so it moves down whole and ends
// in column 35. In the third, 34 letters fill row 24 and only TOP is carried over to row 0.
TEST_F(TextWindow, ABreakFromRow24ContinuesInRow0) {
    const std::string thirty(30, 'A');
    struct Case {
        std::string text;
        TextCursor after;
    };
    // A line feed, a word that moves down, a forced break.
    for (const Case& c : {Case{"UP\nTOP", at(0, 6)}, Case{"UP TOP" + thirty, at(0, 36)},
                          Case{thirty + "BCDETOP", at(0, 6)}}) {
        game::setVideoMode(s, game::kGraphicsMode);
        game::setTextCursor(s, 3, 24);
        game::writeText(s, c.text.c_str());
        EXPECT_EQ(s.cursor, c.after) << c.text;
        EXPECT_EQ(cells(0, 3, 3), "TOP") << c.text;
    }
}

// The text has no earlier word to break behind, so it neither moves down nor splits at column 37.
// Its last two letters fall in columns 40 and 41 and are lost, and the cursor still ends on the
// next row.
TEST_F(TextWindow, TheFirstWordIsUntestedAndCellsBeyondColumn39AreDropped) {
    paintBackground();
    game::setTextCursor(s, 30, 3);
    game::writeText(s, "ABCDEFGHIJKL");  // columns 30 to 41
    EXPECT_EQ(cells(3, 30, 10), "ABCDEFGHIJ");
    EXPECT_EQ(row(4), kUntouched);
    EXPECT_EQ(s.cursor, at(4, 3));
}

// Carriage return and tab take one cell each and do not move the cursor in any other way: five
// characters from column 3 end at column 8.
TEST_F(TextWindow, ControlCodesOtherThanLineFeedAreWrittenAsGlyphs) {
    game::setTextCursor(s, 3, 3);
    game::writeText(s, "A\rB\tC");
    EXPECT_EQ(cells(3, 3, 6), "A#B#C ");
    EXPECT_EQ(s.cursor, at(3, 8));
}

TEST_F(TextWindow, EchoCharBreaksAtColumn37AndAtALineFeed) {
    game::setTextCursor(s, 35, 16);
    game::echoChar(s, 'X');
    EXPECT_EQ(s.cursor, at(16, 36));
    game::echoChar(s, 'Y');
    EXPECT_EQ(s.cursor, at(17, 3));
    EXPECT_EQ(cells(16, 35, 2), "XY");
    game::setTextCursor(s, 10, 24);
    // The line feed draws nothing in the cell it leaves, and from row 24 it wraps to row 0.
    game::echoChar(s, '\n');
    EXPECT_EQ(s.cursor, at(0, 3));
    EXPECT_EQ(cells(24, 10, 1), " ");
}

// The text is 68 characters long, exactly two lines of 34, so the break falls behind "You ".
TEST_F(TextWindow, ShowPromptWritesBothLinesAndPutsTheCursorBack) {
    paintBackground();
    game::setTextCursor(s, 11, 5);
    game::showPrompt(s, "Type a response, then ENTER.  You can also type QUIT, SAVE, or HELP.");
    EXPECT_EQ(s.cursor, at(5, 11));
    EXPECT_EQ(row(22), "###Type a response, then ENTER.  You ###");
    EXPECT_EQ(row(23), "###can also type QUIT, SAVE, or HELP.###");
    EXPECT_EQ(row(21), kUntouched);
    EXPECT_EQ(row(24), kUntouched);
}

// Row 16, column 3 is the first input position, and the cursor cannot go back past it. From the
// start of row 17 it goes to column 36 of the row above.
TEST_F(TextWindow, BackUpCursorBlanksAndStepsBackWithinTheInputArea) {
    struct Case {
        TextCursor from, to;
    };
    for (const Case& c :
         {Case{at(16, 3), at(16, 3)}, Case{at(17, 3), at(16, 36)}, Case{at(18, 10), at(18, 9)}}) {
        paintBackground();
        s.cursor = c.from;
        game::backUpCursor(s);
        EXPECT_EQ(s.cursor, c.to) << int(c.from.row) << "," << int(c.from.column);
        EXPECT_EQ(cells(c.from.row, c.from.column, 1), " ");
        // Only the cell the cursor leaves is blanked. The cell it arrives at keeps its content,
        // unless both are the same cell.
        EXPECT_EQ(cells(c.to.row, c.to.column, 1), c.to == c.from ? " " : "#");
    }
}

// Both regions are six rows of 34 cells. The input area is blanked from row 15, but its cursor
// starts one row lower, at 16.
TEST_F(TextWindow, RegionsBlankExactlyTheirCells) {
    struct Case {
        void (*clear)(game::Screen&);
        int firstRow;
        TextCursor after;
    };
    for (const Case& c : {Case{game::clearQuestionWindow, 3, at(3, 3)},
                          Case{game::clearInputArea, 15, at(16, 3)}}) {
        paintBackground();
        c.clear(s);
        EXPECT_EQ(s.cursor, c.after);
        for (int r = 0; r < 25; ++r) {
            const bool blanked = r >= c.firstRow && r < c.firstRow + 6;
            ASSERT_EQ(row(r), blanked ? "###" + std::string(34, ' ') + "###" : kUntouched) << r;
        }
    }
    paintBackground();
    game::setTextCursor(s, 20, 10);
    // `clearRows` works from the cursor and leaves it there: it blanks from column 20 to column
    // 36, and row 15 is the last of the six rows counted from row 10.
    game::clearRows(s);
    EXPECT_EQ(s.cursor, at(10, 20));
    EXPECT_EQ(row(15), std::string(20, '#') + std::string(17, ' ') + "###");
    EXPECT_EQ(row(16), kUntouched);
}

// Both functions set their own start, so the cursor placed at row 12 has no effect.
TEST_F(TextWindow, ShowMessageAndInputEchoStartAtTheirRegions) {
    game::setTextCursor(s, 20, 12);
    game::showMessage(s, "IS IT RED?");
    EXPECT_EQ(cells(3, 3, 10), "IS IT RED?");
    EXPECT_EQ(s.cursor, at(3, 13));
    game::writeInputEcho(s, "NO");
    EXPECT_EQ(cells(16, 3, 2), "NO");
    EXPECT_EQ(s.cursor, at(16, 5));
}

TEST_F(TextWindow, CellsAreNeverCombinedWithWhatIsThere) {
    paintBackground();
    game::putCell(s, 'A', 0x83, 2, 5);  // the top bit would ask for exclusive-or
    for (int line = 16; line < 24; ++line)
        for (int x = 40; x < 48; ++x) {
            // Combining 3 with the background colour 1 by exclusive-or would give 2 in the glyph
            // and leave 1 around it. Seeing only 0 and 3 shows the cell was replaced.
            const int colour = pc::pixelAt(m.video.frame, x, line);
            ASSERT_TRUE(colour == 0 || colour == 3) << x << "," << line;
        }
    EXPECT_EQ(cells(2, 5, 1), "A");
}

}  // namespace
