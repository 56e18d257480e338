// An X server of its own for a test or benchmark: an Xvfb on the first free display number.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Starts it with a screen of `geometry` (WIDTHxHEIGHTxDEPTH), a black root and the `extra`
// arguments, and sets DISPLAY; its pid, or -1 when it cannot.
inline pid_t startXvfb(const char* geometry, const std::vector<std::string>& extra = {}) {
    for (int screen = 99; screen < 140; ++screen) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(screen);
        const std::string lock = "/tmp/.X" + std::to_string(screen) + "-lock";
        struct stat st {};
        if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
        const std::string display = ":" + std::to_string(screen);
        std::vector<std::string> args = {"Xvfb",   display, "-screen",   "0",
                                         geometry, "-br",   "-nolisten", "tcp"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, "Xvfb", &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (failed) return -1;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (stat(socket.c_str(), &st) == 0) {
                setenv("DISPLAY", display.c_str(), 1);
                return pid;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return -1;
}

inline void stopXvfb(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
