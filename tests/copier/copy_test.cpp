// progcopy end to end on the headless host: a program disk and a blank floppy in drive A,
// the screens at every wait, the files the copy leaves, and every way out.
#include "copier/copy/copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "copier/runtime/files.h"
#include "pc/devices/disk_files.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/hosts/headless/headless.h"
#include "tests/support/scripted_host.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The number is padded to two digits, so 9 gives "09". The tests use 1 to 30, the range of numbers
// that programFiles() builds.
TEST(DataFileName, TwoDigitsBetweenStemAndExtension) {
    EXPECT_EQ(copier::dataFileName(1), "pixem01.pxm");
    EXPECT_EQ(copier::dataFileName(9), "pixem09.pxm");
    EXPECT_EQ(copier::dataFileName(10), "pixem10.pxm");
    EXPECT_EQ(copier::dataFileName(30), "pixem30.pxm");
}

// ---- screens as the trace reads them -----------------------------------------------------

using Screen = std::array<std::string, 25>;

// One text of an expected screen. The row index is y / 8, so each y here is a multiple of 8.
struct Line {
    int y;  // pixel row of the text's top
    std::string_view text;
    bool centred;
};

// Starts from 25 blank rows of 40 characters and overwrites just the cells each text covers, so a
// stray character elsewhere in the trace makes the comparison fail.
Screen screenOf(std::initializer_list<Line> lines) {
    Screen s;
    s.fill(std::string(40, ' '));
    for (const Line& l : lines) {
        const int length = static_cast<int>(l.text.size());
        // A character is 8 pixels wide, so half a text is 4 pixels per character. The 14-character
        // title starts at x 104, column 13. A text of 33 characters starts at x 28, which is
        // between two columns; the division rounds it down to column 3.
        const int column = l.centred ? (160 - 4 * length) / 8 : 1;  // x of 4 mod 8 reads as x - 4
        // Replacing as many characters as are inserted keeps the row 40 wide, provided the text
        // ends within the row.
        s[static_cast<std::size_t>(l.y / 8)].replace(static_cast<std::size_t>(column),
                                                     l.text.size(), l.text);
    }
    return s;
}

// The shared lines take rows 0, 23 and 24 of the 25. They are constexpr, so they have their values
// before the Screen constants below are built from them.
constexpr Line kTitle{0, "COPY A PROGRAM", true};
constexpr Line kEnterKey{184, "Press ENTER to continue", true};
constexpr Line kEscKey{192, "Press ESC to return to the Guide.", true};

const Screen kBlankDiskPrompt = screenOf({kTitle,
                                          {88, "Please remove the Guide disk and put", false},
                                          {96, "a blank disk in the same drive.", false},
                                          kEnterKey,
                                          kEscKey});
const Screen kGuideDiskPrompt = screenOf({kTitle,
                                          {88, "Please put the Guide disk back into", false},
                                          {96, "the same drive.", false},
                                          kEnterKey,
                                          kEscKey});
// There is no ENTER line here, in step with the room test, where ENTER leaves this screen
// standing.
const Screen kNoRoom = screenOf({kTitle,
                                 {80, "To use this utility you need a blank", false},
                                 {88, "formatted disk. There is not enough", false},
                                 {96, "room to make the copy. Please use", false},
                                 {104, "\"Initialize a Disk\" to make a data", false},
                                 {112, "disk.", false},
                                 kEscKey});
// The ESC line has no full stop here, unlike kEscKey. With 32 characters instead of 33 it starts
// in column 4, not 3, so the shared constant would not match.
const Screen kDone = screenOf({kTitle,
                               {96, "PIXEMIZER was successfully copied.", true},
                               {192, "Press ESC to return to the Guide", true}});

// Collects the 25 rows after each line that reads "screen" and skips whatever else the trace
// holds. If the trace breaks off inside a screen, the rows left over stay empty and cannot equal a
// 40-character row.
std::vector<Screen> screensOf(const std::string& trace) {
    std::vector<Screen> screens;
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        if (line != "screen") continue;
        Screen s;
        for (auto& row : s) {
            std::getline(in, row);
            // Only a pair of bars is stripped. A row without both is kept as it came, so a
            // malformed trace shows up as a difference.
            if (row.size() >= 2 && row.front() == '|' && row.back() == '|')
                row = row.substr(1, row.size() - 2);
        }
        screens.push_back(s);
    }
    return screens;
}

std::string show(const Screen& s) {
    std::string out;
    for (const auto& row : s) out += "|" + row + "|\n";
    return out;
}

// Checks the number of screens first, because the loop uses the index of one list in the other. A
// failed ASSERT leaves just this function; the calling test goes on to its own checks.
void expectScreens(const std::string& trace, const std::vector<Screen>& expected) {
    const std::vector<Screen> got = screensOf(trace);
    ASSERT_EQ(got.size(), expected.size()) << trace;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "screen " << i << ", got\n"
                                       << show(got[i]) << "expected\n"
                                       << show(expected[i]);
}

// ---- disks -----------------------------------------------------------------------------

struct Source {
    std::string name;
    std::size_t size;        // bytes on the program disk
    std::size_t readBytes;   // what the copier reads of it
    std::size_t copiedSize;  // what it writes
};

// The expected table, with sizes chosen for the edges of 128-byte records. px.exe is read as 141
// records, 18048 bytes, so its 18000 bytes are followed by 48 zeros. pixem.pak is read as 185
// records, 23680 bytes, so the last 320 of its 24000 bytes are not copied.
std::vector<Source> programFiles() {
    std::vector<Source> files = {
        {"px.exe", 18000, 141 * 128, 18048},     // ends inside its last record
        {"pixem.pak", 24000, 185 * 128, 23680},  // longer than what is read
    };
    // Each data file is read as up to 256 bytes and written as 190. Number 5 is shorter than the
    // copy, number 7 is longer than even the read, and number 30 is empty, so its copy is 190
    // zeros.
    for (int n = 1; n <= 30; ++n) {
        std::size_t size = 190;
        if (n == 5) size = 100;
        if (n == 7) size = 300;
        if (n == 30) size = 0;
        files.push_back({copier::dataFileName(n), size, 256, 190});
    }
    // 43 records are 5504 bytes, enough for all 5406, and the copy is cut to the exact size rather
    // than to whole records. The same holds for the single byte of printmon.dat.
    files.push_back({"open.pak", 5406, 43 * 128, 5406});
    files.push_back({"printmon.dat", 1, 128, 1});
    return files;
}

// Bytes that are never zero, different for every file, so that padding shows.
Bytes contentOf(const std::string& name, std::size_t size) {
    Bytes b(size);
    // The hash need only agree within one run of the program, since expectCopies() computes the
    // contents again instead of storing them.
    const auto seed = static_cast<unsigned>(std::hash<std::string>{}(name));
    // The remainder plus 1 lies between 1 and 255. As 37 and 255 have no common factor, the
    // pattern repeats only after 255 bytes, so a record of 128 bytes in the wrong place changes
    // the result.
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>((seed + i * 37) % 255 + 1);
    return b;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they use
// the contents.
Bytes readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// What the first writing pass leaves on the blank disk: 41728 bytes.
constexpr std::int64_t kPass1Bytes = 18048 + 23680;
// 107263 bytes. After the first pass exactly 65535 are still free, the least that the second pass
// accepts.
constexpr std::int64_t kRoomForBothPasses = 65535 + kPass1Bytes;

// The copies present by the time the Guide disk is first asked for. The other files of the table
// follow in the second pass.
const std::set<std::string> kPass1 = {"px.exe", "pixem.pak"};

// Names from the table only. GUIDE.EXE and the font are on the program disk too but are not
// copied, so finding either on the blank disk fails the test.
std::set<std::string> allCopies() {
    std::set<std::string> names;
    for (const Source& s : programFiles()) names.insert(s.name);
    return names;
}

// Gives each test a program disk and a blank disk as two host folders. A test calls run() with a
// key script, then compares the trace and the blank folder. The blank folder keeps its files
// between runs of one test, so loops over cases must empty it themselves.
class Copy : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        root = fs::temp_directory_path() /
               ("progcopy_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        program = root / "program";
        blank = root / "blank";
        fs::create_directories(program);
        fs::create_directories(blank);
        for (const Source& s : programFiles())
            writeFile(program / s.name, contentOf(s.name, s.size));
        // The Guide disk prompt looks for this file; the table leaves it out.
        writeFile(program / "GUIDE.EXE", Bytes(1000, 0x4D));
        // The real font is needed because the expected screens are compared as text, which has to
        // be recognised from the drawn glyphs.
        fs::copy_file(fs::path(QZ_DISK_DIR) / "kqchrset.fnt", program / "kqchrset.fnt");
    }
    void TearDown() override { fs::remove_all(root); }

    // The program disk is the first of the two and is in the drive at the start; <SWAP> changes to
    // the other, and <DISK:1> and <DISK:2> select one directly. blankBytes limits only the blank
    // disk. The error text is also kept in errors for the failure messages.
    pc::RunResult run(std::string_view keys, std::int64_t blankBytes = kRoomForBothPasses) {
        pc::RunResult r =
            pc::runScripted(keys, {pc::folderDisk(program), pc::folderDisk(blank, blankBytes)},
                            [](pc::Machine& m) { copier::copyProgram(m); });
        errors = r.standardError;
        return r;
    }

    std::set<std::string> onBlank() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(blank)) names.insert(e.path().filename());
        return names;
    }

    // Each copy has the size of the table: what was read of its source, then zeros.
    void expectCopies(const std::set<std::string>& names) {
        // Comparing whole sets catches an unexpected file as well as a missing one.
        EXPECT_EQ(onBlank(), names);
        for (const Source& s : programFiles()) {
            if (!names.count(s.name)) continue;
            Bytes expected = contentOf(s.name, std::min(s.size, s.readBytes));
            // The resize either cuts or pads. pixem07.pxm has 256 bytes read and is cut to 190;
            // pixem05.pxm has 100 and gains 90 zeros.
            expected.resize(s.copiedSize, 0);
            const Bytes got = readAll(blank / s.name);
            ASSERT_EQ(got.size(), s.copiedSize) << s.name;
            EXPECT_EQ(got, expected) << s.name;
        }
    }

    fs::path root, program, blank;
    std::string errors;
};

TEST_F(Copy, CopiesEveryFileAtTheSizeOfTheTable) {
    // Other keys at a prompt, and ENTER at the done screen, do nothing.
    const pc::RunResult r = run("<SWAP>x <LEFT>\n<SWAP>\n<SWAP>\n\n\n<ESC>");
    EXPECT_EQ(r.status, 0) << errors;
    EXPECT_EQ(errors, "");
    // The trace has one screen per key read, while disk changes add none. The keys x, space,
    // <LEFT> and ENTER account for the four blank disk prompts, and two ENTERs and ESC for the
    // three done screens.
    expectScreens(r.trace, {kBlankDiskPrompt, kBlankDiskPrompt, kBlankDiskPrompt, kBlankDiskPrompt,
                            kGuideDiskPrompt, kBlankDiskPrompt, kDone, kDone, kDone});
    expectCopies(allCopies());
    // Checks the padding directly, without the calculation in expectCopies().
    const Bytes shortOne = readAll(blank / "pixem05.pxm");
    ASSERT_EQ(shortOne.size(), 190u);
    EXPECT_EQ(Bytes(shortOne.begin() + 100, shortOne.end()), Bytes(90, 0));
}

TEST_F(Copy, EscAtEachPromptLeavesWithWhatWasWritten) {
    struct Case {
        std::string_view keys;
        std::vector<Screen> screens;
        std::set<std::string> copies;
    };
    // In the third case the second pass has been read from the program disk but not yet written,
    // so ESC leaves just the first pass's two files.
    const Case cases[] = {
        {"<ESC>", {kBlankDiskPrompt}, {}},
        {"<SWAP>\n<ESC>", {kBlankDiskPrompt, kGuideDiskPrompt}, kPass1},
        {"<SWAP>\n<SWAP>\n<SWAP><ESC>",
         {kBlankDiskPrompt, kGuideDiskPrompt, kBlankDiskPrompt},
         kPass1},
        {"<SWAP>\n<SWAP>\n<SWAP>\n<ESC>",
         {kBlankDiskPrompt, kGuideDiskPrompt, kBlankDiskPrompt, kDone},
         allCopies()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // All cases share one fixture, so the copies of the previous case must go before the names
        // are compared again.
        for (const auto& e : fs::directory_iterator(blank)) fs::remove(e.path());
        const pc::RunResult r = run(c.keys);
        EXPECT_EQ(r.status, 0) << errors;
        expectScreens(r.trace, c.screens);
        expectCopies(c.copies);
    }
}

TEST_F(Copy, EachWritingPassNeedsRoomFor65535Bytes) {
    struct Case {
        std::int64_t blankBytes;
        std::string_view keys;
        std::vector<Screen> screens;
        std::set<std::string> copies;
    };
    // The limit is a fixed amount, not the size of the files: the first pass writes only 41728
    // bytes, yet 65534 free are refused. With 65535 the first pass runs and leaves 23807, too few
    // for the second pass although its files total 11107. One byte below kRoomForBothPasses leaves
    // 65534, again refused.
    const Case cases[] = {
        // ENTER does nothing at the no-room screen.
        {65534, "<SWAP>\n\n\n<ESC>", {kBlankDiskPrompt, kNoRoom, kNoRoom, kNoRoom}, {}},
        {65535,
         "<SWAP>\n<SWAP>\n<SWAP>\n<ESC>",
         {kBlankDiskPrompt, kGuideDiskPrompt, kBlankDiskPrompt, kNoRoom},
         kPass1},
        {kRoomForBothPasses - 1,
         "<SWAP>\n<SWAP>\n<SWAP>\n<ESC>",
         {kBlankDiskPrompt, kGuideDiskPrompt, kBlankDiskPrompt, kNoRoom},
         kPass1},
        {kRoomForBothPasses,
         "<SWAP>\n<SWAP>\n<SWAP>\n<ESC>",
         {kBlankDiskPrompt, kGuideDiskPrompt, kBlankDiskPrompt, kDone},
         allCopies()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blankBytes);
        for (const auto& e : fs::directory_iterator(blank)) fs::remove(e.path());
        const pc::RunResult r = run(c.keys, c.blankBytes);
        EXPECT_EQ(r.status, 0) << errors;
        expectScreens(r.trace, c.screens);
        expectCopies(c.copies);
    }
}

TEST_F(Copy, AnEmptyDriveHasNoRoom) {
    // An empty drive gives the no-room screen and a normal exit, not a runtime error.
    pc::RunResult r = run("<EJECT>\n\n<ESC>");
    EXPECT_EQ(r.status, 0) << errors;
    expectScreens(r.trace, {kBlankDiskPrompt, kNoRoom, kNoRoom});
    expectCopies({});

    // Ejecting at the second request instead keeps the copies already made by the first pass.
    r = run("<SWAP>\n<SWAP>\n<EJECT>\n<ESC>");
    EXPECT_EQ(r.status, 0) << errors;
    expectScreens(r.trace, {kBlankDiskPrompt, kGuideDiskPrompt, kBlankDiskPrompt, kNoRoom});
    expectCopies(kPass1);
}

TEST_F(Copy, TheGuideDiskPromptRepeatsUntilGuideExeIsFound) {
    // Still the blank disk, then no disk, then the program disk.
    const pc::RunResult r = run("<SWAP>\n\n<EJECT>\n<DISK:1>\n<SWAP>\n<ESC>");
    EXPECT_EQ(r.status, 0) << errors;
    // Three Guide disk prompts for three ENTERs. The blank disk already holds px.exe and pixem.pak
    // by then, and these do not make it pass as the Guide disk.
    expectScreens(r.trace, {kBlankDiskPrompt, kGuideDiskPrompt, kGuideDiskPrompt, kGuideDiskPrompt,
                            kBlankDiskPrompt, kDone});
    expectCopies(allCopies());
}

// Maps names to contents, so comparing two of these maps shows files added, removed or changed.
std::map<std::string, Bytes> filesOf(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename()] = readAll(e.path());
    return files;
}

TEST_F(Copy, TheProgramDiskIsNeverTakenForTheBlankDisk) {
    const auto programDisk = filesOf(program);
    // ENTER without a swap at the first request, then the program disk put in at the second.
    pc::RunResult r = run("\n<SWAP>\n<SWAP>\n<DISK:1>\n<DISK:2>\n<ESC>");
    EXPECT_EQ(r.status, 0) << errors;
    expectScreens(r.trace, {kBlankDiskPrompt, kBlankDiskPrompt, kGuideDiskPrompt, kBlankDiskPrompt,
                            kBlankDiskPrompt, kDone});
    expectCopies(allCopies());
    EXPECT_EQ(filesOf(program), programDisk);

    // The program disk's folder named twice: the second disk is the program disk too.
    const pc::Disk disk = pc::folderDisk(program);
    r = pc::runScripted("<SWAP>\n<SWAP>\n<ESC>", {disk, disk},
                        [](pc::Machine& m) { copier::copyProgram(m); });
    // This run bypasses run(), so its error text is in the result and not in errors.
    EXPECT_EQ(r.status, 0) << r.standardError;
    expectScreens(r.trace, {kBlankDiskPrompt, kBlankDiskPrompt, kBlankDiskPrompt});
    EXPECT_EQ(filesOf(program), programDisk);
}

TEST_F(Copy, AMissingSourceFileEndsWithItsRuntimeError) {
    struct Case {
        std::string_view missing;
        std::string_view keys;
        std::vector<Screen> screens;
        std::set<std::string> copies;
    };
    // The first three files are opened before the first prompt, hence no keys and no screens. The
    // other two fail after ENTER at the Guide disk prompt. No copy of the second pass exists even
    // when printmon.dat, the last of the table, is missing, so that pass reads everything before
    // it writes.
    const Case cases[] = {
        {"kqchrset.fnt", "", {}, {}},
        {"px.exe", "", {}, {}},
        {"pixem.pak", "", {}, {}},
        {"pixem17.pxm", "<SWAP>\n<SWAP>\n", {kBlankDiskPrompt, kGuideDiskPrompt}, kPass1},
        {"printmon.dat", "<SWAP>\n<SWAP>\n", {kBlankDiskPrompt, kGuideDiskPrompt}, kPass1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        for (const auto& e : fs::directory_iterator(blank)) fs::remove(e.path());
        const fs::path aside = root / "aside";
        // Moved out of the program folder and put back right after the run, so each case lacks
        // only its own file.
        fs::rename(program / c.missing, aside);
        const pc::RunResult r = run(c.keys);
        fs::rename(aside, program / c.missing);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(errors, "Runtime error 2 at open " + std::string(c.missing) + "\n");
        expectScreens(r.trace, c.screens);
        expectCopies(c.copies);
    }
}

// A disk that takes fewer bytes than written fails as a full disk instead of leaving a
// short copy behind a success screen; what fitted stays.
TEST(RecordFiles, AShortWriteIsARuntimeError) {
    const fs::path dir =
        fs::temp_directory_path() / ("progcopy_full_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    qz_test::ScriptedHost host;
    pc::Machine m(host);
    // 300 bytes hold the first file's two records, 256 bytes, and 44 bytes of the second file.
    m.drive.disks = {pc::folderDisk(dir, 300)};
    const Bytes data(2 * 128, 0x11);
    // Stays -1 if no write fails, which the check for 72 would then report.
    int status = -1;
    // Declared outside the try block so that its handle can still be closed after the exception.
    copier::RecordFile f;
    try {
        f = copier::createForWriting(m, "px.exe", 128);
        copier::writeRecords(m, f, data, 2);
        copier::closeFile(m, f);
        f = copier::createForWriting(m, "pixem.pak", 128);
        copier::writeRecords(m, f, data, 2);
    } catch (const pc::ProgramExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 72);
    EXPECT_EQ(host.standardError, "Runtime error 72 at write pixem.pak\n");
    EXPECT_EQ(fs::file_size(dir / "px.exe"), 256u);
    EXPECT_EQ(fs::file_size(dir / "pixem.pak"), 44u);
    // The failed write skipped closeFile() for the second file, so its handle is closed here.
    pc::dosClose(m, f.handle);
    fs::remove_all(dir);
}

}  // namespace
