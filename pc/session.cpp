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

// Carries out the script's drive actions that stand before its next key.
void runDriveActions(Machine& m) {
    Session& s = *m.session;
    while (s.nextItem < s.script.size() && s.script[s.nextItem].kind != ScriptItem::Kind::Key) {
        const ScriptItem& item = s.script[s.nextItem++];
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

// Everything before the program starts. Returns 0, or the exit status after the message.
int prepare(Session& s, bool keepTrace, const DisplayMakers& makers) {
    const Settings& settings = s.settings;
    s.scripted = settings.keysText.has_value() || settings.keysPath.has_value();
    if (s.scripted) {
        std::string text;
        if (settings.keysText) {
            text = *settings.keysText;
        } else {
            int err = 0;
            auto read = readWholeFile(*settings.keysPath, err);
            if (!read) {
                std::cerr << "PC_KEYS=" << *settings.keysPath
                          << ": cannot be read: " << describeErrno(err) << '\n';
                return 2;
            }
            text = std::move(*read);
        }
        std::vector<ScriptPosition> positions;
        ScriptError error;
        if (!parseKeyScript(text, s.script, positions, error)) {
            std::cerr << scriptLabel(settings) << ": line " << error.line << ", column "
                      << error.column << ": " << describeScriptError(error) << ": " << error.text
                      << '\n';
            return 2;
        }
        for (std::size_t i = 0; i < s.script.size(); ++i) {
            const ScriptItem& item = s.script[i];
            if (item.kind == ScriptItem::Kind::Disk &&
                item.disk > static_cast<int>(settings.disks.size())) {
                std::cerr << scriptLabel(settings) << ": line " << positions[i].line << ", column "
                          << positions[i].column << ": drive A has no disk " << item.disk
                          << " (PC_DRIVE_A gives " << settings.disks.size()
                          << "): " << positions[i].text << '\n';
                return 2;
            }
        }
    }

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

    const DisplaySettings displaySettings{settings.sound, settings.textOptions};
    if (settings.display == DisplayKind::Window) {
        s.display = makers.window(displaySettings);
        if (!s.display) return 2;
    } else if (settings.display == DisplayKind::Terminal) {
        s.display = makers.terminal(displaySettings);
        if (!s.display) return 2;
    } else if (settings.display == DisplayKind::Text) {
        s.display = makers.text(displaySettings);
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
        if (s.nextItem >= s.script.size()) {
            if (s.trace) s.trace->flush();
            throw ProgramExit{124};
        }
        const Key key = s.script[s.nextItem++].key;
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
