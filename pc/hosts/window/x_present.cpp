// Kept apart: Xlib's macros (None, Bool, Status) would clash with names elsewhere.
#include "pc/hosts/window/x_present.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

// After the standard headers: Xlibint.h (for the per-connection error hook) defines min and max.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#undef min
#undef max

namespace pc {

struct XPresenter {
    ::Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    int completion = 0;  // the event type of the server's note that a copy is done
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool attached = false;
    bool inFlight = false;  // presented, and the server's note not seen yet
    bool failed = false;    // the server reported an error
    PixelFormat format;
};

namespace {

// The presenter rides on its connection's extension data, where Xlib's error hook finds it
// without taking the connection's lock (which Xlib holds while it reports an error). Xlib frees
// the record when the connection closes; the presenter is not its to free.
int keepPresenter(XExtData*) {
    return 0;
}

XPresenter* presenterOf(::Display* display) {
    XEDataObject object;
    object.display = display;
    for (XExtData* data = *XEHeadOfExtensionList(object); data; data = data->next)
        if (data->free_private == keepPresenter)
            return reinterpret_cast<XPresenter*>(data->private_data);
    return nullptr;
}

// Every error on our connection marks the presenter failed and goes no further: Xlib's
// process-wide handler (SDL's, which ends the program) never hears of it.
Bool noteError(::Display* display, XErrorEvent*, xError*) {
    if (XPresenter* p = presenterOf(display)) p->failed = true;
    return False;
}

bool isByte(unsigned long mask) {
    return mask != 0 && mask >> std::countr_zero(mask) == 0xFF;
}

void dropImage(XPresenter& p) {
    if (!p.image) return;
    if (p.attached) XShmDetach(p.display, &p.segment);
    p.attached = false;
    shmdt(p.segment.shmaddr);
    p.image->data = nullptr;  // not Xlib's to free
    XDestroyImage(p.image);
    p.image = nullptr;
    p.inFlight = false;
}

// A picture of this size in a segment the server has attached (the one round trip, once a
// size).
bool makeImage(XPresenter& p, int width, int height) {
    dropImage(p);
    XImage* image =
        XShmCreateImage(p.display, p.visual, static_cast<unsigned>(p.depth), ZPixmap, nullptr,
                        &p.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    const int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (image->bits_per_pixel != 32 || image->byte_order != hostOrder || !isByte(image->red_mask) ||
        !isByte(image->green_mask) || !isByte(image->blue_mask)) {
        XDestroyImage(image);
        return false;
    }
    p.segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * height,
                             IPC_CREAT | 0600);
    if (p.segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    p.segment.shmaddr = static_cast<char*>(shmat(p.segment.shmid, nullptr, 0));
    // Gone from the system's list at once: it lives while we and the server hold it.
    shmctl(p.segment.shmid, IPC_RMID, nullptr);
    if (p.segment.shmaddr == reinterpret_cast<char*>(-1)) {
        XDestroyImage(image);
        return false;
    }
    image->data = p.segment.shmaddr;
    p.segment.readOnly = False;
    p.image = image;
    p.attached = XShmAttach(p.display, &p.segment) != 0;
    XSync(p.display, False);
    if (!p.attached || p.failed) return false;
    const unsigned long colour = image->red_mask | image->green_mask | image->blue_mask;
    p.format = PixelFormat{std::countr_zero(image->red_mask), std::countr_zero(image->green_mask),
                           std::countr_zero(image->blue_mask),
                           p.depth == 32 ? static_cast<std::uint32_t>(~colour) : 0u};
    return true;
}

// Whether the server has read the last present; asks it (a round trip) only when its note has
// not come yet.
bool serverDone(XPresenter& p) {
    if (!p.inFlight) return !p.failed;
    XEvent event;
    if (!XCheckTypedEvent(p.display, p.completion, &event)) {
        XSync(p.display, False);
        // Done with no note means that the copy failed.
        if (!XCheckTypedEvent(p.display, p.completion, &event)) p.failed = true;
    }
    p.inFlight = false;
    return !p.failed;
}

}  // namespace

void XPresenterClose::operator()(XPresenter* p) const {
    if (p->display) {
        dropImage(*p);
        if (p->gc) XFreeGC(p->display, p->gc);
        XCloseDisplay(p->display);
    }
    delete p;
}

XPresenterPtr openXPresenter(const char* display, unsigned long window) {
    XPresenterPtr p(new XPresenter);
    p->display = XOpenDisplay(display);
    if (!p->display) return nullptr;
    // Shared memory is this machine's: a display reached over the network (ssh's forwarding
    // among them) would look for the segment on its own.
    const std::string_view name = DisplayString(p->display);
    if (!name.starts_with(':') && !name.starts_with("unix:")) return nullptr;
    p->window = window;
    auto* data = static_cast<XExtData*>(calloc(1, sizeof(XExtData)));
    if (!data) return nullptr;
    data->free_private = keepPresenter;
    data->private_data = reinterpret_cast<XPointer>(p.get());
    XEDataObject object;
    object.display = p->display;
    XAddToExtensionList(XEHeadOfExtensionList(object), data);
    for (int code = 1; code < 256; ++code) XESetWireToError(p->display, code, noteError);
    // Asked by name first: libXext complains on standard error of an extension it lacks.
    int opcode = 0, event = 0, error = 0, major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XQueryExtension(p->display, "MIT-SHM", &opcode, &event, &error) ||
        !XShmQueryVersion(p->display, &major, &minor, &pixmaps))
        return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(p->display, p->window, &attributes) || p->failed) return nullptr;
    p->visual = attributes.visual;
    p->depth = attributes.depth;
    p->gc = XCreateGC(p->display, p->window, 0, nullptr);
    XSetGraphicsExposures(p->display, p->gc, False);
    p->completion = XShmGetEventBase(p->display) + ShmCompletion;
    if (!makeImage(*p, std::max(attributes.width, 1), std::max(attributes.height, 1)))
        return nullptr;
    return p;
}

XPresenterPtr openXPresenter(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return openXPresenter(DisplayString(info.info.x11.display), info.info.x11.window);
}

PixelFormat presenterFormat(const XPresenter& p) {
    return p.format;
}

std::optional<Canvas> presenterCanvas(XPresenter& p, int width, int height, bool& kept) {
    if (p.failed || width <= 0 || height <= 0) return std::nullopt;
    kept = p.image && p.image->width == width && p.image->height == height;
    if (kept ? !serverDone(p) : !makeImage(p, width, height)) {
        p.failed = true;
        return std::nullopt;
    }
    return Canvas{reinterpret_cast<std::uint32_t*>(p.image->data), p.image->bytes_per_line / 4,
                  width, height};
}

bool presentRects(XPresenter& p, std::span<const PixelRect> rects) {
    if (p.failed || !p.image) return false;
    std::vector<PixelRect> shown;
    for (const PixelRect& r : rects) {
        const int x = std::max(r.x, 0), y = std::max(r.y, 0);
        const PixelRect clipped{x, y, std::min(r.x + r.width, p.image->width) - x,
                                std::min(r.y + r.height, p.image->height) - y};
        if (!clipped.empty()) shown.push_back(clipped);
    }
    if (shown.empty()) return true;
    for (const PixelRect& r : shown)
        // Only the last copy sends its note: the server makes them in order.
        XShmPutImage(p.display, p.window, p.gc, p.image, r.x, r.y, r.x, r.y,
                     static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                     &r == &shown.back());
    XFlush(p.display);
    p.inFlight = true;
    return !p.failed;
}

bool sdlInputWaiting(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    ::Display* display = info.info.x11.display;
    if (XEventsQueued(display, QueuedAlready) > 0) return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return poll(&connection, 1, 0) != 0;
}

}  // namespace pc
