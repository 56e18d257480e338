#include "pc/hosts/shared/screenread.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "pc/devices/font.h"

namespace pc {

namespace {

constexpr int kColumns = 40;
constexpr int kRows = 25;

// The lit pixels of an 8 x 8 block as 64 bits, row 0 in the top byte, and their colour.
struct Block {
    std::uint64_t mask = 0;
    bool oneColour = true;
};

// The even bits of a 16-bit value, packed into 8 bits (bit 14 to bit 7, ... bit 0 to bit 0).
unsigned packEvenBits(unsigned x) {
    x &= 0x5555;
    x = (x | (x >> 1)) & 0x3333;
    x = (x | (x >> 2)) & 0x0F0F;
    x = (x | (x >> 4)) & 0x00FF;
    return x;
}

// `x` is a multiple of 4, so each row of the block is two whole bytes of the line.
Block blockAt(const FrameBuffer& frame, int x, int top) {
    Block block;
    if (x >= kScreenWidth) return block;
    unsigned colour1 = 0, colour2 = 0, colour3 = 0;  // pixels of each colour, any row
    for (int row = 0; row < 8; ++row) {
        const int offset = lineOffset(top + row) + x / 4;
        // Pixels right of the screen count as colour 0.
        const unsigned left = frame[offset];
        const unsigned right = x + 4 < kScreenWidth ? frame[offset + 1] : 0;
        const unsigned pixels = (left << 8) | right;
        const unsigned low = pixels & 0x5555, high = (pixels >> 1) & 0x5555;
        colour1 |= low & ~high;
        colour2 |= high & ~low;
        colour3 |= low & high;
        block.mask = (block.mask << 8) | packEvenBits(low | high);
    }
    block.oneColour = ((colour1 != 0) + (colour2 != 0) + (colour3 != 0)) <= 1;
    return block;
}

std::uint64_t glyphMask(const Glyph& glyph) {
    std::uint64_t mask = 0;
    for (std::uint8_t row : glyph) mask = (mask << 8) | row;
    return mask;
}

// The printable glyphs by their pixels; of two codes with the same glyph the lower wins.
class GlyphIndex {
  public:
    GlyphIndex() {
        for (int code = 126; code >= 33; --code) {
            const std::uint64_t mask = glyphMask(builtinGlyph(static_cast<std::uint8_t>(code)));
            if (mask == 0) continue;
            auto it = std::find_if(entries_.begin(), entries_.end(),
                                   [&](const auto& e) { return e.first == mask; });
            if (it != entries_.end())
                it->second = static_cast<char>(code);
            else
                entries_.emplace_back(mask, static_cast<char>(code));
        }
        std::sort(entries_.begin(), entries_.end());
    }
    // The character whose glyph is exactly `mask`, or 0.
    char find(std::uint64_t mask) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), std::make_pair(mask, '\0'));
        return (it != entries_.end() && it->first == mask) ? it->second : '\0';
    }

  private:
    std::vector<std::pair<std::uint64_t, char>> entries_;
};

const GlyphIndex& glyphIndex() {
    static const GlyphIndex index;
    return index;
}

// The character drawn in the block, in one colour over colour 0, or 0.
char textOf(const Block& block) {
    if (block.mask == 0 || !block.oneColour) return '\0';
    return glyphIndex().find(block.mask);
}

char textAt(const FrameBuffer& frame, int x, int top) {
    return textOf(blockAt(frame, x, top));
}

}  // namespace

void readScreenRow(const FrameBuffer& frame, int row, std::array<CellReading, 40>& cells) {
    const int top = row * 8;
    int x = 0;
    for (int cell = 0; cell < kColumns; ++cell) {
        CellReading& reading = cells[cell];
        if (x >= kScreenWidth) {
            reading = {};
            continue;
        }
        const Block block = blockAt(frame, x, top);
        if (block.mask == 0) {
            reading = {CellReading::Kind::Blank, ' '};
            x += 8;
        } else if (const char ch = textOf(block)) {
            reading = {CellReading::Kind::Text, ch};
            x += 8;
        } else if (const char shifted = textAt(frame, x + 4, top)) {
            // Text drawn at an x of 4 modulo 8: read on from behind it.
            reading = {CellReading::Kind::Text, shifted};
            x += 12;
        } else {
            reading = {CellReading::Kind::Other, ' '};
            x += 8;
        }
    }
}

ScreenCells readScreenCells(const FrameBuffer& frame) {
    ScreenCells cells{};
    for (int row = 0; row < kRows; ++row) readScreenRow(frame, row, cells[row]);
    return cells;
}

std::array<std::string, 25> readScreenRows(const FrameBuffer& frame) {
    const ScreenCells cells = readScreenCells(frame);
    std::array<std::string, 25> rows;
    for (int row = 0; row < kRows; ++row) {
        std::string& out = rows[row];
        for (const CellReading& cell : cells[row]) {
            switch (cell.kind) {
                case CellReading::Kind::Blank:
                    out += ' ';
                    break;
                case CellReading::Kind::Text:
                    out += cell.ch;
                    break;
                case CellReading::Kind::Other:
                    out += "\xE2\x96\x92";  // ▒
                    break;
            }
        }
    }
    return rows;
}

}  // namespace pc
