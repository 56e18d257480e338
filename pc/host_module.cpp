// The entry of the hosts' module (see host_module.h); built into the module only.
#include "pc/host_module.h"

#include "pc/hosts/terminal/terminal_display.h"
#include "pc/hosts/window/window_display.h"

extern "C" __attribute__((visibility("default"))) const pc::HostModule* pcHostModule() {
    static const pc::HostModule module{pc::makeWindowDisplay, pc::makeTerminalDisplay};
    return &module;
}
