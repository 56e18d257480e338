// One scan of each reply table and of the three statement tables over a typed line of the
// longest kind: 135 characters, 68 words, none of which any pattern takes, so every pattern of
// a table is tried. The counter `depth` is the deepest recursion of the matcher in that scan.
// Goal: at most 5 us for the scan of the yes table and of the no table.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "game/language/language.h"

using namespace game;

namespace {

struct NoEffects : ScanEffects {
    void clearQuestionWindow() override {}
    void showThinking() override {}
};

std::string longestLine(const char* first) {
    std::string line = first;
    while (line.size() + 2 <= kLineCapacity) line += " Z";
    return line;
}

const std::string missLine = longestLine("Z");  // 68 words

void countLine(benchmark::State& state, const std::string& line) {
    int words = 0;
    for (const char* p = skipBlanks(line.c_str()); *p; p = nextWord(p)) ++words;
    state.counters["chars"] = static_cast<double>(line.size());
    state.counters["words"] = words;
}

int deepestRecursion(PatternTable table, const char* text) {
    MatchProbe probe;
    WordsText capture;
    for (const char* pattern : table) {
        if (pattern == nullptr) continue;
        if (*pattern == 0) break;
        capture.clear();
        matchPattern(pattern, text, capture, probe);
    }
    return probe.deepest;
}

void scanTable(benchmark::State& state, PatternTable table, const std::string& line,
               double goalMicros = 0) {
    NoEffects effects;
    WordsText capture;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bool matched = scanPatternTable(table, line.c_str(), capture, effects);
        benchmark::DoNotOptimize(matched);
        benchmark::ClobberMemory();
    }
    const double micros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count() /
        static_cast<double>(state.iterations());
    // Judged on the long runs, not on the first short one that sizes them.
    if (goalMicros > 0 && state.iterations() > 1000 && micros > goalMicros)
        state.SkipWithError("slower than the goal of 5 us");
    state.counters["depth"] = deepestRecursion(table, line.c_str());
    countLine(state, line);
}

void BM_ScanYesTable(benchmark::State& state) {
    scanTable(state, kYesReplyTable, missLine, 5);
}
void BM_ScanNoTable(benchmark::State& state) {
    scanTable(state, kNoReplyTable, missLine, 5);
}
void BM_ScanLeadingWordsTable(benchmark::State& state) {
    scanTable(state, kLeadingWordsTable, missLine);
}

void scanStatements(benchmark::State& state, StatementFamily family) {
    StatementTable table = buildStatementTable(family, "BASEBALL");
    auto entries = table.entries();
    scanTable(state, entries, missLine);
}

void BM_ScanIsTable(benchmark::State& state) {
    scanStatements(state, StatementFamily::Is);
}
void BM_ScanHasTable(benchmark::State& state) {
    scanStatements(state, StatementFamily::Has);
}
void BM_ScanDoesTable(benchmark::State& state) {
    scanStatements(state, StatementFamily::Does);
}

// Whole parses (building the patterns, the scan and the second tests) of sentences that match
// with the longest capture.
using Parser = bool (*)(TextView, TextView, TextSpan, ScanEffects&) noexcept;

void parse(benchmark::State& state, Parser parser, StatementFamily family, const char* lead) {
    NoEffects effects;
    WordsText result;
    std::string line = longestLine(lead);
    for (auto _ : state) {
        bool found = parser(line.c_str(), "BASEBALL", result, effects);
        benchmark::DoNotOptimize(found);
        benchmark::ClobberMemory();
    }
    StatementTable table = buildStatementTable(family, "BASEBALL");
    state.counters["depth"] = deepestRecursion(table.entries(), line.c_str());
    countLine(state, line);
}

// Leads of odd length, so that the single-letter words fill the line to 135 characters.
void BM_ParseIsStatement(benchmark::State& state) {
    parse(state, parseIsStatement, StatementFamily::Is, "IT IS Z");
}
void BM_ParseHasStatement(benchmark::State& state) {
    parse(state, parseHasStatement, StatementFamily::Has, "IT HAS ZZ");
}
void BM_ParseDoesStatement(benchmark::State& state) {
    parse(state, parseDoesStatement, StatementFamily::Does, "IT ZZ");
}

}  // namespace

BENCHMARK(BM_ScanYesTable);
BENCHMARK(BM_ScanNoTable);
BENCHMARK(BM_ScanLeadingWordsTable);
BENCHMARK(BM_ScanIsTable);
BENCHMARK(BM_ScanHasTable);
BENCHMARK(BM_ScanDoesTable);
BENCHMARK(BM_ParseIsStatement);
BENCHMARK(BM_ParseHasStatement);
BENCHMARK(BM_ParseDoesStatement);

BENCHMARK_MAIN();
