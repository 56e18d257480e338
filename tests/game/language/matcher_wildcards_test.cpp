// Patterns with many wildcards. A stored name or feature text serves as a pattern, and one read
// from a knowledge file may hold any number of "*" words: the match must still end promptly,
// with the result and capture of the plain walk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "game/language/language.h"

using namespace game;

namespace {

std::string repeated(const std::string& word, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += word + " ";
    return text;
}

// The longest typed line holds 68 words.
const std::string kLongestLine = repeated("A", 67) + "B";

// Exits with 0 when no hopeless pattern matches; stopped by the alarm if that takes a minute.
[[noreturn]] void matchHopelessPatterns() {
    ::alarm(60);
    const std::string hopeless[] = {
        repeated("*", 20) + "X",
        repeated("*", 69),
        repeated("*", 10) + "B " + repeated("*", 10),
        repeated("> ?", 20) + "X",
    };
    for (const std::string& pattern : hopeless)
        if (matchPattern(pattern.c_str(), kLongestLine.c_str())) std::exit(1);
    std::exit(0);
}

TEST(MatcherWildcards, HopelessPatternsFailPromptly) {
    // A walk that remembers nothing tries every way of sharing the words out among the
    // wildcards: about 10^17 ways for the first pattern. The match takes microseconds.
    EXPECT_EXIT(matchHopelessPatterns(), testing::ExitedWithCode(0), "");
}

TEST(MatcherWildcards, ResultsAndCapturesAreThoseOfThePlainWalk) {
    struct Case {
        std::string pattern, text;
        bool matched;
        std::string capture;
    };
    std::string fortySevenA = repeated("A", 47);
    fortySevenA.pop_back();
    const Case cases[] = {
        {repeated("*", 20) + "B", kLongestLine, true, ""},
        // Each wildcard takes as few words as lets the rest match, from the left.
        {repeated("*", 20) + "> B", kLongestLine, true, fortySevenA},
        {"* > B", "X Y Z B", true, "Y Z"},
        {"> * B", "X Y Z B", true, "X"},
        {repeated("* ?", 30) + "> B", kLongestLine, true, "A A A A A A A"},
        {repeated("?", 68), kLongestLine, true, ""},
        {repeated("?", 67), kLongestLine, false, ""},
    };
    for (const Case& c : cases) {
        WordsText capture("OLD");
        EXPECT_EQ(matchAndCapture(c.pattern.c_str(), c.text.c_str(), capture), c.matched)
            << c.pattern;
        EXPECT_EQ(capture.view(), c.capture) << c.pattern;
    }
}

}  // namespace
