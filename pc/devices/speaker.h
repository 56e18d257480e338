// The PC speaker, driven through port 61h by busy-wait delay loops.
#pragma once

namespace pc {

struct Machine;

// A delay unit is one turn of a counting loop: 17 cycles of the 4,772,727 Hz clock.
inline constexpr double kCpuHz = 4772727.0;
inline constexpr int kCyclesPerDelayUnit = 17;
inline constexpr double kDelayUnitSeconds = kCyclesPerDelayUnit / kCpuHz;

// One burst: `periods` periods of a square wave whose half-period is `halfPeriod` delay
// units. The program is blocked for the burst's length.
void speakerBurst(Machine& m, int halfPeriod, int periods);

inline constexpr double burstSeconds(int halfPeriod, int periods) {
    return 2.0 * periods * halfPeriod * kDelayUnitSeconds;
}

}  // namespace pc
