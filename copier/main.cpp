// progcopy: until the copier lands, set the video mode and wait for ESC.
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/session.h"
#include "pc/video.h"

int main() {
    return pc::hostMain([](pc::Machine& m) {
        pc::setVideoMode(m.video, 4);
        while (pc::dosReadKey(m) != 27) {
        }
        pc::dosExit(m, 0);
    });
}
