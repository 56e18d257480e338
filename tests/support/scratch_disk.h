// A disk for drive A made by a test in a fresh temporary folder, gone with the object.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "pc/devices/disk_files.h"
#include "pc/devices/drive.h"

namespace qz_test {

namespace fs = std::filesystem;

inline std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct ScratchDisk {
    explicit ScratchDisk(const std::string& label = "disk") {
        std::string pattern = (fs::temp_directory_path() / ("qz-" + label + "-XXXXXX")).string();
        dir = ::mkdtemp(pattern.data());
    }
    ~ScratchDisk() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) const { return fileBytes(dir / name); }
    bool has(const std::string& name) const { return fs::exists(dir / name); }
    // The host path of a file on the disk.
    fs::path operator/(const std::string& name) const { return dir / name; }
    std::string str() const { return dir.string(); }
    pc::Disk disk(std::optional<std::int64_t> capacity = std::nullopt) const {
        return pc::folderDisk(dir, capacity);
    }
    // Every file of the disk, by name.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) found[entry.path().filename().string()] = fileBytes(entry);
        return found;
    }

    fs::path dir;
};

}  // namespace qz_test
