// The long seeded random sessions: 100,000 keys through quizzatron and 10,000 through
// progcopy, in the headless host. Each is one timed pass that must stay within its bound
// (no hang), end every run cleanly, and leave every saved game readable; a pass that does not
// is reported as an error. Built in a sanitized tree (-DQZ_SANITIZE=ON -DQZ_BENCH=ON), it has
// every step checked as well; the bounds hold there too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <set>

#include "copier/copy/copy.h"
#include "game/dialogue/dialogue.h"
#include "tests/abuse/disks.h"
#include "tests/abuse/random_session.h"

namespace {

// Generous for the sanitizer build on a slow machine: a pass takes a few seconds in the
// plain build.
constexpr double kQuizzatronBoundSeconds = 120;
constexpr double kProgcopyBoundSeconds = 120;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setFigures(benchmark::State& state, const abuse::Script& script,
                const abuse::SessionFigures& figures) {
    state.counters["keys"] = static_cast<double>(script.keys);
    state.counters["driveActions"] = static_cast<double>(script.driveActions);
    state.counters["runs"] = static_cast<double>(figures.runs);
    for (const auto& [status, runs] : figures.statuses)
        state.counters["exit" + std::to_string(status)] = runs;
    state.counters["keysPerSecond"] =
        benchmark::Counter(static_cast<double>(script.keys), benchmark::Counter::kIsRate);
}

void QuizzatronRandomSession(benchmark::State& state) {
    const auto seed = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        abuse::ScratchDisk program("program"), data("data"), tiny("tiny");
        abuse::copyProgramDisk(QZ_DISK_DIR, program);
        const auto original = program.files();
        const std::vector<pc::Disk> disks = {program.disk(), data.disk(368640), tiny.disk(600)};
        const abuse::Script script = abuse::quizzatronScript(seed, 100000, 3);
        abuse::SavedGames games;
        bool cleanEnds = true;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const abuse::SessionFigures figures =
            abuse::runSession(script, disks, game::quizzatron, [&](int status) {
                cleanEnds = cleanEnds && (status == 0 || status == 124);
                abuse::checkDisk(program, original, games);
                abuse::checkDisk(data, {}, games);
                abuse::checkDisk(tiny, {}, games);
            });
        const double seconds = secondsSince(start);

        setFigures(state, script, figures);
        state.counters["savedGames"] = static_cast<double>(games.good.size());
        state.counters["unreadableGames"] = static_cast<double>(games.bad.size());
        state.counters["otherFiles"] = static_cast<double>(games.other.size());
        if (!cleanEnds) state.SkipWithError("a run ended with another status than 0 or 124");
        if (!games.bad.empty()) state.SkipWithError("a saved game does not read back");
        if (!games.changed.empty()) state.SkipWithError("a program disk file changed");
        if (figures.itemsTaken != script.items.size())
            state.SkipWithError("the session stopped before its keys were used up");
        if (seconds > kQuizzatronBoundSeconds) state.SkipWithError("over the time bound");
    }
}
BENCHMARK(QuizzatronRandomSession)
    ->Arg(20240611)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void ProgcopyRandomSession(benchmark::State& state) {
    const auto seed = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        abuse::ScratchDisk program("sibling"), blank("blank"), small("small");
        abuse::makeSiblingDisk(QZ_DISK_DIR, program);
        const std::string guide = abuse::fileBytes(program.dir / "guide.exe");
        // A blank floppy, and one with room for the first pass but not the second.
        const std::vector<pc::Disk> disks = {program.disk(), blank.disk(368640), small.disk(70000)};
        const abuse::Script script = abuse::progcopyScript(seed, 10000, 3);
        const std::set<int> ends = {0, 124, 2, 5, 21, 72};
        bool cleanEnds = true;
        bool guideKept = true;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const abuse::SessionFigures figures = abuse::runSession(
            script, disks, [](pc::Machine& m) { copier::copyProgram(m); },
            [&](int status) {
                cleanEnds = cleanEnds && ends.count(status) > 0;
                guideKept = guideKept && abuse::fileBytes(program.dir / "guide.exe") == guide;
            });
        const double seconds = secondsSince(start);

        setFigures(state, script, figures);
        if (!cleanEnds) state.SkipWithError("a run ended in an unexpected way");
        if (!guideKept) state.SkipWithError("the Guide on the program disk changed");
        if (figures.itemsTaken != script.items.size())
            state.SkipWithError("the session stopped before its keys were used up");
        if (seconds > kProgcopyBoundSeconds) state.SkipWithError("over the time bound");
    }
}
BENCHMARK(ProgcopyRandomSession)
    ->Arg(20240612)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
