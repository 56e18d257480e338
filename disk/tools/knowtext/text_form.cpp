// Reading and writing the text form of a knowledge file.
#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <vector>

#include "disk/tools/knowtext/knowledge_text.h"

namespace disk {

namespace {

using game::FeatureKind;

// A typed line holds at most this many characters, and so does every name and text.
constexpr std::size_t kLongestText = game::kLineCapacity;

// The prefix keeps its closing space, so what follows it in a line is the text alone.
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
// With the space at its end the number begins right behind it, as in [KIND 7] RED.
constexpr std::string_view kKindForm = "[KIND ";

std::string at(const std::string& source, int line) {
    return source + ":" + std::to_string(line) + ": ";
}

// Names a kind for messages and for feature lines, without the prefix's closing space: Is gives IS
// IT, and a kind in none of the forms gives its number, as [KIND 7].
std::string formOf(FeatureKind kind) {
    for (const QuestionForm& form : kForms)
        if (form.kind == kind) return std::string(form.prefix.substr(0, form.prefix.size() - 1));
    return std::string(kKindForm) + std::to_string(static_cast<int>(kind)) + "]";
}

// The word has to end at a space or with the text: HAVE and HAVE WINGS begin with HAVE, HAVEN does
// not.
bool startsWithWord(std::string_view text, std::string_view word) {
    return text.substr(0, word.size()) == word &&
           (text.size() == word.size() || text[word.size()] == ' ');
}

// A Does text whose first word is HAVE is asked "DOES IT HAVE ...?", which reads as a Has.
bool readsAsHas(FeatureKind kind, std::string_view text) {
    return kind == FeatureKind::Does && startsWithWord(text, "HAVE");
}

// Takes an unsigned byte so that the shift gives an index from 0 to 15; byte 233 becomes \xE9. A
// signed char could be negative here.
std::string hexByte(unsigned char c) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    return std::string("\\x") + digits[c >> 4] + digits[c & 15];
}

// What the player can type: capitals and digits, in words separated by single spaces.
std::string textProblem(std::string_view text, const char* what) {
    // An empty result means that the text can be typed; otherwise it is the message, with `what`
    // as the name of the thing being read.
    if (text.empty()) return std::string("the ") + what + " is empty";
    if (text.size() > kLongestText)
        return std::string("the ") + what + " has " + std::to_string(text.size()) +
               " characters; a typed line holds at most " + std::to_string(kLongestText);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A space is wrong at either end or before another space. The test for the end comes
        // before the look at the next character, which keeps that look inside the text.
        if (c == ' ') {
            if (i == 0 || i + 1 == text.size() || text[i + 1] == ' ')
                return std::string("the ") + what + " is words separated by single spaces: \"" +
                       std::string(text) + "\"";
        } else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            // A byte that does not print, or is above 126, is shown as \xHH so that the message
            // stays readable; a small letter is shown as it is.
            const auto byte = static_cast<unsigned char>(c);
            const std::string shown = byte > 32 && byte < 127 ? std::string(1, c) : hexByte(byte);
            return std::string("the ") + what + " holds '" + shown +
                   "': a typed line holds only capitals, digits and spaces";
        }
    }
    return {};
}

// The word given here lands only in a message that is thrown away.
bool isTypable(std::string_view text) {
    return textProblem(text, "text").empty();
}

// What a quoted text holds as itself; every other byte is written \xHH.
bool standsForItself(unsigned char c) {
    // A space is among them, so a text with two spaces in a row needs quotes but no escapes.
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// Small letters are taken too, though hexByte writes capitals: \xe9 is read and comes back as
// \xE9. Anything that is no hex digit gives -1.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads a name or a feature text as written: as it stands, or, when it begins with a quote,
// the quoted text with its escapes, which must end where `written` ends. Only a plain text
// has to be one that a player could type.
bool readWrittenText(std::string_view written, const char* what, std::string& text,
                     std::string& problem) {
    // The quoted branch appends byte by byte, so it has to start empty. After a failure `text` may
    // hold the part read so far.
    text.clear();
    // Nothing written at all goes this way and is refused as empty, while a pair of quotes with
    // nothing between them is accepted as an empty text.
    if (written.empty() || written.front() != '"') {
        text = std::string(written);
        problem = textProblem(written, what);
        return problem.empty();
    }
    const std::string quoted(written);
    for (std::size_t i = 1; i < written.size(); ++i) {
        const auto c = static_cast<unsigned char>(written[i]);
        // Escaped quotes are stepped over together with their backslash, so a quote seen here
        // closes the text and has to be the last character.
        if (c == '"') {
            if (i + 1 == written.size()) return true;
            problem = std::string("nothing may follow the quoted ") + what + ": " + quoted;
            return false;
        }
        if (c == '\\' && i + 1 < written.size() &&
            (written[i + 1] == '"' || written[i + 1] == '\\')) {
            // Moves onto the escaped character, so that the next round does not take it for a
            // closing quote or a new escape.
            text += written[++i];
        } else if (c == '\\' && i + 3 < written.size() && written[i + 1] == 'x' &&
                   hexDigit(written[i + 2]) >= 0 && hexDigit(written[i + 3]) >= 0) {
            // The first digit counts sixteens: \x41 is 4 * 16 + 1 = 65, the letter A.
            const int byte = hexDigit(written[i + 2]) * 16 + hexDigit(written[i + 3]);
            // A line feed ends a name or text in the file, and the store is given texts that end
            // at a zero byte, so either would cut the text short.
            if (byte == 0 || byte == '\n') {
                problem = std::string("a knowledge file's ") + what +
                          " holds no line feed and no zero byte: " + quoted;
                return false;
            }
            text += static_cast<char>(byte);
            // Passes the x and both digits; the loop's own step passes the last of the four
            // characters.
            i += 3;
        } else if (c == '\\') {
            // Also reached by a \x with fewer than two hex digits behind it.
            problem = "in quotes a backslash is \\\\, \\\" or \\xHH: " + quoted;
            return false;
        } else if (!standsForItself(c)) {
            problem = "in quotes the byte " + std::to_string(c) + " is written " + hexByte(c) +
                      ": " + quoted;
            return false;
        } else {
            text += static_cast<char>(c);
        }
    }
    // The loop ran out without a free quote, as it does when the last quote has a backslash before
    // it and so belongs to the text.
    problem = std::string("the quoted ") + what + " has no closing quote: " + quoted;
    return false;
}

// Splits an indented line into its kind and its text as written; false with `problem` when it
// is none of the forms. `numbered` tells the [KIND N] form.
bool readFeatureLine(std::string_view question, TextFeature& feature, std::string_view& written,
                     bool& numbered, std::string& problem) {
    const std::string forms =
        "a feature is \"IS IT ...?\", \"DOES IT HAVE ...?\" or \"DOES IT ...?\": ";
    // The last character has to be the question mark of the form. One that is part of the text
    // stands inside the quotes, before it.
    if (question.empty() || question.back() != '?') {
        problem = forms + std::string(question);
        return false;
    }
    question.remove_suffix(1);
    numbered = false;
    // The first prefix that fits decides: DOES IT HAVE WINGS is a Has with the text WINGS, not a
    // Does with HAVE WINGS.
    for (const QuestionForm& form : kForms)
        if (question.substr(0, form.prefix.size()) == form.prefix) {
            feature.kind = form.kind;
            // A view into the caller's line, good only as long as that line is unchanged.
            written = question.substr(form.prefix.size());
            return true;
        }
    // "DOES IT HAVE?" has no text: it is a Does with the text HAVE, refused below.
    if (question.substr(0, kKindForm.size()) == kKindForm) {
        // The first "] " ends the number, so a bracket later in a quoted text does no harm.
        const std::size_t close = question.find("] ");
        // Stays -1, which the range check refuses, when there is no closing bracket, no number or
        // a number that cannot be read.
        int kind = -1;
        const char* first = question.data() + kKindForm.size();
        const char* last = question.data() + (close == std::string_view::npos ? 0 : close);
        if (close != std::string_view::npos && first < last) {
            auto [end, ec] = std::from_chars(first, last, kind);
            // The number has to fill the whole space up to the bracket, so 7X is refused, as is a
            // number too large for an int.
            if (ec != std::errc() || end != last) kind = -1;
        }
        // A kind is one byte in the file: -1 and 256 are read as numbers and refused here.
        if (kind < 0 || kind > 255) {
            problem = "a kind is written [KIND N] with N from 0 to 255: " + std::string(question);
            return false;
        }
        feature.kind = static_cast<FeatureKind>(kind);
        written = question.substr(close + 2);
        numbered = true;
        return true;
    }
    // The question mark was cut off above and is put back to show the line as it was written.
    problem = forms + std::string(question) + "?";
    return false;
}

}  // namespace

bool sameKnowledge(const KnowledgeText& a, const KnowledgeText& b) {
    if (a.things.size() != b.things.size()) return false;
    for (std::size_t t = 0; t < a.things.size(); ++t) {
        const TextThing& x = a.things[t];
        const TextThing& y = b.things[t];
        // Equal counts are made sure of first, so one index can run through both feature lists.
        if (x.name != y.name || x.features.size() != y.features.size()) return false;
        for (std::size_t f = 0; f < x.features.size(); ++f)
            if (x.features[f].kind != y.features[f].kind ||
                x.features[f].text != y.features[f].text)
                return false;
    }
    return true;
}

bool parseKnowledgeText(std::string_view in, const std::string& source, KnowledgeText& text,
                        std::string& error) {
    // Starts afresh, whatever the caller passed. After a failure `text` holds the things read
    // before the bad line.
    text.things.clear();
    // The line on which each name first stood, for the message about a second one.
    std::map<std::string, int> nameLines;
    // The kind and the line of each text's first use anywhere in the source, as one text has one
    // kind across all things.
    std::map<std::string, std::pair<FeatureKind, int>> textKinds;
    std::string line;
    int lineNo = 0;
    // Reads the line number when it is called, so it names the line being read at that moment.
    auto fail = [&](const std::string& why) {
        error = at(source, lineNo) + why;
        return false;
    };
    for (std::size_t start = 0; start < in.size();) {
        // The last line may lack its line feed: find then gives npos, min makes it the end of the
        // input, and `start` moves past that and ends the loop.
        const std::size_t end = std::min(in.find('\n', start), in.size());
        line.assign(in.substr(start, end - start));
        start = end + 1;
        // Counted before any line is skipped, so the numbers in messages agree with an editor's.
        ++lineNo;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const std::size_t indent = line.find_first_not_of(' ');
        // Loses no name: # cannot be typed by a player, so a name that begins with it is written
        // in quotes and its line begins with a quote.
        if (indent == std::string::npos || line[indent] == '#') continue;
        // Holds inside quotes as well, where a tab is written \x09. Ignored lines were passed over
        // above and may have tabs.
        if (line.find('\t') != std::string::npos) return fail("indent with spaces, not tabs");

        std::string problem;
        if (indent == 0) {
            std::string name;
            if (!readWrittenText(line, "name", name, problem))
                return fail(problem + (line.back() == '?' ? " (a feature is indented below the "
                                                            "name of its thing)"
                                                          : ""));
            // emplace keeps the entry that is there, so on a repeated name it->second is still the
            // earlier line.
            if (auto [it, fresh] = nameLines.emplace(name, lineNo); !fresh)
                return fail(writtenText(name) + " is named already on line " +
                            std::to_string(it->second));
            text.things.push_back({name, {}, lineNo});
            continue;
        }

        if (text.things.empty()) return fail("a feature needs the name of its thing above it");
        TextFeature feature;
        feature.line = lineNo;
        // Points into `line`, so it has to be used up before the next line is read.
        std::string_view written;
        bool numbered = false;
        if (!readFeatureLine(std::string_view(line).substr(indent), feature, written, numbered,
                             problem) ||
            !readWrittenText(written, "text", feature.text, problem))
            return fail(problem);
        // What gets here is DOES IT HAVE? with nothing more, or a quoted text such as DOES IT
        // "HAVE WINGS"?. The numbered form is let through, as it states the kind outright and
        // featureLine writes such a text that way.
        if (!numbered && readsAsHas(feature.kind, feature.text))
            return fail("a DOES IT text cannot begin with HAVE: the robot would ask DOES IT " +
                        feature.text + "?, the question of a DOES IT HAVE feature");
        // The game finds a feature by its words alone, so one text is one feature.
        if (auto [it, fresh] = textKinds.emplace(feature.text, std::pair{feature.kind, lineNo});
            !fresh && it->second.first != feature.kind)
            return fail(writtenText(feature.text) + " is asked as " + formOf(it->second.first) +
                        " on line " + std::to_string(it->second.second) +
                        "; one text has one kind");
        // The feature belongs to the last name above it. The same text in another thing is
        // sharing; twice in one thing is an error.
        TextThing& thing = text.things.back();
        for (const TextFeature& f : thing.features)
            if (f.text == feature.text)
                return fail(writtenText(thing.name) + " has " + writtenText(feature.text) +
                            " already on line " + std::to_string(f.line));
        thing.features.push_back(feature);
    }
    return true;
}

std::string writtenText(std::string_view text) {
    // Quotes are used for whatever readWrittenText would refuse as plain, and the escapes are
    // those it reads, so a text without line feed or zero byte comes back the same. An empty text
    // becomes a bare pair of quotes.
    if (isTypable(text)) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (standsForItself(byte)) {
            out += c;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += hexByte(byte);
        }
    }
    return out + "\"";
}

std::string featureLine(FeatureKind kind, std::string_view text) {
    // A Does text that would read as a Has keeps its kind as a number.
    const std::string form = readsAsHas(kind, text) ? std::string(kKindForm) + "1]" : formOf(kind);
    return form + " " + writtenText(text) + "?";
}

std::string formatKnowledgeText(const KnowledgeText& text) {
    std::string out;
    for (const TextThing& thing : text.things) {
        out += writtenText(thing.name) + "\n";
        // Written with four spaces, though the parser takes any indent of at least one.
        for (const TextFeature& f : thing.features)
            out += "    " + featureLine(f.kind, f.text) + "\n";
        out += "\n";
    }
    return out;
}

bool isQuestionKind(FeatureKind kind) {
    return kind == FeatureKind::Does || kind == FeatureKind::Is || kind == FeatureKind::Has;
}

namespace {

// Numbers ending in 11, 12 and 13 are tested before the last digit: 11th and 112th, but 21st and
// 122nd.
std::string ordinal(std::size_t n) {
    const std::size_t tens = n % 100;
    const char* suffix = tens >= 11 && tens <= 13 ? "th"
                         : n % 10 == 1            ? "st"
                         : n % 10 == 2            ? "nd"
                         : n % 10 == 3            ? "rd"
                                                  : "th";
    return std::to_string(n) + suffix;
}

}  // namespace

// Reads the two counts, the names, the features and then the lists, all through one position that
// both helpers move forward. When it gives false, `layout` is partly filled and not to be used.
bool readFileLayout(std::string_view file, FileLayout& layout) {
    std::size_t at = 0;
    auto byte = [&](std::uint8_t& value) {
        if (at == file.size()) return false;
        value = static_cast<std::uint8_t>(file[at++]);
        return true;
    };
    // A text counts only with its line feed; without one the bytes end early.
    auto line = [&](std::string& text) {
        const std::size_t end = file.find('\n', at);
        if (end == std::string_view::npos) return false;
        text = std::string(file.substr(at, end - at));
        at = end + 1;
        return true;
    };
    std::uint8_t things = 0, features = 0;
    if (!byte(things) || !byte(features)) return false;
    layout.names.resize(things);
    for (std::string& name : layout.names)
        if (!line(name)) return false;
    layout.features.resize(features);
    // The kind is taken as a byte before the line feed is looked for, so a kind of 10 is not
    // mistaken for the end of a line.
    for (auto& [kind, text] : layout.features) {
        std::uint8_t k = 0;
        if (!byte(k) || !line(text)) return false;
        kind = static_cast<FeatureKind>(k);
    }
    layout.lists.resize(things);
    for (auto& list : layout.lists) {
        std::uint8_t count = 0;
        if (!byte(count)) return false;
        list.resize(count);
        // Checked against the feature count here, so that textFormProblem can use each index
        // without another test.
        for (std::uint8_t& index : list)
            if (!byte(index) || index >= features) return false;
    }
    // Bytes left over are no failure here; textFormProblem is what refuses them.
    layout.bytesAfter = file.size() - at;
    return true;
}

// Checks in turn each rule that a file has to keep to come back the same from the text. The later
// checks lean on the earlier ones, so their order matters.
std::string textFormProblem(std::string_view file) {
    // An empty file is the game without things, which the empty text gives back.
    if (file.empty()) return {};
    FileLayout layout;
    if (!readFileLayout(file, layout)) return "it is no knowledge file the game can read";
    const auto& names = layout.names;
    const auto& features = layout.features;
    auto featureAt = [&](std::size_t i) {
        return featureLine(features[i].first, features[i].second);
    };
    // Such a file is two zero counts, perhaps with bytes after them, and would come back with no
    // bytes at all.
    if (names.empty())
        return "it holds no thing, and the game saves a game without things as an empty file";
    for (std::size_t a = 0; a < names.size(); ++a)
        for (std::size_t b = a + 1; b < names.size(); ++b)
            if (names[a] == names[b])
                return "its " + ordinal(a + 1) + " and " + ordinal(b + 1) + " things are both " +
                       writtenText(names[a]) + ", and the text names each thing once";
    // Texts are compared without their kinds, as placeKnowledge would make one record of both even
    // when the kinds differ.
    for (std::size_t a = 0; a < features.size(); ++a)
        for (std::size_t b = a + 1; b < features.size(); ++b)
            if (features[a].second == features[b].second)
                return "its " + ordinal(a + 1) + " and " + ordinal(b + 1) + " features " +
                       (features[a].first == features[b].first
                            ? "are both " + featureAt(a)
                            : "have one text, asked as " + featureAt(a) + " and as " +
                                  featureAt(b)) +
                       ", and in the text one text is one feature";
    // Goes through the lists as placeKnowledge goes through the text, where a feature gets its
    // place when a thing first has it.
    std::vector<std::size_t> firstUse;  // the feature indices in the order of their first use
    std::vector<bool> used(features.size(), false);
    for (std::size_t t = 0; t < names.size(); ++t) {
        // `here` is new for each thing and catches a repeat within it; `used` lasts for the whole
        // file, where a repeat is plain sharing.
        std::vector<bool> here(features.size(), false);
        for (const std::uint8_t index : layout.lists[t]) {
            if (here[index])
                return "the thing " + writtenText(names[t]) + " has the feature " +
                       featureAt(index) + " twice";
            here[index] = true;
            if (!used[index]) firstUse.push_back(index);
            used[index] = true;
        }
    }
    if (firstUse.empty()) return "no thing has a feature, and the game saves no such game";
    // Once this has passed, firstUse holds each index exactly once, which the next check needs to
    // compare places.
    for (std::size_t i = 0; i < features.size(); ++i)
        if (!used[i])
            return "its feature " + featureAt(i) +
                   " belongs to no thing, and the game writes only the features of its things";
    // Place and index have to agree throughout. If the first thing lists index 1 and then 0,
    // firstUse[0] is 1: the 2nd feature in the file would be written as the 1st.
    for (std::size_t i = 0; i < firstUse.size(); ++i)
        if (firstUse[i] != i)
            return "its features are not in the order the game writes them, that of their first "
                   "use by the things: " +
                   featureAt(firstUse[i]) + " is the " + ordinal(firstUse[i] + 1) +
                   " in the file and would be the " + ordinal(i + 1);
    if (layout.bytesAfter > 0)
        return "it goes on for " + std::to_string(layout.bytesAfter) +
               (layout.bytesAfter == 1 ? " byte" : " bytes") +
               " after the feature list of its last thing, which the game does not read";
    return {};
}

}  // namespace disk
