// Screenshots the person asks for (Ctrl+F5), shared by the window and the terminal.
#pragma once

#include <string>

#include "pc/devices/machine.h"

namespace pc {

// The name the programs run under, for titles and file names.
std::string hostProgramName();

// Saves the frame as a PNG in the person's pictures folder (or home, or the temporary
// folder), never in a disk's folder, where it would show up as a file on the emulated disk
// and take its room. Returns the message that says where, or why not.
std::string saveScreenshot(const Machine& m);

}  // namespace pc
