// Running a program on the emulated PC for a host: the key script, the trace, the WAV and
// the final screenshot around whichever display shows the run.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "pc/hosts/shared/display.h"
#include "pc/hosts/shared/settings.h"

namespace pc {

// One host that can show a run: the display of a DisplayKind.
struct HostChoice {
    DisplayKind kind = DisplayKind::None;
    // Returns nullptr with a message on stderr when the host cannot start.
    std::function<std::unique_ptr<Display>(const DisplaySettings&)> make;
};

// What a run left, for tests and tools.
struct RunResult {
    int status = 0;
    std::string trace;                 // every trace line, as PC_TRACE would hold them, if kept
    FrameBuffer frame{};               // the last screen
    std::string standardError;         // what the program wrote to its standard error
    std::size_t scriptItemsTaken = 0;  // keys and drive actions of the script carried out
};

// Runs the program to its end and returns its exit status: the status of dosExit, 0 when
// the program returns or the person closes it, 124 when no key will come, 2 for a bad
// setting or script or an output that could not be finished. The display is the one of
// `hosts` whose kind the settings name (DisplayKind::None needs none). With `result`,
// standard error is held for it, and with `keepTrace` the trace is kept in it too.
int runSession(const Settings& settings, const std::function<void(Machine&)>& program,
               std::span<const HostChoice> hosts, RunResult* result = nullptr,
               bool keepTrace = false);

}  // namespace pc
