// Saved games: the knowledge file (writer and reader through a 512-byte block buffer) and
// the dialogues that save a game under a password, ask for the data disk and report disk
// errors.
#pragma once

#include "game/knowledge/knowledge.h"
#include "game/language/language.h"
#include "game/screen/screen.h"

namespace game {

// What the save dialogue needs from the game dialogue, which owns the answer reading.
struct SaveDialogueSeams : ScanEffects {
    // Clears the question window, writes the question and reads answers (HELP, SAVE and QUIT
    // work there) until one is usable.
    virtual void askUntilAnswered(TextView question, TextSpan reply) = 0;
    // The game's abandonFlag.
    virtual bool abandoned() = 0;
    // The standing prompt on the prompt lines.
    virtual void showPromptLine() = 0;

protected:
    ~SaveDialogueSeams() = default;
};

inline constexpr int kBlockBytes = 512;

// Writes the knowledge of `kb` to `handle` (just created for writing) and closes it in every
// case; tells the player about its own failures. True when the whole file was written.
bool writeKnowledgeFile(Screen& s, SaveDialogueSeams& seams, const KnowledgeBase& kb, int handle);

// Reads a knowledge file from `handle` (opened for reading) into `kb`, which clearKnowledge
// has emptied. False, after its own message, when the file cannot be used; the caller closes
// the file and starts a new, empty game.
bool readKnowledgeFile(Screen& s, SaveDialogueSeams& seams, KnowledgeBase& kb, int handle);

// The save dialogue (SAVE, a confirmed QUIT, the full store).
void offerSave(Screen& s, SaveDialogueSeams& seams, const KnowledgeBase& kb);

// "PUT YOUR DATA DISK IN DRIVE A..." and a wait for ENTER.
void askForDataDisk(Screen& s, SaveDialogueSeams& seams);
// False for a result of 0 or more; otherwise tells the player about the failure (by the DOS
// error code it left) and returns true.
bool reportDiskError(Screen& s, SaveDialogueSeams& seams, int result);
void askToCheckDisk(Screen& s, SaveDialogueSeams& seams);

// At most the first 8 characters name the file.
void truncatePassword(TextSpan reply);

}  // namespace game
