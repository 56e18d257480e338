// The built-in font's source: complete, and shaped so that the screen reader can tell every
// printable glyph apart, also in text drawn 4 pixels off the cell grid.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<std::uint8_t, 8>;

struct FontSource {
    std::array<Glyph, 128> glyphs{};
    std::array<int, 128> count{};  // how often each code was defined
    std::vector<std::string> errors;
};

FontSource parseFont(std::istream& in) {
    FontSource font;
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        if (text.empty() || text[0] == ';') continue;
        std::istringstream words(text);
        std::string keyword;
        int code = -1;
        if (!(words >> keyword >> code) || keyword != "code" || code < 0 || code > 127) {
            font.errors.push_back("line " + std::to_string(lineNo) + ": " + text);
            continue;
        }
        ++font.count[code];
        for (int row = 0; row < 8; ++row) {
            ++lineNo;
            if (!std::getline(in, text) || text.size() != 8 ||
                text.find_first_not_of("#.") != std::string::npos) {
                font.errors.push_back("line " + std::to_string(lineNo) + ": bad row");
                break;
            }
            std::uint8_t bits = 0;
            for (char c : text) bits = static_cast<std::uint8_t>((bits << 1) | (c == '#'));
            font.glyphs[code][row] = bits;
        }
    }
    return font;
}

bool blank(const Glyph& g) {
    for (auto row : g)
        if (row) return false;
    return true;
}

// The 8 x 8 block made of the right half of `left` followed by the left half of `right`:
// what a reader sees on the cell grid where text drawn 4 pixels right of it begins.
Glyph straddle(const Glyph& left, const Glyph& right) {
    Glyph g{};
    for (int row = 0; row < 8; ++row)
        g[row] = static_cast<std::uint8_t>((left[row] << 4) | (right[row] >> 4));
    return g;
}

std::string name(int code) {
    return std::to_string(code) + (code > 32 && code < 127
                                       ? std::string(" '") + static_cast<char>(code) + "'"
                                       : std::string());
}

class FontTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::ifstream in(QZ_FONT_SOURCE);
        ASSERT_TRUE(in) << QZ_FONT_SOURCE;
        font_ = new FontSource(parseFont(in));
    }
    static void TearDownTestSuite() {
        delete font_;
        font_ = nullptr;
    }
    static const Glyph& glyph(int code) { return font_->glyphs[code]; }
    static FontSource* font_;
};

FontSource* FontTest::font_ = nullptr;

TEST_F(FontTest, DefinesEachCodeOnceWithWellFormedRows) {
    EXPECT_TRUE(font_->errors.empty()) << font_->errors.front();
    for (int code = 0; code < 128; ++code) EXPECT_EQ(font_->count[code], 1) << "code " << code;
}

TEST_F(FontTest, OnlyNulAndSpaceAreBlank) {
    for (int code = 0; code < 128; ++code)
        EXPECT_EQ(blank(glyph(code)), code == 0 || code == 32) << "code " << name(code);
}

TEST_F(FontTest, NonBlankGlyphsArePairwiseDistinct) {
    std::map<Glyph, int> seen;
    for (int code = 1; code < 128; ++code) {
        if (code == 32) continue;
        auto [it, fresh] = seen.emplace(glyph(code), code);
        EXPECT_TRUE(fresh) << "code " << name(code) << " repeats code " << name(it->second);
    }
}

// Text drawn at an x of 4 modulo 8 is read by trying the grid block first and the block 4
// pixels further right second, so no grid block made of two neighbouring halves (a glyph
// shifted by 4 pixels against a space, or the halves of two glyphs) may look like a glyph.
TEST_F(FontTest, PrintableGlyphsDifferFromEveryHalfCellShift) {
    std::map<Glyph, int> printable;
    for (int code = 33; code < 127; ++code) printable.emplace(glyph(code), code);
    for (int a = 32; a < 127; ++a)
        for (int b = 32; b < 127; ++b) {
            auto it = printable.find(straddle(glyph(a), glyph(b)));
            if (it == printable.end()) continue;
            ADD_FAILURE() << "right half of " << name(a) << " + left half of " << name(b)
                          << " reads as " << name(it->second);
        }
}

TEST_F(FontTest, CopierFontFileHoldsGlyphs32To127) {
    std::ifstream in(std::string(QZ_DISK_DIR) + "/kqchrset.fnt", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(bytes.size(), 768u);
    for (int code = 32; code < 128; ++code)
        for (int row = 0; row < 8; ++row)
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[(code - 32) * 8 + row]), glyph(code)[row])
                << "code " << code << " row " << row;
}

}  // namespace
