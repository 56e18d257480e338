// The window's picture put on an X11 window straight from memory shared with the server, on a
// connection of our own. SDL's window surface waits for the server at every present (a round
// trip, so a sleep and a wake-up); this one only sends, and looks for the server's note that it
// has read the picture before the picture is written again. The note comes on our connection,
// not among SDL's events.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "pc/devices/frame.h"
#include "pc/hosts/window/frame_scale.h"

struct SDL_Window;

namespace pc {

struct XPresenter;
struct XPresenterClose {
    void operator()(XPresenter* presenter) const;
};
using XPresenterPtr = std::unique_ptr<XPresenter, XPresenterClose>;

// A presenter for the X window `window` of the display named `display`, with a picture of the
// window's present size. Empty where the server cannot share memory with this process (no
// MIT-SHM, a display on another machine), where the window's pixels are not 32 bits of 8-bit
// channels, or on any error from the server.
XPresenterPtr openXPresenter(const char* display, unsigned long window);
// The same for an SDL window; empty where it is not on X11.
XPresenterPtr openXPresenter(SDL_Window* window);

// How the window's pixels are laid out.
PixelFormat presenterFormat(const XPresenter& presenter);

// The picture to draw into, `width` x `height`. It holds what was presented last while its size
// stays (`kept`), and is handed out only once the server has read it. Empty once the server
// reported an error: the presenter is no use then.
std::optional<Canvas> presenterCanvas(XPresenter& presenter, int width, int height, bool& kept);

// Sends these rectangles of the picture to the window (clipped to it), without waiting. False
// once the server has reported an error.
bool presentRects(XPresenter& presenter, std::span<const PixelRect> rects);

// Whether SDL's own connection to the X server has something for it to read, or holds events
// read and not yet taken; true where the window is not on X11. Pumping SDL's events costs
// more than asking this.
bool sdlInputWaiting(SDL_Window* window);

}  // namespace pc
