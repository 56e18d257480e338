// Builds HELP.0 from the readable help source, refusing a page that does not fit.
//
//   helpgen SOURCE HELP.0 [--show]
//
// --show prints each page as the question window lays it out, to help in writing them.
#include <algorithm>
#include <fstream>
#include <iostream>

#include "disk/tools/checks/disk_checks.h"
#include "game/dialogue/dialogue.h"
#include "game/screen/screen.h"

namespace {

// The page as the game's writer lays it out in the question window, with the rows below it
// that it runs into, marked with a "!".
void showPage(std::size_t page, const std::string& text) {
    const disk::ShownPage shown = disk::showHelpPage(text);
    std::cout << "page " << page + 1 << ", " << text.size() << " of "
              << game::kHelpPageSizes[page] - 1 << " bytes\n";
    const int last =
        shown.overflows ? std::max(shown.row, game::kQuestionRow + 5) : game::kQuestionRow + 5;
    for (int r = game::kQuestionRow; r <= last; ++r) {
        // Each row is UTF-8: a cell that is no text takes three bytes.
        std::string cells;
        int column = 0;
        for (std::size_t i = 0; i < shown.rows[r].size(); ++column) {
            const std::size_t width = static_cast<unsigned char>(shown.rows[r][i]) < 0x80 ? 1 : 3;
            if (column >= game::kLeftColumn && column < game::kLeftColumn + game::kLineWidth)
                cells += shown.rows[r].substr(i, width);
            i += width;
        }
        std::cout << (r > game::kQuestionRow + 5 ? "!" : " ") << "|" << cells << "|\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool show = argc == 4 && std::string(argv[3]) == "--show";
    if (argc != 3 && !show) {
        std::cerr << "usage: helpgen SOURCE HELP.0 [--show]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    std::array<std::string, disk::kHelpPageCount> pages;
    std::vector<std::uint8_t> file;
    std::string error;
    if (!disk::readHelpSource(in, argv[1], pages, error)) {
        std::cerr << "helpgen: " << error << "\n";
        return 1;
    }
    if (show)
        for (std::size_t p = 0; p < pages.size(); ++p) showPage(p, pages[p]);
    if (!disk::makeHelpFile(pages, file, error) || !disk::checkHelpFile(file, error)) {
        std::cerr << "helpgen: " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
        std::cerr << "helpgen: " << argv[2] << " cannot be written\n";
        return 1;
    }
    std::cout << "HELP.0: " << file.size() << " bytes; text of each page:";
    for (std::size_t p = 0; p < pages.size(); ++p)
        std::cout << " " << pages[p].size() << "/" << game::kHelpPageSizes[p] - 1;
    std::cout << "\n";
    return 0;
}
