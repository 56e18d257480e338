/*
 * Reads a line from the player and deals with HELP, SAVE and QUIT before a caller sees it. True
 * hands the reply to the caller, but a confirmed QUIT also returns true with abandonFlag set, so
 * callers must test the flag before they use the answer.
 */
#include "game/dialogue/dialogue.h"
#include "game/dialogue/texts.h"

namespace game {

bool readAnswer(Game& g, TextSpan reply) {
    readLine(g.screen, reply);
    switch (findCommand(reply)) {
        case Command::Help:
            showHelp(g, true);
            return false;
        case Command::Save:
            offerSave(g.screen, g, g.kb);
            return false;
        case Command::Quit:
            return confirmQuit(g, reply);
        case Command::None:
            break;
    }
    if (reply.empty() || hasNoPlainChar(reply)) {
        clearAndWrite(g, "PARDON ME. PLEASE ANSWER MY QUESTION. ");
        return false;
    }
    clearInputArea(g.screen);
    return true;
}

bool confirmQuit(Game& g, TextSpan reply) {
    clearAndWrite(g, "BUT I'M HAVING FUN.  ARE YOU SURE YOU WANT TO QUIT? (Y/N)");
    // This overwrites the caller's reply, so the earlier text is gone afterwards.
    readLine(g.screen, reply);
    if (reply[0] == 'Y' || reply[0] == 'y') {
        offerSave(g.screen, g, g.kb);
        clearQuestionWindow(g.screen);
        g.abandonFlag = true;
        return true;
    }
    clearAndWrite(g, "GREAT!  THEN WE'LL KEEP PLAYING.\n");
    return false;
}

}  // namespace game
