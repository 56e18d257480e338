// Runs with a display (a fake one here): keys from the person, typed ahead or waited for,
// the display's own drive actions in the trace, and the sound's blocking.
#include <gtest/gtest.h>

#include <deque>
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
#include "pc/hosts/shared/session_run.h"

namespace {

// Runs small programs through runSession with a fake display, and checks what the person's keys
// and the display's actions do to the run. FakeDisplay serves two queues: waitKey answers a
// program that waits, and pollKeys moves the typed-ahead keys into the machine's keyboard. The
// session makes the display itself through the maker that fake returns, so a test can see it only
// through the Log it shares by reference, which must outlive the run. The rest is read from the
// exit status and the trace.
struct Log {
    int shows = 0;
    std::vector<bool> burstBlocks;
};

// Hands out keys in order; a key of code 255 stands for Ctrl+F4 before the next key.
struct FakeDisplay : pc::Display {
    FakeDisplay(Log& log, std::deque<std::optional<pc::Key>> keys, std::deque<pc::Key> ahead)
        : log(log), keys(std::move(keys)), ahead(std::move(ahead)) {}
    void show(pc::Machine&) override { ++log.shows; }
    std::optional<pc::Key> waitKey(pc::Machine& m) override {
        // An empty queue answers like a closed window, which ends the run instead of leaving it
        // waiting.
        if (keys.empty()) return std::nullopt;
        auto key = keys.front();
        keys.pop_front();
        if (key && key->code == 255) {
            // The disk changes inside the wait, so the program sees only the key after it. Calling
            // waitKey again also copes with several changes in a row, or with none left to follow.
            pc::insertNextDisk(m.drive);
            return waitKey(m);
        }
        return key;
    }
    void pollKeys(pc::Machine& m) override {
        // The first poll hands over everything in order; later polls add nothing.
        while (!ahead.empty()) {
            m.keyboard.typedAhead.push_back(ahead.front());
            ahead.pop_front();
        }
    }
    void playBurst(pc::Machine&, int, int, bool block) override {
        log.burstBlocks.push_back(block);
    }
    Log& log;
    std::deque<std::optional<pc::Key>> keys;
    std::deque<pc::Key> ahead;
};

pc::DisplayMakers fake(Log& log, std::deque<std::optional<pc::Key>> keys,
                       std::deque<pc::Key> ahead = {}) {
    pc::DisplayMakers makers;
    // The queues are copied into the maker, so each display it makes starts with all the keys.
    // Only the window maker is set, hence DisplayKind::Window in the tests that use it.
    makers.window = [&log, keys, ahead](const pc::DisplaySettings&) {
        return std::make_unique<FakeDisplay>(log, keys, ahead);
    };
    return makers;
}

std::vector<std::string> events(const std::string& trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    // Leaves out the lines that begin with '|', so that a test can compare the order of events
    // alone. Empty lines stay and would show up as a difference.
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != '|') out.push_back(line);
    return out;
}

TEST(PersonRun, TypedAheadKeysComeFirstThenTheDisplaysKeys) {
    Log log;
    pc::Settings settings;
    settings.display = pc::DisplayKind::Window;
    settings.disks = {pc::Disk{".", std::nullopt, "a"}, pc::Disk{".", std::nullopt, "b"}};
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
            // The queue is empty by now, so this call does not return and the '!' is never added
            // to got.
            pc::dosReadKey(m);  // the window is closed
            got += '!';
        },
        &result,
        fake(log, {pc::charKey('Y'), pc::Key{255, 0}, pc::charKey('Z')}, {pc::charKey('X')}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "XYZ");
    // Each read is preceded by a screen, the last one by the screen before the exit. The disk
    // change falls between the third screen and key Z because it happens during that wait, and
    // code 255 leaves no key line of its own.
    EXPECT_EQ(events(result.trace),
              (std::vector<std::string>{"tone 100", "screen", "key X", "screen", "key Y", "screen",
                                        "disk 2", "key Z", "screen", "exit 0"}));
    EXPECT_EQ(log.burstBlocks, std::vector<bool>{true});  // the program waits for the tone
}

TEST(PersonRun, AScriptedRunShowsEachWaitAndNeverBlocks) {
    Log log;
    pc::Settings settings;
    settings.display = pc::DisplayKind::Window;
    settings.keysText = "ab";
    pc::RunResult result;
    const int status = pc::runSession(
        settings,
        [&](pc::Machine& m) {
            // The loop has no end of its own: the script holds two keys, and the third read stops
            // the run with status 124.
            for (;;) {
                pc::speakerBurst(m, 100, 20);
                pc::dosReadKey(m);
            }
        },
        &result, fake(log, {}));
    EXPECT_EQ(status, 124);
    // One show for each wait: before a, before b, and before the read that finds no key.
    EXPECT_EQ(log.shows, 3);
    EXPECT_EQ(log.burstBlocks, (std::vector<bool>{false, false, false}));
}

TEST(PersonRun, ADisplayThatCannotStartStopsTheRun) {
    pc::Settings settings;
    settings.display = pc::DisplayKind::Terminal;
    bool ran = false;
    testing::internal::CaptureStderr();
    const int status = pc::runSession(
        settings, [&](pc::Machine&) { ran = true; }, nullptr, pc::DisplayMakers{});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    // A missing maker is reported before the program is entered, so it cannot have had any effect.
    EXPECT_FALSE(ran);
    EXPECT_NE(err.find("PC_DISPLAY=terminal"), std::string::npos);
}

}  // namespace
