// The knowledge file: N, M, the thing names, the features, then each thing's feature indices,
// all moved through one 512-byte block buffer.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "game/saved/saved.h"
#include "pc/devices/dos.h"
#include "pc/devices/drive.h"

namespace game {

namespace {

constexpr char kLineFeed = 0x0A;
// Counts and indices are single bytes.
constexpr int kMostInFile = 255;

constexpr const char* kUnableToSave = "Unable to save that which I now know.\nPlease press ENTER.";
constexpr const char* kTooBigToSave = "This game is too big to save.\nPlease press ENTER.";
constexpr const char* kCantRemember = "I'm afraid I can't remember.\nPlease press ENTER.";

void showPromptAndWait(Screen& s, TextView text) {
    showPrompt(s, text);
    waitEnterOrEscape(s);
}

// ---------------------------------------------------------------------------------------------
// Writing

// The number of things, counted at most to one past what a file can hold (which also ends
// the walk of a damaged chain that loops).
int countThings(const KnowledgeBase& kb) {
    int count = 0;
    for (ThingRef thing = kb.things(); thing && count <= kMostInFile; thing = thingNext(kb, thing))
        ++count;
    return count;
}

struct SaveTables {
    std::vector<FeatureRef> features;                // the file's feature table, by index
    std::vector<std::vector<std::uint8_t>> indices;  // per thing, in list order
};

constexpr int kTablesTooBig = -1;

// M, the number of distinct features; 0 when no thing has a feature; kTablesTooBig when the
// features, or the features of one thing, are more than the file can count.
int buildSaveTables(const KnowledgeBase& kb, SaveTables& tables) {
    for (ThingRef thing = kb.things(); thing; thing = thingNext(kb, thing)) {
        std::vector<std::uint8_t>& indices = tables.indices.emplace_back();
        for (LinkRef link = thingFeatures(kb, thing); link; link = linkNext(kb, link)) {
            if (indices.size() == kMostInFile) return kTablesTooBig;
            const FeatureRef feature = linkFeature(kb, link);
            std::size_t index = 0;
            while (index < tables.features.size() && tables.features[index] != feature) ++index;
            if (index == tables.features.size()) {
                if (index == kMostInFile) return kTablesTooBig;
                tables.features.push_back(feature);
            }
            indices.push_back(static_cast<std::uint8_t>(index));
        }
    }
    return static_cast<int>(tables.features.size());
}

void releaseSaveTables(SaveTables& tables) {
    tables.features.clear();
    tables.indices.clear();
}

struct BlockOut {
    pc::Machine& machine;
    int handle;
    std::array<std::uint8_t, kBlockBytes> block{};
    int filled = 0;
    int fault = 0;  // the failed write's result
};

// A block write that stores fewer bytes than asked has filled the disk (the DOS services then
// leave code 72), so it fails like any other write.
void writeBlock(BlockOut& out) {
    if (out.filled == 0 || out.fault) return;
    const auto bytes = std::span<const std::uint8_t>(out.block.data(), out.filled);
    const int written = pc::dosWrite(out.machine, out.handle, bytes);
    if (written < 0) {
        out.fault = written;
    } else if (written < out.filled) {
        out.fault = -pc::dosError::kDiskFull;
    }
    out.filled = 0;
}

void putByte(BlockOut& out, std::uint8_t byte) {
    if (out.fault) return;
    out.block[out.filled++] = byte;
    if (out.filled == kBlockBytes) writeBlock(out);
}

void putLine(BlockOut& out, TextView text) {
    for (const char c : text.view()) putByte(out, static_cast<std::uint8_t>(c));
    putByte(out, kLineFeed);
}

bool writeKnowledgeBytes(Screen& s, SaveDialogueSeams& seams, const KnowledgeBase& kb, int handle,
                         int thingCount, const SaveTables& tables) {
    BlockOut out{s.machine, handle};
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
    return !reportDiskError(s, seams, out.fault);
}

// Closes the file; a close that fails after a complete write leaves it unfinished.
bool closeWritten(Screen& s, SaveDialogueSeams& seams, int handle, bool written) {
    const int closed = pc::dosClose(s.machine, handle);
    if (!written) return false;
    return !reportDiskError(s, seams, closed);
}

// ---------------------------------------------------------------------------------------------
// Reading

struct BlockIn {
    pc::Machine& machine;
    int handle;
    std::array<std::uint8_t, kBlockBytes> block{};
    int filled = 0;
    int taken = 0;
    bool ended = false;
    int fault = 0;  // the failed read's result
};

// The next byte of the file; false at its end or after a failed block read.
bool takeByte(BlockIn& in, std::uint8_t& byte) {
    if (in.taken == in.filled) {
        if (in.ended || in.fault) return false;
        const int got = pc::dosRead(in.machine, in.handle, in.block);
        if (got < 0) in.fault = got;
        if (got <= 0) {
            in.ended = true;
            return false;
        }
        in.filled = got;
        in.taken = 0;
    }
    byte = in.block[in.taken++];
    return true;
}

// A text up to its line feed. No text longer than the pool can be placed, and the writer
// never writes a zero byte, so either makes the file unusable.
using FileText = std::array<char, poolSize + 1>;

bool takeLine(BlockIn& in, FileText& text) {
    std::size_t length = 0;
    std::uint8_t byte = 0;
    while (takeByte(in, byte) && byte != kLineFeed) {
        if (byte == 0 || length == poolSize) return false;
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
    std::array<ThingRef, kMostInFile> things{};
    std::array<FeatureRef, kMostInFile> featureTable{};
    std::uint16_t position = firstRecordPos;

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

bool writeKnowledgeFile(Screen& s, SaveDialogueSeams& seams, const KnowledgeBase& kb, int handle) {
    const int thingCount = countThings(kb);
    // An empty game is saved as an empty file.
    if (thingCount == 0) return closeWritten(s, seams, handle, true);

    SaveTables tables;
    const int featureCount = thingCount > kMostInFile ? kTablesTooBig : buildSaveTables(kb, tables);
    bool written = false;
    if (featureCount == kTablesTooBig) {
        showPromptAndWait(s, kTooBigToSave);
    } else if (featureCount == 0) {
        showPromptAndWait(s, kUnableToSave);
    } else {
        written = writeKnowledgeBytes(s, seams, kb, handle, thingCount, tables);
    }
    releaseSaveTables(tables);
    return closeWritten(s, seams, handle, written);
}

bool readKnowledgeFile(Screen& s, SaveDialogueSeams& seams, KnowledgeBase& kb, int handle) {
    BlockIn in{s.machine, handle};
    if (placeFileRecords(in, kb)) return true;
    if (in.fault) {
        reportDiskError(s, seams, in.fault);
    } else {
        showPromptAndWait(s, kCantRemember);
    }
    // Nothing of a file that could not be read stays in the store.
    clearKnowledge(kb);
    return false;
}

}  // namespace game
