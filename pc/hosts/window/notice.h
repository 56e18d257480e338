// What the window says of itself: the drive's notice drawn over the picture's surroundings
// for a moment after each drive change, and the title.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/devices/frame.h"
#include "pc/hosts/window/frame_scale.h"

namespace pc {

// "Drive A: data disk", or "Drive A: empty".
std::string driveNotice(const Drive& drive);

// The window's title: the program, the disk in the drive and the key that changes it, and a
// note (where a screenshot went) when there is one.
std::string windowTitle(const std::string& program, const Drive& drive, const std::string& note);

struct NoticePlace {
    PixelRect box;
    int pixel = 1;  // window pixels a side of one pixel of the font
};

// Where a line of text goes in a window of this height: the bottom left corner, in the PC's
// font at a whole scale that suits the window.
NoticePlace placeNotice(std::string_view text, int windowHeight);

// Draws the text in its box (light on dark), clipped to the canvas.
void drawNotice(Canvas& canvas, const NoticePlace& place, std::string_view text,
                const FrameScale& scale);

// The notice as the window keeps it from one drawing to the next.
struct DriveNotice {
    std::string text;      // empty when there is none
    NoticePlace place;     // where it was drawn
    bool drawn = false;    // on screen, at `place`
    bool changed = false;  // its text changed since it was drawn
};

// The notice lies over the picture's corner; called after the frame's changes were drawn
// (`drawn`, the canvas's rectangles they took). While `on`, it is drawn again over any change
// there; where it no longer stands (its time is up, or a shorter one took its place) the
// picture under it comes back. What it draws is added to `drawn`.
void drawNoticeOver(DriveNotice& notice, bool on, const FrameBuffer& frame, const FrameScale& scale,
                    Canvas& canvas, std::vector<PixelRect>& drawn);

}  // namespace pc
