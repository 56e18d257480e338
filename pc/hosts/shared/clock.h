// The PC's time of day as the session gives it: the host's local time, or for a scripted run
// the program's own virtual clock, which moves only with tones and keys.
#pragma once

#include "pc/devices/host_port.h"

namespace pc {

struct VirtualClock {
    double seconds = 0;  // since 00:00:00.00
    // Virtual time stands still between tones and keys; a program that keeps reading it (a
    // loop waiting for the time to change) would wait for ever. See readVirtualClock.
    double lastReadSeconds = -1;
    int readsAtSameTime = 0;
};

// The time on the virtual clock; after 256 reads at one time it moves on by a hundredth.
DosTime readVirtualClock(VirtualClock& clock);

// The host's local time of day.
DosTime localTimeOfDay();

}  // namespace pc
