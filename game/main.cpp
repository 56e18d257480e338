// quizzatron: the guessing game on the emulated PC.
#include "game/dialogue/dialogue.h"
#include "game/saved/saved.h"
#include "pc/run.h"

int main(int argc, char** argv) {
    return pc::hostMain({"quizzatron",
                         "THE QUIZZATRON: a robot that guesses the thing you have in mind,\n"
                         "and learns from what you tell it.",
                         "0 the player quit",
                         {game::importName, game::importProblem}},
                        game::quizzatron, argc, argv);
}
