// Typed text (UTF-8) as DOS character codes, shared by the window and the terminal.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

// A character outside ASCII still arrives, as a code above 127 (which the programs refuse):
// Latin-1 code points keep their code, every other one becomes 128.
inline constexpr std::uint8_t kOtherCharCode = 128;

constexpr std::uint8_t codeForCodePoint(char32_t cp) {
    return cp < 256 ? static_cast<std::uint8_t>(cp) : kOtherCharCode;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte).
constexpr int utf8Length(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Decodes one whole sequence; a malformed one counts as some character outside ASCII.
constexpr char32_t decodeUtf8(std::string_view seq) {
    const auto lead = static_cast<unsigned char>(seq[0]);
    if (lead < 0x80) return lead;
    const int length = utf8Length(lead);
    if (length == 1 || static_cast<int>(seq.size()) < length) return 0xFFFD;
    char32_t cp = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(seq[i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (next & 0x3F);
    }
    return cp;
}

// The codes of the printable characters of a text; control characters are dropped (their
// keys arrive as key events).
inline std::vector<std::uint8_t> codesOfText(std::string_view utf8) {
    std::vector<std::uint8_t> codes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const int length = utf8Length(static_cast<unsigned char>(utf8[i]));
        const char32_t cp = decodeUtf8(utf8.substr(i, length));
        i += std::min<std::size_t>(length, utf8.size() - i);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) continue;
        codes.push_back(codeForCodePoint(cp));
    }
    return codes;
}

}  // namespace pc
