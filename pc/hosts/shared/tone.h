// Speaker sound as samples: band-limited square-wave bursts, shared by the WAV file and the
// sound devices of the hosts.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

inline constexpr int kSampleRate = 44100;

// Appends the samples of one burst. `phase` carries the exact burst boundary from one
// burst to the next (in samples, fractional), so that consecutive bursts follow with no
// gap and no rounding drift.
void synthesizeBurst(int halfPeriod, int periods, double& phase, std::vector<std::int16_t>& out);

}  // namespace pc
