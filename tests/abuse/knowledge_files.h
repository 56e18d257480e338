// Knowledge files made for the tests, in the layout the game writes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace abuse {

struct GameFile {
    std::vector<std::pair<std::uint8_t, std::string>> features;    // kind, text
    std::vector<std::pair<std::string, std::vector<int>>> things;  // name, feature indices

    // The bytes of the file. Number the features in the order of their first reference, and
    // the game writes the same bytes back when it saves what it read.
    std::string bytes() const {
        std::string file;
        file += static_cast<char>(things.size());
        file += static_cast<char>(features.size());
        for (const auto& [name, indices] : things) file += name + '\n';
        for (const auto& [kind, text] : features) file += static_cast<char>(kind) + text + '\n';
        for (const auto& [name, indices] : things) {
            file += static_cast<char>(indices.size());
            for (int index : indices) file += static_cast<char>(index);
        }
        return file;
    }
};

// A game of 24 things that takes more than one 512-byte block: every thing has its own
// feature and shares a few with the others.
inline GameFile bigGame() {
    GameFile game;
    for (int n = 0; n < 24; ++n) {
        std::vector<int> indices;
        for (int shared = 0; shared < n % 4; ++shared) indices.push_back(shared * 7);
        while (static_cast<int>(game.features.size()) < (n + 1) * 2) {
            const int index = static_cast<int>(game.features.size());
            game.features.push_back({static_cast<std::uint8_t>(1 + index % 3),
                                     "FEATURE NUMBER " + std::to_string(index)});
        }
        indices.push_back(n * 2 + 1);
        game.things.push_back({"THING NUMBER " + std::to_string(n), indices});
    }
    // Renumber the features by first reference.
    std::vector<int> renumber(game.features.size(), -1);
    GameFile ordered;
    for (auto& [name, indices] : game.things) {
        std::vector<int> mapped;
        for (int index : indices) {
            if (renumber[index] < 0) {
                renumber[index] = static_cast<int>(ordered.features.size());
                ordered.features.push_back(game.features[index]);
            }
            mapped.push_back(renumber[index]);
        }
        ordered.things.push_back({name, mapped});
    }
    return ordered;
}

}  // namespace abuse
