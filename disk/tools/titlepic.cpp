// Draws the title picture (THE QUIZZATRON and the robot) and writes it as the raw image of
// the mode-4 video buffer that the game copies to the screen.
//
//   titlepic PICTURE.BIT [--png PREVIEW.png [--demo]]
//
// The preview shows the picture as a 4:3 screen showed it: each pixel 5 wide and 6 tall;
// with --demo it also shows lit squares and sample text where the game puts them.
// The game writes its texts over the question window, the input area and the prompt lines
// and paints the light squares itself, so those pixels stay colour 0; the tool refuses to
// write a picture that draws into them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "disk/tools/title/picture.h"
#include "pc/hosts/shared/image.h"

namespace {

using namespace title;

bool writePreview(const Canvas& c, const std::string& path) {
    // Each pixel 5 wide and 6 high: the picture at the 4:3 it was seen at.
    constexpr int sx = 5, sy = 6;
    std::vector<std::uint8_t> row(kWidth * sx);
    return pc::writePng(path, kWidth * sx, kHeight * sy, pc::PngPixels::Palette8, [&](int y) {
        for (int x = 0; x < kWidth * sx; ++x) row[x] = c.pixels[(y / sy) * kWidth + x / sx];
        return row.data();
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::string out, preview;
    bool demo = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--png" && i + 1 < argc)
            preview = argv[++i];
        else if (arg == "--demo")
            demo = true;
        else if (out.empty() && arg.rfind("--", 0) != 0)
            out = arg;
        else
            out.clear(), i = argc;
    }
    if (out.empty()) {
        std::cerr << "usage: titlepic PICTURE.BIT [--png PREVIEW.png [--demo]]\n";
        return 2;
    }

    Canvas picture = drawPicture();
    for (const Area& a : reservedAreas())
        for (int y = a.y0; y <= a.y1; ++y)
            for (int x = a.x0; x <= a.x1; ++x)
                if (picture.pixels[y * kWidth + x] != Black) {
                    std::cerr << "titlepic: the picture draws into the " << a.name << " at x " << x
                              << ", line " << y << "\n";
                    return 1;
                }

    std::vector<std::uint8_t> buffer = toVideoBuffer(picture);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(buffer.data()), kBufferBytes);
    file.close();
    std::error_code ec;
    if (!file || std::filesystem::file_size(out, ec) != kBufferBytes || ec) {
        std::cerr << "titlepic: " << out << " cannot be written as " << kBufferBytes << " bytes\n";
        std::filesystem::remove(out, ec);
        return 1;
    }
    if (demo) drawDemo(picture);
    if (!preview.empty() && !writePreview(picture, preview)) {
        std::cerr << "titlepic: " << preview << " cannot be written\n";
        return 1;
    }
    return 0;
}
