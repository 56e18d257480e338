#include "game/saved/knowledge_codec.h"

#include <algorithm>
#include <array>
#include <vector>

namespace game {

namespace {

constexpr char kLineFeed = 0x0A;

// ---------------------------------------------------------------------------------------------
// Encoding

// The number of things, counted at most to one past what a file can hold (which also ends
// the walk of a damaged chain that loops).
int countThings(const KnowledgeBase& kb) {
    int count = 0;
    for (ThingRef thing = kb.things(); thing && count <= kMostInKnowledgeFile;
         thing = thingNext(kb, thing))
        ++count;
    return count;
}

struct SaveTables {
    std::vector<FeatureRef> features;                // the file's feature table, by index
    std::vector<std::vector<std::uint8_t>> indices;  // per thing, in list order
};

// Numbers the features in the order of their first reference. False when there are more
// features, or features of one thing, than the file can count.
bool buildSaveTables(const KnowledgeBase& kb, SaveTables& tables) {
    for (ThingRef thing = kb.things(); thing; thing = thingNext(kb, thing)) {
        std::vector<std::uint8_t>& indices = tables.indices.emplace_back();
        for (LinkRef link = thingFeatures(kb, thing); link; link = linkNext(kb, link)) {
            if (indices.size() == kMostInKnowledgeFile) return false;
            const FeatureRef feature = linkFeature(kb, link);
            std::size_t index = 0;
            while (index < tables.features.size() && tables.features[index] != feature) ++index;
            if (index == tables.features.size()) {
                if (index == kMostInKnowledgeFile) return false;
                tables.features.push_back(feature);
            }
            indices.push_back(static_cast<std::uint8_t>(index));
        }
    }
    return true;
}

struct BlockOut {
    BlockSink& sink;
    std::array<std::uint8_t, kBlockBytes> block{};
    int filled = 0;
    KnowledgeResult result{};
};

void writeBlock(BlockOut& out) {
    if (out.filled == 0 || !out.result.ok()) return;
    const int put = out.sink.putBlock(std::span<const std::uint8_t>(out.block.data(), out.filled));
    if (put != 0) out.result = {KnowledgeFault::BlockFailed, put};
    out.filled = 0;
}

void putByte(BlockOut& out, std::uint8_t byte) {
    if (!out.result.ok()) return;
    out.block[out.filled++] = byte;
    if (out.filled == kBlockBytes) writeBlock(out);
}

void putLine(BlockOut& out, TextView text) {
    for (const char c : text.view()) putByte(out, static_cast<std::uint8_t>(c));
    putByte(out, kLineFeed);
}

// ---------------------------------------------------------------------------------------------
// Decoding

struct BlockIn {
    BlockSource& source;
    std::array<std::uint8_t, kBlockBytes> block{};
    int filled = 0;
    int taken = 0;
    bool ended = false;
    int fault = 0;  // the failed block's result
};

// The next byte of the file; false at its end or after a failed block.
bool takeByte(BlockIn& in, std::uint8_t& byte) {
    if (in.taken == in.filled) {
        if (in.ended) return false;
        const int got = in.source.takeBlock(in.block);
        if (got < 0) in.fault = got;
        if (got <= 0) {
            in.ended = true;
            return false;
        }
        in.filled = std::min(got, kBlockBytes);
        in.taken = 0;
    }
    byte = in.block[in.taken++];
    return true;
}

// A text up to its line feed. No text longer than the pool can be placed, and the writer
// never writes a zero byte, so either makes the file unusable.
using FileText = std::array<char, kPoolSize + 1>;

bool takeLine(BlockIn& in, FileText& text) {
    std::size_t length = 0;
    std::uint8_t byte = 0;
    while (takeByte(in, byte) && byte != kLineFeed) {
        if (byte == 0 || length == kPoolSize) return false;
        text[length++] = static_cast<char>(byte);
    }
    text[length] = 0;
    return byte == kLineFeed;
}

// Places the file's records from position 4 on. False when the file ends early, holds a
// bad text or index, or its records would not fit in the pool.
bool placeFileRecords(BlockIn& in, KnowledgeBase& kb) {
    std::uint8_t thingCount = 0;
    std::uint8_t featureCount = 0;
    // An empty file is what saving a game without things leaves: a game without things.
    if (!takeByte(in, thingCount)) {
        clearKnowledge(kb);
        return in.fault == 0;
    }
    if (!takeByte(in, featureCount)) return false;

    FileText text;
    std::array<ThingRef, kMostInKnowledgeFile> things{};
    std::array<FeatureRef, kMostInKnowledgeFile> featureTable{};
    std::uint16_t position = kFirstRecordPos;

    for (int i = 0; i < thingCount; ++i) {
        if (!takeLine(in, text)) return false;
        const std::uint16_t end = writeThingAt(kb, position, text.data(), false, {}, {});
        if (end == 0) return false;
        things[i] = ThingRef{position};
        if (i > 0) setThingNext(kb, things[i - 1], things[i]);
        position = end;
    }

    for (int i = 0; i < featureCount; ++i) {
        std::uint8_t kind = 0;
        if (!takeByte(in, kind) || !takeLine(in, text)) return false;
        const std::uint16_t end =
            writeFeatureAt(kb, position, text.data(), static_cast<FeatureKind>(kind), false);
        if (end == 0) return false;
        featureTable[i] = FeatureRef{position};
        position = end;
    }

    // A thing's links lie next to each other, each pointing at the one behind it.
    for (int i = 0; i < thingCount; ++i) {
        std::uint8_t linkCount = 0;
        if (!takeByte(in, linkCount)) return false;
        setThingFeatures(kb, things[i], linkCount > 0 ? LinkRef{position} : LinkRef{});
        for (int k = 0; k < linkCount; ++k) {
            std::uint8_t index = 0;
            if (!takeByte(in, index) || index >= featureCount) return false;
            const LinkRef next{k + 1 < linkCount ? static_cast<std::uint16_t>(position + 4)
                                                 : std::uint16_t{0}};
            const std::uint16_t end = writeLinkAt(kb, position, featureTable[index], next);
            if (end == 0) return false;
            position = end;
        }
    }

    kb.setThings(thingCount > 0 ? things[0] : ThingRef{});
    kb.setUsed(position);
    return true;
}

}  // namespace

KnowledgeResult encodeKnowledge(const KnowledgeBase& kb, BlockSink& sink) {
    const int thingCount = countThings(kb);
    // An empty game is an empty file.
    if (thingCount == 0) return {};
    SaveTables tables;
    if (thingCount > kMostInKnowledgeFile || !buildSaveTables(kb, tables))
        return {KnowledgeFault::TooBig};
    if (tables.features.empty()) return {KnowledgeFault::NoFeature};

    BlockOut out{sink};
    putByte(out, static_cast<std::uint8_t>(thingCount));
    putByte(out, static_cast<std::uint8_t>(tables.features.size()));
    for (ThingRef thing = kb.things(); thing; thing = thingNext(kb, thing))
        putLine(out, thingName(kb, thing));
    for (const FeatureRef feature : tables.features) {
        putByte(out, static_cast<std::uint8_t>(featureKind(kb, feature)));
        putLine(out, featureText(kb, feature));
    }
    for (const auto& indices : tables.indices) {
        putByte(out, static_cast<std::uint8_t>(indices.size()));
        for (const std::uint8_t index : indices) putByte(out, index);
    }
    writeBlock(out);
    return out.result;
}

KnowledgeResult decodeKnowledge(BlockSource& source, KnowledgeBase& kb) {
    BlockIn in{source};
    if (placeFileRecords(in, kb)) return {};
    // Nothing of a file that could not be read stays in the store.
    clearKnowledge(kb);
    if (in.fault) return {KnowledgeFault::BlockFailed, in.fault};
    return {KnowledgeFault::Unreadable};
}

namespace {

struct StringSink final : BlockSink {
    explicit StringSink(std::string& b) : bytes(b) {}
    int putBlock(std::span<const std::uint8_t> block) override {
        bytes.append(reinterpret_cast<const char*>(block.data()), block.size());
        return 0;
    }
    std::string& bytes;
};

struct SpanSource final : BlockSource {
    explicit SpanSource(std::span<const std::uint8_t> bytes) : rest(bytes) {}
    int takeBlock(std::span<std::uint8_t> into) override {
        const std::size_t count = std::min(rest.size(), into.size());
        std::copy_n(rest.begin(), count, into.begin());
        rest = rest.subspan(count);
        return static_cast<int>(count);
    }
    std::span<const std::uint8_t> rest;
};

}  // namespace

KnowledgeResult encodeKnowledge(const KnowledgeBase& kb, std::string& bytes) {
    StringSink sink(bytes);
    return encodeKnowledge(kb, sink);
}

KnowledgeResult decodeKnowledge(std::span<const std::uint8_t> bytes, KnowledgeBase& kb) {
    SpanSource source(bytes);
    return decodeKnowledge(source, kb);
}

}  // namespace game
