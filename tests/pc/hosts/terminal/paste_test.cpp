// The terminal host on a pseudo-terminal of the test's own: a paste is typed one key at each
// wait of the program, and a key pressed while it is busy is still typed ahead (and thrown
// away, as the game does), with its own line in the trace.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/hosts/shared/session.h"
#include "pc/hosts/terminal/terminal_display.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_disk.h"

namespace {

// Waits for a byte on `fd`, reading what the terminal host draws meanwhile (so that it
// never blocks on a full terminal).
bool hear(const qz_test::PseudoTerminal& pty, int fd, char& byte) {
    for (int rounds = 0; rounds < 500; ++rounds) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {pty.master, POLLIN, 0}};
        if (::poll(fds, 2, 10) < 0) return false;
        if (fds[1].revents & POLLIN) pty.drain();
        if (fds[0].revents & (POLLIN | POLLHUP)) return ::read(fd, &byte, 1) == 1;
    }
    return false;
}

// The program of the run: a line of keys up to ENTER, a busy time and another line, a busy
// time and one key.
[[noreturn]] void runChild(const std::string& slave, const pc::Disk& disk, const std::string& trace,
                           int say, int hearFrom) {
    ::setsid();
    const int tty = ::open(slave.c_str(), O_RDWR);
    if (tty < 0) ::_exit(3);
    ::dup2(tty, 0);
    ::dup2(tty, 1);
    ::alarm(30);
    const auto tell = [&](char c) { (void)!::write(say, &c, 1); };
    // As the game reads a key: what was typed ahead goes first.
    const auto readKey = [](pc::Machine& m) {
        while (pc::dosKeyAvailable(m)) pc::dosReadKey(m);
        return static_cast<char>(pc::dosReadKey(m));
    };
    std::string typed;
    pc::Settings settings;
    settings.display = pc::DisplayKind::Terminal;
    settings.sound = false;
    settings.tracePath = trace;
    settings.disks = {disk};
    const pc::HostChoice hosts[] = {{pc::DisplayKind::Terminal, pc::makeTerminalDisplay}};
    const auto busyUntilTyped = [&] {
        tell('b');  // the test types meanwhile
        char go = 0;
        if (::read(hearFrom, &go, 1) != 1) ::_exit(4);
        pollfd in{0, POLLIN, 0};
        ::poll(&in, 1, 5000);  // it has reached the terminal
    };
    const int status = pc::runSession(
        settings,
        [&](pc::Machine& m) {
            tell('w');
            for (char c; (c = readKey(m)) != 13;) typed += c;
            typed += '|';
            busyUntilTyped();
            for (char c; (c = readKey(m)) != 13;) typed += c;
            typed += '|';
            busyUntilTyped();
            while (pc::dosKeyAvailable(m)) pc::dosReadKey(m);
            tell('w');
            typed += static_cast<char>(pc::dosReadKey(m));
        },
        hosts);
    typed += '|' + std::to_string(status);
    (void)!::write(say, typed.data(), typed.size());
    ::_exit(0);
}

TEST(TerminalPaste, APasteArrivesWholeAndAKeyPressedWhileBusyIsTypedAhead) {
    qz_test::PseudoTerminal pty;
    ASSERT_FALSE(pty.slave.empty());
    pty.setSize(80, 30);
    qz_test::ScratchDisk dir, disk;
    const std::string trace = dir / "trace";
    int fromChild[2], toChild[2];
    ASSERT_EQ(::pipe(fromChild), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    if (child == 0) runChild(pty.slave, disk.disk(), trace, fromChild[1], toChild[0]);
    ::close(fromChild[1]);
    ::close(toChild[0]);

    char byte = 0;
    const auto type = [&](char expected, const std::string& keys) {
        ASSERT_TRUE(hear(pty, fromChild[0], byte) && byte == expected);
        ASSERT_EQ(::write(pty.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        if (expected == 'b') {
            ASSERT_EQ(::write(toChild[1], "g", 1), 1);
        }
    };
    type('w', "HELLO WORLD\r");  // pasted while the program waits
    type('b', "A\u2019B\r");     // pasted while it is busy, ’ typed as '

    type('b', "X");  // pressed while it is busy
    type('w', "Y");

    std::string result;
    while (hear(pty, fromChild[0], byte)) result += byte;
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(result, "HELLO WORLD|A'B|Y|0");

    std::ifstream in(trace);
    std::string keys;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("key ") || line.starts_with("discarded ")) keys += line + ",";
    EXPECT_EQ(keys,
              "key H,key E,key L,key L,key O,key <CODE:32>,key W,key O,key R,key L,key D,"
              "key <ENTER>,key A,key ',key B,key <ENTER>,discarded X,key Y,");
}

}  // namespace
