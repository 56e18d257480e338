// DOS services (interrupt 21h) on drive A, the keyboard and the clock.
// File operations return a handle or a byte count >= 0, or minus the DOS error code;
// the code of the last failure is also kept in Drive::lastError.
// Names follow DOS: case is ignored and trailing blanks are not part of a name (leading blanks
// are). Nothing is ever written through a symbolic link. A write-protected disk refuses every
// create, write, rename and delete with code 19, as DOS does once its critical-error handler
// fails the call.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/devices/host_port.h"

namespace pc {

struct Machine;

enum class OpenMode { Read = 0, Write = 1, ReadWrite = 2 };
enum class SeekFrom { Start = 0, Current = 1, End = 2 };

int dosOpen(Machine& m, std::string_view name, OpenMode mode);  // 3Dh
int dosCreate(Machine& m, std::string_view name);               // 3Ch, truncates
// 5Bh: creates a file that does not exist yet, or fails with 80 when the name is taken (by a
// file of any case, or by anything at all under that spelling, a dangling link included).
int dosCreateNew(Machine& m, std::string_view name);
// 3Fh: the count actually read (0 at the end of the file).
int dosRead(Machine& m, int handle, std::span<std::uint8_t> into);
// 40h: the count actually written. A write that the disk cannot hold stores what fits and
// returns that shorter count, with lastError set to 72. Handle 2 is the standard error.
int dosWrite(Machine& m, int handle, std::span<const std::uint8_t> from);
long dosSeek(Machine& m, int handle, long offset, SeekFrom from);  // 42h: new position
int dosClose(Machine& m, int handle);                              // 3Eh
int dosDelete(Machine& m, std::string_view name);                  // 41h
// Deletes a file made by 5Bh that no running program holds open: one left behind by a program
// that was stopped while writing it. 5 while a program holds it. (No DOS call; a host's own.)
int dosDeleteStale(Machine& m, std::string_view name);
// 56h; replaces an existing file of the new name in one step.
int dosRename(Machine& m, std::string_view from, std::string_view to);
// 36h for the current drive: free bytes, -1 when no disk is usable.
std::int32_t dosFreeSpace(Machine& m);
// What 4Eh leaves in the disk transfer area: the file's name on the disk and its size.
struct DosFoundFile {
    std::string name;
    std::int64_t size = 0;
};
// 4Eh: 0 when found, filling `found` when given.
int dosFindFirst(Machine& m, std::string_view name, DosFoundFile* found = nullptr);
int dosLastError(const Machine& m);  // 59h, simplified
// Closes every file the program left open, as DOS does when a program ends.
void dosCloseAll(Machine& m);

// 0Bh: true when a key is waiting (keys typed ahead; never with a key script).
bool dosKeyAvailable(Machine& m);
// 07h: waits for one key without echo; an extended key gives 0, then its scan code.
std::uint8_t dosReadKey(Machine& m);

DosTime dosGetTime(Machine& m);  // 2Ch: the host's time of day

// 4Ch: ends the program with the status (unwinds to runProgram).
[[noreturn]] void dosExit(Machine& m, int status);

// Thrown by dosExit, and when no key will come, to end the program; caught by the host.
struct ProgramExit {
    int status = 0;
};

// The exit status when the program waits for a key and none will come (the script ran out,
// or nobody can type); a person closing the program ends it with 0.
inline constexpr int kExitNoMoreKeys = 124;

}  // namespace pc
