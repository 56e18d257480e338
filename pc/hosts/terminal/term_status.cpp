/*
 * Fits text into a number of terminal cells, counting characters, not bytes: statusLine sheds
 * details before cutting the end, while fitFromEnd cuts the start.
 */
#include "pc/hosts/terminal/term_status.h"

#include <initializer_list>

namespace pc {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// Cells of UTF-8 text: one a character.
int cellsOf(std::string_view text) {
    int cells = 0;
    for (const char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return cells;
}

// The first `cells` characters.
std::string_view firstCells(std::string_view text, int cells) {
    std::size_t at = 0;
    for (int taken = 0; at < text.size(); ++at) {
        // Stopping only at a character's first byte keeps its continuation bytes with it, so no
        // cut splits a character.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (taken++ == cells) break;
    }
    return text.substr(0, at);
}

}  // namespace

std::string statusLine(const Drive& drive, int cells) {
    const Disk* disk = diskInDrive(drive);
    const std::string name = disk ? diskName(*disk) : std::string("no disk");
    const std::string which = disk ? " (disk " + std::to_string(drive.current + 1) + " of " +
                                         std::to_string(drive.disks.size()) + ")"
                                   : std::string();
    // With one disk, Ctrl+F4 changes nothing worth saying.
    const std::string hint = drive.disks.size() > 1 ? " \u00b7 Ctrl+F4: next disk" : "";
    // Longest first: with room for either but not both, the key hint wins over the disk number.
    for (const std::string& line :
         {"A: " + name + which + hint, "A: " + name + hint, "A: " + name + which, "A: " + name}) {
        if (cellsOf(line) <= cells) return line;
    }
    // At 0 cells firstCells would get -1, which its count never equals, and return the whole line.
    if (cells <= 0) return {};
    const std::string line = "A: " + name;
    return std::string(firstCells(line, cells - 1)) + std::string(kEllipsis);
}

std::string fitFromEnd(std::string_view text, int cells) {
    const int have = cellsOf(text);
    if (have <= cells) return std::string(text);
    if (cells <= 0) return {};
    // The ellipsis takes one cell: "abcdef" in 4 cells drops 6 - 3 = 3 characters, giving "…def".
    const std::string_view drop = firstCells(text, have - (cells - 1));
    return std::string(kEllipsis) + std::string(text.substr(drop.size()));
}

}  // namespace pc
