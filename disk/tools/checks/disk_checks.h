// The help pages' readable source, and the checks that HELP.0 fits the file's page sizes and,
// laid out by the game's own writer, the question window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace disk {

inline constexpr std::size_t kHelpPageCount = 6;

// Reads the help source: text before the line "=== page 1" is a comment; each page runs from
// its "=== page N" line to the next, its lines joined by line feeds (blank lines at its end
// are dropped). Fails, naming the line, when a page is missing or out of order.
bool readHelpSource(std::istream& in, const std::string& sourceName,
                    std::array<std::string, kHelpPageCount>& pages, std::string& error);

// A page as the game shows it: the 25 screen rows as the screen reader reads them, after
// clearQuestionWindow and writeText of the page on a screen whose every other pixel is lit,
// and the first cell outside the question window (rows 3..8, columns 3..36) that the writer
// changed, if any.
struct ShownPage {
    std::array<std::string, 25> rows;
    bool overflows = false;
    int row = 0, column = 0;  // the first cell changed outside the window
};
ShownPage showHelpPage(std::string_view text);

// Empty when the text, ended by a NUL, fits a page of pageSize bytes and the question window.
std::string helpPageProblem(std::string_view text, std::size_t pageSize);

// Lays the six pages out as HELP.0; fails, naming the page, when one does not fit.
bool makeHelpFile(const std::array<std::string, kHelpPageCount>& pages,
                  std::vector<std::uint8_t>& file, std::string& error);

// Checks a built HELP.0: its size, each page's NUL and that each page fits the window.
bool checkHelpFile(const std::vector<std::uint8_t>& file, std::string& error);

}  // namespace disk
