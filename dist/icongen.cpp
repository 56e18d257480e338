// Draws the desktop icons: the robot's face of the title picture, as the screen showed it
// (pixels 1.2 times as tall as wide), on a transparent square.
//
//   icongen DIR SIZE...    writes DIR/SIZExSIZE/apps/quizzatron.png for each size

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "disk/tools/title/picture.h"
#include "pc/hosts/shared/image.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t kClear = 4;  // a pixel the robot does not draw
constexpr double kPixelAspect = 1.2;
constexpr int kSamples = 8;  // per output pixel and direction

struct Face {
    title::Canvas canvas;
    int x0 = title::kWidth, y0 = title::kHeight, x1 = -1, y1 = -1;  // its bounds, inclusive
};

Face drawFace() {
    Face f;
    f.canvas.pixels.fill(kClear);
    title::drawRobot(f.canvas);
    for (int y = 0; y < title::kHeight; ++y)
        for (int x = 0; x < title::kWidth; ++x)
            if (f.canvas.pixels[y * title::kWidth + x] != kClear) {
                f.x0 = std::min(f.x0, x), f.x1 = std::max(f.x1, x);
                f.y0 = std::min(f.y0, y), f.y1 = std::max(f.y1, y);
            }
    return f;
}

// RGBA rows, the face centred and as large as the square allows; each output pixel is the
// average of the picture under it, so small sizes stay recognisable and large ones sharp.
std::vector<std::uint8_t> render(const Face& f, int size) {
    const double width = f.x1 - f.x0 + 1;
    const double height = (f.y1 - f.y0 + 1) * kPixelAspect;
    const double scale = size / std::max(width, height);
    const double left = (size - width * scale) / 2, top = (size - height * scale) / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4, 0);
    for (int oy = 0; oy < size; ++oy)
        for (int ox = 0; ox < size; ++ox) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i) {
                    const double u = (ox + (i + 0.5) / kSamples - left) / scale;
                    const double v = (oy + (j + 0.5) / kSamples - top) / scale / kPixelAspect;
                    if (u < 0 || v < 0 || u >= width || v >= f.y1 - f.y0 + 1) continue;
                    const int x = f.x0 + static_cast<int>(u), y = f.y0 + static_cast<int>(v);
                    const std::uint8_t p = f.canvas.pixels[y * title::kWidth + x];
                    if (p == kClear) continue;
                    r += pc::kPalette[p].r, g += pc::kPalette[p].g, b += pc::kPalette[p].b, a += 1;
                }
            std::uint8_t* px = &out[(static_cast<std::size_t>(oy) * size + ox) * 4];
            if (a > 0) {
                px[0] = static_cast<std::uint8_t>(r / a + 0.5);
                px[1] = static_cast<std::uint8_t>(g / a + 0.5);
                px[2] = static_cast<std::uint8_t>(b / a + 0.5);
                px[3] = static_cast<std::uint8_t>(255 * a / (kSamples * kSamples) + 0.5);
            }
        }
    return out;
}

// In indexed colour where the icon has at most 256 colours (the same pixels in about half the
// bytes: the page fetches one as it opens), as RGBA otherwise.
bool writeIcon(const fs::path& path, const std::vector<std::uint8_t>& rgba, int size) {
    std::vector<pc::PngColour> palette;
    std::vector<std::uint8_t> indices;
    indices.reserve(rgba.size() / 4);
    for (std::size_t i = 0; i < rgba.size() && palette.size() <= 256; i += 4) {
        const pc::PngColour c{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
        const auto found = std::find(palette.begin(), palette.end(), c);
        indices.push_back(static_cast<std::uint8_t>(found - palette.begin()));
        if (found == palette.end()) palette.push_back(c);
    }
    if (palette.size() <= 256)
        return pc::writePng(
            path.string(), size, size, pc::PngPixels::Indexed,
            [&](int y) { return &indices[static_cast<std::size_t>(y) * size]; }, palette);
    return pc::writePng(path.string(), size, size, pc::PngPixels::Rgba,
                        [&](int y) { return &rgba[static_cast<std::size_t>(y) * size * 4]; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: icongen DIR SIZE...\n";
        return 2;
    }
    const Face face = drawFace();
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::cerr << "icongen: " << argv[i] << " is no icon size\n";
            return 2;
        }
        const std::string edge = std::to_string(size);
        const fs::path dir = fs::path(argv[1]) / (edge + "x" + edge) / "apps";
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec || !writeIcon(dir / "quizzatron.png", render(face, size), size)) {
            std::cerr << "icongen: cannot write " << (dir / "quizzatron.png").string() << "\n";
            return 1;
        }
    }
    return 0;
}
