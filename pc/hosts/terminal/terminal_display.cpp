// The terminal host: the screen reading in a terminal, keys in raw mode, the speaker on the
// sound device when there is one.
#include "pc/hosts/terminal/terminal_display.h"

#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/drive.h"
#include "pc/devices/machine.h"
#include "pc/hosts/shared/host_screenshot.h"
#include "pc/hosts/shared/plain_text.h"
#include "pc/hosts/shared/sound/speaker_sound.h"
#include "pc/hosts/terminal/term_keys.h"
#include "pc/hosts/terminal/term_restore.h"
#include "pc/hosts/terminal/term_screen.h"
#include "pc/hosts/terminal/term_status.h"

namespace pc {

namespace {

constexpr int kNeedColumns = kTermColumns;
constexpr int kNeedRows = kTermRows + 1;  // and the status line
// Time for the rest of an escape sequence to come after its ESC; after it the ESC is a key.
constexpr int kEscapeWaitMs = 50;

struct TermSize {
    int columns = 0, rows = 0;
    bool known = false;
};

TermSize querySize(int in, int out) {
    winsize ws{};
    TermSize size;
    if (::ioctl(out, TIOCGWINSZ, &ws) == 0 || ::ioctl(in, TIOCGWINSZ, &ws) == 0) {
        size.columns = ws.ws_col;
        size.rows = ws.ws_row;
        size.known = ws.ws_col > 0 && ws.ws_row > 0;
    }
    return size;
}

bool fitsScreen(const TermSize& size) {
    return size.known && size.columns >= kNeedColumns && size.rows >= kNeedRows;
}

void sayTooSmall(const TermSize& size) {
    std::cerr << "PC_DISPLAY=terminal: the terminal must be at least 40 x 26";
    if (size.known) std::cerr << " (it is " << size.columns << " x " << size.rows << ")";
    std::cerr << ", and it is not interactive\n";
}

class TerminalDisplay final : public Display {
  public:
    explicit TerminalDisplay(const DisplaySettings& settings);
    ~TerminalDisplay() override;

    void show(Machine& m) override;
    std::optional<Key> waitKey(Machine& m) override;
    std::vector<Key> pollKeys(Machine& m) override;
    void playBurst(Machine& m, int halfPeriod, int periods, bool block) override;

  private:
    bool fits() const { return fitsScreen(size_); }
    void draw(Machine& m);
    void drawTooSmall();
    // Another process group has the terminal (after `bg`): nothing is drawn on it.
    bool inBackground() const;
    void onWake();
    void readInput(Machine& m, bool final, std::vector<Key>* busy);
    void readWaitingInput(Machine& m, std::vector<Key>* busy);
    void writeOut(const std::string& text);

    std::unique_ptr<SpeakerSound> sound_;
    int in_ = STDIN_FILENO, out_ = STDOUT_FILENO;
    int wake_ = -1;
    bool interactive_ = false;
    TermSize size_;
    bool fullRedraw_ = true;
    TermScreen screen_{};  // the frame's cells as last read
    std::optional<TermScreen> drawn_;
    std::string drawnStatus_;
    std::string note_;  // said on the status line until the next key
    TermDecoder decoder_;
    // The program's keys, one at each of its waits: a paste, or a key pressed while it waits.
    std::deque<Key> keys_;
    std::vector<Key> typedAhead_;  // pressed while the program was busy, read meanwhile
    bool inputEnded_ = false;
};

TerminalDisplay::TerminalDisplay(const DisplaySettings& settings) {
    // The host handles the signals itself (to restore the terminal first).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Opened first, so that what the sound libraries say lands on the ordinary screen.
    sound_ = std::make_unique<SpeakerSound>(settings.sound);
    interactive_ = ::isatty(in_) && ::isatty(out_);
    size_ = querySize(in_, out_);
    wake_ = enterTerminal(in_, out_);
}

TerminalDisplay::~TerminalDisplay() {
    leaveTerminal();
    sound_.reset();
    SDL_Quit();
}

bool TerminalDisplay::inBackground() const {
    const pid_t foreground = ::tcgetpgrp(out_);
    return foreground >= 0 && foreground != ::getpgrp();
}

void TerminalDisplay::writeOut(const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(out_, p, left);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void TerminalDisplay::drawTooSmall() {
    const std::string now = std::to_string(size_.columns) + " x " + std::to_string(size_.rows);
    // The longest that fits of a few ways of saying it.
    std::string text;
    for (const std::string& say : {"The terminal must be at least 40 x 26 (it is " + now + ").",
                                   "Enlarge to 40 x 26 (now " + now + ")",
                                   std::string("Enlarge to 40 x 26"), std::string("Enlarge")}) {
        text = say;
        if (static_cast<int>(say.size()) <= size_.columns) break;
    }
    if (size_.columns > 0 && static_cast<int>(text.size()) > size_.columns)
        text.resize(static_cast<std::size_t>(size_.columns));
    writeOut("\x1b[0m\x1b[2J\x1b[H" + text);
    fullRedraw_ = true;
}

void TerminalDisplay::draw(Machine& m) {
    const int top = (size_.rows - kNeedRows) / 2;
    const int left = (size_.columns - kNeedColumns) / 2;
    std::string out;
    if (fullRedraw_) {
        out += "\x1b[0m\x1b[2J";
        drawn_.reset();
        drawnStatus_.clear();
    }
    updateTerminalScreen(m.video, screen_);
    out += drawChanges(drawn_ ? &*drawn_ : nullptr, screen_, top, left);
    drawn_ = screen_;

    const int room = size_.columns - left;
    const std::string status = note_.empty() ? statusLine(m.drive, room) : fitFromEnd(note_, room);
    if (fullRedraw_ || status != drawnStatus_) {
        out += "\x1b[" + std::to_string(top + kTermRows + 1) + ';' + std::to_string(left + 1) +
               "H\x1b[0m" + status + "\x1b[K";
        drawnStatus_ = status;
    }
    fullRedraw_ = false;
    if (!out.empty()) writeOut(out);
}

void TerminalDisplay::show(Machine& m) {
    // In the background (after `bg`) the terminal is the shell's: nothing is drawn on it, and
    // the whole screen is drawn again once `fg` brings the program back (its SIGCONT wakes us).
    if (inBackground()) {
        fullRedraw_ = true;
        return;
    }
    if (fits()) {
        draw(m);
        return;
    }
    if (!interactive_) {
        leaveTerminal();
        sayTooSmall(size_);
        throw ProgramExit{2};
    }
    if (fullRedraw_ || drawn_) {
        drawn_.reset();
        drawTooSmall();
    }
}

void TerminalDisplay::onWake() {
    char buffer[64];
    while (::read(wake_, buffer, sizeof buffer) > 0) {
    }
    size_ = querySize(in_, out_);
    fullRedraw_ = true;
}

// Reads what the terminal sent (or, when `final`, ends a key left waiting for its rest) and
// carries it out: the host's own keys at once, the program's into keys_. The keys of one
// read are a paste, typed one at each wait of the program, and so is what follows while a
// paste is still being typed; but a single key pressed while the program is busy (`busy`
// given) is typed ahead, as on the PC.
void TerminalDisplay::readInput(Machine& m, bool final, std::vector<Key>* busy) {
    std::vector<TermInput> decoded;
    if (!final) {
        char buffer[4096];
        const ssize_t n = ::read(in_, buffer, sizeof buffer);
        // A terminal that hung up reads as an error for ever.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) inputEnded_ = true;
        if (n > 0)
            decodeTerminalBytes(decoder_, std::string_view(buffer, static_cast<std::size_t>(n)),
                                decoded);
    }
    if (final || inputEnded_) endPendingKey(decoder_, decoded);

    std::vector<Key> keys;
    std::vector<char32_t> codePoints;  // of each key
    for (const TermInput& input : decoded) {
        switch (input.kind) {
            case TermInput::Kind::Key:
                // While the screen cannot be seen, keys are not the program's.
                if (fits()) {
                    keys.push_back(input.key);
                    codePoints.push_back(input.codePoint);
                }
                break;
            case TermInput::Kind::NextDisk:
                insertNextDisk(m.drive);
                note_.clear();
                break;
            case TermInput::Kind::Screenshot:
                note_ = saveScreenshot(m);
                break;
            case TermInput::Kind::Suspend:
                // As the terminal would have done: the stop's handler restores the terminal,
                // and at fg takes it again and wakes the host to draw the whole screen.
                ::raise(SIGTSTP);
                break;
        }
    }
    const bool paste = keys.size() > 1 || !keys_.empty();
    if (busy && !paste) {
        busy->insert(busy->end(), keys.begin(), keys.end());
        return;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Pasted text has no characters beyond ASCII the programs could take: those with a
        // plain form are typed so, the others skipped.
        if (paste && keys[i].code >= 0x80) {
            for (const char c : plainForm(codePoints[i]))
                keys_.push_back(charKey(static_cast<std::uint8_t>(c)));
            continue;
        }
        keys_.push_back(keys[i]);
    }
}

// Reads, without waiting, what has come while the program was busy.
void TerminalDisplay::readWaitingInput(Machine& m, std::vector<Key>* busy) {
    while (!inputEnded_) {
        pollfd fds[2] = {{in_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, 0) <= 0) break;
        if (fds[1].revents & POLLIN) onWake();
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) break;
        readInput(m, false, busy);
    }
}

std::optional<Key> TerminalDisplay::waitKey(Machine& m) {
    for (;;) {
        show(m);
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            if (!note_.empty()) {
                note_.clear();
                show(m);
            }
            return key;
        }
        if (inputEnded_) return std::nullopt;
        pollfd fds[2] = {{in_, POLLIN, 0}, {wake_, POLLIN, 0}};
        // Waiting for nothing but the person, unless the last burst still goes to the
        // device, an ESC may begin a sequence, or the device is to be closed.
        const bool flushing = sound_->flushing();
        int timeout = -1;
        if (flushing)
            timeout = static_cast<int>(SpeakerSound::kFlushEvery.count());
        else if (hasPendingKey(decoder_))
            timeout = kEscapeWaitMs;
        else if (sound_->deviceOpen())
            timeout = static_cast<int>(SpeakerSound::kSuspendAfter.count());
        const int ready = ::poll(fds, inputEnded_ ? 1 : 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (ready == 0 && !flushing) {
            if (hasPendingKey(decoder_))
                readInput(m, true, nullptr);
            else
                sound_->suspend();
        }
        if (fds[1].revents & POLLIN) onWake();
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) readInput(m, false, nullptr);
    }
}

std::vector<Key> TerminalDisplay::pollKeys(Machine& m) {
    readWaitingInput(m, &typedAhead_);
    return std::exchange(typedAhead_, {});
}

void TerminalDisplay::playBurst(Machine& m, int halfPeriod, int periods, bool block) {
    sound_->startBurst(halfPeriod, periods);
    show(m);  // the lights change between bursts
    // Read here too, so that keys pressed during a long run of tones come one a read. (A
    // scripted run, which does not block, takes no keys from the person.)
    if (block) readWaitingInput(m, &typedAhead_);
    sound_->finishBurst(block);
}

}  // namespace

std::unique_ptr<Display> makeTerminalDisplay(const DisplaySettings& settings) {
    // Nobody can make a terminal grow that is not a person's.
    const bool interactive = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    const TermSize size = querySize(STDIN_FILENO, STDOUT_FILENO);
    if (!interactive && !fitsScreen(size)) {
        sayTooSmall(size);
        return nullptr;
    }
    return std::make_unique<TerminalDisplay>(settings);
}

}  // namespace pc
