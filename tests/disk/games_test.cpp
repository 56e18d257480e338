// The built-in game as built into GAMES, read back by the game's own reader and played with
// the game's own candidate search.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "disk/tools/knowtext/knowledge_text.h"

namespace {

// Fixture that reads GAMES from the disk folder into a fresh kb ahead of each test. A failed read
// is fatal in SetUp, so googletest skips the test body and no test walks a half-filled base.
class BuiltInGame : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(disk::readKnowledge(QZ_DISK_DIR "/GAMES", kb, error)) << error;
    }
    game::KnowledgeBase kb;
};

TEST_F(BuiltInGame, IsSportsEquipmentInAtMostHalfOfThePool) {
    const disk::KnowledgeFigures figures = disk::measureKnowledge(kb);
    EXPECT_GE(figures.things, 40u);
    // A thing count alone would not show how much room is left for what players teach, so the pool
    // bytes in use are held to half as well.
    EXPECT_LE(kb.used(), game::kPoolSize / 2);
    std::set<game::FeatureKind> kinds;
    // A ThingRef or LinkRef that converts to false ends its list, so an empty list gives no round
    // at all.
    for (game::ThingRef t = kb.things(); t; t = game::thingNext(kb, t))
        for (game::LinkRef l = game::thingFeatures(kb, t); l; l = game::linkNext(kb, l))
            kinds.insert(game::featureKind(kb, game::linkFeature(kb, l)));
    // Comparing whole sets checks both ways: a missing kind fails, and so does a kind beyond these
    // three.
    EXPECT_EQ(kinds, (std::set<game::FeatureKind>{game::FeatureKind::Does, game::FeatureKind::Is,
                                                  game::FeatureKind::Has}));
}

TEST_F(BuiltInGame, HasNoTwoThingsWithTheSameFeatures) {
    for (const auto& [first, second] : disk::sameFeatureSets(kb))
        ADD_FAILURE() << game::thingName(kb, second).view() << " has the features of "
                      << game::thingName(kb, first).view();
}

// Every thing, in many turns with different random choices: a player who answers truly
// hears the right name at the first guess.
TEST_F(BuiltInGame, GuessesEveryThingAtTheFirstGuessOfATruthfulPlayer) {
    constexpr int kSeeds = 200;
    int things = 0;
    // The assertions inside are fatal, so the first thing and seed that go wrong end the test and
    // are named in its message.
    for (game::ThingRef t = kb.things(); t; t = game::thingNext(kb, t), ++things) {
        for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
            // New effects for every turn tie the random choices to this seed alone, so a failing
            // turn can be repeated by itself.
            disk::QuietEffects effects(seed);
            const disk::Play play = disk::playTruthfully(kb, effects, t);
            ASSERT_EQ(play.guessed, t) << game::thingName(kb, t).view() << ", seed " << seed;
            ASSERT_EQ(play.guesses, 1) << game::thingName(kb, t).view() << ", seed " << seed;
            ASSERT_GE(play.questions, 1);
        }
    }
    // Without this count an empty base would pass, since the loops above would have nothing to
    // play.
    EXPECT_GE(things, 40);
}

// The play above can fail: two things with the same features are found out.
TEST(TruthfulPlay, FindsAThingThatIsNeverTheFirstGuess) {
    game::KnowledgeBase kb;
    // BALL and ORANGE share their one feature, so no answer can part them, while LONG sets BAT
    // apart from both.
    disk::KnowledgeText text{{{"BALL", {{game::FeatureKind::Is, "ROUND", 1}}, 1},
                              {"ORANGE", {{game::FeatureKind::Is, "ROUND", 3}}, 2},
                              {"BAT", {{game::FeatureKind::Is, "LONG", 5}}, 4}}};
    std::string error;
    ASSERT_TRUE(disk::placeKnowledge(text, "test", kb, error)) << error;
    const game::ThingRef ball = kb.things();
    const game::ThingRef orange = game::thingNext(kb, ball);
    const game::ThingRef bat = game::thingNext(kb, orange);

    disk::QuietEffects effects(7);
    const disk::Play forOrange = disk::playTruthfully(kb, effects, orange);
    EXPECT_EQ(forOrange.guesses, 2);  // BALL first
    EXPECT_EQ(forOrange.guessed, orange);
    // The same effects serve a second turn, so thinkingSteps below is read after both turns.
    const disk::Play forBat = disk::playTruthfully(kb, effects, bat);
    EXPECT_EQ(forBat.guesses, 1);
    EXPECT_EQ(forBat.guessed, bat);
    EXPECT_GE(forBat.questions, 1);
    EXPECT_GT(effects.thinkingSteps, 0);

    // A pair holds the earlier thing first and the later one second, the order in which they are
    // guessed.
    const auto same = disk::sameFeatureSets(kb);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].first, ball);
    EXPECT_EQ(same[0].second, orange);
}

}  // namespace
