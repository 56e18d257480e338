// The word-pattern matcher: a recursive walk over the pattern and the text, in place.
#include <array>
#include <cstdint>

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

// The places of the walk already known not to match, by word number in the pattern and in
// the text. A pattern read from a file may hold many wildcards, and the ways they can share
// out a line's words grow beyond any waiting; remembered, each place is tried once. Whether a
// place matches does not depend on how the walk came there, and the capture is written only
// on the way back from a match, so the result and the capture stay those of the plain walk.
// Every word of the pattern is taken with a word of the text, so the pattern's number never
// exceeds the text's; places from the text's 128th word on are not remembered (no text of the
// game has that many).
class Misses {
  public:
    static constexpr int kWords = 128;
    bool known(int p, int t) const noexcept {
        return t < kWords && (bits_[index(p, t) / 64] >> (index(p, t) % 64) & 1) != 0;
    }
    void note(int p, int t) noexcept {
        if (t < kWords) bits_[index(p, t) / 64] |= std::uint64_t{1} << (index(p, t) % 64);
    }

  private:
    static int index(int p, int t) noexcept { return t * kWords + p; }
    std::array<std::uint64_t, kWords * kWords / 64> bits_{};
};

// Every level but the last consumes one text word, so the depth is at most the number of the
// text's words plus one. pw and tw number the words at p and t.
template <class Probe>
bool matchFrom(const char* p, const char* t, int pw, int tw, TextSpan& capture, Probe& probe,
               Misses& misses) noexcept {
    Level<Probe> level(probe);
    p = skipBlanks(p);
    t = skipBlanks(t);
    if (*p == 0 || *t == 0) return *p == 0 && *t == 0;
    if (misses.known(pw, tw)) return false;

    bool matched = false;
    // A literal that matches leaves no other alternative.
    if (wordEquals(p, t)) {
        matched = matchFrom(nextWord(p), nextWord(t), pw + 1, tw + 1, capture, probe, misses);
    } else if (isLone(p, '>') || isLone(p, '*')) {
        // The wildcard takes this one word, or this word and at least one more.
        const char* afterWord = nextWord(t);
        matched = matchFrom(nextWord(p), afterWord, pw + 1, tw + 1, capture, probe, misses) ||
                  matchFrom(p, afterWord, pw, tw + 1, capture, probe, misses);
        if (matched && isLone(p, '>')) prependCapture(t, capture);
    }
    if (!matched) misses.note(pw, tw);
    return matched;
}

template <class Probe>
bool matchWords(TextView pattern, TextView text, TextSpan capture, Probe& probe) noexcept {
    Misses misses;
    return matchFrom(pattern.c_str(), text.c_str(), 0, 0, capture, probe, misses);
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
    return matchWords(pattern, text, capture, probe);
}

bool matchPattern(TextView pattern, TextView text) noexcept {
    WordsText unused;
    return matchPattern(pattern, text, unused);
}

bool matchPattern(TextView pattern, TextView text, TextSpan capture, MatchProbe& probe) noexcept {
    DepthProbe depth{probe};
    return matchWords(pattern, text, capture, depth);
}

bool matchAndCapture(TextView pattern, TextView text, TextSpan capture) noexcept {
    capture.clear();
    if (!matchPattern(pattern, text, capture)) return false;
    // The separator behind the last word goes; a capture cut at its capacity may have lost it.
    if (lastChar(capture) == ' ') dropLastChar(capture);
    return true;
}

}  // namespace game
