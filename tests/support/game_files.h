// Small files of the game's program and data disks that tests put on their disks.
#pragma once

#include <string>

#include "game/dialogue/dialogue.h"

namespace qz_test {

// Six help pages of their exact sizes whose texts are "HELP PAGE 1" .. "HELP PAGE 6".
inline std::string helpPages() {
    std::string file;
    for (int page = 0; page < 6; ++page) {
        std::string text = "HELP PAGE " + std::to_string(page + 1);
        text.resize(game::kHelpPageSizes[page], '\0');
        file += text;
    }
    return file;
}

// BALL (RED, BOUNCE) and BAT (RED), as a knowledge file.
inline const std::string kBallAndBat(
    "\x02\x02"
    "BALL\nBAT\n"
    "\x02RED\n\x01"
    "BOUNCE\n"
    "\x02\x00\x01\x01\x00",
    29);

}  // namespace qz_test
