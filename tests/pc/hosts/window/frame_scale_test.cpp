// The window's picture: where the frame goes, and its sharp scaling, in whole or in part.
#include "pc/hosts/window/frame_scale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/devices/frame.h"
#include "pc/devices/video.h"

namespace {

struct PlacementCase {
    int width, height;  // the window's drawable
    int x, y, w, h;     // the picture
    int wholeX, wholeY;
    bool exact;
};

TEST(FramePlacement, FourToThreeFillingTheHeightOrTheWidth) {
    const PlacementCase cases[] = {
        {1600, 1200, 0, 0, 1600, 1200, 5, 6, true},    // 4:3 exactly: 5 x 6 blocks
        {1920, 1200, 160, 0, 1600, 1200, 5, 6, true},  // 16:10, full screen fills the height
        {1280, 960, 0, 0, 1280, 960, 4, 4, false},
        {1024, 768, 0, 0, 1024, 768, 3, 3, false},
        {1920, 1080, 240, 0, 1440, 1080, 4, 5, false},
        {1280, 1024, 0, 32, 1280, 960, 4, 4, false},  // 5:4: the width is filled
        {3840, 2160, 480, 0, 2880, 2160, 9, 10, false},
        {640, 400, 53, 0, 533, 400, 1, 2, false},     // 4:3 rounded to the nearest pixel
        {1600, 1199, 0, 0, 1599, 1199, 4, 5, false},  // a pixel short of 5 x 6
        {320, 240, 0, 0, 320, 240, 1, 1, false},
        {200, 300, 0, 75, 200, 150, 1, 1, false},  // smaller than the frame: scaled down
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const pc::FramePlacement p = pc::placeFrame(c.width, c.height);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        EXPECT_EQ(p.width, c.w);
        EXPECT_EQ(p.height, c.h);
        EXPECT_EQ(p.wholeX, c.wholeX);
        EXPECT_EQ(p.wholeY, c.wholeY);
        EXPECT_EQ(p.exact, c.exact);
    }
}

TEST(FramePlacement, EverySizeGetsACentredFourToThreeWithinAPixel) {
    for (int width = 1; width <= 2000; width += 37) {
        for (int height = 1; height <= 1500; height += 29) {
            const pc::FramePlacement p = pc::placeFrame(width, height);
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            ASSERT_LE(p.width, width);
            ASSERT_LE(p.height, height);
            ASSERT_TRUE(p.width == width || p.height == height);
            // Within one pixel of 4:3 in the dimension that is not filled.
            ASSERT_LE(std::abs(3 * p.width - 4 * p.height), 4);
            ASSERT_LE(std::abs(2 * p.x + p.width - width), 1);
            ASSERT_LE(std::abs(2 * p.y + p.height - height), 1);
        }
    }
}

TEST(FramePlacement, ZeroSizeHasNoPicture) {
    EXPECT_EQ(pc::placeFrame(0, 600).width, 0);
    EXPECT_TRUE(pc::makeFrameScale(800, 0, {}).columns.empty());
}

// Along each axis a frame pixel is its whole factor of pure pixels, give or take the one
// mixed pixel it may share with each neighbour: the remainder never blurs more.
TEST(FrameScale, OnlyTheRemainderIsFiltered) {
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{
             {1280, 960}, {1024, 768}, {1440, 1080}, {1000, 750}, {700, 525}}) {
        const pc::FrameScale s = pc::makeFrameScale(w, h, {});
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        for (const auto& [taps, source, whole] : {std::tuple{&s.columns, 320, s.placement.wholeX},
                                                  std::tuple{&s.rows, 200, s.placement.wholeY}}) {
            std::vector<int> pure(static_cast<std::size_t>(source), 0);
            int last = 0;
            bool lastMixed = false;
            for (const pc::ScaleTap& tap : *taps) {
                ASSERT_GE(tap.first, last);  // in order, each pixel after the one before
                ASSERT_LE(tap.first, last + 1);
                const bool mixed = tap.weight > 0;
                ASSERT_FALSE(mixed && lastMixed);  // never two mixed pixels in a row
                last = tap.first;
                lastMixed = mixed;
                if (!mixed) ++pure[tap.first];
            }
            EXPECT_EQ(last, source - 1);
            for (int n : pure) ASSERT_GE(n, whole - 1);
        }
    }
}

pc::FrameBuffer randomFrame(std::mt19937& random) {
    pc::FrameBuffer frame{};
    for (auto& byte : frame) byte = static_cast<std::uint8_t>(random());
    return frame;
}

struct Picture {
    int width, height;
    std::vector<std::uint32_t> pixels;
    pc::Canvas canvas() { return {pixels.data(), width, width, height}; }
};

Picture drawn(const pc::FrameBuffer& frame, const pc::FrameScale& s, int width, int height) {
    Picture p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    pc::Canvas canvas = p.canvas();
    pc::scaleFrame(frame, s, {0, 0, 320, 200}, canvas);
    return p;
}

TEST(FrameScale, ExactSizesAreWholeBlocksOfThePalette) {
    std::mt19937 random(3);
    const pc::FrameBuffer frame = randomFrame(random);
    const pc::FrameScale s = pc::makeFrameScale(1600, 1200, {});
    Picture p = drawn(frame, s, 1600, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            ASSERT_EQ(p.pixels[static_cast<std::size_t>(y) * 1600 + x],
                      s.colours[pc::pixelAt(frame, x / 5, y / 6)])
                << x << "," << y;
}

TEST(FrameScale, BlendsTheTwoNeighboursInTheWindowsPixelFormat) {
    // A white pixel beside black, at 1.5 x horizontally: the pixel between is grey.
    pc::FrameBuffer frame{};
    pc::setPixel(frame, 0, 0, 3);
    const pc::PixelFormat bgr{0, 8, 16, 0};
    const pc::FrameScale s = pc::makeFrameScale(480, 360, bgr);
    EXPECT_EQ(s.colours[1], 0xFFFF55u);  // light cyan with red in the low byte
    Picture p = drawn(frame, s, 480, 360);
    EXPECT_EQ(p.pixels[0], 0xFFFFFFu);
    const std::uint32_t between = p.pixels[1];
    EXPECT_GT(between & 0xFF, 0x40u);
    EXPECT_LT(between & 0xFF, 0xC0u);
    EXPECT_EQ(between & 0xFF, (between >> 8) & 0xFF);
    EXPECT_EQ(p.pixels[2], 0u);
}

// Drawing only what changed gives the picture a full redraw gives, at every kind of size,
// and touches nothing outside the rectangles it returns.
TEST(FrameScale, DrawingOnlyTheChangesEqualsARedraw) {
    std::mt19937 random(11);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{
             {1600, 1200}, {1280, 960}, {1024, 768}, {1920, 1080}, {400, 300}, {250, 190}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const pc::FrameScale s = pc::makeFrameScale(w, h, {});
        pc::Video video;
        video.frame = randomFrame(random);
        pc::takeFrameChanges(video);
        Picture shown = drawn(video.frame, s, w, h);
        for (int step = 0; step < 5; ++step) {
            const int x0 = static_cast<int>(random() % 320), y0 = static_cast<int>(random() % 200);
            for (int i = 0; i < 30; ++i)
                pc::setPixel(video.frame, std::min(319, x0 + static_cast<int>(random() % 24)),
                             std::min(199, y0 + static_cast<int>(random() % 9)),
                             static_cast<std::uint8_t>(random() % 4));
            const Picture before = shown;
            std::vector<pc::PixelRect> touched;
            pc::Canvas canvas = shown.canvas();
            for (const pc::PixelRect& r : pc::takeFrameChanges(video))
                touched.push_back(pc::scaleFrame(video.frame, s, r, canvas));
            const Picture redrawn = drawn(video.frame, s, w, h);
            ASSERT_EQ(shown.pixels, redrawn.pixels);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * w + x;
                    if (before.pixels[i] == shown.pixels[i]) continue;
                    bool inside = false;
                    for (const pc::PixelRect& r : touched)
                        inside |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                    ASSERT_TRUE(inside) << x << "," << y;
                }
            }
        }
    }
}

TEST(FrameScale, PartsOutsideTheCanvasAreCut) {
    // A canvas smaller than the drawable (a window shrinking): nothing is written past it.
    const pc::FrameScale s = pc::makeFrameScale(640, 480, {});
    std::vector<std::uint32_t> pixels(100 * 100 + 1, 7);
    pc::Canvas canvas{pixels.data(), 100, 100, 100};
    pc::FrameBuffer frame{};
    const pc::PixelRect r = pc::scaleFrame(frame, s, {0, 0, 320, 200}, canvas);
    EXPECT_EQ(r, (pc::PixelRect{0, 0, 100, 100}));
    EXPECT_EQ(pixels.back(), 7u);
    EXPECT_TRUE(pc::scaleFrame(frame, s, {400, 0, 10, 10}, canvas).empty());
}

}  // namespace
