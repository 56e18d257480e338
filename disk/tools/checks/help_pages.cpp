#include <algorithm>
#include <sstream>

#include "disk/tools/checks/disk_checks.h"

namespace disk {

namespace {

constexpr int kLineLimit = 37;  // a line ends where a character would reach this column
constexpr int kRowCells = 34;

int nextRow(int row) {
    return row == 24 ? 0 : row + 1;
}

unsigned char at(std::string_view text, std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

}  // namespace

// A faithful copy of the window's writer: the text goes in segments, one a row; a space is
// written only when the word behind it still fits, a line feed breaks the row, and a segment
// is cut by force after 34 characters.
Layout layoutText(std::string_view text, int row, int column) {
    Layout out{{}, row, column};
    std::size_t seg = 0;
    int startColumn = column;
    int i = 0;
    auto newSegment = [&](std::size_t from, bool skipSpaces) {
        out.row = nextRow(out.row);
        startColumn = 3;
        seg = from;
        if (skipSpaces)
            while (at(text, seg) == ' ') ++seg;
        i = 0;
    };
    for (;;) {
        unsigned char ch = at(text, seg + i);
        if (ch == 0) {
            out.column = startColumn + i;
            if (out.column >= kLineLimit) {
                out.row = nextRow(out.row);
                out.column = 3;
            }
            return out;
        }
        if (ch == '\n') {
            newSegment(seg + i + 1, false);
            continue;
        }
        if (ch == ' ') {
            int e = i + 1;
            unsigned char next = at(text, seg + e);
            if (next != ' ' && next != 0) {
                e = i + 2;
                for (unsigned char c = at(text, seg + e); c > 32 && c < 128; c = at(text, seg + e))
                    ++e;
            }
            if (startColumn + e > kLineLimit) {
                newSegment(seg + i, true);
                continue;
            }
        }
        out.cells.push_back({out.row, startColumn + i, static_cast<char>(ch)});
        ++i;
        if (i == kRowCells) newSegment(seg + kRowCells, true);
    }
}

bool readHelpSource(std::istream& in, const std::string& sourceName,
                    std::array<std::string, 6>& pages, std::string& error) {
    std::array<bool, 6> seen{};
    int page = -1;
    std::vector<std::string> lines;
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
    if (page != 5) {
        error = sourceName + ":" + std::to_string(lineNo) + ": the source needs pages 1 to 6";
        return false;
    }
    return true;
}

std::string helpPageProblem(std::string_view text, std::size_t pageSize) {
    if (text.find('\0') != std::string_view::npos) return "the text holds a NUL";
    if (text.size() + 1 > pageSize)
        return "the text has " + std::to_string(text.size()) + " bytes; the page holds " +
               std::to_string(pageSize - 1) + " and its NUL";
    for (unsigned char c : text)
        if ((c < 32 && c != '\n') || c > 126)
            return "the text holds the character code " + std::to_string(c);
    for (const Cell& cell : layoutText(text, windowTop, windowLeft).cells)
        if (cell.row < windowTop || cell.row > windowBottom || cell.column > windowRight) {
            std::string where(1, cell.ch);
            return "the text runs out of the question window's six rows at \"" + where +
                   "\" (row " + std::to_string(cell.row) + ", column " +
                   std::to_string(cell.column) + ")";
        }
    return {};
}

bool makeHelpFile(const std::array<std::string, 6>& pages, std::vector<std::uint8_t>& file,
                  std::string& error) {
    file.clear();
    for (std::size_t p = 0; p < pages.size(); ++p) {
        std::string problem = helpPageProblem(pages[p], helpPageSizes[p]);
        if (!problem.empty()) {
            error = "page " + std::to_string(p + 1) + ": " + problem;
            return false;
        }
        std::vector<std::uint8_t> page(helpPageSizes[p], 0);
        std::copy(pages[p].begin(), pages[p].end(), page.begin());
        file.insert(file.end(), page.begin(), page.end());
    }
    return true;
}

bool checkHelpFile(const std::vector<std::uint8_t>& file, std::string& error) {
    if (file.size() != helpFileSize) {
        error = "HELP.0 has " + std::to_string(file.size()) + " bytes, not " +
                std::to_string(helpFileSize);
        return false;
    }
    std::size_t start = 0;
    for (std::size_t p = 0; p < helpPageSizes.size(); ++p) {
        auto first = file.begin() + static_cast<std::ptrdiff_t>(start);
        auto end = first + static_cast<std::ptrdiff_t>(helpPageSizes[p]);
        auto nul = std::find(first, end, 0);
        if (nul == end) {
            error = "page " + std::to_string(p + 1) + " has no NUL";
            return false;
        }
        std::string problem = helpPageProblem(std::string(first, nul), helpPageSizes[p]);
        if (!problem.empty()) {
            error = "page " + std::to_string(p + 1) + ": " + problem;
            return false;
        }
        start += helpPageSizes[p];
    }
    return true;
}

}  // namespace disk
