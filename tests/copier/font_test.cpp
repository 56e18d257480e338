// The copier's bitmap font: glyph masks, the interlaced rows, positions, lookup, loading.
#include "copier/font/font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/devices/disk_files.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "tests/support/scripted_host.h"

namespace fs = std::filesystem;

namespace {

using copier::FontTable;

// With 0xFF each glyph is a solid 8 by 8 block, so the pixels lit are exactly the area a text
// covers.
FontTable filledFont(std::uint8_t byte) {
    FontTable font;
    font.fill(byte);
    return font;
}

// One glyph row drawn over a uniform background. Eight pixels at two bits each fill two screen
// bytes.
struct MaskCase {
    std::uint8_t glyphRow;
    int colour;
    std::uint8_t background;
    std::uint8_t left, right;  // the two screen bytes after drawing
};

TEST(Font, MasksWidenEachBitAndTakeTheColourByte) {
    // The left half of 0xA5 is 1010, widened to 11001100, or 0xCC. Colour 1 puts 01 in each lit
    // pixel, giving 0x44. Over 0xFF the unlit pixels keep their 3, giving 0x77. Colour 0 is drawn
    // as well: in the last case it clears the lit pixels.
    const MaskCase cases[] = {
        {0xA5, 1, 0x00, 0x44, 0x11}, {0xA5, 2, 0x00, 0x88, 0x22}, {0xA5, 3, 0x00, 0xCC, 0x33},
        {0xA5, 1, 0xFF, 0x77, 0xDD}, {0xA5, 2, 0xFF, 0xBB, 0xEE}, {0xA5, 3, 0xFF, 0xFF, 0xFF},
        {0x80, 3, 0x00, 0xC0, 0x00}, {0x01, 3, 0x00, 0x00, 0x03}, {0xFF, 0, 0xFF, 0x00, 0x00},
    };
    for (const MaskCase& c : cases) {
        FontTable font{};
        // Byte 0 is the top row of the space, the first glyph in the table, which is why the tests
        // draw a space to show a pattern.
        font[0] = c.glyphRow;
        pc::FrameBuffer frame;
        frame.fill(c.background);
        copier::drawGlyphs(frame, 0, 0, c.colour, font, " ");
        SCOPED_TRACE(testing::Message() << "glyph row " << int(c.glyphRow) << " colour " << c.colour
                                        << " over " << int(c.background));
        EXPECT_EQ(frame[0], c.left);
        EXPECT_EQ(frame[1], c.right);
        EXPECT_EQ(frame[2], c.background);  // the next glyph's bytes are not touched
    }
}

// Glyph rows that tell each row and each pixel apart.
FontTable steppedFont() {
    // Only the space gets a pattern; the other glyphs stay empty.
    FontTable font{};
    const std::uint8_t rows[8] = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
    for (int r = 0; r < 8; ++r) font[static_cast<std::size_t>(r)] = rows[r];
    return font;
}

// Unlit glyph pixels are expected to be 0, so the frame must have been blank before the text was
// drawn.
void expectGlyphAt(const pc::FrameBuffer& frame, const FontTable& font, int x, int y, int colour) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // Bit 7 is the leftmost pixel.
            const bool on = (font[static_cast<std::size_t>(r)] >> (7 - c)) & 1;
            ASSERT_EQ(pc::pixelAt(frame, x + c, y + r), on ? colour : 0)
                << "pixel " << x + c << "," << y + r;
        }
}

TEST(Font, RowsStepThroughTheInterlacedBanks) {
    const FontTable font = steppedFont();
    // Even and odd starting lines, from the top to 192, where the eighth glyph row falls on the
    // last line, 199.
    for (int y : {0, 1, 8, 99, 192}) {
        SCOPED_TRACE(y);
        pc::FrameBuffer frame{};
        copier::drawGlyphs(frame, 40, y, 2, font, " ");
        expectGlyphAt(frame, font, 40, y, 2);
    }
    // An odd row: the first glyph row in the odd half, the second in the even half.
    pc::FrameBuffer frame{};
    copier::drawGlyphs(frame, 0, 1, 3, font, " ");
    EXPECT_EQ(frame[8192], 0xC0);       // 0x81, left half
    EXPECT_EQ(frame[8193], 0x03);       // 0x81, right half
    EXPECT_EQ(frame[80], 0x30);         // 0x42, left half, row 2
    EXPECT_EQ(frame[8192 + 80], 0x0C);  // 0x24, row 3
}

TEST(Font, LeftEdgeIsRoundedDownToFourPixels) {
    const FontTable font = steppedFont();
    auto drawnAt = [&](int x) {
        pc::FrameBuffer frame{};
        copier::drawGlyphs(frame, x, 16, 3, font, "  ");
        return frame;
    };
    // A screen byte holds four pixels, so x 10 and 11 fall back to 8 while 12 begins the next
    // byte.
    EXPECT_EQ(drawnAt(10), drawnAt(8));
    EXPECT_EQ(drawnAt(11), drawnAt(8));
    EXPECT_NE(drawnAt(12), drawnAt(8));
    const pc::FrameBuffer at12 = drawnAt(12);
    expectGlyphAt(at12, font, 12, 16, 3);
    expectGlyphAt(at12, font, 20, 16, 3);  // the next character 8 pixels on
}

// The first and last pixel that a text of full blocks lights on row y.
std::pair<int, int> litSpan(const pc::FrameBuffer& frame, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < pc::kScreenWidth; ++x)
        if (pc::pixelAt(frame, x, y)) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

TEST(Font, CentredTextsStartAtHalfTheirWidthLeftOfTheMiddle) {
    struct Case {
        std::string_view text;
        int x;
    };
    // x is 160 less 4 pixels per character: 14 characters give 104, 33 give 28 and 32 give 32.
    const Case cases[] = {{"COPY A PROGRAM", 104},
                          {"Press ESC to return to the Guide.", 28},
                          {"Press ESC to return to the Guide", 32}};
    copier::Screen screen;
    screen.fontTable = filledFont(0xFF);
    pc::setColor(screen.graphics, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pc::Video video;
        copier::drawCentredText(video, screen, 50, c.text);
        const auto [first, last] = litSpan(video.frame, 50);
        EXPECT_EQ(first, c.x);
        // For the title this is 104 + 112 - 1 = 215.
        EXPECT_EQ(last, c.x + 8 * static_cast<int>(c.text.size()) - 1);
        EXPECT_EQ(pc::pixelAt(video.frame, c.x, 57), 2);
        EXPECT_EQ(litSpan(video.frame, 58).first, -1);
    }
    pc::Video video;
    copier::drawCentredText(video, screen, 50, "");
    copier::drawText(video, screen, 8, 50, "");
    EXPECT_EQ(video.frame, pc::FrameBuffer{});
}

TEST(Font, GlyphLookupStaysInsideTheTable) {
    // The offset is 8 bytes for each code above 32, after the code is taken modulo 128. Code 127
    // gives 760, the last glyph of the 768-byte table.
    EXPECT_EQ(copier::glyphOffset(' '), 0);
    EXPECT_EQ(copier::glyphOffset('!'), 8);
    EXPECT_EQ(copier::glyphOffset('~'), 94 * 8);
    EXPECT_EQ(copier::glyphOffset(127), 95 * 8);
    EXPECT_EQ(copier::glyphOffset(160), 0);  // the mod of 128 folds the upper half back
    EXPECT_EQ(copier::glyphOffset(255), 95 * 8);
    // These codes are below 32 after the modulo, 159 becoming 31 for instance, and -1 marks them
    // as having no glyph.
    for (int code : {0, 10, 31, 128, 159}) EXPECT_EQ(copier::glyphOffset(code), -1) << code;

    // Codes with no glyph draw nothing, even from a table of full blocks.
    const FontTable full = filledFont(0xFF);
    pc::FrameBuffer frame{};
    // The explicit length is needed because the text starts with a NUL, which would otherwise end
    // it at once.
    copier::drawGlyphs(frame, 0, 0, 3, full, std::string_view("\x00\x01\x1f\x80\x9f", 5));
    EXPECT_EQ(frame, pc::FrameBuffer{});

    FontTable font{};
    font[0] = 0x80;       // space: glyph 0
    font[94 * 8] = 0x01;  // tilde: glyph 94
    copier::drawGlyphs(frame, 0, 0, 1, font, " ~");
    // The space fills bytes 0 and 1 and the tilde bytes 2 and 3. The tilde's single lit bit is its
    // rightmost pixel, so it lands in byte 3.
    EXPECT_EQ(frame[0], 0x40);
    EXPECT_EQ(frame[3], 0x01);
}

TEST(Font, DrawingOverATextKeepsItsPixelsUnderClearBits) {
    FontTable font{};
    font[('A' - 32) * 8] = 0xF0;
    font[('B' - 32) * 8] = 0x3C;
    pc::FrameBuffer frame{};
    copier::drawGlyphs(frame, 0, 0, 3, font, "A");
    copier::drawGlyphs(frame, 0, 0, 2, font, "B");
    // A lights pixels 0 to 3 in colour 3, then B lights 2 to 5 in colour 2. Pixels 0 and 1 of A
    // survive, so a caller that wants to replace a text must clear it first.
    const int expected[8] = {3, 3, 2, 2, 2, 2, 0, 0};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pc::pixelAt(frame, x, 0), expected[x]) << x;
}

TEST(Font, ClearScreenBlanksEveryRow) {
    pc::Video video;
    // 0xE4 holds the pixels 3, 2, 1 and 0, so all four colours have to be cleared.
    video.frame.fill(0xE4);
    copier::clearScreen(video);
    for (int y = 0; y < pc::kScreenHeight; ++y)
        for (int x = 0; x < pc::kScreenWidth; ++x) ASSERT_EQ(pc::pixelAt(video.frame, x, y), 0);
}

TEST(Font, TextsOffTheScreenWriteNothingOutsideTheFrame) {
    const FontTable full = filledFont(0xFF);
    pc::FrameBuffer frame{};
    const std::string longText(255, 'W');
    // Only a 4 by 1 corner of the text lies on the screen here. The check at the end makes sure
    // that this visible part is still drawn.
    copier::drawGlyphs(frame, 316, 199, 3, full, longText);
    copier::drawGlyphs(frame, -40, -5, 3, full, longText);
    copier::drawGlyphs(frame, 0, 100000, 3, full, longText);
    EXPECT_EQ(pc::pixelAt(frame, 316, 199), 3);
}

// Runs loadFont() against a folder disk that is empty until a test calls writeFont().
class FontFile : public testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("copier_font_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        m.drive.disks = {pc::folderDisk(dir)};
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeFont(std::size_t size) {
        std::ofstream out(dir / "KQCHRSET.FNT", std::ios::binary);  // found ignoring case
        // The byte pattern lets the tests calculate what each table position should hold.
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 1));
    }

    // loadFont's exit status, or -1 when it returns.
    int load() {
        try {
            copier::loadFont(m, screen);
        } catch (const pc::ProgramExit& e) {
            return e.status;
        }
        return -1;
    }

    fs::path dir;
    qz_test::ScriptedHost host;
    // The machine is built on host, so host must stay declared before it.
    pc::Machine m{host};
    copier::Screen screen;
};

TEST_F(FontFile, ReadsSixRecordsAndNoMore) {
    // Six records of 128 bytes are 768, the whole table, so 232 bytes of the file are left unread.
    writeFont(1000);
    EXPECT_EQ(load(), -1);
    for (std::size_t i = 0; i < screen.fontTable.size(); ++i)
        ASSERT_EQ(screen.fontTable[i], static_cast<std::uint8_t>(i * 7 + 1)) << i;
    EXPECT_EQ(m.drive.handles.size(), 1u);
    EXPECT_EQ(m.drive.handles[0], nullptr);  // closed again
}

TEST_F(FontFile, AShortFileLeavesTheGlyphsItDoesNotReachEmpty) {
    // 100 bytes do not fill even one record. They cover twelve glyphs and four rows of the next,
    // and the rest must be zero.
    writeFont(100);
    EXPECT_EQ(load(), -1);
    for (std::size_t i = 0; i < screen.fontTable.size(); ++i)
        ASSERT_EQ(screen.fontTable[i], i < 100 ? static_cast<std::uint8_t>(i * 7 + 1) : 0) << i;
}

TEST_F(FontFile, AMissingFileIsARuntimeError) {
    EXPECT_EQ(load(), 2);
    EXPECT_EQ(host.standardError, "Runtime error 2 at open kqchrset.fnt\n");

    writeFont(768);
    // The file exists by now, so error 21 comes from the empty drive and not from a missing file.
    pc::ejectDisk(m.drive);
    // Cleared so that the second comparison sees only the message of the second load.
    host.standardError.clear();
    EXPECT_EQ(load(), 21);
    EXPECT_EQ(host.standardError, "Runtime error 21 at open kqchrset.fnt\n");
}

}  // namespace
