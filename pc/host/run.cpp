// The programs' entry: the settings of the environment and every host that can show a run.
#include <iostream>

#include "pc/session.h"
#include "pc/session_run.h"
#include "pc/settings_detail.h"

namespace pc {

int runProgram(const Settings& settings, const Program& program) {
    return runSession(settings, program, nullptr,
                      DisplayMakers{makeWindowDisplay, makeTerminalDisplay, makeTextDisplay});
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
        return 70;
    }
}

}  // namespace pc
