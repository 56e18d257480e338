// Drive A: a list of disks (host folders, or disks kept by the host), one of them or none in
// the drive.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

class DiskFiles;  // disk_files.h

// A disk: its files, its name and its write protection.
struct Disk {
    // A host folder (folderDisk) or a MemoryDisk, say; a disk without any cannot be read.
    std::shared_ptr<DiskFiles> files;
    std::string name;             // what the hosts call it
    bool writeProtected = false;  // every create, write, rename and delete fails
};

struct OpenFile;  // drive_files.h

struct Drive {
    std::vector<Disk> disks;
    int current = 0;                                 // index into disks, -1 when the drive is empty
    std::vector<std::shared_ptr<OpenFile>> handles;  // index = DOS handle - kFirstHandle
    int lastError = 0;
};

inline constexpr int kFirstHandle = 5;  // 0 to 4 are the standard devices
inline constexpr int kStandardError = 2;

// DOS error codes.
namespace dosError {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kWriteProtected = 19;
inline constexpr int kDriveNotReady = 21;
inline constexpr int kIoFault = 70;
inline constexpr int kDiskFull = 72;
inline constexpr int kFileExists = 80;
}  // namespace dosError

// Drive actions (script <SWAP>, <DISK:N>, <EJECT>; the window's Ctrl+F4).
void insertNextDisk(Drive& drive);
void insertDisk(Drive& drive, int index);  // index from 0; out of range empties the drive
void ejectDisk(Drive& drive);
const Disk* diskInDrive(const Drive& drive);
// The name a disk goes by, fit to be shown (control characters as '?').
std::string diskName(const Disk& disk);
// `text` with each control character shown as '?': what a terminal may be given of text from
// outside the program (names, typed lines, files' bytes).
std::string printable(std::string_view text);

}  // namespace pc
