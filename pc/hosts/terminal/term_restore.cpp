#include "pc/hosts/terminal/term_restore.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <initializer_list>

namespace pc {

namespace {

// Signal handlers can reach nothing else: this one record is the terminal's state as they
// must see it.
struct TerminalState {
    int in = -1, out = -1;
    bool haveSaved = false;
    termios saved{};
    termios raw{};
    volatile sig_atomic_t active = 0;
    int wake[2] = {-1, -1};
    bool atexitInstalled = false;
    std::terminate_handler previousTerminate = nullptr;
};
TerminalState state;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[NSIG];

constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void writeRaw(const char* text, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(state.out, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: write and tcsetattr only.
void restoreNow() {
    if (!state.active) return;
    state.active = 0;
    writeRaw(kLeaveScreen, sizeof kLeaveScreen - 1);
    if (state.haveSaved) ::tcsetattr(state.in, TCSAFLUSH, &state.saved);
}

void applyRaw() {
    if (state.haveSaved) ::tcsetattr(state.in, TCSAFLUSH, &state.raw);
    writeRaw(kEnterScreen, sizeof kEnterScreen - 1);
    state.active = 1;
}

void wakeHost() {
    const int saved = errno;
    const char byte = 1;
    if (state.wake[1] >= 0) (void)!::write(state.wake[1], &byte, 1);
    errno = saved;
}

void onEndingSignal(int sig) {
    restoreNow();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onStop(int) {
    const int saved = errno;
    restoreNow();
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    errno = saved;
}

void installStop();

void onContinue(int) {
    const int saved = errno;
    installStop();
    if (!state.active) applyRaw();
    wakeHost();
    errno = saved;
}

void onResize(int) {
    wakeHost();
}

void setHandler(int sig, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, previous);
}

void installStop() {
    setHandler(SIGTSTP, onStop, nullptr);
}

void atExit() {
    restoreNow();
}

[[noreturn]] void onTerminate() {
    restoreNow();
    if (state.previousTerminate) state.previousTerminate();
    std::abort();
}

}  // namespace

int enterTerminal(int in, int out) {
    state.in = in;
    state.out = out;
    if (::pipe2(state.wake, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    state.haveSaved = ::tcgetattr(in, &state.saved) == 0;
    if (state.haveSaved) {
        state.raw = state.saved;
        state.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR |
                                                    IGNCR | ICRNL | IXON);
        state.raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        state.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        state.raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        state.raw.c_cflag |= CS8;
        state.raw.c_cc[VMIN] = 1;
        state.raw.c_cc[VTIME] = 0;
    }
    for (int sig : kEndingSignals) setHandler(sig, onEndingSignal, &previousActions[sig]);
    setHandler(SIGTSTP, onStop, &previousActions[SIGTSTP]);
    setHandler(SIGCONT, onContinue, &previousActions[SIGCONT]);
    setHandler(SIGWINCH, onResize, &previousActions[SIGWINCH]);
    if (!state.atexitInstalled) {
        std::atexit(atExit);
        state.atexitInstalled = true;
    }
    state.previousTerminate = std::set_terminate(onTerminate);
    applyRaw();
    return state.wake[0];
}

void leaveTerminal() {
    restoreNow();
    for (int sig : kEndingSignals) ::sigaction(sig, &previousActions[sig], nullptr);
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) ::sigaction(sig, &previousActions[sig], nullptr);
    std::set_terminate(state.previousTerminate);
    for (int& fd : state.wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace pc
