/*
 * Keeps the hosts, their keys and the settings in constant tables, and answers lookups and builds
 * the help text from them. Whether PC_DISPLAY can name a row is decided in one place, named(),
 * which both hostNamed and the list of choices use. hostsHelp goes through the settings and then
 * the hosts, sending list entries through listItem and titles and notes straight to wrapped, where
 * the lines are broken. The tables last as long as the program, so the spans, references and
 * pointers handed out stay valid.
 */
#include "pc/hosts/shared/host_table.h"

#include <stdexcept>

namespace pc {

namespace {

// The rows of kHostTable refer to these key arrays by span and do not copy them, so the arrays
// must have static storage and stand before the table.
constexpr HostKey kWindowKeys[] = {
    {"F11, Alt+ENTER", "full screen on and off"},
    {"Ctrl+F4", "the next disk in drive A; the title names the disk in the drive"},
    {"Ctrl+Shift+F4", "take the disk out of drive A"},
    {"Ctrl+V, Shift+Insert", "type the clipboard's text"},
    {"middle button", "type the selected text (else the clipboard's)"},
    {"Ctrl+F5", "a screenshot in ~/Pictures; the title says where"},
};

constexpr HostKey kTerminalKeys[] = {
    {"Ctrl+F4", "the next disk in drive A; the status line names it"},
    {"Ctrl+F5", "a screenshot in ~/Pictures; the status line says where"},
    {"Ctrl+C", "the PC's key with code 3"},
    {"Ctrl+Z", "suspends the program (fg brings it back)"},
};

constexpr HostKey kTextCommands[] = {
    {"/swap", "the next disk in drive A"},
    {"/disk NAME, /disk N", "that disk in drive A, by its name or its number"},
    {"/disk", "say which disk is in drive A"},
    {"/eject", "take the disk out of drive A"},
    {"/help", "list the commands and the disks"},
    {"//TEXT", "type the line /TEXT"},
};

// A new host is its folder, its DisplayKind and one row here (and its maker in the list of
// the binary that links it). The order is the one PC_DISPLAY's choices are said in.
constexpr HostRow kHostTable[] = {
    {DisplayKind::Window, "window", HostLink::Module, "", "Keys of the window:", kWindowKeys,
     "Closing the window ends the program."},
    {DisplayKind::Terminal, "terminal", HostLink::Module, "",
     "Keys of the terminal (24-bit colour, at least 40 x 26 cells):", kTerminalKeys,
     "Closing the terminal ends the program."},
    {DisplayKind::Text, "text", HostLink::Program, "plain lines, for screen readers and pipes",
     "The text host types each line of standard input and ENTER; keys without a character are "
     "written as in key scripts (<ESC>, <LEFT>, <F1>). A line that starts with / acts on "
     "drive A:",
     kTextCommands, ""},
    {DisplayKind::None, "none", HostLink::Program, "", "", {}, ""},
    {DisplayKind::Browser, "browser", HostLink::Page, "", "", {}, ""},
};

constexpr SettingHelp kSettingsHelp[] = {
    {"PC_DISPLAY",
     "by default none with PC_KEYS, else window when there is a display, else terminal when "
     "run in one"},
    {"PC_KEYS",
     "a key script: the keys come from this file, and time is the program's own, so the same "
     "script gives the same run"},
    {"PC_TRACE", "a file that receives each screen, key, tone and drive action"},
    {"PC_DRIVE_A",
     "the disks of drive A, separated by ':', each DIR or DIR@BYTES (a floppy of that size), "
     "then ,ro (write-protected) and ,name=NAME if wanted; the first is in the drive at start"},
    {"PC_WAV", "a WAV file that receives everything the speaker plays"},
    {"PC_SCREENSHOT", "a PNG written with the last screen when the program ends"},
    {"PC_SOUND", "off mutes the speaker; on makes the text host ring for a refused key"},
    {"PC_TEXT",
     "the text host's options, separated by commas: nothinking, nobeep (leave out those "
     "notes), echo, noecho (say the typed line or not), speech (the reading for the ear: "
     "sentence case, Y/N said as yes or no)"},
    {"XDG_DATA_HOME", "where the data disk's folder is made (by default ~/.local/share)"},
};

// Both columns leave room for two spaces, the longest name now in the lists and a gap:
// PC_SCREENSHOT ends at 15 of 17, "Ctrl+V, Shift+Insert" at 22 of 24. A longer name pushes its
// text to the next line.
constexpr std::size_t kSettingColumn = 17;
constexpr std::size_t kKeyColumn = 24;

bool named(const HostRow& row) {
    return row.link != HostLink::Page;
}

// PC_DISPLAY's choices, each with what it is when the row says.
std::string choices(bool withWhat) {
    std::string out;
    std::size_t left = 0;
    // A bool adds 0 or 1, so this counts the rows that will be said; the separators below depend
    // on it.
    for (const HostRow& row : kHostTable) left += named(row);
    for (const HostRow& row : kHostTable) {
        if (!named(row)) continue;
        out += row.name;
        if (withWhat && !row.what.empty()) out.append(" (").append(row.what).append(")");
        --left;
        // `left` is now the number of names still to come. With four names it goes 3, 2, 1, 0,
        // which gives "window, terminal, text or none".
        out += left > 1 ? ", " : left == 1 ? " or " : "";
    }
    return out;
}

// One line of a list: the name, then the text from `column` on (below it when the name is
// too long).
std::string listItem(std::string_view name, std::string_view text, std::size_t column,
                     std::size_t columns) {
    std::string first = "  ";
    first += name;
    // The 1 keeps at least one space between name and text. At column 17 a name of 14 characters
    // still fits, and one of 15 gets a line to itself. That line is added outside wrapped, which
    // would otherwise count it in the width of the text's first line.
    if (first.size() + 1 > column) {
        first += "\n";
        return first + wrapped(std::string(column, ' '), column, text, columns);
    }
    // The padding ends in a space, which tells wrapped to put no other before the first word.
    first.resize(column, ' ');
    return wrapped(first, column, text, columns);
}

}  // namespace

std::span<const HostRow> hostTable() {
    return kHostTable;
}

std::span<const SettingHelp> settingsHelp() {
    return kSettingsHelp;
}

const HostRow& hostRow(DisplayKind kind) {
    for (const HostRow& row : kHostTable)
        if (row.kind == kind) return row;
    // An exception and not a null result, because a kind without a row is a mistake in the
    // program, not in what a person typed.
    throw std::logic_error("a host without its row");
}

// The match is exact, capitals included. "browser" gives nullptr although it has a row, because
// its link is HostLink::Page.
const HostRow* hostNamed(std::string_view name) {
    for (const HostRow& row : kHostTable)
        if (named(row) && row.name == name) return &row;
    return nullptr;
}

std::string displayChoices() {
    return choices(false);
}

// Fills each line with as many words as fit. Widths are counted in bytes, and the result ends in a
// line break even when `text` is empty.
std::string wrapped(std::string_view first, std::size_t indent, std::string_view text,
                    std::size_t columns) {
    std::string out(first);
    std::size_t lineStart = 0;
    // True while the next word needs no space before it: at the start, after an indent, or when
    // `first` already ends in a space.
    bool lineEmpty = first.empty() || first.back() == ' ';
    while (!text.empty()) {
        const std::size_t space = text.find_first_of(" \n");
        const std::string_view word = text.substr(0, space);
        // The separator goes with its word; two in a row then give an empty word, skipped below,
        // so runs of spaces shrink to one.
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        if (word.empty()) continue;
        // The 1 is the joining space. With 10 columns, "abcd efgh" takes 9, and "ij" would make
        // 12, so it moves down. A word too long for any line is put whole on a line of its own,
        // since an empty line is never broken.
        if (!lineEmpty && out.size() - lineStart + 1 + word.size() > columns) {
            out += "\n";
            lineStart = out.size();
            out.append(indent, ' ');
            lineEmpty = true;
        }
        if (!lineEmpty) out += ' ';
        out += word;
        lineEmpty = false;
    }
    return out + "\n";
}

std::string hostsHelp(std::size_t columns) {
    std::string out = "Settings, from the environment (a variable set to \"\" counts as unset):\n";
    for (const SettingHelp& setting : kSettingsHelp) {
        std::string meaning(setting.meaning);
        // The choices come from the host table, so a new row shows up here without a change to the
        // setting's text.
        if (setting.variable == "PC_DISPLAY") meaning = choices(true) + "; " + meaning;
        out += listItem(setting.variable, meaning, kSettingColumn, columns);
    }
    for (const HostRow& row : kHostTable) {
        // Hosts without keys, such as "none", get no section, and their title and note would not
        // be shown.
        if (row.keys.empty()) continue;
        out += '\n';
        out += wrapped("", 0, row.keysTitle, columns);
        for (const HostKey& key : row.keys)
            out += listItem(key.keys, key.action, kKeyColumn, columns);
        if (!row.note.empty()) out += wrapped("", 0, row.note, columns);
    }
    return out;
}

}  // namespace pc
