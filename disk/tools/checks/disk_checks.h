// Reading the program disk's readable sources (the help pages, the built-in game) and
// checking them against the limits of the files the game reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace disk {

// --- Help pages ---------------------------------------------------------------------------

// The game reads HELP.0 as six pages of these sizes; each page's text ends with a NUL.
inline constexpr std::array<std::size_t, 6> helpPageSizes = {71, 197, 194, 157, 180, 187};
inline constexpr std::size_t helpFileSize = 986;

// The question window where a page is shown: rows 3..8, columns 3..36.
inline constexpr int windowTop = 3, windowBottom = 8, windowLeft = 3, windowRight = 36;

struct Cell {
    int row, column;
    char ch;
};

struct Layout {
    std::vector<Cell> cells;  // every character written, in order
    int row, column;          // the text cursor afterwards
};

// The game's word wrap for texts written from (row, column): rows of 34 cells from column 3,
// a word that would pass column 36 moves to the next row, a line feed starts a new row.
Layout layoutText(std::string_view text, int row, int column);

// Reads the help source: text before the line "=== page 1" is a comment; each page runs from
// its "=== page N" line to the next, its lines joined by line feeds (blank lines at its end
// are dropped). Fails, naming the line, when a page is missing or out of order.
bool readHelpSource(std::istream& in, const std::string& sourceName,
                    std::array<std::string, 6>& pages, std::string& error);

// Empty when the text, ended by a NUL, fits a page of pageSize bytes and the question window.
std::string helpPageProblem(std::string_view text, std::size_t pageSize);

// Lays the six pages out as HELP.0; fails, naming the page, when one does not fit.
bool makeHelpFile(const std::array<std::string, 6>& pages, std::vector<std::uint8_t>& file,
                  std::string& error);

// Checks a built HELP.0: its size, each page's NUL and that each page fits the window.
bool checkHelpFile(const std::vector<std::uint8_t>& file, std::string& error);

// --- The built-in game ----------------------------------------------------------------------

enum class FeatureKind : std::uint8_t { Does = 1, Is = 2, Has = 3 };

struct GameFeature {
    FeatureKind kind;
    std::string text;
};

struct GameThing {
    std::string name;
    std::vector<GameFeature> features;
    int line;  // where the thing's name stands in the source
};

// Reads the game's text form (described in the header of disk/games/games.txt).
bool readGameText(std::istream& in, const std::string& sourceName, std::vector<GameThing>& things,
                  std::string& error);

// Typed lines hold at most 135 characters, and so do names and feature texts.
inline constexpr std::size_t maxTextLength = 135;
inline constexpr std::size_t poolSize = 8192;

struct GameFigures {
    std::size_t things = 0;
    std::size_t features = 0;  // distinct features
    std::size_t links = 0;
    std::size_t poolBytes = 0;  // what the game takes in the knowledge pool when loaded
    std::size_t fileBytes = 0;  // the size of its knowledge file
};

GameFigures measureGame(const std::vector<GameThing>& things);

// The rules for the built-in game: the knowledge file's limits (255 things, 255 features,
// 255 features a thing), at most half of the pool, every thing with features, and no thing
// whose features are all shared by a thing listed after it (so that a truthful player's
// first guess is right).
bool checkGame(const std::vector<GameThing>& things, const std::string& sourceName,
               std::string& error);

}  // namespace disk
