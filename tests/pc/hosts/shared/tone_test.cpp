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

}  // namespace
