// PNG snapshots of the frame (320 x 200, the four palette colours).
#pragma once

#include <string>

#include "pc/devices/frame.h"

namespace pc {

// Returns false when the file cannot be written.
bool writeFramePng(const FrameBuffer& frame, const std::string& path);

}  // namespace pc
