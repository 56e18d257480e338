/*
 * Greets the player and turns typed words into a game: an empty one for NEW, a file from the data
 * disk for REMEMBER, or the GAMES file. QUIT ends the program, while other input and a file that
 * will not open lead back to the greeting. Commands are matched here because the line is read with
 * readLine, not readAnswer.
 */
#include "game/dialogue/dialogue.h"
#include "game/dialogue/texts.h"
#include "pc/devices/dos.h"

namespace game {

void showGreeting(Game& g) {
    clearQuestionWindow(g.screen);
    writeAtCursor(g, "Hi!  I'm Q.U.I.R.K.O.  Type NEW to start a new game.  Type REMEMBER");
    writeAtCursor(g, " to play a game saved on a data disk.  Type GAMES to play a game I");
    writeAtCursor(g, " made up.  Type HELP to learn how to play with me.");
}

bool startMenu(Game& g, TextSpan reply) {
    pc::Machine& m = g.screen.machine;
    for (;;) {
        setTextCursor(g.screen, 3, 3);
        showGreeting(g);
        readLine(g.screen, reply);
        int file;
        if (sameText(reply, "NEW")) {
            g.kb.setThings(ThingRef{});
            return false;
        } else if (sameText(reply, "REMEMBER")) {
            clearAndWrite(g, "TELL ME THE PASSWORD OF THE GAME YOU WANT TO PLAY.");
            readLine(g.screen, reply);
            // An empty password becomes one blank, so the open below still gets a name.
            if (reply.empty()) copyText(reply, " ");
            truncatePassword(reply);
            askForDataDisk(g.screen, g);
            file = pc::dosOpen(m, reply.view(), pc::OpenMode::Read);
        } else if (sameText(reply, "GAMES")) {
            // playTurn later compares this text to choose its opening words.
            copyText(reply, "GAMES");
            while ((file = pc::dosOpen(m, "GAMES", pc::OpenMode::Read)) < 0) askForProgramDisk(g);
        } else {
            // `file` has no value in this branch, so it must loop back before the disk check.
            if (sameText(reply, "HELP")) {
                showHelp(g, false);
            } else if (sameText(reply, "846")) {
                clearAndWrite(g, "Congratulations.  Now press ENTER so we can continue.");
                waitEnterOrEscape(g.screen);
            } else if (sameText(reply, "QUIT")) {
                showPrompt(g.screen,
                           "Please put the Zorvane disk in drive A and then press ENTER.");
                waitEnterOrEscape(g.screen);
                exitProgram(g);
            }
            continue;
        }
        // A failed open from REMEMBER is caught here; GAMES has already waited for its open to
        // succeed.
        if (reportDiskError(g.screen, g, file)) continue;
        const bool loaded = readKnowledgeFile(g.screen, g, g.kb, file);
        pc::dosClose(m, file);
        if (!loaded) {
            // Drops whatever list the reader left, and the false makes chooseGame treat this as a
            // new game.
            g.kb.setThings(ThingRef{});
            return false;
        }
        clearQuestionWindow(g.screen);
        return true;
    }
}

}  // namespace game
