#include "pc/hosts/shared/clock.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace pc {

DosTime readVirtualClock(VirtualClock& clock) {
    // On the real machine time passes while a program computes. Virtual time only moves
    // with tones and keys, so a loop that reads the clock until its value suits it could
    // spin for ever. After this many reads at one time the clock moves on by a hundredth;
    // no program that would end anyway reads it that often in a row.
    constexpr int kReadsBeforeTimeMoves = 256;
    if (clock.seconds == clock.lastReadSeconds) {
        if (++clock.readsAtSameTime >= kReadsBeforeTimeMoves) {
            clock.seconds += 0.01;
            clock.readsAtSameTime = 0;
        }
    } else {
        clock.readsAtSameTime = 0;
    }
    clock.lastReadSeconds = clock.seconds;
    // The small margin keeps sums like 0.1 + 0.2 from landing a hundredth short.
    const auto hundredths = static_cast<std::int64_t>(std::floor(clock.seconds * 100.0 + 1e-6));
    DosTime t;
    t.hundredths = static_cast<int>(hundredths % 100);
    const std::int64_t seconds = hundredths / 100;
    t.seconds = static_cast<int>(seconds % 60);
    t.minutes = static_cast<int>((seconds / 60) % 60);
    t.hours = static_cast<int>((seconds / 3600) % 24);
    return t;
}

DosTime localTimeOfDay() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    DosTime t;
    t.hours = local.tm_hour;
    t.minutes = local.tm_min;
    t.seconds = local.tm_sec;
    t.hundredths = static_cast<int>(ms / 10);
    return t;
}

}  // namespace pc
