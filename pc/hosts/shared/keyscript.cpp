/*
 * Turns the text of a key script into key presses and drive actions, one for each call of next().
 * next() takes a character through readChar and leaves what follows a '<' to escape(), which
 * collects the text up to '>' and asks meaningOf what it stands for. line_ and column_ follow the
 * reading, so that items and errors can say where they stand, and two flags remember what the
 * current line held, which decides whether its end is an ENTER. The first error ends
 * parseKeyScript, which otherwise gathers items until the text runs out.
 */
#include "pc/hosts/shared/keyscript.h"

#include <cstdint>
#include <optional>
#include <sstream>

#include "pc/hosts/shared/keyscript_detail.h"

namespace pc {

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;
// Of an escape's text, no more is kept (for messages) than this many bytes.
constexpr std::size_t kKeptEscape = 64;
// A number of more digits than this is out of range, whatever its value.
constexpr std::size_t kMaxDigits = 6;

std::string hexByte(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("\\x") + kDigits[b >> 4] + kDigits[b & 15];
}

// Changes ASCII letters only, whatever the locale, so the bytes of longer UTF-8 characters stay as
// they are.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

bool allDigits(std::string_view s) {
    // Without this, "<CODE:>" would pass as a number and read as 0.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The value of digits, or nullopt for more of them than kMaxDigits.
std::optional<int> valueOf(std::string_view digits) {
    // Six digits reach 999999 at most, so the sum below cannot overflow an int. Leading zeros
    // count as digits too: "0000065" is refused.
    if (digits.size() > kMaxDigits) return std::nullopt;
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// What an escape's body (between < and >) stands for: an item, a comment, or an error.
struct Meaning {
    bool comment = false;
    std::optional<ScriptItem> item;
    ScriptError::Kind error = ScriptError::Kind::UnknownKey;
};

// `cut` says that the end of the body was dropped. A comment is known by its first character and
// does not mind, but a number or a name may lack its last characters and must not be taken for a
// shorter one.
Meaning meaningOf(std::string_view body, bool cut) {
    Meaning m;
    if (!body.empty() && body.front() == '#') {
        m.comment = true;
        return m;
    }
    const std::string name = upper(body);
    const std::string_view view(name);
    if (view.starts_with("CODE:")) {
        const std::string_view digits = view.substr(5);
        if (!allDigits(digits)) {
            m.error = ScriptError::Kind::BadCode;
        } else if (const auto code = valueOf(digits); !cut && code && *code <= 255) {
            m.item =
                ScriptItem{ScriptItem::Kind::Key, charKey(static_cast<std::uint8_t>(*code)), 0};
        } else {
            m.error = ScriptError::Kind::CodeOutOfRange;
        }
        return m;
    }
    if (view.starts_with("DISK:")) {
        const std::string_view digits = view.substr(5);
        // A sign is not a digit, so "-1" is a bad number and not one out of range.
        if (!allDigits(digits)) {
            m.error = ScriptError::Kind::BadDisk;
        } else if (const auto disk = valueOf(digits); !cut && disk && *disk >= 1) {
            m.item = ScriptItem{ScriptItem::Kind::Disk, {}, *disk};
        } else {
            // 0 is a bad number, as disks count from 1. Too many digits leave `disk` empty and end
            // up as out of range.
            m.error = (disk && *disk == 0) ? ScriptError::Kind::BadDisk
                                           : ScriptError::Kind::DiskOutOfRange;
        }
        return m;
    }
    if (cut) return m;
    // `name` is in capitals by now, so "<left>" works like "<LEFT>", and a name in the table must
    // be in capitals to be found.
    for (const NamedKey& named : kNamedKeys)
        if (name == named.name) m.item = ScriptItem{ScriptItem::Kind::Key, named.key, 0};
    if (name == "SWAP") m.item = ScriptItem{ScriptItem::Kind::Swap, {}, 0};
    if (name == "EJECT") m.item = ScriptItem{ScriptItem::Kind::Eject, {}, 0};
    return m;
}

}  // namespace

// Returns Next::Error so that a caller can store the error and leave in one statement. The line is
// the current one; the column comes from the caller, as an escape moves column_ only at its end.
KeyScriptReader::Next KeyScriptReader::fail(ScriptError::Kind kind, int column, std::string text) {
    error_ = ScriptError{kind, line_, column, std::move(text)};
    return Next::Error;
}

// One UTF-8 character; false (with the error) for bytes that are not UTF-8, overlong forms
// and surrogates included.
bool KeyScriptReader::readChar(Char& ch, int column) {
    // The caller has looked with sgetc first, so there is a byte to take.
    const auto first = static_cast<std::uint8_t>(in_.sbumpc());
    ch.bytes.assign(1, static_cast<char>(first));
    ch.codePoint = first;
    if (first < 0x80) return true;
    std::size_t length = 0;
    char32_t minimum = 0;
    // The top bits of the first byte give the length, and `minimum` is the lowest code point that
    // needs it. C3 A9 gives (3 << 6) | 0x29 = 0xE9. A first byte that fits no pattern leaves
    // `length` at 0, which is refused below.
    if ((first & 0xE0) == 0xC0) {
        length = 2, ch.codePoint = first & 0x1F, minimum = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, ch.codePoint = first & 0x0F, minimum = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, ch.codePoint = first & 0x07, minimum = 0x10000;
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Looks before taking, so a byte that does not continue the character stays in the stream.
        const int next = in_.sgetc();
        if (next == std::streambuf::traits_type::eof() || (next & 0xC0) != 0x80) {
            length = 0;
            break;
        }
        in_.sbumpc();
        ch.bytes += static_cast<char>(next);
        ch.codePoint = (ch.codePoint << 6) | (static_cast<char32_t>(next) & 0x3F);
    }
    const char32_t cp = ch.codePoint;
    // C0 AF would decode to 0x2F, which is below 0x80 and so an overlong form.
    if (length == 0 || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        fail(ScriptError::Kind::NotUtf8, column, hexByte(first));
        return false;
    }
    return true;
}

// After a '<': the escape up to its '>', which must stand on the same line.
KeyScriptReader::Next KeyScriptReader::escape(ScriptItem& item, bool& comment) {
    using Traits = std::streambuf::traits_type;
    // column_ stays at the '<' during the loop, and `width` counts the characters read since,
    // because `text` holds bytes and may stop growing.
    const int start = column_;
    std::string text = "<";
    bool cut = false;
    int width = 1;
    Char inner;
    for (;;) {
        const int next = in_.sgetc();
        if (next == Traits::eof() || next == '\n') {
            // With CR LF line ends the '\r' came in as part of the escape; it goes, so that the
            // message does not show it.
            if (!cut && text.ends_with('\r')) text.pop_back();
            return fail(ScriptError::Kind::Unclosed, start, cut ? text + "..." : text);
        }
        if (next == '>') {
            in_.sbumpc();
            break;
        }
        if (!readChar(inner, column_ + width)) return Next::Error;
        // Once one character has been left out no later one is added, even if it would fit, so the
        // text kept is an unbroken beginning. Reading goes on to the '>' all the same.
        if (!cut && text.size() + inner.bytes.size() <= kKeptEscape)
            text += inner.bytes;
        else
            cut = true;
        ++width;
    }
    // The 1 is the '>'. "<F1>" at column 5 ends the loop with a width of 3, and the next character
    // stands at column 9.
    column_ += width + 1;
    const Meaning meaning = meaningOf(std::string_view(text).substr(1), cut);
    text += cut ? "..." : ">";
    comment = meaning.comment;
    // A comment leaves `item` and position_ alone; next() sees the flag and reads on.
    if (comment) return Next::Item;
    if (!meaning.item) return fail(meaning.error, start, std::move(text));
    item = *meaning.item;
    position_ = ScriptPosition{line_, start, std::move(text)};
    return Next::Item;
}

KeyScriptReader::Next KeyScriptReader::next(ScriptItem& item) {
    Char ch;
    for (;;) {
        if (in_.sgetc() == std::streambuf::traits_type::eof()) return Next::End;
        if (!readChar(ch, column_)) return Next::Error;
        const bool first = !started_;
        started_ = true;
        // The mark is skipped only as the very first character and takes up no column. Later it is
        // a character beyond 0xFF and an error.
        if (first && ch.codePoint == kByteOrderMark) continue;
        // Gives no key, so CR LF makes one ENTER and not two keys.
        if (ch.codePoint == '\r') {
            ++column_;
        } else if (ch.codePoint == '\n') {
            // A line of nothing but comments is no key.
            const bool onlyComments = lineHasComment_ && !lineHasMore_;
            // Must come before line_ moves on: an ENTER belongs to the line it ends.
            position_ = ScriptPosition{line_, column_, "\\n"};
            ++line_;
            column_ = 1;
            lineHasComment_ = lineHasMore_ = false;
            // "<#note>" alone on a line gives nothing, "H<#note>" gives H and ENTER, and an empty
            // line gives ENTER, as it has no comment.
            if (onlyComments) continue;
            item = ScriptItem{ScriptItem::Kind::Key, charKey(kEnter), 0};
            return Next::Item;
        } else if (ch.codePoint == '<') {
            bool comment = false;
            const Next result = escape(item, comment);
            if (result != Next::Item) return result;
            if (comment) {
                lineHasComment_ = true;
                continue;
            }
            lineHasMore_ = true;
            return Next::Item;
        } else {
            if (ch.codePoint > 0xFF)
                return fail(ScriptError::Kind::NoSuchCharacter, column_, ch.bytes);
            // Up to 0xFF the code point itself is the key code, so the two bytes of U+00E9 become
            // the one key 233.
            item = ScriptItem{ScriptItem::Kind::Key,
                              charKey(static_cast<std::uint8_t>(ch.codePoint)), 0};
            position_ = ScriptPosition{line_, column_, ch.bytes};
            ++column_;
            lineHasMore_ = true;
            return Next::Item;
        }
    }
}

// The two lists stay in step, one position for each item. After a failure they hold what was read
// before the error; `error` is written only then.
bool parseKeyScript(std::string_view text, std::vector<ScriptItem>& items,
                    std::vector<ScriptPosition>& positions, ScriptError& error) {
    items.clear();
    positions.clear();
    std::stringbuf buffer{std::string(text), std::ios::in};
    KeyScriptReader reader(buffer);
    ScriptItem item;
    for (;;) {
        switch (reader.next(item)) {
            case KeyScriptReader::Next::Item:
                items.push_back(item);
                // Has to be copied now, as the next item overwrites it.
                positions.push_back(reader.position());
                break;
            case KeyScriptReader::Next::End:
                return true;
            case KeyScriptReader::Next::Error:
                error = reader.error();
                return false;
        }
    }
}

bool parseKeyScript(std::string_view text, std::vector<ScriptItem>& items, ScriptError& error) {
    std::vector<ScriptPosition> positions;
    return parseKeyScript(text, items, positions, error);
}

// The texts are literals, so the view outlives `error`.
std::string_view describeScriptError(const ScriptError& error) {
    using Kind = ScriptError::Kind;
    switch (error.kind) {
        case Kind::NotUtf8:
            return "not UTF-8";
        case Kind::NoSuchCharacter:
            return "no key has this character (key codes go up to 255)";
        case Kind::Unclosed:
            return "a < that never closes (write <LT> for the character <)";
        case Kind::UnknownKey:
            break;
        case Kind::BadCode:
            return "a key code must be a number from 0 to 255";
        case Kind::CodeOutOfRange:
            return "the key code is out of range: key codes go from 0 to 255";
        case Kind::BadDisk:
            return "a disk number must be a number from 1";
        case Kind::DiskOutOfRange:
            return "the disk number is out of range";
    }
    return "unknown key";
}

}  // namespace pc
