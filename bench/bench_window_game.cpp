// The game in the window host as a person plays it, under an X server of 1600 x 1200 with
// no GPU: the program started, GAMES chosen and six questions answered NO, keys typed
// through the X server. It reports
//   - the first frame: time from the start until the window shows a picture (goal 0.15 s);
//   - processor time while the robot thinks (from an answer's ENTER to the next wait for a
//     key), as a share of one core (goal at most 2 %), and how long those spans took against
//     the tones they played (goal within 1 %);
//   - the peak memory of the program (goal at most 24 MiB with the sound off).
//
//   build/bench/bench_window_game [runs]
// Without DISPLAY it starts its own Xvfb; it needs xdotool to type. PC_SOUND is passed on
// (the sound-off run is made with PC_SOUND=off, the other as the environment says).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/driven.h"
#include "pc/devices/speaker.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// utime + stime of a process, every thread, in seconds.
double processorSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Outcome {
    bool ok = false;
    double firstFrame = 0;
    double thinkingSeconds = 0, thinkingProcessor = 0, thinkingTones = 0;
    long peakKiB = 0;
};

// The tones of each thinking span, in the order of the trace (the spans follow the
// answers' ENTERs from the eighth key on).
std::vector<double> toneSecondsPerWait(const fs::path& trace) {
    std::ifstream in(trace);
    std::vector<double> perWait{0};
    for (std::string line; std::getline(in, line);) {
        if (line == "screen") perWait.push_back(0);
        if (line.rfind("tone ", 0) == 0)
            perWait.back() += pc::burstSeconds(std::stoi(line.substr(5)), 20);
    }
    return perWait;
}

Outcome playOnce(const fs::path& disk, bool soundOff, Display* x, int width, int height) {
    const fs::path trace = disk.parent_path() / "trace";
    fs::remove(trace);
    TraceWatch watch{trace};
    Outcome outcome;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("PC_DISPLAY", "window", 1);
        setenv("PC_DRIVE_A", disk.c_str(), 1);
        setenv("PC_TRACE", trace.c_str(), 1);
        if (soundOff) setenv("PC_SOUND", "off", 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        const std::string program = std::string(QZ_BIN_DIR) + "/quizzatron";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    while (secondsSince(start) < 10 && !screenShowsSomething(x, width, height))
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    outcome.firstFrame = secondsSince(start);

    // Each key is typed when the program waits for it, as a person would.
    int waits = 1;
    const auto type = [&](const char* key) {
        if (!watch.waitFor(waits, 20)) return false;
        runCommand({"xdotool", "key", key});
        ++waits;
        return true;
    };
    runCommand({"xdotool", "mousemove", std::to_string(width / 2), std::to_string(height / 2)});
    bool ok = type("Return");
    for (const char* key : {"G", "A", "M", "E", "S", "Return", "Return"}) ok = ok && type(key);
    std::vector<int> thinkingWaits;
    for (int answer = 0; answer < 6 && ok; ++answer) {
        ok = type("N") && type("O") && watch.waitFor(waits, 20);
        if (!ok) break;
        const double cpu = processorSeconds(pid);
        const auto t = Clock::now();
        runCommand({"xdotool", "key", "Return"});
        ++waits;
        ok = watch.waitFor(waits, 60);
        outcome.thinkingSeconds += secondsSince(t);
        outcome.thinkingProcessor += processorSeconds(pid) - cpu;
        thinkingWaits.push_back(waits - 1);
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    outcome.peakKiB = usage.ru_maxrss;
    const std::vector<double> tones = toneSecondsPerWait(trace);
    for (int w : thinkingWaits)
        if (w < static_cast<int>(tones.size()))
            outcome.thinkingTones += tones[static_cast<std::size_t>(w)];
    outcome.ok = ok;
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 1;
    if (!haveCommand("xdotool")) {
        std::printf("window game: skipped, xdotool is not installed\n");
        return 0;
    }
    pid_t xvfb = -1;
    if (!displayOrXvfb("1600x1200x24", xvfb)) {
        std::printf("window game: skipped, no X display and no Xvfb to start\n");
        return 0;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::printf("window game: cannot open the display\n");
        stopXvfb(xvfb);
        return 1;
    }
    const int width = DisplayWidth(x, DefaultScreen(x)),
              height = DisplayHeight(x, DefaultScreen(x));
    const fs::path dir =
        fs::temp_directory_path() / ("qz-bench-window-" + std::to_string(getpid()));
    const fs::path disk = dir / "disk";
    fs::create_directories(disk);
    for (const auto& entry : fs::directory_iterator(QZ_DISK_DIR))
        fs::copy_file(entry.path(), disk / entry.path().filename());

    bool allOk = true;
    for (const bool soundOff : {true, false}) {
        for (int r = 0; r < runs; ++r) {
            const Outcome o = playOnce(disk, soundOff, x, width, height);
            allOk = allOk && o.ok;
            std::printf(
                "window %dx%d, sound %s: %s\n"
                "  first frame       %.3f s (goal 0.15 s)\n"
                "  thinking          %.2f s, %.3f s of processor: %.2f %% of a core (goal 2 %%)\n"
                "  against its tones %.2f s: %+.2f %% (goal within 1 %%)\n"
                "  peak memory       %.2f MiB (goal 24 MiB, sound off)\n",
                width, height, soundOff ? "off" : "on", o.ok ? "six answers" : "FAILED to play",
                o.firstFrame, o.thinkingSeconds, o.thinkingProcessor,
                100.0 * o.thinkingProcessor / o.thinkingSeconds, o.thinkingTones,
                100.0 * (o.thinkingSeconds - o.thinkingTones) / o.thinkingTones,
                o.peakKiB / 1024.0);
            std::fflush(stdout);
        }
    }
    fs::remove_all(dir);
    XCloseDisplay(x);
    stopXvfb(xvfb);
    return allOk ? 0 : 1;
}
