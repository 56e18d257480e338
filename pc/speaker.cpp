/*
 * Passes a speaker burst on to playBurst with its arguments unchanged.
 */
#include "pc/speaker.h"

#include "pc/session.h"

namespace pc {

void speakerBurst(Machine& m, int halfPeriod, int periods) {
    playBurst(m, halfPeriod, periods);
}

}  // namespace pc
