// The window and terminal hosts, with the sound and window libraries they need, are a module
// of their own that the programs load only when a run asks for one of them: a headless run
// never maps those libraries (dozens of them, most of its memory otherwise).
#pragma once

#include <memory>
#include <span>

#include "pc/hosts/shared/display.h"
#include "pc/hosts/shared/settings.h"

namespace pc {

// How a host's display is made, for the rows of the host table (pc/hosts/shared/host_table.h)
// whose code is where the maker is listed.
struct HostMaker {
    DisplayKind kind = DisplayKind::None;
    std::unique_ptr<Display> (*make)(const DisplaySettings&) = nullptr;
};

// The makers of the hosts whose rows say HostLink::Module.
struct HostModule {
    std::span<const HostMaker> makers;
};

// The module's file, found from the program's own place (QZ_HOST_MODULE_DIR is its folder
// relative to the program's, the same in the build tree as installed), and its one entry.
inline constexpr char kHostModuleFile[] = "pc-hosts.so";
inline constexpr char kHostModuleEntry[] = "pcHostModule";
using HostModuleEntry = const HostModule* (*)();

}  // namespace pc
