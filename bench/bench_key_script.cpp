// A long key script through a headless run. Goal: memory stays small for any length: a
// 100 MB script adds no more than a few MiB to the peak, and is read at tens of MB a second
// (checked whole before the run, then read again as the keys are taken).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/run.h"

namespace {

double peakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_HundredMegabyteScript(benchmark::State& state) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bench_keys_" + std::to_string(::getpid()));
    constexpr std::size_t kBytes = 100'000'000;
    {
        const std::string line = "<# a comment of its own line>\nHELLO <LEFT><CODE:32>THERE\n";
        std::ofstream out(path, std::ios::binary);
        for (std::size_t written = 0; written < kBytes; written += line.size()) out << line;
    }
    const double before = peakMiB();
    std::size_t keys = 0;
    for (auto _ : state) {
        pc::Settings settings;
        settings.keysPath = path.string();
        keys = 0;
        const int status = pc::runProgram(settings, [&](pc::Machine& m) {
            for (;;) {
                pc::dosReadKey(m);
                ++keys;
            }
        });
        if (status != 124) state.SkipWithError("the script did not run out");
    }
    std::filesystem::remove(path);
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["peak MiB added"] = peakMiB() - before;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(kBytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HundredMegabyteScript)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
