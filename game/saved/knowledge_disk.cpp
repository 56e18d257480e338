#include "game/saved/knowledge_disk.h"

#include "pc/devices/dos.h"
#include "pc/devices/drive.h"
#include "pc/devices/machine.h"

namespace game {

int DosBlockSink::putBlock(std::span<const std::uint8_t> block) {
    const int written = pc::dosWrite(machine, handle, block);
    if (written < 0) return written;
    if (static_cast<std::size_t>(written) < block.size()) return -pc::dosError::kDiskFull;
    return 0;
}

int DosBlockSource::takeBlock(std::span<std::uint8_t> into) {
    return pc::dosRead(machine, handle, into);
}

std::string saveWorkName(int n) {
    const char digits[] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10),
                           0};
    return std::string("QZSAVE") + digits + ".$$$";
}

KnowledgeSave saveFileAs(pc::Machine& m, std::string_view name, const KnowledgeEncoder& encode,
                         const WorkFileCheck& check) {
    KnowledgeSave save;
    int handle = -pc::dosError::kFileExists;
    std::string work;
    for (int n = 0; n < kSaveWorkNames && handle == -pc::dosError::kFileExists; ++n) {
        work = saveWorkName(n);
        handle = pc::dosCreateNew(m, work);
        // A work file that no running program holds was left by one that was stopped.
        if (handle == -pc::dosError::kFileExists && pc::dosDeleteStale(m, work) == 0)
            handle = pc::dosCreateNew(m, work);
    }
    if (handle < 0) return {SaveStep::Create, {}, handle};
    // The work file is deleted only from the disk it was made on: on another disk the same
    // name could be another program's work file.
    const int disk = m.drive.current;
    const auto discard = [&](SaveStep step, int dosResult) {
        if (m.drive.current == disk) pc::dosDelete(m, work);
        save.failedAt = step;
        save.dosResult = dosResult;
        return save;
    };

    DosBlockSink sink(m, handle);
    save.encoding = encode(sink);
    // The work file stays open, and so held, until it has its name: a closed one would look
    // stale to another program's save.
    const auto closeAndDiscard = [&](SaveStep step, int dosResult) {
        pc::dosClose(m, handle);
        return discard(step, dosResult);
    };
    if (!save.encoding.ok()) return closeAndDiscard(SaveStep::Write, save.encoding.blockResult);
    if (check && !check(work)) return closeAndDiscard(SaveStep::Check, 0);
    if (const int renamed = pc::dosRename(m, work, name); renamed < 0)
        return closeAndDiscard(SaveStep::Rename, renamed);
    if (const int closed = pc::dosClose(m, handle); closed < 0) {
        save.failedAt = SaveStep::Write;
        save.dosResult = closed;
    }
    return save;
}

KnowledgeSave saveKnowledgeAs(pc::Machine& m, const KnowledgeBase& kb, std::string_view name,
                              const WorkFileCheck& check) {
    return saveFileAs(
        m, name, [&](BlockSink& sink) { return encodeKnowledge(kb, sink); }, check);
}

KnowledgeResult readKnowledgeFrom(pc::Machine& m, int handle, KnowledgeBase& kb) {
    DosBlockSource source(m, handle);
    return decodeKnowledge(source, kb);
}

}  // namespace game
