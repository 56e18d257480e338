// Checks the built-in game's text against the knowledge file's limits and the pool, and
// reports its figures. With --questions it also plays every thing many times with the
// robot's way of choosing questions and a truthful player, and reports how many questions
// and guesses that takes.
//
//   gamescheck GAMES.txt [--questions] [--stamp FILE]
#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <set>

#include "disk/tools/checks/disk_checks.h"

namespace {

struct Play {
    int questions = 0;
    int guesses = 0;
};

// A random candidate that still has an askable feature gives its first one; the answers
// are true to the thing in mind; then the candidates left are guessed in list order.
Play play(const std::vector<disk::GameThing>& things, std::size_t inMind, std::mt19937& random) {
    std::vector<bool> candidate(things.size(), true);
    std::set<std::string> asked;
    auto has = [&](std::size_t t, const std::string& text) {
        for (const auto& f : things[t].features)
            if (f.text == text) return true;
        return false;
    };
    auto firstAskable = [&](std::size_t t) -> const std::string* {
        for (const auto& f : things[t].features)
            if (!asked.count(f.text)) return &f.text;
        return nullptr;
    };
    Play result;
    for (;;) {
        std::vector<std::size_t> choices;
        for (std::size_t t = 0; t < things.size(); ++t)
            if (candidate[t] && firstAskable(t)) choices.push_back(t);
        if (choices.empty()) break;
        std::string feature = *firstAskable(choices[random() % choices.size()]);
        asked.insert(feature);
        ++result.questions;
        bool yes = has(inMind, feature);
        for (std::size_t t = 0; t < things.size(); ++t)
            if (has(t, feature) != yes) candidate[t] = false;
    }
    for (std::size_t t = 0; t < things.size(); ++t)
        if (candidate[t]) {
            ++result.guesses;
            if (t == inMind) break;
        }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::string source, stamp;
    bool questions = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--questions")
            questions = true;
        else if (arg == "--stamp" && i + 1 < argc)
            stamp = argv[++i];
        else if (source.empty())
            source = arg;
        else
            source.clear(), i = argc;
    }
    if (source.empty()) {
        std::cerr << "usage: gamescheck GAMES.txt [--questions] [--stamp FILE]\n";
        return 2;
    }
    std::ifstream in(source);
    if (!in) {
        std::cerr << source << ": cannot be read\n";
        return 1;
    }
    std::vector<disk::GameThing> things;
    std::string error;
    if (!disk::readGameText(in, source, things, error) || !disk::checkGame(things, source, error)) {
        std::cerr << "gamescheck: " << error << "\n";
        return 1;
    }
    disk::GameFigures f = disk::measureGame(things);
    std::cout << "GAMES: " << f.things << " things, " << f.features << " features, " << f.links
              << " links; " << f.poolBytes << " of " << disk::poolSize << " pool bytes, a "
              << f.fileBytes << "-byte file\n";

    if (questions) {
        std::mt19937 random(1);
        constexpr int kRuns = 500;
        double total = 0;
        int most = 0;
        std::string longest;
        for (std::size_t t = 0; t < things.size(); ++t) {
            double sum = 0;
            for (int r = 0; r < kRuns; ++r) {
                Play p = play(things, t, random);
                if (p.guesses != 1) {
                    std::cerr << "gamescheck: " << things[t].name << " took " << p.guesses
                              << " guesses\n";
                    return 1;
                }
                sum += p.questions;
                if (p.questions > most) most = p.questions, longest = things[t].name;
            }
            std::cout << "  " << things[t].name << ": " << sum / kRuns << " questions\n";
            total += sum / kRuns;
        }
        std::cout << "questions before the right guess: " << total / things.size()
                  << " on average, at most " << most << " (" << longest << ")\n";
    }
    if (!stamp.empty()) std::ofstream(stamp) << "checked\n";
    return 0;
}
