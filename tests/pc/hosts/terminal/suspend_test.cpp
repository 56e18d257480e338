// The terminal host under a shell's job control, on a pseudo-terminal of the test's own:
// Ctrl+Z stops it with the terminal as it was, and fg draws the screen again and goes on
// taking keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/hosts/shared/session.h"
#include "pc/hosts/terminal/terminal_display.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_disk.h"

namespace {

constexpr char kEnterScreen[] = "\x1b[?1049h";

// The program: the keys it is given up to ENTER, written to `say`.
[[noreturn]] void runGame(int tty, const pc::Disk& disk, int say) {
    ::setpgid(0, 0);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::dup2(tty, 0);
    ::dup2(tty, 1);
    ::alarm(30);
    pc::Settings settings;
    settings.display = pc::DisplayKind::Terminal;
    settings.sound = false;
    settings.disks = {disk};
    const pc::HostChoice hosts[] = {{pc::DisplayKind::Terminal, pc::makeTerminalDisplay}};
    std::string typed;
    pc::runSession(
        settings,
        [&](pc::Machine& m) {
            (void)!::write(say, "w", 1);
            for (int c; (c = pc::dosReadKey(m)) != 13;) typed += static_cast<char>(c);
        },
        hosts);
    (void)!::write(say, typed.data(), typed.size());
    ::_exit(0);
}

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads what the host draws until it holds `wanted` (a few seconds at most).
bool drawsUntil(const qz_test::PseudoTerminal& pty, const std::string& wanted) {
    std::string shown;
    for (int rounds = 0; rounds < 500 && shown.find(wanted) == std::string::npos; ++rounds)
        shown += pty.drain(10);
    return shown.find(wanted) != std::string::npos;
}

// The shell's side; empty when all went as it should.
std::string suspendAndResume(const qz_test::PseudoTerminal& pty, const pc::Disk& disk) {
    ::setsid();
    const int tty = ::open(pty.slave.c_str(), O_RDWR);  // the session's controlling terminal
    if (tty < 0) return "no terminal";
    ::signal(SIGTTOU, SIG_IGN);
    termios cooked{};
    ::tcgetattr(tty, &cooked);
    int said[2];
    if (::pipe(said) != 0) return "no pipe";
    const pid_t game = ::fork();
    if (game == 0) {
        ::close(said[0]);
        runGame(tty, disk, said[1]);
    }
    ::close(said[1]);
    ::setpgid(game, game);
    ::tcsetpgrp(tty, game);
    char byte = 0;
    if (!qz_test::readByte(said[0], byte) || !drawsUntil(pty, kEnterScreen))
        return "the game did not start";

    if (::write(pty.master, "\x1a", 1) != 1) return "cannot type";
    // What the host draws meanwhile is read, so that it never blocks on a full terminal.
    int status = 0;
    pid_t stopped = 0;
    for (int rounds = 0; rounds < 500 && stopped == 0; ++rounds) {
        pty.drain(10);
        stopped = ::waitpid(game, &status, WUNTRACED | WNOHANG);
    }
    if (stopped != game || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTSTP)
        return "Ctrl+Z did not stop the game";
    ::tcsetpgrp(tty, ::getpgrp());
    termios now{};
    ::tcgetattr(tty, &now);
    if (!sameModes(now, cooked)) return "stopped, the terminal is not as it was";
    pty.drain();

    // fg: the screen comes back whole, and the keys are the game's again.
    ::tcsetpgrp(tty, game);
    ::kill(game, SIGCONT);
    if (!drawsUntil(pty, kEnterScreen)) return "after fg, the screen is not drawn again";
    if (::write(pty.master, "ok\r", 3) != 3) return "cannot type";
    std::string typed;
    for (int rounds = 0; rounds < 500; ++rounds) {
        pty.drain(10);
        pollfd p{said[0], POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) continue;
        if (::read(said[0], &byte, 1) != 1) break;
        typed += byte;
    }
    if (::waitpid(game, &status, 0) != game) return "the game did not end";
    if (typed != "ok") return "the game was typed \"" + typed + "\"";
    return {};
}

TEST(TerminalSuspend, CtrlZStopsTheHostAndFgDrawsItAgain) {
    qz_test::PseudoTerminal pty;
    ASSERT_FALSE(pty.slave.empty());
    pty.setSize(80, 30);
    qz_test::ScratchDisk disk;
    EXPECT_EQ(qz_test::inChildProcess([&] { return suspendAndResume(pty, disk.disk()); }), "");
}

}  // namespace
