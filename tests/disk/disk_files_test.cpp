// The program disk's files as built (HELP.0, MAINSCRN.BIT) and the built-in game's text,
// with the checks that the build runs on them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <tuple>

#include "disk/tools/checks/disk_checks.h"

namespace {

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
    for (std::size_t size : disk::helpPageSizes) {
        EXPECT_NE(file[start], 0) << "an empty page at byte " << start;
        start += size;
    }
}

TEST(HelpFile, IsRefusedWhenAPageHasNoNul) {
    std::vector<std::uint8_t> file(986, 0);
    std::fill(file.begin(), file.begin() + 71, 'A');  // page 1 all text
    std::string error;
    EXPECT_FALSE(disk::checkHelpFile(file, error));
    EXPECT_NE(error.find("page 1"), std::string::npos) << error;
    file.pop_back();
    EXPECT_FALSE(disk::checkHelpFile(file, error));
}

struct WrapCase {
    std::string text;
    int row, column;                                // where the text starts
    std::vector<std::tuple<int, int, char>> cells;  // some cells and what lands there
    int endRow, endColumn;                          // the text cursor afterwards
    std::size_t written;                            // how many cells are written
};

TEST(WindowWrap, FollowsTheWindowsRules) {
    const std::string a30(30, 'A');
    const WrapCase cases[] = {
        {"", 5, 7, {}, 5, 7, 0},
        {"YAHOO! I GUESSED IT! ", 3, 3, {{3, 3, 'Y'}, {3, 23, ' '}}, 3, 24, 21},
        {std::string(34, 'X'), 3, 3, {{3, 36, 'X'}}, 4, 3, 34},
        {std::string(35, 'X'), 3, 3, {{4, 3, 'X'}}, 4, 4, 35},
        // the word would end in column 37: it moves down, its space is not written
        {a30 + " BCDE", 3, 3, {{3, 32, 'A'}, {4, 3, 'B'}}, 4, 7, 34},
        // ending in column 36 fits, and the cursor goes to the next row
        {a30 + " BCD", 3, 3, {{3, 33, ' '}, {3, 36, 'D'}}, 4, 3, 34},
        // spaces behind the break are skipped
        {a30 + " BCDE  FG", 3, 3, {{4, 3, 'B'}, {4, 7, ' '}, {4, 9, 'F'}}, 4, 11, 38},
        {"A\n\nB", 3, 3, {{5, 3, 'B'}}, 5, 4, 2},
        // spaces behind a line feed are written
        {"A\n  B", 3, 3, {{4, 3, ' '}, {4, 5, 'B'}}, 4, 6, 4},
        // the first word is not tested for fit
        {"ABCDEFGHIJ", 3, 30, {{3, 39, 'J'}}, 4, 3, 10},
        {"A\nB", 24, 3, {{0, 3, 'B'}}, 0, 4, 2},
    };
    for (const WrapCase& c : cases) {
        disk::Layout layout = disk::layoutText(c.text, c.row, c.column);
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(layout.cells.size(), c.written);
        EXPECT_EQ(layout.row, c.endRow);
        EXPECT_EQ(layout.column, c.endColumn);
        for (auto [row, column, ch] : c.cells) {
            bool found = false;
            for (const disk::Cell& cell : layout.cells)
                if (cell.row == row && cell.column == column) found = cell.ch == ch;
            EXPECT_TRUE(found) << "'" << ch << "' at row " << row << ", column " << column;
        }
    }
}

TEST(HelpPage, IsRefusedWhenItDoesNotFitItsBytesOrTheWindow) {
    EXPECT_EQ(disk::helpPageProblem(std::string(70, 'A'), 71), "");
    EXPECT_NE(disk::helpPageProblem(std::string(71, 'A'), 71), "");  // no room for the NUL
    EXPECT_EQ(disk::helpPageProblem("1\n2\n3\n4\n5\n6", 197), "");
    EXPECT_NE(disk::helpPageProblem("1\n2\n3\n4\n5\n6\n7", 197), "");
    // six full rows, then one word too many
    EXPECT_NE(disk::helpPageProblem(std::string(6 * 34, 'A') + "B", 206), "");
    EXPECT_NE(disk::helpPageProblem("TAB\tHERE", 71), "");
}

TEST(HelpSource, ReadsSixPagesInOrder) {
    std::istringstream good(
        "a comment\n=== page 1\nONE\nLINE\n\n\n=== page 2\nTWO\n=== page 3\n=== page 4\n"
        "=== page 5\n=== page 6\nSIX\n");
    std::array<std::string, 6> pages;
    std::string error;
    ASSERT_TRUE(disk::readHelpSource(good, "help.txt", pages, error)) << error;
    EXPECT_EQ(pages[0], "ONE\nLINE");
    EXPECT_EQ(pages[1], "TWO");
    EXPECT_EQ(pages[2], "");
    EXPECT_EQ(pages[5], "SIX");

    std::istringstream skipped("=== page 1\nA\n=== page 3\n");
    EXPECT_FALSE(disk::readHelpSource(skipped, "help.txt", pages, error));
    EXPECT_NE(error.find("help.txt:3:"), std::string::npos) << error;
    std::istringstream shortSource("=== page 1\nA\n=== page 2\n");
    EXPECT_FALSE(disk::readHelpSource(shortSource, "help.txt", pages, error));
}

// --- Title picture ----------------------------------------------------------------------------

int pixel(const std::vector<std::uint8_t>& buffer, int x, int line) {
    std::uint8_t byte = buffer[(line % 2) * 8192 + (line / 2) * 80 + x / 4];
    return (byte >> (6 - 2 * (x % 4))) & 3;
}

TEST(TitlePicture, FillsTheVideoBufferAndLeavesTheGamesAreasDark) {
    std::vector<std::uint8_t> picture = readFile(QZ_DISK_DIR "/MAINSCRN.BIT");
    ASSERT_EQ(picture.size(), 16384u);
    for (std::size_t i : {8000u, 8191u, 16192u, 16383u}) EXPECT_EQ(picture[i], 0) << i;

    struct Area {
        int x0, y0, x1, y1;
    };
    std::vector<Area> dark = {{24, 24, 295, 71}, {24, 120, 295, 167}, {24, 176, 295, 191}};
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
    EXPECT_EQ(title.size(), 4u);
    EXPECT_EQ(robot.size(), 4u);
}

// --- The built-in game ------------------------------------------------------------------------

TEST(GamesText, MeetsTheBuiltInGamesRules) {
    const std::string source = QZ_DISK_SOURCE "/games/games.txt";
    std::ifstream in(source);
    ASSERT_TRUE(in) << source;
    std::vector<disk::GameThing> things;
    std::string error;
    ASSERT_TRUE(disk::readGameText(in, source, things, error)) << error;
    EXPECT_TRUE(disk::checkGame(things, source, error)) << error;

    disk::GameFigures figures = disk::measureGame(things);
    EXPECT_GE(figures.things, 40u);
    EXPECT_LE(figures.poolBytes, 4096u);
    std::set<disk::FeatureKind> kinds;
    for (const disk::GameThing& thing : things)
        for (const disk::GameFeature& f : thing.features) kinds.insert(f.kind);
    EXPECT_EQ(kinds.size(), 3u);
}

TEST(GamesText, RefusesEachBrokenLineNamingIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"ball\n    IS IT RED?\n", ":1:"},
        {"BALL  BAT\n    IS IT RED?\n", ":1:"},
        {"    IS IT RED?\n", ":1:"},
        {"BALL\n    IS IT  RED?\n", ":2:"},
        {"BALL\n    IS IT RED\n", ":2:"},
        {"BALL\n    ARE THEY RED?\n", ":2:"},
        {"BALL\n    IS IT RED-ISH?\n", ":2:"},
        {"BALL\n\tIS IT RED?\n", ":2:"},
        {"BALL\n    IS IT " + std::string(136, 'R') + "?\n", ":2:"},
        {std::string(136, 'B') + "\n    IS IT RED?\n", ":1:"},
        {"BALL\n    IS IT RED?\n    IS IT RED?\n", ":3:"},
        {"BALL\n    IS IT RED?\nBALL\n    IS IT ROUND?\n", ":3:"},
        {"BALL\n    IS IT RED?\nBAT\n    DOES IT HAVE RED?\n", ":4:"},
    };
    for (const auto& [text, where] : cases) {
        std::istringstream in(text);
        std::vector<disk::GameThing> things;
        std::string error;
        EXPECT_FALSE(disk::readGameText(in, "games.txt", things, error)) << text;
        EXPECT_NE(error.find("games.txt" + where), std::string::npos) << text << " -> " << error;
    }
}

std::vector<disk::GameThing> game(const std::string& text) {
    std::istringstream in(text);
    std::vector<disk::GameThing> things;
    std::string error;
    EXPECT_TRUE(disk::readGameText(in, "games.txt", things, error)) << error;
    return things;
}

TEST(GamesText, ReadsKindsTextsAndCommentsAndCountsTheFileAndPool) {
    // the knowledge file's example: 29 bytes
    auto things = game(
        "# a comment\n\nBALL\n    IS IT RED?\n    # another\n    DOES IT BOUNCE?  \n"
        "BAT\n    IS IT RED?\n");
    ASSERT_EQ(things.size(), 2u);
    EXPECT_EQ(things[0].features[1].kind, disk::FeatureKind::Does);
    EXPECT_EQ(things[0].features[1].text, "BOUNCE");
    EXPECT_EQ(things[1].line, 7);
    disk::GameFigures f = disk::measureGame(things);
    EXPECT_EQ(f.features, 2u);
    EXPECT_EQ(f.links, 3u);
    EXPECT_EQ(f.fileBytes, 29u);
    EXPECT_EQ(f.poolBytes, 4u + (8 + 4) + (8 + 3) + (5 + 3) + (5 + 6) + 3 * 4);

    auto has = game("RACKET\n    DOES IT HAVE STRINGS?\n")[0].features[0];
    EXPECT_EQ(has.kind, disk::FeatureKind::Has);
    EXPECT_EQ(has.text, "STRINGS");
}

TEST(GamesCheck, RefusesGamesThatBreakTheRules) {
    std::string manyThings;
    for (int i = 0; i < 256; ++i) manyThings += "T" + std::to_string(i) + "\n    IS IT A?\n";
    std::string longNames;
    for (int i = 0; i < 40; ++i)
        longNames += "THING " + std::string(90, 'N') + std::to_string(i) + "\n    IS IT F" +
                     std::to_string(i) + "?\n";
    const std::pair<std::string, std::string> cases[] = {
        {"BALL\n    IS IT RED?\nBAT\n    IS IT RED?\n", "same features"},
        {"BALL\n    IS IT RED?\nBAT\n    IS IT RED?\n    IS IT LONG?\n", "guessed first"},
        {"BALL\n    IS IT RED?\nBAT\n", "no features"},
        {manyThings, "255"},
        {longNames, "pool"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(disk::checkGame(game(text), "games.txt", error)) << text.substr(0, 60);
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(disk::checkGame(
        game("BAT\n    IS IT RED?\n    IS IT LONG?\nBALL\n    IS IT RED?\n"), "games.txt", error))
        << error;
}

}  // namespace
