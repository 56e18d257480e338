// Reading the host settings, with the environment and the terminals given
// so that tests can supply their own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pc/hosts/shared/settings.h"

namespace pc {

struct HostEnvironment {
    // The value of a variable, or nullptr when it is unset.
    std::function<const char*(const char*)> variable;
    bool stdinIsTerminal = false;
    bool stdoutIsTerminal = false;
};

struct SettingsOutcome {
    std::optional<Settings> settings;
    int status = 0;       // the exit status when `settings` is empty
    std::string message;  // the one line for stderr when `settings` is empty
};

SettingsOutcome readSettings(const HostEnvironment& env);

// This process's environment and terminals.
HostEnvironment processEnvironment();

}  // namespace pc
