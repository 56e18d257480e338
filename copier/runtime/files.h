// Files of fixed-size records, as the copier's language run-time gives them: every
// operation that fails ends the program at once with the run-time error report
// ("Runtime error <code> at <operation> <file name>" on standard error) and the DOS error
// code as exit status. Used by the font loader and by the copy.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {
struct Machine;
}

namespace copier {

struct RecordFile {
    int handle = -1;
    int recordSize = 128;
    std::string name;
};

// Opens an existing file for reading.
RecordFile openForReading(pc::Machine& m, std::string_view name, int recordSize);
// Creates a file, or empties one that exists, for writing.
RecordFile createForWriting(pc::Machine& m, std::string_view name, int recordSize);

// Reads `records` records into the front of `into` (which must hold them). A file that
// ends early is no failure: what it holds is read, the rest of `into` is left alone.
// Returns the number of whole records read.
int readRecords(pc::Machine& m, RecordFile& file, std::span<std::uint8_t> into, int records);
// Writes `records` records from the front of `from`. A disk that takes fewer bytes than
// given is a failure (72), so that a copy is never cut short in silence.
void writeRecords(pc::Machine& m, RecordFile& file, std::span<const std::uint8_t> from,
                  int records);
void closeFile(pc::Machine& m, RecordFile& file);

// The run-time error report and the end of the program with `code` as exit status.
[[noreturn]] void runtimeError(pc::Machine& m, int code, std::string_view place);

}  // namespace copier
