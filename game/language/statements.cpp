// The statement parser: sentence patterns built around a thing's name, and the plural steps
// that turn a sentence into a feature text.
#include <initializer_list>

#include "game/language/language.h"

namespace game {

namespace {

// One sentence pattern: `before` + name + `after`, or just `before` when it has no name.
struct PatternParts {
    const char* before;
    const char* after;  // nullptr: the pattern holds no name
};

constexpr PatternParts isParts[] = {
    {"ALL ", "S ARE >"},   {"A ", " IS A KIND OF >"},  {"A ", " IS A TYPE OF >"},
    {"", "S ARE >"},       {"AN ", " IS A KIND OF >"}, {"AN ", " IS A TYPE OF >"},
    {"THEYRE >", nullptr}, {"THEY ARE >", nullptr},    {"AN ", " IS >"},
    {"A ", " IS >"},       {"ITS >", nullptr},         {"IT IS >", nullptr},
    {"", " IS >"},
};

constexpr PatternParts hasParts[] = {
    {"", "S HAVE >"},  {"ALL ", "S HAVE >"},  {"A ", " HAS >"},
    {"AN ", " HAS >"}, {"IT HAS >", nullptr}, {"THEY HAVE >", nullptr},
};

constexpr PatternParts doesParts[] = {
    {"", "S >"}, {"THEY >", nullptr}, {"IT >", nullptr}, {"A ", " >"}, {"AN ", " >"},
};

std::span<const PatternParts> partsOf(StatementFamily family) noexcept {
    switch (family) {
        case StatementFamily::Is:
            return isParts;
        case StatementFamily::Has:
            return hasParts;
        case StatementFamily::Does:
            break;
    }
    return doesParts;
}

// Tries the given patterns (numbered from 1, as in the table) until one matches.
bool matchAny(const std::array<const char*, 14>& entries, std::initializer_list<int> numbers,
              TextView sentence, TextSpan capture) noexcept {
    for (int number : numbers) {
        const char* pattern = entries[static_cast<std::size_t>(number - 1)];
        if (pattern != nullptr && matchAndCapture(pattern, sentence, capture)) return true;
    }
    return false;
}

// "AN " or "A " in front of a text, chosen by the text's first character.
void putArticle(TextSpan result, TextView text) noexcept {
    copyText(result, isVowel(text.c_str()[0]) ? "AN " : "A ");
    appendText(result, text);
}

const char* endOfFirstWord(const char* text) noexcept {
    while (isWordChar(*text)) ++text;
    return text;
}

}  // namespace

std::array<const char*, 14> StatementTable::entries() const noexcept {
    std::array<const char*, 14> list;
    list.fill("");
    for (std::size_t i = 0; i < count; ++i) list[i] = built[i] ? patterns[i].c_str() : nullptr;
    return list;
}

StatementTable buildStatementTable(StatementFamily family, TextView name) noexcept {
    StatementTable table;
    std::span<const PatternParts> parts = partsOf(family);
    table.count = parts.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        TextSpan pattern = table.patterns[i];
        bool whole = copyText(pattern, parts[i].before);
        if (parts[i].after != nullptr) {
            whole = whole && appendText(pattern, name) && appendText(pattern, parts[i].after);
        }
        // A cut pattern could match sentences the whole one does not: it is left out.
        table.built[i] = whole;
        if (!whole) pattern.clear();
    }
    return table;
}

bool parseIsStatement(TextView sentence, TextView name, TextSpan result,
                      ScanEffects& effects) noexcept {
    StatementTable table = buildStatementTable(StatementFamily::Is, name);
    auto entries = table.entries();
    bool found = scanPatternTable(entries, sentence, result, effects);
    BuiltPattern captured;
    copyText(captured, result);

    // Plural subjects: the first word of the capture loses its S and gets an article.
    if (matchAny(entries, {1, 4, 7, 8}, sentence, result) && firstWordEndsInS(result)) {
        TextSpan singular = captured;
        dropFirstWordS(singular);
        putArticle(result, captured);
        return found;
    }
    // Kind-of sentences name what the thing is one of.
    if (matchAny(entries, {2, 3, 5, 6}, sentence, result)) {
        putArticle(result, captured);
        return found;
    }
    copyText(result, captured);
    return found;
}

bool parseHasStatement(TextView sentence, TextView name, TextSpan result,
                       ScanEffects& effects) noexcept {
    StatementTable table = buildStatementTable(StatementFamily::Has, name);
    return scanPatternTable(table.entries(), sentence, result, effects);
}

bool parseDoesStatement(TextView sentence, TextView name, TextSpan result,
                        ScanEffects& effects) noexcept {
    StatementTable table = buildStatementTable(StatementFamily::Does, name);
    auto entries = table.entries();
    bool found = scanPatternTable(entries, sentence, result, effects);
    BuiltPattern captured;
    copyText(captured, result);

    // Singular subjects: the verb loses the S of the third person.
    if (matchAny(entries, {3, 4, 5}, sentence, result)) {
        dropFirstWordS(result);
    } else {
        copyText(result, captured);
    }
    return found;
}

bool isWordFinalS(TextView text, std::size_t index) noexcept {
    std::string_view chars = text.view();
    if (index >= chars.size()) return false;
    char c = chars[index];
    // index + 1 is at most the terminator.
    return (c == 'S' || c == 's') && !isWordChar(text.c_str()[index + 1]);
}

bool firstWordEndsInS(TextView text) noexcept {
    const char* start = text.c_str();
    const char* end = endOfFirstWord(start);
    if (end == start) return false;
    return isWordFinalS(text, static_cast<std::size_t>(end - start - 1));
}

void dropFirstWordS(TextSpan text) noexcept {
    std::size_t i = 0;
    while (isWordChar(text[i]) && !isWordFinalS(text, i)) ++i;
    if (isWordFinalS(text, i)) text.erase(i);
}

}  // namespace game
