// The window host under a real (or virtual) X display: processor time while the program
// waits 10 s for a key (goal: under 1 % of one core), and the lengths of the 35 speaker
// bursts of a run of thinking steps against the original machine's (goal: within 2 % in sum).
//
//   build/bench/bench_window_host [seconds]
// Without DISPLAY it starts its own Xvfb of 1600 x 1200 (and says it skipped when it cannot).
// PC_SOUND=off mutes; SDL_AUDIODRIVER picks the sound device as usual; BENCH_VERBOSE=1 shows
// every burst.
#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "pc/devices/disk_files.h"
#include "pc/devices/machine.h"
#include "pc/devices/speaker.h"
#include "pc/devices/video.h"
#include "pc/hosts/window/window_display.h"
#include "tests/support/scripted_host.h"
#include "tests/support/xvfb.h"

namespace {

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A key as the window would get it, typed after `delay`.
void typeKeyLater(std::chrono::milliseconds delay) {
    std::this_thread::sleep_for(delay);
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strcpy(event.text.text, "y");
    SDL_PushEvent(&event);
}

}  // namespace

int run(double waitSeconds);

int main(int argc, char** argv) {
    const double waitSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    pid_t xvfb = -1;
    if (!displayOrXvfb("1600x1200x24", xvfb)) {
        std::printf("window host: skipped, no X display and no Xvfb to start\n");
        return 0;
    }
    const int status = run(waitSeconds);
    stopXvfb(xvfb);
    return status;
}

int run(double waitSeconds) {
    pc::DisplaySettings settings;
    if (const char* sound = std::getenv("PC_SOUND"))
        settings.sound = std::strcmp(sound, "off") != 0;
    auto display = pc::makeWindowDisplay(settings);
    if (!display) return 1;
    qz_test::ScriptedHost host;  // the machine's own port; the bench calls the display itself
    pc::Machine m(host);
    m.drive.disks.push_back(pc::folderDisk("."));
    pc::setVideoMode(m.video, 4);
    for (int c = 0; c < 40; ++c) {
        pc::setCursorPosition(m.video, 12, c);
        pc::writeCharAndAttribute(m.video, static_cast<std::uint8_t>('A' + c % 26), 3, 1);
    }
    display->show(m);
    // As in a program, the first screen waits for the person before any tone.
    std::thread typist(typeKeyLater,
                       std::chrono::milliseconds(static_cast<long>(waitSeconds * 1000)));
    const double cpuBefore = processorSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const auto key = display->waitKey(m);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = processorSeconds() - cpuBefore;
    typist.join();
    std::printf(
        "waiting %.1f s for a key: %.3f s of processor time, %.3f %% of one core"
        " (goal under 1 %%); key %s\n",
        wall, cpu, 100.0 * cpu / wall, key && key->code == 'y' ? "y" : "missing");

    // The 35 thinking tones of a YES answer's table scan: every tone of the steps, in turn.
    constexpr int kTones[] = {250, 200, 150, 125, 175, 225, 100};
    double original = 0, measured = 0, worst = 0;
    for (int i = 0; i < 35; ++i) {
        const int n = kTones[(i * 3) % 7];
        const auto start = std::chrono::steady_clock::now();
        display->playBurst(m, n, 20, true);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double want = pc::burstSeconds(n, 20);
        original += want;
        measured += took;
        worst = std::max(worst, std::abs(took - want) / want);
        if (std::getenv("BENCH_VERBOSE"))
            std::printf("n=%d %.2f ms, original %.2f ms\n", n, took * 1e3, want * 1e3);
    }
    std::printf(
        "35 bursts: %.4f s, original machine %.4f s, %+.2f %% in sum (goal within 2 %%);"
        " worst single burst %.1f %%\n",
        measured, original, 100.0 * (measured - original) / original, 100.0 * worst);

    // A missed goal fails the run, so that `make bench` names it.
    const bool tonesKept = std::abs(measured - original) <= 0.02 * original;
    const bool idle = cpu < 0.01 * wall;
    if (!tonesKept) std::printf("goal missed: the bursts' lengths\n");
    if (!idle) std::printf("goal missed: the processor time of a wait\n");
    return tonesKept && idle && key && key->code == 'y' ? 0 : 1;
}
