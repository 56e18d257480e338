// Where the 320 x 200 frame goes in a window of so many drawable pixels.
#pragma once

namespace pc {

struct FramePlacement {
    int x = 0, y = 0;  // top left corner, in drawable pixels
    int width = 0, height = 0;
    int blockWidth = 0, blockHeight = 0;  // screen pixels of one frame pixel; 0 when scaled down
};

// A CRT showed the frame at 4:3, so a frame pixel is a block of whole pixels 1.2 times as
// tall as wide. Block shapes within 5 % of that look the same, so among those the largest
// picture wins; when none fits, the shape nearest 1.2 (the largest of equals). A window
// smaller than one pixel a pixel gets the frame scaled down to the largest 4:3 that fits.
FramePlacement placeFrame(int drawableWidth, int drawableHeight);

}  // namespace pc
