/*
 * Wraps the emulated DOS file calls in record-sized operations that either succeed or end the
 * program. The DOS calls report failure as a negated error code, which fail turns positive and
 * passes to runtimeError with the operation and file name. Callers therefore need no error checks,
 * but they must call closeFile themselves, as a RecordFile does not close on destruction.
 */
#include "copier/runtime/files.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "pc/devices/dos.h"
#include "pc/devices/drive.h"
#include "pc/devices/machine.h"

namespace copier {

namespace {

[[noreturn]] void fail(pc::Machine& m, int code, std::string_view operation,
                       std::string_view name) {
    std::string place(operation);
    place += ' ';
    place += name;
    runtimeError(m, code, place);
}

// A negative count transfers nothing. A count too large for the buffer is a mistake in the calling
// code, not a disk error, so it throws instead of giving a run-time error.
std::size_t byteCount(const RecordFile& file, int records, std::size_t room) {
    const std::size_t bytes = static_cast<std::size_t>(records < 0 ? 0 : records) *
                              static_cast<std::size_t>(file.recordSize);
    if (bytes > room) throw std::logic_error("record transfer larger than its buffer");
    return bytes;
}

}  // namespace

void runtimeError(pc::Machine& m, int code, std::string_view place) {
    std::string report = "Runtime error " + std::to_string(code) + " at ";
    report += place;
    report += '\n';
    pc::dosWrite(m, pc::kStandardError,
                 {reinterpret_cast<const std::uint8_t*>(report.data()), report.size()});
    pc::dosExit(m, code);
}

RecordFile openForReading(pc::Machine& m, std::string_view name, int recordSize) {
    const int handle = pc::dosOpen(m, name, pc::OpenMode::Read);
    if (handle < 0) fail(m, -handle, "open", name);
    return RecordFile{handle, recordSize, std::string(name)};
}

RecordFile createForWriting(pc::Machine& m, std::string_view name, int recordSize) {
    const int handle = pc::dosCreate(m, name);
    if (handle < 0) fail(m, -handle, "create", name);
    return RecordFile{handle, recordSize, std::string(name)};
}

int readRecords(pc::Machine& m, RecordFile& file, std::span<std::uint8_t> into, int records) {
    const std::size_t bytes = byteCount(file, records, into.size());
    const int got = pc::dosRead(m, file.handle, into.first(bytes));
    if (got < 0) fail(m, -got, "read", file.name);
    // Only whole records count: 190 bytes read in records of 128 return 1, though all 190 are in
    // the buffer.
    return got / file.recordSize;
}

void writeRecords(pc::Machine& m, RecordFile& file, std::span<const std::uint8_t> from,
                  int records) {
    const std::size_t bytes = byteCount(file, records, from.size());
    const int put = pc::dosWrite(m, file.handle, from.first(bytes));
    if (put < 0) fail(m, -put, "write", file.name);
    // DOS reports a full disk as a short count, not as an error, so the count has to be compared.
    if (static_cast<std::size_t>(put) < bytes) fail(m, pc::dosError::kDiskFull, "write", file.name);
}

void closeFile(pc::Machine& m, RecordFile& file) {
    const int result = pc::dosClose(m, file.handle);
    // Cleared before the result is checked, so the handle is given up whether or not the close
    // succeeded.
    file.handle = -1;
    if (result < 0) fail(m, -result, "close", file.name);
}

}  // namespace copier
