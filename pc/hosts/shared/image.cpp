#include "pc/hosts/shared/image.h"

#ifdef QZ_NO_PNG

namespace pc {

bool writePng(const std::string&, int, int, PngPixels,
              const std::function<const std::uint8_t*(int)>&, std::span<const PngColour>) {
    return false;
}

}  // namespace pc

#else

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

namespace pc {

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives in this frame.
bool writeRows(std::FILE* file, int width, int height, PngPixels pixels,
               const std::function<const std::uint8_t*(int)>& rowAt,
               std::span<const PngColour> own) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const bool rgba = pixels == PngPixels::Rgba;
    png_set_IHDR(png, info, width, height, pixels == PngPixels::Palette2 ? 2 : 8,
                 rgba ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (pixels == PngPixels::Indexed) {
        png_color palette[256];
        png_byte opacity[256];
        const int colours = static_cast<int>(std::min<std::size_t>(own.size(), 256));
        int lastSeeThrough = -1;  // the opacities stop after the last colour that is not opaque
        for (int i = 0; i < colours; ++i) {
            palette[i] = {own[i].r, own[i].g, own[i].b};
            opacity[i] = own[i].a;
            if (own[i].a != 255) lastSeeThrough = i;
        }
        png_set_PLTE(png, info, palette, colours);
        if (lastSeeThrough >= 0) png_set_tRNS(png, info, opacity, lastSeeThrough + 1, nullptr);
    } else if (!rgba) {
        png_color palette[4];
        for (int i = 0; i < 4; ++i) palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
        png_set_PLTE(png, info, palette, 4);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rowAt(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, PngPixels pixels,
              const std::function<const std::uint8_t*(int)>& rowAt,
              std::span<const PngColour> palette) {
    if (pixels == PngPixels::Indexed && (palette.empty() || palette.size() > 256)) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = writeRows(file, width, height, pixels, rowAt, palette);
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    // What was begun goes; a device or a pipe (/dev/stdout) stays.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    return false;
}

}  // namespace pc

#endif

namespace pc {

bool writeFramePng(const FrameBuffer& frame, const std::string& path) {
    // Mode 4's pixels are already packed as a 2-bit palette image packs them: four to a
    // byte, the leftmost in the top bits.
    return writePng(path, kScreenWidth, kScreenHeight, PngPixels::Palette2,
                    [&](int line) { return frame.data() + lineOffset(line); });
}

}  // namespace pc
