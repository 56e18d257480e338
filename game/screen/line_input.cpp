// Keys and the line editor of the input area.
#include <array>

#include "game/screen/screen.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace game {

namespace {

constexpr std::uint8_t kUnderscore = '_';
constexpr int kRefusalTone = 100;
constexpr int kRefusalTones = 3;

// Stand-ins for the language library's character helpers until it lands.
char upperCased(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isPlain(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ';
}

void refuse(Screen& s) {
    for (int n = 0; n < kRefusalTones; ++n) speakerTone(s, kRefusalTone);
}

}  // namespace

KeyCode readKey(Screen& s) {
    pc::Machine& m = s.machine;
    // A key counts only when it is pressed while the game waits for it.
    while (pc::dosKeyAvailable(m)) pc::dosReadKey(m);
    std::uint8_t code = pc::dosReadKey(m);
    s.extendedKey = 0;
    if (code == 0) {
        s.extendedKey = 1;
        code = pc::dosReadKey(m);
    }
    return static_cast<KeyCode>(code);
}

bool waitEnterOrEscape(Screen& s) {
    for (;;) {
        const KeyCode key = readKey(s);
        if (key == kEnterKey) return true;
        if (key == kEscapeKey) return false;
    }
}

void readLine(Screen& s, std::span<char> line) {
    std::array<char, kLineBufferBytes> typed{};
    int length = 0;
    const auto typedText = [&] { return std::string_view(typed.data(), length); };

    clearInputArea(s);
    putChar(s, kUnderscore);
    for (;;) {
        const KeyCode key = readKey(s);
        if (key == kEnterKey) break;
        const bool deletion = key == kBackspaceKey || (key == kLeftArrowScan && s.extendedKey != 0);
        if (deletion && length > 0) {
            --length;
            if (s.cursor.column == kLeftColumn && s.cursor.row <= kInputLastRow) {
                backUpCursor(s);
                writeInputEcho(s, typedText());
            } else {
                backUpCursor(s);
            }
            putChar(s, ' ');
        } else if (s.extendedKey != 0 || s.cursor.row > kInputLastRow || key < ' ' ||
                   length == kLineLimit) {
            // Codes 128 to 255 are negative here, so `key < ' '` refuses them too.
            refuse(s);
        } else {
            const char c = upperCased(static_cast<char>(key));
            typed[length++] = c;
            if (c == ' ') {
                // A word split over two rows by the echo leaves its head on the row above.
                setTextCursor(s, kLeftColumn, s.cursor.row - 1);
                blankLine(s);
                writeInputEcho(s, typedText());
            } else {
                echoChar(s, static_cast<std::uint8_t>(c));
            }
        }
        if (s.cursor.row <= kInputLastRow) putChar(s, kUnderscore);
    }

    if (!line.empty()) {
        const std::size_t room = line.size() - 1;
        std::size_t out = 0;
        for (char c : typedText())
            if (isPlain(c) && out < room) line[out++] = c;
        line[out] = 0;
    }
    clearInputArea(s);
}

}  // namespace game
