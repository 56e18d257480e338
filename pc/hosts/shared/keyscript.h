// Key scripts: the keys of a headless run, with drive actions and comments.
#pragma once

#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/keys.h"

namespace pc {

struct ScriptItem {
    enum class Kind { Key, Swap, Disk, Eject };
    Kind kind = Kind::Key;
    Key key{};
    int disk = 0;  // for Kind::Disk, counted from 1
};

struct ScriptError {
    enum class Kind {
        NotUtf8,
        NoSuchCharacter,  // beyond U+00FF
        Unclosed,
        UnknownKey,
        BadCode,
        CodeOutOfRange,
        BadDisk,
        DiskOutOfRange,
    };
    Kind kind = Kind::UnknownKey;
    int line = 0;      // from 1
    int column = 0;    // from 1, in characters
    std::string text;  // the bad text as written (a long one cut, ending in "...")
};

// Where an item stands in the script, for messages about it after it is read.
struct ScriptPosition {
    int line = 0;
    int column = 0;
    std::string text;  // as written: "H", "<DISK:3>", "\n"
};

// Reads a script item by item as they are asked for, holding only the item at hand: any
// length, and a script that never ends, takes little memory.
class KeyScriptReader {
  public:
    explicit KeyScriptReader(std::streambuf& in) : in_(in) {}

    enum class Next { Item, End, Error };
    Next next(ScriptItem& item);
    // The item that next() returned last.
    const ScriptPosition& position() const { return position_; }
    const ScriptError& error() const { return error_; }

  private:
    struct Char {
        char32_t codePoint = 0;
        std::string bytes;
    };
    bool readChar(Char& ch, int column);
    Next fail(ScriptError::Kind kind, int column, std::string text);
    Next escape(ScriptItem& item, bool& comment);

    std::streambuf& in_;
    int line_ = 1;
    int column_ = 1;
    bool started_ = false;
    bool lineHasComment_ = false;
    bool lineHasMore_ = false;  // a key or a drive action
    ScriptPosition position_;
    ScriptError error_;
};

// The key as a key script writes it: "H", "<ENTER>", "<LEFT>", "<CODE:32>" for a space.
std::string keyName(Key key);

// Parses a whole script. On failure returns false and fills `error`.
bool parseKeyScript(std::string_view text, std::vector<ScriptItem>& items, ScriptError& error);
// The same, also giving the position of every item.
bool parseKeyScript(std::string_view text, std::vector<ScriptItem>& items,
                    std::vector<ScriptPosition>& positions, ScriptError& error);

// Why the text of a parse error is bad, in a few words ("unknown key", ...).
std::string_view describeScriptError(const ScriptError& error);

}  // namespace pc
