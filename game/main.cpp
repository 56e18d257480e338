// quizzatron: the guessing game on the emulated PC.
#include "game/dialogue/dialogue.h"
#include "game/saved/saved.h"
#include "pc/run.h"

// Passes the host a description of the program, with its name, help text, exit status text, import
// functions and disk wording, together with the game's entry point and the command line. The
// host's return value becomes the exit status.
int main(int argc, char** argv) {
    return pc::hostMain(
        {"quizzatron",
         "THE QUIZZATRON: a robot that guesses the thing you have in mind,\n"
         "and learns from what you tell it.\n\n"
         "QUIT ends with \"Please put the Zorvane disk in drive A and then press ENTER.\",\n"
         "whichever disk is in the drive: the original wanted its program disk back in the\n"
         "drive. ENTER (or ESC) then ends the program.",
         "0 the player quit",
         {game::importName, game::importProblem},
         {"disk", "Zorvane disk", "data-disk", "data disk"}},
        game::quizzatron, argc, argv);
}
