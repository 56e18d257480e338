// The terminal host: the screen reading in a terminal, keys in raw mode, the speaker on the
// sound device when there is one.
#pragma once

#include <memory>

#include "pc/hosts/shared/display.h"

namespace pc {

// Returns nullptr with a message on stderr when the host cannot start.
std::unique_ptr<Display> makeTerminalDisplay(const DisplaySettings& settings);

}  // namespace pc
