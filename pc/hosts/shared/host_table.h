// Every host and every setting, as the settings, the error messages, --help and the hosts'
// module know them. The README's and the manual pages' tables are tested against this one.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pc/hosts/shared/settings.h"

namespace pc {

// A key of a host (or a command of the text host) and what it does.
struct HostKey {
    std::string_view keys;    // its names, separated by ", " ("F11, Alt+ENTER")
    std::string_view action;  // no full stop
};

// Where a host's code is, which says how a run gets its display.
enum class HostLink {
    Module,   // in the hosts' module (pc/host_module.h), loaded when a run asks for it
    Program,  // linked into the programs
    Page,     // the browser edition's own; no PC_DISPLAY names it
};

struct HostRow {
    DisplayKind kind = DisplayKind::None;
    std::string_view name;  // its PC_DISPLAY value
    HostLink link = HostLink::Program;
    std::string_view what;  // said beside its name in PC_DISPLAY's help; may be empty
    std::string_view keysTitle;
    std::span<const HostKey> keys;
    std::string_view note;  // said after its keys; may be empty
};

// A setting from the environment and what it does.
struct SettingHelp {
    std::string_view variable;
    std::string_view meaning;
};

std::span<const HostRow> hostTable();
std::span<const SettingHelp> settingsHelp();

// The row of a kind (DisplayKind::None has one, with no keys), or of a PC_DISPLAY value
// (nullptr for none such).
const HostRow& hostRow(DisplayKind kind);
const HostRow* hostNamed(std::string_view name);

// The values PC_DISPLAY takes, "window, terminal, text or none".
std::string displayChoices();

// The keys and settings sections of --help, wrapped to `columns`.
std::string hostsHelp(std::size_t columns);

// `text` wrapped to `columns` at its spaces and line breaks: the first line after `first`,
// the others after `indent` spaces.
std::string wrapped(std::string_view first, std::size_t indent, std::string_view text,
                    std::size_t columns);

}  // namespace pc
