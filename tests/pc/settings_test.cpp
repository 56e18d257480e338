// The host settings: defaults, drive A's disks, and every bad setting, both read directly
// and through the built programs (exit status and the one line on stderr).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pc/hosts/shared/settings_detail.h"
#include "tests/support/scratch_disk.h"

namespace fs = std::filesystem;

namespace {

using TempDir = qz_test::ScratchDisk;

using Env = std::map<std::string, std::string>;

// Checks how environment variables become settings, first by calling readSettings and then by
// starting the built programs. Here a map stands in for the environment, so a test chooses each
// variable and both terminal flags. The program tests go through runBinary, which starts a program
// with only the given variables and collects its exit status and stderr. Both ways hold to the
// same rules: a bad setting gives status 2 and a single line that names it, and having no display
// to choose gives status 1.
pc::SettingsOutcome read(const Env& vars, bool stdinTty = false, bool stdoutTty = false) {
    pc::HostEnvironment env;
    // Answers null for a variable that is not in the map, as getenv does, which keeps unset apart
    // from empty. The pointers lead into vars, which outlives the call to readSettings.
    env.variable = [&vars](const char* name) -> const char* {
        const auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    };
    env.stdinIsTerminal = stdinTty;
    env.stdoutIsTerminal = stdoutTty;
    return pc::readSettings(env);
}

TEST(Settings, TheDisplayByDefault) {
    using K = pc::DisplayKind;
    // A key script needs no display, so it wins over a desktop that is there.
    EXPECT_EQ(read({{"PC_KEYS", "k"}, {"DISPLAY", ":0"}}).settings->display, K::None);
    EXPECT_EQ(read({{"DISPLAY", ":0"}}).settings->display, K::Window);
    EXPECT_EQ(read({{"WAYLAND_DISPLAY", "wayland-0"}}).settings->display, K::Window);
    // The terminal is chosen only when there is no desktop and both stdin and stdout are
    // terminals.
    EXPECT_EQ(read({}, true, true).settings->display, K::Terminal);
    // A display asked for by name wins over the one that would be found.
    EXPECT_EQ(read({{"PC_DISPLAY", "terminal"}, {"DISPLAY", ":0"}}).settings->display, K::Terminal);
    EXPECT_EQ(read({{"PC_DISPLAY", "none"}}).settings->display, K::None);
    EXPECT_EQ(read({{"PC_DISPLAY", "text"}, {"DISPLAY", ":0"}}).settings->display, K::Text);

    // One end on a terminal is not enough, and an empty DISPLAY counts as none.
    for (const auto& [in, out] : {std::pair{false, false}, {true, false}, {false, true}}) {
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
    // A capacity follows the last @, but a folder that exists under the whole name is taken as it
    // is. So odd@name is a folder without a capacity, while odd@name@100 is the same folder with
    // capacity 100.
    const auto outcome = read(
        {{"PC_KEYS", "k"},
         {"PC_DRIVE_A", (dir / "a").string() + ":" + (dir / "b@368640").string() + ":" +
                            (dir / "odd@name").string() + ":" + (dir / "odd@name@100").string()}});
    // Stops the test here, because the lines below read through the optional.
    ASSERT_TRUE(outcome.settings) << outcome.message;
    const auto& disks = outcome.settings->disks;
    ASSERT_EQ(disks.size(), 4u);
    EXPECT_EQ(disks[0].directory, dir / "a");
    EXPECT_FALSE(disks[0].capacity);
    EXPECT_EQ(disks[1].directory, dir / "b");
    EXPECT_EQ(disks[1].capacity, 368640);
    // The spec keeps the capacity as it was written, while directory has it removed.
    EXPECT_EQ(disks[1].spec, dir / "b@368640");
    EXPECT_EQ(disks[2].directory, dir / "odd@name");
    EXPECT_FALSE(disks[2].capacity);
    EXPECT_EQ(disks[3].directory, dir / "odd@name");
    EXPECT_EQ(disks[3].capacity, 100);

    const auto byDefault = read({{"PC_KEYS", "k"}});
    ASSERT_EQ(byDefault.settings->disks.size(), 1u);
    // Without PC_DRIVE_A the drive holds one disk, the current folder.
    EXPECT_EQ(byDefault.settings->disks[0].directory, fs::current_path());
}

TEST(Settings, ADiskMayBeWriteProtectedAndNamed) {
    TempDir dir;
    fs::create_directory(dir / "a");
    fs::create_directory(dir / "with,comma");
    const std::string a = (dir / "a").string();
    // Options follow the capacity, each after a comma and in either order. The folder with,comma
    // exists, so its own comma belongs to the path and only name=x is read as an option.
    const auto outcome =
        read({{"PC_KEYS", "k"},
              {"PC_DRIVE_A", a + ",ro,name=program disk:" + a + "@368640,name=data disk,ro:" + a +
                                 ",ro:" + (dir / "with,comma").string() + ",name=x"}});
    ASSERT_TRUE(outcome.settings) << outcome.message;
    const auto& disks = outcome.settings->disks;
    // The same folder may be listed more than once; each entry is a disk with its own name and
    // protection.
    ASSERT_EQ(disks.size(), 4u);
    EXPECT_EQ(disks[0].directory, dir / "a");
    EXPECT_TRUE(disks[0].writeProtected);
    EXPECT_EQ(disks[0].name, "program disk");
    EXPECT_EQ(disks[1].capacity, 368640);
    // The spec keeps the capacity but not the options.
    EXPECT_EQ(disks[1].spec, a + "@368640");
    EXPECT_TRUE(disks[1].writeProtected);
    EXPECT_EQ(disks[1].name, "data disk");
    EXPECT_TRUE(disks[2].writeProtected);
    EXPECT_EQ(disks[2].name, "");
    EXPECT_EQ(disks[3].directory, dir / "with,comma");
    EXPECT_FALSE(disks[3].writeProtected);
    EXPECT_EQ(disks[3].name, "x");
    EXPECT_FALSE(read({{"PC_KEYS", "k"}, {"PC_DRIVE_A", a}}).settings->disks[0].writeProtected);
}

TEST(Settings, TheTextHostRingsOnlyWhenAsked) {
    // The text host is silent unless PC_SOUND=on, whereas the terminal host has sound without
    // being asked.
    EXPECT_FALSE(read({{"PC_DISPLAY", "text"}}).settings->sound);
    EXPECT_TRUE(read({{"PC_DISPLAY", "text"}, {"PC_SOUND", "on"}}).settings->sound);
    EXPECT_TRUE(read({{"PC_DISPLAY", "terminal"}}).settings->sound);
    EXPECT_EQ(read({{"PC_DISPLAY", "text"}, {"PC_TEXT", "nobeep"}}).settings->textOptions,
              "nobeep");
}

TEST(Settings, BadValuesNameTheSettingAndTheValue) {
    TempDir dir;
    const std::string missing = dir / "missing";
    // Each row has one bad value and a piece of the message it must cause. PC_KEYS settles the
    // display, so those rows cannot fail for want of one. A capacity is plain digits, so 360K and
    // -5 are refused, and the twenty nines are more than 64 bits can hold. An empty entry between
    // two colons is an error and is not skipped.
    const struct {
        Env env;
        std::string named;
    } cases[] = {
        {{{"PC_DISPLAY", "tv"}}, "PC_DISPLAY=tv"},
        {{{"PC_KEYS", "k"}, {"PC_DRIVE_A", missing}}, "PC_DRIVE_A=" + missing},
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
        const auto outcome = read(c.env);
        EXPECT_FALSE(outcome.settings) << c.named;
        EXPECT_EQ(outcome.status, 2) << c.named;
        EXPECT_NE(outcome.message.find(c.named), std::string::npos) << outcome.message;
        // The message itself has no line end, so that a program can print it as exactly one line.
        EXPECT_EQ(outcome.message.find('\n'), std::string::npos) << outcome.message;
    }
}

TEST(Settings, AnOutputMayNotOverwriteTheScriptADiskFileOrAnotherOutput) {
    TempDir dir;
    fs::create_directories(dir / "disk/sub");
    // A second way into the disk folder: outputs have to be compared by the file they reach, not
    // by the text of their path.
    fs::create_directory_symlink(dir / "disk", dir / "alias");
    std::ofstream(dir / "keys") << "A";
    const std::string keys = dir / "keys";
    const Env base{{"PC_KEYS", keys}, {"PC_DRIVE_A", dir / "disk"}};
    // alias/../keys and ./t are other spellings of files already in use, and must be recognised as
    // such. A file directly in a disk's folder is refused even before it exists, because writing
    // it would add it to the disk. A subfolder is allowed, and so is /dev/null twice, since
    // nothing there can be overwritten.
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
    };
    for (const auto& c : cases) {
        Env env = base;
        // insert keeps entries that are already there, so the rows may only add variables that
        // base does not set.
        env.insert(c.outputs.begin(), c.outputs.end());
        const auto outcome = read(env);
        if (c.refused.empty()) {
            EXPECT_TRUE(outcome.settings) << outcome.message;
            continue;
        }
        EXPECT_FALSE(outcome.settings) << c.refused;
        EXPECT_EQ(outcome.status, 2);
        EXPECT_NE(outcome.message.find(c.refused), std::string::npos) << outcome.message;
    }
}

// The status stays -1 when the pipe cannot be made or the program does not exit normally, which no
// expected status equals.
struct Outcome {
    int status = -1;
    std::string err;
};

// Runs a built program with only the given environment, stdin from /dev/null, stdout and
// stderr captured.
Outcome runBinary(const std::string& program, const Env& vars, const std::string& cwd) {
    // Carries the program's stderr back to the test.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        // Opened for both directions, since it becomes stdin and stdout: reading gives the end of
        // file at once, and neither is a terminal.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::close(pipeFds[0]);
        // _exit skips the exit handlers and buffered output that the child has inherited from the
        // test process. The values 99 and 98 differ from the programs' own 0, 1 and 2, so a failed
        // start is recognisable.
        if (::chdir(cwd.c_str()) != 0) ::_exit(99);
        std::vector<std::string> entries;
        for (const auto& [k, v] : vars) entries.push_back(k + "=" + v);
        std::vector<char*> envp;
        // The pointers lead into the strings of entries, so they are taken only after the last one
        // has been added; a growing vector would move them.
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string path = std::string(QZ_BIN_DIR) + "/" + program;
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execve(path.c_str(), argv, envp.data());
        ::_exit(98);
    }
    ::close(pipeFds[1]);
    Outcome run;
    char buffer[4096];
    // Reads until every writing end is closed, which is why the parent has closed its own copy
    // above. Reading comes before waiting, because a program that filled the pipe would otherwise
    // block and never exit.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
    ::close(pipeFds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    // A program ended by a signal has no exit status and counts as -1.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

// True when the text holds what and its only line end is its last character, so a second line or a
// missing line end fails.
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
    std::ofstream(dir / "open.keys") << "abc<ESC";
    // Drive A holds one disk in these rows, so there is no third one to change to.
    std::ofstream(dir / "disks.keys") << "<DISK:3><ESC>";
    const std::string trace = dir / "trace.txt";
    const std::string noDir = dir / "no/such/dir/";
    const Env base{{"PC_KEYS", dir / "good.keys"}, {"PC_DRIVE_A", dir / "disk"}};
    // Replaces values as well as adding them, which lets a row exchange the good script or disk of
    // base for a bad one.
    const auto with = [&](Env changes) {
        Env env = base;
        for (auto& [k, v] : changes) env[k] = v;
        return env;
    };
    // Each text in named has to appear in the same single line: the setting or the script, and
    // what is wrong with it.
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
    };
    // Both programs have to refuse the same settings in the same way.
    for (const char* program : {"quizzatron", "progcopy"}) {
        for (const auto& c : cases) {
            const Outcome run = runBinary(program, c.env, dir.str());
            EXPECT_EQ(run.status, 2) << program << ": " << run.err;
            for (const std::string& what : c.named)
                EXPECT_TRUE(oneLineNaming(run.err, what)) << program << ": " << run.err;
        }
        // The bad.keys row asks for this trace, so a bad script has to be found before any output
        // is created.
        EXPECT_FALSE(fs::exists(trace));  // the program did not start
        // These two files were named as outputs in the last two rows, so they also show that the
        // refusal comes before a file is opened for writing.
        std::ifstream kept(dir / "disk/KEEP.TXT"), script(dir / "good.keys");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(script), {}), "<ESC>");
        // The disk folder holds its one file and nothing new.
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "disk"), {}),
                  std::vector<fs::path>{dir / "disk/KEEP.TXT"});
    }
}

TEST(ProgramSettings, NoDisplayAndNoTerminalExitsWithOne) {
    TempDir dir;
    // With no variables and no terminal there is nothing to choose a display from.
    const Outcome run = runBinary("quizzatron", {}, dir.str());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(oneLineNaming(run.err, "window, terminal, text or none")) << run.err;
}

TEST(ProgramSettings, AGoodScriptRunsAndTraces) {
    TempDir dir;
    // The script ends the program by itself, so the status below is 0 and not the 124 of a script
    // that runs out.
    std::ofstream(dir / "keys") << "QUIT\n<ESC>\n";
    fs::create_directory(dir / "disk");
    const Outcome run = runBinary(
        "quizzatron",
        {{"PC_KEYS", dir / "keys"}, {"PC_TRACE", dir / "trace"}, {"PC_DRIVE_A", dir / "disk"}},
        dir.str());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::ifstream in(dir / "trace");
    const std::string trace((std::istreambuf_iterator<char>(in)), {});
    // Both ends of the trace are checked: it starts with a screen line and finishes with the exit
    // line, each seven characters with its line end.
    EXPECT_EQ(trace.substr(0, 7), "screen\n");
    EXPECT_NE(trace.find("\nkey <ESC>\n"), std::string::npos);
    EXPECT_EQ(trace.substr(trace.size() - 7), "exit 0\n");
}

}  // namespace
