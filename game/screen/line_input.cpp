// Keys and the line editor of the input area.
#include "game/screen/screen.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"

namespace game {

namespace {

constexpr std::uint8_t kUnderscore = '_';
constexpr int kRefusalTone = 100;
constexpr int kRefusalTones = 3;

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
        if (key == pc::kEnter) return true;
        if (key == pc::kEscape) return false;
    }
}

void readLine(Screen& s, TextSpan line) {
    LineText typedText;
    const TextSpan typed(typedText);

    clearInputArea(s);
    putChar(s, kUnderscore);
    for (;;) {
        const KeyCode key = readKey(s);
        if (key == pc::kEnter) break;
        const bool deletion =
            key == pc::kBackspace || (key == pc::scan::kLeft && s.extendedKey != 0);
        if (deletion && !typed.empty()) {
            dropLastChar(typed);
            if (s.cursor.column == kLeftColumn && s.cursor.row <= kInputLastRow) {
                backUpCursor(s);
                writeInputEcho(s, typed);
            } else {
                backUpCursor(s);
            }
            putChar(s, ' ');
        } else if (s.extendedKey != 0 || s.cursor.row > kInputLastRow || key < ' ' ||
                   typed.length() == kLineCapacity) {
            // Codes 128 to 255 are negative here, so `key < ' '` refuses them too.
            refuse(s);
        } else {
            const char c = toUpperChar(static_cast<char>(key));
            appendChar(typed, c);
            if (c == ' ') {
                // A word split over two rows by the echo leaves its head on the row above.
                setTextCursor(s, kLeftColumn, s.cursor.row - 1);
                blankLine(s);
                writeInputEcho(s, typed);
            } else {
                echoChar(s, static_cast<std::uint8_t>(c));
            }
        }
        if (s.cursor.row <= kInputLastRow) putChar(s, kUnderscore);
    }

    line.clear();
    for (char c : typed.view())
        if (isPlainChar(c)) appendChar(line, c);
    clearInputArea(s);
}

}  // namespace game
