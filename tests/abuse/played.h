// A scripted run of quizzatron through the headless host, read back screen by screen.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "game/dialogue/dialogue.h"
#include "pc/hosts/headless/headless.h"

namespace abuse {

// 25 rows of 40 cells; a cell that is no text is "?".
using Screen = std::vector<std::string>;

struct Played {
    int status = 0;
    std::vector<Screen> screens;  // one per wait for a key
    pc::FrameBuffer frame{};      // the last screen

    // The first screen at or after `from` with `text` in a row; -1 if none.
    int find(const std::string& text, std::size_t from = 0) const {
        for (std::size_t i = from; i < screens.size(); ++i)
            for (const std::string& row : screens[i])
                if (row.find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    bool shows(const std::string& text) const { return find(text) >= 0; }
};

// Rows first..last, columns 3 to 36, joined with runs of blanks made one.
inline std::string textOf(const Screen& screen, int first, int last) {
    std::string text;
    for (int row = first; row <= last; ++row) {
        for (char c : screen.at(row).substr(3, 34)) {
            if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
            text += c;
        }
        if (!text.empty() && text.back() != ' ') text += ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
inline std::string window(const Screen& screen) {
    return textOf(screen, game::kQuestionRow, game::kQuestionRow + 5);
}
inline std::string prompt(const Screen& screen) {
    return textOf(screen, game::kPromptRow, game::kPromptRow + 1);
}

inline Played playQuizzatron(const std::string& keys, const std::vector<pc::Disk>& disks) {
    const pc::RunResult result = pc::runScripted(keys, disks, game::quizzatron);
    Played run;
    run.status = result.status;
    run.frame = result.frame;
    std::istringstream in(result.trace);
    for (std::string line; std::getline(in, line);) {
        if (line != "screen") continue;
        Screen screen;
        for (int row = 0; row < 25 && std::getline(in, line); ++row) {
            // "|" + 40 cells + "|"; a cell that is no text is one multi-byte character.
            std::string cells;
            for (std::size_t i = 1; i + 1 < line.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(line[i]);
                if (c < 0x80) {
                    cells += static_cast<char>(c);
                } else if ((c & 0xC0) != 0x80) {
                    cells += '?';
                }
            }
            screen.push_back(cells);
        }
        run.screens.push_back(screen);
    }
    return run;
}

}  // namespace abuse
