// The save offer, the data-disk prompt and the disk-error report.
#include <string_view>

#include "game/saved/saved.h"
#include "pc/devices/drive.h"

namespace game {

namespace {

// Leads the player through saving: the offer, a password, the data disk prompt and then the write,
// starting over from the offer after a disk error. One reply buffer holds first the yes/no answer
// and then the password. After each question the seams are asked whether the game was abandoned,
// and if so the save ends without writing. The disk-error report turns a negative result into a
// message and waits for the player.
constexpr const char* kSaveQuestion = "DO YOU WANT ME TO SAVE WHAT I'VE LEARNED THIS TIME? (Y/N)";
constexpr const char* kPasswordQuestion =
    "TYPE IN A PASSWORD.  WHEN YOU WANT ME TO REMEMBER THIS INFORMATION, I WILL ASK YOU FOR THIS "
    "PASSWORD.";
constexpr const char* kPasswordReserved =
    "THAT PASSWORD IS RESERVED FOR QUIRKO'S SPECIAL GAME.  PLEASE TYPE IN A NEW PASSWORD.";
void waitForEnter(Screen& s) {
    while (!waitEnterOrEscape(s)) {
    }
}

}  // namespace

void offerSave(Screen& s, SaveDialogueSeams& seams, const KnowledgeBase& kb) {
    ReplyText reply;
    for (;;) {
        seams.askUntilAnswered(kSaveQuestion, reply);
        if (seams.abandoned() || isNoReply(reply, seams)) return;
        // An answer that is neither yes nor no brings the question back.
        if (!isYesReply(reply, seams)) continue;

        seams.askUntilAnswered(kPasswordQuestion, reply);
        if (seams.abandoned()) return;
        // The replacement can be reserved as well, so this repeats. The test sees the whole reply,
        // before it is cut to the password length.
        while (namesReservedGame(reply.view())) {
            seams.askUntilAnswered(kPasswordReserved, reply);
            if (seams.abandoned()) return;
        }
        truncatePassword(reply);
        askForDataDisk(s, seams);
        // Disk trouble asks again, so that a full disk can be swapped for another one and a
        // game is not lost to it.
        if (writeKnowledgeFile(s, seams, kb, reply) != SaveEnd::DiskError) return;
    }
}

void askForDataDisk(Screen& s, SaveDialogueSeams& seams) {
    showPrompt(s, "Press ENTER to continue.");
    showMessage(s, "PUT YOUR DATA DISK IN DRIVE A.  PRESS ENTER WHEN YOU ARE READY.");
    waitForEnter(s);
    clearQuestionWindow(s);
    seams.showPromptLine();
}

// Zero and positive results count as success and show nothing. Negative ones are negated to
// compare with the DOS error codes, and true tells the caller that an error was reported.
bool reportDiskError(Screen& s, SaveDialogueSeams& seams, int result) {
    if (result >= 0) return false;
    switch (-result) {
        case pc::dosError::kIoFault:
            showMessage(s, "I'M HAVING TROUBLE REMEMBERING.");
            break;
        case pc::dosError::kDiskFull:
            showMessage(s,
                        "YOUR DISK IS FULL.  PUT ANOTHER DISK IN THE DRIVE, AND THEN PRESS ENTER.");
            break;
        default:
            // Other errors have no message of their own, so the window is emptied and only the
            // disk check prompt below speaks for them.
            clearQuestionWindow(s);
            break;
    }
    askToCheckDisk(s, seams);
    return true;
}

void askToCheckDisk(Screen& s, SaveDialogueSeams& seams) {
    showPrompt(s, "Please check your disk and your disk drive and then press ENTER.");
    waitForEnter(s);
    seams.showPromptLine();
}

void truncatePassword(TextSpan reply) {
    // Cuts the caller's buffer in place; a shorter password stays as typed.
    reply.truncate(kPasswordLength);
}

}  // namespace game
