// Text typed from outside keeps its meaning: the typographic forms and accented letters that
// a web page or a document holds become the plain characters the PC's keys type, the same in
// every host; what has no plain form is still left out.
#include "pc/hosts/shared/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pc/devices/keys.h"
#include "pc/hosts/text/text_input.h"
#include "pc/hosts/window/window_keys.h"

namespace {

struct PasteCase {
    std::string_view pasted;
    std::string_view typed;  // as the window and the text host type it
};

constexpr PasteCase kPasteCases[] = {
    {"IT\u2019S \u2018ROUND\u2019", "IT'S 'ROUND'"},
    {"\u201CYES\u201D \u201EJA\u201C \u00ABOUI\u00BB", "\"YES\" \"JA\" \"OUI\""},
    {"A\u2013B\u2014C\u2010D\u2212E", "A-B-C-D-E"},
    {"WAIT\u2026", "WAIT..."},
    {"A\u00A0B\u202FC", "A B C"},
    {"CAF\u00C9 caf\u00E9 \u00C0\u00C7\u00D1\u00D6\u00DC\u00FF", "CAFE cafe ACNOUy"},
    {"\u0141\u00D3D\u0179 \u0160KODA \u00C6SOP STRA\u00DFE \u0152UF",
     "LODZ SKODA AESOP STRAssE OEUF"},
    {"5\u20AC \U0001F642 \u00A9\u00D7", "5  "},  // no plain form: skipped
};

std::string typedByTheWindow(std::string_view text) {
    std::string typed;
    for (const pc::Key& key : pc::pastedKeys(text)) typed += static_cast<char>(key.code);
    return typed;
}

// The text host types a line as its keys and ENTER; what has no key of the PC beyond Latin-1
// it cannot type, and its Latin-1 rest comes as codes the programs refuse.
std::string typedByTheTextHost(std::string_view text) {
    const pc::InputLine line = pc::parseInputLine(text, {});
    if (line.kind != pc::InputLine::Kind::Keys) return "not typed: " + line.problem;
    std::string typed;
    for (const pc::ScriptItem& item : line.items)
        if (item.key.code != 13 && item.key.code < 0x80) typed += static_cast<char>(item.key.code);
    return typed;
}

TEST(PlainText, PastedFormsAreTypedAsTheirPlainOnesInEveryHost) {
    for (const auto& [pasted, typed] : kPasteCases) {
        EXPECT_EQ(typedByTheWindow(pasted), typed) << pasted;
        if (pasted.find("\u20AC") == std::string_view::npos) {  // beyond Latin-1: no key to type
            EXPECT_EQ(typedByTheTextHost(pasted), typed) << pasted;
        }
    }
    EXPECT_EQ(pc::plainText("\xE2\x80"), "\xE2\x80");  // cut short: left as it came
    EXPECT_EQ(pc::plainForm(U'A'), "");
    EXPECT_EQ(pc::plainForm(0x00D7), "");  // ×: a sign, not a letter
}

}  // namespace
