// Runs with nobody at the keyboard, for tests and tools: nothing shown, standard error held
// for the result.
#pragma once

#include <string_view>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/hosts/shared/session.h"
#include "pc/hosts/shared/settings.h"

namespace pc {

// A run with the settings given (a display other than DisplayKind::None cannot start here).
// The trace goes only where the settings send it.
RunResult runHeadless(const Settings& settings, const std::function<void(Machine&)>& program);

// A run of the script text on the disks given, the first in the drive, with its trace.
RunResult runScripted(std::string_view keys, std::vector<Disk> disks,
                      const std::function<void(Machine&)>& program);

}  // namespace pc
