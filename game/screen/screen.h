// The game's screen, keyboard and sound: the text cursor and the word-wrapping message writer
// over the 40 x 25 grid of 8 x 8 cells, the line input, the title picture and the graphics
// primitives of the light panels, the thinking animation, the random source and the speaker.
// This is the only part of the game that touches the PC's video, keyboard, clock and speaker.
//
// Every operation takes the one Screen record of the run by reference; a test starts from a
// fresh one. Texts are the language's zero-terminated texts (TextView, TextSpan).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "game/language/language.h"

namespace pc {
struct Machine;
}

namespace game {

// A cell of the grid: row 0..24 from the top, column 0..39 from the left. Both are signed
// bytes, as the game keeps them; nothing clips them to the grid (cells outside it are not
// drawn).
struct TextCursor {
    std::int8_t row = 0;
    std::int8_t column = 0;
    bool operator==(const TextCursor&) const = default;
};

// The graphics point of the drawing operations: x from the left, y from the BOTTOM line.
struct GraphicsPoint {
    int x = 0;
    int y = 0;
    bool operator==(const GraphicsPoint&) const = default;
};

struct Screen {
    explicit Screen(pc::Machine& m) : machine(m) {}

    pc::Machine& machine;
    TextCursor cursor;                // where the next text goes; (0, 0) at start
    std::uint8_t randomState = 0x5C;  // changed by every randomByte
    std::uint16_t extendedKey = 0;    // 1 when the last readKey was an extended key
    std::uint8_t drawColour = 1;      // colour 0..3 of plotPoint
    unsigned largestX = 319;          // the largest x plotPoint accepts
    GraphicsPoint currentPoint;       // the end of the last line drawn
};

// ---------------------------------------------------------------------------------------------
// Text window and message output

// The regions: every one spans columns 3 to 36; a line ends at column 37.
inline constexpr int kTextColour = 7;
inline constexpr int kLeftColumn = 3;
inline constexpr int kLineEndColumn = 37;
inline constexpr int kLineWidth = 34;
inline constexpr int kQuestionRow = 3;     // question window: rows 3 to 8
inline constexpr int kInputAreaRow = 15;   // input area: rows 15 to 20
inline constexpr int kInputFirstRow = 16;  // typing uses rows 16 to 19
inline constexpr int kInputLastRow = 19;
inline constexpr int kPromptRow = 22;  // prompt lines: rows 22 and 23

// Writes `character` once at (row, column) through the video BIOS (set cursor position, then
// write character and attribute) with `colour`'s top bit cleared, so that no glyph is ever
// combined with the cell by exclusive-or. Cells outside the 40 x 25 grid are dropped.
void putCell(Screen& s, std::uint8_t character, std::uint8_t colour, int row, int column);
// putCell in the text colour at the text cursor; the cursor does not move.
void putChar(Screen& s, std::uint8_t character);
// putChar and one column on (nothing for a line feed); after a line feed, or when the column
// has become 37, the cursor goes to column 3 of the next row.
void echoChar(Screen& s, std::uint8_t character);
// Note the order: column first.
void setTextCursor(Screen& s, int column, int row);
// Writes `text` from the text cursor with word wrap and leaves the cursor behind the last
// character written. A line feed breaks the row; the spaces after it are written (they
// indent); a space followed by a word that would reach column 37 breaks the row there and
// the spaces at the break are not written; a segment of 34 characters breaks by force. The
// first word is written from the cursor untested. Other control codes are written as their
// glyphs. The next row after row 24 is row 0. Blanks nothing by itself. Returns 0.
int writeText(Screen& s, TextView text);
// Blanks six rows from the cursor's row, from the cursor's column to column 36; the cursor
// does not move.
void clearRows(Screen& s);
// Blanks the question window (rows 3 to 8) and puts the cursor at row 3, column 3.
void clearQuestionWindow(Screen& s);
// clearQuestionWindow, then writeText.
void showMessage(Screen& s, TextView text);
// Blanks the input area (rows 15 to 20) and puts the cursor at row 16, column 3.
void clearInputArea(Screen& s);
// writeText of 34 spaces: from column 3 it blanks the cursor's row and moves to the next.
void blankLine(Screen& s);
// Blanks the prompt lines (rows 22 and 23), writes `text` from row 22, column 3, and puts the
// text cursor back where it was.
void showPrompt(Screen& s, TextView text);
// Blanks the cell under the cursor, then goes one column back; from column 3 to column 36 of
// the row above, except in row 16, where the cursor stays.
void backUpCursor(Screen& s);
// Cursor to row 16, column 3, then writeText.
void writeInputEcho(Screen& s, TextView text);

// ---------------------------------------------------------------------------------------------
// Keys and line input

// Key codes are signed bytes: codes 128 to 255 come out negative.
using KeyCode = std::int8_t;

// Drops every key typed before the call, then waits for one key without echo. An extended
// key gives its scan code with extendedKey set to 1; any other key its code with 0.
KeyCode readKey(Screen& s);
// Reads keys until ENTER (true) or ESC (false); every other key is ignored silently.
bool waitEnterOrEscape(Screen& s);
// Lets the player type one line in the input area: an underscore as cursor, BACKSPACE and
// the left arrow delete, every space re-flows the line, a refused key sounds three tones.
// The line holds at most kLineCapacity (135) characters. On ENTER stores the typed letters
// (upper-cased), digits and spaces, in order, into `line` (a LineText holds any line; a
// smaller text gets it cut), and blanks the input area.
void readLine(Screen& s, TextSpan line);

// ---------------------------------------------------------------------------------------------
// Title picture and graphics primitives

inline constexpr int kGraphicsMode = 4;
inline constexpr std::string_view kTitlePictureFile = "MAINSCRN.BIT";
inline constexpr int kTitlePictureBytes = 16384;

// Mode 4 clears the screen to colour 0 and makes 319 the largest x. Other modes only reach
// the video BIOS.
void setVideoMode(Screen& s, int mode);
// 1, 2, 3, or the letters C G (1), M R (2), W Y (3) in either case; anything else gives 0.
void setDrawColour(Screen& s, int colour);
// Sets graphics point (x, y), y counted from the bottom line, to the drawing colour; x above
// the largest x or y above 199 (negative ones included) changes nothing.
void plotPoint(Screen& s, int x, int y);
// Plots the line from (x1, y1) to (x2, y2), both ends included; (x2, y2) becomes the current
// point.
void drawLine(Screen& s, int x1, int y1, int x2, int y2);
// Ten 7 x 7 squares, 8 pixels apart, each coloured 2 or 3 at random, bottom line at graphics
// y + 8, left edge at x = 8 * (column + 1) for a column below 10, else 8 * column.
void drawLightRow(Screen& s, int column, int y);

// The welcome text belongs to the dialogue; showTitlePicture calls it on the empty screen,
// and it returns once the player has pressed ENTER or ESC.
using ShowWelcome = std::function<void(Screen&)>;
// Reads "MAINSCRN.BIT" (at most its first 16,384 bytes), shows the welcome text, then copies
// the bytes read to the start of the video buffer and draws the six light rows. Without the
// file: no welcome, picture or lights. A file that gives no bytes: the lights only.
void showTitlePicture(Screen& s, const ShowWelcome& showWelcome);

// ---------------------------------------------------------------------------------------------
// Thinking animation, clock and sound

// Mixes the hundredths of the clock into the random state and returns the new state.
std::uint8_t randomByte(Screen& s);
// 20 periods of a square wave of half-period n delay units; blocks for the tone's length.
void speakerTone(Screen& s, int n);
// One step of the animation: a tone and a re-coloured light row, both chosen at random.
void showThinking(Screen& s);
// Kept for the start and the exit of the game; on this PC they have nothing to do.
void installDiskErrorHandler(Screen& s);
void restoreDiskErrorHandler(Screen& s);

}  // namespace game
