// The screen read as a conversation, by the hosts that say it in words (text, browser). Rows
// that the message writer only wrapped are joined, the line being typed is told apart by the
// line input's cursor, and only what changed from one wait to the next is said again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/frame.h"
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

ScreenText readScreenText(const ScreenCells& cells);

struct TextOptions {
    bool echo = true;      // say the typed line once it is taken
    bool thinking = true;  // "(thinking)" once a thinking span starts
    bool beep = true;      // "(beep)" for a refused key
    bool bell = false;     // a BEL for a refused key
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
    // ENTER takes them; without, a line counts as taken once the input area is empty.
    void typedKey(bool enter) {
        knowsKeys_ = true;
        enterTyped_ = enterTyped_ || enter;
    }

  private:
    std::string typedLine(const ScreenText& now);
    std::string heldLine();
    std::string newParagraphs(const std::vector<Paragraph>& now);
    std::string thinkingNote();

    TextOptions options_;
    std::vector<Paragraph> shown_;  // the paragraphs as last said
    std::string typed_;             // the line being typed, as last seen
    std::string saidTyped_;         // the typed line as last said
    int beeps_ = 0;
    bool inThinkingSpan_ = false;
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
    };
    // A burst starts; `frame` is the screen as it is then.
    Heard burst(int halfPeriod, const FrameBuffer& frame);
    // The program waits for a key: true when it thought since the last burst.
    bool atWait(const FrameBuffer& frame);

  private:
    bool thoughtSince(const FrameBuffer& frame) const;

    FrameBuffer last_{};
    bool burstSinceWait_ = false;
    int shortTones_ = 0;  // refusal tones in a row over the same screen
};

}  // namespace pc
