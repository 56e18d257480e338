// Whole games through the headless host: what each screen shows, turn after turn.
#include <gtest/gtest.h>

#include "scripted.h"

namespace {

using qz_test::cells;
using qz_test::play;
using qz_test::Played;
using qz_test::ScratchDisk;
using qz_test::window;

// The key script of a first turn that teaches BALL with the statement IT IS ROUND.
const std::string kTeachBall = "NEW\nA BALL\nIT IS ROUND\n";

struct Game : ::testing::Test {
    Game() { disk.put("HELP.0", qz_test::helpPages()); }
    Played run(const std::string& keys) { return play(keys, {disk.disk()}); }
    // The question window at the wait before the first key of `keys` after `before`.
    std::string windowAfter(const std::string& before, const std::string& keys = "") {
        const Played r = run(before + keys);
        return window(r.last());
    }
    ScratchDisk disk;
};

TEST_F(Game, NewGameGoesStraightToTheGiveUpQuestionAndLearns) {
    EXPECT_EQ(windowAfter("NEW\n"),
              "OKAY, THINK OF SOMETHING FOR ME TO|GUESS.|NOW TELL ME WHAT YOU ARE THINKING|OF.");
    // The name's article and the leading words are gone; the question is not cleared first.
    EXPECT_EQ(windowAfter("NEW\nA BALL\n"), "TELL ME SOMETHING YOU KNOW ABOUT A| BALL.");
    EXPECT_EQ(windowAfter(kTeachBall), "OK.  NOW I KNOW ABOUT A BALL.|DO YOU WANT TO PLAY AGAIN?");
    // The second turn waits for ENTER after its prompt, then asks.
    EXPECT_EQ(
        windowAfter(kTeachBall + "YES\n"),
        "READY, SET, GO!|THINK OF SOMETHING FOR ME TO|GUESS.||PRESS ENTER WHEN YOU ARE READY.");
    EXPECT_EQ(windowAfter(kTeachBall + "YES\nX<ESC>"), "IS IT ROUND?");
}

TEST_F(Game, ArticleDependsOnTheFirstLetterOnly) {
    EXPECT_EQ(windowAfter("NEW\nUMBRELLA\nIT IS WET\n"),
              "OK.  NOW I KNOW ABOUT AN UMBRELLA.|DO YOU WANT TO PLAY AGAIN?");
    EXPECT_EQ(windowAfter("NEW\nHOUR\nIT IS LONG\n"),
              "OK.  NOW I KNOW ABOUT A HOUR.|DO YOU WANT TO PLAY AGAIN?");
}

TEST_F(Game, CorrectGuessAsksForOneMoreFactWithoutConfirmation) {
    const std::string guessed = kTeachBall + "YES\n\nYES\nYES\n";
    EXPECT_EQ(windowAfter(guessed),
              "YAHOO! I GUESSED IT! TELL ME|SOMETHING YOU KNOW ABOUT A BALL.");
    // RED was not asked in this turn, so it is learned; no "OK.  NOW I KNOW" follows.
    EXPECT_EQ(windowAfter(guessed + "IT IS RED\n"), "DO YOU WANT TO PLAY AGAIN?");
    // ROUND was confirmed in this turn.
    EXPECT_EQ(windowAfter(guessed + "IT IS ROUND\n"),
              "THANKS, BUT I ALREADY KNOW THAT.|TELL ME SOMETHING YOU KNOW ABOUT A| BALL.");
    // The next turn asks both properties, in the order learned.
    const std::string third = guessed + "IT IS RED\nYES\n\nYES\n";
    EXPECT_EQ(windowAfter(third), "IS IT RED?");
}

TEST_F(Game, UnusableRepliesRepeatTheQuestionOnTheSameLine) {
    const std::string asked = kTeachBall + "YES\n\n";
    EXPECT_EQ(windowAfter(asked + "MAYBE\n"), "PARDON?  I DON'T UNDERSTAND.|IS IT ROUND?");
    EXPECT_EQ(windowAfter(asked + "\n"), "PARDON ME. PLEASE ANSWER MY|QUESTION. IS IT ROUND?");
    EXPECT_EQ(windowAfter(asked + "YES\nMAYBE\n"), "PARDON, I DON'T UNDERSTAND.  IS IT|A BALL?");
    // NOT SURE is a no: the only thing is ruled out and the robot gives up.
    EXPECT_EQ(windowAfter(asked + "NOT SURE\n"), "ALRIGHT, I GIVE UP.|WHAT ARE YOU THINKING OF?");
}

TEST_F(Game, HelpInAQuestionReturnsToIt) {
    const std::string asked = kTeachBall + "YES\n\n";
    const Played r = run(asked + "I NEED HELP\n\n\n\n\n\n\n");
    // Six pages, then back to the question after the return text.
    EXPECT_EQ(window(r.at(r.screens.size() - 7)), "HELP PAGE 1");
    EXPECT_EQ(cells(r.at(r.screens.size() - 7), 22, 3), "Press ENTER to continue, or ESC to");
    EXPECT_EQ(window(r.at(r.screens.size() - 2)), "HELP PAGE 6");
    EXPECT_EQ(window(r.last()), "HMM... NOW WHERE WERE WE.  OH|YES... IS IT ROUND?");
    EXPECT_EQ(cells(r.last(), 22, 3), "Type a response, then ENTER.  You");
    // ESC on the first page ends the help at once; HELPFUL is no command.
    EXPECT_EQ(windowAfter(asked + "HELP\n<ESC>"),
              "HMM... NOW WHERE WERE WE.  OH|YES... IS IT ROUND?");
    EXPECT_EQ(windowAfter(asked + "HELPFUL\n"), "PARDON?  I DON'T UNDERSTAND.|IS IT ROUND?");
}

TEST_F(Game, HelpWaitsForTheProgramDisk) {
    ScratchDisk data;
    const Played r = play("HELP<EJECT>\n<DISK:1>\n<ESC>", {disk.disk(), data.disk()});
    EXPECT_EQ(cells(r.at(r.screens.size() - 3), 22, 3), "Please put the Zorvane disk in");
    EXPECT_EQ(window(r.at(r.screens.size() - 2)), "HELP PAGE 1");
    EXPECT_EQ(window(r.last()).substr(0, 20), "Hi!  I'm Q.U.I.R.K.O");
}

TEST_F(Game, DeclinedQuitKeepsPlaying) {
    const std::string asked = kTeachBall + "YES\n\n";
    EXPECT_EQ(windowAfter(asked + "QUIT\n"),
              "BUT I'M HAVING FUN.  ARE YOU SURE|YOU WANT TO QUIT? (Y/N)");
    EXPECT_EQ(windowAfter(asked + "QUIT\nNO\n"), "GREAT!  THEN WE'LL KEEP PLAYING.|IS IT ROUND?");
    // HELP is no command at the confirmation: it declines.
    EXPECT_EQ(windowAfter(asked + "QUIT\nHELP\n"), "GREAT!  THEN WE'LL KEEP PLAYING.|IS IT ROUND?");
}

TEST_F(Game, PlayAgainTakesAnythingButNo) {
    EXPECT_EQ(windowAfter(kTeachBall + "MAYBE\n").substr(0, 15), "READY, SET, GO!");
    EXPECT_EQ(windowAfter(kTeachBall + "\n"),
              "PARDON ME. PLEASE ANSWER MY|QUESTION. DO YOU WANT TO PLAY|AGAIN?");
    EXPECT_EQ(windowAfter(kTeachBall + "NO\n"),
              "BUT I'M HAVING FUN.  ARE YOU SURE|YOU WANT TO QUIT? (Y/N)");
    EXPECT_EQ(windowAfter(kTeachBall + "NO\nNOPE\n").substr(0, 48),
              "GREAT!  THEN WE'LL KEEP PLAYING.|READY, SET, GO!");
}

TEST_F(Game, ConfusionRechecksTheKnownThing) {
    // BALL is known as ROUND; the player denies ROUND and names BALL again.
    const std::string gaveUp = kTeachBall + "YES\n\nNO\nBALL\nIT IS RED\n";
    EXPECT_EQ(windowAfter(gaveUp), "WAIT A MINUTE, I'M CONFUSED.|IS IT ROUND?");
    EXPECT_EQ(windowAfter(gaveUp + "NO\n"), "IS IT RED?");
    EXPECT_EQ(windowAfter(gaveUp + "NO\nYES\n"),
              "OK.  NOW I KNOW ABOUT A BALL.|DO YOU WANT TO PLAY AGAIN?");
    // ROUND is gone from BALL; RED is its only property now.
    EXPECT_EQ(windowAfter(gaveUp + "NO\nYES\nYES\n\n"), "IS IT RED?");
    EXPECT_EQ(windowAfter(gaveUp + "NO\nYES\nYES\n\nYES\n"), "IS IT A BALL?");
}

TEST_F(Game, UnparsableStatementIsAskedAgainAfterThinking) {
    const Played before = run("NEW\nA BALL\n");
    const Played after = run("NEW\nA BALL\nBATS HIT THEM\n");
    EXPECT_EQ(window(after.last()),
              "I DON'T UNDERSTAND.  TELL ME|SOMETHING YOU KNOW ABOUT A BALL.");
    // 13 + 6 + 5 scan steps and ten more before the question again.
    EXPECT_EQ(after.tones - before.tones, 13 + 6 + 5 + 10);
}

}  // namespace

namespace {

// A text of exactly `length` characters that starts with `head`.
std::string padded(const std::string& head, std::size_t length) {
    std::string text = head;
    while (text.size() < length) text += text.size() % 6 == 5 ? ' ' : 'X';
    if (text.back() == ' ') text.back() = 'Y';
    return text;
}

// Turns that each teach one new thing with one new property, every question answered NO, so
// that the script does not depend on the random choice of questions.
std::string teachThings(int count, std::size_t nameLength, std::size_t textLength) {
    std::string keys = "NEW\n";
    for (int k = 0; k < count; ++k) {
        if (k > 0) keys += "\n";  // the turn-start prompt
        for (int known = 0; known < k; ++known) keys += "NO\n";
        const std::string number = std::to_string(100 + k);
        keys += padded("THING " + number, nameLength) + "\n";
        keys += "IT IS " + padded("COLOUR " + number, textLength) + "\n";
        keys += "YES\n";  // play again
    }
    return keys;
}

TEST_F(Game, FullStoreSaysSoOffersToSaveAndEndsTheGame) {
    // Each thing costs 8 + 100 + 5 + 100 + 4 = 217 bytes: 37 fit, the 38th thing does not.
    std::string keys = teachThings(38, 100, 100);
    keys.resize(keys.size() - 4);  // the 38th turn ends in the store-full message
    const Played r = run(keys + "\nNO\n");
    const int full = r.find("BEEP!");
    ASSERT_GE(full, 0);
    EXPECT_EQ(window(r.at(full)),
              "BEEP!  I'M SORRY, BUT I CAN'T|LEARN ANY MORE INFORMATION FOR|THIS GAME.  PLEASE "
              "START A NEW|GAME AND USE A NEW PASSWORD!");
    EXPECT_NE(r.trace.find("tone 250\ntone 250\nscreen"), std::string::npos);
    EXPECT_EQ(window(r.at(full + 1)), "DO YOU WANT ME TO SAVE WHAT I'VE|LEARNED THIS TIME? (Y/N)");
    // Back at the greeting: the game and what it learned are gone.
    EXPECT_EQ(window(r.last()).substr(0, 20), "Hi!  I'm Q.U.I.R.K.O");
    // It came in the 38th turn: the turn-start prompt waits for one key, once a turn.
    int turnStarts = 0;
    for (int i = 0; i < full; ++i) turnStarts += window(r.at(i)).rfind("READY, SET, GO!", 0) == 0;
    EXPECT_EQ(turnStarts, 37);
}

}  // namespace

namespace {

// Thinking steps between a key and the next wait, as tones in the trace.
TEST_F(Game, EveryThinkingStepSoundsOneTone) {
    // Keys 0..3 are NEW and its ENTER; the give-up question waits before "A".
    const std::string keys = kTeachBall + "YES\n\nYES\n";
    const Played r = run(keys);
    auto tonesAfterKey = [&](std::size_t key) { return r.tonesBefore.at(key + 1).size(); };
    const std::size_t name = 4, statement = name + 7, again = statement + 12;
    // "A BALL": the leading-words table matches at once; ten steps before the request.
    EXPECT_EQ(tonesAfterKey(name + 6), 10u);
    // "IT IS ROUND": IS patterns 1 to 11 miss.
    EXPECT_EQ(tonesAfterKey(statement + 11), 11u);
    // "YES" to play again is tested as a no only (17 misses); the next turn waits for ENTER.
    EXPECT_EQ(tonesAfterKey(again + 3), 17u);
    // ENTER at the turn start: one step per thing in each pass of the question choice.
    EXPECT_EQ(tonesAfterKey(again + 4), 2u);
    // YES to "IS IT ROUND?": 17 no patterns and 18 yes patterns miss (35), then the question
    // choice counts one thing and the guess looks at one.
    EXPECT_EQ(tonesAfterKey(again + 8), 35u + 1 + 1);
    EXPECT_EQ(window(r.last()), "IS IT A BALL?");
}

TEST_F(Game, ThinkingTonesAreThoseOfTheTable) {
    const Played r = run("NEW\nA BALL\n");
    // The tones before the last screen, the request for a fact: its ten steps.
    const std::vector<int>& tones = r.tonesBefore.at(r.screens.size() - 1);
    ASSERT_EQ(tones.size(), 10u);
    for (int n : tones) {
        EXPECT_TRUE(n == 100 || n == 125 || n == 150 || n == 175 || n == 200 || n == 225 ||
                    n == 250)
            << n;
    }
}

}  // namespace

namespace {

TEST_F(Game, ConfirmedQuitAtAnyQuestionEndsTheTurnAtOnce) {
    const std::string greeting = "Hi!  I'm Q.U.I.R.K.O.  Type NEW to";
    // At a property question, at the request for a fact, and at the give-up question.
    for (const std::string& keys :
         {kTeachBall + "YES\n\nQUIT\nY\n", std::string("NEW\nA BALL\nI QUIT\nYES\n"),
          std::string("NEW\nQUIT\nY\n")}) {
        const Played r = run(keys);
        EXPECT_EQ(window(r.last()), "DO YOU WANT ME TO SAVE WHAT I'VE|LEARNED THIS TIME? (Y/N)")
            << keys;
        const Played back = run(keys + "NO\n");
        EXPECT_EQ(window(back.last()).substr(0, greeting.size()), greeting) << keys;
        EXPECT_EQ(back.find("DO YOU WANT TO PLAY AGAIN?", r.screens.size() - 1), -1) << keys;
        // What the game learned is gone: BALL is asked about no more.
        const Played next = run(keys + "NO\nNEW\n");
        EXPECT_EQ(window(next.last()).substr(0, 12), "OKAY, THINK ") << keys;
    }
}

// The game is what the language's table scans show their thinking on.
TEST(GameSeams, ATableScanClearsTheWindowAndThinksAtEveryMiss) {
    const Played r = qz_test::played(pc::runScripted("", {}, [](pc::Machine& m) {
        game::Game g(m);
        game::setVideoMode(g.screen, game::kGraphicsMode);
        game::setTextCursor(g.screen, 3, 5);
        game::writeText(g.screen, "OLD QUESTION");
        static constexpr const char* table[] = {"MAYBE", "PERHAPS", "YES", ""};
        game::WordsText capture;
        EXPECT_TRUE(game::scanPatternTable(table, "YES", capture, g));
        EXPECT_EQ(g.screen.cursor, (game::TextCursor{3, 3}));
        game::waitEnterOrEscape(g.screen);  // no key comes: the run ends on this screen
    }));
    EXPECT_EQ(cells(r.last(), 5), "");
    EXPECT_EQ(r.tones, 2);
}

// A QUIT confirmed in a save dialogue that SAVE opened at a question ends that question as
// well: the game goes straight back to the greeting, whether the nested offer saves or not.
TEST_F(Game, QuitConfirmedInsideANestedSaveEndsEveryQuestion) {
    const std::string greeting = "Hi!  I'm Q.U.I.R.K.O.  Type NEW to";
    // GAMES: BALL, which is RED; a NO to IS IT RED? gives up.
    const std::string ball(
        "\x01\x01"
        "BALL\n\x02RED\n\x01\x00",
        14);
    disk.put("GAMES", ball);
    struct Case {
        const char* question;
        std::string keys;   // up to that question
        std::string saved;  // what the nested save writes
    };
    const Case cases[] = {
        {"give-up question of a new game", "NEW\n", ""},
        {"give-up question", "GAMES\n\nNO\n", ball},
        {"property question, in the save question", "GAMES\n\nSAVE\n", ball},
        {"save question", "NEW\nSAVE\n", ""},
        {"password question", "NEW\nSAVE\nY\n", ""},
        {"reserved-password question", "NEW\nSAVE\nY\nGAMES\n", ""},
    };
    for (const Case& c : cases) {
        for (const bool save : {false, true}) {
            std::filesystem::remove(disk / "PW");
            const std::string keys = c.keys + "SAVE\nQUIT\nY\n" + (save ? "Y\nPW\n\n" : "N\n");
            const Played r = run(keys);
            EXPECT_EQ(window(r.last()).substr(0, greeting.size()), greeting)
                << c.question << (save ? ", saved" : "");
            EXPECT_EQ(disk.has("PW"), save) << c.question;
            if (save) {
                EXPECT_EQ(disk.get("PW"), c.saved) << c.question;
            }
        }
    }
}

}  // namespace
