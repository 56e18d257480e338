// Pixels, lines, the light rows and the title picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/screen/screen.h"
#include "pc/devices/disk_files.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "screen_run.h"
#include "tests/support/scripted_host.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the drawing tests: each test gets a new host, machine and screen in graphics mode,
// draws through the screen and checks the bytes or pixels left in the machine's frame.
class Graphics : public ::testing::Test {
  protected:
    // The host's clock stays at midnight: the random colours are the same every run.
    Graphics() { game::setVideoMode(s, game::kGraphicsMode); }
    // Lines count from the top here, while the drawing calls count y from the bottom: line = 199 -
    // y.
    int pixel(int x, int line) const { return pc::pixelAt(m.video.frame, x, line); }

    // Declaration order matters: the machine is built on the host and the screen on the machine,
    // so each must be constructed before the next.
    qz_test::ScriptedHost host;
    pc::Machine m{host};
    game::Screen s{m};
};

TEST_F(Graphics, PlotPointCountsYFromTheBottomAndIgnoresPointsOffTheScreen) {
    game::plotPoint(s, 0, 0);
    EXPECT_EQ(m.video.frame[8192 + 99 * 80], 0x40);  // colour 1 in bits 7-6
    game::setDrawColour(s, 3);
    game::plotPoint(s, 319, 199);
    EXPECT_EQ(pixel(319, 0), 3);

    // The points lie just past each edge. x = -4 is a whole byte to the left, so without a bounds
    // check it would land in a neighbouring byte of the frame instead of vanishing.
    const pc::FrameBuffer before = m.video.frame;
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{320, 0}, {0, 200}, {-1, 0}, {-4, 0}, {0, -1}, {5, -1}})
        game::plotPoint(s, x, y);
    EXPECT_EQ(m.video.frame, before);
}

TEST_F(Graphics, PlotPointKeepsTheOtherPixelsOfItsByte) {
    // With every bit set, the plot has to clear a bit as well as set one. x = 6 lies in byte 1 (x
    // 4 to 7) at bits 3-2, and colour 2 turns those from 11 to 10: 0xFF becomes 0xFB.
    m.video.frame.fill(0xFF);
    game::setDrawColour(s, 2);
    game::plotPoint(s, 6, 199);  // the third pixel of the top line's second byte
    EXPECT_EQ(m.video.frame[1], 0xFB);
}

TEST_F(Graphics, DrawColourTakesNumbersAndLetters) {
    struct Case {
        int given, colour;
    };
    // Letters count in either case: C and G give 1, M and R give 2, W and Y give 3. The other
    // values tried here, 4, B and -1, end as colour 0.
    for (const Case& c :
         {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{0, 0}, Case{4, 0}, Case{'C', 1}, Case{'g', 1},
          Case{'M', 2}, Case{'r', 2}, Case{'W', 3}, Case{'y', 3}, Case{'B', 0}, Case{-1, 0}}) {
        game::setDrawColour(s, c.given);
        EXPECT_EQ(s.drawColour, c.colour) << c.given;
    }
}

TEST_F(Graphics, LinesIncludeBothEndsAndEndAtTheirSecondPoint) {
    // Gathers every pixel that isn't colour 0, turned back to y from the bottom, so a stray point
    // fails a case just as a missing one does.
    auto plotted = [&] {
        std::set<std::pair<int, int>> points;
        for (int line = 0; line < 200; ++line)
            for (int x = 0; x < 320; ++x)
                if (pixel(x, line)) points.insert({x, 199 - line});
        return points;
    };
    struct Case {
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> points;
    };
    // The longer axis advances one pixel at a time and the other is rounded. From (0,0) to (4,2)
    // the exact y at x = 1 and x = 3 is 0.5 and 1.5, and the points expected are 0 and 1.
    const std::vector<Case> cases = {
        {9, 5, 6, 5, {{6, 5}, {7, 5}, {8, 5}, {9, 5}}},
        {4, 2, 4, 0, {{4, 0}, {4, 1}, {4, 2}}},
        {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {10, 0, 11, 3, {{10, 0}, {10, 1}, {11, 2}, {11, 3}}},
        {0, 3, 3, 2, {{0, 3}, {1, 3}, {2, 2}, {3, 2}}},
    };
    for (const Case& c : cases) {
        // Setting the mode again empties the frame; otherwise the points of the previous case
        // would be counted too.
        game::setVideoMode(s, game::kGraphicsMode);
        game::drawLine(s, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(plotted(), c.points) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(s.currentPoint, (game::GraphicsPoint{c.x2, c.y2}));
    }
}

TEST_F(Graphics, ALightRowPaintsOnlyItsTenSquares) {
    m.video.frame.fill(0x55);  // colour 1 everywhere shows what stays untouched
    game::drawLightRow(s, 3, 84);
    for (int line = 0; line < 200; ++line) {
        for (int x = 0; x < 320; ++x) {
            const bool inSquare =
                line >= 101 && line <= 107 && x >= 32 && x <= 110 && (x - 32) % 8 != 7;
            if (inSquare) {
                const int colour = pixel(x, line);
                ASSERT_TRUE(colour == 2 || colour == 3) << x << "," << line;
                // Compares with the top left pixel of the same square: x = 45 gives 32 + 13 / 8 *
                // 8 = 40.
                ASSERT_EQ(colour, pixel(32 + (x - 32) / 8 * 8, 101)) << "a square is one colour";
            } else {
                ASSERT_EQ(pixel(x, line), 1) << x << "," << line;
            }
        }
    }
    // The first random value only advances the state: eleven values in all.
    game::Screen probe(m);
    // The probe is a new screen on the same stopped clock, so it reaches the same state only if
    // the row took exactly eleven values.
    for (int n = 0; n < 11; ++n) game::randomByte(probe);
    EXPECT_EQ(s.randomState, probe.randomState);

    game::drawLightRow(s, 26, 100);  // columns of 10 or more are taken as they are
    EXPECT_NE(pixel(208, 85), 1);
    EXPECT_EQ(pixel(207, 85), 1);
    EXPECT_NE(pixel(286, 91), 1);
    EXPECT_EQ(pixel(287, 91), 1);
}

// The light row as it was first drawn, one plotPoint per pixel: the reference for the row
// drawn a byte at a time.
void lightRowByPixels(game::Screen& s, int column, int y) {
    // Columns below 10, negative ones included, move one to the right: 3 starts at x = 32 and -3
    // at x = -16.
    if (column < 10) ++column;
    int x = 8 * column;
    const int bottom = y + 8;
    // This value is thrown away, but it must be drawn, or the colours and the final state would be
    // one step behind.
    game::randomByte(s);
    for (int square = 0; square < 10; ++square) {
        game::setDrawColour(s, (game::randomByte(s) & 1) ? 3 : 2);
        for (int v = bottom; v < bottom + 7; ++v) {
            for (int px = x; px <= x + 6; ++px) game::plotPoint(s, px, v);
            // Follows the drawing even where the points are off the screen. For column 3, y 84 it
            // ends at (110, 98).
            s.currentPoint = {x + 6, v};
        }
        x += 8;
    }
}

TEST_F(Graphics, ALightRowChangesTheFrameAsPixelByPixelDrawingDid) {
    // A fixed seed gives the same sequence on every run, so a failing step can be repeated.
    std::mt19937 random(20);
    // The game's six rows, and rows that run off every edge.
    const std::pair<int, int> rows[] = {{3, 84},   {3, 92},  {3, 100}, {26, 84},  {26, 92},
                                        {26, 100}, {-3, 50}, {37, 50}, {20, -12}, {12, 190}};
    for (int step = 0; step < 3000; ++step) {
        for (auto& byte : m.video.frame) byte = static_cast<std::uint8_t>(random());
        const auto state = static_cast<std::uint8_t>(random());
        const auto colour = static_cast<std::uint8_t>(random() % 4);
        const auto hundredths = static_cast<int>(random() % 6000);
        // Set once per step and left alone, so both drawings mix the same clock into their random
        // bytes.
        host.time = {0, 0, hundredths / 100, hundredths % 100};
        // Odd steps take a column from -10 to 39 and a y from -20 to 209, which includes rows
        // partly or wholly off the screen.
        const bool anyRow = step % 2;
        const int column = anyRow ? static_cast<int>(random() % 50) - 10 : rows[step % 10].first;
        const int y = anyRow ? static_cast<int>(random() % 230) - 20 : rows[step % 10].second;
        // Both drawings need the same starting state and colour, and the first one changes them,
        // so each gets its own screen. The frame belongs to the machine and is shared.
        auto screen = [&] {
            game::Screen fresh(m);
            fresh.randomState = state;
            fresh.drawColour = colour;
            return fresh;
        };

        const pc::FrameBuffer before = m.video.frame;
        game::Screen byPixels = screen();
        lightRowByPixels(byPixels, column, y);
        const pc::FrameBuffer expected = m.video.frame;

        // The second drawing must start from the same noise as the first; without this it would be
        // painted over the reference's own result.
        m.video.frame = before;
        game::Screen drawn = screen();
        game::drawLightRow(drawn, column, y);
        ASSERT_TRUE(m.video.frame == expected) << "row " << column << ", " << y;
        EXPECT_EQ(drawn.randomState, byPixels.randomState);
        EXPECT_EQ(drawn.drawColour, byPixels.drawColour);
        EXPECT_EQ(drawn.currentPoint, byPixels.currentPoint);
    }
}

TEST_F(Graphics, AHorizontalLineChangesTheFrameAsPixelByPixelDrawingDid) {
    std::mt19937 random(21);
    for (int step = 0; step < 3000; ++step) {
        for (auto& byte : m.video.frame) byte = static_cast<std::uint8_t>(random());
        game::setDrawColour(s, static_cast<int>(random() % 4));
        // Ends run from -20 to 339 and y from -5 to 204, in either order, so lines are clipped,
        // reversed or missed entirely. The noise behind them shows whether pixels sharing a byte
        // with an end are kept.
        const int x1 = static_cast<int>(random() % 360) - 20;
        const int x2 = static_cast<int>(random() % 360) - 20;
        const int y = static_cast<int>(random() % 210) - 5;
        const pc::FrameBuffer before = m.video.frame;
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) game::plotPoint(s, x, y);
        const pc::FrameBuffer expected = m.video.frame;
        m.video.frame = before;
        game::drawLine(s, x1, y, x2, y);
        ASSERT_TRUE(m.video.frame == expected) << x1 << " to " << x2 << " at " << y;
    }
}

// The state carries over, so the same hundredths twice give 139 and then 113. The exact values
// depend on starting from a new screen.
TEST_F(Graphics, RandomBytesMixTheHundredthsOfTheClock) {
    std::vector<int> values;
    for (int hundredths : {0, 0, 50}) {
        host.time.hundredths = hundredths;
        values.push_back(game::randomByte(s));
    }
    EXPECT_EQ(values, (std::vector<int>{139, 113, 104}));
}

// The title picture, with the welcome text of the dialogue stood in for.
class TitlePicture : public ::testing::Test {
  protected:
    // The seed and the test's name form the directory name, and anything left there under that
    // name is removed first.
    TitlePicture() {
        disk =
            fs::temp_directory_path() /
            ("screen_title_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(disk);
        fs::create_directories(disk);
    }
    ~TitlePicture() override { fs::remove_all(disk); }

    std::vector<std::uint8_t> writePicture(std::size_t size, std::string name = "MAINSCRN.BIT") {
        std::vector<std::uint8_t> bytes(size);
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte
        // 256 is 1, so a block copied to the wrong place shows up.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 37 + i / 251);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the picture is shown.
        std::ofstream(disk / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
        return bytes;
    }

    screen_test::ScriptedRun show() {
        // The single ENTER answers the wait inside the welcome callback.
        return screen_test::runScreen("\n",
                                      [&](game::Screen& s) {
                                          game::showTitlePicture(s, [&](game::Screen& w) {
                                              ++welcomes;
                                              game::setTextCursor(w, 3, 1);
                                              game::writeText(w, " WELCOME TO THE QUIZZATRON!");
                                              game::waitEnterOrEscape(w);
                                              // Taken after the wait, as the last act of the
                                              // welcome: this is the background that a short
                                              // picture leaves visible.
                                              atWelcome = w.machine.video.frame;
                                          });
                                      },
                                      {pc::folderDisk(disk)});
    }

    static bool inLightSquare(int x, int line) {
        if (line < 85 || line > 107 || (line - 85) % 8 == 7) return false;
        for (int x0 : {32, 208})
            if (x >= x0 && x <= x0 + 78 && (x - x0) % 8 != 7) return true;
        return false;
    }

    // Byte i of the frame came from the picture when i < n, else from the welcome screen;
    // the light squares are painted over it.
    void expectShown(const pc::FrameBuffer& frame, const std::vector<std::uint8_t>& picture,
                     std::size_t n) {
        pc::FrameBuffer expected = atWelcome;
        std::copy_n(picture.begin(), n, expected.begin());
        for (int line = 0; line < 200; ++line) {
            for (int x = 0; x < 320; ++x) {
                const int got = pc::pixelAt(frame, x, line);
                if (inLightSquare(x, line))
                    ASSERT_TRUE(got == 2 || got == 3) << x << "," << line;
                else
                    ASSERT_EQ(got, pc::pixelAt(expected, x, line)) << x << "," << line;
            }
        }
        // Each half of the frame holds 100 lines of 80 bytes, 8000 of its 8192, so the last 192
        // belong to no pixel and have to be compared as bytes.
        for (int hidden : {8000, 16192})
            for (int i = hidden; i < hidden + 192; ++i) ASSERT_EQ(frame[i], expected[i]) << i;
    }

    fs::path disk;
    int welcomes = 0;
    pc::FrameBuffer atWelcome{};
};

TEST_F(TitlePicture, IsShownAsStoredUpTo16384BytesAfterTheWelcome) {
    const struct {
        const char* file;
        std::optional<std::size_t> size;  // none: no such file
        std::size_t shown;
    } cases[] = {
        {"mainscrn.bit", 16384, 16384},  // names match ignoring case
        {"MAINSCRN.BIT", 8000, 8000},    // only the start of the frame; the rest is the welcome
        {"MAINSCRN.BIT", 20000, 16384},  // only the first 16384 bytes of a longer file
        {"MAINSCRN.BIT", 0, 0},          // nothing copied, but the lights are drawn
        {"MAINSCRN.BIT", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size ? std::to_string(*c.size) + " bytes" : "no file");
        // Empties the disk between cases, so that an earlier picture, perhaps under the other
        // spelling, can't be found by a later case.
        fs::remove_all(disk);
        fs::create_directories(disk);
        welcomes = 0;
        atWelcome = {};
        const auto picture = c.size ? writePicture(*c.size, c.file) : std::vector<std::uint8_t>{};
        const auto run = show();
        if (!c.size) {
            // No welcome, no picture, no light, and no key waited for.
            EXPECT_EQ(welcomes, 0);
            EXPECT_TRUE(run.screens.empty());
            EXPECT_EQ(run.count("key <ENTER>"), 0);
            EXPECT_EQ(run.frame, pc::FrameBuffer{});
            continue;
        }
        EXPECT_EQ(welcomes, 1);
        ASSERT_EQ(run.screens.size(), 1u);  // the welcome waits on the still empty screen
        EXPECT_EQ(run.screens[0][1], "    WELCOME TO THE QUIZZATRON!          ");
        for (int r = 2; r < 25; ++r) EXPECT_EQ(run.screens[0][r], std::string(40, ' ')) << r;
        // Guards the comparison below: an empty capture would mean the welcome text never reached
        // the frame.
        EXPECT_NE(atWelcome, pc::FrameBuffer{});
        // With 8000 bytes the picture fills just the even lines, and the odd lines still show the
        // welcome.
        expectShown(run.frame, picture, c.shown);
    }
}

}  // namespace
