// What a person who cannot see the screen is told of drive A besides the screen's text: that
// a save wrote a file, and which disk a request of the program asks for.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/devices/frame.h"

namespace pc {

// The files saved between two waits: changed on a disk that is not write-protected, and
// still there at the wait (a work file renamed or deleted since is not).
class SavedFiles {
  public:
    // The host port's news of a changed file.
    void changed(int disk, std::string_view name);
    // "(saved MUSIC on the data disk)", one line a disk ("(saved 34 files on the blank
    // disk)"), or nothing.
    std::string atWait(const Drive& drive);

  private:
    std::vector<std::pair<int, std::string>> changed_;  // in order, each once
};

// "the data disk" for a disk named "data" or "data disk", "the Zorvane disk".
std::string theDisk(const Disk& disk);

// The disk that a request in `text` asks for ("PUT YOUR DATA DISK IN DRIVE A", "Please
// remove the Guide disk and put a blank disk in the same drive."): the disk whose name the
// request holds; else for a data or blank disk the first that can be written, for another
// disk the first such not in the drive, and for any other the first write-protected one (or
// the first disk); -1 when the text asks for no disk.
int requestedDisk(std::string_view text, const Drive& drive);
// The same for the text on the screen.
int requestedDisk(const FrameBuffer& frame, const Drive& drive);

}  // namespace pc
