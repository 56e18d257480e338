// The table scan, the yes/no classification, the leading words of a name and the commands.
#include "game/language/language.h"

namespace game {

// Matches text against pattern tables row by row. The scan ends at the first match or at an empty
// string, skips null rows but still shows thinking for them, and clears the capture when nothing
// matches. The yes/no tests ignore the captured words, and the command lookup matches without any
// effects.
bool scanPatternTable(PatternTable table, TextView text, TextSpan capture,
                      ScanEffects& effects) noexcept {
    effects.clearQuestionWindow();
    for (const char* pattern : table) {
        if (pattern != nullptr && *pattern == 0) break;
        if (pattern != nullptr && matchAndCapture(pattern, text, capture)) return true;
        effects.showThinking();
    }
    capture.clear();
    return false;
}

bool isYesReply(TextView text, ScanEffects& effects) noexcept {
    WordsText scratch;
    return scanPatternTable(kYesReplyTable, text, scratch, effects);
}

bool isNoReply(TextView text, ScanEffects& effects) noexcept {
    WordsText scratch;
    return scanPatternTable(kNoReplyTable, text, scratch, effects);
}

void stripNamePrefix(TextSpan name, ScanEffects& effects) noexcept {
    while (lastChar(name) == ' ') dropLastChar(name);
    // A failed scan clears its capture, so scanning straight into the name would lose it.
    WordsText capture;
    if (scanPatternTable(kLeadingWordsTable, name, capture, effects)) copyText(name, capture);
}

Command findCommand(TextView reply) noexcept {
    constexpr Command commands[] = {Command::Help, Command::Save, Command::Quit};
    // The row number pairs a command with its patterns, so both lists must keep the same order.
    for (std::size_t row = 0; row < std::size(commands); ++row) {
        for (const char* pattern : kCommandPatterns[row]) {
            if (matchPattern(pattern, reply)) return commands[row];
        }
    }
    return Command::None;
}

}  // namespace game
