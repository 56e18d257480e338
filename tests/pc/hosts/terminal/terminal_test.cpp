// The terminal host's keyboard decoding, half-block colours and redrawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pc/devices/disk_files.h"
#include "pc/devices/font.h"
#include "pc/devices/frame.h"
#include "pc/devices/video.h"
#include "pc/hosts/terminal/term_keys.h"
#include "pc/hosts/terminal/term_screen.h"
#include "pc/hosts/terminal/term_status.h"

namespace {

using pc::charKey;
using pc::extendedKey;
using pc::Key;
using pc::TermInput;

TermInput key(Key k) {
    return TermInput{TermInput::Kind::Key, k};
}
const TermInput kNextDisk{TermInput::Kind::NextDisk, {}};
const TermInput kScreenshot{TermInput::Kind::Screenshot, {}};

const TermInput kRefused = key(charKey(128));

// A character beyond ASCII, which carries the code point it came from.
TermInput character(std::uint8_t code, char32_t codePoint) {
    TermInput input = key(charKey(code));
    input.codePoint = codePoint;
    return input;
}

// The keys of bytes that came in one read.
std::vector<TermInput> decodeAll(const std::string& bytes) {
    pc::TermDecoder decoder;
    std::vector<TermInput> out;
    pc::decodeTerminalBytes(decoder, bytes, out);
    EXPECT_FALSE(pc::hasPendingKey(decoder)) << bytes;
    return out;
}

// The keys of bytes that came in several reads, with a pause after the last.
std::vector<TermInput> decodeReads(const std::vector<std::string>& reads) {
    pc::TermDecoder decoder;
    std::vector<TermInput> out;
    for (const std::string& bytes : reads) pc::decodeTerminalBytes(decoder, bytes, out);
    pc::endPendingKey(decoder, out);
    return out;
}

TEST(TerminalKeys, SequencesOfCommonTerminals) {
    struct Case {
        const char* bytes;
        TermInput input;
    };
    const Case cases[] = {
        // xterm and tmux, normal and application cursor mode
        {"\x1b[A", key(extendedKey(72))},
        {"\x1b[B", key(extendedKey(80))},
        {"\x1b[C", key(extendedKey(77))},
        {"\x1b[D", key(extendedKey(75))},
        {"\x1bOA", key(extendedKey(72))},
        {"\x1bOD", key(extendedKey(75))},
        {"\x1b[H", key(extendedKey(71))},
        {"\x1b[F", key(extendedKey(79))},
        {"\x1bOH", key(extendedKey(71))},
        {"\x1bOF", key(extendedKey(79))},
        {"\x1b[1~", key(extendedKey(71))},
        {"\x1b[4~", key(extendedKey(79))},  // tmux, console
        {"\x1b[7~", key(extendedKey(71))},
        {"\x1b[8~", key(extendedKey(79))},  // rxvt
        {"\x1b[3$", key(extendedKey(83))},
        {"\x1b[2~", key(extendedKey(82))},
        {"\x1b[3~", key(extendedKey(83))},
        {"\x1b[5~", key(extendedKey(73))},
        {"\x1b[6~", key(extendedKey(81))},
        {"\x1bOP", key(extendedKey(59))},
        {"\x1bOS", key(extendedKey(62))},
        {"\x1b[11~", key(extendedKey(59))},
        {"\x1b[15~", key(extendedKey(63))},
        {"\x1b[17~", key(extendedKey(64))},
        {"\x1b[21~", key(extendedKey(68))},
        {"\x1b[[A", key(extendedKey(59))},
        {"\x1b[[E", key(extendedKey(63))},  // Linux console
        {"\x1b[1;5A", key(extendedKey(72))},
        {"\x1b[3;2~", key(extendedKey(83))},
        {"\x1b[1;2P", key(extendedKey(59))},
        // Ctrl+F4 and Ctrl+F5 are the host's
        {"\x1b[1;5S", kNextDisk},
        {"\x1bO5S", kNextDisk},
        {"\x1b[14;5~", kNextDisk},
        {"\x1b[14^", kNextDisk},
        {"\x1b[15;5~", kScreenshot},
        {"\x1b[15^", kScreenshot},
        {"\x1b[1;6S", kNextDisk},
        {"\x1b[1;3S", key(extendedKey(62))},  // Alt+F4 is F4
    };
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), std::vector{c.input}) << c.bytes + 1;
}

TEST(TerminalKeys, CharactersAndControlKeys) {
    EXPECT_EQ(decodeAll("aZ9 "), (std::vector{key(charKey('a')), key(charKey('Z')),
                                              key(charKey('9')), key(charKey(' '))}));
    // Ctrl+C is the PC's key 3; Ctrl+Z suspends the host, as a terminal program does.
    EXPECT_EQ(decodeAll("\x7f\x08\t\x01\x03\x1a"),
              (std::vector{key(charKey(pc::kBackspace)), key(charKey(pc::kBackspace)),
                           key(charKey(9)), key(charKey(1)), key(charKey(3)),
                           TermInput{TermInput::Kind::Suspend, {}}}));
    // CR, LF and CR LF (as pasted text and newline mode send it) are one ENTER each.
    EXPECT_EQ(decodeReads({"\r\na\r", "\n\n\r\r"}),
              (std::vector{key(charKey(pc::kEnter)), key(charKey('a')), key(charKey(pc::kEnter)),
                           key(charKey(pc::kEnter)), key(charKey(pc::kEnter)),
                           key(charKey(pc::kEnter))}));
    EXPECT_EQ(decodeAll("\xC3\xA9\xE2\x82\xAC"),
              (std::vector{character(0xE9, 0xE9), character(128, 0x20AC)}));
}

TEST(TerminalKeys, ABadByteIsOneRefusedKeyAndSparesItsNeighbours) {
    const std::vector<TermInput> kA{key(charKey('A'))};
    const struct {
        const char* bytes;
        std::vector<TermInput> keys;
    } cases[] = {
        {"\xE9"
         "AB",
         {kRefused, key(charKey('A')), key(charKey('B'))}},  // a lead, then ASCII
        {"\xC3\r", {kRefused, key(charKey(pc::kEnter))}},
        {"\xE2\x82"
         "A",
         {kRefused, key(charKey('A'))}},  // a character cut short: one key
        {"\x80\xBF"
         "A",
         {kRefused, kRefused, key(charKey('A'))}},                       // stray continuations
        {"\xC0\x80", {kRefused, kRefused}},                              // overlong NUL is no NUL
        {"\xED\xA0\x80", {kRefused, kRefused, kRefused}},                // a surrogate
        {"\xF4\x90\x80\x80", {kRefused, kRefused, kRefused, kRefused}},  // beyond U+10FFFF
        {"\xFF\x1b[A", {kRefused, key(extendedKey(72))}},
        {"\xC3\x1b[A", {kRefused, key(extendedKey(72))}},
        {"\xC3\xA9\xF0\x9F\x98\x80",
         {character(0xE9, 0xE9), character(128, 0x1F600)}},  // good ones
    };
    for (const auto& c : cases) EXPECT_EQ(decodeReads({c.bytes}), c.keys) << c.bytes;
}

TEST(TerminalKeys, KeysSplitAcrossReadsDecodeAsIfWhole) {
    const std::string bytes =
        "a\x1b[1;5A\xC3\xA9\x1b[15;5~\x1bOP\x1b[[B"
        "b";
    const std::vector<TermInput> whole = decodeAll(bytes);
    ASSERT_EQ(whole.size(), 7u);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut)
        EXPECT_EQ(decodeReads({bytes.substr(0, cut), bytes.substr(cut)}), whole) << cut;
    // Byte by byte, as a slow link may bring them.
    std::vector<std::string> single;
    for (const char c : bytes) single.emplace_back(1, c);
    EXPECT_EQ(decodeReads(single), whole);
}

TEST(TerminalKeys, OnlyALoneEscOrAPartCharacterWaitsForAPause) {
    pc::TermDecoder decoder;
    std::vector<TermInput> out;
    pc::decodeTerminalBytes(decoder, "x\x1b", out);
    EXPECT_EQ(out, std::vector{key(charKey('x'))});
    EXPECT_TRUE(pc::hasPendingKey(decoder));  // the ESC may begin a sequence
    pc::endPendingKey(decoder, out);
    EXPECT_EQ(out, (std::vector{key(charKey('x')), key(charKey(pc::kEscape))}));
    EXPECT_EQ(decodeReads({"\xC3"}), std::vector{kRefused});
    // A sequence begun is never given up for a pause: its bytes do not become keys.
    decoder = {};
    out.clear();
    pc::decodeTerminalBytes(decoder, "\x1b[1;5", out);
    EXPECT_FALSE(pc::hasPendingKey(decoder));
    pc::endPendingKey(decoder, out);
    pc::decodeTerminalBytes(decoder, "A", out);
    EXPECT_EQ(out, std::vector{key(extendedKey(72))});
    // ESC before a key (Alt+key) and two ESCs.
    EXPECT_EQ(decodeAll("\x1bx"), (std::vector{key(charKey(pc::kEscape)), key(charKey('x'))}));
    EXPECT_EQ(decodeReads({"\x1b\x1b"}),
              (std::vector{key(charKey(pc::kEscape)), key(charKey(pc::kEscape))}));
}

TEST(TerminalKeys, UnknownAndBrokenSequencesAreDroppedWhole) {
    EXPECT_EQ(decodeAll("\x1b[?1;2c"
                        "a"
                        "\x1b[99~"
                        "\x1b[I"
                        "\x1b[1;2;3;4;5A"
                        "b"),
              (std::vector{key(charKey('a')), key(charKey('b'))}));
    // A byte no sequence holds ends the one begun and is a key of its own.
    EXPECT_EQ(decodeAll("\x1b[1;5\r"), std::vector{key(charKey(pc::kEnter))});
    EXPECT_EQ(decodeAll("\x1b[12\x1b[B"), std::vector{key(extendedKey(80))});
    // An endless sequence is kept no longer than its bound and skipped to its end.
    pc::TermDecoder decoder;
    std::vector<TermInput> out;
    pc::decodeTerminalBytes(decoder, "\x1b[" + std::string(100000, '1'), out);
    EXPECT_EQ(decoder.state, pc::TermDecoder::State::Overlong);
    pc::decodeTerminalBytes(decoder, "~x", out);
    EXPECT_EQ(out, std::vector{key(charKey('x'))});
}

// --- status line -------------------------------------------------------------------------

TEST(TerminalStatus, TheDisksNameIsKeptLongest) {
    pc::Drive drive;
    drive.disks = {pc::folderDisk("/home/me/.local/share/quizzatron/program-disk/"),
                   pc::folderDisk("/tmp/data disk")};
    drive.current = 1;
    const struct {
        int cells;
        std::string line;
    } cases[] = {
        {80, "A: data disk (disk 2 of 2) \u00b7 Ctrl+F4: next disk"},
        {40, "A: data disk \u00b7 Ctrl+F4: next disk"},
        {30, "A: data disk (disk 2 of 2)"},
        {20, "A: data disk"},
        {8, "A: data\u2026"},
        {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::statusLine(drive, c.cells), c.line) << c.cells;
    drive.current = 0;
    EXPECT_EQ(pc::statusLine(drive, 40), "A: program-disk \u00b7 Ctrl+F4: next disk");
    drive.disks[0].name = "program disk";  // a name given in PC_DRIVE_A
    EXPECT_EQ(pc::statusLine(drive, 40), "A: program disk \u00b7 Ctrl+F4: next disk");
    drive.current = -1;
    EXPECT_EQ(pc::statusLine(drive, 40), "A: no disk \u00b7 Ctrl+F4: next disk");
    drive.disks.resize(1);
    drive.current = 0;
    EXPECT_EQ(pc::statusLine(drive, 80), "A: program disk (disk 1 of 1)");

    // A note keeps its end, where a path has its file.
    EXPECT_EQ(pc::fitFromEnd("saved /home/me/Pictures/shot.png", 18), "\u2026Pictures/shot.png");
    EXPECT_EQ(pc::fitFromEnd("short", 14), "short");
}

// --- screen ------------------------------------------------------------------------------

void fill(pc::FrameBuffer& frame, int row, int column, int fromLine, int lines, int count,
          std::uint8_t colour) {
    for (int i = 0; i < count; ++i)
        pc::setPixel(frame, column * 8 + i % 8, row * 8 + fromLine + (i / 8) % lines, colour);
}

TEST(TerminalScreen, EachHalfTakesTheColourThatFillsMostOfIt) {
    pc::FrameBuffer frame{};
    fill(frame, 0, 0, 0, 4, 17, 2);  // upper half: 17 of 32 magenta
    fill(frame, 0, 0, 4, 4, 12, 3);  // lower half: 12 white, 20 black
    EXPECT_EQ(pc::halfBlockColours(frame, 0, 0).upper, 2);
    EXPECT_EQ(pc::halfBlockColours(frame, 0, 0).lower, 0);

    EXPECT_EQ(pc::dominantColour({10, 12, 5, 5}), 1);
    EXPECT_EQ(pc::dominantColour({16, 16, 0, 0}), 1);  // a tie goes to the colour over black
    EXPECT_EQ(pc::dominantColour({8, 8, 8, 8}), 1);
    EXPECT_EQ(pc::dominantColour({4, 0, 14, 14}), 2);
    EXPECT_EQ(pc::dominantColour({32, 0, 0, 0}), 0);
}

TEST(TerminalScreen, TextInItsColourAndPicturesAsHalfBlocks) {
    pc::Video video;
    pc::setVideoMode(video, 4);
    pc::setCursorPosition(video, 2, 7);
    pc::writeCharAndAttribute(video, 'Q', 2, 1);
    fill(video.frame, 10, 20, 0, 4, 32, 1);  // upper half cyan, lower half black
    fill(video.frame, 10, 21, 0, 8, 64, 3);  // all white
    const pc::TermScreen screen = pc::terminalScreen(video.frame);
    EXPECT_EQ(screen[2][7], (pc::TermCell{pc::TermCell::Kind::Text, 'Q', 2, 0}));
    EXPECT_EQ(screen[10][20], (pc::TermCell{pc::TermCell::Kind::HalfBlocks, ' ', 1, 0}));
    EXPECT_EQ(screen[10][21], (pc::TermCell{pc::TermCell::Kind::HalfBlocks, ' ', 3, 3}));
    EXPECT_EQ(screen[0][0].kind, pc::TermCell::Kind::Blank);
}

// Kept up to date from the frame's changes, the cells are those of the whole frame read
// afresh: changes across a row's edge, on the last line, text at an x of 4 modulo 8, more
// changes than the frame's change list holds, and a pixel put back as it was.
TEST(TerminalScreen, ReadingOnlyChangedRowsKeepsTheWholeFramesCells) {
    pc::Video video;
    pc::setVideoMode(video, 4);
    pc::TermScreen screen{};
    pc::updateTerminalScreen(video, screen);
    std::mt19937 rng(29);
    const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int step = 0; step < 300; ++step) {
        const int changes = 1 + below(step % 10 == 0 ? 30 : 3);
        for (int i = 0; i < changes; ++i) {
            switch (below(4)) {
                case 0:
                    pc::setCursorPosition(video, below(25), below(40));
                    pc::writeCharAndAttribute(video, static_cast<std::uint8_t>(33 + below(94)),
                                              static_cast<std::uint8_t>(1 + below(3)), 1);
                    break;
                case 1: {  // a glyph at an x of 4 modulo 8
                    const int x = 4 + 8 * below(39), top = 8 * below(25);
                    const pc::Glyph& glyph =
                        pc::builtinGlyph(static_cast<std::uint8_t>('A' + below(26)));
                    for (int y = 0; y < 8; ++y)
                        for (int bit = 0; bit < 8; ++bit)
                            pc::setPixel(video.frame, x + bit, top + y,
                                         (glyph[y] >> (7 - bit)) & 1 ? 2 : 0);
                    break;
                }
                case 2: {  // a run of lines across a row's edge, or on the last line
                    const int line = below(3) == 0 ? 199 : 8 * (1 + below(24)) - 1 - below(2);
                    for (int y = line; y < std::min(200, line + 3); ++y)
                        pc::setPixel(video.frame, below(320), y,
                                     static_cast<std::uint8_t>(below(4)));
                    break;
                }
                default: {  // a pixel changed and put back: no change at all
                    const int x = below(320), y = below(200);
                    const std::uint8_t was = pc::pixelAt(video.frame, x, y);
                    pc::setPixel(video.frame, x, y, static_cast<std::uint8_t>((was + 1) & 3));
                    pc::setPixel(video.frame, x, y, was);
                    break;
                }
            }
        }
        pc::updateTerminalScreen(video, screen);
        ASSERT_TRUE(screen == pc::terminalScreen(video.frame)) << "step " << step;
    }
}

TEST(TerminalScreen, OnlyChangedCellsAreRedrawn) {
    pc::TermScreen before{};
    pc::TermScreen now = before;
    now[3][5] = pc::TermCell{pc::TermCell::Kind::Text, 'Q', 3, 0};
    now[24][39] = pc::TermCell{pc::TermCell::Kind::HalfBlocks, ' ', 1, 2};
    const std::string out = pc::drawChanges(&before, now, 2, 10);
    // Row 3 column 5 at terminal (2+3+1, 10+5+1); the half-block: cyan over magenta.
    EXPECT_EQ(out,
              "\x1b[6;16H\x1b[38;2;255;255;255m\x1b[48;2;0;0;0mQ"
              "\x1b[27;50H\x1b[38;2;85;255;255m\x1b[48;2;255;85;255m\u2580\x1b[0m");
    EXPECT_EQ(pc::drawChanges(&now, now, 2, 10), "");
    // A full draw writes every cell, with one cursor move for the row runs.
    const std::string all = pc::drawChanges(nullptr, before, 0, 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'H'), 25);
    EXPECT_EQ(std::count(all.begin(), all.end(), ' '), 40 * 25);
}

}  // namespace
