// The terminal host's keyboard decoding, half-block colours and redrawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/devices/frame.h"
#include "pc/devices/video.h"
#include "pc/hosts/terminal/term_keys.h"
#include "pc/hosts/terminal/term_screen.h"

namespace {

using pc::charKey;
using pc::extendedKey;
using pc::Key;
using pc::TermInput;

// Checks that raw terminal bytes decode to the right keys, and that a picture in the frame buffer
// becomes the right terminal cells and escape sequences. The key tests pass bytes to
// decodeTerminalInput and look at both its inputs and its count of consumed bytes; its flag says
// whether to stop waiting for more. The screen tests paint pixels, turn the frame into cells with
// terminalScreen, and compare the exact text drawChanges writes to get from one screen to the
// next. Each test builds its own frame or screens, so their order does not matter.
TermInput key(Key k) {
    return TermInput{TermInput::Kind::Key, k};
}
const TermInput kNextDisk{TermInput::Kind::NextDisk, {}};
const TermInput kScreenshot{TermInput::Kind::Screenshot, {}};

// Decodes with the flag false, so more bytes might still come, and expects nothing to be left
// over. It therefore suits complete sequences only: an unfinished tail stays unconsumed and fails
// here.
std::vector<TermInput> decodeAll(const std::string& bytes) {
    const pc::TermDecoded d = pc::decodeTerminalInput(bytes, false);
    EXPECT_EQ(d.consumed, bytes.size()) << bytes;
    return d.inputs;
}

TEST(TerminalKeys, SequencesOfCommonTerminals) {
    struct Case {
        const char* bytes;
        TermInput input;
    };
    // One key has several spellings: ESC [ A, ESC O A and ESC [ 1;5 A all give extended code 72.
    // The number after the semicolon is one plus the modifier bits, so 2 is Shift, 3 is Alt, 5 is
    // Ctrl and 6 is Ctrl+Shift. Modifiers are dropped, except that Ctrl turns F4 and F5 into host
    // actions.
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
    // The message starts after the ESC, so a failure does not send a live escape sequence to the
    // terminal that shows it.
    for (const Case& c : cases) EXPECT_EQ(decodeAll(c.bytes), std::vector{c.input}) << c.bytes + 1;
}

TEST(TerminalKeys, CharactersAndControlKeys) {
    EXPECT_EQ(decodeAll("aZ9 "), (std::vector{key(charKey('a')), key(charKey('Z')),
                                              key(charKey('9')), key(charKey(' '))}));
    // CR and LF both become 13, and DEL and BS both become 8, since terminals differ in what they
    // send. The other control bytes keep their value.
    EXPECT_EQ(decodeAll("\r\n\x7f\x08\t\x01\x03\x1a"),
              (std::vector{key(charKey(13)), key(charKey(13)), key(charKey(8)), key(charKey(8)),
                           key(charKey(9)), key(charKey(1)), key(charKey(3)), key(charKey(26))}));
    // UTF-8 is decoded before the mapping to one-byte codes. C3 A9 is U+00E9 and keeps its value;
    // E2 82 AC is U+20AC, which does not fit a byte and is mapped to 128.
    EXPECT_EQ(decodeAll("\xC3\xA9\xE2\x82\xAC"),
              (std::vector{key(charKey(0xE9)), key(charKey(128))}));
}

// The consumed count is how the caller learns which bytes to keep and offer again with the next
// ones.
TEST(TerminalKeys, ALoneEscIsEscOnceNoMoreComes) {
    pc::TermDecoded d = pc::decodeTerminalInput("x\x1b", false);
    EXPECT_EQ(d.consumed, 1u);  // the ESC may begin a sequence: wait for more
    EXPECT_EQ(d.inputs, std::vector{key(charKey('x'))});
    // True means that the wait is over, so the same ESC is now a key.
    d = pc::decodeTerminalInput("\x1b", true);
    EXPECT_EQ(d.consumed, 1u);
    EXPECT_EQ(d.inputs, std::vector{key(charKey(27))});
    // Unfinished sequences wait too; given up on, their bytes are keys of their own.
    EXPECT_EQ(pc::decodeTerminalInput("\x1b[1;5", false).consumed, 0u);
    // The first byte of a two-byte UTF-8 character is held back in the same way.
    EXPECT_EQ(pc::decodeTerminalInput("\xC3", false).consumed, 0u);
    EXPECT_EQ(pc::decodeTerminalInput("\x1b[", true).inputs,
              (std::vector{key(charKey(27)), key(charKey('['))}));
    // ESC before a key (Alt+key) and two ESCs.
    EXPECT_EQ(decodeAll("\x1bx"), (std::vector{key(charKey(27)), key(charKey('x'))}));
    EXPECT_EQ(pc::decodeTerminalInput("\x1b\x1b", true).inputs,
              (std::vector{key(charKey(27)), key(charKey(27))}));
}

TEST(TerminalKeys, UnknownSequencesAreDroppedWhole) {
    // A sequence must be swallowed up to its final byte, or the rest, such as 1;2c, would reach
    // the program as typed characters. The a and b around them must survive.
    EXPECT_EQ(decodeAll("\x1b[?1;2c"
                        "a"
                        "\x1b[99~"
                        "\x1b[I"
                        "b"),
              (std::vector{key(charKey('a')), key(charKey('b'))}));
}

// --- screen ------------------------------------------------------------------------------

void fill(pc::FrameBuffer& frame, int row, int column, int fromLine, int lines, int count,
          std::uint8_t colour) {
    // Paints count pixels from left to right, eight to a line, and starts again at the top after
    // the given number of lines. A count of 17 over 4 lines fills two lines and one pixel of the
    // third.
    for (int i = 0; i < count; ++i)
        pc::setPixel(frame, column * 8 + i % 8, row * 8 + fromLine + (i / 8) % lines, colour);
}

TEST(TerminalScreen, EachHalfTakesTheColourThatFillsMostOfIt) {
    pc::FrameBuffer frame{};
    fill(frame, 0, 0, 0, 4, 17, 2);  // upper half: 17 of 32 magenta
    fill(frame, 0, 0, 4, 4, 12, 3);  // lower half: 12 white, 20 black
    EXPECT_EQ(pc::halfBlockColours(frame, 0, 0).upper, 2);
    EXPECT_EQ(pc::halfBlockColours(frame, 0, 0).lower, 0);

    // The index is the colour and the value its number of pixels, 32 in all. Here colour 1 wins
    // with 12, though that is less than half.
    EXPECT_EQ(pc::dominantColour({10, 12, 5, 5}), 1);
    EXPECT_EQ(pc::dominantColour({16, 16, 0, 0}), 1);  // a tie goes to the colour over black
    EXPECT_EQ(pc::dominantColour({8, 8, 8, 8}), 1);
    // Between two colours other than black, a tie goes to the lower number.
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
    // Only the frame is passed on, so the Q has to be found from what was drawn there.
    const pc::TermScreen screen = pc::terminalScreen(video.frame);
    EXPECT_EQ(screen[2][7], (pc::TermCell{pc::TermCell::Kind::Text, 'Q', 2, 0}));
    EXPECT_EQ(screen[10][20], (pc::TermCell{pc::TermCell::Kind::HalfBlocks, ' ', 1, 0}));
    // An evenly filled cell is still a half-block, with both halves the same; only an untouched
    // cell is blank.
    EXPECT_EQ(screen[10][21], (pc::TermCell{pc::TermCell::Kind::HalfBlocks, ' ', 3, 3}));
    EXPECT_EQ(screen[0][0].kind, pc::TermCell::Kind::Blank);
}

TEST(TerminalScreen, OnlyChangedCellsAreRedrawn) {
    pc::TermScreen before{};
    pc::TermScreen now = before;
    now[3][5] = pc::TermCell{pc::TermCell::Kind::Text, 'Q', 3, 0};
    now[24][39] = pc::TermCell{pc::TermCell::Kind::HalfBlocks, ' ', 1, 2};
    // The last two arguments shift the picture down and right, and terminal positions count from
    // 1, so cell (24, 39) lands at 2+24+1 = 27 and 10+39+1 = 50. U+2580 paints its upper half in
    // the foreground colour and leaves the lower half to the background.
    const std::string out = pc::drawChanges(&before, now, 2, 10);
    // Row 3 column 5 at terminal (2+3+1, 10+5+1); the half-block: cyan over magenta.
    EXPECT_EQ(out,
              "\x1b[6;16H\x1b[38;2;255;255;255m\x1b[48;2;0;0;0mQ"
              "\x1b[27;50H\x1b[38;2;85;255;255m\x1b[48;2;255;85;255m\u2580\x1b[0m");
    // Without a change not even the colour reset is written.
    EXPECT_EQ(pc::drawChanges(&now, now, 2, 10), "");
    // A full draw writes every cell, with one cursor move for the row runs.
    const std::string all = pc::drawChanges(nullptr, before, 0, 0);
    // Every cell is blank, so an H can only be the end of a cursor move: one for each of the 25
    // rows.
    EXPECT_EQ(std::count(all.begin(), all.end(), 'H'), 25);
    EXPECT_EQ(std::count(all.begin(), all.end(), ' '), 40 * 25);
}

}  // namespace
