/*
 * Turns the help source into the fixed-size pages of HELP.0 and checks that each page fits both
 * its space in the file and the question window. readHelpSource splits the source into pages,
 * makeHelpFile lays them out, and checkHelpFile takes a built file apart again. The last two share
 * helpPageProblem, which has showHelpPage write the text with the game's own code on a headless
 * machine and compares the screen before and after.
 */
#include <algorithm>
#include <iterator>
#include <sstream>

#include "disk/tools/checks/disk_checks.h"
#include "game/dialogue/dialogue.h"
#include "game/screen/screen.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "pc/hosts/headless/headless.h"
#include "pc/hosts/shared/screenread.h"

namespace disk {

namespace {

// Every pixel that is not blanked for the question window starts lit, so that any cell the
// writer touches outside the window shows.
constexpr std::uint8_t kLitByte = 0x55;

// pageSize indexes the game's table with page numbers below kHelpPageCount, so the two must agree
// in length.
static_assert(std::size(game::kHelpPageSizes) == kHelpPageCount);

std::size_t pageSize(std::size_t page) {
    return static_cast<std::size_t>(game::kHelpPageSizes[page]);
}

std::size_t fileSize() {
    std::size_t total = 0;
    for (std::size_t p = 0; p < kHelpPageCount; ++p) total += pageSize(p);
    return total;
}

bool insideWindow(int row, int column) {
    return row >= game::kQuestionRow && row < game::kQuestionRow + 6 &&
           column >= game::kLeftColumn && column < game::kLeftColumn + game::kLineWidth;
}

bool cellChanged(const pc::FrameBuffer& before, const pc::FrameBuffer& after, int row, int column) {
    for (int line = 8 * row; line < 8 * row + 8; ++line)
        for (int x = 8 * column; x < 8 * column + 8; ++x)
            if (pc::pixelAt(before, x, line) != pc::pixelAt(after, x, line)) return true;
    return false;
}

}  // namespace

ShownPage showHelpPage(std::string_view text) {
    const std::string page(text);  // with its terminating zero
    pc::FrameBuffer before{}, after{};
    pc::runScripted("", {}, [&](pc::Machine& m) {
        game::Screen s(m);
        game::setVideoMode(s, game::kGraphicsMode);
        // The fill must come before the window is cleared, or it would light the window as well.
        m.video.frame.fill(kLitByte);
        game::clearQuestionWindow(s);
        // Taken after the clearing, so that only what writeText does counts as a change.
        before = m.video.frame;
        game::writeText(s, game::TextView(page.c_str()));
        after = m.video.frame;
    });
    ShownPage shown;
    shown.rows = pc::readScreenRows(after);
    // Cells are searched row by row from the top left, and both loops stop at the first change
    // found outside the window.
    for (int row = 0; row < 25 && !shown.overflows; ++row)
        for (int column = 0; column < 40 && !shown.overflows; ++column)
            if (!insideWindow(row, column) && cellChanged(before, after, row, column))
                shown = {shown.rows, true, row, column};
    return shown;
}

bool readHelpSource(std::istream& in, const std::string& sourceName,
                    std::array<std::string, kHelpPageCount>& pages, std::string& error) {
    std::array<bool, kHelpPageCount> seen{};
    // The index of the page being read, from 0; -1 while still in the text ahead of the first
    // page.
    int page = -1;
    std::vector<std::string> lines;
    // Stores the collected lines as the current page and empties the list for the next. The lines
    // A, blank, B, blank give A and B with one blank line between them and no line feed at the
    // end.
    auto finish = [&] {
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        std::string text;
        for (std::size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
        pages[page] = text;
        lines.clear();
    };
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("=== page ", 0) == 0) {
            int n = 0;
            std::istringstream number(line.substr(9));
            // Headings count from 1 and page from 0, so the next heading is page + 2: 1 at the
            // start, 2 once page 1 is being read.
            if (!(number >> n) || n != page + 2) {
                error = sourceName + ":" + std::to_string(lineNo) + ": expected \"=== page " +
                        std::to_string(page + 2) + "\"";
                return false;
            }
            if (page >= 0) finish();
            page = n - 1;
            seen[page] = true;
            continue;
        }
        if (page >= 0) lines.push_back(line);
    }
    if (page >= 0) finish();
    // Every heading had to follow the one before, so ending on index 5 means that pages 1 to 6
    // were all there.
    if (page != 5) {
        error = sourceName + ":" + std::to_string(lineNo) + ": the source needs pages 1 to 6";
        return false;
    }
    return true;
}

// The cheap tests run first, and the emulated screen is used only for text that passes them. A NUL
// has to be ruled out before that, because showHelpPage hands the text over as a C string.
std::string helpPageProblem(std::string_view text, std::size_t pageSize) {
    if (text.find('\0') != std::string_view::npos) return "the text holds a NUL";
    // The closing NUL needs a byte of its own: a page of 200 bytes holds 199 characters.
    if (text.size() + 1 > pageSize)
        return "the text has " + std::to_string(text.size()) + " bytes; the page holds " +
               std::to_string(pageSize - 1) + " and its NUL";
    for (unsigned char c : text)
        if ((c < 32 && c != '\n') || c > 126)
            return "the text holds the character code " + std::to_string(c);
    const ShownPage shown = showHelpPage(text);
    if (shown.overflows)
        return "the text runs out of the question window's six rows of 34 columns at row " +
               std::to_string(shown.row) + ", column " + std::to_string(shown.column);
    return {};
}

bool makeHelpFile(const std::array<std::string, kHelpPageCount>& pages,
                  std::vector<std::uint8_t>& file, std::string& error) {
    file.clear();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::string problem = helpPageProblem(pages[p], pageSize(p));
        if (!problem.empty()) {
            error = "page " + std::to_string(p + 1) + ": " + problem;
            return false;
        }
        // The page starts as zeros, which supply the NUL and the padding behind the text.
        // helpPageProblem has already made sure that the copy fits.
        std::vector<std::uint8_t> page(pageSize(p), 0);
        std::copy(pages[p].begin(), pages[p].end(), page.begin());
        file.insert(file.end(), page.begin(), page.end());
    }
    return true;
}

bool checkHelpFile(const std::vector<std::uint8_t>& file, std::string& error) {
    // The size is checked first because the page offsets below are not tested against the end of
    // the file.
    if (file.size() != fileSize()) {
        error = "HELP.0 has " + std::to_string(file.size()) + " bytes, not " +
                std::to_string(fileSize());
        return false;
    }
    std::size_t start = 0;
    for (std::size_t p = 0; p < kHelpPageCount; ++p) {
        auto first = file.begin() + static_cast<std::ptrdiff_t>(start);
        auto end = first + static_cast<std::ptrdiff_t>(pageSize(p));
        auto nul = std::find(first, end, 0);
        if (nul == end) {
            error = "page " + std::to_string(p + 1) + " has no NUL";
            return false;
        }
        // Only the text ahead of the first NUL is checked; the bytes after it may hold anything.
        std::string problem = helpPageProblem(std::string(first, nul), pageSize(p));
        if (!problem.empty()) {
            error = "page " + std::to_string(p + 1) + ": " + problem;
            return false;
        }
        start += pageSize(p);
    }
    return true;
}

}  // namespace disk
