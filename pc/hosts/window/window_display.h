// The window host: the frame in an SDL2 window, keys from it, the speaker on the sound device.
#pragma once

#include <memory>

#include "pc/hosts/shared/display.h"

namespace pc {

// Returns nullptr with a message on stderr when the host cannot start.
std::unique_ptr<Display> makeWindowDisplay(const DisplaySettings& settings);

}  // namespace pc
