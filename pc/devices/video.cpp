#include "pc/devices/video.h"

#include <array>

#include "pc/devices/font.h"

namespace pc {

namespace {

// The 8 pixels of a glyph row as 16 bits, two equal bits a pixel.
constexpr std::uint16_t spreadBits(std::uint8_t bits) {
    std::uint16_t spread = 0;
    for (int bit = 7; bit >= 0; --bit)
        spread = static_cast<std::uint16_t>((spread << 2) | (((bits >> bit) & 1) * 3));
    return spread;
}

constexpr auto kSpread = [] {
    std::array<std::uint16_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits)
        table[bits] = spreadBits(static_cast<std::uint8_t>(bits));
    return table;
}();

}  // namespace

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
    const std::uint16_t colourBits = static_cast<std::uint16_t>((attribute & 3) * 0x5555);
    const bool combine = (attribute & 0x80) != 0;
    const int row = video.cursorRow;
    if (row < 0 || row >= 25) return;
    for (int n = 0; n < count; ++n) {
        const int column = video.cursorColumn + n;
        if (column < 0 || column >= 40) continue;
        for (int r = 0; r < 8; ++r) {
            const std::uint16_t pixels = kSpread[glyph[r]] & colourBits;
            std::uint8_t* cell = &video.frame[lineOffset(row * 8 + r) + column * 2];
            if (combine) {
                cell[0] ^= static_cast<std::uint8_t>(pixels >> 8);
                cell[1] ^= static_cast<std::uint8_t>(pixels);
            } else {
                cell[0] = static_cast<std::uint8_t>(pixels >> 8);
                cell[1] = static_cast<std::uint8_t>(pixels);
            }
        }
    }
}

}  // namespace pc
