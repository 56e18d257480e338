// progcopy: copies the sibling program from the program disk to a blank disk in the same
// drive, in two passes through one buffer, with its disk-swap prompts and screens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "copier/font/font.h"

namespace pc {
struct Machine;
}

namespace copier {

inline constexpr int kCopyBufferBytes = 49152;
inline constexpr int kRecordBytes = 128;
inline constexpr std::int32_t kRequiredFreeBytes = 65535;
inline constexpr int kDataFileCount = 30;
inline constexpr std::string_view kGuideFileName = "guide.exe";

// One copied file: read as whole records to its place in copyBuffer, written as
// `writtenBytes` from that place.
struct CopiedFile {
    std::string_view name;
    int recordsRead;
    int offset;
    int writtenBytes;
};

// Pass 1 is written as records of 128 bytes, pass 2 as one record of the exact length.
inline constexpr std::array<CopiedFile, 2> kPass1Files = {{
    {"px.exe", 141, 0, 141 * kRecordBytes},
    {"pixem.pak", 185, 19200, 185 * kRecordBytes},
}};
// Data file n, n = 1..30, named by dataFileName (n): 2 records read to (n - 1) x 256,
// the first 190 bytes written.
inline constexpr int kDataFileRecords = 2;
inline constexpr int kDataFileStride = 256;
inline constexpr int kDataFileBytes = 190;
inline constexpr CopiedFile kOpenPak = {"open.pak", 43, 8192, 5406};
inline constexpr CopiedFile kPrintmonDat = {"printmon.dat", 1, 20480, 1};

// "pixem01.pxm" .. "pixem30.pxm": n with a leading 0 when it has one digit.
std::string dataFileName(int n);

// The copier's state for one run.
struct Copier {
    pc::Machine& machine;
    Screen screen;
    std::array<std::uint8_t, kCopyBufferBytes> copyBuffer{};
};

// The program: every way out the user takes ends it with status 0, a failed file
// operation with the run-time error report and its code.
void copyProgram(pc::Machine& m);
void copyProgram(Copier& c);

// Keys until ENTER (returns) or ESC (ends the program, status 0); others do nothing.
void awaitEnterOrQuit(Copier& c);
// Keys until ESC, then the end of the program with status 0.
[[noreturn]] void awaitEscThenQuit(Copier& c);
// The no-room screen when the drive has fewer than kRequiredFreeBytes free (or reports -1).
void ensureRoom(Copier& c);
[[noreturn]] void showNoRoomAndExit(Copier& c);

}  // namespace copier
