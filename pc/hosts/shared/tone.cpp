#include "pc/hosts/shared/tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/devices/speaker.h"

namespace pc {

namespace {

constexpr double kAmplitude = 8000.0;  // about a quarter of full scale, ringing included
constexpr int kMaxHarmonics = 200;     // enough for every pitch the programs play

double burstSamples(int halfPeriod, int periods) {
    return burstSeconds(halfPeriod, periods) * kSampleRate;
}

// Samples i with phase + i < length fall inside the burst.
std::size_t samplesFrom(double length, double phase) {
    const double room = length - phase;
    return room > 0 ? static_cast<std::size_t>(std::ceil(room)) : std::size_t{0};
}

}  // namespace

void synthesizeBurst(int halfPeriod, int periods, double& phase, std::vector<std::int16_t>& out) {
    if (halfPeriod <= 0 || periods <= 0) return;
    const double length = burstSamples(halfPeriod, periods);
    const std::size_t count = samplesFrom(length, phase);

    // The sum of the odd harmonics below the Nyquist frequency: the square wave without
    // the partials that would alias. Every burst holds whole periods, so it starts and ends
    // at zero and consecutive bursts join without a click.
    const double frequency = 1.0 / (2.0 * halfPeriod * kDelayUnitSeconds);
    const double nyquist = kSampleRate / 2.0;
    int harmonics = 0;
    while (harmonics < kMaxHarmonics && (2 * harmonics + 1) * frequency < nyquist) ++harmonics;

    const double step = 2.0 * std::numbers::pi * frequency / kSampleRate;
    const double scale = kAmplitude * 4.0 / std::numbers::pi;
    for (std::size_t i = 0; i < count; ++i) {
        const double theta = step * (phase + static_cast<double>(i));
        const double s1 = std::sin(theta), c1 = std::cos(theta);
        const double s2 = 2.0 * s1 * c1, c2 = 1.0 - 2.0 * s1 * s1;
        double s = s1, c = c1, sum = 0.0;
        for (int k = 0; k < harmonics; ++k) {
            sum += s / (2 * k + 1);
            const double next = s * c2 + c * s2;  // sin and cos of the next odd multiple
            c = c * c2 - s * s2;
            s = next;
        }
        const double sample = std::clamp(std::round(scale * sum), -32767.0, 32767.0);
        out.push_back(static_cast<std::int16_t>(sample));
    }
    phase = phase + static_cast<double>(count) - length;
}

void appendCachedBurst(ToneCache& cache, int halfPeriod, int periods, double& phase,
                       std::vector<std::int16_t>& out) {
    if (halfPeriod <= 0 || periods <= 0) return;
    auto [at, made] = cache.bursts.try_emplace({halfPeriod, periods});
    if (made) {
        double fromBoundary = 0;
        synthesizeBurst(halfPeriod, periods, fromBoundary, at->second);
    }
    const std::vector<std::int16_t>& burst = at->second;
    // As many samples as the exact synthesis gives from this phase: never more than from 0.
    const double length = burstSamples(halfPeriod, periods);
    const std::size_t count = samplesFrom(length, phase);
    const std::size_t before = out.size();
    out.insert(out.end(), burst.begin(),
               burst.begin() + static_cast<std::ptrdiff_t>(std::min(count, burst.size())));
    out.resize(before + count, 0);
    phase = phase + static_cast<double>(count) - length;
}

}  // namespace pc
