// Video BIOS services (interrupt 10h) that the programs use, over the mode-4 frame.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/devices/frame.h"

namespace pc {

struct Video {
    FrameBuffer frame{};
    int mode = 3;
    int cursorRow = 0;  // cursor of display page 0
    int cursorColumn = 0;
    // The frame as a host last took it, so that the host draws only what changed since.
    FrameBuffer taken{};
    bool everTaken = false;
};

// Function 00h. Mode 4 clears the frame to colour 0.
void setVideoMode(Video& video, int mode);

// Function 02h, page 0.
void setCursorPosition(Video& video, int row, int column);

// Function 09h in graphics mode: draws the built-in glyph `count` times from the cursor
// (the cursor does not move). The glyph takes the low two bits of the attribute over
// colour 0; with bit 7 set the glyph is combined with the cell by exclusive-or instead.
// Cells outside the 40 x 25 grid are dropped.
void writeCharAndAttribute(Video& video, std::uint8_t code, std::uint8_t attribute, int count);

// The parts of the frame that changed since the last call, as a few rectangles of pixels
// (at most kMaxFrameChanges; the whole frame at the first call), top to bottom.
inline constexpr std::size_t kMaxFrameChanges = 8;
std::vector<PixelRect> takeFrameChanges(Video& video);

}  // namespace pc
