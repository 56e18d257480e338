// The browser host: the PC in a web page (web/page/), built with emscripten. The page
// draws the frame, turns the keyboard into keys, plays the speaker through Web Audio and
// keeps the data disk in the browser's storage.
#include <emscripten.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "pc/devices/memory_disk.h"
#include "pc/devices/speaker.h"
#include "pc/hosts/browser/packed_disk.h"
#include "pc/hosts/browser/page.h"
#include "pc/hosts/shared/display.h"
#include "pc/hosts/shared/plain_text.h"
#include "pc/hosts/shared/session.h"
#include "pc/hosts/shared/text_reading.h"
#include "pc/hosts/shared/tone.h"
#include "pc/run.h"

namespace pc {

namespace {

// The page's two disks, in the order of its buttons: the program disk, write-protected,
// in the drive at start; and the data disk, a 360 KB floppy, whose files the page brings
// from the browser's storage (it lets the disk into the drive only once they are there)
// and stores again when the program tells of a change.

std::shared_ptr<MemoryDisk> makeProgramDisk() {
    auto disk = std::make_shared<MemoryDisk>();
    for (const page::PackedFile& file : page::programDiskFiles())
        disk->put(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    return disk;
}

// Made before the program starts, so that the page may fill the data disk at any time.
const std::array<std::shared_ptr<MemoryDisk>, 2> pageDisks{makeProgramDisk(),
                                                           std::make_shared<MemoryDisk>()};

// A page disk as the program sees it, keeping the names of the files the program changed:
// the page stores those (a save of the same bytes included) and no others, so that it never
// writes back a file that another tab of the browser changed meanwhile.
class WatchedFiles final : public DiskFiles {
  public:
    explicit WatchedFiles(std::shared_ptr<MemoryDisk> files) : files_(std::move(files)) {}

    // The names changed since the last call, forgotten by it.
    std::set<std::string> takeChanges() { return std::exchange(changes_, {}); }

    bool ready() const override { return files_->ready(); }
    bool writeProtected() const override { return files_->writeProtected(); }
    std::vector<std::string> names() override { return files_->names(); }
    std::int64_t fileSize(std::string_view name) override { return files_->fileSize(name); }
    OpenedFile open(std::string_view name, OpenMode mode) override {
        return files_->open(mode == OpenMode::Read ? name : changed(name), mode);
    }
    OpenedFile create(std::string_view name) override { return files_->create(changed(name)); }
    OpenedFile createNew(std::string_view name) override {
        return files_->createNew(changed(name));
    }
    int removeStale(std::string_view name) override { return files_->removeStale(changed(name)); }
    int remove(std::string_view name) override { return files_->remove(changed(name)); }
    int rename(std::string_view from, std::string_view to) override {
        return files_->rename(changed(from), changed(to));
    }
    std::int64_t freeBytes() override { return files_->freeBytes(); }

  private:
    std::string_view changed(std::string_view name) {
        changes_.emplace(name);
        return name;
    }

    std::shared_ptr<MemoryDisk> files_;
    std::set<std::string> changes_;
};

const std::array<std::shared_ptr<WatchedFiles>, 2> watchedDisks{
    std::make_shared<WatchedFiles>(pageDisks[0]), std::make_shared<WatchedFiles>(pageDisks[1])};

// How the program takes files that the person imports onto the data disk.
DiskImport programImport;

MemoryDisk* pageDisk(int index) {
    return index >= 0 && index < static_cast<int>(pageDisks.size()) ? pageDisks[index].get()
                                                                    : nullptr;
}

// Within a run of bursts (no wait for a key between them), a burst asked for within this
// much of the last one's end follows it without a gap: the program wakes from its sleep a
// little late, and the sound device still holds that much.
constexpr double kJoinMs = 20;

// The page's disk buttons bear the disks' names.
std::string pressTheButton(const Disk& disk) {
    std::string button = diskName(disk);
    if (!button.empty())
        button[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(button[0])));
    return "(press the " + button + " button, then ENTER)\n";
}

bool isKeyEvent(int event) {
    return event >= 0 && event < page::kDriveAction;
}

Key keyOfEvent(int event) {
    return Key{static_cast<std::uint8_t>(event & 0xFF), static_cast<std::uint8_t>(event >> 8)};
}

class BrowserDisplay final : public Display {
  public:
    BrowserDisplay() : reader_(TextOptions{.speech = true}, pressTheButton) {}
    void show(Machine& m) override;
    std::optional<Key> waitKey(Machine& m) override;
    std::vector<Key> pollKeys(Machine& m) override;
    void playBurst(Machine& m, int halfPeriod, int periods, bool block) override;
    // The page copies the data disk to the browser's storage.
    void diskFilesChanged(Machine&, int disk, std::string_view name) override {
        reader_.diskFileChanged(disk, name);
        page::diskChanged(disk);
    }

  private:
    void act(Machine& m, int event);

    // The page's live region and Text view say what the text host would.
    ScreenReading reader_;
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight * 4);
    std::optional<int> shownDisk_;  // none before the first show
    std::vector<std::int16_t> samples_;
    std::optional<double> soundEnd_;  // on the page's clock, ms; none between runs of sound
    double phase_ = 0;
    ToneCache tones_;
};

void BrowserDisplay::show(Machine& m) {
    if (m.drive.current != shownDisk_) {
        shownDisk_ = m.drive.current;
        page::showDrive(m.drive.current);
    }
    // The page redraws the whole picture, and only when something of it changed.
    if (takeFrameChanges(m.video).empty()) return;
    std::uint8_t* out = rgba_.data();
    for (int line = 0; line < kScreenHeight; ++line) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const Rgb c = kPalette[pixelAt(m.video.frame, x, line)];
            *out++ = c.r;
            *out++ = c.g;
            *out++ = c.b;
            *out++ = 0xFF;
        }
    }
    page::drawFrame(rgba_);
}

void BrowserDisplay::act(Machine& m, int event) {
    const int disk = event - page::kDriveAction - 1;
    if (disk < 0) {
        ejectDisk(m.drive);
    } else {
        insertDisk(m.drive, disk);
    }
    show(m);
}

std::optional<Key> BrowserDisplay::waitKey(Machine& m) {
    // A wait for a key ends a run of sound: the next burst starts when it is asked for.
    soundEnd_.reset();
    show(m);
    page::say(reader_.atWait(m.video.frame, m.drive));
    for (;;) {
        const int event = page::nextEvent();
        if (isKeyEvent(event)) {
            const Key key = keyOfEvent(event);
            reader_.typedKey(key);
            return key;
        }
        if (event < 0) return std::nullopt;
        act(m, event);
    }
}

std::vector<Key> BrowserDisplay::pollKeys(Machine& m) {
    std::vector<Key> keys;
    for (int event = page::pollEvent(); event != page::kNoEvent; event = page::pollEvent()) {
        if (isKeyEvent(event)) {
            keys.push_back(keyOfEvent(event));
        } else {
            act(m, event);
        }
    }
    return keys;
}

void BrowserDisplay::playBurst(Machine& m, int halfPeriod, int periods, bool block) {
    const double now = page::now();
    const bool restart = !soundEnd_ || now > *soundEnd_ + kJoinMs;
    if (restart) {
        soundEnd_ = now;
        phase_ = 0;
    }
    page::say(reader_.atBurst(halfPeriod, m.video.frame));
    samples_.clear();
    appendCachedBurst(tones_, halfPeriod, periods, phase_, samples_);
    page::queueSound(samples_, restart);
    // Joined bursts keep to the sound's own schedule, so late wake-ups do not add up.
    *soundEnd_ += burstSeconds(halfPeriod, periods) * 1000.0;
    // The lights change between bursts; drawing them takes from the burst's time.
    show(m);
    if (block) page::sleepUntil(*soundEnd_);
}

}  // namespace

int runProgram(const Settings& settings, const Program& program) {
    const HostChoice hosts[] = {
        {DisplayKind::Browser,
         [](const DisplaySettings&) { return std::make_unique<BrowserDisplay>(); }},
    };
    return runSession(settings, program, hosts);
}

// The browser has no environment and no arguments: the settings are the page's.
int hostMain(const ProgramInfo& info, const Program& program, int, char**) {
    programImport = info.import;
    Settings settings;
    settings.display = DisplayKind::Browser;
    const ProgramDisks names;
    Disk programDisk{watchedDisks[0], names.programDiskName, true};
    settings.disks = {std::move(programDisk), Disk{watchedDisks[1], names.dataDiskName}};
    int status = kExitInternalError;
    try {
        status = runProgram(settings, program);
    } catch (const std::exception& e) {
        // Not printf: its formatting of numbers would be linked in for this one line.
        std::fputs("internal error: ", stderr);
        std::fputs(e.what(), stderr);
        std::fputc('\n', stderr);
    }
    page::programEnded(status);
    return status;
}

}  // namespace pc

// What the page asks of its disks: it puts the data disk's files in from the browser's
// storage, and reads them out to store and to export.
// Names and bytes are the page's UTF-8 and plain bytes, as the program stores them.

extern "C" EMSCRIPTEN_KEEPALIVE void qz_disk_put(int index, const char* name, int nameLength,
                                                 const std::uint8_t* bytes, int length) {
    if (pc::MemoryDisk* disk = pc::pageDisk(index))
        disk->put(std::string_view(name, static_cast<std::size_t>(nameLength)),
                  std::string(bytes, bytes + length));
}

// Pasted or dropped text in the plain forms that the window and the terminal type too.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qz_plain_text(const char* utf8, int length) {
    static std::string plain;
    plain = pc::plainText(std::string_view(utf8, static_cast<std::size_t>(length)));
    return plain.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void qz_disk_erase(int index, const char* name, int nameLength) {
    if (pc::MemoryDisk* disk = pc::pageDisk(index))
        disk->erase(std::string_view(name, static_cast<std::size_t>(nameLength)));
}

// The bytes the disk holds in all, its files' and its free space, or -1 when it cannot tell.
extern "C" EMSCRIPTEN_KEEPALIVE double qz_disk_size(int index) {
    pc::MemoryDisk* disk = pc::pageDisk(index);
    if (!disk) return -1;
    const std::int64_t free = disk->freeBytes();
    if (free < 0) return -1;
    std::int64_t size = free;
    for (const std::string& name : disk->names()) size += disk->fileSize(name);
    return static_cast<double>(size);
}

// The names of the files the program changed on the disk since the page last asked (created,
// written, renamed or deleted), each ended by a '/', which no DOS name holds.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qz_disk_changes(int index) {
    static std::string names;
    names.clear();
    if (index < 0 || index >= static_cast<int>(pc::watchedDisks.size())) return "";
    for (const std::string& name : pc::watchedDisks[index]->takeChanges()) names += name + '/';
    return names.c_str();
}

// Hands the page every file of the disk, one call of its diskFile each.
extern "C" EMSCRIPTEN_KEEPALIVE void qz_disk_read(int index) {
    if (const pc::MemoryDisk* disk = pc::pageDisk(index)) {
        for (const auto& [name, bytes] : disk->files())
            pc::page::diskFile(
                name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
}

// A file the person imports: the name it takes on a disk, or null when it can take none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qz_import_name(const char* name, int nameLength) {
    static std::string onDisk;
    const auto found =
        pc::programImport.name
            ? pc::programImport.name(std::string_view(name, static_cast<std::size_t>(nameLength)))
            : std::nullopt;
    if (!found) return nullptr;
    onDisk = *found;
    return onDisk.c_str();
}

// Puts the file the person imports onto the disk under its name there, in place of the files
// of that name; null when it is there, else why it is not, as the program's rules say.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qz_import_file(int index, const char* name,
                                                           int nameLength,
                                                           const std::uint8_t* bytes, int length) {
    static std::string why;
    pc::MemoryDisk* disk = pc::pageDisk(index);
    const std::string_view fileName(name, static_cast<std::size_t>(nameLength));
    const std::span file(bytes, static_cast<std::size_t>(length));
    if (!disk || !pc::programImport.name || !pc::programImport.problem)
        return "this disk takes no files from outside";
    if (const auto problem = pc::programImport.problem(fileName, file, *disk)) {
        why = *problem;
        return why.c_str();
    }
    const std::string onDisk = *pc::programImport.name(fileName);
    for (const std::string& other : disk->names()) {
        if (pc::programImport.name(other) == onDisk) disk->erase(other);
    }
    disk->put(onDisk, std::string(file.begin(), file.end()));
    return nullptr;
}
