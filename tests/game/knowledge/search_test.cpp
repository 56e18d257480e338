/*
 * Exercises the search that plays the guessing game over a small knowledge store: choosing the
 * next question, ruling things out by an answer and picking a guess. The random draw, the power
 * function and the link-removal helpers are tested as well. Tests build their store through the
 * fixture, set every flag with markAllCandidates, then pick or eliminate and check the flags and
 * the counters in the scripted effects. Since the random bytes are scripted, each pick can be
 * worked out by hand.
 */
#include <gtest/gtest.h>

#include "game/knowledge/knowledge.h"
#include "knowledge_effects_double.h"

using namespace game;

namespace {

class Search : public testing::Test {
  protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a store
    // whose pool was not allocated.
    void SetUp() override { ASSERT_TRUE(allocatePool(kb)); }

    FeatureRef feature(const char* text) {
        return placeFeature(kb, fx, text, FeatureKind::Is, true);
    }
    // Links are appended in argument order, which decides what counts as a thing's first askable
    // feature. Things join the store's list in the order of the calls, and the guessing and
    // picking tests depend on that.
    ThingRef thing(const char* name, std::initializer_list<FeatureRef> features = {}) {
        ThingRef t = placeThing(kb, fx, name, true, {}, {});
        for (FeatureRef f : features) appendLink(kb, t, placeLink(kb, fx, f, {}));
        appendThing(kb, t);
        return t;
    }

    KnowledgeBase kb;
    ScriptedEffects fx;
};

TEST_F(Search, AnEmptyStoreHasNoQuestionAndNoGuess) {
    markAllCandidates(kb);
    EXPECT_FALSE(pickQuestion(kb, fx));
    EXPECT_FALSE(firstCandidate(kb, fx));
    EXPECT_EQ(fx.thinkingSteps, 0);
    EXPECT_EQ(fx.randomCalls, 0);
}

TEST_F(Search, PickQuestionChoosesAmongThingsWithAnAskableFeature) {
    FeatureRef round = feature("ROUND");
    FeatureRef red = feature("RED");
    FeatureRef wood = feature("WOOD");
    thing("BALL", {round, red});
    thing("GHOST");  // no features: never gives a question
    thing("BAT", {wood, red});

    markAllCandidates(kb);
    fx.bytes = {0x02};  // two things qualify: mask 3, drawn 2: the second of them
    EXPECT_EQ(pickQuestion(kb, fx), wood);
    EXPECT_EQ(fx.thinkingSteps, 3 + 3);  // counting pass, then up to the chosen thing

    fx.thinkingSteps = 0;
    // 1 & 3 = 1 picks the first qualifying thing, BALL, so the second pass ends after one step.
    fx.bytes = {0x01};
    EXPECT_EQ(pickQuestion(kb, fx), round);  // the first askable feature of the thing
    EXPECT_EQ(fx.thinkingSteps, 3 + 1);

    // BALL still qualifies through RED, so the same draw now yields its second feature.
    setAskable(kb, round, false);
    fx.bytes = {0x01};
    EXPECT_EQ(pickQuestion(kb, fx), red);
    setAskable(kb, red, false);
    setAskable(kb, wood, false);
    // With all three features closed no thing qualifies, and the pick must give up before drawing
    // a byte.
    fx.randomCalls = 0;
    EXPECT_FALSE(pickQuestion(kb, fx));
    EXPECT_EQ(fx.randomCalls, 0);

    // markAllCandidates restores every flag
    setCandidate(kb, kb.things(), false);
    markAllCandidates(kb);
    EXPECT_TRUE(isCandidate(kb, kb.things()));
    EXPECT_TRUE(isAskable(kb, round));
    EXPECT_TRUE(isAskable(kb, wood));
}

TEST_F(Search, OnlyCandidatesGiveQuestionsEvenTheLastOne) {
    FeatureRef round = feature("ROUND");
    FeatureRef red = feature("RED");
    ThingRef ball = thing("BALL", {round, red});
    thing("BAT", {feature("WOOD")});
    markAllCandidates(kb);
    eliminate(kb, true, round);  // BAT is ruled out
    fx.bytes = {0xFF};           // one thing left: mask 1
    EXPECT_EQ(pickQuestion(kb, fx), round);
    setAskable(kb, round, false);
    // The script is used up, so the double supplies 0x01, which under mask 1 again selects the one
    // remaining thing.
    EXPECT_EQ(pickQuestion(kb, fx), red);  // asked before the thing is guessed
    EXPECT_EQ(firstAskableFeature(kb, ball), red);
}

TEST_F(Search, EliminateRulesOutWhatContradictsTheAnswer) {
    FeatureRef red = feature("RED");
    ThingRef ball = thing("BALL", {red});
    ThingRef bat = thing("BAT", {feature("WOOD")});
    ThingRef apple = thing("APPLE", {feature("SWEET"), red});
    ThingRef ghost = thing("GHOST");

    markAllCandidates(kb);
    eliminate(kb, true, red);
    EXPECT_TRUE(isCandidate(kb, ball));
    EXPECT_FALSE(isCandidate(kb, bat));
    EXPECT_TRUE(isCandidate(kb, apple));
    EXPECT_FALSE(isCandidate(kb, ghost));  // any yes rules out a thing without features

    markAllCandidates(kb);
    // BAT lacks RED, so a "no" alone would keep it. Clearing its flag first shows that eliminate
    // never sets a flag back.
    setCandidate(kb, bat, false);
    eliminate(kb, false, red);
    EXPECT_FALSE(isCandidate(kb, ball));
    EXPECT_FALSE(isCandidate(kb, bat));  // ruled out stays ruled out
    EXPECT_FALSE(isCandidate(kb, apple));
    EXPECT_TRUE(isCandidate(kb, ghost));
    EXPECT_EQ(fx.thinkingSteps, 0);

    // features are compared by record, not by text
    FeatureRef otherRed = feature("RED");
    markAllCandidates(kb);
    // BALL links to the first RED record only, so a "yes" to the second record with the same text
    // rules it out.
    eliminate(kb, true, otherRed);
    EXPECT_FALSE(isCandidate(kb, ball));
    EXPECT_FALSE(hasFeature(kb, thingFeatures(kb, ball), otherRed));
    EXPECT_TRUE(hasFeature(kb, thingFeatures(kb, apple), red));
    EXPECT_FALSE(hasFeature(kb, LinkRef{}, red));
}

TEST_F(Search, GuessesGoThroughTheCandidatesOldestFirst) {
    ThingRef a = thing("A");
    ThingRef b = thing("B");
    ThingRef c = thing("C");
    markAllCandidates(kb);
    setCandidate(kb, a, false);
    EXPECT_EQ(firstCandidate(kb, fx), b);
    // One step for the skipped A and one for B: ruled-out things count as steps too.
    EXPECT_EQ(fx.thinkingSteps, 2);
    setCandidate(kb, b, false);
    EXPECT_EQ(firstCandidate(kb, fx), c);
    setCandidate(kb, c, false);
    fx.thinkingSteps = 0;
    EXPECT_FALSE(firstCandidate(kb, fx));
    EXPECT_EQ(fx.thinkingSteps, 3);
}

// One draw from 1 to n. The byte is masked with the smallest 2^k - 1 not below n, a zero is drawn
// again, and a value above n is reduced by n. For n = 5 and byte 0x06 the mask is 7, and 6 - 5
// gives 1. With n = 0 nothing is drawn and the result is 0.
struct DrawCase {
    int n;
    std::vector<std::uint8_t> bytes;
    int result;
    int calls;
};

class RandomUpTo : public testing::TestWithParam<DrawCase> {};

TEST_P(RandomUpTo, MaskRetryAndReduction) {
    ScriptedEffects fx;
    fx.bytes.assign(GetParam().bytes.begin(), GetParam().bytes.end());
    EXPECT_EQ(randomUpTo(GetParam().n, fx), GetParam().result);
    // An exhausted script quietly yields 0x01, so the call count is what reveals a draw too many.
    EXPECT_EQ(fx.randomCalls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    Search, RandomUpTo,
    testing::Values(DrawCase{1, {0x00, 0xFE, 0x01}, 1, 3},  // mask 1: zeros are drawn again
                    DrawCase{1, {0xFF}, 1, 1}, DrawCase{3, {0x03}, 3, 1},  // mask 3: no reduction
                    DrawCase{3, {0xFC, 0x06}, 2, 2},                       // 0xFC & 3 = 0: again
                    DrawCase{4, {0x0C}, 4, 1},                             // mask 7: 12 & 7 = 4
                    DrawCase{4, {0x07}, 3, 1},                             // 7 - 4
                    DrawCase{5, {0x06}, 1, 1}, DrawCase{5, {0x07}, 2, 1}, DrawCase{7, {0x07}, 7, 1},
                    DrawCase{8, {0x0F}, 7, 1},     // mask 15
                    DrawCase{100, {0xFF}, 27, 1},  // mask 127: 127-100
                    DrawCase{255, {0xFF}, 255, 1},
                    DrawCase{256, {0xFF}, 255, 1},  // 8 bits drawn: never above 255
                    DrawCase{1000, {0xFF}, 255, 1}, DrawCase{0, {}, 0, 0}));

TEST(Power, RepeatedSixteenBitMultiplication) {
    EXPECT_EQ(power(2, 0), 1);
    EXPECT_EQ(power(7, 0), 1);
    EXPECT_EQ(power(2, 1), 2);
    EXPECT_EQ(power(2, 10), 1024);
    EXPECT_EQ(power(3, 3), 27);
    // The product wraps to signed 16 bits: 32768 reads as -32768, and one more doubling gives
    // 65536, whose low 16 bits are 0.
    EXPECT_EQ(power(2, 15), -32768);
    EXPECT_EQ(power(2, 16), 0);
    EXPECT_EQ(power(-2, 3), -8);
}

TEST_F(Search, RemoveLinkUnlinksTheFirstLinkToTheFeature) {
    FeatureRef a = feature("A"), b = feature("B"), c = feature("C"), d = feature("D");
    ThingRef t = thing("T", {a, b, c});
    LinkRef first = thingFeatures(kb, t);
    LinkRef second = linkNext(kb, first);
    LinkRef third = linkNext(kb, second);

    std::uint16_t used = kb.used();
    // The first link has no predecessor, so removing it has to change the list head stored in the
    // thing itself.
    EXPECT_TRUE(removeLink(kb, t, a));
    EXPECT_EQ(thingFeatures(kb, t), second);  // the second link became the first
    EXPECT_EQ(kb.used(), used);               // its space is not given back

    EXPECT_FALSE(removeLink(kb, t, d));
    EXPECT_EQ(countLinks(kb, thingFeatures(kb, t)), 2);

    // The same removal on a list whose head is a plain variable. It now holds B and C, so removing
    // C leaves the head alone and only clears B's next.
    LinkRef local = second;
    EXPECT_TRUE(removeLink(kb, local, c));
    EXPECT_EQ(local, second);
    EXPECT_FALSE(linkNext(kb, second));
    EXPECT_NE(third, LinkRef{});

    LinkRef empty;
    EXPECT_FALSE(removeLink(kb, empty, a));
    EXPECT_FALSE(empty);
}

TEST_F(Search, DropKnownFeaturesRemovesWhatTheThingAlreadyHas) {
    FeatureRef red = feature("RED"), round = feature("ROUND"), wood = feature("WOOD");
    ThingRef ball = thing("BALL", {red, round});

    // The only link is a known one, so the caller's head variable itself must become empty.
    LinkRef taught = placeLink(kb, fx, round, {});
    dropKnownFeatures(kb, thingFeatures(kb, ball), taught);
    EXPECT_FALSE(taught);

    LinkRef fresh = placeLink(kb, fx, wood, {});
    LinkRef kept = fresh;
    dropKnownFeatures(kb, thingFeatures(kb, ball), fresh);
    EXPECT_EQ(fresh, kept);
    EXPECT_FALSE(linkNext(kb, fresh));

    // several links: only the known ones go, the rest keep their order
    LinkRef list;
    // RED, WOOD, RED, ROUND against a thing with RED and ROUND: known links go from the front, the
    // middle and the end, a repeated one included, and WOOD becomes the head.
    for (FeatureRef f : {red, wood, red, round}) appendLink(kb, list, placeLink(kb, fx, f, {}));
    dropKnownFeatures(kb, thingFeatures(kb, ball), list);
    EXPECT_EQ(countLinks(kb, list), 1);
    EXPECT_EQ(linkFeature(kb, list), wood);
}

}  // namespace
