// Seeded random sessions: long key scripts of random keys and drive actions, biased toward the
// words the programs understand, run through the headless host one run after another until
// the script is used up; and the checks that every saved game on the disks reads back.
// Shared by the tests (a short session) and the benchmark (the long ones).
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/knowledge/knowledge.h"
#include "game/saved/saved.h"
#include "game/screen/screen.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/hosts/headless/headless.h"
#include "pc/run.h"
#include "tests/support/scratch_disk.h"

namespace abuse {

namespace fs = std::filesystem;

// One script item per entry (a key or a drive action), so that a run that ends before the
// script does can be followed by one that starts at the next item.
struct Script {
    std::vector<std::string> items;
    std::size_t keys = 0;
    std::size_t driveActions = 0;
};

class ScriptMaker {
  public:
    ScriptMaker(std::uint64_t seed, int diskCount) : rng_(seed), disks_(diskCount) {}

    Script script;

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }
    template <std::size_t N>
    const char* pick(const std::array<const char*, N>& words) {
        return words[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

    void key(std::string item) {
        script.items.push_back(std::move(item));
        ++script.keys;
    }
    void code(int c) { key("<CODE:" + std::to_string(c) + ">"); }
    void enter() { key("\n"); }
    // Each character one key, as typed; lower case now and then, which the editor raises.
    void type(std::string_view text) {
        const bool lower = chance(10);
        for (char c : text) {
            if (c == '<') {
                key("<LT>");
            } else {
                key(std::string(1, lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c));
            }
        }
    }
    void line(std::string_view text) {
        type(text);
        enter();
    }
    void extendedKey() {
        static constexpr std::array<const char*, 20> names = {
            "<LEFT>", "<RIGHT>", "<UP>",  "<DOWN>", "<HOME>", "<END>", "<PGUP>",
            "<PGDN>", "<INS>",   "<DEL>", "<F1>",   "<F2>",   "<F3>",  "<F4>",
            "<F5>",   "<F6>",    "<F7>",  "<F8>",   "<F9>",   "<F10>"};
        key(pick(names));
    }
    void driveAction(int disk) {
        script.items.push_back("<DISK:" + std::to_string(disk) + ">");
        ++script.driveActions;
    }
    void driveAction() {
        const int what = below(10);
        if (what < 3) {
            script.items.push_back("<SWAP>");
        } else if (what < 5) {
            script.items.push_back("<EJECT>");
        } else {
            script.items.push_back("<DISK:" + std::to_string(1 + below(disks_)) + ">");
        }
        ++script.driveActions;
    }
    // Any key at all: every code from 0 to 255, or an extended key.
    void anyKey() {
        if (chance(15)) {
            extendedKey();
        } else {
            code(below(256));
        }
    }

  private:
    std::mt19937_64 rng_;
    int disks_;
};

// The game's words, answers, names and statements, so that the session plays whole turns,
// saves, remembers and asks for help, between the keys that are pure noise.
inline Script quizzatronScript(std::uint64_t seed, std::size_t keys, int diskCount) {
    static constexpr std::array<const char*, 24> words = {
        "YES",  "NO",       "Y",   "N",        "NEW",           "GAMES",       "SAVE",      "QUIT",
        "HELP", "REMEMBER", "846", "NOT SURE", "MAYBE",         "OK",          "OF COURSE", "DONT",
        "YES",  "NO",       "YES", "NO",       "SAVE AND QUIT", "I NEED HELP", "NEW GAME",  "YEAH"};
    static constexpr std::array<const char*, 12> things = {"BALL",
                                                           "BAT",
                                                           "A RACKET",
                                                           "MY DOG",
                                                           "THE MOON",
                                                           "AN APPLE",
                                                           "NET",
                                                           "GLASSES",
                                                           "A BALL",
                                                           "HELMET",
                                                           "I WAS THINKING OF A GLOVE",
                                                           "BALL"};
    static constexpr std::array<const char*, 12> properties = {
        "RED",     "ROUND", "HARD",   "WOODEN", "A TOY",   "FUN",
        "STRINGS", "SMALL", "BOUNCE", "S",      "FLY FAR", "A KIND OF BALL"};
    static constexpr std::array<const char*, 9> statements = {
        "IT IS ",     "IT HAS ", "IT ",        "THEY ARE ", "ITS ",
        "THEY HAVE ", "IT CAN ", "A BALL IS ", "BALLS ARE "};
    static constexpr std::array<const char*, 7> passwords = {
        "ALPHA", "BETA", "PASSWORD1", "GAMES", "MY GAME", "", "LONGPASSWORDS"};

    ScriptMaker make(seed, diskCount);
    while (make.script.keys < keys) {
        const int what = make.below(100);
        if (what < 30) {
            // The program disk back now and then, for HELP and GAMES.
            if (make.chance(10)) make.driveAction(1);
            make.line(make.pick(words));
        } else if (what < 38) {
            make.line(make.pick(things));
        } else if (what < 48) {
            // One draw after the other, so that every compiler makes the same script.
            const std::string statement = make.pick(statements);
            make.line(statement + make.pick(properties));
        } else if (what < 52) {
            // A password, then often the data disk in the drive for the data-disk prompt.
            make.line(make.pick(passwords));
            if (make.chance(60)) {
                make.driveAction(make.chance(70) ? 2 : 1 + make.below(diskCount));
                make.enter();
            }
        } else if (what < 62) {
            make.enter();
        } else if (what < 65) {
            make.key("<ESC>");
        } else if (what < 68) {
            make.key("<BS>");
        } else if (what < 70) {
            // A long line, more than the editor takes.
            for (int i = 0, n = 100 + make.below(80); i < n; ++i)
                make.type(make.chance(15) ? " " : "W");
            make.enter();
        } else if (what < 97) {
            make.anyKey();
        } else {
            make.driveAction();
        }
    }
    return make.script;
}

// The copier waits for ENTER or ESC at its prompts: mostly ENTER, with drive actions, ESC
// now and then, and noise.
inline Script progcopyScript(std::uint64_t seed, std::size_t keys, int diskCount) {
    ScriptMaker make(seed, diskCount);
    while (make.script.keys < keys) {
        const int what = make.below(100);
        if (what < 45) {
            make.enter();
        } else if (what < 50) {
            make.key("<ESC>");
        } else if (what < 80) {
            make.anyKey();
        } else {
            make.driveAction();
        }
    }
    return make.script;
}

struct SessionFigures {
    std::size_t runs = 0;
    std::size_t itemsTaken = 0;
    std::map<int, int> statuses;  // exit status -> runs
};

// Runs `program` on `disks` (disk 1 in the drive at the start of every run) until the script
// is used up: each run starts at the item after the last one the run before it took, and is
// given at most `chunk` items, so that `after` (called with the status of every run) looks
// at the disks every so often. A run that takes no item ends the session (it would never get
// further).
inline SessionFigures runSession(const Script& script, const std::vector<pc::Disk>& disks,
                                 const pc::Program& program,
                                 const std::function<void(int status)>& after,
                                 std::size_t chunk = 2000) {
    SessionFigures figures;
    std::size_t from = 0;
    while (from < script.items.size()) {
        std::string text;
        const std::size_t end = std::min(script.items.size(), from + chunk);
        for (std::size_t i = from; i < end; ++i) text += script.items[i];
        pc::Settings settings;
        settings.display = pc::DisplayKind::None;
        settings.keysText = std::move(text);
        settings.disks = disks;
        const pc::RunResult run = pc::runHeadless(settings, program);
        const int status = run.status;
        const std::size_t taken = run.scriptItemsTaken;
        ++figures.runs;
        ++figures.statuses[status];
        figures.itemsTaken += taken;
        after(status);
        if (taken == 0) break;
        from += taken;
    }
    return figures;
}

// ---------------------------------------------------------------------------------------------
// Disks

using qz_test::fileBytes;
using qz_test::ScratchDisk;

// A name that REMEMBER can ask for: at most 8 capitals, digits and spaces.
inline bool isPasswordName(std::string_view name) {
    if (name.empty() || name.size() > 8) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')) return false;
    return true;
}

// Reads a knowledge file with the game's reader, as REMEMBER would; true when it reads.
inline bool readsBack(const pc::Disk& disk, const std::string& name) {
    struct NoDialogue final : game::SaveDialogueSeams {
        void askUntilAnswered(game::TextView, game::TextSpan) override {}
        bool abandoned() override { return false; }
        void showPromptLine() override {}
        void clearQuestionWindow() override {}
        void showThinking() override {}
    };
    bool read = false;
    // A file that does not read waits for ENTER after its message: the script gives it one.
    pc::runScripted("\n", {disk}, [&](pc::Machine& m) {
        game::Screen s(m);
        game::setVideoMode(s, game::kGraphicsMode);
        NoDialogue seams;
        game::KnowledgeBase kb;
        if (!game::allocatePool(kb)) return;
        const int handle = pc::dosOpen(m, name, pc::OpenMode::Read);
        if (handle < 0) return;
        read = game::readKnowledgeFile(s, seams, kb, handle);
        pc::dosClose(m, handle);
    });
    return read;
}

// What the saved games on a disk look like after a run.
struct SavedGames {
    std::set<std::string> good;        // name + contents of every game that read back
    std::vector<std::string> bad;      // names of password files that did not read back
    std::vector<std::string> other;    // files no password names (an unfinished save's file)
    std::vector<std::string> changed;  // files of the program disk that are not as they were
};

// Checks every file of `disk`: the files in `original` must be unchanged; every other file
// that a password names must read back as a game.
inline void checkDisk(const ScratchDisk& disk, const std::map<std::string, std::string>& original,
                      SavedGames& games) {
    const std::map<std::string, std::string> files = disk.files();
    for (const auto& [name, bytes] : original) {
        const auto at = files.find(name);
        if (at == files.end() || at->second != bytes) games.changed.push_back(name);
    }
    for (const auto& [name, bytes] : files) {
        if (original.count(name)) continue;
        if (!isPasswordName(name)) {
            games.other.push_back(name);
        } else if (readsBack(disk.disk(), name)) {
            games.good.insert(name + '\n' + bytes);
        } else {
            games.bad.push_back(name);
        }
    }
}

}  // namespace abuse
