// Games remembered from a data disk whose names and feature texts hold many wildcard words.
// The game writes only typed texts, which cannot hold them, but a file from elsewhere can, and
// stored texts serve as patterns: the game must go on as promptly as with any other game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/abuse/disks.h"
#include "tests/abuse/knowledge_files.h"
#include "tests/abuse/played.h"
#include "tests/abuse/random_session.h"

namespace {

using abuse::Played;
using abuse::ScratchDisk;

std::string repeated(const std::string& word, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += word + " ";
    return text;
}

// A sentence of the longest line the editor takes, 135 characters.
const std::string kLongSentence = "IT IS " + repeated("A", 64) + "B";

// Plays `keys` with the game ODD on the data disk, in a child process that the alarm stops
// if the game has not come to the end of the keys within a minute; exits 0 when the last
// screen shows `expected`.
[[noreturn]] void playWithin(const abuse::GameFile& odd, const std::string& keys,
                             const std::string& expected) {
    ::alarm(60);
    ScratchDisk program("program"), data("data");
    program.put("GAMES", abuse::kBallAndBat);
    data.put("ODD", odd.bytes());
    const Played r =
        abuse::playQuizzatron("REMEMBER\nODD\n<DISK:2>\n\n" + keys, {program.disk(), data.disk()});
    const bool shown =
        r.status == 124 && abuse::window(r.screens.back()).find(expected) != std::string::npos;
    ::_exit(shown ? 0 : 1);
}

TEST(StoredWildcards, AFeatureTextOfWildcardsIsLookedUpPromptly) {
    // Learning DOG looks its new fact up among the known features: the stored text is the
    // pattern, the fact the text.
    abuse::GameFile odd;
    odd.features = {{2, repeated("*", 20) + "X"}};
    odd.things = {{"BALL", {0}}};
    EXPECT_EXIT(playWithin(odd, "NO\nDOG\n" + kLongSentence + "\n", "NOW I KNOW ABOUT A DOG."),
                testing::ExitedWithCode(0), "");
}

TEST(StoredWildcards, ANameOfWildcardsBuildsSentencePatternsThatMatchPromptly) {
    // After a right guess the statement patterns are built around the stored name.
    abuse::GameFile odd;
    odd.things = {{repeated("*", 19) + "*", {}}};
    EXPECT_EXIT(playWithin(odd, "YES\n" + kLongSentence + "\n", "PLAY AGAIN?"),
                testing::ExitedWithCode(0), "");
}

}  // namespace
