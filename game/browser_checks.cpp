// What the browser page asks of the game: whether a file that a person puts onto the data
// disk is a game the robot can play. Built into the browser edition only.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "game/knowledge/knowledge.h"
#include "game/language/language.h"
#include "game/saved/knowledge_codec.h"

namespace {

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

// Null when `bytes` is a knowledge file that the game's reader takes as a game to play; else
// why not.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qz_check_knowledge_file(const std::uint8_t* bytes,
                                                                    int length) {
    game::KnowledgeBase kb;
    if (!game::allocatePool(kb)) return "there is no memory to read it";
    const std::span<const std::uint8_t> file(bytes, static_cast<std::size_t>(length));
    if (!game::decodeKnowledge(file, kb).ok()) return "the game cannot read it";
    return problemOf(kb);
}
