// Keys as DOS delivers them: a character code, or code 0 followed by a PC scan code.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

struct Key {
    std::uint8_t code = 0;  // 0 for an extended key
    std::uint8_t scan = 0;  // the scan code of an extended key
    bool operator==(const Key&) const = default;
};

// The codes of ENTER, ESC and BACKSPACE, which the programs and every host name.
inline constexpr std::uint8_t kEnter = 13, kEscape = 27, kBackspace = 8;

namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                              kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}  // namespace scan

inline constexpr Key extendedKey(std::uint8_t scanCode) {
    return Key{0, scanCode};
}
inline constexpr Key charKey(std::uint8_t code) {
    return Key{code, 0};
}

}  // namespace pc
