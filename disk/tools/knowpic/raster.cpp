// The picture in pixels, its labels in the PC's own 8 x 8 characters.
#include "disk/tools/knowpic/picture_detail.h"
#include "pc/devices/font.h"

namespace disk {

// Paints the laid-out drawing into a buffer of palette indices: the boxes in their order, then the
// labels' glyphs over them. An Ink's number serves as its index into the palette, so kInks must
// keep the order of the enum, and the 0 that fills the buffer at first is Paper. plot drops
// whatever falls outside the picture.
Raster drawRaster(const KnowledgeTable& table, std::string_view title) {
    const picture::Drawing d = picture::layOut(table, title);
    Raster r;
    r.width = d.width;
    r.height = d.height;
    r.pixels.assign(static_cast<std::size_t>(r.width) * r.height, 0);
    for (const picture::Rgb& rgb : picture::kInks)
        r.palette.insert(r.palette.end(), {rgb.r, rgb.g, rgb.b});
    auto plot = [&](int x, int y, picture::Ink ink) {
        if (x >= 0 && y >= 0 && x < r.width && y < r.height)
            r.pixels[static_cast<std::size_t>(y) * r.width + x] = static_cast<std::uint8_t>(ink);
    };
    for (const picture::Box& b : d.boxes)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) plot(x, y, b.ink);
    for (const picture::Label& l : d.labels)
        for (std::size_t i = 0; i < l.text.size(); ++i) {
            const pc::Glyph& glyph = pc::builtinGlyph(static_cast<std::uint8_t>(l.text[i]));
            const int step = static_cast<int>(i) * picture::kGlyph;
            for (int gy = 0; gy < 8; ++gy)
                for (int gx = 0; gx < 8; ++gx) {
                    // The top bit is the leftmost pixel. For a first character it lands in column
                    // l.x when upright, and in row l.y - 1 when turned, with the right edge at l.y
                    // - 8.
                    if (!(glyph[gy] & (0x80 >> gx))) continue;
                    // Turned a quarter left, the glyph's top faces left and the text reads up.
                    if (l.upward)
                        plot(l.x + gy, l.y - step - 1 - gx, picture::Ink::Text);
                    else
                        plot(l.x + step + gx, l.y + gy, picture::Ink::Text);
                }
        }
    return r;
}

}  // namespace disk
