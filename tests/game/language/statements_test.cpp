/*
 * Checks how a sentence about a named thing is turned into a fact of the kind Is, Has or Does with
 * a feature text. parseFact tries the three parsers in a fixed order with one result and one
 * recorder, and the first match ends the search. Each parser scans patterns built around the name,
 * in which > stands for the captured words, and may then adjust the capture by dropping an S or
 * adding an article. The later tests look at the built tables, at very long names and at the S
 * helpers by themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/language/language.h"
#include "scan_effects_double.h"

using namespace game;

namespace {

struct Fact {
    std::string kind;  // "Is", "Has", "Does" or "none"
    std::string text;
};

// The learning dialogue's order: IS, then HAS, then DOES, with one result text.
Fact parseFact(const char* sentence, const char* name, RecordingEffects& effects) {
    // Shared by the three tries. A try that fails leaves it empty, so the last return below
    // carries no leftover words.
    WordsText result;
    // DOES has to come last because its patterns are the loosest: IT followed by words would also
    // take IT HAS STITCHES, and would make HA STITCHES of it once the verb had lost its S.
    if (parseIsStatement(sentence, name, result, effects))
        return {"Is", std::string(result.view())};
    if (parseHasStatement(sentence, name, result, effects)) {
        return {"Has", std::string(result.view())};
    }
    if (parseDoesStatement(sentence, name, result, effects)) {
        return {"Does", std::string(result.view())};
    }
    return {"none", std::string(result.view())};
}

struct SentenceCase {
    const char* sentence;
    const char* name;
    const char* kind;
    const char* text;
};

class Sentences : public testing::TestWithParam<SentenceCase> {};

TEST_P(Sentences, KindAndFeatureText) {
    RecordingEffects effects;
    Fact fact = parseFact(GetParam().sentence, GetParam().name, effects);
    EXPECT_EQ(fact.kind, GetParam().kind);
    EXPECT_EQ(fact.text, GetParam().text);
}

// After a plural subject, a feature such as BALLS becomes singular and gets an article, A BALL,
// while SMALL BALLS stays, its first word having no final S. KIND OF and TYPE OF are cut away and
// an article is put before the rest. In a DOES sentence the verb loses its S after a singular
// subject, so FLIES FAR gives FLIE FAR; FLY FAR after a plural stays as typed.
INSTANTIATE_TEST_SUITE_P(
    Worked, Sentences,
    testing::Values(
        SentenceCase{"IT IS HARD", "BASEBALL", "Is", "HARD"},
        SentenceCase{"ITS WHITE", "BASEBALL", "Is", "WHITE"},
        SentenceCase{"IT IS A BALL", "BASEBALL", "Is", "A BALL"},
        SentenceCase{"BASEBALL IS FUN", "BASEBALL", "Is", "FUN"},
        SentenceCase{"ALL BASEBALLS ARE WHITE", "BASEBALL", "Is", "WHITE"},
        SentenceCase{"THEYRE SMALL", "BASEBALL", "Is", "SMALL"},
        SentenceCase{"BASEBALLS ARE BALLS", "BASEBALL", "Is", "A BALL"},
        SentenceCase{"THEY ARE UMBRELLAS", "BASEBALL", "Is", "AN UMBRELLA"},
        SentenceCase{"THEY ARE SMALL BALLS", "BASEBALL", "Is", "SMALL BALLS"},
        SentenceCase{"A BASEBALL IS A KIND OF BALL", "BASEBALL", "Is", "A BALL"},
        SentenceCase{"AN APPLE IS A TYPE OF FRUIT", "APPLE", "Is", "A FRUIT"},
        SentenceCase{"A BASEBALL IS A KIND OF ORANGE TOY", "BASEBALL", "Is", "AN ORANGE TOY"},
        SentenceCase{"IT HAS STITCHES", "BASEBALL", "Has", "STITCHES"},
        SentenceCase{"THEY HAVE RED STITCHES", "BASEBALL", "Has", "RED STITCHES"},
        SentenceCase{"A BASEBALL HAS A CORK CENTER", "BASEBALL", "Has", "A CORK CENTER"},
        SentenceCase{"BASEBALLS HAVE SEAMS", "BASEBALL", "Has", "SEAMS"},
        SentenceCase{"IT BOUNCES", "BASEBALL", "Does", "BOUNCE"},
        SentenceCase{"A BASEBALL FLIES FAR", "BASEBALL", "Does", "FLIE FAR"},
        SentenceCase{"THEY BOUNCE", "BASEBALL", "Does", "BOUNCE"},
        SentenceCase{"BASEBALLS FLY FAR", "BASEBALL", "Does", "FLY FAR"},
        SentenceCase{"IT CAN FLOAT", "BASEBALL", "Does", "CAN FLOAT"},
        SentenceCase{"BATS HIT THEM", "BASEBALL", "none", ""}));

// The rules go by letters and not by meaning. GLASS loses an S like a plural, and KIND OF A BALL
// gets a second article, AN, because A is a vowel. The plural patterns add an S to the name, so
// the name GLASSES asks for GLASSESS ARE and misses GLASSES ARE CLEAR, while THEY ARE still works.
// A name of two words must appear whole.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, Sentences,
    testing::Values(
        // ">" needs a word: IT IS alone is a DOES sentence whose verb loses its S
        SentenceCase{"IT IS", "BASEBALL", "Does", "I"},
        SentenceCase{"THEY ARE GLASS", "BASEBALL", "Is", "A GLAS"},
        SentenceCase{"A BASEBALL IS A KIND OF A BALL", "BASEBALL", "Is", "AN A BALL"},
        SentenceCase{"GLASSES ARE CLEAR", "GLASSES", "none", ""},
        SentenceCase{"THEY ARE CLEAR", "GLASSES", "Is", "CLEAR"},
        SentenceCase{"A BASEBALL BAT IS A KIND OF BAT", "BASEBALL BAT", "Is", "A BAT"},
        SentenceCase{"A BAT IS WOOD", "BASEBALL BAT", "none", ""},
        SentenceCase{"IT HAS A SEAM", "BASEBALL", "Has", "A SEAM"},
        // blanks between words do not count, and the feature text has single blanks
        SentenceCase{"A  BASEBALL   BAT  IS  A  KIND  OF  BAT", "BASEBALL BAT", "Is", "A BAT"},
        SentenceCase{"IT  IS  VERY   HARD", "BASEBALL", "Is", "VERY HARD"},
        // the article is chosen by the first character only: Y and digits get "A"
        SentenceCase{"THEY ARE YELLOWS", "BALL", "Is", "A YELLOW"},
        SentenceCase{"THEY ARE 8S", "BALL", "Is", "A 8"},
        SentenceCase{"AN EGG IS A TYPE OF OVAL", "EGG", "Is", "AN OVAL"},
        SentenceCase{"AN EGG BREAKS EASILY", "EGG", "Does", "BREAK EASILY"}));

// Each pattern of the plural and kind-of tests, which the tables' own examples leave out.
INSTANTIATE_TEST_SUITE_P(
    SecondTests, Sentences,
    testing::Values(SentenceCase{"ALL BASEBALLS ARE BALLS", "BASEBALL", "Is", "A BALL"},
                    SentenceCase{"THEYRE UMBRELLAS", "BASEBALL", "Is", "AN UMBRELLA"},
                    SentenceCase{"A BASEBALL IS A TYPE OF BALL", "BASEBALL", "Is", "A BALL"},
                    SentenceCase{"AN APPLE IS A KIND OF FRUIT", "APPLE", "Is", "A FRUIT"}));

TEST(Statements, ThinkingStepsCountEveryMissedPatternOfEveryTable) {
    RecordingEffects effects;
    EXPECT_EQ(parseFact("IT BOUNCES", "BASEBALL", effects).kind, "Does");
    // One clear for each table scanned: IS and HAS fail in full before DOES is tried.
    EXPECT_EQ(effects.clears, 3);
    EXPECT_EQ(effects.steps, 13 + 6 + 2);  // DOES patterns 1 and 2 miss, 3 matches

    RecordingEffects none;
    EXPECT_EQ(parseFact("BATS HIT THEM", "BASEBALL", none).kind, "none");
    EXPECT_EQ(none.steps, 13 + 6 + 5);
}

TEST(Statements, FailureLeavesTheResultEmpty) {
    RecordingEffects effects;
    WordsText result("STALE");
    EXPECT_FALSE(parseIsStatement("BATS HIT THEM", "BASEBALL", result, effects));
    EXPECT_TRUE(result.empty());
    // Filled again before each parser; otherwise the emptiness left by the one before would let
    // the next check pass by itself.
    copyText(result, "STALE");
    EXPECT_FALSE(parseHasStatement("BATS HIT THEM", "BASEBALL", result, effects));
    EXPECT_TRUE(result.empty());
    copyText(result, "STALE");
    EXPECT_FALSE(parseDoesStatement("BATS HIT THEM", "BASEBALL", result, effects));
    EXPECT_TRUE(result.empty());
}

// The order of the entries matters. The KIND OF and TYPE OF patterns must stand before the plain A
// name IS one, which would also match such a sentence and capture A KIND OF BALL instead of BALL.
// Both A and AN forms are built for every name, whatever its first letter.
TEST(Statements, PatternsAreBuiltAroundTheName) {
    StatementTable is = buildStatementTable(StatementFamily::Is, "BASEBALL");
    const char* expected[] = {"ALL BASEBALLS ARE >",
                              "A BASEBALL IS A KIND OF >",
                              "A BASEBALL IS A TYPE OF >",
                              "BASEBALLS ARE >",
                              "AN BASEBALL IS A KIND OF >",
                              "AN BASEBALL IS A TYPE OF >",
                              "THEYRE >",
                              "THEY ARE >",
                              "AN BASEBALL IS >",
                              "A BASEBALL IS >",
                              "ITS >",
                              "IT IS >",
                              "BASEBALL IS >"};
    ASSERT_EQ(is.count, 13u);
    for (std::size_t i = 0; i < 13; ++i) EXPECT_EQ(is.patterns[i].view(), expected[i]) << i;
    // The empty entry right behind the last pattern is what ends a scan of the table, so it must
    // stand at index count.
    EXPECT_EQ(std::string_view(is.entries()[13]), "");

    StatementTable has = buildStatementTable(StatementFamily::Has, "BASEBALL BAT");
    ASSERT_EQ(has.count, 6u);
    EXPECT_EQ(has.patterns[0].view(), "BASEBALL BATS HAVE >");
    EXPECT_EQ(has.patterns[5].view(), "THEY HAVE >");
    EXPECT_EQ(std::string_view(has.entries()[6]), "");

    StatementTable does = buildStatementTable(StatementFamily::Does, "BAT");
    ASSERT_EQ(does.count, 5u);
    EXPECT_EQ(does.patterns[0].view(), "BATS >");
    EXPECT_EQ(does.patterns[4].view(), "AN BAT >");
}

// Words "W" with single blanks, exactly `length` characters, not ending in a blank.
std::string longName(std::size_t length) {
    std::string name(length, 'W');
    // Blanks go to the odd places, but never to the last one: length 5 gives "W W W" and length 4
    // gives "W WW".
    for (std::size_t i = 1; i + 1 < length; i += 2) name[i] = ' ';
    return name;
}

// The longest pattern is AN, the name and IS A KIND OF >, which makes 3 + 136 + 15 = 154
// characters. It just fits, so a longer fixed part in a pattern would need a larger pattern text
// as well.
TEST(Statements, NamesOfFullCapacityBuildEveryPatternWhole) {
    std::string name = longName(kTextCapacity);  // 136 characters
    StatementTable is = buildStatementTable(StatementFamily::Is, name.c_str());
    for (std::size_t i = 0; i < is.count; ++i) EXPECT_TRUE(is.built[i]) << i;

    RecordingEffects effects;
    std::string sentence = "A " + name + " IS A KIND OF BALL";
    Fact fact = parseFact(sentence.c_str(), name.c_str(), effects);
    EXPECT_EQ(fact.kind, "Is");
    EXPECT_EQ(fact.text, "A BALL");
}

TEST(Statements, PatternsTooLongForTheirTextAreLeftOutNotCut) {
    std::string name = longName(150);  // only from a knowledge file; no typed line is this long
    StatementTable is = buildStatementTable(StatementFamily::Is, name.c_str());
    EXPECT_FALSE(is.built[1]);  // "A " N " IS A KIND OF >": 168 characters
    EXPECT_TRUE(is.patterns[1].empty());
    // A pattern that was not built is a null entry, not an empty one. An empty entry would end the
    // scan here and hide the usable patterns behind it.
    EXPECT_EQ(is.entries()[1], nullptr);
    EXPECT_FALSE(is.built[12]);  // N " IS >": 155
    EXPECT_TRUE(is.built[11]);   // "IT IS >" needs no name
    StatementTable does = buildStatementTable(StatementFamily::Does, name.c_str());
    EXPECT_TRUE(does.built[0]);  // N "S >": 153

    // Cut to 154 characters, N " IS >" would lose its ">" and take this sentence.
    RecordingEffects effects;
    std::string sentence = name + " IS";
    EXPECT_EQ(parseFact(sentence.c_str(), name.c_str(), effects).kind, "none");
    EXPECT_EQ(effects.steps, 13 + 6 + 5);  // every table still counts every pattern

    RecordingEffects again;
    // ITS > is entry 10. With this name the entries 0 to 5, 8 and 9 are too long and null, so the
    // scan has to step over eight of them to reach it.
    EXPECT_EQ(parseFact("ITS RED", name.c_str(), again).text, "RED");
    std::string plural = name + "S ROLL";
    EXPECT_EQ(parseFact(plural.c_str(), name.c_str(), again).text, "ROLL");
}

// An S is word-final when a blank or the terminator follows it. An index at or behind the
// terminator gives false instead of reading on.
TEST(Statements, PluralSSteps) {
    EXPECT_TRUE(isWordFinalS("BALLS ARE", 4));
    EXPECT_TRUE(isWordFinalS("BALLs", 4));   // lower case as well
    EXPECT_FALSE(isWordFinalS("GLASS", 3));  // another S follows
    EXPECT_FALSE(isWordFinalS("BALLS", 5));  // the terminator
    EXPECT_FALSE(isWordFinalS("BALLS", 99));

    EXPECT_TRUE(firstWordEndsInS("BALLS ARE ROUND"));
    EXPECT_TRUE(firstWordEndsInS("S"));
    EXPECT_FALSE(firstWordEndsInS("BALL IS"));
    EXPECT_FALSE(firstWordEndsInS(" BALLS"));  // begins with a blank
    EXPECT_FALSE(firstWordEndsInS(""));

    struct {
        const char* before;
        const char* after;
    } drops[] = {{"BALLS", "BALL"},
                 {"GLASS", "GLAS"},
                 {"BOUNCES HIGH", "BOUNCE HIGH"},
                 {"BALL IS", "BALL IS"},
                 {"SEE SAWS", "SEE SAWS"},
                 {"SS", "S"},
                 {" BALLS", " BALLS"},
                 {"", ""},
                 {"BUSES", "BUSE"}};
    // Just the first word is looked at, so SEE SAWS stays, and a leading blank makes that word
    // empty. One S goes at a time: SS leaves S, and in BUSES the inner S is kept because an E
    // follows it.
    for (auto& d : drops) {
        WordsText t(d.before);
        dropFirstWordS(t);
        EXPECT_EQ(t.view(), d.after) << d.before;
    }
}

}  // namespace
