// The window's picture as the X server shows it: the frame, after a run of thinking steps that
// each change a little of it, on a server that shares memory (the window's own presenter) and on
// one that does not (SDL's window surface).
#include "pc/hosts/window/x_present.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pc/devices/graphics.h"
#include "pc/devices/machine.h"
#include "pc/devices/video.h"
#include "pc/hosts/window/frame_scale.h"
#include "pc/hosts/window/window_display.h"
#include "tests/support/scripted_host.h"
#include "tests/support/xvfb.h"
// Last: Xlib's macros would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Shown {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

// What the server shows of the window, read on a connection of the test's own.
Shown windowPixels(unsigned long window) {
    Shown shown;
    ::Display* x = XOpenDisplay(nullptr);
    if (!x) return shown;
    XWindowAttributes attributes;
    XGetWindowAttributes(x, window, &attributes);
    XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image) {
        shown.width = attributes.width;
        shown.height = attributes.height;
        for (int y = 0; y < shown.height; ++y)
            for (int xx = 0; xx < shown.width; ++xx)
                shown.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, xx, y)) &
                                       0xFFFFFF);
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    return shown;
}

// The frame as the window should show it at this size: black around the scaled picture.
std::vector<std::uint32_t> expectedPixels(const pc::FrameBuffer& frame, int width, int height) {
    const pc::FrameScale scale = pc::makeFrameScale(width, height, pc::PixelFormat{16, 8, 0, 0});
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
    pc::Canvas canvas{pixels.data(), width, width, height};
    pc::scaleFrame(frame, scale, {0, 0, pc::kScreenWidth, pc::kScreenHeight}, canvas);
    return pixels;
}

unsigned long xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

TEST(WindowOnX, ThePictureOnTheWindowIsTheFrameAfterThinking) {
    struct Case {
        const char* server;
        std::vector<std::string> options;
        bool network;    // reached as a display over the network
        bool presenter;  // the window's own presenter can open there
    };
    const Case cases[] = {
        {"with shared memory", {}, false, true},
        {"without shared memory", {"-extension", "MIT-SHM"}, false, false},
        {"over the network", {"-listen", "tcp"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        const pid_t xvfb = startXvfb("1024x768x24", c.options);
        if (xvfb < 0) GTEST_SKIP() << "no Xvfb to run the window on";
        if (c.network)
            ::setenv("DISPLAY", ("127.0.0.1" + std::string(getenv("DISPLAY"))).c_str(), 1);
        {
            std::unique_ptr<pc::Display> display =
                pc::makeWindowDisplay(pc::DisplaySettings{false, "", false});
            ASSERT_TRUE(display);
            const unsigned long window = xWindowOf(SDL_GetWindowFromID(1));
            ASSERT_NE(window, 0u);
            EXPECT_EQ(pc::openXPresenter(nullptr, window) != nullptr, c.presenter);

            qz_test::ScriptedHost host;
            pc::Machine m{host};
            pc::setVideoMode(m.video, 4);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    pc::setPixel(m.video.frame, x, y,
                                 static_cast<std::uint8_t>((x / 7 + y / 5) % 4));
            display->show(m);
            // Lights in two rows, two of them another colour at each step, with a tone between.
            for (int step = 0; step < 40; ++step) {
                const int left = 40 + (step * 37) % 240;
                for (const int top : {20 + (step % 3) * 12, 150 + (step % 2) * 12})
                    for (int y = top; y < top + 8; ++y)
                        for (int x = left; x < left + 10; ++x)
                            pc::setPixel(m.video.frame, x, y, static_cast<std::uint8_t>(step % 4));
                display->playBurst(m, 100, 20, true);
            }
            const auto expectFrameShown = [&](const char* when) {
                SCOPED_TRACE(when);
                const Shown shown = windowPixels(window);
                ASSERT_GT(shown.width, 0);
                const std::vector<std::uint32_t> expected =
                    expectedPixels(m.video.frame, shown.width, shown.height);
                int wrong = 0, first = -1;
                for (std::size_t i = 0; i < expected.size(); ++i)
                    if (shown.pixels[i] != expected[i]) {
                        if (first < 0) first = static_cast<int>(i);
                        ++wrong;
                    }
                EXPECT_EQ(wrong, 0)
                    << "first at " << first % shown.width << ", " << first / shown.width << " of "
                    << shown.width << " x " << shown.height;
            };
            expectFrameShown("after thinking");

            // The server loses the picture (white over it) and says so: the next tone, with
            // no change of the frame, puts all of it back.
            ::Display* x = XOpenDisplay(nullptr);
            ASSERT_NE(x, nullptr);
            GC gc = XCreateGC(x, window, 0, nullptr);
            XSetForeground(x, gc, WhitePixel(x, DefaultScreen(x)));
            XFillRectangle(x, window, gc, 0, 0, 4000, 4000);
            XClearArea(x, window, 0, 0, 0, 0, True);
            XFreeGC(x, gc);
            XCloseDisplay(x);
            display->playBurst(m, 100, 20, true);
            expectFrameShown("after the window was exposed while thinking");
        }
        stopXvfb(xvfb);
    }
}

// An error from the server (here: the window gone) leaves the presenter of no use, and the
// program running: it is not Xlib's handler that hears of it, which would end the process.
TEST(XPresenter, AnErrorFromTheServerEndsThePresenterAndNothingElse) {
    const pid_t xvfb = startXvfb("640x480x24");
    if (xvfb < 0) GTEST_SKIP() << "no Xvfb to present on";
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
    {
        pc::XPresenterPtr presenter = pc::openXPresenter(nullptr, window);
        ASSERT_TRUE(presenter);
        bool kept = false;
        std::optional<pc::Canvas> canvas = pc::presenterCanvas(*presenter, 320, 240, kept);
        ASSERT_TRUE(canvas);
        EXPECT_TRUE(kept);  // made at the window's size
        canvas->pixels[0] = 0xFFFFFF;
        const pc::PixelRect all{0, 0, 320, 240};
        EXPECT_TRUE(pc::presentRects(*presenter, {&all, 1}));
        ASSERT_TRUE(pc::presenterCanvas(*presenter, 320, 240, kept));
        EXPECT_EQ(windowPixels(window).pixels.at(0), 0xFFFFFFu);

        XDestroyWindow(x, window);
        XSync(x, False);
        pc::presentRects(*presenter, {&all, 1});
        EXPECT_FALSE(pc::presenterCanvas(*presenter, 320, 240, kept));
        EXPECT_FALSE(pc::presentRects(*presenter, {&all, 1}));
    }
    XCloseDisplay(x);
    stopXvfb(xvfb);
}

}  // namespace
