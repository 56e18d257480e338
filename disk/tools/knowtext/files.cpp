// Knowledge files written and read with the game's own codec, on drive A of a PC whose only
// disk is the file's folder: the names are drive A's, and a build is saved as the game saves.
#include <limits.h>
#include <sys/stat.h>

#include <array>
#include <iostream>
#include <span>

#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_codec.h"
#include "game/saved/saved.h"
#include "pc/devices/disk_files.h"
#include "pc/devices/dos.h"
#include "pc/devices/host_port.h"
#include "pc/devices/machine.h"

namespace disk {

namespace {

namespace fs = std::filesystem;

// Saves and loads knowledge files through the emulated DOS calls, so that names and errors are
// those of drive A. placeOf splits a host path into folder and name, and FolderDrive builds a
// machine whose only disk is that folder. writeKnowledge and readKnowledge each work on such a
// machine of their own, and dosProblem words its negative results. buildTargetProblem tells a
// caller beforehand why a target must not be written over.
struct Place {
    fs::path folder;
    std::string name;
};

// A bare name has an empty parent, which is no folder to open, so it becomes the current one. A
// path that ends in a slash gives an empty name, which writeKnowledge refuses.
Place placeOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    return {folder, path.filename().string()};
}

// The file services need no screen and no person: a PC with the folder in drive A, whose
// host has no keys and no speaker.
struct NoPerson final : pc::HostPort {
    // Answers at once that the keys ran out, so a wait for a key gets an end and not a key.
    pc::KeyWait waitForKey(pc::Machine&) override { return {pc::KeyWait::End::KeysRanOut}; }
    void takeTypedAhead(pc::Machine&) override {}
    void playBurst(pc::Machine&, int, int) override {}
    pc::DosTime timeOfDay() override { return {}; }
    void writeStandardError(std::string_view text) override { std::cerr << text; }
    void diskFilesChanged(pc::Machine&, int, std::string_view) override {}
};

// `host` must stay declared before `machine`: members are built in that order, and the machine is
// given the host when it is built.
struct FolderDrive {
    explicit FolderDrive(const pc::Disk& disk) {
        machine.drive.disks = {disk};
        machine.drive.current = 0;
    }
    NoPerson host;
    pc::Machine machine{host};
};

// Takes the result as the DOS calls return it, an error code made negative, and turns the sign
// back to match the codes.
std::string dosProblem(int result) {
    switch (-result) {
        case pc::dosError::kFileNotFound:
            return "there is no such file";
        case pc::dosError::kPathNotFound:
            return "there is no such folder";
        case pc::dosError::kAccessDenied:
            return "access is denied";
        case pc::dosError::kDiskFull:
            return "the disk is full";
        case pc::dosError::kFileExists:
            // The work names count from 0, so the last one is kSaveWorkNames - 1.
            return "every work file a save may use (" + game::saveWorkName(0) + " to " +
                   game::saveWorkName(game::kSaveWorkNames - 1) + ") is there already";
        default:
            return "DOS error " + std::to_string(-result);
    }
}

// A message of the game's prompt lines as one line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

// Checks the name and folder, then hands the game's own save routine a check that reads the work
// file back. On failure `error` names the path and the step that failed. `savedAs` may be null.
bool writeKnowledge(const game::KnowledgeBase& kb, const fs::path& path, std::string& error,
                    fs::path* savedAs) {
    const Place place = placeOf(path);
    // filename() gives an empty name for "games/" and ".." for "games/..", and neither can be a
    // file to save.
    if (place.name.empty() || place.name == "." || place.name == "..") {
        error = path.string() + ": names no file";
        return false;
    }
    if (place.name.size() > NAME_MAX) {
        error = path.string() + ": names no file: a file's name is at most " +
                std::to_string(NAME_MAX) + " bytes";
        return false;
    }
    // With an error code the test does not throw; a folder that cannot be examined counts as
    // missing.
    std::error_code ec;
    if (!fs::is_directory(place.folder, ec)) {
        error = path.string() + ": there is no folder " + place.folder.string();
        return false;
    }
    FolderDrive drive(pc::folderDisk(place.folder));
    pc::Machine& m = drive.machine;
    // Described once, before the save, as the measure for what is read back.
    const KnowledgeText expected = describeKnowledge(kb);
    // The file must give the same knowledge to the game's reader before it takes the name.
    const auto readsBackTheSame = [&](std::string_view work) {
        // Reads into a base of its own with its own pool, so the comparison cannot be met by what
        // `kb` already holds.
        game::KnowledgeBase back;
        if (!game::allocatePool(back)) return false;
        const int handle = pc::dosOpen(m, work, pc::OpenMode::Read);
        if (handle < 0) return false;
        const bool read = game::readKnowledgeFrom(m, handle, back).ok();
        // Closed before the verdict, whether or not the read succeeded, so the handle does not
        // stay open on the work file.
        pc::dosClose(m, handle);
        return read && sameKnowledge(describeKnowledge(back), expected);
    };
    const game::KnowledgeSave save = game::saveKnowledgeAs(m, kb, place.name, readsBackTheSame);
    std::string problem;
    switch (save.failedAt) {
        case game::SaveStep::Done: {
            pc::DosFoundFile found;
            // Reports the name as the drive lists it, which may differ from the one asked for. It
            // is joined to the path's own parent, so a bare name stays bare and gains no "./". If
            // the search finds nothing, the path is returned as given.
            if (savedAs)
                *savedAs = pc::dosFindFirst(m, place.name, &found) == 0
                               ? path.parent_path() / found.name
                               : path;
            return true;
        }
        case game::SaveStep::Create:
            problem = "it cannot be created: " + dosProblem(save.dosResult);
            break;
        case game::SaveStep::Write:
            // A failed write has two kinds of cause: knowledge that cannot be encoded, told by the
            // encoding's fault, and a disk error, told by the DOS result.
            if (save.encoding.fault == game::KnowledgeFault::NoFeature) {
                problem = "no thing has a feature, and the game saves no such game";
            } else if (save.encoding.fault == game::KnowledgeFault::TooBig) {
                problem = "it holds more than a knowledge file can count";
            } else {
                problem = "it cannot be written: " + dosProblem(save.dosResult);
            }
            break;
        case game::SaveStep::Check:
            problem = "what the game's writer wrote does not read back the same";
            break;
        case game::SaveStep::Rename:
            problem = "it cannot be given its name: " + dosProblem(save.dosResult);
            break;
    }
    // Success has returned from inside the switch, so whatever arrives here is a failure.
    error = path.string() + ": " + problem;
    return false;
}

// Returns an empty string when nothing stands in the way, which includes a target that does not
// exist yet. Otherwise the text says why the save must not go ahead.
std::string buildTargetProblem(const fs::path& path, const fs::path& source) {
    const Place place = placeOf(path);
    std::error_code ec;
    if (!fs::is_directory(place.folder, ec)) return {};  // writeKnowledge says so
    FolderDrive drive(pc::folderDisk(place.folder));
    pc::DosFoundFile found;
    // Searches through the drive and not by the host path, so an existing file is found under the
    // name that a save would meet there.
    if (pc::dosFindFirst(drive.machine, place.name, &found) != 0) return {};
    const fs::path target = place.folder / found.name;
    struct stat made {
    }, text{};
    // A link is no knowledge file either, whatever it leads to: the save would replace the link
    // itself (/dev/stdout, say).
    if (::lstat(target.c_str(), &made) != 0) return {};
    if (!S_ISREG(made.st_mode))
        return path.string() + ": " + target.string() +
               " is not a regular file, and build writes only a knowledge file";
    // Device and inode together identify a file, so the source is recognised under another path,
    // through a link or by a second hard link. A source that cannot be examined raises no
    // objection here.
    if (::stat(source.c_str(), &text) == 0 && text.st_dev == made.st_dev &&
        text.st_ino == made.st_ino)
        return path.string() + ": " + target.string() + " is the text " + source.string() +
               " itself";
    return {};
}

// Reads the blocks into one string and decodes that, so the caller can have the exact bytes too.
// `bytes` may be null. It is filled once the whole file has been read, even if the decoder then
// refuses it, so only the return value tells whether `kb` is good.
bool readKnowledge(const fs::path& path, game::KnowledgeBase& kb, std::string& error,
                   std::string* bytes) {
    if (!game::allocatePool(kb)) {
        error = "no memory for the knowledge pool";
        return false;
    }
    const Place place = placeOf(path);
    FolderDrive drive(pc::folderDisk(place.folder));
    pc::Machine& m = drive.machine;
    const int handle = pc::dosOpen(m, place.name, pc::OpenMode::Read);
    if (handle < 0) {
        error = path.string() + ": " + dosProblem(handle);
        return false;
    }
    // The whole file, in the blocks the game reads, then the game's decoder over it.
    std::string file;
    std::array<std::uint8_t, game::kBlockBytes> block{};
    game::KnowledgeResult read;
    bool tooLong = false;
    // A count of 0 is the end of the file and a negative one a DOS error, kept in `read` so that
    // the decoding below is skipped.
    for (int count; (count = pc::dosRead(m, handle, block)) != 0;) {
        if (count < 0) {
            read = {game::KnowledgeFault::BlockFailed, count};
            break;
        }
        file.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(count));
        // Tested after each block, so a huge file is given up at most one block past the limit and
        // not read whole.
        if (file.size() > kMostKnowledgeFileBytes) {
            tooLong = true;
            break;
        }
    }
    // The end of the file, a read error and a file too long all leave the loop here, so one close
    // serves the three.
    pc::dosClose(m, handle);
    if (tooLong) {
        error = path.string() + ": it is longer than any knowledge file the game can read (" +
                std::to_string(kMostKnowledgeFileBytes) + " bytes)";
        return false;
    }
    if (read.ok()) {
        read = game::decodeKnowledge(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), kb);
        // The move must follow the decoding, which looks at the string's own buffer.
        if (bytes) *bytes = std::move(file);
    }
    if (read.ok()) return true;
    if (read.fault == game::KnowledgeFault::BlockFailed) {
        error = path.string() + ": it cannot be read: " + dosProblem(read.blockResult);
    } else {
        error = path.string() +
                ": the game cannot read it (it ends early, holds a bad index or text, or does "
                "not fit the pool) and says \"" +
                oneLine(game::kCantRememberMessage) + "\"";
    }
    return false;
}

}  // namespace disk
