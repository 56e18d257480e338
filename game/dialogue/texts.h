// Internal to the dialogue: a buffer for joined message texts, and small helpers.
#pragma once

#include <string_view>

#include "game/dialogue/dialogue.h"

namespace game {

// Room for " " + a 136-character name or feature text + "?\n" and the like.
using MessageText = Text<160>;

// writeText: the text goes on from the text cursor, after what the window already shows.
inline void writeAtCursor(Game& g, TextView text) {
    writeText(g.screen, text);
}
// showMessage: the question window is blanked first and the text starts at its top left.
inline void clearAndWrite(Game& g, TextView text) {
    showMessage(g.screen, text);
}

// writeAtCursor of first + second as one text.
inline void writeJoinedAtCursor(Game& g, TextView first, TextView second) {
    MessageText buffer;
    printJoined(buffer, first, second, [&](TextView joined) { writeAtCursor(g, joined); });
}

inline const char* articleFor(TextView name) {
    return isVowel(name.c_str()[0]) ? " AN" : " A";
}

inline bool sameText(TextView a, std::string_view b) {
    return a.view() == b;
}

}  // namespace game
