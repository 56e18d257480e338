/*
 * Turns SDL key events, text events and pasted text into keys for the program or actions for the
 * host. One key press can arrive twice, as a key event and then as text, so the two paths share a
 * KeyDecoder: takeKeyDown records which characters the key it took may also type, and
 * takeTextInput drops a matching character once. Key events must therefore reach the decoder
 * before the text they cause. Pasted text goes through pastedKeys, which uses no decoder.
 */
#include "pc/hosts/window/window_keys.h"

#include <algorithm>
#include <string>
#include <utility>

#include "pc/hosts/shared/plain_text.h"
#include "pc/hosts/shared/typed_char.h"

namespace pc {

namespace {

struct ScanOf {
    SDL_Keycode sym;
    std::uint8_t scan;
};

constexpr ScanOf kNavigation[] = {
    {SDLK_UP, scan::kUp},       {SDLK_DOWN, scan::kDown},     {SDLK_LEFT, scan::kLeft},
    {SDLK_RIGHT, scan::kRight}, {SDLK_HOME, scan::kHome},     {SDLK_END, scan::kEnd},
    {SDLK_PAGEUP, scan::kPgUp}, {SDLK_PAGEDOWN, scan::kPgDn}, {SDLK_INSERT, scan::kIns},
    {SDLK_DELETE, scan::kDel},
};

// The keypad without NumLock, as the PC's keypad.
constexpr ScanOf kKeypad[] = {
    {SDLK_KP_8, scan::kUp},       {SDLK_KP_2, scan::kDown}, {SDLK_KP_4, scan::kLeft},
    {SDLK_KP_6, scan::kRight},    {SDLK_KP_7, scan::kHome}, {SDLK_KP_1, scan::kEnd},
    {SDLK_KP_9, scan::kPgUp},     {SDLK_KP_3, scan::kPgDn}, {SDLK_KP_0, scan::kIns},
    {SDLK_KP_PERIOD, scan::kDel},
};

// With NumLock off, SDLK_KP_8 gives scan::kUp; with it on, the result is empty and the digit is
// left to text input. The keys in kNavigation ignore NumLock.
std::optional<std::uint8_t> navigationScan(SDL_Keycode sym, bool numLock) {
    for (const ScanOf& k : kNavigation)
        if (k.sym == sym) return k.scan;
    if (numLock) return std::nullopt;  // the keypad types digits, as text
    for (const ScanOf& k : kKeypad)
        if (k.sym == sym) return k.scan;
    return std::nullopt;
}

// The printable characters a key taken from its event may also send as text on some system
// (its control character is never text).
std::string textOfTakenKey(SDL_Keycode sym) {
    std::string text;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        text += static_cast<char>(sym);
        // Both cases are kept, since Shift or Caps Lock decides which one the text carries: SDLK_c
        // gives "cC".
        text += static_cast<char>(sym - SDLK_a + 'A');
    } else if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) {
        text += static_cast<char>(sym - SDLK_KP_1 + '1');
    } else if (sym == SDLK_KP_0) {
        // SDL numbers keypad 0 after keypad 9, so it falls outside the range above.
        text += '0';
    } else if (sym == SDLK_KP_PERIOD) {
        // The keypad's decimal key types a point or a comma, depending on the layout.
        text += ".,";
    }
    return text;
}

}  // namespace

// The first match wins, so the order matters: host shortcuts come before the plain keys they are
// built on. A key that matches nothing leaves the result unconsumed, and its character is expected
// as text.
KeyDownResult decodeKeyDown(const SDL_Keysym& keysym) {
    const SDL_Keycode sym = keysym.sym;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    const bool numLock = (keysym.mod & KMOD_NUM) != 0;
    KeyDownResult r;

    if (sym == SDLK_F11) {
        r.action = HostAction::ToggleFullScreen;
    } else if (alt && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
        r.action = HostAction::ToggleFullScreen;
    } else if (ctrl && shift && sym == SDLK_F4) {
        // Must precede the plain Ctrl+F4 test, which would also match with Shift held.
        r.action = HostAction::EjectDisk;
    } else if (ctrl && sym == SDLK_F4) {
        r.action = HostAction::NextDisk;
    } else if (ctrl && sym == SDLK_F5) {
        r.action = HostAction::Screenshot;
    } else if ((ctrl && !alt && sym == SDLK_v) || (shift && !ctrl && sym == SDLK_INSERT)) {
        // Tested before navigationScan, which would otherwise turn Shift+Insert into the Ins key.
        r.action = HostAction::Paste;
    } else if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        // SDL's codes for F1 to F10 are consecutive: F3 gives scan::kF1 + 2.
        r.key = extendedKey(static_cast<std::uint8_t>(scan::kF1 + (sym - SDLK_F1)));
    } else if (auto s = navigationScan(sym, numLock)) {
        r.key = extendedKey(*s);
    } else if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) {
        r.key = charKey(kEnter);
    } else if (sym == SDLK_ESCAPE) {
        r.key = charKey(kEscape);
    } else if (sym == SDLK_BACKSPACE) {
        r.key = charKey(kBackspace);
    } else if (sym == SDLK_TAB) {
        // Letters map to control codes 1 to 26, so Ctrl+C gives 3. Ctrl+V never gets here, being
        // taken as Paste above.
        r.key = charKey(9);
    } else if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
        // Ctrl with Alt is AltGr on some systems: that types text instead.
        r.key = charKey(static_cast<std::uint8_t>(sym - SDLK_a + 1));
    }
    return r;
}

KeyDownResult takeKeyDown(KeyDecoder& decoder, const SDL_Keysym& keysym) {
    KeyDownResult r = decodeKeyDown(keysym);
    // Modifier keys alone neither type nor end what the previous key may still type.
    switch (keysym.sym) {
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
            return r;
        default:
            break;
    }
    // Replaced on each non-modifier key, so an unconsumed key clears what an earlier one left.
    decoder.takenKeyText = r.consumed() ? textOfTakenKey(keysym.sym) : std::string();
    return r;
}

std::vector<Key> takeTextInput(KeyDecoder& decoder, const char* utf8) {
    // Emptied whether or not the text matches, so one taken key can suppress at most one text
    // event.
    const std::string taken = std::exchange(decoder.takenKeyText, std::string());
    const std::vector<std::uint8_t> codes = codesOfText(utf8);
    std::vector<Key> keys;
    // Only a lone character can be the repeat; longer text is delivered whole.
    if (codes.size() == 1 && taken.find(static_cast<char>(codes[0])) != std::string::npos)
        return keys;
    for (std::uint8_t code : codes) keys.push_back(charKey(code));
    return keys;
}

std::vector<Key> pastedKeys(std::string_view text) {
    const std::string plain = plainText(text);
    // A view, so that each substr below copies nothing; plain must outlive it.
    const std::string_view utf8 = plain;
    std::vector<Key> keys;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const int length = utf8Length(static_cast<unsigned char>(utf8[i]));
        const char32_t cp = decodeUtf8(utf8.substr(i, static_cast<std::size_t>(length)));
        // Clamped so that a sequence cut short at the end of the text cannot carry i past the
        // size.
        i += std::min<std::size_t>(static_cast<std::size_t>(length), utf8.size() - i);
        if (cp == '\r') {
            // i is already past the CR, so CR LF gives one ENTER, while LF CR gives two.
            if (i < utf8.size() && utf8[i] == '\n') ++i;
            keys.push_back(charKey(kEnter));
        } else if (cp == '\n') {
            keys.push_back(charKey(kEnter));
        } else if (cp == '\t') {
            keys.push_back(charKey(9));
        } else if (cp >= 0x20 && cp < 0x7F) {
            keys.push_back(charKey(static_cast<std::uint8_t>(cp)));
        }
    }
    return keys;
}

}  // namespace pc
