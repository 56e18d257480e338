#include "pc/hosts/terminal/term_screen.h"

#include <algorithm>

#include "pc/hosts/shared/screenread.h"

namespace pc {

std::uint8_t dominantColour(const std::array<int, 4>& counts) {
    std::uint8_t best = 0;
    for (std::uint8_t c = 1; c < 4; ++c)
        if (counts[c] > counts[best] || (best == 0 && counts[c] == counts[0])) best = c;
    return best;
}

namespace {

std::array<int, 4> countColours(const FrameBuffer& frame, int row, int column, int fromLine,
                                int lines) {
    std::array<int, 4> counts{};
    for (int y = fromLine; y < fromLine + lines; ++y)
        for (int x = 0; x < 8; ++x) ++counts[pixelAt(frame, column * 8 + x, row * 8 + y)];
    return counts;
}

// The SGR of one of the palette's colours, as foreground or background.
void appendColour(std::string& out, bool background, std::uint8_t colour) {
    const Rgb c = kPalette[colour & 3];
    out += background ? "\x1b[48;2;" : "\x1b[38;2;";
    out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b) + 'm';
}

}  // namespace

HalfColours halfBlockColours(const FrameBuffer& frame, int row, int column) {
    return {dominantColour(countColours(frame, row, column, 0, 4)),
            dominantColour(countColours(frame, row, column, 4, 4))};
}

namespace {

// A cell's reading depends on the pixels of its own row alone.
void readTerminalRow(const FrameBuffer& frame, int row, std::array<TermCell, kTermColumns>& out) {
    std::array<CellReading, kTermColumns> reading;
    readScreenRow(frame, row, reading);
    for (int column = 0; column < kTermColumns; ++column) {
        const CellReading& read = reading[column];
        TermCell& cell = out[column];
        cell = {};
        if (read.kind == CellReading::Kind::Blank) continue;
        if (read.kind == CellReading::Kind::Text) {
            cell.kind = TermCell::Kind::Text;
            cell.ch = read.ch;
            std::array<int, 4> lit = countColours(frame, row, column, 0, 8);
            lit[0] = 0;
            cell.upper = dominantColour(lit);
            if (cell.upper == 0) cell.upper = 3;
            continue;
        }
        const HalfColours half = halfBlockColours(frame, row, column);
        cell.kind = TermCell::Kind::HalfBlocks;
        cell.upper = half.upper;
        cell.lower = half.lower;
    }
}

}  // namespace

TermScreen terminalScreen(const FrameBuffer& frame) {
    TermScreen screen{};
    for (int row = 0; row < kTermRows; ++row) readTerminalRow(frame, row, screen[row]);
    return screen;
}

void updateTerminalScreen(Video& video, TermScreen& screen) {
    int next = 0;  // rows above it are read already
    for (const PixelRect& changed : takeFrameChanges(video)) {
        const int last = std::min(kTermRows - 1, (changed.y + changed.height - 1) / 8);
        for (int row = std::max(next, changed.y / 8); row <= last; ++row)
            readTerminalRow(video.frame, row, screen[row]);
        next = std::max(next, last + 1);
    }
}

std::string drawChanges(const TermScreen* before, const TermScreen& now, int top, int left) {
    std::string out;
    int fg = -1, bg = -1;           // colours set so far in this output
    int atRow = -1, atColumn = -1;  // where the terminal's cursor is, when known
    for (int row = 0; row < kTermRows; ++row) {
        for (int column = 0; column < kTermColumns; ++column) {
            const TermCell& cell = now[row][column];
            if (before && (*before)[row][column] == cell) continue;
            if (atRow != row || atColumn != column) {
                out += "\x1b[" + std::to_string(top + row + 1) + ';' +
                       std::to_string(left + column + 1) + 'H';
            }
            // What to print, in which colours: a half-block shows its upper half in the
            // foreground; a cell of one colour is a space on that background.
            int wantFg = fg, wantBg = 0;
            const char* glyph = " ";
            char text[2] = {cell.ch, 0};
            switch (cell.kind) {
                case TermCell::Kind::Blank:
                    break;
                case TermCell::Kind::Text:
                    wantFg = cell.upper;
                    glyph = text;
                    break;
                case TermCell::Kind::HalfBlocks:
                    if (cell.upper == cell.lower) {
                        wantBg = cell.upper;
                    } else {
                        wantFg = cell.upper;
                        wantBg = cell.lower;
                        glyph = "\u2580";
                    }
                    break;
            }
            if (wantFg != fg && wantFg >= 0) {
                appendColour(out, false, static_cast<std::uint8_t>(wantFg));
                fg = wantFg;
            }
            if (wantBg != bg) {
                appendColour(out, true, static_cast<std::uint8_t>(wantBg));
                bg = wantBg;
            }
            out += glyph;
            atRow = row;
            atColumn = column + 1;
        }
    }
    if (!out.empty()) out += "\x1b[0m";
    return out;
}

}  // namespace pc
