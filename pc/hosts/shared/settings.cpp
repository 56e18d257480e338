#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "pc/devices/disk_files.h"
#include "pc/hosts/shared/host_table.h"
#include "pc/hosts/shared/settings_detail.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

// A variable set to the empty string counts as unset.
std::optional<std::string> valueOf(const HostEnvironment& env, const char* name) {
    const char* value = env.variable(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

bool isNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::int64_t> byteCount(std::string_view text) {
    if (!isNumber(text)) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// DIR or DIR@BYTES. A directory whose own name holds an '@' is taken whole when what follows
// the '@' is no byte count.
std::optional<Disk> parseDiskPlace(const std::string& place, std::string& problem) {
    std::optional<std::int64_t> capacity;
    std::string directory = place;
    const auto at = place.rfind('@');
    if (at != std::string::npos) {
        const std::string size = place.substr(at + 1);
        if (const auto bytes = byteCount(size)) {
            directory = place.substr(0, at);
            capacity = *bytes;
        } else if (!isDirectory(place)) {
            problem = "the size \"" + size + "\" of " + place.substr(0, at) +
                      (isNumber(size) ? " is out of range" : " is not a number of bytes");
            return std::nullopt;
        }
    }
    if (!isDirectory(directory)) {
        std::error_code ec;
        problem = "\"" + directory + "\"" +
                  (fs::exists(directory, ec) ? " is not a directory" : " does not exist");
        return std::nullopt;
    }
    return folderDisk(directory, capacity);
}

// The options after a disk's place: ",ro" and ",name=NAME", in either order. Empty when
// `options` (which starts with its comma) holds one that is not an option.
std::optional<std::string> badOption(std::string_view options, Disk& disk) {
    while (!options.empty()) {
        options.remove_prefix(1);
        const std::string_view option = options.substr(0, options.find(','));
        options.remove_prefix(option.size());
        if (option == "ro") {
            disk.writeProtected = true;
        } else if (option.starts_with("name=") && option.size() > 5) {
            disk.name = std::string(option.substr(5));
        } else {
            return std::string(option);
        }
    }
    return std::nullopt;
}

// One disk of PC_DRIVE_A: DIR, optionally @BYTES, then optionally ,ro and ,name=NAME. The
// options begin at the first comma that only options follow, so that a directory whose own
// name holds a comma still serves.
std::optional<Disk> parseDisk(const std::string& entry, std::string& problem) {
    if (entry.empty()) {
        problem = "an empty disk in the list";
        return std::nullopt;
    }
    std::optional<std::string> firstBad;
    for (std::size_t comma = entry.find(','); comma != std::string::npos;
         comma = entry.find(',', comma + 1)) {
        Disk options;
        const auto bad = badOption(std::string_view(entry).substr(comma), options);
        if (bad) {
            if (!firstBad) firstBad = bad;
            continue;
        }
        auto disk = parseDiskPlace(entry.substr(0, comma), problem);
        if (!disk) return std::nullopt;
        disk->writeProtected = options.writeProtected;
        if (!options.name.empty()) disk->name = options.name;
        return disk;
    }
    if (firstBad && !isDirectory(entry)) {
        problem =
            "\"" + *firstBad + "\" is no option of a disk; the options are ,ro and ,name=NAME";
        return std::nullopt;
    }
    return parseDiskPlace(entry, problem);
}

// Why `folder` could not be made: a link on its way that leads nowhere, else the error.
std::string whyNoFolder(const fs::path& folder, const std::error_code& made) {
    std::error_code ec;
    for (fs::path place = folder; !place.empty() && place != place.parent_path();
         place = place.parent_path()) {
        if (fs::is_symlink(place, ec) && !fs::exists(place, ec))
            return place.string() + " is a link to " + fs::read_symlink(place, ec).string() +
                   ", which does not exist";
    }
    return made ? made.message() : "not a directory";
}

SettingsOutcome failure(int status, std::string message) {
    return SettingsOutcome{std::nullopt, status, std::move(message)};
}

// The same file by device and inode, whatever its kind (fs::equivalent tells no FIFO apart).
bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The file an output path names, its links followed, a dangling one's too: a write creates the
// file that the last link points to.
fs::path resolved(const std::string& path) {
    std::error_code ec;
    fs::path file = fs::absolute(path, ec);
    for (int links = 0; links < 40 && fs::is_symlink(file, ec); ++links) {
        const fs::path target = fs::read_symlink(file, ec);
        if (ec) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    fs::path whole = fs::weakly_canonical(file, ec);
    return ec ? fs::path(path) : whole;
}

// Whether `file` is a file of the folder `directory` under any name (a hard link).
bool linkedInto(const fs::path& file, const fs::path& directory) {
    std::error_code ec;
    if (directory.empty() || fs::hard_link_count(file, ec) < 2 || ec) return false;
    for (const auto& entry : fs::directory_iterator(directory, ec))
        if (sameFile(entry.path(), file)) return true;
    return false;
}

// An output that would overwrite what the run reads or what the programs see (the key
// script, a file of a disk, another output): the problem, or nothing. Files are compared by
// device and inode whatever their kind, so that one pipe cannot be both the keys and the trace;
// a character device (a terminal, /dev/null) keeps nothing and may be named twice.
std::optional<std::string> outputClash(const Settings& settings) {
    const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
        {"PC_TRACE", &settings.tracePath},
        {"PC_WAV", &settings.wavPath},
        {"PC_SCREENSHOT", &settings.screenshotPath}};
    for (std::size_t i = 0; i < std::size(outputs); ++i) {
        const auto& [name, value] = outputs[i];
        if (!*value) continue;
        const std::string said = std::string(name) + "=" + **value + ": ";
        std::error_code ec;
        const fs::file_status status = fs::status(**value, ec);
        if (fs::is_character_file(status)) continue;
        if (settings.keysPath && sameFile(**value, *settings.keysPath))
            return said + "is the key script PC_KEYS=" + *settings.keysPath;
        const fs::path file = resolved(**value);
        if (!fs::exists(status) || fs::is_regular_file(status)) {
            for (std::size_t d = 0; d < settings.disks.size(); ++d) {
                const Disk& disk = settings.disks[d];
                const fs::path* folder = disk.files ? disk.files->folder() : nullptr;
                if (folder &&
                    (sameFile(file.parent_path(), *folder) || linkedInto(**value, *folder)))
                    return said + "is a file of disk " + std::to_string(d + 1) + " of drive A (" +
                           folder->string() + "), which the program can see";
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            const auto& [otherName, other] = outputs[j];
            if (*other && (resolved(**other) == file || sameFile(**other, **value)))
                return said + "is also " + otherName + "=" + **other;
        }
    }
    return std::nullopt;
}

}  // namespace

DefaultDisks findDefaultDisks(const HostEnvironment& env) {
    DefaultDisks found;
    if (!env.programFolder.empty()) {
        // Installed, the disk is in the data folder; in a build tree, beside bin/.
        const std::string& folder = env.disks.programDiskFolder;
        for (const fs::path& place :
             {env.programFolder / QZ_DISKS_FROM_BIN / folder, env.programFolder / ".." / folder}) {
            found.looked.push_back(place.lexically_normal());
            if (!found.programDisk && isDirectory(found.looked.back()))
                found.programDisk = found.looked.back();
        }
    }
    // As the XDG base directories have it, a relative XDG_DATA_HOME counts as unset.
    const auto dataHome = valueOf(env, "XDG_DATA_HOME");
    const auto home = valueOf(env, "HOME");
    std::optional<fs::path> base;
    if (dataHome && fs::path(*dataHome).is_absolute())
        base = fs::path(*dataHome);
    else if (home)
        base = fs::path(*home) / ".local" / "share";
    if (base) found.dataDisk = *base / env.programName / env.disks.dataDiskFolder;
    return found;
}

namespace {

// The steps of readSettings: each fills its part of `settings`, or says what is wrong.
using Failure = std::optional<SettingsOutcome>;

Failure chooseDisplay(const HostEnvironment& env, Settings& settings) {
    if (const auto display = valueOf(env, "PC_DISPLAY")) {
        const HostRow* host = hostNamed(*display);
        if (!host)
            return failure(
                2, "PC_DISPLAY=" + *display + ": unknown display; choose " + displayChoices());
        settings.display = host->kind;
    } else if (settings.keysPath) {
        settings.display = DisplayKind::None;
    } else if (valueOf(env, "DISPLAY") || valueOf(env, "WAYLAND_DISPLAY")) {
        settings.display = DisplayKind::Window;
        settings.terminalFallback = env.stdinIsTerminal && env.stdoutIsTerminal;
    } else if (env.stdinIsTerminal && env.stdoutIsTerminal) {
        settings.display = DisplayKind::Terminal;
    } else {
        return failure(1,
                       "PC_DISPLAY is not set and there is neither a graphical display nor a "
                       "terminal: set PC_DISPLAY to " +
                           displayChoices());
    }
    return std::nullopt;
}

Failure readDriveA(const HostEnvironment& env, Settings& settings) {
    if (const auto drives = valueOf(env, "PC_DRIVE_A")) {
        std::size_t start = 0;
        while (true) {
            const auto colon = drives->find(':', start);
            const std::string entry = drives->substr(start, colon - start);
            std::string problem;
            const auto disk = parseDisk(entry, problem);
            if (!disk) return failure(2, "PC_DRIVE_A=" + *drives + ": " + problem);
            settings.disks.push_back(*disk);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    } else {
        const DefaultDisks found = findDefaultDisks(env);
        if (!found.programDisk) {
            std::string places;
            for (const fs::path& place : found.looked)
                places += (places.empty() ? "" : " or ") + place.string();
            return failure(2,
                           "PC_DRIVE_A is not set and the program disk is not beside the "
                           "program (" +
                               (places.empty() ? "its folder is unknown" : "in " + places) + ")");
        }
        if (!found.dataDisk)
            return failure(2,
                           "PC_DRIVE_A is not set and neither XDG_DATA_HOME nor HOME says where "
                           "the data disk goes");
        std::error_code ec;
        fs::create_directories(*found.dataDisk, ec);
        if (ec || !isDirectory(found.dataDisk->string()))
            return failure(2, "PC_DRIVE_A is not set and the data disk " +
                                  found.dataDisk->string() +
                                  " cannot be made: " + whyNoFolder(*found.dataDisk, ec));
        settings.disks.push_back(
            Disk{folderFiles(*found.programDisk, std::nullopt), env.disks.programDiskName, true});
        settings.disks.push_back(
            Disk{folderFiles(*found.dataDisk, std::nullopt), env.disks.dataDiskName});
    }
    return std::nullopt;
}

Failure readSound(const HostEnvironment& env, Settings& settings) {
    if (const auto sound = valueOf(env, "PC_SOUND")) {
        if (*sound == "off") {
            settings.sound = false;
        } else if (*sound == "on") {
            settings.sound = true;
        } else {
            return failure(2, "PC_SOUND=" + *sound + ": unknown value; choose on or off");
        }
    } else if (settings.display == DisplayKind::Text) {
        settings.sound = false;  // the text host rings only when asked to
    }
    return std::nullopt;
}

}  // namespace

SettingsOutcome readSettings(const HostEnvironment& env) {
    Settings settings;
    settings.keysPath = valueOf(env, "PC_KEYS");
    settings.tracePath = valueOf(env, "PC_TRACE");
    settings.wavPath = valueOf(env, "PC_WAV");
    settings.screenshotPath = valueOf(env, "PC_SCREENSHOT");
    // The display first: the text host's sound follows from it.
    if (auto failed = chooseDisplay(env, settings)) return *failed;
    if (auto failed = readDriveA(env, settings)) return *failed;
    if (auto failed = readSound(env, settings)) return *failed;
    settings.textOptions = valueOf(env, "PC_TEXT").value_or("");
    if (const auto clash = outputClash(settings)) return failure(2, *clash);
    return SettingsOutcome{settings, 0, {}};
}

HostEnvironment processEnvironment() {
    HostEnvironment env{[](const char* name) { return std::getenv(name); },
                        ::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1};
    env.programFolder = programFolder();
    return env;
}

fs::path programFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : program.parent_path();
}

}  // namespace pc
