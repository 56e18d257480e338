// The knowledge file: its layout byte for byte, round trips through the pool, the limits of
// the layout, and files that cannot be read.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "saved_run.h"

namespace {

using namespace std::string_view_literals;
using saved_test::Bytes;
using saved_test::Context;
using saved_test::GameModel;
using saved_test::kBallAndBat;
using saved_test::kBallAndBatFile;
using saved_test::ScratchDir;
using saved_test::ScriptRun;

using saved_test::kDoes;
using saved_test::kHas;
using saved_test::kIs;

// The view carries its own length, so zero bytes in the middle are copied as well. Literals passed
// here need the sv suffix when they contain \x00, because a plain C string would end at the first
// zero.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Things, then features, then links, each right behind the one before, from position 4.
void expectCompactLayout(const game::KnowledgeBase& kb, const GameModel& game) {
    // This walks the expected sizes alongside the stored lists. A thing takes 8 bytes plus its
    // name, a feature 5 plus its text, a link 4. With BALL and BAT, the second thing is expected
    // at 4 + 8 + 4 = 16 and the first feature at 16 + 8 + 3 = 27.
    std::uint32_t position = game::kFirstRecordPos;
    game::ThingRef thing = kb.things();
    for (const auto& t : game.things) {
        // The reference after the last thing has position 0, which never equals the expected
        // position, so a store with too few things stops here before the null reference is
        // followed. ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(thing.pos, position) << t.name;
        position += 8 + t.name.size();
        thing = game::thingNext(kb, thing);
    }
    // A reference left over here means that the store holds more things than the model.
    EXPECT_FALSE(thing);
    // The features lie in index order, which is the order of their first reference.
    std::vector<std::uint32_t> featureAt;
    // Features have no list of their own to walk, so only their expected positions are noted here.
    // They are compared further down, when a link leads to them.
    for (const auto& f : game.features) {
        featureAt.push_back(position);
        position += 5 + f.text.size();
    }
    thing = kb.things();
    for (const auto& t : game.things) {
        // All links of one thing lie together, in list order, before the first link of the next
        // thing; position therefore runs on across things and is not reset.
        game::LinkRef link = game::thingFeatures(kb, thing);
        if (t.features.empty()) {
            EXPECT_FALSE(link) << t.name;
        }
        for (int f : t.features) {
            ASSERT_EQ(link.pos, position) << t.name;
            // The model names a feature by index and the store by position. featureAt translates
            // between them, so each index in the model must be valid and numbered in the order of
            // the file.
            EXPECT_EQ(game::linkFeature(kb, link).pos, featureAt[f]) << t.name;
            position += 4;
            link = game::linkNext(kb, link);
        }
        EXPECT_FALSE(link) << t.name;
        thing = game::thingNext(kb, thing);
    }
    // The pool must end right behind the last link. A feature that no link reaches, or a gap at
    // the end, would show only here.
    EXPECT_EQ(kb.used(), position);
}

// The defaults describe a run in which nothing was written or read, so a callback that stops early
// cannot pass for a success.
struct RoundTrip {
    int status = 0;
    Bytes file;
    bool written = false;
    bool read = false;
    GameModel readBack;
};

// Places the game, writes it, and reads it back into the same store, all in one scripted run. The
// read has to replace the records that placeGame left there; the layout check would notice if they
// stayed, since used() would be too large.
RoundTrip roundTrip(const GameModel& game) {
    ScratchDir dir;
    RoundTrip trip;
    // No key at all: a message that waits would end the run with 124.
    const ScriptRun run = saved_test::runScript("", {dir.disk()}, [&](Context& c) {
        saved_test::placeGame(c.kb, game);
        trip.written = saved_test::writeFile(c, "SAVED");
        trip.read = saved_test::readFile(c, "SAVED");
        trip.readBack = saved_test::describeGame(c.kb);
        // The writer numbers features as the lists first mention them, so the store is compared
        // with the reordered model and not with the game as it was given.
        expectCompactLayout(c.kb, saved_test::firstReferenceOrder(game));
    });
    trip.status = run.status;
    trip.file = dir.get("SAVED");
    return trip;
}

std::string number(int n) {
    return std::to_string(n);
}

// ---------------------------------------------------------------------------------------------

TEST(KnowledgeFile, TheExampleGameIsItsTwentyNineBytes) {
    // The 29 bytes are 2 counts, 5 + 4 for the names with their line feeds, 5 + 8 for the features
    // (kind, text, line feed), and 3 + 2 for the lists (count, then indices).
    const RoundTrip trip = roundTrip(kBallAndBat);
    EXPECT_EQ(trip.status, 0);
    EXPECT_TRUE(trip.written);
    EXPECT_EQ(trip.file, kBallAndBatFile);
    EXPECT_EQ(trip.file.size(), 29u);
}

TEST(KnowledgeFile, TheExampleFilePlacesItsRecordsFromPositionFour) {
    ScratchDir dir;
    dir.put("BALLS", kBallAndBatFile);
    const ScriptRun run = saved_test::runScript("", {dir.disk()}, [](Context& c) {
        ASSERT_TRUE(saved_test::readFile(c, "BALLS"));
        // The refs below are built from bare positions, so this test pins the numbers themselves
        // and does not depend on walking the lists correctly.
        const game::KnowledgeBase& kb = c.kb;
        // BALL 4..15, BAT 16..26, RED 27..34, BOUNCE 35..45, links 46, 50 (BALL) and 54 (BAT).
        EXPECT_EQ(kb.wordAt(0), 4);
        EXPECT_EQ(game::thingName(kb, {4}).view(), "BALL");
        EXPECT_EQ(game::thingNext(kb, {4}).pos, 16);
        EXPECT_EQ(game::thingName(kb, {16}).view(), "BAT");
        // Position 0 ends a list. No record can lie there, since the first one starts at 4.
        EXPECT_EQ(game::thingNext(kb, {16}).pos, 0);
        EXPECT_EQ(game::featureText(kb, {27}).view(), "RED");
        EXPECT_EQ(game::featureKind(kb, {27}), game::FeatureKind::Is);
        EXPECT_EQ(game::featureText(kb, {35}).view(), "BOUNCE");
        EXPECT_EQ(game::featureKind(kb, {35}), game::FeatureKind::Does);
        EXPECT_EQ(game::thingFeatures(kb, {4}).pos, 46);
        EXPECT_EQ(game::linkFeature(kb, {46}).pos, 27);
        EXPECT_EQ(game::linkNext(kb, {46}).pos, 50);
        EXPECT_EQ(game::linkFeature(kb, {50}).pos, 35);
        EXPECT_EQ(game::linkNext(kb, {50}).pos, 0);
        EXPECT_EQ(game::thingFeatures(kb, {16}).pos, 54);
        EXPECT_EQ(game::linkFeature(kb, {54}).pos, 27);
        EXPECT_EQ(game::linkNext(kb, {54}).pos, 0);
        EXPECT_EQ(kb.used(), 58);
    });
    EXPECT_EQ(run.status, 0);
}

GameModel wideGame() {
    // 255 things, 255 features, and a first thing that has all of them: every count and
    // index from 128 to 255 occurs.
    GameModel game;
    for (int f = 0; f < 255; ++f)
        game.features.push_back({static_cast<std::uint8_t>(1 + f % 3), "F" + number(f)});
    for (int t = 0; t < 255; ++t) {
        game.things.push_back({"T" + number(t), {}});
    }
    // The first list runs backwards from 254 to 0, so in the file feature f gets the index 254 -
    // f. A writer that kept the given order would fail the comparison.
    for (int f = 254; f >= 0; --f) game.things[0].features.push_back(f);
    // 7 and 255 have no common factor, so the 254 other things each get a different feature: thing
    // 1 has feature 7, which the file numbers 247.
    for (int t = 1; t < 255; ++t) game.things[t].features.push_back((t * 7) % 255);
    return game;
}

// Things and features enough for `size` bytes of file, the last name padded to hit it.
GameModel gameOfFileSize(std::size_t size) {
    GameModel game;
    for (int f = 0; f < 12; ++f)
        game.features.push_back({static_cast<std::uint8_t>(1 + f % 3), "FEATURE " + number(f)});
    // A thing adds at most a few more than ten bytes, so the loop ends with the file still short
    // of size and the subtraction below cannot wrap. The two indices always differ, because t and
    // 5t + 1 never leave the same remainder by 12, and from twelve things on every feature is
    // linked.
    for (int t = 0; saved_test::fileSizeOf(game) + 40 < size; ++t)
        game.things.push_back({"THING " + number(t), {t % 12, (t * 5 + 1) % 12}});
    // Each added letter lengthens the file by exactly one byte. The size must be large enough for
    // the loop to have added at least one thing, as back() needs one.
    game.things.back().name += std::string(size - saved_test::fileSizeOf(game), 'X');
    return game;
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, and each must be unique within its suite.
struct RoundTripCase {
    const char* name;
    GameModel game;
};

class RoundTrips : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrips, ReadBackGivesTheSameGameInACompactPool) {
    const GameModel& game = GetParam().game;
    const RoundTrip trip = roundTrip(game);
    EXPECT_EQ(trip.status, 0);
    EXPECT_TRUE(trip.written);
    EXPECT_TRUE(trip.read);
    EXPECT_EQ(trip.file.size(), saved_test::fileSizeOf(game));
    // In SharedAndSameTextFeatures the lists are {0, 2}, {1} and {2, 0}, so the features are first
    // met in the order 0, 2, 1. ROLL comes back as feature 1 and the second RED as feature 2, and
    // the lists as {0, 1}, {2} and {1, 0}.
    EXPECT_EQ(trip.readBack, saved_test::firstReferenceOrder(game));
}

// The cases cover records that share or repeat a text, an empty name, kinds and letters that the
// file carries as plain bytes, and sizes on both sides of a 512-byte block, where the last block
// is full, holds one byte, or is partly filled.
INSTANTIATE_TEST_SUITE_P(
    KnowledgeFile, RoundTrips,
    ::testing::Values(
        RoundTripCase{"BallAndBat", kBallAndBat},
        RoundTripCase{"ThingWithoutFeaturesBetweenOthers",
                      {{{kIs, "ROUND"}, {kHas, "STRINGS"}, {kDoes, "FLY"}},
                       {{"BALL", {0}}, {"STONE", {}}, {"RACKET", {1, 0}}, {"KITE", {2}}}}},
        // Two records with the same text stay two features; one record linked twice, one.
        RoundTripCase{"SharedAndSameTextFeatures",
                      {{{kIs, "RED"}, {kIs, "RED"}, {kDoes, "ROLL"}},
                       {{"BALL", {0, 2}}, {"BAT", {1}}, {"CAR", {2, 0}}}}},
        RoundTripCase{"OtherKindsAndBytesAbove127",
                      {{{0, "ZERO KIND"}, {200, "HIGH \xC4 KIND"}, {255, "TOP"}},
                       {{"\xE9T\xE9", {0, 1, 2}}, {"", {2}}}}},
        RoundTripCase{"CountsAndIndicesUpTo255", wideGame()},
        RoundTripCase{"ExactlyOneBlock", gameOfFileSize(512)},
        RoundTripCase{"OneBlockAndOneByte", gameOfFileSize(513)},
        RoundTripCase{"SeveralBlocks", gameOfFileSize(3 * 512 + 77)}),
    [](const auto& info) { return std::string(info.param.name); });

// A round trip alone would also pass if writer and reader shared the same mistake about large
// values, so the bytes are looked at directly. Read as signed, 255 would be -1 and 128 would be
// -128.
TEST(KnowledgeFile, CountsAndIndicesAbove127AreSingleBytes) {
    const GameModel game = wideGame();
    const RoundTrip trip = roundTrip(game);
    ASSERT_GT(trip.file.size(), 2u);
    EXPECT_EQ(trip.file[0], 255);
    EXPECT_EQ(trip.file[1], 255);
    // The first thing's list: its count, then the indices 0..254 in its order.
    std::size_t list = trip.file.size() - (254 * 2) - 256;
    // Counted from the end, the other 254 things have two bytes each (a count of 1 and one index),
    // and the first thing has 1 + 255 = 256 before them. Offset 0 in that list is the count, so
    // offset 129 holds the index 128.
    EXPECT_EQ(trip.file[list], 255);
    EXPECT_EQ(trip.file[list + 129], 128);
    EXPECT_EQ(trip.file[list + 255], 254);
}

TEST(KnowledgeFile, UnlinkedFeaturesAndDroppedLinksAreLeftOut) {
    ScratchDir dir;
    GameModel readBack;
    const ScriptRun run = saved_test::runScript("", {dir.disk()}, [&](Context& c) {
        saved_test::NoStoreFull effects;
        game::KnowledgeBase& kb = c.kb;
        // Learned in the game's own order: a thing's records interleave with its features.
        const auto lost = game::placeFeature(kb, effects, "LOST", game::FeatureKind::Is, true);
        const auto round = game::placeFeature(kb, effects, "ROUND", game::FeatureKind::Is, true);
        // The thing starts without links and without a successor. appendLink fills its list, and
        // it joins the store's list of things only with appendThing.
        const auto ball = game::placeThing(kb, effects, "BALL", true, {}, {});
        game::appendLink(kb, ball, game::placeLink(kb, effects, lost, {}));
        game::appendLink(kb, ball, game::placeLink(kb, effects, round, {}));
        const auto hits = game::placeFeature(kb, effects, "HITS", game::FeatureKind::Does, true);
        game::appendThing(kb, ball);
        const auto bat = game::placeThing(kb, effects, "BAT", true, {}, {});
        game::appendLink(kb, bat, game::placeLink(kb, effects, hits, {}));
        game::appendLink(kb, bat, game::placeLink(kb, effects, round, {}));
        game::appendThing(kb, bat);
        // The link goes, but the record of LOST stays in the pool. The file must leave it out
        // because no list mentions it any more.
        game::removeLink(kb, ball, lost);
        // This record was never in any list, so the writer must find features through the links
        // and not by going through the pool.
        game::placeFeature(kb, effects, "NEVER LINKED", game::FeatureKind::Has, true);

        ASSERT_TRUE(saved_test::writeFile(c, "SAVED"));
        ASSERT_TRUE(saved_test::readFile(c, "SAVED"));
        readBack = saved_test::describeGame(kb);
        // After the read the things, features and links are no longer interleaved, and the space
        // of the two dropped features is gone.
        expectCompactLayout(kb, readBack);
    });
    EXPECT_EQ(run.status, 0);
    const GameModel expected{{{kIs, "ROUND"}, {kDoes, "HITS"}}, {{"BALL", {0}}, {"BAT", {1, 0}}}};
    EXPECT_EQ(readBack, expected);
    // BALL mentions ROUND first, so ROUND is feature 0 and HITS feature 1; BAT keeps its own
    // order, 1 then 0. The literal is split after \x02 because a hex escape takes every hex digit
    // that follows, and would swallow the B and A of BALL.
    EXPECT_EQ(dir.get("SAVED"), bytesOf("\x02\x02"
                                        "BALL\nBAT\n\x02ROUND\n\x01HITS\n\x01\x00\x02\x01\x00"sv));
}

TEST(KnowledgeFile, AnEmptyGameIsAnEmptyFileThatReadsAsAGameWithoutThings) {
    ScratchDir dir;
    const ScriptRun run = saved_test::runScript("", {dir.disk()}, [](Context& c) {
        // With no things the file has no bytes at all, not even the two counts. A file of two zero
        // counts can be read too, as the Reading cases show.
        EXPECT_TRUE(saved_test::writeFile(c, "EMPTY"));
        // Whatever the store held before, the empty file leaves no things.
        saved_test::placeGame(c.kb, kBallAndBat);
        // The file is opened and closed here, because readKnowledgeFile works on a handle that is
        // already open.
        const int handle = pc::dosOpen(c.machine, "EMPTY", pc::OpenMode::Read);
        EXPECT_TRUE(game::readKnowledgeFile(c.screen, c.seams, c.kb, handle));
        pc::dosClose(c.machine, handle);
        EXPECT_FALSE(c.kb.things());
        EXPECT_EQ(c.kb.used(), game::kFirstRecordPos);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(dir.has("EMPTY"));
    EXPECT_TRUE(dir.get("EMPTY").empty());
}

// ---------------------------------------------------------------------------------------------
// What the writer refuses

struct RefusedCase {
    const char* name;
    GameModel game;
    const char* prompt;
};

GameModel manyThings(int count) {
    // Every thing shares the one feature, so only the number of things passes the limit, and the
    // refusal for a game without linked features cannot come first.
    GameModel game{{{kIs, "A"}}, {}};
    for (int t = 0; t < count; ++t) game.things.push_back({number(t), {0}});
    return game;
}

GameModel manyFeatures(int count) {
    GameModel game;
    for (int f = 0; f < count; ++f) game.features.push_back({kIs, number(f)});
    game.things.push_back({"A", {}});
    game.things.push_back({"B", {}});
    // The links are dealt out to two things. With 256 features each has 128, far below the limit
    // of a list, so only the number of features is too large.
    for (int f = 0; f < count; ++f) game.things[f % 2].features.push_back(f);
    return game;
}

GameModel manyLinks(int count) {
    // One thing and one feature, with the same index repeated: the length of the list is the only
    // count that can be too large.
    return GameModel{{{kIs, "A"}}, {{"T", std::vector<int>(count, 0)}}};
}

const char* const kUnableToSave = "Unable to save that which I now know. Please press ENTER.";
const char* const kTooBig = "This game is too big to save. Please press ENTER.";

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithAMessageAndNothingWritten) {
    ScratchDir dir;
    // It starts as true, so the test fails if the callback never gets as far as the write.
    bool written = true;
    const ScriptRun run = saved_test::runScript("\n", {dir.disk()}, [&](Context& c) {
        saved_test::placeGame(c.kb, GetParam().game);
        written = saved_test::writeFile(c, "SAVED");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(written);
    ASSERT_EQ(run.screens.size(), 1u);
    EXPECT_EQ(run.screens[0].longPrompt(), GetParam().prompt);
    // The folder was empty before, so a refused save must not leave even an empty or partial file
    // behind.
    EXPECT_TRUE(dir.names().empty());
}

GameModel featuresAllDropped() {
    GameModel game = kBallAndBat;
    // The features stay in the model, but no list mentions them. One linked feature would be
    // enough: the round trips include a thing without features among others and are written.
    for (auto& thing : game.things) thing.features.clear();
    return game;
}

INSTANTIATE_TEST_SUITE_P(
    KnowledgeFile, Refused,
    ::testing::Values(RefusedCase{"NoThingHasAFeature", featuresAllDropped(), kUnableToSave},
                      RefusedCase{"TooManyThings", manyThings(256), kTooBig},
                      RefusedCase{"TooManyFeatures", manyFeatures(256), kTooBig},
                      RefusedCase{"TooManyLinksOnOneThing", manyLinks(256), kTooBig}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KnowledgeFile, TheLargestCountsAreWritten) {
    // Counts are stored in one byte, so 255 is the last that fits, one below the refused cases. No
    // key is supplied, so a refusal would wait for ENTER and show up as status 124.
    for (const GameModel& game : {manyThings(255), manyFeatures(255), manyLinks(255)}) {
        const RoundTrip trip = roundTrip(game);
        EXPECT_EQ(trip.status, 0);
        EXPECT_EQ(trip.readBack, saved_test::firstReferenceOrder(game));
    }
}

// ---------------------------------------------------------------------------------------------
// Files that cannot be read

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One thing with a name of `nameLength` letters, one feature "F" and `links` links to it.
Bytes oneThingFile(std::size_t nameLength, int links) {
    // The braces list the elements: two bytes of value 1, the thing count and the feature count.
    Bytes file{1, 1};
    file.insert(file.end(), nameLength, 'N');
    file.push_back('\n');
    // The list count is cut to one byte, so links must be at most 255; 256 would write a count of
    // 0 followed by 256 stray indices.
    file.insert(file.end(), {kIs, 'F', '\n', static_cast<std::uint8_t>(links)});
    file.insert(file.end(), links, 0);
    return file;
}

struct ReadCase {
    const char* name;
    Bytes file;
    bool reads;
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reading, EitherGivesTheGameOrFailsWithAMessageAndAnEmptyStore) {
    ScratchDir dir;
    dir.put("FILE", GetParam().file);
    // It starts as the opposite of the expected answer, so a callback that never ran cannot pass.
    bool read = !GetParam().reads;
    const ScriptRun run =
        saved_test::runScript(GetParam().reads ? "" : "\n", {dir.disk()}, [&](Context& c) {
            read = saved_test::readFile(c, "FILE");
            if (read) return;
            // A failed read must not leave the records it had already placed. The store is back at
            // its first position, as if nothing had been read.
            EXPECT_FALSE(c.kb.things());
            EXPECT_EQ(c.kb.used(), game::kFirstRecordPos);
        });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(read, GetParam().reads);
    if (!GetParam().reads) {
        ASSERT_EQ(run.screens.size(), 1u);
        EXPECT_EQ(run.screens[0].prompt(), "I'm afraid I can't remember. Please press ENTER.");
    }
}

// Files are cut at each part of the layout, or carry an index the feature count does not allow.
// With one feature only index 0 is valid, so the list 0, 1 fails at its second entry. The last
// cases come in pairs one byte apart: a pool filled exactly to 8192 is read, and one more letter
// in the name makes it fail.
INSTANTIATE_TEST_SUITE_P(
    KnowledgeFile, Reading,
    ::testing::Values(
        ReadCase{"OnlyTheThingCount", {2}, false}, ReadCase{"NoThingsNoFeatures", {0, 0}, true},
        ReadCase{"NameWithoutLineFeed",
                 bytesOf("\x01\x00"
                         "ABC"sv),
                 false},
        ReadCase{"FeatureListsMissing",
                 bytesOf("\x01\x00"
                         "A\n"sv),
                 false},
        ReadCase{"IndexMissing",
                 bytesOf("\x01\x00"
                         "A\n\x01"sv),
                 false},
        ReadCase{"IndexWithNoFeatures",
                 bytesOf("\x01\x00"
                         "A\n\x01\x00"sv),
                 false},
        ReadCase{"IndexEqualToFeatureCount",
                 bytesOf("\x01\x01"
                         "A\n\x02X\n\x02\x00\x01"sv),
                 false},
        ReadCase{"Index255",
                 bytesOf("\x01\x01"
                         "A\n\x02X\n\x01\xFF"sv),
                 false},
        ReadCase{"ZeroByteInAName",
                 bytesOf("\x01\x00"
                         "A\x00"
                         "B\n\x00"sv),
                 false},
        ReadCase{"ThingsWithoutFeatures",
                 bytesOf("\x02\x00"
                         "A\nB\n\x00\x00"sv),
                 true},
        ReadCase{"BytesAfterTheLastListAreNotRead", concat({kBallAndBatFile, bytesOf("JUNK")}),
                 true},
        // 4 + (8 + 8180) ends the thing at 8192, the pool's end.
        ReadCase{"ThingEndsAtThePoolsEnd",
                 concat({bytesOf("\x01\x00"sv), Bytes(8180, 'N'), bytesOf("\n\x00"sv)}), true},
        ReadCase{"ThingBeyondThePool",
                 concat({bytesOf("\x01\x00"sv), Bytes(8181, 'N'), bytesOf("\n\x00"sv)}), false},
        ReadCase{"NameLongerThanThePool",
                 concat({bytesOf("\x01\x00"sv), Bytes(9000, 'N'), bytesOf("\n\x00"sv)}), false},
        // 4 + (8 + 7154) + 6 + 255 * 4 = 8192.
        ReadCase{"LastLinkEndsAtThePoolsEnd", oneThingFile(7154, 255), true},
        ReadCase{"LastLinkBeyondThePool", oneThingFile(7155, 255), false}),
    [](const auto& info) { return std::string(info.param.name); });

// The file has 612 bytes, so the cuts run from 0 to 611 bytes and pass through every name, feature
// and list as well as the block boundary at 512.
TEST(KnowledgeFile, EveryCutOfAFileFailsButTheEmptyOne) {
    const GameModel game = gameOfFileSize(512 + 100);
    ScratchDir dir;
    Bytes file;
    saved_test::runScript("", {dir.disk()}, [&](Context& c) {
        saved_test::placeGame(c.kb, game);
        ASSERT_TRUE(saved_test::writeFile(c, "WHOLE"));
    });
    file = dir.get("WHOLE");
    ASSERT_EQ(file.size(), saved_test::fileSizeOf(game));

    // Each failing cut shows a message and uses up one ENTER. Of the 612 cuts only the empty one
    // reads without a message, which leaves 611.
    const std::string enters(file.size() - 1, '\n');
    int reads = 0;
    const ScriptRun run = saved_test::runScript(enters, {dir.disk()}, [&](Context& c) {
        for (std::size_t length = 0; length < file.size(); ++length) {
            dir.put("CUT", Bytes(file.begin(), file.begin() + length));
            if (!saved_test::readFile(c, "CUT")) {
                ASSERT_FALSE(c.kb.things()) << length;
                ASSERT_EQ(c.kb.used(), game::kFirstRecordPos) << length;
                continue;
            }
            ++reads;
            EXPECT_EQ(length, 0u);
            EXPECT_FALSE(c.kb.things());
        }
        // The same store has been through 611 failed reads by now, and must still take the whole
        // game. This read is not counted in reads.
        dir.put("CUT", file);
        EXPECT_TRUE(saved_test::readFile(c, "CUT"));
        EXPECT_EQ(saved_test::describeGame(c.kb), saved_test::firstReferenceOrder(game));
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(run.screens.size(), file.size() - 1);
}

// ---------------------------------------------------------------------------------------------
// Disk trouble inside the file

TEST(KnowledgeFile, AReadFromADiskThatLeftTheDriveIsADiskError) {
    ScratchDir dir;
    dir.put("BALLS", kBallAndBatFile);
    bool read = true;
    const ScriptRun run = saved_test::runScript("<ESC>\n", {dir.disk()}, [&](Context& c) {
        // The file is opened while the disk is still in the drive, so the trouble comes in reading
        // a block and not in opening the file.
        const int handle = pc::dosOpen(c.machine, "BALLS", pc::OpenMode::Read);
        pc::ejectDisk(c.machine.drive);
        read = game::readKnowledgeFile(c.screen, c.seams, c.kb, handle);
        EXPECT_FALSE(c.kb.things());
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(read);
    ASSERT_EQ(run.screens.size(), 2u);  // ESC does not pass the request
    EXPECT_EQ(run.screens[1].window(), "");
    EXPECT_EQ(run.screens[1].prompt(),
              "Please check your disk and your disk drive and then press ENTER.");
}

TEST(KnowledgeFile, ABlockThatDoesNotFitTheDiskIsAFullDisk) {
    ScratchDir dir;
    bool written = true;
    // The disk has room for one block of 512 bytes. The file has 513, so the second block, a
    // single byte, is the one that does not fit.
    const ScriptRun run = saved_test::runScript("\n", {dir.disk(512)}, [&](Context& c) {
        saved_test::placeGame(c.kb, gameOfFileSize(513));
        written = saved_test::writeFile(c, "SAVED");
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(written);
    ASSERT_EQ(run.screens.size(), 1u);
    EXPECT_EQ(run.screens[0].window(),
              "YOUR DISK IS FULL. PUT ANOTHER DISK IN THE DRIVE, AND THEN PRESS ENTER.");
    // The first block was written, and removed before the message.
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
