// The host settings: defaults, drive A's disks, and every bad setting, both read directly
// and through the built programs (exit status and the one line on stderr).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pc/devices/disk_files.h"
#include "pc/devices/dos.h"
#include "pc/hosts/shared/session.h"
#include "pc/hosts/shared/settings_detail.h"
#include "tests/support/run_built.h"
#include "tests/support/scratch_disk.h"

namespace fs = std::filesystem;

namespace {

using TempDir = qz_test::ScratchDisk;

using Env = std::map<std::string, std::string>;

// Drive A is the current folder unless the case names its disks.
pc::SettingsOutcome read(Env vars, bool stdinTty = false, bool stdoutTty = false) {
    // try_emplace leaves a PC_DRIVE_A given by the case alone. Without the added one, readSettings
    // would look for the program's default disks, which the tests using this helper do not set up.
    vars.try_emplace("PC_DRIVE_A", ".");
    pc::HostEnvironment env;
    // The pointers handed out lead into the strings of `vars`, so the map must stay alive and
    // unchanged while readSettings runs. An absent name gives null and a name set to "" gives an
    // empty string, so a case can tell the two apart.
    env.variable = [&vars](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
    env.stdinIsTerminal = stdinTty;
    env.stdoutIsTerminal = stdoutTty;
    return pc::readSettings(env);
}

// folder() may give null. The empty path returned then makes a comparison with the expected folder
// fail as an ordinary mismatch, where dereferencing the pointer would crash the test.
fs::path folderOf(const pc::Disk& disk) {
    const fs::path* folder = disk.files->folder();
    return folder ? *folder : fs::path();
}

// The free space of a disk whose folder is empty: the floppy's size, or without one about
// what the file system holds free.
std::int64_t freeOn(const pc::Disk& disk) {
    return disk.files->freeBytes();
}
bool freeIsTheFileSystems(const pc::Disk& disk) {
    const auto available = static_cast<std::int64_t>(fs::space(folderOf(disk)).available);
    // The two readings are taken one after the other, and other processes may write in between, so
    // they need only agree to within 1 << 24 bytes, 16 MiB.
    return std::abs(freeOn(disk) - available) < (1 << 24);
}

// Fixes the order in which a display is chosen: PC_DISPLAY by name comes first, then a key script
// (no display), then a window when DISPLAY or WAYLAND_DISPLAY is set, then the terminal when both
// stdin and stdout are one.
TEST(Settings, TheDisplayByDefault) {
    using K = pc::DisplayKind;
    // The key script outranks DISPLAY: a scripted run opens no window even on a desktop.
    EXPECT_EQ(read({{"PC_KEYS", "k"}, {"DISPLAY", ":0"}}).settings->display, K::None);
    EXPECT_EQ(read({{"DISPLAY", ":0"}}).settings->display, K::Window);
    EXPECT_EQ(read({{"WAYLAND_DISPLAY", "wayland-0"}}).settings->display, K::Window);
    EXPECT_EQ(read({}, true, true).settings->display, K::Terminal);
    EXPECT_EQ(read({{"PC_DISPLAY", "terminal"}, {"DISPLAY", ":0"}}).settings->display, K::Terminal);
    EXPECT_EQ(read({{"PC_DISPLAY", "none"}}).settings->display, K::None);
    EXPECT_EQ(read({{"PC_DISPLAY", "text"}, {"DISPLAY", ":0"}}).settings->display, K::Text);

    // The terminal stands in for a window that cannot open only when the window was no more
    // than a guess and the terminal is there.
    EXPECT_TRUE(read({{"DISPLAY", ":0"}}, true, true).settings->terminalFallback);
    // stdin alone is not enough for the fallback, since the terminal host also has to draw on
    // stdout.
    EXPECT_FALSE(read({{"DISPLAY", ":0"}}, true, false).settings->terminalFallback);
    EXPECT_FALSE(
        read({{"PC_DISPLAY", "window"}, {"DISPLAY", ":0"}}, true, true).settings->terminalFallback);

    // In the three pairs at least one of stdin and stdout is no terminal, so the terminal cannot
    // be chosen. The fourth pair, both true, is the case above that gives K::Terminal.
    for (const auto& [in, out] : {std::pair{false, false}, {true, false}, {false, true}}) {
        // An empty DISPLAY counts as unset, which leaves nothing to guess from. The status is 1
        // here, while a setting with a bad value gives 2.
        const auto outcome = read({{"DISPLAY", ""}}, in, out);
        EXPECT_FALSE(outcome.settings);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.message.find("window, terminal, text or none"), std::string::npos);
    }
}

TEST(Settings, DriveAHoldsTheDisksInOrder) {
    TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "b");
    fs::create_directory(dir / "odd@name");
    // Colons separate the disks and a number after the last @ is the disk's size. "odd@name"
    // exists as a folder under its full name, so its @ starts no size, while "odd@name@100" splits
    // at the last @ into that same folder and 100 bytes.
    const auto outcome = read(
        {{"PC_KEYS", "k"},
         {"PC_DRIVE_A", (dir / "a").string() + ":" + (dir / "b@368640").string() + ":" +
                            (dir / "odd@name").string() + ":" + (dir / "odd@name@100").string()}});
    ASSERT_TRUE(outcome.settings) << outcome.message;
    const auto& disks = outcome.settings->disks;
    ASSERT_EQ(disks.size(), 4u);
    EXPECT_EQ(folderOf(disks[0]), dir / "a");
    // With no size given, the free space is that of the file system holding the folder.
    EXPECT_TRUE(freeIsTheFileSystems(disks[0]));
    EXPECT_EQ(folderOf(disks[1]), dir / "b");
    // The folder is empty, so the whole size given after the @ is free.
    EXPECT_EQ(freeOn(disks[1]), 368640);
    // An unnamed disk takes the last part of its folder's path, without the size.
    EXPECT_EQ(disks[1].name, "b");
    EXPECT_EQ(folderOf(disks[2]), dir / "odd@name");
    EXPECT_TRUE(freeIsTheFileSystems(disks[2]));
    // The same folder may be in the drive twice, each entry with its own size.
    EXPECT_EQ(folderOf(disks[3]), dir / "odd@name");
    EXPECT_EQ(freeOn(disks[3]), 100);
}

// Without PC_DRIVE_A: the program's own program disk beside the program, installed or in a
// build tree, and its data disk, made when missing, under $XDG_DATA_HOME or ~/.local/share;
// each named as the program names it.
TEST(Settings, TheDefaultDisksAreFoundBesideTheProgramAndMade) {
    TempDir dir;
    const fs::path installed = dir / "usr/bin", built = dir / "build/bin";
    // Path equality compares text and does not ask the file system, so any ".." is folded away
    // here to match the form in which the program disk's folder is expected back.
    const fs::path installedDisks = (installed / QZ_DISKS_FROM_BIN).lexically_normal();
    // Only the program disks and the home folder are made. The data disks are left out on purpose,
    // since the loop below checks that reading the settings creates them.
    for (const fs::path& d : {installed, installedDisks / "disk", installedDisks / "guide-disk",
                              built, dir / "build/disk", dir / "build/guide-disk", dir / "home"})
        fs::create_directories(d);
    // `game` keeps the default names of ProgramDisks, and `copier` replaces all four: folder and
    // name of the program disk, then folder and name of the data disk.
    const pc::ProgramDisks game{}, copier{"guide-disk", "Guide disk", "blank-disk", "blank disk"};
    // Unlike read(), this adds no PC_DRIVE_A, so the default disks are searched for, and it also
    // sets the program's folder, name and disks. `vars` may be a temporary of the call, since
    // readSettings has finished before that ends.
    const auto readFrom = [](const fs::path& folder, const Env& vars, const char* name,
                             const pc::ProgramDisks& disks = {}) {
        pc::HostEnvironment env;
        env.variable = [&vars](const char* n) -> const char* {
            const auto it = vars.find(n);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
        env.programFolder = folder;
        env.programName = name;
        env.disks = disks;
        return pc::readSettings(env);
    };
    const std::string home = dir / "home";
    // The cases pair the installed and the build layout with both sets of disk names. The last two
    // differ in XDG_DATA_HOME: an absolute path is used, but "relative/xdg" is ignored and the
    // data disk goes under HOME.
    const struct {
        fs::path folder;
        Env env;
        const char* program;
        pc::ProgramDisks disks;
        fs::path programDisk, dataDisk;
    } cases[] = {
        {installed,
         {{"HOME", home}},
         "quizzatron",
         game,
         installedDisks / "disk",
         dir / "home/.local/share/quizzatron/data-disk"},
        {installed,
         {{"HOME", home}},
         "progcopy",
         copier,
         installedDisks / "guide-disk",
         dir / "home/.local/share/progcopy/blank-disk"},
        {built,
         {{"HOME", home}, {"XDG_DATA_HOME", dir / "xdg"}},
         "progcopy",
         copier,
         dir / "build/guide-disk",
         dir / "xdg/progcopy/blank-disk"},
        {built,
         {{"HOME", home}, {"XDG_DATA_HOME", "relative/xdg"}},
         "quizzatron",
         game,
         dir / "build/disk",
         dir / "home/.local/share/quizzatron/data-disk"},
    };
    // The first and last case share one data disk folder under HOME. The first finds it missing
    // and has it made, the last finds it there, so both ways are covered and their order matters.
    for (const auto& c : cases) {
        Env vars = c.env;
        // A key script settles the display as none, so these cases do not depend on a desktop or a
        // terminal.
        vars["PC_KEYS"] = "k";
        const auto outcome = readFrom(c.folder, vars, c.program, c.disks);
        ASSERT_TRUE(outcome.settings) << outcome.message;
        const auto& disks = outcome.settings->disks;
        // The order is fixed: the program disk comes first and is write-protected, the data disk
        // second and can be written.
        ASSERT_EQ(disks.size(), 2u);
        EXPECT_EQ(folderOf(disks[0]), c.programDisk);
        EXPECT_TRUE(disks[0].writeProtected);
        EXPECT_EQ(disks[0].name, c.disks.programDiskName);
        EXPECT_EQ(folderOf(disks[1]), c.dataDisk);
        EXPECT_FALSE(disks[1].writeProtected);
        EXPECT_EQ(disks[1].name, c.disks.dataDiskName);
        EXPECT_TRUE(fs::is_directory(c.dataDisk));
    }
    EXPECT_EQ(game.programDiskName, "Zorvane disk");

    // Nothing was created under "elsewhere", so no program disk is found, and the message has to
    // name the place searched: for a program in elsewhere/bin, the folder elsewhere/disk.
    const auto noDisk = readFrom(dir / "elsewhere/bin", {{"PC_KEYS", "k"}, {"HOME", home}}, "q");
    EXPECT_EQ(noDisk.status, 2);
    EXPECT_NE(noDisk.message.find((dir / "elsewhere/disk").string()), std::string::npos)
        << noDisk.message;
    // With neither XDG_DATA_HOME nor HOME there is no place for the data disk. The program disk is
    // found here, so the refusal comes from the missing HOME alone.
    const auto noHome = readFrom(built, {{"PC_KEYS", "k"}}, "quizzatron");
    EXPECT_EQ(noHome.status, 2);
    EXPECT_NE(noHome.message.find("HOME"), std::string::npos) << noHome.message;
    // A plain file where the data folder should be makes it impossible to create the folders below
    // it.
    std::ofstream(dir / "file") << "not a folder";
    const auto blocked =
        readFrom(built, {{"PC_KEYS", "k"}, {"XDG_DATA_HOME", dir / "file"}}, "quizzatron");
    EXPECT_EQ(blocked.status, 2);
    EXPECT_NE(blocked.message.find((dir / "file").string()), std::string::npos) << blocked.message;
    // The message itself holds no line break. The tests of the built programs expect exactly one,
    // at the end of what reaches stderr.
    EXPECT_EQ(blocked.message.find('\n'), std::string::npos);
}

TEST(Settings, ADiskMayBeWriteProtectedAndNamed) {
    TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "with,comma");
    const std::string a = (dir / "a").string();
    // Options follow the folder and its size, separated by commas, in either order: the first
    // entry has ro before name, the second name before ro. In the last entry "with,comma" is an
    // existing folder, so its comma belongs to the name and only name=x is an option.
    const auto outcome =
        read({{"PC_KEYS", "k"},
              {"PC_DRIVE_A", a + ",ro,name=program disk:" + a + "@368640,name=data disk,ro:" + a +
                                 ",ro:" + (dir / "with,comma").string() + ",name=x"}});
    ASSERT_TRUE(outcome.settings) << outcome.message;
    const auto& disks = outcome.settings->disks;
    ASSERT_EQ(disks.size(), 4u);
    EXPECT_EQ(folderOf(disks[0]), dir / "a");
    EXPECT_TRUE(disks[0].writeProtected);
    EXPECT_EQ(disks[0].name, "program disk");
    EXPECT_EQ(freeOn(disks[1]), 368640);
    EXPECT_TRUE(disks[1].writeProtected);
    EXPECT_EQ(disks[1].name, "data disk");
    EXPECT_TRUE(disks[2].writeProtected);
    EXPECT_EQ(disks[2].name, "a");  // the folder's name
    EXPECT_EQ(folderOf(disks[3]), dir / "with,comma");
    EXPECT_FALSE(disks[3].writeProtected);
    EXPECT_EQ(disks[3].name, "x");
    // The same folder without ro can be written, so the protection above comes from the option and
    // not from the folder.
    EXPECT_FALSE(read({{"PC_KEYS", "k"}, {"PC_DRIVE_A", a}}).settings->disks[0].writeProtected);
}

// Sound is off by default for the text display and on for the terminal, and PC_SOUND=on overrides
// the text default. The value of PC_TEXT is handed on as given.
TEST(Settings, TheTextHostRingsOnlyWhenAsked) {
    EXPECT_FALSE(read({{"PC_DISPLAY", "text"}}).settings->sound);
    EXPECT_TRUE(read({{"PC_DISPLAY", "text"}, {"PC_SOUND", "on"}}).settings->sound);
    EXPECT_TRUE(read({{"PC_DISPLAY", "terminal"}}).settings->sound);
    EXPECT_EQ(read({{"PC_DISPLAY", "text"}, {"PC_TEXT", "nobeep"}}).settings->textOptions,
              "nobeep");
}

TEST(Settings, BadValuesNameTheSettingAndTheValue) {
    TempDir dir;
    // This name is never created, so the cases using it meet a folder that does not exist.
    const std::string missing = dir / "missing";
    std::ofstream(dir / "file") << "x";
    // `named` is a piece the message must contain. Two cases share the missing folder to check
    // both halves of one message, the setting with its value and the reason. The size of twenty
    // nines is made of digits only but exceeds 64 bits, so it must be reported as out of range and
    // not cut down to some smaller number.
    const struct {
        Env env;
        std::string named;
    } cases[] = {
        {{{"PC_DISPLAY", "tv"}}, "PC_DISPLAY=tv"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", missing}}, "PC_DRIVE_A=" + missing},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", missing}}, "\"" + missing + "\" does not exist"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir / "file"}}, "/file\" is not a directory"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir.str() + "@360K"}}, "360K"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir.str() + "@-5"}}, "-5"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir.str() + "::" + dir.str()}}, "empty"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir.str() + "@99999999999999999999"}},
         "\"99999999999999999999\" of " + dir.str() + " is out of range"},
        {{{"PC_KEYS", "k"}, {"PC_SOUND", "loud"}}, "PC_SOUND=loud"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir.str() + ",rw"}}, "\"rw\" is no option"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir.str() + ",ro,name="}}, "\"name=\" is no option"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", dir.str() + "@big,ro"}}, "big"},
    };
    for (const auto& c : cases) {
        // read() supplies "." for drive A where the case gives none, so the value under test is
        // the only bad one.
        const auto outcome = read(c.env);
        EXPECT_FALSE(outcome.settings) << c.named;
        EXPECT_EQ(outcome.status, 2) << c.named;
        EXPECT_NE(outcome.message.find(c.named), std::string::npos) << outcome.message;
        EXPECT_EQ(outcome.message.find('\n'), std::string::npos) << outcome.message;
    }
}

TEST(Settings, AnOutputMayNotOverwriteTheScriptADiskFileOrAnotherOutput) {
    TempDir dir;
    fs::create_directories(dir / "disk/sub");
    // A second path to the disk's folder. An output named through it must be recognised as lying
    // on the disk although its text does not begin with the disk's path.
    fs::create_directory_symlink(dir / "disk", dir / "alias");
    std::ofstream(dir / "keys") << "A";
    const std::string keys = dir / "keys";
    // Each case starts from these settings and replaces or adds variables, so a case with its own
    // PC_KEYS is checked against that script and not this one.
    const Env base{{"PC_KEYS", keys}, {"PC_DRIVE_A", dir / "disk"}};
    // Links that lead into the disk: one to a name not there yet, one more name of its file.
    std::ofstream(dir / "disk/ABC") << "saved game";
    // Opening this link for writing would create NEWGAME inside the disk, so the check has to
    // follow a link even when its target is missing.
    fs::create_symlink(dir / "disk/NEWGAME", dir / "dangling");
    // A hard link has no target to follow: the path lies outside the disk, and only the identity
    // of the file shows that it is ABC.
    fs::create_hard_link(dir / "disk/ABC", dir / "hard");
    // One FIFO and one pipe, each as the keys and the trace.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // /proc/self means the process that looks it up. That works here because read() runs inside
    // the test, where the descriptor stays open until the end.
    const std::string pipe = "/proc/self/fd/" + std::to_string(pipeEnds[0]);
    // "t" and "./t" are two spellings of one file that does not exist yet, and the second output
    // is refused by the name it was given. /dev/null may serve two outputs, as writing to it
    // overwrites nothing.
    const struct {
        Env outputs;
        std::string refused;  // what the message says, or empty when the outputs are fine
    } cases[] = {
        {{{"PC_TRACE", keys}}, "PC_TRACE=" + keys + ": is the key script"},
        {{{"PC_WAV", dir / "alias/../keys"}}, "is the key script"},
        {{{"PC_SCREENSHOT", dir / "disk/LAST.PNG"}}, "is a file of disk 1 of drive A"},
        {{{"PC_TRACE", dir / "alias/new.txt"}}, "is a file of disk 1"},  // not there yet
        {{{"PC_TRACE", dir / "t"}, {"PC_WAV", dir / "./t"}},
         "PC_WAV=" + dir.str() + "/./t: is also PC_TRACE"},
        {{{"PC_TRACE", dir / "disk/sub/t"}}, ""},  // a folder in a disk is no file of it
        {{{"PC_TRACE", dir / "t"}, {"PC_WAV", dir / "w.wav"}, {"PC_SCREENSHOT", dir / "s.png"}},
         ""},
        {{{"PC_TRACE", "/dev/null"}, {"PC_WAV", "/dev/null"}}, ""},
        {{{"PC_TRACE", dir / "dangling"}}, "is a file of disk 1"},
        {{{"PC_TRACE", dir / "hard"}}, "is a file of disk 1"},
        {{{"PC_KEYS", dir / "fifo"}, {"PC_TRACE", dir / "fifo"}}, "is the key script"},
        {{{"PC_KEYS", pipe}, {"PC_TRACE", pipe}}, "is the key script"},
    };
    for (const auto& c : cases) {
        Env env = base;
        for (const auto& [name, value] : c.outputs) env[name] = value;
        const auto outcome = read(env);
        // The allowed outputs matter as much as the refused ones: a check that turned down
        // everything under the disk's folder would fail on disk/sub/t.
        if (c.refused.empty()) {
            EXPECT_TRUE(outcome.settings) << outcome.message;
            continue;
        }
        EXPECT_FALSE(outcome.settings) << c.refused;
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.message.find(c.refused), std::string::npos) << outcome.message;
    }
    // Checking the dangling link must not create its target: settings are judged without opening
    // an output for writing on the disk.
    EXPECT_FALSE(fs::exists(dir / "disk/NEWGAME"));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs a built program with only the given environment and arguments, stdin from /dev/null,
// stderr captured (and stdout after it when asked).
Outcome runBinary(const std::string& program, const Env& vars, const std::string& cwd,
                  const std::vector<std::string>& args = {}, bool withStdout = false) {
    const qz_test::BuiltRun run = qz_test::runBuilt(program, vars, args, "/dev/null", cwd);
    // stderr comes first in the joined text, so a caller that compares the whole string also
    // notices anything unexpected on stderr.
    return {run.status, withStdout ? run.err + run.out : run.err};
}

// The first line break must also be the last character: "bad\n" has it at 3 and a size of 4, while
// "a\nb\n" has its first at 1 and fails. The test for an empty string has to come before back(),
// which needs at least one character.
bool oneLineNaming(const std::string& err, const std::string& what) {
    return err.find(what) != std::string::npos && !err.empty() && err.back() == '\n' &&
           err.find('\n') == err.size() - 1;
}

TEST(ProgramSettings, BadSettingsExitWithTwoAndOneLineAndTouchNothing) {
    TempDir dir;
    fs::create_directory(dir / "disk");
    std::ofstream(dir / "disk/KEEP.TXT") << "kept";
    std::ofstream(dir / "good.keys") << "<ESC>";
    std::ofstream(dir / "bad.keys") << "AB\nxy<ENTR>\n";
    std::ofstream(dir / "code.keys") << "<CODE:300>";
    // The key name is never closed. The position reported is that of its "<", column 4 after
    // "abc".
    std::ofstream(dir / "open.keys") << "abc<ESC";
    // Drive A holds a single disk in these runs, so a script asking for disk 3 must be refused
    // before the program starts.
    std::ofstream(dir / "disks.keys") << "<DISK:3><ESC>";
    // The target is never made, so this link exists but leads nowhere. The message must explain
    // the link, since a listing of the folder would show the name as present.
    fs::create_directory_symlink(dir / "nowhere", dir / "xdg");
    // The case with bad.keys asks for this trace. Its absence after the runs shows that the script
    // is checked before an output is created.
    const std::string trace = dir / "trace.txt";
    const std::string noDir = dir / "no/such/dir/";
    const Env base{{"PC_KEYS", dir / "good.keys"}, {"PC_DRIVE_A", dir / "disk"}};
    // Copies the good settings and changes only what the case names, so each refusal can be traced
    // to that change.
    const auto with = [&](Env changes) {
        Env env = base;
        for (auto& [k, v] : changes) env[k] = v;
        return env;
    };
    // Every piece in `named` must stand in the same single line. The /proc/self/mem case is a file
    // that can be opened but whose first read fails, which must not pass for an empty script. The
    // last case skips `with`, because a PC_DRIVE_A from the base would keep the default data disk
    // from being looked for.
    const struct {
        Env env;
        std::vector<std::string> named;
    } cases[] = {
        {with({{"PC_DISPLAY", "tv"}}), {"PC_DISPLAY", "tv"}},
        {with({{"PC_DRIVE_A", dir / "nowhere"}}), {"PC_DRIVE_A", dir / "nowhere"}},
        {with({{"PC_DRIVE_A", dir / "disk@big"}}), {"PC_DRIVE_A", "big"}},
        {with({{"PC_DRIVE_A", (dir / "disk").string() + ",readonly"}}), {"PC_DRIVE_A", "readonly"}},
        {with({{"PC_KEYS", dir / "absent.keys"}}), {"PC_KEYS", dir / "absent.keys"}},
        {with({{"PC_KEYS", dir / "disk"}}), {"PC_KEYS", dir / "disk"}},
        {with({{"PC_KEYS", dir / "bad.keys"}, {"PC_TRACE", trace}}),
         {dir / "bad.keys", "line 2, column 3", "<ENTR>"}},
        {with({{"PC_KEYS", dir / "code.keys"}}), {dir / "code.keys", "column 1", "<CODE:300>"}},
        {with({{"PC_KEYS", dir / "open.keys"}}), {dir / "open.keys", "column 4", "<ESC"}},
        {with({{"PC_KEYS", dir / "disks.keys"}}), {dir / "disks.keys", "<DISK:3>"}},
        {with({{"PC_TRACE", noDir + "t"}}), {"PC_TRACE", noDir + "t"}},
        {with({{"PC_WAV", noDir + "w.wav"}}), {"PC_WAV", noDir + "w.wav"}},
        {with({{"PC_SCREENSHOT", noDir + "s.png"}}), {"PC_SCREENSHOT", noDir + "s.png"}},
        {with({{"PC_SOUND", "loud"}}), {"PC_SOUND", "loud"}},
        {with({{"PC_DISPLAY", "text"}, {"PC_TEXT", "noecho,shout"}}), {"PC_TEXT", "shout"}},
        {with({{"PC_TRACE", dir / "disk/KEEP.TXT"}}), {"PC_TRACE", "disk 1"}},
        {with({{"PC_WAV", dir / "good.keys"}}), {"PC_WAV", "key script"}},
        {with({{"PC_KEYS", "/proc/self/mem"}}), {"PC_KEYS=/proc/self/mem: cannot be read"}},
        {Env{{"PC_KEYS", dir / "good.keys"}, {"XDG_DATA_HOME", dir / "xdg"}},
         {dir / "xdg", "is a link to " + (dir / "nowhere").string() + ", which does not exist"}},
    };
    // Both programs must refuse alike, and the files are checked after each has gone through all
    // the cases.
    for (const char* program : {"quizzatron", "progcopy"}) {
        for (const auto& c : cases) {
            const Outcome run = runBinary(program, c.env, dir.str());
            EXPECT_EQ(run.status, 2) << program << ": " << run.err;
            for (const std::string& what : c.named)
                EXPECT_TRUE(oneLineNaming(run.err, what)) << program << ": " << run.err;
        }
        EXPECT_FALSE(fs::exists(trace));  // the program did not start
        std::ifstream kept(dir / "disk/KEEP.TXT"), script(dir / "good.keys");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), "<ESC>");
        // The listing must hold KEEP.TXT and nothing else, so a refused run has neither removed a
        // file from the disk nor left a new one there.
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "disk"), {}),
                  std::vector<fs::path>{dir / "disk/KEEP.TXT"});
    }
}

TEST(ProgramSettings, NoDisplayAndNoTerminalExitsWithOne) {
    TempDir dir;
    // The environment is empty and stdin is /dev/null, so there is no display to guess. HOME is
    // missing too, which would give 2, so the expected 1 also shows that the display is decided
    // first.
    const Outcome run = runBinary("quizzatron", {}, dir.str());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(oneLineNaming(run.err, "window, terminal, text or none")) << run.err;
}

TEST(ProgramSettings, AGoodScriptRunsAndTraces) {
    TempDir dir;
    std::ofstream(dir / "keys") << "QUIT\n<ESC>\n";
    fs::create_directory(dir / "disk");
    // The trace lies beside the disk's folder, not in it, since an output that is a file of a disk
    // is refused.
    const Outcome run = runBinary(
        "quizzatron",
        {{"PC_KEYS", dir / "keys"}, {"PC_TRACE", dir / "trace"}, {"PC_DRIVE_A", dir / "disk"}},
        dir.str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::ifstream in(dir / "trace");
    const std::string trace((std::istreambuf_iterator<char>(in)), {});
    // The trace opens with a line "screen" and closes with "exit 0", each seven characters with
    // its line break, so it covers the run from start to end.
    EXPECT_EQ(trace.substr(0, 7), "screen\n");
    // The line breaks on both sides make this match a whole line and not part of another.
    EXPECT_NE(trace.find("\nkey <ESC>\n"), std::string::npos);
    EXPECT_EQ(trace.substr(trace.size() - 7), "exit 0\n");
}

TEST(ProgramSettings, HelpVersionAndNoOtherArgument) {
    TempDir dir;
    // Only HOME is set, with no display, script or disks. Help and version must still succeed, so
    // they cannot depend on valid settings; HOME is there because the help prints the full path of
    // the data disk.
    const Env env{{"HOME", dir.str()}};
    const struct {
        const char* program;
        std::string programDisk, dataDisk, named;
    } programs[] = {
        {"quizzatron", QZ_DISK_DIR, "data-disk", "the Zorvane disk (the program disk)"},
        {"progcopy", QZ_GUIDE_DISK_DIR, "blank-disk", "the Guide disk (the program disk)"},
    };
    for (const auto& [program, programDisk, dataDisk, diskNamed] : programs) {
        const Outcome help = runBinary(program, env, dir.str(), {"--help"}, true);
        EXPECT_EQ(help.status, 0);
        for (const std::string& named :
             {std::string("PC_DRIVE_A"), std::string("PC_KEYS"), std::string("Ctrl+F4"),
              std::string("F11"), std::string("Ctrl+C"), std::string("PC_TEXT"),
              std::string("/swap"), std::string("113"), programDisk, diskNamed,
              (dir / ".local/share" / program / dataDisk).string()})
            EXPECT_NE(help.err.find(named), std::string::npos) << program << ": " << named;
        EXPECT_FALSE(fs::exists(dir / ".local"));  // --help creates nothing

        const Outcome version = runBinary(program, env, dir.str(), {"--version"}, true);
        EXPECT_EQ(version.status, 0);
        // The text compared is stderr followed by stdout, so equality also means that nothing else
        // was printed on either.
        EXPECT_EQ(version.err, std::string(program) + " " + QZ_VERSION + "\n");

        // An unknown option, two options that are valid alone, a plain word and an empty argument:
        // each is refused with 2 and one line naming the program.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-x"}, {"--help", "--version"}, {"GAMES"}, {""}}) {
            const Outcome bad = runBinary(program, env, dir.str(), args);
            EXPECT_EQ(bad.status, 2) << program << " " << args[0];
            EXPECT_TRUE(oneLineNaming(bad.err, program)) << bad.err;
        }
    }
}

// The programs map no window or sound library: the hosts that need them are a module,
// loaded when a run asks for one.
TEST(ProgramSettings, TheProgramsNeedNoWindowLibrary) {
    for (const char* program : {"quizzatron", "progcopy"}) {
        // readelf -d prints the dynamic section, whose NEEDED entries are the libraries the loader
        // maps at start. A module loaded later by the running program does not appear there.
        const std::string command = "readelf -d " + std::string(QZ_BIN_DIR) + "/" + program;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string needed;
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            if (std::strstr(line, "(NEEDED)")) needed += line;
        // A failed readelf would leave the list empty, and an empty list contains no SDL either,
        // so the exit status is checked first.
        ASSERT_EQ(::pclose(pipe), 0) << command;
        // Finding libc shows that the NEEDED lines were really collected, which gives the missing
        // SDL below its meaning.
        EXPECT_NE(needed.find("libc.so"), std::string::npos) << needed;
        EXPECT_EQ(needed.find("SDL"), std::string::npos) << program << ":\n" << needed;
    }
}

TEST(ProgramSettings, AWindowComesFromTheHostsModule) {
    TempDir dir;
    std::ofstream(dir / "keys") << "QUIT\n<ESC>\n";
    std::filesystem::create_directory(dir / "disk");  // the trace stays off the disk
    // SDL's dummy video driver opens a window without a screen, so the run works on a machine with
    // no desktop. The window is asked for by name, so the terminal may not stand in for it and a
    // success means that the window host was loaded.
    const Outcome run = runBinary("quizzatron",
                                  {{"PC_DISPLAY", "window"},
                                   {"SDL_VIDEODRIVER", "dummy"},
                                   {"PC_SOUND", "off"},
                                   {"PC_KEYS", dir / "keys"},
                                   {"PC_TRACE", dir / "trace"},
                                   {"PC_DRIVE_A", dir / "disk"}},
                                  dir.str());
    EXPECT_EQ(run.status, 0) << run.err;
    std::ifstream in(dir / "trace");
    const std::string trace((std::istreambuf_iterator<char>(in)), {});
    // The scripted key reaches the program through the window host too, as a whole line of the
    // trace.
    EXPECT_NE(trace.find("\nkey <ESC>\n"), std::string::npos) << trace;
}

// A display that cannot be opened, chosen only because DISPLAY was set, gives way to the
// terminal, with one line from the window; asked for by name, it ends the run.
TEST(Settings, AWindowThatCannotOpenGivesWayToTheTerminal) {
    // A display that opens but has no key to give: waitKey returns nullopt, which the session
    // takes as the person having closed it.
    struct Closed final : pc::Display {
        void show(pc::Machine&) override {}
        std::optional<pc::Key> waitKey(pc::Machine&) override { return std::nullopt; }
        std::vector<pc::Key> pollKeys(pc::Machine&) override { return {}; }
        void playBurst(pc::Machine&, int, int, bool) override {}
    };
    // One entry for each attempt to open the window, holding the fallback flag that the opener was
    // given.
    std::vector<bool> windowAsked;
    int terminals = 0;
    // Each entry pairs a kind of display with the function that opens it. The window's returns
    // null, which means it could not be opened.
    const pc::HostChoice hosts[] = {
        {pc::DisplayKind::Window,
         [&](const pc::DisplaySettings& s) -> std::unique_ptr<pc::Display> {
             windowAsked.push_back(s.terminalFallback);
             return nullptr;
         }},
        {pc::DisplayKind::Terminal,
         [&](const pc::DisplaySettings&) -> std::unique_ptr<pc::Display> {
             ++terminals;
             return std::make_unique<Closed>();
         }},
    };
    // The program must wait for a key, since it is that wait which meets the closed terminal and
    // ends the session.
    const auto program = [](pc::Machine& m) { pc::dosReadKey(m); };
    pc::Settings settings;
    settings.display = pc::DisplayKind::Window;
    settings.terminalFallback = true;
    // The window gives null, the flag allows the terminal, and that one is opened and closed at
    // the first wait, which ends the run with 0.
    EXPECT_EQ(pc::runSession(settings, program, hosts), 0);  // the person closed the terminal
    EXPECT_EQ(terminals, 1);
    settings.terminalFallback = false;
    // The same failure without the flag ends the run with 2, and the count of terminals stays at 1
    // because none is tried.
    EXPECT_EQ(pc::runSession(settings, program, hosts), 2);
    EXPECT_EQ(terminals, 1);
    // The window was tried exactly once in each run, and its opener saw the flag as set, so it can
    // tell whether a terminal will follow.
    EXPECT_EQ(windowAsked, (std::vector<bool>{true, false}));
}

}  // namespace
