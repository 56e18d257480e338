/*
 * Plays the guessing half of a turn: questions narrow the candidates until none is left to ask,
 * then the remaining candidates are offered one at a time. Links to features answered with yes
 * gather in `confirmed`, from which a new thing can later take its features. Any question can end
 * with abandonFlag set, so the flag is tested before a result is used.
 */
#include "game/dialogue/dialogue.h"
#include "game/dialogue/texts.h"

namespace game {

void printQuestionForm(Game& g, FeatureKind kind) {
    switch (kind) {
        case FeatureKind::Does:
            writeAtCursor(g, "DOES IT");
            break;
        case FeatureKind::Is:
            writeAtCursor(g, "IS IT");
            break;
        case FeatureKind::Has:
            writeAtCursor(g, "DOES IT HAVE");
            break;
        default:
            break;  // a kind read from a file that no statement gives: the text alone
    }
}

bool askFeature(Game& g, FeatureRef feature, LinkRef& confirmed) {
    // Cleared before the question, so the feature counts as asked whatever the reply, and
    // pickQuestion can move on to another.
    setAskable(g.kb, feature, false);
    MessageText question;
    copyText(question, featureText(g.kb, feature));
    appendText(question, "?\n");
    clearQuestionWindow(g.screen);
    ReplyText reply;
    for (;;) {
        printQuestionForm(g, featureKind(g.kb, feature));
        writeJoinedAtCursor(g, " ", question);
        const bool usable = readAnswer(g, reply);
        if (g.abandonFlag) return false;
        if (!usable) continue;
        if (isNoReply(reply, g)) return false;
        if (isYesReply(reply, g)) {
            const LinkRef link = placeLink(g.kb, g, feature, LinkRef{});
            // Without room placeLink gives none and reportStoreFull has set the flag; guessThing
            // then ignores the true returned below.
            if (link) appendLink(g.kb, confirmed, link);
            return true;
        }
        clearAndWrite(g, "PARDON?  I DON'T UNDERSTAND.\n");
    }
}

bool askGuess(Game& g, ThingRef thing) {
    clearQuestionWindow(g.screen);
    ReplyText reply;
    for (;;) {
        const TextView name = thingName(g.kb, thing);
        writeAtCursor(g, isVowel(name.c_str()[0]) ? "IS IT AN" : "IS IT A");
        MessageText question;
        copyText(question, name);
        appendText(question, "?\n");
        writeJoinedAtCursor(g, " ", question);
        const bool usable = readAnswer(g, reply);
        // True just ends the loop in guessThing; playTurn tests the flag before `guessed`.
        if (g.abandonFlag) return true;
        if (!usable) continue;
        if (isNoReply(reply, g)) {
            // A rejected thing must lose its mark, or firstCandidate could offer it again.
            setCandidate(g.kb, thing, false);
            return false;
        }
        if (isYesReply(reply, g)) return true;
        clearAndWrite(g, "PARDON, I DON'T UNDERSTAND.  ");
    }
}

void guessThing(Game& g, bool& guessed, LinkRef& confirmed, ThingRef& guessedThing) {
    guessed = false;
    bool gaveUp = false;
    for (FeatureRef feature; (feature = pickQuestion(g.kb, g));) {
        const bool yes = askFeature(g, feature, confirmed);
        // Leaves before eliminate, since the result of an abandoned question is no answer.
        if (g.abandonFlag) return;
        eliminate(g.kb, yes, feature);
    }
    while (!guessed && !gaveUp) {
        const ThingRef thing = firstCandidate(g.kb, g);
        if (!thing) {
            gaveUp = true;
        } else {
            guessedThing = thing;
            guessed = askGuess(g, thing);
        }
    }
}

}  // namespace game
