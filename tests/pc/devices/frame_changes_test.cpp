// The video memory's record of what changed since a host last took the frame.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pc/devices/frame.h"
#include "pc/devices/video.h"

namespace {

using pc::PixelRect;

bool covers(const std::vector<PixelRect>& rects, int x, int y) {
    for (const PixelRect& r : rects)
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
    return false;
}

TEST(FrameChanges, WholeFrameFirstThenOnlyWhatChanged) {
    pc::Video video;
    EXPECT_EQ(pc::takeFrameChanges(video), (std::vector<PixelRect>{{0, 0, 320, 200}}));
    EXPECT_TRUE(pc::takeFrameChanges(video).empty());

    // A byte holds four pixels: the rectangle is whole bytes wide.
    pc::setPixel(video.frame, 9, 5, 3);
    EXPECT_EQ(pc::takeFrameChanges(video), (std::vector<PixelRect>{{8, 5, 4, 1}}));
    // Writing the same value again is no change.
    pc::setPixel(video.frame, 9, 5, 3);
    EXPECT_TRUE(pc::takeFrameChanges(video).empty());

    // Neighbouring lines (in both banks of the interlaced frame) make one rectangle as wide
    // as their changes together; a gap of one unchanged line starts another.
    pc::setPixel(video.frame, 40, 20, 1);
    pc::setPixel(video.frame, 60, 21, 2);
    pc::setPixel(video.frame, 44, 22, 3);
    pc::setPixel(video.frame, 100, 24, 1);
    EXPECT_EQ(pc::takeFrameChanges(video),
              (std::vector<PixelRect>{{40, 20, 24, 3}, {100, 24, 4, 1}}));
}

TEST(FrameChanges, ACharacterCellIsItsOwnRectangle) {
    pc::Video video;
    pc::setVideoMode(video, 4);
    pc::takeFrameChanges(video);
    pc::setCursorPosition(video, 3, 10);
    pc::writeCharAndAttribute(video, 219, 3, 1);  // no glyph: nothing drawn, nothing changed
    EXPECT_TRUE(pc::takeFrameChanges(video).empty());
    pc::writeCharAndAttribute(video, 'H', 3, 1);
    const auto changes = pc::takeFrameChanges(video);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_GE(changes[0].x, 80);
    EXPECT_LE(changes[0].x + changes[0].width, 88);
    EXPECT_GE(changes[0].y, 24);
    EXPECT_LE(changes[0].y + changes[0].height, 32);
}

TEST(FrameChanges, ScatteredChangesStayFewAndCoverEveryChangedPixel) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        pc::Video video;
        pc::takeFrameChanges(video);
        const pc::FrameBuffer before = video.frame;
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            pc::setPixel(video.frame, static_cast<int>(random() % 320),
                         static_cast<int>(random() % 200),
                         static_cast<std::uint8_t>(1 + random() % 3));
        const auto changes = pc::takeFrameChanges(video);
        ASSERT_LE(changes.size(), pc::kMaxFrameChanges);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (pc::pixelAt(before, x, y) == pc::pixelAt(video.frame, x, y)) continue;
                ASSERT_TRUE(covers(changes, x, y)) << x << "," << y;
            }
        }
        EXPECT_TRUE(pc::takeFrameChanges(video).empty());
    }
}

}  // namespace
