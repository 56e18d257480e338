// The text host: the run as a conversation in plain lines, for screen readers, braille
// displays, pipes and remote shells. What the program draws is read off the screen at each
// wait for a key; a line of standard input types its keys, one at each wait.
#include "pc/hosts/text/text_display.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/drive.h"
#include "pc/devices/machine.h"
#include "pc/devices/speaker.h"
#include "pc/hosts/shared/text_reading.h"
#include "pc/hosts/text/text_input.h"

namespace pc {

namespace {

// A terminal that shows what is typed into it: the program does not say the line again.
bool inputEchoes(int fd) {
    termios modes{};
    return ::isatty(fd) == 1 && ::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

// PC_TEXT: a comma-separated list of options. Returns false with the bad option.
bool parseTextOptions(const std::string& text, TextOptions& options, std::string& badOption) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        const std::string option = text.substr(start, comma - start);
        if (option == "nothinking") {
            options.thinking = false;
        } else if (option == "nobeep") {
            options.beep = false;
        } else if (option == "echo") {
            options.echo = true;
        } else if (option == "noecho") {
            options.echo = false;
        } else if (option == "speech") {
            options.speech = true;
        } else {
            badOption = option;
            return false;
        }
        start = comma + 1;
    }
    return true;
}

class TextDisplay final : public Display {
  public:
    explicit TextDisplay(const TextOptions& options)
        : reader_(options, [](const Disk& disk) {
              return "(type /disk " + diskName(disk) + ", then ENTER)\n";
          }) {}
    ~TextDisplay() override { say(reader_.atEnd()); }

    void show(Machine& m) override;
    std::optional<Key> waitKey(Machine& m) override;
    // Lines wait in standard input until the program asks: no key is typed ahead, so none
    // is discarded.
    std::vector<Key> pollKeys(Machine&) override { return {}; }
    void playBurst(Machine& m, int halfPeriod, int periods, bool block) override;
    void keyTaken(Machine&, Key key) override { reader_.typedKey(key); }
    void diskFilesChanged(Machine&, int disk, std::string_view name) override {
        reader_.diskFileChanged(disk, name);
    }

  private:
    void say(const std::string& text);
    void sayDrive(const Machine& m);
    bool readLine(std::string& line);
    void takeLine(Machine& m, const std::string& text);

    ScreenReading reader_;
    std::deque<ScriptItem> queued_;  // the rest of the line being typed
    // What a line may type: more than the programs' line inputs hold (138 characters), with
    // room for escapes such as <LEFT>. Each key beyond what they hold is refused, at a tone's
    // pace, so a longer line would only keep the program busy.
    static constexpr std::size_t kLineBytes = 256;
    std::string input_;        // standard input read beyond the last line taken
    std::size_t scanned_ = 0;  // input_ holds no line break before this
    bool lineCut_ = false;     // the line ran past kLineBytes, which input_ keeps of it
    bool inputEnded_ = false;
    std::optional<int> saidDisk_;  // the drive's disk as last said
    std::chrono::steady_clock::time_point paceUntil_{};
};

void TextDisplay::say(const std::string& said) {
    // Most bursts say nothing: no call on the terminal for them.
    if (said.empty()) return;
    // A terminal breaks a line that reaches its edge wherever it is, inside a word too.
    winsize size{};
    const bool terminal = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
    const std::string text = terminal ? wrapToWidth(said, size.ws_col) : said;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// A disk put in or taken out by a command, a key script or the program's own wait.
void TextDisplay::sayDrive(const Machine& m) {
    if (saidDisk_ && *saidDisk_ == m.drive.current) return;
    if (saidDisk_) say(driveNote(m.drive));
    saidDisk_ = m.drive.current;
}

// A key script's drive actions come after the screen, before the key.
void TextDisplay::show(Machine& m) {
    say(reader_.atWait(m.video.frame, m.drive));
    sayDrive(m);
}

// The bytes of `kept` that end at a whole character and outside an escape: what a cut line
// can still type.
std::size_t typableLength(std::string_view kept) {
    std::size_t end = kept.size();
    while (end > 0 && (static_cast<unsigned char>(kept[end - 1]) & 0xC0) == 0x80) --end;
    if (end > 0 && static_cast<unsigned char>(kept[end - 1]) >= 0xC0) --end;
    const auto open = kept.substr(0, end).rfind('<');
    if (open != std::string_view::npos && kept.find('>', open) == std::string_view::npos)
        end = open;
    return end;
}

bool TextDisplay::readLine(std::string& line) {
    for (;;) {
        const auto newline = input_.find('\n', scanned_);
        if (newline != std::string::npos || (inputEnded_ && !input_.empty())) {
            const std::size_t end = newline == std::string::npos ? input_.size() : newline;
            const bool cut = lineCut_ || end > kLineBytes;
            line = input_.substr(0, cut ? typableLength(input_.substr(0, kLineBytes)) : end);
            input_.erase(0, newline == std::string::npos ? end : end + 1);
            scanned_ = 0;
            if (cut)
                say("(the rest of the line was not typed: a line holds at most " +
                    std::to_string(kLineBytes) + " bytes)\n");
            lineCut_ = false;
            return true;
        }
        // A last line without its line break is still a line.
        if (inputEnded_) return false;
        scanned_ = input_.size();
        // Beyond what a line can type, the rest of the line is read only to be skipped.
        if (input_.size() > kLineBytes) {
            input_.resize(kLineBytes);
            scanned_ = kLineBytes;
            lineCut_ = true;
        }
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            inputEnded_ = true;
            continue;
        }
        input_.append(buffer, static_cast<std::size_t>(n));
    }
}

void TextDisplay::takeLine(Machine& m, const std::string& text) {
    const InputLine line = parseInputLine(text, m.drive.disks);
    switch (line.kind) {
        case InputLine::Kind::Keys:
            queued_.assign(line.items.begin(), line.items.end());
            return;
        case InputLine::Kind::Disk:
            if (line.disk >= 0) insertDisk(m.drive, line.disk);
            break;
        case InputLine::Kind::Swap:
            insertNextDisk(m.drive);
            break;
        case InputLine::Kind::Eject:
            ejectDisk(m.drive);
            break;
        case InputLine::Kind::Help:
            say(commandHelp(m.drive));
            saidDisk_ = m.drive.current;
            return;
        case InputLine::Kind::Bad:
            say("(" + line.problem + ")\n");
            return;
    }
    // Every command that names the drive says what is in it, changed or not.
    say(driveNote(m.drive));
    saidDisk_ = m.drive.current;
}

std::optional<Key> TextDisplay::waitKey(Machine& m) {
    for (;;) {
        // Drive actions of the line come before its next key, at this wait.
        while (!queued_.empty() && queued_.front().kind != ScriptItem::Kind::Key) {
            const ScriptItem item = queued_.front();
            queued_.pop_front();
            if (item.kind == ScriptItem::Kind::Swap)
                insertNextDisk(m.drive);
            else if (item.kind == ScriptItem::Kind::Disk)
                insertDisk(m.drive, item.disk - 1);
            else
                ejectDisk(m.drive);
            sayDrive(m);
        }
        if (!queued_.empty()) {
            const Key key = queued_.front().key;
            queued_.pop_front();
            reader_.typedKey(key);
            return key;
        }
        say(reader_.beforeInput());
        std::string line;
        // The end of input ends the run as a key script that ran out does.
        if (!readLine(line)) throw ProgramExit{kExitNoMoreKeys};
        takeLine(m, line);
    }
}

void TextDisplay::playBurst(Machine& m, int halfPeriod, int periods, bool block) {
    say(reader_.atBurst(halfPeriod, m.video.frame));
    if (!block) return;
    // Nothing to hear, but the program keeps the pace it has on the machine.
    const auto now = std::chrono::steady_clock::now();
    paceUntil_ = std::max(paceUntil_, now) +
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                     std::chrono::duration<double>(burstSeconds(halfPeriod, periods)));
    std::this_thread::sleep_until(paceUntil_);
}

}  // namespace

std::unique_ptr<Display> makeTextDisplay(const DisplaySettings& settings) {
    TextOptions options;
    options.echo = !inputEchoes(STDIN_FILENO);
    options.bell = settings.sound;
    std::string badOption;
    if (!settings.textOptions.empty() &&
        !parseTextOptions(settings.textOptions, options, badOption)) {
        std::cerr << "PC_TEXT=" << printable(settings.textOptions) << ": unknown option \""
                  << printable(badOption)
                  << "\"; choose from nothinking, nobeep, echo, noecho and speech\n";
        return nullptr;
    }
    return std::make_unique<TextDisplay>(options);
}

}  // namespace pc
