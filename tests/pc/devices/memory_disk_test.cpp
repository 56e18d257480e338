// Drive A on a disk in memory: the same answers as on a host folder, and the faults a test
// can switch on.
#include "pc/devices/memory_disk.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "tests/support/dos_text.h"
#include "tests/support/scratch_disk.h"
#include "tests/support/scripted_host.h"

namespace {

using Files = std::map<std::string, std::string>;

// A machine with one disk in its drive, with shorthands for text writes and reads. The machine is
// built on the host, so host must stay declared above m: members are built in that order and
// destroyed in reverse.
struct OnDrive {
    qz_test::ScriptedHost host;
    pc::Machine m{host};

    explicit OnDrive(pc::Disk disk) { m.drive.disks = {std::move(disk)}; }
    int write(int h, const std::string& s) { return qz_test::dosWriteText(m, h, s); }
    std::string read(int h, std::size_t n) { return qz_test::dosReadText(m, h, n); }
};

// One session of file services: each step's answer and the error it left, in order.
std::vector<std::string> session(OnDrive& d) {
    std::vector<std::string> log;
    pc::Machine& m = d.m;
    // The step's call is an argument, so it has already run when this body asks for the last
    // error; the number in brackets is the one standing after that step.
    const auto note = [&](const std::string& step, long result) {
        log.push_back(step + " = " + std::to_string(result) + " (" +
                      std::to_string(pc::dosLastError(m)) + ")");
    };
    const auto noteText = [&](const std::string& step, const std::string& text) {
        log.push_back(step + " = [" + text + "]");
    };
    note("free", pc::dosFreeSpace(m));
    const int h = pc::dosOpen(m, "HELP.0 ", pc::OpenMode::Read);
    note("open", h);
    noteText("read", d.read(h, 4));
    // Four bytes were read, so two back is offset 2, and the next read gives "ge one", short of
    // the 20 asked for.
    note("seek back", pc::dosSeek(m, h, -2, pc::SeekFrom::Current));
    noteText("read on", d.read(h, 20));
    note("seek before the start", pc::dosSeek(m, h, -1, pc::SeekFrom::Start));
    note("write to a file opened for reading", d.write(h, "x"));
    note("close", pc::dosClose(m, h));
    const int w = pc::dosOpen(m, "help.0", pc::OpenMode::Write);
    noteText("read a file opened for writing", d.read(w, 4));
    // Opening for writing did not empty the file: "PAGE" replaces four of its eight bytes, so the
    // disk still holds 49 and the sums below come out.
    note("write", d.write(w, "PAGE"));
    note("close", pc::dosClose(m, w));

    pc::DosFoundFile found;
    note("find", pc::dosFindFirst(m, "Help.0  ", &found));
    noteText("found", found.name + " " + std::to_string(found.size));
    note("find none", pc::dosFindFirst(m, "nope"));

    // A floppy of 100 bytes holding 49: growing a file takes what room is left.
    const int n = pc::dosCreate(m, "NEW  ");
    note("create", n);
    note("write 40", d.write(n, std::string(40, 'a')));
    note("free", pc::dosFreeSpace(m));
    // 49 and 40 bytes leave room for 11, so 11 of these 25 are stored and the disk is full.
    note("write past the room", d.write(n, std::string(25, 'b')));
    note("free", pc::dosFreeSpace(m));
    note("seek to the start", pc::dosSeek(m, n, 0, pc::SeekFrom::Start));
    // Stays within the 51 bytes NEW already has, so all 30 are written although no room is left.
    note("overwrite", d.write(n, std::string(30, 'z')));
    note("seek far past the end", pc::dosSeek(m, n, 200, pc::SeekFrom::Start));
    // Stores nothing: the file would have to grow on a full disk, and its size stays 51.
    note("write there", d.write(n, "c"));
    note("close", pc::dosClose(m, n));
    note("find", pc::dosFindFirst(m, "new", &found));
    noteText("found", found.name + " " + std::to_string(found.size));
    note("create over", pc::dosCreate(m, "help.0"));  // emptied, left open
    note("create new, taken", pc::dosCreateNew(m, "new"));
    note("create new", pc::dosCreateNew(m, "FREE"));

    // A file open for reading keeps its bytes through a rename onto it and its delete.
    const int r = pc::dosOpen(m, "old", pc::OpenMode::Read);
    note("open", r);
    note("rename onto it", pc::dosRename(m, "NEW", "Old"));
    noteText("read", d.read(r, 3));
    note("delete", pc::dosDelete(m, "OLD "));
    noteText("read on", d.read(r, 3));
    note("close", pc::dosClose(m, r));
    note("rename a missing file", pc::dosRename(m, "missing", "X"));
    note("rename to no name", pc::dosRename(m, "free", "  "));
    note("delete a missing file", pc::dosDelete(m, "nothing"));
    // There is no result to log, so a plain 0 stands here, beside the error of the step before.
    // dosCloseAll then closes the handles that the creates of help.0 and FREE left open.
    note("close all", 0);
    pc::dosCloseAll(m);
    log.push_back("changes " + std::to_string(d.host.changedDisks.size()));
    return log;
}

// Runs the same session on a real folder and in memory and compares the two logs, so the folder's
// answers are the standard and no step needs its expected value written out. Both disks start with
// the same two files and the same limit of 100 bytes.
TEST(MemoryDisk, GivesTheAnswersOfAHostFolder) {
    const Files before{{"Help.0", "page one"}, {"old", std::string(41, 'o')}};
    qz_test::ScratchDisk folder;
    for (const auto& [name, bytes] : before) folder.put(name, bytes);
    auto memory = std::make_shared<pc::MemoryDisk>(100);
    for (const auto& [name, bytes] : before) memory->put(name, bytes);

    OnDrive onFolder(folder.disk(100)), inMemory(pc::memoryDisk(memory, "memory"));
    const auto expected = session(onFolder);
    EXPECT_EQ(session(inMemory), expected);
    // "Help.0" was emptied by the create over it.
    const Files after{{"FREE", ""}, {"Help.0", ""}};
    EXPECT_EQ(folder.files(), after);
    EXPECT_EQ(memory->files(), after);
    // 85 in all: "PAGE", the first 40 bytes of NEW, the 11 that still fitted and the 30 written
    // over them. Writes that stored nothing add nothing.
    EXPECT_EQ(memory->bytesWritten(), 4 + 40 + 11 + 30);
}

// The tests set faults and look at contents through files while the machine works on the same
// disk. files must be declared before d, whose initializer uses it.
struct MemoryDiskFaults : ::testing::Test {
    std::shared_ptr<pc::MemoryDisk> files = std::make_shared<pc::MemoryDisk>();
    OnDrive d{pc::memoryDisk(files, "memory")};
    pc::Machine& m = d.m;
};

TEST_F(MemoryDiskFaults, ADiskFullAfterSomeBytesWritesShortUntilTheFaultIsOff) {
    files->faults.fullAfterBytes = 700;
    const int h = pc::dosCreate(m, "SAVE");
    EXPECT_EQ(d.write(h, std::string(512, 'a')), 512);
    // 700 less 512 leaves 188. A full disk answers with the short count, not a negative code; the
    // reason is in the last error.
    EXPECT_EQ(d.write(h, std::string(512, 'b')), 188);
    EXPECT_EQ(pc::dosLastError(m), 72);
    EXPECT_EQ(d.write(h, "c"), 0);
    EXPECT_EQ(pc::dosFreeSpace(m), pc::kFloppyBytes - 700);  // as a disk that lies about it
    files->faults.fullAfterBytes.reset();
    EXPECT_EQ(d.write(h, "c"), 1);
    EXPECT_EQ(pc::dosClose(m, h), 0);
    EXPECT_EQ(files->contents("SAVE")->size(), 701u);
}

TEST_F(MemoryDiskFaults, ABadBlockStopsEveryWriteThatReachesIt) {
    files->faults.writeFaultAtBlock = 1;
    const int h = pc::dosCreate(m, "SAVE");
    EXPECT_EQ(d.write(h, std::string(500, 'a')), 500);
    EXPECT_EQ(d.write(h, std::string(100, 'b')), -70);  // stores the 12 bytes before block 1
    EXPECT_EQ(pc::dosLastError(m), 70);
    EXPECT_EQ(d.write(h, "c"), -70);  // the block stays bad
    EXPECT_EQ(files->contents("SAVE"), std::string(500, 'a') + std::string(12, 'b'));
    EXPECT_EQ(pc::dosClose(m, h), 0);
    files->faults.writeFaultAtBlock = 2;  // further on: one write stops at its start
    const int g = pc::dosCreate(m, "OTHER");
    // Blocks are 512 bytes and counted over the disk, not per file: SAVE holds one, so block 2
    // begins 512 bytes into OTHER. Counted per file, 1000 bytes would not reach it at offset 1024.
    EXPECT_EQ(d.write(g, std::string(1000, 'g')), -70);
    EXPECT_EQ(files->contents("OTHER")->size(), 512u);
    files->faults.writeFaultAtBlock.reset();
    EXPECT_EQ(d.write(g, "g"), 1);
}

TEST_F(MemoryDiskFaults, ADiskThatCannotBeReachedIsNotReadyUntilItIsBack) {
    files->put("GAMES", "built in");
    const int h = pc::dosOpen(m, "GAMES", pc::OpenMode::ReadWrite);
    const int c = pc::dosCreate(m, "NEW");
    files->faults.removed = true;
    // Each entry turns its call into a number to compare with -21. Reading gives text here, so its
    // "error 21" is mapped by hand.
    const struct {
        const char* what;
        std::function<long()> call;
    } notReady[] = {
        {"open", [&] { return pc::dosOpen(m, "GAMES", pc::OpenMode::Read); }},
        {"create", [&] { return pc::dosCreate(m, "X"); }},
        {"create new", [&] { return pc::dosCreateNew(m, "X"); }},
        {"find", [&] { return pc::dosFindFirst(m, "GAMES"); }},
        {"rename", [&] { return pc::dosRename(m, "GAMES", "X"); }},
        {"delete", [&] { return pc::dosDelete(m, "GAMES"); }},
        {"read", [&] { return d.read(h, 1) == "error 21" ? -21 : 0; }},
        {"write", [&] { return d.write(h, "x"); }},
        {"seek", [&] { return pc::dosSeek(m, h, 0, pc::SeekFrom::End); }},
        {"close", [&] { return pc::dosClose(m, c); }},
    };
    for (const auto& step : notReady) {
        // Cleared so that the 21 has to come from this call and not from the one before.
        m.drive.lastError = 0;
        EXPECT_EQ(step.call(), -21) << step.what;
        EXPECT_EQ(pc::dosLastError(m), 21) << step.what;
    }
    EXPECT_EQ(pc::dosFreeSpace(m), -1);
    EXPECT_EQ(pc::dosClose(m, c), -6);  // the handle went with the failed close
    files->faults.removed = false;
    // This handle outlived the disk's absence, and the failed read, write and seek to the end left
    // its position at 0, so the whole file comes back.
    EXPECT_EQ(d.read(h, 20), "built in");
    EXPECT_EQ(pc::dosClose(m, h), 0);
    EXPECT_EQ(files->files(), (Files{{"GAMES", "built in"}, {"NEW", ""}}));
}

TEST_F(MemoryDiskFaults, AWriteProtectedDiskRefusesEveryChangeAndTheHostStillFillsIt) {
    files->put("GAMES", "built in");
    const int h = pc::dosOpen(m, "GAMES", pc::OpenMode::ReadWrite);
    // Set after the open for reading and writing, so the refusal below comes from the write
    // itself.
    files->faults.writeProtected = true;
    const struct {
        const char* what;
        std::function<int()> call;
    } refused[] = {
        {"create", [&] { return pc::dosCreate(m, "NEW"); }},
        {"create new", [&] { return pc::dosCreateNew(m, "NEW"); }},
        {"write", [&] { return d.write(h, "x"); }},
        {"rename", [&] { return pc::dosRename(m, "GAMES", "OTHER"); }},
        {"delete", [&] { return pc::dosDelete(m, "GAMES"); }},
    };
    for (const auto& step : refused) EXPECT_EQ(step.call(), -19) << step.what;
    EXPECT_TRUE(d.host.changedDisks.empty());
    EXPECT_EQ(d.read(h, 20), "built in");
    EXPECT_EQ(pc::dosClose(m, h), 0);
    // The host's own side knows no fault.
    files->put("SAVED", "game");
    EXPECT_TRUE(files->erase("GAMES"));
    EXPECT_FALSE(files->erase("GAMES"));
    EXPECT_EQ(files->files(), (Files{{"SAVED", "game"}}));
    // A missing file gives nullopt, which keeps it apart from an empty one.
    EXPECT_EQ(files->contents("NONE"), std::nullopt);
}

}  // namespace
