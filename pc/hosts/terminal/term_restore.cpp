#include "pc/hosts/terminal/term_restore.h"

#include <fcntl.h>
#include <pthread.h>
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

// Every signal whose default ends the process; the real-time ones are added at run time.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT,   SIGSEGV, SIGBUS,
                                  SIGFPE,  SIGILL,    SIGABRT, SIGUSR1,   SIGUSR2, SIGALRM,
                                  SIGPIPE, SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
                                  SIGTRAP, SIGSTKFLT, SIGIO,   SIGPWR};
struct sigaction previousActions[NSIG];
bool handled[NSIG];  // the ending signals given our handler (an ignored one stays ignored)

template <typename Each>
void forEachEndingSignal(Each each) {
    for (int sig : kEndingSignals) each(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) each(sig);
}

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

// The terminal calls go through even when the shell has taken the terminal back meanwhile:
// there SIGTTOU would stop the process halfway, in a state that is neither raw nor cooked.
class TtouBlocked {
  public:
    TtouBlocked() {
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::pthread_sigmask(SIG_BLOCK, &ttou, &previous_);
    }
    ~TtouBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TtouBlocked(const TtouBlocked&) = delete;
    TtouBlocked& operator=(const TtouBlocked&) = delete;

  private:
    sigset_t previous_;
};

// Async-signal-safe: write, tcsetattr and the signal mask only.
void restoreNow() {
    if (!state.active) return;
    const TtouBlocked blocked;
    state.active = 0;
    writeRaw(kLeaveScreen, sizeof kLeaveScreen - 1);
    if (state.haveSaved) ::tcsetattr(state.in, TCSAFLUSH, &state.saved);
}

void applyRaw() {
    const TtouBlocked blocked;
    if (state.haveSaved) ::tcsetattr(state.in, TCSAFLUSH, &state.raw);
    writeRaw(kEnterScreen, sizeof kEnterScreen - 1);
    state.active = 1;
}

// A terminal that is not the process's controlling one has no foreground to lose.
bool inForeground() {
    const pid_t foreground = ::tcgetpgrp(state.in);
    return foreground < 0 || foreground == ::getpgrp();
}

void wakeHost() {
    const int saved = errno;
    const char byte = 1;
    if (state.wake[1] >= 0) (void)!::write(state.wake[1], &byte, 1);
    errno = saved;
}

// Back from a stop: raw mode again, unless the process now runs in the background (after
// `bg`), where the terminal is the shell's; it gets raw mode at its next `fg`. Both the stop
// handler and SIGCONT's come here: only the first takes raw mode, as taking it again would
// flush keys typed after the screen came back.
void resume() {
    if (inForeground() && !state.active) applyRaw();
    wakeHost();
}

void onEndingSignal(int sig) {
    restoreNow();
    // What was there before (the default, or a handler of a library) takes it from here.
    ::sigaction(sig, &previousActions[sig], nullptr);
    ::raise(sig);
}

void installStop();

void onStop(int) {
    const int saved = errno;
    restoreNow();
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp, previous;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::pthread_sigmask(SIG_UNBLOCK, &tstp, &previous);
    ::raise(SIGTSTP);  // stops here until SIGCONT (an orphaned process group does not stop)
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    installStop();
    resume();
    errno = saved;
}

void onContinue(int) {
    const int saved = errno;
    resume();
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
    forEachEndingSignal([](int sig) {
        ::sigaction(sig, nullptr, &previousActions[sig]);
        handled[sig] = previousActions[sig].sa_handler != SIG_IGN;
        if (handled[sig]) setHandler(sig, onEndingSignal, nullptr);
    });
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
    forEachEndingSignal([](int sig) {
        if (handled[sig]) ::sigaction(sig, &previousActions[sig], nullptr);
        handled[sig] = false;
    });
    for (int sig : {SIGTSTP, SIGCONT, SIGWINCH}) ::sigaction(sig, &previousActions[sig], nullptr);
    std::set_terminate(state.previousTerminate);
    for (int& fd : state.wake) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

}  // namespace pc
