// PNG files: snapshots of the frame (320 x 200, the four palette colours), and any image the
// tools draw.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "pc/devices/frame.h"

namespace pc {

// What a PNG's rows hold: 2-bit or 8-bit indices into the mode-4 palette, 8-bit indices into
// a palette of the image's own, or RGBA pixels.
enum class PngPixels { Palette2, Palette8, Indexed, Rgba };

// A colour of an image's own palette, with its opacity.
struct PngColour {
    std::uint8_t r, g, b, a;
    friend bool operator==(const PngColour&, const PngColour&) = default;
};

// Writes a `width` x `height` image; `rowAt(y)` gives row y, valid until the next call.
// `palette` (at most 256 colours) is the one of PngPixels::Indexed. Returns false, and leaves
// no file begun, when the file cannot be written.
bool writePng(const std::string& path, int width, int height, PngPixels pixels,
              const std::function<const std::uint8_t*(int)>& rowAt,
              std::span<const PngColour> palette = {});

// The frame as the screen shows it.
bool writeFramePng(const FrameBuffer& frame, const std::string& path);

}  // namespace pc
