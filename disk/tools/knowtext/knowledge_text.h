// Knowledge files as text a person can read and edit, through the game's own store, writer,
// reader and candidate search.
//
// The text form: a line that starts in the first column names a thing; the indented lines
// below it are its features in the order of its feature list, written as the robot asks them:
//     IS IT <text>?          kind Is
//     DOES IT HAVE <text>?   kind Has
//     DOES IT <text>?        kind Does
//     [KIND <n>] <text>?     kind n as a number, 0 to 255 (what a dump writes for a kind that
//                            none of the three forms can say)
// Names and texts are capitals and digits in words separated by single spaces, at most 135
// characters, as a player types them; any other name or text (a file holds every byte but the
// line feed and zero) is written in double quotes, where \" is a quote, \\ a backslash and
// \xHH the byte HH, and the bytes other than 32 to 126 are always written so. One text is one
// shared feature, so it has one kind. Blank lines, trailing spaces and lines whose first
// character other than spaces is # are ignored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "game/knowledge/knowledge.h"

namespace disk {

struct TextFeature {
    game::FeatureKind kind = game::FeatureKind::Is;
    std::string text;
    int line = 0;  // in the source; 0 for knowledge read from a file
};

struct TextThing {
    std::string name;
    std::vector<TextFeature> features;
    int line = 0;
};

struct KnowledgeText {
    std::vector<TextThing> things;
};

// The same things in the same order with the same features (kinds and texts); lines aside.
bool sameKnowledge(const KnowledgeText& a, const KnowledgeText& b);

// --- The text form ---------------------------------------------------------------------------

// Reads the text form. On a line that breaks it: false, with `error` as "SOURCE:LINE: why".
bool parseKnowledgeText(std::string_view in, const std::string& source, KnowledgeText& text,
                        std::string& error);
// The same, from a stream read to its end.
bool parseKnowledgeText(std::istream& in, const std::string& source, KnowledgeText& text,
                        std::string& error);

// The text form of the knowledge, a blank line after each thing.
std::string formatKnowledgeText(const KnowledgeText& text);

// A name or feature text as the text form writes it: as it is when a player could type it,
// else in quotes with escapes.
std::string writtenText(std::string_view text);
// A feature line without its indent: IS IT RED?, or [KIND 7] RED? for a kind no question says.
std::string featureLine(game::FeatureKind kind, std::string_view text);
// Kinds 1, 2 and 3, which the robot asks as DOES IT, IS IT and DOES IT HAVE.
bool isQuestionKind(game::FeatureKind kind);

// A knowledge file as its bytes lay it out, features that no thing has included.
struct FileLayout {
    std::vector<std::string> names;
    std::vector<std::pair<game::FeatureKind, std::string>> features;
    std::vector<std::vector<std::uint8_t>> lists;  // per thing, its feature indices
    std::size_t bytesAfter = 0;                    // behind the last list
};

// False when the bytes end early or hold an index that names no feature.
bool readFileLayout(std::string_view file, FileLayout& layout);

// Why the text form cannot give back the knowledge file `file` (bytes that the game's reader
// reads) byte for byte, naming the thing or feature; empty when it can.
std::string textFormProblem(std::string_view file);

// --- The game's store ------------------------------------------------------------------------

// The store never places a record that reaches its last two bytes.
inline constexpr std::size_t kPoolRecordBytes = game::kPoolSize - 2 - game::kFirstRecordPos;

// Places the knowledge in `kb` (a fresh pool) with the store's own placement, in the order
// of the text. Refuses, naming the line, what the knowledge file or the pool cannot hold:
// the 256th thing, distinct feature or feature of one thing, the record that does not fit,
// and a game whose things have no feature at all (the game does not save one).
bool placeKnowledge(const KnowledgeText& text, const std::string& source, game::KnowledgeBase& kb,
                    std::string& error);

// What the store holds, as text (lines 0).
KnowledgeText describeKnowledge(const game::KnowledgeBase& kb);

// --- Knowledge files, through the PC's drive A -----------------------------------------------

// Saves the store as the game saves it, with `path`'s folder as the disk: into a work file,
// read back with the game's reader to make sure it gives the same knowledge, and only then
// given the name, replacing the file of that name as drive A matches names (ignoring case and
// trailing blanks). `savedAs`, when given, gets the file's path as the folder spells it. On
// failure nothing of it is left and `error` says why.
bool writeKnowledge(const game::KnowledgeBase& kb, const std::filesystem::path& path,
                    std::string& error, std::filesystem::path* savedAs = nullptr);

// Why a build from `source` may not be written as `path`: the file that drive A finds under that
// name exists and is not a regular file (a device, a FIFO, a folder, a link), or it is `source`
// itself (the same device and inode, whatever the spelling). Empty when it may.
std::string buildTargetProblem(const std::filesystem::path& path,
                               const std::filesystem::path& source);

// The longest file the game's reader can take: every byte of a thing, a feature or a link but
// the two counts holds at least a byte of the knowledge pool.
inline constexpr std::size_t kMostKnowledgeFileBytes = 2 + game::kPoolSize;

// Reads the file at `path` with the game's reader into `kb` (the pool is allocated here),
// finding it as drive A finds names; `bytes`, when given, gets the file as it was read.
bool readKnowledge(const std::filesystem::path& path, game::KnowledgeBase& kb, std::string& error,
                   std::string* bytes = nullptr);

// --- Figures and play ------------------------------------------------------------------------

struct KnowledgeFigures {
    std::size_t things = 0;
    std::size_t features = 0;  // distinct features that some thing has
    std::size_t links = 0;
    std::size_t poolBytes = 0;  // from position 0 up to `used`
};

KnowledgeFigures measureKnowledge(const game::KnowledgeBase& kb);

// The effects of the store and the search with no screen: a seeded random byte source, and
// a store-full report that is only recorded.
struct QuietEffects final : game::KnowledgeEffects {
    explicit QuietEffects(std::uint32_t seed = 1) : random(seed) {}
    std::uint8_t randomByte() override { return static_cast<std::uint8_t>(random() >> 24); }
    void showThinking() override { ++thinkingSteps; }
    void reportStoreFull() override { storeFull = true; }

    std::mt19937 random;
    long thinkingSteps = 0;
    bool storeFull = false;
};

struct Play {
    int questions = 0;
    int guesses = 0;         // the guesses until the right one, or all of them
    game::ThingRef guessed;  // the thing the player said yes to; none when the robot gave up
};

// One turn as the game plays it, with a player who answers truly for `inMind`: questions
// from pickQuestion, each answered by whether the thing has the feature and followed by
// eliminate, then the guesses of firstCandidate.
Play playTruthfully(game::KnowledgeBase& kb, game::KnowledgeEffects& effects,
                    game::ThingRef inMind);

// Pairs of things with the same set of features (the later one can never be guessed).
std::vector<std::pair<game::ThingRef, game::ThingRef>> sameFeatureSets(
    const game::KnowledgeBase& kb);

// --- Links that carry a game ------------------------------------------------------------------

// A game handed out as a link to the page carries its password and its file in the link's
// fragment, which the browser sends to no server: "#game=NAME.DATA", NAME the password with
// its spaces as %20, DATA the file's bytes in base64url without padding.
inline constexpr std::string_view kGameLinkKey = "#game=";

// The password a file named `name` is saved under (capitals; trailing blanks are no part of
// a name), or empty with `error` when no player can type it or it is the built-in game's.
std::string linkPassword(std::string_view name, std::string& error);

// The fragment for the file `bytes` saved under `password` (as linkPassword gives it).
std::string gameLinkFragment(std::string_view password, std::string_view bytes);

// Reads a fragment ("#game=..." or "game=..."): the password and the file's bytes, when the
// file is a game the robot can play (the game's reader takes it, and a player could have
// typed every name and feature); else false and why.
bool readGameLink(std::string_view fragment, std::string& password, std::string& bytes,
                  std::string& error);

}  // namespace disk
