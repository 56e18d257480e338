/*
 * Loads the copier's font and draws text with it straight into the CGA frame, where even and odd
 * screen lines lie in two banks and a byte holds four pixels. Text passes through drawText to
 * drawGlyphs, which looks up each glyph, widens its bits to pixels and merges them into the frame.
 * loadFont has to come first, since a table still at zero leaves no mark on the screen.
 */
#include "copier/font/font.h"

#include <algorithm>
#include <span>

#include "copier/runtime/files.h"
#include "pc/devices/machine.h"
#include "pc/devices/video.h"

namespace copier {

namespace {

// C++ division truncates towards zero; this rounds down, so -1 by 4 gives -1 rather than 0.
int floorDiv(int a, int b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Each of the 4 bits becomes two equal bits: one pixel of 2 bits.
std::uint8_t widen(unsigned nibble) {
    // Nibble 1010 has bits 1 and 3 set and gives 11001100, 0xCC.
    unsigned mask = 0;
    for (int bit = 0; bit < 4; ++bit)
        if (nibble & (1u << bit)) mask |= 3u << (2 * bit);
    return static_cast<std::uint8_t>(mask);
}

void blend(pc::FrameBuffer& frame, long p, std::uint8_t mask, std::uint8_t colourByte) {
    if (p < 0 || p >= pc::kFrameBytes) return;  // a text drawn off the screen
    std::uint8_t& b = frame[static_cast<std::size_t>(p)];
    b = static_cast<std::uint8_t>((b & ~mask) | (mask & colourByte));
}

}  // namespace

void loadFont(pc::Machine& m, Screen& screen) {
    RecordFile file = openForReading(m, kFontFileName, kFontRecordBytes);
    // Six records of 128 bytes fill the 768-byte table exactly; asking for more would make
    // readRecords throw.
    readRecords(m, file, screen.fontTable, kFontRecords);
    closeFile(m, file);
}

int glyphOffset(std::uint8_t code) {
    const int index = ((code - 32) % 128 + 128) % 128;
    return index < kGlyphCount ? index * 8 : -1;
}

void drawGlyphs(pc::FrameBuffer& frame, int x, int y, int colour, const FontTable& font,
                std::string_view text) {
    const long start = (y - 2L * floorDiv(y, 2)) * pc::kOddBank +
                       static_cast<long>(floorDiv(y, 2)) * pc::kBytesPerLine + floorDiv(x, 4);
    // The product repeats a 2-bit colour in all four pixels of the byte: colour 2 gives 0xAA.
    const auto colourByte = static_cast<std::uint8_t>(colour * 0x55);
    long left = start;
    for (const char ch : text) {
        const int offset = glyphOffset(static_cast<std::uint8_t>(ch));
        if (offset >= 0) {
            long p = left;
            for (int row = 0; row < 8; ++row) {
                const std::uint8_t bits = font[static_cast<std::size_t>(offset + row)];
                blend(frame, p, widen(bits >> 4), colourByte);
                blend(frame, p + 1, widen(bits & 0x0F), colourByte);
                // The odd line below an even one is a bank further on; the next even line is a
                // bank back and one line on.
                p += p < pc::kOddBank ? pc::kOddBank : pc::kBytesPerLine - pc::kOddBank;
            }
        }
        // Two bytes are 8 pixels. A code without a glyph takes up this width too.
        left += 2;
    }
}

void drawText(pc::Video& video, const Screen& screen, int x, int y, std::string_view text) {
    drawGlyphs(video.frame, x, y, pc::getColor(screen.graphics), screen.fontTable, text);
}

void drawCentredText(pc::Video& video, const Screen& screen, int y, std::string_view text) {
    drawText(video, screen, 160 - 4 * static_cast<int>(text.size()), y, text);
}

void clearScreen(pc::Video& video) {
    for (int line = 0; line < pc::kScreenHeight; ++line) {
        const auto row =
            std::span(video.frame)
                .subspan(static_cast<std::size_t>(pc::lineOffset(line)), pc::kBytesPerLine);
        std::fill(row.begin(), row.end(), std::uint8_t{0});
    }
}

}  // namespace copier
