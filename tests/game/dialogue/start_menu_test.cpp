// The start menu and the save and restore dialogues around it, through whole runs.
#include <gtest/gtest.h>

#include "scripted.h"

namespace {

using qz_test::cells;
using qz_test::play;
using qz_test::Played;
using qz_test::ScratchDisk;
using qz_test::window;

// The bars stand where the 34-column window breaks its rows. The fourth row, up to "game I", fills
// all 34 columns, so the blank after it opens the fifth row.
const std::string kGreeting =
    "Hi!  I'm Q.U.I.R.K.O.  Type NEW to|start a new game.  Type REMEMBER|to play a game saved "
    "on a data|disk.  Type GAMES to play a game I| made up.  Type HELP to learn how|to play "
    "with me.";
// The first row of the prompt only: 33 characters from column 3 of screen row 22.
const std::string kStandingPrompt = "Type a response, then ENTER.  You";

using qz_test::kBallAndBat;

// The program disk is first in the list and is in the drive when a run starts; <SWAP> in a script
// changes to the data disk, which starts empty. Both belong to the fixture, so a file saved by one
// run is still there for later runs of the same test, but not for another test.
struct Menu : ::testing::Test {
    Menu() {
        program.put("HELP.0", qz_test::helpPages());
        program.put("GAMES", kBallAndBat);
    }
    Played run(const std::string& keys) { return play(keys, {program.disk(), data.disk()}); }
    ScratchDisk program, data;
};

TEST_F(Menu, GreetsAndIgnoresWhatIsNoWord) {
    EXPECT_EQ(window(run("").last()), kGreeting);
    EXPECT_EQ(cells(run("").last(), 22, 3), kStandingPrompt);
    // A command must be the whole reply: a second word, a leading blank or a longer word spoils
    // it. SAVE works at the questions of a game but not here.
    for (const char* keys : {"NEW GAME\n", " NEW\n", "SAVE\n", "\n", "QUITTING\n"}) {
        const Played r = run(keys);
        EXPECT_EQ(window(r.last()), kGreeting) << keys;
    }
    // Letters are taken as capitals.
    EXPECT_EQ(window(run("new\n").last()).substr(0, 12), "OKAY, THINK ");
}

TEST_F(Menu, HiddenCodeHelpAndQuit) {
    EXPECT_EQ(window(run("846\n").last()), "Congratulations.  Now press ENTER|so we can continue.");
    EXPECT_EQ(window(run("846\n\n").last()), kGreeting);
    EXPECT_EQ(window(run("HELP\n").last()), "HELP PAGE 1");
    EXPECT_EQ(window(run("HELP\n<ESC>").last()), kGreeting);
    const Played quit = run("QUIT\n\n");
    // The second ENTER answers this disk prompt and ends the program, so no later screen follows
    // it in the trace.
    EXPECT_EQ(cells(quit.last(), 22, 3), "Please put the Zorvane disk in");
    EXPECT_EQ(quit.status, 0);
    EXPECT_EQ(quit.trace.substr(quit.trace.size() - 7), "exit 0\n");
    EXPECT_EQ(run("QUIT\n<ESC>").status, 0);
}

TEST_F(Menu, BuiltInGameShowsTheSportsPromptAtItsFirstTurnOnly) {
    EXPECT_EQ(
        window(run("GAMES\n").last()),
        "THINK OF A PIECE OF SPORTS|EQUIPMENT FOR ME TO GUESS.||PRESS ENTER WHEN YOU ARE READY.");
    // Guess BAT: RED yes, BOUNCE no, then the guesses in list order.
    const std::string turn = "GAMES\n\nYES\nNO\n";
    EXPECT_EQ(window(run(turn).last()), "IS IT A BAT?");
    // YES confirms the guess, IT IS WOODEN answers the request for one more fact, and the last YES
    // plays again.
    const std::string second = turn + "YES\nIT IS WOODEN\nYES\n";
    EXPECT_EQ(window(run(second).last()).substr(0, 15), "READY, SET, GO!");
}

TEST_F(Menu, BuiltInGameWaitsForTheProgramDisk) {
    const Played r = run("GAMES<EJECT>\n\n<DISK:1>\n");
    // The last screen follows the final ENTER, so the two before it are counted from the end. An
    // ENTER with the drive still empty only brings the disk prompt again, which is why it is seen
    // twice.
    EXPECT_EQ(cells(r.at(r.screens.size() - 3), 22, 3), "Please put the Zorvane disk in");
    EXPECT_EQ(cells(r.at(r.screens.size() - 2), 22, 3), "Please put the Zorvane disk in");
    EXPECT_EQ(window(r.last()).substr(0, 16), "THINK OF A PIECE");
}

TEST_F(Menu, RememberOfAPasswordNeverSaved) {
    const std::string asked = "REMEMBER\nNOSUCH\n";
    Played r = run(asked);
    EXPECT_EQ(window(r.last()), "PUT YOUR DATA DISK IN DRIVE A.|PRESS ENTER WHEN YOU ARE READY.");
    EXPECT_EQ(cells(r.last(), 22, 3), "Press ENTER to continue.");
    // ESC does not get past the prompt; ENTER does, and the file is not there.
    r = run(asked + "<ESC>");
    EXPECT_EQ(window(r.last()), "PUT YOUR DATA DISK IN DRIVE A.|PRESS ENTER WHEN YOU ARE READY.");
    r = run(asked + "<ESC>\n");
    EXPECT_EQ(window(r.last()), "");
    EXPECT_EQ(cells(r.last(), 22, 3), "Please check your disk and your");
    r = run(asked + "\n<ESC>\n");
    EXPECT_EQ(window(r.last()), kGreeting);
    // Row 22 is compared as well, because the disk message had taken the place of the standing
    // prompt there.
    EXPECT_EQ(cells(r.last(), 22, 3), kStandingPrompt);
}

TEST_F(Menu, UnreadableGameIsPlayedAsNew) {
    // The literal is broken before the A because A is a hex digit and would otherwise become part
    // of the \x01 escape.
    data.put("BROKEN", std::string("\x03\x01"
                                   "A\n",
                                   4));
    const Played r = run("REMEMBER\nBROKEN\n<SWAP>\n");
    EXPECT_NE(r.find("I'm afraid I can't"), -1);
}

// Teaches BALL in a new game, then saves it under `password` through QUIT.
std::string teachAndSave(const std::string& password) {
    // NO to playing again leads to the same confirmation as QUIT, which Y accepts; YES then takes
    // the offer to save. The data disk goes in before the last ENTER answers the disk prompt.
    return "NEW\nA BALL\nIT IS ROUND\nNO\nY\nYES\n" + password + "\n<SWAP>\n";
}

TEST_F(Menu, SavedGameIsRememberedByItsPassword) {
    const Played saved = run(teachAndSave("MY GAME"));
    EXPECT_EQ(window(saved.last()), kGreeting);
    // The length is given because the text ends in a zero byte, at which a plain C string would
    // stop: 2 + 5 for BALL and its line end + 1 + 6 for ROUND and its line end + 2 = 16.
    EXPECT_EQ(data.get("MY GAME"), std::string("\x01\x01"
                                               "BALL\n\x02ROUND\n\x01\x00",
                                               16));
    EXPECT_FALSE(program.has("MY GAME"));

    data.put("MY GAME", data.get("MY GAME"));
    // The data disk is the only one here, so no swap is needed. After the password come three
    // ENTERs: one ends the password, one answers the disk prompt and one starts the turn; YES then
    // answers IS IT ROUND?
    const Played remembered = play("REMEMBER\nmy game\n\n\nYES\n", {data.disk()});
    EXPECT_EQ(window(remembered.last()), "IS IT A BALL?");
    // The first turn of a remembered game starts with the prompt and the ENTER wait.
    EXPECT_GE(remembered.find("READY, SET, GO!"), 0);
}

TEST_F(Menu, PasswordsAreCutToEightAndGamesIsReserved) {
    run(teachAndSave("ABCDEFGHIJ"));
    EXPECT_TRUE(data.has("ABCDEFGH"));
    const Played refused = run("NEW\nA BALL\nIT IS ROUND\nNO\nY\nYES\nGAMES\n");
    EXPECT_EQ(
        window(refused.last()),
        "THAT PASSWORD IS RESERVED FOR|QUIRKO'S SPECIAL GAME.  PLEASE|TYPE IN A NEW PASSWORD.");
    // GAMESX is typed at the repeated password question. Only the exact word GAMES is refused, not
    // a name that starts with it.
    run("NEW\nA BALL\nIT IS ROUND\nNO\nY\nYES\nGAMES\nGAMESX\n<SWAP>\n");
    EXPECT_TRUE(data.has("GAMESX"));
    EXPECT_FALSE(data.has("GAMES"));
}

TEST_F(Menu, SaveAtAQuestionReturnsToIt) {
    const std::string asked = "NEW\nA BALL\nIT IS ROUND\nYES\n\n";
    EXPECT_EQ(window(run(asked + "SAVE\n").last()),
              "DO YOU WANT ME TO SAVE WHAT I'VE|LEARNED THIS TIME? (Y/N)");
    // Declining the save brings back the open question, while a reply that is neither yes nor no
    // repeats the offer.
    EXPECT_EQ(window(run(asked + "SAVE\nNO\n").last()), "IS IT ROUND?");
    EXPECT_EQ(window(run(asked + "SAVE\nMAYBE\n").last()),
              "DO YOU WANT ME TO SAVE WHAT I'VE|LEARNED THIS TIME? (Y/N)");
    const Played saved = run(asked + "SAVE\nYES\nROUND\n<SWAP>\n");
    EXPECT_EQ(window(saved.last()), "IS IT ROUND?");
    EXPECT_TRUE(data.has("ROUND"));
}

TEST_F(Menu, SaveOntoAFullFloppyKeepsTheEarlierSave) {
    ScratchDisk floppy;
    floppy.put("MY GAME", kBallAndBat);
    // Room for the old file and a few bytes: the new, longer game does not fit.
    const std::string keys =
        "GAMES\n\nNO\nNO\nA BASEBALL BAT WITH A LONG NAME\nIT IS WOODEN\nNO\nY\nYES\nMY "
        "GAME\n<SWAP>\n";
    // The new name alone, without its article, is 29 characters and a line end: 30 bytes, more
    // than the 20 to spare.
    const Played r = play(keys, {program.disk(), floppy.disk(29 + 20)});
    const int full = r.find("YOUR DISK IS FULL.");
    // Without a match full is -1, which is no index for the screens read below, so the test has to
    // stop here.
    ASSERT_GE(full, 0);
    EXPECT_EQ(window(r.at(full)),
              "YOUR DISK IS FULL.  PUT ANOTHER|DISK IN THE DRIVE, AND THEN PRESS|ENTER.");
    EXPECT_EQ(cells(r.at(full), 22, 3), "Please check your disk and your");
    // A save that emptied the old file before finding out that the new one does not fit would fail
    // here.
    EXPECT_EQ(floppy.get("MY GAME"), kBallAndBat);
}

}  // namespace

namespace {

TEST_F(Menu, StartsWithTheWelcomeOnTheEmptyScreenThenThePicture) {
    // 0x55 is 01 01 01 01 in binary, four pixels of two bits each.
    program.put("MAINSCRN.BIT", std::string(16384, '\x55'));  // colour 1 everywhere
    const Played r = run("");
    // The welcome text on the empty screen waits for ENTER or ESC.
    EXPECT_EQ(cells(r.at(0), 1, 0), "    WELCOME TO THE QUIZZATRON!");
    // A blank top row shows that the picture is not drawn yet at this wait.
    EXPECT_EQ(cells(r.at(0), 0, 0), "");
    EXPECT_EQ(cells(r.at(0), 22, 3), "    Press ENTER to continue.");
    EXPECT_EQ(r.tonesBefore.at(0).size(), 0u);
    const Played started = run("<ESC>");
    // Then the picture, the light panels and the greeting over it.
    const auto& greeting = started.last();
    EXPECT_EQ(cells(greeting, 0, 0, 3), "▒▒▒");
    EXPECT_EQ(window(greeting), kGreeting);
    // 36 cells are the three shades of the picture at the left edge and the 33 characters of the
    // prompt.
    EXPECT_EQ(cells(greeting, 22, 0, 36), "▒▒▒Type a response, then ENTER.  You");
}

// The fixture has no picture file, so the key scripts of the other tests begin at the menu. With a
// picture there, each would first need a key for the welcome screen.
TEST_F(Menu, WithoutThePictureTheGameStartsAtTheMenu) {
    const Played r = run("");
    EXPECT_EQ(r.screens.size(), 1u);
    EXPECT_EQ(window(r.last()), kGreeting);
    EXPECT_EQ(cells(r.last(), 0), "");
    EXPECT_EQ(cells(r.last(), 11), "");  // no light panels either
}

}  // namespace
