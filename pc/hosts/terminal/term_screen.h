// The frame as terminal cells: the screen reading's text as characters, every other cell as
// a half-block in the palette's colours; and the output that brings a terminal from one such
// screen to the next.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/devices/frame.h"
#include "pc/devices/video.h"

namespace pc {

struct TermCell {
    enum class Kind { Blank, Text, HalfBlocks };
    Kind kind = Kind::Blank;
    char ch = ' ';           // for Text
    std::uint8_t upper = 0;  // Text: its colour; HalfBlocks: the upper half's colour
    std::uint8_t lower = 0;  // HalfBlocks: the lower half's colour
    bool operator==(const TermCell&) const = default;
};

inline constexpr int kTermRows = 25, kTermColumns = 40;
using TermScreen = std::array<std::array<TermCell, kTermColumns>, kTermRows>;

// The colour that fills most of an area (counts of colours 0..3); a tie goes to a colour
// over black, so that thin lines stay visible, then to the lower number.
std::uint8_t dominantColour(const std::array<int, 4>& counts);

// The colours of the upper and lower halves (8 x 4 pixels each) of cell (row, column).
struct HalfColours {
    std::uint8_t upper, lower;
};
HalfColours halfBlockColours(const FrameBuffer& frame, int row, int column);

TermScreen terminalScreen(const FrameBuffer& frame);

// Brings `screen` up to the video's frame by reading again only the rows that changed since
// the frame's changes were last taken (all of them the first time). `screen` must hold the
// frame as it was then.
void updateTerminalScreen(Video& video, TermScreen& screen);

// The escape sequences that draw `now` at (top, left) (0-based terminal position) over a
// terminal showing `before` there; everything when `before` is null.
std::string drawChanges(const TermScreen* before, const TermScreen& now, int top, int left);

}  // namespace pc
