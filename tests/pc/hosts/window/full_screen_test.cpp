// Full screen on an X server without a window manager: nobody carries the switch out, so the
// window keeps its size while SDL takes it for the screen's. The picture must still fit the
// window as it really is, 4:3 and centred, before and after each toggle.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "pc/devices/graphics.h"
#include "pc/devices/machine.h"
#include "pc/devices/video.h"
#include "pc/hosts/window/window_display.h"
#include "tests/support/scripted_host.h"
#include "tests/support/xvfb.h"
// Last: Xlib's macros would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// libdbus, which SDL's X11 video opens, keeps its connection's memory to the end of the
// process: a leak of the library's, not of the host.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so";
}

namespace {

struct Box {
    int width = 0, height = 0;                         // the window's
    int left = -1, top = -1, right = -1, bottom = -1;  // the white picture's, inclusive
};

// The window's content as the X server shows it, and where the white picture lies in it.
Box whiteBox(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Box box;
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return box;
    ::Display* x = XOpenDisplay(nullptr);
    if (!x) return box;
    XWindowAttributes attributes;
    XGetWindowAttributes(x, info.info.x11.window, &attributes);
    box.width = attributes.width;
    box.height = attributes.height;
    XImage* image = XGetImage(x, info.info.x11.window, 0, 0, static_cast<unsigned>(box.width),
                              static_cast<unsigned>(box.height), AllPlanes, ZPixmap);
    for (int y = 0; image && y < box.height; ++y)
        for (int xx = 0; xx < box.width; ++xx) {
            if ((XGetPixel(image, xx, y) & 0xFFFFFF) != 0xFFFFFF) continue;
            if (box.left < 0 || xx < box.left) box.left = xx;
            if (box.top < 0) box.top = y;
            box.right = std::max(box.right, xx);
            box.bottom = y;
        }
    if (image) XDestroyImage(image);
    XCloseDisplay(x);
    return box;
}

void expectPictureFits(const Box& b, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_GE(b.left, 0) << "no picture";
    const int width = b.right - b.left + 1, height = b.bottom - b.top + 1;
    EXPECT_NEAR(width * 3, height * 4, 4) << width << " x " << height;
    // As large as the window allows, and centred in it.
    EXPECT_TRUE(width == b.width || height == b.height)
        << width << " x " << height << " in " << b.width << " x " << b.height;
    EXPECT_LE(std::abs(b.left - (b.width - 1 - b.right)), 1);
    EXPECT_LE(std::abs(b.top - (b.height - 1 - b.bottom)), 1);
}

TEST(WindowFullScreen, ThePictureFitsTheWindowAsItIsWithoutAWindowManager) {
    const pid_t xvfb = startXvfb("1600x900x24");
    if (xvfb < 0) GTEST_SKIP() << "no Xvfb to run the window on";
    {
        std::unique_ptr<pc::Display> display =
            pc::makeWindowDisplay(pc::DisplaySettings{false, "", false});
        ASSERT_TRUE(display);
        qz_test::ScriptedHost host;
        pc::Machine m{host};
        pc::setVideoMode(m.video, 4);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) pc::setPixel(m.video.frame, x, y, 3);
        display->show(m);
        SDL_Window* window = SDL_GetWindowFromID(1);
        ASSERT_NE(window, nullptr);
        expectPictureFits(whiteBox(window), "at the start");

        for (const char* when : {"after F11", "after F11 again"}) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = SDLK_F11;
            e.key.keysym.scancode = SDL_SCANCODE_F11;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            display->pollKeys(m);
            SDL_Delay(200);  // what the server does with the switch, done
            display->pollKeys(m);
            display->show(m);
            expectPictureFits(whiteBox(window), when);
        }
    }
    stopXvfb(xvfb);
}

}  // namespace
