// Internal to pc/: what the key-script parser shares with keyName and the session.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/keys.h"
#include "pc/hosts/shared/keyscript.h"

namespace pc {

// Pairs the spelling of each special key in a script with its Key value, in one compile-time
// table, so that reading a name and writing one out can use the same pairs. The names view string
// literals, which last as long as the program.
struct NamedKey {
    std::string_view name;  // as written between < and >
    Key key;
};

// The size is explicit: a 27th entry does not compile until 26 is raised, while removing one
// without lowering it leaves an entry with an empty name at the end. F1 to F10 count up from kF1,
// so F10 is kF1 + 9.
inline constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"ENTER", charKey(kEnter)},
    {"ESC", charKey(kEscape)},
    {"BS", charKey(kBackspace)},
    {"TAB", charKey(9)},
    {"CTRL-C", charKey(3)},
    {"LT", charKey('<')},
    {"LEFT", extendedKey(scan::kLeft)},
    {"RIGHT", extendedKey(scan::kRight)},
    {"UP", extendedKey(scan::kUp)},
    {"DOWN", extendedKey(scan::kDown)},
    {"HOME", extendedKey(scan::kHome)},
    {"END", extendedKey(scan::kEnd)},
    {"PGUP", extendedKey(scan::kPgUp)},
    {"PGDN", extendedKey(scan::kPgDn)},
    {"INS", extendedKey(scan::kIns)},
    {"DEL", extendedKey(scan::kDel)},
    {"F1", extendedKey(scan::kF1 + 0)},
    {"F2", extendedKey(scan::kF1 + 1)},
    {"F3", extendedKey(scan::kF1 + 2)},
    {"F4", extendedKey(scan::kF1 + 3)},
    {"F5", extendedKey(scan::kF1 + 4)},
    {"F6", extendedKey(scan::kF1 + 5)},
    {"F7", extendedKey(scan::kF1 + 6)},
    {"F8", extendedKey(scan::kF1 + 7)},
    {"F9", extendedKey(scan::kF1 + 8)},
    {"F10", extendedKey(scan::kF1 + 9)},
}};

}  // namespace pc
