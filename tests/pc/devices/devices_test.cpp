// The emulated devices: frame layout, the video BIOS character write, drive A's files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/font.h"
#include "pc/devices/frame.h"
#include "pc/devices/machine.h"
#include "pc/devices/memory_disk.h"
#include "pc/devices/video.h"
#include "tests/support/dos_text.h"
#include "tests/support/scripted_host.h"

namespace fs = std::filesystem;

namespace {

// These tests go from the raw frame, through the video BIOS calls, to the DOS file calls on an
// emulated drive. The drive tests mostly use two folders in the host's temporary directory as
// disks, and set up or inspect the files directly on the host, around the emulation. A DOS call
// here returns a handle, a count or zero on success and a negative number on failure, and
// `dosLastError` then gives the matching positive code. The scripted host stands in for the
// keyboard, standard error and the notices of changed disks.
TEST(Frame, InterlacedLayout) {
    EXPECT_EQ(pc::lineOffset(0), 0);
    EXPECT_EQ(pc::lineOffset(1), 8192);
    EXPECT_EQ(pc::lineOffset(2), 80);
    EXPECT_EQ(pc::lineOffset(199), 8192 + 99 * 80);

    pc::FrameBuffer frame{};
    pc::setPixel(frame, 0, 0, 3);
    EXPECT_EQ(frame[0], 0xC0);  // leftmost pixel in bits 7-6
    pc::setPixel(frame, 3, 1, 2);
    EXPECT_EQ(frame[8192], 0x02);
    // The new colour must replace the old bits: merging 1 into the 3 already there would leave
    // 0xC0.
    pc::setPixel(frame, 0, 0, 1);
    EXPECT_EQ(frame[0], 0x40);
    EXPECT_EQ(pc::pixelAt(frame, 3, 1), 2);
}

// Each half holds 100 lines of 80 bytes, 8000 in all, so the last 192 bytes of its 8192 are never
// shown and must not be touched.
TEST(Frame, EveryPixelLeavesTheUndisplayedBytesAlone) {
    pc::FrameBuffer frame{};
    for (int line = 0; line < pc::kScreenHeight; ++line)
        for (int x = 0; x < pc::kScreenWidth; ++x) pc::setPixel(frame, x, line, 3);
    for (int i = 8000; i < 8192; ++i) ASSERT_EQ(frame[i], 0) << i;
    for (int i = 16192; i < 16384; ++i) ASSERT_EQ(frame[i], 0) << i;
    EXPECT_EQ(frame[7999], 0xFF);
    EXPECT_EQ(frame[16191], 0xFF);
}

// A glyph with set and clear pixels, to tell foreground from background.
std::uint8_t someCode() {
    return 'A';
}

// Counts the pixels of one colour in an 8 by 8 character cell. The counts of all colours in a cell
// add up to 64.
int countColour(const pc::Video& v, int row, int column, std::uint8_t colour) {
    int n = 0;
    for (int line = row * 8; line < row * 8 + 8; ++line)
        for (int x = column * 8; x < column * 8 + 8; ++x)
            n += pc::pixelAt(v.frame, x, line) == colour;
    return n;
}

// Counting the set bits in the font itself keeps the tests independent of the shape of the glyph.
int glyphBits(std::uint8_t code) {
    int n = 0;
    for (auto row : pc::builtinGlyph(code)) n += __builtin_popcount(row);
    return n;
}

TEST(Video, ModeFourClearsTheFrame) {
    pc::Video v;
    // The frame is filled first, so that the zeros found later can only come from setting the
    // mode.
    v.frame.fill(0xAA);
    pc::setVideoMode(v, 4);
    for (auto b : v.frame) ASSERT_EQ(b, 0);
}

TEST(Video, CharacterTakesLowColourBitsOverBackground) {
    pc::Video v;
    pc::setVideoMode(v, 4);
    for (int line = 16; line < 24; ++line)
        for (int x = 40; x < 48; ++x) pc::setPixel(v.frame, x, line, 1);
    pc::setCursorPosition(v, 2, 5);
    // Of colour 7 only the low two bits count, which gives 3. The clear pixels of the glyph are
    // written as 0 over the colour 1 painted before.
    pc::writeCharAndAttribute(v, someCode(), 7, 1);
    const int on = glyphBits(someCode());
    EXPECT_EQ(countColour(v, 2, 5, 3), on);
    EXPECT_EQ(countColour(v, 2, 5, 0), 64 - on);  // the old background is gone
    EXPECT_EQ(v.cursorRow, 2);                    // the cursor does not move
    EXPECT_EQ(v.cursorColumn, 5);
}

TEST(Video, TopBitCombinesByExclusiveOr) {
    pc::Video v;
    pc::setVideoMode(v, 4);
    pc::setCursorPosition(v, 0, 0);
    pc::writeCharAndAttribute(v, someCode(), 3, 1);
    // The same glyph in the same colour cancels itself, 3 ^ 3 = 0, and leaves all 64 pixels clear.
    // On that empty cell colour 1 then shows unchanged, 0 ^ 1 = 1.
    pc::writeCharAndAttribute(v, someCode(), 0x83, 1);
    EXPECT_EQ(countColour(v, 0, 0, 0), 64);
    pc::writeCharAndAttribute(v, someCode(), 0x81, 1);
    EXPECT_EQ(countColour(v, 0, 0, 1), glyphBits(someCode()));
}

TEST(Video, CountRepeatsAndCellsOffTheGridAreDropped) {
    pc::Video v;
    pc::setVideoMode(v, 4);
    pc::setCursorPosition(v, 24, 38);
    pc::writeCharAndAttribute(v, someCode(), 7, 3);  // 38, 39 drawn; 40 dropped
    EXPECT_EQ(countColour(v, 24, 38, 3), glyphBits(someCode()));
    EXPECT_EQ(countColour(v, 24, 39, 3), glyphBits(someCode()));
    // The position itself may lie outside the 25 rows or 40 columns. The write then changes no
    // byte of the frame, instead of wrapping into another cell.
    pc::setCursorPosition(v, 25, 0);
    const pc::FrameBuffer before = v.frame;
    pc::writeCharAndAttribute(v, someCode(), 7, 1);
    pc::setCursorPosition(v, 0, 40);
    pc::writeCharAndAttribute(v, someCode(), 7, 1);
    EXPECT_EQ(v.frame, before);
}

// Gives each test two folder disks, "one" without a size limit and "two" limited to 100 bytes,
// with the first in the drive. The process id and the test name in the path keep tests that run at
// the same time apart.
class DriveA : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qz-drive-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an interrupted run with the same process id would otherwise bring its
        // files into this test.
        fs::remove_all(root);
        fs::create_directories(root / "one");
        fs::create_directories(root / "two");
        m.drive.disks = {pc::folderDisk(root / "one"), pc::folderDisk(root / "two", 100)};
        m.drive.current = 0;
    }
    void TearDown() override { fs::remove_all(root); }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // when `put` returns.
    void put(const fs::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Reads the whole file. A file that cannot be opened gives an empty string, not an error.
    std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    int write(int h, const std::string& s) { return qz_test::dosWriteText(m, h, s); }
    std::string read(int h, std::size_t n) { return qz_test::dosReadText(m, h, n); }

    fs::path root;
    // `m` keeps using `host`, so `host` has to be declared before it.
    qz_test::ScriptedHost host;
    pc::Machine m{host};
};

TEST_F(DriveA, NamesAreLookedUpIgnoringCase) {
    put(root / "one" / "Help.0", "page");
    const int h = pc::dosOpen(m, "HELP.0", pc::OpenMode::Read);
    ASSERT_GE(h, pc::kFirstHandle);
    EXPECT_EQ(read(h, 10), "page");
    EXPECT_EQ(read(h, 10), "");  // end of file
    EXPECT_EQ(pc::dosSeek(m, h, 0, pc::SeekFrom::Start), 0);
    EXPECT_EQ(read(h, 2), "pa");
    EXPECT_EQ(pc::dosClose(m, h), 0);
    EXPECT_EQ(pc::dosFindFirst(m, "help.0"), 0);

    // Creating under another spelling truncates the file that is there.
    const int c = pc::dosCreate(m, "HELP.0");
    ASSERT_GE(c, 0);
    EXPECT_EQ(write(c, "new"), 3);
    EXPECT_EQ(pc::dosClose(m, c), 0);
    EXPECT_EQ(get(root / "one" / "Help.0"), "new");
    // On a host file system that ignores case both spellings exist but are one file. The check
    // fails only if a second, separate file was made.
    EXPECT_FALSE(fs::exists(root / "one" / "HELP.0") &&
                 !fs::equivalent(root / "one" / "HELP.0", root / "one" / "Help.0"));

    // A new file gets the name as the program spells it.
    const int n = pc::dosCreate(m, "PASSWD");
    ASSERT_GE(n, 0);
    pc::dosClose(m, n);
    EXPECT_TRUE(fs::exists(root / "one" / "PASSWD"));
}

TEST_F(DriveA, RefusedNamesNameNoFile) {
    put(root / "secret", "outside");
    // The explicit length 3 keeps the zero byte inside the last name. Without it the string would
    // end after "x".
    for (std::string name :
         {std::string(""), std::string("."), std::string(".."), std::string("../secret"),
          std::string("a/b"), std::string("x\0y", 3)}) {
        EXPECT_LT(pc::dosOpen(m, name, pc::OpenMode::Read), 0) << name;
        EXPECT_LT(pc::dosCreate(m, name), 0) << name;
        EXPECT_LT(pc::dosFindFirst(m, name), 0) << name;
        EXPECT_LT(pc::dosDelete(m, name), 0) << name;
    }
    // The file one level above the disk's folder must survive the attempts to create and delete it
    // as "../secret".
    EXPECT_EQ(get(root / "secret"), "outside");
    EXPECT_EQ(pc::dosOpen(m, "missing", pc::OpenMode::Read), -2);
    EXPECT_EQ(pc::dosLastError(m), 2);
}

TEST_F(DriveA, EmptyDriveIsNotReady) {
    put(root / "one" / "GAMES", "x");
    pc::ejectDisk(m.drive);
    EXPECT_EQ(pc::dosOpen(m, "GAMES", pc::OpenMode::Read), -21);
    EXPECT_EQ(pc::dosCreate(m, "NEW"), -21);
    EXPECT_EQ(pc::dosLastError(m), 21);
    // Free space reports an empty drive as -1, not as the negative error code that open and create
    // return.
    EXPECT_EQ(pc::dosFreeSpace(m), -1);
    EXPECT_LT(pc::dosFindFirst(m, "GAMES"), 0);
    EXPECT_FALSE(fs::exists(root / "one" / "NEW"));
}

// A handle belongs to the disk it was opened on, not to whichever disk is in the drive. The failed
// close still gives the handle up, so closing it again gives -6 instead of -21.
TEST_F(DriveA, FileOfADiskTakenOutFails) {
    const int h = pc::dosCreate(m, "SAVE");
    ASSERT_GE(h, 0);
    pc::insertNextDisk(m.drive);
    EXPECT_EQ(write(h, "abc"), -21);
    EXPECT_EQ(pc::dosClose(m, h), -21);
    EXPECT_EQ(pc::dosClose(m, h), -6);  // the handle is gone all the same
}

TEST_F(DriveA, FullFloppyStoresNothingPastItsSize) {
    pc::insertDisk(m.drive, 1);
    put(root / "two" / "old", std::string(40, 'o'));
    // The limit counts the files already in the folder, even those placed there by the host: 100 -
    // 40 = 60.
    EXPECT_EQ(pc::dosFreeSpace(m), 60);
    const int h = pc::dosCreate(m, "NEW");
    EXPECT_EQ(write(h, std::string(50, 'a')), 50);
    EXPECT_EQ(pc::dosFreeSpace(m), 10);
    EXPECT_EQ(write(h, std::string(25, 'b')), 10);  // a short write
    // A short write returns the count stored, not a negative number. A caller learns the reason
    // only by comparing the count or asking for the last error.
    EXPECT_EQ(pc::dosLastError(m), 72);
    EXPECT_EQ(pc::dosFreeSpace(m), 0);
    // With no room left the result is 0, still not negative.
    EXPECT_EQ(write(h, "c"), 0);
    // Overwriting what the file holds needs no new room.
    EXPECT_EQ(pc::dosSeek(m, h, 0, pc::SeekFrom::Start), 0);
    EXPECT_EQ(write(h, std::string(30, 'z')), 30);
    pc::dosClose(m, h);
    // The 30 bytes written over the start leave the length at 60, and 60 + 40 fills the disk
    // exactly.
    EXPECT_EQ(fs::file_size(root / "two" / "NEW"), 60u);
    EXPECT_EQ(fs::file_size(root / "two" / "old"), 40u);
}

// The target is found whatever its case and keeps the host's spelling "Game", while its content
// becomes that of the renamed file.
TEST_F(DriveA, RenameReplacesInOneStep) {
    put(root / "one" / "Game", "old");
    put(root / "one" / "SAVING.TMP", "new");
    EXPECT_EQ(pc::dosRename(m, "saving.tmp", "GAME"), 0);
    EXPECT_EQ(get(root / "one" / "Game"), "new");
    EXPECT_FALSE(fs::exists(root / "one" / "SAVING.TMP"));
    // A missing source fails before the target is touched: the delete that follows still finds the
    // game.
    EXPECT_EQ(pc::dosRename(m, "nothing", "GAME"), -2);
    EXPECT_EQ(pc::dosDelete(m, "game"), 0);
    EXPECT_FALSE(fs::exists(root / "one" / "Game"));
}

// The host hears of every change to a disk's files, and of nothing else.
TEST_F(DriveA, TheHostIsToldOfEachChangeToADisksFiles) {
    put(root / "one" / "OLD", "old");
    const auto changesOf = [&](const std::function<void()>& step) {
        // Emptying the list first means the result holds only what this one step reported.
        host.changedDisks.clear();
        step();
        return host.changedDisks;
    };
    const std::vector<int> none, first{0}, second{1};
    int h = -1;
    EXPECT_EQ(changesOf([&] { h = pc::dosOpen(m, "OLD", pc::OpenMode::Read); }), none);
    EXPECT_EQ(changesOf([&] { read(h, 3); }), none);
    EXPECT_EQ(changesOf([&] { pc::dosClose(m, h); }), none);
    EXPECT_EQ(changesOf([&] { pc::dosFindFirst(m, "OLD"); }), none);
    // Calls that fail because the name is missing change nothing and so report nothing.
    EXPECT_EQ(changesOf([&] { pc::dosOpen(m, "MISSING", pc::OpenMode::Write); }), none);
    EXPECT_EQ(changesOf([&] { pc::dosDelete(m, "MISSING"); }), none);

    pc::insertDisk(m.drive, 1);
    EXPECT_EQ(changesOf([&] { h = pc::dosCreate(m, "NEW"); }), second);
    EXPECT_EQ(changesOf([&] { write(h, "abc"); }), second);
    // A write of no bytes is no change, even on a handle open for writing.
    EXPECT_EQ(changesOf([&] { write(h, ""); }), none);
    // Closing a file that was written reports once more, unlike closing the one that was only read
    // above.
    EXPECT_EQ(changesOf([&] { pc::dosClose(m, h); }), second);
    EXPECT_EQ(changesOf([&] { pc::dosRename(m, "NEW", "NEWER"); }), second);
    EXPECT_EQ(changesOf([&] { pc::dosDelete(m, "newer"); }), second);
    EXPECT_EQ(changesOf([&] { h = pc::dosCreateNew(m, "WORK"); }), second);
    // The name is taken under another case, so the call is refused and no notice is sent.
    EXPECT_EQ(changesOf([&] { pc::dosCreateNew(m, "work"); }), none);
    pc::dosClose(m, h);

    // A file written on disk 1 and closed after its disk left the drive changed nothing more.
    pc::insertDisk(m.drive, 0);
    h = pc::dosOpen(m, "OLD", pc::OpenMode::ReadWrite);
    EXPECT_EQ(changesOf([&] { write(h, "new"); }), first);
    pc::ejectDisk(m.drive);
    EXPECT_EQ(changesOf([&] { pc::dosClose(m, h); }), none);
}

TEST(Host, StandardErrorAndTheEndOfTheKeysGoThroughThePort) {
    qz_test::ScriptedHost host;
    pc::Machine m(host);
    const std::string text = "Runtime error 2\n";
    // The call takes raw bytes, hence the cast, and returns the full length once the host has
    // received them.
    EXPECT_EQ(pc::dosWrite(m, pc::kStandardError,
                           {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              static_cast<int>(text.size()));
    EXPECT_EQ(host.standardError, text);

    host.keys = {pc::extendedKey(pc::scan::kF1)};
    // An extended key arrives in two reads, first 0 and then its scan code, yet the host is asked
    // to wait only once.
    EXPECT_EQ(pc::dosReadKey(m), 0);
    EXPECT_EQ(pc::dosReadKey(m), pc::scan::kF1);  // the second byte needs no wait
    EXPECT_EQ(host.waits, 1u);
    // With the keys used up, a further read does not return but throws `ProgramExit`. The status
    // is 0 if the host was closed and `kExitNoMoreKeys` if the script simply ran out.
    for (const bool closed : {false, true}) {
        host.closeWhenOut = closed;
        // The -1 would remain if nothing were thrown, and fail the check below.
        int status = -1;
        try {
            pc::dosReadKey(m);
        } catch (const pc::ProgramExit& exit) {
            status = exit.status;
        }
        EXPECT_EQ(status, closed ? 0 : pc::kExitNoMoreKeys);
    }
}

TEST_F(DriveA, ReadOnlyDiskRefusesCreation) {
    // A medium that refuses writing, whoever runs the test.
    auto files = std::make_shared<pc::MemoryDisk>();
    files->faults.writeProtected = true;
    m.drive.disks.push_back(pc::memoryDisk(files, "read-only"));
    pc::insertDisk(m.drive, 2);
    EXPECT_EQ(pc::dosCreate(m, "X"), -19);
    // A refused creation must not leave an empty file behind.
    EXPECT_TRUE(files->files().empty());
    // A folder that its permissions make read-only is the host's access denied. Root passes
    // through permissions, so only another user can see that.
    if (::geteuid() == 0) return;
    pc::insertDisk(m.drive, 0);
    fs::permissions(root / "one", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(pc::dosCreate(m, "X"), -5);
    // Write permission is given back before `TearDown`, which could not delete entries inside a
    // folder that lacks it.
    fs::permissions(root / "one", fs::perms::owner_all);
}

TEST_F(DriveA, TrailingBlanksAreNoPartOfAName) {
    // Saved as "ABC  ", the file is ABC and every spelling with trailing blanks finds it.
    const int h = pc::dosCreate(m, "ABC  ");
    ASSERT_GE(h, 0);
    EXPECT_EQ(write(h, "game"), 4);
    pc::dosClose(m, h);
    // The blanks are dropped when the file is made, so the host never sees them in the name.
    EXPECT_EQ(get(root / "one" / "ABC"), "game");
    pc::DosFoundFile found;
    for (const char* name : {"ABC", "abc ", "Abc   "}) {
        EXPECT_EQ(pc::dosFindFirst(m, name, &found), 0) << name;
        EXPECT_EQ(found.name, "ABC");
        EXPECT_EQ(found.size, 4);
    }
    // A host file with trailing blanks is the DOS file without them.
    put(root / "one" / "XY ", "xy");
    const int x = pc::dosOpen(m, "xy", pc::OpenMode::Read);
    ASSERT_GE(x, 0);
    EXPECT_EQ(read(x, 9), "xy");
    pc::dosClose(m, x);
    // Both names of a rename lose their trailing blanks.
    EXPECT_EQ(pc::dosRename(m, "ABC ", "DEF "), 0);
    EXPECT_EQ(get(root / "one" / "DEF"), "game");
    // Leading blanks are part of the name; a name of blanks only names no file.
    EXPECT_EQ(pc::dosOpen(m, " DEF", pc::OpenMode::Read), -2);
    EXPECT_EQ(pc::dosOpen(m, "   ", pc::OpenMode::Read), -2);
    // A name of blanks gives different codes: opening reports -2, as for a missing file, and both
    // ways of creating report -3.
    EXPECT_EQ(pc::dosCreate(m, "   "), -3);
    EXPECT_EQ(pc::dosCreateNew(m, " "), -3);
}

TEST_F(DriveA, AWriteProtectedDiskRefusesEveryChange) {
    m.drive.disks[0].writeProtected = true;
    put(root / "one" / "GAMES", "built in");
    // Opening for reading and writing succeeds on a protected disk. The refusal comes only with
    // the write itself.
    const int forWriting = pc::dosOpen(m, "GAMES", pc::OpenMode::ReadWrite);
    ASSERT_GE(forWriting, 0);
    // Each entry pairs a label for the failure message with a call that would change the disk if
    // it were let through.
    const struct {
        const char* what;
        std::function<int()> call;
    } refused[] = {
        {"create", [&] { return pc::dosCreate(m, "NEW"); }},
        {"create over", [&] { return pc::dosCreate(m, "GAMES"); }},
        {"create new", [&] { return pc::dosCreateNew(m, "NEW"); }},
        {"write", [&] { return write(forWriting, "x"); }},
        {"rename", [&] { return pc::dosRename(m, "GAMES", "OTHER"); }},
        {"delete", [&] { return pc::dosDelete(m, "GAMES"); }},
    };
    for (const auto& r : refused) {
        // Resetting the error makes every call set 19 itself, instead of passing on the value left
        // by the one before.
        m.drive.lastError = 0;
        EXPECT_EQ(r.call(), -19) << r.what;
        EXPECT_EQ(pc::dosLastError(m), 19) << r.what;
    }
    // What needs no change still works.
    EXPECT_EQ(read(forWriting, 20), "built in");
    EXPECT_EQ(pc::dosClose(m, forWriting), 0);
    EXPECT_EQ(pc::dosFindFirst(m, "games"), 0);
    EXPECT_EQ(pc::dosDelete(m, "NONE"), -2);  // looked up before anything is written
    // A taken name is reported before the protection: -80 here, while the free name above gave
    // -19.
    EXPECT_EQ(pc::dosCreateNew(m, "games"), -80);
    // The listing must show exactly one entry, which proves that no refused call left a new or
    // renamed file.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(root / "one"), {}),
              std::vector<fs::path>{root / "one" / "GAMES"});
    EXPECT_EQ(get(root / "one" / "GAMES"), "built in");
}

// Unlike `dosCreate`, which empties an existing file, `dosCreateNew` refuses a name that is taken
// in any case, and a folder takes a name just as a file does.
TEST_F(DriveA, CreateNewTakesOnlyAFreeName) {
    put(root / "one" / "Taken", "kept");
    EXPECT_EQ(pc::dosCreateNew(m, "TAKEN"), -80);
    EXPECT_EQ(pc::dosLastError(m), 80);
    fs::create_directory(root / "one" / "FOLDER");
    EXPECT_EQ(pc::dosCreateNew(m, "FOLDER"), -80);
    const int h = pc::dosCreateNew(m, "FREE");
    ASSERT_GE(h, pc::kFirstHandle);
    EXPECT_EQ(write(h, "new"), 3);
    EXPECT_EQ(pc::dosClose(m, h), 0);
    EXPECT_EQ(get(root / "one" / "FREE"), "new");
    EXPECT_EQ(get(root / "one" / "Taken"), "kept");
}

TEST_F(DriveA, AFolderHoldsItsNameWhateverTheCase) {
    fs::create_directory(root / "one" / "PIXEM18.PXM");
    // The link's target does not exist, so a plain existence test, which follows links, would call
    // the name free. The entry itself still has to count.
    fs::create_symlink(root / "nowhere", root / "one" / "Dangling");
    // `dosCreate` reports -5 for a name held by something it cannot empty, while `dosCreateNew`
    // reports -80 for any taken name.
    EXPECT_EQ(pc::dosCreate(m, "pixem18.pxm"), -5);
    EXPECT_EQ(pc::dosCreateNew(m, "pixem18.pxm"), -80);
    EXPECT_EQ(pc::dosCreate(m, "DANGLING"), -5);
    EXPECT_EQ(pc::dosCreateNew(m, "dangling"), -80);
    EXPECT_FALSE(fs::exists(root / "one" / "pixem18.pxm"));
    EXPECT_FALSE(fs::exists(root / "one" / "DANGLING"));
    // Creating through the dangling link would have made its target.
    EXPECT_FALSE(fs::exists(root / "nowhere"));
}

TEST_F(DriveA, ProgramsFillingOneFloppyAtOnceStopAtItsSize) {
    // Six programs at once on one sized folder, each writing until its disk is full; a few
    // rounds, since two checks of the room must meet to go wrong.
    constexpr int kWriters = 6, kBytes = 3000, kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        const fs::path folder = root / ("shared" + std::to_string(round));
        fs::create_directory(folder);
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            // Each writer is a separate process with its own machine, so the writers share nothing
            // but the folder on the host.
            const pid_t pid = ::fork();
            if (pid == 0) {
                qz_test::ScriptedHost childHost;
                pc::Machine child{childHost};
                child.drive.disks = {pc::folderDisk(folder, kBytes)};
                child.drive.current = 0;
                const int h = pc::dosCreate(child, "F" + std::to_string(w));
                // A short write, a 0 or an error ends the loop, so each writer runs until it finds
                // the disk full.
                while (h >= 0 && qz_test::dosWriteText(child, h, std::string(7, 'x')) == 7) {
                }
                ::_exit(0);
            }
            children.push_back(pid);
        }
        // All writers must have finished before the sizes are added up.
        for (const pid_t pid : children) ::waitpid(pid, nullptr, 0);
        std::uintmax_t total = 0;
        for (const auto& entry : fs::directory_iterator(folder)) total += entry.file_size();
        // The total has to match exactly: more would mean two writers used the same room, less
        // that room was left unused.
        EXPECT_EQ(total, static_cast<std::uintmax_t>(kBytes)) << "round " << round;
    }
}

TEST_F(DriveA, NothingIsWrittenThroughALink) {
    put(root / "outside", "outside");
    fs::create_symlink(root / "outside", root / "one" / "LINK");
    fs::create_symlink(root / "nowhere", root / "one" / "DANGLING");
    // A link counts as a taken name whether or not its target exists.
    EXPECT_EQ(pc::dosCreateNew(m, "LINK"), -80);
    EXPECT_EQ(pc::dosCreateNew(m, "DANGLING"), -80);
    EXPECT_EQ(pc::dosCreate(m, "LINK"), -5);
    EXPECT_EQ(pc::dosCreate(m, "DANGLING"), -5);
    // Opening for writing is refused already at the open, so no handle that leads outside the
    // folder is ever handed out.
    EXPECT_EQ(pc::dosOpen(m, "LINK", pc::OpenMode::Write), -5);
    EXPECT_EQ(pc::dosOpen(m, "LINK", pc::OpenMode::ReadWrite), -5);
    // Reading through a link is no harm; a rename onto one replaces the link itself.
    const int h = pc::dosOpen(m, "link", pc::OpenMode::Read);
    EXPECT_EQ(read(h, 20), "outside");
    pc::dosClose(m, h);
    put(root / "one" / "NEW", "new");
    EXPECT_EQ(pc::dosRename(m, "NEW", "LINK"), 0);
    EXPECT_FALSE(fs::is_symlink(root / "one" / "LINK"));
    EXPECT_EQ(get(root / "one" / "LINK"), "new");
    // Neither the refused calls nor the rename changed the file the link pointed to.
    EXPECT_EQ(get(root / "outside"), "outside");
    EXPECT_FALSE(fs::exists(root / "nowhere"));
}

TEST_F(DriveA, DriveActions) {
    // An empty drive gives a null disk, which is turned into a fixed text so that both states can
    // be compared as strings.
    const auto inDrive = [&] {
        const pc::Disk* disk = pc::diskInDrive(m.drive);
        return disk ? pc::diskName(*disk) : "no disk";
    };
    EXPECT_EQ(inDrive(), "one");
    pc::insertNextDisk(m.drive);
    EXPECT_EQ(inDrive(), "two");
    pc::insertNextDisk(m.drive);
    EXPECT_EQ(m.drive.current, 0);  // after the last, the first
    pc::ejectDisk(m.drive);
    EXPECT_EQ(inDrive(), "no disk");
    // From the empty drive the next disk is the first, not the one after the disk taken out.
    pc::insertNextDisk(m.drive);
    EXPECT_EQ(m.drive.current, 0);
    // An index with no disk behind it empties the drive, and `current` becomes -1.
    pc::insertDisk(m.drive, 5);
    EXPECT_EQ(m.drive.current, -1);
    pc::insertDisk(m.drive, 1);
    EXPECT_EQ(inDrive(), "two");
}

// A folder's disk goes by the folder's name; names reach titles, status lines and
// transcripts, where no control character gets through.
TEST(Drive, ADisksNameShowsNoControlCharacter) {
    // Each control character turns into one '?', however many bytes it takes: the pair C2 9B is a
    // single character, while the é, also two bytes, stays. A trailing slash is ignored, and the
    // root folder shows as "/". The literal before "2J" is split because the 2 would otherwise be
    // read as a further hex digit of the escape.
    const struct {
        pc::Disk disk;
        std::string shown;
    } cases[] = {
        {pc::folderDisk("/d/plain"), "plain"},
        {pc::folderDisk("/d/with/", 100), "with"},
        {pc::folderDisk("/"), "/"},
        {pc::folderDisk("/d/x\x1b]0;owned\x07"), "x?]0;owned?"},
        {pc::folderDisk("/d/a\nb\x7f"), "a?b?"},
        {pc::folderDisk("/d/c1\xc2\x9b"
                        "2J"),
         "c1?2J"},
        {pc::memoryDisk(std::make_shared<pc::MemoryDisk>(), "caf\xc3\xa9 \x1b[2J"),
         "caf\xc3\xa9 ?[2J"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::diskName(c.disk), c.shown) << c.shown;
}

}  // namespace
