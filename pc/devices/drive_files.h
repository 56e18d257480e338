// Internal to pc/: the host side of drive A's files.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "pc/devices/drive.h"

namespace pc {

struct OpenFile {
    int fd = -1;
    int disk = 0;  // the disk it was opened on
    bool writable = false;
};

// The name as DOS keeps it: without its trailing blanks.
std::string_view dosName(std::string_view name);

// A name that names no file: empty or only blanks, holding '/' or NUL, "." or "..".
bool isRefusedName(std::string_view name);

// The host path of `name` on the disk, matched ignoring case; nullopt when absent.
std::optional<std::filesystem::path> findOnDisk(const Disk& disk, std::string_view name);

// Bytes held by the regular files of the disk's directory.
std::int64_t bytesOnDisk(const Disk& disk);

}  // namespace pc
