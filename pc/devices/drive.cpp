#include "pc/devices/drive.h"

namespace pc {

void insertNextDisk(Drive& drive) {
    if (drive.disks.empty()) {
        drive.current = -1;
        return;
    }
    drive.current = (drive.current + 1) % static_cast<int>(drive.disks.size());
}

void insertDisk(Drive& drive, int index) {
    drive.current = (index >= 0 && index < static_cast<int>(drive.disks.size())) ? index : -1;
}

void ejectDisk(Drive& drive) {
    drive.current = -1;
}

const Disk* diskInDrive(const Drive& drive) {
    if (drive.current < 0 || drive.current >= static_cast<int>(drive.disks.size())) return nullptr;
    return &drive.disks[drive.current];
}

std::string driveLabel(const Drive& drive) {
    const Disk* disk = diskInDrive(drive);
    if (!disk) return "no disk";
    return "disk " + std::to_string(drive.current + 1) + ": " +
           (disk->name.empty() ? disk->spec : disk->name) +
           (disk->writeProtected ? " (write-protected)" : "");
}

std::string diskName(const Disk& disk) {
    if (!disk.name.empty()) return disk.name;
    std::filesystem::path folder = disk.directory;
    if (!folder.has_filename()) folder = folder.parent_path();  // written with a last '/'
    const std::string name = folder.filename().string();
    return name.empty() ? disk.spec : name;
}

}  // namespace pc
