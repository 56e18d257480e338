// Writes progcopy's Guide disk: guide.exe, by which progcopy knows the disk, and stand-ins for
// the files of PIXEMIZER that it copies, of the lengths it copies them at, so that the copies
// compare equal. PIXEMIZER is not part of this project: each file is a text that says so,
// repeated to the file's length. The font file comes with the program disk.
//
//   guidegen FOLDER
#include <fstream>
#include <iostream>
#include <string>

#include "copier/copy/copy.h"

namespace {

constexpr int kGuideBytes = 4096;

bool writeStandIn(const std::string& folder, std::string_view name, int bytes) {
    const std::string text = "This is a stand-in for " + std::string(name) +
                             ", a file of PIXEMIZER, which is not part of this project: "
                             "progcopy copies it as it would copy the real one.\r\n";
    std::string contents;
    while (static_cast<int>(contents.size()) < bytes) contents += text;
    contents.resize(static_cast<std::size_t>(bytes));
    std::ofstream out(folder + "/" + std::string(name), std::ios::binary | std::ios::trunc);
    out << contents;
    out.close();
    if (!out) std::cerr << "guidegen: cannot write " << folder << "/" << name << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: guidegen FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = writeStandIn(folder, copier::kGuideFileName, kGuideBytes);
    for (const copier::CopiedFile& f : copier::kPass1Files)
        ok = writeStandIn(folder, f.name, f.writtenBytes) && ok;
    for (int n = 1; n <= copier::kDataFileCount; ++n)
        ok = writeStandIn(folder, copier::dataFileName(n), copier::kDataFileBytes) && ok;
    for (const copier::CopiedFile& f : {copier::kOpenPak, copier::kPrintmonDat})
        ok = writeStandIn(folder, f.name, f.writtenBytes) && ok;
    return ok ? 0 : 1;
}
