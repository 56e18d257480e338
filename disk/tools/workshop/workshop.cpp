// The knowledge-file tool in the browser: the page's workshop writes a game in the text form
// and draws it, and opens and makes the links that carry games, with the same code as
// knowfile. A module of its own beside the game, loaded only when the page needs it.
#include <emscripten.h>

#include <cstdint>
#include <span>
#include <string>

#include "disk/tools/knowpic/knowledge_picture.h"
#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_codec.h"

namespace {

// What the last call made, read by the page through the getters below before its next call.
struct Answer {
    std::string message;  // why it failed, or notes; lines "N: text" for lines of the text
    std::string text;     // a game's text form, an SVG, a link's password or fragment
    std::string picture;  // an SVG
    std::string bytes;    // a knowledge file
    int line = 0;         // the line of the text that failed, 0 for none
};
Answer answer;

std::string_view viewOf(const char* chars, int length) {
    return {chars, static_cast<std::size_t>(length < 0 ? 0 : length)};
}

// "text:N: why" as the text form says it: the line apart, the rest as it is.
void takeError(const std::string& error) {
    const std::string prefix = "text:";
    answer.line = 0;
    answer.message = error;
    if (error.rfind(prefix, 0) != 0) return;
    const std::size_t colon = error.find(": ", prefix.size());
    if (colon == std::string::npos) return;
    answer.line = std::atoi(error.c_str() + prefix.size());
    answer.message = error.substr(colon + 2);
}

std::string counted(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

bool drawFile(const std::string& file, std::string_view title) {
    disk::KnowledgeTable table;
    std::string error;
    if (!disk::tabulateKnowledgeFile(file, table, error)) {
        answer.message = error;
        return false;
    }
    answer.picture = disk::drawSvg(table, title);
    return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* ws_message() {
    return answer.message.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* ws_text() {
    return answer.text.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* ws_picture() {
    return answer.picture.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* ws_bytes() {
    return answer.bytes.data();
}
EMSCRIPTEN_KEEPALIVE int ws_bytes_length() {
    return static_cast<int>(answer.bytes.size());
}
EMSCRIPTEN_KEEPALIVE int ws_line() {
    return answer.line;
}

// Builds the text (UTF-8) as knowfile build does: true with the file, its figures (text) and
// its picture, and in the message a note for each thing that no question tells from an earlier one;
// false with the line and why.
EMSCRIPTEN_KEEPALIVE bool ws_build(const char* chars, int length, const char* title) {
    answer = {};
    disk::KnowledgeText text;
    game::KnowledgeBase kb;
    std::string error;
    if (!disk::parseKnowledgeText(viewOf(chars, length), "text", text, error) ||
        !disk::placeKnowledge(text, "text", kb, error)) {
        takeError(error);
        return false;
    }
    if (!game::encodeKnowledge(kb, answer.bytes).ok()) {
        answer.message = "it holds more than a knowledge file can count";
        return false;
    }
    const disk::KnowledgeFigures figures = disk::measureKnowledge(kb);
    answer.text = counted(figures.things, "thing") + ", " + counted(figures.features, "feature");
    for (const auto& [first, second] : disk::sameFeatureSets(kb)) {
        const std::string earlier = disk::writtenText(game::thingName(kb, first).view());
        const std::string later = disk::writtenText(game::thingName(kb, second).view());
        for (const disk::TextThing& thing : text.things)
            if (thing.name == game::thingName(kb, second).view())
                answer.message += std::to_string(thing.line) + ": " + later +
                                  " has the same features as " + earlier +
                                  ", so it is guessed only after " + earlier + "\n";
    }
    return drawFile(answer.bytes, title);
}

// The text form of a knowledge file, and its picture; false when the game cannot read it.
EMSCRIPTEN_KEEPALIVE bool ws_open(const std::uint8_t* bytes, int length, const char* title) {
    answer = {};
    const std::string file(reinterpret_cast<const char*>(bytes),
                           static_cast<std::size_t>(length < 0 ? 0 : length));
    game::KnowledgeBase kb;
    if (!game::allocatePool(kb) || !game::decodeKnowledge(std::span(bytes, file.size()), kb).ok()) {
        answer.message = "the game cannot read it";
        return false;
    }
    answer.text = disk::formatKnowledgeText(disk::describeKnowledge(kb));
    answer.message = disk::textFormProblem(file);
    return drawFile(file, title);
}

// The fragment that carries the file under the password; false when no link can.
EMSCRIPTEN_KEEPALIVE bool ws_make_link(const char* name, const std::uint8_t* bytes, int length) {
    answer = {};
    std::string error;
    const std::string password = disk::linkPassword(name, error);
    if (password.empty()) {
        answer.message = error;
        return false;
    }
    const std::string file(reinterpret_cast<const char*>(bytes),
                           static_cast<std::size_t>(length < 0 ? 0 : length));
    answer.text = disk::gameLinkFragment(password, file);
    std::string back, again;
    if (!disk::readGameLink(answer.text, back, again, error)) {
        answer.text.clear();
        answer.message = error;
        return false;
    }
    return true;
}

// A link's fragment: true with the password (text), the file (bytes) and its picture; false
// and why when it holds no game the robot can play.
EMSCRIPTEN_KEEPALIVE bool ws_read_link(const char* fragment) {
    answer = {};
    std::string error;
    if (!disk::readGameLink(fragment, answer.text, answer.bytes, error)) {
        answer.message = error;
        return false;
    }
    return drawFile(answer.bytes, answer.text);
}

}  // extern "C"
