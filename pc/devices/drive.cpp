#include "pc/devices/drive.h"

namespace pc {

// Text from outside (a name, a typed line, a file's bytes) goes into titles, status lines,
// transcripts and messages: a control character in it (C0, DEL, or C1 written as UTF-8) would
// be a command to the terminal showing it, so it shows as '?'.
std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            out += '?';
            if (c1) ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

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

std::string diskName(const Disk& disk) {
    return printable(disk.name);
}

}  // namespace pc
