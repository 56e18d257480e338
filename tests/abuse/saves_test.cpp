// Saves through whole runs of quizzatron: onto the write-protected program disk, under a
// password with trailing blanks, and by two programs at once on one data disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/abuse/disks.h"
#include "tests/abuse/knowledge_files.h"
#include "tests/abuse/played.h"

namespace {

using abuse::Played;
using abuse::ScratchDisk;

const std::string kCheckDisk = "Please check your disk and your disk drive and then press ENTER.";
// A new game that learns BALL, then a confirmed QUIT that offers to save.
const std::string kLearnBallAndQuit = "NEW\nBALL\nIT IS ROUND\nNO\nY\n";

pc::Disk writeProtected(pc::Disk disk, const char* name) {
    disk.writeProtected = true;
    disk.name = name;
    return disk;
}

TEST(Saves, ASaveWithoutSwappingGetsTheDiskErrorReportAndTheProgramDiskStaysAsItWas) {
    ScratchDisk program("program"), data("data");
    abuse::copyProgramDisk(QZ_DISK_DIR, program);
    const auto original = program.files();
    // As `make play` starts it; the title picture first, then no swap at the data-disk prompt.
    const Played r =
        abuse::playQuizzatron("\n" + kLearnBallAndQuit + "YES\nMY GAME\n\n\nNO\n",
                              {writeProtected(program.disk(), "program disk"), data.disk()});
    EXPECT_EQ(r.status, 124);
    const int asked = r.find("Please check your disk");
    ASSERT_GE(asked, 0);
    EXPECT_EQ(abuse::window(r.screens.at(asked)), "");
    EXPECT_TRUE(abuse::window(r.screens.at(asked + 1)).starts_with("DO YOU WANT ME TO SAVE"));
    EXPECT_TRUE(abuse::window(r.screens.back()).starts_with("Hi!"));
    EXPECT_EQ(program.files(), original);
    EXPECT_TRUE(data.files().empty());
}

TEST(Saves, APasswordsTrailingBlanksAreNoPartOfItsName) {
    ScratchDisk program("program"), data("data");
    program.put("GAMES", abuse::kBallAndBat);
    for (const std::string remembered : {"ABC", "ABC   "}) {
        SCOPED_TRACE("[" + remembered + "]");
        for (const auto& [name, bytes] : data.files()) std::filesystem::remove(data / name);
        const Played r = abuse::playQuizzatron(
            kLearnBallAndQuit + "YES\nABC  \n<DISK:2>\nREMEMBER\n" + remembered + "\n\n",
            {program.disk(), data.disk()});
        EXPECT_EQ(data.files().size(), 1u);
        EXPECT_TRUE(data.has("ABC"));
        EXPECT_TRUE(abuse::window(r.screens.back()).starts_with("READY, SET, GO!"))
            << abuse::window(r.screens.back());
    }
}

// ---------------------------------------------------------------------------------------------
// Two players at once

// BIG's things under other names: another game of the same shape.
std::string otherBigGame() {
    abuse::GameFile game = abuse::bigGame();
    for (auto& [name, indices] : game.things) name = "OTHER " + name;
    return game.bytes();
}

// Starts the built quizzatron headless with the key script, drive A holding `disk` only.
pid_t startQuizzatron(const std::string& keys, const std::string& disk) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    const std::string path = QZ_BIN_DIR "/quizzatron";
    const std::string keysSetting = "PC_KEYS=" + keys, drive = "PC_DRIVE_A=" + disk;
    char* envp[] = {const_cast<char*>(keysSetting.c_str()), const_cast<char*>(drive.c_str()),
                    const_cast<char*>("PC_DISPLAY=none"), nullptr};
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execve(path.c_str(), argv, envp);
    ::_exit(98);
}

TEST(Saves, TwoProgramsSavingUnderOnePasswordWhileAThirdReadsNeverLeaveAPartGame) {
    constexpr int kSavesEach = 300;
    ScratchDisk data("data"), scripts("scripts");
    const std::string games[2] = {abuse::bigGame().bytes(), otherBigGame()};
    ASSERT_GT(games[0].size(), static_cast<std::size_t>(game::kBlockBytes));
    data.put("FIRST", games[0]);
    data.put("SECOND", games[1]);
    data.put("SAME", abuse::kBallAndBat);
    const std::set<std::string> whole = {abuse::kBallAndBat, games[0], games[1]};

    pid_t players[2];
    for (int p = 0; p < 2; ++p) {
        std::string keys = "REMEMBER\n" + std::string(p == 0 ? "FIRST" : "SECOND") + "\n\n\n";
        for (int n = 0; n < kSavesEach; ++n) keys += "SAVE\nYES\nSAME\n\n";
        scripts.put("keys" + std::to_string(p), keys);
        players[p] = startQuizzatron((scripts / ("keys" + std::to_string(p))).string(), data.str());
        ASSERT_GT(players[p], 0);
    }

    // The reader: the password file, again and again, until both players have ended.
    int reads = 0;
    std::map<std::string, int> seen;
    std::vector<std::size_t> partial;
    int statuses[2] = {-1, -1};
    for (int running = 2; running > 0;) {
        const std::string bytes = data.get("SAME");
        ++reads;
        if (whole.count(bytes)) {
            ++seen[bytes];
        } else {
            partial.push_back(bytes.size());
        }
        for (int p = 0; p < 2; ++p) {
            int wstatus = 0;
            if (statuses[p] < 0 && ::waitpid(players[p], &wstatus, WNOHANG) == players[p]) {
                statuses[p] = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128;
                --running;
            }
        }
    }
    // Each ran out of keys at the question after its last save.
    EXPECT_EQ(statuses[0], 124);
    EXPECT_EQ(statuses[1], 124);
    EXPECT_EQ(partial, std::vector<std::size_t>{});
    EXPECT_GT(reads, 10);
    const auto files = data.files();
    EXPECT_EQ(files.size(), 3u);  // no work file is left
    EXPECT_TRUE(files.at("SAME") == games[0] || files.at("SAME") == games[1]);
    std::cout << reads << " reads of SAME while " << 2 * kSavesEach << " saves went on; "
              << seen.size() << " whole games seen, " << partial.size() << " reads of a part\n";
}

}  // namespace
