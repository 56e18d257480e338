// libFuzzer target: any bytes, as a knowledge file on a scratch disk, read into a fresh store.
// Besides the sanitizers, every input is checked against a plain parse of the same bytes: the
// reader succeeds exactly when the file is whole and fits the pool, then holds exactly what
// the file says, and otherwise leaves an empty store after one wait for a key.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/knowledge/knowledge.h"
#include "game/saved/saved.h"
#include "game/screen/screen.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "tests/support/scripted_host.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "knowledge reader: %s\n", what);
    std::abort();
}

struct NoDialogue : game::SaveDialogueSeams {
    void askUntilAnswered(game::TextView, game::TextSpan) override { fail("asked a question"); }
    bool abandoned() override { return false; }
    void showPromptLine() override {}
    void clearQuestionWindow() override {}
    void showThinking() override {}
};

// One machine for the whole run; the host holds more ENTERs than any read may take.
struct Rig {
    std::filesystem::path dir;
    qz_test::ScriptedHost host;
    pc::Machine machine{host};
    game::Screen screen{machine};
    game::KnowledgeBase kb;
    NoDialogue seams;

    Rig() {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "fuzz_knowledge_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) fail("no scratch directory");
        dir = pattern;
        machine.clock.isVirtual = true;
        machine.drive.disks.push_back(pc::Disk{dir, std::nullopt, dir.string()});
        machine.drive.current = 0;
        game::setVideoMode(screen, game::kGraphicsMode);
        if (!game::allocatePool(kb)) fail("no pool");
    }
    ~Rig() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The file as plain data, parsed without the pool.
struct Parsed {
    bool whole = false;  // every record present, every index below M, no zero in a text
    std::size_t poolEnd = game::firstRecordPos;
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
    static Rig rig;
    const std::string path = (rig.dir / "FUZZ").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::close(fd) != 0)
        fail("cannot write the input");

    rig.host.keys.assign(4, pc::charKey(13));
    rig.host.waits = 0;
    game::clearKnowledge(rig.kb);
    const int handle = pc::dosOpen(rig.machine, "FUZZ", pc::OpenMode::Read);
    if (handle < 0) fail("cannot open the input");
    bool read = false;
    try {
        read = game::readKnowledgeFile(rig.screen, rig.seams, rig.kb, handle);
    } catch (const pc::ProgramExit&) {
        fail("waited for more keys than one");
    }
    pc::dosClose(rig.machine, handle);

    const Parsed parsed = parse(data, size);
    const bool readable = parsed.whole && parsed.poolEnd <= game::poolSize;
    if (read != readable) fail(read ? "read a file it should refuse" : "refused a good file");
    if (read) {
        if (rig.host.waits != 0) fail("waited after a good read");
        expectStoreHolds(rig.kb, parsed);
    } else {
        if (rig.host.waits != 1) fail("a refused file did not wait once");
        if (rig.kb.things() || rig.kb.used() != game::firstRecordPos)
            fail("the store kept records");
    }
    return 0;
}
