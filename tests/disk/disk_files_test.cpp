// The program disk's help pages and title picture as built, with the checks that the build
// runs on them.
#include "pc/devices/disk_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>

#include "disk/tools/checks/disk_checks.h"
#include "game/dialogue/dialogue.h"
#include "game/screen/screen.h"
#include "pc/devices/machine.h"
#include "pc/hosts/headless/headless.h"

namespace {

// A file that cannot be opened gives an empty vector, which the size checks in the tests then
// report.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// --- Help pages -------------------------------------------------------------------------------

TEST(HelpFile, HoldsSixPagesOfTheirSizesEachEndedByANulAndFittingTheWindow) {
    std::vector<std::uint8_t> file = readFile(QZ_DISK_DIR "/HELP.0");
    ASSERT_EQ(file.size(), 986u);
    std::string error;
    EXPECT_TRUE(disk::checkHelpFile(file, error)) << error;
    std::size_t start = 0;
    // The pages lie back to back, so adding up the sizes gives the start of each.
    for (int size : game::kHelpPageSizes) {
        EXPECT_NE(file[start], 0) << "an empty page at byte " << start;
        start += static_cast<std::size_t>(size);
    }
}

// Makes texts comparable whatever their line breaks: newlines count as spaces, runs of spaces
// become one, and both ends are trimmed. "A\n\n B " becomes "A B".
std::string squeezed(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The game's own help reads the built file: each page stands whole in the question window,
// and nothing of it below the window.
TEST(HelpFile, ShowsEachPageWholeInTheQuestionWindowOfTheGame) {
    const std::vector<std::uint8_t> file = readFile(QZ_DISK_DIR "/HELP.0");
    // One ENTER for each of the six pages.
    const pc::RunResult run =
        pc::runScripted("\n\n\n\n\n\n", {pc::folderDisk(QZ_DISK_DIR)}, [](pc::Machine& m) {
            game::Game g(m);
            game::setVideoMode(g.screen, game::kGraphicsMode);
            game::showHelp(g, false);
        });
    EXPECT_EQ(run.status, 0);
    std::vector<std::vector<std::string>> screens;
    std::istringstream trace(run.trace);
    for (std::string line; std::getline(trace, line);) {
        if (line != "screen") continue;
        std::vector<std::string>& rows = screens.emplace_back();
        // Takes the 25 rows of the screen and cuts off the first and last character of each, which
        // frame the row.
        for (int r = 0; r < 25 && std::getline(trace, line); ++r)
            rows.push_back(line.substr(1, line.size() - 2));
    }
    ASSERT_EQ(screens.size(), 6u);
    std::size_t start = 0;
    for (std::size_t p = 0; p < 6; ++p) {
        const auto first = file.begin() + static_cast<std::ptrdiff_t>(start);
        // The text ends at the first NUL. The start of the next page still moves on by the full
        // page size, past any bytes after that NUL.
        const std::string page(first, std::find(first, file.end(), 0));
        std::string window;
        // The added space keeps the last word of one row apart from the first word of the next;
        // squeezed() removes any surplus.
        for (int r = game::kQuestionRow; r < game::kQuestionRow + 6; ++r)
            window += screens[p][r].substr(game::kLeftColumn, game::kLineWidth) + " ";
        EXPECT_EQ(squeezed(window), squeezed(page)) << "page " << p + 1;
        // Rows from the prompt row down are not compared, since they are outside the area that the
        // help text must leave blank.
        for (int r = 0; r < game::kPromptRow; ++r) {
            if (r >= game::kQuestionRow && r < game::kQuestionRow + 6) continue;
            EXPECT_EQ(screens[p][r], std::string(40, ' ')) << "page " << p + 1 << ", row " << r;
        }
        start += static_cast<std::size_t>(game::kHelpPageSizes[p]);
    }
}

TEST(HelpFile, IsRefusedWhenAPageHasNoNul) {
    std::vector<std::uint8_t> file(986, 0);
    // Page 1 is the first 71 bytes, so filling exactly these removes its NUL while the other pages
    // keep theirs.
    std::fill(file.begin(), file.begin() + 71, 'A');  // page 1 all text
    std::string error;
    EXPECT_FALSE(disk::checkHelpFile(file, error));
    EXPECT_NE(error.find("page 1"), std::string::npos) << error;
    file.pop_back();
    EXPECT_FALSE(disk::checkHelpFile(file, error));
}

TEST(HelpPage, IsRefusedWhenItDoesNotFitItsBytesOrTheWindow) {
    // 70 characters and the NUL fill the 71 bytes exactly.
    EXPECT_EQ(disk::helpPageProblem(std::string(70, 'A'), 71), "");
    EXPECT_NE(disk::helpPageProblem(std::string(71, 'A'), 71), "");  // no room for the NUL
    EXPECT_EQ(disk::helpPageProblem("1\n2\n3\n4\n5\n6", 197), "");
    // 13 characters are far below 197 bytes, so it is the seventh line that gets this page
    // refused.
    EXPECT_NE(disk::helpPageProblem("1\n2\n3\n4\n5\n6\n7", 197), "");
    const disk::ShownPage seven = disk::showHelpPage("1\n2\n3\n4\n5\n6\n7");
    EXPECT_TRUE(seven.overflows);
    // The sixth line is on row 8, so row 9 is the first one below the window.
    EXPECT_EQ(seven.row, 9);
    EXPECT_EQ(seven.column, 3);
    EXPECT_NE(seven.rows[8].find("6"), std::string::npos) << seven.rows[8];
    // six full rows, then one word too many
    EXPECT_NE(disk::helpPageProblem(std::string(6 * 34, 'A') + "B", 206), "");
    // Short enough for both limits, so the tab itself is the reason for the refusal.
    EXPECT_NE(disk::helpPageProblem("TAB\tHERE", 71), "");
}

TEST(HelpSource, ReadsSixPagesInOrder) {
    std::istringstream good(
        "a comment\n=== page 1\nONE\nLINE\n\n\n=== page 2\nTWO\n=== page 3\n=== page 4\n"
        "=== page 5\n=== page 6\nSIX\n");
    std::array<std::string, 6> pages;
    std::string error;
    ASSERT_TRUE(disk::readHelpSource(good, "help.txt", pages, error)) << error;
    // Line breaks inside a page are kept, while the blank lines before the next heading are
    // dropped. Text before the first heading belongs to no page.
    EXPECT_EQ(pages[0], "ONE\nLINE");
    EXPECT_EQ(pages[1], "TWO");
    // A heading with nothing under it is accepted and gives an empty page.
    EXPECT_EQ(pages[2], "");
    EXPECT_EQ(pages[5], "SIX");

    std::istringstream skipped("=== page 1\nA\n=== page 3\n");
    EXPECT_FALSE(disk::readHelpSource(skipped, "help.txt", pages, error));
    EXPECT_NE(error.find("help.txt:3:"), std::string::npos) << error;
    // Headings in the right order are not enough: the source must reach page 6.
    std::istringstream shortSource("=== page 1\nA\n=== page 2\n");
    EXPECT_FALSE(disk::readHelpSource(shortSource, "help.txt", pages, error));
}

// --- Title picture ----------------------------------------------------------------------------

int pixel(const std::vector<std::uint8_t>& buffer, int x, int line) {
    std::uint8_t byte = buffer[(line % 2) * 8192 + (line / 2) * 80 + x / 4];
    // The leftmost pixel is in the top two bits, so pixel 5, the second of its byte, is shifted
    // down by 4.
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

TEST(TitlePicture, FillsTheVideoBufferAndLeavesTheGamesAreasDark) {
    std::vector<std::uint8_t> picture = readFile(QZ_DISK_DIR "/MAINSCRN.BIT");
    ASSERT_EQ(picture.size(), 16384u);
    // The 100 lines of each half use 8000 bytes. These are the first and last of the 192 bytes
    // left over in each half.
    for (std::size_t i : {8000u, 8191u, 16192u, 16383u}) EXPECT_EQ(picture[i], 0) << i;

    // Both corners belong to the area, as the loops below run up to and including x1 and y1.
    struct Area {
        int x0, y0, x1, y1;
    };
    std::vector<Area> dark = {{24, 24, 295, 71}, {24, 120, 295, 167}, {24, 176, 295, 191}};
    // Two groups of three rows with ten cells each. The cells are 8 pixels apart but only 7 by 7
    // pixels of each must be dark, so the picture may use the column between them.
    for (int x0 : {32, 208})
        for (int y0 : {85, 93, 101})
            for (int k = 0; k < 10; ++k) dark.push_back({x0 + 8 * k, y0, x0 + 8 * k + 6, y0 + 6});
    for (const Area& a : dark)
        for (int y = a.y0; y <= a.y1; ++y)
            for (int x = a.x0; x <= a.x1; ++x)
                ASSERT_EQ(pixel(picture, x, y), 0) << "x " << x << ", line " << y;

    // the title above the window and the robot between the window and the input area
    std::set<int> title, robot;
    for (int x = 0; x < 320; ++x) {
        for (int y = 0; y < 24; ++y) title.insert(pixel(picture, x, y));
        for (int y = 72; y < 120; ++y) robot.insert(pixel(picture, x, y));
    }
    // A pixel has four possible values, so a set of four means that each colour occurs.
    EXPECT_EQ(title.size(), 4u);
    EXPECT_EQ(robot.size(), 4u);
}

}  // namespace
