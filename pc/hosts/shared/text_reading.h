// The screen read as a conversation, by the hosts that say it in words (text, browser). Rows
// that the message writer only wrapped are joined, the line being typed is told apart by the
// line input's cursor, and only what changed from one wait to the next is said again.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/devices/frame.h"
#include "pc/devices/keys.h"
#include "pc/hosts/shared/disk_notes.h"
#include "pc/hosts/shared/screenread.h"

namespace pc {

// Rows of the screen that read as one text.
struct Paragraph {
    int firstRow = 0;
    int lastRow = 0;
    std::string text;
    bool blankBefore = false;  // blank rows, not a picture, separate it from the text above
};

struct ScreenText {
    std::vector<Paragraph> paragraphs;  // in reading order, the typed line not among them
    bool typing = false;                // the line input's cursor is on the screen
    std::string typed;                  // the line as the input area shows it
};

// A row laid out as columns (a gap of two blanks or more inside it, other than the two
// behind a sentence's end) is a line of its own: no row is joined to it or it to another.
ScreenText readScreenText(const ScreenCells& cells);

// A text as it reads aloud: the game's capitals in sentence case (a dotted word such as
// Q.U.I.R.K.O., the pronoun I and the drive's letter as they stand; ESC and OK as escape
// and okay), the
// player's `names` as typed where the text shows them in capitals, "(Y/N)" as
// "(yes or no)", and a gap between columns as a comma.
std::string spokenText(std::string_view text, const std::vector<std::string>& names = {});

struct TextOptions {
    bool echo = true;      // say the typed line once it is taken
    bool thinking = true;  // "(thinking)" once a thinking span starts
    bool beep = true;      // "(beep)" for a refused key
    bool bell = false;     // a BEL for a refused key
    bool speech = false;   // for the ear: spokenText, thinking said once a turn at most
};

// What a person reads from one wait for a key to the next. Each call returns the text to
// write: whole lines, nothing that was said before and has not changed since.
class TextReader {
  public:
    explicit TextReader(const TextOptions& options) : options_(options) {}

    // The program waits for a key. `thinking`: it thought since the last wait.
    std::string atWait(const ScreenCells& cells, bool thinking);
    // The program thinks: what it drew before, then the note, once a span of thinking
    // without new text.
    std::string atThinking(const ScreenCells& cells);
    // A line is about to be asked for: the line typed so far, when it was not said yet.
    std::string beforeInput();
    // The program ends.
    std::string atEnd() { return beforeInput(); }
    // A key was refused; said after the line it was typed in, one note for the line.
    void refusedKey() { ++beeps_; }
    // The host typed this key. A host that tells its keys has its typed lines said when
    // ENTER takes them; without, a line counts as taken once the input area is empty. The
    // speech form says a line, and the player's names in later texts, as they were typed.
    void typedKey(Key key);
    // The note of the present span of thinking was said.
    bool inThinkingSpan() const { return inThinkingSpan_; }

  private:
    std::string typedLine(const ScreenText& now);
    std::string heldLine();
    std::string newParagraphs(const std::vector<Paragraph>& now);
    std::string thinkingNote();
    std::string said(std::string_view text) const;

    TextOptions options_;
    std::vector<Paragraph> shown_;    // the paragraphs as last said
    std::string typed_;               // the line being typed, as last seen
    std::string saidTyped_;           // the typed line as last said
    std::string keys_;                // Speech: the line as its keys typed it
    std::vector<std::string> names_;  // Speech: lines typed with lower-case letters
    int beeps_ = 0;
    bool inThinkingSpan_ = false;
    bool thoughtThisTurn_ = false;  // Speech: since the last key
    bool knowsKeys_ = false;
    bool enterTyped_ = false;  // since the last reading
};

// The text for a terminal `columns` wide: each line longer than that broken at its last space
// that fits, so that the terminal does not break it inside a word (a word longer than a
// line stays whole, and the line breaks after it).
std::string wrapToWidth(std::string_view text, int columns);

// Tells the speaker's bursts apart by what the screen does around them: a key is refused
// with three short tones over an unchanged screen; the robot thinks with tones between
// which the picture (its lights) changes.
class SpeakerReading {
  public:
    struct Heard {
        bool refusedKey = false;
        bool thinking = false;
        bool textChanged = false;  // a cell of text or blank changed since the last burst
    };
    // A burst starts; `frame` is the screen as it is then.
    Heard burst(int halfPeriod, const FrameBuffer& frame);
    // The program waits for a key: true when it thought since the last burst.
    bool atWait(const FrameBuffer& frame);
    // The screen's cells at the last burst or wait.
    const ScreenCells& cells() const { return cells_; }

  private:
    struct Changes {
        bool any = false;
        bool picture = false;
        bool text = false;
    };
    Changes take(const FrameBuffer& frame);

    FrameBuffer last_{};
    ScreenCells cells_{};  // of last_
    bool burstSinceWait_ = false;
    int shortTones_ = 0;  // refusal tones in a row over the same screen
};

// The reading as a host drives it, at each wait, burst and key. While the robot thinks, the
// screen's text is read again only when some of it changed: the lights alone say nothing new.
class ScreenReading {
  public:
    // How the host puts a disk in the drive, said after a request for it: "(type /disk
    // data, then ENTER)".
    using HowToPutIn = std::function<std::string(const Disk& disk)>;

    ScreenReading(const TextOptions& options, HowToPutIn howToPutIn)
        : reader_(options), howToPutIn_(std::move(howToPutIn)) {}

    // The files saved since the last wait, the screen's new text, and how to put in the disk
    // that it asks for when that is not in the drive.
    std::string atWait(const FrameBuffer& frame, const Drive& drive);
    // The host port's news of a changed file.
    void diskFileChanged(int disk, std::string_view name) { saved_.changed(disk, name); }
    std::string atBurst(int halfPeriod, const FrameBuffer& frame);
    std::string beforeInput() { return reader_.beforeInput(); }
    std::string atEnd() { return reader_.atEnd(); }
    void typedKey(Key key) { reader_.typedKey(key); }

  private:
    TextReader reader_;
    HowToPutIn howToPutIn_;
    SpeakerReading speaker_;
    SavedFiles saved_;
    bool unread_ = false;  // text changed since the reader last read the screen
};

}  // namespace pc
