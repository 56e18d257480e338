// A pseudo-terminal of a test's own, for the terminal host's tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace qz_test {

struct PseudoTerminal {
    int master = -1;
    std::string slave;  // its path

    PseudoTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = ::ptsname(master);
    }
    ~PseudoTerminal() {
        if (master >= 0) ::close(master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    void setSize(int columns, int rows) const {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master, TIOCSWINSZ, &size);
    }
    // What the programs on it wrote so far (waiting up to `ms` for the first of it).
    std::string drain(int ms = 0) const {
        std::string shown;
        char buffer[4096];
        for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, shown.empty() ? ms : 0) == 1;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            shown.append(buffer, static_cast<std::size_t>(n));
        }
        return shown;
    }
};

// Waits (a few seconds at most) for one byte on `fd`.
inline bool readByte(int fd, char& byte) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) == 1 && ::read(fd, &byte, 1) == 1;
}

// Runs `shell` in a child process (which may start a session of its own, as a shell does),
// at most 30 seconds, and returns what it found: "" when all went as it should.
inline std::string inChildProcess(const std::function<std::string()>& shell) {
    int result[2];
    if (::pipe(result) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        ::alarm(30);
        const std::string found = shell();
        (void)!::write(result[1], found.data(), found.size());
        ::_exit(0);
    }
    ::close(result[1]);
    std::string found;
    char buffer[256];
    for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, static_cast<std::size_t>(n));
    ::close(result[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return found + " (the child did not end by itself)";
    return found;
}

}  // namespace qz_test
