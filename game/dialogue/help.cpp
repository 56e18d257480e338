/*
 * Shows the help pages from HELP.0, the welcome text and the request for the program disk. Help
 * asks for the disk until the file opens, then reads page by page until the pages end or the
 * player presses ESC, and puts the usual prompt line back.
 */
#include <cstdint>

#include "game/dialogue/dialogue.h"
#include "game/dialogue/texts.h"
#include "pc/devices/dos.h"

namespace game {

namespace {
constexpr int kHelpPageBuffer = 206;  // larger than the largest page
}

void askForProgramDisk(Game& g) {
    showPrompt(g.screen, "Please put the Zorvane disk in drive A and press ENTER.");
    // ENTER and ESC act alike here, as the result is dropped; the callers simply try the open
    // again.
    waitEnterOrEscape(g.screen);
    g.showPromptLine();
}

void showHelp(Game& g, bool inGame) {
    pc::Machine& m = g.screen.machine;
    int file;
    while ((file = pc::dosOpen(m, "HELP.0", pc::OpenMode::Read)) < 0) askForProgramDisk(g);
    pc::dosSeek(m, file, 0, pc::SeekFrom::Start);
    showPrompt(g.screen, "Press ENTER to continue, or ESC to quit.");
    // Pages lie back to back and each read goes on where the last ended: page one is bytes 0 to
    // 70, page two 71 to 267. A changed size shifts the pages behind it.
    for (int size : kHelpPageSizes) {
        clearQuestionWindow(g.screen);
        std::uint8_t page[kHelpPageBuffer] = {};
        // The buffer is larger than any page, so the text read always ends in a zero.
        pc::dosRead(m, file, {page, static_cast<std::size_t>(size)});
        writeText(g.screen, TextView(reinterpret_cast<const char*>(page)));
        if (!waitEnterOrEscape(g.screen)) break;
    }
    pc::dosClose(m, file);
    g.showPromptLine();
    if (inGame) {
        // No line break at the end: readAnswer then returns false and its caller writes the
        // question again right behind this text.
        clearAndWrite(g, "HMM... NOW WHERE WERE WE.  OH YES... ");
    } else {
        clearQuestionWindow(g.screen);
    }
}

void showWelcome(Screen& s) {
    static constexpr const char* welcome[] = {
        " WELCOME TO THE QUIZZATRON!\n\nThe brain in THE QUIZZATRON belongs",
        (" to a Quirky Universal Information Retrieval Knowledge Operator, also known as "
         "Q.U.I.R.K.O. "),
        " She's pretty smart, but the real genius is YOU, because Q.U.I.R.K.O. only knows",
        " what you teach her!\n\nTHE QUIZZATRON is similar to the game '20 Questions.'",
        "  Just think of an object.  Then Q.U.I.R.K.O. will ask you questions until she can",
        " figure out what you're thinking of.  The longer you play, the smarter Q.U.I.R.K.O.",
        " becomes, because she remembers everything you teach her!\n\n",
        "    Press ENTER to continue.",
    };
    setTextCursor(s, 3, 1);
    // Each piece goes on at the cursor, so the blanks at its ends keep the words apart.
    for (const char* text : welcome) writeText(s, text);
    waitEnterOrEscape(s);
}

}  // namespace game
