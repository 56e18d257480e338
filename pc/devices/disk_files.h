// Where a disk's files are kept: a folder of the host, or memory (memory_disk.h). The DOS
// services keep the rules of drive A (names, write protection, handles, the disk in the
// drive) and hand a disk's files only names that already follow them: no trailing blanks,
// never a refused name. Calls give 0, a count or a position, or minus a DOS error code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/drive.h"

namespace pc {

// A file opened on a disk. Closed when destroyed; it must not outlive its disk.
class DiskFile {
  public:
    virtual ~DiskFile() = default;
    // The count read, 0 at the end of the file.
    virtual int read(std::span<std::uint8_t> into) = 0;
    // The count stored. A full disk stores what fits and gives that shorter count.
    virtual int write(std::span<const std::uint8_t> from) = 0;
    virtual long seek(long offset, SeekFrom from) = 0;  // the new position
    virtual int close() = 0;
};

struct OpenedFile {
    std::unique_ptr<DiskFile> file;  // empty when `error` says why
    int error = 0;
};

class DiskFiles {
  public:
    virtual ~DiskFiles() = default;
    // False while the disk cannot be reached although it is in the drive.
    virtual bool ready() const = 0;
    // The medium itself refuses changes (besides the write protection of Disk).
    virtual bool writeProtected() const = 0;
    // The names of the disk's files, as they are stored.
    virtual std::vector<std::string> names() = 0;
    // The size of the file of exactly this name, -1 when there is none.
    virtual std::int64_t fileSize(std::string_view name) = 0;
    virtual OpenedFile open(std::string_view name, OpenMode mode) = 0;
    // Creates the file, or empties the one of that name; never through a symbolic link.
    virtual OpenedFile create(std::string_view name) = 0;
    // Creates the file only when nothing at all has the name (80 otherwise). The file counts
    // as held by this program for as long as it stays open.
    virtual OpenedFile createNew(std::string_view name) = 0;
    // Removes a file made by createNew that no program holds any more (one left by a program
    // that was stopped): 0 when removed, else minus a DOS error (5 while it is held, and for
    // anything that is not a regular file).
    virtual int removeStale(std::string_view name) = 0;
    virtual int remove(std::string_view name) = 0;
    // Renames `from`, replacing a file called `to` in one step.
    virtual int rename(std::string_view from, std::string_view to) = 0;
    virtual std::int64_t freeBytes() = 0;  // -1 when it cannot be told
    // The host folder that holds the files, for the host's own checks (no output of a run
    // among a disk's files); none when they are kept elsewhere.
    virtual const std::filesystem::path* folder() const { return nullptr; }
};

struct Disk;  // drive.h

// The files of a host folder; with a capacity, a floppy of that many bytes: its free space is
// the capacity less the bytes of its files, and a write stores nothing beyond it.
std::shared_ptr<DiskFiles> folderFiles(std::filesystem::path directory,
                                       std::optional<std::int64_t> capacity);
// A disk of those files, named after the folder (the path itself for a folder without a name).
Disk folderDisk(std::filesystem::path directory,
                std::optional<std::int64_t> capacity = std::nullopt);

}  // namespace pc
