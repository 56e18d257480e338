// The knowledge-file tool: build makes the game's file byte for byte, dump gives the text back,
// and build refuses, naming the line and writing nothing, whatever the game could not hold.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "disk/tools/knowtext/knowledge_text.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Reads in binary, so the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error, so a test that expects an empty file must check its existence in another
// way.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the contents of an existing file. The length comes from the view, so zero bytes are
// written like any other.
void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own for one test, removed with all it holds when the test ends, also when a
// fatal assertion leaves early.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "knowfile_test_XXXXXX").string();
        // mkdtemp writes the chosen name over the six X characters, so it needs a buffer it may
        // change.
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        // With an error code remove_all reports a failure there and does not throw for it, as a
        // throw from a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Copying is ruled out because the copy's destructor would remove the folder while the first
    // object still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path))
            found.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to compare with a
        // written list.
        std::sort(found.begin(), found.end());
        return found;
    }
};

struct ToolRun {
    // Stays -1 when the tool did not exit by itself, for example when a signal ended it, so a
    // crash matches none of the expected codes.
    int status = -1;
    std::string out, err;
};

// Runs the built tool with the arguments, each quoted, after the shell words `prefix`
// (variables, a cd).
ToolRun knowfile(const std::vector<std::string>& args, const ScratchDir& dir,
                 const std::string& prefix = "") {
    // The prefix stands before the tool's path, so it can set variables for the tool or change the
    // folder first. Single quotes keep spaces and control characters in an argument as they are,
    // so an argument must not hold a single quote itself.
    std::string command = prefix + "'" QZ_TOOLS_DIR "/knowfile'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    // The full paths keep both files in the scratch folder even when the prefix changes directory.
    const fs::path out = dir.path / ".stdout", err = dir.path / ".stderr";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // The outputs have to be read before the files are removed. Removing them here means names()
    // later shows just what the tool and the test left behind.
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), readText(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
}

// The lines that carry things and features.
std::vector<std::string> contentLines(const std::string& text) {
    // Blank lines and lines whose first character after spaces is # are dropped. The lines kept
    // still have their indentation, which tells a feature from a thing. A quoted name such as "#B"
    // begins with a quote and is kept.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && line[first] != '#') lines.push_back(line);
    }
    return lines;
}

// The fixture's file: N 3, M 4, the names, the features in the order of their first
// reference (RED Is, BOUNCE Does, STRINGS Has, HIT A BALL Does), then each thing's indices.
const std::string kSmallGameFile = "\x03\x04"s + "BALL\nBAT\nRACKET\n" + "\x02RED\n\x01" +
                                   "BOUNCE\n\x03STRINGS\n\x01HIT A BALL\n" +
                                   "\x02\x00\x01\x01\x00\x02\x02\x03"s;

// The expected bytes end in the lists 2 0 1 for BALL, 1 0 for BAT and 2 2 3 for RACKET, so RACKET
// has two features, STRINGS at index 2 and HIT A BALL at index 3. Both directions are checked:
// text to bytes, then bytes to text.
TEST(Knowfile, BuildsTheGamesFileByteForByteAndDumpGivesTheTextBack) {
    ScratchDir dir;
    const fs::path file = dir.path / "SPORTS";
    const ToolRun built = knowfile({"build", QZ_FIXTURES "/small_game.txt", file.string()}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(readText(file), kSmallGameFile);
    EXPECT_EQ(built.err, "");
    // This also shows that the name was kept as given, and that knowfile() above removed its two
    // output files.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"SPORTS"});  // no work file is left

    const ToolRun dumped = knowfile({"dump", file.string()}, dir);
    EXPECT_EQ(dumped.status, 0);
    // The dump equals the fixture to the byte, so small_game.txt has to stay in the very layout
    // that dump writes.
    EXPECT_EQ(dumped.out, readText(QZ_FIXTURES "/small_game.txt"));
    EXPECT_EQ(dumped.err, "");
}

// Aims build at things that are not plain files and at its own source under several names. The
// targets are partly written in another case than the entries on disk, so the tool has to find the
// existing entry before it judges it.
TEST(Knowfile, BuildWritesOnlyAKnowledgeFileAndNeverItsOwnText) {
    ScratchDir dir;
    const std::string text = readText(QZ_FIXTURES "/small_game.txt");
    writeFile(dir.path / "games.txt", text);
    // Opening a FIFO for writing waits for a reader, so a build that opened it before looking at
    // its type would hang here.
    ASSERT_EQ(::mkfifo((dir.path / "FIFO").c_str(), 0644), 0);
    fs::create_symlink("/dev/null", dir.path / "NULL");
    // The link leads to the source, yet it is refused as no regular file: the entry itself is
    // judged, not what it points to.
    fs::create_symlink("games.txt", dir.path / "TEXT");  // a link, here to the text
    fs::create_directory(dir.path / "FOLDER");
    // A second name for the same file. Comparing paths would miss it, as neither the name nor the
    // path is that of the source.
    fs::create_hard_link(dir.path / "games.txt", dir.path / "LINKED");
    struct Case {
        const char* target;
        const char* says;
    };
    for (const Case c :
         {Case{"fifo", "is not a regular file"}, Case{"NULL", "is not a regular file"},
          Case{"Folder", "is not a regular file"}, Case{"GAMES.TXT", "itself"},
          Case{"games.txt", "itself"}, Case{"linked", "itself"},
          Case{"text", "is not a regular file"}}) {
        const ToolRun built = knowfile(
            {"build", (dir.path / "games.txt").string(), (dir.path / c.target).string()}, dir);
        EXPECT_EQ(built.status, 1) << c.target;
        EXPECT_NE(built.err.find(c.says), std::string::npos) << built.err;
        // One newline means one message, so a refusal is not followed by a second complaint.
        EXPECT_EQ(std::count(built.err.begin(), built.err.end(), '\n'), 1) << built.err;
    }
    // The six entries made above and nothing else: no work file, and no second entry in the case
    // that was asked for.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"FIFO", "FOLDER", "LINKED", "NULL", "TEXT", "games.txt"}));
    // The names alone would not show that an entry was replaced by a regular file, so the kinds
    // are checked too.
    EXPECT_TRUE(fs::is_fifo(dir.path / "FIFO"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "NULL"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "TEXT"));
    // LINKED is the same file under another name, so this covers a write through it as well.
    EXPECT_EQ(readText(dir.path / "games.txt"), text);
}

TEST(Knowfile, MessagesShowNoControlCharacterOfTheirInput) {
    ScratchDir dir;
    // The feature text holds an escape character, which the refusal has to quote in some printable
    // form.
    writeFile(dir.path / "bad.txt", "BALL\n    IS IT \x1b[2J?\n");
    const ToolRun built =
        knowfile({"build", (dir.path / "bad.txt").string(), (dir.path / "OUT").string()}, dir);
    // Here the file name carries the control characters, so the message about a missing file is
    // tested as well as the one about bad text.
    const ToolRun dumped = knowfile({"dump", (dir.path / "\x1b]0;owned\x07").string()}, dir);
    for (const ToolRun& run : {built, dumped}) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The range stops one short of the end to leave out the closing newline, the one control
        // character a message has. The cast keeps bytes above 127 from counting as negative and so
        // as below 0x20.
        EXPECT_TRUE(std::none_of(run.err.begin(), run.err.end() - 1, [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        })) << run.err;
    }
}

TEST(Knowfile, AFileLongerThanAnyGameIsRefusedWithoutReadingItWhole) {
    ScratchDir dir;
    const fs::path big = dir.path / "BIG";
    writeFile(big, "");
    // The constant is widened before the shift because 5 << 30 does not fit in a 32-bit int. The
    // size is also above 4 GiB, more than 32 bits can count.
    fs::resize_file(big, std::uintmax_t{5} << 30);  // sparse: 5 GB that take no room
    for (const char* command : {"dump", "check"}) {
        const ToolRun run = knowfile({command, big.string()}, dir);
        EXPECT_EQ(run.status, 1);
        // The whole message is compared, with the limit taken from the tool's own constant, so a
        // change of the limit needs no change here.
        EXPECT_EQ(run.err, "knowfile: " + big.string() +
                               ": it is longer than any knowledge file the game can read (" +
                               std::to_string(disk::kMostKnowledgeFileBytes) + " bytes)\n");
    }
}

TEST(Knowfile, ANameLongerThanAFolderTakesIsNamedSo) {
    ScratchDir dir;
    // 300 characters is beyond the 255 bytes that the usual file systems take for one name.
    const fs::path file = dir.path / std::string(300, 'A');
    const ToolRun built = knowfile({"build", QZ_FIXTURES "/small_game.txt", file.string()}, dir);
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.err, "knowfile: " + file.string() +
                             ": names no file: a file's name is at most 255 bytes\n");
    // The refusal has to come before a work file is made, or one would be left here.
    EXPECT_TRUE(dir.names().empty());
}

// A pipe has no size to ask for beforehand and cannot be read twice, so both commands must take
// their input in one pass until it ends.
TEST(Knowfile, DumpAndCheckReadAPipe) {
    ScratchDir dir;
    const fs::path file = dir.path / "SPORTS";
    writeFile(file, kSmallGameFile);
    const fs::path out = dir.path / "out";
    for (const char* command : {"dump", "check"}) {
        // The shell gives the exit status of the last command in a pipeline, which is knowfile and
        // not cat. Errors go into the same file, so a message in place of the text is seen in
        // said.
        const std::string line = "cat '" + file.string() + "' | '" QZ_TOOLS_DIR "/knowfile' " +
                                 command + " /dev/stdin >'" + out.string() + "' 2>&1";
        EXPECT_EQ(std::system(line.c_str()), 0) << readText(out);
        const std::string said = readText(out);
        EXPECT_EQ(said.find("no such file"), std::string::npos) << said;
        // check reports the number of bytes it received, which shows that the pipe was read to its
        // end; dump must print the same text as it does from a file.
        if (std::string(command) == "check")
            EXPECT_NE(said.find("a file of " + std::to_string(kSmallGameFile.size()) + " bytes"),
                      std::string::npos)
                << said;
        else
            EXPECT_EQ(said, readText(QZ_FIXTURES "/small_game.txt"));
    }
}

TEST(Knowfile, BuildOntoTheSameNameInAnotherCaseReplacesThatFileAndSaysSo) {
    ScratchDir dir;
    // The old contents are no knowledge file, so finding the game's bytes there afterwards proves
    // that they were replaced.
    writeFile(dir.path / "Sports", "old game");
    const ToolRun built =
        knowfile({"build", QZ_FIXTURES "/small_game.txt", (dir.path / "SPORTS ").string()}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
    // Asked for SPORTS with a space at the end, the tool uses the existing Sports: case and the
    // trailing space do not make another file, and the name on disk stays.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Sports"});
    EXPECT_EQ(readText(dir.path / "Sports"), kSmallGameFile);
    // rfind with position 0 can match at the very start alone, so this checks that the output
    // begins with the path of the file really written.
    EXPECT_EQ(built.out.rfind((dir.path / "Sports").string() + ": 3 things", 0), 0u) << built.out;
    EXPECT_NE(built.out.find("a file of " + std::to_string(kSmallGameFile.size()) + " bytes"),
              std::string::npos)
        << built.out;
    // The note goes to the error output although the build succeeds, so status 0 does not mean an
    // empty err.
    EXPECT_NE(built.err.find("is the file Sports on that disk"), std::string::npos) << built.err;
    // dump finds the file by the same rule, and compares the file it read.
    const ToolRun dumped = knowfile({"dump", (dir.path / "SPORTS ").string()}, dir);
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.err, "");
}

// Before the game has ever run, its default data disk is made for the build; no other missing
// folder is. A name without a folder is said as it was given.
TEST(Knowfile, BuildMakesTheDefaultDataDiskAndNoOtherFolder) {
    ScratchDir dir;
    // HOME points into the scratch folder and XDG_DATA_HOME is removed, so the default data disk
    // falls inside the test's folder and the player's own games are left alone.
    const std::string env =
        "cd '" + dir.path.string() + "' && env -u XDG_DATA_HOME HOME='" + dir.path.string() + "' ";
    const fs::path dataDisk = dir.path / ".local/share/quizzatron/data-disk";
    const ToolRun built = knowfile(
        {"build", QZ_FIXTURES "/small_game.txt", (dataDisk / "SPORTS").string()}, dir, env);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(readText(dataDisk / "SPORTS"), kSmallGameFile);

    // The same missing parent folder, but not that of the default disk: it is refused, and saves
    // must not appear as a side effect.
    const ToolRun elsewhere = knowfile(
        {"build", QZ_FIXTURES "/small_game.txt", (dir.path / "saves/SPORTS").string()}, dir, env);
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_NE(elsewhere.err.find("there is no folder"), std::string::npos) << elsewhere.err;
    EXPECT_FALSE(fs::exists(dir.path / "saves"));

    // The prefix has changed into the scratch folder, so the bare name lands there, and the output
    // must not put a folder in front of it.
    const ToolRun here = knowfile({"build", QZ_FIXTURES "/small_game.txt", "SPORTS"}, dir, env);
    ASSERT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(here.out.rfind("SPORTS: 3 things", 0), 0u) << here.out;
    // One seed keeps the check short, as the test looks at the name on the first line and not at
    // the play.
    const ToolRun checked = knowfile({"check", "SPORTS", "--seeds", "1"}, dir, env);
    EXPECT_EQ(checked.out.rfind("SPORTS: 3 things", 0), 0u) << checked.out;
}

TEST(Knowfile, TheBuiltInGameDumpsAsItsSource) {
    ScratchDir dir;
    const ToolRun dumped = knowfile({"dump", QZ_DISK_DIR "/GAMES"}, dir);
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // The knowledge file does not keep comments and blank lines, so just the lines with things and
    // features can be compared.
    EXPECT_EQ(contentLines(dumped.out), contentLines(readText(QZ_DISK_SOURCE "/games/games.txt")));
    EXPECT_EQ(dumped.err, "");
}

TEST(Knowfile, AnEmptyTextIsTheEmptyFileOfAnEmptyGame) {
    ScratchDir dir;
    // A comment and a blank line, so the parser has lines to read but no thing to place.
    writeFile(dir.path / "empty.txt", "# nothing yet\n\n");
    const ToolRun built = knowfile(
        {"build", (dir.path / "empty.txt").string(), (dir.path / "NOTHING").string()}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
    // Zero bytes, not a header with two zero counts. Dump refuses such a header in a later test,
    // because build would not give it back.
    EXPECT_EQ(fs::file_size(dir.path / "NOTHING"), 0u);
    const ToolRun dumped = knowfile({"dump", (dir.path / "NOTHING").string()}, dir);
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, "");
}

std::string manyThings(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "T" + std::to_string(i) + "\n    IS IT F" + std::to_string(i) + "?\n";
    return text;
}

std::string oneThingWithFeatures(int count) {
    std::string text = "BAG\n";
    for (int i = 0; i < count; ++i) text += "    IS IT F" + std::to_string(i) + "?\n";
    return text;
}

std::string manyDistinctFeatures(int count) {
    std::string text;
    for (int i = 0; i < count; i += 100) {
        text += "T" + std::to_string(i) + "\n";
        for (int k = i; k < std::min(count, i + 100); ++k)
            text += "    IS IT F" + std::to_string(k) + "?\n";
    }
    return text;
}

// Things with long names and texts: each takes 8 + 130 + 4 + 5 + 130 = 277 pool bytes.
std::string longThings(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Counting from 100 keeps the number at three digits, so all the records have the same
        // length. Name and text come to 1 + 3 + 126 = 130 characters each, short enough for a
        // typed line.
        const std::string number = std::to_string(100 + i);
        text += "N" + number + std::string(126, 'N') + "\n    IS IT F" + number +
                std::string(126, 'F') + "?\n";
    }
    return text;
}

// Every text is built twice, once to a new name and once over a good file. The message must give
// the source path and the right line, and the folder must look the same afterwards.
TEST(Knowfile, BuildRefusesWhatTheGameCannotHoldNamingTheLineAndWritesNothing) {
    struct Case {
        std::string text;
        int line;
        std::string says;
    };
    const Case cases[] = {
        // the knowledge file's counts
        {manyThings(256), 511, "at most 255 things"},
        {manyDistinctFeatures(256), 259, "at most 255 distinct features"},
        {oneThingWithFeatures(256), 257, "at most 255 features of one thing"},
        // the pool: 29 things fit in its 8186 bytes, the 30th does not
        {longThings(30), 60, "the knowledge pool is full"},
        // what a typed line can hold
        {"BALL\n    IS IT " + std::string(136, 'R') + "?\n", 2, "136 characters"},
        {std::string(136, 'B') + "\n    IS IT RED?\n", 1, "136 characters"},
        {"ball\n    IS IT RED?\n", 1, "holds 'b'"},
        {"BALL\n    IS IT RED-ISH?\n", 2, "holds '-'"},
        {"BALL\n    IS IT  RED?\n", 2, "single spaces"},
        {"TENNIS  BALL\n    IS IT RED?\n", 1, "single spaces"},
        {"BALL\n    IS IT ?\n", 2, "empty"},
        // what would read back as something else
        {"NET\n    DOES IT HAVE?\n", 2, "cannot begin with HAVE"},
        {"BALL\n    IS IT RED?\nBAT\n    DOES IT HAVE RED?\n", 4, "one text has one kind"},
        // quoted texts
        {"\"BALL\n    IS IT RED?\n", 1, "no closing quote"},
        {"\"BALL\"S\n    IS IT RED?\n", 1, "nothing may follow"},
        {"BALL\n    IS IT \"RED\"S?\n", 2, "nothing may follow"},
        {"BALL\n    IS IT \"R\\qD\"?\n", 2, "a backslash is"},
        {"BALL\n    IS IT \"R\\x4\"?\n", 2, "a backslash is"},
        {"BALL\n    IS IT \"R\\x0AD\"?\n", 2, "no line feed and no zero byte"},
        {"\"B\\x00\"\n    IS IT RED?\n", 1, "no line feed and no zero byte"},
        {"\"CAF\xC3\x89\"\n    IS IT RED?\n", 1, "the byte 195 is written \\xC3"},
        {"B\x01LL\n    IS IT RED?\n", 1, "holds '\\x01'"},
        // the form itself
        {"    IS IT RED?\n", 1, "needs the name"},
        {"BALL\n    ARE THEY RED?\n", 2, "a feature is"},
        {"BALL\n    IS IT RED\n", 2, "a feature is"},
        {"BALL\n    [KIND X] RED?\n", 2, "[KIND N]"},
        {"BALL\nIS IT RED?\n", 2, "indented"},
        {"BALL\n\tIS IT RED?\n", 2, "tabs"},
        {"BALL\n    IS IT RED?\nBALL\n    IS IT ROUND?\n", 3, "named already on line 1"},
        {"BALL\n    IS IT RED?\n    IS IT RED?\n", 3, "already on line 2"},
        {"BALL\nBAT\n", 1, "no thing has a feature"},
    };
    ScratchDir dir;
    const fs::path source = dir.path / "game.txt";
    const fs::path kept = dir.path / "KEPT";
    writeFile(kept, kSmallGameFile);
    for (const Case& c : cases) {
        // Shortened, since the generated texts run to thousands of characters.
        SCOPED_TRACE(c.text.substr(0, 60));
        writeFile(source, c.text);
        for (const fs::path& file : {dir.path / "NEW", kept}) {
            const ToolRun run = knowfile({"build", source.string(), file.string()}, dir);
            EXPECT_EQ(run.status, 1);
            // The path, line and colon together pin the number: a search for the bare digits could
            // match somewhere else in the message.
            EXPECT_NE(run.err.find(source.string() + ":" + std::to_string(c.line) + ": "),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        // NEW was not created and no work file is left. KEPT is compared by its bytes below,
        // because an overwritten file would still have its name.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"KEPT", "game.txt"}));
        EXPECT_EQ(readText(kept), kSmallGameFile);
    }
}

TEST(Knowfile, BuildTakesEveryLimitItself) {
    ScratchDir dir;
    const fs::path source = dir.path / "game.txt";
    // The partner of the refusals above, with each count one lower, so a limit that moves by one
    // in either direction fails one of the two tests.
    for (const std::string& text :
         {manyThings(255), manyDistinctFeatures(255), oneThingWithFeatures(255), longThings(29)}) {
        writeFile(source, text);
        const ToolRun run = knowfile({"build", source.string(), (dir.path / "FULL").string()}, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        // Status 0 alone would not show that the last thing or feature was stored, so the contents
        // are read back and compared.
        const ToolRun dumped = knowfile({"dump", (dir.path / "FULL").string()}, dir);
        EXPECT_EQ(contentLines(dumped.out), contentLines(text));
    }
}

// A knowledge file of the things `names`, the features (kind, text) and each thing's indices.
std::string knowledgeFile(const std::vector<std::string>& names,
                          const std::vector<std::pair<int, std::string>>& features,
                          const std::vector<std::vector<int>>& lists,
                          const std::string& after = "") {
    // The two counts become one byte each, so neither list may have more than 255 entries. Nothing
    // here checks that indices are in range or names differ, which lets the tests below make files
    // that build itself would not write.
    std::string file{static_cast<char>(names.size()), static_cast<char>(features.size())};
    for (const std::string& name : names) file += name + "\n";
    for (const auto& [kind, text] : features) file += static_cast<char>(kind) + text + "\n";
    for (const auto& list : lists) {
        // Each list is its length followed by its indices, and a thing without features is a
        // single zero byte.
        file += static_cast<char>(list.size());
        for (int index : list) file += static_cast<char>(index);
    }
    // The extra bytes come after the last list, where a complete file has ended.
    return file + after;
}

// BALL, which is RED, under another name, or with another feature text.
std::string named(const std::string& name) {
    return knowledgeFile({name}, {{2, "RED"}}, {{0}});
}
std::string withText(int kind, const std::string& text) {
    return knowledgeFile({"BALL"}, {{kind, text}}, {{0}});
}

// Each file goes one of two ways. Either dump prints a text from which build makes the same bytes,
// or dump refuses with a reason and prints no text at all. A dump that would quietly build into a
// different file is what this rules out.
TEST(Knowfile, DumpThenBuildGivesBackTheSameBytesOrDumpSaysWhyNot) {
    struct Case {
        std::string file;
        std::string says;  // on a dump that builds back: a piece of the text; else the refusal
        bool refused = false;
    };
    // Features are numbered by first reference. The lists 0 and 1 0 refer to them in the order 0,
    // 1, so that file comes back; the single list 1 0 meets BLUE first, so build would swap the
    // two. For the pool, 8 + 8168 + 4 + 5 + 1 = 8186 bytes of records still fit; one more letter
    // makes 8187, which the message counts as 8191 with 4 further bytes.
    const Case cases[] = {
        // names and texts no player types, written in quotes
        {knowledgeFile({"A", "#B"}, {{2, "RED"}, {1, "BOUNCE"}}, {{0}, {1}}), "\n\"#B\"\n"},
        {named(""), "\"\"\n"},
        {named("BALL\r"), "\"BALL\\x0D\""},
        {named("BALL "), "\"BALL \""},
        {named("  BALL"), "\"  BALL\""},
        {named("TENNIS  BALL"), "\"TENNIS  BALL\""},
        {named("BA\tLL\x01\x7F"), "\"BA\\x09LL\\x01\\x7F\""},
        {named("CAF\xC9 \xFF\x80"), "\"CAF\\xC9 \\xFF\\x80\""},
        {named("ball"), "\"ball\""},
        {named("SAY \"HI\" \\ BYE"), "\"SAY \\\"HI\\\" \\\\ BYE\""},
        {named(std::string(200, 'B')), "\"" + std::string(200, 'B') + "\""},
        {withText(2, "* >"), "IS IT \"* >\"?"},
        {withText(2, "RED?"), "IS IT \"RED?\"?"},
        {withText(3, "\"QUOTED\""), "DOES IT HAVE \"\\\"QUOTED\\\"\"?"},
        {withText(1, "[KIND 2] X"), "DOES IT \"[KIND 2] X\"?"},
        {withText(2, ""), "IS IT \"\"?"},
        {withText(2, "RED "), "IS IT \"RED \"?"},
        // kinds that no question says, and a Does text that would read as a Has
        {withText(1, "HAVE HOLES"), "[KIND 1] HAVE HOLES?"},
        {withText(0, "RED"), "[KIND 0] RED?"},
        {withText(255, "#RED"), "[KIND 255] \"#RED\"?"},
        {knowledgeFile({"BALL", "BALL "}, {{2, "RED"}, {2, "RED "}}, {{0}, {1, 0}}), "\"RED \""},
        {"", ""},  // the empty game
        // what no text gives back
        {knowledgeFile({"A", "B", "A"}, {{2, "RED"}}, {{0}, {0}, {0}}),
         "its 1st and 3rd things are both A", true},
        {knowledgeFile({"A"}, {{2, "RED"}, {2, "RED"}}, {{0, 1}}),
         "its 1st and 2nd features are both IS IT RED?", true},
        {knowledgeFile({"A"}, {{2, "RED"}, {1, "RED"}}, {{0, 1}}),
         "asked as IS IT RED? and as DOES IT RED?", true},
        {knowledgeFile({"A"}, {{2, "RED"}}, {{0, 0}}), "A has the feature IS IT RED? twice", true},
        {knowledgeFile({"A"}, {{2, "RED"}, {2, "BLUE"}}, {{0}}),
         "its feature IS IT BLUE? belongs to no thing", true},
        {knowledgeFile({"A"}, {{2, "RED"}, {2, "BLUE"}}, {{1, 0}}),
         "IS IT BLUE? is the 2nd in the file and would be the 1st", true},
        {knowledgeFile({"A"}, {{2, "RED"}}, {{0}}, "XY"), "2 bytes after", true},
        {knowledgeFile({}, {}, {}), "it holds no thing", true},
        {knowledgeFile({"A", "B"}, {}, {{}, {}}), "no thing has a feature", true},
        // the pool: the game's learning fills at most 8190 of its bytes, its reader all 8192
        {knowledgeFile({std::string(8168, 'A')}, {{2, "R"}}, {{0}}), "\n    IS IT R?\n"},
        {knowledgeFile({std::string(8169, 'A')}, {{2, "R"}}, {{0}}),
         "its records take 8191 bytes of the knowledge pool", true},
    };
    ScratchDir dir;
    const fs::path file = dir.path / "FILE", text = dir.path / "file.txt",
                   rebuilt = dir.path / "REBUILT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        writeFile(file, c.file);
        const ToolRun dumped = knowfile({"dump", file.string()}, dir);
        if (c.refused) {
            EXPECT_EQ(dumped.status, 1);
            // No part of the text may come out before the refusal, or a redirected dump would look
            // like a usable source.
            EXPECT_EQ(dumped.out, "");
            EXPECT_NE(dumped.err.find("no text gives this file back: "), std::string::npos)
                << dumped.err;
            EXPECT_NE(dumped.err.find(c.says), std::string::npos) << dumped.err;
            continue;
        }
        ASSERT_EQ(dumped.status, 0) << dumped.err;
        EXPECT_EQ(dumped.err, "");
        // Never a raw control byte or a byte above 126.
        EXPECT_TRUE(std::all_of(dumped.out.begin(), dumped.out.end(), [](char ch) {
            // Where char is signed, a byte above 127 is negative and fails the first comparison;
            // where it is unsigned, it fails the second.
            return ch == '\n' || (ch >= 32 && ch < 127);
        })) << dumped.out;
        // The message is cut to 200 characters because one dump holds a name of 8168 letters.
        EXPECT_NE(dumped.out.find(c.says), std::string::npos) << dumped.out.substr(0, 200);
        writeFile(text, dumped.out);
        const ToolRun built = knowfile({"build", text.string(), rebuilt.string()}, dir);
        ASSERT_EQ(built.status, 0) << built.err;
        // The final proof is in the bytes: order of things, numbering of features and order within
        // each list must all survive.
        EXPECT_EQ(readText(rebuilt), c.file);
    }
}

TEST(Knowfile, BuildNotesAKindTheRobotAsksWithNoQuestion) {
    ScratchDir dir;
    // Two explicit kinds: 7 has no question form, while 1 is the DOES IT kind, written this way
    // because HAVE HOLES after DOES IT would read as another kind.
    writeFile(dir.path / "odd.txt", "NET\n    [KIND 7] RED?\n    [KIND 1] HAVE HOLES?\n");
    const ToolRun built =
        knowfile({"build", (dir.path / "odd.txt").string(), (dir.path / "ODD").string()}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
    // The features keep the kinds given in brackets, as the byte in front of each text.
    EXPECT_EQ(readText(dir.path / "ODD"),
              knowledgeFile({"NET"}, {{7, "RED"}, {1, "HAVE HOLES"}}, {{0, 1}}));
    EXPECT_NE(built.err.find("odd.txt:2: the robot asks a feature of kind 7 with no question form"),
              std::string::npos)
        << built.err;
    EXPECT_EQ(built.err.find("odd.txt:3"), std::string::npos) << built.err;
}

TEST(Knowfile, CheckSaysThatAThingWithTheFeaturesOfAnEarlierOneIsGuessedAfterIt) {
    ScratchDir dir;
    // The second name holds a control byte, so the reports below must show it in its quoted form.
    writeFile(dir.path / "same.txt", "BALL\n    IS IT RED?\n\"B\\x01T\"\n    IS IT RED?\n");
    const ToolRun built =
        knowfile({"build", (dir.path / "same.txt").string(), (dir.path / "SAME").string()}, dir);
    // Equal features do not stop a build. They are left for check to report.
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_NE(built.out.find("2 things, 1 feature, 2 links"), std::string::npos) << built.out;
    const ToolRun checked = knowfile({"check", (dir.path / "SAME").string(), "--seeds", "3"}, dir);
    // The file is readable and the play runs, yet check ends with 1 because a thing is not guessed
    // first. A script can rely on that status.
    EXPECT_EQ(checked.status, 1);
    // Two separate findings: one from comparing the feature sets, one from playing 3 turns, as
    // --seeds asked, each of which guessed BALL first.
    for (const char* line :
         {"\"B\\x01T\" has the same features as BALL, so it is guessed only after BALL\n",
          "\"B\\x01T\" is not the first guess in 3 of 3 turns\n"})
        EXPECT_NE(checked.out.find(line), std::string::npos) << checked.out;
}

TEST(Knowfile, DumpSaysWhenTheGameCannotReadTheFile) {
    ScratchDir dir;
    // The counts and names take 2 + 16 = 18 bytes, so 20 bytes end just after the kind and first
    // letter of RED.
    writeFile(dir.path / "SHORT", kSmallGameFile.substr(0, 20));
    const ToolRun cut = knowfile({"dump", (dir.path / "SHORT").string()}, dir);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("the game cannot read it"), std::string::npos) << cut.err;
    // The reason is given in the words the game itself says, along with the tool's own message.
    EXPECT_NE(cut.err.find("I'm afraid I can't remember."), std::string::npos) << cut.err;
    EXPECT_EQ(cut.out, "");

    // A missing file must be called missing, and not be reported as one the game cannot read.
    const ToolRun missing = knowfile({"dump", (dir.path / "NONE").string()}, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
}

TEST(Knowfile, SaysHowItIsUsed) {
    ScratchDir dir;
    const ToolRun help = knowfile({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    // Just key words are looked for, so the help text can be reworded as long as the commands,
    // question forms and quoting rules stay in it.
    for (const char* part : {"knowfile build TEXT FILE", "knowfile dump FILE", "IS IT",
                             "DOES IT HAVE", "[KIND N]", "REMEMBER", "double quotes", "\\xHH"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Wrong usage ends with 2, apart from the 1 of a refused file, so a script can tell a bad call
    // from a bad game.
    EXPECT_EQ(knowfile({"build", "only-one"}, dir).status, 2);
    EXPECT_EQ(knowfile({}, dir).status, 2);
}

}  // namespace
