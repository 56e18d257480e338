// The PC's built-in 8 x 8 character set (this project's own design, generated from
// disk/font/font8x8.txt at build time).
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Row 0 is the top row; bit 7 is the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// Codes 0..127 have glyphs; 128..255 draw nothing (the BIOS has no table for them here).
const Glyph& builtinGlyph(std::uint8_t code);

}  // namespace pc
