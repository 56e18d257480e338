// The PNG files the picture's tools write: the preview of the title picture and the icons.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "disk/tools/title/picture.h"

namespace title {

// Writes an 8-bit image of `width` x `height`: palette indices into kPalette when `rgba` is
// false, else RGBA pixels. `rowAt(y)` gives row y, and must stay valid until the next call.
bool writePng(const std::string& path, int width, int height, bool rgba,
              const std::function<const std::uint8_t*(int)>& rowAt);

}  // namespace title
