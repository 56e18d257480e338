#include "pc/devices/speaker.h"

#include "pc/hosts/shared/session.h"

namespace pc {

void speakerBurst(Machine& m, int halfPeriod, int periods) {
    playBurst(m, halfPeriod, periods);
}

}  // namespace pc
