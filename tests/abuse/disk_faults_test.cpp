// Disk faults through whole runs of quizzatron: a floppy that fills at every byte of a save,
// a disk taken out before and during a save, a bad block anywhere in a save, a read-only
// disk, and missing or cut program disk files. No earlier save is ever damaged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/devices/memory_disk.h"
#include "tests/abuse/disks.h"
#include "tests/abuse/knowledge_files.h"
#include "tests/abuse/played.h"
#include "tests/abuse/random_session.h"

namespace {

using abuse::Played;
using abuse::ScratchDisk;

const std::string kOldSave = abuse::kBallAndBat;  // MY GAME, saved earlier
const std::string kFullDisk = "YOUR DISK IS FULL.";
const std::string kCheckDisk = "Please check your disk and your disk drive and then press ENTER.";
const std::string kSportsPrompt = "THINK OF A PIECE OF SPORTS EQUIPMENT FOR ME TO GUESS.";
const std::string kNewGame = "OKAY, THINK OF SOMETHING FOR ME TO GUESS.";

// Every file on the disk that a password names reads back and is one of `allowed`.
void expectOnlyGames(const ScratchDisk& disk, const std::vector<std::string>& allowed,
                     const std::string& context) {
    for (const auto& [name, bytes] : disk.files()) {
        if (!abuse::isPasswordName(name)) continue;
        EXPECT_TRUE(abuse::readsBack(disk.disk(), name)) << context << ": " << name;
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), bytes), allowed.end())
            << context << ": " << name << " holds another game";
    }
}

struct Faults : ::testing::Test {
    Faults() { program.put("GAMES", abuse::kBallAndBat); }
    ScratchDisk program{"program"}, data{"data"}, floppy{"floppy"};
};

// BIG, a game of more than one block, is remembered from the data disk (disk 2) and saved at
// its first question as MY GAME on disk 3.
const std::string kRememberBig = "REMEMBER\nBIG\n<DISK:2>\n\n";
const std::string kSaveAsMyGame = "SAVE\nYES\nMY GAME\n<DISK:3>\n";

// The last screen asks a question of BIG's.
bool asksAboutBig(const Played& r) {
    return abuse::window(r.screens.back()).find("FEATURE NUMBER") != std::string::npos;
}

TEST_F(Faults, AFloppyThatFillsAtAnyByteOfASaveKeepsTheEarlierSave) {
    const std::string big = abuse::bigGame().bytes();
    ASSERT_GT(big.size(), static_cast<std::size_t>(game::kBlockBytes));
    data.put("BIG", big);
    // Room for the old file and k bytes: the new file fits only when k is its length.
    for (std::size_t k = 0; k <= big.size(); ++k) {
        ScratchDisk disk("full");
        disk.put("MY GAME", kOldSave);
        const std::int64_t capacity = static_cast<std::int64_t>(kOldSave.size() + k);
        // A failed save is asked again after the request to check the disk; NO ends it.
        const Played r =
            abuse::playQuizzatron(kRememberBig + kSaveAsMyGame + (k < big.size() ? "\nNO\n" : ""),
                                  {program.disk(), data.disk(), disk.disk(capacity)});
        const std::string context = "k = " + std::to_string(k);
        ASSERT_EQ(r.status, 124) << context;
        const auto files = disk.files();
        ASSERT_TRUE(files.count("MY GAME")) << context;
        if (k < big.size()) {
            EXPECT_EQ(files.at("MY GAME"), kOldSave) << context;
            EXPECT_TRUE(r.shows(kFullDisk)) << context;
        } else {
            EXPECT_EQ(files.at("MY GAME"), big) << context;
            EXPECT_FALSE(r.shows(kFullDisk)) << context;
        }
        expectOnlyGames(disk, {kOldSave, big}, context);
        // Nothing of the failed save is left to fill the floppy.
        EXPECT_EQ(files.size(), 1u) << context;
        // The game goes on with the question at which SAVE was typed.
        EXPECT_TRUE(asksAboutBig(r)) << context;
        if (HasFailure()) return;
    }
}

TEST_F(Faults, ADiskTakenOutBeforeTheSaveIsReportedAndTheSaveAskedAgain) {
    data.put("BIG", abuse::bigGame().bytes());
    floppy.put("MY GAME", kOldSave);
    // Out at the data-disk prompt: the file cannot be made; the check-disk request, then the
    // save question again, which a no ends.
    const Played out =
        abuse::playQuizzatron(kRememberBig + "SAVE\nYES\nMY GAME\n<EJECT>\n" + "\nNO\n",
                              {program.disk(), data.disk(), floppy.disk(368640)});
    const int check = out.find("Please check your disk");
    ASSERT_GE(check, 0);
    EXPECT_EQ(abuse::window(out.screens.at(check)), "");
    EXPECT_EQ(abuse::window(out.screens.at(check + 1)).substr(0, 25), "DO YOU WANT ME TO SAVE WH");
    EXPECT_TRUE(asksAboutBig(out));
    EXPECT_EQ(floppy.files().size(), 1u);
    EXPECT_EQ(floppy.files().at("MY GAME"), kOldSave);

    // Put back before the check-disk request is answered, the save goes through the second
    // time it is asked for.
    const Played back = abuse::playQuizzatron(
        kRememberBig + "SAVE\nYES\nMY GAME\n<EJECT>\n<DISK:3>\nYES\nMY GAME\n\n",
        {program.disk(), data.disk(), floppy.disk(368640)});
    EXPECT_EQ(floppy.files().at("MY GAME"), abuse::bigGame().bytes());
    EXPECT_TRUE(asksAboutBig(back));
}

TEST_F(Faults, ADiskTakenOutDuringAFailedSaveLeavesNoGameThatReadsWrongly) {
    data.put("BIG", abuse::bigGame().bytes());
    floppy.put("MY GAME", kOldSave);
    // The write fills the floppy; the floppy is taken out (or another disk put in) while the
    // game asks to check the disk, after the unfinished file was removed.
    for (const std::string& action : {std::string("<EJECT>"), std::string("<DISK:2>")}) {
        const Played r =
            abuse::playQuizzatron(kRememberBig + kSaveAsMyGame + action + "\nNO\n",
                                  {program.disk(), data.disk(),
                                   floppy.disk(static_cast<std::int64_t>(kOldSave.size()) + 600)});
        EXPECT_TRUE(r.shows(kFullDisk)) << action;
        EXPECT_TRUE(asksAboutBig(r)) << action;
        EXPECT_EQ(floppy.files(), (std::map<std::string, std::string>{{"MY GAME", kOldSave}}))
            << action;
        expectOnlyGames(data, {abuse::bigGame().bytes()}, action);
    }
}

TEST_F(Faults, ABadBlockAnywhereInASaveKeepsTheEarlierSave) {
    const std::string big = abuse::bigGame().bytes();
    data.put("BIG", big);
    const std::int64_t blocks = (static_cast<std::int64_t>(big.size()) + 511) / 512;
    ASSERT_GT(blocks, 1);
    for (std::int64_t block = 0; block < blocks; ++block) {
        auto bad = std::make_shared<pc::MemoryDisk>();
        bad->put("MY GAME", kOldSave);
        bad->faults.writeFaultAtBlock = block;
        // The trouble is reported, the disk checked, and the save asked again; NO ends it.
        const Played r =
            abuse::playQuizzatron(kRememberBig + kSaveAsMyGame + "\nNO\n",
                                  {program.disk(), data.disk(), pc::memoryDisk(bad, "bad block")});
        const std::string context = "block " + std::to_string(block);
        EXPECT_EQ(bad->bytesWritten(), block * pc::MemoryDisk::kBlockBytes) << context;
        const int trouble = r.find("I'M HAVING TROUBLE REMEMBERING.");
        ASSERT_GE(trouble, 0) << context;
        EXPECT_EQ(abuse::prompt(r.screens.at(trouble)), kCheckDisk) << context;
        EXPECT_EQ(bad->files(), (std::map<std::string, std::string>{{"MY GAME", kOldSave}}))
            << context;
        EXPECT_TRUE(asksAboutBig(r)) << context;
        if (HasFailure()) return;
    }
}

TEST_F(Faults, AReadOnlyDiskRefusesTheSaveAndKeepsTheEarlierOne) {
    auto readOnly = std::make_shared<pc::MemoryDisk>();
    readOnly->put("MY GAME", kOldSave);
    readOnly->faults.writeProtected = true;
    // A new game that learns BALL, saved on the read-only disk (disk 2): the file cannot be
    // made, the window is cleared for the check-disk request, and the save is asked again.
    const std::string keys = "NEW\nBALL\nIT IS ROUND\nNO\nY\nYES\nMY GAME\n<DISK:2>\n\nNO\n";
    const Played r =
        abuse::playQuizzatron(keys, {program.disk(), pc::memoryDisk(readOnly, "read-only")});
    const int asked = r.find("Please check your disk");
    ASSERT_GE(asked, 0);
    EXPECT_EQ(abuse::window(r.screens.at(asked)), "");
    EXPECT_EQ(abuse::prompt(r.screens.at(asked)), kCheckDisk);
    EXPECT_TRUE(abuse::window(r.screens.at(asked + 1)).starts_with("DO YOU WANT ME TO SAVE"));
    EXPECT_TRUE(abuse::window(r.screens.back()).starts_with("Hi!"));
    EXPECT_EQ(readOnly->files(), (std::map<std::string, std::string>{{"MY GAME", kOldSave}}));
}

// ---------------------------------------------------------------------------------------------
// The program disk's files

using qz_test::helpPages;

TEST_F(Faults, AMissingHelpFileIsAskedForUntilTheProgramDiskIsIn) {
    ScratchDisk withHelp("help");
    withHelp.put("HELP.0", helpPages());
    const Played r =
        abuse::playQuizzatron("HELP\n\n<ESC>\n<DISK:2>\n", {program.disk(), withHelp.disk()});
    // Each ENTER or ESC tries again; with the disk in, the first page. (A screen is taken
    // at every wait for a key: HELP and its ENTER are the first five.)
    for (int wait = 5; wait <= 8; ++wait)
        EXPECT_EQ(abuse::prompt(r.screens.at(wait)),
                  "Please put the Zorvane disk in drive A and press ENTER.")
            << wait;
    EXPECT_EQ(abuse::window(r.screens.back()), "HELP PAGE 1");
    EXPECT_EQ(abuse::prompt(r.screens.back()), "Press ENTER to continue, or ESC to quit.");
}

TEST_F(Faults, ACutHelpFileShowsWhatItHoldsAtEveryLength) {
    const std::string help = helpPages();
    int start[7] = {0};
    for (int page = 0; page < 6; ++page) start[page + 1] = start[page] + game::kHelpPageSizes[page];
    for (std::size_t cut = 0; cut <= help.size(); ++cut) {
        ScratchDisk disk("help");
        disk.put("HELP.0", help.substr(0, cut));
        disk.put("GAMES", abuse::kBallAndBat);
        const Played r = abuse::playQuizzatron("HELP\n\n\n\n\n\n\n", {disk.disk()});
        ASSERT_EQ(r.screens.size(), 12u) << cut;
        for (int page = 0; page < 6; ++page) {
            const int got =
                std::clamp(static_cast<int>(cut) - start[page], 0, game::kHelpPageSizes[page]);
            std::string text = "HELP PAGE " + std::to_string(page + 1);
            text.resize(std::min<std::size_t>(got, text.size()));
            while (!text.empty() && text.back() == ' ') text.pop_back();
            EXPECT_EQ(abuse::window(r.screens.at(5 + page)), text)
                << "cut " << cut << ", page " << page + 1;
        }
        EXPECT_TRUE(abuse::window(r.screens.back()).starts_with("Hi!")) << cut;
        if (HasFailure()) return;
    }
}

TEST_F(Faults, AMissingBuiltInGameIsAskedForUntilTheProgramDiskIsIn) {
    ScratchDisk empty("nogames");
    const Played r =
        abuse::playQuizzatron("GAMES\n\n<ESC>\n<DISK:2>\n", {empty.disk(), program.disk()});
    for (int wait = 6; wait <= 9; ++wait)
        EXPECT_EQ(abuse::prompt(r.screens.at(wait)),
                  "Please put the Zorvane disk in drive A and press ENTER.")
            << wait;
    EXPECT_TRUE(abuse::window(r.screens.back()).starts_with(kSportsPrompt));
}

TEST_F(Faults, ACutBuiltInGameIsNotRememberedAndANewGameBegins) {
    const std::string games = abuse::bigGame().bytes();
    for (std::size_t cut = 0; cut < games.size(); ++cut) {
        ScratchDisk disk("games");
        disk.put("GAMES", games.substr(0, cut));
        const Played r = abuse::playQuizzatron("GAMES\n\n", {disk.disk()});
        const std::string context = "cut " + std::to_string(cut);
        if (cut == 0) {
            // An empty file is what saving a game without things leaves: a game without
            // things, which gives up at once.
            EXPECT_TRUE(abuse::window(r.screens.at(6)).starts_with(kSportsPrompt)) << context;
            EXPECT_TRUE(abuse::window(r.screens.back()).starts_with("ALRIGHT, I GIVE UP."))
                << context;
        } else {
            EXPECT_EQ(abuse::prompt(r.screens.at(6)),
                      "I'm afraid I can't remember. Please press ENTER.")
                << context;
            EXPECT_TRUE(abuse::window(r.screens.back()).starts_with(kNewGame)) << context;
        }
        if (HasFailure()) return;
    }
}

TEST_F(Faults, WithoutTheTitlePictureTheGameStartsAtTheGreeting) {
    const Played r = abuse::playQuizzatron("NEW\n", {program.disk()});
    EXPECT_TRUE(abuse::window(r.screens.at(0)).starts_with("Hi!"));
    EXPECT_FALSE(r.shows("WELCOME TO THE QUIZZATRON!"));
    EXPECT_TRUE(abuse::window(r.screens.back()).starts_with(kNewGame));
}

TEST_F(Faults, ACutTitlePictureFillsOnlyTheStartOfTheScreen) {
    // Rows 0 and 24 of the grid hold neither the welcome text nor anything of the game.
    const auto untouchedLine = [](int line) { return line < 8 || line >= 192; };
    for (const std::size_t cut :
         {0, 1, 79, 80, 7999, 8000, 8192, 8272, 16191, 16383, 16384, 20000}) {
        ScratchDisk disk("title");
        disk.put("GAMES", abuse::kBallAndBat);
        disk.put("MAINSCRN.BIT", std::string(cut, '\x5A'));
        const Played r = abuse::playQuizzatron("\nNEW\n", {disk.disk()});
        const std::string context = "cut " + std::to_string(cut);
        ASSERT_TRUE(r.shows("WELCOME TO THE QUIZZATRON!")) << context;
        EXPECT_TRUE(abuse::window(r.screens.at(1)).starts_with("Hi!")) << context;
        EXPECT_TRUE(abuse::window(r.screens.back()).starts_with(kNewGame)) << context;
        for (int line = 0; line < pc::kScreenHeight; ++line) {
            if (!untouchedLine(line)) continue;
            for (int byte = 0; byte < pc::kBytesPerLine; ++byte) {
                const std::size_t offset = static_cast<std::size_t>(pc::lineOffset(line) + byte);
                EXPECT_EQ(r.frame[offset], offset < cut ? 0x5A : 0) << context << " at " << offset;
            }
        }
        if (HasFailure()) return;
    }
}

}  // namespace
