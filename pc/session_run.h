// Internal to pc/: running a program, with the hosts that can show it given by the caller
// (the window and terminal hosts live in pc_hosts, which the headless core does not link).
#pragma once

#include <functional>
#include <memory>

#include "pc/display.h"
#include "pc/session.h"

namespace pc {

struct DisplayMakers {
    using Maker = std::function<std::unique_ptr<Display>(const DisplaySettings&)>;
    Maker window = [](const DisplaySettings&) { return unavailable("window"); };
    Maker terminal = [](const DisplaySettings&) { return unavailable("terminal"); };
    Maker text = [](const DisplaySettings&) { return unavailable("text"); };

    static std::unique_ptr<Display> unavailable(const char* kind);
};

// runProgram with the given hosts; fills `result` (trace kept in memory) when not null.
int runSession(const Settings& settings, const Program& program, RunResult* result,
               const DisplayMakers& makers);

}  // namespace pc
