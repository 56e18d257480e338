// A disk whose files live in memory. A host that keeps its disks somewhere of its own (a
// browser's storage) fills one with put, puts it in drive A with memoryDisk, and stores
// files() again whenever its port hears that the disk's files changed. Tests switch on its
// faults to meet a disk that fills up, fails at a block, is pulled out or is write-protected.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/devices/disk_files.h"
#include "pc/devices/drive.h"

namespace pc {

inline constexpr std::int64_t kFloppyBytes = 368640;  // a 360 KB floppy

// Faults of a MemoryDisk, all off at first. Blocks and bytes are counted in bytesWritten().
struct MemoryDiskFaults {
    // Writes store nothing once this many bytes were written: a full disk (short writes, 72).
    std::optional<std::int64_t> fullAfterBytes;
    // The 512-byte block that cannot be written: a write that reaches it stores the bytes
    // before it and fails with the input/output fault 70, as it does again each time.
    std::optional<std::int64_t> writeFaultAtBlock;
    bool removed = false;  // in the drive but unreadable: every file operation is not ready, 21
    bool writeProtected = false;  // every create, write, rename and delete fails with 19
};

class MemoryDisk final : public DiskFiles {
  public:
    static constexpr std::int64_t kBlockBytes = 512;

    explicit MemoryDisk(std::int64_t capacity = kFloppyBytes) : capacity_(capacity) {}

    MemoryDiskFaults faults;

    // The host's side, which no fault, capacity or write protection stops.
    std::map<std::string, std::string> files() const;  // every file by its name
    std::optional<std::string> contents(std::string_view name) const;
    void put(std::string_view name, std::string bytes);  // adds or replaces the file
    bool erase(std::string_view name);
    // The bytes stored by the program's writes since the disk was made.
    std::int64_t bytesWritten() const { return written_; }

    // DiskFiles
    bool ready() const override { return !faults.removed; }
    bool writeProtected() const override { return faults.writeProtected; }
    std::vector<std::string> names() override;
    std::int64_t fileSize(std::string_view name) override;
    OpenedFile open(std::string_view name, OpenMode mode) override;
    OpenedFile create(std::string_view name) override;
    OpenedFile createNew(std::string_view name) override;
    int remove(std::string_view name) override;
    int removeStale(std::string_view name) override;
    int rename(std::string_view from, std::string_view to) override;
    std::int64_t freeBytes() override;

  private:
    class File;
    using Bytes = std::shared_ptr<std::string>;  // shared with the files open on it

    std::int64_t bytesOfFiles() const;
    OpenedFile opened(const Bytes& bytes);

    std::int64_t capacity_;
    std::int64_t written_ = 0;
    std::map<std::string, Bytes, std::less<>> files_;
};

// A disk for drive A whose files are `files`, called `name`.
Disk memoryDisk(std::shared_ptr<MemoryDisk> files, std::string name);

}  // namespace pc
