// The terminal's status line: what drive A holds, in the cells there are.
#pragma once

#include <string>
#include <string_view>

#include "pc/devices/drive.h"

namespace pc {

// The line for `cells` cells: the disk's name first, then as much of the rest (which disk of
// how many, the key that changes it) as fits; a name too long is cut.
std::string statusLine(const Drive& drive, int cells);

// `text` in at most `cells` cells, cut at its start ("…" and its end stay: a path's file).
std::string fitFromEnd(std::string_view text, int cells);

}  // namespace pc
