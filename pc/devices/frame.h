// The CGA mode-4 video buffer: 320 x 200 pixels, 2 bits a pixel, interlaced.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kFrameBytes = 16384;
inline constexpr int kBytesPerLine = 80;
inline constexpr int kOddBank = 8192;  // odd screen lines start here

using FrameBuffer = std::array<std::uint8_t, kFrameBytes>;

// Offset of the first byte of screen line `line` (0 is the top line).
constexpr int lineOffset(int line) {
    return (line % 2) * kOddBank + (line / 2) * kBytesPerLine;
}

// Colour 0..3 of pixel x of screen line `line`; the leftmost pixel of a byte is in bits 7-6.
inline std::uint8_t pixelAt(const FrameBuffer& frame, int x, int line) {
    return (frame[lineOffset(line) + x / 4] >> (6 - 2 * (x % 4))) & 3;
}
inline void setPixel(FrameBuffer& frame, int x, int line, std::uint8_t colour) {
    std::uint8_t& byte = frame[lineOffset(line) + x / 4];
    const int shift = 6 - 2 * (x % 4);
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((colour & 3) << shift));
}

// A rectangle of pixels (of the frame, or of a host's window).
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

struct Rgb {
    std::uint8_t r, g, b;
};

// Mode 4 as the video BIOS leaves it: palette 1, high intensity, black background.
inline constexpr std::array<Rgb, 4> kPalette = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x55, 0xFF, 0xFF},  // 1 light cyan
    {0xFF, 0x55, 0xFF},  // 2 light magenta
    {0xFF, 0xFF, 0xFF},  // 3 white
}};

}  // namespace pc
