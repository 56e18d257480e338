// Running a program on the emulated PC: the host settings, the headless key script, the
// trace, the WAV and the final screenshot.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "pc/display.h"
#include "pc/keyscript.h"
#include "pc/machine.h"

namespace pc {

class TraceWriter;
class WavWriter;

enum class DisplayKind { None, Window, Terminal };

// The host settings of design: PC_DISPLAY, PC_KEYS, PC_TRACE, PC_DRIVE_A, PC_WAV,
// PC_SCREENSHOT, PC_SOUND.
struct Settings {
    DisplayKind display = DisplayKind::None;
    std::optional<std::string> keysPath;
    std::optional<std::string> keysText;  // a script given directly (tests)
    std::optional<std::string> tracePath;
    std::vector<Disk> disks;  // drive A; the first is in the drive at start
    std::optional<std::string> wavPath;
    std::optional<std::string> screenshotPath;
    bool sound = true;
};

// Reads the settings from the environment. On a bad setting prints one line naming it and
// its value on stderr and returns nullopt (the caller exits with status 2).
std::optional<Settings> settingsFromEnvironment();

// The key script, read as the program takes its keys.
struct ScriptFeed {
    std::unique_ptr<std::streambuf> source;
    std::unique_ptr<KeyScriptReader> reader;
    std::optional<ScriptItem> ahead;  // read, not yet taken
    bool ended = false;
};

struct Session {
    Settings settings;
    ScriptFeed script;
    std::size_t nextItem = 0;  // the script's items taken so far
    bool scripted = false;
    std::string scriptFailure;         // the message when the script turned out bad during the run
    std::unique_ptr<Display> display;  // null for DisplayKind::None
    std::unique_ptr<TraceWriter> trace;  // null when nothing records the trace
    std::unique_ptr<WavWriter> wav;      // null without PC_WAV
    int tracedDisk = 0;                  // the drive's disk as the trace last named it
    std::string heldError;  // standard error while a display is up, or for a test's result
    bool forTest = false;   // runScripted: the result carries the trace and standard error
    std::chrono::steady_clock::time_point started;  // the program's start, for real time

    Session();
    ~Session();  // out of line: the writers are complete only in session.cpp
};

// Gives a session the script `text` from its start (for tests that build a session).
void setKeyScript(Session& s, std::string text);

using Program = std::function<void(Machine&)>;

// Runs the program to its end and returns its exit status: the status of dosExit, 0 when
// the program returns, 124 when the key script runs out, 2 for a bad setting or script.
int runProgram(const Settings& settings, const Program& program);

// For tests: a headless run with the script text and disks given directly.
struct RunResult {
    int status = 0;
    std::string trace;          // every trace line, as PC_TRACE would hold them
    FrameBuffer frame{};        // the last screen
    std::string standardError;  // what the program wrote to its standard error
};
RunResult runScripted(std::string_view keys, std::vector<Disk> disks, const Program& program);

// The entry point of both programs: settings from the environment, then runProgram.
int hostMain(const Program& program);

// Thrown by dosExit (and when no key will come) to end the program; caught by runProgram.
struct ProgramExit {
    int status = 0;
};

// The host side of the devices, called by the DOS and speaker services:
// The program waits for a key: the screen goes to the trace, pending drive actions are
// carried out, and the next key comes from the script or the person (the virtual clock
// advances by 100 ms). Throws ProgramExit when no key will come (124 for a script that
// ran out, 0 for a closed window).
Key waitForKey(Machine& m);
// Moves keys the person typed meanwhile into m.keyboard.typedAhead (nothing when scripted).
void pollTypedAhead(Machine& m);
// A speaker burst: trace line, WAV, virtual clock, and the display's sound (blocking).
void playBurst(Machine& m, int halfPeriod, int periods);
// The program writes to its standard error (DOS handle 2). While a window or terminal shows
// the run the text is held, and printed once the terminal is itself again.
void writeStandardError(Machine& m, std::string_view text);

}  // namespace pc
