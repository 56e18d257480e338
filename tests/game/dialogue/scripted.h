// Scripted games through the headless host: a disk made for the test, the trace's screens.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pc/hosts/headless/headless.h"
#include "tests/support/game_files.h"
#include "tests/support/scratch_disk.h"

namespace qz_test {

using qz_test::helpPages;

using Screen = std::vector<std::string>;  // 25 rows of 40 cells

struct Played {
    int status = 0;
    std::vector<Screen> screens;  // one per wait for a key
    std::string trace;
    int tones = 0;
    // The tones played between the wait before screen n and that screen (index 0: before the
    // first wait).
    std::vector<std::vector<int>> tonesBefore;
    const Screen& last() const { return screens.back(); }
    // The screen shown at the n-th wait for a key (from 0), i.e. before the n-th key.
    const Screen& at(std::size_t n) const { return screens.at(n); }
    // Index of the first screen at or after `from` whose rows hold `text`; -1 if none.
    int find(const std::string& text, std::size_t from = 0) const;
};

Played play(const std::string& keys, const std::vector<pc::Disk>& disks);
// The screens and tones of any scripted run.
Played played(const pc::RunResult& result);

// Row `row`, columns from `column` on, with trailing blanks removed.
std::string cells(const Screen& screen, int row, int column = 0, int count = 40);
// The question window rows 3..8, columns 3..36, joined by '|' with trailing blanks removed.
std::string window(const Screen& screen);

}  // namespace qz_test
