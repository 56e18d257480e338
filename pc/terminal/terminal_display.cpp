/*
 * Reports on stderr that there is no terminal host and returns null.
 */
#include <iostream>

#include "pc/display.h"

namespace pc {

std::unique_ptr<Display> makeTerminalDisplay(const DisplaySettings&) {
    std::cerr << "PC_DISPLAY=terminal: the terminal host is not built yet\n";
    return nullptr;
}

}  // namespace pc
