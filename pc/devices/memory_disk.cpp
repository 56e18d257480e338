/*
 * Keeps a disk's files as a map from names to shared byte strings, and hands out open files that
 * read and write those same strings. Each open file has its own position, while the disk keeps the
 * running count of bytes written that the write faults are measured against. Free space is worked
 * out anew from the sizes of the files in the map. An open file refers back to its disk, so the
 * disk must outlive it.
 */
#include "pc/devices/memory_disk.h"

#include <algorithm>
#include <cstring>

namespace pc {

// An open file shares its bytes with the disk's entry, so that it keeps them through a
// rename or a delete, as a host file does.
class MemoryDisk::File final : public DiskFile {
  public:
    File(MemoryDisk& disk, Bytes bytes) : disk_(disk), bytes_(std::move(bytes)) {}

    int read(std::span<std::uint8_t> into) override {
        const std::int64_t size = static_cast<std::int64_t>(bytes_->size());
        // A position past the end gives a negative remainder, which the clamp turns into 0, so
        // such a read returns 0 bytes and leaves the position alone.
        const std::int64_t count =
            std::clamp<std::int64_t>(size - at_, 0, static_cast<std::int64_t>(into.size()));
        if (count > 0)
            std::memcpy(into.data(), bytes_->data() + at_, static_cast<std::size_t>(count));
        at_ += count;
        return static_cast<int>(count);
    }

    int write(std::span<const std::uint8_t> from) override {
        const std::int64_t wanted = static_cast<std::int64_t>(from.size());
        const std::int64_t size = static_cast<std::int64_t>(bytes_->size());
        // Only what the file grows by needs room; a gap left by a seek past the end counts.
        const std::int64_t growth = std::max<std::int64_t>(0, at_ + wanted - size);
        const std::int64_t room = disk_.freeBytes();
        // With size 10, position 30 and 5 bytes wanted, growth is 25; if room is 22, the 3 bytes
        // too many come off and 2 are stored.
        std::int64_t allowed = growth > room ? wanted - (growth - room) : wanted;
        if (disk_.faults.fullAfterBytes)
            allowed = std::min(allowed, *disk_.faults.fullAfterBytes - disk_.written_);
        // The limit is negative when the gap alone exceeds the room, or when more than
        // fullAfterBytes was already written.
        allowed = std::max<std::int64_t>(0, allowed);
        int failure = 0;
        if (disk_.faults.writeFaultAtBlock) {
            // The block is counted in bytes written to the whole disk, not by place in a file. For
            // block 2, bad is 1024: with 1000 written, a write of 100 stores 24 and fails. The
            // count then stays at 1024, so the next non-empty write stores nothing and fails too.
            const std::int64_t bad = *disk_.faults.writeFaultAtBlock * kBlockBytes;
            if (disk_.written_ <= bad && disk_.written_ + allowed > bad) {
                allowed = bad - disk_.written_;
                failure = dosError::kIoFault;
            }
        }
        if (allowed > 0) {
            // Growing the string fills any gap between the old end and the position with zero
            // bytes.
            if (at_ + allowed > size) bytes_->resize(static_cast<std::size_t>(at_ + allowed));
            std::memcpy(bytes_->data() + at_, from.data(), static_cast<std::size_t>(allowed));
            at_ += allowed;
            disk_.written_ += allowed;
        }
        // On a failure the bytes before the bad block stay stored and the position has moved past
        // them, though the result is only the negative error.
        return failure ? -failure : static_cast<int>(allowed);
    }

    long seek(long offset, SeekFrom from) override {
        const std::int64_t base = from == SeekFrom::Start ? 0
                                  : from == SeekFrom::Current
                                      ? at_
                                      : static_cast<std::int64_t>(bytes_->size());
        if (base + offset < 0) return -dosError::kIoFault;  // as the host refuses it
        // A position past the end is accepted, and the file grows only when something is written
        // there. A refused seek keeps the old position.
        at_ = base + offset;
        return static_cast<long>(at_);
    }

    int close() override { return 0; }

  private:
    MemoryDisk& disk_;
    Bytes bytes_;
    std::int64_t at_ = 0;
};

std::map<std::string, std::string> MemoryDisk::files() const {
    std::map<std::string, std::string> all;
    for (const auto& [name, bytes] : files_) all.emplace(name, *bytes);
    return all;
}

std::optional<std::string> MemoryDisk::contents(std::string_view name) const {
    const auto entry = files_.find(name);
    if (entry == files_.end()) return std::nullopt;
    return *entry->second;
}

// Puts in a new string instead of changing the old one, so files already open keep the former
// bytes and their writes no longer reach this entry.
void MemoryDisk::put(std::string_view name, std::string bytes) {
    files_.insert_or_assign(std::string(name), std::make_shared<std::string>(std::move(bytes)));
}

bool MemoryDisk::erase(std::string_view name) {
    const auto entry = files_.find(name);
    if (entry == files_.end()) return false;
    files_.erase(entry);
    return true;
}

std::int64_t MemoryDisk::bytesOfFiles() const {
    std::int64_t total = 0;
    for (const auto& [name, bytes] : files_) total += static_cast<std::int64_t>(bytes->size());
    return total;
}

// The file gets its own copy of the shared pointer, which raises the use count that removeStale
// looks at.
OpenedFile MemoryDisk::opened(const Bytes& bytes) {
    return OpenedFile{std::make_unique<File>(*this, bytes)};
}

std::vector<std::string> MemoryDisk::names() {
    std::vector<std::string> all;
    for (const auto& [name, bytes] : files_) all.push_back(name);
    return all;
}

// Gives -1 for a missing name, which keeps it apart from an empty file's 0.
std::int64_t MemoryDisk::fileSize(std::string_view name) {
    const auto entry = files_.find(name);
    return entry == files_.end() ? -1 : static_cast<std::int64_t>(entry->second->size());
}

OpenedFile MemoryDisk::open(std::string_view name, OpenMode) {
    const auto entry = files_.find(name);
    if (entry == files_.end()) return OpenedFile{nullptr, dosError::kFileNotFound};
    return opened(entry->second);
}

OpenedFile MemoryDisk::create(std::string_view name) {
    auto entry = files_.find(name);
    if (entry == files_.end()) {
        entry = files_.emplace(std::string(name), std::make_shared<std::string>()).first;
    } else {
        entry->second->clear();  // as files open on it see it emptied
    }
    return opened(entry->second);
}

OpenedFile MemoryDisk::createNew(std::string_view name) {
    if (files_.count(name)) return OpenedFile{nullptr, dosError::kFileExists};
    return create(name);
}

int MemoryDisk::remove(std::string_view name) {
    return erase(name) ? 0 : -dosError::kFileNotFound;
}

// Unlike remove, refuses a file that is still open: the map's entry alone makes a use count of 1.
int MemoryDisk::removeStale(std::string_view name) {
    const auto entry = files_.find(name);
    if (entry == files_.end()) return -dosError::kFileNotFound;
    // A file open on the disk holds its bytes as well.
    if (entry->second.use_count() > 1) return -dosError::kAccessDenied;
    files_.erase(entry);
    return 0;
}

// An existing file called `to` is replaced without an error.
int MemoryDisk::rename(std::string_view from, std::string_view to) {
    const auto source = files_.find(from);
    if (source == files_.end()) return -dosError::kFileNotFound;
    if (from == to) return 0;
    // This copy of the pointer keeps the bytes alive once the old entry is erased.
    Bytes bytes = source->second;
    files_.erase(source);
    files_.insert_or_assign(std::string(to), std::move(bytes));
    return 0;
}

// put can fill the disk beyond its capacity, hence the floor of 0.
std::int64_t MemoryDisk::freeBytes() {
    return std::max<std::int64_t>(0, capacity_ - bytesOfFiles());
}

Disk memoryDisk(std::shared_ptr<MemoryDisk> files, std::string name) {
    return Disk{std::move(files), std::move(name)};
}

}  // namespace pc
