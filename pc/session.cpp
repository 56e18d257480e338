#include "pc/session.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "pc/drive_files.h"
#include "pc/image.h"
#include "pc/keyscript_detail.h"
#include "pc/screenread.h"
#include "pc/session_run.h"
#include "pc/session_writers.h"
#include "pc/speaker.h"
#include "pc/tone.h"

namespace pc {

Session::Session() = default;
Session::~Session() = default;

void setKeyScript(Session& s, std::string text) {
    s.script = ScriptFeed{};
    s.script.source = std::make_unique<std::stringbuf>(std::move(text), std::ios::in);
    s.script.reader = std::make_unique<KeyScriptReader>(*s.script.source);
    s.nextItem = 0;
}

std::unique_ptr<Display> DisplayMakers::unavailable(const char* kind) {
    std::cerr << "PC_DISPLAY=" << kind << ": not available in this run\n";
    return nullptr;
}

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

void traceLine(Session& s, std::string_view text) {
    if (s.trace) s.trace->line(text);
}

// A drive action of the script or of the person (the window's Ctrl+F4) goes to the trace.
void noteDrive(Machine& m) {
    Session& s = *m.session;
    if (m.drive.current == s.tracedDisk) return;
    s.tracedDisk = m.drive.current;
    traceLine(s, diskTraceLine(m.drive));
}

void traceScreen(Session& s, const FrameBuffer& frame) {
    if (!s.trace) return;
    s.trace->line("screen");
    for (const std::string& row : readScreenRows(frame)) s.trace->line("|" + row + "|");
}

// The script's name in messages.
std::string scriptLabel(const Settings& settings) {
    return settings.keysPath && !settings.keysText ? "PC_KEYS=" + *settings.keysPath
                                                   : std::string("key script");
}

std::string scriptErrorLine(const Settings& settings, const ScriptError& error) {
    return scriptLabel(settings) + ": line " + std::to_string(error.line) + ", column " +
           std::to_string(error.column) + ": " + std::string(describeScriptError(error)) + ": " +
           error.text;
}

// A <DISK:N> beyond the disks of drive A; the message, or nothing.
std::optional<std::string> missingDisk(const Settings& settings, const ScriptItem& item,
                                       const ScriptPosition& position, std::size_t disks) {
    if (item.kind != ScriptItem::Kind::Disk || item.disk <= static_cast<int>(disks))
        return std::nullopt;
    return scriptLabel(settings) + ": line " + std::to_string(position.line) + ", column " +
           std::to_string(position.column) + ": drive A has no disk " + std::to_string(item.disk) +
           " (PC_DRIVE_A gives " + std::to_string(disks) + "): " + position.text;
}

// The next item of the script, read when it is first needed; null at the script's end. A
// script that cannot be checked before the run (a pipe) may turn out bad here: the run ends.
const ScriptItem* peekItem(Machine& m) {
    Session& s = *m.session;
    ScriptFeed& feed = s.script;
    if (feed.ahead) return &*feed.ahead;
    if (feed.ended || !feed.reader) return nullptr;
    ScriptItem item;
    switch (feed.reader->next(item)) {
        case KeyScriptReader::Next::Item:
            if (auto missing =
                    missingDisk(s.settings, item, feed.reader->position(), m.drive.disks.size())) {
                s.scriptFailure = std::move(*missing);
                throw ProgramExit{2};
            }
            feed.ahead = item;
            return &*feed.ahead;
        case KeyScriptReader::Next::End:
            feed.ended = true;
            return nullptr;
        case KeyScriptReader::Next::Error:
            break;
    }
    s.scriptFailure = scriptErrorLine(s.settings, feed.reader->error());
    throw ProgramExit{2};
}

ScriptItem takeItem(Session& s) {
    const ScriptItem item = *s.script.ahead;
    s.script.ahead.reset();
    ++s.nextItem;
    return item;
}

// Carries out the script's drive actions that stand before its next key.
void runDriveActions(Machine& m) {
    Session& s = *m.session;
    for (const ScriptItem* next = peekItem(m); next && next->kind != ScriptItem::Kind::Key;
         next = peekItem(m)) {
        const ScriptItem item = takeItem(s);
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
        s.tracedDisk = m.drive.current;
        traceLine(s, diskTraceLine(m.drive));
    }
}

double realSeconds(const Session& s) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s.started).count();
}

// Places a burst in the WAV at `startSeconds` on the program's clock.
void recordBurst(Session& s, double startSeconds, int halfPeriod, int periods) {
    WavWriter& wav = *s.wav;
    const double start = startSeconds * kSampleRate;
    const double lastEnd = static_cast<double>(wav.samples()) - wav.phase;
    const double join = s.scripted ? kVirtualJoinSamples : kRealTimeJoinSamples;
    if (start > lastEnd + join) {
        const auto first = static_cast<std::int64_t>(std::ceil(start));
        wav.silenceUntil(first);
        wav.phase = static_cast<double>(first) - start;
    }
    std::vector<std::int16_t> samples;
    synthesizeBurst(halfPeriod, periods, wav.phase, samples);
    wav.append(samples);
}

// The whole script read once before the run, when it has an end that can be read twice:
// its first fault, or nothing.
std::optional<std::string> checkWholeScript(const Settings& settings, std::streambuf& in) {
    KeyScriptReader reader(in);
    ScriptItem item;
    for (;;) {
        switch (reader.next(item)) {
            case KeyScriptReader::Next::Item:
                if (auto missing =
                        missingDisk(settings, item, reader.position(), settings.disks.size()))
                    return missing;
                break;
            case KeyScriptReader::Next::End:
                return std::nullopt;
            case KeyScriptReader::Next::Error:
                return scriptErrorLine(settings, reader.error());
        }
    }
}

std::unique_ptr<std::filebuf> openScript(const std::string& path, int& err) {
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

// Opens the key script for the run. A file or a text is checked whole first, so that a
// fault in it stops the program before it starts; a pipe or a device (which may never end)
// is read only as far as the program takes keys. Returns false after the message.
bool openKeyScript(Session& s) {
    const Settings& settings = s.settings;
    std::optional<std::string> fault;
    if (settings.keysText) {
        std::stringbuf whole{*settings.keysText, std::ios::in};
        fault = checkWholeScript(settings, whole);
        s.script.source = std::make_unique<std::stringbuf>(*settings.keysText, std::ios::in);
    } else {
        const std::string& path = *settings.keysPath;
        int err = 0;
        auto file = openScript(path, err);
        std::error_code ec;
        if (file && std::filesystem::is_regular_file(path, ec)) {
            fault = checkWholeScript(settings, *file);
            file = openScript(path, err);
        }
        if (!file) {
            std::cerr << "PC_KEYS=" << path << ": cannot be read: " << describeErrno(err) << '\n';
            return false;
        }
        s.script.source = std::move(file);
    }
    if (fault) {
        std::cerr << *fault << '\n';
        return false;
    }
    s.script.reader = std::make_unique<KeyScriptReader>(*s.script.source);
    return true;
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

// Everything before the program starts. Returns 0, or the exit status after the message.
int prepare(Session& s, bool keepTrace, const DisplayMakers& makers) {
    const Settings& settings = s.settings;
    s.scripted = settings.keysText.has_value() || settings.keysPath.has_value();
    if (s.scripted && !openKeyScript(s)) return 2;

    if (settings.tracePath || keepTrace) {
        s.trace = std::make_unique<TraceWriter>();
        if (keepTrace) s.trace->keepInMemory();
        if (settings.tracePath && !s.trace->openFile(*settings.tracePath)) {
            std::cerr << "PC_TRACE=" << *settings.tracePath
                      << ": cannot be written: " << describeErrno(errno) << '\n';
            return 2;
        }
    }
    if (settings.wavPath) {
        s.wav = std::make_unique<WavWriter>();
        if (!s.wav->open(*settings.wavPath)) {
            std::cerr << "PC_WAV=" << *settings.wavPath
                      << ": cannot be written: " << describeErrno(errno) << '\n';
            return 2;
        }
    }
    if (settings.screenshotPath) {
        int err = 0;
        if (!canWrite(*settings.screenshotPath, err)) {
            std::cerr << "PC_SCREENSHOT=" << *settings.screenshotPath
                      << ": cannot be written: " << describeErrno(err) << '\n';
            return 2;
        }
    }

    const DisplaySettings displaySettings{settings.sound};
    if (settings.display == DisplayKind::Window) {
        s.display = makers.window(displaySettings);
        if (!s.display) return 2;
    } else if (settings.display == DisplayKind::Terminal) {
        s.display = makers.terminal(displaySettings);
        if (!s.display) return 2;
    }
    return 0;
}

// The outputs of a finished run. Returns false after a message when one could not be
// completed.
bool finishOutputs(Session& s, const Machine& m, int status) {
    bool complete = true;
    if (s.trace) {
        s.trace->line("exit " + std::to_string(status));
        if (!s.trace->flush()) {
            std::cerr << "PC_TRACE=" << *s.settings.tracePath << ": writing failed\n";
            complete = false;
        }
    }
    if (s.settings.screenshotPath && !writeFramePng(m.video.frame, *s.settings.screenshotPath)) {
        std::cerr << "PC_SCREENSHOT=" << *s.settings.screenshotPath << ": writing failed\n";
        complete = false;
    }
    if (s.wav && !s.wav->finish()) {
        std::cerr << "PC_WAV=" << *s.settings.wavPath << ": writing failed\n";
        complete = false;
    }
    return complete;
}

}  // namespace

int runSession(const Settings& settings, const Program& program, RunResult* result,
               const DisplayMakers& makers) {
    Session s;
    s.settings = settings;
    s.forTest = result != nullptr;
    if (const int status = prepare(s, result != nullptr, makers)) {
        if (result) result->status = status;
        return status;
    }

    Machine m;
    m.drive.disks = settings.disks;
    m.drive.current = settings.disks.empty() ? -1 : 0;
    m.clock.isVirtual = s.scripted;
    m.session = &s;
    s.tracedDisk = m.drive.current;
    s.started = std::chrono::steady_clock::now();

    int status = 0;
    try {
        program(m);
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    // The window or terminal goes first, so that the terminal is itself again.
    s.display.reset();
    if (!s.forTest) std::cerr << s.heldError << std::flush;
    if (!s.scriptFailure.empty()) std::cerr << s.scriptFailure << '\n';
    // Like DOS at a program's exit, close what the program left open.
    for (auto& handle : m.drive.handles) {
        if (handle && handle->fd >= 0) ::close(handle->fd);
        handle.reset();
    }

    const bool complete = finishOutputs(s, m, status);
    if (result) {
        result->status = status;
        result->trace = s.trace->text();
        result->frame = m.video.frame;
        result->standardError = s.heldError;
    }
    return complete ? status : 2;
}

RunResult runScripted(std::string_view keys, std::vector<Disk> disks, const Program& program) {
    Settings settings;
    settings.display = DisplayKind::None;
    settings.keysText = std::string(keys);
    settings.disks = std::move(disks);
    RunResult result;
    runSession(settings, program, &result, DisplayMakers{});
    return result;
}

Key waitForKey(Machine& m) {
    Session& s = *m.session;
    traceScreen(s, m.video.frame);
    if (s.scripted) {
        runDriveActions(m);
        if (s.display) s.display->show(m);
        if (!peekItem(m)) {
            if (s.trace) s.trace->flush();
            throw ProgramExit{124};
        }
        const Key key = takeItem(s).key;
        traceLine(s, "key " + keyName(key));
        m.clock.virtualSeconds += kSecondsPerKey;
        return key;
    }

    Key key;
    if (!m.keyboard.typedAhead.empty()) {
        key = m.keyboard.typedAhead.front();
        m.keyboard.typedAhead.pop_front();
    } else if (s.display) {
        if (s.trace) s.trace->flush();
        s.display->show(m);
        const std::optional<Key> pressed = s.display->waitKey(m);
        noteDrive(m);
        if (!pressed) throw ProgramExit{0};
        key = *pressed;
    } else {
        // No display and no script: no key will ever come.
        if (s.trace) s.trace->flush();
        throw ProgramExit{124};
    }
    traceLine(s, "key " + keyName(key));
    return key;
}

void pollTypedAhead(Machine& m) {
    Session& s = *m.session;
    if (s.scripted || !s.display) return;
    s.display->pollKeys(m);
    noteDrive(m);
}

void playBurst(Machine& m, int halfPeriod, int periods) {
    Session& s = *m.session;
    traceLine(s, "tone " + std::to_string(halfPeriod));
    const double start = s.scripted ? m.clock.virtualSeconds : realSeconds(s);
    if (s.wav) recordBurst(s, start, halfPeriod, periods);
    if (s.scripted) m.clock.virtualSeconds += burstSeconds(halfPeriod, periods);
    if (s.display) {
        s.display->playBurst(m, halfPeriod, periods, !s.scripted);
    } else if (!s.scripted) {
        // Nothing to hear, but the program keeps the pace it has on the machine.
        std::this_thread::sleep_for(
            std::chrono::duration<double>(burstSeconds(halfPeriod, periods)));
    }
}

}  // namespace pc

namespace pc {

void writeStandardError(Machine& m, std::string_view text) {
    // A display would hide it or draw over it on the terminal.
    if (m.session && (m.session->display || m.session->forTest)) {
        m.session->heldError += text;
    } else {
        std::cerr << text << std::flush;
    }
}

}  // namespace pc
