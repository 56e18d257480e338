/*
 * Learns from the player after a right guess or a surrender. A typed statement is split into a
 * fact text and a kind, refused if this turn already confirmed it, and stored as a feature with a
 * link. That link joins the guessed thing, or goes with the confirmed links into a new thing; a
 * name already known leads to a recheck of its features instead. A full store and a QUIT both show
 * up as abandonFlag.
 */
#include "game/dialogue/dialogue.h"
#include "game/dialogue/texts.h"

namespace game {

namespace {

// For the name APPLE the three writes give TELL ME SOMETHING YOU KNOW ABOUT AN APPLE.
void askAbout(Game& g, TextView name) {
    writeAtCursor(g, "TELL ME SOMETHING YOU KNOW ABOUT");
    writeAtCursor(g, articleFor(name));
    MessageText tail;
    copyText(tail, name);
    appendText(tail, ".");
    writeJoinedAtCursor(g, " ", tail);
}

// Asks again about each property of a list; a no unlinks it. The list starts at `head`.
template <class RemoveLink>
void recheckFeatures(Game& g, LinkRef first, RemoveLink&& removeFromList) {
    ReplyText reply;
    for (LinkRef link = first; link;) {
        const FeatureRef feature = linkFeature(g.kb, link);
        MessageText question;
        copyText(question, featureText(g.kb, feature));
        appendText(question, "?");
        // Repeats the same property until a yes or no; HELP, SAVE or an unclear reply does not
        // move on.
        for (;;) {
            printQuestionForm(g, featureKind(g.kb, feature));
            writeJoinedAtCursor(g, " ", question);
            const bool usable = readAnswer(g, reply);
            if (g.abandonFlag) return;
            if (!usable) continue;
            if (isNoReply(reply, g)) {
                removeFromList(feature);
                break;
            }
            if (isYesReply(reply, g)) break;
            clearAndWrite(g, "I DON'T UNDERSTAND.  ");
        }
        clearQuestionWindow(g.screen);
        // A removed link still leads to its former successor.
        link = linkNext(g.kb, link);
    }
}

}  // namespace

FeatureKind askForFact(Game& g, TextView name, TextSpan factText) {
    for (;;) {
        for (int step = 0; step < 10; ++step) showThinking(g.screen);
        ReplyText reply;
        bool usable;
        do {
            askAbout(g, name);
            usable = readAnswer(g, reply);
            // The kind returned here means nothing; callers check the flag first.
            if (g.abandonFlag) return FeatureKind::Is;
        } while (!usable);
        factText.clear();
        if (parseIsStatement(reply, name, factText, g)) return FeatureKind::Is;
        if (parseHasStatement(reply, name, factText, g)) return FeatureKind::Has;
        if (parseDoesStatement(reply, name, factText, g)) return FeatureKind::Does;
        clearAndWrite(g, "I DON'T UNDERSTAND.  ");
    }
}

bool alreadyConfirmed(Game& g, TextView factText, LinkRef confirmed) {
    for (LinkRef link = confirmed; link; link = linkNext(g.kb, link)) {
        // The kind is not compared: the same words count as known even when stated as another
        // kind.
        if (matchPattern(factText, featureText(g.kb, linkFeature(g.kb, link)))) {
            clearAndWrite(g, "THANKS, BUT I ALREADY KNOW THAT.  ");
            return true;
        }
    }
    return false;
}

FeatureKind learnFact(Game& g, TextView name, TextSpan factText, LinkRef confirmed) {
    for (;;) {
        const FeatureKind kind = askForFact(g, name, factText);
        if (g.abandonFlag) return kind;
        if (!alreadyConfirmed(g, factText, confirmed)) return kind;
    }
}

LinkRef storeFeature(Game& g, TextView factText, FeatureKind kind) {
    FeatureRef feature = findFeature(g.kb, factText);
    // A feature with the same words is shared and keeps its stored kind; `kind` counts just for a
    // new one.
    if (!feature) {
        feature = placeFeature(g.kb, g, factText, kind, true);
        if (!feature) return LinkRef{};
    }
    return placeLink(g.kb, g, feature, LinkRef{});
}

void addFactToThing(Game& g, ThingRef thing, TextView factText, FeatureKind kind) {
    const LinkRef link = storeFeature(g, factText, kind);
    if (link) appendLink(g.kb, thing, link);
}

ThingRef findThingByName(const Game& g, TextView name) {
    for (ThingRef thing = g.kb.things(); thing; thing = thingNext(g.kb, thing)) {
        if (matchPattern(name, thingName(g.kb, thing))) return thing;
    }
    return ThingRef{};
}

void recordThing(Game& g, TextView name, TextView factText, FeatureKind kind, LinkRef confirmed) {
    const LinkRef link = storeFeature(g, factText, kind);
    if (!link) return;
    const ThingRef known = findThingByName(g, name);
    if (known) {
        resolveConfusion(g, known, link);
        return;
    }
    // `confirmed` is this function's copy. When no question got a yes it is none and the new link
    // becomes its head; otherwise the link goes to the end. The thing takes over these links as
    // its features, without copying them.
    appendLink(g.kb, confirmed, link);
    const ThingRef thing = placeThing(g.kb, g, name, true, confirmed, ThingRef{});
    if (thing) appendThing(g.kb, thing);
}

void resolveConfusion(Game& g, ThingRef thing, LinkRef link) {
    clearAndWrite(g, "WAIT A MINUTE, I'M CONFUSED.\n");
    // Holds the one new link; if the thing already has that feature, dropKnownFeatures empties the
    // list and the second recheck asks nothing.
    LinkRef newList = link;
    dropKnownFeatures(g.kb, thingFeatures(g.kb, thing), newList);
    recheckFeatures(g, thingFeatures(g.kb, thing),
                    [&](FeatureRef feature) { removeLink(g.kb, thing, feature); });
    // Features unlinked up to here stay unlinked, and the new link does not join the thing.
    if (g.abandonFlag) return;
    recheckFeatures(g, newList, [&](FeatureRef feature) { removeLink(g.kb, newList, feature); });
    if (g.abandonFlag) return;
    appendLink(g.kb, thing, newList);
}

}  // namespace game
