// Text typed from outside keeps its meaning: the typographic forms and accented letters that
// a web page or a document holds become the plain characters the PC's keys type, the same in
// every host (the window's paste takes the same cases in its own tests).
#include "pc/hosts/shared/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pc/hosts/text/text_input.h"
#include "tests/support/paste_cases.h"

namespace {

// The text host types a line as its keys and ENTER; what is left beyond ASCII comes as codes
// the programs refuse.
std::string typedByTheTextHost(std::string_view text) {
    const pc::InputLine line = pc::parseInputLine(text, {});
    if (line.kind != pc::InputLine::Kind::Keys) return "not typed: " + line.problem;
    std::string typed;
    for (const pc::ScriptItem& item : line.items)
        if (item.key.code != 13 && item.key.code < 0x80) typed += static_cast<char>(item.key.code);
    return typed;
}

TEST(PlainText, PastedFormsAreTypedAsTheirPlainOnes) {
    for (const auto& [pasted, typed, beyondLatin1] : qz_test::kPasteCases) {
        if (beyondLatin1) continue;  // the text host cannot type it: a key script's rule
        EXPECT_EQ(typedByTheTextHost(pasted), typed) << pasted;
    }
    EXPECT_EQ(pc::plainText("IT\u2019S CAF\u00C9\u2026"), "IT'S CAFE...");
    EXPECT_EQ(pc::plainText("\xE2\x80"), "\xE2\x80");  // cut short: left as it came
    EXPECT_EQ(pc::plainForm(U'A'), "");
    EXPECT_EQ(pc::plainForm(0x00D7), "");  // ×: a sign, not a letter
}

}  // namespace
