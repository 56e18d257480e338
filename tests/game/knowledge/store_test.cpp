/*
 * Pins down how knowledge records live in a pool of 8192 bytes, where a reference is a position
 * and 0 means none. The place functions test for room, write at used() and advance it, while the
 * write functions take a position and return the end of the record, or 0 when it does not fit.
 * Placing a record does not make it findable: things must be appended to the store's list and
 * features linked to a thing. The remaining tests cover the full-store path, releasing links, and
 * walks over a damaged chain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/knowledge/knowledge.h"
#include "knowledge_effects_double.h"

using namespace game;

namespace {

class Store : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(allocatePool(kb)); }

    // The feature is placed but belongs to no thing yet; findFeature cannot see it until link()
    // attaches it.
    FeatureRef feature(const char* text, FeatureKind kind = FeatureKind::Is) {
        return placeFeature(kb, fx, text, kind, true);
    }
    ThingRef thing(const char* name) {
        ThingRef t = placeThing(kb, fx, name, true, {}, {});
        appendThing(kb, t);
        return t;
    }
    LinkRef link(ThingRef owner, FeatureRef f) {
        LinkRef l = placeLink(kb, fx, f, {});
        appendLink(kb, owner, l);
        return l;
    }

    KnowledgeBase kb;
    ScriptedEffects fx;
};

TEST_F(Store, EmptyStore) {
    EXPECT_FALSE(kb.things());
    EXPECT_EQ(kb.used(), 4);
    EXPECT_FALSE(findFeature(kb, "RED"));
    EXPECT_FALSE(findFeature(kb, ""));
}

// A thing costs 8 bytes plus its name, a feature 5 plus its text, each including the terminating
// zero, and a link costs 4. So BALL takes 12 bytes from 4 to 16, RED takes 8 up to 24, and the
// link ends at 28.
TEST_F(Store, RecordsFollowEachOtherWithTheirTextsAtExactCosts) {
    ThingRef ball = placeThing(kb, fx, "BALL", true, {}, {});
    EXPECT_EQ(ball.pos, 4);
    EXPECT_EQ(kb.used(), 4 + 8 + 4);
    FeatureRef red = placeFeature(kb, fx, "RED", FeatureKind::Is, true);
    EXPECT_EQ(red.pos, 16);
    EXPECT_EQ(kb.used(), 16 + 5 + 3);
    LinkRef l = placeLink(kb, fx, red, {});
    EXPECT_EQ(l.pos, 24);
    EXPECT_EQ(kb.used(), 28);
    // The thing was placed before its link existed, so its feature field is filled in afterwards.
    // It shows up as 24, 0 in the bytes below: words are stored low byte first, and the first word
    // of thing and feature is the position of their text.
    setThingFeatures(kb, ball, l);
    kb.setThings(ball);

    // The pool layout, byte for byte, as the knowledge file code relies on it.
    std::vector<std::uint8_t> expected = {
        4,  0,                                               // things
        0,  0,                                               // unused
        11, 0, 1, 24, 0,   0,   0,   'B', 'A', 'L', 'L', 0,  // Thing BALL
        20, 0, 1, 2,  'R', 'E', 'D', 0,                      // Feature RED, Is
        16, 0, 0, 0,                                         // FeatureLink
    };
    auto bytes = kb.poolBytes();
    ASSERT_EQ(bytes.size(), 8192u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 28), expected);

    EXPECT_EQ(thingName(kb, ball).view(), "BALL");
    EXPECT_TRUE(isCandidate(kb, ball));
    EXPECT_EQ(thingFeatures(kb, ball), l);
    EXPECT_FALSE(thingNext(kb, ball));
    EXPECT_EQ(featureText(kb, red).view(), "RED");
    EXPECT_EQ(featureKind(kb, red), FeatureKind::Is);
    EXPECT_TRUE(isAskable(kb, red));
    EXPECT_EQ(linkFeature(kb, l), red);
    EXPECT_FALSE(linkNext(kb, l));
    EXPECT_EQ(fx.storeFullReports, 0);
}

TEST_F(Store, RoomTestAtTheEndOfThePool) {
    // A record fits when used plus its size is less than 8191: 8186 + 4 = 8190 passes, while 8187
    // + 4 = 8191 does not.
    kb.setUsed(8186);
    EXPECT_TRUE(hasRoom(kb, 4));
    LinkRef last = placeLink(kb, fx, {}, {});
    EXPECT_EQ(last.pos, 8186);
    EXPECT_EQ(kb.used(), 8190);
    EXPECT_EQ(fx.storeFullReports, 0);

    kb.setUsed(8187);
    EXPECT_FALSE(hasRoom(kb, 4));  // 8191 is not less than 8191
    EXPECT_FALSE(placeLink(kb, fx, {}, {}));
    EXPECT_EQ(kb.used(), 8187);
    EXPECT_EQ(fx.storeFullReports, 1);

    kb.setUsed(8177);  // a five-letter name costs 13
    EXPECT_TRUE(placeThing(kb, fx, "APPLE", true, {}, {}));
    EXPECT_EQ(kb.used(), 8190);
    // 8178 + 13 = 8191 is one too many for both records, since 8 + 5 letters and 5 + 8 letters
    // cost the same.
    kb.setUsed(8178);
    EXPECT_FALSE(placeThing(kb, fx, "APPLE", true, {}, {}));
    EXPECT_FALSE(placeFeature(kb, fx, "ROUNDISH", FeatureKind::Is, true));  // 13 as well
    EXPECT_EQ(fx.storeFullReports, 3);
}

TEST_F(Store, AFailedPlacementWritesNothing) {
    // Only 12 bytes remain, while the thing needs 19 and the feature 16. Comparing the whole pool
    // would expose a record that was begun before the room test.
    kb.setUsed(8180);
    std::vector<std::uint8_t> before(kb.poolBytes().begin(), kb.poolBytes().end());
    EXPECT_FALSE(placeThing(kb, fx, "A LONG NAME", true, {}, {}));
    EXPECT_FALSE(placeFeature(kb, fx, "A LONG TEXT", FeatureKind::Has, true));
    EXPECT_EQ(std::vector<std::uint8_t>(kb.poolBytes().begin(), kb.poolBytes().end()), before);
    EXPECT_EQ(kb.used(), 8180);
    EXPECT_EQ(fx.storeFullReports, 2);  // each failure reports; the dialogue reports only once
}

TEST(StoreWithoutPool, EveryPlacementTakesTheFullStorePath) {
    KnowledgeBase kb;  // allocatePool never ran
    ScriptedEffects fx;
    EXPECT_FALSE(hasRoom(kb, 4));
    EXPECT_FALSE(placeLink(kb, fx, {}, {}));
    EXPECT_FALSE(placeThing(kb, fx, "BALL", true, {}, {}));
    // Two reports for two placements: hasRoom by itself only answers and does not report.
    EXPECT_EQ(fx.storeFullReports, 2);
    EXPECT_TRUE(kb.poolBytes().empty());
    EXPECT_FALSE(kb.things());
    clearKnowledge(kb);
    EXPECT_FALSE(findFeature(kb, "RED"));
    EXPECT_EQ(thingName(kb, ThingRef{4}).view(), "");
}

TEST_F(Store, ClearKnowledgeEmptiesTheStore) {
    thing("BALL");
    clearKnowledge(kb);
    EXPECT_FALSE(kb.things());
    EXPECT_EQ(kb.used(), 4);
}

TEST_F(Store, ListsAppendAtTheEndAndChainsWhole) {
    ThingRef a = thing("A");
    ThingRef b = thing("B");
    // a chain of two appended at once: its own next is kept
    ThingRef c = placeThing(kb, fx, "C", true, {}, {});
    ThingRef d = placeThing(kb, fx, "D", true, {}, {});
    // C and D are joined before the append, so appendThing must hook on the chain without clearing
    // C's next.
    setThingNext(kb, c, d);
    appendThing(kb, c);
    EXPECT_EQ(kb.things(), a);
    EXPECT_EQ(thingNext(kb, a), b);
    EXPECT_EQ(thingNext(kb, b), c);
    EXPECT_EQ(thingNext(kb, c), d);
    EXPECT_EQ(lastThing(kb, a), d);
    EXPECT_FALSE(lastThing(kb, {}));

    LinkRef local;
    EXPECT_EQ(countLinks(kb, local), 0);
    EXPECT_FALSE(lastLink(kb, local));
    LinkRef l1 = placeLink(kb, fx, {}, {});
    LinkRef l2 = placeLink(kb, fx, {}, {});
    // The list is empty, so the append has to store l1 in the caller's variable; the second append
    // goes behind l1.
    appendLink(kb, local, l1);
    appendLink(kb, local, l2);
    EXPECT_EQ(local, l1);
    EXPECT_EQ(lastLink(kb, local), l2);
    EXPECT_EQ(countLinks(kb, local), 2);

    appendLink(kb, a, local);  // a thing's own list
    EXPECT_EQ(thingFeatures(kb, a), l1);
    EXPECT_EQ(countLinks(kb, thingFeatures(kb, a)), 2);
}

TEST_F(Store, ReleaseLinksGivesBackTheLinksPlacedLast) {
    ThingRef ball = thing("BALL");
    FeatureRef red = feature("RED");
    std::uint16_t before = kb.used();
    LinkRef confirmed;
    // The links are placed back to back with nothing after them, which releaseLinks relies on: it
    // moves used back to the first link, 3 * 4 = 12 bytes. Records placed after that link would
    // lose their space as well.
    for (int i = 0; i < 3; ++i) appendLink(kb, confirmed, placeLink(kb, fx, red, {}));
    EXPECT_EQ(kb.used(), before + 12);
    releaseLinks(kb, confirmed);
    EXPECT_EQ(kb.used(), before);

    releaseLinks(kb, LinkRef{});  // an empty list moves nothing
    EXPECT_EQ(kb.used(), before);
    // the next placement reuses the space
    EXPECT_EQ(placeLink(kb, fx, red, {}), confirmed);
    EXPECT_EQ(thingName(kb, ball).view(), "BALL");
}

TEST_F(Store, FindFeatureComparesWordsNotBlanks) {
    ThingRef ball = thing("BALL");
    ThingRef bat = thing("BAT");
    FeatureRef round = feature("ROUND");
    FeatureRef redBall = feature("A RED BALL");
    FeatureRef wood = feature("WOOD", FeatureKind::Does);
    link(ball, round);
    link(ball, redBall);
    link(bat, wood);
    feature("UNLINKED");

    EXPECT_EQ(findFeature(kb, "A RED BALL"), redBall);
    EXPECT_EQ(findFeature(kb, "  A   RED\tBALL "), redBall);
    // All words must agree in both directions: neither the beginning of a stored text nor a longer
    // text finds it.
    EXPECT_FALSE(findFeature(kb, "A RED"));
    EXPECT_FALSE(findFeature(kb, "A RED BALL TOO"));
    EXPECT_EQ(findFeature(kb, "WOOD"), wood);
    EXPECT_FALSE(findFeature(kb, "UNLINKED"));  // reached only through links
    EXPECT_FALSE(findFeature(kb, "round"));

    // the first link in list order wins when two features have the same words
    FeatureRef round2 = feature("ROUND");
    link(bat, round2);
    // BALL comes before BAT in the list of things, so its ROUND is met first.
    EXPECT_EQ(findFeature(kb, "ROUND"), round);
}

TEST_F(Store, ReaderWritesRecordsAtGivenPositionsWithinThePool) {
    // as the knowledge file's reader lays them out, without the room test
    std::uint16_t end = writeThingAt(kb, 4, "BALL", false, LinkRef{}, ThingRef{});
    EXPECT_EQ(end, 16);
    end = writeFeatureAt(kb, end, "ODD", static_cast<FeatureKind>(7), false);
    EXPECT_EQ(end, 24);
    EXPECT_EQ(writeLinkAt(kb, end, FeatureRef{16}, LinkRef{}), 28);
    // The thing was written with no features because the link's position was not known yet. The
    // field, the list head and used are set by hand here.
    setThingFeatures(kb, ThingRef{4}, LinkRef{24});
    kb.setThings(ThingRef{4});
    kb.setUsed(28);
    EXPECT_EQ(static_cast<int>(featureKind(kb, FeatureRef{16})), 7);  // kept as read
    EXPECT_FALSE(isCandidate(kb, ThingRef{4}));
    EXPECT_EQ(findFeature(kb, "ODD"), FeatureRef{16});

    // records may reach the pool's last byte, never beyond it, never below position 4
    EXPECT_EQ(writeLinkAt(kb, 8188, {}, {}), 8192);
    EXPECT_EQ(writeLinkAt(kb, 8189, {}, {}), 0);
    // A one-letter name costs 9 bytes, and 8183 + 9 = 8192 ends exactly with the pool.
    EXPECT_EQ(writeThingAt(kb, 8183, "X", true, {}, {}), 8192);
    EXPECT_EQ(writeThingAt(kb, 8184, "X", true, {}, {}), 0);
    EXPECT_EQ(writeLinkAt(kb, 8192, {}, {}), 0);  // positions past the pool, too
    EXPECT_EQ(writeLinkAt(kb, 65000, {}, {}), 0);
    EXPECT_EQ(writeFeatureAt(kb, 2, "X", FeatureKind::Is, true), 0);
    EXPECT_EQ(writeLinkAt(kb, 0, {}, {}), 0);
    // The refused writes at 0 and 2 would have landed on the list head or the word after it, and
    // the head is unchanged.
    EXPECT_EQ(kb.things(), ThingRef{4});

    EXPECT_FALSE(kb.writeByteAt(8192, 1));
    EXPECT_FALSE(kb.writeByteAt(3, 1));
    EXPECT_TRUE(kb.writeByteAt(8191, 'Z'));
    EXPECT_FALSE(kb.writeWordAt(8191, 1));
    EXPECT_EQ(kb.byteAt(8192), 0);
    // The high byte would lie at 8192, which reads as 0, so the word is just the low byte.
    EXPECT_EQ(kb.wordAt(8191), 'Z');
    EXPECT_EQ(kb.textAt(8191).view(), "Z");  // a zero follows the pool
    EXPECT_EQ(kb.textAt(9000).view(), "");
    const std::uint8_t two[] = {1, 2};
    EXPECT_TRUE(kb.writeBytesAt(8190, two));
    EXPECT_FALSE(kb.writeBytesAt(8191, two));

    // used is kept between 4 and 8192. At 8192 even a request for 0 bytes fails, because 8192 is
    // not less than 8191.
    kb.setUsed(9000);
    EXPECT_EQ(kb.used(), 8192);
    EXPECT_FALSE(hasRoom(kb, 0));
    kb.setUsed(0);
    EXPECT_EQ(kb.used(), 4);
}

TEST_F(Store, WalksEndOnADamagedChainThatLoops) {
    ThingRef a = thing("A");
    setThingNext(kb, a, a);
    EXPECT_EQ(lastThing(kb, a), a);
    LinkRef l = placeLink(kb, fx, {}, {});
    setLinkNext(kb, l, l);
    // 8192 / 4 = 2048 is the number of links the pool could hold at most, so a longer walk must be
    // going round a loop.
    EXPECT_EQ(countLinks(kb, l), 2048);
    // The looping link hangs on no thing; what this walk and the next must get out of is thing A
    // pointing to itself. Returning at all is the point of both calls.
    EXPECT_FALSE(findFeature(kb, "X"));
    markAllCandidates(kb);
}

}  // namespace
