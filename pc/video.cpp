/*
 * Changes a Video's frame and cursor in place, drawing characters as 8 by 8 glyphs from the
 * cursor, which the drawing leaves where it was.
 */
#include "pc/video.h"

#include "pc/font.h"

namespace pc {

void setVideoMode(Video& video, int mode) {
    video.mode = mode;
    video.frame.fill(0);
    video.cursorRow = 0;
    video.cursorColumn = 0;
}

void setCursorPosition(Video& video, int row, int column) {
    video.cursorRow = row;
    video.cursorColumn = column;
}

void writeCharAndAttribute(Video& video, std::uint8_t code, std::uint8_t attribute, int count) {
    const Glyph& glyph = builtinGlyph(code);
    const std::uint8_t colour = attribute & 3;
    const bool combine = (attribute & 0x80) != 0;
    const int row = video.cursorRow;
    for (int n = 0; n < count; ++n) {
        const int column = video.cursorColumn + n;
        // Cells outside the 25 rows of 40 are skipped, not wrapped: from column 38, a count of 5
        // draws two.
        if (row < 0 || row >= 25 || column < 0 || column >= 40) continue;
        for (int r = 0; r < 8; ++r) {
            const int line = row * 8 + r;
            for (int c = 0; c < 8; ++c) {
                const bool on = (glyph[r] >> (7 - c)) & 1;
                const int x = column * 8 + c;
                if (combine) {
                    // XOR touches only the lit glyph pixels, so drawing the same character again
                    // restores what was there.
                    if (on) setPixel(video.frame, x, line, pixelAt(video.frame, x, line) ^ colour);
                } else {
                    setPixel(video.frame, x, line, on ? colour : 0);
                }
            }
        }
    }
}

}  // namespace pc
