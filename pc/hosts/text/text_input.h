// Internal to the text host: a line of standard input as the keys it types or as a command
// for drive A, and the names of the disks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/hosts/shared/keyscript.h"

namespace pc {

struct InputLine {
    enum class Kind { Keys, Disk, Swap, Eject, Help, Bad };
    Kind kind = Kind::Keys;
    std::vector<ScriptItem> items;  // Keys: the keys and drive actions, in order
    int disk = -1;                  // Disk: the disk's index from 0; -1 asks what is in the drive
    std::string problem;            // Bad: why the line was not taken, said to the person
};

// A line without its line break: its keys in key-script form followed by ENTER (none
// behind a closing ESC, which answers a prompt by itself), or a command (a line starting
// with "/"; "//" types a "/").
InputLine parseInputLine(std::string_view line, const std::vector<Disk>& disks);

// "(drive A: disk 2, data)" or "(drive A: empty)", with its line break.
std::string driveNote(const Drive& drive);

// The commands and the disks, for /help.
std::string commandHelp(const Drive& drive);

}  // namespace pc
