// The copier's screen text: an 8 x 8 font of 96 glyphs (codes 32..127) read from
// "kqchrset.fnt", drawn straight into the CGA frame in the graphics library's colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pc/devices/frame.h"
#include "pc/devices/graphics.h"

namespace pc {
struct Machine;
struct Video;
}  // namespace pc

namespace copier {

inline constexpr int kGlyphCount = 96;
inline constexpr int kFontTableBytes = kGlyphCount * 8;  // 768
inline constexpr int kFontRecordBytes = 128;
inline constexpr int kFontRecords = 6;
inline constexpr std::string_view kFontFileName = "kqchrset.fnt";

// Glyph k is the character 32 + k: 8 bytes, the top row first, bit 7 the leftmost pixel.
using FontTable = std::array<std::uint8_t, kFontTableBytes>;

// The copier's screen state: the drawing colour and the font.
struct Screen {
    pc::Graphics graphics;
    FontTable fontTable{};  // zeros until loaded: unread glyphs draw nothing
};

// Reads 6 records of 128 bytes of "kqchrset.fnt" into the font table. A shorter file
// leaves the glyphs it does not reach empty; a missing or unreadable one ends the program
// with the run-time error report.
void loadFont(pc::Machine& m, Screen& screen);

// Where the glyph of `code` starts in the table: ((code - 32) mod 128) x 8, the remainder
// taken from 0 to 127. Codes below 32 and from 128 to 159 land beyond the 96 glyphs and
// give -1: they draw nothing.
int glyphOffset(std::uint8_t code);

// Draws `text` with its top left corner at (x, y), x rounded down to a multiple of 4
// pixels; set glyph bits take `colour`, clear bits leave the screen as it was. Nothing is
// clipped at the screen's edges, but nothing is written outside the frame buffer.
void drawGlyphs(pc::FrameBuffer& frame, int x, int y, int colour, const FontTable& font,
                std::string_view text);

// drawGlyphs in the current drawing colour.
void drawText(pc::Video& video, const Screen& screen, int x, int y, std::string_view text);
// At x = 160 - 4 x length: centred for 8-pixel characters.
void drawCentredText(pc::Video& video, const Screen& screen, int y, std::string_view text);

// Every pixel to colour 0.
void clearScreen(pc::Video& video);

}  // namespace copier
