/*
 * Carries out DOS file, keyboard and clock calls on a `Machine`, using the disk in its drive and
 * the host port. Calls that take a name first get a usable disk, then look up the spelling stored
 * there, and only then act on its `DiskFiles`. Calls that take a handle find its slot and check
 * that the file's disk is still in the drive. Failures come back as negative codes, mostly through
 * `failWith`, and the host is told after successful changes to files. Ending the program is an
 * exception, `ProgramExit`, thrown up to the host.
 */
#include "pc/devices/dos.h"

#include <algorithm>
#include <limits>

#include "pc/devices/disk_files.h"
#include "pc/devices/drive_files.h"
#include "pc/devices/machine.h"

namespace pc {

namespace {

char lower(char c) {
    // Only ASCII letters fold ('A', 65, becomes 97); accented letters in any encoding must match
    // byte for byte.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The name as DOS keeps it: without its trailing blanks.
std::string_view dosName(std::string_view name) {
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// A name that names no file: empty or only blanks, holding '/' or NUL, "." or "..".
bool isRefusedName(std::string_view name) {
    // Trimming first means that ".. " is refused just like "..". The caller's own view is not
    // trimmed, so callers do that again before using the name.
    name = dosName(name);
    return name.empty() || name == "." || name == ".." ||
           name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos;
}

int failWith(Machine& m, int code) {
    // Code 2 is stored as 2 and returned as -2. Success does not clear it, so `lastError` is
    // meaningful only after a call that reported a failure or a short write.
    m.drive.lastError = code;
    return -code;
}

// The disk in the drive, for a file operation.
struct InDrive {
    int index = -1;
    // Points into `m.drive.disks` without owning it, so it must not be kept across a change of
    // that list.
    const Disk* disk = nullptr;
    std::shared_ptr<DiskFiles> files;  // empty when no operation can use the disk
    // Reads through both pointers: call it only once `files` is known to be set.
    bool writeProtected() const { return disk->writeProtected || files->writeProtected(); }
};

// The disk in the drive, or one without files and lastError set.
InDrive usableDisk(Machine& m) {
    const Disk* disk = diskInDrive(m.drive);
    if (disk) {
        if (disk->files && disk->files->ready()) return InDrive{m.drive.current, disk, disk->files};
    }
    // Recorded here, which is why callers return the negative code directly instead of going
    // through `failWith`.
    m.drive.lastError = dosError::kDriveNotReady;
    return {};
}

// The name under which the disk holds `name`: ignoring case and trailing blanks; the same
// spelling first, else the first in order.
std::optional<std::string> findOnDisk(DiskFiles& files, std::string_view name) {
    if (isRefusedName(name)) return std::nullopt;
    name = dosName(name);
    // An exact match wins and saves listing the whole disk.
    if (files.fileSize(name) >= 0) return std::string(name);
    std::optional<std::string> found;
    for (std::string& stored : files.names()) {
        // Taking the smallest match makes the choice independent of listing order: asked for
        // "game" with "Game" and "GAME" present, it gives "GAME". The stored spelling is returned
        // with any trailing blanks, since the disk knows the file by that.
        if (sameIgnoringCase(dosName(stored), name) && (!found || stored < *found))
            found = std::move(stored);
    }
    return found;
}

OpenFile* handleFile(Machine& m, int handle) {
    // Handle 5 is slot 0. Standard devices, numbers past the end and closed slots all give null.
    const int index = handle - kFirstHandle;
    if (index < 0 || index >= static_cast<int>(m.drive.handles.size())) return nullptr;
    return m.drive.handles[index].get();
}

int addHandle(Machine& m, const InDrive& d, std::unique_ptr<DiskFile> opened, OpenMode mode,
              std::string name) {
    auto file = std::make_shared<OpenFile>(OpenFile{d.files, std::move(opened), d.index,
                                                    mode != OpenMode::Write, mode != OpenMode::Read,
                                                    std::move(name)});
    // The lowest free slot is reused, so a closed handle's number can soon mean another file: with
    // slots 0 and 2 in use, the next handle is 6.
    for (std::size_t i = 0; i < m.drive.handles.size(); ++i) {
        if (!m.drive.handles[i]) {
            m.drive.handles[i] = file;
            return kFirstHandle + static_cast<int>(i);
        }
    }
    m.drive.handles.push_back(file);
    return kFirstHandle + static_cast<int>(m.drive.handles.size() - 1);
}

// A file can be used while its disk is in the drive and can be reached.
bool fileReachable(Machine& m, const OpenFile& file) {
    // Taking a disk out does not close its files; their handles work again once that disk is back
    // in the drive.
    return m.drive.current == file.disk && file.files->ready();
}

// A file just created: its handle, with the host told.
int created(Machine& m, const InDrive& d, OpenedFile opened, const std::string& name) {
    if (!opened.file) return failWith(m, opened.error);
    const int handle = addHandle(m, d, std::move(opened.file), OpenMode::ReadWrite, name);
    // The host hears of the new file even if nothing is ever written to it, because the directory
    // has already changed.
    m.host.diskFilesChanged(m, d.index, name);
    return handle;
}

// What a change of the disk's directory gave, with the host told when it was made.
int changed(Machine& m, const InDrive& d, int result, std::string_view name) {
    if (result < 0) return failWith(m, -result);
    m.host.diskFilesChanged(m, d.index, name);
    return 0;
}

}  // namespace

int dosOpen(Machine& m, std::string_view name, OpenMode mode) {
    const InDrive d = usableDisk(m);
    if (!d.files) return -dosError::kDriveNotReady;
    const auto stored = findOnDisk(*d.files, name);
    if (!stored) return failWith(m, dosError::kFileNotFound);
    // A write-protected disk opens for writing, as on DOS; its writes fail.
    OpenedFile opened = d.files->open(*stored, d.writeProtected() ? OpenMode::Read : mode);
    if (!opened.file) return failWith(m, opened.error);
    // The handle keeps the mode that was asked for, so a write-only handle on a protected disk
    // still refuses reads although its file was opened for reading.
    return addHandle(m, d, std::move(opened.file), mode, *stored);
}

int dosCreate(Machine& m, std::string_view name) {
    const InDrive d = usableDisk(m);
    if (!d.files) return -dosError::kDriveNotReady;
    if (isRefusedName(name)) return failWith(m, dosError::kPathNotFound);
    if (d.writeProtected()) return failWith(m, dosError::kWriteProtected);
    name = dosName(name);
    // Creating "game" where "GAME" exists empties "GAME" rather than adding a second file that
    // differs only in case.
    const std::string target = findOnDisk(*d.files, name).value_or(std::string(name));
    return created(m, d, d.files->create(target), target);
}

int dosCreateNew(Machine& m, std::string_view name) {
    const InDrive d = usableDisk(m);
    if (!d.files) return -dosError::kDriveNotReady;
    if (isRefusedName(name)) return failWith(m, dosError::kPathNotFound);
    name = dosName(name);
    // This catches a name taken in another case, which the exclusive create below cannot see; that
    // create in turn catches the same spelling appearing in between. Being tested before write
    // protection, a taken name gives 80 even on a protected disk.
    if (findOnDisk(*d.files, name)) return failWith(m, dosError::kFileExists);
    if (d.writeProtected()) return failWith(m, dosError::kWriteProtected);
    return created(m, d, d.files->createNew(name), std::string(name));
}

int dosRead(Machine& m, int handle, std::span<std::uint8_t> into) {
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    // The disk is checked before the access rights, so a write-only handle whose disk is out gives
    // 21, not 5.
    if (!fileReachable(m, *file)) return failWith(m, dosError::kDriveNotReady);
    if (!file->readable) return failWith(m, dosError::kAccessDenied);
    const int got = file->file->read(into);
    return got < 0 ? failWith(m, -got) : got;
}

int dosWrite(Machine& m, int handle, std::span<const std::uint8_t> from) {
    // Standard error lies below `kFirstHandle` and has no slot, so it is served first and works
    // with an empty drive.
    if (handle == kStandardError) {
        m.host.writeStandardError({reinterpret_cast<const char*>(from.data()), from.size()});
        return static_cast<int>(from.size());
    }
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    if (!fileReachable(m, *file)) return failWith(m, dosError::kDriveNotReady);
    if (m.drive.disks[file->disk].writeProtected || file->files->writeProtected())
        return failWith(m, dosError::kWriteProtected);
    if (!file->writable) return failWith(m, dosError::kAccessDenied);
    const int put = file->file->write(from);
    if (put < 0) return failWith(m, -put);
    // A short write is not returned as an error: if 60 of 100 bytes fit, the result is 60 and
    // `lastError` is 72. Callers must compare the count with what they asked for.
    if (put < static_cast<int>(from.size())) m.drive.lastError = dosError::kDiskFull;
    if (put > 0) m.host.diskFilesChanged(m, file->disk, file->name);
    return put;
}

long dosSeek(Machine& m, int handle, long offset, SeekFrom from) {
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    if (!fileReachable(m, *file)) return failWith(m, dosError::kDriveNotReady);
    const long pos = file->file->seek(offset, from);
    return pos < 0 ? failWith(m, static_cast<int>(-pos)) : pos;
}

int dosClose(Machine& m, int handle) {
    OpenFile* file = handleFile(m, handle);
    if (!file) return failWith(m, dosError::kInvalidHandle);
    const bool reachable = fileReachable(m, *file);
    const bool written = file->writable;
    const int disk = file->disk;
    // These are copied because resetting the slot may destroy the `OpenFile` they come from.
    const std::string name = file->name;
    const int result = file->file->close();
    // The slot is freed whether or not the close succeeded, so a failed close must not be tried
    // again with the same handle.
    m.drive.handles[handle - kFirstHandle].reset();
    // A file whose disk left the drive was not finished on it.
    if (!reachable) return failWith(m, dosError::kDriveNotReady);
    if (result < 0) return failWith(m, -result);
    if (written) m.host.diskFilesChanged(m, disk, name);
    return 0;
}

void dosCloseAll(Machine& m) {
    // Files are closed by their destructors, so close errors are lost and the host is not told of
    // changes. The slots remain, empty, for reuse.
    for (auto& handle : m.drive.handles) handle.reset();
}

int dosDelete(Machine& m, std::string_view name) {
    const InDrive d = usableDisk(m);
    if (!d.files) return -dosError::kDriveNotReady;
    const auto stored = findOnDisk(*d.files, name);
    // Looked up before the write protection is tested: a missing file gives 2 even on a protected
    // disk.
    if (!stored) return failWith(m, dosError::kFileNotFound);
    if (d.writeProtected()) return failWith(m, dosError::kWriteProtected);
    return changed(m, d, d.files->remove(*stored), *stored);
}

int dosDeleteStale(Machine& m, std::string_view name) {
    const InDrive d = usableDisk(m);
    if (!d.files) return -dosError::kDriveNotReady;
    const auto stored = findOnDisk(*d.files, name);
    if (!stored) return failWith(m, dosError::kFileNotFound);
    if (d.writeProtected()) return failWith(m, dosError::kWriteProtected);
    // `removeStale` decides whether a program still holds the file; a refusal passes through
    // `changed` like any other error.
    return changed(m, d, d.files->removeStale(*stored), *stored);
}

int dosRename(Machine& m, std::string_view from, std::string_view to) {
    const InDrive d = usableDisk(m);
    if (!d.files) return -dosError::kDriveNotReady;
    const auto source = findOnDisk(*d.files, from);
    if (!source) return failWith(m, dosError::kFileNotFound);
    if (isRefusedName(to)) return failWith(m, dosError::kAccessDenied);
    if (d.writeProtected()) return failWith(m, dosError::kWriteProtected);
    to = dosName(to);
    // An existing file is replaced under its stored spelling: renaming to "save" where "SAVE"
    // exists puts the new contents in "SAVE".
    const std::string target = findOnDisk(*d.files, to).value_or(std::string(to));
    return changed(m, d, d.files->rename(*source, target), target);
}

std::int32_t dosFreeSpace(Machine& m) {
    // The drive is examined directly instead of through `usableDisk`, so a failure here leaves
    // `lastError` as it was.
    const Disk* disk = diskInDrive(m.drive);
    if (!disk || !disk->files) return -1;
    const auto& files = disk->files;
    const std::int64_t free = files->ready() ? files->freeBytes() : -1;
    if (free < 0) return -1;
    // Larger values are capped at 2147483647, since a plain cast could turn a big host disk's free
    // space negative.
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(free, std::numeric_limits<std::int32_t>::max()));
}

int dosFindFirst(Machine& m, std::string_view name, DosFoundFile* found) {
    const InDrive d = usableDisk(m);
    if (!d.files) return -dosError::kDriveNotReady;
    const auto stored = findOnDisk(*d.files, name);
    if (!stored) return failWith(m, dosError::kNoMoreFiles);
    if (found) {
        found->name = *stored;
        // A listed name may have no file size, such as a folder's, for which `fileSize` gives -1;
        // it is reported as 0.
        found->size = std::max<std::int64_t>(0, d.files->fileSize(*stored));
    }
    return 0;
}

int dosLastError(const Machine& m) {
    return m.drive.lastError;
}

bool dosKeyAvailable(Machine& m) {
    // The second half of an extended key counts as waiting, so a caller that polls before reading
    // does not miss it.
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
    // An extended key takes two reads: the up arrow gives 0 now, and its scan code 72 is held for
    // the next call, which returns it without waiting.
    if (wait.key.code == 0) m.keyboard.pendingScan = wait.key.scan;
    return wait.key.code;
}

DosTime dosGetTime(Machine& m) {
    return m.host.timeOfDay();
}

void dosExit(Machine&, int status) {
    // Destructors run as the stack unwinds, but handles live in `m.drive` and stay open until
    // `dosCloseAll`.
    throw ProgramExit{status};
}

}  // namespace pc
