#include <gtest/gtest.h>

#include <string>

#include "game/language/language.h"

using namespace game;

namespace {

struct MatchCase {
    const char* pattern;
    std::string text;
    bool result;
    const char* capture;  // after matchAndCapture
};

class WorkedMatches : public testing::TestWithParam<MatchCase> {};

TEST_P(WorkedMatches, ResultAndCapture) {
    const MatchCase& c = GetParam();
    WordsText capture("LEFTOVER");
    EXPECT_EQ(matchAndCapture(c.pattern, c.text.c_str(), capture), c.result);
    EXPECT_EQ(capture.view(), c.capture);
}

INSTANTIATE_TEST_SUITE_P(
    Matcher, WorkedMatches,
    testing::Values(
        MatchCase{"* YES *", "OH YES PLEASE", true, ""},
        MatchCase{"* YES *", "YES PLEASE", false, ""}, MatchCase{"YES *", "YES PLEASE", true, ""},
        MatchCase{"* YES", "YES", false, ""}, MatchCase{"YES", "  YES  ", true, ""},
        MatchCase{"Y", "YES", false, ""}, MatchCase{"* NOT", "I THINK NOT", true, ""},
        MatchCase{"IT IS >", "IT   IS A  RED BALL", true, "A RED BALL"},
        MatchCase{"THEY HAVE >", "THEY HAVE", false, ""}, MatchCase{"A >", "A", false, ""},
        MatchCase{"I WAS THINKING OF A >", "I WAS THINKING OF A BASEBALL BAT", true,
                  "BASEBALL BAT"},
        MatchCase{"A BASEBALL IS A KIND OF >", "A BASEBALL IS A KIND OF BALL", true, "BALL"},
        // empty and blank patterns and texts
        MatchCase{"", "", true, ""}, MatchCase{"   ", "", true, ""},
        MatchCase{"", " \t ", true, ""}, MatchCase{"", "YES", false, ""},
        MatchCase{"YES", "", false, ""}, MatchCase{"*", "", false, ""},
        MatchCase{">", "   ", false, ""},
        // whole words, exact case
        MatchCase{"YES", "YESS", false, ""}, MatchCase{"YES", "yes", false, ""},
        MatchCase{"YESS", "YES", false, ""},
        // tabs are blanks
        MatchCase{"IT IS >", "IT\tIS\tRED", true, "RED"},
        // "?" is exactly one word
        MatchCase{"? IS ?", "IT IS RED", true, ""},
        MatchCase{"? IS ?", "IT IS VERY RED", false, ""},
        MatchCase{"?X IS RED", "?X IS RED", true, ""},  // a longer word is a literal
        MatchCase{"?X IS RED", "IT IS RED", false, ""},
        // a ">" in the middle, and two of them: all words land in one capture in text order
        MatchCase{"> IS RED", "THE BIG BALL IS RED", true, "THE BIG BALL"},
        MatchCase{"> AND >", "A B AND C D", true, "A B C D"},
        // the earliest literal with which the rest matches
        MatchCase{"* YES >", "YES YES NO YES MAYBE", true, "NO YES MAYBE"},
        // a text word "*" is compared as a literal first, without the wildcard alternatives
        MatchCase{"* B", "* B", true, ""}, MatchCase{"* B", "* A B", false, ""},
        MatchCase{"> B", "> X B", false, ""}));

TEST(Matcher, OtherControlCharactersAndHighCodesSeparateWords) {
    WordsText capture;
    EXPECT_TRUE(matchAndCapture("IT IS >", "IT\x01IS\x1F\x7F\xC8RED\r\n", capture));
    EXPECT_EQ(capture.view(), "\x7F RED");  // 0x7F is a word character
    EXPECT_TRUE(matchAndCapture("IT IS >", "\x80IT\xFFIS\x9BRED\x80", capture));
    EXPECT_EQ(capture.view(), "RED");
    EXPECT_TRUE(matchAndCapture("* YES *", "\x01OH\x02YES\x03\x04NO\x05", capture));
    EXPECT_TRUE(matchAndCapture("", "\x01\x02\x80\xFF", capture));  // separators only
    EXPECT_TRUE(matchAndCapture("* \x80", "A \x80", capture));      // both of one word
    EXPECT_TRUE(matchAndCapture("A\x90 B", "A B", capture));
}

TEST(Matcher, MatchPatternPrependsToTheCaptureOnlyOnSuccess) {
    WordsText capture("OLD ");
    EXPECT_TRUE(matchPattern("IT IS >", "IT IS A  RED BALL", capture));
    EXPECT_EQ(capture.view(), "A RED BALL OLD ");

    WordsText kept("KEEP ME");
    EXPECT_FALSE(matchPattern("IT IS >", "IT WAS A RED BALL", kept));
    EXPECT_EQ(kept.view(), "KEEP ME");
    // the capture's words would be collected on the way back, but the last word fails
    EXPECT_FALSE(matchPattern("IT IS > YES", "IT IS A RED BALL", kept));
    EXPECT_EQ(kept.view(), "KEEP ME");
    // no ">": the capture is untouched even on success
    EXPECT_TRUE(matchPattern("* YES *", "OH YES PLEASE", kept));
    EXPECT_EQ(kept.view(), "KEEP ME");
}

TEST(Matcher, EqualityOfWordSequences) {
    EXPECT_TRUE(matchPattern("BASEBALL BAT", "  BASEBALL   BAT "));
    EXPECT_FALSE(matchPattern("BASEBALL BAT", "BASEBALL"));
    EXPECT_FALSE(matchPattern("BASEBALL", "BASEBALL BAT"));
    EXPECT_FALSE(matchPattern("BAT BASEBALL", "BASEBALL BAT"));
}

TEST(Matcher, WordStepsReadNothingBehindTheTerminator) {
    const char text[] = "  IT IS";
    EXPECT_EQ(skipBlanks(text), text + 2);
    EXPECT_EQ(nextWord(text + 2), text + 5);
    EXPECT_EQ(nextWord(text + 5), text + 7);
    EXPECT_EQ(*nextWord(text + 7), 0);
    EXPECT_TRUE(wordEquals("IS", "IS"));
    EXPECT_TRUE(wordEquals("IS A", "IS B"));
    EXPECT_FALSE(wordEquals("IS", "ISN"));
    EXPECT_FALSE(wordEquals("ISN", "IS"));
    EXPECT_TRUE(wordEquals("? A", "WHATEVER"));
}

TEST(Matcher, CaptureThatWouldOverflowIsCutAtItsCapacity) {
    Text<10> small;
    std::string words;
    for (int i = 0; i < 20; ++i) words += " WORD";
    EXPECT_TRUE(matchAndCapture("IT >", ("IT" + words).c_str(), small));
    EXPECT_EQ(small.view(), "WORD WORD");  // the cut-off separator is not left behind

    WordsText capture;
    std::string line = "A";
    for (int i = 0; i < 67; ++i) line += " B";  // 135 characters, 68 words: the capture fits
    ASSERT_EQ(line.size(), 135u);
    EXPECT_TRUE(matchAndCapture("A >", line.c_str(), capture));
    EXPECT_EQ(capture.length(), 133u);
}

// However long the text, a wildcard walks it in one level.
TEST(Matcher, RecursionDepthIsThePatternsWordsPlusOne) {
    std::string line = "Z";
    for (int i = 0; i < 67; ++i) line += " Z";
    WordsText capture;
    MatchProbe probe;
    EXPECT_FALSE(matchPattern("* YES", line.c_str(), capture, probe));
    EXPECT_EQ(probe.deepest, 1);  // YES is told from each Z without a level of its own
    EXPECT_EQ(probe.depth, 0);

    MatchProbe matched;
    EXPECT_TRUE(matchPattern("> Z Z", line.c_str(), capture, matched));
    EXPECT_EQ(matched.deepest, 4);

    MatchProbe literal;
    EXPECT_FALSE(matchPattern("YES *", line.c_str(), capture, literal));
    EXPECT_EQ(literal.deepest, 1);
}

}  // namespace
