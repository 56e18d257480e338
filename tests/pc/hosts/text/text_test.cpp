// The text host: the screen read as plain lines, the typed lines and commands, the tones
// told apart, and whole runs of both programs through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "pc/devices/frame.h"
#include "pc/devices/keys.h"
#include "pc/devices/video.h"
#include "pc/hosts/shared/disk_notes.h"
#include "pc/hosts/shared/screenread.h"
#include "pc/hosts/shared/text_reading.h"
#include "pc/hosts/text/text_input.h"
#include "tests/support/run_built.h"
#include "tests/support/scratch_disk.h"

namespace {

namespace fs = std::filesystem;
using qz_test::ScratchDisk;

// A screen drawn cell by cell, as the programs draw it.
struct Screen {
    // The text tests see this video through cells(), while the speaker tests pass its frame on
    // directly, so both kinds of test draw with the same helpers.
    pc::Video video;

    // Writes one glyph per cell in colour 3 and leaves the cells to the right alone. A shorter
    // text over a longer one therefore needs spaces behind it: "_" written over "N_" would leave
    // "__".
    Screen& text(int row, int column, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The position is set for each character, so the loop does not depend on the write
            // moving the cursor. There is no wrapping here: the caller keeps the text inside the
            // 40 columns.
            pc::setCursorPosition(video, row, column + static_cast<int>(i));
            pc::writeCharAndAttribute(video, static_cast<std::uint8_t>(text[i]), 3, 1);
        }
        // Returning the screen lets a test chain several pieces of one picture in a single
        // statement.
        return *this;
    }
    // A cell of the picture: two colours, no glyph.
    Screen& picture(int row, int column, std::uint8_t shade = 1) {
        // Covers all 64 pixels of the cell, so whatever stood there is gone. The two colours
        // alternate like a chessboard: half the pixels get colour 2 and half get the shade, so
        // going from shade 1 to shade 3 changes 32 pixels. A shade of 2 would give a plain cell.
        for (int line = row * 8; line < row * 8 + 8; ++line)
            for (int x = column * 8; x < column * 8 + 8; ++x)
                pc::setPixel(video.frame, x, line, (x + line) % 2 ? shade : 2);
        return *this;
    }
    // Forty spaces from column 0 clear exactly one row, the typed line included if it stands
    // there.
    Screen& blank(int row) { return text(row, 0, std::string(40, ' ')); }
    // Reads the frame afresh on each call, so a test can go on drawing between two readings.
    pc::ScreenCells cells() const { return pc::readScreenCells(video.frame); }
};

// The paragraphs one a line, a blank line where the screen has one, then the typed line.
std::string reading(const Screen& screen) {
    // Flattens the reading into one string, so that a case can state paragraphs, blank lines and
    // typed line together and a failure shows them all.
    const pc::ScreenText read = pc::readScreenText(screen.cells());
    std::string out;
    for (const pc::Paragraph& p : read.paragraphs) {
        // The blank line belongs to the paragraph after it, so it is written first.
        if (p.blankBefore) out += "\n";
        out += p.text + "\n";
    }
    // Being in a line input and having typed something are separate facts. An empty input still
    // gives "typing: " with nothing behind it, while a screen without an input gives no such line.
    if (read.typing) out += "typing: " + read.typed + "\n";
    return out;
}

// The wrapped texts run from column 3 and are 34 cells wide. A row joins the next one only if the
// next word could not have fitted: "THE BRAIN IN THE QUIZZATRON" is 27 long, and 27 + 1 + 7 for
// BELONGS makes 35, so it was wrapped. After a full stop two spaces count: 29 + 2 + 4 is 35 and
// joins, while the same length without the stop gives 29 + 1 + 4 = 34, which fits, so the break
// was meant.
TEST(TextReading, RowsAreJoinedWhereTheWriterOnlyWrappedThem) {
    // Rows and columns count from 0, as the screen helper takes them.
    struct Placed {
        int row, column;
        std::string text;
    };
    // The description is printed when a case fails, since the texts alone do not tell which rule
    // broke.
    const struct {
        const char* what;
        std::vector<Placed> placed;
        std::string read;
    } cases[] = {
        {"a word that did not fit moved down",
         {{3, 3, "THE BRAIN IN THE QUIZZATRON"}, {4, 3, "BELONGS TO A ROBOT"}},
         "THE BRAIN IN THE QUIZZATRON BELONGS TO A ROBOT\n"},
        {"a word that would have fitted: a line break",
         {{3, 3, "PARDON?  I DON'T UNDERSTAND."}, {4, 3, "DOES IT BARK?"}},
         "PARDON?  I DON'T UNDERSTAND.\nDOES IT BARK?\n"},
        {"a full row, then a text that begins with a space",
         {{3, 3, "TELL ME SOMETHING YOU KNOW ABOUT A"}, {4, 3, " BALL."}},
         "TELL ME SOMETHING YOU KNOW ABOUT A BALL.\n"},
        {"a sentence ends with two spaces, the second breaks the line",
         {{3, 3, "ABCDEFGHIJ ABCDEFGHIJ ABCDEF."}, {4, 3, "WORD"}},
         "ABCDEFGHIJ ABCDEFGHIJ ABCDEF. WORD\n"},
        {"the same row without the full stop: the word fitted",
         {{3, 3, "ABCDEFGHIJ ABCDEFGHIJ ABCDEFG"}, {4, 3, "WORD"}},
         "ABCDEFGHIJ ABCDEFGHIJ ABCDEFG\nWORD\n"},
        {"an indented or centred row is not wrapped text",
         {{23, 8, "Press ENTER to continue"}, {24, 3, "Pressing ESC returns."}},
         "Press ENTER to continue\nPressing ESC returns.\n"},
        {"the copier's lines start at column 1, its title in the top row",
         {{0, 13, "COPY A PROGRAM"},
          {11, 1, "Please remove the Guide disk and put"},
          {12, 1, "a blank disk."}},
         "COPY A PROGRAM\n\nPlease remove the Guide disk and put a blank disk.\n"},
        {"a word longer than a row, cut by force",
         {{3, 3, "ABOUT AN"}, {4, 3, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}, {5, 3, "AAAAAA."}},
         "ABOUT AN AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA.\n"},
        {"blank rows are a blank line",
         {{3, 3, "HOW TO PLAY"}, {5, 3, "Think."}},
         "HOW TO PLAY\n\nThink.\n"},
        {"the typed line ends at the cursor",
         {{3, 3, "IS IT ROUND?"}, {16, 3, "YES, IT IS_"}},
         "IS IT ROUND?\ntyping: YES, IT IS\n"},
        {"a typed line that filled its row, the cursor below it",
         {{16, 3, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCD"}, {17, 3, "_"}},
         "typing: ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCD\n"},
        {"an empty line input",
         {{16, 3, "_"}, {22, 3, "Type a response."}},
         "Type a response.\ntyping: \n"},
        {"rows laid out as columns are lines of their own",
         {{3, 3, "You type, she asks:"},
          {4, 3, "IT HAS FUR      DOES IT HAVE FUR?"},
          {5, 3, "IT ROLLS        DOES IT ROLL?"},
          {6, 3, "HELP  shows these pages, and then"},
          {7, 3, "more"}},
         "You type, she asks:\nIT HAS FUR      DOES IT HAVE FUR?\nIT ROLLS        DOES IT ROLL?\n"
         "HELP  shows these pages, and then\nmore\n"},
        {"two blanks behind a sentence's end, or its closing quote, are no column",
         {{3, 3, "OK.  NOW I KNOW ABOUT IT.'  THE END"}, {4, 3, "COMES"}},
         "OK.  NOW I KNOW ABOUT IT.'  THE END COMES\n"},
    };
    // Each case draws on a new screen, so no text of an earlier case can join the next one's rows.
    for (const auto& c : cases) {
        Screen screen;
        for (const Placed& p : c.placed) screen.text(p.row, p.column, p.text);
        EXPECT_EQ(reading(screen), c.read) << c.what;
    }
}

// Rows 4 to 8 and 15 to 21 are empty and the picture fills 9 to 14, yet no blank line is expected
// on either side of the text inside it. Only the words drawn over the picture may be read.
TEST(TextReading, APictureBetweenTextsIsNoBlankLineAndNoText) {
    Screen screen;
    screen.text(3, 3, "HI!");
    for (int row = 9; row <= 14; ++row)
        for (int column = 0; column < 40; ++column) screen.picture(row, column);
    // The words go on after the picture, because drawing a picture cell overwrites every pixel of
    // it and would wipe them out.
    screen.text(10, 3, "OVER THE LIGHTS").text(22, 3, "Type a response.");
    EXPECT_EQ(reading(screen), "HI!\nOVER THE LIGHTS\nType a response.\n");
}

// The reader remembers what it has said. These steps share one reader and one screen, so their
// order matters: each expected string is only the difference from the step before.
TEST(TextReader, SaysOnlyWhatChangedAndTheTypedLineOnceItIsTaken) {
    pc::TextReader reader({});
    Screen screen;
    // The message is 21 characters with its closing space and starts at column 3, so it ends at
    // column 23. The text added later at column 24 continues the same row.
    screen.text(3, 3, "YAHOO! I GUESSED IT! ").text(16, 3, "_").text(22, 3, "Type a response.");
    // The empty rows between the two texts give one blank line, the space at the end of the
    // message is dropped, and the empty line input is not mentioned.
    EXPECT_EQ(reader.atWait(screen.cells(), false), "YAHOO! I GUESSED IT!\n\nType a response.\n");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "");

    // Typing, a deletion to an empty line, and typing again: nothing until ENTER takes it.
    for (const char* typed : {"N_", "_", "Y_", "YES_"}) {
        // Every key is reported as x although the screen shows other letters. The line said later
        // is YES, which shows that without the speech option it comes from the screen and not from
        // the keys.
        reader.typedKey(pc::charKey('x'));
        // Four spaces first, because the new text may be shorter than the old one and would leave
        // its cursor or letters behind.
        screen.text(16, 3, "    ").text(16, 3, typed);
        EXPECT_EQ(reader.atWait(screen.cells(), false), "") << typed;
    }
    // The refusal is held back while the line is still being typed, and comes out behind the line
    // once ENTER has taken it.
    reader.refusedKey();
    EXPECT_EQ(reader.atWait(screen.cells(), false), "");

    // ENTER: the line, its refusal, then what follows behind the text already said.
    reader.typedKey(pc::charKey(13));
    // The program's answer to ENTER: the input area is emptied, cursor and all, and the message's
    // row grows at its end.
    screen.text(16, 3, "    ").text(3, 24, "TELL ME");
    // The order is fixed: the line taken, then the note on its refused key, then the new text.
    // Only the addition is said, not the part of the row already heard.
    EXPECT_EQ(reader.atWait(screen.cells(), false), "YES\n(beep)\nTELL ME\n");
    // Many refusals in one line make one note.
    for (int key = 0; key < 3; ++key) reader.refusedKey();
    // Notes still waiting are handed over before more input is read, counted together as one.
    EXPECT_EQ(reader.beforeInput(), "(3 beeps)\n");

    // A new message in the same place is said whole.
    screen.blank(3).text(3, 3, "YAHOO! DO YOU WANT TO PLAY AGAIN?");
    // Both messages begin with "YAHOO! ", but this one does not continue the old text, so the
    // reader must not cut off the shared beginning.
    EXPECT_EQ(reader.atWait(screen.cells(), false), "YAHOO! DO YOU WANT TO PLAY AGAIN?\n");
}

// With these options a refused key leaves nothing but the bell character, and the taken line and
// the thinking leave nothing at all. The new text is still said.
TEST(TextReader, OptionsLeaveOutTheEchoAndTheNotesAndRingTheBell) {
    pc::TextOptions options;
    options.echo = false;
    options.beep = false;
    options.thinking = false;
    options.bell = true;
    pc::TextReader reader(options);
    Screen screen;
    screen.text(16, 3, "NO_");
    reader.typedKey(pc::charKey('x'));
    EXPECT_EQ(reader.atWait(screen.cells(), false), "");
    reader.refusedKey();
    reader.typedKey(pc::charKey(13));
    // Three cells cover the old "NO_", so the cursor alone is left of the typed line.
    screen.text(16, 3, "_  ").text(3, 3, "OK.");
    // The bell stands where the note of the refusal would, before the new text. Neither NO nor a
    // thinking note may appear.
    EXPECT_EQ(reader.atThinking(screen.cells()), "\aOK.\n");
    // The wait is told that there was thinking, but the note is switched off and the text has been
    // said, so nothing remains.
    EXPECT_EQ(reader.atWait(screen.cells(), true), "");
}

// The second argument of the wait tells the reader whether there was thinking before it. The test
// goes through both ways of learning about it: by a call during the thinking, and only at the
// wait.
TEST(TextReader, ThinkingIsSaidOnceASpanAndAfterTextShownMeanwhile) {
    pc::TextReader reader({});
    Screen screen;
    screen.text(3, 3, "IS IT ROUND?");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "IS IT ROUND?\n");
    screen.blank(3);
    // The emptied row alone is nothing to say, so the note stands by itself, and a repeated call
    // in the same span adds nothing.
    EXPECT_EQ(reader.atThinking(screen.cells()), "(thinking)\n");
    EXPECT_EQ(reader.atThinking(screen.cells()), "");
    screen.text(3, 3, "YAHOO!");
    // Text that appears during the thinking comes first, and the note is then given again, because
    // the listener has heard something else since.
    EXPECT_EQ(reader.atThinking(screen.cells()), "YAHOO!\n(thinking)\n");
    screen.text(4, 3, "TELL ME.");
    // This span has been noted already, so being told of it at the wait must not repeat the note.
    EXPECT_EQ(reader.atWait(screen.cells(), true), "TELL ME.\n");
    // A span that only the wait noticed comes before the text.
    screen.blank(4).text(4, 3, "AGAIN?");
    // Nothing was noted since the last wait, so the note is given now. It goes before the text,
    // because the thinking came before the answer.
    EXPECT_EQ(reader.atWait(screen.cells(), true), "(thinking)\nAGAIN?\n");
}

// No key is reported to the reader here. It has to conclude from the screen that a line which
// stood there at one wait and is gone at the next was taken.
TEST(TextReader, WithoutTheKeysALineCountsAsTakenWhenTheInputAreaEmpties) {
    pc::TextReader reader({});
    Screen screen;
    screen.text(16, 3, "YES_");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "");
    // Four cells, to cover "YES_" completely and leave an empty input.
    screen.text(16, 3, "_   ");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "YES\n");
    // The line has been said, so the end has nothing to add. Below, NO is still in the input when
    // the end comes, and is said then so that it is not lost.
    EXPECT_EQ(reader.atEnd(), "");
    screen.text(16, 3, "NO_");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "");
    EXPECT_EQ(reader.atEnd(), "NO\n");
}

// In a terminal of 40 columns a long line breaks between words, not inside one.
TEST(TextReader, LongLinesBreakBetweenWordsForANarrowTerminal) {
    // The width counts characters, not bytes: the fifth case has 5 characters in 9 bytes before
    // its break and still fits 5 columns. A break takes the place of the spaces there, as after
    // "You can", which is 37 wide and would reach 42 with "also". A text exactly as wide as the
    // terminal stays whole, a word wider than it is not cut, and a space at the very start is no
    // place to break.
    const struct {
        std::string_view text;
        int columns;
        std::string_view wrapped;
    } cases[] = {
        {"(drive A: disk 1, Zorvane disk)\n", 40, "(drive A: disk 1, Zorvane disk)\n"},
        {"Type a response, then ENTER.  You can also type QUIT, SAVE, or HELP.\n", 40,
         "Type a response, then ENTER.  You can\nalso type QUIT, SAVE, or HELP.\n"},
        {"one two three\nfour five\n", 8, "one two\nthree\nfour\nfive\n"},
        {"exactly ten", 11, "exactly ten"},
        {"A\u2019S \u2026 B C", 5, "A\u2019S \u2026\nB C"},  // characters, not bytes
        {"unbreakable-word rest", 6, "unbreakable-word\nrest"},
        {" leading", 4, " leading"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::wrapToWidth(c.text, c.columns), c.wrapped) << c.text;
}

TEST(SpeechForm, CapitalsReadInSentenceCase) {
    // Names keep the spelling given here wherever they stand as whole words: "MR BIG" becomes "Mr
    // Big", while "MR BIGGER" is lowered like other words. An ending after an apostrophe does not
    // hide the name, as in "Fido's".
    const std::vector<std::string> names = {"Fido", "a ball", "Mr Big"};
    const struct {
        const char* text;
        const char* spoken;
    } cases[] = {
        {"IS IT A KAZOO?", "Is it a kazoo?"},
        {"OK.  NOW I KNOW ABOUT A BALL.", "Okay.  Now I know about a ball."},
        {"I'M HAVING FUN.  ARE YOU SURE YOU WANT TO QUIT? (Y/N)",
         "I'm having fun.  Are you sure you want to quit? (yes or no)"},
        {"Hi!  I'm Q.U.I.R.K.O.  Type NEW to start.", "Hi!  I'm Q.U.I.R.K.O.  Type new to start."},
        {"ALSO KNOWN AS Q.U.I.R.K.O. ONLY.  SO Q.U.I.R.K.O.  KNOWS",
         "Also known as Q.U.I.R.K.O. only.  So Q.U.I.R.K.O.  Knows"},
        {"THE GAME '20 QUESTIONS.'  JUST THINK", "The game '20 questions.'  Just think"},
        {"PUT YOUR DATA DISK IN DRIVE A. PRESS ENTER",
         "Put your data disk in drive A. Press enter"},
        {"Press ENTER to continue, or ESC to quit.", "Press enter to continue, or escape to quit."},
        {"IS IT FIDO?  FIDO'S BONE", "Is it Fido?  Fido's bone"},
        {"TELL ME ABOUT A BALL.  A BALL IS", "Tell me about a ball.  A ball is"},
        {"IS IT MR BIGGER OR MR BIG?", "Is it mr bigger or Mr Big?"},
        {"IT HAS FUR      DOES IT HAVE FUR?", "It has fur, does it have fur?"},
        {"(for a BAT)     IS IT A STICK?", "(for a bat), is it a stick?"},
        {"PIXEMIZER was successfully copied.", "Pixemizer was successfully copied."},
    };
    // Two spaces after a stop begin a new sentence. That is how the dotted name is told from a
    // sentence's end: with one space behind it "ONLY" is lowered, with two "KNOWS" gets its
    // capital. A wide gap between columns becomes a comma, so that a voice pauses there.
    for (const auto& c : cases) EXPECT_EQ(pc::spokenText(c.text, names), c.spoken) << c.text;
}

// The screen shows capitals only, so in the speech form the spelling of a name has to come from
// the keys. The test first types a line that agrees with the screen, then one that does not.
TEST(TextReader, SpeechSaysTheLineAndNamesAsTypedAndThinksOnceATurn) {
    pc::TextOptions options;
    options.speech = true;
    pc::TextReader reader(options);
    Screen screen;
    screen.text(3, 3, "NOW TELL ME WHAT YOU ARE THINKING OF.").text(16, 3, "_");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "Now tell me what you are thinking of.\n");
    // Typed with a mistake mended by the line input's deletion.
    for (const pc::Key key : {pc::charKey('F'), pc::charKey('x'), pc::Key{0, pc::scan::kLeft},
                              pc::charKey('i'), pc::charKey('d'), pc::charKey('o')})
        reader.typedKey(key);
    // The keys were F, x, left arrow, i, d, o. The arrow takes the x away, which gives "Fido", and
    // that agrees with the screen apart from capitals.
    screen.text(16, 3, "FIDO_");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "");
    reader.typedKey(pc::charKey(13));
    screen.blank(16).blank(3);
    // The line is said as its keys spelled it, not as sentence case would make it from the screen.
    EXPECT_EQ(reader.atThinking(screen.cells()), "Fido\n(thinking)\n");
    screen.text(3, 3, "YAHOO!");
    // Text shown while thinking; the thinking after it is the same turn's.
    EXPECT_EQ(reader.atThinking(screen.cells()), "Yahoo!\n");
    screen.text(4, 3, "TELL ME ABOUT FIDO.");
    // Two things carry over from the typed line: the name keeps its capital inside a sentence, and
    // the thinking already noted in this turn is not noted again.
    EXPECT_EQ(reader.atWait(screen.cells(), true), "Tell me about Fido.\n");
    // A line the screen does not show as its keys typed it is read off the screen.
    for (const char c : std::string("ab"))
        reader.typedKey(pc::charKey(static_cast<std::uint8_t>(c)));
    // The keys spell "ab" but the screen shows AC, so the keys cannot be trusted for this line.
    screen.text(16, 3, "AC_");
    EXPECT_EQ(reader.atWait(screen.cells(), false), "");
    reader.typedKey(pc::charKey(13));
    screen.blank(16);
    // The line falls back to the screen's text in sentence case. Taking it also begins a new turn,
    // so the thinking is noted once more, after the line.
    EXPECT_EQ(reader.atWait(screen.cells(), true), "Ac\n(thinking)\n");
}

// A refusal is recognised by its pattern, three bursts of 100 with nothing changed on the screen
// between them. The frame is passed with every burst so that this can be checked.
TEST(SpeakerReading, ThreeShortTonesOverTheSameScreenRefuseAKey) {
    pc::SpeakerReading speaker;
    Screen screen;
    screen.text(16, 3, "ABC_");
    // The first wait gives the reader a picture to compare with, and reports no thinking itself.
    EXPECT_FALSE(speaker.atWait(screen.video.frame));
    for (int tone = 1; tone <= 3; ++tone) {
        const auto heard = speaker.burst(100, screen.video.frame);
        // The first two bursts could still be something else, so only the third completes the
        // refusal.
        EXPECT_EQ(heard.refusedKey, tone == 3) << tone;
        EXPECT_FALSE(heard.thinking);
    }
    // The store-full warning is no refusal and no thinking.
    for (int tone = 1; tone <= 2; ++tone) {
        // Longer bursts over an unchanged screen, and only two of them: they must not be counted
        // on from the three above.
        const auto heard = speaker.burst(250, screen.video.frame);
        EXPECT_FALSE(heard.refusedKey || heard.thinking);
    }
    EXPECT_FALSE(speaker.atWait(screen.video.frame));
}

// Thinking is told from other sounds by what the picture does between two readings: a change of
// the lights counts, a change of text does not.
TEST(SpeakerReading, TonesBetweenWhichTheLightsChangeAreThinking) {
    pc::SpeakerReading speaker;
    Screen screen;
    screen.picture(12, 4, 1);
    speaker.atWait(screen.video.frame);
    // The lights are still as they were at the wait, so the first tone proves nothing yet.
    EXPECT_FALSE(speaker.burst(100, screen.video.frame).thinking);
    // The same cell with another shade: still a picture cell, but half its pixels differ.
    screen.picture(12, 4, 3);
    const auto second = speaker.burst(100, screen.video.frame);
    EXPECT_TRUE(second.thinking);
    EXPECT_FALSE(second.refusedKey);
    // Text drawn between tones is not thinking; a light changed before the wait is.
    screen.text(3, 3, "IS IT RED?");
    EXPECT_FALSE(speaker.burst(200, screen.video.frame).thinking);
    screen.picture(12, 5, 3);
    // No tone follows this change of the lights, so the wait has to notice it by its own
    // comparison with the last frame.
    EXPECT_TRUE(speaker.atWait(screen.video.frame));
}

TEST(DiskNotes, ARequestNamesTheDiskItAsksFor) {
    pc::Drive drive;
    // The first member is null because a request is matched by the disks' names and flags, without
    // reading any files.
    drive.disks = {pc::Disk{nullptr, "program"}, pc::Disk{nullptr, "data-disk"},
                   pc::Disk{nullptr, "spare"}};
    // The first disk plays the program's own. With its protection set, a request for a blank disk
    // has to choose another one.
    drive.disks[0].writeProtected = true;
    drive.disks[0].name = "Zorvane disk";
    const struct {
        const char* text;
        int current;
        // An index into the disks, counted from 0, or -1 when the text speaks of disks without
        // asking for one to be put in.
        int wanted;
    } cases[] = {
        {"PUT YOUR DATA DISK IN DRIVE A. PRESS ENTER WHEN YOU ARE READY.", 0, 1},
        {"Please put the Zorvane disk in drive A and then press ENTER.", 1, 0},
        {"Please remove the Guide disk and put a blank disk in the same drive.", 0, 1},
        {"Please put the Guide disk back into the same drive.", 1, 0},
        {"YOUR DISK IS FULL.  PUT ANOTHER DISK IN THE DRIVE, AND THEN PRESS ENTER.", 1, 2},
        {"Put the spare disk in drive A.", 0, 2},
        {"Your data disk keeps your games; she asks for it to SAVE.", 0, -1},
        {"Please check your disk and your disk drive and then press ENTER.", 0, -1},
    };
    for (const auto& c : cases) {
        // The answer depends on the disk now in the drive, so it is set before each request. With
        // disk 1 in, "ANOTHER DISK" means 2: neither the current one nor the protected 0.
        drive.current = c.current;
        EXPECT_EQ(pc::requestedDisk(c.text, drive), c.wanted) << c.text;
    }
    // A name that already ends in "disk" does not get the word a second time.
    EXPECT_EQ(pc::theDisk(drive.disks[0]), "the Zorvane disk");
    EXPECT_EQ(pc::theDisk(drive.disks[2]), "the spare disk");
}

// Turns a parsed line into one string, so that the table can compare kind, keys and disk at once
// and a failure is readable.
std::string describe(const pc::InputLine& line) {
    using K = pc::InputLine::Kind;
    switch (line.kind) {
        case K::Keys: {
            std::string out;
            for (const pc::ScriptItem& item : line.items) {
                // Each item is followed by a space, the last one too, which is why the expected
                // strings of typed lines end in one.
                if (item.kind == pc::ScriptItem::Kind::Key)
                    out += pc::keyName(item.key);
                else if (item.kind == pc::ScriptItem::Kind::Disk)
                    out += "<DISK:" + std::to_string(item.disk) + ">";
                else
                    out += item.kind == pc::ScriptItem::Kind::Swap ? "<SWAP>" : "<EJECT>";
                out += ' ';
            }
            return out;
        }
        case K::Disk:
            // This number is an index from 0, so "/disk 1" reads "disk 0", and "/disk" without a
            // name gives -1. A <DISK:2> inside a typed line keeps the number as it was written.
            return "disk " + std::to_string(line.disk);
        case K::Swap:
            return "swap";
        case K::Eject:
            return "eject";
        case K::Help:
            return "help";
        case K::Bad:
            return "bad: " + line.problem;
    }
    // The cases above each return. This one gives a value for a kind outside them.
    return "";
}

TEST(TextInput, ALineTypesItsKeysAndENTERUnlessItIsACommand) {
    // A folder's disk is named after the last part of its path, with or without a slash at the
    // end. The third gets a name with a space and capitals to try the lookup on.
    std::vector<pc::Disk> disks = {pc::folderDisk("/x/program"), pc::folderDisk("/y/data-disk/"),
                                   pc::folderDisk("/z")};
    disks[2].name = "Spare Disk";
    // ENTER is added unless the last key of the line is ESC: a swap after the ESC changes nothing,
    // a letter after it brings ENTER back, and a line without any key gets one too. Two slashes
    // type one, so a line can begin with a slash and not be a command. Escape sequences of keys
    // other than the left arrow are dropped whole. A disk is found by number, by name in either
    // case, or by the beginning of its name.
    const struct {
        const char* line;
        std::string is;
    } cases[] = {
        {"yes", "y e s <ENTER> "},
        {"", "<ENTER> "},
        {"no\r", "n o <ENTER> "},
        {"ab<LEFT>c", "a b <LEFT> c <ENTER> "},
        {"<ESC>", "<ESC> "},
        {"x<ESC><SWAP>", "x <ESC> <SWAP> "},
        {"<ESC>y", "<ESC> y <ENTER> "},
        {"<DISK:2>", "<DISK:2> <ENTER> "},
        {"//x", "/ x <ENTER> "},
        // A terminal in line mode: the left arrow, the up arrow, a lone ESC.
        {"ne\x1b[Dw", "n e <LEFT> w <ENTER> "},
        {"a\x1bOAb\x1b[1;5C", "a b <ENTER> "},
        {"\x1b", "<ESC> "},
        {"/disk data", "disk 1"},
        {"/Disk  PROGRAM ", "disk 0"},
        {"/disk data-disk", "disk 1"},
        {"/disk 1", "disk 0"},
        {"/disk spare disk", "disk 2"},
        {"/disk sp", "disk 2"},
        {"/disk", "disk -1"},
        {"/swap", "swap"},
        {"/eject", "eject"},
        {"/help", "help"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(pc::parseInputLine(c.line, disks)), c.is) << c.line;

    // Numbers run from 1 to 3 here, so 0 and 4 both fail. A command that takes no argument refuses
    // one, and a < that opens no known key is a fault, not text.
    for (const char* badLine : {"/disk 4", "/disk d4", "/disk 0", "/frob", "/eject now", "I <3 U",
                                "<DISK:4>", "<ENTR>"}) {
        const pc::InputLine line = pc::parseInputLine(badLine, disks);
        EXPECT_EQ(line.kind, pc::InputLine::Kind::Bad) << badLine;
        // The problem is shown as a single note, so it must not hold a line break.
        EXPECT_EQ(line.problem.find('\n'), std::string::npos) << line.problem;
    }
    // How to type a < is said once, whatever the fault.
    for (const char* badLine : {"I <3 U", "<ENTR>"}) {
        const std::string problem = pc::parseInputLine(badLine, disks).problem;
        // The hint has to be there once, and the search from just behind it must find no second
        // one.
        const auto first = problem.find("<LT>");
        EXPECT_NE(first, std::string::npos) << problem;
        EXPECT_EQ(problem.find("<LT>", first + 1), std::string::npos) << problem;
    }
    // The refusal lists the disks with the numbers and names the command accepts, counted from 1.
    EXPECT_NE(pc::parseInputLine("/disk floppy", disks)
                  .problem.find("1 program, 2 data-disk, 3 Spare Disk"),
              std::string::npos);
}

// Runs a built program with the given environment and standard input from a file, as a
// pipe would feed it.
qz_test::BuiltRun runWithInput(const std::string& program,
                               const std::map<std::string, std::string>& vars,
                               const fs::path& input) {
    // The run gets no arguments beyond the environment. When the file is used up the program sees
    // the end of its input, so a script that does not quit ends by that.
    return qz_test::runBuilt(program, vars, {}, input.string());
}

TEST(TextHost, AFileSizeLimitIsAFullDisk) {
    // The built-in game is larger than the limit: the save gets the full-disk message, leaves
    // no work file and asks again, instead of the program being killed mid-save.
    ScratchDisk data("data"), scripts("scripts");
    const fs::path input = scripts / "limit.in";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the program opens it. The lines ask for a save under the name "big", put the second
    // disk in when asked, and answer the repeated question with n.
    std::ofstream(input) << "\ngames\n\nsave\ny\nbig\n/disk 2\n\nn\n";
    // The last argument is the limit on file size. The program's disk is read-only and the scratch
    // disk is the second in the list, which makes it the one that "/disk 2" picks.
    const qz_test::BuiltRun run = qz_test::runBuilt(
        "quizzatron",
        {{"PC_DISPLAY", "text"}, {"PC_DRIVE_A", std::string(QZ_DISK_DIR) + ",ro:" + data.str()}},
        {}, input.string(), "", 1024);
    // The script never quits the game, so the run ends with its input. A program killed by the
    // limit would not end with this status.
    EXPECT_EQ(run.status, 124) << run.err;
    EXPECT_NE(run.out.find("YOUR DISK IS FULL.  PUT ANOTHER DISK IN THE DRIVE, AND THEN PRESS "
                           "ENTER.\nPlease check your disk and your disk drive and then press "
                           "ENTER.\nDO YOU WANT ME TO SAVE WHAT I'VE LEARNED THIS TIME? (Y/N)\n"),
              std::string::npos)
        << run.out;
    // Even a partly written file would show here.
    EXPECT_TRUE(data.files().empty());
}

// On the program's own clock, so that its tones take no time.
// The speech form's transcript is also what the page's live region says to the same keys.
TEST(TextHost, AWholeGameReadsAsTheExpectedTranscript) {
    // Both forms play the same keys, so their transcripts differ only in how the screen is said.
    for (const auto& [form, transcript] :
         {std::pair{"", "text_game.txt"}, std::pair{"speech", "text_game_speech.txt"}}) {
        // A fresh disk for each form, because the game saves to it and the second run must not
        // find the first one's file.
        ScratchDisk data("data");
        const qz_test::BuiltRun run =
            runWithInput("quizzatron",
                         {{"PC_DISPLAY", "text"},
                          {"PC_TEXT", form},
                          {"PC_KEYS", (fs::path(QZ_FIXTURES) / "text_game.keys").string()},
                          {"PC_DRIVE_A", std::string(QZ_DISK_DIR) +
                                             ",ro,name=program:" + data.str() + ",name=data"}},
                         "/dev/null");
        // The keys come from the script and not from standard input, which is empty. The game is
        // played to its own end, hence 0 and not 124.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The comparison is byte for byte, so a change of wording or spacing in the host needs the
        // matching fixtures changed as well.
        EXPECT_EQ(run.out, qz_test::fileBytes(fs::path(QZ_FIXTURES) / transcript)) << transcript;
        EXPECT_TRUE(data.has("BALLS"));
    }
}

// Lines from a pipe, on the clock of the wall: a refused key is said after its line, and
// the commands act on the drive at once.
TEST(TextHost, TheGameInAPipe) {
    ScratchDisk data("data");
    ScratchDisk input("input");
    // An ENTER for the first page, a line whose TAB is refused, and two commands. The TAB comes
    // before the word, yet its beep is expected after NEW, because notes wait for the line to be
    // taken.
    input.put("lines", "\n<TAB>new\n/eject\n/disk data\n");
    const qz_test::BuiltRun run =
        runWithInput("quizzatron",
                     {{"PC_DISPLAY", "text"},
                      {"PC_DRIVE_A",
                       std::string(QZ_DISK_DIR) + ",ro,name=program:" + data.str() + ",name=data"}},
                     input / "lines");
    EXPECT_EQ(run.status, 124) << run.err;
    const std::string end =
        "Type a response, then ENTER.  You can also type QUIT, SAVE, or HELP.\n"
        "NEW\n"
        "(beep)\n"
        "OKAY, THINK OF SOMETHING FOR ME TO GUESS.\n"
        "NOW TELL ME WHAT YOU ARE THINKING OF.\n"
        "(drive A: empty)\n"
        "(drive A: disk 2, data)\n";
    // Without this check a shorter output would make the subtraction below wrap around, and substr
    // would throw instead of reporting the text.
    ASSERT_GE(run.out.size(), end.size());
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end) << run.out;
}

TEST(TextHost, TheHelpPagesReadARowOfColumnsALine) {
    ScratchDisk input("input");
    // One ENTER for the first page, the word itself, five more ENTERs to turn the pages, and an
    // ESC, which gets no ENTER added.
    input.put("keys", "\nhelp\n\n\n\n\n\n<ESC>\n");
    const qz_test::BuiltRun run = runWithInput(
        "quizzatron", {{"PC_DISPLAY", "text"}, {"PC_DRIVE_A", QZ_DISK_DIR}}, input / "keys");
    const std::string pages = qz_test::fileBytes(fs::path(QZ_FIXTURES) / "text_help.txt");
    // The pages have to follow the echoed word directly, so an extra note between them fails the
    // test too.
    EXPECT_NE(run.out.find("\nHELP\n" + pages), std::string::npos) << run.out;
}

TEST(TextHost, TheCopierInAPipe) {
    ScratchDisk program("program");
    ScratchDisk blank("blank");
    // With the thirty numbered files and the font below, the program disk holds 36 files. Their
    // contents do not matter to the test, only their names and sizes.
    for (const char* name : {"px.exe", "pixem.pak", "open.pak", "printmon.dat", "guide.exe"})
        program.put(name, std::string(300, 'x'));
    for (int n = 1; n <= 30; ++n)
        program.put("pixem" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".pxm", "p");
    // The font is the one real file among them, copied from the program's own disk.
    fs::copy_file(fs::path(QZ_DISK_DIR) / "kqchrset.fnt", program / "kqchrset.fnt");
    ScratchDisk input("input");
    // The copier asks for ENTER only, so "hello" serves for the ENTER at its end and its letters
    // leave no trace in the output. The swap chooses the blank disk the first time, the numbered
    // commands do it afterwards.
    input.put("keys", "/swap\nhello\n/disk 1\n\n/disk 2\n\n\n<ESC>\n");

    const qz_test::BuiltRun run = runWithInput(
        "progcopy",
        {{"PC_DISPLAY", "text"},
         {"PC_DRIVE_A", program.str() + ",name=program:" + blank.str() + "@368640,name=blank"}},
        input / "keys");
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output is compared, since the order is the point: each request, the hint on how to
    // meet it, the disk put in, and the note of files saved, which comes before the next request.
    EXPECT_EQ(run.out,
              "COPY A PROGRAM\n"
              "\n"
              "Please remove the Guide disk and put a blank disk in the same drive.\n"
              "\n"
              "Press ENTER to continue\n"
              "Press ESC to return to the Guide.\n"
              "(type /disk blank, then ENTER)\n"
              "(drive A: disk 2, blank)\n"
              "(saved 2 files on the blank disk)\n"
              "Please put the Guide disk back into the same drive.\n"
              "(type /disk program, then ENTER)\n"
              "(drive A: disk 1, program)\n"
              "Please remove the Guide disk and put a blank disk in the same drive.\n"
              "(type /disk blank, then ENTER)\n"
              "(drive A: disk 2, blank)\n"
              "(saved 32 files on the blank disk)\n"
              "PIXEMIZER was successfully copied.\n"
              "\n"
              "Press ESC to return to the Guide\n");
    // The two rounds together: 2 files and then 32.
    EXPECT_EQ(blank.files().size(), 34u);
}

// Whether `text` holds a control character other than the line feeds between its lines.
bool holdsControls(const std::string& text) {
    // The cast matters where char is signed: the byte 0xC3 would be -61, below 0x20, and every
    // accented letter would count as a control. As unsigned bytes, those from 0x80 up pass.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\n') || b == 0x7F;
    });
}

TEST(TextHost, BytesFromOutsideReachTheTerminalOnlyAsText) {
    // The host's replies to a typed line, and the key script's errors, quote what they were
    // given: an escape sequence in it shows as text, not as a command to the terminal.
    const std::vector<pc::Disk> disks = {pc::folderDisk("/x/data")};
    // Each line is faulty in another place, as a disk's name, a command, a key's name and a disk's
    // number, so that every message quoting its input is tried.
    for (const char* line : {"/disk \x1b[2J", "/\x1b]0;owned\x07", "<\x1b[31m>", "x<DISK:5>\x9b"})
        EXPECT_FALSE(holdsControls(pc::parseInputLine(line, disks).problem)) << line;

    ScratchDisk data("data"), scripts("scripts");
    // The line begins with a slash, so it is taken as a command and quoted in the refusal, not
    // typed into the game.
    scripts.put("typed", "/\x1b[2J\x1b]0;owned\x07\n");
    const qz_test::BuiltRun typed = runWithInput(
        "quizzatron", {{"PC_DISPLAY", "text"}, {"PC_DRIVE_A", data.str()}}, scripts / "typed");
    EXPECT_NE(typed.out.find("is no command"), std::string::npos) << typed.out;
    // Both streams are checked, as either may be shown on the terminal.
    EXPECT_FALSE(holdsControls(typed.out + typed.err));

    // The fault stands on the second line, so the error must name that line as well as quote the
    // key.
    scripts.put("keys", "A\n<\x1b[2J>\n");
    const qz_test::BuiltRun script = runWithInput(
        "quizzatron", {{"PC_KEYS", (scripts / "keys").string()}, {"PC_DRIVE_A", data.str()}},
        "/dev/null");
    // A faulty key script has a status of its own, different from the 124 of input that ran out.
    EXPECT_EQ(script.status, 2);
    EXPECT_NE(script.err.find("line 2"), std::string::npos) << script.err;
    EXPECT_FALSE(holdsControls(script.err));
}

TEST(TextHost, ALineLongerThanAnyInputTypesItsStartAndSaysSoOnce) {
    // A megabyte in one line: its first 256 bytes are the line, a command here; the rest is
    // skipped as it is read, and the next line is typed as usual.
    ScratchDisk data("data"), scripts("scripts");
    // The long line is a command, so its cut remainder shows up in the refusal, where its length
    // can be measured.
    scripts.put("long", "/disk " + std::string(1'000'000, 'x') + "\n/swap\n");
    const qz_test::BuiltRun run = runWithInput(
        "quizzatron", {{"PC_DISPLAY", "text"}, {"PC_DRIVE_A", data.str()}}, scripts / "long");
    EXPECT_EQ(run.status, 124);
    const std::string note =
        "(the rest of the line was not typed: a line holds at most 256 bytes)\n";
    const auto said = run.out.find(note);
    // Only the beginning of the output is printed on failure, as it could hold the whole megabyte.
    ASSERT_NE(said, std::string::npos) << run.out.substr(0, 2000);
    EXPECT_EQ(run.out.find(note, said + 1), std::string::npos);
    // "/disk " takes 6 of the 256 bytes, which leaves 250 for the name. The search for 251 below
    // makes sure that no more got through.
    EXPECT_NE(run.out.find("(no disk is named " + std::string(250, 'x') + "; "), std::string::npos);
    EXPECT_EQ(run.out.find(std::string(251, 'x')), std::string::npos);
    EXPECT_NE(run.out.find("(drive A: disk 1, "), std::string::npos);  // the /swap
}

TEST(TextHost, TheEndOfInputEndsTheRunWithStatus124) {
    const qz_test::BuiltRun run = runWithInput(
        "quizzatron", {{"PC_DISPLAY", "text"}, {"PC_DRIVE_A", QZ_DISK_DIR}}, "/dev/null");
    EXPECT_EQ(run.status, 124);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with the greeting.
    EXPECT_EQ(run.out.rfind("WELCOME TO THE QUIZZATRON!\n", 0), 0u) << run.out;
    // Not a single escape byte: the output must stay plain enough for a pipe or a file.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

}  // namespace
