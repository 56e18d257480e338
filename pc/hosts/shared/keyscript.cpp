#include "pc/hosts/shared/keyscript.h"

#include <cstdint>
#include <optional>

#include "pc/hosts/shared/keyscript_detail.h"

namespace pc {

namespace {

struct Decoded {
    char32_t codePoint = 0;
    std::size_t length = 0;
};

// One UTF-8 character at `pos`; nullopt for a byte sequence that is not UTF-8 (overlong
// forms and surrogates included).
std::optional<Decoded> decodeAt(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(pos);
    if (first < 0x80) return Decoded{first, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, cp = first & 0x1F, minimum = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, cp = first & 0x0F, minimum = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, cp = first & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (pos + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return Decoded{cp, length};
}

std::string hexByte(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("\\x") + kDigits[b >> 4] + kDigits[b & 15];
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// A decimal number of at most `maxDigits` digits, nothing else.
std::optional<int> decimal(std::string_view s, std::size_t maxDigits = 6) {
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The item an escape's body (between < and >) stands for. Comments give Kind::Key with
// `comment` set; nullopt for a body that is not in the syntax.
struct Escape {
    bool comment = false;
    ScriptItem item;
};

std::optional<Escape> escapeFor(std::string_view body) {
    if (!body.empty() && body.front() == '#') return Escape{true, {}};
    const std::string name = upper(body);
    for (const NamedKey& named : kNamedKeys)
        if (name == named.name) return Escape{false, {ScriptItem::Kind::Key, named.key, 0}};
    if (name == "SWAP") return Escape{false, {ScriptItem::Kind::Swap, {}, 0}};
    if (name == "EJECT") return Escape{false, {ScriptItem::Kind::Eject, {}, 0}};
    const std::string_view view(name);
    if (view.starts_with("CODE:")) {
        const auto code = decimal(view.substr(5));
        if (!code || *code > 255) return std::nullopt;
        return Escape{false, {ScriptItem::Kind::Key, charKey(static_cast<std::uint8_t>(*code)), 0}};
    }
    if (view.starts_with("DISK:")) {
        const auto disk = decimal(view.substr(5));
        if (!disk || *disk < 1) return std::nullopt;
        return Escape{false, {ScriptItem::Kind::Disk, {}, *disk}};
    }
    return std::nullopt;
}

}  // namespace

bool parseKeyScript(std::string_view text, std::vector<ScriptItem>& items,
                    std::vector<ScriptPosition>& positions, ScriptError& error) {
    items.clear();
    positions.clear();
    std::size_t pos = 0;
    int line = 1;
    int column = 1;
    if (text.starts_with("\xEF\xBB\xBF")) pos = 3;  // a byte-order mark is no key

    const auto fail = [&](int atColumn, std::string bad) {
        error = ScriptError{line, atColumn, std::move(bad)};
        return false;
    };
    const auto add = [&](ScriptItem item, int atColumn, std::string_view written) {
        items.push_back(item);
        positions.push_back(ScriptPosition{line, atColumn, std::string(written)});
    };

    while (pos < text.size()) {
        const auto ch = decodeAt(text, pos);
        if (!ch) return fail(column, hexByte(static_cast<std::uint8_t>(text[pos])));
        const std::string_view written = text.substr(pos, ch->length);
        if (ch->codePoint == '\r') {
            pos += 1;
            column += 1;
        } else if (ch->codePoint == '\n') {
            add({ScriptItem::Kind::Key, charKey(13), 0}, column, "\\n");
            pos += 1;
            line += 1;
            column = 1;
        } else if (ch->codePoint == '<') {
            // An escape closes on its own line.
            const int start = column;
            std::size_t end = pos + 1;
            int width = 1;
            while (end < text.size() && text[end] != '>' && text[end] != '\n') {
                const auto inner = decodeAt(text, end);
                if (!inner)
                    return fail(column + width, hexByte(static_cast<std::uint8_t>(text[end])));
                end += inner->length;
                width += 1;
            }
            if (end >= text.size() || text[end] != '>') {
                std::string_view open = text.substr(pos, end - pos);
                if (open.ends_with('\r')) open.remove_suffix(1);
                return fail(start, std::string(open));
            }
            const std::string_view escape = text.substr(pos, end + 1 - pos);
            const auto meaning = escapeFor(escape.substr(1, escape.size() - 2));
            if (!meaning) return fail(start, std::string(escape));
            if (!meaning->comment) add(meaning->item, start, escape);
            pos = end + 1;
            column += width + 1;
        } else {
            if (ch->codePoint > 0xFF) return fail(column, std::string(written));
            add({ScriptItem::Kind::Key, charKey(static_cast<std::uint8_t>(ch->codePoint)), 0},
                column, written);
            pos += ch->length;
            column += 1;
        }
    }
    return true;
}

bool parseKeyScript(std::string_view text, std::vector<ScriptItem>& items, ScriptError& error) {
    std::vector<ScriptPosition> positions;
    return parseKeyScript(text, items, positions, error);
}

std::string_view describeScriptError(const ScriptError& error) {
    const std::string_view text = error.text;
    if (text.starts_with("\\x")) return "not UTF-8";
    if (!text.starts_with('<')) return "no key has this character (key codes go up to 255)";
    if (!text.ends_with('>')) return "a < that never closes (write <LT> for the character <)";
    const std::string name = upper(text);
    if (name.starts_with("<CODE:")) return "a key code must be a number from 0 to 255";
    if (name.starts_with("<DISK:")) return "a disk number must be a number from 1";
    return "unknown key";
}

}  // namespace pc
