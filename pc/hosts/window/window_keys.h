// The window's keyboard: SDL key events and text input as DOS keys or host actions.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "pc/devices/keys.h"

namespace pc {

enum class HostAction { None, ToggleFullScreen, NextDisk, Screenshot };

struct KeyDownResult {
    std::optional<Key> key;  // a key for the program
    HostAction action = HostAction::None;
    bool consumed() const { return key.has_value() || action != HostAction::None; }
};

// Typed characters come from text input; a key event gives only the keys that type no text.
KeyDownResult decodeKeyDown(const SDL_Keysym& keysym);

// Remembers whether the last key event was taken, so that text the same key may also send
// is not delivered a second time.
struct KeyDecoder {
    bool swallowText = false;
};

KeyDownResult takeKeyDown(KeyDecoder& decoder, const SDL_Keysym& keysym);
std::vector<Key> takeTextInput(KeyDecoder& decoder, const char* utf8);

}  // namespace pc
