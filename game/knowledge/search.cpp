// The search of a turn: which feature to ask about, which things an answer rules out, which
// thing to guess, and the random choice behind the questions.
#include "game/knowledge/knowledge.h"

namespace game {

namespace {

template <class Visit>
void forEachThing(const KnowledgeBase& kb, Visit&& visit) {
    int steps = 0;
    for (ThingRef thing = kb.things(); thing && steps < kMaxListLength;
         thing = thingNext(kb, thing), ++steps) {
        if (!visit(thing)) return;
    }
}

template <class Visit>
void forEachLink(const KnowledgeBase& kb, LinkRef first, Visit&& visit) {
    int steps = 0;
    for (LinkRef link = first; link && steps < kMaxListLength; link = linkNext(kb, link), ++steps) {
        if (!visit(link)) return;
    }
}

}  // namespace

void markAllCandidates(KnowledgeBase& kb) noexcept {
    forEachThing(kb, [&](ThingRef thing) {
        setCandidate(kb, thing, true);
        forEachLink(kb, thingFeatures(kb, thing), [&](LinkRef link) {
            setAskable(kb, linkFeature(kb, link), true);
            return true;
        });
        return true;
    });
}

FeatureRef firstAskableFeature(const KnowledgeBase& kb, ThingRef thing) noexcept {
    FeatureRef found;
    forEachLink(kb, thingFeatures(kb, thing), [&](LinkRef link) {
        FeatureRef feature = linkFeature(kb, link);
        if (isAskable(kb, feature)) found = feature;
        return !found;
    });
    return found;
}

FeatureRef pickQuestion(const KnowledgeBase& kb, KnowledgeEffects& effects) {
    int count = 0;
    forEachThing(kb, [&](ThingRef thing) {
        effects.showThinking();
        if (isCandidate(kb, thing) && firstAskableFeature(kb, thing)) ++count;
        return true;
    });
    if (count == 0) return {};

    // The choice is among the things that still have a question, not among features.
    int remaining = randomUpTo(count, effects);
    FeatureRef chosen;
    forEachThing(kb, [&](ThingRef thing) {
        effects.showThinking();
        FeatureRef feature = isCandidate(kb, thing) ? firstAskableFeature(kb, thing) : FeatureRef{};
        if (feature && --remaining == 0) chosen = feature;
        return remaining != 0;
    });
    return chosen;
}

std::int16_t power(std::int16_t base, int exponent) noexcept {
    std::int16_t result = 1;
    for (int i = 0; i < exponent; ++i) result = static_cast<std::int16_t>(result * base);
    return result;
}

int randomUpTo(int n, KnowledgeEffects& effects) {
    if (n < 1) return 0;
    // The smallest mask 2^k - 1 not below n. A drawn byte has only 8 bits, so masks beyond
    // 14 bits would change nothing; the bound keeps the 16-bit power from wrapping.
    int k = 1;
    while (power(2, k) - 1 < n && k < 14) ++k;
    int mask = power(2, k) - 1;
    int r = 0;
    do {
        r = effects.randomByte() & mask;
    } while (r == 0);
    while (r > n) r -= n;
    return r;
}

ThingRef firstCandidate(const KnowledgeBase& kb, KnowledgeEffects& effects) {
    ThingRef found;
    forEachThing(kb, [&](ThingRef thing) {
        effects.showThinking();
        if (isCandidate(kb, thing)) found = thing;
        return !found;
    });
    return found;
}

bool hasFeature(const KnowledgeBase& kb, LinkRef links, FeatureRef feature) noexcept {
    bool found = false;
    forEachLink(kb, links, [&](LinkRef link) {
        found = linkFeature(kb, link) == feature;
        return !found;
    });
    return found;
}

void eliminate(KnowledgeBase& kb, bool answerYes, FeatureRef feature) noexcept {
    forEachThing(kb, [&](ThingRef thing) {
        if (hasFeature(kb, thingFeatures(kb, thing), feature) != answerYes) {
            setCandidate(kb, thing, false);
        }
        return true;
    });
}

bool removeLink(KnowledgeBase& kb, LinkRef& list, FeatureRef feature) noexcept {
    LinkRef previous;
    bool removed = false;
    forEachLink(kb, list, [&](LinkRef link) {
        if (linkFeature(kb, link) != feature) {
            previous = link;
            return true;
        }
        // Only unlinked: the link's bytes stay in use.
        if (previous) {
            setLinkNext(kb, previous, linkNext(kb, link));
        } else {
            list = linkNext(kb, link);
        }
        removed = true;
        return false;
    });
    return removed;
}

bool removeLink(KnowledgeBase& kb, ThingRef owner, FeatureRef feature) noexcept {
    if (!owner) return false;
    LinkRef first = thingFeatures(kb, owner);
    bool removed = removeLink(kb, first, feature);
    setThingFeatures(kb, owner, first);
    return removed;
}

void dropKnownFeatures(KnowledgeBase& kb, LinkRef known, LinkRef& list) noexcept {
    LinkRef link = list;
    for (int steps = 0; link && steps < kMaxListLength; ++steps) {
        LinkRef following = linkNext(kb, link);
        FeatureRef feature = linkFeature(kb, link);
        // Earlier links with this feature are gone already, so this removes `link` itself.
        if (hasFeature(kb, known, feature)) removeLink(kb, list, feature);
        link = following;
    }
}

}  // namespace game
