// The window and terminal hosts, with the sound and window libraries they need, are a module
// of their own that the programs load only when a run asks for one of them: a headless run
// never maps those libraries (dozens of them, most of its memory otherwise).
#pragma once

#include <memory>

#include "pc/hosts/shared/display.h"

namespace pc {

struct HostModule {
    std::unique_ptr<Display> (*window)(const DisplaySettings&);
    std::unique_ptr<Display> (*terminal)(const DisplaySettings&);
};

// The module's file, found from the program's own place (QZ_HOST_MODULE_DIR is its folder
// relative to the program's, the same in the build tree as installed), and its one entry.
inline constexpr char kHostModuleFile[] = "pc-hosts.so";
inline constexpr char kHostModuleEntry[] = "pcHostModule";
using HostModuleEntry = const HostModule* (*)();

}  // namespace pc
