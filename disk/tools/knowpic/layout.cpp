// Where everything of the picture goes.
#include <algorithm>

#include "disk/tools/knowpic/picture_detail.h"

namespace disk::picture {

namespace {

// Turns a KnowledgeTable into a Drawing, with each box and label at its pixel place. layOut has
// legendOf word the legend, measures the longest name and question to fix the grid's corners, and
// then adds boxes from the background up to the marks, since later boxes cover earlier ones.
// Labels follow, and the wrapped legend comes last because its line count sets the height. The
// table's indices are used unchecked, so they must lie within its things and questions.
constexpr int kMargin = 16;
// Room for the widest tag: 255 things in groups of at least two make at most 127 groups, so the
// number has at most three digits.
constexpr int kTagChars = 4;       // "=127", a row's mark in the legend
constexpr int kLegendChars = 88;   // the narrowest legend, in characters
constexpr int kNamesAgainAt = 30;  // columns (rows) from which names (questions) are written twice

std::string counted(std::size_t n, std::string_view what) {
    return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
}

std::string listed(const std::vector<std::string>& items, const std::vector<std::size_t>& which) {
    std::string out;
    for (const std::size_t i : which) out += (out.empty() ? "" : ", ") + items[i];
    return out;
}

// Breaks a paragraph into lines of at most `width` characters, at spaces where it can.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // `width` must be above 0, or the cut would take nothing off and the loop would not end;
        // layOut passes at least 88.
        while (word.size() > width) {  // a word longer than a line is cut
            if (!line.empty()) lines.push_back(std::move(line)), line.clear();
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        // The 1 is the joining space. At width 10, "the robot asks" first gives "the robot" (3 + 1
        // + 5 = 9); "asks" would make it 14, so it starts the next line.
        if (!line.empty() && line.size() + 1 + word.size() > width)
            lines.push_back(std::move(line)), line.clear();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

// After the general paragraph, one about certain rows or columns opens with the sign layOut puts
// beside them: =1, *, 0 or A. Where there are no such rows or columns, a sentence says so instead.
std::vector<std::string> legendOf(const KnowledgeTable& t) {
    std::vector<std::string> legend;
    legend.push_back(
        "A mark: the thing has the feature, and the robot asks the question above it. The "
        "things are in the order the robot guesses them, the features in the order of the "
        "file.");
    if (t.alike.empty()) {
        legend.push_back("No two things have the same features: a question tells every two apart.");
    } else {
        for (std::size_t g = 0; g < t.alike.size(); ++g) {
            const auto& group = t.alike[g];
            // Needs a group that is not empty, with the thing guessed first at its front. Group
            // {0, 2} of CAT, DOG, COW reads "=1 CAT, COW: ..." and ends "guesses COW only after
            // CAT."
            legend.push_back("=" + std::to_string(g + 1) + " " + listed(t.things, group) +
                             ": the same features, which no question tells apart; the robot "
                             "guesses " +
                             listed(t.things, {group.begin() + 1, group.end()}) + " only after " +
                             t.things[group.front()] + ".");
        }
    }
    if (t.noOwnFeature.empty()) {
        legend.push_back("* Every other thing has a feature that no other thing has.");
    } else {
        std::string names;
        for (const std::size_t i : t.noOwnFeature)
            names += (names.empty() ? "" : ", ") + t.things[i] +
                     (t.has[i].empty() ? " (no feature at all)" : "");
        legend.push_back(
            "* No feature of their own, told apart only by features they share: " + names + ".");
    }
    legend.push_back(t.unused.empty() ? "0 Every feature belongs to a thing."
                                      : "0 No thing has " + listed(t.questions, t.unused) +
                                            ": the robot never asks it.");
    // With a single thing this would say nothing of use, and the table leaves everyThing empty
    // then, so the paragraph is dropped.
    if (t.things.size() >= 2)
        legend.push_back(t.everyThing.empty()
                             ? "A No feature belongs to every thing."
                             : "A Every thing has " + listed(t.questions, t.everyThing) +
                                   ": it tells no two things apart.");
    return legend;
}

}  // namespace

Drawing layOut(const KnowledgeTable& t, std::string_view title) {
    Drawing d;
    const int rows = static_cast<int>(t.things.size());
    const int cols = static_cast<int>(t.questions.size());
    d.title = std::string(title) + ": " + counted(t.things.size(), "thing") + ", " +
              counted(t.questions.size(), "feature");
    d.legend = legendOf(t);

    std::size_t longestName = 0, longestQuestion = 0;
    for (const std::string& n : t.things) longestName = std::max(longestName, n.size());
    for (const std::string& q : t.questions) longestQuestion = std::max(longestQuestion, q.size());
    const int nameX = kMargin + (kTagChars + 1) * kGlyph;
    const int gridX = nameX + static_cast<int>(longestName) * kGlyph + kGlyph;
    const int headerY = kMargin + 2 * kCell;
    // A question starts kGlyph / 2 above this line and runs up, so the longest ends 4 pixels below
    // headerY. With 12 characters this is 48 + 96 + 8 = 152, and the grid starts at 168.
    const int tagRowY = headerY + static_cast<int>(longestQuestion) * kGlyph + kGlyph;
    const int gridY = tagRowY + kCell;
    const int gridRight = gridX + cols * kCell;
    const int gridBottom = gridY + rows * kCell;
    const bool namesAgain = cols >= kNamesAgainAt;
    const bool questionsAgain = rows >= kNamesAgainAt;
    const int footBottom =
        gridBottom + (questionsAgain ? kGlyph + static_cast<int>(longestQuestion) * kGlyph : 0);
    const int right =
        namesAgain ? gridRight + kGlyph + static_cast<int>(longestName) * kGlyph : gridRight;
    // Rounded down to whole characters, so the legend under a wide table stays within `right`. A
    // table ending at 224 has room for only 26, so the 88 win and the picture is 16 + 704 + 16 =
    // 736 wide.
    const int legendChars = std::max(kLegendChars, (right - kMargin) / kGlyph);
    d.width = std::max(right, kMargin + legendChars * kGlyph) + kMargin;

    d.boxes.push_back({0, 0, 0, 0, Ink::Paper});  // sized at the end
    // The first match wins, so a row in an alike group takes that tint before any other. Paper
    // means the background will do, and no box is added.
    auto rowTint = [&](int r) {
        for (const auto& group : t.alike)
            if (std::find(group.begin(), group.end(), static_cast<std::size_t>(r)) != group.end())
                return Ink::Alike;
        if (std::find(t.noOwnFeature.begin(), t.noOwnFeature.end(), static_cast<std::size_t>(r)) !=
            t.noOwnFeature.end())
            return Ink::NoOwn;
        return r % 2 ? Ink::Zebra : Ink::Paper;
    };
    for (int r = 0; r < rows; ++r)
        if (const Ink ink = rowTint(r); ink != Ink::Paper)
            d.boxes.push_back({kMargin, gridY + r * kCell, right - kMargin, kCell, ink});
    // Column tints come after the row tints and cover them, from the questions down to the grid's
    // end.
    for (const std::size_t c : t.unused)
        d.boxes.push_back({gridX + static_cast<int>(c) * kCell, headerY, kCell,
                           gridBottom - headerY, Ink::Unused});
    for (const std::size_t c : t.everyThing)
        d.boxes.push_back({gridX + static_cast<int>(c) * kCell, headerY, kCell,
                           gridBottom - headerY, Ink::Every});
    // One line more than there are rows closes the grid, and the extra pixel of length fills its
    // bottom right corner.
    for (int r = 0; r <= rows; ++r)
        d.boxes.push_back({gridX, gridY + r * kCell, cols * kCell + 1, 1,
                           r % 5 == 0 || r == rows ? Ink::Rule : Ink::Faint});
    for (int c = 0; c <= cols; ++c)
        d.boxes.push_back({gridX + c * kCell, gridY, 1, rows * kCell + 1,
                           c % 5 == 0 || c == cols ? Ink::Rule : Ink::Faint});
    // A cell's lines lie at its pixels 0 and 16 and the mark covers 4 to 12, which leaves 3 clear
    // pixels on each side.
    for (int r = 0; r < rows; ++r)
        for (const std::size_t c : t.has[r])
            d.boxes.push_back({gridX + static_cast<int>(c) * kCell + 4, gridY + r * kCell + 4,
                               kCell - 7, kCell - 7, Ink::Mark});

    d.labels.push_back({kMargin, kMargin, d.title});
    for (int r = 0; r < rows; ++r) {
        const int y = gridY + r * kCell + (kCell - kGlyph) / 2;
        d.labels.push_back({nameX, y, t.things[r]});
        if (namesAgain) d.labels.push_back({gridRight + kGlyph, y, t.things[r]});
    }
    for (std::size_t g = 0; g < t.alike.size(); ++g)
        for (const std::size_t r : t.alike[g])
            d.labels.push_back(
                {kMargin, gridY + static_cast<int>(r) * kCell + 4, "=" + std::to_string(g + 1)});
    for (const std::size_t r : t.noOwnFeature)
        d.labels.push_back({kMargin, gridY + static_cast<int>(r) * kCell + 4, "*"});
    for (int c = 0; c < cols; ++c)
        d.labels.push_back({gridX + c * kCell + 4, tagRowY - kGlyph / 2, t.questions[c], true});
    // A label's y is its bottom end, so adding each question's own length lines up their upper
    // ends 4 pixels below the grid.
    if (questionsAgain)  // below a tall table too, hanging from it
        for (int c = 0; c < cols; ++c)
            d.labels.push_back(
                {gridX + c * kCell + 4,
                 gridBottom + kGlyph / 2 + static_cast<int>(t.questions[c].size()) * kGlyph,
                 t.questions[c], true});
    for (const std::size_t c : t.unused)
        d.labels.push_back({gridX + static_cast<int>(c) * kCell + 4, tagRowY + 4, "0"});
    for (const std::size_t c : t.everyThing)
        d.labels.push_back({gridX + static_cast<int>(c) * kCell + 4, tagRowY + 4, "A"});

    int y = footBottom + kCell;
    for (const std::string& paragraph : d.legend) {
        for (const std::string& line : wrapped(paragraph, static_cast<std::size_t>(legendChars))) {
            d.labels.push_back({kMargin, y, line});
            y += kCell;
        }
        y += kGlyph / 2;
    }
    d.height = y + kMargin;
    // The height is known only now. The background must still be the first box, or this would
    // overwrite another one.
    d.boxes.front() = {0, 0, d.width, d.height, Ink::Paper};
    return d;
}

}  // namespace disk::picture
