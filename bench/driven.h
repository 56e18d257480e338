// What the benchmarks that drive a built program share: running a command, asking for one,
// watching its trace, and (with X11) whether the screen shows a picture yet.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef QZ_BENCH_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

// Runs a command to its end: its exit status, or -1 when a signal ended it.
inline int runCommand(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool haveCommand(const char* name) {
    return runCommand({"sh", "-c", std::string("command -v ") + name + " >/dev/null"}) == 0;
}

inline double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The trace is written out at each wait for a key: its screens count the waits.
struct TraceWatch {
    std::filesystem::path path;
    std::vector<std::string> lines() const {
        std::ifstream in(path);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    }
    int screens() const {
        int n = 0;
        for (const std::string& line : lines()) n += line == "screen";
        return n;
    }
    bool waitFor(int count, double seconds) const {
        const auto start = std::chrono::steady_clock::now();
        while (secondsSince(start) < seconds) {
            if (screens() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

#ifdef QZ_BENCH_X11
// Any pixel that is not black on lines through every text row of the screen.
inline bool screenShowsSomething(Display* x, int width, int height) {
    const Window root = DefaultRootWindow(x);
    for (int row = 0; row < 25; ++row) {
        const int y = (row * 8 + 4) * height / 200;
        XImage* image =
            XGetImage(x, root, 0, y, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
        if (!image) continue;
        bool lit = false;
        for (int i = 0; i < width && !lit; ++i) lit = (XGetPixel(image, i, 0) & 0xFFFFFF) != 0;
        XDestroyImage(image);
        if (lit) return true;
    }
    return false;
}
#endif
