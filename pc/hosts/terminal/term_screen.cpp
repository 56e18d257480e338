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

// How many of a byte's four pixels have each colour, one count a byte (colour 0 lowest).
constexpr std::array<std::uint32_t, 256> kByteColours = [] {
    std::array<std::uint32_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned pixel = 0; pixel < 4; ++pixel)
            table[byte] += 1u << (8 * ((byte >> (2 * pixel)) & 3));
    return table;
}();

// A cell is two bytes of each of its lines; at most 64 pixels, so no count overflows its byte.
std::array<int, 4> countColours(const FrameBuffer& frame, int row, int column, int fromLine,
                                int lines) {
    std::uint32_t sum = 0;
    for (int y = fromLine; y < fromLine + lines; ++y) {
        const int at = lineOffset(row * 8 + y) + column * 2;
        sum += kByteColours[frame[at]] + kByteColours[frame[at + 1]];
    }
    return {static_cast<int>(sum & 0xFF), static_cast<int>((sum >> 8) & 0xFF),
            static_cast<int>((sum >> 16) & 0xFF), static_cast<int>(sum >> 24)};
}

std::string colourSgr(bool background, std::uint8_t colour) {
    const Rgb c = kPalette[colour];
    return (background ? "\x1b[48;2;" : "\x1b[38;2;") + std::to_string(c.r) + ';' +
           std::to_string(c.g) + ';' + std::to_string(c.b) + 'm';
}

// The SGR of one of the palette's colours, as foreground or background.
void appendColour(std::string& out, bool background, std::uint8_t colour) {
    static const std::array<std::array<std::string, 4>, 2> sgr = [] {
        std::array<std::array<std::string, 4>, 2> all;
        for (std::uint8_t c = 0; c < 4; ++c) {
            all[0][c] = colourSgr(false, c);
            all[1][c] = colourSgr(true, c);
        }
        return all;
    }();
    out += sgr[background][colour & 3];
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
