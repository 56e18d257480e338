// The host settings of a run: which host shows it, where its keys come from, what it records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/devices/drive.h"

namespace pc {

// A program's two disks when PC_DRIVE_A is not set, as the program names them: its program
// disk, the folder of that name beside the program (a build tree's bin/../FOLDER, else the
// installed share/quizzatron/FOLDER), and its data disk, $XDG_DATA_HOME/PROGRAM/FOLDER.
struct ProgramDisks {
    std::string programDiskFolder = "disk";
    std::string programDiskName = "Zorvane disk";
    std::string dataDiskFolder = "data-disk";
    std::string dataDiskName = "data disk";
};

enum class DisplayKind { None, Window, Terminal, Text, Browser };

// PC_DISPLAY, PC_KEYS, PC_TRACE, PC_DRIVE_A, PC_WAV, PC_SCREENSHOT, PC_SOUND, PC_TEXT; built from
// the environment by readSettings (settings_detail.h), or in code by a host that has none.
struct Settings {
    DisplayKind display = DisplayKind::None;
    std::optional<std::string> keysPath;
    std::optional<std::string> keysText;  // a script given directly (tests)
    std::optional<std::string> tracePath;
    std::vector<Disk> disks;  // drive A; the first is in the drive at start
    std::optional<std::string> wavPath;
    std::optional<std::string> screenshotPath;
    bool sound = true;
    std::string textOptions;  // PC_TEXT
    // The window was chosen only because a display seemed to be there, and standard input
    // and output are terminals: when the window cannot open, the terminal shows the run.
    bool terminalFallback = false;
};

}  // namespace pc
