// Headless runs: the trace, the virtual clock, drive actions, the WAV and the screenshot.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/devices/speaker.h"
#include "pc/devices/video.h"
#include "pc/hosts/headless/headless.h"
#include "pc/hosts/shared/clock.h"
#include "pc/hosts/shared/image.h"
#include "pc/run.h"
#include "tests/support/scratch_disk.h"

namespace fs = std::filesystem;

namespace {

using TempDir = qz_test::ScratchDisk;

// The cursor is set before each character because the BIOS call that writes a character with its
// attribute leaves the cursor where it was; without that the whole text would land in one cell.
// This also lets a test fill the last cell, row 24 and column 39, without a scroll.
void writeAt(pc::Machine& m, int row, int column, std::string_view text) {
    for (char ch : text) {
        pc::setCursorPosition(m.video, row, column++);
        pc::writeCharAndAttribute(m.video, static_cast<std::uint8_t>(ch), 3, 1);
    }
}

// The newline that ends the trace adds no empty last element, so "exit 0\n" gives one line, and an
// empty text gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The expected form of one screen row in the trace: 40 cells between bars. Shorter text is padded
// with spaces, and anything past 40 bytes is cut.
std::string row(std::string_view cells) {
    std::string r(cells);
    r.resize(40, ' ');
    return "|" + r + "|";
}

// "screen" and its 25 rows, with the given rows holding text.
std::vector<std::string> screen(std::vector<std::pair<int, std::string>> texts = {}) {
    std::vector<std::string> out{"screen"};
    for (int r = 0; r < 25; ++r) {
        std::string cells;
        // Rows not listed stay blank; if a row is listed twice, the later text wins.
        for (const auto& [at, text] : texts)
            if (at == r) cells = text;
        out.push_back(row(cells));
    }
    return out;
}

// Chains the parts of an expected trace. A bare braced list cannot be an operand of an operator,
// which is why the callers spell out the vector type for the lines between screens. The left side
// is taken by value, so appending to it leaves the caller's vector as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Trace, ScreensKeysTonesAndTheExitStatusLast) {
    // The script holds three keys: H, the space itself, which the trace writes as <CODE:32>, and
    // the left arrow. Each wait for a key puts the screen in the trace before the key, so text
    // written after one read shows up only at the next.
    const auto result = pc::runScripted("H <LEFT>", {}, [](pc::Machine& m) {
        pc::setVideoMode(m.video, 4);
        writeAt(m, 1, 4, "WELCOME");
        const std::uint8_t first = pc::dosReadKey(m);
        pc::speakerBurst(m, 100, 20);
        pc::speakerBurst(m, 250, 20);
        writeAt(m, 3, 0, std::string(1, static_cast<char>(first)));
        pc::dosReadKey(m);
        writeAt(m, 24, 39, "!");
        // An extended key takes two reads, 0 and then its scan code, 75 for the left arrow. The
        // second read belongs to the same key, so it adds neither a screen nor a key line. Had the
        // pair not matched, the program would return and the status would be 0 instead of 7.
        if (pc::dosReadKey(m) == 0 && pc::dosReadKey(m) == 75) pc::dosExit(m, 7);
    });
    EXPECT_EQ(result.status, 7);
    const auto expected =
        screen({{1, "    WELCOME"}}) + std::vector<std::string>{"key H", "tone 100", "tone 250"} +
        screen({{1, "    WELCOME"}, {3, "H"}}) + std::vector<std::string>{"key <CODE:32>"} +
        screen({{1, "    WELCOME"}, {3, "H"}, {24, std::string(39, ' ') + "!"}}) +
        std::vector<std::string>{"key <LEFT>", "exit 7"};
    EXPECT_EQ(lines(result.trace), expected);
}

TEST(Trace, AScriptThatRunsOutEndsWith124AfterTheLastScreen) {
    const auto result = pc::runScripted("A", {}, [](pc::Machine& m) {
        pc::setVideoMode(m.video, 4);
        for (;;) {
            // The key is read before writeAt is entered, so the first screen in the trace is blank
            // and the second shows the A. The loop has no exit of its own: the second read finds
            // the script empty and ends the run from inside dosReadKey.
            writeAt(m, 0, 0, std::string(1, static_cast<char>(pc::dosReadKey(m))));
        }
    });
    EXPECT_EQ(result.status, 124);
    EXPECT_EQ(lines(result.trace), screen() + std::vector<std::string>{"key A"} +
                                       screen({{0, "A"}}) + std::vector<std::string>{"exit 124"});
}

TEST(Trace, AProgramThatReturnsExitsWithZero) {
    // Without a wait for a key there is no screen in the trace either, so the exit line is all of
    // it.
    const auto result = pc::runScripted("", {}, [](pc::Machine&) {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.trace, "exit 0\n");
}

TEST(Session, ScriptKeysAreNeverLostToTheDiscardingOfTypedAhead) {
    std::string got;
    pc::runScripted("AB", {}, [&](pc::Machine& m) {
        // Each round first throws away what was typed ahead, as a program does before a question,
        // and then waits for the answer. Script keys must not count as available: otherwise the
        // inner loop of the first round would swallow both A and B and nothing would be left to
        // answer with.
        for (int i = 0; i < 2; ++i) {
            while (pc::dosKeyAvailable(m)) pc::dosReadKey(m);
            got += static_cast<char>(pc::dosReadKey(m));
        }
    });
    EXPECT_EQ(got, "AB");
}

TEST(Session, DriveActionsComeBeforeTheNextKey) {
    TempDir dir;
    std::vector<pc::Disk> disks;
    for (const char* name : {"one", "two", "three"}) {
        fs::create_directory(dir / name);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its folder becomes a disk. Each folder holds one file named after it, which tells
        // the program which disk is in the drive.
        std::ofstream(dir / name / (std::string(name) + ".txt")) << name;
        disks.push_back(pc::folderDisk(dir / name));
    }
    std::vector<std::string> seen;
    // The run starts with disk 1. The first swap gives disk 2 for a; disk 3 goes in and is ejected
    // before b, which finds the drive empty; a swap from an empty drive gives disk 1 for c. The
    // last swap is still carried out although no key follows it.
    const auto result =
        pc::runScripted("<SWAP>a<DISK:3><EJECT>b<SWAP>c<SWAP>", disks, [&](pc::Machine& m) {
            for (;;) {
                pc::dosReadKey(m);
                // "none" stays when the drive is empty. The search asks for .TXT while the files
                // end in .txt, so it also relies on names matching whatever their case.
                std::string found = "none";
                for (const char* name : {"one", "two", "three"})
                    if (pc::dosFindFirst(m, std::string(name) + ".TXT") == 0) found = name;
                seen.push_back(found);
            }
        });
    EXPECT_EQ(result.status, 124);
    EXPECT_EQ(seen, (std::vector<std::string>{"two", "none", "one"}));
    // Drops the screen rows and keeps the order of events: the screen is recorded when the wait
    // begins, then the drive actions ahead of the key, then the key. The fourth wait has a screen
    // and a disk line but no key, so seen holds only three names.
    std::vector<std::string> events;
    for (const std::string& line : lines(result.trace))
        if (line.rfind("disk", 0) == 0 || line.rfind("key", 0) == 0 || line == "screen" ||
            line.rfind("exit", 0) == 0)
            events.push_back(line);
    EXPECT_EQ(events, (std::vector<std::string>{"screen", "disk 2", "key a", "screen", "disk 3",
                                                "disk none", "key b", "screen", "disk 1", "key c",
                                                "screen", "disk 2", "exit 124"}));
}

// A run that ends early says how far into its script it got, so that the next run can start
// there: the keys taken and the drive actions carried out before them.
TEST(Session, AHeadlessRunTellsHowMuchOfItsScriptItTook) {
    const std::vector<pc::Disk> disks{pc::folderDisk(".")};
    const auto readKeys = [](int count) {
        // The count is captured by value because the returned program runs after readKeys has
        // returned.
        return [count](pc::Machine& m) {
            for (int i = 0; i < count; ++i) pc::dosReadKey(m);
            pc::dosExit(m, 3);
        };
    };
    pc::Settings settings;
    settings.keysText = "a<SWAP>b<EJECT>";
    settings.disks = disks;
    // Each case gives the reads, the items taken and the status. One read takes a; two take a, the
    // swap and b, which makes 3, and leave the eject alone; the third read carries out the eject
    // as item 4 and then finds no key, so the run ends with 124 before dosExit is reached.
    for (const auto& [keys, taken, status] :
         {std::tuple{1, 1u, 3}, std::tuple{2, 3u, 3}, std::tuple{3, 4u, 124}}) {
        const pc::RunResult run = pc::runHeadless(settings, readKeys(keys));
        EXPECT_EQ(run.status, status) << keys;
        EXPECT_EQ(run.scriptItemsTaken, taken) << keys;
        EXPECT_EQ(run.trace, "") << "kept only when asked for";
    }
}

TEST(Session, ADiskNumberBeyondTheDisksIsABadScript) {
    bool ran = false;
    // The script is checked against the disks before the program starts, so the good key on its
    // first line is not handed out either.
    const auto result =
        pc::runScripted("a\n<DISK:2>", {pc::folderDisk(".")}, [&](pc::Machine&) { ran = true; });
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(ran);
}

// A script that cannot be read twice (a device, a pipe) is read as the keys are taken.
TEST(Session, AScriptWithoutEndIsReadOnlyAsFarAsKeysAreTaken) {
    pc::Settings endless;
    endless.keysPath = "/dev/zero";
    int taken = 0;
    // The limit is tested before the read, so exactly 1000 reads are made and the program then
    // returns, which gives status 0. A host that read the whole script first would never get as
    // far as starting it.
    EXPECT_EQ(pc::runProgram(endless,
                             [&](pc::Machine& m) {
                                 while (taken < 1000 && pc::dosReadKey(m) == 0) ++taken;
                             }),
              0);
    EXPECT_EQ(taken, 1000);

    // A fault in a pipe's script ends the run when it is met, with the one-line message.
    int fds[2];
    // The nine bytes fit in the pipe's buffer, so the write does not wait for a reader. The write
    // end is closed before the run so that the reader can meet the end of the script, and the read
    // end stays open until the run is over because the /dev/fd path refers to it.
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "AB<ENTR>C";
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    TempDir dir;
    pc::Settings piped;
    piped.keysPath = "/dev/fd/" + std::to_string(fds[0]);
    piped.tracePath = (dir / "trace").string();
    std::string got;
    testing::internal::CaptureStderr();
    const int status = pc::runProgram(piped, [&](pc::Machine& m) {
        for (;;) got += static_cast<char>(pc::dosReadKey(m));
    });
    const std::string err = testing::internal::GetCapturedStderr();
    ::close(fds[0]);
    EXPECT_EQ(status, 2);
    // The two keys ahead of the fault were handed out before it was met; the C after it never
    // arrives. The fault is placed at column 3, where the bracket opens.
    EXPECT_EQ(got, "AB");
    EXPECT_EQ(err, "PC_KEYS=" + *piped.keysPath + ": line 1, column 3: unknown key: <ENTR>\n");
    std::ifstream in(dir / "trace");
    const std::string trace((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(trace.ends_with("exit 2\n")) << trace;
}

TEST(VirtualClock, ToneAndKeyLengths) {
    pc::DosTime start, afterTone, later;
    pc::runScripted("x", {}, [&](pc::Machine& m) {
        start = pc::dosGetTime(m);
        pc::speakerBurst(m, 250, 20);  // 40 * 250 * 17 / 4772727 s, about 35.6 ms
        afterTone = pc::dosGetTime(m);
        pc::dosReadKey(m);  // 100 ms
        later = pc::dosGetTime(m);
    });
    EXPECT_EQ(start.hours + start.minutes + start.seconds + start.hundredths, 0);
    // Hundredths are cut off, not rounded: 35.6 ms reads as 3. The key's 100 ms are added to the
    // exact time and not to the reading, so 135.6 ms reads as 13.
    EXPECT_EQ(afterTone.hundredths, 3);
    EXPECT_EQ(later.hundredths, 13);
    EXPECT_EQ(later.seconds, 0);
}

TEST(VirtualClock, TimeOfDay) {
    pc::VirtualClock clock;
    clock.seconds = 3661.5;
    const pc::DosTime t = pc::readVirtualClock(clock);
    EXPECT_EQ(t.hours, 1);
    EXPECT_EQ(t.minutes, 1);
    EXPECT_EQ(t.seconds, 1);
    EXPECT_EQ(t.hundredths, 50);
    // In binary this sum is slightly more than 0.3; the error must not show up as a different
    // hundredth.
    clock.seconds = 0.1 + 0.2;
    EXPECT_EQ(pc::readVirtualClock(clock).hundredths, 30);
}

TEST(VirtualClock, MovesForAProgramThatKeepsReadingIt) {
    pc::VirtualClock clock;
    clock.seconds = 0.1;
    // Reads between tones and keys see one time, as a strict reading of the clock would...
    for (int i = 0; i < 255; ++i) ASSERT_EQ(pc::readVirtualClock(clock).hundredths, 10) << i;
    // ...but a loop that waits for it to change is not stuck for ever.
    int reads = 0;
    while (pc::readVirtualClock(clock).hundredths == 10) ASSERT_LT(++reads, 1000);
    // The clock moved by a single hundredth, and the loop's last reading still holds on the next
    // one.
    EXPECT_EQ(pc::readVirtualClock(clock).hundredths, 11);
    // Any tone or key restarts the count.
    clock.seconds = 0.5;
    for (int i = 0; i < 255; ++i) ASSERT_EQ(pc::readVirtualClock(clock).hundredths, 50);
}

TEST(VirtualClock, AProgramThatWaitsForTheTimeToChangeEnds) {
    int hundredths = -1;
    const pc::RunResult run = pc::runScripted("", {}, [&](pc::Machine& m) {
        const int start = pc::dosGetTime(m).hundredths;
        // The empty script does no harm here, since the program never waits for a key: it returns
        // by itself with status 0 and not 124.
        while ((hundredths = pc::dosGetTime(m).hundredths) == start) {
        }
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(hundredths, 1);
}

struct Wav {
    std::vector<std::int16_t> samples;
    std::uint32_t riffSize = 0, dataSize = 0, rate = 0;
    std::uint16_t format = 0, channels = 0, bits = 0;
};

Wav readWav(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    Wav wav;
    // A missing or short file comes back as all zeros, so the lookups below stay within the bytes
    // and the caller's checks of format and rate fail instead.
    if (bytes.size() < 44) return wav;
    const auto u32 = [&](std::size_t at) {
        // WAV numbers have their low byte first. The top byte is made unsigned before its shift,
        // since as an int a value of 0x80 or more would reach the sign bit.
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    };
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    };
    // The fixed offsets hold only for the plain 44-byte header, with the data chunk right after a
    // 16-byte format chunk; these checks catch any other layout.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    wav.riffSize = u32(4);
    wav.format = u16(20);
    wav.channels = u16(22);
    wav.rate = u32(24);
    wav.bits = u16(34);
    wav.dataSize = u32(40);
    EXPECT_EQ(bytes.size(), 44 + wav.dataSize);
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(static_cast<std::int16_t>(u16(at)));
    return wav;
}

// Sign changes between nonzero samples.
int crossings(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int count = 0, last = 0;
    // Zero samples are skipped and the last sign is remembered across them, so a wave that passes
    // through zero counts once: 5, 0, -3, -2, 4 has two changes. Silence adds none, and a range
    // past the end is cut to the samples there are.
    for (std::size_t i = from; i < to && i < s.size(); ++i) {
        const int sign = (s[i] > 0) - (s[i] < 0);
        if (sign != 0 && last != 0 && sign != last) ++count;
        if (sign != 0) last = sign;
    }
    return count;
}

// The program has to return by itself and the keys have to suffice for its reads, since a script
// that runs out gives 124 and fails the check here. The file is read only after the run has ended.
Wav runForWav(const TempDir& dir, std::string_view keys, const pc::Program& program) {
    pc::Settings settings;
    settings.keysText = std::string(keys);
    settings.wavPath = (dir / "sound.wav").string();
    EXPECT_EQ(pc::runProgram(settings, program), 0);
    return readWav(dir / "sound.wav");
}

TEST(Wav, ABurstOfOneHundredIsAbout1404HzFor14ms) {
    TempDir dir;
    const Wav wav = runForWav(dir, "", [](pc::Machine& m) { pc::speakerBurst(m, 100, 20); });
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.riffSize, 36 + wav.dataSize);
    EXPECT_EQ(wav.dataSize, 2 * wav.samples.size());

    const double seconds = static_cast<double>(wav.samples.size()) / 44100.0;
    // A burst lasts 40 * 100 * 17 / 4772727 s, about 14.25 ms. Its 20 periods are 40 half-waves
    // with 39 boundaries between them, so adding 1 and halving gives the periods back for the
    // frequency below.
    EXPECT_NEAR(seconds * 1000.0, 14.2, 0.1);
    // 20 periods: 39 sign changes inside the burst.
    const int changes = crossings(wav.samples, 0, wav.samples.size());
    EXPECT_EQ(changes, 39);
    EXPECT_NEAR((changes + 1) / 2.0 / seconds, 1404.0, 10.0);
    // It starts from zero, without a click.
    EXPECT_EQ(wav.samples.front(), 0);
    int peak = 0;
    for (auto v : wav.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 4000);
    EXPECT_LT(peak, 16000);
}

TEST(Wav, ConsecutiveBurstsFollowWithoutGapAndKeysLeaveSilence) {
    TempDir dir;
    const Wav wav = runForWav(dir, "k", [](pc::Machine& m) {
        for (int i = 0; i < 3; ++i) pc::speakerBurst(m, 100, 20);
        pc::dosReadKey(m);
        pc::speakerBurst(m, 250, 20);
    });
    const double unit = 17 / 4772727.0;
    const double first = 3 * 40 * 100 * unit * 44100;  // samples of the three bursts
    // The 0.1 is the silence of one key. In samples, the three bursts end near 1884.96, the second
    // tone starts near 6294.96 and the sound ends near 7865.76, which the file rounds up to 7866.
    const double secondStart = (3 * 40 * 100 * unit + 0.1) * 44100;
    const double end = secondStart + 40 * 250 * unit * 44100;
    EXPECT_EQ(wav.samples.size(), static_cast<std::size_t>(std::ceil(end)));
    // Three bursts have 39 changes each, and each of the two joins adds one: 119. A join that
    // repeated or dropped a half-wave would change the count.
    EXPECT_EQ(crossings(wav.samples, 0, static_cast<std::size_t>(first) + 1), 119);
    // The joins are no steeper than the wave itself: no clicks between the bursts.
    const auto steepest = [&](std::size_t from, std::size_t to) {
        int most = 0;
        for (std::size_t i = from; i + 1 < to; ++i)
            most = std::max(most, std::abs(wav.samples[i + 1] - wav.samples[i]));
        return most;
    };
    // Sample 628, where the second burst begins. The yardstick is the steepest step well inside
    // the first burst, and the joins may exceed it by 5 percent; the product is formed before the
    // division, so the integers do not reduce 21 / 20 to 1.
    const auto join = static_cast<std::size_t>(first / 3);
    EXPECT_LE(steepest(join - 3, join + 3), steepest(20, join - 20) * 21 / 20);
    EXPECT_LE(steepest(2 * join - 3, 2 * join + 3), steepest(20, join - 20) * 21 / 20);
    // Starts two samples late, because the samples around the end of the third burst may still
    // belong to the tone.
    for (auto i = static_cast<std::size_t>(first) + 2; i < static_cast<std::size_t>(secondStart);
         ++i)
        ASSERT_EQ(wav.samples[i], 0) << i;
    EXPECT_EQ(crossings(wav.samples, static_cast<std::size_t>(secondStart), wav.samples.size()),
              39);
}

TEST(Screenshot, TheLastScreenInThePaletteColours) {
    TempDir dir;
    pc::Settings settings;
    settings.keysText = "";
    settings.screenshotPath = (dir / "last.png").string();
    const int status = pc::runProgram(settings, [](pc::Machine& m) {
        pc::setVideoMode(m.video, 4);
        // The points lie on different edges and rows and each has its own colour, so swapped axes
        // or a wrong row length would show. The neighbour at (1, 0) is left unpainted to check the
        // background.
        pc::setPixel(m.video.frame, 0, 0, 1);
        pc::setPixel(m.video.frame, 319, 1, 2);
        pc::setPixel(m.video.frame, 5, 199, 3);
        pc::dosReadKey(m);  // the script has run out: the screen is still saved
    });
    EXPECT_EQ(status, 124);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, settings.screenshotPath->c_str()));
    EXPECT_EQ(image.width, 320u);
    EXPECT_EQ(image.height, 200u);
    EXPECT_EQ(image.colormap_entries, 4u);
    // The format is set between the two libpng calls so that the palette image is converted to
    // three bytes a pixel. It also decides PNG_IMAGE_SIZE, so it must come before the buffer is
    // made.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    const auto at = [&](int x, int y) {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * 320 + x) * 3];
        return pc::Rgb{p[0], p[1], p[2]};
    };
    const auto same = [](pc::Rgb a, pc::Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    EXPECT_TRUE(same(at(0, 0), pc::kPalette[1]));
    EXPECT_TRUE(same(at(319, 1), pc::kPalette[2]));
    EXPECT_TRUE(same(at(5, 199), pc::kPalette[3]));
    EXPECT_TRUE(same(at(1, 0), pc::kPalette[0]));
}

// An image of its own palette (the icons): the same RGBA pixels back, the see-through ones too,
// and a palette PNG cannot hold refused.
TEST(Png, AnIndexedImageReadsBackAsItsColours) {
    TempDir dir;
    const std::vector<pc::PngColour> palette = {
        {0, 0, 0, 0}, {0x55, 0xFF, 0xFF, 255}, {0xFF, 0x55, 0xFF, 128}, {1, 2, 3, 255}};
    // Each palette entry is used twice, in reverse order on the second row, so both the row order
    // and the alpha values 0, 128 and 255 are checked.
    const std::vector<std::uint8_t> indices = {0, 1, 2, 3, 3, 2, 1, 0};  // 4 x 2
    const std::string path = (dir / "i.png").string();
    ASSERT_TRUE(pc::writePng(
        path, 4, 2, pc::PngPixels::Indexed,
        [&](int y) { return &indices[static_cast<std::size_t>(y) * 4]; }, palette));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.colormap_entries, 4u);
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const pc::PngColour& c = palette[indices[i]];
        const pc::PngColour read{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
        EXPECT_TRUE(read == c) << "pixel " << i;
    }
    // One more than the 256 entries a PNG palette can have. The pixels are the good ones from
    // above, so only the palette can be the reason for the refusal, and no file may be left
    // behind.
    const std::vector<pc::PngColour> tooMany(257, pc::PngColour{0, 0, 0, 255});
    EXPECT_FALSE(pc::writePng((dir / "none.png").string(), 4, 2, pc::PngPixels::Indexed,
                              [&](int y) { return &indices[static_cast<std::size_t>(y) * 4]; },
                              tooMany));
    EXPECT_FALSE(fs::exists(dir / "none.png"));
}

// A device that refuses the bytes fails the write, and is not removed as a file begun would be.
TEST(Screenshot, AFailedWriteToADeviceLeavesTheDevice) {
    // Not every system has this device, which fails each write as if the disk were full.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    EXPECT_FALSE(pc::writeFramePng(pc::FrameBuffer{}, "/dev/full"));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

}  // namespace

namespace {

TEST(StandardError, WhatTheProgramWritesToHandleTwoIsKept) {
    const pc::RunResult r = pc::runScripted("", {}, [](pc::Machine& m) {
        const std::string text = "Runtime error 2 at open px.exe\n";
        // The result of the write is the number of bytes taken. The text must come back unchanged,
        // with its newline, in a field of its own apart from the trace.
        EXPECT_EQ(pc::dosWrite(m, pc::kStandardError,
                               {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
                  static_cast<int>(text.size()));
        pc::dosExit(m, 2);
    });
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.standardError, "Runtime error 2 at open px.exe\n");
}

}  // namespace
