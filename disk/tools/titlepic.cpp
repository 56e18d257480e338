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
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "disk/tools/title/picture.h"

namespace {

using namespace title;

bool writePreview(const Canvas& c, const std::string& path) {
    constexpr int sx = 5, sy = 6;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth * sx, kHeight * sy, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4];
    for (int i = 0; i < 4; ++i) palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
    png_set_PLTE(png, info, palette, 4);
    png_write_info(png, info);
    std::vector<png_byte> row(kWidth * sx);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth * sx; ++x) row[x] = c.pixels[y * kWidth + x / sx];
        for (int r = 0; r < sy; ++r) png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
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
