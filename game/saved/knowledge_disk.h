// Knowledge files on drive A through the DOS services, with no screen: the blocks of an open
// file, and the one write-then-rename sequence of every save (the game's and the
// knowledge-file tool's).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "game/saved/knowledge_codec.h"

namespace pc {
struct Machine;
}

namespace game {

// Blocks written to a file open on drive A. A write that stores fewer bytes than asked has
// filled the disk: it fails with the full disk's result, as the DOS services leave it.
struct DosBlockSink final : BlockSink {
    DosBlockSink(pc::Machine& m, int h) : machine(m), handle(h) {}
    int putBlock(std::span<const std::uint8_t> block) override;

    pc::Machine& machine;
    int handle;
};

// Blocks read from a file open on drive A.
struct DosBlockSource final : BlockSource {
    DosBlockSource(pc::Machine& m, int h) : machine(m), handle(h) {}
    int takeBlock(std::span<std::uint8_t> into) override;

    pc::Machine& machine;
    int handle;
};

// The names a save is written under before it takes its own: QZSAVE00.$$$ to QZSAVE99.$$$.
// No password names one (a password holds no '.'). A work file is held while it is written; one
// that no running program holds, left by a program stopped in the middle of a save, is removed
// by the next save that meets it. Another save's work file in progress is never touched.
inline constexpr int kSaveWorkNames = 100;
std::string saveWorkName(int n);

enum class SaveStep { Create, Write, Check, Rename, Done };

struct KnowledgeSave {
    SaveStep failedAt = SaveStep::Done;  // Done: saved
    KnowledgeResult encoding;            // what the encoder gave (Write)
    int dosResult = 0;  // the failed DOS call's result (negative): a create, block, close, rename

    bool saved() const { return failedAt == SaveStep::Done; }
};

using KnowledgeEncoder = std::function<KnowledgeResult(BlockSink&)>;
using WorkFileCheck = std::function<bool(std::string_view workName)>;

// Saves a file as `name` on the disk in the drive so that, at every moment, `name` holds
// either its earlier file or the whole new one. `encode` writes into a work file of this save's
// own, created exclusively and never through a link under the first free work name; the file
// is checked by `check` when one is given, renamed onto `name` in one step while it is still
// open (its bytes reach the host's disk first), and closed. On any
// failure the work file is deleted at once, while its disk is still in the drive, and no
// other file is touched. The save therefore needs room for its whole file beside the old one.
KnowledgeSave saveFileAs(pc::Machine& m, std::string_view name, const KnowledgeEncoder& encode,
                         const WorkFileCheck& check = {});

// The store of `kb` saved as `name` (saveFileAs with encodeKnowledge).
KnowledgeSave saveKnowledgeAs(pc::Machine& m, const KnowledgeBase& kb, std::string_view name,
                              const WorkFileCheck& check = {});

// Decodes the knowledge file open as `handle` into `kb` (see decodeKnowledge).
KnowledgeResult readKnowledgeFrom(pc::Machine& m, int handle, KnowledgeBase& kb);

}  // namespace game
