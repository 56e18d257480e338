#include "pc/devices/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include "pc/devices/drive_files.h"
#include "pc/devices/machine.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

int failWith(Machine& m, int code) {
    m.drive.lastError = code;
    return -code;
}

int codeForErrno(int err) {
    switch (err) {
        case ENOENT:
            return dosError::kFileNotFound;
        case ENOTDIR:
            return dosError::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ELOOP:  // a symbolic link where a file was to be written
            return dosError::kAccessDenied;
        case EMFILE:
        case ENFILE:
            return dosError::kTooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
            return dosError::kDiskFull;
        default:
            return dosError::kIoFault;
    }
}

OpenFile* handleFile(Machine& m, int handle) {
    const int index = handle - kFirstHandle;
    if (index < 0 || index >= static_cast<int>(m.drive.handles.size())) return nullptr;
    return m.drive.handles[index].get();
}

int addHandle(Machine& m, int fd, bool writable) {
    auto file = std::make_shared<OpenFile>(OpenFile{fd, m.drive.current, writable});
    for (std::size_t i = 0; i < m.drive.handles.size(); ++i) {
        if (!m.drive.handles[i]) {
            m.drive.handles[i] = file;
            return kFirstHandle + static_cast<int>(i);
        }
    }
    m.drive.handles.push_back(file);
    return kFirstHandle + static_cast<int>(m.drive.handles.size() - 1);
}

// The disk that a file operation works on, or nullptr with lastError set.
const Disk* usableDisk(Machine& m) {
    const Disk* disk = diskInDrive(m.drive);
    if (!disk) m.drive.lastError = dosError::kDriveNotReady;
    return disk;
}

int refuseWrite(Machine& m) {
    return failWith(m, dosError::kWriteProtected);
}

// A file's disk must still be in the drive.
bool fileReachable(Machine& m, const OpenFile& file) {
    return m.drive.current == file.disk;
}

}  // namespace

std::string_view dosName(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

bool isRefusedName(std::string_view name) {
    name = dosName(name);
    return name.empty() || name == "." || name == ".." ||
           name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos;
}

std::optional<fs::path> findOnDisk(const Disk& disk, std::string_view name) {
    if (isRefusedName(name)) return std::nullopt;
    name = dosName(name);
    std::error_code ec;
    const fs::path exact = disk.directory / std::string(name);
    if (fs::is_regular_file(exact, ec)) return exact;
    std::optional<fs::path> found;
    for (const auto& entry : fs::directory_iterator(disk.directory, ec)) {
        const std::string entryName = entry.path().filename().string();
        if (!sameIgnoringCase(dosName(entryName), name) || !entry.is_regular_file(ec)) continue;
        if (!found || entryName < found->filename().string()) found = entry.path();
    }
    return found;
}

std::int64_t bytesOnDisk(const Disk& disk) {
    std::int64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(disk.directory, ec)) {
        if (entry.is_regular_file(ec)) {
            const auto size = entry.file_size(ec);
            if (!ec) total += static_cast<std::int64_t>(size);
        }
    }
    return total;
}

int dosOpen(Machine& m, std::string_view name, OpenMode mode) {
    const Disk* disk = usableDisk(m);
    if (!disk) return -dosError::kDriveNotReady;
    const auto path = findOnDisk(*disk, name);
    if (!path) return failWith(m, dosError::kFileNotFound);
    // A write-protected disk opens for writing, as on DOS; its writes fail.
    const bool forWriting = mode != OpenMode::Read && !disk->writeProtected;
    const int flags = !forWriting               ? O_RDONLY
                      : mode == OpenMode::Write ? O_WRONLY | O_NOFOLLOW
                                                : O_RDWR | O_NOFOLLOW;
    const int fd = ::open(path->c_str(), flags | O_CLOEXEC);
    if (fd < 0) return failWith(m, codeForErrno(errno));
    return addHandle(m, fd, mode != OpenMode::Read);
}

int dosCreate(Machine& m, std::string_view name) {
    const Disk* disk = usableDisk(m);
    if (!disk) return -dosError::kDriveNotReady;
    if (isRefusedName(name)) return failWith(m, dosError::kPathNotFound);
    if (disk->writeProtected) return refuseWrite(m);
    name = dosName(name);
    const fs::path path = findOnDisk(*disk, name).value_or(disk->directory / std::string(name));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return failWith(m, codeForErrno(errno));
    const int handle = addHandle(m, fd, true);
    m.host.diskFilesChanged(m, m.drive.current);
    return handle;
}

int dosCreateNew(Machine& m, std::string_view name) {
    const Disk* disk = usableDisk(m);
    if (!disk) return -dosError::kDriveNotReady;
    if (isRefusedName(name)) return failWith(m, dosError::kPathNotFound);
    name = dosName(name);
    if (findOnDisk(*disk, name)) return failWith(m, dosError::kFileExists);
    if (disk->writeProtected) return refuseWrite(m);
    // Exclusive and relative to the folder: whatever holds the name, even a link that points
    // nowhere, makes it fail instead of being followed.
    const int folder = ::open(disk->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return failWith(m, codeForErrno(errno));
    const int fd = ::openat(folder, std::string(name).c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    const int err = errno;
    ::close(folder);
    if (fd < 0) return failWith(m, err == EEXIST ? dosError::kFileExists : codeForErrno(err));
    return addHandle(m, fd, true);
}

int dosRead(Machine& m, int handle, std::span<std::uint8_t> into) {
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    if (!fileReachable(m, *file)) return failWith(m, dosError::kDriveNotReady);
    std::size_t total = 0;
    while (total < into.size()) {
        const ssize_t got = ::read(file->fd, into.data() + total, into.size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failWith(m, codeForErrno(errno));
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<int>(total);
}

int dosWrite(Machine& m, int handle, std::span<const std::uint8_t> from) {
    if (handle == kStandardError) {
        m.host.writeStandardError({reinterpret_cast<const char*>(from.data()), from.size()});
        return static_cast<int>(from.size());
    }
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    if (!fileReachable(m, *file)) return failWith(m, dosError::kDriveNotReady);
    const Disk& disk = m.drive.disks[file->disk];
    if (disk.writeProtected) return refuseWrite(m);
    if (!file->writable) return failWith(m, dosError::kAccessDenied);
    std::size_t allowed = from.size();
    if (disk.capacity) {
        struct stat st {};
        ::fstat(file->fd, &st);
        const off_t pos = ::lseek(file->fd, 0, SEEK_CUR);
        const std::int64_t growth =
            std::max<std::int64_t>(0, pos + static_cast<std::int64_t>(from.size()) - st.st_size);
        const std::int64_t free = std::max<std::int64_t>(0, *disk.capacity - bytesOnDisk(disk));
        if (growth > free) allowed = from.size() - static_cast<std::size_t>(growth - free);
    }
    std::size_t total = 0;
    while (total < allowed) {
        const ssize_t put = ::write(file->fd, from.data() + total, allowed - total);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            if (errno == ENOSPC || errno == EDQUOT) break;
            return failWith(m, codeForErrno(errno));
        }
        total += static_cast<std::size_t>(put);
    }
    if (total < from.size()) m.drive.lastError = dosError::kDiskFull;
    if (total > 0) m.host.diskFilesChanged(m, file->disk);
    return static_cast<int>(total);
}

long dosSeek(Machine& m, int handle, long offset, SeekFrom from) {
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    if (!fileReachable(m, *file)) return failWith(m, dosError::kDriveNotReady);
    const int whence = from == SeekFrom::Start     ? SEEK_SET
                       : from == SeekFrom::Current ? SEEK_CUR
                                                   : SEEK_END;
    const off_t pos = ::lseek(file->fd, offset, whence);
    if (pos < 0) return failWith(m, codeForErrno(errno));
    return static_cast<long>(pos);
}

int dosClose(Machine& m, int handle) {
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    const bool reachable = fileReachable(m, *file);
    const bool written = file->writable;
    const int disk = file->disk;
    const int result = ::close(file->fd);
    const int err = errno;
    m.drive.handles[handle - kFirstHandle].reset();
    // A file whose disk left the drive was not finished on it.
    if (!reachable) return failWith(m, dosError::kDriveNotReady);
    if (result < 0) return failWith(m, codeForErrno(err));
    if (written) m.host.diskFilesChanged(m, disk);
    return 0;
}

int dosDelete(Machine& m, std::string_view name) {
    const Disk* disk = usableDisk(m);
    if (!disk) return -dosError::kDriveNotReady;
    const auto path = findOnDisk(*disk, name);
    if (!path) return failWith(m, dosError::kFileNotFound);
    if (disk->writeProtected) return refuseWrite(m);
    if (::unlink(path->c_str()) < 0) return failWith(m, codeForErrno(errno));
    m.host.diskFilesChanged(m, m.drive.current);
    return 0;
}

int dosRename(Machine& m, std::string_view from, std::string_view to) {
    const Disk* disk = usableDisk(m);
    if (!disk) return -dosError::kDriveNotReady;
    const auto source = findOnDisk(*disk, from);
    if (!source) return failWith(m, dosError::kFileNotFound);
    if (isRefusedName(to)) return failWith(m, dosError::kAccessDenied);
    if (disk->writeProtected) return refuseWrite(m);
    to = dosName(to);
    const fs::path target = findOnDisk(*disk, to).value_or(disk->directory / std::string(to));
    if (::rename(source->c_str(), target.c_str()) < 0) return failWith(m, codeForErrno(errno));
    m.host.diskFilesChanged(m, m.drive.current);
    return 0;
}

std::int32_t dosFreeSpace(Machine& m) {
    const Disk* disk = diskInDrive(m.drive);
    if (!disk) return -1;
    std::int64_t free = 0;
    if (disk->capacity) {
        free = std::max<std::int64_t>(0, *disk->capacity - bytesOnDisk(*disk));
    } else {
        struct statvfs vfs {};
        if (::statvfs(disk->directory.c_str(), &vfs) < 0) return -1;
        free = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
    }
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(free, std::numeric_limits<std::int32_t>::max()));
}

int dosFindFirst(Machine& m, std::string_view name, DosFoundFile* found) {
    const Disk* disk = usableDisk(m);
    if (!disk) return -dosError::kDriveNotReady;
    const auto path = findOnDisk(*disk, name);
    if (!path) return failWith(m, dosError::kNoMoreFiles);
    if (found) {
        std::error_code ec;
        found->name = path->filename().string();
        const auto size = fs::file_size(*path, ec);
        found->size = ec ? 0 : static_cast<std::int64_t>(size);
    }
    return 0;
}

int dosLastError(const Machine& m) {
    return m.drive.lastError;
}

bool dosKeyAvailable(Machine& m) {
    if (m.keyboard.pendingScan) return true;
    m.host.takeTypedAhead(m);
    return !m.keyboard.typedAhead.empty();
}

std::uint8_t dosReadKey(Machine& m) {
    if (m.keyboard.pendingScan) {
        const std::uint8_t scan = *m.keyboard.pendingScan;
        m.keyboard.pendingScan.reset();
        return scan;
    }
    const KeyWait wait = m.host.waitForKey(m);
    switch (wait.end) {
        case KeyWait::End::KeysRanOut:
            throw ProgramExit{kExitNoMoreKeys};
        case KeyWait::End::Closed:
            throw ProgramExit{0};
        case KeyWait::End::Key:
            break;
    }
    if (wait.key.code == 0) m.keyboard.pendingScan = wait.key.scan;
    return wait.key.code;
}

DosTime dosGetTime(Machine& m) {
    DosTime t;
    if (m.clock.isVirtual) {
        // On the real machine time passes while a program computes. Virtual time only moves
        // with tones and keys, so a loop that reads the clock until its value suits it could
        // spin for ever. After this many reads at one time the clock moves on by a
        // hundredth; no program that would end anyway reads it that often in a row.
        constexpr int kReadsBeforeTimeMoves = 256;
        if (m.clock.virtualSeconds == m.clock.lastQuerySeconds) {
            if (++m.clock.queriesAtSameTime >= kReadsBeforeTimeMoves) {
                m.clock.virtualSeconds += 0.01;
                m.clock.queriesAtSameTime = 0;
            }
        } else {
            m.clock.queriesAtSameTime = 0;
        }
        m.clock.lastQuerySeconds = m.clock.virtualSeconds;
        // The small margin keeps sums like 0.1 + 0.2 from landing a hundredth short.
        const auto hundredths =
            static_cast<std::int64_t>(std::floor(m.clock.virtualSeconds * 100.0 + 1e-6));
        t.hundredths = static_cast<int>(hundredths % 100);
        const std::int64_t seconds = hundredths / 100;
        t.seconds = static_cast<int>(seconds % 60);
        t.minutes = static_cast<int>((seconds / 60) % 60);
        t.hours = static_cast<int>((seconds / 3600) % 24);
        return t;
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    t.hours = local.tm_hour;
    t.minutes = local.tm_min;
    t.seconds = local.tm_sec;
    t.hundredths = static_cast<int>(ms / 10);
    return t;
}

void dosExit(Machine&, int status) {
    throw ProgramExit{status};
}

}  // namespace pc
