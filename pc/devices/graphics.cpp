/*
 * Starts mode 4 with colour 3 as the drawing colour, and masks later colours to two bits, so 5
 * becomes 1.
 */
#include "pc/devices/graphics.h"

namespace pc {

namespace {
constexpr int kCgaMode = 4;
constexpr int kMaxColour = 3;
}  // namespace

void initGraph(Video& video, Graphics& graphics) {
    setVideoMode(video, kCgaMode);
    graphics.colour = kMaxColour;
}

void setColor(Graphics& graphics, int colour) {
    graphics.colour = colour & kMaxColour;
}

int getColor(const Graphics& graphics) {
    return graphics.colour;
}

}  // namespace pc
