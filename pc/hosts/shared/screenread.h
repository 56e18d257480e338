// Reading the frame as 40 x 25 text cells, as the trace and the terminal host show it.
#pragma once

#include <array>
#include <string>

#include "pc/devices/frame.h"

namespace pc {

struct CellReading {
    enum class Kind { Blank, Text, Other };
    Kind kind = Kind::Blank;
    char ch = ' ';  // for Text: a code 33..126
};

using ScreenCells = std::array<std::array<CellReading, 40>, 25>;

ScreenCells readScreenCells(const FrameBuffer& frame);
// One row of them (0 to 24).
void readScreenRow(const FrameBuffer& frame, int row, std::array<CellReading, 40>& cells);

// 25 rows of 40 cells, UTF-8: text cells as their character, blanks as spaces and every
// other cell as "▒".
std::array<std::string, 25> readScreenRows(const FrameBuffer& frame);

}  // namespace pc
