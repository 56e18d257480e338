// Runs with a display (a fake one here): keys from the person, typed ahead or waited for,
// the display's own drive actions in the trace, and the sound's blocking.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/drive.h"
#include "pc/devices/machine.h"
#include "pc/devices/speaker.h"
#include "pc/hosts/shared/display.h"
#include "pc/hosts/shared/session.h"
#include "tests/support/scratch_disk.h"

namespace {

struct Log {
    int shows = 0;
    std::vector<bool> burstBlocks;
    std::vector<int> changedDisks;
    std::string tracePath;                  // when set, read at each burst:
    std::vector<std::string> traceAtBurst;  // what the trace file held then
};

// Hands out keys in order; a key of code 255 stands for Ctrl+F4 before the next key.
struct FakeDisplay : pc::Display {
    FakeDisplay(Log& log, std::deque<std::optional<pc::Key>> keys, std::deque<pc::Key> ahead)
        : log(log), keys(std::move(keys)), ahead(std::move(ahead)) {}
    void show(pc::Machine&) override { ++log.shows; }
    std::optional<pc::Key> waitKey(pc::Machine& m) override {
        if (keys.empty()) return std::nullopt;
        auto key = keys.front();
        keys.pop_front();
        if (key && key->code == 255) {
            pc::insertNextDisk(m.drive);
            return waitKey(m);
        }
        return key;
    }
    std::vector<pc::Key> pollKeys(pc::Machine&) override {
        std::vector<pc::Key> pressed(ahead.begin(), ahead.end());
        ahead.clear();
        return pressed;
    }
    void playBurst(pc::Machine&, int, int, bool block) override {
        log.burstBlocks.push_back(block);
        if (log.tracePath.empty()) return;
        std::ifstream in(log.tracePath);
        log.traceAtBurst.emplace_back(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
    }
    void diskFilesChanged(pc::Machine&, int disk, std::string_view) override {
        log.changedDisks.push_back(disk);
    }
    Log& log;
    std::deque<std::optional<pc::Key>> keys;
    std::deque<pc::Key> ahead;
};

// The window host, played by the fake display.
std::vector<pc::HostChoice> fake(Log& log, std::deque<std::optional<pc::Key>> keys,
                                 std::deque<pc::Key> ahead = {}) {
    return {{pc::DisplayKind::Window, [&log, keys, ahead](const pc::DisplaySettings&) {
                 return std::make_unique<FakeDisplay>(log, keys, ahead);
             }}};
}

std::vector<std::string> events(const std::string& trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != '|') out.push_back(line);
    return out;
}

TEST(PersonRun, TypedAheadKeysComeFirstThenTheDisplaysKeys) {
    Log log;
    pc::Settings settings;
    settings.display = pc::DisplayKind::Window;
    settings.disks = {pc::folderDisk("."), pc::folderDisk(".")};
    std::string got;
    pc::RunResult result;
    const int status = pc::runSession(
        settings,
        [&](pc::Machine& m) {
            pc::speakerBurst(m, 100, 20);
            pc::dosKeyAvailable(m);  // the person typed X meanwhile
            got += static_cast<char>(pc::dosReadKey(m));
            got += static_cast<char>(pc::dosReadKey(m));
            got += static_cast<char>(pc::dosReadKey(m));
            pc::dosReadKey(m);  // the window is closed
            got += '!';
        },
        fake(log, {pc::charKey('Y'), pc::Key{255, 0}, pc::charKey('Z')}, {pc::charKey('X')}),
        &result, true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "XYZ");
    // The key typed ahead has a line of its own: the program did not wait for it.
    EXPECT_EQ(events(result.trace),
              (std::vector<std::string>{"tone 100", "discarded X", "screen", "key Y", "screen",
                                        "disk 2", "key Z", "screen", "exit 0"}));
    EXPECT_EQ(log.burstBlocks, std::vector<bool>{true});  // the program waits for the tone
}

// Someone who follows the trace of a person's run sees each event as it happens.
TEST(PersonRun, TheTraceFileHoldsEachEventAtOnce) {
    Log log;
    qz_test::ScratchDisk dir;
    log.tracePath = dir / "trace";
    pc::Settings settings;
    settings.display = pc::DisplayKind::Window;
    settings.tracePath = log.tracePath;
    pc::runSession(
        settings,
        [&](pc::Machine& m) {
            pc::dosKeyAvailable(m);
            pc::dosReadKey(m);
            pc::speakerBurst(m, 100, 20);
            pc::speakerBurst(m, 120, 20);
        },
        fake(log, {}, {pc::charKey('X')}));
    EXPECT_EQ(log.traceAtBurst, (std::vector<std::string>{"discarded X\ntone 100\n",
                                                          "discarded X\ntone 100\ntone 120\n"}));
}

TEST(PersonRun, AScriptedRunShowsEachWaitAndNeverBlocks) {
    Log log;
    pc::Settings settings;
    settings.display = pc::DisplayKind::Window;
    settings.keysText.emplace("ab");  // not "=": GCC 12 -Os takes that for uninitialized
    pc::RunResult result;
    const int status = pc::runSession(
        settings,
        [&](pc::Machine& m) {
            for (;;) {
                pc::speakerBurst(m, 100, 20);
                pc::dosReadKey(m);
            }
        },
        fake(log, {}), &result, true);
    EXPECT_EQ(status, 124);
    EXPECT_EQ(log.shows, 3);
    EXPECT_EQ(log.burstBlocks, (std::vector<bool>{false, false, false}));
}

// A host that keeps its disks elsewhere hears which disk to store.
TEST(PersonRun, TheDisplayHearsOfChangedFiles) {
    Log log;
    qz_test::ScratchDisk disk;
    pc::Settings settings;
    settings.display = pc::DisplayKind::Window;
    settings.disks = {disk.disk(), disk.disk()};
    const int status = pc::runSession(
        settings,
        [&](pc::Machine& m) {
            pc::insertDisk(m.drive, 1);
            pc::dosClose(m, pc::dosCreate(m, "SAVE"));
        },
        fake(log, {}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(log.changedDisks, (std::vector<int>{1, 1}));  // created, closed
}

TEST(PersonRun, ADisplayThatCannotStartStopsTheRun) {
    pc::Settings settings;
    settings.display = pc::DisplayKind::Terminal;
    bool ran = false;
    testing::internal::CaptureStderr();
    const int status = pc::runSession(settings, [&](pc::Machine&) { ran = true; }, {});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(ran);
    EXPECT_NE(err.find("PC_DISPLAY=terminal"), std::string::npos);
}

}  // namespace
