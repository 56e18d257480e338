#include <iostream>

#include "pc/display.h"

namespace pc {

std::unique_ptr<Display> makeWindowDisplay(const DisplaySettings&) {
    std::cerr << "PC_DISPLAY=window: the window host is not built yet\n";
    return nullptr;
}

}  // namespace pc
