// What one thinking step (a tone and a row of lights) costs in each host, as a person plays:
// the game started, GAMES chosen and six questions answered NO, each key typed when the
// program waits for it. Processor time (every thread) and wake-ups (context switches of
// every thread) are counted by the kernel over the spans in which the robot thinks, and
// divided by the tones of those spans. Goal: at most 50 us a step in every host, and the
// window with the sound on at most 0.5 % of a core while thinking.
//
//   build/bench/bench_thinking_step [host...]    hosts: window-off window-on terminal text
//                                                       headless (all by default)
// The window runs under its own Xvfb (xdotool types), the terminal on a pseudo-terminal, the
// text host on pipes, the headless host on a key script (its time is virtual: the figure is
// the whole run's, less that of a run that ends before the first answer). Sound on means
// SDL's audio device as the environment has it; where there is no sound server or card,
// SDL's disk driver into /dev/null, which takes its buffers on the clock as a card does.
#include <linux/perf_event.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/driven.h"
#include "pc/devices/speaker.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kStepGoalMicros = 50;
constexpr double kWindowShareGoal = 0.5;  // percent of a core, window with sound on
constexpr int kAnswers = 6;

// A kernel counter of one process and every thread it starts from now on.
struct Counter {
    int fd = -1;
    Counter(pid_t pid, std::uint64_t config) {
        perf_event_attr attr{};
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_SOFTWARE;
        attr.config = config;
        attr.inherit = 1;
        attr.exclude_kernel = 0;
        fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, pid, -1, -1, 0));
    }
    ~Counter() {
        if (fd >= 0) close(fd);
    }
    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;
    double read() const {
        std::uint64_t value = 0;
        if (fd < 0 || ::read(fd, &value, sizeof value) != sizeof value) return 0;
        return static_cast<double>(value);
    }
};

struct Counts {
    double nanoseconds = 0, switches = 0;
};

struct Probe {
    Counter clock, switches;
    explicit Probe(pid_t pid)
        : clock(pid, PERF_COUNT_SW_TASK_CLOCK), switches(pid, PERF_COUNT_SW_CONTEXT_SWITCHES) {}
    bool ok() const { return clock.fd >= 0 && switches.fd >= 0; }
    Counts now() const { return {clock.read(), switches.read()}; }
};

// Tones and their seconds between the given waits of a trace (counted from 1).
void tonesAfter(const TraceWatch& trace, int wait, int& tones, double& seconds) {
    int screen = 0;
    for (const std::string& line : trace.lines()) {
        if (line == "screen") ++screen;
        if (screen == wait && line.rfind("tone ", 0) == 0) {
            ++tones;
            seconds += pc::burstSeconds(std::stoi(line.substr(5)), 20);
        }
    }
}

struct Host {
    const char* name;
    std::vector<std::pair<const char*, const char*>> environment;
    // Sets up the child's standard streams (in the child, before exec).
    std::function<void()> streams;
    // Types one key (a character, or '\n' for ENTER).
    std::function<void(char)> type;
    // Keys go in a line at a time, the line's keys taken at once.
    bool lines = false;
};

struct Figures {
    bool ok = false;
    int steps = 0;
    double seconds = 0, toneSeconds = 0;
    Counts thinking;
};

// The keys: past the welcome, GAMES, past the rules, then the answers.
const std::string kLead = "\nGAMES\n\n";

Figures playHost(const Host& host, const fs::path& dir) {
    const fs::path disk = dir / "disk", trace = dir / "trace";
    fs::remove_all(disk);
    fs::create_directories(disk);
    for (const auto& entry : fs::directory_iterator(QZ_DISK_DIR))
        fs::copy_file(entry.path(), disk / entry.path().filename());
    fs::remove(trace);
    int go[2];
    if (pipe(go) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(go[1]);
        char byte;
        if (::read(go[0], &byte, 1) != 1) _exit(127);
        for (const auto& [name, value] : host.environment) setenv(name, value, 1);
        setenv("PC_DRIVE_A", disk.c_str(), 1);
        setenv("PC_TRACE", trace.c_str(), 1);
        host.streams();
        const std::string program = std::string(QZ_BIN_DIR) + "/quizzatron";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(go[0]);
    Figures figures;
    {
        Probe probe(pid);
        if (write(go[1], "g", 1) != 1) return {};
        close(go[1]);
        TraceWatch watch{trace};
        int waits = 1;
        bool ok = probe.ok();
        const auto type = [&](char key) {
            if (!host.lines && !watch.waitFor(waits, 20)) return false;
            host.type(key);
            ++waits;
            return true;
        };
        for (char key : kLead) ok = ok && type(key);
        for (int answer = 0; answer < kAnswers && ok; ++answer) {
            if (!host.lines) ok = type('N') && type('O');
            ok = ok && watch.waitFor(waits, 20);
            if (!ok) break;
            const Counts before = probe.now();
            const auto t = Clock::now();
            if (host.lines) {
                host.type('N');
                host.type('O');
                waits += 2;
            }
            host.type('\n');
            ++waits;
            ok = watch.waitFor(waits, 60);
            const Counts after = probe.now();
            figures.seconds += secondsSince(t);
            figures.thinking.nanoseconds += after.nanoseconds - before.nanoseconds;
            figures.thinking.switches += after.switches - before.switches;
            tonesAfter(watch, waits - 1, figures.steps, figures.toneSeconds);
        }
        figures.ok = ok;
        kill(pid, SIGTERM);
    }
    waitpid(pid, nullptr, 0);
    return figures;
}

// The headless host on a key script: the whole run less a run that stops before thinking.
Figures playHeadless(const fs::path& dir) {
    const auto once = [&](const std::string& keys, Figures& figures) {
        const fs::path disk = dir / "disk", trace = dir / "trace", script = dir / "keys";
        fs::remove_all(disk);
        fs::create_directories(disk);
        for (const auto& entry : fs::directory_iterator(QZ_DISK_DIR))
            fs::copy_file(entry.path(), disk / entry.path().filename());
        std::ofstream(script) << keys;
        fs::remove(trace);
        int go[2];
        if (pipe(go) != 0) return Counts{};
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            char byte;
            if (::read(go[0], &byte, 1) != 1) _exit(127);
            setenv("PC_KEYS", script.c_str(), 1);
            setenv("PC_DRIVE_A", disk.c_str(), 1);
            setenv("PC_TRACE", trace.c_str(), 1);
            const std::string program = std::string(QZ_BIN_DIR) + "/quizzatron";
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(go[0]);
        Counts counts;
        {
            Probe probe(pid);
            if (write(go[1], "g", 1) != 1) return Counts{};
            close(go[1]);
            int status = 0;
            waitpid(pid, &status, 0);
            counts = probe.now();
            figures.ok = probe.ok() && WIFEXITED(status) && WEXITSTATUS(status) == 124;
        }
        TraceWatch watch{trace};
        for (int wait = 1; wait <= watch.screens(); ++wait)
            tonesAfter(watch, wait, figures.steps, figures.toneSeconds);
        return counts;
    };
    std::string keys = kLead;
    for (int answer = 0; answer < kAnswers; ++answer) keys += "NO\n";
    Figures base, whole;
    const Counts lead = once(kLead + "NO", base);
    const Counts all = once(keys, whole);
    whole.ok = whole.ok && base.ok;
    whole.steps -= base.steps;
    whole.toneSeconds -= base.toneSeconds;
    whole.seconds = whole.toneSeconds;  // virtual: the tones' own time
    whole.thinking = {all.nanoseconds - lead.nanoseconds, all.switches - lead.switches};
    return whole;
}

// Reads and throws away what a child writes, so that it never blocks on a full pipe.
struct Drain {
    int fd;
    std::thread thread;
    explicit Drain(int from)
        : fd(from), thread([this] {
              char buffer[4096];
              while (::read(fd, buffer, sizeof buffer) > 0) {
              }
          }) {}
    ~Drain() {
        close(fd);
        thread.join();
    }
};

bool haveSoundOutput() {
    if (std::getenv("SDL_AUDIODRIVER")) return true;
    if (fs::exists("/dev/snd")) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && (fs::exists(fs::path(runtime) / "pulse" / "native") ||
                       fs::exists(fs::path(runtime) / "pipewire-0"));
}

std::string xdotoolName(char key) {
    return key == '\n' ? "Return" : std::string(1, key);
}

// What one sleep and wake-up costs on this machine, the floor under every host's step: the
// processor time of this thread over short sleeps, each.
double wakeUpMicros() {
    constexpr int kSleeps = 50;
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    for (int i = 0; i < kSleeps; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double nanoseconds = static_cast<double>(after.tv_sec - before.tv_sec) * 1e9 +
                               static_cast<double>(after.tv_nsec - before.tv_nsec);
    return nanoseconds / 1e3 / kSleeps;
}

void quietStandardError() {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> wanted(argv + 1, argv + argc);
    if (wanted.empty()) wanted = {"window-off", "window-on", "terminal", "text", "headless"};
    const bool soundDevice = haveSoundOutput();
    if (!soundDevice) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    }
    const fs::path dir = fs::temp_directory_path() / ("qz-bench-step-" + std::to_string(getpid()));
    fs::create_directories(dir);

    pid_t xvfb = -1;
    bool missed = false, failed = false;
    std::printf("host         steps  us/step  wake-ups/step  share of a core  (sound: %s)\n",
                soundDevice ? "the environment's device" : "SDL's disk driver");
    for (const std::string& name : wanted) {
        Figures figures;
        if (name == "headless") {
            figures = playHeadless(dir);
        } else if (name == "window-off" || name == "window-on") {
            if (!haveCommand("xdotool")) {
                std::printf("%-12s skipped: xdotool is not installed\n", name.c_str());
                continue;
            }
            if (xvfb < 0 && !std::getenv("DISPLAY")) xvfb = startXvfb("1600x1200x24");
            if (!std::getenv("DISPLAY")) {
                std::printf("%-12s skipped: no X display and no Xvfb\n", name.c_str());
                continue;
            }
            runCommand({"xdotool", "mousemove", "800", "600"});
            Host host{name.c_str(),
                      {{"PC_DISPLAY", "window"}, {"PC_SOUND", name == "window-on" ? "on" : "off"}},
                      quietStandardError,
                      [](char key) {
                          runCommand({"xdotool", "key", xdotoolName(key)});
                      }};
            figures = playHost(host, dir);
        } else if (name == "terminal") {
            int master = -1, slave = -1;
            winsize size{};
            size.ws_row = 30;
            size.ws_col = 100;
            if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
                std::printf("%-12s skipped: no pseudo-terminal\n", name.c_str());
                continue;
            }
            Drain drain(dup(master));
            Host host{name.c_str(),
                      {{"PC_DISPLAY", "terminal"}, {"TERM", "xterm-256color"}},
                      [master, slave] {
                          close(master);
                          setsid();
                          ioctl(slave, TIOCSCTTY, 0);
                          dup2(slave, 0);
                          dup2(slave, 1);
                          dup2(slave, 2);
                          close(slave);
                      },
                      [master](char key) {
                          const char c = key == '\n' ? '\r' : key;
                          if (write(master, &c, 1) != 1) std::perror("terminal key");
                      }};
            figures = playHost(host, dir);
            close(slave);
            close(master);
        } else if (name == "text") {
            int in[2], out[2];
            if (pipe(in) != 0 || pipe(out) != 0) return 1;
            Drain drain(out[0]);
            // Lines go in whole: the text host reads a line at a time.
            std::string line;
            Host host{name.c_str(),
                      {{"PC_DISPLAY", "text"}},
                      [in, out] {
                          close(in[1]);
                          close(out[0]);
                          dup2(in[0], 0);
                          dup2(out[1], 1);
                          quietStandardError();
                      },
                      [&line, in](char key) {
                          line += key;
                          if (key != '\n') return;
                          if (write(in[1], line.data(), line.size()) < 0) std::perror("text key");
                          line.clear();
                      },
                      true};
            close(out[1]);
            figures = playHost(host, dir);
            close(in[0]);
            close(in[1]);
        } else {
            std::printf("%-12s unknown host\n", name.c_str());
            failed = true;
            continue;
        }
        if (!figures.ok || figures.steps == 0) {
            std::printf("%-12s FAILED to play\n", name.c_str());
            failed = true;
            continue;
        }
        const double micros = figures.thinking.nanoseconds / 1e3 / figures.steps;
        const double share = 100.0 * figures.thinking.nanoseconds / 1e9 / figures.seconds;
        const bool stepMissed = micros > kStepGoalMicros;
        const bool shareMissed = name == "window-on" && share > kWindowShareGoal;
        missed = missed || stepMissed || shareMissed;
        std::printf("%-12s %5d  %7.1f  %13.2f  %13.2f %%%s\n", name.c_str(), figures.steps, micros,
                    figures.thinking.switches / figures.steps, share,
                    stepMissed || shareMissed ? "  MISSED" : "");
        std::fflush(stdout);
    }
    std::printf(
        "goals: %.0f us a step in every host; the window with sound on %.1f %% of a core\n"
        "floor: one sleep and wake-up costs %.1f us of processor time here\n",
        kStepGoalMicros, kWindowShareGoal, wakeUpMicros());
    fs::remove_all(dir);
    stopXvfb(xvfb);
    return failed || missed ? 1 : 0;
}
