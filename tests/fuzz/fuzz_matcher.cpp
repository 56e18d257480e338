// libFuzzer target: the word-pattern matcher, the reply tables and the statement parsers on
// arbitrary bytes. The input is split at its zero bytes into a pattern, a text, a name and an
// old capture. Besides the sanitizers:
// - matchPattern and matchAndCapture agree with a plain model of the matcher over word lists
//   (the first alternative that lets the rest match wins; ">" words are captured);
// - a failed match leaves the capture as it was;
// - every table scan clears the window once and thinks once per pattern that missed;
// - a parser that fails leaves an empty result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/language/language.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "matcher: %s\n", what);
    std::abort();
}

struct CountingEffects final : game::ScanEffects {
    int clears = 0;
    int steps = 0;
    void clearQuestionWindow() override { ++clears; }
    void showThinking() override { ++steps; }
};

// Words as the matcher sees them: runs of the codes 0x21..0x7F.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (static_cast<signed char>(c) > 32) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The matcher over word lists, with the same order of alternatives. Results are remembered
// by position, so the model stays fast where the matcher itself may not be.
struct Model {
    std::vector<std::string> p, t;
    std::map<std::pair<std::size_t, std::size_t>, bool> known;

    bool match(std::size_t i, std::size_t k) {
        if (i == p.size() || k == t.size()) return i == p.size() && k == t.size();
        const auto at = known.find({i, k});
        if (at != known.end()) return at->second;
        bool result = false;
        if (p[i] == "?" || p[i] == t[k]) {
            result = match(i + 1, k + 1);
        } else if (p[i] == "*" || p[i] == ">") {
            result = match(i + 1, k + 1) || match(i, k + 1);
        }
        known[{i, k}] = result;
        return result;
    }

    // The words the successful path gives to ">", in text order.
    std::vector<std::string> captured() {
        std::vector<std::string> words;
        std::size_t i = 0, k = 0;
        while (i < p.size()) {
            if (p[i] == "?" || p[i] == t[k]) {
                ++i, ++k;
                continue;
            }
            if (p[i] == ">") words.push_back(t[k]);
            if (match(i + 1, k + 1)) ++i;
            ++k;
        }
        return words;
    }
};

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return text;
}

template <std::size_t N>
game::Text<N> textOf(std::string_view bytes) {
    const std::string chars(bytes);
    return game::Text<N>(chars.c_str());
}

// A pattern may be a stored text of any length; the texts the game matches are typed lines
// and texts made from them (at most 138 characters). Up to 255 characters here, so also past
// the 128 words up to which the matcher remembers its misses.
constexpr std::size_t kLongestText = 255;

void checkMatcher(std::string_view pattern, std::string_view text, std::string_view old) {
    const auto patternText = textOf<1024>(pattern);
    const auto textText = textOf<kLongestText>(text);
    Model model{wordsOf(patternText.view()), wordsOf(textText.view()), {}};

    game::WordsText capture = textOf<game::kTextCapacity>(old);
    const std::string before(capture.view());
    const bool matched = game::matchPattern(patternText, textText, capture);
    if (matched != model.match(0, 0)) fail("matchPattern disagrees with the model");
    if (!matched) {
        if (capture.view() != before) fail("a failed match changed the capture");
    } else {
        std::string expected;
        for (const std::string& w : model.captured()) expected += w + ' ';
        expected += before;
        expected.resize(std::min(expected.size(), game::kTextCapacity));
        if (capture.view() != expected) fail("matchPattern captured other words");
    }

    game::WordsText fresh("LEFT OVER");
    const bool again = game::matchAndCapture(patternText, textText, fresh);
    if (again != matched) fail("matchAndCapture disagrees with matchPattern");
    std::string expected = matched ? joined(model.captured()) : std::string();
    if (expected.size() > game::kTextCapacity) {
        expected.resize(game::kTextCapacity);
        if (!expected.empty() && expected.back() == ' ') expected.pop_back();
    }
    if (fresh.view() != expected) fail("matchAndCapture captured other words");
}

void checkScan(game::PatternTable table, bool matched, const CountingEffects& effects) {
    std::size_t patterns = 0;
    while (table[patterns][0] != 0) ++patterns;
    if (effects.clears != 1) fail("a scan did not clear the window once");
    if (matched ? effects.steps >= static_cast<int>(patterns)
                : effects.steps != static_cast<int>(patterns))
        fail("a scan thought a wrong number of times");
}

void checkReplies(std::string_view reply) {
    const auto text = textOf<game::kReplyCapacity>(reply);
    CountingEffects yes, no;
    checkScan(game::kYesReplyTable, game::isYesReply(text, yes), yes);
    checkScan(game::kNoReplyTable, game::isNoReply(text, no), no);
    (void)game::findCommand(text);

    game::WordsText name = textOf<game::kTextCapacity>(reply);
    const std::string before(name.view());
    CountingEffects strip;
    game::stripNamePrefix(name, strip);
    if (strip.clears != 1 || strip.steps > 7) fail("stripNamePrefix scanned wrongly");
    if (name.length() > before.size()) fail("stripNamePrefix made a name longer");
    if (game::lastChar(name) == ' ') fail("stripNamePrefix left a trailing space");
}

void checkStatements(std::string_view sentence, std::string_view name) {
    const auto sentenceText = textOf<game::kReplyCapacity>(sentence);
    const auto nameText = textOf<game::kTextCapacity>(name);
    using Parser = bool (*)(game::TextView, game::TextView, game::TextSpan, game::ScanEffects&);
    const std::pair<Parser, int> parsers[] = {
        {game::parseIsStatement, 13}, {game::parseHasStatement, 6}, {game::parseDoesStatement, 5}};
    for (const auto& [parse, patterns] : parsers) {
        game::WordsText result("LEFT OVER");
        CountingEffects effects;
        const bool parsed = parse(sentenceText, nameText, result, effects);
        // A success may leave an empty text too: IT S loses its only letter.
        if (!parsed && !result.empty()) fail("a parser that failed left a result");
        if (effects.clears != 1) fail("a parser did not clear the window once");
        if (parsed ? effects.steps >= patterns : effects.steps != patterns)
            fail("a parser thought a wrong number of times");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (parts.size() < 4) {
        const std::size_t end = input.find('\0', start);
        parts.push_back(input.substr(std::min(start, input.size()),
                                     end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    parts.resize(4);
    const auto [pattern, text, name, old] = std::tie(parts[0], parts[1], parts[2], parts[3]);

    checkMatcher(pattern, text, old);
    checkReplies(text);
    checkStatements(text, name);
    // A stored name serves as a pattern when a thing is looked up by name.
    checkMatcher(name, text, {});
    return 0;
}
