#include "game/dialogue/dialogue.h"
#include "game/dialogue/texts.h"

namespace game {

void Game::clearQuestionWindow() {
    game::clearQuestionWindow(screen);
}

void Game::showThinking() {
    game::showThinking(screen);
}

std::uint8_t Game::randomByte() {
    return game::randomByte(screen);
}

void Game::showPromptLine() {
    showPrompt(screen, "Type a response, then ENTER.  You can also type QUIT, SAVE, or HELP.");
}

// Only the first failure of a step is reported: after it the flag is set.
void Game::reportStoreFull() {
    if (abandonFlag) return;
    speakerTone(screen, 250);
    speakerTone(screen, 250);
    clearAndWrite(
        *this,
        "BEEP!  I'M SORRY, BUT I CAN'T LEARN ANY MORE INFORMATION FOR THIS GAME.  PLEASE START A "
        "NEW GAME AND USE A NEW PASSWORD!");
    waitEnterOrEscape(screen);
    offerSave(screen, *this, kb);
    abandonFlag = true;
}

void Game::askUntilAnswered(TextView question, TextSpan reply) {
    game::clearQuestionWindow(screen);
    // A QUIT confirmed in a save dialogue that SAVE opened here leaves readAnswer false: the
    // flag, not the answer, ends the question then.
    do {
        writeAtCursor(*this, question);
    } while (!readAnswer(*this, reply) && !abandonFlag);
}

}  // namespace game
