// The picture of what the robot knows (knowfile draw) and the link that hands a game out
// (knowfile link), run as a teacher runs them.
#include <expat.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "disk/tools/knowpic/knowledge_picture.h"
#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_codec.h"
#include "tests/support/run_built.h"
#include "tests/support/scratch_disk.h"

namespace {

using namespace std::string_literals;
using qz_test::ScratchDisk;

qz_test::BuiltRun knowfile(const std::vector<std::string>& args) {
    return qz_test::runBuilt("../tools/knowfile", {}, args);
}

// The file that `text` builds.
std::string built(const std::string& text) {
    // Builds the bytes through the same parse, place and encode steps that the text form goes
    // through, so a test can state its game as readable text.
    disk::KnowledgeText parsed;
    game::KnowledgeBase kb;
    std::string error, bytes;
    // The && skips placing when parsing fails, so error still holds the parser's message. The
    // checks are EXPECT because googletest's ASSERT macros need a function that returns void, and
    // this one returns the bytes.
    EXPECT_TRUE(disk::parseKnowledgeText(std::string_view(text), "text", parsed, error) &&
                disk::placeKnowledge(parsed, "text", kb, error))
        << error;
    EXPECT_TRUE(game::encodeKnowledge(kb, bytes).ok());
    return bytes;
}

// What a real XML parser makes of an SVG document: whether it is well formed, its root, and
// the text of each <text> element.
struct ParsedSvg {
    // Stays false until the parser has accepted the whole document, so the other fields mean
    // little unless this is checked first.
    bool wellFormed = false;
    std::string root;
    std::vector<std::string> texts;
    std::string desc;
    // Where character data goes at the moment, null when it is to be dropped. It points into this
    // same object, at desc or at the newest entry of texts. Any end tag sets it back to null, so
    // text that follows a nested element's end tag is not collected.
    std::string* into = nullptr;
};

// Runs expat over the whole document with callbacks that fill one ParsedSvg. The parser is
// namespace aware with a space as separator, so an element arrives as its namespace, a space and
// its local name; an element without the SVG namespace does not match the comparisons below.
ParsedSvg parseSvg(const std::string& svg) {
    ParsedSvg parsed;
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    // The callbacks are lambdas without captures, as a C function pointer requires, so the result
    // reaches them through the user data pointer. It has to stay in place until the parse is over.
    XML_SetUserData(parser, &parsed);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char**) {
            auto& p = *static_cast<ParsedSvg*>(data);
            // The first start tag of a document is its root, and root is still empty just then.
            if (p.root.empty()) p.root = name;
            const std::string element = name;
            // An entry is added even for an element without text, so texts counts the elements.
            // Growing the vector may move the earlier strings, which does no harm because into is
            // set anew to the latest one.
            if (element == "http://www.w3.org/2000/svg text") p.into = &p.texts.emplace_back();
            if (element == "http://www.w3.org/2000/svg desc") p.into = &p.desc;
        },
        [](void* data, const XML_Char*) { static_cast<ParsedSvg*>(data)->into = nullptr; });
    // Expat may hand over one run of text in several pieces, for example around an entity such as
    // &amp;, so the pieces are appended and not assigned. They carry no terminating zero, hence
    // the explicit length.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        auto& p = *static_cast<ParsedSvg*>(data);
        if (p.into) p.into->append(s, static_cast<std::size_t>(length));
    });
    // The last argument marks this as the final piece, so a document that stops before its root is
    // closed counts as an error.
    parsed.wellFormed =
        XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

std::string manyThings() {
    // 255 things and 255 features, as many as a file can count: thing i has features i and
    // i + 1, the last only its own.
    std::string text;
    // T0 gets F0 and F1, T253 gets F253 and F254, and T254 gets F254 alone. That makes 254 * 2 + 1
    // = 509 links, no two things with equal features, and no feature that all things share.
    for (int i = 0; i < 255; ++i) {
        text += "T" + std::to_string(i) + "\n    IS IT F" + std::to_string(i) + "?\n";
        // Without this condition the last thing would refer to F255, a 256th feature, and the
        // counts would no longer fit in one byte.
        if (i < 254) text += "    IS IT F" + std::to_string(i + 1) + "?\n";
    }
    return text;
}

// Draws four games with the tool, parses the picture, and compares it with the names and features
// read from the same file by readFileLayout. The expected words thus follow from the file itself,
// so a change to the built-in game needs no change here unless it alters the legend lines listed
// with it.
TEST(KnowfileDraw, TheSvgIsWellFormedAndNamesEveryThingAndEveryQuestion) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> saysInLegend;
    };
    // The cases cover a real game, nothing at all, two things with equal features, and both counts
    // at 255.
    const Case cases[] = {
        {"the built-in game",
         qz_test::fileBytes(QZ_DISK_DIR "/GAMES"),
         {"No two things have the same features", "* No feature of their own"}},
        {"an empty game", "", {}},
        {"two things no question tells apart",
         built("BALL\n    IS IT RED?\nBAT\n    IS IT RED?\n"),
         {"=1 BALL, BAT: the same features", "guesses BAT only after BALL",
          "A Every thing has IS IT RED?"}},
        {"a game of the largest size", built(manyThings()), {"A No feature belongs to every"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps an earlier GAME.svg from being taken for this one's.
        ScratchDisk dir;
        dir.put("GAME", c.file);
        const auto run = knowfile({"draw", (dir / "GAME").string(), (dir / "GAME.svg").string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const ParsedSvg svg = parseSvg(dir.get("GAME.svg"));
        // Fatal, because the checks below read the first text element and would have nothing to
        // read in a broken picture.
        ASSERT_TRUE(svg.wellFormed);
        EXPECT_EQ(svg.root, "http://www.w3.org/2000/svg svg");

        disk::FileLayout layout;
        // The empty file has no count bytes to read, so its layout is left as constructed, with no
        // names and no features.
        ASSERT_TRUE(c.file.empty() || disk::readFileLayout(c.file, layout));
        // Names are looked up as whole text elements, so a thing called T1 is not found merely
        // because T10 was drawn.
        const std::multiset<std::string> texts(svg.texts.begin(), svg.texts.end());
        // At least one, not exactly one, since a name may be drawn in more than one place.
        for (const std::string& name : layout.names) EXPECT_GE(texts.count(name), 1u) << name;
        for (const auto& [kind, text] : layout.features)
            EXPECT_GE(texts.count(disk::questionOf(static_cast<std::uint8_t>(kind), text)), 1u)
                << text;
        for (const std::string& says : c.saysInLegend)
            EXPECT_NE(svg.desc.find(says), std::string::npos) << says << " in " << svg.desc;
        // The first text element states the number of things. The search stops at the singular, so
        // it accepts both 1 thing and 2 things.
        EXPECT_NE(svg.texts.front().find(std::to_string(layout.names.size()) + " thing"),
                  std::string::npos);
    }
}

// The file is spelled out in bytes because the text form cannot express a feature that no thing
// has. After the two counts, names and features come the index lists: 2 0 1 for BALL, 2 1 2 for
// BOX, 1 1 for BAG, 0 for CUP and 2 1 2 for BAT. A literal is broken before BLUE because B is a
// hex digit and would be read into the \x02 escape.
TEST(KnowfileDraw, TheLegendNamesWhatStandsInTheWayOfGoodGuessing) {
    // BALL has RED of its own; BOX and BAT have the same features; BAG has only one that BALL
    // has too, CUP none; the file holds BLUE and GREEN, which no thing has.
    const std::string file = "\x05\x05"s + "BALL\nBOX\nBAG\nCUP\nBAT\n" + "\x02RED\n\x02SQUARE\n" +
                             "\x03LID\n\x02" + "BLUE\n\x02GREEN\n" +
                             "\x02\x00\x01\x02\x01\x02\x01\x01\x00\x02\x01\x02"s;
    // The table is checked before the drawing, so a failure tells whether the analysis or the
    // picture is wrong.
    disk::KnowledgeTable table;
    std::string error;
    ASSERT_TRUE(disk::tabulateKnowledgeFile(file, table, error)) << error;
    EXPECT_EQ(table.things, (std::vector<std::string>{"BALL", "BOX", "BAG", "CUP", "BAT"}));
    EXPECT_EQ(table.questions,
              (std::vector<std::string>{"IS IT RED?", "IS IT SQUARE?", "DOES IT HAVE LID?",
                                        "IS IT BLUE?", "IS IT GREEN?"}));
    // Indices into questions, not texts: BALL is red and square.
    EXPECT_EQ(table.has[0], (std::vector<std::size_t>{0, 1}));
    // Groups of thing indices that have equal features; things that stand alone do not appear.
    EXPECT_EQ(table.alike, (std::vector<std::vector<std::size_t>>{{1, 4}}));  // BOX, BAT
    // SQUARE, the one feature of BAG, belongs to three other things as well. BOX and BAT have no
    // feature of their own either, but they are reported through alike and not repeated here.
    EXPECT_EQ(table.noOwnFeature, (std::vector<std::size_t>{2, 3}));          // BAG, CUP
    EXPECT_EQ(table.unused, (std::vector<std::size_t>{3, 4}));
    // CUP has no feature, so none can belong to every thing.
    EXPECT_TRUE(table.everyThing.empty());

    const ParsedSvg svg = parseSvg(disk::drawSvg(table, "MIXED"));
    ASSERT_TRUE(svg.wellFormed);
    for (const char* says :
         {"=1 BOX, BAT", "CUP (no feature at all)", "0 No thing has IS IT BLUE?, IS IT GREEN?"})
        EXPECT_NE(svg.desc.find(says), std::string::npos) << says;
}

TEST(KnowfileDraw, NamesAndTextsNoPlayerTypesAreWrittenAsTheTextFormWritesThem) {
    // One thing and one feature of kind 7. The name holds the characters XML gives a meaning to,
    // and the text holds an escape character. The last literal needs its s suffix, without which
    // the string would end at the zero byte that is the feature's index.
    const std::string file = "\x01\x01"s + "A<B&\"C\"\n" + "\x07" + "X\x1B[2J\n" + "\x01\x00"s;
    disk::KnowledgeTable table;
    std::string error;
    ASSERT_TRUE(disk::tabulateKnowledgeFile(file, table, error)) << error;
    // XML 1.0 allows no escape character even as a reference, so a raw one in the title or the
    // text would make the parse below fail.
    const ParsedSvg svg = parseSvg(disk::drawSvg(table, "ODD\x1B"));  // a title may hold one too
    ASSERT_TRUE(svg.wellFormed);
    const std::set<std::string> texts(svg.texts.begin(), svg.texts.end());
    // The parser has already undone the XML escapes, so what is compared is the quoted form alone,
    // with a backslash before each inner quote.
    EXPECT_TRUE(texts.count("\"A<B&\\\"C\\\"\""));
    EXPECT_TRUE(texts.count("\"X\\x1B[2J\"?"));  // kind 7: the text alone, as the robot asks it
}

TEST(KnowfileDraw, ThePngIsThePictureAndRefusalsWriteNothing) {
    ScratchDisk dir;
    // The counts promise two things and one feature, but the bytes end after the first name.
    dir.put("BAD", "\x02\x01"s + "BALL\n");
    dir.put("GAME", built("BALL\n    IS IT RED?\nBAT\n    IS IT BLUE?\n"));
    const auto png = knowfile({"draw", "--png", (dir / "GAME").string(), (dir / "g.png").string()});
    ASSERT_EQ(png.status, 0) << png.err;
    const std::string bytes = dir.get("g.png");
    // A PNG starts with 8 signature bytes, then the header chunk's 4 length bytes, 4 type bytes, 4
    // width bytes and 4 height bytes: 24 in all. The reads below need every one of them, so the
    // check is fatal.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1A\n");
    disk::KnowledgeTable table;
    std::string error;
    ASSERT_TRUE(disk::tabulateKnowledgeFile(dir.get("GAME"), table, error));
    // Drawn again in this process from the same table and title, to have a width and height to
    // compare with those the tool wrote.
    const disk::Raster raster = disk::drawRaster(table, "GAME");
    // PNG stores numbers with the highest byte first. The cast to unsigned char comes before the
    // shift, because a plain char of 0x80 or more may be negative and would spread its sign over
    // the other bytes.
    auto bigEndian = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) |
               static_cast<unsigned char>(bytes[at + 3]);
    };
    // The width starts after signature, length and type, at 8 + 4 + 4 = 16, and the height follows
    // at 20.
    EXPECT_EQ(bigEndian(16), raster.width);
    EXPECT_EQ(bigEndian(20), raster.height);

    struct Refusal {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // A file that cannot be read, a missing file and a picture aimed at the game itself end with
    // status 1; a wrong number of arguments ends with 2.
    const Refusal refusals[] = {
        {{"draw", (dir / "BAD").string(), (dir / "bad.svg").string()}, 1, "cannot read"},
        {{"draw", (dir / "NONE").string(), (dir / "none.svg").string()}, 1, "no such file"},
        {{"draw", (dir / "GAME").string(), (dir / "GAME").string()}, 1, "the game itself"},
        {{"draw", (dir / "GAME").string(), "a", "b"}, 2, "usage"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args[1]);
        const auto run = knowfile(r.args);
        EXPECT_EQ(run.status, r.status);
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Neither bad.svg nor none.svg may exist, not even as an empty file.
    EXPECT_EQ(dir.files().size(), 3u);  // BAD, GAME, g.png
    // Drawing onto GAME was refused, so its bytes must still be those first put there.
    EXPECT_EQ(dir.get("GAME"), built("BALL\n    IS IT RED?\nBAT\n    IS IT BLUE?\n"));
}

TEST(KnowfileLink, CarriesTheGameUnderItsPasswordAndReadsBackTheSameBytes) {
    ScratchDisk dir;
    const std::string games = qz_test::fileBytes(QZ_DISK_DIR "/GAMES");
    // The file name becomes the password. Its small letters and its space show that the link
    // carries it in capitals and with the space as %20.
    dir.put("sports 1", games);
    const auto run = knowfile({"link", (dir / "sports 1").string(), "https://example.org/q/"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string prefix = "https://example.org/q/#game=SPORTS%201.";
    // Fatal, because the prefix must be right before its length can be used to find where the
    // coded bytes start.
    ASSERT_EQ(run.out.substr(0, prefix.size()), prefix);
    ASSERT_EQ(run.out.back(), '\n');
    // The newline belongs to the output, not to the link. The length checked next rounds up: 1
    // byte gives (4 + 2) / 3 = 2 characters, 2 bytes give 3, and 3 bytes give 4.
    const std::string link = run.out.substr(0, run.out.size() - 1);
    // base64url: four characters for three bytes, no padding, nothing a URL must escape
    EXPECT_EQ(link.size(), prefix.size() + (games.size() * 4 + 2) / 3);
    // The search starts after the prefix, whose colon, slashes, # and % are outside the base64url
    // alphabet.
    EXPECT_EQ(link.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789-_",
                                     prefix.size()),
              std::string::npos);

    std::string password, bytes, error;
    // The reader is given the part from # on, without the page address, and has to turn %20 back
    // into a space.
    ASSERT_TRUE(disk::readGameLink(link.substr(link.find('#')), password, bytes, error)) << error;
    EXPECT_EQ(password, "SPORTS 1");
    EXPECT_EQ(bytes, games);

    // Without a page address the tool prints the fragment alone, for a teacher to add to an
    // address.
    const auto bare = knowfile({"link", (dir / "sports 1").string()});
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(bare.out, link.substr(link.find('#')) + "\n");
}

// Tries the reader first on fragments, then the tool on files and page addresses. Both have to
// refuse, with a message that says why.
TEST(KnowfileLink, RefusesALinkThatHoldsNoGameItCanPlay) {
    const std::string good = disk::gameLinkFragment("ABC", built("BALL\n    IS IT RED?\n"));
    std::string password, bytes, error;
    // This read has to succeed, and it also leaves password and bytes filled, so the first refusal
    // below must really empty them.
    ASSERT_TRUE(disk::readGameLink(good, password, bytes, error)) << error;
    struct Case {
        std::string fragment;
        std::string says;
    };
    // Several cases keep the good coded part and change only the password, so the refusal can come
    // from nothing else. TOOLONGAB has 9 characters, one more than the SPORTS 1 accepted above.
    // The + in not+base64 belongs to ordinary base64, not to the URL alphabet.
    std::vector<Case> cases = {
        {"#other=1", "carries no game"},
        {"#game=ABC", "cut short"},
        {"#game=GAMES." + good.substr(good.find('.') + 1), "built-in game"},
        {"#game=TOOLONGAB." + good.substr(good.find('.') + 1), "no password"},
        {"#game=A*B." + good.substr(good.find('.') + 1), "no password"},
        {"#game=ABC.not+base64", "no run of whole bytes"},
        {"#game=ABC.", "holds no thing"},  // the empty game
        {disk::gameLinkFragment("ABC",
                                "\x01\x01"
                                "BALL\n\x07RED\n\x01\x00"s),
         "no kind"},
        {disk::gameLinkFragment("ABC",
                                "\x01\x00"
                                "B*LL\n\x00"s),
         "no text a player types"},
    };
    // Cuts one character, then two, up to the whole coded part, where #game=ABC. is left, the
    // empty game. The expected words are empty because the reason depends on where the cut falls;
    // an empty string is found in any message, so these cases check the refusal and the emptied
    // results.
    for (std::size_t cut = 1; cut < good.size() - good.find('.'); ++cut)
        cases.push_back({good.substr(0, good.size() - cut), ""});  // every way to cut it short
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fragment);
        EXPECT_FALSE(disk::readGameLink(c.fragment, password, bytes, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // A refused link must leave nothing behind that a caller could take for a game.
        EXPECT_EQ(password, "");
        EXPECT_EQ(bytes, "");
    }

    ScratchDisk dir;
    dir.put("NOTHING", "");
    dir.put("TOO LONG NAME", built("BALL\n    IS IT RED?\n"));
    dir.put("ABC", built("BALL\n    IS IT RED?\n"));
    // The same refusals through the tool, where the password comes from the file name. An address
    // may not bring a # of its own, since the game's fragment starts there, nor a control
    // character.
    for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"link", (dir / "NOTHING").string()}, "holds no thing"},
             {{"link", (dir / "TOO LONG NAME").string()}, "no password"},
             {{"link", (dir / "ABC").string(), "https://x.org/#a"}, "no page address"},
             {{"link", (dir / "ABC").string(), "https://x.org/\x1B[2J"}, "no page address"}}) {
        const auto run = knowfile(args);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        // Nothing on the standard output, so a refused link cannot be copied or piped onward by
        // mistake.
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
