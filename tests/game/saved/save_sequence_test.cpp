// The codec's block faults, and the save sequence on drive A when two saves share a folder.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "saved_run.h"
#include "tests/support/scripted_host.h"

namespace {

using saved_test::Bytes;
using saved_test::GameModel;
using saved_test::kBallAndBatFile;
using saved_test::ScratchDir;

// A game whose file takes several blocks; `tag` tells games apart.
GameModel gameOfBlocks(int things, const std::string& tag) {
    GameModel game{{{saved_test::kIs, "ROUND " + tag}, {saved_test::kHas, "A HANDLE " + tag}}, {}};
    // Things take the two features in alternating order, {0, 1} then {1, 0}, so both features are
    // linked as soon as there is one thing.
    for (int t = 0; t < things; ++t)
        game.things.push_back({tag + " THING NUMBER " + std::to_string(t) + " WITH A LONG NAME",
                               {t % 2, (t + 1) % 2}});
    return game;
}

struct Pool {
    explicit Pool(const GameModel& game) {
        // The pool has to be allocated before any record can be placed in it.
        game::allocatePool(kb);
        saved_test::placeGame(kb, game);
    }
    game::KnowledgeBase kb;
};

// Keeps every block; fails with `failure` at block `failAt` (from 1) when given.
struct MemorySink final : game::BlockSink {
    int putBlock(std::span<const std::uint8_t> block) override {
        ++blocks;
        // Blocks count from 1, so a failAt of 0 never matches. The failing block is counted, but
        // its bytes are not kept, which lets a test tell how many blocks were tried from how many
        // were stored.
        if (blocks == failAt) return failure;
        bytes.insert(bytes.end(), block.begin(), block.end());
        sizes.push_back(block.size());
        return 0;
    }
    int failAt = 0, failure = 0, blocks = 0;
    Bytes bytes;
    std::vector<std::size_t> sizes;
};

// Gives the bytes in blocks; fails with `failure` at block `failAt` (from 1) when given.
struct MemorySource final : game::BlockSource {
    explicit MemorySource(Bytes b) : bytes(std::move(b)) {}
    int takeBlock(std::span<std::uint8_t> into) override {
        if (++blocks == failAt) return failure;
        // The last block may be shorter than the space offered, and after it the count is 0. That
        // is how the end of the file is told, while a failure is returned as the negative number
        // set by the test.
        const std::size_t count = std::min(into.size(), bytes.size() - at);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, into.begin());
        at += count;
        return static_cast<int>(count);
    }
    Bytes bytes;
    std::size_t at = 0;
    int failAt = 0, failure = 0, blocks = 0;
};

Bytes encoded(const GameModel& game) {
    Pool pool(game);
    MemorySink sink;
    EXPECT_TRUE(game::encodeKnowledge(pool.kb, sink).ok());
    return sink.bytes;
}

TEST(KnowledgeCodec, AFailedBlockStopsTheFileAtThatBlockAndIsHandedBack) {
    const GameModel game = gameOfBlocks(60, "A");
    const Bytes whole = encoded(game);
    // More than three full blocks are needed, so that the failure at the third falls in the middle
    // of the file and not on its last block.
    ASSERT_GT(whole.size(), 3u * game::kBlockBytes);
    Pool pool(game);
    MemorySink sink;
    sink.failAt = 3;
    sink.failure = -72;
    const game::KnowledgeResult result = game::encodeKnowledge(pool.kb, sink);
    EXPECT_EQ(result.fault, game::KnowledgeFault::BlockFailed);
    EXPECT_EQ(result.blockResult, -72);
    EXPECT_EQ(sink.blocks, 3);  // nothing after the failed block
    EXPECT_EQ(sink.sizes, (std::vector<std::size_t>{512, 512}));
    // The two blocks before the failure are the same as in an undisturbed save.
    EXPECT_EQ(sink.bytes, Bytes(whole.begin(), whole.begin() + 1024));

    // Decoding: a block that cannot be read, unlike a file that ends early, is a block fault.
    game::KnowledgeBase kb;
    game::allocatePool(kb);
    MemorySource failing(whole);
    failing.failAt = 2;
    failing.failure = -21;
    EXPECT_EQ(game::decodeKnowledge(failing, kb).blockResult, -21);
    EXPECT_FALSE(kb.things());
    // The cut falls exactly on a block boundary, so both blocks arrive full and the next request
    // gives 0 bytes. That counts as an unreadable file, not as a failed block.
    MemorySource cut(Bytes(whole.begin(), whole.begin() + 1024));
    EXPECT_EQ(game::decodeKnowledge(cut, kb).fault, game::KnowledgeFault::Unreadable);
    EXPECT_EQ(kb.used(), game::kFirstRecordPos);
    // The same store is used after two failed decodes, which shows that they left it fit for the
    // next file.
    MemorySource all(whole);
    EXPECT_TRUE(game::decodeKnowledge(all, kb).ok());
    EXPECT_EQ(saved_test::describeGame(kb), saved_test::firstReferenceOrder(game));
}

// Two saves that take turns, one block each, until both have put all their blocks.
struct Turns {
    // The mutex guards turn and done, and is also held while a block is put and the folder is
    // checked.
    std::mutex mutex;
    std::condition_variable changed;
    int turn = 0;
    bool done[2] = {false, false};
};

struct TakingTurns final : game::BlockSink {
    TakingTurns(game::BlockSink& s, Turns& t, int who, std::function<void()> each)
        : inner(s), turns(t), me(who), afterBlock(std::move(each)) {}
    int putBlock(std::span<const std::uint8_t> block) override {
        std::unique_lock lock(turns.mutex);
        // Waits for its own turn, or goes on freely once the other save has put its last block.
        // Without the second condition the longer save would wait forever for a turn that nobody
        // hands back.
        turns.changed.wait(lock, [&] { return turns.turn == me || turns.done[1 - me]; });
        const int result = inner.putBlock(block);
        // The check runs before the lock is released, so the other save cannot put a block while
        // the folder is being read, and the checker's counters need no lock of their own.
        afterBlock();
        turns.turn = 1 - me;
        turns.changed.notify_all();
        return result;
    }
    game::BlockSink& inner;
    Turns& turns;
    int me;
    std::function<void()> afterBlock;
};

TEST(SaveSequence, TwoSavesInterleavedBlockByBlockLeaveEveryPasswordFileWhole) {
    ScratchDir dir;
    // The name already holds a complete game, so a save that wrote straight into that file would
    // be caught after its first block.
    dir.put("SAME", kBallAndBatFile);
    const GameModel games[2] = {gameOfBlocks(70, "A"), gameOfBlocks(90, "B")};
    const Bytes files[2] = {encoded(games[0]), encoded(games[1])};
    ASSERT_GT(files[0].size(), 4u * game::kBlockBytes);
    const std::set<Bytes> whole = {kBallAndBatFile, files[0], files[1]};

    int checks = 0;
    std::vector<std::string> broken;
    // Between any two blocks, every file a password names holds one whole game.
    const auto checkFolder = [&] {
        // A password has no dot, so names with one are passed over as files still being written.
        // Any other file must equal the old game or one of the two new ones in full.
        ++checks;
        for (const std::string& name : dir.names())
            if (name.find('.') == std::string::npos && !whole.count(dir.get(name)))
                broken.push_back(name + " after " + std::to_string(checks) + " blocks");
    };

    Turns turns;
    game::KnowledgeSave saves[2];
    const auto save = [&](int who, const char* name) {
        // Each thread has its own pool, host and machine; what the two share is the folder and the
        // turns.
        Pool pool(games[who]);
        qz_test::ScriptedHost host;
        pc::Machine m(host);
        m.drive.disks = {dir.disk()};
        saves[who] = game::saveFileAs(m, name, [&](game::BlockSink& sink) {
            TakingTurns taking(sink, turns, who, checkFolder);
            const game::KnowledgeResult result = game::encodeKnowledge(pool.kb, taking);
            // This is set after encoding returns, whether it succeeded or not, so a failed save
            // cannot leave the other one waiting.
            std::lock_guard lock(turns.mutex);
            turns.done[who] = true;
            turns.changed.notify_all();
            return result;
        });
    };
    std::thread first(save, 0, "SAME");
    std::thread second(save, 1, "SAME");
    first.join();
    second.join();

    EXPECT_TRUE(saves[0].saved());
    EXPECT_TRUE(saves[1].saved());
    // Each file has more than four blocks, so at least five, and the two together give ten or more
    // checks.
    EXPECT_GE(checks, 8);
    EXPECT_EQ(broken, std::vector<std::string>{});
    // No working file may remain beside the password's own file.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"SAME"});
    // Either save may finish last, so both outcomes are right, but the old game must be gone.
    EXPECT_TRUE(dir.get("SAME") == files[0] || dir.get("SAME") == files[1]);
}

}  // namespace
