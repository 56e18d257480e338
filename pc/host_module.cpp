// The entry of the hosts' module (see host_module.h); built into the module only.
#include "pc/host_module.h"

#include "pc/hosts/terminal/terminal_display.h"
#include "pc/hosts/window/window_display.h"

namespace {

constexpr pc::HostMaker kMakers[] = {
    {pc::DisplayKind::Window, pc::makeWindowDisplay},
    {pc::DisplayKind::Terminal, pc::makeTerminalDisplay},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const pc::HostModule* pcHostModule() {
    static const pc::HostModule module{kMakers};
    return &module;
}
