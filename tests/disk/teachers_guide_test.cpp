// The guide for teachers (docs/teachers.md): every sentence it shows is turned into the
// question it says by the game's own statement parser, and its games and commands run as
// shown, in a fresh home folder, printing what it says they print.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <sstream>
#include <string>
#include <vector>

#include "disk/tools/knowpic/knowledge_picture.h"
#include "game/knowledge/knowledge.h"
#include "game/language/language.h"
#include "tests/support/scratch_disk.h"

namespace {

struct Block {
    std::string kind;  // the fence's word: game, sh, output
    std::string text;
};

struct Guide {
    std::vector<Block> blocks;                   // in the order of the page
    std::vector<std::vector<std::string>> rows;  // the cells of the sentence tables
};

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const std::size_t first = cell.find_first_not_of(' ');
        const std::size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

Guide readGuide() {
    Guide guide;
    std::istringstream in(qz_test::fileBytes(QZ_DISK_SOURCE "/../docs/teachers.md"));
    Block* open = nullptr;
    bool sentenceTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("```", 0) == 0) {
            open = open ? nullptr : &guide.blocks.emplace_back(Block{line.substr(3), ""});
        } else if (open) {
            open->text += line + "\n";
        } else if (line.rfind("| Thing | You type | The robot asks |", 0) == 0) {
            sentenceTable = true;
        } else if (sentenceTable && line.rfind("|---", 0) != 0) {
            sentenceTable = line.rfind("|", 0) == 0;
            if (sentenceTable) guide.rows.push_back(cellsOf(line));
        }
    }
    return guide;
}

struct NoScreen final : game::ScanEffects {
    void clearQuestionWindow() override {}
    void showThinking() override {}
};

// The question the robot asks after learning `sentence` about `name`, as the learning
// dialogue parses it; empty when it does not understand.
std::string questionLearned(const std::string& sentence, const std::string& name) {
    NoScreen screen;
    game::WordsText fact;
    game::FeatureKind kind;
    if (game::parseIsStatement(sentence.c_str(), name.c_str(), fact, screen))
        kind = game::FeatureKind::Is;
    else if (game::parseHasStatement(sentence.c_str(), name.c_str(), fact, screen))
        kind = game::FeatureKind::Has;
    else if (game::parseDoesStatement(sentence.c_str(), name.c_str(), fact, screen))
        kind = game::FeatureKind::Does;
    else
        return {};
    return disk::questionOf(static_cast<std::uint8_t>(kind), fact.view());
}

TEST(TeachersGuide, EverySentenceGivesTheQuestionItShows) {
    const Guide guide = readGuide();
    ASSERT_GE(guide.rows.size(), 6u);
    for (const auto& row : guide.rows) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(questionLearned(row[1], row[0]), row[2]) << row[1] << " about " << row[0];
    }
}

TEST(TeachersGuide, EveryGameAndCommandRunsAsShown) {
    const Guide guide = readGuide();
    qz_test::ScratchDisk home("guide");
    int commands = 0;
    std::string lastOutput;
    for (std::size_t i = 0; i < guide.blocks.size(); ++i) {
        const Block& block = guide.blocks[i];
        SCOPED_TRACE(block.kind + " block " + std::to_string(i) + ":\n" + block.text);
        if (block.kind == "game") {
            // A game's first line names its file.
            ASSERT_EQ(block.text.rfind("# ", 0), 0u);
            home.put(block.text.substr(2, block.text.find('\n') - 2), block.text);
        } else if (block.kind == "sh") {
            home.put(".script", block.text);
            const std::string command = "cd '" + home.str() + "' && env -i HOME='" + home.str() +
                                        "' PATH='" QZ_TOOLS_DIR
                                        ":/usr/bin:/bin' bash -e .script >.out 2>&1";
            const int status = std::system(command.c_str());
            lastOutput = home.get(".out");
            // A command whose output the guide shows may fail (a check that finds a fault).
            const bool shown = i + 1 < guide.blocks.size() && guide.blocks[i + 1].kind == "output";
            if (!shown) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lastOutput;
            }
            ++commands;
        } else if (block.kind == "output") {
            std::istringstream lines(block.text);
            for (std::string line; std::getline(lines, line);)
                EXPECT_NE(lastOutput.find(line), std::string::npos) << line << " in\n"
                                                                    << lastOutput;
        } else {
            ADD_FAILURE() << "a block of no kind the test knows";
        }
    }
    EXPECT_GE(commands, 4);
    EXPECT_TRUE(home.has("animals.svg") && home.has("animals.png"));
}

}  // namespace
