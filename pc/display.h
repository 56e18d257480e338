// What a host that shows the PC to a person provides (the window and the terminal).
#pragma once

#include <memory>
#include <optional>

#include "pc/keys.h"

namespace pc {

struct Machine;

struct Display {
    virtual ~Display() = default;
    // The frame or the drive may have changed; show it without waiting.
    virtual void show(Machine& m) = 0;
    // Blocks, using no processor time, until the person presses a key. Handles the host's
    // own keys (drive swap, screenshot, full screen) meanwhile. nullopt: the person closed
    // the program.
    virtual std::optional<Key> waitKey(Machine& m) = 0;
    // Moves keys pressed meanwhile into m.keyboard.typedAhead, without waiting.
    virtual void pollKeys(Machine& m) = 0;
    // Plays a speaker burst; when `block`, returns after the burst's length.
    virtual void playBurst(Machine& m, int halfPeriod, int periods, bool block) = 0;
};

struct DisplaySettings {
    bool sound = true;  // PC_SOUND
    // The terminal takes over when the window cannot open (the window says so in one line).
    bool terminalFallback = false;
};

// Each returns nullptr with a message on stderr when the host cannot start.
std::unique_ptr<Display> makeWindowDisplay(const DisplaySettings& settings);
std::unique_ptr<Display> makeTerminalDisplay(const DisplaySettings& settings);

}  // namespace pc
