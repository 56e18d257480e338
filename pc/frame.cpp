/*
 * Reads and writes single pixels in a frame that packs four two-bit pixels into each byte, the
 * leftmost in the highest bits.
 */
#include "pc/frame.h"

namespace pc {

namespace {
// For x = 5 the shift is 4.
int shiftOf(int x) {
    return 6 - 2 * (x % 4);
}
}  // namespace

std::uint8_t pixelAt(const FrameBuffer& frame, int x, int line) {
    const std::uint8_t byte = frame[lineOffset(line) + x / 4];
    return (byte >> shiftOf(x)) & 3;
}

void setPixel(FrameBuffer& frame, int x, int line, std::uint8_t colour) {
    std::uint8_t& byte = frame[lineOffset(line) + x / 4];
    const int shift = shiftOf(x);
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((colour & 3) << shift));
}

}  // namespace pc
