// Internal: the picture as boxes and labels on a grid of pixels, which the SVG and the pixel
// writers both draw, so that the two show the same thing in the same place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "disk/tools/knowpic/knowledge_picture.h"

namespace disk::picture {

inline constexpr int kGlyph = 8;  // the PC's character cell, in which labels are laid out
inline constexpr int kCell = 16;  // a row's height and a column's width

enum class Ink : std::uint8_t {
    Paper,
    Text,
    Faint,
    Rule,
    Zebra,
    Alike,
    NoOwn,
    Unused,
    Every,
    Mark
};

struct Rgb {
    std::uint8_t r, g, b;
};
inline constexpr std::array<Rgb, 10> kInks = {{
    {0xFF, 0xFF, 0xFF},  // Paper
    {0x10, 0x10, 0x10},  // Text
    {0xD8, 0xD8, 0xD8},  // Faint: a line between rows or columns
    {0x80, 0x80, 0x80},  // Rule: every fifth line, for counting
    {0xF2, 0xF2, 0xF2},  // Zebra: every other row
    {0xFF, 0xC8, 0xC8},  // Alike: things no question tells apart
    {0xFF, 0xF0, 0xB0},  // NoOwn: things with no feature of their own
    {0xC8, 0xC8, 0xC8},  // Unused: features no thing has
    {0xC8, 0xDC, 0xFF},  // Every: features every thing has
    {0x20, 0x30, 0x90},  // Mark
}};

struct Box {
    int x, y, w, h;
    Ink ink;
};

// Text in cells of kGlyph: from the top left corner (x, y) to the right, or, `upward`, from
// the bottom left corner (x, y) up, as a column's question reads.
struct Label {
    int x, y;
    std::string text;
    bool upward = false;
};

struct Drawing {
    int width = 0, height = 0;
    std::vector<Box> boxes;  // in the order they are painted
    std::vector<Label> labels;
    std::string title;                // one line
    std::vector<std::string> legend;  // the legend's lines, as a screen reader would say them
};

Drawing layOut(const KnowledgeTable& table, std::string_view title);

}  // namespace disk::picture
