// libFuzzer target: the line editor on arbitrary keys, through the headless host. Each byte
// is the key with that code (ENTER, 13, ends a line), except that a zero byte and the byte
// after it make an extended key. The program reads lines until the keys run out. Besides the
// sanitizers, every line must hold only capitals, digits and spaces, at most 135 of them; a
// line typed without spaces or deletions must be what was typed; and the editor must draw
// nothing outside the input area.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/language/language.h"
#include "game/screen/screen.h"
#include "pc/devices/frame.h"
#include "pc/devices/keys.h"
#include "pc/devices/machine.h"
#include "pc/run.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "line editor: %s\n", what);
    std::abort();
}

constexpr const char* kExtendedKeys[] = {
    "<LEFT>", "<RIGHT>", "<UP>",  "<DOWN>", "<HOME>", "<END>", "<PGUP>",
    "<PGDN>", "<INS>",   "<DEL>", "<F1>",   "<F2>",   "<F3>",  "<F4>",
    "<F5>",   "<F6>",    "<F7>",  "<F8>",   "<F9>",   "<F10>", "<CODE:0>",
};
constexpr std::size_t kExtendedCount = sizeof kExtendedKeys / sizeof kExtendedKeys[0];

// One typed line as the script gives it: the keys, and whether it is plain typing (codes 33
// to 127 only) whose result is known.
struct Typed {
    std::string keys;
    bool plain = true;
};

// True when the cell (row, column) of the 8 x 8 grid lies in the input area's blanked part.
bool inInputArea(int row, int column) {
    return row >= game::kInputAreaRow && row <= game::kInputAreaRow + 5 &&
           column >= game::kLeftColumn && column < game::kLineEndColumn;
}

constexpr std::uint8_t kBackdrop = 0x99;  // colours 2, 1, 2, 1: no glyph writes this

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string script;
    std::vector<Typed> lines(1);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b == 0 && i + 1 < size) {
            script += kExtendedKeys[data[++i] % kExtendedCount];
            lines.back().plain = false;
        } else {
            script += "<CODE:" + std::to_string(b) + ">";
            if (b == 13) {
                lines.emplace_back();
            } else {
                lines.back().keys += static_cast<char>(b);
                if (b < 33 || b > 127) lines.back().plain = false;
            }
        }
    }

    // The headless host as runScripted sets it up, without the trace, which would cost more
    // than the editing itself.
    pc::Settings settings;
    settings.display = pc::DisplayKind::None;
    settings.keysText = script;
    std::size_t done = 0;
    const int status = pc::runProgram(settings, [&](pc::Machine& m) {
        game::Screen s(m);
        game::setVideoMode(s, game::kGraphicsMode);
        m.video.frame.fill(kBackdrop);
        for (;;) {
            game::LineText line;
            game::readLine(s, line);
            if (line.length() > game::kLineCapacity) fail("a line longer than 135 characters");
            for (const char c : line.view())
                if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '))
                    fail("a line holds a character other than capitals, digits and spaces");
            const Typed& typed = lines.at(done);
            if (typed.plain) {
                std::string expected;
                for (const char c : typed.keys.substr(0, game::kLineCapacity))
                    if (game::isPlainChar(c)) expected += game::toUpperChar(c);
                if (line.view() != expected) fail("plain typing gave another line");
            }
            ++done;
            for (int y = 0; y < pc::kScreenHeight; ++y)
                for (int byte = 0; byte < pc::kBytesPerLine; ++byte)
                    if (!inInputArea(y / 8, byte / 2) &&
                        m.video.frame[pc::lineOffset(y) + byte] != kBackdrop)
                        fail("the editor drew outside the input area");
        }
    });
    if (status != 124) fail("the run did not end when the keys ran out");
    if (done + 1 != lines.size()) fail("a line was lost");
    return 0;
}
