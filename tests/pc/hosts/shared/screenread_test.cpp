// Reading the frame as text cells: glyphs drawn with the built-in font and read back.
#include "pc/hosts/shared/screenread.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/devices/font.h"
#include "pc/devices/frame.h"
#include "pc/devices/video.h"

namespace {

// Draws `text` with its top-left pixel at (x, y) in `colour` over colour 0.
void drawText(pc::FrameBuffer& frame, int x, int y, std::string_view text, std::uint8_t colour) {
    for (char ch : text) {
        const pc::Glyph& glyph = pc::builtinGlyph(static_cast<std::uint8_t>(ch));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                pc::setPixel(frame, x + c, y + r, ((glyph[r] >> (7 - c)) & 1) ? colour : 0);
        x += 8;
    }
}

std::string padded(std::string s) {
    s.resize(40, ' ');
    return s;
}

TEST(ScreenReading, EveryPrintableGlyphReadsAsItself) {
    pc::FrameBuffer frame{};
    std::string all;
    for (int code = 33; code <= 126; ++code) all += static_cast<char>(code);
    for (std::size_t i = 0; i < all.size(); i += 40) {
        const std::string part = all.substr(i, 40);
        drawText(frame, 0, static_cast<int>(i / 40) * 8, part,
                 static_cast<std::uint8_t>(1 + i / 40));
    }
    const auto rows = pc::readScreenRows(frame);
    EXPECT_EQ(rows[0], all.substr(0, 40));
    EXPECT_EQ(rows[1], all.substr(40, 40));
    EXPECT_EQ(rows[2], padded(all.substr(80)));
    for (int row = 3; row < 25; ++row) EXPECT_EQ(rows[row], padded(""));
}

TEST(ScreenReading, TextFromTheVideoBiosInEachColour) {
    pc::Video video;
    pc::setVideoMode(video, 4);
    for (std::uint8_t colour = 1; colour <= 3; ++colour) {
        pc::setCursorPosition(video, colour, 4);
        for (char ch : std::string("QUIZ")) {
            pc::writeCharAndAttribute(video, static_cast<std::uint8_t>(ch), colour, 1);
            pc::setCursorPosition(video, video.cursorRow, video.cursorColumn + 1);
        }
    }
    const auto rows = pc::readScreenRows(video.frame);
    for (int row = 1; row <= 3; ++row) EXPECT_EQ(rows[row], padded("    QUIZ"));
}

TEST(ScreenReading, TextAtAnXOfFourModuloEight) {
    pc::FrameBuffer frame{};
    drawText(frame, 4, 16, "HELLO", 3);        // from pixel 4: read from the first cell
    drawText(frame, 8 * 20 + 4, 16, "AB", 1);  // a later text at 4 modulo 8
    const auto cells = pc::readScreenCells(frame);
    EXPECT_EQ(cells[2][0].kind, pc::CellReading::Kind::Text);
    // HELLO takes cells 0-4 and ends at pixel 44; the reading goes on at 44, 52, ...
    // Blocks 44..163 are blank (15 cells), then block 164 holds A, 172 holds B.
    EXPECT_EQ(pc::readScreenRows(frame)[2], padded("HELLO" + std::string(15, ' ') + "AB"));
}

TEST(ScreenReading, OffsetTextRealignsAfterIt) {
    pc::FrameBuffer frame{};
    drawText(frame, 4, 0, "AB", 2);  // pixels 4-19
    drawText(frame, 32, 0, "C", 2);  // back on the grid
    // A, B, the blank block 20-27, then 28-35 is neither and 32 holds C.
    EXPECT_EQ(pc::readScreenRows(frame)[0], padded("AB C"));
}

TEST(ScreenReading, CellsThatAreNeitherBlankNorText) {
    pc::FrameBuffer frame{};
    drawText(frame, 0, 0, "A", 1);
    pc::setPixel(frame, 7, 7, 2);  // a second colour in the cell
    drawText(frame, 8, 0, "A", 1);
    pc::setPixel(frame, 9, 0, 1);  // a stray pixel of the same colour
    for (int x = 16; x < 24; ++x)  // a filled block
        for (int y = 0; y < 8; ++y) pc::setPixel(frame, x, y, 3);
    drawText(frame, 24, 0, "A", 1);
    for (int x = 24; x < 32; ++x)  // a text over a coloured background
        for (int y = 0; y < 8; ++y)
            if (pc::pixelAt(frame, x, y) == 0) pc::setPixel(frame, x, y, 2);
    drawText(frame, 32, 0, "Z", 1);
    pc::setPixel(frame, 319, 199, 1);  // the last pixel of the screen

    const auto cells = pc::readScreenCells(frame);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cells[0][c].kind, pc::CellReading::Kind::Other) << c;
    EXPECT_EQ(cells[0][4].kind, pc::CellReading::Kind::Text);
    EXPECT_EQ(cells[0][4].ch, 'Z');
    EXPECT_EQ(cells[24][39].kind, pc::CellReading::Kind::Other);
    const auto rows = pc::readScreenRows(frame);
    EXPECT_EQ(rows[0], "\u2592\u2592\u2592\u2592Z" + std::string(35, ' '));
    EXPECT_EQ(rows[24], std::string(39, ' ') + "\u2592");
}

TEST(ScreenReading, ABlankScreenIsSpaces) {
    const pc::FrameBuffer frame{};
    for (const std::string& row : pc::readScreenRows(frame)) EXPECT_EQ(row, padded(""));
}

}  // namespace
