/*
 * Reads the guessing game's source text into a list of things with their features, works out what
 * that list costs in memory and on disk, and rejects lists the game could not hold or tell apart.
 * readGameText checks the form of each line and stops at the first problem. checkGame then takes
 * the finished list, gets its sizes from measureGame and compares the things with one another. The
 * line number stored with each thing lets those later messages point back into the source.
 */
#include <algorithm>
#include <map>
#include <set>

#include "disk/tools/checks/disk_checks.h"

namespace disk {

namespace {

std::string at(const std::string& source, int line) {
    return source + ":" + std::to_string(line) + ": ";
}

// Capitals and digits in words separated by single spaces, as the line input delivers them
// once the player types them tidily.
bool isTidyText(const std::string& text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ') {
            // Reading one past i stays inside the text, because the test above has ruled out a
            // space at the end.
            if (text[i + 1] == ' ') return false;
        } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

struct QuestionForm {
    const char* prefix;
    FeatureKind kind;
};

// "DOES IT HAVE" before "DOES IT": the longer form wins.
constexpr QuestionForm kForms[] = {
    {"DOES IT HAVE ", FeatureKind::Has},
    {"DOES IT ", FeatureKind::Does},
    {"IS IT ", FeatureKind::Is},
};

const char* kindName(FeatureKind kind) {
    switch (kind) {
        case FeatureKind::Does:
            return "DOES IT";
        case FeatureKind::Is:
            return "IS IT";
        case FeatureKind::Has:
            return "DOES IT HAVE";
    }
    // Reached only by a value that is none of the named kinds.
    return "?";
}

}  // namespace

bool readGameText(std::istream& in, const std::string& sourceName, std::vector<GameThing>& things,
                  std::string& error) {
    // On failure the list keeps the things read before the bad line, so callers should use it only
    // after a true result.
    things.clear();
    std::map<std::string, int> nameLines;
    // Each feature text with the kind and line of its first use, across all things; later uses are
    // held against that first one.
    std::map<std::string, std::pair<FeatureKind, int>> featureKinds;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        std::size_t indent = line.find_first_not_of(' ');
        // Blank lines and comments are skipped before the tab test, so a comment may contain tabs
        // and may be indented.
        if (indent == std::string::npos || line[indent] == '#') continue;
        if (line.find('\t') != std::string::npos) {
            error = at(sourceName, lineNo) + "indent with spaces, not tabs";
            return false;
        }
        // Indentation alone tells the two kinds of line apart: a name starts in the first column,
        // a feature after at least one space.
        if (indent == 0) {
            if (!isTidyText(line)) {
                error =
                    at(sourceName, lineNo) +
                    "a name is capitals and digits in words separated by single spaces: " + line;
                return false;
            }
            if (line.size() > maxTextLength) {
                error = at(sourceName, lineNo) + "the name is longer than " +
                        std::to_string(maxTextLength) + " characters";
                return false;
            }
            // emplace leaves an existing entry as it is, so the message gives the line where the
            // name first appeared.
            if (auto [it, fresh] = nameLines.emplace(line, lineNo); !fresh) {
                error = at(sourceName, lineNo) + line + " is already named on line " +
                        std::to_string(it->second);
                return false;
            }
            things.push_back({line, {}, lineNo});
            continue;
        }
        if (things.empty()) {
            error = at(sourceName, lineNo) + "a feature needs the thing's name above it";
            return false;
        }
        std::string question = line.substr(indent);
        const QuestionForm* form = nullptr;
        // The first matching form is taken. DOES IT HAVE FUR? becomes kind Has with the text FUR;
        // were DOES IT tried first, it would become Does with HAVE FUR.
        for (const QuestionForm& f : kForms)
            if (question.rfind(f.prefix, 0) == 0) {
                form = &f;
                break;
            }
        if (!form || question.back() != '?') {
            error = at(sourceName, lineNo) +
                    "a feature is \"IS IT ...?\", \"DOES IT HAVE ...?\" or \"DOES IT ...?\": " +
                    question;
            return false;
        }
        std::string text = question.substr(std::string(form->prefix).size());
        // The prefix ends in a space and the question in a question mark, so at least that mark is
        // left to remove. A question with nothing between them leaves an empty text, which
        // isTidyText refuses.
        text.pop_back();
        if (!isTidyText(text)) {
            error =
                at(sourceName, lineNo) +
                "a feature is capitals and digits in words separated by single spaces: " + question;
            return false;
        }
        if (text.size() > maxTextLength) {
            error = at(sourceName, lineNo) + "the feature is longer than " +
                    std::to_string(maxTextLength) + " characters";
            return false;
        }
        // The game finds a feature by its text alone, so one text has one kind.
        if (auto [it, fresh] = featureKinds.emplace(text, std::pair{form->kind, lineNo});
            !fresh && it->second.first != form->kind) {
            error = at(sourceName, lineNo) + text + " is asked as \"" + kindName(it->second.first) +
                    "\" on line " + std::to_string(it->second.second);
            return false;
        }
        GameThing& thing = things.back();
        // Other things may share the feature; only a repeat within the same thing is an error.
        for (const GameFeature& f : thing.features)
            if (f.text == text) {
                error = at(sourceName, lineNo) + thing.name + " has " + text + " twice";
                return false;
            }
        thing.features.push_back({form->kind, text});
    }
    return true;
}

// A name or link is paid for with each thing, a feature's text only the first time it appears. One
// thing CAT with FUR and TAIL takes 4 + 11 + 8 + 9 + 2 x 4 = 40 pool bytes and 2 + 7 + 5 + 6 = 20
// file bytes.
GameFigures measureGame(const std::vector<GameThing>& things) {
    GameFigures figures;
    figures.things = things.size();
    figures.poolBytes = 4;  // the list head and the unused word before the first record
    figures.fileBytes = 2;  // the two counts
    std::set<std::string> features;
    for (const GameThing& thing : things) {
        figures.poolBytes += 8 + thing.name.size();
        figures.fileBytes += thing.name.size() + 1 + 1 + thing.features.size();
        figures.links += thing.features.size();
        for (const GameFeature& f : thing.features)
            if (features.insert(f.text).second) {
                figures.poolBytes += 5 + f.text.size();
                figures.fileBytes += 1 + f.text.size() + 1;
            }
    }
    figures.features = features.size();
    figures.poolBytes += 4 * figures.links;
    return figures;
}

bool checkGame(const std::vector<GameThing>& things, const std::string& sourceName,
               std::string& error) {
    GameFigures figures = measureGame(things);
    // The two counts at the head of the file take one byte each, hence the limit of 255 here and
    // for the features below.
    if (figures.things > 255) {
        error = sourceName + ": " + std::to_string(figures.things) +
                " things; a knowledge file holds at most 255";
        return false;
    }
    if (figures.features > 255) {
        error = sourceName + ": " + std::to_string(figures.features) +
                " distinct features; a knowledge file holds at most 255";
        return false;
    }
    // Exactly half the pool is still accepted; the other half stays free while the built-in game
    // is loaded.
    if (figures.poolBytes > poolSize / 2) {
        error = sourceName + ": the game takes " + std::to_string(figures.poolBytes) +
                " bytes of the pool; the built-in game may take at most " +
                std::to_string(poolSize / 2);
        return false;
    }
    std::vector<std::set<std::string>> sets;
    for (const GameThing& thing : things) {
        // This has to come before the comparisons below: an empty set is contained in every other,
        // so the thing would be reported for the wrong reason.
        if (thing.features.empty()) {
            error = at(sourceName, thing.line) + thing.name + " has no features";
            return false;
        }
        if (thing.features.size() > 255) {
            error = at(sourceName, thing.line) + thing.name + " has more than 255 features";
            return false;
        }
        std::set<std::string> set;
        for (const GameFeature& f : thing.features) set.insert(f.text);
        // sets[i] belongs to things[i]; the pair loops below rely on the two running in step.
        sets.push_back(set);
    }
    for (std::size_t a = 0; a < things.size(); ++a)
        for (std::size_t b = a + 1; b < things.size(); ++b) {
            // Equal sets also pass the inclusion test below, so they are caught first to get their
            // own message.
            if (sets[a] == sets[b]) {
                error = at(sourceName, things[b].line) + things[b].name +
                        " has the same features as " + things[a].name + " (line " +
                        std::to_string(things[a].line) + ")";
                return false;
            }
            // std::includes needs sorted ranges, which std::set provides. Only the earlier thing
            // is tested against the later one, so order matters: CAT with FUR ahead of DOG with
            // FUR and BARK is refused, while DOG ahead of CAT passes.
            if (std::includes(sets[b].begin(), sets[b].end(), sets[a].begin(), sets[a].end())) {
                error = at(sourceName, things[a].line) + "every feature of " + things[a].name +
                        " is also one of " + things[b].name + " (line " +
                        std::to_string(things[b].line) + "), so " + things[a].name +
                        " would be guessed first; give it a feature of its own";
                return false;
            }
        }
    return true;
}

}  // namespace disk
