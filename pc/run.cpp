#include "pc/run.h"

#include <exception>
#include <iostream>

#include "pc/hosts/shared/settings_detail.h"
#include "pc/hosts/terminal/terminal_display.h"
#include "pc/hosts/text/text_display.h"
#include "pc/hosts/window/window_display.h"

namespace pc {

namespace {

// Every host that can show a run; a new host is its folder and one line here.
const HostChoice kHosts[] = {
    {DisplayKind::Window, makeWindowDisplay},
    {DisplayKind::Terminal, makeTerminalDisplay},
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
