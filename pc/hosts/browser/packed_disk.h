// The files of a disk built into the program (made by pack_disk.cmake from a folder).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc::page {

struct PackedFile {
    std::string_view name;
    std::span<const std::uint8_t> bytes;
};

// The program disk, as the native build made it.
std::span<const PackedFile> programDiskFiles();

}  // namespace pc::page
