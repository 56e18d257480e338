/*
 * Turns a line of standard input into a command for drive A or a list of key-script items, and
 * words the replies about the drive. A line with one leading slash goes to command; any other is
 * cleaned of terminal sequences and parsed as a key script. Nothing here changes the drive: the
 * caller acts on the InputLine, and a refused line comes back as Bad with its reason. People type
 * and read disk numbers from 1, while InputLine::disk counts from 0.
 */
#include "pc/hosts/text/text_input.h"

#include <cctype>
#include <filesystem>

#include "pc/devices/drive.h"
#include "pc/hosts/shared/keyscript.h"
#include "pc/hosts/shared/plain_text.h"

namespace pc {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // std::tolower is undefined for the negative values a plain char can hold for bytes above 127,
    // hence the cast.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string diskList(const std::vector<Disk>& disks) {
    if (disks.empty()) return "drive A has no disks";
    std::string out = "the disks are";
    for (std::size_t i = 0; i < disks.size(); ++i)
        out += (i ? ", " : " ") + std::to_string(i + 1) + " " + diskName(disks[i]);
    return out;
}

// A terminal in line mode passes the sequences of cursor and function keys on as they
// come. The left arrow is the line input's deletion, as <LEFT>; the other keys no line
// takes and are dropped. A lone ESC stays the ESC key.
std::string withoutTerminalSequences(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ESC opens a sequence only with [ or O right behind it; any other byte, and an ESC at
        // the very end, is copied.
        if (text[i] != '\x1b' || i + 1 >= text.size() ||
            (text[i + 1] != '[' && text[i + 1] != 'O')) {
            out += text[i];
            continue;
        }
        std::size_t end = i + 2;
        // Behind [ come parameter bytes up to the final byte; behind O the next byte is already
        // the final one.
        if (text[i + 1] == '[')
            while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) ++end;
        if (end >= text.size()) break;
        // Only a bare left arrow deletes: ESC [ D and ESC O D end at i + 2, while ESC [ 1 ; 5 D
        // has parameters and is dropped.
        if (text[end] == 'D' && end == i + 2) out += "<LEFT>";
        i = end;
    }
    return out;
}

// The reply quotes the typed line: shown without its control characters.
InputLine bad(const std::string& problem) {
    InputLine line;
    line.kind = InputLine::Kind::Bad;
    line.problem = printable(problem);
    return line;
}

// By number from 1, else by name ignoring case, else by the start of one name.
InputLine diskCommand(std::string_view what, const std::vector<Disk>& disks) {
    InputLine line;
    line.kind = InputLine::Kind::Disk;
    if (what.empty()) return line;
    if (what.find_first_not_of("0123456789") == std::string_view::npos) {
        // Three digits at most keep std::stoi from overflowing; longer numbers reach the refusal
        // below, as do 0 and numbers past the last disk.
        if (what.size() <= 3) {
            const int number = std::stoi(std::string(what));
            if (number >= 1 && number <= static_cast<int>(disks.size())) {
                line.disk = number - 1;
                return line;
            }
        }
        return bad("drive A has no disk " + std::string(what) + "; " + diskList(disks));
    }
    const std::string wanted = lower(what);
    int found = -1, starts = 0;
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const std::string name = lower(diskName(disks[i]));
        // A whole name wins at once, even after other names that merely start with it: with disks
        // data2 and data, typing data picks the second.
        if (name == wanted) {
            line.disk = static_cast<int>(i);
            return line;
        }
        if (name.compare(0, wanted.size(), wanted) == 0) {
            found = static_cast<int>(i);
            ++starts;
        }
    }
    if (starts == 1) {
        line.disk = found;
        return line;
    }
    return bad("no disk is named " + std::string(what) + "; " + diskList(disks));
}

InputLine command(std::string_view text, const std::vector<Disk>& disks) {
    const auto space = text.find(' ');
    const std::string name = lower(text.substr(0, space));
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view{} : trimmed(text.substr(space));
    InputLine line;
    if (name == "disk") return diskCommand(argument, disks);
    if (name == "swap") {
        line.kind = InputLine::Kind::Swap;
    } else if (name == "eject") {
        line.kind = InputLine::Kind::Eject;
    } else if (name == "help") {
        line.kind = InputLine::Kind::Help;
    } else {
        return bad("/" + name + " is no command; /help lists them");
    }
    // The disk command has returned by now, so "/swap 2" is refused instead of putting in the next
    // disk, whichever that is.
    if (!argument.empty()) return bad("/" + name + " takes nothing after it");
    return line;
}

}  // namespace

InputLine parseInputLine(std::string_view text, const std::vector<Disk>& disks) {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.starts_with("/")) {
        if (!text.starts_with("//")) return command(trimmed(text.substr(1)), disks);
        text.remove_prefix(1);
    }
    InputLine line;
    std::vector<ScriptPosition> positions;
    ScriptError error;
    // Terminal sequences go first, since the <LEFT> put in for an arrow has to be there when the
    // key script is parsed.
    if (!parseKeyScript(plainText(withoutTerminalSequences(text)), line.items, positions, error)) {
        const std::string_view why = describeScriptError(error);
        // The reason for an unclosed < already says how to type one.
        const bool saysLt = why.find("<LT>") != std::string_view::npos;
        return bad("not typed: column " + std::to_string(error.column) + ": " + std::string(why) +
                   ": " + error.text + (saysLt ? "" : " (<LT> types a <)"));
    }
    // The script numbers disks from 1, so with two disks 2 passes and 3 is refused. This runs
    // before ENTER is added, while positions still pairs with items by index.
    for (std::size_t i = 0; i < line.items.size(); ++i) {
        const ScriptItem& item = line.items[i];
        if (item.kind == ScriptItem::Kind::Disk && item.disk > static_cast<int>(disks.size()))
            return bad("not typed: " + positions[i].text + ": " + diskList(disks));
    }
    const ScriptItem* lastKey = nullptr;
    for (const ScriptItem& item : line.items)
        if (item.kind == ScriptItem::Kind::Key) lastKey = &item;
    // An empty line has no last key and so becomes a lone ENTER. Drive actions after a closing ESC
    // are not keys, so no ENTER follows there either.
    if (!lastKey || lastKey->key != charKey(kEscape))
        line.items.push_back(ScriptItem{ScriptItem::Kind::Key, charKey(kEnter), 0});
    return line;
}

std::string driveNote(const Drive& drive) {
    const Disk* disk = diskInDrive(drive);
    if (!disk) return "(drive A: empty)\n";
    return "(drive A: disk " + std::to_string(drive.current + 1) + ", " + diskName(*disk) + ")\n";
}

// The disk list and the drive's state are read at each call, so the help follows the drive.
std::string commandHelp(const Drive& drive) {
    return "(commands, each on a line of its own:)\n"
           "/disk NAME or /disk NUMBER puts that disk in drive A; " +
           diskList(drive.disks) +
           ".\n"
           "/swap puts the next disk in drive A.\n"
           "/eject takes the disk out of drive A.\n"
           "/help says this again.\n"
           "(other lines are typed, then ENTER; <ESC>, <LEFT> and the other key names of key "
           "scripts type those keys, and <LT> types <)\n" +
           driveNote(drive);
}

}  // namespace pc
