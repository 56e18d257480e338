#include "pc/hosts/terminal/term_keys.h"

#include <optional>

#include "pc/hosts/shared/typed_char.h"

namespace pc {

namespace {

constexpr char kEsc = '\x1b';

struct Sequence {
    enum class State { Done, Incomplete, NotOne };
    State state = State::NotOne;
    std::size_t length = 0;
    std::optional<TermInput> input;  // none: a sequence known to be of no key here
};

TermInput keyInput(Key key) {
    return TermInput{TermInput::Kind::Key, key};
}

std::optional<TermInput> functionKey(int number, bool ctrl) {
    if (number < 1 || number > 10) return std::nullopt;
    if (ctrl && number == 4) return TermInput{TermInput::Kind::NextDisk, {}};
    if (ctrl && number == 5) return TermInput{TermInput::Kind::Screenshot, {}};
    return keyInput(extendedKey(static_cast<std::uint8_t>(scan::kF1 + number - 1)));
}

std::optional<TermInput> letterKey(char final, bool ctrl) {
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
    return modifier > 1 && ((modifier - 1) & 4) != 0;
}

Sequence controlSequence(std::string_view s) {
    // s starts with ESC [
    Sequence seq;
    if (s.size() < 3) return {Sequence::State::Incomplete, 0, {}};
    if (s[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
        if (s.size() < 4) return {Sequence::State::Incomplete, 0, {}};
        seq.state = Sequence::State::Done;
        seq.length = 4;
        if (s[3] >= 'A' && s[3] <= 'E') seq.input = functionKey(s[3] - 'A' + 1, false);
        return seq;
    }
    std::vector<int> params{0};
    std::size_t i = 2;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            params.back() = std::min(params.back() * 10 + (c - '0'), 9999);
        } else if (c == ';' || c == ':') {
            params.push_back(0);
        } else if (c >= 0x20 && c <= 0x3F) {
            // other parameter or intermediate bytes: not a key of ours, but skip them whole
            params.front() = -1;
        } else {
            break;
        }
    }
    if (i == s.size()) return {Sequence::State::Incomplete, 0, {}};
    const char final = s[i];
    seq.state = Sequence::State::Done;
    seq.length = i + 1;
    if (final < 0x40 || final > 0x7E || params.front() < 0) return seq;  // malformed: dropped
    const int modifier = params.size() > 1 ? params[1] : 1;
    if (final == '~' || final == '^' || final == '$')
        seq.input = tildeKey(params.front(), final == '^' || hasCtrl(modifier));
    else
        seq.input = letterKey(final, hasCtrl(modifier));
    return seq;
}

Sequence singleShift(std::string_view s) {
    // s starts with ESC O; old xterms put a modifier digit before the final letter.
    std::size_t i = 2;
    int modifier = 1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') modifier = s[i++] - '0';
    if (i == s.size()) return {Sequence::State::Incomplete, 0, {}};
    Sequence seq{Sequence::State::Done, i + 1, {}};
    const char final = s[i];
    if (final == 'M') {
        seq.input = keyInput(charKey(13));      // keypad ENTER
    } else if (final >= 'a' && final <= 'd') {  // rxvt ctrl+arrows
        seq.input = letterKey(static_cast<char>(final - 'a' + 'A'), true);
    } else {
        seq.input = letterKey(final, hasCtrl(modifier));
    }
    return seq;
}

Sequence escapeSequence(std::string_view s) {
    if (s.size() < 2) return {Sequence::State::Incomplete, 0, {}};
    if (s[1] == '[') return controlSequence(s);
    if (s[1] == 'O') return singleShift(s);
    return {};
}

std::optional<Key> controlKey(unsigned char b) {
    switch (b) {
        case 0x0D:
        case 0x0A:
            return charKey(13);
        case 0x7F:
        case 0x08:
            return charKey(8);
        case 0x1B:
            return charKey(27);
        default:
            break;
    }
    if (b >= 1 && b <= 26) return charKey(b);  // ctrl+letters, TAB among them
    if (b >= 28 && b <= 31) return charKey(b);
    return std::nullopt;  // ctrl+@ (NUL)
}

}  // namespace

TermDecoded decodeTerminalInput(std::string_view bytes, bool final) {
    TermDecoded out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == static_cast<unsigned char>(kEsc)) {
            const Sequence seq = escapeSequence(bytes.substr(i));
            if (seq.state == Sequence::State::Incomplete && !final) break;
            if (seq.state == Sequence::State::Done) {
                if (seq.input) out.inputs.push_back(*seq.input);
                i += seq.length;
                continue;
            }
            // A lone ESC, or ESC before a key of its own (as alt+key sends it).
            out.inputs.push_back(keyInput(charKey(27)));
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            if (auto key = controlKey(b)) out.inputs.push_back(keyInput(*key));
            ++i;
            continue;
        }
        if (b < 0x80) {
            out.inputs.push_back(keyInput(charKey(b)));
            ++i;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(utf8Length(b));
        if (i + length > bytes.size() && !final) break;
        const std::size_t take = std::min(length, bytes.size() - i);
        const char32_t cp = decodeUtf8(bytes.substr(i, take));
        out.inputs.push_back(keyInput(charKey(codeForCodePoint(cp))));
        i += take;
    }
    out.consumed = i;
    return out;
}

}  // namespace pc
