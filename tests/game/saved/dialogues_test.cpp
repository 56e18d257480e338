// The save offer, the data-disk prompt and the disk-error report, run through the headless
// host with typed keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/devices/memory_disk.h"
#include "saved_run.h"

namespace {

namespace fs = std::filesystem;
using saved_test::Bytes;
using saved_test::Context;
using saved_test::GameModel;
using saved_test::kBallAndBat;
using saved_test::kBallAndBatFile;
using saved_test::ScratchDir;
using saved_test::Screenshot;
using saved_test::ScriptRun;

const std::string kSaveQuestion = "DO YOU WANT ME TO SAVE WHAT I'VE LEARNED THIS TIME? (Y/N)";
const std::string kPasswordQuestion =
    "TYPE IN A PASSWORD. WHEN YOU WANT ME TO REMEMBER THIS INFORMATION, I WILL ASK YOU FOR THIS "
    "PASSWORD.";
const std::string kReserved =
    "THAT PASSWORD IS RESERVED FOR QUIRKO'S SPECIAL GAME. PLEASE TYPE IN A NEW PASSWORD.";
const std::string kDataDisk = "PUT YOUR DATA DISK IN DRIVE A. PRESS ENTER WHEN YOU ARE READY.";
const std::string kCheckDisk = "Please check your disk and your disk drive and then press ENTER.";
const std::string kDiskFull =
    "YOUR DISK IS FULL. PUT ANOTHER DISK IN THE DRIVE, AND THEN PRESS ENTER.";
const std::string kStanding = saved_test::squeeze(saved_test::kStandingPrompt);

// A bigger game than the example, for a disk that holds only the example.
GameModel sportsGame() {
    // Built to need well over the 100 free bytes that the full-disk tests leave. Things refer to
    // features by index, and each racket lists feature 2 before feature 0.
    GameModel game = kBallAndBat;
    game.features.push_back({saved_test::kHas, "STRINGS AND A HANDLE"});
    for (int t = 0; t < 20; ++t) game.things.push_back({"RACKET " + std::to_string(t), {2, 0}});
    return game;
}

// The question windows shown, each once however many keys were waited for on it.
std::vector<std::string> windowsShown(const ScriptRun& run) {
    // Only neighbouring repeats are merged: a window that comes back after another one is listed
    // again. A question asked twice in a row therefore shows once here, which is why some tests
    // also check the number of questions.
    std::vector<std::string> shown;
    for (const Screenshot& shot : run.screens)
        if (shown.empty() || shown.back() != shot.window()) shown.push_back(shot.window());
    return shown;
}

// The screen that took the n-th key from the end.
const Screenshot& screenForKeyFromEnd(const ScriptRun& run, std::size_t n) {
    // n = 0 is the last key, so for a script ending in NO and ENTER the keys 0 to 2 are the ENTER,
    // the O and the N, and 3 is the key before them. Disk actions such as <EJECT> are not counted
    // as keys. An n beyond the first key wraps around and makes at() throw.
    return run.screens.at(run.screenBeforeKey.at(run.keys.size() - 1 - n));
}

struct SaveRun {
    ScriptRun run;
    int questions = 0;
    int promptLines = 0;
};

// offerSave for `game` with `keys`, the drive holding `disks`.
SaveRun offerSave(std::string_view keys, const GameModel& game, std::vector<pc::Disk> disks) {
    SaveRun result;
    result.run = saved_test::runScript(keys, std::move(disks), [&](Context& c) {
        saved_test::placeGame(c.kb, game);
        game::offerSave(c.screen, c.seams, c.kb);
        // Copied once offerSave has returned; if the run ends inside it, both counts stay 0.
        result.questions = c.seams.questions;
        result.promptLines = c.seams.promptLines;
    });
    return result;
}

TEST(OfferSave, WritesTheGameUnderThePasswordCutToEightWithoutAConfirmation) {
    ScratchDir dir;
    // The three ENTERs end the answer, end the password and pass the data-disk prompt.
    const SaveRun save = offerSave("YES\nABCDEFGHIJ\n\n", kBallAndBat, {dir.disk()});
    // The run ends with the keys: nothing waited after the save.
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"ABCDEFGH"});
    EXPECT_EQ(dir.get("ABCDEFGH"), kBallAndBatFile);
    EXPECT_EQ(windowsShown(save.run),
              (std::vector<std::string>{kSaveQuestion, kPasswordQuestion, kDataDisk}));
}

TEST(OfferSave, ThePasswordGamesIsRefusedEachTime) {
    ScratchDir dir;
    const SaveRun save = offerSave("YES\nGAMES\nGAMES\nGAMESX\n\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(windowsShown(save.run),
              (std::vector<std::string>{kSaveQuestion, kPasswordQuestion, kReserved, kDataDisk}));
    // YES, the two refused passwords and GAMESX make four questions. The second refusal shows the
    // same window as the first, so the window list alone would not tell that GAMES was refused
    // twice.
    EXPECT_EQ(save.questions, 4);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"GAMESX"});
}

TEST(OfferSave, APasswordWhoseFileIsTheBuiltInGamesIsReserved) {
    // Blanks after GAMES, within the eight characters or beyond them, leave the file GAMES.
    ScratchDir dir;
    // The cut to eight comes before the blanks are dropped: "GAMES   X" becomes "GAMES   " and
    // then GAMES, which is refused. A leading blank is kept, so the third password is a name of
    // its own.
    const SaveRun save = offerSave("YES\nGAMES \nGAMES   X\n games\n\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(windowsShown(save.run),
              (std::vector<std::string>{kSaveQuestion, kPasswordQuestion, kReserved, kDataDisk}));
    EXPECT_EQ(save.questions, 4);
    // The password was typed in lower case; the file name is in upper case.
    EXPECT_EQ(dir.names(), std::vector<std::string>{" GAMES"});
}

TEST(OfferSave, OnlyAYesLeadsToThePassword) {
    ScratchDir dir;
    const SaveRun save = offerSave("MAYBE\nNO\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    // MAYBE is neither yes nor no and brings the same question again, so the window list has one
    // entry for two questions.
    EXPECT_EQ(save.questions, 2);
    EXPECT_EQ(windowsShown(save.run), std::vector<std::string>{kSaveQuestion});
    EXPECT_TRUE(dir.names().empty());
}

TEST(OfferSave, AQuitConfirmedAtThePasswordEndsWithoutSaving) {
    ScratchDir dir;
    // QUIT would do as a file name, but at the password question it is taken as the command, so no
    // file appears.
    const SaveRun save = offerSave("YES\nQUIT\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_TRUE(dir.names().empty());
}

TEST(OfferSave, TheDataDiskPromptTakesOnlyEnter) {
    ScratchDir dir;
    const SaveRun save = offerSave("YES\nPASS\n<ESC><ESC>\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    // The last three keys, ESC, ESC and ENTER, all met the same prompt, so neither ESC passed it.
    for (std::size_t n = 0; n < 3; ++n) {
        const Screenshot& shot = screenForKeyFromEnd(save.run, n);
        EXPECT_EQ(shot.window(), kDataDisk) << n;
        EXPECT_EQ(shot.prompt(), "Press ENTER to continue.") << n;
    }
    // The prompt line is put up once and not again for each key that is ignored.
    EXPECT_EQ(save.promptLines, 1);
    EXPECT_EQ(dir.get("PASS"), kBallAndBatFile);
}

TEST(OfferSave, AFullFloppyKeepsTheGameSavedEarlierUnderThatNameAndTheSaveIsAskedAgain) {
    ScratchDir dir;
    dir.put("SPORTS", kBallAndBatFile);
    const GameModel bigger = sportsGame();
    // If the bigger game needed 100 bytes or less, it could fit beside the earlier save and the
    // disk would never be full.
    ASSERT_GT(saved_test::fileSizeOf(bigger), 100u);
    // Room for the earlier save and 100 bytes more.
    const auto disk = dir.disk(static_cast<std::int64_t>(kBallAndBatFile.size()) + 100);

    GameModel remembered;
    const ScriptRun run =
        saved_test::runScript("YES\nSPORTS\n\n<ESC>\nNO\n", {disk}, [&](Context& c) {
            saved_test::placeGame(c.kb, bigger);
            game::offerSave(c.screen, c.seams, c.kb);
            // A failed ASSERT leaves just this lambda; remembered then stays empty and the last
            // check of the test fails as well. Reading the file replaces the bigger game in c.kb,
            // so what is described next comes from the disk.
            ASSERT_TRUE(saved_test::readFile(c, "SPORTS"));
            remembered = saved_test::describeGame(c.kb);
        });
    EXPECT_EQ(run.status, 0);
    // ESC does not pass the request to check the disk; then the first question again.
    for (std::size_t n = 3; n < 5; ++n) {
        const Screenshot& shot = screenForKeyFromEnd(run, n);
        EXPECT_EQ(shot.window(), kDiskFull) << n;
        EXPECT_EQ(shot.prompt(), kCheckDisk) << n;
    }
    EXPECT_EQ(screenForKeyFromEnd(run, 0).window(), kSaveQuestion);
    EXPECT_EQ(screenForKeyFromEnd(run, 0).prompt(), kStanding);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"SPORTS"});
    // The earlier save survives because the new file is written under a work name and takes the
    // final name only when it is complete.
    EXPECT_EQ(dir.get("SPORTS"), kBallAndBatFile);
    EXPECT_EQ(remembered, kBallAndBat);
}

TEST(OfferSave, AfterAFullDiskTheGameCanBeSavedOnAnotherDisk) {
    const GameModel bigger = sportsGame();
    // Swapped at the request to check the disk; or the drive emptied there, and the other
    // disk put in at the data-disk prompt.
    for (const char* keys : {"YES\nSPORTS\n\n<SWAP>\nYES\nSPORTS\n\n",
                             "YES\nSPORTS\n\n<EJECT>\nYES\nSPORTS\n<DISK:2>\n"}) {
        SCOPED_TRACE(keys);
        // Made anew for each key script, so the second script does not find what the first one
        // saved.
        ScratchDir full, other;
        full.put("OLD", kBallAndBatFile);
        // Another program's save in progress, which this one must leave alone.
        const Bytes othersWork(10, 7);
        full.put(game::saveWorkName(0), othersWork);
        // Held open to mark it as in use. Without the hold it would count as a leftover of a
        // stopped save and be removed.
        const int held = full.hold(game::saveWorkName(0));
        GameModel saved;
        const ScriptRun run = saved_test::runScript(
            keys,
            {full.disk(static_cast<std::int64_t>(kBallAndBatFile.size() + othersWork.size()) + 100),
             other.disk()},
            [&](Context& c) {
                saved_test::placeGame(c.kb, bigger);
                game::offerSave(c.screen, c.seams, c.kb);
                ASSERT_TRUE(saved_test::readFile(c, "SPORTS"));
                saved = saved_test::describeGame(c.kb);
            });
        EXPECT_EQ(run.status, 0);
        // The whole dialogue runs twice, password included: after a full disk the first password
        // is not carried over.
        EXPECT_EQ(windowsShown(run),
                  (std::vector<std::string>{kSaveQuestion, kPasswordQuestion, kDataDisk, kDiskFull,
                                            kSaveQuestion, kPasswordQuestion, kDataDisk}));
        // The first disk holds no work file of this save.
        EXPECT_EQ(full.names(), (std::vector<std::string>{"OLD", game::saveWorkName(0)}));
        EXPECT_EQ(full.get(game::saveWorkName(0)), othersWork);
        EXPECT_EQ(other.names(), std::vector<std::string>{"SPORTS"});
        // The expected game goes through firstReferenceOrder, as the rackets name feature 2 before
        // feature 0 and the game read back is not numbered as bigger was.
        EXPECT_EQ(saved, saved_test::firstReferenceOrder(bigger));
        ::close(held);
    }
}

TEST(OfferSave, WorkFilesLeftByStoppedSavesAreRemovedAndAHeldOneIsLeftAlone) {
    // Every work name taken by a file that a stopped save left, the first held by a save in
    // progress: on a folder, and on a memory disk, where an open file is held.
    const Bytes leftover(10, 7);
    ScratchDir dir;
    // With no work name free, the save can go on only by removing a leftover.
    for (int n = 0; n < game::kSaveWorkNames; ++n) dir.put(game::saveWorkName(n), leftover);
    const int held = dir.hold(game::saveWorkName(0));
    const SaveRun save = offerSave("YES\nPASS\n\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(windowsShown(save.run),
              (std::vector<std::string>{kSaveQuestion, kPasswordQuestion, kDataDisk}));
    EXPECT_EQ(dir.get("PASS"), kBallAndBatFile);
    EXPECT_EQ(dir.get(game::saveWorkName(0)), leftover);
    EXPECT_FALSE(dir.has(game::saveWorkName(1)));  // removed, then taken and renamed
    EXPECT_TRUE(dir.has(game::saveWorkName(2)));   // never met
    ::close(held);

    // Unheld, the first is stale too; a link on a work name is never removed.
    fs::create_symlink(dir.path / "PASS", dir.path / game::saveWorkName(1));
    // The names are tried from 0 upwards. Name 0 is no longer held, so it is removed, used for the
    // work file and renamed to NEXT; the search never gets as far as the link on name 1.
    const SaveRun again = offerSave("YES\nNEXT\n\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(again.run.status, 0);
    EXPECT_EQ(dir.get("NEXT"), kBallAndBatFile);
    EXPECT_FALSE(dir.has(game::saveWorkName(0)));
    // is_symlink looks at the link itself, whereas a plain test for existence would follow it to
    // PASS.
    EXPECT_TRUE(fs::is_symlink(dir.path / game::saveWorkName(1)));

    auto memory = std::make_shared<pc::MemoryDisk>();
    memory->put(game::saveWorkName(0), "left");
    const SaveRun onMemory =
        offerSave("YES\nPASS\n\n", kBallAndBat, {pc::memoryDisk(memory, "memory")});
    EXPECT_EQ(onMemory.run.status, 0);
    // One file means that the leftover is gone and that the work file was renamed, not copied.
    EXPECT_EQ(memory->files().size(), 1u);
    EXPECT_EQ(memory->contents("PASS").value_or("").size(), kBallAndBatFile.size());
}

TEST(OfferSave, APlantedWorkFileNameIsNeverFollowed) {
    ScratchDir dir, outside;
    outside.put("TARGET", kBallAndBatFile);
    // The first work name links to a file outside the disk, the second to nowhere.
    fs::create_symlink(outside.path / "TARGET", dir.path / game::saveWorkName(0));
    fs::create_symlink(outside.path / "NOWHERE", dir.path / game::saveWorkName(1));
    GameModel game = kBallAndBat;
    // The extra thing makes this save six bytes longer than the contents of TARGET, so a write
    // through the first link could not go unnoticed.
    game.things.push_back({"NET", {0}});
    const SaveRun save = offerSave("YES\nPASS\n\n", game, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(outside.names(), std::vector<std::string>{"TARGET"});
    EXPECT_EQ(outside.get("TARGET"), kBallAndBatFile);
    // Both links are still there: the save passed over them and used a later work name.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"PASS", game::saveWorkName(0), game::saveWorkName(1)}));
    EXPECT_EQ(dir.get("PASS").size(), kBallAndBatFile.size() + 6);

    // With every work name taken, the disk-error report; no link is followed all the same.
    ScratchDir taken;
    for (int n = 0; n < game::kSaveWorkNames; ++n)
        fs::create_symlink(outside.path / ("N" + std::to_string(n)),
                           taken.path / game::saveWorkName(n));
    // The fourth ENTER answers the request to check the disk, and NO then declines when the save
    // is offered again.
    const SaveRun refused = offerSave("YES\nPASS\n\n\nNO\n", game, {taken.disk()});
    EXPECT_EQ(refused.run.status, 0);
    EXPECT_EQ(windowsShown(refused.run), (std::vector<std::string>{kSaveQuestion, kPasswordQuestion,
                                                                   kDataDisk, "", kSaveQuestion}));
    EXPECT_EQ(screenForKeyFromEnd(refused.run, 3).prompt(), kCheckDisk);
    EXPECT_EQ(outside.names(), std::vector<std::string>{"TARGET"});
    // The count equals the number of links, so neither PASS nor a work file was added.
    EXPECT_EQ(taken.names().size(), static_cast<std::size_t>(game::kSaveWorkNames));
}

TEST(OfferSave, ThePasswordsTrailingBlanksAreNoPartOfTheFileName) {
    ScratchDir dir;
    // Three bytes that are no saved game, so the check below shows that this very file was
    // replaced and no second name was made beside it.
    dir.put("ABC", Bytes{1, 2, 3});
    const SaveRun save = offerSave("YES\nABC  \n\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"ABC"});
    EXPECT_EQ(dir.get("ABC"), kBallAndBatFile);
}

TEST(OfferSave, AfterTooBigAGameTheStandingPromptIsBack) {
    ScratchDir dir;
    GameModel tooMany{{{saved_test::kIs, "A"}}, {}};
    // The things share one feature, so it is their number, 256, that makes the game too big.
    for (int t = 0; t < 256; ++t) tooMany.things.push_back({std::to_string(t), {0}});
    const ScriptRun run = saved_test::runScript("YES\nBIG\n\n\n", {dir.disk()}, [&](Context& c) {
        saved_test::placeGame(c.kb, tooMany);
        game::offerSave(c.screen, c.seams, c.kb);
        // What the game waits with next.
        game::waitEnterOrEscape(c.screen);
    });
    // No key is left for waitEnterOrEscape, so the run ends with 124 instead of 0. That last wait
    // takes the screen on which the standing prompt is checked; the message is on the screen
    // before it.
    EXPECT_EQ(run.status, 124);
    EXPECT_EQ(run.screens.at(run.screens.size() - 2).longPrompt(),
              "This game is too big to save. Please press ENTER.");
    EXPECT_EQ(run.screens.back().prompt(), kStanding);
    EXPECT_TRUE(dir.names().empty());
}

TEST(OfferSave, ASaveOfNothingUsableLeavesTheEarlierSave) {
    ScratchDir dir;
    dir.put("SPORTS", kBallAndBatFile);
    GameModel noFeatures = kBallAndBat;
    // The things remain but have no features. This is not the same as an empty game, which the
    // next test saves: here a message appears, a fourth ENTER passes it, and the disk is left as
    // it was.
    for (auto& thing : noFeatures.things) thing.features.clear();
    const SaveRun save = offerSave("YES\nSPORTS\n\n\n", noFeatures, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(screenForKeyFromEnd(save.run, 0).longPrompt(),
              "Unable to save that which I now know. Please press ENTER.");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"SPORTS"});
    EXPECT_EQ(dir.get("SPORTS"), kBallAndBatFile);
}

TEST(OfferSave, AnEmptyGameReplacesTheEarlierSaveByAnEmptyFile) {
    ScratchDir dir;
    dir.put("SPORTS", kBallAndBatFile);
    // No ENTER is needed after the data-disk prompt, as an empty game brings up no message.
    const SaveRun save = offerSave("YES\nSPORTS\n\n", GameModel{}, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"SPORTS"});
    EXPECT_TRUE(dir.get("SPORTS").empty());
}

TEST(OfferSave, AFileThatCannotBeCreatedStartsTheDialogueAgain) {
    ScratchDir dir;
    // The drive is empty when the file is created; the disk is back for the second round.
    const SaveRun save =
        offerSave("YES\nPASS\n<EJECT>\n<ESC><DISK:1>\nNO\n", kBallAndBat, {dir.disk()});
    EXPECT_EQ(save.run.status, 0);
    // The ESC and the ENTER before NO.
    for (std::size_t n = 3; n < 5; ++n) {
        const Screenshot& check = screenForKeyFromEnd(save.run, n);
        EXPECT_EQ(check.window(), "") << n;
        EXPECT_EQ(check.prompt(), kCheckDisk) << n;
    }
    EXPECT_EQ(windowsShown(save.run), (std::vector<std::string>{kSaveQuestion, kPasswordQuestion,
                                                                kDataDisk, "", kSaveQuestion}));
    // YES, the password and NO: the failed save asks nothing by itself, and the second round
    // begins at the first question.
    EXPECT_EQ(save.questions, 3);
    EXPECT_TRUE(dir.names().empty());
}

// ---------------------------------------------------------------------------------------------

struct DiskErrorCase {
    int code;
    // Empty for a code without a message of its own; the request to check the disk appears all the
    // same.
    std::string window;
};

class ReportDiskError : public ::testing::TestWithParam<DiskErrorCase> {};

TEST_P(ReportDiskError, NamesTheTroubleThenAsksToCheckTheDisk) {
    bool reported = false;
    int promptLines = 0;
    const ScriptRun run = saved_test::runScript("\n", {}, [&](Context& c) {
        // Something must stand in the window first, or an empty window afterwards would not show
        // that it was cleared.
        game::showMessage(c.screen, "A QUESTION");
        c.machine.drive.lastError = GetParam().code;
        // A failure is passed as the negative of its code, while the drive keeps the code as a
        // positive number.
        reported = game::reportDiskError(c.screen, c.seams, -GetParam().code);
        promptLines = c.seams.promptLines;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(reported);
    ASSERT_EQ(run.screens.size(), 1u);
    EXPECT_EQ(run.screens[0].window(), GetParam().window);
    EXPECT_EQ(run.screens[0].prompt(), kCheckDisk);
    EXPECT_EQ(promptLines, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, ReportDiskError,
                         ::testing::Values(DiskErrorCase{70, "I'M HAVING TROUBLE REMEMBERING."},
                                           DiskErrorCase{72, kDiskFull}, DiskErrorCase{2, ""},
                                           DiskErrorCase{21, ""}));

TEST(ReportDiskErrorOnSuccess, SaysNothing) {
    bool reported = true;
    const ScriptRun run = saved_test::runScript("", {}, [&](Context& c) {
        c.machine.drive.lastError = 72;  // left over from an earlier failure
        // Zero and positive results both mean success, whatever the drive still holds from before.
        // With no keys in the script, a wait would also keep the status from being 0.
        reported = game::reportDiskError(c.screen, c.seams, 0) ||
                   game::reportDiskError(c.screen, c.seams, 5);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(reported);
}

TEST(TruncatePassword, KeepsAtMostEightCharacters) {
    // The cut goes by length alone: the blank inside MY BALL counts as a character and stays.
    for (const auto& [typed, kept] :
         std::vector<std::pair<std::string, std::string>>{{"ABCDEFGHIJ", "ABCDEFGH"},
                                                          {"ABCDEFGH", "ABCDEFGH"},
                                                          {"MY BALL", "MY BALL"},
                                                          {"", ""}}) {
        game::ReplyText reply(typed.c_str());
        game::truncatePassword(reply);
        EXPECT_EQ(reply.view(), kept);
    }
}

}  // namespace
