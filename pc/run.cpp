/*
 * Starts a program from its command line and gives the session a list of display hosts to choose
 * from. hostMain answers --help and --version itself; otherwise it turns the environment into
 * settings and passes them to runProgram, which adds the host choices and calls runSession. Some
 * hosts are linked in, while others live in a shared module that is opened only when one of their
 * choices is called. The module's entry, once found, is kept in a static pointer that later calls
 * reuse.
 */
#include "pc/run.h"

#include <dlfcn.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/host_module.h"
#include "pc/hosts/shared/host_table.h"
#include "pc/hosts/shared/session.h"
#include "pc/hosts/shared/settings_detail.h"
#include "pc/hosts/text/text_display.h"

namespace pc {

namespace {

// The hosts' module, loaded by the first run that asks for a host in it, and kept. Found only
// beside the program itself, never on a path from the environment.
const HostModule* hostModule(std::string_view host) {
    // Set only on success, so a failed load is tried again at the next call. The handle is never
    // closed, because the makers handed out are code inside the module.
    static const HostModule* module = nullptr;
    if (module) return module;
    const std::filesystem::path folder = programFolder();
    const std::filesystem::path file = folder / QZ_HOST_MODULE_DIR / kHostModuleFile;
    // With an empty folder the path would be relative and resolve against the working directory,
    // so nothing is opened then. RTLD_NOW makes an unresolved symbol fail here, with a message,
    // not later in the run.
    void* handle = folder.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        handle ? reinterpret_cast<HostModuleEntry>(dlsym(handle, kHostModuleEntry)) : nullptr;
    if (!entry) {
        // Holds the failure of dlopen or dlsym, whichever came last; null when the empty folder
        // kept both from being called.
        const char* why = dlerror();
        std::cerr << "PC_DISPLAY=" << host << ": cannot load the hosts' module " << file.string()
                  << " (" << (why ? why : "not found") << ")\n";
        return nullptr;
    }
    module = entry();
    return module;
}

// The hosts whose rows say HostLink::Program.
constexpr HostMaker kLinkedMakers[] = {
    {DisplayKind::Text, makeTextDisplay},
};

const HostMaker* makerIn(std::span<const HostMaker> makers, DisplayKind kind) {
    for (const HostMaker& maker : makers)
        if (maker.kind == kind) return &maker;
    return nullptr;
}

// Null after a message when the module cannot be loaded or has no maker for the row's kind.
std::unique_ptr<Display> fromModule(const HostRow& row, const DisplaySettings& settings) {
    const HostModule* module = hostModule(row.name);
    if (!module) return nullptr;
    if (const HostMaker* maker = makerIn(module->makers, row.kind)) return maker->make(settings);
    std::cerr << "PC_DISPLAY=" << row.name << ": the hosts' module has no such host\n";
    return nullptr;
}

// A run's choice of every host of the table that this program can show.
std::vector<HostChoice> hostChoices() {
    std::vector<HostChoice> choices;
    for (const HostRow& row : hostTable()) {
        if (row.link == HostLink::Module) {
            // The lambda keeps a reference to the table's row, so the table must outlive the
            // choices. Listing a module host loads nothing yet.
            choices.push_back({row.kind, [&row](const DisplaySettings& settings) {
                                   return fromModule(row, settings);
                               }});
        } else if (const HostMaker* maker = makerIn(kLinkedMakers, row.kind)) {
            // A linked host without a maker in kLinkedMakers is left out of the choices silently.
            choices.push_back({row.kind, maker->make});
        }
    }
    return choices;
}

}  // namespace

int runProgram(const Settings& settings, const Program& program) {
    return runSession(settings, program, hostChoices());
}

namespace {

// The width of a terminal that has not been made wider.
constexpr std::size_t kHelpColumns = 80;

void printHelp(const ProgramInfo& info, const HostEnvironment& env) {
    const DefaultDisks disks = findDefaultDisks(env);
    // Without a disk the places searched are joined on: two of them read "not found, in A or B".
    std::string programDisk = disks.programDisk ? disks.programDisk->string() : "not found, in ";
    if (!disks.programDisk)
        for (std::size_t i = 0; i < disks.looked.size(); ++i)
            programDisk += (i ? " or " : "") + disks.looked[i].string();
    const std::string dataDisk =
        disks.dataDisk ? disks.dataDisk->string() : "unknown: set XDG_DATA_HOME or HOME";
    std::cout << "usage: " << info.name << " [--help | --version]\n"
              << wrapped("", 0, info.summary, kHelpColumns) << "\n"
              << "Unless PC_DRIVE_A says otherwise, drive A holds two disks:\n"
              << "  1. the " << info.disks.programDiskName
              << " (the program disk), write-protected, in the drive first:\n"
              << "     " << programDisk << "\n"
              << "  2. the " << info.disks.dataDiskName << ", made when missing:\n"
              << "     " << dataDisk << "\n"
              << "Ctrl+F4 (in the text host /swap, in a key script <SWAP>) puts the next disk\n"
              << "in the drive.\n\n";
    const std::string statuses =
        info.statuses + "; 1 no display and no terminal; 2 a bad setting or argument; " +
        std::to_string(kExitInternalError) + " an internal error of the host; " +
        std::to_string(kExitNoMoreKeys) + " a key script or the text host's input ran out.";
    std::cout << hostsHelp(kHelpColumns) << "\n"
              << wrapped("Exit status:", 0, statuses, kHelpColumns);
}

}  // namespace

int hostMain(const ProgramInfo& info, const Program& program, int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, a full disk to the program, instead of
    // killing it in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    HostEnvironment env = processEnvironment();
    // The name and disks go in before env is used, since both the help and readSettings work from
    // it.
    env.programName = info.name;
    env.disks = info.disks;
    if (argc > 1) {
        const std::string_view argument = argv[1];
        if (argc == 2 && argument == "--help") {
            printHelp(info, env);
            return 0;
        }
        if (argc == 2 && argument == "--version") {
            std::cout << info.name << " " QZ_VERSION "\n";
            return 0;
        }
        // Also reached by a known option with something after it: "--help x" has argc 3 and is
        // reported as too many arguments, from "--help".
        std::cerr << info.name << ": "
                  << (argc == 2 ? "unknown argument \"" : "too many arguments, from \"")
                  << printable(argument) << "\"; the program takes none but --help and --version\n";
        return 2;
    }
    const SettingsOutcome outcome = readSettings(env);
    if (!outcome.settings) {
        std::cerr << printable(outcome.message) << '\n';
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
