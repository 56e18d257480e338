// The graphics mode, pixels and lines, the light rows and the title picture.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "game/screen/screen.h"
#include "pc/devices/dos.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "pc/devices/video.h"

namespace game {

namespace {

constexpr int kLines = pc::kScreenHeight;
constexpr unsigned kModeFourLargestX = pc::kScreenWidth - 1;

// Start offsets of the screen lines in the video buffer, indexed by graphics y (from the
// bottom line).
constexpr std::array<std::uint16_t, kLines> kLineStarts = [] {
    std::array<std::uint16_t, kLines> starts{};
    for (int y = 0; y < kLines; ++y)
        starts[y] = static_cast<std::uint16_t>(pc::lineOffset(kLines - 1 - y));
    return starts;
}();

constexpr int kSquares = 10;
constexpr int kSquareSize = 7;
constexpr int kSquarePitch = 8;

struct LightRow {
    int column;
    int y;
};
// Left panel lowest to highest, then the right panel.
constexpr std::array<LightRow, 6> kLightRows = {
    {{3, 84}, {3, 92}, {3, 100}, {26, 84}, {26, 92}, {26, 100}}};

}  // namespace

void setVideoMode(Screen& s, int mode) {
    if (mode == kGraphicsMode) s.largestX = kModeFourLargestX;
    pc::setVideoMode(s.machine.video, mode);
}

void setDrawColour(Screen& s, int colour) {
    switch (colour) {
        case 1:
        case 'C':
        case 'c':
        case 'G':
        case 'g':
            s.drawColour = 1;
            break;
        case 2:
        case 'M':
        case 'm':
        case 'R':
        case 'r':
            s.drawColour = 2;
            break;
        case 3:
        case 'W':
        case 'w':
        case 'Y':
        case 'y':
            s.drawColour = 3;
            break;
        default:
            s.drawColour = 0;
    }
}

void plotPoint(Screen& s, int x, int y) {
    // Compared as unsigned, a negative coordinate is too large as well.
    if (static_cast<unsigned>(x) > s.largestX || static_cast<unsigned>(y) >= kLines) return;
    std::uint8_t& byte = s.machine.video.frame[kLineStarts[y] + x / 4];
    const int shift = 6 - 2 * (x % 4);
    byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((s.drawColour & 3) << shift));
}

namespace {

// plotPoint for every x from `first` to `last` on every graphics line from `low` to `high`,
// a byte at a time: a light square is seven such lines, and every thinking step draws ten.
void plotBox(Screen& s, int first, int last, int low, int high) {
    // plotPoint leaves out the points off the screen, a negative x or y among them.
    const long from = std::max(first, 0);
    const long to = std::min<long>(last, s.largestX);
    if (from > to) return;
    const long firstByte = from / 4;
    const long lastByte = to / 4;
    // The pixels of the span in its first and last byte; the leftmost pixel is in the top bits.
    auto firstMask = static_cast<std::uint8_t>(0xFF >> (2 * (from % 4)));
    const auto lastMask = static_cast<std::uint8_t>(0xFF << (6 - 2 * (to % 4)));
    if (firstByte == lastByte) firstMask &= lastMask;
    const auto colours = static_cast<std::uint8_t>((s.drawColour & 3) * 0x55);
    auto paint = [colours](std::uint8_t& byte, std::uint8_t mask) {
        byte = static_cast<std::uint8_t>((byte & ~mask) | (colours & mask));
    };
    for (int y = std::max(low, 0); y <= std::min(high, kLines - 1); ++y) {
        std::uint8_t* line = &s.machine.video.frame[kLineStarts[y]];
        paint(line[firstByte], firstMask);
        if (firstByte == lastByte) continue;
        for (long byte = firstByte + 1; byte < lastByte; ++byte) line[byte] = colours;
        paint(line[lastByte], lastMask);
    }
}

}  // namespace

void drawLine(Screen& s, int x1, int y1, int x2, int y2) {
    s.currentPoint = {x2, y2};
    if (y1 == y2) {
        plotBox(s, std::min(x1, x2), std::max(x1, x2), y1, y1);
        return;
    }
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) plotPoint(s, x1, y);
        return;
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dx = x2 - x1;
    const int dy = std::abs(y2 - y1);
    const int stepY = y2 > y1 ? 1 : -1;
    int x = x1;
    int y = y1;
    if (dx >= dy) {
        int error = 2 * dy - dx;
        for (int n = 0; n <= dx; ++n) {
            plotPoint(s, x, y);
            if (error > 0) {
                y += stepY;
                error -= 2 * dx;
            }
            error += 2 * dy;
            ++x;
        }
    } else {
        int error = 2 * dx - dy;
        for (int n = 0; n <= dy; ++n) {
            plotPoint(s, x, y);
            if (error > 0) {
                ++x;
                error -= 2 * dy;
            }
            error += 2 * dx;
            y += stepY;
        }
    }
}

void drawLightRow(Screen& s, int column, int y) {
    if (column < 10) ++column;
    int x = kSquarePitch * column;
    const int bottom = y + 8;
    randomByte(s);  // only advances the random state
    for (int square = 0; square < kSquares; ++square) {
        setDrawColour(s, (randomByte(s) & 1) ? 3 : 2);
        // What drawLine(x, v, x + 6, v) for v = bottom to bottom + 6 does, in one go.
        const int right = x + kSquareSize - 1;
        const int top = bottom + kSquareSize - 1;
        plotBox(s, x, right, bottom, top);
        s.currentPoint = {right, top};
        x += kSquarePitch;
    }
}

void showTitlePicture(Screen& s, const ShowWelcome& showWelcome) {
    pc::Machine& m = s.machine;
    const std::unique_ptr<std::uint8_t[]> picture(new (std::nothrow)
                                                      std::uint8_t[kTitlePictureBytes]);
    if (!picture) return;
    const int handle = pc::dosOpen(m, kTitlePictureFile, pc::OpenMode::Read);
    if (handle < 0) return;
    const int read =
        pc::dosRead(m, handle, std::span<std::uint8_t>(picture.get(), kTitlePictureBytes));
    pc::dosClose(m, handle);
    const int bytes = std::clamp(read, 0, kTitlePictureBytes);  // a failed read gives nothing

    if (showWelcome) showWelcome(s);
    std::copy_n(picture.get(), bytes, m.video.frame.begin());
    for (const LightRow& row : kLightRows) drawLightRow(s, row.column, row.y);
}

}  // namespace game
