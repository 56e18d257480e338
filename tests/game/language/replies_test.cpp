/*
 * Pins down how a typed reply is read as a yes, a no, a name or a command. The table scans report
 * to a RecordingEffects, which logs a C when a scan starts and a T for each pattern that misses,
 * so the step count tells at which entry a table matched. classify sends one recorder through the
 * no table and then, failing that, the yes table, so the counts add up.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/language/language.h"
#include "scan_effects_double.h"

using namespace game;

namespace {

// As every yes/no question of the game asks: the no table first.
std::string classify(const char* reply, RecordingEffects& effects) {
    if (isNoReply(reply, effects)) return "no";
    if (isYesReply(reply, effects)) return "yes";
    return "neither";
}

std::string steps(int count) {
    return std::string(static_cast<std::size_t>(count), 'T');
}

TEST(Replies, YesIsYesAfterThirtyFiveThinkingSteps) {
    RecordingEffects effects;
    EXPECT_EQ(classify("YES", effects), "yes");
    EXPECT_EQ(effects.steps, 35);
    EXPECT_EQ(effects.clears, 2);
    // The no table is run through whole, 17 misses, before the yes table matches after 18 more: 17
    // + 18 = 35. The matching pattern itself adds no T.
    EXPECT_EQ(effects.log, "C" + steps(17) + "C" + steps(18));
}

TEST(Replies, NoIsNoAfterThirteenThinkingSteps) {
    RecordingEffects effects;
    EXPECT_EQ(classify("NO", effects), "no");
    EXPECT_EQ(effects.steps, 13);
    EXPECT_EQ(effects.log, "C" + steps(13));
}

struct ReplyCase {
    const char* reply;
    const char* verdict;
    int thinkingSteps;
};

class Classification : public testing::TestWithParam<ReplyCase> {};

TEST_P(Classification, NoTableFirstThenYesTable) {
    RecordingEffects effects;
    EXPECT_EQ(classify(GetParam().reply, effects), GetParam().verdict);
    EXPECT_EQ(effects.steps, GetParam().thinkingSteps);
}

// A yes is written as 17 plus its misses in the yes table, a no as its misses in the no table
// alone. Both tables together hold 42 patterns, so 42 means that neither matched; lower-case yes
// ends there too, as the scan does not fold case.
INSTANTIATE_TEST_SUITE_P(
    Replies, Classification,
    testing::Values(ReplyCase{"I THINK SO", "neither", 42}, ReplyCase{"YEAH", "neither", 42},
                    ReplyCase{"NOPE", "neither", 42}, ReplyCase{"I KNOW", "neither", 42},
                    ReplyCase{"", "neither", 42}, ReplyCase{"Y", "yes", 17 + 22},
                    ReplyCase{"N", "no", 16}, ReplyCase{"Y OK", "yes", 17 + 15},
                    ReplyCase{"YES N", "yes", 17 + 6}, ReplyCase{"OK SURE", "yes", 17 + 9},
                    ReplyCase{"NO WAY", "no", 5}, ReplyCase{"DONT KNOW", "no", 7},
                    ReplyCase{"NOT SURE", "no", 4}, ReplyCase{"OF COURSE NOT", "no", 8},
                    ReplyCase{"  OF   COURSE  ", "yes", 17 + 20},
                    ReplyCase{"I SAID FORGET IT", "no", 10},
                    ReplyCase{"WELL I AM CERTAINLY SURE OF IT", "yes", 17 + 1},
                    ReplyCase{"yes", "neither", 42}));

TEST(Replies, ScanStopsAtTheEmptyPatternAndClearsTheCapture) {
    RecordingEffects effects;
    WordsText capture("STALE");
    const char* empty[] = {""};
    // The capture starts as STALE so that the clearing shows. An empty first entry ends the scan
    // at once, even for an empty reply, and costs no step.
    EXPECT_FALSE(scanPatternTable(empty, "", capture, effects));
    EXPECT_TRUE(capture.empty());
    EXPECT_EQ(effects.log, "C");

    // a pattern that could not be built never matches but costs its thinking step
    const char* withHole[] = {nullptr, "IT >", "", "NEVER TRIED >"};
    EXPECT_TRUE(scanPatternTable(withHole, "IT ROLLS", capture, effects));
    EXPECT_EQ(capture.view(), "ROLLS");
    // The first C is from the scan above, as effects is not reset; then come this scan's C and the
    // T for the null entry.
    EXPECT_EQ(effects.log, "CCT");
    // The fourth entry would match this text, but the empty one before it ends the table.
    EXPECT_FALSE(scanPatternTable(withHole, "NEVER TRIED X", capture, effects));
    EXPECT_TRUE(capture.empty());
}

struct NameCase {
    const char* answer;
    const char* name;
    int thinkingSteps;
};

class LeadingWords : public testing::TestWithParam<NameCase> {};

TEST_P(LeadingWords, StripNamePrefix) {
    RecordingEffects effects;
    WordsText name(GetParam().answer);
    stripNamePrefix(name, effects);
    EXPECT_EQ(name.view(), GetParam().name);
    EXPECT_EQ(effects.clears, 1);
    EXPECT_EQ(effects.steps, GetParam().thinkingSteps);
}

// At most one prefix is taken off: THE A BALL keeps its A. A prefix needs a word after it, so A
// alone misses all seven patterns. After a match the rest has single blanks; without one, just the
// trailing blanks go.
INSTANTIATE_TEST_SUITE_P(
    Replies, LeadingWords,
    testing::Values(NameCase{"A BASEBALL BAT", "BASEBALL BAT", 0},
                    NameCase{"I WAS THINKING OF AN APPLE", "APPLE", 3},
                    NameCase{"MY DOG", "DOG", 4}, NameCase{"MY  BIG  DOG", "BIG DOG", 4},
                    NameCase{"THE A BALL", "A BALL", 6}, NameCase{"A", "A", 7},
                    NameCase{"AN", "AN", 7}, NameCase{"THE", "THE", 7},
                    NameCase{"I WAS THINKING OF THE MOON", "I WAS THINKING OF THE MOON", 7},
                    NameCase{"A BALL   ", "BALL", 0}, NameCase{"BALL  ", "BALL", 7},
                    NameCase{"  BIG  BALL", "  BIG  BALL", 7}, NameCase{"   ", "", 7}));

struct CommandCase {
    const char* reply;
    Command command;
};

class Commands : public testing::TestWithParam<CommandCase> {};

TEST_P(Commands, WholeWordsInTableOrder) {
    EXPECT_EQ(findCommand(GetParam().reply), GetParam().command);
}

// The order of the table decides, not the order in the reply: QUIT AND SAVE gives Save, and QUIT
// OR HELP gives Help.
INSTANTIATE_TEST_SUITE_P(
    Replies, Commands,
    testing::Values(CommandCase{"HELP", Command::Help},
                    CommandCase{"PLEASE HELP ME", Command::Help},
                    CommandCase{"I NEED HELP", Command::Help},
                    CommandCase{"HELP ME", Command::Help}, CommandCase{"  SAVE  ", Command::Save},
                    CommandCase{"QUIT", Command::Quit}, CommandCase{"SAVE AND QUIT", Command::Save},
                    CommandCase{"QUIT AND SAVE", Command::Save},
                    CommandCase{"QUIT OR HELP", Command::Help},
                    CommandCase{"HELPME", Command::None}, CommandCase{"help", Command::None},
                    CommandCase{"YES", Command::None}, CommandCase{"", Command::None}));

}  // namespace
