// The few graphics-library calls the copier makes: start the CGA four-colour mode and keep
// a current drawing colour. Drawing itself is the caller's, straight into the frame.
#pragma once

#include "pc/devices/video.h"

namespace pc {

// The library's own state: the current drawing colour.
struct Graphics {
    int colour = 0;
};

// The CGA driver in its 320 x 200 four-colour mode (palette light cyan, light magenta,
// white): video mode 4, a cleared frame, and the mode's highest colour as the drawing colour.
void initGraph(Video& video, Graphics& graphics);

void setColor(Graphics& graphics, int colour);  // kept to the mode's colours 0..3
int getColor(const Graphics& graphics);

}  // namespace pc
