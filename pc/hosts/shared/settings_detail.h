// Reading the host settings, with the environment and the terminals given
// so that tests can supply their own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/hosts/shared/settings.h"

namespace pc {

struct HostEnvironment {
    // The value of a variable, or nullptr when it is unset.
    std::function<const char*(const char*)> variable;
    bool stdinIsTerminal = false;
    bool stdoutIsTerminal = false;
    // The folder of the program's executable, beside which its program disk lies (empty when
    // unknown), the program's name, which names its data disk's folder, and its disks.
    std::filesystem::path programFolder = {};
    std::string programName = "quizzatron";
    ProgramDisks disks = {};
};

// Drive A's two disks when PC_DRIVE_A is not set: the program disk found beside the program
// (a build tree's disk/ or the installed one) and the data disk under $XDG_DATA_HOME.
struct DefaultDisks {
    std::optional<std::filesystem::path> programDisk;  // empty when none of `looked` is one
    std::vector<std::filesystem::path> looked;
    std::optional<std::filesystem::path> dataDisk;  // empty when neither variable says where
};
// Finds the places; creates nothing.
DefaultDisks findDefaultDisks(const HostEnvironment& env);

struct SettingsOutcome {
    std::optional<Settings> settings;
    int status = 0;       // the exit status when `settings` is empty
    std::string message;  // the one line for stderr when `settings` is empty
};

SettingsOutcome readSettings(const HostEnvironment& env);

// This process's environment and terminals.
HostEnvironment processEnvironment();

// The folder of this process's executable; empty when it cannot be told.
std::filesystem::path programFolder();

}  // namespace pc
