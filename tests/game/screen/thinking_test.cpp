// The speaker tone and the thinking animation, through the headless host's trace and clock.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "game/screen/screen.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "pc/devices/speaker.h"
#include "screen_run.h"
#include "tests/support/scripted_host.h"

namespace {

using screen_test::runScreen;

// The first test records the speaker bursts directly on a scripted host. The second runs the
// thinking step once for each of the 256 random states, predicts the outcome from a copy of the
// screen, and matches the traced tones and the recoloured squares against one table.
TEST(SpeakerTone, IsOneBurstOfTwentyPeriods) {
    qz_test::ScriptedHost host;
    pc::Machine m(host);
    game::Screen s(m);
    for (int i = 0; i < 3; ++i) game::speakerTone(s, 100);
    // Bursts and nothing else: no pause between them.
    EXPECT_EQ(host.bursts, std::vector<qz_test::ScriptedHost::Burst>(3, {100, 20}));
}

TEST(ShowThinking, TheSumOfTwoRandomPairsPicksToneAndLightRow) {
    struct Step {
        int tone;
        int column, y;
    };
    // The index is the sum, 0 to 6. Sums 5 and 6 light the same row and differ only in tone.
    const std::array<Step, 7> table = {{{250, 3, 84},
                                        {200, 3, 92},
                                        {150, 3, 100},
                                        {125, 26, 84},
                                        {175, 26, 92},
                                        {225, 26, 100},
                                        {100, 26, 100}}};
    // The top-left pixel of a row's first square.
    auto cornerOf = [](int column, int y) {
        return std::pair<int, int>{8 * (column < 10 ? column + 1 : column), 199 - (y + 14)};
    };

    std::vector<int> sums;
    std::vector<std::vector<int>> recoloured;  // the rows (table entries' places) each step changed
    const auto run = runScreen("", [&](game::Screen& s) {
        for (int state = 0; state < 256; ++state) {
            s.machine.video.frame.fill(0x55);
            s.randomState = static_cast<std::uint8_t>(state);
            // Drawing from a copy leaves the random state of `s` as set, so `showThinking` sees
            // the same sequence. The first byte is skipped, and the next two give two bits each.
            game::Screen probe = s;
            game::randomByte(probe);
            const int second = game::randomByte(probe) & 3;
            const int third = game::randomByte(probe) & 3;
            sums.push_back(second + third);
            game::showThinking(s);
            std::vector<int> changed;
            for (int k = 0; k < 6; ++k) {
                const auto [x, line] = cornerOf(table[k].column, table[k].y);
                if (pc::pixelAt(s.machine.video.frame, x, line) != 1) changed.push_back(k);
            }
            recoloured.push_back(changed);
        }
    });

    std::vector<std::string> tones;
    for (const auto& line : run.lines)
        if (line.rfind("tone ", 0) == 0) tones.push_back(line);
    // One tone per state is what lets `tones[k]` be paired with `sums[k]`.
    ASSERT_EQ(tones.size(), 256u);
    std::set<int> seen;
    for (std::size_t k = 0; k < 256; ++k) {
        const int sum = sums[k];
        seen.insert(sum);
        EXPECT_EQ(tones[k], "tone " + std::to_string(table[sum].tone)) << "sum " << sum;
        const std::vector<int> row = {sum == 6 ? 5 : sum};
        EXPECT_EQ(recoloured[k], row) << "sum " << sum;
    }
    // All seven sums must have come up, or part of the table went unchecked.
    EXPECT_EQ(seen.size(), 7u);
}

}  // namespace
