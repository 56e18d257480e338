// The title picture's drawing, shared by the tool that writes it as the disk's MAINSCRN.BIT
// and the one that draws the desktop icons from the robot's face.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace title {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kBufferBytes = 16384;

enum Colour : std::uint8_t { Black = 0, Cyan = 1, Magenta = 2, White = 3 };

struct Canvas {
    std::array<std::uint8_t, kWidth * kHeight> pixels{};
};

// Where the game draws: texts in 8 x 8 cells of columns 3..36, and the light squares.
struct Area {
    int x0, y0, x1, y1;
    const char* name;
};
std::vector<Area> reservedAreas();

Canvas drawPicture();
// The robot's head alone, as drawPicture draws it; pixels it leaves alone keep their value.
void drawRobot(Canvas& c);
// For the preview only: the light squares and some text where the game puts them.
void drawDemo(Canvas& c);

// The raw image of the interlaced video buffer.
std::vector<std::uint8_t> toVideoBuffer(const Canvas& c);

}  // namespace title
