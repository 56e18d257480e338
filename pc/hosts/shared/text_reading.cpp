#include "pc/hosts/shared/text_reading.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

namespace pc {

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 40;
// The texts of both programs end by this column; a row is wrapped onto one starting at the
// margin, or, behind a full row, one column right of it (a text that begins with a space).
constexpr int kRightColumn = 36;
constexpr int kMarginColumn = 3;
// A row that starts this far right is indented or centred: a heading, not wrapped text.
constexpr int kIndentColumn = 5;
constexpr char kCursor = '_';
// The line input's refusal: three tones of this half-period.
constexpr int kRefusalHalfPeriod = 100;
constexpr int kRefusalTones = 3;

using Kind = CellReading::Kind;

struct RowText {
    int start = -1;  // the first and last text cell; -1 without text
    int end = -1;
    int cursor = -1;   // the column of the line input's cursor, taken off the text
    std::string text;  // cells start..end, blanks and picture cells as spaces
    bool hasText() const { return start >= 0; }
};

RowText readRow(const std::array<CellReading, kColumns>& cells) {
    RowText row;
    int first = -1, last = -1;
    for (int c = 0; c < kColumns; ++c) {
        if (cells[c].kind != Kind::Text) continue;
        if (first < 0) first = c;
        last = c;
    }
    if (last >= 0 && cells[last].ch == kCursor) {
        row.cursor = last;
        do --last;
        while (last >= first && cells[last].kind != Kind::Text);
        if (last < first) return row;
    }
    if (first < 0) return row;
    row.start = first;
    row.end = last;
    for (int c = first; c <= last; ++c) row.text += cells[c].kind == Kind::Text ? cells[c].ch : ' ';
    return row;
}

int firstWordLength(const RowText& row) {
    const auto space = row.text.find(' ');
    return static_cast<int>(space == std::string::npos ? row.text.size() : space);
}

bool endsSentence(const RowText& row) {
    const char last = row.text.back();
    return last == '.' || last == '!' || last == '?';
}

// Whether `below` only continues `above`: the message writer moved the first word of
// `below` down because it did not fit behind `above`. A line break in the text that falls
// where a word would not have fitted either cannot be told from a wrap, and is joined.
bool wrappedOnto(const RowText& above, const RowText& below) {
    if (above.end >= kRightColumn) return below.start <= kMarginColumn + 1;
    if (above.start >= kIndentColumn || below.start > kMarginColumn) return false;
    // Sentences end with two spaces, and the line breaks at the second.
    const int gap = endsSentence(above) ? 2 : 1;
    return above.end + gap + firstWordLength(below) > kRightColumn;
}

// A row that is one word from the margin to the right column: the writer cut a longer word
// there, and the word goes on in the row below.
bool cutInAWord(const RowText& row) {
    return row.start <= kMarginColumn && row.end >= kRightColumn &&
           row.text.find(' ') == std::string::npos;
}

// Whether the rows between two texts are blank where the texts stand (a blank line of the
// text), rather than holding a picture (a frame between screen regions).
bool blankBetween(const ScreenCells& cells, const std::array<RowText, kRows>& rows, int top,
                  int bottom) {
    const int from = std::min(rows[top].start, rows[bottom].start);
    const int to = std::max(rows[top].end, rows[bottom].end);
    for (int r = top + 1; r < bottom; ++r)
        for (int c = from; c <= to; ++c)
            if (cells[r][c].kind != Kind::Blank && c != rows[r].cursor) return false;
    return true;
}

// `text` begins with `head` and a word break.
bool continues(std::string_view text, std::string_view head) {
    return !head.empty() && text.size() > head.size() && text.substr(0, head.size()) == head &&
           text[head.size()] == ' ';
}

std::string_view trimmedFront(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// The 16 bytes of one 8 x 8 cell differ between the frames.
bool cellDiffers(const FrameBuffer& a, const FrameBuffer& b, int row, int column) {
    for (int line = row * 8; line < row * 8 + 8; ++line) {
        const int offset = lineOffset(line) + column * 2;
        if (a[offset] != b[offset] || a[offset + 1] != b[offset + 1]) return true;
    }
    return false;
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// The text before `end` closes a sentence: . ! or ?, then perhaps closing quotes or brackets.
bool closesSentence(std::string_view text, std::size_t end) {
    while (end > 0 && (text[end - 1] == '\'' || text[end - 1] == '"' || text[end - 1] == ')'))
        --end;
    return end > 0 && (text[end - 1] == '.' || text[end - 1] == '!' || text[end - 1] == '?');
}

// Where the gap of blanks at `at` ends, when it is one between columns; else npos.
std::size_t columnGapEnd(std::string_view text, std::size_t at) {
    if (at == 0 || text[at] != ' ' || text[at - 1] == ' ') return std::string_view::npos;
    std::size_t end = at;
    while (end < text.size() && text[end] == ' ') ++end;
    const std::size_t blanks = end - at;
    if (end == text.size() || blanks < 2) return std::string_view::npos;
    if (blanks == 2 && closesSentence(text, at)) return std::string_view::npos;
    return end;
}

bool hasColumnGap(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (columnGapEnd(text, i) != std::string_view::npos) return true;
    return false;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (isLower(c)) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Q.U.I.R.K.O.: single letters, each behind a dot, spelled as the game spells them.
bool isDottedWord(std::string_view letters) {
    if (letters.size() < 3) return false;
    for (std::size_t i = 0; i < letters.size(); ++i)
        if ((i % 2 == 0) != (isUpper(letters[i]) || isLower(letters[i])) ||
            (i % 2 == 1 && letters[i] != '.'))
            return false;
    return true;
}

// The word without the punctuation around it (the dots of a dotted word kept).
std::string_view wordCore(std::string_view word, std::size_t& first) {
    std::size_t last = word.size();
    first = 0;
    while (first < last && !isAlnum(word[first])) ++first;
    while (last > first && !isAlnum(word[last - 1]) && word[last - 1] != '.') --last;
    return word.substr(first, last - first);
}

// Words a synthesizer spells letter by letter, said as the words they stand for.
constexpr std::pair<std::string_view, std::string_view> kSpokenAs[] = {{"ESC", "escape"},
                                                                       {"OK", "okay"}};

// One word of capitals for the ear; `previous` is the word before it, lower case.
std::string spokenWord(std::string_view word, std::string_view previous, bool startsSentence) {
    std::size_t first = 0;
    const std::string_view core = wordCore(word, first);
    const std::size_t last = first + core.size();
    std::string lowered(word);
    for (char& c : lowered)
        if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    std::string_view bare = core;
    while (!bare.empty() && bare.back() == '.') bare.remove_suffix(1);
    if (isDottedWord(core) || (bare == "A" && previous.starts_with("drive")))
        return std::string(word);
    std::string middle = lowered.substr(first, last - first);
    for (const auto& [capitals, spoken] : kSpokenAs)
        if (bare == capitals) middle = std::string(spoken) + std::string(core.substr(bare.size()));
    std::string out = std::string(word.substr(0, first)) + middle + lowered.substr(last);
    const std::size_t letter = out.find_first_of("abcdefghijklmnopqrstuvwxyz");
    const bool pronoun = bare == "I" || core.starts_with("I'");
    if (letter != std::string::npos && (startsSentence || (pronoun && letter == first)))
        out[letter] = static_cast<char>(out[letter] - 'a' + 'A');
    return out;
}

}  // namespace

std::string spokenText(std::string_view text, const std::vector<std::string>& names) {
    static constexpr std::string_view kYesNo = "(Y/N)";
    std::string out;
    std::string previous;  // the last word, lower case
    bool sentenceStart = true;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            const std::size_t gapEnd = columnGapEnd(text, i);
            if (gapEnd != std::string_view::npos) {
                out += ", ";
                i = gapEnd;
                continue;
            }
            out += ' ';
            ++i;
            continue;
        }
        if (text.substr(i).starts_with(kYesNo)) {
            out += "(yes or no)";
            i += kYesNo.size();
            sentenceStart = false;
            continue;
        }
        // A name the player typed, shown in capitals at word breaks, reads as typed.
        bool named = false;
        for (const std::string& name : names) {
            const std::size_t end = i + name.size();
            if (end > text.size() || (end < text.size() && isAlnum(text[end])) ||
                text.substr(i, name.size()) != upper(name))
                continue;
            out += name;
            // A sentence starts with a capital, whatever case the name was typed in.
            if (sentenceStart && isLower(name[0]))
                out[out.size() - name.size()] = static_cast<char>(name[0] - 'a' + 'A');
            previous = name;
            sentenceStart = closesSentence(text, end);
            i = end;
            named = true;
            break;
        }
        if (named) continue;
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(i, end - i);
        const bool capitals = std::none_of(word.begin(), word.end(), isLower) &&
                              std::any_of(word.begin(), word.end(), isUpper);
        const std::string spoken =
            capitals ? spokenWord(word, previous, sentenceStart) : std::string(word);
        out += spoken;
        previous = spoken;
        for (char& c : previous)
            if (isUpper(c)) c = static_cast<char>(c - 'A' + 'a');
        // A dotted word ends a sentence only where the game leaves two blanks behind it.
        std::size_t first = 0;
        sentenceStart = closesSentence(text, end) && (!isDottedWord(wordCore(word, first)) ||
                                                      text.substr(end).starts_with("  "));
        i = end;
    }
    return out;
}

ScreenText readScreenText(const ScreenCells& cells) {
    std::array<RowText, kRows> rows;
    for (int r = 0; r < kRows; ++r) rows[r] = readRow(cells[r]);

    ScreenText screen;
    // The typed line: the row that ends in the cursor, or the row above one where the
    // cursor stands alone at the margin (a line that filled its row).
    int typedRow = -1;
    for (int r = 0; r < kRows && !screen.typing; ++r) {
        if (rows[r].cursor < 0) continue;
        screen.typing = true;
        if (rows[r].hasText())
            typedRow = r;
        else if (rows[r].cursor <= kMarginColumn && r > 0 && rows[r - 1].hasText())
            typedRow = r - 1;
    }

    std::vector<Paragraph>& out = screen.paragraphs;
    int previous = -1;  // the last row with text
    for (int r = 0; r < kRows; ++r) {
        if (!rows[r].hasText()) continue;
        if (previous >= 0 && previous == r - 1 && wrappedOnto(rows[previous], rows[r]) &&
            !hasColumnGap(rows[previous].text) && !hasColumnGap(rows[r].text)) {
            if (!cutInAWord(rows[previous])) out.back().text += ' ';
            out.back().text += rows[r].text;
            out.back().lastRow = r;
        } else {
            Paragraph p;
            p.firstRow = p.lastRow = r;
            p.text = rows[r].text;
            p.blankBefore =
                previous >= 0 && r - previous > 1 && blankBetween(cells, rows, previous, r);
            out.push_back(std::move(p));
        }
        previous = r;
    }
    if (typedRow >= 0 && !out.empty()) {
        for (auto it = out.begin(); it != out.end(); ++it) {
            if (it->lastRow != typedRow) continue;
            screen.typed = std::move(it->text);
            out.erase(it);
            break;
        }
    }
    return screen;
}

void TextReader::typedKey(Key key) {
    knowsKeys_ = true;
    thoughtThisTurn_ = false;
    if (key.code == kEnter) {
        enterTyped_ = true;
    } else if (key.code == kBackspace || key == Key{0, scan::kLeft}) {
        if (!keys_.empty()) keys_.pop_back();
    } else if (key.code == kEscape) {
        keys_.clear();
    } else if (key.code >= ' ' && key.code < 127) {
        keys_ += static_cast<char>(key.code);
    }
}

std::string TextReader::said(std::string_view text) const {
    return options_.speech ? spokenText(text, names_) : std::string(text);
}

std::string TextReader::heldLine() {
    std::string out;
    if (options_.echo && !typed_.empty() && typed_ != saidTyped_) {
        // The screen shows the line in capitals; the keys say how it was typed, unless they
        // were capitals too.
        const bool asTyped =
            upper(keys_) == typed_ && std::any_of(keys_.begin(), keys_.end(), isLower);
        out += !options_.speech ? typed_ : asTyped ? keys_ : said(typed_);
        out += '\n';
    }
    saidTyped_ = typed_;
    // The refusals of one line in one note: a line typed past the end of the input area is
    // refused key after key.
    if (beeps_ > 0) {
        if (options_.bell) out += '\a';
        // Appended piece by piece: "(" + std::string trips GCC 12's -Wrestrict at -O3.
        if (options_.beep && beeps_ == 1)
            out += "(beep)\n";
        else if (options_.beep)
            out.append("(").append(std::to_string(beeps_)).append(" beeps)\n");
    }
    beeps_ = 0;
    return out;
}

// The typed line is said once the program has taken it, with the refusals heard while it
// was typed.
std::string TextReader::typedLine(const ScreenText& now) {
    const bool taken = knowsKeys_ ? enterTyped_ : now.typed.empty();
    enterTyped_ = false;
    if (now.typing && !taken) {
        typed_ = now.typed;
        return {};
    }
    std::string out = heldLine();
    if (options_.speech && upper(keys_) == typed_ && keys_ != typed_ &&
        std::any_of(keys_.begin(), keys_.end(), isLower) && keys_.size() > 1 &&
        std::find(names_.begin(), names_.end(), keys_) == names_.end())
        names_.push_back(keys_);
    if (!knowsKeys_) thoughtThisTurn_ = false;
    keys_.clear();
    typed_.clear();
    saidTyped_.clear();
    return out;
}

std::string TextReader::beforeInput() {
    return heldLine();
}

std::string TextReader::thinkingNote() {
    if (inThinkingSpan_) return {};
    inThinkingSpan_ = true;
    if (options_.speech && thoughtThisTurn_) return {};
    thoughtThisTurn_ = true;
    return options_.thinking ? "(thinking)\n" : "";
}

std::string TextReader::newParagraphs(const std::vector<Paragraph>& now) {
    std::string out;
    std::size_t lastSaid = now.size();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Paragraph& p = now[i];
        std::string_view say = p.text;
        for (const Paragraph& old : shown_) {
            if (old.firstRow != p.firstRow) continue;
            if (old.text == p.text) say = {};
            // Text written behind what was said already: only the rest is new.
            if (continues(p.text, old.text)) say = trimmedFront(say.substr(old.text.size()));
            break;
        }
        if (say.empty()) continue;
        if (p.blankBefore && lastSaid + 1 == i) out += '\n';
        out += said(say);
        out += '\n';
        lastSaid = i;
    }
    shown_ = now;
    return out;
}

std::string TextReader::atWait(const ScreenCells& cells, bool thinking) {
    const ScreenText now = readScreenText(cells);
    std::string out = typedLine(now);
    if (thinking) out += thinkingNote();
    out += newParagraphs(now.paragraphs);
    inThinkingSpan_ = false;
    return out;
}

std::string TextReader::atThinking(const ScreenCells& cells) {
    const ScreenText now = readScreenText(cells);
    std::string out = typedLine(now);
    out += newParagraphs(now.paragraphs);
    // Text shown while thinking ends the span: the thinking after it is a new one.
    if (!out.empty()) inThinkingSpan_ = false;
    return out + thinkingNote();
}

// The rows whose pixels changed are read again; the others keep their cells.
SpeakerReading::Changes SpeakerReading::take(const FrameBuffer& frame) {
    Changes changes;
    for (int r = 0; r < kRows; ++r) {
        bool rowChanged = false;
        for (int line = r * 8; line < r * 8 + 8 && !rowChanged; ++line)
            rowChanged = std::memcmp(last_.data() + lineOffset(line),
                                     frame.data() + lineOffset(line), kScreenWidth / 4) != 0;
        if (!rowChanged) continue;
        changes.any = true;
        std::array<CellReading, kColumns> now;
        readScreenRow(frame, r, now);
        for (int c = 0; c < kColumns; ++c) {
            if (!cellDiffers(last_, frame, r, c)) continue;
            const bool pictureNow = now[c].kind == Kind::Other;
            changes.picture = changes.picture || pictureNow;
            changes.text = changes.text || !pictureNow || cells_[r][c].kind != Kind::Other;
        }
        cells_[r] = now;
        for (int line = r * 8; line < r * 8 + 8; ++line)
            std::memcpy(last_.data() + lineOffset(line), frame.data() + lineOffset(line),
                        kScreenWidth / 4);
    }
    return changes;
}

SpeakerReading::Heard SpeakerReading::burst(int halfPeriod, const FrameBuffer& frame) {
    Heard heard;
    const Changes changes = take(frame);
    heard.thinking = burstSinceWait_ && changes.picture;
    heard.textChanged = changes.text;
    if (halfPeriod != kRefusalHalfPeriod) {
        shortTones_ = 0;
    } else if (shortTones_ > 0 && !changes.any) {
        ++shortTones_;
    } else {
        shortTones_ = 1;
    }
    if (shortTones_ == kRefusalTones) {
        heard.refusedKey = true;
        shortTones_ = 0;
    }
    burstSinceWait_ = true;
    return heard;
}

bool SpeakerReading::atWait(const FrameBuffer& frame) {
    const bool pictureChanged = take(frame).picture;
    const bool thought = burstSinceWait_ && pictureChanged;
    burstSinceWait_ = false;
    shortTones_ = 0;
    return thought;
}

std::string wrapToWidth(std::string_view text, int columns) {
    if (columns <= 0) return std::string(text);
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        for (;;) {
            // Where the line passes the width, counting characters, not bytes.
            std::size_t past = 0;
            for (int cells = 0; past < line.size(); ++past)
                if ((static_cast<unsigned char>(line[past]) & 0xC0) != 0x80 && cells++ == columns)
                    break;
            if (past >= line.size()) break;
            std::size_t space = line.rfind(' ', past);
            // A word longer than the line overflows it, and the line breaks after it.
            if (space == std::string_view::npos || space == 0) space = line.find(' ', past);
            if (space == std::string_view::npos) break;
            out += line.substr(0, space);
            out += '\n';
            line.remove_prefix(space + 1);
        }
        out += line;
        if (end < text.size()) out += '\n';
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

std::string ScreenReading::atWait(const FrameBuffer& frame, const Drive& drive) {
    // A save is told before what the program shows after it, behind the line that led to it.
    std::string out = saved_.atWait(drive);
    if (!out.empty()) out = reader_.beforeInput() + out;
    const bool thought = speaker_.atWait(frame);
    unread_ = false;
    const std::string text = reader_.atWait(speaker_.cells(), thought);
    out += text;
    const int wanted = requestedDisk(text, drive);
    if (howToPutIn_ && wanted >= 0 && wanted != drive.current)
        out += howToPutIn_(drive.disks[wanted]);
    return out;
}

std::string ScreenReading::atBurst(int halfPeriod, const FrameBuffer& frame) {
    const SpeakerReading::Heard heard = speaker_.burst(halfPeriod, frame);
    if (heard.refusedKey) reader_.refusedKey();
    unread_ = unread_ || heard.textChanged;
    if (!heard.thinking || (reader_.inThinkingSpan() && !unread_)) return {};
    unread_ = false;
    return reader_.atThinking(speaker_.cells());
}

}  // namespace pc
