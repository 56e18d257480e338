// Reading and writing the text form of a knowledge file.
#include <charconv>
#include <map>
#include <string_view>

#include "disk/tools/knowtext/knowledge_text.h"

namespace disk {

namespace {

using game::FeatureKind;

// A typed line holds at most this many characters, and so does every name and text.
constexpr std::size_t kLongestText = game::lineCapacity;

struct QuestionForm {
    std::string_view prefix;
    FeatureKind kind;
};

// "DOES IT HAVE " before "DOES IT ": the longer form wins, as it does for the player.
constexpr QuestionForm kForms[] = {
    {"DOES IT HAVE ", FeatureKind::Has},
    {"DOES IT ", FeatureKind::Does},
    {"IS IT ", FeatureKind::Is},
};
constexpr std::string_view kKindForm = "[KIND ";

std::string at(const std::string& source, int line) {
    return source + ":" + std::to_string(line) + ": ";
}

bool isAskedKind(FeatureKind kind) {
    return kind == FeatureKind::Does || kind == FeatureKind::Is || kind == FeatureKind::Has;
}

std::string formOf(FeatureKind kind) {
    for (const QuestionForm& form : kForms)
        if (form.kind == kind) return std::string(form.prefix.substr(0, form.prefix.size() - 1));
    return std::string(kKindForm) + std::to_string(static_cast<int>(kind)) + "]";
}

bool startsWithWord(std::string_view text, std::string_view word) {
    return text.substr(0, word.size()) == word &&
           (text.size() == word.size() || text[word.size()] == ' ');
}

// A Does text whose first word is HAVE is asked "DOES IT HAVE ...?", which reads as a Has.
bool readsAsHas(FeatureKind kind, std::string_view text) {
    return kind == FeatureKind::Does && startsWithWord(text, "HAVE");
}

// What the player can type: capitals and digits, in words separated by single spaces.
std::string textProblem(std::string_view text, const char* what) {
    if (text.empty()) return std::string("the ") + what + " is empty";
    if (text.size() > kLongestText)
        return std::string("the ") + what + " has " + std::to_string(text.size()) +
               " characters; a typed line holds at most " + std::to_string(kLongestText);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            if (i == 0 || i + 1 == text.size() || text[i + 1] == ' ')
                return std::string("the ") + what + " is words separated by single spaces: \"" +
                       std::string(text) + "\"";
        } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return std::string("the ") + what + " holds '" + std::string(1, c) +
                   "': a typed line holds only capitals, digits and spaces";
        }
    }
    return {};
}

// Splits an indented line into its kind and text; false with `problem` when it is none of
// the forms.
bool readFeatureLine(std::string_view question, TextFeature& feature, std::string& problem) {
    if (question.empty() || question.back() != '?') {
        problem = "a feature is \"IS IT ...?\", \"DOES IT HAVE ...?\" or \"DOES IT ...?\": " +
                  std::string(question);
        return false;
    }
    question.remove_suffix(1);
    for (const QuestionForm& form : kForms)
        if (question.substr(0, form.prefix.size()) == form.prefix) {
            feature.kind = form.kind;
            feature.text = std::string(question.substr(form.prefix.size()));
            return true;
        }
    // "DOES IT HAVE?" has no text: it is a Does with the text HAVE, refused below.
    if (question.substr(0, kKindForm.size()) == kKindForm) {
        const std::size_t close = question.find("] ");
        int kind = -1;
        const char* first = question.data() + kKindForm.size();
        const char* last = question.data() + (close == std::string_view::npos ? 0 : close);
        if (close != std::string_view::npos && first < last) {
            auto [end, ec] = std::from_chars(first, last, kind);
            if (ec != std::errc() || end != last) kind = -1;
        }
        if (kind < 0 || kind > 255) {
            problem = "a kind is written [KIND N] with N from 0 to 255: " + std::string(question);
            return false;
        }
        feature.kind = static_cast<FeatureKind>(kind);
        feature.text = std::string(question.substr(close + 2));
        return true;
    }
    problem = "a feature is \"IS IT ...?\", \"DOES IT HAVE ...?\" or \"DOES IT ...?\": " +
              std::string(question) + "?";
    return false;
}

}  // namespace

bool sameKnowledge(const KnowledgeText& a, const KnowledgeText& b) {
    if (a.things.size() != b.things.size()) return false;
    for (std::size_t t = 0; t < a.things.size(); ++t) {
        const TextThing& x = a.things[t];
        const TextThing& y = b.things[t];
        if (x.name != y.name || x.features.size() != y.features.size()) return false;
        for (std::size_t f = 0; f < x.features.size(); ++f)
            if (x.features[f].kind != y.features[f].kind ||
                x.features[f].text != y.features[f].text)
                return false;
    }
    return true;
}

bool parseKnowledgeText(std::istream& in, const std::string& source, KnowledgeText& text,
                        std::string& error) {
    text.things.clear();
    std::map<std::string, int> nameLines;
    std::map<std::string, std::pair<FeatureKind, int>> textKinds;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = at(source, lineNo) + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || line[indent] == '#') continue;
        if (line.find('\t') != std::string::npos) return fail("indent with spaces, not tabs");

        if (indent == 0) {
            if (std::string problem = textProblem(line, "name"); !problem.empty())
                return fail(problem + (line.back() == '?' ? " (a feature is indented below the "
                                                            "name of its thing)"
                                                          : ""));
            if (auto [it, fresh] = nameLines.emplace(line, lineNo); !fresh)
                return fail(line + " is named already on line " + std::to_string(it->second));
            text.things.push_back({line, {}, lineNo});
            continue;
        }

        if (text.things.empty()) return fail("a feature needs the name of its thing above it");
        TextFeature feature;
        feature.line = lineNo;
        std::string problem;
        if (!readFeatureLine(std::string_view(line).substr(indent), feature, problem))
            return fail(problem);
        if (!isAskedKind(feature.kind))
            return fail("kind " + std::to_string(static_cast<int>(feature.kind)) +
                        " is none of the game's questions (1 DOES IT, 2 IS IT, 3 DOES IT HAVE)");
        if (problem = textProblem(feature.text, "text"); !problem.empty()) return fail(problem);
        if (readsAsHas(feature.kind, feature.text))
            return fail("a DOES IT text cannot begin with HAVE: the robot would ask DOES IT " +
                        feature.text + "?, the question of a DOES IT HAVE feature");
        // The game finds a feature by its words alone, so one text is one feature.
        if (auto [it, fresh] = textKinds.emplace(feature.text, std::pair{feature.kind, lineNo});
            !fresh && it->second.first != feature.kind)
            return fail(feature.text + " is asked as " + formOf(it->second.first) + " on line " +
                        std::to_string(it->second.second) + "; one text has one kind");
        TextThing& thing = text.things.back();
        for (const TextFeature& f : thing.features)
            if (f.text == feature.text)
                return fail(thing.name + " has " + feature.text + " already on line " +
                            std::to_string(f.line));
        thing.features.push_back(feature);
    }
    return true;
}

std::string formatKnowledgeText(const KnowledgeText& text) {
    std::string out;
    for (const TextThing& thing : text.things) {
        out += thing.name + "\n";
        for (const TextFeature& f : thing.features) {
            // Kinds no question form says, and Does texts that would read as Has, keep their
            // kind as a number.
            const std::string form =
                readsAsHas(f.kind, f.text) ? std::string(kKindForm) + "1]" : formOf(f.kind);
            out += "    " + form + " " + f.text + "?\n";
        }
        out += "\n";
    }
    return out;
}

}  // namespace disk
