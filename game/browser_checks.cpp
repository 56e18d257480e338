// What the browser page asks of the game: whether a file that a person puts onto the data
// disk is a game the robot can play. Built into the browser edition only.
#include <emscripten.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "game/knowledge/knowledge.h"
#include "game/saved/saved.h"
#include "game/screen/screen.h"
#include "pc/devices/dos.h"
#include "pc/hosts/headless/headless.h"

namespace {

namespace fs = std::filesystem;

// The reader's messages go to a screen nobody sees; a question ends the check.
struct QuietSeams final : game::SaveDialogueSeams {
    explicit QuietSeams(game::Screen& s) : screen(s) {}
    void askUntilAnswered(game::TextView, game::TextSpan reply) override {
        reply.clear();
        abandonFlag = true;
    }
    bool abandoned() override { return abandonFlag; }
    void showPromptLine() override {}
    void clearQuestionWindow() override { game::clearQuestionWindow(screen); }
    void showThinking() override {}

    game::Screen& screen;
    bool abandonFlag = false;
};

bool isTypedText(game::TextView text) {
    const std::string_view chars = text.view();
    if (chars.empty()) return false;
    for (char c : chars)
        if (!game::isPlainChar(c)) return false;
    return true;
}

// Null when the knowledge holds things whose names and features a player could have typed.
const char* problemOf(const game::KnowledgeBase& kb) {
    if (!kb.things()) return "it holds no thing";
    for (game::ThingRef thing = kb.things(); thing; thing = game::thingNext(kb, thing)) {
        if (!isTypedText(game::thingName(kb, thing))) return "a name is no text a player types";
        for (game::LinkRef link = game::thingFeatures(kb, thing); link;
             link = game::linkNext(kb, link)) {
            const game::FeatureRef feature = game::linkFeature(kb, link);
            const auto kind = static_cast<int>(game::featureKind(kb, feature));
            if (kind < 1 || kind > 3) return "a feature is of no kind the robot asks";
            if (!isTypedText(game::featureText(kb, feature)))
                return "a feature is no text a player types";
        }
    }
    return nullptr;
}

}  // namespace

// Null when `bytes` is a knowledge file the game reads as a game to play; else why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qz_check_knowledge_file(const std::uint8_t* bytes,
                                                                    int length) {
    // The game's own reader, on a disk of its own that holds only this file.
    const fs::path folder = "/tmp/knowledge-check";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    {
        std::ofstream file(folder / "FILE", std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes), length);
        if (!file) return "it cannot be read";
    }
    const char* problem = "the game cannot read it";
    game::KnowledgeBase kb;
    if (!game::allocatePool(kb)) return "there is no memory to read it";
    pc::runScripted("", {pc::Disk{folder, std::nullopt, "check"}}, [&](pc::Machine& m) {
        game::Screen s(m);
        QuietSeams seams(s);
        const int handle = pc::dosOpen(m, "FILE", pc::OpenMode::Read);
        if (handle < 0) return;
        if (game::readKnowledgeFile(s, seams, kb, handle)) problem = problemOf(kb);
        pc::dosClose(m, handle);
    });
    fs::remove_all(folder, ec);
    return problem;
}
