// The terminal host's frame while the robot thinks: one light changes between tones under a
// screen of text and picture. Goal: the cells of the changed rows only, a few microseconds a
// step, against the whole screen read again (what each frame cost before).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/text_screen.h"
#include "pc/devices/video.h"
#include "pc/hosts/terminal/term_screen.h"

namespace {

void fillScreen(pc::Video& video) {
    fillWithText(video);
    // A picture in rows 10 to 14, in every colour.
    for (int line = 80; line < 120; ++line)
        for (int x = 0; x < 320; ++x)
            pc::setPixel(video.frame, x, line, static_cast<std::uint8_t>((x / 3 + line) % 4));
}

// The frames of the steps, made beforehand: one light on, the one before it off (an 8 x 8
// block with two colours).
constexpr int kLights = 20;
std::vector<pc::FrameBuffer> lightFrames(const pc::Video& video) {
    std::vector<pc::FrameBuffer> frames(kLights, video.frame);
    for (int light = 0; light < kLights; ++light)
        for (int line = 96; line < 104; ++line)
            for (int x = 0; x < 320; ++x)
                pc::setPixel(frames[light], x, line,
                             x / 16 == light && (x + line) % 2 ? 3 : (x / 16 == light ? 1 : 0));
    return frames;
}

void BM_ChangedRows(benchmark::State& state) {
    pc::Video video;
    fillScreen(video);
    const std::vector<pc::FrameBuffer> frames = lightFrames(video);
    pc::TermScreen screen{}, drawn{};
    pc::updateTerminalScreen(video, screen);
    drawn = screen;
    int step = 0;
    for (auto _ : state) {
        video.frame = frames[step++ % kLights];
        pc::updateTerminalScreen(video, screen);
        benchmark::DoNotOptimize(pc::drawChanges(&drawn, screen, 2, 30));
        drawn = screen;
    }
}
BENCHMARK(BM_ChangedRows)->Unit(benchmark::kMicrosecond);

void BM_WholeScreen(benchmark::State& state) {
    pc::Video video;
    fillScreen(video);
    const std::vector<pc::FrameBuffer> frames = lightFrames(video);
    pc::TermScreen drawn = pc::terminalScreen(video.frame);
    int step = 0;
    for (auto _ : state) {
        video.frame = frames[step++ % kLights];
        const pc::TermScreen screen = pc::terminalScreen(video.frame);
        benchmark::DoNotOptimize(pc::drawChanges(&drawn, screen, 2, 30));
        drawn = screen;
    }
}
BENCHMARK(BM_WholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
