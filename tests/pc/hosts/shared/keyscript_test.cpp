// Key scripts: every escape, every error, and the names the trace gives keys.
#include "pc/hosts/shared/keyscript.h"

#include <gtest/gtest.h>

#include <streambuf>
#include <string>
#include <vector>

#include "pc/devices/keys.h"

namespace {

using Kind = pc::ScriptItem::Kind;

// Parses a script that must be valid. It uses EXPECT because ASSERT needs a function returning
// void; on an error the test fails with the place and text, and whatever items were stored are
// still returned.
std::vector<pc::ScriptItem> parsed(std::string_view text) {
    std::vector<pc::ScriptItem> items;
    pc::ScriptError error;
    EXPECT_TRUE(pc::parseKeyScript(text, items, error))
        << text << ": line " << error.line << " column " << error.column << " " << error.text;
    return items;
}

pc::Key onlyKey(std::string_view text) {
    const auto items = parsed(text);
    EXPECT_EQ(items.size(), 1u) << text;
    // Guards items[0] below. A default key goes back instead, and the caller's comparison still
    // runs.
    if (items.size() != 1) return {};
    EXPECT_EQ(items[0].kind, Kind::Key) << text;
    return items[0].key;
}

TEST(KeyScript, EveryEscapeGivesItsKey) {
    // charKey takes a character code and extendedKey a scan code, so one number can mean two keys:
    // 72 is 'H' as the first and UP as the second.
    const struct {
        const char* text;
        pc::Key key;
    } cases[] = {
        {"<ENTER>", pc::charKey(pc::kEnter)},
        {"<ESC>", pc::charKey(pc::kEscape)},
        {"<BS>", pc::charKey(pc::kBackspace)},
        {"<TAB>", pc::charKey(9)},
        {"<CTRL-C>", pc::charKey(3)},
        {"<LT>", pc::charKey('<')},
        {"<LEFT>", pc::extendedKey(75)},
        {"<RIGHT>", pc::extendedKey(77)},
        {"<UP>", pc::extendedKey(72)},
        {"<DOWN>", pc::extendedKey(80)},
        {"<HOME>", pc::extendedKey(71)},
        {"<END>", pc::extendedKey(79)},
        {"<PGUP>", pc::extendedKey(73)},
        {"<PGDN>", pc::extendedKey(81)},
        {"<INS>", pc::extendedKey(82)},
        {"<DEL>", pc::extendedKey(83)},
        {"<F1>", pc::extendedKey(59)},
        {"<F2>", pc::extendedKey(60)},
        {"<F3>", pc::extendedKey(61)},
        {"<F4>", pc::extendedKey(62)},
        {"<F5>", pc::extendedKey(63)},
        {"<F6>", pc::extendedKey(64)},
        {"<F7>", pc::extendedKey(65)},
        {"<F8>", pc::extendedKey(66)},
        {"<F9>", pc::extendedKey(67)},
        {"<F10>", pc::extendedKey(68)},
        {"<CODE:0>", pc::charKey(0)},
        {"<CODE:32>", pc::charKey(32)},
        {"<CODE:255>", pc::charKey(255)},
        {"<CODE:007>", pc::charKey(7)},
        {"<enter>", pc::charKey(pc::kEnter)},  // names are read without regard to case
        {"a", pc::charKey('a')},
        {">", pc::charKey('>')},
        {"\t", pc::charKey(9)},
        {"\xC3\xA9", pc::charKey(0xE9)},  // U+00E9: its code
        {"\n", pc::charKey(pc::kEnter)},
        {"\r\n", pc::charKey(pc::kEnter)},
    };
    // onlyKey wants exactly one item, which is what proves that "\r\n" is one ENTER and the two
    // bytes of U+00E9 are one key.
    for (const auto& c : cases) EXPECT_EQ(onlyKey(c.text), c.key) << c.text;
}

TEST(KeyScript, DriveActionsCommentsAndOrder) {
    // The byte order mark and the comment give no items. The line break does, as its line also
    // holds keys: H, I, swap, ENTER, disk, eject and x make seven.
    const auto items = parsed("\xEF\xBB\xBFHI<SWAP><# put in the data disk >\n<DISK:2><EJECT>x");
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].key, pc::charKey('H'));
    EXPECT_EQ(items[1].key, pc::charKey('I'));
    EXPECT_EQ(items[2].kind, Kind::Swap);
    EXPECT_EQ(items[3].key, pc::charKey(pc::kEnter));
    EXPECT_EQ(items[4].kind, Kind::Disk);
    EXPECT_EQ(items[4].disk, 2);
    EXPECT_EQ(items[5].kind, Kind::Eject);
    EXPECT_EQ(items[6].key, pc::charKey('x'));
    EXPECT_TRUE(parsed("").empty());
    EXPECT_TRUE(parsed("<#>\r").empty());
}

TEST(KeyScript, ErrorsNameLineColumnAndText) {
    // Line and column count from 1 and point at the start of the bad text, for an escape its
    // opening bracket. Columns count characters, not bytes: after the two-byte U+00E9 comes column
    // 2. A byte that is not UTF-8 is reported in a printable \x form.
    const struct {
        const char* script;
        int line, column;
        const char* text;
    } cases[] = {
        {"<ENTR>", 1, 1, "<ENTR>"},
        {"ab\ncd<ENTR>ef", 2, 3, "<ENTR>"},
        {"<CODE:300>", 1, 1, "<CODE:300>"},
        {"<CODE:256>", 1, 1, "<CODE:256>"},
        {"<CODE:>", 1, 1, "<CODE:>"},
        {"<CODE:-1>", 1, 1, "<CODE:-1>"},
        {"<CODE:0x20>", 1, 1, "<CODE:0x20>"},
        {"<DISK:0>", 1, 1, "<DISK:0>"},
        {"<DISK:A>", 1, 1, "<DISK:A>"},
        {"<>", 1, 1, "<>"},
        {"< ENTER>", 1, 1, "< ENTER>"},
        {"x<ENTER", 1, 2, "<ENTER"},
        {"x<ENTER\r\ny", 1, 2, "<ENTER"},                // an escape closes on its own line
        {"<# comment\n>", 1, 1, "<# comment"},           // so does a comment
        {"\xC3\xA9\xE2\x82\xAC", 1, 2, "\xE2\x82\xAC"},  // U+20AC has no key code
        {"ok\n\xFF", 2, 1, "\\xFF"},                     // not UTF-8
        {"\xC0\x80", 1, 1, "\\xC0"},                     // an overlong form
    };
    for (const auto& c : cases) {
        std::vector<pc::ScriptItem> items;
        pc::ScriptError error;
        EXPECT_FALSE(pc::parseKeyScript(c.script, items, error)) << c.script;
        EXPECT_EQ(error.line, c.line) << c.script;
        EXPECT_EQ(error.column, c.column) << c.script;
        EXPECT_EQ(error.text, c.text) << c.script;
    }
}

TEST(KeyScript, ALineOfCommentsAloneIsNoKey) {
    // A line break is an ENTER unless its line held comments and nothing else. In the second
    // script two such lines vanish, leaving X and its ENTER; in the fifth the empty lines around
    // the comment still count, giving two.
    const struct {
        const char* script;
        std::vector<pc::Key> keys;
    } cases[] = {
        {"<# about the next line>\nX", {pc::charKey('X')}},
        {"<# one><#two>\r\n<#>\nX\n", {pc::charKey('X'), pc::charKey(pc::kEnter)}},
        {"A<# then ENTER>\n", {pc::charKey('A'), pc::charKey(pc::kEnter)}},
        {" <# a space counts>\n", {pc::charKey(' '), pc::charKey(pc::kEnter)}},
        {"\n<#>\n\n",
         {pc::charKey(pc::kEnter), pc::charKey(pc::kEnter)}},  // empty lines are ENTERs
        // A comment ends at its first '>': the rest of the line is keys.
        {"<# a > b>", {pc::charKey(' '), pc::charKey('b'), pc::charKey('>')}},
    };
    for (const auto& c : cases) {
        std::vector<pc::Key> keys;
        // The kind is not looked at, so the scripts in this table must hold keys and no drive
        // actions.
        for (const pc::ScriptItem& item : parsed(c.script)) keys.push_back(item.key);
        EXPECT_EQ(keys, c.keys) << c.script;
    }
    const auto items = parsed("<SWAP><# the data disk>\nA");
    ASSERT_EQ(items.size(), 3u);  // a drive action makes the line more than a comment
    EXPECT_EQ(items[1].key, pc::charKey(pc::kEnter));
}

TEST(KeyScript, ANumberTooLongIsOutOfRangeAndALongTextIsCut) {
    using K = pc::ScriptError::Kind;
    // Too many digits are out of range whatever their value: 0000255 fails although it equals 255.
    // A character that is no digit makes a BadCode instead, and disk 0 is a BadDisk, not out of
    // range.
    const struct {
        std::string script;
        K kind;
    } cases[] = {
        {"<CODE:0000255>", K::CodeOutOfRange},
        {"<CODE:99999999999999999999>", K::CodeOutOfRange},
        {"<CODE:256>", K::CodeOutOfRange},
        {"<CODE:25x>", K::BadCode},
        {"<DISK:99999999999999999999>", K::DiskOutOfRange},
        {"<DISK:0>", K::BadDisk},
        {"<CODE:" + std::string(100, '1') + ">", K::CodeOutOfRange},
    };
    for (const auto& c : cases) {
        std::vector<pc::ScriptItem> items;
        pc::ScriptError error;
        EXPECT_FALSE(pc::parseKeyScript(c.script, items, error)) << c.script;
        EXPECT_EQ(error.kind, c.kind) << c.script;
    }

    std::vector<pc::ScriptItem> items;
    pc::ScriptError error;
    // This escape never closes. The error still points at its start in column 2, and the text is
    // cut to under 80 characters, so a message stays short however long the script is.
    EXPECT_FALSE(pc::parseKeyScript("x<" + std::string(1000000, 'a'), items, error));
    EXPECT_EQ(error.column, 2);
    EXPECT_LT(error.text.size(), 80u);
    EXPECT_TRUE(error.text.starts_with("<aaa") && error.text.ends_with("...")) << error.text;
    // A long comment is still a comment.
    EXPECT_EQ(parsed("<#" + std::string(1000, 'c') + ">A").size(), 1u);
}

// Bytes without end: "AB" for ever.
class Endless : public std::streambuf {
  protected:
    // Called when both bytes are used up. It points the get area back at the start of chunk_ and
    // returns 'A', never end of file.
    int_type underflow() override {
        setg(chunk_, chunk_, chunk_ + sizeof chunk_);
        return traits_type::to_int_type(chunk_[0]);
    }

  private:
    char chunk_[2] = {'A', 'B'};
};

TEST(KeyScript, AScriptIsReadOnlyAsFarAsItemsAreTaken) {
    Endless endless;
    // The reader must hand out items while its source still runs; one that first read to the end
    // would never return from next.
    pc::KeyScriptReader reader(endless);
    pc::ScriptItem item;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(reader.next(item), pc::KeyScriptReader::Next::Item);
        EXPECT_EQ(item.key, pc::charKey(i % 2 ? 'B' : 'A'));
    }
    // The position is that of the last item taken: one column each, counted from 1.
    EXPECT_EQ(reader.position().column, 1000);
}

TEST(KeyNames, AsTheScriptWritesThem) {
    // A name must read back as its key: '<' becomes LT because a bare one would open an escape. A
    // space, control codes without a name of their own, 127 and 200 are written as numbers.
    const struct {
        pc::Key key;
        const char* name;
    } cases[] = {
        {pc::charKey('H'), "H"},
        {pc::charKey('~'), "~"},
        {pc::charKey(' '), "<CODE:32>"},
        {pc::charKey('<'), "<LT>"},
        {pc::charKey(pc::kEnter), "<ENTER>"},
        {pc::charKey(pc::kEscape), "<ESC>"},
        {pc::charKey(pc::kBackspace), "<BS>"},
        {pc::charKey(9), "<TAB>"},
        {pc::charKey(3), "<CTRL-C>"},
        {pc::charKey(1), "<CODE:1>"},
        {pc::charKey(127), "<CODE:127>"},
        {pc::charKey(200), "<CODE:200>"},
        {pc::charKey(0), "<CODE:0>"},
        {pc::extendedKey(75), "<LEFT>"},
        {pc::extendedKey(83), "<DEL>"},
        {pc::extendedKey(59), "<F1>"},
        {pc::extendedKey(68), "<F10>"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::keyName(c.key), c.name);
}

// Sends each name through the parser again, so keyName and parseKeyScript cannot drift apart. The
// loop starts at 1; code 0 is covered by the two tables above.
TEST(KeyNames, ParseBackToTheSameKey) {
    for (int code = 1; code < 256; ++code) {
        const pc::Key key = pc::charKey(static_cast<std::uint8_t>(code));
        EXPECT_EQ(onlyKey(pc::keyName(key)), key) << code;
    }
    // The scan codes that have an escape in the table of EveryEscapeGivesItsKey; the gaps, such as
    // 69, 70 and 74, have none there.
    for (int scan :
         {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83}) {
        const pc::Key key = pc::extendedKey(static_cast<std::uint8_t>(scan));
        EXPECT_EQ(onlyKey(pc::keyName(key)), key) << scan;
    }
}

}  // namespace
