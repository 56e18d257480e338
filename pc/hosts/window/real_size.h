// The window's size as the display has it, which SDL's own idea of it may not be: SDL takes a
// switch to full screen as done once it has asked for it, and without a window manager to
// carry it out the window keeps its size.
#pragma once

#include <optional>

struct SDL_Window;

namespace pc {

struct RealSize {
    int width, height;
};

// Empty where the display cannot be asked (a display other than X11's).
std::optional<RealSize> realWindowSize(SDL_Window* window);

}  // namespace pc
