// Keys, the ENTER/ESC wait and the line editor, typed through key scripts.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "game/screen/screen.h"
#include "pc/devices/machine.h"
#include "screen_run.h"
#include "tests/support/scripted_host.h"

namespace {

using screen_test::runScreen;
using screen_test::ScriptedRun;

const std::vector<std::string> kRefusal = {"tone 100", "tone 100", "tone 100"};

struct TypedLine {
    ScriptedRun run;
    std::string line;
};

// Types `keys` into one readLine.
TypedLine typeLine(const std::string& keys) {
    TypedLine typed;
    typed.run = runScreen(keys, [&](game::Screen& s) {
        game::LineText line("LEFT OVER");
        game::readLine(s, line);
        typed.line = line.c_str();
    });
    return typed;
}

// Row r of the screen shown at the wait for key n (from 0).
std::string rowAtKey(const ScriptedRun& run, int n, int r) {
    return run.screens.at(n)[r];
}

std::string inputRow(const std::string& text) {
    return "   " + text + std::string(37 - text.size(), ' ');
}

TEST(ReadLine, EchoesInCapitalsAndReturnsTheLine) {
    const TypedLine typed = typeLine("hello\n");
    EXPECT_EQ(typed.line, "HELLO");
    EXPECT_EQ(typed.run.status, 0);
    EXPECT_EQ(rowAtKey(typed.run, 0, 16), inputRow("_"));
    EXPECT_EQ(rowAtKey(typed.run, 5, 16), inputRow("HELLO_"));
    EXPECT_EQ(typed.run.tones(), 0);
    // ENTER blanks the input area again.
    EXPECT_EQ(screen_test::rowsOf(typed.run.frame)[16], std::string(40, ' '));
}

TEST(ReadLine, PunctuationIsShownAndCountedButNotReturned) {
    const TypedLine typed = typeLine("it's 2?\n");
    EXPECT_EQ(rowAtKey(typed.run, 7, 16), inputRow("IT'S 2?_"));
    EXPECT_EQ(typed.line, "ITS 2");

    // 134 letters and a question mark make the whole line.
    const TypedLine full = typeLine(std::string(134, 'a') + "?b\n");
    EXPECT_EQ(full.line, std::string(134, 'A'));
    EXPECT_EQ(full.run.tonesAfterKey(135), kRefusal);  // the b
    EXPECT_EQ(full.run.tones(), 3);
}

TEST(ReadLine, SpacesAreKeptAsTyped) {
    EXPECT_EQ(typeLine("\n").line, "");
    EXPECT_EQ(typeLine("  a  b \n").line, "  A  B ");
}

TEST(ReadLine, DeletionAndRefusals) {
    // BACKSPACE and the left arrow on an empty line are refused and change nothing.
    const TypedLine empty = typeLine("<BS><LEFT>\n");
    EXPECT_EQ(empty.line, "");
    EXPECT_EQ(empty.run.tonesAfterKey(0), kRefusal);
    EXPECT_EQ(empty.run.tonesAfterKey(1), kRefusal);
    EXPECT_EQ(rowAtKey(empty.run, 2, 16), inputRow("_"));

    const TypedLine edited = typeLine("abc<BS>d<LEFT><LEFT>e\n");
    EXPECT_EQ(edited.line, "AE");
    EXPECT_EQ(edited.run.tones(), 0);
    EXPECT_EQ(rowAtKey(edited.run, 4, 16), inputRow("AB_"));
    EXPECT_EQ(rowAtKey(edited.run, 7, 16), inputRow("A_"));

    // Every other extended key is refused.
    const TypedLine arrows = typeLine("a<RIGHT><UP><F1><DEL>b\n");
    EXPECT_EQ(arrows.line, "AB");
    for (int key = 1; key <= 4; ++key) EXPECT_EQ(arrows.run.tonesAfterKey(key), kRefusal) << key;
}

TEST(ReadLine, TheLineHoldsAtMost135Characters) {
    const TypedLine typed = typeLine(std::string(135, 'x') + "y<BS>z\n");
    EXPECT_EQ(typed.run.tonesAfterKey(135), kRefusal);
    EXPECT_TRUE(typed.run.tonesAfterKey(136).empty());
    EXPECT_EQ(typed.line, std::string(134, 'X') + "Z");
    EXPECT_EQ(typed.run.tones(), 3);
}

TEST(ReadLine, ASpaceReflowsTheSplitWord) {
    const std::string thirty = "abcdefghijklmnopqrstuvwxyzabcd";
    const TypedLine typed = typeLine(thirty + " abcdef \n");
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
    // Echoed letter by letter, the word is split at column 37.
    EXPECT_EQ(rowAtKey(typed.run, 37, 16), "   " + upper + " ABC   ");
    EXPECT_EQ(rowAtKey(typed.run, 37, 17), inputRow("DEF_"));
    // The next space moves it down whole.
    EXPECT_EQ(rowAtKey(typed.run, 38, 16), "   " + upper + "       ");
    EXPECT_EQ(rowAtKey(typed.run, 38, 17), inputRow("ABCDEF _"));
    EXPECT_EQ(typed.line, upper + " ABCDEF ");
}

TEST(ReadLine, Row20RefusesCharactersButDeletionStillWorks) {
    // Each 20-letter word takes a row of its own; 13 more letters reach row 19, column 36.
    const std::string word = "abcdefghijklmnopqrst";
    std::string keys;
    for (int n = 0; n < 4; ++n) keys += word + " ";
    keys += "abcdefghijklm";  // keys 0 to 96
    keys += "z<BS>y\n";
    const TypedLine typed = typeLine(keys);
    const auto& full = typed.run.screens.at(97);
    EXPECT_EQ(full[19], "   ABCDEFGHIJKLMNOPQRST ABCDEFGHIJKLM   ");
    EXPECT_EQ(full[20], std::string(40, ' '));  // no underscore in row 20
    EXPECT_EQ(typed.run.tonesAfterKey(97), kRefusal);
    // BACKSPACE from row 20, column 3 puts the underscore over the deleted M.
    EXPECT_EQ(typed.run.screens.at(99)[19], "   ABCDEFGHIJKLMNOPQRST ABCDEFGHIJKL_   ");
    EXPECT_EQ(typed.run.tones(), 3);
    std::string expected;
    for (int n = 0; n < 4; ++n) expected += "ABCDEFGHIJKLMNOPQRST ";
    EXPECT_EQ(typed.line, expected + "ABCDEFGHIJKLY");
}

TEST(ReadLine, EveryKeyIsTakenOrRefused) {
    // One key at a time on an empty line: codes 32 to 127 are taken, all else is refused.
    for (int code = 0; code < 256; ++code) {
        if (code == 13) continue;
        const TypedLine typed = typeLine("<CODE:" + std::to_string(code) + ">\n");
        ASSERT_EQ(typed.run.status, 0) << code;
        const bool taken = code >= 32 && code <= 127;
        EXPECT_EQ(typed.run.tones(), taken ? 0 : 3) << code;
        std::string expected;
        if (std::isalnum(code) || code == ' ') expected = static_cast<char>(std::toupper(code));
        EXPECT_EQ(typed.line, expected) << code;
    }
    const std::vector<std::string> extended = {"<LEFT>", "<RIGHT>", "<UP>",   "<DOWN>", "<HOME>",
                                               "<END>",  "<PGUP>",  "<PGDN>", "<INS>",  "<DEL>",
                                               "<F1>",   "<F2>",    "<F3>",   "<F4>",   "<F5>",
                                               "<F6>",   "<F7>",    "<F8>",   "<F9>",   "<F10>"};
    for (const std::string& key : extended) {
        const TypedLine typed = typeLine(key + "\n");
        EXPECT_EQ(typed.run.tones(), 3) << key;
        EXPECT_EQ(typed.line, "") << key;
    }

    // All of them in one line, over and over: only capitals, digits and spaces come back.
    std::string keys;
    for (int round = 0; round < 3; ++round) {
        for (int code = 0; code < 256; ++code)
            if (code != 13) keys += "<CODE:" + std::to_string(code) + ">";
        for (const std::string& key : extended) keys += key;
    }
    const TypedLine all = typeLine(keys + "\n");
    ASSERT_EQ(all.run.status, 0);
    EXPECT_EQ(all.run.tones() % 3, 0);
    EXPECT_FALSE(all.line.empty());
    for (char c : all.line)
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') << int(c);
}

TEST(ReadLine, AShortBufferGetsTheLineCut) {
    std::string line;
    runScreen("abcdef\n", [&](game::Screen& s) {
        game::Text<3> small;
        game::readLine(s, small);
        line = small.c_str();
    });
    EXPECT_EQ(line, "ABC");
}

TEST(WaitEnterOrEscape, IgnoresOtherKeysSilently) {
    bool result = true;
    const ScriptedRun run = runScreen("ab<LEFT><F1><BS><CODE:200><ESC>zz", [&](game::Screen& s) {
        result = game::waitEnterOrEscape(s);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.tones(), 0);
    EXPECT_EQ(run.count("key z"), 0);  // nothing is read after ESC

    runScreen("x\n", [&](game::Screen& s) { result = game::waitEnterOrEscape(s); });
    EXPECT_TRUE(result);
}

TEST(ReadKey, ExtendedKeysGiveTheirScanCode) {
    std::vector<std::pair<int, int>> keys;  // code, extendedKey
    runScreen("<F1>a<LEFT><CODE:200>", [&](game::Screen& s) {
        for (int n = 0; n < 4; ++n) {
            const game::KeyCode key = game::readKey(s);
            keys.emplace_back(key, s.extendedKey);
        }
    });
    const std::vector<std::pair<int, int>> expected = {{59, 1}, {'a', 0}, {75, 1}, {-56, 0}};
    EXPECT_EQ(keys, expected);
}

TEST(ReadKey, KeysTypedBeforeTheWaitAreDropped) {
    // A person at the keyboard: keys pressed while the program was busy, then keys pressed
    // while it waits.
    qz_test::ScriptedHost person;
    person.pressedWhileBusy = {pc::charKey('x'), pc::extendedKey(pc::scan::kF1)};
    person.keys = {pc::charKey('a')};
    pc::Machine m(person);
    m.keyboard.typedAhead.push_back(pc::charKey('y'));

    game::Screen s(m);
    s.extendedKey = 1;
    EXPECT_EQ(game::readKey(s), 'a');
    EXPECT_EQ(s.extendedKey, 0);
    EXPECT_TRUE(m.keyboard.typedAhead.empty());
    EXPECT_FALSE(m.keyboard.pendingScan.has_value());
}

}  // namespace
