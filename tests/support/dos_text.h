// Drive A's read and write services on strings, for tests that check what a file holds.
#pragma once

#include <cstdint>
#include <string>

#include "pc/devices/dos.h"
#include "pc/devices/machine.h"

namespace qz_test {

inline int dosWriteText(pc::Machine& m, int handle, const std::string& s) {
    return pc::dosWrite(m, handle, {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// What a read of up to n bytes gave, or "error N" for DOS error N.
inline std::string dosReadText(pc::Machine& m, int handle, std::size_t n) {
    std::string s(n, '\0');
    const int got = pc::dosRead(m, handle, {reinterpret_cast<std::uint8_t*>(s.data()), n});
    if (got < 0) return "error " + std::to_string(-got);
    s.resize(got);
    return s;
}

}  // namespace qz_test
