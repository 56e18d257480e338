// A scripted session that teaches 100 things in 100 turns, through the headless host, as the
// player's program runs it: wall time, thinking steps a second and peak memory.
// Goals: at most 0.4 s and 8 MiB for 100 turns; the time per step flat from 10 to 233 things.
//
//   bench_game [TURNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every question is answered NO and each thing has one property of its own, so the script
// does not depend on which questions the robot picks.
std::string teachThings(int count) {
    std::string keys = "\nNEW\n";  // past the welcome text
    for (int k = 0; k < count; ++k) {
        if (k > 0) keys += "\n";
        for (int known = 0; known < k; ++known) keys += "NO\n";
        keys += "THING " + std::to_string(k) + "\n";
        keys += "IT IS COLOUR " + std::to_string(k) + "\n";
        keys += k + 1 < count ? "YES\n" : "NO\nY\nNO\n";  // play again; the last quits
    }
    return keys + "QUIT\n\n";
}

struct Outcome {
    int status = -1;
    double seconds = 0;
    long maxRssKiB = 0;
};

Outcome runGame(const fs::path& dir, const fs::path& keys, const char* trace) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("PC_KEYS", keys.c_str(), 1);
        setenv("PC_DRIVE_A", dir.c_str(), 1);
        if (trace) setenv("PC_TRACE", trace, 1);
        const std::string program = std::string(QZ_BIN_DIR) + "/quizzatron";
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Outcome outcome;
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.maxRssKiB = usage.ru_maxrss;
    return outcome;
}

struct Measured {
    Outcome best;
    long steps = 0;
};

// The best of `runs` runs of a session that teaches `turns` things, and its thinking steps.
Measured measure(const fs::path& dir, int turns, int runs = 3) {
    const fs::path keys = dir / "keys";
    std::ofstream(keys) << (turns > 0 ? teachThings(turns) : std::string("\nQUIT\n\n"));
    // The thinking steps, counted once from a trace; the timed runs write none.
    const fs::path trace = dir.string() + ".trace";  // outside the disk
    runGame(dir, keys, trace.c_str());
    Measured m;
    {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) m.steps += line.rfind("tone ", 0) == 0;
    }
    fs::remove(trace);
    for (int run = 0; run < runs; ++run) {
        const Outcome o = runGame(dir, keys, nullptr);
        if (run == 0 || o.seconds < m.best.seconds) m.best = o;
    }
    return m;
}

}  // namespace

// With no argument: the 100 turns against the goals, then the time per step for 10 to 233
// things (it should not grow with them). With TURNS: that session only.
int main(int argc, char** argv) {
    const int turns = argc > 1 ? std::atoi(argv[1]) : 100;
    const fs::path dir = fs::temp_directory_path() / ("qz-bench-game-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name : {"HELP.0", "GAMES", "MAINSCRN.BIT"}) {
        std::error_code ec;
        fs::copy_file(fs::path(QZ_DISK_DIR) / name, dir / name, ec);
    }
    const Measured main = measure(dir, turns);
    const Outcome& best = main.best;
    std::printf("teach %d things in %d turns, every question answered NO: exit %d\n", turns, turns,
                best.status);
    std::printf("  wall time        %.3f s (goal 0.4 s)\n", best.seconds);
    std::printf("  thinking steps   %ld, %.0f a second\n", main.steps, main.steps / best.seconds);
    std::printf("  peak memory      %.2f MiB (goal 8 MiB)\n", best.maxRssKiB / 1024.0);
    std::fflush(stdout);

    if (argc <= 1) {
        // The start and the end of a session, without a turn, are taken off each figure.
        const Measured none = measure(dir, 0);
        std::printf("time per thinking step (start and end of %.1f ms taken off):\n",
                    none.best.seconds * 1e3);
        for (const int things : {10, 30, 100, 233}) {
            const Measured m =
                things == turns ? main : measure(dir, things, things > turns ? 1 : 3);
            std::printf("  %3d things: %8ld steps, %.2f us a step\n", things, m.steps,
                        1e6 * (m.best.seconds - none.best.seconds) / static_cast<double>(m.steps));
            std::fflush(stdout);
        }
    }
    fs::remove_all(dir);
    return best.status == 0 && best.seconds <= 0.4 && best.maxRssKiB <= 8 * 1024 ? 0 : 1;
}
