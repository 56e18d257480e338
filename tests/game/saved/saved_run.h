// Shared by the saved-games tests: games described as plain data and placed in a pool, scratch
// disks, the save dialogue's seams, and scripted runs through the headless host.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/knowledge/knowledge.h"
#include "game/saved/saved.h"
#include "game/screen/screen.h"
#include "pc/devices/disk_files.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/hosts/headless/headless.h"

namespace saved_test {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------------------------
// Games as data

struct FeatureModel {
    std::uint8_t kind = 0;
    std::string text;
    bool operator==(const FeatureModel&) const = default;
};
struct ThingModel {
    std::string name;
    std::vector<int> features;  // indices into GameModel::features
    bool operator==(const ThingModel&) const = default;
};
struct GameModel {
    std::vector<FeatureModel> features;
    std::vector<ThingModel> things;
    bool operator==(const GameModel&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameModel& game) {
    out << game.things.size() << " things, " << game.features.size() << " features:";
    for (const auto& thing : game.things) {
        out << " [" << thing.name << ":";
        for (int f : thing.features) out << ' ' << f;
        out << ']';
    }
    return out;
}

inline constexpr std::uint8_t kDoes = 1, kIs = 2, kHas = 3;

// BALL (RED, BOUNCE) and BAT (RED), and its file.
inline const GameModel kBallAndBat{
    {{kIs, "RED"}, {kDoes, "BOUNCE"}},
    {{"BALL", {0, 1}}, {"BAT", {0}}},
};
inline const Bytes kBallAndBatFile{2,    2,   'B', 'A',  'L', 'L',  '\n', 'B', 'A', 'T',
                                   '\n', 2,   'R', 'E',  'D', '\n', 1,    'B', 'O', 'U',
                                   'N',  'C', 'E', '\n', 2,   0,    1,    1,   0};

// The features numbered in the order of their first reference, as the file numbers them.
inline GameModel firstReferenceOrder(const GameModel& game) {
    GameModel ordered;
    std::vector<int> renumber(game.features.size(), -1);
    for (const auto& thing : game.things) {
        ThingModel copy{thing.name, {}};
        for (int f : thing.features) {
            if (renumber[f] < 0) {
                renumber[f] = static_cast<int>(ordered.features.size());
                ordered.features.push_back(game.features[f]);
            }
            copy.features.push_back(renumber[f]);
        }
        ordered.things.push_back(copy);
    }
    return ordered;
}

struct NoStoreFull : game::KnowledgeEffects {
    std::uint8_t randomByte() override { return 0; }
    void showThinking() override {}
    void reportStoreFull() override { ADD_FAILURE() << "the test game does not fit the pool"; }
};

// Places every feature first, then every thing with its links, the way a game could have
// learned them.
inline void placeGame(game::KnowledgeBase& kb, const GameModel& game) {
    NoStoreFull effects;
    std::vector<game::FeatureRef> placed;
    for (const auto& f : game.features)
        placed.push_back(game::placeFeature(kb, effects, f.text.c_str(),
                                            static_cast<game::FeatureKind>(f.kind), true));
    for (const auto& t : game.things) {
        const game::ThingRef thing = game::placeThing(kb, effects, t.name.c_str(), true, {}, {});
        for (int f : t.features)
            game::appendLink(kb, thing, game::placeLink(kb, effects, placed[f], {}));
        game::appendThing(kb, thing);
    }
}

// What the store holds, features numbered by first reference and told apart by their record.
inline GameModel describeGame(const game::KnowledgeBase& kb) {
    GameModel game;
    std::vector<game::FeatureRef> seen;
    int things = 0;
    for (game::ThingRef t = kb.things(); t && things < 1000; t = game::thingNext(kb, t), ++things) {
        ThingModel thing{std::string(game::thingName(kb, t).view()), {}};
        int links = 0;
        for (game::LinkRef l = game::thingFeatures(kb, t); l && links < 3000;
             l = game::linkNext(kb, l), ++links) {
            const game::FeatureRef f = game::linkFeature(kb, l);
            auto at = std::find(seen.begin(), seen.end(), f);
            if (at == seen.end()) {
                seen.push_back(f);
                game.features.push_back({static_cast<std::uint8_t>(game::featureKind(kb, f)),
                                         std::string(game::featureText(kb, f).view())});
                at = seen.end() - 1;
            }
            thing.features.push_back(static_cast<int>(at - seen.begin()));
        }
        game.things.push_back(thing);
    }
    return game;
}

// The size of the game's knowledge file.
inline std::size_t fileSizeOf(const GameModel& game) {
    std::size_t size = 2;
    for (const auto& f : game.features) size += f.text.size() + 2;
    for (const auto& t : game.things) size += t.name.size() + 2 + t.features.size();
    return size;
}

// ---------------------------------------------------------------------------------------------
// Disks

// A fresh host directory, removed with the object.
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "saved_test_XXXXXX");
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    pc::Disk disk(std::optional<std::int64_t> capacity = std::nullopt) const {
        return pc::folderDisk(path, capacity);
    }
    void put(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(path / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // The file opened and locked as a running program's save holds its work file; the
    // descriptor, closed by the caller (closing lets go of the lock).
    int hold(const std::string& name) const {
        const int fd = ::open((path / name).c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << name;
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << name;
        return fd;
    }
    bool has(const std::string& name) const { return std::filesystem::exists(path / name); }
    Bytes get(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

// ---------------------------------------------------------------------------------------------
// The save dialogue's seams

inline constexpr const char* kStandingPrompt =
    "Type a response, then ENTER.  You can also type QUIT, SAVE, or HELP.";

// Stands in for the game dialogue: a question is answered by one typed line; a reply of QUIT
// stands for a confirmed quit.
struct DialogueSeams : game::SaveDialogueSeams {
    explicit DialogueSeams(game::Screen& screen) : s(screen) {}

    void askUntilAnswered(game::TextView question, game::TextSpan reply) override {
        game::clearQuestionWindow(s);
        game::writeText(s, question);
        game::readLine(s, reply);
        if (reply.view() == "QUIT") abandonFlag = true;
        ++questions;
    }
    bool abandoned() override { return abandonFlag; }
    void showPromptLine() override {
        game::showPrompt(s, kStandingPrompt);
        ++promptLines;
    }
    void clearQuestionWindow() override { game::clearQuestionWindow(s); }
    void showThinking() override { game::showThinking(s); }

    game::Screen& s;
    bool abandonFlag = false;
    int questions = 0;
    int promptLines = 0;
};

// ---------------------------------------------------------------------------------------------
// Scripted runs

// Collapses runs of spaces, so that texts compare however the window wrapped them.
inline std::string squeeze(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Screenshot {
    std::array<std::string, 25> rows;
    // Rows first..last, columns 3 to 36, joined and squeezed.
    std::string text(int first, int last) const {
        std::string joined;
        for (int r = first; r <= last; ++r) joined += rows[r].substr(3, 34) + " ";
        return squeeze(joined);
    }
    std::string window() const { return text(game::kQuestionRow, game::kQuestionRow + 5); }
    std::string prompt() const { return text(game::kPromptRow, game::kPromptRow + 1); }
    // A prompt too long for its two lines runs on into row 24.
    std::string longPrompt() const { return text(game::kPromptRow, 24); }
};

struct ScriptRun {
    int status = 0;
    std::vector<std::string> lines;    // the trace
    std::vector<Screenshot> screens;   // one per wait for a key, in order
    std::vector<std::string> keys;     // the keys taken, as the trace names them
    std::vector<int> screenBeforeKey;  // index into screens of the wait that took each key
};

struct Context {
    pc::Machine& machine;
    game::Screen& screen;
    DialogueSeams& seams;
    game::KnowledgeBase& kb;
};

// Runs `body` on a fresh Screen (graphics mode) and pool, with `keys` as the key script.
inline ScriptRun runScript(std::string_view keys, std::vector<pc::Disk> disks,
                           const std::function<void(Context&)>& body) {
    const pc::RunResult result = pc::runScripted(keys, std::move(disks), [&](pc::Machine& m) {
        game::Screen s(m);
        game::setVideoMode(s, game::kGraphicsMode);
        DialogueSeams seams(s);
        game::KnowledgeBase kb;
        game::allocatePool(kb);
        Context context{m, s, seams, kb};
        body(context);
    });
    ScriptRun run;
    run.status = result.status;
    std::istringstream in(result.trace);
    for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    for (std::size_t i = 0; i < run.lines.size(); ++i) {
        const std::string& line = run.lines[i];
        if (line == "screen" && i + 25 < run.lines.size()) {
            Screenshot shot;
            for (int r = 0; r < 25; ++r) {
                const std::string& row = run.lines[i + 1 + r];
                shot.rows[r] = row.substr(1, row.size() - 2);
            }
            run.screens.push_back(shot);
            i += 25;
        } else if (line.rfind("key ", 0) == 0) {
            run.keys.push_back(line.substr(4));
            run.screenBeforeKey.push_back(static_cast<int>(run.screens.size()) - 1);
        }
    }
    return run;
}

// Opens `name` on the disk in the drive, reads it into the (cleared) store and closes it.
inline bool readFile(Context& c, std::string_view name) {
    game::clearKnowledge(c.kb);
    const int handle = pc::dosOpen(c.machine, name, pc::OpenMode::Read);
    EXPECT_GE(handle, 0) << name;
    if (handle < 0) return false;
    const bool read = game::readKnowledgeFile(c.screen, c.seams, c.kb, handle);
    pc::dosClose(c.machine, handle);
    return read;
}

// Saves the store as `name`; true when it was saved.
inline bool writeFile(Context& c, const char* name) {
    return game::writeKnowledgeFile(c.screen, c.seams, c.kb, name) == game::SaveEnd::Saved;
}

}  // namespace saved_test
