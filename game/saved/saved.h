// Saved games: the knowledge file (its codec, knowledge_codec.h, its save and read on drive
// A, knowledge_disk.h, and the files brought onto the data disk, knowledge_import.h) and the
// dialogues that save a game under a password, ask for the data disk and report disk errors.
#pragma once

#include "game/knowledge/knowledge.h"
#include "game/language/language.h"
#include "game/saved/knowledge_codec.h"
#include "game/saved/knowledge_disk.h"
#include "game/saved/knowledge_import.h"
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

// What the reader shows on the prompt lines for a file it cannot use.
inline constexpr const char* kCantRememberMessage =
    "I'm afraid I can't remember.\nPlease press ENTER.";

enum class SaveEnd {
    Saved,
    Refused,    // the writer's own message: nothing to save, or too big for the file
    DiskError,  // the disk-error report was given
};

// Saves the knowledge of `kb` as `name` on the disk in the drive (saveKnowledgeAs) and tells
// the player about its failures, once the unfinished file is gone: the writer's own messages,
// or the disk-error report for a file that could not be created, written or named.
SaveEnd writeKnowledgeFile(Screen& s, SaveDialogueSeams& seams, const KnowledgeBase& kb,
                           TextView name);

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
// The code is the one the result carries, which the failed operation also left.
bool reportDiskError(Screen& s, SaveDialogueSeams& seams, int result);
void askToCheckDisk(Screen& s, SaveDialogueSeams& seams);

// At most the first kPasswordLength characters name the file.
void truncatePassword(TextSpan reply);

}  // namespace game
