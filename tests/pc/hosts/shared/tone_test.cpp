// Tone synthesis: exact length over many bursts, and silence above the Nyquist frequency.
#include "pc/hosts/shared/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pc/devices/speaker.h"

namespace {

TEST(Tone, ConsecutiveBurstsKeepTheExactLengthWithoutDrift) {
    std::vector<std::int16_t> out;
    double phase = 0;
    double seconds = 0;
    for (int i = 0; i < 1000; ++i) {
        const int n = 100 + (i % 7) * 25;
        pc::synthesizeBurst(n, 20, phase, out);
        seconds += pc::burstSeconds(n, 20);
        ASSERT_GE(phase, 0.0);
        ASSERT_LT(phase, 1.0);
    }
    EXPECT_EQ(out.size(), static_cast<std::size_t>(std::ceil(seconds * pc::kSampleRate - 1e-6)));
}

TEST(Tone, APitchAboveNyquistIsSilentButKeepsItsLength) {
    std::vector<std::int16_t> out;
    double phase = 0;
    pc::synthesizeBurst(1, 2000, phase, out);  // about 140 kHz
    EXPECT_EQ(out.size(), static_cast<std::size_t>(std::ceil(pc::burstSeconds(1, 2000) * 44100)));
    for (auto v : out) ASSERT_EQ(v, 0);
}

// A device plays each tone from its cache: the same samples from a boundary, the same count
// and phase after it from any phase, over a long run of the thinking tones.
TEST(Tone, CachedBurstsKeepTheExactCountsAndPhases) {
    pc::ToneCache cache;
    std::vector<std::int16_t> exact, cached;
    double exactPhase = 0, cachedPhase = 0;
    pc::synthesizeBurst(250, 20, exactPhase, exact);
    pc::appendCachedBurst(cache, 250, 20, cachedPhase, cached);
    EXPECT_EQ(cached, exact);
    for (int i = 0; i < 1000; ++i) {
        const int n = 100 + (i * 3 % 7) * 25;
        const std::size_t before = exact.size();
        pc::synthesizeBurst(n, 20, exactPhase, exact);
        pc::appendCachedBurst(cache, n, 20, cachedPhase, cached);
        ASSERT_EQ(cached.size(), exact.size()) << "burst " << i;
        ASSERT_EQ(cachedPhase, exactPhase) << "burst " << i;
        // Shifted by less than a sample: the cached burst starts at its boundary.
        ASSERT_EQ(cached[before], 0);
    }
    EXPECT_EQ(cache.bursts.size(), 7u);
}

}  // namespace
