// Runs screen operations on a fresh Screen through the headless host and reads what it shows.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/screen/screen.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "pc/hosts/headless/headless.h"
#include "pc/hosts/shared/screenread.h"

namespace screen_test {

// A screen row with every cell that is neither blank nor text shown as '#'.
inline std::string plainRow(std::string row) {
    const std::string other = "\u2592";
    for (std::size_t at = row.find(other); at != std::string::npos; at = row.find(other, at))
        row.replace(at, other.size(), "#");
    return row;
}

inline std::array<std::string, 25> rowsOf(const pc::FrameBuffer& frame) {
    auto rows = pc::readScreenRows(frame);
    for (auto& row : rows) row = plainRow(row);
    return rows;
}

struct ScriptedRun {
    int status = 0;
    std::vector<std::string> lines;  // the trace, a line each
    pc::FrameBuffer frame{};         // the last screen
    // Every screen of the trace (shown at each wait for a key), 25 plain rows each.
    std::vector<std::array<std::string, 25>> screens;

    int count(std::string_view line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    int tones() const {
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [](const auto& l) { return l.rfind("tone ", 0) == 0; }));
    }
    // The tone lines that follow the n-th key (from 0) before the next key.
    std::vector<std::string> tonesAfterKey(int n) const {
        std::vector<std::string> found;
        int keys = -1;
        for (const auto& l : lines) {
            if (l.rfind("key ", 0) == 0) ++keys;
            if (keys == n && l.rfind("tone ", 0) == 0) found.push_back(l);
        }
        return found;
    }
    const std::array<std::string, 25>& lastScreen() const { return screens.back(); }
};

// Runs `body` on a fresh Screen in graphics mode with `keys` as the key script.
inline ScriptedRun runScreen(std::string_view keys, const std::function<void(game::Screen&)>& body,
                             std::vector<pc::Disk> disks = {}) {
    const pc::RunResult result = pc::runScripted(keys, std::move(disks), [&](pc::Machine& m) {
        game::Screen s(m);
        game::setVideoMode(s, game::kGraphicsMode);
        body(s);
    });
    ScriptedRun run;
    run.status = result.status;
    run.frame = result.frame;
    std::istringstream in(result.trace);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        if (run.lines[i] != "screen" || i + 25 >= run.lines.size()) continue;
        std::array<std::string, 25> screen;
        for (int r = 0; r < 25; ++r) {
            const std::string& row = run.lines[i + 1 + r];
            screen[r] = plainRow(row.substr(1, row.size() - 2));  // without the bars
        }
        run.screens.push_back(screen);
    }
    return run;
}

}  // namespace screen_test
