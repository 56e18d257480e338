/*
 * Runs a key script through the headless host and turns the text trace into data that tests can
 * compare. A run's result goes through played, which cuts the trace into screens and tones and
 * skips other lines. The text of a screen is then read by cell, not by byte, so column numbers
 * hold even beside picture cells.
 */
#include "scripted.h"

#include <sstream>

#include "game/dialogue/dialogue.h"

namespace qz_test {

namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

Played play(const std::string& keys, const std::vector<pc::Disk>& disks) {
    return played(pc::runScripted(keys, disks, game::quizzatron));
}

Played played(const pc::RunResult& result) {
    Played run;
    run.status = result.status;
    run.trace = result.trace;
    std::istringstream in(result.trace);
    std::string line;
    run.tonesBefore.emplace_back();
    while (std::getline(in, line)) {
        if (line == "screen") {
            Screen screen;
            for (int row = 0; row < 25 && std::getline(in, line); ++row) {
                // "|" + 40 cells + "|"; cells may be multi-byte (the shade of other cells)
                screen.push_back(line.substr(1, line.size() - 2));
            }
            run.screens.push_back(screen);
            // Each screen opens a new list, so tonesBefore is one longer than screens: entry n
            // belongs to screen n, and the last entry holds the tones after the final screen.
            run.tonesBefore.emplace_back();
        } else if (line.rfind("tone ", 0) == 0) {
            ++run.tones;
            run.tonesBefore.back().push_back(std::stoi(line.substr(5)));
        }
    }
    return run;
}

int Played::find(const std::string& text, std::size_t from) const {
    for (std::size_t i = from; i < screens.size(); ++i)
        for (const auto& row : screens[i])
            if (row.find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

std::string cells(const Screen& screen, int row, int column, int count) {
    // Rows are UTF-8: a cell that is no text is the three bytes of the shade.
    std::vector<std::string> all;
    const std::string& r = screen.at(row);
    for (std::size_t i = 0; i < r.size();) {
        // With one shade cell in front, column 1 begins at byte 3.
        const std::size_t size = (static_cast<unsigned char>(r[i]) & 0x80) ? 3 : 1;
        all.push_back(r.substr(i, size));
        i += size;
    }
    std::string text;
    for (int c = column; c < column + count && c < static_cast<int>(all.size()); ++c)
        text += all[c];
    return trimRight(text);
}

std::string window(const Screen& screen) {
    std::string joined;
    for (int row = 3; row <= 8; ++row) {
        if (row > 3) joined += "|";
        // A blank row between texts stays as an empty piece, seen as two bars together; only bars
        // at the end are dropped.
        joined += cells(screen, row, 3, 34);
    }
    while (!joined.empty() && joined.back() == '|') joined.pop_back();
    return joined;
}

}  // namespace qz_test
