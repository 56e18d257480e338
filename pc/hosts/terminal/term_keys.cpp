/*
 * Turns a terminal's raw bytes into keys and host actions with a state machine that takes one byte
 * at a time. decodeByte sends each byte to the handler for the decoder's state, and that handler
 * appends finished input to out or moves the state on. All progress lives in the TermDecoder, so a
 * key split between two reads resumes where it stopped. A byte that cannot continue what was begun
 * goes back through decodeGround, after the state is set to Ground. When input pauses, the caller
 * settles a lone ESC or a partial character with hasPendingKey and endPendingKey.
 */
#include "pc/hosts/terminal/term_keys.h"

#include <optional>

#include "pc/hosts/shared/typed_char.h"

namespace pc {

namespace {

using State = TermDecoder::State;
constexpr unsigned char kCtrlZ = 0x1a;

TermInput keyInput(Key key) {
    return TermInput{TermInput::Kind::Key, key};
}

TermInput refusedKey() {
    return keyInput(charKey(kOtherCharCode));
}

// The scan codes of F1 to F10 are taken as consecutive, so number 3 gives kF1 + 2. Ctrl matters
// only for 4 and 5, which become host actions; with other numbers it is ignored.
std::optional<TermInput> functionKey(int number, bool ctrl) {
    if (number < 1 || number > 10) return std::nullopt;
    if (ctrl && number == 4) return TermInput{TermInput::Kind::NextDisk, {}};
    if (ctrl && number == 5) return TermInput{TermInput::Kind::Screenshot, {}};
    return keyInput(extendedKey(static_cast<std::uint8_t>(scan::kF1 + number - 1)));
}

// Serves both ESC [ and ESC O sequences. ESC [ 1 ; 5 S comes here as 'S' with ctrl set and so
// becomes NextDisk.
std::optional<TermInput> letterKey(unsigned char final, bool ctrl) {
    switch (final) {
        case 'A':
            return keyInput(extendedKey(scan::kUp));
        case 'B':
            return keyInput(extendedKey(scan::kDown));
        case 'C':
            return keyInput(extendedKey(scan::kRight));
        case 'D':
            return keyInput(extendedKey(scan::kLeft));
        case 'H':
            return keyInput(extendedKey(scan::kHome));
        case 'F':
            return keyInput(extendedKey(scan::kEnd));
        case 'P':
            return functionKey(1, ctrl);
        case 'Q':
            return functionKey(2, ctrl);
        case 'R':
            return functionKey(3, ctrl);
        case 'S':
            return functionKey(4, ctrl);
        case 'Z':
            return keyInput(charKey(9));  // shift+TAB
        default:
            return std::nullopt;
    }
}

// ESC [ n ~ (and rxvt's ESC [ n ^ for ctrl, ESC [ n $ for shift).
std::optional<TermInput> tildeKey(int n, bool ctrl) {
    switch (n) {
        case 1:
        case 7:
            return keyInput(extendedKey(scan::kHome));
        case 2:
            return keyInput(extendedKey(scan::kIns));
        case 3:
            return keyInput(extendedKey(scan::kDel));
        case 4:
        case 8:
            return keyInput(extendedKey(scan::kEnd));
        case 5:
            return keyInput(extendedKey(scan::kPgUp));
        case 6:
            return keyInput(extendedKey(scan::kPgDn));
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // 11 to 15 are F1 to F5. The numbering skips 16, so F6 to F10 (17 to 21) need an
            // offset of 11 instead.
            return functionKey(n - 10, ctrl);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return functionKey(n - 11, ctrl);
        default:
            return std::nullopt;
    }
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
bool hasCtrl(int modifier) {
    // Ctrl alone arrives as 5, and 5 - 1 has bit 4 set. The first test matters for an empty
    // parameter, which is 0: -1 has every bit set and would read as ctrl.
    return modifier > 1 && ((modifier - 1) & 4) != 0;
}

// The switch must come before the ranges, since CR, LF and backspace also lie within 1 to 26. ESC
// and Ctrl+Z don't get here: decodeGround takes them first.
std::optional<Key> controlKey(unsigned char b) {
    switch (b) {
        case 0x0D:
        case 0x0A:
            return charKey(kEnter);
        case 0x7F:
        case 0x08:
            return charKey(kBackspace);
        default:
            break;
    }
    if (b >= 1 && b <= 26) return charKey(b);  // ctrl+letters, TAB among them
    if (b >= 28 && b <= 31) return charKey(b);
    return std::nullopt;  // ctrl+@ (NUL)
}

std::optional<TermInput> csiKey(const TermDecoder& d, unsigned char final) {
    if (d.foreign) return std::nullopt;
    // The modifier is the second parameter; a sequence with just one counts as unmodified.
    const int modifier = d.paramCount > 1 ? d.params[1] : 1;
    if (final == '~' || final == '^' || final == '$')
        return tildeKey(d.params[0], final == '^' || hasCtrl(modifier));
    return letterKey(final, hasCtrl(modifier));
}

std::optional<TermInput> singleShiftKey(const TermDecoder& d, unsigned char final) {
    if (final == 'M') return keyInput(charKey(kEnter));                           // keypad ENTER
    if (final >= 'a' && final <= 'd') return letterKey(final - 'a' + 'A', true);  // rxvt ctrl
    return letterKey(final, hasCtrl(d.params[0]));  // old xterms: ESC O 5 S
}

// The length starts at 2 for ESC and the byte after it. One parameter is open from the start, so
// the first digit has a slot and an omitted number reads as 0.
void beginSequence(TermDecoder& d, State state) {
    d.state = state;
    d.params = {};
    d.paramCount = 1;
    d.length = 2;
    d.foreign = false;
    if (state == State::SingleShift) d.params[0] = 1;  // no modifier
}

void beginCharacter(TermDecoder& d, char32_t bits, int continuations, unsigned char lowest,
                    unsigned char highest) {
    d.state = State::Utf8;
    d.codePoint = bits;
    d.continuations = continuations;
    d.lowest = lowest;
    d.highest = highest;
}

// A byte that no sequence holds: it ends the one begun, which is dropped, and is decoded
// on its own.
bool endsSequence(unsigned char b) {
    return b < 0x20 || b >= 0x7F;
}

bool isFinal(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

void decodeGround(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    // Set anew for each byte decoded here, so only a line feed directly behind the carriage return
    // is absorbed, even if it comes in the next read.
    d.afterCr = b == '\r';
    if (b == kEscape) {
        d.state = State::Escape;
    } else if (b == kCtrlZ) {
        // Raw mode takes the terminal's job control; the host hands Ctrl+Z back to it.
        out.push_back(TermInput{TermInput::Kind::Suspend, {}});
    } else if (b < 0x20 || b == 0x7F) {
        if (auto key = controlKey(b)) out.push_back(keyInput(*key));
    } else if (b < 0x80) {
        out.push_back(keyInput(charKey(b)));
    } else if (b >= 0xC2 && b <= 0xDF) {  // the well-formed ranges of Unicode's table 3-7
        beginCharacter(d, b & 0x1F, 1, 0x80, 0xBF);
    } else if (b == 0xE0) {
        // A second byte below 0xA0 would encode a value under 0x800, which has a shorter form.
        beginCharacter(d, b & 0x0F, 2, 0xA0, 0xBF);
    } else if (b == 0xED) {
        // Past 0x9F the value would be a surrogate, 0xD800 or above.
        beginCharacter(d, b & 0x0F, 2, 0x80, 0x9F);
    } else if (b >= 0xE1 && b <= 0xEF) {
        beginCharacter(d, b & 0x0F, 2, 0x80, 0xBF);
    } else if (b == 0xF0) {
        // Below 0x90 the value would be under 0x10000, again an overlong form.
        beginCharacter(d, b & 0x07, 3, 0x90, 0xBF);
    } else if (b >= 0xF1 && b <= 0xF3) {
        beginCharacter(d, b & 0x07, 3, 0x80, 0xBF);
    } else if (b == 0xF4) {
        // Past 0x8F the value would exceed 0x10FFFF, the last code point.
        beginCharacter(d, b & 0x07, 3, 0x80, 0x8F);
    } else {
        out.push_back(refusedKey());  // a stray continuation byte, or no lead of UTF-8
    }
}

// A byte between keys; a line feed right after a carriage return is part of the same ENTER.
void groundByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    if (b == '\n' && d.afterCr) {
        // Only one line feed is absorbed: CR LF LF gives two ENTERs.
        d.afterCr = false;
        return;
    }
    decodeGround(d, b, out);
}

void characterByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    if (b < d.lowest || b > d.highest) {
        // The character so far is one refused key; the byte is a key of its own.
        out.push_back(refusedKey());
        // The state is reset before decoding, because the byte may itself begin a character or an
        // escape sequence and set a new state.
        d.state = State::Ground;
        decodeGround(d, b, out);
        return;
    }
    // For C3 A9 the lead left 3, and 3 * 64 + 0x29 gives 0xE9. Only the first continuation byte
    // can have a narrowed range; the rest take the full one.
    d.codePoint = (d.codePoint << 6) | (b & 0x3F);
    d.lowest = 0x80;
    d.highest = 0xBF;
    if (--d.continuations == 0) {
        // The key code is lossy, so the full code point travels beside it: E2 82 AC gives code 128
        // with code point 0x20AC.
        TermInput input = keyInput(charKey(codeForCodePoint(d.codePoint)));
        input.codePoint = d.codePoint;
        out.push_back(input);
        d.state = State::Ground;
    }
}

void escapeByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    if (b == '[') {
        beginSequence(d, State::Csi);
    } else if (b == 'O') {
        beginSequence(d, State::SingleShift);
    } else {
        // A lone ESC, or ESC before a key of its own (as alt+key sends it).
        out.push_back(keyInput(charKey(kEscape)));
        d.state = State::Ground;
        // After ESC ESC the first is a key and the second is pending again.
        decodeGround(d, b, out);
    }
}

// The bytes of the sequences below are neither control bytes nor past 0x7E. Each returns
// true when the byte ended its sequence.

bool csiByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    // sequenceByte has already counted this byte, so length 3 means it directly follows ESC [.
    // Later on, '[' is an ordinary final byte.
    if (d.length == 3 && b == '[') {
        d.state = State::Console;
    } else if (b >= '0' && b <= '9') {
        int& param = d.params[static_cast<std::size_t>(d.paramCount - 1)];
        // The cap keeps a long run of digits from overflowing the int.
        param = std::min(param * 10 + (b - '0'), 9999);
    } else if (b == ';' || b == ':') {
        // A fifth parameter marks the sequence foreign. Its digits still run into the last slot,
        // which does no harm as csiKey then ignores the parameters.
        if (d.paramCount < TermDecoder::kMaxParams)
            ++d.paramCount;
        else
            d.foreign = true;
    } else if (isFinal(b) || (b == '$' && !d.foreign)) {
        // '$' lies below the final bytes but ends rxvt's shifted keys. In a foreign sequence such
        // as ESC [ ? 1 $ y it is an intermediate byte, and the 'y' ends it.
        if (auto input = csiKey(d, b)) out.push_back(*input);
        d.state = State::Ground;
        return true;
    } else {
        d.foreign = true;  // private parameters (< = > ?) or intermediate bytes
    }
    return false;
}

bool consoleByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    if (b >= 'A' && b <= 'E') {
        if (auto input = functionKey(b - 'A' + 1, false)) out.push_back(*input);
    }
    d.state = State::Ground;
    return true;
}

bool singleShiftByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    if (b >= '0' && b <= '9') {
        // A single digit is kept, a later one replacing it: ESC O 5 S gives modifier 5, hence
        // ctrl.
        d.params[0] = b - '0';
        return false;
    }
    if (auto input = singleShiftKey(d, b)) out.push_back(*input);
    d.state = State::Ground;
    return true;
}

void sequenceByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    // Tested before the state, so a control byte or a new ESC also breaks off an overlong
    // sequence.
    if (endsSequence(b)) {
        d.state = State::Ground;
        decodeGround(d, b, out);
        return;
    }
    if (d.state == State::Overlong) {
        if (isFinal(b)) d.state = State::Ground;
        return;
    }
    ++d.length;
    const bool ended = d.state == State::Csi       ? csiByte(d, b, out)
                       : d.state == State::Console ? consoleByte(d, b, out)
                                                   : singleShiftByte(d, b, out);
    // The 33rd byte tips a sequence over unless it ended it; without that test a finished sequence
    // would leave Ground and swallow the next key.
    if (!ended && d.length > TermDecoder::kMaxSequence) d.state = State::Overlong;
}

void decodeByte(TermDecoder& d, unsigned char b, std::vector<TermInput>& out) {
    switch (d.state) {
        case State::Ground:
            return groundByte(d, b, out);
        case State::Utf8:
            return characterByte(d, b, out);
        case State::Escape:
            return escapeByte(d, b, out);
        case State::Csi:
        case State::Console:
        case State::SingleShift:
        case State::Overlong:
            return sequenceByte(d, b, out);
    }
}

}  // namespace

// The end of bytes settles nothing: an unfinished key stays in the decoder for the next call.
void decodeTerminalBytes(TermDecoder& decoder, std::string_view bytes,
                         std::vector<TermInput>& out) {
    for (const char c : bytes) decodeByte(decoder, static_cast<unsigned char>(c), out);
}

bool hasPendingKey(const TermDecoder& decoder) {
    return decoder.state == State::Escape || decoder.state == State::Utf8;
}

// Does nothing between keys or inside a longer escape sequence. Once a lone ESC is settled, a '['
// that comes late is typed text.
void endPendingKey(TermDecoder& decoder, std::vector<TermInput>& out) {
    if (decoder.state == State::Escape) out.push_back(keyInput(charKey(kEscape)));
    if (decoder.state == State::Utf8) out.push_back(refusedKey());
    if (hasPendingKey(decoder)) decoder.state = State::Ground;
}

}  // namespace pc
