// The host for tests that drive the devices or a part of a program on a machine of their
// own: keys from a list, keys "pressed while the program was busy", a clock that says what
// the test sets, and a record of the bursts, standard error and disk changes the devices
// report.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/host_port.h"
#include "pc/devices/keys.h"
#include "pc/devices/machine.h"

namespace qz_test {

struct ScriptedHost final : pc::HostPort {
    struct Burst {
        int halfPeriod = 0, periods = 0;
        bool operator==(const Burst&) const = default;
    };

    std::deque<pc::Key> keys;              // one per wait for a key; then no key will come
    std::deque<pc::Key> pressedWhileBusy;  // handed over when the devices take typed-ahead keys
    bool closeWhenOut = false;             // no key left: the person closed the program
    std::size_t waits = 0;                 // waits for a key, typed-ahead keys included
    std::vector<Burst> bursts;
    std::string standardError;
    std::vector<int> changedDisks;  // one entry per change, the disk's index
    pc::DosTime time{};             // the time of day, midnight unless the test sets it

    pc::KeyWait waitForKey(pc::Machine& m) override {
        ++waits;
        if (!m.keyboard.typedAhead.empty()) {
            const pc::Key key = m.keyboard.typedAhead.front();
            m.keyboard.typedAhead.pop_front();
            return {pc::KeyWait::End::Key, key};
        }
        if (keys.empty())
            return {closeWhenOut ? pc::KeyWait::End::Closed : pc::KeyWait::End::KeysRanOut};
        const pc::Key key = keys.front();
        keys.pop_front();
        return {pc::KeyWait::End::Key, key};
    }
    void takeTypedAhead(pc::Machine& m) override {
        for (const pc::Key& key : pressedWhileBusy) m.keyboard.typedAhead.push_back(key);
        pressedWhileBusy.clear();
    }
    void playBurst(pc::Machine&, int halfPeriod, int periods) override {
        bursts.push_back({halfPeriod, periods});
    }
    pc::DosTime timeOfDay() override { return time; }
    void writeStandardError(std::string_view text) override { standardError += text; }
    void diskFilesChanged(pc::Machine&, int disk, std::string_view) override {
        changedDisks.push_back(disk);
    }
};

}  // namespace qz_test
