// A disk that is a folder of the host: its files are the folder's regular files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "pc/devices/disk_files.h"
#include "pc/devices/drive.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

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
        case EFBIG:  // the process's file-size limit is as full a disk as any
            return dosError::kDiskFull;
        default:
            return dosError::kIoFault;
    }
}

// Bytes held by the regular files of the folder.
std::int64_t bytesInFolder(const fs::path& directory) {
    std::int64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        if (entry.is_regular_file(ec)) {
            const auto size = entry.file_size(ec);
            if (!ec) total += static_cast<std::int64_t>(size);
        }
    }
    return total;
}

std::int64_t freeInFolder(const fs::path& directory, std::optional<std::int64_t> capacity) {
    if (capacity) return std::max<std::int64_t>(0, *capacity - bytesInFolder(directory));
    struct statvfs vfs {};
    if (::statvfs(directory.c_str(), &vfs) < 0) return -1;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

// An exclusive flock on `path` (a folder) for as long as it lives: every program that grows a
// file of a sized floppy holds it from the room check to the write, so that two programs cannot
// both take the last free bytes.
class FolderLock {
  public:
    explicit FolderLock(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) < 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_;
};

bool isFullDisk(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

class FolderFile final : public DiskFile {
  public:
    FolderFile(int fd, fs::path directory, std::optional<std::int64_t> capacity)
        : fd_(fd), directory_(std::move(directory)), capacity_(capacity) {}
    ~FolderFile() override { close(); }
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

    int read(std::span<std::uint8_t> into) override {
        std::size_t total = 0;
        while (total < into.size()) {
            const ssize_t got = ::read(fd_, into.data() + total, into.size() - total);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return -codeForErrno(errno);
            if (got == 0) break;
            total += static_cast<std::size_t>(got);
        }
        return static_cast<int>(total);
    }

    int write(std::span<const std::uint8_t> from) override {
        std::size_t allowed = from.size();
        std::optional<FolderLock> lock;
        if (capacity_) {
            lock.emplace(directory_);
            struct stat st {};
            ::fstat(fd_, &st);
            const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
            // Only what the file grows by needs room; a gap left by a seek past the end counts.
            const std::int64_t growth = std::max<std::int64_t>(
                0, pos + static_cast<std::int64_t>(from.size()) - st.st_size);
            const std::int64_t room = freeInFolder(directory_, capacity_);
            if (growth > room)
                allowed = static_cast<std::size_t>(std::max<std::int64_t>(
                    0, static_cast<std::int64_t>(from.size()) - (growth - room)));
        }
        std::size_t total = 0;
        while (total < allowed) {
            const ssize_t put = ::write(fd_, from.data() + total, allowed - total);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                if (isFullDisk(errno)) break;
                return -codeForErrno(errno);
            }
            total += static_cast<std::size_t>(put);
        }
        return static_cast<int>(total);
    }

    long seek(long offset, SeekFrom from) override {
        const int whence = from == SeekFrom::Start     ? SEEK_SET
                           : from == SeekFrom::Current ? SEEK_CUR
                                                       : SEEK_END;
        const off_t pos = ::lseek(fd_, offset, whence);
        if (pos < 0) return -codeForErrno(errno);
        return static_cast<long>(pos);
    }

    int close() override {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result < 0 ? -codeForErrno(errno) : 0;
    }

  private:
    int fd_;
    fs::path directory_;
    std::optional<std::int64_t> capacity_;
};

class FolderFiles final : public DiskFiles {
  public:
    FolderFiles(fs::path directory, std::optional<std::int64_t> capacity)
        : directory_(std::move(directory)), capacity_(capacity) {}

    // A folder has no write protection of its own: a Disk's ",ro" is the drive's.
    bool ready() const override { return true; }
    bool writeProtected() const override { return false; }

    // Every name in the folder, its folders and links included: a name that anything holds
    // is taken, whatever its case.
    std::vector<std::string> names() override {
        std::vector<std::string> all;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(directory_, ec))
            all.push_back(entry.path().filename().string());
        return all;
    }

    std::int64_t fileSize(std::string_view name) override {
        std::error_code ec;
        const auto size = fs::file_size(pathOf(name), ec);
        return ec ? -1 : static_cast<std::int64_t>(size);
    }

    OpenedFile open(std::string_view name, OpenMode mode) override {
        // Reading through a link is no harm; writing never follows one.
        const int flags = mode == OpenMode::Read    ? O_RDONLY
                          : mode == OpenMode::Write ? O_WRONLY | O_NOFOLLOW
                                                    : O_RDWR | O_NOFOLLOW;
        return opened(::open(pathOf(name).c_str(), flags | O_CLOEXEC));
    }

    OpenedFile create(std::string_view name) override {
        return opened(::open(pathOf(name).c_str(),
                             O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    }

    OpenedFile createNew(std::string_view name) override {
        // Exclusive and relative to the folder: whatever holds the name, even a link that
        // points nowhere, makes it fail instead of being followed.
        const int folder = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return OpenedFile{nullptr, codeForErrno(errno)};
        const std::string file(name);
        const int fd = ::openat(folder, file.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        const int err = errno;
        // Locked while open, so that another program can tell it from one left by a program
        // that was stopped. A remover of stale files may have taken it between the create and
        // the lock: then the name no longer holds this file, and the name counts as taken. (A
        // file system without locks leaves the file unlocked, and so never stale.)
        if (fd >= 0 && ((::flock(fd, LOCK_EX | LOCK_NB) < 0 && errno == EWOULDBLOCK) ||
                        !holdsName(folder, file, fd))) {
            ::close(fd);
            ::close(folder);
            return OpenedFile{nullptr, dosError::kFileExists};
        }
        ::close(folder);
        if (fd < 0 && err == EEXIST) return OpenedFile{nullptr, dosError::kFileExists};
        errno = err;
        return opened(fd);
    }

    int removeStale(std::string_view name) override {
        const int folder = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return -codeForErrno(errno);
        const std::string file(name);
        const int fd = ::openat(folder, file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int result = -dosError::kAccessDenied;
        if (fd < 0) {
            result = -codeForErrno(errno);
        } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && holdsName(folder, file, fd)) {
            // Under the lock, and still the file of that name: nobody writes it.
            result = ::unlinkat(folder, file.c_str(), 0) < 0 ? -codeForErrno(errno) : 0;
        }
        if (fd >= 0) ::close(fd);
        ::close(folder);
        return result;
    }

    int remove(std::string_view name) override {
        return ::unlink(pathOf(name).c_str()) < 0 ? -codeForErrno(errno) : 0;
    }

    // A rename is how a save replaces the game before it: the new file's bytes reach the disk
    // before its name does, so that a crash in between leaves the earlier game, not an empty
    // file, and the folder's new entry is pushed after it.
    int rename(std::string_view from, std::string_view to) override {
        const int fd = ::open(pathOf(from).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: cannot be synced
            const int err = errno;
            ::close(fd);
            if (!synced) return -codeForErrno(err);
        }
        if (::rename(pathOf(from).c_str(), pathOf(to).c_str()) < 0) return -codeForErrno(errno);
        const int folder = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        return 0;
    }

    std::int64_t freeBytes() override { return freeInFolder(directory_, capacity_); }
    const fs::path* folder() const override { return &directory_; }

  private:
    fs::path pathOf(std::string_view name) const { return directory_ / std::string(name); }

    // Whether `name` in the folder is still the regular file open as `fd`.
    static bool holdsName(int folder, const std::string& name, int fd) {
        struct stat named {
        }, open{};
        return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && named.st_dev == open.st_dev &&
               named.st_ino == open.st_ino;
    }

    // The file of `fd`, or the error that errno holds when it is negative.
    OpenedFile opened(int fd) const {
        if (fd < 0) return OpenedFile{nullptr, codeForErrno(errno)};
        return OpenedFile{std::make_unique<FolderFile>(fd, directory_, capacity_)};
    }

    fs::path directory_;
    std::optional<std::int64_t> capacity_;
};

}  // namespace

std::shared_ptr<DiskFiles> folderFiles(fs::path directory, std::optional<std::int64_t> capacity) {
    return std::make_shared<FolderFiles>(std::move(directory), capacity);
}

Disk folderDisk(fs::path directory, std::optional<std::int64_t> capacity) {
    fs::path named = directory;
    if (!named.has_filename()) named = named.parent_path();  // written with a last '/'
    std::string name = named.filename().string();
    if (name.empty()) name = directory.string();
    return Disk{folderFiles(std::move(directory), capacity), std::move(name)};
}

}  // namespace pc
