// An X server of its own for a test or benchmark: an Xvfb on a display number it picks itself,
// so that tests run side by side each get their own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Starts it with a screen of `geometry` (WIDTHxHEIGHTxDEPTH), a black root and the `extra`
// arguments, and sets DISPLAY; its pid, or -1 when it cannot.
inline pid_t startXvfb(const char* geometry, const std::vector<std::string>& extra = {}) {
    int told[2];
    if (pipe(told) != 0) return -1;
    // The server takes the first free number, and writes it once it listens.
    std::vector<std::string> args = {"Xvfb",    "-displayfd", std::to_string(told[1]),
                                     "-screen", "0",          geometry,
                                     "-br",     "-nolisten",  "tcp"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclose(&files, told[0]);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "Xvfb", &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    close(told[1]);
    std::string number;
    if (!failed) {
        pollfd in{told[0], POLLIN, 0};
        char c = 0;
        // Five seconds at the most; an end of the pipe means the server gave up.
        while (poll(&in, 1, 5000) == 1 && read(told[0], &c, 1) == 1 && c != '\n') number += c;
    }
    close(told[0]);
    if (failed) return -1;
    if (number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

// The display DISPLAY names, or else an Xvfb of `geometry` started for the run (its pid in
// `xvfb`, -1 when none was started); false when there is neither.
inline bool displayOrXvfb(const char* geometry, pid_t& xvfb) {
    xvfb = -1;
    if (std::getenv("DISPLAY")) return true;
    xvfb = startXvfb(geometry);
    return xvfb >= 0;
}

inline void stopXvfb(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
