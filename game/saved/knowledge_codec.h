// The knowledge file's bytes, with no disk and no screen: the store encoded into blocks and
// decoded from them. Both sides move the file in blocks of 512 bytes, as the game's block
// buffer does, so that a fault of the disk lands on the same byte in every caller.
//
// Layout: N, M, the N thing names, the M features (kind, text), then each thing's count and
// feature indices; counts and indices are single bytes, texts end with a line feed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "game/knowledge/knowledge.h"

namespace game {

inline constexpr int kBlockBytes = 512;
// Counts and feature indices are single bytes: at most this many things, distinct features,
// and features of one thing.
inline constexpr int kMostInKnowledgeFile = 255;

// Takes the encoded file one block at a time: every block but the last holds kBlockBytes.
// Returns 0, or the (negative) result of the failure, which the encoder hands back as it is.
struct BlockSink {
    virtual int putBlock(std::span<const std::uint8_t> block) = 0;

  protected:
    ~BlockSink() = default;
};

// Gives the file one block at a time: fills the front of `into` (kBlockBytes) and returns the
// count, 0 at the end of the file, or the (negative) result of the failure.
struct BlockSource {
    virtual int takeBlock(std::span<std::uint8_t> into) = 0;

  protected:
    ~BlockSource() = default;
};

enum class KnowledgeFault {
    None,
    NoFeature,    // the writer's first refusal: no thing has a feature
    TooBig,       // more than the single-byte counts can say
    BlockFailed,  // the sink or source failed; `blockResult` is its result
    Unreadable,   // the file ends early, holds a bad text or index, or does not fit the pool
};

struct KnowledgeResult {
    KnowledgeFault fault = KnowledgeFault::None;
    int blockResult = 0;  // the failed block's result (negative) for BlockFailed

    bool ok() const { return fault == KnowledgeFault::None; }
};

// Encodes the store into the sink. A game without things is an empty file (no block at all).
// Nothing is put when the game cannot be written in full; after a failed block nothing more.
KnowledgeResult encodeKnowledge(const KnowledgeBase& kb, BlockSink& sink);

// Decodes a file into `kb` (a pool that clearKnowledge has emptied), placing its records from
// position 4 on without the store's room test. An empty file is a game without things. On
// failure `kb` is left empty.
KnowledgeResult decodeKnowledge(BlockSource& source, KnowledgeBase& kb);

// The same for a file held in memory: the encoded bytes appended to `bytes`, or decoded from
// `bytes`, in the same blocks.
KnowledgeResult encodeKnowledge(const KnowledgeBase& kb, std::string& bytes);
KnowledgeResult decodeKnowledge(std::span<const std::uint8_t> bytes, KnowledgeBase& kb);

}  // namespace game
