// The programs' entry: running a program on the emulated PC on the host the settings name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/hosts/shared/settings.h"

namespace pc {

// A program: its main, run on the machine until it returns or ends through dosExit.
using Program = std::function<void(Machine&)>;

// The exit status when the host itself fails (an exception escapes the run). It lies above
// the DOS error codes, which progcopy also exits with, and below kExitNoMoreKeys.
inline constexpr int kExitInternalError = 113;

// Runs the program to its end on the host of settings.display and returns its exit status
// (see runSession). For a caller whose settings are built in code, not read from the
// environment.
int runProgram(const Settings& settings, const Program& program);

// How files that a person brings from outside the PC go onto the data disk, for a host that
// lets them (the browser page): the name a file takes there, or none; and why it cannot go
// onto the disk (in place of the files of that name), or none. Empty: the program takes none.
struct DiskImport {
    std::function<std::optional<std::string>(std::string_view fileName)> name;
    std::function<std::optional<std::string>(std::string_view fileName,
                                             std::span<const std::uint8_t> bytes, DiskFiles& disk)>
        problem;
};

// What a program tells its host for --help and --version, and for its data disk's folder.
struct ProgramInfo {
    std::string name;      // "quizzatron": the command, and the data disk's folder
    std::string summary;   // what the program is, for --help
    std::string statuses;  // its exit statuses besides the host's, for --help
    DiskImport import;     // files for the data disk, from outside the PC
    ProgramDisks disks{};  // its default disks, as it names them
};

// The entry point of both programs: --help, --version or no argument at all (any other is
// said on stderr and ends the program with status 2); then the settings from the environment
// (a bad one is said on stderr and ends the program with status 1 or 2), then runProgram.
int hostMain(const ProgramInfo& info, const Program& program, int argc, char** argv);

}  // namespace pc
