// Where the 320 x 200 frame goes in a window, and the frame scaled into the window's pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/devices/frame.h"

namespace pc {

struct FramePlacement {
    int x = 0, y = 0;  // top left corner, in drawable pixels
    int width = 0, height = 0;
    int wholeX = 1, wholeY = 1;  // the whole part of the scale along each axis
    bool exact = false;          // every frame pixel is a block of wholeX x wholeY pixels
};

// A CRT showed the frame at 4:3: the picture is 4:3 within a pixel, as large as fits,
// centred. Frame pixels are scaled by the largest whole factors and only the remainder is
// filtered, so that a pixel stays a crisp block with at most one mixed pixel at its edges.
FramePlacement placeFrame(int drawableWidth, int drawableHeight);

// One output pixel along an axis: frame pixel `first`, blended with the next one by
// weight/256.
struct ScaleTap {
    std::uint16_t first = 0;
    std::uint16_t weight = 0;  // 0..255
};

// A 32-bit pixel with 8-bit channels at these shifts (what window surfaces use).
struct PixelFormat {
    int redShift = 16, greenShift = 8, blueShift = 0;
    std::uint32_t opaque = 0xFF000000u;  // bits set in every pixel
};

struct FrameScale {
    FramePlacement placement;
    std::vector<ScaleTap> columns, rows;  // one per pixel of the picture
    PixelFormat format;
    std::uint32_t colours[4] = {};  // the palette in `format`
};

FrameScale makeFrameScale(int drawableWidth, int drawableHeight, const PixelFormat& format);

struct Canvas {
    std::uint32_t* pixels = nullptr;
    int pitch = 0;  // in pixels
    int width = 0, height = 0;
};

// The picture's pixels that show frame pixels of `changed` (empty when it is empty).
PixelRect scaledRect(const FrameScale& scale, const PixelRect& changed);

// Converts and scales the frame pixels of `changed` into the canvas, touching only the
// picture's pixels that show them, and returns those.
PixelRect scaleFrame(const FrameBuffer& frame, const FrameScale& scale, const PixelRect& changed,
                     Canvas& canvas);

}  // namespace pc
