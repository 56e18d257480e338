// The game's side of the knowledge file: the codec on drive A, and the messages of its
// failures where they happen.
#include "game/saved/saved.h"

namespace game {

namespace {

constexpr const char* kUnableToSave = "Unable to save that which I now know.\nPlease press ENTER.";
constexpr const char* kTooBigToSave = "This game is too big to save.\nPlease press ENTER.";

void showPromptAndWait(Screen& s, TextView text) {
    showPrompt(s, text);
    waitEnterOrEscape(s);
}

}  // namespace

SaveEnd writeKnowledgeFile(Screen& s, SaveDialogueSeams& seams, const KnowledgeBase& kb,
                           TextView name) {
    const KnowledgeSave save = saveKnowledgeAs(s.machine, kb, name.view());
    if (save.saved()) return SaveEnd::Saved;
    switch (save.encoding.fault) {
        case KnowledgeFault::NoFeature:
            showPromptAndWait(s, kUnableToSave);
            return SaveEnd::Refused;
        case KnowledgeFault::TooBig:
            // This message is the project's own, so it puts the standing prompt back itself.
            showPromptAndWait(s, kTooBigToSave);
            seams.showPromptLine();
            return SaveEnd::Refused;
        default:
            reportDiskError(s, seams, save.dosResult);
            return SaveEnd::DiskError;
    }
}

bool readKnowledgeFile(Screen& s, SaveDialogueSeams& seams, KnowledgeBase& kb, int handle) {
    const KnowledgeResult read = readKnowledgeFrom(s.machine, handle, kb);
    if (read.fault == KnowledgeFault::BlockFailed) {
        reportDiskError(s, seams, read.blockResult);
    } else if (!read.ok()) {
        showPromptAndWait(s, kCantRememberMessage);
    }
    return read.ok();
}

}  // namespace game
