#include "pc/run.h"

#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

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
    const std::filesystem::path folder = programFolder();
    const std::filesystem::path file = folder / QZ_HOST_MODULE_DIR / kHostModuleFile;
    void* handle = folder.empty() ? nullptr : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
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

namespace {

void printHelp(const ProgramInfo& info, const HostEnvironment& env) {
    const DefaultDisks disks = findDefaultDisks(env);
    std::string programDisk = disks.programDisk ? disks.programDisk->string() : "not found, in ";
    if (!disks.programDisk)
        for (std::size_t i = 0; i < disks.looked.size(); ++i)
            programDisk += (i ? " or " : "") + disks.looked[i].string();
    const std::string dataDisk =
        disks.dataDisk ? disks.dataDisk->string() : "unknown: set XDG_DATA_HOME or HOME";
    std::cout << "usage: " << info.name << " [--help | --version]\n"
              << info.summary << "\n\n"
              << "Unless PC_DRIVE_A says otherwise, drive A holds two disks:\n"
              << "  1. the program disk, write-protected, in the drive at start:\n"
              << "     " << programDisk << "\n"
              << "  2. the data disk, made when missing:\n"
              << "     " << dataDisk << "\n"
              << "Ctrl+F4 (in the text host /swap, in a key script <SWAP>) puts the next disk\n"
              << "in the drive.\n\n";
    std::cout << R"(Settings, from the environment (a variable set to "" counts as unset):
  PC_DISPLAY     window, terminal, text (plain lines, for screen readers and pipes) or
                 none; by default none with PC_KEYS, else window when there is a
                 display, else terminal when run in one
  PC_KEYS        a key script: the keys come from this file, and time is the program's
                 own, so the same script gives the same run
  PC_TRACE       a file that receives each screen, key, tone and drive action
  PC_DRIVE_A     the disks of drive A, separated by ':', each DIR or DIR@BYTES (a floppy
                 of that size), then ,ro (write-protected) and ,name=NAME if wanted;
                 the first is in the drive at start
  PC_WAV         a WAV file that receives everything the speaker plays
  PC_SCREENSHOT  a PNG written with the last screen when the program ends
  PC_SOUND       off mutes the speaker; on makes the text host ring for a refused key
  PC_TEXT        the text host's options, separated by commas: nothinking, nobeep
                 (leave out those notes), echo, noecho (say the typed line or not)
  XDG_DATA_HOME  where the data disk's folder is made (by default ~/.local/share)

Keys of the window:
  F11, Alt+ENTER   full screen on and off
  Ctrl+F4          the next disk in drive A; the title names the disk in the drive
  Ctrl+Shift+F4    take the disk out of drive A
  Ctrl+V           type the clipboard's text
  Ctrl+F5          a screenshot in ~/Pictures; the title says where
  closing the window ends the program
Keys of the terminal (24-bit colour, at least 40 x 26 cells):
  Ctrl+F4          the next disk in drive A; the status line names it
  Ctrl+F5          a screenshot in ~/Pictures; the status line says where
  Ctrl+C           the PC's key with code 3
  closing the terminal ends the program
The text host types each line of standard input and ENTER; keys without a character
are written as in key scripts (<ESC>, <LEFT>, <F1>); a line that starts with / acts
on drive A: /swap, /disk NAME or /disk N, /eject, /help (// types a line starting /).

Exit status: )"
              << info.statuses << R"(; 1 no display and no terminal; 2 a bad setting or
argument; )" << kExitInternalError
              << R"( an internal error of the host; )" << kExitNoMoreKeys
              << R"( a key script or the text host's
input ran out.
)";
}

}  // namespace

int hostMain(const ProgramInfo& info, const Program& program, int argc, char** argv) {
    HostEnvironment env = processEnvironment();
    env.programName = info.name;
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
        std::cerr << info.name << ": "
                  << (argc == 2 ? "unknown argument \"" : "too many arguments, from \"") << argument
                  << "\"; the program takes none but --help and --version\n";
        return 2;
    }
    const SettingsOutcome outcome = readSettings(env);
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
