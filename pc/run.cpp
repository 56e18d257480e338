#include "pc/run.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "pc/host_module.h"
#include "pc/hosts/shared/settings_detail.h"
#include "pc/hosts/text/text_display.h"

namespace pc {

namespace {

// The hosts' module, loaded by the first run that asks for a window or a terminal and kept.
// Found only beside the program itself, never on a path from the environment.
const HostModule* hostModule(const char* kind) {
    static const HostModule* module = nullptr;
    if (module) return module;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path file = self.parent_path() / QZ_HOST_MODULE_DIR / kHostModuleFile;
    void* handle = ec ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        handle ? reinterpret_cast<HostModuleEntry>(dlsym(handle, kHostModuleEntry)) : nullptr;
    if (!entry) {
        const char* why = dlerror();
        std::cerr << "PC_DISPLAY=" << kind << ": cannot load the hosts' module " << file.string()
                  << " (" << (why ? why : "not found") << ")\n";
        return nullptr;
    }
    module = entry();
    return module;
}

std::unique_ptr<Display> makeWindow(const DisplaySettings& settings) {
    const HostModule* hosts = hostModule("window");
    return hosts ? hosts->window(settings) : nullptr;
}

std::unique_ptr<Display> makeTerminal(const DisplaySettings& settings) {
    const HostModule* hosts = hostModule("terminal");
    return hosts ? hosts->terminal(settings) : nullptr;
}

// Every host that can show a run; a new host is its folder and one line here.
const HostChoice kHosts[] = {
    {DisplayKind::Window, makeWindow},
    {DisplayKind::Terminal, makeTerminal},
    {DisplayKind::Text, makeTextDisplay},
};

}  // namespace

int runProgram(const Settings& settings, const Program& program) {
    return runSession(settings, program, kHosts);
}

int hostMain(const Program& program) {
    const SettingsOutcome outcome = readSettings(processEnvironment());
    if (!outcome.settings) {
        std::cerr << outcome.message << '\n';
        return outcome.status;
    }
    try {
        return runProgram(*outcome.settings, program);
    } catch (const std::exception& e) {
        std::cerr << "internal error: " << e.what() << '\n';
        return kExitInternalError;
    }
}

}  // namespace pc
