// Fixed-capacity texts and the shared text utilities.
#include <cstring>

#include "game/language/language.h"

namespace game {

namespace detail {

// Edits zero-terminated texts inside fixed buffers. A capacity counts characters without the
// terminator, so a buffer needs one byte more. Writes that do not fit are cut at the capacity and
// return false, yet still leave a terminated text. Copying and appending go through the span's
// assign and insert, which hold the bounds checks; here a null source counts as empty.
bool copyChars(char* chars, std::size_t capacity, const char* source) noexcept {
    std::size_t count = source ? std::strlen(source) : 0;
    bool fits = count <= capacity;
    if (!fits) count = capacity;
    std::memmove(chars, source ? source : "", count);
    chars[count] = 0;
    return fits;
}

}  // namespace detail

bool TextSpan::assign(const char* chars, std::size_t count) noexcept {
    bool fits = count <= capacity_;
    if (!fits) count = capacity_;
    std::memmove(chars_, chars, count);
    chars_[count] = 0;
    return fits;
}

// An index past the end appends. With capacity 10, putting 3 characters at index 2 of an
// 8-character text leaves room for 5 of the 6 tail characters, so the last one is lost and the
// result is false.
bool TextSpan::insert(std::size_t index, const char* chars, std::size_t count) noexcept {
    std::size_t len = length();
    if (index > len) index = len;
    bool fits = len + count <= capacity_;
    // This also takes an append that exactly fills the buffer, where there is no tail to lose and
    // the result is still true.
    if (count >= capacity_ - index) {
        // The inserted characters reach the capacity: the old tail is lost entirely.
        std::size_t kept = capacity_ - index;
        std::memmove(chars_ + index, chars, kept);
        chars_[capacity_] = 0;
        return fits;
    }
    std::size_t tail = len - index;
    std::size_t room = capacity_ - index - count;
    if (tail > room) tail = room;
    // The tail has to move first, because the new characters are written over its old place.
    std::memmove(chars_ + index + count, chars_ + index, tail);
    std::memmove(chars_ + index, chars, count);
    chars_[index + count + tail] = 0;
    return fits;
}

void TextSpan::erase(std::size_t index) noexcept {
    std::size_t len = length();
    if (index >= len) return;
    std::memmove(chars_ + index, chars_ + index + 1, len - index);  // with the terminator
}

void TextSpan::truncate(std::size_t count) noexcept {
    // A count at or past the length changes nothing, so this can only shorten a text.
    if (count < length()) chars_[count] = 0;
}

bool copyText(TextSpan destination, TextView source) noexcept {
    return destination.assign(source.c_str(), std::strlen(source.c_str()));
}

bool appendText(TextSpan destination, TextView source) noexcept {
    return destination.insert(destination.length(), source.c_str(), std::strlen(source.c_str()));
}

bool appendChar(TextSpan destination, char character) noexcept {
    // A zero would act as a terminator and add nothing, so it is refused with the same false as a
    // full buffer.
    if (character == 0) return false;
    return destination.insert(destination.length(), &character, 1);
}

std::size_t textLength(TextView text) noexcept {
    return std::strlen(text.c_str());
}

bool isVowel(char character) noexcept {
    switch (character) {
        case 'A':
        case 'E':
        case 'I':
        case 'O':
        case 'U':
            return true;
        default:
            return false;
    }
}

char lastChar(TextView text) noexcept {
    std::string_view chars = text.view();
    // Zero for an empty text lets a loop that strips trailing characters, as stripNamePrefix does,
    // stop there.
    return chars.empty() ? 0 : chars.back();
}

void dropLastChar(TextSpan text) noexcept {
    std::size_t len = text.length();
    if (len > 0) text.truncate(len - 1);
}

char toUpperChar(char character) noexcept {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 32) : character;
}

bool isPlainChar(char character) noexcept {
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z') ||
           (character >= 'a' && character <= 'z') || character == ' ';
}

bool hasNoPlainChar(TextView text) noexcept {
    // An empty text has no character to find, so the answer for it is true.
    for (char c : text.view()) {
        if (isPlainChar(c)) return false;
    }
    return true;
}

}  // namespace game
