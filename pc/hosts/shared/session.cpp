#include "pc/hosts/shared/session.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/speaker.h"
#include "pc/hosts/shared/image.h"
#include "pc/hosts/shared/keyscript_detail.h"
#include "pc/hosts/shared/screenread.h"
#include "pc/hosts/shared/session_writers.h"
#include "pc/hosts/shared/tone.h"

namespace pc {

namespace {

constexpr double kSecondsPerKey = 0.1;
// On the real clock, a burst that starts within this much of the last one's end follows
// it directly (the sound device's buffer is about this long).
constexpr double kRealTimeJoinSamples = 0.020 * kSampleRate;
// On the virtual clock bursts meet exactly, up to rounding.
constexpr double kVirtualJoinSamples = 1e-6;

std::string describeErrno(int err) {
    return std::strerror(err);
}

std::string diskTraceLine(const Drive& drive) {
    return drive.current < 0 ? std::string("disk none")
                             : "disk " + std::to_string(drive.current + 1);
}

std::optional<std::string> readWholeFile(const std::string& path, int& err) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        err = EISDIR;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err = errno;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        err = errno;
        return std::nullopt;
    }
    return text.str();
}

// Appending creates a missing file and leaves an existing one as it is until the end.
bool canWrite(const std::string& path, int& err) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        err = errno;
        return false;
    }
    std::fclose(file);
    return true;
}

// The script's name in messages.
std::string scriptLabel(const Settings& settings) {
    return settings.keysPath && !settings.keysText ? "PC_KEYS=" + *settings.keysPath
                                                   : std::string("key script");
}

const char* displayName(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::Window:
            return "window";
        case DisplayKind::Terminal:
            return "terminal";
        case DisplayKind::None:
            break;
    }
    return "none";
}

// The host side of one run: the devices' port, and everything around the program.
class Session final : public HostPort {
  public:
    Session(const Settings& settings, bool forTest) : settings_(settings), forTest_(forTest) {}

    // Everything before the program starts. Returns 0, or the exit status after the message.
    int prepare(bool keepTrace, std::span<const HostChoice> hosts);
    // Runs the prepared session's program; fills `result` when not null.
    int run(const Program& program, RunResult* result);

    KeyWait waitForKey(Machine& m) override;
    void takeTypedAhead(Machine& m) override;
    void playBurst(Machine& m, int halfPeriod, int periods) override;
    void writeStandardError(std::string_view text) override;
    void diskFilesChanged(Machine& m, int disk) override;

  private:
    int readScript();
    bool finishOutputs(const Machine& m, int status);
    void traceLine(std::string_view text);
    void traceScreen(const FrameBuffer& frame);
    void noteDrive(const Machine& m);
    void runDriveActions(Machine& m);
    double realSeconds() const;
    void recordBurst(double startSeconds, int halfPeriod, int periods);

    Settings settings_;
    bool forTest_ = false;  // the result carries the trace and standard error
    std::vector<ScriptItem> script_;
    std::size_t nextItem_ = 0;
    bool scripted_ = false;
    std::unique_ptr<Display> display_;    // null for DisplayKind::None
    std::unique_ptr<TraceWriter> trace_;  // null when nothing records the trace
    std::unique_ptr<WavWriter> wav_;      // null without PC_WAV
    int tracedDisk_ = 0;                  // the drive's disk as the trace last named it
    std::string heldError_;  // standard error while a display is up, or for a test's result
    std::chrono::steady_clock::time_point started_;  // the program's start, for real time
};

void Session::traceLine(std::string_view text) {
    if (trace_) trace_->line(text);
}

// A drive action of the script or of the person (the window's Ctrl+F4) goes to the trace.
void Session::noteDrive(const Machine& m) {
    if (m.drive.current == tracedDisk_) return;
    tracedDisk_ = m.drive.current;
    traceLine(diskTraceLine(m.drive));
}

void Session::traceScreen(const FrameBuffer& frame) {
    if (!trace_) return;
    trace_->line("screen");
    for (const std::string& row : readScreenRows(frame)) trace_->line("|" + row + "|");
}

// Carries out the script's drive actions that stand before its next key.
void Session::runDriveActions(Machine& m) {
    while (nextItem_ < script_.size() && script_[nextItem_].kind != ScriptItem::Kind::Key) {
        const ScriptItem& item = script_[nextItem_++];
        switch (item.kind) {
            case ScriptItem::Kind::Swap:
                insertNextDisk(m.drive);
                break;
            case ScriptItem::Kind::Disk:
                insertDisk(m.drive, item.disk - 1);
                break;
            case ScriptItem::Kind::Eject:
                ejectDisk(m.drive);
                break;
            case ScriptItem::Kind::Key:
                break;
        }
        // Every action is recorded, even one that leaves the same disk in the drive.
        tracedDisk_ = m.drive.current;
        traceLine(diskTraceLine(m.drive));
    }
}

double Session::realSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// Places a burst in the WAV at `startSeconds` on the program's clock.
void Session::recordBurst(double startSeconds, int halfPeriod, int periods) {
    WavWriter& wav = *wav_;
    const double start = startSeconds * kSampleRate;
    const double lastEnd = static_cast<double>(wav.samples()) - wav.phase;
    const double join = scripted_ ? kVirtualJoinSamples : kRealTimeJoinSamples;
    if (start > lastEnd + join) {
        const auto first = static_cast<std::int64_t>(std::ceil(start));
        wav.silenceUntil(first);
        wav.phase = static_cast<double>(first) - start;
    }
    std::vector<std::int16_t> samples;
    synthesizeBurst(halfPeriod, periods, wav.phase, samples);
    wav.append(samples);
}

int Session::readScript() {
    std::string text;
    if (settings_.keysText) {
        text = *settings_.keysText;
    } else {
        int err = 0;
        auto read = readWholeFile(*settings_.keysPath, err);
        if (!read) {
            std::cerr << "PC_KEYS=" << *settings_.keysPath
                      << ": cannot be read: " << describeErrno(err) << '\n';
            return 2;
        }
        text = std::move(*read);
    }
    std::vector<ScriptPosition> positions;
    ScriptError error;
    if (!parseKeyScript(text, script_, positions, error)) {
        std::cerr << scriptLabel(settings_) << ": line " << error.line << ", column "
                  << error.column << ": " << describeScriptError(error) << ": " << error.text
                  << '\n';
        return 2;
    }
    for (std::size_t i = 0; i < script_.size(); ++i) {
        const ScriptItem& item = script_[i];
        if (item.kind == ScriptItem::Kind::Disk &&
            item.disk > static_cast<int>(settings_.disks.size())) {
            std::cerr << scriptLabel(settings_) << ": line " << positions[i].line << ", column "
                      << positions[i].column << ": drive A has no disk " << item.disk
                      << " (PC_DRIVE_A gives " << settings_.disks.size()
                      << "): " << positions[i].text << '\n';
            return 2;
        }
    }
    return 0;
}

int Session::prepare(bool keepTrace, std::span<const HostChoice> hosts) {
    scripted_ = settings_.keysText.has_value() || settings_.keysPath.has_value();
    if (scripted_) {
        if (const int status = readScript()) return status;
    }

    if (settings_.tracePath || keepTrace) {
        trace_ = std::make_unique<TraceWriter>();
        if (keepTrace) trace_->keepInMemory();
        if (settings_.tracePath && !trace_->openFile(*settings_.tracePath)) {
            std::cerr << "PC_TRACE=" << *settings_.tracePath
                      << ": cannot be written: " << describeErrno(errno) << '\n';
            return 2;
        }
    }
    if (settings_.wavPath) {
        wav_ = std::make_unique<WavWriter>();
        if (!wav_->open(*settings_.wavPath)) {
            std::cerr << "PC_WAV=" << *settings_.wavPath
                      << ": cannot be written: " << describeErrno(errno) << '\n';
            return 2;
        }
    }
    if (settings_.screenshotPath) {
        int err = 0;
        if (!canWrite(*settings_.screenshotPath, err)) {
            std::cerr << "PC_SCREENSHOT=" << *settings_.screenshotPath
                      << ": cannot be written: " << describeErrno(err) << '\n';
            return 2;
        }
    }

    if (settings_.display == DisplayKind::None) return 0;
    for (const HostChoice& host : hosts) {
        if (host.kind != settings_.display) continue;
        display_ = host.make(DisplaySettings{settings_.sound});
        return display_ ? 0 : 2;
    }
    std::cerr << "PC_DISPLAY=" << displayName(settings_.display) << ": not available in this run\n";
    return 2;
}

// The outputs of a finished run. Returns false after a message when one could not be
// completed.
bool Session::finishOutputs(const Machine& m, int status) {
    bool complete = true;
    if (trace_) {
        trace_->line("exit " + std::to_string(status));
        if (!trace_->flush()) {
            std::cerr << "PC_TRACE=" << *settings_.tracePath << ": writing failed\n";
            complete = false;
        }
    }
    if (settings_.screenshotPath && !writeFramePng(m.video.frame, *settings_.screenshotPath)) {
        std::cerr << "PC_SCREENSHOT=" << *settings_.screenshotPath << ": writing failed\n";
        complete = false;
    }
    if (wav_ && !wav_->finish()) {
        std::cerr << "PC_WAV=" << *settings_.wavPath << ": writing failed\n";
        complete = false;
    }
    return complete;
}

int Session::run(const Program& program, RunResult* result) {
    Machine m(*this);
    m.drive.disks = settings_.disks;
    m.drive.current = settings_.disks.empty() ? -1 : 0;
    m.clock.isVirtual = scripted_;
    tracedDisk_ = m.drive.current;
    started_ = std::chrono::steady_clock::now();

    int status = 0;
    try {
        program(m);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    // The window or terminal goes first, so that the terminal is itself again.
    display_.reset();
    if (!forTest_) std::cerr << heldError_ << std::flush;
    dosCloseAll(m);

    const bool complete = finishOutputs(m, status);
    if (result) {
        result->status = status;
        if (trace_) result->trace = trace_->text();
        result->frame = m.video.frame;
        result->standardError = heldError_;
        result->scriptItemsTaken = nextItem_;
    }
    return complete ? status : 2;
}

KeyWait Session::waitForKey(Machine& m) {
    traceScreen(m.video.frame);
    if (scripted_) {
        runDriveActions(m);
        if (display_) display_->show(m);
        if (nextItem_ >= script_.size()) {
            if (trace_) trace_->flush();
            return KeyWait{KeyWait::End::KeysRanOut};
        }
        const Key key = script_[nextItem_++].key;
        traceLine("key " + keyName(key));
        m.clock.virtualSeconds += kSecondsPerKey;
        return KeyWait{KeyWait::End::Key, key};
    }

    Key key;
    if (!m.keyboard.typedAhead.empty()) {
        key = m.keyboard.typedAhead.front();
        m.keyboard.typedAhead.pop_front();
    } else if (display_) {
        if (trace_) trace_->flush();
        display_->show(m);
        const std::optional<Key> pressed = display_->waitKey(m);
        noteDrive(m);
        if (!pressed) return KeyWait{KeyWait::End::Closed};
        key = *pressed;
    } else {
        // No display and no script: no key will ever come.
        if (trace_) trace_->flush();
        return KeyWait{KeyWait::End::KeysRanOut};
    }
    traceLine("key " + keyName(key));
    return KeyWait{KeyWait::End::Key, key};
}

void Session::takeTypedAhead(Machine& m) {
    if (scripted_ || !display_) return;
    for (const Key& key : display_->pollKeys(m)) m.keyboard.typedAhead.push_back(key);
    noteDrive(m);
}

void Session::playBurst(Machine& m, int halfPeriod, int periods) {
    traceLine("tone " + std::to_string(halfPeriod));
    const double start = scripted_ ? m.clock.virtualSeconds : realSeconds();
    if (wav_) recordBurst(start, halfPeriod, periods);
    if (scripted_) m.clock.virtualSeconds += burstSeconds(halfPeriod, periods);
    if (display_) {
        display_->playBurst(m, halfPeriod, periods, !scripted_);
    } else if (!scripted_) {
        // Nothing to hear, but the program keeps the pace it has on the machine.
        std::this_thread::sleep_for(
            std::chrono::duration<double>(burstSeconds(halfPeriod, periods)));
    }
}

void Session::writeStandardError(std::string_view text) {
    // A display would hide it or draw over it on the terminal.
    if (display_ || forTest_) {
        heldError_ += text;
    } else {
        std::cerr << text << std::flush;
    }
}

void Session::diskFilesChanged(Machine& m, int disk) {
    if (display_) display_->diskFilesChanged(m, disk);
}

}  // namespace

int runSession(const Settings& settings, const Program& program, std::span<const HostChoice> hosts,
               RunResult* result, bool keepTrace) {
    Session session(settings, result != nullptr);
    if (const int status = session.prepare(result && keepTrace, hosts)) {
        if (result) result->status = status;
        return status;
    }
    return session.run(program, result);
}

}  // namespace pc
