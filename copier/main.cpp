// progcopy: "COPY A PROGRAM" on the emulated PC.
#include "copier/copy/copy.h"
#include "pc/run.h"

// Hands the emulated PC's host the program's name, help text, exit status text and disk labels,
// with a callback that runs copyProgram on the machine the host passes in. The process returns
// whatever status hostMain gives back.
int main(int argc, char** argv) {
    return pc::hostMain(
        {"progcopy",
         "COPY A PROGRAM: copies PIXEMIZER from the Guide disk to a blank disk in the\n"
         "same drive. The Guide disk must hold px.exe, pixem.pak, pixem01.pxm to\n"
         "pixem30.pxm, open.pak, printmon.dat, guide.exe and kqchrset.fnt; the one built\n"
         "with the program holds stand-ins of the project's own bytes for PIXEMIZER's files.",
         "0 copied, or left with ESC; N the run-time error N of a failed file "
         "operation (2 a file is missing, 72 the disk is full)",
         {},  // no files onto its disks from outside
         {"guide-disk", "Guide disk", "blank-disk", "blank disk"}},
        [](pc::Machine& m) { copier::copyProgram(m); }, argc, argv);
}
