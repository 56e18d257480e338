// The game's language: fixed-capacity texts, the word-pattern matcher, the reply tables and the
// statement parser. Depends on nothing but the standard library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace game {

// ---------------------------------------------------------------------------------------------
// Texts

inline constexpr std::size_t kLineCapacity = 135;   // a typed line
inline constexpr std::size_t kTextCapacity = 136;   // captures, names, feature texts
inline constexpr std::size_t kReplyCapacity = 138;  // the main loop's reply buffer
// The longest fixed parts of a statement pattern ("AN " and " IS A KIND OF >") take 18
// characters, so every name of up to kTextCapacity characters builds every pattern whole.
inline constexpr std::size_t kBuiltPatternCapacity = kTextCapacity + 18;

namespace detail {
// Copies at most `capacity` characters of `source` and the terminator into `chars`; true when
// the whole source fitted.
bool copyChars(char* chars, std::size_t capacity, const char* source) noexcept;
}  // namespace detail

// A zero-terminated text of at most Capacity characters, stored in place (Capacity + 1 bytes).
// It is changed only through TextSpan, whose operations truncate instead of overflowing.
template <std::size_t Capacity>
class Text {
  public:
    static constexpr std::size_t kCapacity = Capacity;

    Text() noexcept { chars_[0] = 0; }
    explicit Text(const char* source) noexcept { detail::copyChars(chars_, Capacity, source); }

    const char* c_str() const noexcept { return chars_; }
    std::string_view view() const noexcept { return chars_; }
    std::size_t length() const noexcept { return view().size(); }
    bool empty() const noexcept { return chars_[0] == 0; }
    void clear() noexcept { chars_[0] = 0; }
    // The character at `index`, or 0 at and behind the terminator.
    char operator[](std::size_t index) const noexcept {
        return index < length() ? chars_[index] : 0;
    }

  private:
    friend class TextSpan;
    char chars_[Capacity + 1];
};

using LineText = Text<kLineCapacity>;
using WordsText = Text<kTextCapacity>;
using ReplyText = Text<kReplyCapacity>;
using BuiltPattern = Text<kBuiltPatternCapacity>;

// A read-only zero-terminated text: a literal, a Text, or a text stored elsewhere (the pool).
class TextView {
  public:
    constexpr TextView() noexcept = default;
    constexpr TextView(const char* chars) noexcept : chars_(chars ? chars : "") {}
    template <std::size_t N>
    TextView(const Text<N>& text) noexcept : chars_(text.c_str()) {}

    constexpr const char* c_str() const noexcept { return chars_; }
    std::string_view view() const noexcept { return chars_; }

  private:
    const char* chars_ = "";
};

// A writable view of a caller's Text. Every operation keeps the text terminated within its
// capacity; what does not fit is cut off and reported by a false result.
class TextSpan {
  public:
    template <std::size_t N>
    TextSpan(Text<N>& text) noexcept : chars_(text.chars_), capacity_(N) {}

    std::size_t capacity() const noexcept { return capacity_; }
    std::size_t length() const noexcept { return view().size(); }
    bool empty() const noexcept { return chars_[0] == 0; }
    const char* c_str() const noexcept { return chars_; }
    std::string_view view() const noexcept { return chars_; }
    operator TextView() const noexcept { return TextView(chars_); }
    char operator[](std::size_t index) const noexcept {
        return index < length() ? chars_[index] : 0;
    }

    void clear() noexcept { chars_[0] = 0; }
    // Replaces the text by `count` characters of `chars` (which may lie inside this text).
    bool assign(const char* chars, std::size_t count) noexcept;
    // Puts `count` characters of `chars` in front of the character at `index` (at most at the
    // end); characters pushed beyond the capacity are lost.
    bool insert(std::size_t index, const char* chars, std::size_t count) noexcept;
    // Removes the character at `index`; nothing at or behind the terminator.
    void erase(std::size_t index) noexcept;
    // Cuts the text to at most `count` characters.
    void truncate(std::size_t count) noexcept;

  private:
    char* chars_;
    std::size_t capacity_;
};

// Text utilities. The character classes read a character as a signed 8-bit code, so the codes
// 0x80..0xFF belong to none of them.
bool copyText(TextSpan destination, TextView source) noexcept;    // false: truncated
bool appendText(TextSpan destination, TextView source) noexcept;  // false: truncated
bool appendChar(TextSpan destination, char character) noexcept;   // false: full, or a zero
std::size_t textLength(TextView text) noexcept;
bool isVowel(char character) noexcept;  // A E I O U only
char lastChar(TextView text) noexcept;  // 0 for an empty text
void dropLastChar(TextSpan text) noexcept;
char toUpperChar(char character) noexcept;
bool isPlainChar(char character) noexcept;  // 0-9, A-Z, a-z, space
bool hasNoPlainChar(TextView text) noexcept;

// Joins two texts in `buffer` and hands the result to `write` (the screen's writeText).
template <class Write>
void printJoined(TextSpan buffer, TextView first, TextView second, Write&& write) {
    copyText(buffer, first);
    appendText(buffer, second);
    write(TextView(buffer));
}

// ---------------------------------------------------------------------------------------------
// Word-pattern matcher
//
// A word is a run of word characters (codes 0x21..0x7F). Every other character except the
// terminator separates words: spaces and tabs as in typed text, and also the other control
// characters and the codes 0x80..0xFF, so that every step of a match consumes a word.
// In a pattern a lone "*" stands for one or more words, a lone ">" for one or more words that
// are captured, and a lone "?" for exactly one word.

bool isWordChar(char character) noexcept;
bool isBlank(char character) noexcept;  // a separator, not the terminator
const char* skipBlanks(const char* position) noexcept;
const char* nextWord(const char* position) noexcept;  // start of the next word or terminator
bool wordEquals(const char* patternWord, const char* textWord) noexcept;
// Puts the text word at `textWord` and one space in front of the capture.
void prependCapture(const char* textWord, TextSpan capture) noexcept;

// The words taken by ">" go in front of what the capture holds, each followed by one space;
// the capture is written only when the whole match succeeds.
bool matchPattern(TextView pattern, TextView text, TextSpan capture) noexcept;
// The same match with the capture thrown away: with a pattern that has no wildcard, whether
// both hold the same words in the same order (names, feature texts, commands).
bool matchPattern(TextView pattern, TextView text) noexcept;

// The same match, also recording the deepest level of recursion reached (for measurements;
// the plain form carries no such bookkeeping).
struct MatchProbe {
    int depth = 0;
    int deepest = 0;
};
bool matchPattern(TextView pattern, TextView text, TextSpan capture, MatchProbe& probe) noexcept;

// Empties the capture, matches, and leaves the captured words joined by single spaces.
bool matchAndCapture(TextView pattern, TextView text, TextSpan capture) noexcept;

// ---------------------------------------------------------------------------------------------
// Reply tables

// What a table scan shows while the robot thinks; the screen subsystem provides it.
struct ScanEffects {
    virtual void clearQuestionWindow() = 0;
    virtual void showThinking() = 0;

  protected:
    ~ScanEffects() = default;
};

// Patterns in order, ended by an empty pattern. A null entry is a pattern that could not be
// built (a name too long for it): it never matches.
using PatternTable = std::span<const char* const>;

inline constexpr const char* kYesReplyTable[] = {
    "* YES *",
    "* SURE *",
    "* OF COURSE *",
    "* OK *",
    "* CERTAINLY *",
    "* ABSOLUTELY *",
    "YES *",
    "SURE *",
    "OF COURSE *",
    "OK *",
    "CERTAINLY *",
    "ABSOLUTELY *",
    "* YES",
    "* SURE",
    "* OF COURSE",
    "* OK",
    "* CERTAINLY",
    "* ABSOLUTELY",
    "YES",
    "SURE",
    "OF COURSE",
    "OK",
    "Y",
    "CERTAINLY",
    "ABSOLUTELY",
    "",
};

inline constexpr const char* kNoReplyTable[] = {
    "* NOT *",     "* NO *", "* FORGET IT *", "* DONT *", "NOT *",       "NO *",
    "FORGET IT *", "DONT *", "* NOT",         "* NO",     "* FORGET IT", "* DONT",
    "NOT",         "NO",     "FORGET IT",     "DONT",     "N",           "",
};

inline constexpr const char* kLeadingWordsTable[] = {
    "A >", "AN >", "I WAS THINKING OF A >", "I WAS THINKING OF AN >", "MY >", "YOUR >", "THE >", "",
};

// Clears the question window, then tries the patterns in order with matchAndCapture; one
// thinking step after every pattern that misses. The capture holds the match's words, or is
// empty when nothing matched.
bool scanPatternTable(PatternTable table, TextView text, TextSpan capture,
                      ScanEffects& effects) noexcept;

bool isYesReply(TextView text, ScanEffects& effects) noexcept;
bool isNoReply(TextView text, ScanEffects& effects) noexcept;
// Drops trailing spaces and a leading article or lead-in phrase from a named thing.
void stripNamePrefix(TextSpan name, ScanEffects& effects) noexcept;

// The in-game commands, recognised as whole words of an answer, without screen effects.
enum class Command { None, Help, Save, Quit };
inline constexpr const char* kCommandPatterns[3][4] = {
    {"* HELP *", "* HELP", "HELP *", "HELP"},
    {"* SAVE *", "* SAVE", "SAVE *", "SAVE"},
    {"* QUIT *", "* QUIT", "QUIT *", "QUIT"},
};
Command findCommand(TextView reply) noexcept;

// ---------------------------------------------------------------------------------------------
// Statement parser

enum class StatementFamily { Is, Has, Does };

// The second test that a pattern takes part in after the table scan: IS sentences about the
// plural (whose first word loses its S and gets an article) and kind-of sentences (which get
// an article); DOES sentences about one thing (whose verb loses its S).
enum class StatementRole : std::uint8_t { None, Plural, KindOf, Singular };

// The sentence patterns of one family built around a name, in table order.
struct StatementTable {
    std::array<BuiltPattern, 13> patterns;
    std::array<bool, 13> built{};  // false: the name was too long for this pattern
    std::array<StatementRole, 13> roles{};
    std::size_t count = 0;

    // The table for scanPatternTable; valid while this StatementTable lives.
    std::array<const char*, 14> entries() const noexcept;
};
StatementTable buildStatementTable(StatementFamily family, TextView name) noexcept;

// Each returns true when a pattern of its table matched and leaves the feature text in
// `result` (empty on failure).
bool parseIsStatement(TextView sentence, TextView name, TextSpan result,
                      ScanEffects& effects) noexcept;
bool parseHasStatement(TextView sentence, TextView name, TextSpan result,
                       ScanEffects& effects) noexcept;
bool parseDoesStatement(TextView sentence, TextView name, TextSpan result,
                        ScanEffects& effects) noexcept;

// Plural S steps.
bool isWordFinalS(TextView text, std::size_t index) noexcept;
bool firstWordEndsInS(TextView text) noexcept;
void dropFirstWordS(TextSpan text) noexcept;

}  // namespace game
