// Knowledge files written and read by the game's own writer and reader, on the emulated PC
// with the file's folder as the disk in drive A. Nobody answers the game: a run that waits for
// a key ends there, and the message on its screen says what went wrong.
#include <array>
#include <cctype>

#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/saved.h"
#include "game/screen/screen.h"
#include "pc/devices/dos.h"
#include "pc/devices/machine.h"
#include "pc/hosts/headless/headless.h"
#include "pc/hosts/shared/screenread.h"

namespace disk {

namespace {

namespace fs = std::filesystem;

// The writer's and reader's seams: they only report failures, so nothing here is asked.
struct QuietSeams final : game::SaveDialogueSeams {
    explicit QuietSeams(game::Screen& s) : screen(s) {}
    void askUntilAnswered(game::TextView question, game::TextSpan reply) override {
        game::showMessage(screen, question);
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

struct Place {
    pc::Disk disk;
    std::string name;
};

Place placeOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    return {pc::Disk{folder, std::nullopt, folder.string()}, path.filename().string()};
}

// The texts of the question window and the prompt lines, spaces squeezed.
std::string shownMessage(const pc::FrameBuffer& frame) {
    const auto rows = pc::readScreenRows(frame);
    std::string joined;
    for (int r = game::kQuestionRow; r <= game::kPromptRow + 1; ++r)
        if (r < game::kQuestionRow + 6 || r >= game::kPromptRow)
            joined += rows[r].substr(game::kLeftColumn, game::kLineWidth) + " ";
    std::string out;
    for (const char c : joined) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string dosProblem(int result) {
    switch (-result) {
        case pc::dosError::kFileNotFound:
            return "there is no such file";
        case pc::dosError::kPathNotFound:
            return "there is no such folder";
        case pc::dosError::kAccessDenied:
            return "access is denied";
        case pc::dosError::kDiskFull:
            return "the disk is full";
        default:
            return "DOS error " + std::to_string(-result);
    }
}

// Where the finished file waits for its name; no password names it (a password holds no $).
std::string workName(const std::string& name) {
    for (const char* work : {"KNOWFILE.$$$", "KNOWFIL2.$$$"}) {
        std::string lower = work, target = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : target) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != target) return work;
    }
    return {};
}

}  // namespace

bool writeKnowledge(const game::KnowledgeBase& kb, const fs::path& path, std::string& error) {
    const Place place = placeOf(path);
    if (place.name.empty() || place.name == "." || place.name == "..") {
        error = path.string() + ": names no file";
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(place.disk.directory, ec)) {
        error = path.string() + ": there is no folder " + place.disk.directory.string();
        return false;
    }
    const std::string work = workName(place.name);
    const KnowledgeText expected = describeKnowledge(kb);
    std::string problem;
    bool written = false;
    const pc::RunResult run = pc::runScripted("", {place.disk}, [&](pc::Machine& m) {
        game::Screen s(m);
        game::setVideoMode(s, game::kGraphicsMode);
        QuietSeams seams(s);
        const int handle = pc::dosCreate(m, work);
        if (handle < 0) {
            problem = "it cannot be created: " + dosProblem(handle);
            return;
        }
        try {
            // A writer that fails has told the player why, and waits: the message says it.
            if (game::writeKnowledgeFile(s, seams, kb, handle)) {
                game::KnowledgeBase back;
                game::allocatePool(back);
                const int reading = pc::dosOpen(m, work, pc::OpenMode::Read);
                const bool read = reading >= 0 && game::readKnowledgeFile(s, seams, back, reading);
                if (reading >= 0) pc::dosClose(m, reading);
                if (!read || !sameKnowledge(describeKnowledge(back), expected)) {
                    problem = "what the game's writer wrote does not read back the same";
                } else if (const int renamed = pc::dosRename(m, work, place.name); renamed < 0) {
                    problem = "it cannot be given its name: " + dosProblem(renamed);
                } else {
                    written = true;
                }
            }
        } catch (const pc::ProgramExit&) {
            pc::dosDelete(m, work);
            throw;
        }
        if (!written) pc::dosDelete(m, work);
    });
    if (written) return true;
    if (problem.empty())
        problem = "the game stopped at the message \"" + shownMessage(run.frame) + "\"";
    error = path.string() + ": " + problem;
    return false;
}

bool readKnowledge(const fs::path& path, game::KnowledgeBase& kb, std::string& error) {
    const Place place = placeOf(path);
    std::string problem;
    bool read = false;
    if (!game::allocatePool(kb)) {
        error = "no memory for the knowledge pool";
        return false;
    }
    const pc::RunResult run = pc::runScripted("", {place.disk}, [&](pc::Machine& m) {
        game::Screen s(m);
        game::setVideoMode(s, game::kGraphicsMode);
        QuietSeams seams(s);
        const int handle = pc::dosOpen(m, place.name, pc::OpenMode::Read);
        if (handle < 0) {
            problem = dosProblem(handle);
            return;
        }
        read = game::readKnowledgeFile(s, seams, kb, handle);
        pc::dosClose(m, handle);
    });
    if (read) return true;
    if (problem.empty())
        problem =
            "the game cannot read it (it ends early, holds a bad index or text, or does not "
            "fit the pool) and says \"" +
            shownMessage(run.frame) + "\"";
    error = path.string() + ": " + problem;
    return false;
}

}  // namespace disk
