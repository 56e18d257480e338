// The terminal's keyboard: the bytes a terminal sends, as DOS keys or host actions.
#pragma once

#include <string_view>
#include <vector>

#include "pc/devices/keys.h"

namespace pc {

struct TermInput {
    enum class Kind { Key, NextDisk, Screenshot };
    Kind kind = Kind::Key;
    Key key{};
    bool operator==(const TermInput&) const = default;
};

struct TermDecoded {
    std::vector<TermInput> inputs;
    std::size_t consumed = 0;  // bytes used; the rest starts a key not yet complete
};

// Decodes the keys that `bytes` holds whole: characters (UTF-8), control keys, and the escape
// sequences of xterm, tmux, rxvt and the Linux console. An ESC at the end may begin a
// sequence: it is left unconsumed unless `final` (no more bytes came in time), when it is the
// ESC key. Sequences this host does not know are dropped whole.
TermDecoded decodeTerminalInput(std::string_view bytes, bool final);

}  // namespace pc
