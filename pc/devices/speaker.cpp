/*
 * Hands each burst to the host and returns when it does.
 */
#include "pc/devices/speaker.h"

#include "pc/devices/machine.h"

namespace pc {

void speakerBurst(Machine& m, int halfPeriod, int periods) {
    m.host.playBurst(m, halfPeriod, periods);
}

}  // namespace pc
