// The knowledge-file tool: build makes the game's file byte for byte, dump gives the text back,
// and build refuses, naming the line and writing nothing, whatever the game could not hold.
#include <gtest/gtest.h>
#include <stdlib.h>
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

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "knowfile_test_XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs the built tool with the arguments, each quoted.
ToolRun knowfile(const std::vector<std::string>& args, const ScratchDir& dir) {
    std::string command = "'" QZ_TOOLS_DIR "/knowfile'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    const fs::path out = dir.path / ".stdout", err = dir.path / ".stderr";
    command += " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    ToolRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readText(out), readText(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
}

// The lines that carry things and features.
std::vector<std::string> contentLines(const std::string& text) {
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

TEST(Knowfile, BuildsTheGamesFileByteForByteAndDumpGivesTheTextBack) {
    ScratchDir dir;
    const fs::path file = dir.path / "SPORTS";
    const ToolRun built = knowfile({"build", QZ_FIXTURES "/small_game.txt", file.string()}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(readText(file), kSmallGameFile);
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"SPORTS"});  // no work file is left

    const ToolRun dumped = knowfile({"dump", file.string()}, dir);
    EXPECT_EQ(dumped.status, 0);
    EXPECT_EQ(dumped.out, readText(QZ_FIXTURES "/small_game.txt"));
    EXPECT_EQ(dumped.err, "");
}

TEST(Knowfile, BuildOntoTheSameNameInAnotherCaseReplacesThatFileAndSaysSo) {
    ScratchDir dir;
    writeFile(dir.path / "Sports", "old game");
    const ToolRun built =
        knowfile({"build", QZ_FIXTURES "/small_game.txt", (dir.path / "SPORTS ").string()}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"Sports"});
    EXPECT_EQ(readText(dir.path / "Sports"), kSmallGameFile);
    EXPECT_EQ(built.out.rfind((dir.path / "Sports").string() + ": 3 things", 0), 0u) << built.out;
    EXPECT_NE(built.out.find("a " + std::to_string(kSmallGameFile.size()) + "-byte file"),
              std::string::npos)
        << built.out;
    EXPECT_NE(built.err.find("is the file Sports on that disk"), std::string::npos) << built.err;
}

TEST(Knowfile, TheBuiltInGameDumpsAsItsSource) {
    ScratchDir dir;
    const ToolRun dumped = knowfile({"dump", QZ_DISK_DIR "/GAMES"}, dir);
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(contentLines(dumped.out), contentLines(readText(QZ_DISK_SOURCE "/games/games.txt")));
    EXPECT_EQ(dumped.err, "");
}

TEST(Knowfile, AnEmptyTextIsTheEmptyFileOfAnEmptyGame) {
    ScratchDir dir;
    writeFile(dir.path / "empty.txt", "# nothing yet\n\n");
    const ToolRun built = knowfile(
        {"build", (dir.path / "empty.txt").string(), (dir.path / "NOTHING").string()}, dir);
    ASSERT_EQ(built.status, 0) << built.err;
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
        const std::string number = std::to_string(100 + i);
        text += "N" + number + std::string(126, 'N') + "\n    IS IT F" + number +
                std::string(126, 'F') + "?\n";
    }
    return text;
}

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
        {"NET\n    [KIND 1] HAVE HOLES?\n", 2, "cannot begin with HAVE"},
        {"NET\n    [KIND 7] RED?\n", 2, "kind 7 is none of the game's questions"},
        {"BALL\n    IS IT RED?\nBAT\n    DOES IT HAVE RED?\n", 4, "one text has one kind"},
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
        SCOPED_TRACE(c.text.substr(0, 60));
        writeFile(source, c.text);
        for (const fs::path& file : {dir.path / "NEW", kept}) {
            const ToolRun run = knowfile({"build", source.string(), file.string()}, dir);
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(source.string() + ":" + std::to_string(c.line) + ": "),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"KEPT", "game.txt"}));
        EXPECT_EQ(readText(kept), kSmallGameFile);
    }
}

TEST(Knowfile, BuildTakesEveryLimitItself) {
    ScratchDir dir;
    const fs::path source = dir.path / "game.txt";
    for (const std::string& text :
         {manyThings(255), manyDistinctFeatures(255), oneThingWithFeatures(255), longThings(29)}) {
        writeFile(source, text);
        const ToolRun run = knowfile({"build", source.string(), (dir.path / "FULL").string()}, dir);
        EXPECT_EQ(run.status, 0) << run.err;
        const ToolRun dumped = knowfile({"dump", (dir.path / "FULL").string()}, dir);
        EXPECT_EQ(contentLines(dumped.out), contentLines(text));
    }
}

TEST(Knowfile, DumpWritesKindsNoQuestionSaysAsNumbersThatBuildRefuses) {
    ScratchDir dir;
    // NET with a Does text beginning with HAVE, and a feature of kind 7.
    writeFile(dir.path / "ODD", "\x01\x02NET\n\x01HAVE HOLES\n\x07RED\n\x02\x00\x01"s);
    const ToolRun dumped = knowfile({"dump", (dir.path / "ODD").string()}, dir);
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_EQ(dumped.out, "NET\n    [KIND 1] HAVE HOLES?\n    [KIND 7] RED?\n\n");
    EXPECT_NE(dumped.err.find("note: build would refuse this text"), std::string::npos)
        << dumped.err;

    writeFile(dir.path / "odd.txt", dumped.out);
    const ToolRun rebuilt =
        knowfile({"build", (dir.path / "odd.txt").string(), (dir.path / "ODD").string()}, dir);
    EXPECT_EQ(rebuilt.status, 1);
    EXPECT_NE(rebuilt.err.find("odd.txt:2: a DOES IT text cannot begin with HAVE"),
              std::string::npos)
        << rebuilt.err;
}

TEST(Knowfile, DumpSaysWhenTheGameCannotReadTheFile) {
    ScratchDir dir;
    writeFile(dir.path / "SHORT", kSmallGameFile.substr(0, 20));
    const ToolRun cut = knowfile({"dump", (dir.path / "SHORT").string()}, dir);
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("the game cannot read it"), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("I'm afraid I can't remember."), std::string::npos) << cut.err;
    EXPECT_EQ(cut.out, "");

    const ToolRun missing = knowfile({"dump", (dir.path / "NONE").string()}, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
}

TEST(Knowfile, SaysHowItIsUsed) {
    ScratchDir dir;
    const ToolRun help = knowfile({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"knowfile build TEXT FILE", "knowfile dump FILE", "IS IT",
                             "DOES IT HAVE", "[KIND N]", "REMEMBER"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(knowfile({"build", "only-one"}, dir).status, 2);
    EXPECT_EQ(knowfile({}, dir).status, 2);
}

}  // namespace
