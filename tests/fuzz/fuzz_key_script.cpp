// libFuzzer target: any bytes as a key script. Besides the sanitizers, every input is checked
// against what the syntax promises: a script that parses writes back, item by item, into a
// script that parses to the same items; a plain run of characters is one key each; an error
// names a place inside the text and a bad text that stands there.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pc/devices/keys.h"
#include "pc/hosts/shared/keyscript.h"
#include "pc/hosts/shared/keyscript_detail.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "key script: %s\n", what);
    std::abort();
}

bool operator==(const pc::ScriptItem& a, const pc::ScriptItem& b) {
    return a.kind == b.kind && a.key == b.key && a.disk == b.disk;
}

// The items written back as a script.
std::string writeBack(const std::vector<pc::ScriptItem>& items) {
    std::string text;
    for (const pc::ScriptItem& item : items) {
        switch (item.kind) {
            case pc::ScriptItem::Kind::Key:
                text += pc::keyName(item.key);
                break;
            case pc::ScriptItem::Kind::Swap:
                text += "<swap>";
                break;
            case pc::ScriptItem::Kind::Disk:
                text += "<Disk:" + std::to_string(item.disk) + ">";
                break;
            case pc::ScriptItem::Kind::Eject:
                text += "<EJECT>";
                break;
        }
    }
    return text;
}

// Printable ASCII without the characters the syntax gives a meaning.
bool isPlainRun(std::string_view text) {
    for (const char c : text)
        if (c < 32 || c > 126 || c == '<') return false;
    return true;
}

// The lines of the text as the parser counts them (a line feed ends a line).
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<pc::ScriptItem> items;
    std::vector<pc::ScriptPosition> positions;
    pc::ScriptError error;
    const bool parsed = pc::parseKeyScript(text, items, positions, error);

    if (parsed) {
        if (positions.size() != items.size()) fail("an item without a position");
        for (const pc::ScriptItem& item : items)
            if (item.kind == pc::ScriptItem::Kind::Disk && item.disk < 1)
                fail("a disk number below 1");
        const std::string again = writeBack(items);
        std::vector<pc::ScriptItem> reparsed;
        pc::ScriptError reparseError;
        if (!pc::parseKeyScript(again, reparsed, reparseError))
            fail("the written-back script fails");
        if (reparsed.size() != items.size()) fail("the written-back script has other items");
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!(reparsed[i] == items[i])) fail("an item changed when written back");
        if (isPlainRun(text)) {
            if (items.size() != text.size()) fail("a plain character is not one key");
            for (std::size_t i = 0; i < text.size(); ++i)
                if (!(items[i].key == pc::charKey(static_cast<std::uint8_t>(text[i]))))
                    fail("a plain character is another key");
        }
        return 0;
    }

    if (isPlainRun(text)) fail("a plain run of characters is refused");
    if (error.text.empty()) fail("an error without its text");
    if (pc::describeScriptError(error).empty()) fail("an error without a reason");
    const std::vector<std::string_view> lines = linesOf(text);
    if (error.line < 1 || static_cast<std::size_t>(error.line) > lines.size())
        fail("an error on a line the text does not have");
    // Columns count characters; a line has at least as many bytes as characters.
    const std::string_view line = lines[static_cast<std::size_t>(error.line - 1)];
    if (error.column < 1 || static_cast<std::size_t>(error.column) > line.size() + 1)
        fail("an error in a column the line does not have");
    // A bad character is written as \xNN; any other bad text is a part of its line.
    std::string_view bad = error.text;
    if (bad.ends_with("...")) bad.remove_suffix(3);  // a long text is cut
    if (!bad.starts_with("\\x") && line.find(bad) == std::string_view::npos)
        fail("the bad text is not on its line");
    return 0;
}
