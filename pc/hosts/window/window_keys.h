// The window's keyboard: SDL key events and text input as DOS keys or host actions.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/keys.h"

namespace pc {

enum class HostAction { None, ToggleFullScreen, NextDisk, EjectDisk, Screenshot, Paste };

struct KeyDownResult {
    std::optional<Key> key;  // a key for the program
    HostAction action = HostAction::None;
    bool consumed() const { return key.has_value() || action != HostAction::None; }
};

// Typed characters come from text input; a key event gives only the keys that type no text.
KeyDownResult decodeKeyDown(const SDL_Keysym& keysym);

// Remembers the text that the last key taken from its event may also send (Ctrl+A's letter,
// the keypad's digit when the system's NumLock is on and SDL's is not), so that it is not
// delivered a second time. Any other text is a key: one may come with no key event at all.
struct KeyDecoder {
    std::string takenKeyText;  // the codes the next text may repeat
};

KeyDownResult takeKeyDown(KeyDecoder& decoder, const SDL_Keysym& keysym);
std::vector<Key> takeTextInput(KeyDecoder& decoder, const char* utf8);

// Text pasted or dropped on the window, as the keys that type it: a line break (LF, CR or
// CR LF) is ENTER, a tab is TAB, a printable ASCII character its own code. Every other
// character has no key on the PC and is skipped.
std::vector<Key> pastedKeys(std::string_view utf8);

}  // namespace pc
