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

struct Machine {
    explicit Machine(HostPort& host) : host(host) {}

    HostPort& host;  // the window, terminal or script that runs the program
    Video video;
    Keyboard keyboard;
    Drive drive;
};

}  // namespace pc
