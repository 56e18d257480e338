// The emulated PC that a program runs on: one record holding every device.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "pc/devices/drive.h"
#include "pc/devices/host_port.h"
#include "pc/devices/keys.h"
#include "pc/devices/video.h"

namespace pc {

struct Keyboard {
    std::deque<Key> typedAhead;               // keys pressed while the program was busy
    std::optional<std::uint8_t> pendingScan;  // second byte of an extended key
};

struct Clock {
    bool isVirtual = false;
    double virtualSeconds = 0;  // since 00:00:00.00, when virtual
    // Virtual time stands still between tones and keys; a program that keeps reading it
    // (a loop waiting for the time to change) would wait for ever. See dosGetTime.
    double lastQuerySeconds = -1;
    int queriesAtSameTime = 0;
};

struct Machine {
    explicit Machine(HostPort& host) : host(host) {}

    HostPort& host;  // the window, terminal or script that runs the program
    Video video;
    Keyboard keyboard;
    Clock clock;
    Drive drive;
};

}  // namespace pc
