// libFuzzer target: any bytes, as a knowledge file, decoded into a fresh store by the game's
// codec, block by block. Besides the sanitizers, every input is checked against a plain parse
// of the same bytes: the decoder succeeds exactly when the file is whole and fits the pool,
// then holds exactly what the file says, and otherwise calls it unreadable and leaves an empty
// store.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/knowledge/knowledge.h"
#include "game/saved/knowledge_codec.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "knowledge reader: %s\n", what);
    std::abort();
}

// The file as plain data, parsed without the pool.
struct Parsed {
    bool whole = false;  // every record present, every index below M, no zero in a text
    std::size_t poolEnd = game::kFirstRecordPos;
    std::vector<std::string> names;
    std::vector<std::uint8_t> kinds;
    std::vector<std::string> texts;
    std::vector<std::vector<std::uint8_t>> lists;
};

Parsed parse(const std::uint8_t* data, std::size_t size) {
    Parsed p;
    std::size_t at = 0;
    if (size == 0) {
        p.whole = true;
        return p;
    }
    const auto line = [&](std::string& text) {
        while (at < size && data[at] != '\n') {
            if (data[at] == 0) return false;
            text += static_cast<char>(data[at++]);
        }
        return at++ < size;
    };
    if (size < 2) return p;
    const int n = data[0], m = data[1];
    at = 2;
    for (int i = 0; i < n; ++i) {
        if (!line(p.names.emplace_back())) return p;
        p.poolEnd += 8 + p.names.back().size();
    }
    for (int i = 0; i < m; ++i) {
        if (at >= size) return p;
        p.kinds.push_back(data[at++]);
        if (!line(p.texts.emplace_back())) return p;
        p.poolEnd += 5 + p.texts.back().size();
    }
    for (int i = 0; i < n; ++i) {
        if (at >= size) return p;
        const int count = data[at++];
        auto& list = p.lists.emplace_back();
        for (int k = 0; k < count; ++k) {
            if (at >= size || data[at] >= m) return p;
            list.push_back(data[at++]);
        }
        p.poolEnd += 4 * count;
    }
    p.whole = true;
    return p;
}

void expectStoreHolds(const game::KnowledgeBase& kb, const Parsed& p) {
    game::ThingRef thing = kb.things();
    for (std::size_t i = 0; i < p.names.size(); ++i) {
        if (!thing) fail("a thing is missing");
        if (game::thingName(kb, thing).view() != p.names[i]) fail("a name differs");
        game::LinkRef link = game::thingFeatures(kb, thing);
        for (const std::uint8_t index : p.lists[i]) {
            if (!link) fail("a link is missing");
            const game::FeatureRef feature = game::linkFeature(kb, link);
            if (game::featureText(kb, feature).view() != p.texts[index]) fail("a text differs");
            if (static_cast<std::uint8_t>(game::featureKind(kb, feature)) != p.kinds[index])
                fail("a kind differs");
            link = game::linkNext(kb, link);
        }
        if (link) fail("a link too many");
        thing = game::thingNext(kb, thing);
    }
    if (thing) fail("a thing too many");
    if (kb.used() != p.poolEnd) fail("used is not behind the last link");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static game::KnowledgeBase kb;
    if (!kb.hasPool() && !game::allocatePool(kb)) fail("no pool");
    game::clearKnowledge(kb);
    const game::KnowledgeResult result =
        game::decodeKnowledge(std::span<const std::uint8_t>(data, size), kb);

    const Parsed parsed = parse(data, size);
    const bool readable = parsed.whole && parsed.poolEnd <= game::kPoolSize;
    if (result.ok() != readable)
        fail(result.ok() ? "read a file it should refuse" : "refused a good file");
    if (result.ok()) {
        expectStoreHolds(kb, parsed);
    } else {
        if (result.fault != game::KnowledgeFault::Unreadable) fail("a refusal that is no refusal");
        if (kb.things() || kb.used() != game::kFirstRecordPos) fail("the store kept records");
    }
    return 0;
}
