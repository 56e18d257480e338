// Short seeded random sessions of both programs: no crash, no sanitizer finding, every run
// ends, and every game saved on any disk reads back. The long sessions are in
// bench/bench_random_session.cpp.
#include "tests/abuse/random_session.h"

#include <gtest/gtest.h>

#include <set>

#include "copier/copy/copy.h"
#include "game/dialogue/dialogue.h"
#include "tests/abuse/disks.h"

namespace {

using abuse::ScratchDisk;

std::string describe(const abuse::SessionFigures& figures) {
    std::string text = std::to_string(figures.runs) + " runs, statuses:";
    for (const auto& [status, runs] : figures.statuses)
        text += " " + std::to_string(status) + " x" + std::to_string(runs);
    return text;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += " [" + name + "]";
    return text;
}

TEST(RandomSession, QuizzatronTakesTenThousandRandomKeys) {
    ScratchDisk program("program"), data("data"), tiny("tiny");
    abuse::copyProgramDisk(QZ_DISK_DIR, program);
    const auto original = program.files();
    // A data disk, and a floppy too small for most games.
    const std::vector<pc::Disk> disks = {program.disk(), data.disk(368640), tiny.disk(600)};

    const abuse::Script script = abuse::quizzatronScript(20240611, 10000, 3);
    abuse::SavedGames games;
    const abuse::SessionFigures figures =
        abuse::runSession(script, disks, game::quizzatron, [&](int status) {
            EXPECT_TRUE(status == 0 || status == 124) << status;
            abuse::checkDisk(program, original, games);
            abuse::checkDisk(data, {}, games);
            abuse::checkDisk(tiny, {}, games);
        });

    EXPECT_EQ(figures.itemsTaken, script.items.size()) << describe(figures);
    EXPECT_TRUE(games.bad.empty()) << "saved games that do not read back:" << joined(games.bad);
    EXPECT_TRUE(games.changed.empty()) << "program disk files changed:" << joined(games.changed);
    // The bias toward the game's words makes the session save now and then.
    EXPECT_GE(games.good.size(), 3u) << describe(figures);
    RecordProperty("runs", static_cast<int>(figures.runs));
    RecordProperty("savedGames", static_cast<int>(games.good.size()));
}

TEST(RandomSession, ProgcopyTakesTwoThousandRandomKeys) {
    ScratchDisk program("sibling"), blank("blank"), small("small");
    abuse::makeSiblingDisk(QZ_DISK_DIR, program);
    const std::string guide = abuse::fileBytes(program.dir / "guide.exe");
    const std::string font = abuse::fileBytes(program.dir / "kqchrset.fnt");
    // A blank floppy, and one with room for the first pass but not the second.
    const std::vector<pc::Disk> disks = {program.disk(), blank.disk(368640), small.disk(70000)};

    const abuse::Script script = abuse::progcopyScript(20240612, 2000, 3);
    // The ends a run may have: the user's way out, the script's end, or the run-time error
    // report of a file operation that failed (a missing file, no disk, a full disk).
    const std::set<int> ends = {0, 124, 2, 5, 21, 72};
    const abuse::SessionFigures figures = abuse::runSession(
        script, disks, [](pc::Machine& m) { copier::copyProgram(m); },
        [&](int status) {
            EXPECT_TRUE(ends.count(status)) << status;
            // The copier reads these files but never writes them.
            EXPECT_EQ(abuse::fileBytes(program.dir / "guide.exe"), guide);
            EXPECT_EQ(abuse::fileBytes(program.dir / "kqchrset.fnt"), font);
        });
    EXPECT_EQ(figures.itemsTaken, script.items.size()) << describe(figures);
    EXPECT_GE(figures.runs, 10u) << describe(figures);
}

}  // namespace
