// The terminal's keyboard: the bytes a terminal sends, as DOS keys or host actions.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/devices/keys.h"

namespace pc {

struct TermInput {
    enum class Kind { Key, NextDisk, Screenshot, Suspend };  // Suspend: Ctrl+Z
    Kind kind = Kind::Key;
    Key key{};
    char32_t codePoint = 0;  // the character beyond ASCII that the key came from, if any
    bool operator==(const TermInput&) const = default;
};

// Where decoding stands between reads: a key's bytes may come in more than one. It holds a
// few numbers whatever comes, so decoding takes one pass over the bytes.
struct TermDecoder {
    enum class State : std::uint8_t {
        Ground,       // between keys
        Utf8,         // inside a character of more than one byte
        Escape,       // after an ESC
        Csi,          // after ESC [
        Console,      // after ESC [ [ (the Linux console's F1..F5)
        SingleShift,  // after ESC O
        Overlong,     // a sequence past kMaxSequence bytes: skipped to its end, never kept
    };
    static constexpr int kMaxParams = 4;
    static constexpr int kMaxSequence = 32;  // bytes; no key's sequence comes near it

    State state = State::Ground;
    // Utf8
    char32_t codePoint = 0;
    int continuations = 0;                        // still to come
    unsigned char lowest = 0x80, highest = 0xBF;  // the range of the next one
    // Csi and SingleShift
    std::array<int, kMaxParams> params{};
    int paramCount = 0;
    int length = 0;        // bytes of the sequence so far
    bool foreign = false;  // private or intermediate bytes: no key of ours
    bool afterCr = false;  // a line feed right after a carriage return ends the same line
};

// Decodes `bytes`, appending the keys they complete to `out`: characters (UTF-8), control
// keys (CR, LF and CR LF are one ENTER each), and the escape sequences of xterm, tmux, rxvt
// and the Linux console. Sequences this
// host does not know are dropped whole; a byte that is not UTF-8 is one refused key (a code
// above 127), and the bytes after it are decoded as they are.
void decodeTerminalBytes(TermDecoder& decoder, std::string_view bytes, std::vector<TermInput>& out);

// True when the bytes so far end in a lone ESC or inside a character: if nothing follows
// soon, endPendingKey decides. (A sequence begun waits for its end, however slowly it comes.)
bool hasPendingKey(const TermDecoder& decoder);
// Nothing more came in time: a lone ESC is the ESC key, part of a character a refused key.
void endPendingKey(TermDecoder& decoder, std::vector<TermInput>& out);

}  // namespace pc
