// Builds HELP.0 from the readable help source, refusing a page that does not fit.
//
//   helpgen SOURCE HELP.0 [--show]
//
// --show prints each page as the question window lays it out, to help in writing them.
#include <fstream>
#include <iostream>
#include <map>

#include "disk/tools/checks/disk_checks.h"

namespace {

void showPage(std::size_t page, const std::string& text) {
    std::map<int, std::string> rows;
    for (const disk::Cell& cell : disk::layoutText(text, disk::windowTop, disk::windowLeft).cells) {
        std::string& row = rows.try_emplace(cell.row, std::string(40, ' ')).first->second;
        if (cell.column < 40) row[cell.column] = cell.ch;
    }
    std::cout << "page " << page + 1 << ", " << text.size() << " of "
              << disk::helpPageSizes[page] - 1 << " bytes\n";
    for (int r = disk::windowTop;
         r <= std::max(disk::windowBottom, rows.empty() ? 0 : rows.rbegin()->first); ++r) {
        std::string row = rows.count(r) ? rows[r] : std::string(40, ' ');
        std::cout << (r > disk::windowBottom ? "!" : " ") << "|" << row.substr(3, 34) << "|\n";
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
    std::array<std::string, 6> pages;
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
        std::cout << " " << pages[p].size() << "/" << disk::helpPageSizes[p] - 1;
    std::cout << "\n";
    return 0;
}
