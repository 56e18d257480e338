/*
 * Words, places and draws the small box that tells what is in drive A, and words the window's
 * title. At each drawing drawNoticeOver gets a box from placeNotice, wipes the old one if it moved
 * or expired, and calls drawNotice when the box is missing, out of date or painted over.
 * DriveNotice carries the state between calls, and the frame's changes must already be on the
 * canvas.
 */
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
    // A window 960 high gives 3: the 14 characters of "Drive A: empty" then take a box of 354 by
    // 42 pixels at x 6, y 912.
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
    // The clipping is done here, since a long text can make the box wider than the window.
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
                // The highest bit of a row is its leftmost pixel.
                if (!(glyph[static_cast<std::size_t>(row)] & (0x80 >> bit))) continue;
                fill(left + bit * size, box.y + pad + row * size, size, size, light);
            }
        }
    }
}

void drawNoticeOver(DriveNotice& notice, bool on, const FrameBuffer& frame, const FrameScale& scale,
                    Canvas& canvas, std::vector<PixelRect>& drawn) {
    const NoticePlace place = on ? placeNotice(notice.text, canvas.height) : NoticePlace{};
    if (notice.drawn && (!on || place.box != notice.place.box)) {
        const PixelRect& box = notice.place.box;
        // Blanked first because the box may reach beyond the picture, where scaleFrame draws
        // nothing.
        for (int y = std::max(0, box.y); y < std::min(canvas.height, box.y + box.height); ++y)
            std::fill(canvas.pixels + y * canvas.pitch + std::max(0, box.x),
                      canvas.pixels + y * canvas.pitch + std::min(canvas.width, box.x + box.width),
                      scale.format.opaque);
        // The frame pixels the box covered, with one to spare on each side.
        const FramePlacement& p = scale.placement;
        if (p.width > 0) {
            // Window pixels back to frame pixels, multiplied before dividing to lose less: with a
            // picture of 1600 by 1200 at 0, 0, a box at 8, 1136 of 472 by 56 gives columns 0 to 98
            // and rows 188 to 200, ends excluded. scaleFrame cuts off what lies outside the frame.
            const int x0 = (box.x - p.x) * kScreenWidth / p.width - 1;
            const int x1 = (box.x + box.width - p.x) * kScreenWidth / p.width + 2;
            const int y0 = (box.y - p.y) * kScreenHeight / p.height - 1;
            const int y1 = (box.y + box.height - p.y) * kScreenHeight / p.height + 2;
            scaleFrame(frame, scale, {x0, y0, x1 - x0, y1 - y0}, canvas);
        }
        drawn.push_back(box);
        notice.drawn = false;
    }
    if (!on) {
        notice.text.clear();
        return;
    }
    // A new text of the same length leaves the box as it was, so only the changed flag tells of
    // it.
    bool touched = !notice.drawn || notice.changed;
    // Frame changes drawn under the box have overwritten it; rectangles that only share an edge do
    // not count.
    for (const PixelRect& r : drawn)
        touched |= r.x < place.box.x + place.box.width && place.box.x < r.x + r.width &&
                   r.y < place.box.y + place.box.height && place.box.y < r.y + r.height;
    if (!touched) return;
    notice.place = place;
    drawNotice(canvas, notice.place, notice.text, scale);
    drawn.push_back(notice.place.box);
    notice.drawn = true;
    notice.changed = false;
}

}  // namespace pc
