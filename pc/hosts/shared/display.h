// What a host that shows the PC to a person implements (the window, the terminal); the
// session does the rest (key script, trace, WAV, virtual time) for every host alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/keys.h"

namespace pc {

struct Machine;

struct Display {
    virtual ~Display() = default;
    // The frame or the drive may have changed; show it without waiting.
    virtual void show(Machine& m) = 0;
    // Blocks, using no processor time, until the person presses a key (called when no key is
    // typed ahead). Handles the host's own keys (drive swap, screenshot, full screen)
    // meanwhile. nullopt: the person closed the program.
    virtual std::optional<Key> waitKey(Machine& m) = 0;
    // The keys pressed since the last call, without waiting.
    virtual std::vector<Key> pollKeys(Machine& m) = 0;
    // Plays a speaker burst; when `block`, returns after the burst's length.
    virtual void playBurst(Machine& m, int halfPeriod, int periods, bool block) = 0;
    // A key script's key, taken by the program at a wait (a person's come from waitKey).
    virtual void keyTaken(Machine&, Key /*key*/) {}
    // A file of disk `disk` changed (see HostPort); for a host that keeps disks elsewhere.
    virtual void diskFilesChanged(Machine&, int /*disk*/, std::string_view /*name*/) {}
};

struct DisplaySettings {
    bool sound = true;        // PC_SOUND
    std::string textOptions;  // PC_TEXT, for the text host
    // The terminal takes over when the window cannot open (the window says so in one line).
    bool terminalFallback = false;
};

}  // namespace pc
