// The text's knowledge in the game's store, and turns played on it.
#include <algorithm>
#include <map>
#include <set>

#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_codec.h"

namespace disk {

namespace {

// Gives the prefix of an error message: "zoo.txt" and 12 become "zoo.txt:12: ", with the words of
// the error to follow.
std::string at(const std::string& source, int line) {
    return source + ":" + std::to_string(line) + ": ";
}

// The pool bytes the whole text takes, for the message when it does not fit.
std::size_t poolNeeded(const KnowledgeText& text) {
    // Counts what placeKnowledge would place: a thing record for each thing, a link for each
    // feature line, but a feature record only once per text. Two things that are both RED cost two
    // links and one feature record.
    std::size_t bytes = 0;
    std::set<std::string> features;
    for (const TextThing& thing : text.things) {
        bytes += game::kThingRecordSize + thing.name.size() + 1;
        for (const TextFeature& f : thing.features) {
            bytes += game::kLinkRecordSize;
            // insert tells by .second whether the text is new, so a feature that an earlier thing
            // has adds no more than its link.
            if (features.insert(f.text).second)
                bytes += game::kFeatureRecordSize + f.text.size() + 1;
        }
    }
    return bytes;
}

// Visits the things in list order. The step count ends the walk after kMaxListLength things, so
// links that lead in a circle cannot hold it forever.
template <class Visit>
void forEachThing(const game::KnowledgeBase& kb, Visit&& visit) {
    int steps = 0;
    for (game::ThingRef t = kb.things(); t && steps < game::kMaxListLength;
         t = game::thingNext(kb, t))
        visit(t), ++steps;
}

// Walks the links of one thing under the same bound and hands the visitor the feature behind each
// link, not the link.
template <class Visit>
void forEachFeature(const game::KnowledgeBase& kb, game::ThingRef thing, Visit&& visit) {
    int steps = 0;
    for (game::LinkRef l = game::thingFeatures(kb, thing); l && steps < game::kMaxListLength;
         l = game::linkNext(kb, l))
        visit(game::linkFeature(kb, l)), ++steps;
}

}  // namespace

// Each thing is placed and appended first, then its features are placed or found again, and a new
// link joins each to the thing. When it fails, `kb` keeps what was placed up to then, so the
// caller has to drop it.
bool placeKnowledge(const KnowledgeText& text, const std::string& source, game::KnowledgeBase& kb,
                    std::string& error) {
    if (!game::allocatePool(kb)) {
        error = "no memory for the knowledge pool";
        return false;
    }
    // storeFull starts false and is never reset here, so it has to be looked at after each
    // placement. The seed is the default one, which makes the random bytes the same in each run.
    QuietEffects effects;
    auto full = [&](int line, const char* what) {
        error = at(source, line) + "the knowledge pool is full at this " + what +
                ": the game takes " + std::to_string(poolNeeded(text)) +
                " bytes of the pool, which holds " + std::to_string(kPoolRecordBytes);
        return false;
    };
    // Keyed by the words alone, so a feature whose text is placed already shares that record and
    // its kind, whatever kind it states itself. The parser lets through only texts with one kind.
    std::map<std::string, game::FeatureRef> placed;
    bool anyFeature = false;
    for (std::size_t t = 0; t < text.things.size(); ++t) {
        const TextThing& thing = text.things[t];
        // `t` counts from 0, so equality means that the file's full number of things is placed and
        // this is the first one too many.
        if (t == game::kMostInKnowledgeFile) {
            error = at(source, thing.line) + "a knowledge file holds at most " +
                    std::to_string(game::kMostInKnowledgeFile) + " things; " + thing.name +
                    " is thing " + std::to_string(t + 1);
            return false;
        }
        const game::ThingRef placedThing =
            game::placeThing(kb, effects, thing.name.c_str(), true, {}, {});
        // Must come before the append: after a full report there is no placed record to put in the
        // list.
        if (effects.storeFull) return full(thing.line, "thing");
        game::appendThing(kb, placedThing);
        for (std::size_t f = 0; f < thing.features.size(); ++f) {
            const TextFeature& feature = thing.features[f];
            if (f == game::kMostInKnowledgeFile) {
                error = at(source, feature.line) + "a knowledge file holds at most " +
                        std::to_string(game::kMostInKnowledgeFile) +
                        " features of one thing; this is feature " + std::to_string(f + 1) +
                        " of " + thing.name;
                return false;
            }
            auto known = placed.find(feature.text);
            if (known == placed.end()) {
                // Only a new text counts against the limit; a thing may still use the features
                // placed before when the limit is reached.
                if (placed.size() == game::kMostInKnowledgeFile) {
                    error = at(source, feature.line) + "a knowledge file holds at most " +
                            std::to_string(game::kMostInKnowledgeFile) + " distinct features; " +
                            feature.text + " is feature " + std::to_string(placed.size() + 1);
                    return false;
                }
                const game::FeatureRef made =
                    game::placeFeature(kb, effects, feature.text.c_str(), feature.kind, true);
                if (effects.storeFull) return full(feature.line, "feature");
                known = placed.emplace(feature.text, made).first;
            }
            // A link belongs to one thing, so even a known feature needs a new record here, and
            // the pool can run full on it.
            const game::LinkRef link = game::placeLink(kb, effects, known->second, {});
            if (effects.storeFull) return full(feature.line, "feature");
            game::appendLink(kb, placedThing, link);
            anyFeature = true;
        }
    }
    // A text with no things at all passes, as the empty game.
    if (!text.things.empty() && !anyFeature) {
        error = at(source, text.things.front().line) +
                "no thing has a feature, and the game saves no such game";
        return false;
    }
    return true;
}

KnowledgeText describeKnowledge(const game::KnowledgeBase& kb) {
    KnowledgeText text;
    // Follows the store's own lists, so text placed by placeKnowledge comes back in its order. The
    // reference to the new thing stays good while its features are added, as the vector grows only
    // at the next thing.
    forEachThing(kb, [&](game::ThingRef t) {
        TextThing& thing = text.things.emplace_back();
        thing.name = std::string(game::thingName(kb, t).view());
        forEachFeature(kb, t, [&](game::FeatureRef f) {
            thing.features.push_back(
                {game::featureKind(kb, f), std::string(game::featureText(kb, f).view()), 0});
        });
    });
    return text;
}

KnowledgeFigures measureKnowledge(const game::KnowledgeBase& kb) {
    KnowledgeFigures figures;
    // Shared features have one position, so the set counts them once: three RED things, one of
    // them also BIG, give 4 links and 2 features.
    std::set<std::uint16_t> features;
    forEachThing(kb, [&](game::ThingRef t) {
        ++figures.things;
        forEachFeature(kb, t, [&](game::FeatureRef f) {
            ++figures.links;
            features.insert(f.pos);
        });
    });
    figures.features = features.size();
    figures.poolBytes = kb.used();
    return figures;
}

Play playTruthfully(game::KnowledgeBase& kb, game::KnowledgeEffects& effects,
                    game::ThingRef inMind) {
    Play play;
    // The loops below take candidates out, so another turn on the same store has to start by
    // marking them all again.
    game::markAllCandidates(kb);
    const game::LinkRef truth = game::thingFeatures(kb, inMind);
    for (game::FeatureRef f; (f = game::pickQuestion(kb, effects));) {
        // Asking a feature makes it unaskable for the rest of the turn.
        game::setAskable(kb, f, false);
        ++play.questions;
        game::eliminate(kb, game::hasFeature(kb, truth, f), f);
    }
    // The questions can leave several candidates, or none. The right guess is counted too: found
    // at the third try, `guesses` is 3.
    for (game::ThingRef t; (t = game::firstCandidate(kb, effects));) {
        ++play.guesses;
        if (t == inMind) {
            play.guessed = t;
            break;
        }
        // Without this firstCandidate could offer the refused thing again, and the loop would not
        // end.
        game::setCandidate(kb, t, false);
    }
    return play;
}

std::vector<std::pair<game::ThingRef, game::ThingRef>> sameFeatureSets(
    const game::KnowledgeBase& kb) {
    // The sets are ordered by position, so the order of a thing's links does not matter. Each
    // later thing is paired with the first that has its set: equal A, B and C give A-B and A-C,
    // not B-C. Things without features share the empty set.
    std::map<std::set<std::uint16_t>, game::ThingRef> seen;
    std::vector<std::pair<game::ThingRef, game::ThingRef>> pairs;
    forEachThing(kb, [&](game::ThingRef t) {
        std::set<std::uint16_t> features;
        forEachFeature(kb, t, [&](game::FeatureRef f) { features.insert(f.pos); });
        if (auto [it, fresh] = seen.emplace(features, t); !fresh) pairs.emplace_back(it->second, t);
    });
    return pairs;
}

}  // namespace disk
