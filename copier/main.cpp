// progcopy: "COPY A PROGRAM" on the emulated PC.
#include "copier/copy/copy.h"
#include "pc/run.h"

int main(int argc, char** argv) {
    return pc::hostMain(
        {"progcopy",
         "COPY A PROGRAM: copies PIXEMIZER from the program disk to a blank disk "
         "in the same drive.\nThe program disk must hold px.exe, pixem.pak, "
         "pixem01.pxm to pixem30.pxm, open.pak,\nprintmon.dat, guide.exe and "
         "kqchrset.fnt; the blank disk is the data disk.",
         "0 copied, or left with ESC; N the run-time error N of a failed file "
         "operation (2 a file is missing, 72 the disk is full)",
         {}},  // no files onto its disks from outside
        [](pc::Machine& m) { copier::copyProgram(m); }, argc, argv);
}
