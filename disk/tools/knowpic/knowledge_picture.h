// The picture of what the robot knows: a table with a row per thing and a column per feature,
// headed by the question the feature makes, a mark where the thing has it, and a legend of
// what stands in the way of good guessing. One drawing, given as SVG or as pixels.
//
// The table is one picture however large (up to 255 x 255): a viewer scrolls and zooms it,
// and every row stays beside every other, which pages would break apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace disk {

struct KnowledgeTable {
    std::vector<std::string> things;            // names, as the text form writes them
    std::vector<std::string> questions;         // as the robot asks them, in the file's order
    std::vector<std::vector<std::size_t>> has;  // per thing, the columns it has, in its order
    // Things that no question tells apart (the same features), each group in the order the
    // robot guesses them: it guesses the later ones only after the first.
    std::vector<std::vector<std::size_t>> alike;
    // Things outside `alike` with no feature that no other thing has (or no feature at all).
    std::vector<std::size_t> noOwnFeature;
    std::vector<std::size_t> unused;      // features no thing has (the file holds them)
    std::vector<std::size_t> everyThing;  // features every thing has, when there are two things
};

// The table of a knowledge file that the game's reader takes; false with `error` when it
// does not.
bool tabulateKnowledgeFile(std::string_view file, KnowledgeTable& table, std::string& error);

// A question as the robot asks a feature of the kind (a byte of the file): IS IT RED?, or the
// text alone for a kind that no statement gives.
std::string questionOf(std::uint8_t kind, std::string_view text);

// The picture as an SVG document, headed by `title` (the game's name).
std::string drawSvg(const KnowledgeTable& table, std::string_view title);

// The same picture in pixels, one byte each, an index into `palette` (RGB).
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> palette;  // 3 bytes a colour
};
Raster drawRaster(const KnowledgeTable& table, std::string_view title);

}  // namespace disk
