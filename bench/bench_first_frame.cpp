// The window host's first frame against SDL's own: from exec until a picture shows on the X
// server, for the game (its welcome) and for a bare SDL2 program that only opens a window of
// the same size and fills it, in turns in the same run, under an X server of 1600 x 1200
// with no GPU. Goal: the game's median at most 5 ms behind the bare window's.
//
//   build/bench/bench_first_frame [runs]     (11 of each by default)
// Without DISPLAY it starts its own Xvfb. The bare window is bench/bare_window.cpp.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/driven.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGoalMs = 5;

bool screenIsBlack(Display* x, int width, int height) {
    return !screenShowsSomething(x, width, height);
}

// The largest window on the screen: the game's, once it shows.
bool largestWindow(Display* x, int& width, int& height) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return false;
    width = height = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable &&
            a.width * a.height > width * height) {
            width = a.width;
            height = a.height;
        }
    }
    if (children) XFree(children);
    return width > 0;
}

struct Started {
    pid_t pid = -1;
    double firstFrameMs = -1;
};

// Starts a program and waits for the first lit pixel; the program is left running.
Started startAndWatch(const std::vector<std::string>& args, const fs::path& disk, Display* x,
                      int width, int height) {
    Started started;
    const auto start = Clock::now();
    started.pid = fork();
    if (started.pid == 0) {
        setenv("PC_DISPLAY", "window", 1);
        setenv("PC_DRIVE_A", disk.c_str(), 1);
        setenv("PC_SOUND", "off", 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    while (std::chrono::duration<double>(Clock::now() - start).count() < 10) {
        if (screenShowsSomething(x, width, height)) {
            started.firstFrameMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return started;
}

void stop(Display* x, int width, int height, pid_t pid) {
    kill(pid, SIGTERM);
    // One that does not end within two seconds is ended for it.
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // The next start is timed from a black screen.
    for (int i = 0; i < 1000 && !screenIsBlack(x, width, height); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    pid_t xvfb = -1;
    if (!displayOrXvfb("1600x1200x24", xvfb)) {
        std::printf("first frame: skipped, no X display and no Xvfb to start\n");
        return 0;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::printf("first frame: cannot open the display\n");
        stopXvfb(xvfb);
        return 1;
    }
    const int screenWidth = DisplayWidth(x, DefaultScreen(x)),
              screenHeight = DisplayHeight(x, DefaultScreen(x));
    const fs::path dir = fs::temp_directory_path() / ("qz-bench-first-" + std::to_string(getpid()));
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    for (const auto& entry : fs::directory_iterator(QZ_DISK_DIR))
        fs::copy_file(entry.path(), disk / entry.path().filename());

    const std::string game = std::string(QZ_BIN_DIR) + "/quizzatron";
    const std::string bareProgram = std::string(QZ_BENCH_DIR) + "/bare_window";
    // The game's window size, from a first run that is not counted.
    Started first = startAndWatch({game}, disk, x, screenWidth, screenHeight);
    int width = 0, height = 0;
    const bool sized = first.firstFrameMs >= 0 && largestWindow(x, width, height);
    if (first.pid > 0) stop(x, screenWidth, screenHeight, first.pid);
    bool ok = sized;
    std::vector<double> gameMs, bareMs;
    for (int r = 0; r < runs && ok; ++r) {
        for (const bool bare : {true, false}) {
            const std::vector<std::string> args =
                bare ? std::vector<std::string>{bareProgram, std::to_string(width),
                                                std::to_string(height)}
                     : std::vector<std::string>{game};
            const Started s = startAndWatch(args, disk, x, screenWidth, screenHeight);
            if (s.pid > 0) stop(x, screenWidth, screenHeight, s.pid);
            ok = ok && s.firstFrameMs >= 0;
            (bare ? bareMs : gameMs).push_back(s.firstFrameMs);
        }
    }
    fs::remove_all(dir);
    XCloseDisplay(x);
    stopXvfb(xvfb);
    if (!ok) {
        std::printf("first frame: FAILED, no picture within 10 s\n");
        return 1;
    }
    const double behind = median(gameMs) - median(bareMs);
    std::printf(
        "first frame, window %dx%d, %d runs of each (median, fastest):\n"
        "  bare SDL2 window  %6.1f ms  %6.1f ms\n"
        "  the game          %6.1f ms  %6.1f ms\n"
        "  behind            %+6.1f ms (goal at most %.0f ms)%s\n",
        width, height, runs, median(bareMs), *std::min_element(bareMs.begin(), bareMs.end()),
        median(gameMs), *std::min_element(gameMs.begin(), gameMs.end()), behind, kGoalMs,
        behind > kGoalMs ? "  MISSED" : "");
    return behind > kGoalMs ? 1 : 0;
}
