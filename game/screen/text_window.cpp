// The text cursor, the regions and the word-wrapping writer.
#include <cstddef>
#include <string_view>

#include "game/screen/screen.h"
#include "pc/devices/machine.h"
#include "pc/devices/video.h"

namespace game {

namespace {

// Draws text into a 40 by 25 cell screen through the video device, with the position held in
// `s.cursor` rather than in the video hardware. Output goes down to `putCell`, which takes
// explicit coordinates and leaves `s.cursor` alone, so moving the cursor is up to the callers.
// `writeText` wraps words by looking ahead at spaces, while `echoChar` and `backUpCursor` move one
// cell at a time. The region functions set the cursor first, because clearing and writing start
// from wherever it stands.
constexpr int kRows = 25;
constexpr int kColumns = 40;
constexpr int kClearedRows = 6;
constexpr char kBlankLine[] = "                                  ";
static_assert(sizeof kBlankLine == kLineWidth + 1);

std::int8_t nextRow(std::int8_t row) {
    const int next = row + 1;
    // Row 24 is followed by row 0: the text wraps to the top and nothing scrolls.
    return static_cast<std::int8_t>(next == kRows ? 0 : next);
}

void newLine(Screen& s) {
    s.cursor.row = nextRow(s.cursor.row);
    s.cursor.column = static_cast<std::int8_t>(kLeftColumn);
}

// The byte at `offset`, or 0 at the end of the text.
std::uint8_t byteAt(std::string_view text, std::size_t offset) {
    return offset < text.size() ? static_cast<std::uint8_t>(text[offset]) : 0;
}

// Codes that end a word for the look-ahead.
bool endsWord(std::uint8_t c) {
    // The 0 that `byteAt` gives past the end also counts here, which is what stops the look-ahead
    // at the end of the text.
    return c <= ' ' || c >= 128;
}

}  // namespace

void putCell(Screen& s, std::uint8_t character, std::uint8_t colour, int row, int column) {
    // Only an untested first word reaches past column 39; those characters have no cell.
    if (column >= kColumns) return;
    // The write call takes no position, so the video cursor has to be placed first.
    pc::setCursorPosition(s.machine.video, row, column);
    pc::writeCharAndAttribute(s.machine.video, character, colour & 0x7F, 1);
}

void putChar(Screen& s, std::uint8_t character) {
    putCell(s, character, kTextColour, s.cursor.row, s.cursor.column);
}

void echoChar(Screen& s, std::uint8_t character) {
    const bool lineFeed = character == '\n';
    if (!lineFeed) {
        putChar(s, character);
        s.cursor.column = static_cast<std::int8_t>(s.cursor.column + 1);
    }
    // Wrapping as soon as the end column is reached leaves the cursor on a cell where the next
    // character can go.
    if (lineFeed || s.cursor.column == kLineEndColumn) newLine(s);
}

void setTextCursor(Screen& s, int column, int row) {
    s.cursor.row = static_cast<std::int8_t>(row);
    s.cursor.column = static_cast<std::int8_t>(column);
}

int writeText(Screen& s, TextView shown) {
    const std::string_view text = shown.view();
    std::size_t segment = 0;  // offset of the current segment in the text
    // Character `i` of a segment belongs in column `start + i`. The cursor's column is stale while
    // the loop runs; only its row is kept up by `newLine`.
    int start = s.cursor.column;
    std::size_t i = 0;
    auto beginSegmentAt = [&](std::size_t offset) {
        newLine(s);
        segment = offset;
        while (byteAt(text, segment) == ' ') ++segment;
        // `start` and `i` must be reset together, or the next column would be computed from the
        // old line.
        start = kLeftColumn;
        i = 0;
    };
    for (;;) {
        const std::uint8_t c = byteAt(text, segment + i);
        if (c == 0) {
            s.cursor.column = static_cast<std::int8_t>(start + static_cast<int>(i));
            if (start + static_cast<int>(i) >= kLineEndColumn) newLine(s);
            return 0;
        }
        if (c == '\n') {
            newLine(s);
            segment += i + 1;  // spaces behind a line feed are kept: they indent
            start = kLeftColumn;
            i = 0;
            continue;
        }
        if (c == ' ') {
            std::size_t e = i + 1;
            const std::uint8_t next = byteAt(text, segment + e);
            // Before another space or the end, only the space itself needs room. Otherwise `e`
            // ends just behind the next word: for "AB CDE" from column 30, the space at 2 gives e
            // = 6, and the word stays on this line if `kLineEndColumn` is at least 36.
            if (next != ' ' && next != 0) {
                e = i + 2;
                while (!endsWord(byteAt(text, segment + e))) ++e;
            }
            if (start + static_cast<int>(e) > kLineEndColumn) {
                beginSegmentAt(segment + i);
                continue;
            }
        }
        putCell(s, c, kTextColour, s.cursor.row, start + static_cast<int>(i));
        ++i;
        // A run without a fitting break is cut after `kLineWidth` characters, in the middle of a
        // word if need be.
        if (i == kLineWidth) beginSegmentAt(segment + kLineWidth);
    }
}

void clearRows(Screen& s) {
    // Rows are not wrapped here, so six rows fit the screen only from row 19 or above (19 to 24).
    for (int row = s.cursor.row; row < s.cursor.row + kClearedRows; ++row)
        for (int column = s.cursor.column; column < kLineEndColumn; ++column)
            putCell(s, ' ', kTextColour, row, column);
}

void clearQuestionWindow(Screen& s) {
    setTextCursor(s, kLeftColumn, kQuestionRow);
    clearRows(s);
    setTextCursor(s, kLeftColumn, kQuestionRow);
}

void showMessage(Screen& s, TextView text) {
    clearQuestionWindow(s);
    writeText(s, text);
}

void clearInputArea(Screen& s) {
    setTextCursor(s, kLeftColumn, kInputAreaRow);
    clearRows(s);
    setTextCursor(s, kLeftColumn, kInputFirstRow);
}

void blankLine(Screen& s) {
    writeText(s, kBlankLine);
}

void showPrompt(Screen& s, TextView text) {
    // Each blank line moves the cursor down a row, so it is placed anew before each write, and the
    // caller's position is put back at the end.
    const TextCursor kept = s.cursor;
    setTextCursor(s, kLeftColumn, kPromptRow);
    blankLine(s);
    setTextCursor(s, kLeftColumn, kPromptRow + 1);
    blankLine(s);
    setTextCursor(s, kLeftColumn, kPromptRow);
    writeText(s, text);
    s.cursor = kept;
}

void backUpCursor(Screen& s) {
    // The cell under the cursor is blanked before the step back; the cell it lands on keeps its
    // character. At the left column of `kInputFirstRow` the cursor stays put.
    putChar(s, ' ');
    if (s.cursor.column > kLeftColumn) {
        s.cursor.column = static_cast<std::int8_t>(s.cursor.column - 1);
    } else if (s.cursor.row > kInputFirstRow) {
        s.cursor.row = static_cast<std::int8_t>(s.cursor.row - 1);
        s.cursor.column = static_cast<std::int8_t>(kLineEndColumn - 1);
    }
}

void writeInputEcho(Screen& s, TextView text) {
    setTextCursor(s, kLeftColumn, kInputFirstRow);
    writeText(s, text);
}

}  // namespace game
