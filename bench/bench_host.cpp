// The host side's costs: reading a screen (the trace and the terminal host do it at every
// wait or frame; goal: well under 1 ms), synthesizing a tone (goal: far faster than real
// time), and a headless scripted run with a trace (goal: thousands of keys a second).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/text_screen.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/devices/speaker.h"
#include "pc/devices/video.h"
#include "pc/hosts/headless/headless.h"
#include "pc/hosts/shared/screenread.h"
#include "pc/hosts/shared/text_reading.h"
#include "pc/hosts/shared/tone.h"

namespace {

void BM_ReadScreenRows(benchmark::State& state) {
    pc::Video video;
    fillWithText(video);
    for (auto _ : state) benchmark::DoNotOptimize(pc::readScreenRows(video.frame));
}
BENCHMARK(BM_ReadScreenRows);

// One burst of the robot's thinking as the text and browser hosts hear it: a light changes
// between tones under a screen of text (goal: a small part of the burst's 14 ms).
void BM_ThinkingStep(benchmark::State& state) {
    pc::Video video;
    fillWithText(video);
    for (int line = 80; line < 120; ++line)
        for (int x = 0; x < 320; ++x) pc::setPixel(video.frame, x, line, 0);
    pc::ScreenReading reading({}, nullptr);
    benchmark::DoNotOptimize(reading.atWait(video.frame, pc::Drive{}));
    int step = 0;
    for (auto _ : state) {
        // One light on, the one before it off: an 8 x 8 block with two colours.
        const int light = step++ % 20;
        for (int line = 96; line < 104; ++line)
            for (int x = 0; x < 320; ++x)
                pc::setPixel(video.frame, x, line,
                             x / 16 == light && (x + line) % 2 ? 3 : (x / 16 == light ? 1 : 0));
        benchmark::DoNotOptimize(reading.atBurst(100, video.frame));
    }
}
BENCHMARK(BM_ThinkingStep)->Unit(benchmark::kMicrosecond);

void BM_SynthesizeBurst(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::int16_t> out;
    for (auto _ : state) {
        out.clear();
        double phase = 0;
        pc::synthesizeBurst(n, 20, phase, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Seconds of sound made per second of work.
    state.counters["realtime"] =
        benchmark::Counter(pc::burstSeconds(n, 20), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SynthesizeBurst)->Arg(100)->Arg(250);

void BM_ScriptedRun(benchmark::State& state) {
    const std::string keys(1000, 'A');
    for (auto _ : state) {
        const auto result = pc::runScripted(keys, {}, [](pc::Machine& m) {
            fillWithText(m.video);
            for (;;) {
                pc::dosReadKey(m);
                pc::speakerBurst(m, 100, 20);
            }
        });
        benchmark::DoNotOptimize(result.trace.data());
    }
    state.counters["keys/s"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScriptedRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
