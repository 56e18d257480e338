#include "pc/hosts/window/frame_scale.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

// The taps of one axis: `source` frame pixels shown on `output` pixels. Enlarged, a frame
// pixel covers output/source pixels: those it covers whole take its colour, and the one it
// shares with its neighbour is mixed by how much of it each covers. That is the frame scaled
// by the whole factor with every remaining fraction filtered, with at most one mixed pixel
// at each edge; an exact whole scale mixes none. Integer arithmetic keeps that exact.
// Made smaller than the frame, the output samples it linearly.
std::vector<ScaleTap> axisTaps(int source, int output) {
    std::vector<ScaleTap> taps(static_cast<std::size_t>(output));
    const std::int64_t n = source, big = output;
    for (std::int64_t o = 0; o < big; ++o) {
        ScaleTap& tap = taps[static_cast<std::size_t>(o)];
        std::int64_t from, num, den;
        if (big >= n) {
            from = o * n / big;
            // Of the output pixel [o, o + 1), the part past the frame pixel's right edge.
            num = (o + 1) * n - (from + 1) * big;
            den = n;
        } else {
            // The output pixel's centre, half a frame pixel back, in frame pixels.
            const std::int64_t centre = (2 * o + 1) * n - big;
            from = centre / (2 * big);
            num = centre - from * 2 * big;
            den = 2 * big;
        }
        if (from >= n - 1) {
            from = n - 1;
            num = 0;
        }
        const std::int64_t weight = num <= 0 ? 0 : (num * 256 + den / 2) / den;
        if (weight == 0) {
            tap = {static_cast<std::uint16_t>(from), 0};
        } else if (weight >= 256) {
            tap = {static_cast<std::uint16_t>(from + 1), 0};
        } else {
            tap = {static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(weight)};
        }
    }
    return taps;
}

std::uint32_t channel(std::uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

std::uint32_t mixPixels(std::uint32_t a, std::uint32_t b, std::uint32_t weight,
                        const PixelFormat& f) {
    if (a == b) return a;
    const auto mix = [&](int shift) {
        const std::uint32_t value =
            (channel(a, shift) * (256 - weight) + channel(b, shift) * weight + 128) >> 8;
        return value << shift;
    };
    return f.opaque | mix(f.redShift) | mix(f.greenShift) | mix(f.blueShift);
}

// The output pixels [lo, hi) along an axis whose taps read frame pixels of [from, to).
std::pair<int, int> outputRange(const std::vector<ScaleTap>& taps, int from, int to) {
    const auto lo = std::partition_point(taps.begin(), taps.end(), [&](const ScaleTap& t) {
        return t.first + (t.weight > 0 ? 1 : 0) < from;
    });
    const auto hi =
        std::partition_point(lo, taps.end(), [&](const ScaleTap& t) { return t.first < to; });
    return {static_cast<int>(lo - taps.begin()), static_cast<int>(hi - taps.begin())};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width);
    const int y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

FramePlacement placeFrame(int drawableWidth, int drawableHeight) {
    FramePlacement p;
    if (drawableWidth <= 0 || drawableHeight <= 0) return p;
    const std::int64_t w = drawableWidth, h = drawableHeight;
    std::int64_t width, height;
    if (w * 3 >= h * 4) {  // wider than 4:3: the height is filled
        height = h;
        width = std::min(w, (4 * h + 1) / 3);
    } else {
        width = w;
        height = std::min(h, (3 * w + 2) / 4);
    }
    p.width = static_cast<int>(std::max<std::int64_t>(1, width));
    p.height = static_cast<int>(std::max<std::int64_t>(1, height));
    p.x = (drawableWidth - p.width) / 2;
    p.y = (drawableHeight - p.height) / 2;
    p.wholeX = std::max(1, p.width / kScreenWidth);
    p.wholeY = std::max(1, p.height / kScreenHeight);
    p.exact = p.width == kScreenWidth * p.wholeX && p.height == kScreenHeight * p.wholeY;
    return p;
}

FrameScale makeFrameScale(int drawableWidth, int drawableHeight, const PixelFormat& format) {
    FrameScale s;
    s.placement = placeFrame(drawableWidth, drawableHeight);
    s.format = format;
    if (s.placement.width > 0) {
        s.columns = axisTaps(kScreenWidth, s.placement.width);
        s.rows = axisTaps(kScreenHeight, s.placement.height);
    }
    for (int i = 0; i < 4; ++i) {
        const Rgb& c = kPalette[static_cast<std::size_t>(i)];
        s.colours[i] = format.opaque | (std::uint32_t{c.r} << format.redShift) |
                       (std::uint32_t{c.g} << format.greenShift) |
                       (std::uint32_t{c.b} << format.blueShift);
    }
    return s;
}

PixelRect scaledRect(const FrameScale& scale, const PixelRect& changed) {
    const PixelRect frame{0, 0, kScreenWidth, kScreenHeight};
    const PixelRect source = intersect(changed, frame);
    if (source.empty() || scale.columns.empty()) return {};
    const auto [x0, x1] = outputRange(scale.columns, source.x, source.x + source.width);
    const auto [y0, y1] = outputRange(scale.rows, source.y, source.y + source.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {scale.placement.x + x0, scale.placement.y + y0, x1 - x0, y1 - y0};
}

PixelRect scaleFrame(const FrameBuffer& frame, const FrameScale& scale, const PixelRect& changed,
                     Canvas& canvas) {
    const PixelRect out =
        intersect(scaledRect(scale, changed), PixelRect{0, 0, canvas.width, canvas.height});
    if (out.empty()) return {};
    const int left = out.x - scale.placement.x;
    const int top = out.y - scale.placement.y;
    const auto width = static_cast<std::size_t>(out.width);

    // Two frame lines scaled across, kept while the output rows still read them.
    struct Line {
        int row = -1;
        std::vector<std::uint32_t> pixels;
    };
    Line lines[2];
    for (Line& line : lines) line.pixels.resize(width);
    const auto scaledLine = [&](int row, int keep) -> const std::uint32_t* {
        for (const Line& line : lines)
            if (line.row == row) return line.pixels.data();
        Line& line = lines[0].row == keep ? lines[1] : lines[0];
        line.row = row;
        for (std::size_t i = 0; i < width; ++i) {
            const ScaleTap tap = scale.columns[static_cast<std::size_t>(left) + i];
            const std::uint32_t a = scale.colours[pixelAt(frame, tap.first, row)];
            line.pixels[i] = tap.weight == 0
                                 ? a
                                 : mixPixels(a, scale.colours[pixelAt(frame, tap.first + 1, row)],
                                             tap.weight, scale.format);
        }
        return line.pixels.data();
    };

    for (int y = 0; y < out.height; ++y) {
        const ScaleTap tap = scale.rows[static_cast<std::size_t>(top + y)];
        std::uint32_t* dest =
            canvas.pixels + static_cast<std::ptrdiff_t>(out.y + y) * canvas.pitch + out.x;
        const std::uint32_t* upper = scaledLine(tap.first, -1);
        if (tap.weight == 0) {
            std::memcpy(dest, upper, width * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* lower = scaledLine(tap.first + 1, tap.first);
        upper = scaledLine(tap.first, tap.first + 1);
        for (std::size_t i = 0; i < width; ++i)
            dest[i] = mixPixels(upper[i], lower[i], tap.weight, scale.format);
    }
    return out;
}

}  // namespace pc
