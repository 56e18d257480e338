// The random source, the speaker tone and the thinking animation.
#include <array>

#include "game/screen/screen.h"
#include "pc/devices/dos.h"
#include "pc/devices/speaker.h"

namespace game {

namespace {

constexpr int kTonePeriods = 20;

std::uint8_t rotateRight3(std::uint8_t value) {
    return static_cast<std::uint8_t>((value >> 3) | (value << 5));
}

struct ThinkingStep {
    int tone;
    int column;
    int y;
};
// Indexed by the sum of two random two-bit values; 5 and 6 share the right panel's top row.
constexpr std::array<ThinkingStep, 7> kThinkingSteps = {{
    {250, 3, 84},
    {200, 3, 92},
    {150, 3, 100},
    {125, 26, 84},
    {175, 26, 92},
    {225, 26, 100},
    {100, 26, 100},
}};

}  // namespace

std::uint8_t randomByte(Screen& s) {
    const auto hundredths = static_cast<std::uint8_t>(pc::dosGetTime(s.machine).hundredths);
    s.randomState = rotateRight3(s.randomState) ^ rotateRight3(hundredths);
    return s.randomState;
}

void speakerTone(Screen& s, int n) {
    pc::speakerBurst(s.machine, n, kTonePeriods);
}

void showThinking(Screen& s) {
    randomByte(s);  // only advances the random state
    const int second = randomByte(s) & 3;
    const int third = randomByte(s) & 3;
    const ThinkingStep& step = kThinkingSteps[second + third];
    speakerTone(s, step.tone);
    drawLightRow(s, step.column, step.y);
}

// DOS would ask the player "Abort, Retry, Ignore?" on a disk error. The emulated drive never
// does: every failing file service returns its DOS error code to the caller, which is all
// the game looks at, so there is no handler to put in place or to take back.
void installDiskErrorHandler(Screen&) {}
void restoreDiskErrorHandler(Screen&) {}

}  // namespace game
