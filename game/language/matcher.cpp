// The word-pattern matcher: a recursive walk over the pattern and the text, in place.
#include "game/language/language.h"

namespace game {

namespace {

const char* endOfWord(const char* position) noexcept {
    while (isWordChar(*position)) ++position;
    return position;
}

// A wildcard is a word of exactly one character.
bool isLone(const char* word, char wildcard) noexcept {
    return word[0] == wildcard && !isWordChar(word[1]);
}

// The plain match keeps no bookkeeping at all; the probed one counts levels.
struct NoProbe {
    void enter() noexcept {}
    void leave() noexcept {}
};

struct DepthProbe {
    MatchProbe& counts;
    void enter() noexcept {
        if (++counts.depth > counts.deepest) counts.deepest = counts.depth;
    }
    void leave() noexcept { --counts.depth; }
};

template <class Probe>
struct Level {
    Probe& probe;
    explicit Level(Probe& p) noexcept : probe(p) { probe.enter(); }
    ~Level() { probe.leave(); }
};

// Every level but the last consumes one text word, so the depth is at most the number of the
// text's words plus one.
template <class Probe>
bool matchFrom(const char* p, const char* t, TextSpan& capture, Probe& probe) noexcept {
    Level<Probe> level(probe);
    p = skipBlanks(p);
    t = skipBlanks(t);
    if (*p == 0 || *t == 0) return *p == 0 && *t == 0;

    // A literal that matches leaves no other alternative.
    if (wordEquals(p, t)) return matchFrom(nextWord(p), nextWord(t), capture, probe);

    bool captures = isLone(p, '>');
    if (!captures && !isLone(p, '*')) return false;

    // The wildcard takes this one word, or this word and at least one more.
    const char* afterWord = nextWord(t);
    bool matched = matchFrom(nextWord(p), afterWord, capture, probe) ||
                   matchFrom(p, afterWord, capture, probe);
    if (matched && captures) prependCapture(t, capture);
    return matched;
}

}  // namespace

bool isWordChar(char character) noexcept {
    return static_cast<signed char>(character) > 32;
}

bool isBlank(char character) noexcept {
    return character != 0 && !isWordChar(character);
}

const char* skipBlanks(const char* position) noexcept {
    while (isBlank(*position)) ++position;
    return position;
}

const char* nextWord(const char* position) noexcept {
    return skipBlanks(endOfWord(position));
}

bool wordEquals(const char* patternWord, const char* textWord) noexcept {
    if (isLone(patternWord, '?')) return true;
    while (isWordChar(*patternWord)) {
        if (*patternWord != *textWord) return false;
        ++patternWord;
        ++textWord;
    }
    return !isWordChar(*textWord);
}

void prependCapture(const char* textWord, TextSpan capture) noexcept {
    std::size_t length = static_cast<std::size_t>(endOfWord(textWord) - textWord);
    // The separator first, then the word in front of it: what does not fit falls off the end.
    capture.insert(0, " ", 1);
    capture.insert(0, textWord, length);
}

bool matchPattern(TextView pattern, TextView text, TextSpan capture) noexcept {
    NoProbe probe;
    return matchFrom(pattern.c_str(), text.c_str(), capture, probe);
}

bool matchPattern(TextView pattern, TextView text) noexcept {
    WordsText unused;
    return matchPattern(pattern, text, unused);
}

bool matchPattern(TextView pattern, TextView text, TextSpan capture, MatchProbe& probe) noexcept {
    DepthProbe depth{probe};
    return matchFrom(pattern.c_str(), text.c_str(), capture, depth);
}

bool matchAndCapture(TextView pattern, TextView text, TextSpan capture) noexcept {
    capture.clear();
    if (!matchPattern(pattern, text, capture)) return false;
    // The separator behind the last word goes; a capture cut at its capacity may have lost it.
    if (lastChar(capture) == ' ') dropLastChar(capture);
    return true;
}

}  // namespace game
