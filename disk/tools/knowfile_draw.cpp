// knowfile draw GAME [--png] [PICTURE]: the picture of what the robot knows, as SVG or PNG.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "disk/tools/knowfile_commands.h"
#include "disk/tools/knowpic/knowledge_picture.h"
#include "disk/tools/knowtext/knowledge_text.h"
#include "game/knowledge/knowledge.h"
#include "pc/hosts/shared/image.h"

// Draws a knowledge file as a table, in SVG or PNG, to a named file or standard output. One pass
// sorts the arguments: the first plain word is the game, the second the picture. The game is then
// read, tabulated and rendered, and the output is opened last, so a game that cannot be read
// leaves an earlier picture alone.
int drawCommand(const std::vector<std::string>& args) {
    std::string file, picture;
    bool png = false;
    for (const std::string& arg : args) {
        if (arg == "--png") {
            png = true;
        } else if (file.empty()) {
            file = arg;
        } else if (picture.empty()) {
            picture = arg;
        } else {
            return kUsageWrong;
        }
    }
    if (file.empty()) return kUsageWrong;
    if (png && (picture.empty() || picture == "-") && ::isatty(1)) {
        std::cerr << "knowfile: a PNG is no text for a terminal: name a file to write it to\n";
        return 2;
    }
    game::KnowledgeBase kb;
    std::string bytes, error;
    disk::KnowledgeTable table;
    if (!disk::readKnowledge(file, kb, error, &bytes) ||
        !disk::tabulateKnowledgeFile(bytes, table, error)) {
        // Position 0 makes rfind test for a prefix, so the file's name is not printed twice.
        std::cerr << "knowfile: " << (error.rfind(file, 0) == 0 ? "" : file + ": ") << error
                  << "\n";
        return 1;
    }
    const bool toStandardOutput = picture.empty() || picture == "-";
    std::error_code ec;
    // Compares the files themselves, so another spelling or a link is caught too. A picture that
    // does not exist yet sets `ec` and gives false.
    if (!toStandardOutput && std::filesystem::equivalent(file, picture, ec)) {
        std::cerr << "knowfile: " << picture << " is the game itself: name another file\n";
        return 1;
    }
    const std::string title = disk::writtenText(std::filesystem::path(file).filename().string());
    const std::string target = toStandardOutput ? "/dev/stdout" : picture;
    bool written = false;
    if (png) {
        const disk::Raster r = disk::drawRaster(table, title);
        // One buffer serves every row, overwritten at each call.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(r.width) * 4);
        written = pc::writePng(target, r.width, r.height, pc::PngPixels::Rgba, [&](int y) {
            for (int x = 0; x < r.width; ++x) {
                // A pixel is an index into a palette of three bytes per colour: ink 2 takes bytes
                // 6 to 8.
                const std::uint8_t ink = r.pixels[static_cast<std::size_t>(y) * r.width + x];
                for (int k = 0; k < 3; ++k) row[x * 4 + k] = r.palette[ink * 3 + k];
                row[x * 4 + 3] = 255;
            }
            return row.data();
        });
    } else {
        const std::string svg = disk::drawSvg(table, title);
        if (toStandardOutput) {
            written = std::fwrite(svg.data(), 1, svg.size(), stdout) == svg.size() &&
                      std::fflush(stdout) == 0;
        } else if (std::FILE* out = std::fopen(target.c_str(), "wb")) {
            written = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
            // fclose stands first so that it runs even after a failed write; buffered data may
            // fail only here.
            written = std::fclose(out) == 0 && written;
        }
    }
    if (!written) {
        std::cerr << "knowfile: " << (toStandardOutput ? "standard output" : picture)
                  << " cannot be written\n";
        return 1;
    }
    return 0;
}
