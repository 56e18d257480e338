// Files brought onto the data disk from outside the PC: the name each takes, and why one is
// refused (its name, its contents, the room on the disk).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/saved/saved.h"
#include "pc/devices/memory_disk.h"
#include "saved_run.h"

namespace {

using saved_test::Bytes;
using saved_test::kBallAndBatFile;

// Letters become capitals and trailing blanks go before the length is checked, so "LONGNAME  "
// with ten characters is taken and "123456789" is not. A leading blank is kept, and a name of
// blanks alone is left empty and refused.
TEST(ImportName, IsThePasswordAsTheGameTypesIt) {
    const struct {
        const char* file;
        std::optional<std::string> name;
    } cases[] = {
        {"PETS", "PETS"},
        {"cats", "CATS"},
        {"My Game", "MY GAME"},
        {"ZOO  ", "ZOO"},
        {"12345678", "12345678"},
        {"LONGNAME  ", "LONGNAME"},
        {" LEAD", " LEAD"},
        {"A", "A"},
        {"123456789", std::nullopt},
        {"MY.GAME", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\xC3\x89T\xC3\x89", std::nullopt},  // UTF-8 letters beyond the PC's keys
        {"A/B", std::nullopt},
        {"TAB\tX", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(game::importName(c.file), c.name) << c.file;
    // The length is given explicitly so that the zero byte is part of the name. As a C string it
    // would end after AB, which is an acceptable name.
    EXPECT_EQ(game::importName(std::string_view("AB\0C", 4)), std::nullopt);
}

// BALL AND BAT with one byte changed.
Bytes changed(std::size_t at, std::uint8_t to) {
    // In these bytes 2 to 5 are BALL, 11 is the kind of RED and 12 to 14 its letters, so a change
    // at 3, 11 or 13 keeps the layout readable. at() throws if the position lies outside the file.
    Bytes bytes = kBallAndBatFile;
    bytes.at(at) = to;
    return bytes;
}

constexpr const char* kNotNamed =
    "a game's file is named by its password, 1 to 8 letters, digits or spaces";

// An import is stricter than the reader: empty files, files without things and features of other
// kinds can be read back, yet are refused here. The name is compared in the form the game types
// it, so "games" and "GAMES  " both count as GAMES.
TEST(ImportProblem, TakesOnlyGamesTheRobotCanPlay) {
    const struct {
        const char* why;
        const char* file;
        Bytes bytes;
        std::optional<std::string> problem;
    } cases[] = {
        {"a game", "pets", kBallAndBatFile, std::nullopt},
        {"no password", "PETS.DAT", kBallAndBatFile, kNotNamed},
        {"the built-in game's", "games", kBallAndBatFile,
         "GAMES is the password of the robot's own game"},
        {"the built-in game's, with blanks", "GAMES  ", kBallAndBatFile,
         "GAMES is the password of the robot's own game"},
        {"no knowledge file",
         "JUNK",
         {'H', 'E', 'L', 'L', 'O', '\n'},
         "it is not a game (the game cannot read it)"},
        {"nothing", "EMPTY", {}, "it is not a game (it holds no thing)"},
        {"no thing", "NONE", {0, 0}, "it is not a game (it holds no thing)"},
        {"kind 0", "KIND", changed(11, 0),
         "it is not a game (a feature is of no kind the robot asks)"},
        {"kind 4", "KIND", changed(11, 4),
         "it is not a game (a feature is of no kind the robot asks)"},
        {"a name no key types", "NAME", changed(3, '.'),
         "it is not a game (a name is no text a player types)"},
        {"a feature no key types", "FEATURE", changed(13, '!'),
         "it is not a game (a feature is no text a player types)"},
    };
    for (const auto& c : cases) {
        // Each case gets a disk with nothing on it, so earlier cases cannot affect the answer.
        pc::MemoryDisk disk;
        EXPECT_EQ(game::importProblem(c.file, c.bytes, disk), c.problem) << c.why;
    }
}

TEST(ImportProblem, NeedsRoomOnTheDiskBesidesTheFileItReplaces) {
    const auto size = static_cast<std::int64_t>(kBallAndBatFile.size());
    const std::string other(100, 'x');
    // The new file has 29 bytes beside a stored one of 100. At a capacity of 129 both fit, at 128
    // they do not. At 29 there is room only if the 100 bytes are given back, which happens when
    // the stored name is the same password.
    const struct {
        const char* why;
        std::int64_t capacity;
        const char* stored;  // a file already on the disk, of `other`'s 100 bytes
        std::optional<std::string> problem;
    } cases[] = {
        {"just fits", 100 + size, "OTHER", std::nullopt},
        {"a byte short", 100 + size - 1, "OTHER", "the disk is full"},
        {"replaces its own name", size, "PETS", std::nullopt},
        {"in any case, with trailing blanks", size, "pets ", std::nullopt},
        {"a name only like it", size, "PETS2", "the disk is full"},
    };
    for (const auto& c : cases) {
        pc::MemoryDisk disk(c.capacity);
        // In the cases with a capacity of 29 the stored file is itself larger than the disk; put
        // has to keep it all the same, or PETS2 would not fill the disk.
        disk.put(c.stored, other);
        EXPECT_EQ(game::importProblem("Pets", kBallAndBatFile, disk), c.problem) << c.why;
    }
}

}  // namespace
