#include "pc/hosts/window/notice.h"

#include <algorithm>

#include "pc/devices/font.h"

namespace pc {

std::string driveNotice(const Drive& drive) {
    const Disk* disk = diskInDrive(drive);
    return disk ? "Drive A: " + diskName(*disk) : std::string("Drive A: empty");
}

std::string windowTitle(const std::string& program, const Drive& drive, const std::string& note) {
    std::string title = program + " - " + driveNotice(drive) + " - Ctrl+F4: next disk";
    if (!note.empty()) title += " - " + note;
    return title;
}

NoticePlace placeNotice(std::string_view text, int windowHeight) {
    NoticePlace place;
    place.pixel = std::clamp(windowHeight / 300, 1, 4);
    const int pad = 3 * place.pixel, margin = 2 * place.pixel;
    const int width = static_cast<int>(text.size()) * 8 * place.pixel + 2 * pad;
    const int height = 8 * place.pixel + 2 * pad;
    place.box = {margin, windowHeight - margin - height, width, height};
    return place;
}

void drawNotice(Canvas& canvas, const NoticePlace& place, std::string_view text,
                const FrameScale& scale) {
    const PixelFormat& f = scale.format;
    const std::uint32_t dark =
        f.opaque | (0x20u << f.redShift) | (0x20u << f.greenShift) | (0x20u << f.blueShift);
    const std::uint32_t light = scale.colours[3];
    const PixelRect& box = place.box;
    const int size = place.pixel;
    const int pad = 3 * size;
    const auto fill = [&](int x0, int y0, int w, int h, std::uint32_t colour) {
        const int x1 = std::min(x0 + w, canvas.width), y1 = std::min(y0 + h, canvas.height);
        for (int y = std::max(0, y0); y < y1; ++y)
            for (int x = std::max(0, x0); x < x1; ++x)
                canvas.pixels[static_cast<std::ptrdiff_t>(y) * canvas.pitch + x] = colour;
    };
    fill(box.x, box.y, box.width, box.height, dark);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = builtinGlyph(static_cast<std::uint8_t>(text[i]));
        const int left = box.x + pad + static_cast<int>(i) * 8 * size;
        for (int row = 0; row < 8; ++row) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!(glyph[static_cast<std::size_t>(row)] & (0x80 >> bit))) continue;
                fill(left + bit * size, box.y + pad + row * size, size, size, light);
            }
        }
    }
}

}  // namespace pc
