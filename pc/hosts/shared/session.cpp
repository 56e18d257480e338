#include "pc/hosts/shared/session.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/drive.h"
#include "pc/devices/speaker.h"
#include "pc/hosts/shared/clock.h"
#include "pc/hosts/shared/host_table.h"
#include "pc/hosts/shared/image.h"
#include "pc/hosts/shared/keyscript_detail.h"
#include "pc/hosts/shared/screenread.h"
#include "pc/hosts/shared/session_writers.h"
#include "pc/hosts/shared/tone.h"

// The browser edition takes no key script: its reading (and the streams under it) is left out.
#ifndef QZ_NO_KEY_SCRIPT
#include <filesystem>
#include <fstream>
#include <sstream>
#endif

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

// Standard error through stdio, which is unbuffered as the program's own writes are.
void writeError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string diskTraceLine(const Drive& drive) {
    return drive.current < 0 ? std::string("disk none")
                             : "disk " + std::to_string(drive.current + 1);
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

#ifndef QZ_NO_KEY_SCRIPT
// The script's name in messages.
std::string scriptLabel(const Settings& settings) {
    return settings.keysPath && !settings.keysText ? "PC_KEYS=" + *settings.keysPath
                                                   : std::string("key script");
}

// The error quotes the script: shown without its control characters.
std::string scriptErrorLine(const Settings& settings, const ScriptError& error) {
    return printable(scriptLabel(settings) + ": line " + std::to_string(error.line) + ", column " +
                     std::to_string(error.column) + ": " + std::string(describeScriptError(error)) +
                     ": " + error.text);
}

std::string unreadableScript(const std::string& path, int err) {
    return printable("PC_KEYS=" + path + ": cannot be read: " + describeErrno(err));
}

// A <DISK:N> beyond the disks of drive A: the message, or nothing.
std::optional<std::string> missingDisk(const Settings& settings, const ScriptItem& item,
                                       const ScriptPosition& position) {
    const std::size_t disks = settings.disks.size();
    if (item.kind != ScriptItem::Kind::Disk || item.disk <= static_cast<int>(disks))
        return std::nullopt;
    return printable(scriptLabel(settings) + ": line " + std::to_string(position.line) +
                     ", column " + std::to_string(position.column) + ": drive A has no disk " +
                     std::to_string(item.disk) + " (PC_DRIVE_A gives " + std::to_string(disks) +
                     "): " + position.text);
}

// The whole script read once before the run: its first fault, or nothing.
std::optional<std::string> checkWholeScript(const Settings& settings, std::streambuf& in) {
    KeyScriptReader reader(in);
    ScriptItem item;
    for (;;) {
        switch (reader.next(item)) {
            case KeyScriptReader::Next::Item:
                if (auto missing = missingDisk(settings, item, reader.position())) return missing;
                break;
            case KeyScriptReader::Next::End:
                return std::nullopt;
            case KeyScriptReader::Next::Error:
                return scriptErrorLine(settings, reader.error());
        }
    }
}

std::unique_ptr<std::filebuf> openScriptFile(const std::string& path, int& err) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        err = EISDIR;
        return nullptr;
    }
    auto file = std::make_unique<std::filebuf>();
    errno = 0;
    if (!file->open(path, std::ios::in | std::ios::binary)) {
        err = errno ? errno : EACCES;
        return nullptr;
    }
    return file;
}

#endif

// The host side of one run: the devices' port, and everything around the program.
class Session final : public HostPort {
  public:
    Session(const Settings& settings, bool forTest) : settings_(settings), forTest_(forTest) {}

    // Everything before the program starts. Returns 0, or the exit status after the message.
    int prepare(bool keepTrace, std::span<const HostChoice> hosts);
    // Runs the prepared session's program; fills `result` when not null.
    int run(const std::function<void(Machine&)>& program, RunResult* result);

    KeyWait waitForKey(Machine& m) override;
    void takeTypedAhead(Machine& m) override;
    void playBurst(Machine& m, int halfPeriod, int periods) override;
    DosTime timeOfDay() override { return scripted_ ? readVirtualClock(clock_) : localTimeOfDay(); }
    void writeStandardError(std::string_view text) override;
    void diskFilesChanged(Machine& m, int disk, std::string_view name) override;

  private:
    int openScript();
    const ScriptItem* peekItem();
    ScriptItem takeItem();
    bool finishOutputs(const Machine& m, int status);
    void traceLine(std::string_view text);
    void traceScreen(const FrameBuffer& frame);
    void noteDrive(const Machine& m);
    void runDriveActions(Machine& m);
    double realSeconds() const;
    void recordBurst(double startSeconds, int halfPeriod, int periods);

    Settings settings_;
    bool forTest_ = false;  // the result carries the trace and standard error
    // The key script, read as the program takes its keys.
#ifndef QZ_NO_KEY_SCRIPT
    std::unique_ptr<std::streambuf> scriptSource_;
    std::unique_ptr<KeyScriptReader> script_;
    bool scriptEnded_ = false;
#endif
    std::optional<ScriptItem> itemAhead_;  // read, not yet taken
    std::size_t nextItem_ = 0;             // the script's items taken so far
    std::string scriptFailure_;  // the message when the script turned out bad during the run
    bool scripted_ = false;
    VirtualClock clock_;                  // the program's time when scripted
    std::unique_ptr<Display> display_;    // null for DisplayKind::None
    std::unique_ptr<TraceWriter> trace_;  // null when nothing records the trace
    std::unique_ptr<WavWriter> wav_;      // null without PC_WAV
    int tracedDisk_ = 0;                  // the drive's disk as the trace last named it
    // A person's run: the trace is written out at each event, for whoever follows it.
    bool liveTrace_ = false;
    std::string heldError_;  // standard error while a display is up, or for a test's result
    std::chrono::steady_clock::time_point started_;  // the program's start, for real time
};

void Session::traceLine(std::string_view text) {
    if (!trace_) return;
    trace_->line(text);
    if (liveTrace_) trace_->flush();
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
    if (liveTrace_) trace_->flush();
}

// Carries out the script's drive actions that stand before its next key.
void Session::runDriveActions(Machine& m) {
    for (const ScriptItem* next = peekItem(); next && next->kind != ScriptItem::Kind::Key;
         next = peekItem()) {
        const ScriptItem item = takeItem();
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

// Opens the key script for the run. A file or a text is checked whole first, so that a
// fault in it stops the program before it starts; a pipe or a device (which may never end)
// is read only as far as the program takes keys. Returns 0, or 2 after the message.
int Session::openScript() {
#ifdef QZ_NO_KEY_SCRIPT
    writeError("PC_KEYS: no key script in this edition\n");
    return 2;
#else
    std::optional<std::string> fault;
    if (settings_.keysText) {
        std::stringbuf whole{*settings_.keysText, std::ios::in};
        fault = checkWholeScript(settings_, whole);
        scriptSource_ = std::make_unique<std::stringbuf>(*settings_.keysText, std::ios::in);
    } else {
        const std::string& path = *settings_.keysPath;
        int err = 0;
        auto file = openScriptFile(path, err);
        std::error_code ec;
        if (file && std::filesystem::is_regular_file(path, ec)) {
            // A read error is thrown by the file's buffer (/proc/self/mem is such a file).
            try {
                fault = checkWholeScript(settings_, *file);
            } catch (const std::ios_base::failure&) {
                fault = unreadableScript(path, errno);
            }
            file = openScriptFile(path, err);
        }
        if (!file) {
            writeError(unreadableScript(path, err) + '\n');
            return 2;
        }
        scriptSource_ = std::move(file);
    }
    if (fault) {
        writeError(*fault + '\n');
        return 2;
    }
    script_ = std::make_unique<KeyScriptReader>(*scriptSource_);
    return 0;
#endif
}

// The next item of the script, read when it is first needed; null at the script's end. A
// script that could not be checked before the run may turn out bad here: the run ends.
const ScriptItem* Session::peekItem() {
    if (itemAhead_) return &*itemAhead_;
#ifdef QZ_NO_KEY_SCRIPT
    return nullptr;
#else
    if (scriptEnded_ || !script_) return nullptr;
    ScriptItem item;
    KeyScriptReader::Next next = KeyScriptReader::Next::Error;
    try {
        next = script_->next(item);
    } catch (const std::ios_base::failure&) {
        scriptFailure_ = unreadableScript(*settings_.keysPath, errno);
        throw ProgramExit{2};
    }
    switch (next) {
        case KeyScriptReader::Next::Item:
            if (auto missing = missingDisk(settings_, item, script_->position())) {
                scriptFailure_ = std::move(*missing);
                throw ProgramExit{2};
            }
            itemAhead_ = item;
            return &*itemAhead_;
        case KeyScriptReader::Next::End:
            scriptEnded_ = true;
            return nullptr;
        case KeyScriptReader::Next::Error:
            break;
    }
    scriptFailure_ = scriptErrorLine(settings_, script_->error());
    throw ProgramExit{2};
#endif
}

ScriptItem Session::takeItem() {
    const ScriptItem item = *itemAhead_;
    itemAhead_.reset();
    ++nextItem_;
    return item;
}

int Session::prepare(bool keepTrace, std::span<const HostChoice> hosts) {
    scripted_ = settings_.keysText.has_value() || settings_.keysPath.has_value();
    if (scripted_) {
        if (const int status = openScript()) return status;
    }

    if (settings_.tracePath || keepTrace) {
        trace_ = std::make_unique<TraceWriter>();
        if (keepTrace) trace_->keepInMemory();
        if (settings_.tracePath && !trace_->openFile(*settings_.tracePath)) {
            writeError("PC_TRACE=" + *settings_.tracePath +
                       ": cannot be written: " + describeErrno(errno) + '\n');
            return 2;
        }
    }
    if (settings_.wavPath) {
        wav_ = std::make_unique<WavWriter>();
        if (!wav_->open(*settings_.wavPath)) {
            writeError("PC_WAV=" + *settings_.wavPath +
                       ": cannot be written: " + describeErrno(errno) + '\n');
            return 2;
        }
    }
    if (settings_.screenshotPath) {
        int err = 0;
        if (!canWrite(*settings_.screenshotPath, err)) {
            writeError("PC_SCREENSHOT=" + *settings_.screenshotPath +
                       ": cannot be written: " + describeErrno(err) + '\n');
            return 2;
        }
    }

    if (settings_.display == DisplayKind::None) return 0;
    const auto open = [&](DisplayKind kind, bool terminalFallback) -> int {
        for (const HostChoice& host : hosts) {
            if (host.kind != kind) continue;
            display_ = host.make(
                DisplaySettings{settings_.sound, settings_.textOptions, terminalFallback});
            liveTrace_ = display_ && settings_.tracePath;
            return display_ ? 0 : 2;
        }
        writeError("PC_DISPLAY=" + std::string(hostRow(kind).name) +
                   ": not available in this run\n");
        return 2;
    };
    const bool fallback = settings_.display == DisplayKind::Window && settings_.terminalFallback;
    const int status = open(settings_.display, fallback);
    // The window has said in its one line that the terminal takes over.
    if (status != 0 && fallback) return open(DisplayKind::Terminal, false);
    return status;
}

// The outputs of a finished run. Returns false after a message when one could not be
// completed.
bool Session::finishOutputs(const Machine& m, int status) {
    bool complete = true;
    if (trace_) {
        trace_->line("exit " + std::to_string(status));
        if (!trace_->flush()) {
            writeError("PC_TRACE=" + *settings_.tracePath + ": writing failed\n");
            complete = false;
        }
    }
    if (settings_.screenshotPath && !writeFramePng(m.video.frame, *settings_.screenshotPath)) {
        writeError("PC_SCREENSHOT=" + *settings_.screenshotPath + ": writing failed\n");
        complete = false;
    }
    if (wav_ && !wav_->finish()) {
        writeError("PC_WAV=" + *settings_.wavPath + ": writing failed\n");
        complete = false;
    }
    return complete;
}

int Session::run(const std::function<void(Machine&)>& program, RunResult* result) {
    Machine m(*this);
    m.drive.disks = settings_.disks;
    m.drive.current = settings_.disks.empty() ? -1 : 0;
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
    if (!forTest_) writeError(heldError_);
    if (!scriptFailure_.empty()) writeError(scriptFailure_ + '\n');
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
    if (!scripted_ && !m.keyboard.typedAhead.empty()) {
        // Pressed while the program was busy: the programs read such keys only to throw them
        // away, as typed ahead.
        const Key key = m.keyboard.typedAhead.front();
        m.keyboard.typedAhead.pop_front();
        traceLine("discarded " + keyName(key));
        return KeyWait{KeyWait::End::Key, key};
    }
    traceScreen(m.video.frame);
    if (scripted_) {
        runDriveActions(m);
        if (display_) display_->show(m);
        if (!peekItem()) {
            if (trace_) trace_->flush();
            return KeyWait{KeyWait::End::KeysRanOut};
        }
        const Key key = takeItem().key;
        if (display_) display_->keyTaken(m, key);
        traceLine("key " + keyName(key));
        clock_.seconds += kSecondsPerKey;
        return KeyWait{KeyWait::End::Key, key};
    }

    Key key;
    if (display_) {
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
    if (trace_) traceLine("tone " + std::to_string(halfPeriod));
    const double start = scripted_ ? clock_.seconds : realSeconds();
    if (wav_) recordBurst(start, halfPeriod, periods);
    if (scripted_) clock_.seconds += burstSeconds(halfPeriod, periods);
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
        writeError(text);
    }
}

void Session::diskFilesChanged(Machine& m, int disk, std::string_view name) {
    if (display_) display_->diskFilesChanged(m, disk, name);
}

}  // namespace

int runSession(const Settings& settings, const std::function<void(Machine&)>& program,
               std::span<const HostChoice> hosts, RunResult* result, bool keepTrace) {
    Session session(settings, result != nullptr);
    if (const int status = session.prepare(result && keepTrace, hosts)) {
        if (result) result->status = status;
        return status;
    }
    return session.run(program, result);
}

}  // namespace pc
