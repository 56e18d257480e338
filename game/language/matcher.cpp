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
// Places from the text's 128th word on are not remembered (no text of the game has that
// many), nor from the pattern's 128th. Only the rows of the pattern's words are cleared.
class Misses {
  public:
    static constexpr int kWords = 128;
    explicit Misses(int patternWords) noexcept
        : rows_(patternWords < kWords ? patternWords : kWords) {
        for (int i = 0; i < rows_ * kWordsPerRow; ++i) bits_[static_cast<std::size_t>(i)] = 0;
    }
    bool known(int p, int t) const noexcept {
        return p < rows_ && t < kWords && (bits_[slot(p, t)] >> (t % 64) & 1) != 0;
    }
    void note(int p, int t) noexcept {
        if (p < rows_ && t < kWords) bits_[slot(p, t)] |= std::uint64_t{1} << (t % 64);
    }

  private:
    static constexpr int kWordsPerRow = kWords / 64;
    static std::size_t slot(int p, int t) noexcept {
        return static_cast<std::size_t>(p * kWordsPerRow + t / 64);
    }
    int rows_;
    std::array<std::uint64_t, kWords * kWordsPerRow> bits_;  // only rows_ rows are cleared
};

// The words from `from` up to `end` in front of the capture, each followed by one space: as
// prepending them one by one from the last, what does not fit falls off the end.
void prependWords(const char* from, const char* end, TextSpan capture) noexcept {
    std::size_t at = 0;
    for (const char* w = from; w != end && at < capture.capacity(); w = nextWord(w)) {
        const std::size_t length = static_cast<std::size_t>(endOfWord(w) - w);
        capture.insert(at, w, length);
        capture.insert(at + length, " ", 1);
        at += length + 1;
    }
}

int countWords(const char* position) noexcept {
    int words = 0;
    for (position = skipBlanks(position); *position != 0; position = nextWord(position)) ++words;
    return words;
}

// Every level takes a word of the pattern, so the depth is at most the pattern's words plus
// one. pw and tw number the words at p and t.
template <class Probe>
bool matchFrom(const char* p, const char* t, int pw, int tw, TextSpan& capture, Probe& probe,
               Misses& misses) noexcept {
    Level<Probe> level(probe);
    p = skipBlanks(p);
    t = skipBlanks(t);
    if (*p == 0 || *t == 0) return *p == 0 && *t == 0;
    if (misses.known(pw, tw)) return false;

    // A literal that matches leaves no other alternative.
    if (wordEquals(p, t)) {
        if (matchFrom(nextWord(p), nextWord(t), pw + 1, tw + 1, capture, probe, misses))
            return true;
        misses.note(pw, tw);
        return false;
    }
    if (!isLone(p, '>') && !isLone(p, '*')) {
        misses.note(pw, tw);
        return false;
    }
    // The wildcard takes this one word, or this word and at least one more: the rest of the
    // pattern is tried after one word, then after two, and so on, in that order. Where the
    // wildcard stands at the same word in the text, it is that literal word.
    const char* rest = nextWord(p);
    // A literal next in the pattern is looked at here, where it differs at once from most words.
    const bool restLiteral =
        *rest != 0 && !isLone(rest, '?') && !isLone(rest, '*') && !isLone(rest, '>');
    const char* after = t;
    int taken = 0;
    for (;;) {
        after = nextWord(after);
        ++taken;
        const bool mayMatch = !restLiteral || (*after != 0 && wordEquals(rest, after));
        if (mayMatch && matchFrom(rest, after, pw + 1, tw + taken, capture, probe, misses)) break;
        bool failed = *after == 0 || misses.known(pw, tw + taken);
        if (!failed && wordEquals(p, after)) {
            if (matchFrom(rest, nextWord(after), pw + 1, tw + taken + 1, capture, probe, misses))
                break;
            misses.note(pw, tw + taken);
            failed = true;
        }
        if (failed) {
            for (int k = 0; k < taken; ++k) misses.note(pw, tw + k);
            return false;
        }
    }
    if (isLone(p, '>')) prependWords(t, after, capture);
    return true;
}

template <class Probe>
bool matchWords(TextView pattern, TextView text, TextSpan capture, Probe& probe) noexcept {
    Misses misses(countWords(pattern.c_str()));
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
