// Internal to pc/devices: a file that a DOS handle holds open.
#pragma once

#include <memory>
#include <string>

#include "pc/devices/disk_files.h"

namespace pc {

struct OpenFile {
    std::shared_ptr<DiskFiles> files;  // of the disk it was opened on
    std::unique_ptr<DiskFile> file;    // declared after `files`: it goes first
    int disk = 0;                      // the disk's index in Drive::disks
    bool readable = false;
    bool writable = false;
    std::string name;  // as the disk stores it
};

}  // namespace pc
