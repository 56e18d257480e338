/*
 * Runs the program from start-up to exit. mainLoop chooses a game, plays turns until keepPlaying
 * turns false, then goes back to the start menu; MainLoopState carries the reply, the guess and
 * the confirmed links between the steps. A turn guesses first, then learns a fact, then asks
 * whether to go on, and abandonFlag can cut it short at each of these points.
 */
#include "game/dialogue/dialogue.h"
#include "game/dialogue/texts.h"
#include "pc/devices/dos.h"

namespace game {

void quizzatron(pc::Machine& machine) {
    Game g(machine);
    // Paired with restoreDiskErrorHandler in exitProgram, since mainLoop does not return.
    installDiskErrorHandler(g.screen);
    setVideoMode(g.screen, kGraphicsMode);
    showTitlePicture(g.screen, showWelcome);
    allocatePool(g.kb);
    mainLoop(g);
}

void exitProgram(Game& g) {
    restoreDiskErrorHandler(g.screen);
    pc::dosExit(g.screen.machine, 0);
}

void chooseGame(Game& g, MainLoopState& state) {
    clearKnowledge(g.kb);
    g.showPromptLine();
    const bool loaded = startMenu(g, state.reply);
    // A file that could not be read also counts as new, since startMenu gives false for it.
    state.isNewGame = !loaded;
    state.keepPlaying = true;
    clearQuestionWindow(g.screen);
}

void mainLoop(Game& g) {
    MainLoopState state;
    for (;;) {
        chooseGame(g, state);
        clearQuestionWindow(g.screen);
        while (state.keepPlaying) playTurn(g, state);
    }
}

namespace {

void learnAfterGivingUp(Game& g, MainLoopState& state) {
    g.askUntilAnswered(state.isNewGame ? "OKAY, THINK OF SOMETHING FOR ME TO GUESS.\nNOW TELL ME "
                                         "WHAT YOU ARE THINKING OF."
                                       : "ALRIGHT, I GIVE UP.\nWHAT ARE YOU THINKING OF?",
                       state.reply);
    if (g.abandonFlag) return;
    stripNamePrefix(state.reply, g);
    // learnFact reads into a buffer of its own, so state.reply still holds the name for the steps
    // below.
    state.factKind = learnFact(g, state.reply, state.factText, state.confirmed);
    if (g.abandonFlag) return;
    recordThing(g, state.reply, state.factText, state.factKind, state.confirmed);
    if (g.abandonFlag) return;
    clearAndWrite(g, "OK.  NOW I KNOW ABOUT");
    writeAtCursor(g, articleFor(state.reply));
    MessageText tail;
    copyText(tail, state.reply);
    appendText(tail, ".\n");
    writeJoinedAtCursor(g, " ", tail);
}

}  // namespace

void playTurn(Game& g, MainLoopState& state) {
    // A QUIT in the previous game leaves the flag set; without this reset the next game would end
    // in its first turn.
    g.abandonFlag = false;
    if (!state.isNewGame) {
        // On the first turn state.reply still holds what the start menu left there, such as GAMES;
        // later turns find the last answer instead.
        writeAtCursor(
            g, sameText(state.reply, "GAMES")
                   ? "THINK OF A PIECE OF SPORTS EQUIPMENT FOR ME TO GUESS.\n\nPRESS ENTER WHEN "
                     "YOU ARE READY."
                   : "READY, SET, GO!\nTHINK OF SOMETHING FOR ME TO GUESS.\n\nPRESS ENTER WHEN YOU "
                     "ARE READY.");
        waitEnterOrEscape(g.screen);
    }
    clearQuestionWindow(g.screen);
    state.confirmed = LinkRef{};
    markAllCandidates(g.kb);
    guessThing(g, state.guessed, state.confirmed, state.guessedThing);
    if (g.abandonFlag) {
        state.keepPlaying = false;
        return;
    }
    if (state.guessed) {
        clearAndWrite(g, "YAHOO! I GUESSED IT! ");
        // The space is given back while learnFact still walks these links, so no record may be
        // placed before it returns.
        releaseLinks(g.kb, state.confirmed);
        state.factKind =
            learnFact(g, thingName(g.kb, state.guessedThing), state.factText, state.confirmed);
        if (!g.abandonFlag) addFactToThing(g, state.guessedThing, state.factText, state.factKind);
    } else {
        learnAfterGivingUp(g, state);
    }
    state.isNewGame = false;
    if (!g.abandonFlag) {
        for (;;) {
            writeAtCursor(g, "DO YOU WANT TO PLAY AGAIN?");
            const bool usable = readAnswer(g, state.reply);
            if (g.abandonFlag) {
                state.keepPlaying = false;
                break;
            }
            if (usable) break;
        }
    }
    // Anything but a no plays on. A no must be confirmed: Y ends the game, another reply gives
    // another turn.
    if (!g.abandonFlag)
        state.keepPlaying = isNoReply(state.reply, g) ? !confirmQuit(g, state.reply) : true;
    if (g.abandonFlag) state.keepPlaying = false;
}

}  // namespace game
