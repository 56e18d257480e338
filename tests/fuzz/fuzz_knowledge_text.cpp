// libFuzzer target: any bytes as the knowledge-file tool's text form. Besides the sanitizers,
// every text that builds is checked against what the form promises: the store holds what the
// text says, the text written back from the store reads as the same knowledge and builds the
// same file byte for byte, and that file is one the text form can give back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_codec.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "knowledge text: %s\n", what);
    std::abort();
}

// The text read and placed in `kb`; false when the tool refuses it, with its reason.
bool build(const std::string& source, disk::KnowledgeText& text, game::KnowledgeBase& kb) {
    std::istringstream in(source);
    std::string error;
    if (!disk::parseKnowledgeText(in, "fuzz", text, error) ||
        !disk::placeKnowledge(text, "fuzz", kb, error)) {
        if (!error.starts_with("fuzz")) fail("a refusal that does not name its place");
        return false;
    }
    return true;
}

std::string encoded(const game::KnowledgeBase& kb) {
    std::string bytes;
    if (!game::encodeKnowledge(kb, bytes).ok()) fail("a placed store does not encode");
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    disk::KnowledgeText text;
    game::KnowledgeBase kb;
    if (!build(std::string(reinterpret_cast<const char*>(data), size), text, kb)) return 0;
    const disk::KnowledgeText stored = disk::describeKnowledge(kb);
    if (!disk::sameKnowledge(stored, text)) fail("the store holds other knowledge than the text");

    const std::string dumped = disk::formatKnowledgeText(stored);
    disk::KnowledgeText again;
    game::KnowledgeBase rebuilt;
    if (!build(dumped, again, rebuilt)) fail("the written-back text is refused");
    if (!disk::sameKnowledge(again, stored)) fail("the written-back text reads otherwise");
    const std::string file = encoded(kb);
    if (encoded(rebuilt) != file) fail("the written-back text builds another file");
    if (!disk::textFormProblem(file).empty()) fail("a built file that the text cannot give back");
    return 0;
}
