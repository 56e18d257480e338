// The terminal host's raw mode through signals, on a pseudo-terminal of the test's own: the
// ending signals, and a stop that comes after the shell has taken the terminal back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "pc/hosts/terminal/term_restore.h"
#include "tests/support/pseudo_terminal.h"

namespace {

using Pty = qz_test::PseudoTerminal;
using qz_test::readByte;

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool isRaw(int fd) {
    termios t{};
    return ::tcgetattr(fd, &t) == 0 && !(t.c_lflag & (ICANON | ECHO | ISIG));
}

// The process the terminal host runs in, as a shell starts it: every signal at its default,
// no core files. It enters the terminal, says so on `report`, then answers each byte on
// `commands` with one byte, until 'q' makes it leave the terminal and end.
[[noreturn]] void runGame(int tty, int commands, int report) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::alarm(30);  // never outlives a stuck test
    if (pc::enterTerminal(tty, tty) < 0) ::_exit(3);
    char byte = 'r';
    if (::write(report, &byte, 1) != 1) ::_exit(3);
    for (;;) {
        const ssize_t n = ::read(commands, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || byte == 'q') break;
        if (::write(report, &byte, 1) != 1) break;
    }
    pc::leaveTerminal();
    ::_exit(0);
}

struct Game {
    pid_t pid = -1;
    int commands = -1, report = -1;
};

Game startGame(
    int tty, const std::function<void()>& before = [] {}) {
    int commands[2], report[2];
    if (::pipe(commands) != 0 || ::pipe(report) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        before();
        ::close(commands[1]);
        ::close(report[0]);
        runGame(tty, commands[0], report[1]);
    }
    ::close(commands[0]);
    ::close(report[1]);
    return Game{pid, commands[1], report[0]};
}

TEST(TerminalSignals, EveryEndingSignalRestoresTheTerminalFirst) {
    const int signals[] = {SIGTERM,   SIGHUP,   SIGINT,       SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
                           SIGPIPE,   SIGXCPU,  SIGXFSZ,      SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP,
                           SIGSEGV,   SIGBUS,   SIGFPE,       SIGILL,    SIGABRT, SIGIO,   SIGPWR,
                           SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    const int tty = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(tty, &before), 0);
    for (const int sig : signals) {
        Game game = startGame(tty);
        char byte = 0;
        ASSERT_TRUE(readByte(game.report, byte)) << strsignal(sig);
        EXPECT_TRUE(isRaw(tty)) << strsignal(sig);
        ::kill(game.pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(game.pid, &status, 0), game.pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << strsignal(sig) << ": status " << status;
        termios after{};
        ASSERT_EQ(::tcgetattr(tty, &after), 0);
        EXPECT_TRUE(sameModes(before, after)) << strsignal(sig);
        ::close(game.commands);
        ::close(game.report);
    }
    // The alternate screen was left as often as it was entered.
    const std::string shown = pty.drain();
    std::size_t entered = 0, left = 0;
    for (std::size_t at = 0; (at = shown.find("\x1b[?1049h", at)) != std::string::npos; ++at)
        ++entered;
    for (std::size_t at = 0; (at = shown.find("\x1b[?1049l", at)) != std::string::npos; ++at)
        ++left;
    EXPECT_EQ(entered, std::size(signals));
    EXPECT_EQ(left, entered);
    ::close(tty);
}

// What the shell's side found; empty when all went as it should.
std::string stopAfterTheShellTookTheTerminal(const std::string& slave) {
    ::setsid();
    const int tty = ::open(slave.c_str(), O_RDWR);  // the session's controlling terminal
    if (tty < 0) return "no terminal";
    ::signal(SIGTTOU, SIG_IGN);  // as a shell does, to hand the terminal around
    termios cooked{};
    ::tcgetattr(tty, &cooked);
    // The game in a process group of its own, in the foreground.
    Game game = startGame(tty, [] { ::setpgid(0, 0); });
    ::setpgid(game.pid, game.pid);
    ::tcsetpgrp(tty, game.pid);
    char byte = 0;
    if (!readByte(game.report, byte)) return "the game did not start";
    if (!isRaw(tty)) return "no raw mode at the start";

    // The shell takes the terminal back, and only then does the stop arrive.
    ::tcsetpgrp(tty, ::getpgrp());
    ::kill(game.pid, SIGTSTP);
    int status = 0;
    if (::waitpid(game.pid, &status, WUNTRACED) != game.pid || !WIFSTOPPED(status))
        return "the game did not stop";
    if (WSTOPSIG(status) != SIGTSTP)
        return std::string("the game stopped by ") + strsignal(WSTOPSIG(status));
    termios now{};
    ::tcgetattr(tty, &now);
    if (!sameModes(now, cooked)) return "stopped, the terminal is not cooked";

    // fg
    ::tcsetpgrp(tty, game.pid);
    ::kill(game.pid, SIGCONT);
    byte = 'p';
    if (::write(game.commands, &byte, 1) != 1 || !readByte(game.report, byte))
        return "the game does not run after fg";
    if (!isRaw(tty)) return "after fg, the terminal is not raw";

    byte = 'q';
    if (::write(game.commands, &byte, 1) != 1) return "cannot end the game";
    if (::waitpid(game.pid, &status, 0) != game.pid || !WIFEXITED(status))
        return "the game did not end";
    ::tcgetattr(tty, &now);
    if (!sameModes(now, cooked)) return "at the end, the terminal is not as it was";
    return {};
}

TEST(TerminalSignals, AStopAfterTheShellTookTheTerminalStopsCleanly) {
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    EXPECT_EQ(qz_test::inChildProcess([&] { return stopAfterTheShellTookTheTerminal(pty.slave); }),
              "");
}

}  // namespace
