// What the table shows: who has what, and what the legend names.
#include <map>
#include <span>

#include "disk/tools/knowpic/knowledge_picture.h"
#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_codec.h"

namespace disk {

// Turns a knowledge file into the rows, questions and findings that the picture shows.
// tabulateKnowledgeFile lets the game's decoder accept or refuse the file, takes names, features
// and lists from the file layout, and has questionOf word each feature. From the lists it builds
// one set of columns per thing and a count of holders per feature, and the legend's groups follow
// from those two.
std::string questionOf(std::uint8_t kind, std::string_view text) {
    const std::string written = writtenText(text);
    switch (static_cast<game::FeatureKind>(kind)) {
        case game::FeatureKind::Does:
            return "DOES IT " + written + "?";
        case game::FeatureKind::Is:
            return "IS IT " + written + "?";
        case game::FeatureKind::Has:
            return "DOES IT HAVE " + written + "?";
    }
    return written + "?";  // the robot asks such a kind as the text alone
}

bool tabulateKnowledgeFile(std::string_view file, KnowledgeTable& table, std::string& error) {
    // Emptied first, so a reused table keeps no old rows and a refused file leaves it empty.
    table = {};
    game::KnowledgeBase kb;
    if (!game::allocatePool(kb)) {
        error = "no memory for the knowledge pool";
        return false;
    }
    FileLayout layout;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    // The game's reader decides what is a game; the layout keeps what it reads but no thing
    // links.
    if (!game::decodeKnowledge(bytes, kb).ok() ||
        (!file.empty() && !readFileLayout(file, layout))) {
        error =
            "the game cannot read it (it ends early, holds a bad index or text, or does not "
            "fit the knowledge pool)";
        return false;
    }
    for (const std::string& name : layout.names) table.things.push_back(writtenText(name));
    for (const auto& [kind, text] : layout.features)
        table.questions.push_back(questionOf(static_cast<std::uint8_t>(kind), text));

    std::vector<std::size_t> holders(layout.features.size(), 0);
    std::vector<std::vector<bool>> sets;
    for (const auto& list : layout.lists) {
        auto& has = table.has.emplace_back();
        std::vector<bool> set(layout.features.size(), false);
        for (const std::uint8_t index : list) {
            if (set[index]) continue;  // a thing that names a feature twice has it once
            set[index] = true;
            has.push_back(index);
            ++holders[index];
        }
        sets.push_back(std::move(set));
    }
    // Keyed by the set of columns, so the order in which a thing names its features does not
    // matter. Indices within a group come out ascending.
    std::map<std::vector<bool>, std::vector<std::size_t>> bySet;
    for (std::size_t t = 0; t < sets.size(); ++t) bySet[sets[t]].push_back(t);
    std::vector<bool> grouped(sets.size(), false);
    for (std::size_t t = 0; t < sets.size(); ++t) {
        const auto& same = bySet[sets[t]];
        // Taking a group only at its first member adds it once and orders the groups by that
        // member.
        if (same.size() < 2 || same.front() != t) continue;
        table.alike.push_back(same);
        for (const std::size_t other : same) grouped[other] = true;
    }
    for (std::size_t t = 0; t < sets.size(); ++t) {
        if (grouped[t]) continue;
        bool own = false;
        // This thing holds f itself, so a count of 1 means that no other does. For lists {0,1},
        // {1,0}, {1}, {1,2} the counts are 2, 4, 1: things 0 and 1 are alike, thing 2 has no
        // feature of its own, and thing 3 has feature 2.
        for (const std::size_t f : table.has[t]) own = own || holders[f] == 1;
        if (!own) table.noOwnFeature.push_back(t);
    }
    for (std::size_t f = 0; f < holders.size(); ++f) {
        if (holders[f] == 0) table.unused.push_back(f);
        if (sets.size() >= 2 && holders[f] == sets.size()) table.everyThing.push_back(f);
    }
    return true;
}

}  // namespace disk
