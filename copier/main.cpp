// progcopy: "COPY A PROGRAM" on the emulated PC.
#include "copier/copy/copy.h"
#include "pc/run.h"

int main() {
    return pc::hostMain([](pc::Machine& m) { copier::copyProgram(m); });
}
