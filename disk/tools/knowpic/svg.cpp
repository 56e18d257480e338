// The picture as an SVG document: boxes as rectangles, labels as text a reader can select,
// search and have read aloud.
#include <cstdio>

#include "disk/tools/knowpic/picture_detail.h"

namespace disk {

namespace {

using picture::Ink;
using picture::kGlyph;
using picture::kInks;

// Text as XML takes it: a control byte (which the text form writes as \xHH, but a title may
// still hold) is no XML character at all.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out += '?';
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string colour(Ink ink) {
    const picture::Rgb rgb = kInks[static_cast<std::size_t>(ink)];
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
    return hex;
}

std::string number(int n) {
    return std::to_string(n);
}

}  // namespace

std::string drawSvg(const KnowledgeTable& table, std::string_view title) {
    const picture::Drawing d = picture::layOut(table, title);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(d.width) + "\" height=\"" +
           number(d.height) + "\" viewBox=\"0 0 " + number(d.width) + " " + number(d.height) +
           "\" role=\"img\">\n";
    // A reader names the picture by its title and says its description, the legend.
    out += "<title>" + escaped(d.title) + "</title>\n<desc>";
    for (const std::string& paragraph : d.legend) out += escaped(paragraph) + "\n";
    out += "</desc>\n";
    for (const picture::Box& b : d.boxes)
        out += "<rect x=\"" + number(b.x) + "\" y=\"" + number(b.y) + "\" width=\"" + number(b.w) +
               "\" height=\"" + number(b.h) + "\" fill=\"" + colour(b.ink) + "\"/>\n";
    // A monospaced face of 5/3 the cell's width advances one cell a character.
    out += "<g font-family=\"monospace\" font-size=\"13.33\" fill=\"" + colour(Ink::Text) +
           "\" xml:space=\"preserve\">\n";
    for (const picture::Label& l : d.labels) {
        // The baseline lies a glyph's height below the top, less its descender.
        if (l.upward)
            out += "<text transform=\"translate(" + number(l.x + kGlyph + 1) + " " + number(l.y) +
                   ") rotate(-90)\">";
        else
            out += "<text x=\"" + number(l.x) + "\" y=\"" + number(l.y + kGlyph + 1) + "\">";
        out += escaped(l.text) + "</text>\n";
    }
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace disk
