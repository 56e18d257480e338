// The terminal's key decoder over long input. Goal: linear in the bytes, whatever they
// hold: 1 MB of an escape sequence that never ends, fed as the host reads it (4 KiB at a
// time), takes about as long as 1 MB of plain characters, a few milliseconds at most.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pc/hosts/terminal/term_keys.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;
constexpr std::size_t kRead = 4096;

void decodeInReads(const std::string& bytes, benchmark::State& state) {
    std::vector<pc::TermInput> out;
    for (auto _ : state) {
        pc::TermDecoder decoder;
        out.clear();
        for (std::size_t at = 0; at < bytes.size(); at += kRead)
            pc::decodeTerminalBytes(decoder, std::string_view(bytes).substr(at, kRead), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_DecodeUnfinishedSequence(benchmark::State& state) {
    decodeInReads("\x1b[" + std::string(kMegabyte - 2, '1'), state);
}
BENCHMARK(BM_DecodeUnfinishedSequence)->Unit(benchmark::kMillisecond);

void BM_DecodePlainText(benchmark::State& state) {
    decodeInReads(std::string(kMegabyte, 'a'), state);
}
BENCHMARK(BM_DecodePlainText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
