/*
 * Turns disk activity into short notes and finds which disk a message on the screen asks for.
 * SavedFiles gathers changed names until atWait reports those on writable disks and starts afresh.
 * requestedDisk looks for a request such as "put the data disk in the drive", matches it first
 * against the words of the disks' own names, and falls back on write protection when no name fits.
 */
#include "pc/hosts/shared/disk_notes.h"

#include <algorithm>
#include <cctype>

#include "pc/devices/disk_files.h"
#include "pc/hosts/shared/screenread.h"
#include "pc/hosts/shared/text_reading.h"

namespace pc {

namespace {

constexpr std::size_t kNamedFiles = 1;  // more saved at once are counted

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The words of a disk's name that tell it apart ("data-disk": "data").
std::vector<std::string> nameWords(const Disk& disk) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, so that it is stored too.
    for (const char c : lower(diskName(disk)) + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        if (!word.empty() && word != "disk") words.push_back(word);
        word.clear();
    }
    return words;
}

// Finds whole words only: "data" is in "the data" but not in "database".
bool holdsWord(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) &&
            (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]))))
            return true;
    }
    return false;
}

}  // namespace

void SavedFiles::changed(int disk, std::string_view name) {
    const auto it = std::find_if(changed_.begin(), changed_.end(), [&](const auto& change) {
        return change.first == disk && change.second == name;
    });
    // A file written several times before the next wait is kept once, so it counts as one.
    if (it == changed_.end()) changed_.emplace_back(disk, std::string(name));
}

std::string SavedFiles::atWait(const Drive& drive) {
    std::string out;
    for (int disk = 0; disk < static_cast<int>(drive.disks.size()); ++disk) {
        const Disk& d = drive.disks[disk];
        if (d.writeProtected) continue;
        // A changed name whose size comes back negative is left out of the note and its count.
        std::vector<std::string> saved;
        for (const auto& [changedDisk, name] : changed_)
            if (changedDisk == disk && d.files && d.files->fileSize(name) >= 0)
                saved.push_back(name);
        if (saved.empty()) continue;
        out += "(saved " +
               (saved.size() <= kNamedFiles ? saved.front()
                                            : std::to_string(saved.size()) + " files") +
               " on " + theDisk(d) + ")\n";
    }
    // Names that were not reported are forgotten as well.
    changed_.clear();
    return out;
}

std::string theDisk(const Disk& disk) {
    const std::string name = diskName(disk);
    const std::string lowered = lower(name);
    // "data-disk" becomes "the data-disk", while "Backup" becomes "the Backup disk".
    const bool saysDisk =
        lowered.size() >= 4 && lowered.compare(lowered.size() - 4, 4, "disk") == 0;
    return "the " + name + (saysDisk ? "" : " disk");
}

int requestedDisk(std::string_view text, const Drive& drive) {
    const std::string said = lower(text);
    const std::size_t put = said.rfind("put ");
    if (put == std::string::npos) return -1;
    const std::size_t disk = said.find(" disk", put);
    if (disk == std::string::npos || said.find("drive", disk) == std::string::npos) return -1;
    // Of "put the data disk in the drive" this keeps the eight characters "the data".
    const std::string wanted = said.substr(put + 4, disk - put - 4);
    const std::vector<Disk>& disks = drive.disks;
    for (std::size_t i = 0; i < disks.size(); ++i)
        for (const std::string& word : nameWords(disks[i]))
            if (holdsWord(wanted, word)) return static_cast<int>(i);
    const bool another = holdsWord(wanted, "another");
    const bool writable = another || holdsWord(wanted, "data") || holdsWord(wanted, "blank");
    // No name matched, so write protection decides: "data", "blank" or "another" wants a writable
    // disk, other wording a protected one. "another" also passes over the disk now in the drive.
    for (std::size_t i = 0; i < disks.size(); ++i)
        if (disks[i].writeProtected != writable &&
            !(another && drive.current == static_cast<int>(i)))
            return static_cast<int>(i);
    // A program disk that is not write-protected: the first, as the programs' disks are.
    return !writable && !disks.empty() ? 0 : -1;
}

int requestedDisk(const FrameBuffer& frame, const Drive& drive) {
    // The first paragraph that yields a disk decides; later ones are not tried.
    for (const Paragraph& p : readScreenText(readScreenCells(frame)).paragraphs)
        if (const int disk = requestedDisk(p.text, drive); disk >= 0) return disk;
    return -1;
}

}  // namespace pc
