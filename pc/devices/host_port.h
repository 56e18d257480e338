// All that the devices know of the host that runs them: the keys of the person or the script,
// the speaker's sound, the time of day, standard error, and news of a disk's files.
#pragma once

#include <string_view>

#include "pc/devices/keys.h"

namespace pc {

struct Machine;

// A time of day as the PC's clock gives it (DOS function 2Ch).
struct DosTime {
    int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// What waiting for a key gave: a key, or the news that none will come.
struct KeyWait {
    enum class End { Key, KeysRanOut, Closed };
    End end = End::Key;  // KeysRanOut: the script has no key left; Closed: the person left
    Key key{};           // for End::Key
};

class HostPort {
  public:
    virtual ~HostPort() = default;
    // Blocks, using no processor time, until the next key (keys typed ahead come first).
    virtual KeyWait waitForKey(Machine& m) = 0;
    // Moves the keys pressed while the program was busy into m.keyboard.typedAhead.
    virtual void takeTypedAhead(Machine& m) = 0;
    // One speaker burst (see speaker.h); returns after the burst's length.
    virtual void playBurst(Machine& m, int halfPeriod, int periods) = 0;
    // The time of day: the host's own, or for a scripted run the program's virtual clock.
    virtual DosTime timeOfDay() = 0;
    // The program writes to its standard error (DOS handle 2).
    virtual void writeStandardError(std::string_view text) = 0;
    // The file `name` of drive A's disk `disk` (an index into Drive::disks) was created,
    // written, closed after writing, renamed to that name or deleted. A host that keeps the
    // disk elsewhere stores it.
    virtual void diskFilesChanged(Machine& m, int disk, std::string_view name) = 0;
};

}  // namespace pc
