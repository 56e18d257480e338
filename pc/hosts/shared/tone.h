// Speaker sound as samples: band-limited square-wave bursts, shared by the WAV file and the
// sound devices of the hosts.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pc {

inline constexpr int kSampleRate = 44100;

// Appends the samples of one burst. `phase` carries the exact burst boundary from one
// burst to the next (in samples, fractional), so that consecutive bursts follow with no
// gap and no rounding drift.
void synthesizeBurst(int halfPeriod, int periods, double& phase, std::vector<std::int16_t>& out);

// The bursts a sound device has played, each synthesized once (from a boundary, phase 0):
// the programs play a handful of tones many times over.
struct ToneCache {
    std::map<std::pair<int, int>, std::vector<std::int16_t>> bursts;  // by half-period, periods
};

// The same count of samples as synthesizeBurst, and the same phase after it, taken from the
// cache: each burst starts less than a sample from where the exact synthesis would (the WAV
// keeps the exact form).
void appendCachedBurst(ToneCache& cache, int halfPeriod, int periods, double& phase,
                       std::vector<std::int16_t>& out);

}  // namespace pc
