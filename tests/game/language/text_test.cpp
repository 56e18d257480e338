/*
 * Checks the fixed-capacity text and the character tests that the language code builds on. An
 * operation that does not fit keeps as much as the capacity allows, returns false and still leaves
 * a terminated text. A TextSpan edits the text it was made from, so changes made through it are
 * read back from the text itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/language/language.h"

using namespace game;

namespace {

// A text followed by bytes that no operation on the text may touch.
struct Guarded {
    Text<4> text;
    unsigned char guard[8];
    // The guard lies right behind the text. Its fill is not zero, so a terminator written one
    // place too far shows as well as a stray letter.
    Guarded() { std::memset(guard, 0xAA, sizeof guard); }
    bool guardIntact() const {
        for (unsigned char b : guard) {
            if (b != 0xAA) return false;
        }
        return true;
    }
};

TEST(Text, OperationsThatWouldOverflowTruncateAtTheCapacity) {
    Guarded g;
    EXPECT_FALSE(copyText(g.text, "ABCDEFGH"));
    EXPECT_EQ(g.text.view(), "ABCD");
    EXPECT_FALSE(appendText(g.text, "XYZ"));
    EXPECT_EQ(g.text.view(), "ABCD");
    EXPECT_FALSE(appendChar(g.text, 'Q'));
    EXPECT_EQ(g.text.view(), "ABCD");

    EXPECT_TRUE(copyText(g.text, "AB"));
    EXPECT_FALSE(appendText(g.text, "CDE"));
    EXPECT_EQ(g.text.view(), "ABCD");

    TextSpan span = g.text;
    // Inserting at 1 would give AXYZBCD; the first four characters are kept, so BCD is lost and
    // not the inserted part.
    EXPECT_FALSE(span.insert(1, "XYZ", 3));  // the tail falls off the end
    EXPECT_EQ(g.text.view(), "AXYZ");
    EXPECT_FALSE(span.insert(0, "0123456789", 10));
    EXPECT_EQ(g.text.view(), "0123");
    EXPECT_TRUE(g.guardIntact());

    Text<4> constructed("TOOLONG");
    EXPECT_EQ(constructed.view(), "TOOL");
}

TEST(Text, CopyAppendAndEditWithinCapacity) {
    Text<136> t("IS IT");
    EXPECT_TRUE(appendText(t, " AN"));
    EXPECT_EQ(t.view(), "IS IT AN");
    EXPECT_EQ(textLength(t), 8u);
    // The source grows while it is copied, so the old length, 8, must be fixed first; the result
    // has 16 characters.
    EXPECT_TRUE(appendText(t, t));  // appending itself reads the old text
    EXPECT_EQ(t.view(), "IS IT ANIS IT AN");
    EXPECT_TRUE(copyText(t, ""));
    EXPECT_TRUE(t.empty());
    EXPECT_FALSE(appendChar(t, 0));  // a zero would end the text: refused
    EXPECT_TRUE(appendChar(t, 'Q'));
    EXPECT_EQ(t.view(), "Q");

    Text<136> name("GLASS");
    TextSpan span = name;
    span.erase(4);
    EXPECT_EQ(name.view(), "GLAS");
    span.erase(10);  // behind the terminator: nothing
    EXPECT_EQ(name.view(), "GLAS");
    EXPECT_EQ(name[3], 'S');
    EXPECT_EQ(name[4], 0);
    // An index behind the terminator reads as 0, even one beyond the capacity of 136.
    EXPECT_EQ(name[200], 0);
}

TEST(Text, LastCharAndDropLastCharOnEmptyTexts) {
    Text<136> t("OK ");
    EXPECT_EQ(lastChar(t), ' ');
    while (lastChar(t) == ' ') dropLastChar(t);
    EXPECT_EQ(t.view(), "OK");
    dropLastChar(t);
    dropLastChar(t);
    EXPECT_TRUE(t.empty());
    // The 0 for an empty text is not a blank, and that is what ends the trailing-blank loops.
    EXPECT_EQ(lastChar(t), 0);
    dropLastChar(t);  // an empty text stays empty
    EXPECT_TRUE(t.empty());

    Text<136> spaces("   ");  // a trailing-space loop ends on an empty text
    while (lastChar(spaces) == ' ') dropLastChar(spaces);
    EXPECT_TRUE(spaces.empty());
}

TEST(Text, CharacterClasses) {
    for (char c : std::string("AEIOU")) EXPECT_TRUE(isVowel(c)) << c;
    for (char c : std::string("Yaeiou0BZ \x80")) EXPECT_FALSE(isVowel(c)) << int(c);
    EXPECT_TRUE(isVowel(Text<136>("UMBRELLA")[0]));
    // The letter counts, not the sound: UNICORN begins with a vowel here and HOUR does not.
    EXPECT_TRUE(isVowel(Text<136>("UNICORN")[0]));
    EXPECT_FALSE(isVowel(Text<136>("HOUR")[0]));

    EXPECT_EQ(toUpperChar('a'), 'A');
    EXPECT_EQ(toUpperChar('z'), 'Z');
    // The neighbours of a to z and the bytes from 0x80 up, negative where char is signed, must
    // come back unchanged.
    for (char c : std::string("AZ09 `{\x80\xE1\xFF")) EXPECT_EQ(toUpperChar(c), c) << int(c);

    for (char c : std::string("09AZaz ")) EXPECT_TRUE(isPlainChar(c)) << c;
    for (char c : std::string("'.-\t\x7F\x80\xC1\xFF")) EXPECT_FALSE(isPlainChar(c)) << int(c);

    EXPECT_TRUE(hasNoPlainChar(""));
    EXPECT_TRUE(hasNoPlainChar("?!.\x80"));
    EXPECT_FALSE(hasNoPlainChar("   "));  // the space is a plain character
    EXPECT_FALSE(hasNoPlainChar("!!a"));
}

TEST(Text, PrintJoinedWritesTheJoinedBuffer) {
    // The old contents show that the buffer is overwritten and not appended to.
    Text<136> buffer("OLD CONTENTS");
    std::string written;
    printJoined(buffer, "IS IT A", "N", [&](TextView t) { written += t.view(); });
    EXPECT_EQ(written, "IS IT AN");
    EXPECT_EQ(buffer.view(), "IS IT AN");
}

}  // namespace
