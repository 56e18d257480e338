// Kept apart: Xlib's macros (None, Bool, Status) would clash with names elsewhere.
#include "pc/hosts/window/real_size.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace pc {

std::optional<RealSize> realWindowSize(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return std::nullopt;
    return RealSize{attributes.width, attributes.height};
}

}  // namespace pc
