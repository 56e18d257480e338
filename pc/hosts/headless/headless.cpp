/*
 * Runs a program through runSession with an empty list of hosts and returns the result that the
 * session filled in.
 */
#include "pc/hosts/headless/headless.h"

#include <string>
#include <utility>

namespace pc {

RunResult runHeadless(const Settings& settings, const std::function<void(Machine&)>& program) {
    RunResult result;
    runSession(settings, program, {}, &result);
    return result;
}

RunResult runScripted(std::string_view keys, std::vector<Disk> disks,
                      const std::function<void(Machine&)>& program) {
    Settings settings;
    settings.display = DisplayKind::None;
    settings.keysText = std::string(keys);
    settings.disks = std::move(disks);
    RunResult result;
    // The last argument asks for the trace, which runHeadless leaves to the settings.
    runSession(settings, program, {}, &result, true);
    return result;
}

}  // namespace pc
