// Key scripts: the keys of a headless run, with drive actions and comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/keys.h"

namespace pc {

struct ScriptItem {
    enum class Kind { Key, Swap, Disk, Eject };
    Kind kind = Kind::Key;
    Key key{};
    int disk = 0;  // for Kind::Disk, counted from 1
};

struct ScriptError {
    int line = 0;      // from 1
    int column = 0;    // from 1, in characters
    std::string text;  // the bad text as written
};

// The key as a key script writes it: "H", "<ENTER>", "<LEFT>", "<CODE:32>" for a space.
std::string keyName(Key key);

// Parses UTF-8 script text. On failure returns false and fills `error`.
bool parseKeyScript(std::string_view text, std::vector<ScriptItem>& items, ScriptError& error);

}  // namespace pc
