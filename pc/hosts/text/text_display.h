// The text host: the run as plain lines on standard output, for screen readers, braille
// displays, pipes and remote shells; the keys from lines of standard input.
#pragma once

#include <memory>

#include "pc/hosts/shared/display.h"

namespace pc {

// Returns nullptr with a message on stderr when PC_TEXT holds an unknown option.
std::unique_ptr<Display> makeTextDisplay(const DisplaySettings& settings);

}  // namespace pc
