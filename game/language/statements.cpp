// The statement parser: sentence patterns built around a thing's name, and the plural steps
// that turn a sentence into a feature text.
#include "game/language/language.h"

namespace game {

namespace {

using Role = StatementRole;

// One sentence pattern: `before` + name + `after`, or just `before` when it has no name; and
// the second test of its parser that it takes part in.
struct PatternParts {
    const char* before;
    const char* after;  // nullptr: the pattern holds no name
    Role role = Role::None;
};

constexpr PatternParts kIsParts[] = {
    {"ALL ", "S ARE >", Role::Plural},
    {"A ", " IS A KIND OF >", Role::KindOf},
    {"A ", " IS A TYPE OF >", Role::KindOf},
    {"", "S ARE >", Role::Plural},
    {"AN ", " IS A KIND OF >", Role::KindOf},
    {"AN ", " IS A TYPE OF >", Role::KindOf},
    {"THEYRE >", nullptr, Role::Plural},
    {"THEY ARE >", nullptr, Role::Plural},
    {"AN ", " IS >"},
    {"A ", " IS >"},
    {"ITS >", nullptr},
    {"IT IS >", nullptr},
    {"", " IS >"},
};

constexpr PatternParts kHasParts[] = {
    {"", "S HAVE >"},  {"ALL ", "S HAVE >"},  {"A ", " HAS >"},
    {"AN ", " HAS >"}, {"IT HAS >", nullptr}, {"THEY HAVE >", nullptr},
};

constexpr PatternParts kDoesParts[] = {
    {"", "S >"},
    {"THEY >", nullptr},
    {"IT >", nullptr, Role::Singular},
    {"A ", " >", Role::Singular},
    {"AN ", " >", Role::Singular},
};

std::span<const PatternParts> partsOf(StatementFamily family) noexcept {
    switch (family) {
        case StatementFamily::Is:
            return kIsParts;
        case StatementFamily::Has:
            return kHasParts;
        case StatementFamily::Does:
            break;
    }
    return kDoesParts;
}

// Tries the patterns of one role, in table order, until one matches.
bool matchAny(const StatementTable& table, Role role, TextView sentence,
              TextSpan capture) noexcept {
    for (std::size_t i = 0; i < table.count; ++i)
        if (table.roles[i] == role && table.built[i] &&
            matchAndCapture(table.patterns[i], sentence, capture))
            return true;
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
        table.roles[i] = parts[i].role;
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
    bool found = scanPatternTable(table.entries(), sentence, result, effects);
    BuiltPattern captured;
    copyText(captured, result);

    // Plural subjects: the first word of the capture loses its S and gets an article.
    if (matchAny(table, Role::Plural, sentence, result) && firstWordEndsInS(result)) {
        TextSpan singular = captured;
        dropFirstWordS(singular);
        putArticle(result, captured);
        return found;
    }
    // Kind-of sentences name what the thing is one of.
    if (matchAny(table, Role::KindOf, sentence, result)) {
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
    bool found = scanPatternTable(table.entries(), sentence, result, effects);
    BuiltPattern captured;
    copyText(captured, result);

    // Singular subjects: the verb loses the S of the third person.
    if (matchAny(table, Role::Singular, sentence, result)) {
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
