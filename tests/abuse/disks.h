// The disks of the abuse tests and benchmarks: copies of the built program disk, data disks,
// and a made-up program disk for the copier.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "copier/copy/copy.h"
#include "tests/abuse/random_session.h"
#include "tests/support/game_files.h"

namespace abuse {

using qz_test::kBallAndBat;

// A copy of the program disk built in `builtDisk`. Until the build makes the built-in game,
// a small one stands in for it, so that GAMES does not ask for the program disk for ever.
inline void copyProgramDisk(const fs::path& builtDisk, const ScratchDisk& copy) {
    for (const auto& entry : fs::directory_iterator(builtDisk))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), copy.dir / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    if (!fs::exists(copy.dir / "GAMES")) copy.put("GAMES", kBallAndBat);
}

// A file of `size` bytes whose contents tell the file apart: each byte is the name's hash plus
// its position.
inline std::string madeUpFile(const std::string& name, std::size_t size) {
    unsigned seed = 0;
    for (char c : name) seed = seed * 31 + static_cast<unsigned char>(c);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i);
    return bytes;
}

// The sibling program's files, the Guide and the copier's font on one disk. Some files are
// shorter than their records, as the copier allows.
inline void makeSiblingDisk(const fs::path& builtDisk, const ScratchDisk& disk) {
    disk.put("px.exe", madeUpFile("px.exe", 18000));
    disk.put("pixem.pak", madeUpFile("pixem.pak", 185 * 128));
    for (int n = 1; n <= copier::kDataFileCount; ++n) {
        const std::string name = copier::dataFileName(n);
        disk.put(name, madeUpFile(name, n % 3 == 0 ? 100 : 256));
    }
    disk.put("open.pak", madeUpFile("open.pak", 5406));
    disk.put("printmon.dat", madeUpFile("printmon.dat", 1));
    disk.put("guide.exe", madeUpFile("guide.exe", 4000));
    fs::copy_file(builtDisk / "kqchrset.fnt", disk.dir / "kqchrset.fnt");
}

}  // namespace abuse
