/*
 * Draws text into the mode-4 frame and tells a host which parts of it to redraw. Drawing changes
 * only the frame; takeFrameChanges later finds the differences by comparing it with the copy in
 * `taken`, which it then brings up to date. Pixels written straight into the frame are therefore
 * noticed too, and so is the clearing done by a mode change.
 */
#include "pc/devices/video.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pc/devices/font.h"

namespace pc {

namespace {

// The 8 pixels of a glyph row as 16 bits, two equal bits a pixel.
constexpr std::uint16_t spreadBits(std::uint8_t bits) {
    // Each set bit becomes the pair 11, leftmost pixel first: 0x81 gives 0xC003.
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
    // Repeats the colour in all eight pixel pairs, so colour 2 gives 0xAAAA; masking this with a
    // spread glyph row colours just the set pixels.
    const std::uint16_t colourBits = static_cast<std::uint16_t>((attribute & 3) * 0x5555);
    const bool combine = (attribute & 0x80) != 0;
    const int row = video.cursorRow;
    if (row < 0 || row >= 25) return;
    for (int n = 0; n < count; ++n) {
        const int column = video.cursorColumn + n;
        // Skips rather than stops, because a negative cursor column can still reach the grid at a
        // later count.
        if (column < 0 || column >= 40) continue;
        for (int r = 0; r < 8; ++r) {
            const std::uint16_t pixels = kSpread[glyph[r]] & colourBits;
            // Eight pixels of 2 bits take two bytes, hence column * 2.
            std::uint8_t* cell = &video.frame[lineOffset(row * 8 + r) + column * 2];
            if (combine) {
                // The high byte holds the four left pixels. Drawing the same glyph twice this way
                // restores the cell.
                cell[0] ^= static_cast<std::uint8_t>(pixels >> 8);
                cell[1] ^= static_cast<std::uint8_t>(pixels);
            } else {
                cell[0] = static_cast<std::uint8_t>(pixels >> 8);
                cell[1] = static_cast<std::uint8_t>(pixels);
            }
        }
    }
}

std::vector<PixelRect> takeFrameChanges(Video& video) {
    std::vector<PixelRect> changes;
    if (!video.everTaken) {
        video.taken = video.frame;
        video.everTaken = true;
        changes.push_back({0, 0, kScreenWidth, kScreenHeight});
        return changes;
    }
    // Lines that changed, next to each other, make one rectangle as wide as their changes.
    int first = 0, last = 0;  // bytes of the open rectangle, last excluded
    bool open = false;
    for (int line = 0; line < kScreenHeight; ++line) {
        const std::size_t at = static_cast<std::size_t>(lineOffset(line));
        const std::uint8_t* now = video.frame.data() + at;
        std::uint8_t* was = video.taken.data() + at;
        if (std::memcmp(now, was, kBytesPerLine) == 0) {
            open = false;
            continue;
        }
        // The lines are known to differ, so both scans stop at a differing byte without a bounds
        // check.
        int from = 0, to = kBytesPerLine;
        while (now[from] == was[from]) ++from;
        while (now[to - 1] == was[to - 1]) --to;
        std::memcpy(was + from, now + from, static_cast<std::size_t>(to - from));
        if (open) {
            first = std::min(first, from);
            last = std::max(last, to);
            PixelRect& r = changes.back();
            // A byte holds four pixels: bytes 10 to 12 give x 40 and width 12.
            r.x = first * 4;
            r.width = (last - first) * 4;
            ++r.height;
        } else {
            first = from;
            last = to;
            changes.push_back({first * 4, line, (last - first) * 4, 1});
            open = true;
        }
    }
    // Too many: the two closest neighbours become one, until few enough are left.
    while (changes.size() > kMaxFrameChanges) {
        std::size_t closest = 0;
        // Larger than any possible gap, so the first pair is always taken; among equal gaps the
        // topmost wins.
        int gap = kScreenHeight;
        for (std::size_t i = 0; i + 1 < changes.size(); ++i) {
            const int g = changes[i + 1].y - (changes[i].y + changes[i].height);
            if (g < gap) {
                gap = g;
                closest = i;
            }
        }
        PixelRect& a = changes[closest];
        const PixelRect& b = changes[closest + 1];
        const int x0 = std::min(a.x, b.x), x1 = std::max(a.x + a.width, b.x + b.width);
        // The result covers both and the lines between: y 10 height 8 with y 30 height 8 becomes y
        // 10 height 28.
        a = {x0, a.y, x1 - x0, b.y + b.height - a.y};
        // Must come last, since b refers to the element erased here.
        changes.erase(changes.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
    }
    return changes;
}

}  // namespace pc
