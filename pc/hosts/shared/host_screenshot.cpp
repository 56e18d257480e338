/*
 * Turns a request for a screenshot into a PNG on the host and one line of text for the person.
 * saveScreenshot takes a folder from screenshotFolder, builds a name from the program's name and
 * the local time, claims that name with an empty file and then has writeFramePng fill it. Failure
 * to claim or to write comes back in the returned message.
 */
#include "pc/hosts/shared/host_screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "pc/devices/disk_files.h"
#include "pc/hosts/shared/image.h"

namespace pc {

namespace fs = std::filesystem;

namespace {

bool isDiskFolder(const Drive& drive, const fs::path& dir) {
    std::error_code ec;
    for (const Disk& disk : drive.disks) {
        // A disk without host files, or whose files have no folder, cannot clash. fs::equivalent
        // compares the directories themselves, so a link or another spelling still matches; on an
        // error it gives false.
        const fs::path* folder = disk.files ? disk.files->folder() : nullptr;
        if (folder && fs::equivalent(*folder, dir, ec)) return true;
    }
    return false;
}

fs::path screenshotFolder(const Drive& drive) {
    std::vector<fs::path> choices;
    // An empty HOME counts as unset: it would make "Pictures" relative to the working directory.
    if (const char* home = std::getenv("HOME"); home && *home) {
        choices.push_back(fs::path(home) / "Pictures");
        choices.push_back(home);
    }
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (!ec) choices.push_back(temp);
    for (const fs::path& dir : choices)
        if (fs::is_directory(dir, ec) && !isDiskFolder(drive, dir)) return dir;
    return "/tmp";
}

}  // namespace

std::string hostProgramName() {
    const char* name = program_invocation_short_name;
    return name && *name ? name : "pc";
}

std::string saveScreenshot(const Machine& m) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path dir = screenshotFolder(m.drive);
    const std::string base = hostProgramName() + "-" + stamp;
    // The file is made here, new and ours, so that a name planted in a shared folder (a link
    // to another file) is never written through.
    fs::path path;
    // The first try has no number, the later ones run from "-2" to "-100", for screenshots within
    // one second.
    for (int n = 1;; ++n) {
        path = dir / (n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        // Only a taken name is worth another try; any other error would come again.
        if (errno != EEXIST || n == 100) return "could not save the screenshot in " + dir.string();
    }
    if (!writeFramePng(m.video.frame, path.string()))
        return "could not save the screenshot as " + path.string();
    return "screenshot saved as " + path.string();
}

}  // namespace pc
