// A scripted session that teaches 100 things in 100 turns, through the headless host, as the
// player's program runs it: wall time, thinking steps a second and peak memory.
// Goals: under 2 s and under 8 MiB.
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

}  // namespace

int main(int argc, char** argv) {
    const int turns = argc > 1 ? std::atoi(argv[1]) : 100;
    const fs::path dir = fs::temp_directory_path() / ("qz-bench-game-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* name : {"HELP.0", "GAMES", "MAINSCRN.BIT"}) {
        std::error_code ec;
        fs::copy_file(fs::path(QZ_DISK_DIR) / name, dir / name, ec);
    }
    const fs::path keys = dir / "keys";
    std::ofstream(keys) << teachThings(turns);

    // The thinking steps, counted once from a trace; the timed runs write none.
    const fs::path trace = dir.string() + ".trace";  // outside the disk
    runGame(dir, keys, trace.c_str());
    long steps = 0;
    {
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) steps += line.rfind("tone ", 0) == 0;
    }
    fs::remove(trace);

    Outcome best;
    for (int run = 0; run < 3; ++run) {
        const Outcome o = runGame(dir, keys, nullptr);
        if (run == 0 || o.seconds < best.seconds) best = o;
    }
    fs::remove_all(dir);

    std::printf("teach %d things in %d turns: exit %d\n", turns, turns, best.status);
    std::printf("  wall time        %.3f s (goal < 2 s)\n", best.seconds);
    std::printf("  thinking steps   %ld, %.0f a second\n", steps, steps / best.seconds);
    std::printf("  peak memory      %.2f MiB (goal < 8 MiB)\n", best.maxRssKiB / 1024.0);
    return best.status == 0 && best.seconds < 2.0 && best.maxRssKiB < 8 * 1024 ? 0 : 1;
}
