// quizzatron: the guessing game on the emulated PC.
#include "game/dialogue/dialogue.h"
#include "pc/run.h"

int main() {
    return pc::hostMain(game::quizzatron);
}
