// A screen full of text, for the benchmarks that read screens: every cell a character, the
// rows in the three colours.
#pragma once

#include "pc/devices/video.h"

inline void fillWithText(pc::Video& video) {
    pc::setVideoMode(video, 4);
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 40; ++column) {
            pc::setCursorPosition(video, row, column);
            pc::writeCharAndAttribute(video, static_cast<std::uint8_t>(33 + (row + column) % 94),
                                      static_cast<std::uint8_t>(1 + row % 3), 1);
        }
    }
}
