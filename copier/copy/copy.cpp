/*
 * Copies a program to another disk through a single drive, in two passes that share one memory
 * buffer. Each pass reads its files into fixed places of the buffer while the program disk is in
 * the drive, asks for the disks to be swapped, and only then writes them out. copyProgram sets
 * this order, and the disk prompts between the steps look for one of the program's files to tell
 * which disk is present. Compile-time checks on the file tables keep the buffer places of a pass
 * apart. ESC at a prompt ends the program through dosExit.
 */
#include "copier/copy/copy.h"

#include <memory>
#include <span>

#include "copier/runtime/files.h"
#include "pc/devices/dos.h"
#include "pc/devices/graphics.h"
#include "pc/devices/machine.h"

namespace copier {

namespace {

constexpr int kTitleColour = 2;
constexpr int kTextColour = 3;
constexpr int kLeft = 8;

// A table entry must keep its whole records inside the buffer and write no more than it reads. For
// example, a 300-byte copy needs at least 3 records, as 3 * 128 = 384.
constexpr bool fits(const CopiedFile& f) {
    return f.offset + f.recordsRead * kRecordBytes <= kCopyBufferBytes &&
           f.writtenBytes <= f.recordsRead * kRecordBytes;
}
static_assert(fits(kPass1Files[0]) && fits(kPass1Files[1]) && fits(kOpenPak) && fits(kPrintmonDat));
// Both files of pass 1 are in the buffer at once, so the first must end before the second begins.
static_assert(kPass1Files[0].offset + kPass1Files[0].recordsRead * kRecordBytes <=
              kPass1Files[1].offset);
// Pass 2 has the data files first, then kOpenPak, then kPrintmonDat; a larger count or stride must
// still end before kOpenPak.
static_assert(kDataFileCount * kDataFileStride <= kOpenPak.offset &&
              kOpenPak.offset + kOpenPak.recordsRead * kRecordBytes <= kPrintmonDat.offset);
// Reads fill whole records, so these must fit the stride too, or one data file would run into the
// next.
static_assert(kDataFileRecords * kRecordBytes <= kDataFileStride &&
              kDataFileBytes <= kDataFileStride);

std::span<std::uint8_t> place(Copier& c, int offset, int bytes) {
    // subspan checks no bounds: offset and bytes must already lie within the buffer, which the
    // assertions above ensure for the table entries.
    return std::span(c.copyBuffer)
        .subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(bytes));
}

void readFile(Copier& c, std::string_view name, int records, int offset) {
    RecordFile file = openForReading(c.machine, name, kRecordBytes);
    readRecords(c.machine, file, place(c, offset, records * kRecordBytes), records);
    closeFile(c.machine, file);
}

// Pass 1: records of 128 bytes.
void writeAsRecords(Copier& c, const CopiedFile& f) {
    RecordFile file = createForWriting(c.machine, f.name, kRecordBytes);
    writeRecords(c.machine, file, place(c, f.offset, f.writtenBytes), f.recordsRead);
    closeFile(c.machine, file);
}

// Pass 2: one record of the file's exact length.
void writeExactly(Copier& c, std::string_view name, int offset, int bytes) {
    RecordFile file = createForWriting(c.machine, name, bytes);
    writeRecords(c.machine, file, place(c, offset, bytes), 1);
    closeFile(c.machine, file);
}

void setColour(Copier& c, int colour) {
    // The colour stays set for later drawing, so a screen sets it again after beginScreen, which
    // leaves the title colour.
    pc::setColor(c.screen.graphics, colour);
}

void text(Copier& c, int y, std::string_view s) {
    drawText(c.machine.video, c.screen, kLeft, y, s);
}

void centred(Copier& c, int y, std::string_view s) {
    drawCentredText(c.machine.video, c.screen, y, s);
}

// Every screen: a cleared frame and the title.
void beginScreen(Copier& c) {
    clearScreen(c.machine.video);
    setColour(c, kTitleColour);
    centred(c, 0, "COPY A PROGRAM");
}

void promptKeys(Copier& c) {
    setColour(c, kTitleColour);
    centred(c, 184, "Press ENTER to continue");
    centred(c, 192, "Press ESC to return to the Guide.");
}

void showBlankDiskPrompt(Copier& c) {
    beginScreen(c);
    setColour(c, kTextColour);
    text(c, 88, "Please remove the Guide disk and put");
    text(c, 96, "a blank disk in the same drive.");
    promptKeys(c);
}

// The blank-disk prompt until the disk in the drive is not the program disk, which holds
// "guide.exe": the copy would overwrite the program's own files with cut copies.
void askForBlankDisk(Copier& c) {
    for (;;) {
        showBlankDiskPrompt(c);
        awaitEnterOrQuit(c);
        // A result of 0 means the file was found, so the program disk is still in the drive and
        // the prompt comes again.
        if (pc::dosFindFirst(c.machine, kGuideFileName) != 0) return;
    }
}

void showGuideDiskPrompt(Copier& c) {
    beginScreen(c);
    setColour(c, kTextColour);
    text(c, 88, "Please put the Guide disk back into");
    text(c, 96, "the same drive.");
    promptKeys(c);
}

void showDone(Copier& c) {
    beginScreen(c);
    setColour(c, kTextColour);
    centred(c, 96, "PIXEMIZER was successfully copied.");
    setColour(c, kTitleColour);
    centred(c, 192, "Press ESC to return to the Guide");
}

void readPass1(Copier& c) {
    for (const CopiedFile& f : kPass1Files) readFile(c, f.name, f.recordsRead, f.offset);
}

void writePass1(Copier& c) {
    for (const CopiedFile& f : kPass1Files) writeAsRecords(c, f);
}

void readPass2(Copier& c) {
    // File n starts at (n - 1) * kDataFileStride: file 1 at 0, file 3 at two strides. writePass2
    // must use the same formula.
    for (int n = 1; n <= kDataFileCount; ++n)
        readFile(c, dataFileName(n), kDataFileRecords, (n - 1) * kDataFileStride);
    readFile(c, kOpenPak.name, kOpenPak.recordsRead, kOpenPak.offset);
    readFile(c, kPrintmonDat.name, kPrintmonDat.recordsRead, kPrintmonDat.offset);
}

// Written in another order than read: the data files, "printmon.dat", "open.pak".
void writePass2(Copier& c) {
    for (int n = 1; n <= kDataFileCount; ++n)
        writeExactly(c, dataFileName(n), (n - 1) * kDataFileStride, kDataFileBytes);
    writeExactly(c, kPrintmonDat.name, kPrintmonDat.offset, kPrintmonDat.writtenBytes);
    writeExactly(c, kOpenPak.name, kOpenPak.offset, kOpenPak.writtenBytes);
}

}  // namespace

std::string dataFileName(int n) {
    // One digit is padded to two: 7 gives "pixem07.pxm" and 12 gives "pixem12.pxm".
    const std::string digits = std::to_string(n);
    return "pixem" + (digits.size() == 1 ? "0" + digits : digits) + ".pxm";
}

// Keys other than ENTER and ESC are ignored, and a return means ENTER was pressed.
void awaitEnterOrQuit(Copier& c) {
    for (;;) {
        const int key = pc::dosReadKey(c.machine);
        if (key == pc::kEscape) pc::dosExit(c.machine, 0);
        if (key == pc::kEnter) return;
    }
}

void awaitEscThenQuit(Copier& c) {
    while (pc::dosReadKey(c.machine) != pc::kEscape) {
    }
    pc::dosExit(c.machine, 0);
}

void ensureRoom(Copier& c) {
    // Exactly kRequiredFreeBytes is enough. Callers go straight on to write, so they rely on the
    // exit not returning when there is less.
    if (pc::dosFreeSpace(c.machine) < kRequiredFreeBytes) showNoRoomAndExit(c);
}

void showNoRoomAndExit(Copier& c) {
    beginScreen(c);
    setColour(c, kTextColour);
    text(c, 80, "To use this utility you need a blank");
    text(c, 88, "formatted disk. There is not enough");
    text(c, 96, "room to make the copy. Please use");
    text(c, 104, "\"Initialize a Disk\" to make a data");
    text(c, 112, "disk.");
    setColour(c, kTitleColour);
    centred(c, 192, "Press ESC to return to the Guide.");
    awaitEscThenQuit(c);
}

void copyProgram(Copier& c) {
    loadFont(c.machine, c.screen);
    pc::initGraph(c.machine.video, c.screen.graphics);

    c.copyBuffer.fill(0);
    readPass1(c);
    askForBlankDisk(c);

    beginScreen(c);
    setColour(c, kTextColour);
    // Room is measured only after the swap, because it concerns the disk now in the drive, and
    // before the first file is created.
    ensureRoom(c);
    centred(c, 88, "Please wait one moment...");
    writePass1(c);

    for (;;) {
        showGuideDiskPrompt(c);
        awaitEnterOrQuit(c);
        // The opposite test to askForBlankDisk: pass 2 may read only once the program's disk is
        // back.
        if (pc::dosFindFirst(c.machine, kGuideFileName) == 0) break;
    }

    // Pass 1 has been written by now, so its bytes can go; clearing keeps them out of any part
    // that pass 2 does not fill.
    c.copyBuffer.fill(0);
    beginScreen(c);
    setColour(c, kTextColour);
    centred(c, 88, "Please wait one moment...");
    readPass2(c);
    askForBlankDisk(c);

    beginScreen(c);
    ensureRoom(c);
    setColour(c, kTextColour);
    centred(c, 88, "One minute please...");
    writePass2(c);

    showDone(c);
    awaitEscThenQuit(c);
}

void copyProgram(pc::Machine& m) {
    // On the heap: the buffer is too big for some stacks. Braces, as not every compiler
    // builds an aggregate from parentheses yet.
    auto c = std::unique_ptr<Copier>(new Copier{m, {}, {}});
    // Calls the overload that takes a Copier, not this one again.
    copyProgram(*c);
}

}  // namespace copier
