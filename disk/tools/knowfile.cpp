// The knowledge-file tool: knowledge files of the game as text, and back, with the game's own
// store, writer and reader; and a check that plays every thing of a file.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "disk/tools/knowfile_commands.h"
#include "disk/tools/knowtext/knowledge_text.h"
#include "game/saved/knowledge_codec.h"
#include "pc/devices/drive.h"
#include "pc/hosts/shared/settings_detail.h"

namespace {

// Converts the game's knowledge files to text and back, and plays or pictures them from the
// command line. main picks a command by the first argument and returns its status: 0 for success,
// 1 when a file or game fails, 2 for wrong usage. build parses a text, places it in a
// KnowledgeBase and writes that; dump goes the other way, and prints only after rebuilding the
// same bytes from its own text; check plays the things of a file with seeded turns. Each of these
// fills a KnowledgeBase of its own, so no state passes between commands. Complaints go to standard
// error, results to standard output.
constexpr const char* kUsage = R"(usage:
  knowfile build TEXT FILE   make the knowledge file FILE from the text TEXT
  knowfile dump FILE         print the knowledge file FILE as text
  knowfile check FILE [--seeds N] [--pool-at-most BYTES] [--each]
                             play every thing of FILE as a truthful player would
  knowfile draw FILE [--png] [PICTURE]
                             draw what FILE's robot knows as a table, in SVG (or PNG),
                             into PICTURE or standard output
  knowfile link FILE [PAGE-URL]
                             print the link that hands FILE out with the page
  knowfile --help            this text
  knowfile --version         the version

A knowledge file is a game of THE QUIZZATRON: the things the robot knows and their
features. The game saves one under its password (the file's name is the password, at most
8 characters) and opens it again with REMEMBER; GAMES on the program disk is the built-in
game. To prepare a game for a class, write it as text, build it into a file named by a
password, and put the file on the data disk.

The text, one thing after another:

  TENNIS BALL
      IS IT A BALL?
      IS IT FUZZY?
      DOES IT HAVE A SEAM?
      DOES IT BOUNCE?

- A line that starts in the first column names a thing. Things are kept in this order,
  which is the order in which the robot guesses them.
- The indented lines below a name are the thing's features, in the order in which the robot
  asks them, written as its questions: IS IT ...?, DOES IT HAVE ...?, DOES IT ...?. What a
  player would teach as IT IS ROUND is IS IT ROUND?, IT HAS A SEAM is DOES IT HAVE A SEAM?,
  IT BOUNCES is DOES IT BOUNCE?.
- Names and feature texts are capitals and digits in words separated by single spaces, at
  most 135 characters, as a player could type them. The same text under several things is
  one feature they share, and it has one kind. A DOES IT text cannot begin with HAVE.
- Blank lines, spaces at the end of a line and lines that start with # are ignored.
- Any other name or text is written in double quotes, as dump writes what a player could not
  type (a damaged file, or one made by another program): inside the quotes \" is a quote,
  \\ a backslash and \xHH the byte HH in hexadecimal; every byte other than 32 to 126 is
  written \xHH. So "#B" is a thing named #B, "" one with an empty name, "BALL " one whose
  name ends in a blank, "A\x0DB" one with a carriage return, "CAF\xC9" one with the byte
  201, and IS IT "*"? a feature whose text is a star. A file holds no line feed and no zero
  byte in a text.
- [KIND N] TEXT? is a feature of kind N (0 to 255) as a number: dump writes it for a kind
  that none of the three questions says, which the robot asks as the text alone (build
  notes it), and for a DOES IT text beginning with HAVE (kind 1).

draw writes a table with a row per thing and a column per feature, headed by the question
it makes, and a mark where the thing has it; its legend names the things that no question
tells apart (=), the things with no feature of their own (*), and the features that no
thing (0) or every thing (A) has. One picture however large: scroll and zoom it.

link prints PAGE-URL#game=NAME.DATA: the file's password and its bytes (base64url) in the
link's fragment, which a browser sends to no server. Opened, the page shows the game and
offers to put it on its data disk. Without PAGE-URL it prints the fragment, to put behind
the page's address.

How the robot plays: it picks at random a thing that is still possible and asks its first
feature not yet asked; a yes rules out the things without the feature, a no the things with
it. When nothing is left to ask it guesses the things still possible, in the order of the
text. So put general features first, give each feature to every thing it is true of, and
give no two things the same features; check shows whether every thing is guessed right.

build refuses, naming the line, whatever the game could not hold: more than 255 things, 255
different features or 255 features of one thing, more than the knowledge pool's 8,192 bytes,
and unquoted texts no player could type. It writes nothing then.

dump writes only text that build turns back into the same file, byte for byte. A file that
no text can give back it refuses, saying which thing or feature stands in the way: two
things of one name, two features of one text, a thing with one feature twice, features that
no thing has or that are not in the order the game writes them, bytes after the end, a game
without things or features that is not the empty file the game saves, or one that fills the
knowledge pool further than the game's own learning can.
)";

// One line on standard error, "knowfile: " and the text, whose names and file bytes come from
// outside: without their control characters.
struct Complaint {
    // Gathers the whole message first, because the destructor filters and prints it in one piece.
    std::ostringstream text;
    // Has to be spelled out: declaring the copy constructor, even as deleted, takes away the
    // implicit default one.
    Complaint() = default;
    Complaint(const Complaint&) = delete;
    Complaint& operator=(const Complaint&) = delete;
    // Printing happens when the object dies. A temporary, as in Complaint() << a << b, lives to
    // the end of the full expression, so all its pieces are in by then. A copy would print the
    // message a second time, hence the deleted copying.
    ~Complaint() { std::cerr << "knowfile: " << pc::printable(text.str()) << "\n"; }
    template <typename T>
    Complaint& operator<<(const T& value) {
        // Being a member, this operator can be called on the temporary that Complaint() makes;
        // returning the reference lets further pieces follow.
        text << value;
        return *this;
    }
};

// Goes to standard error, unlike the help a user asks for, which main prints on standard output
// with status 0.
int usageError() {
    std::cerr << kUsage;
    return 2;
}

// REMEMBER opens a saved game by its password: at most 8 letters, digits and spaces.
bool isPasswordName(const std::string& name) {
    // The empty name needs its own test, since all_of is true for no characters. The unsigned char
    // parameter keeps bytes above 127 from reaching isalnum as negative values, which it does not
    // allow. "MY GAME1" passes with exactly 8 characters; "GAMES.TXT" fails by its 9 characters
    // and by its dot.
    return !name.empty() && name.size() <= 8 &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == ' '; });
}

// "1 thing", "2 things".
std::string counted(std::size_t n, const std::string& what) {
    // Only an "s" is added, so `what` must be a singular noun with a regular plural. Zero takes
    // the plural: "0 things".
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The figures of a file of `fileBytes` as the game holds it once read.
void printFigures(const std::string& file, const game::KnowledgeBase& kb, std::size_t fileBytes) {
    const disk::KnowledgeFigures f = disk::measureKnowledge(kb);
    std::cout << pc::printable(file) << ": " << counted(f.things, "thing") << ", "
              << counted(f.features, "feature") << ", " << counted(f.links, "link") << "; "
              << f.poolBytes << " of " << game::kPoolSize << " pool bytes, a file of "
              << counted(fileBytes, "byte") << "\n";
}

// A build into the game's default data disk works before the game has ever run: that folder,
// and no other, is made as the game makes it.
void makeDefaultDataDisk(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // weakly_canonical accepts a path whose last parts do not exist yet, which is the very case
    // this function is for.
    const fs::path folder = fs::weakly_canonical(fs::absolute(file, ec).parent_path(), ec);
    if (ec || fs::exists(folder, ec)) return;
    const pc::DefaultDisks disks = pc::findDefaultDisks(pc::processEnvironment());
    // Both sides are in canonical form, so a relative path or one through a symbolic link still
    // matches the default folder. Any other missing folder is left unmade.
    if (!disks.dataDisk || fs::weakly_canonical(*disks.dataDisk, ec) != folder || ec) return;
    // A failure is not reported here; build goes on to the write and reports what comes of that.
    fs::create_directories(folder, ec);
}

// The text is parsed and placed completely before makeDefaultDataDisk or writeKnowledge is called,
// so a refused text gets as far as neither. The notes after the write only inform: they leave the
// status at 0.
int build(const std::string& source, const std::string& file) {
    if (const std::string problem = disk::buildTargetProblem(file, source); !problem.empty()) {
        Complaint() << problem;
        return 1;
    }
    std::ifstream in(source);
    if (!in) {
        Complaint() << source << " cannot be read";
        return 1;
    }
    // Kept beside the KnowledgeBase because the notes on odd kinds need each feature's line number
    // in the source.
    disk::KnowledgeText text;
    game::KnowledgeBase kb;
    std::string error;
    std::filesystem::path saved;
    // The && stops at the first failure, so placeKnowledge sees only text that parsed, and `error`
    // still holds the message of the step that failed.
    const bool placed = disk::parseKnowledgeText(in, source, text, error) &&
                        disk::placeKnowledge(text, source, kb, error);
    // Has to come before writeKnowledge, which needs the folder to be there.
    if (placed) makeDefaultDataDisk(file);
    if (!placed || !disk::writeKnowledge(kb, file, error, &saved)) {
        Complaint() << error;
        return 1;
    }
    // The game's disk tells names apart by neither case nor trailing blanks.
    if (saved.filename() != std::filesystem::path(file).filename())
        Complaint() << "note: " << file << " is the file " << saved.filename().string()
                    << " on that disk, which now holds the game";
    std::error_code ec;
    // Uses the path that writeKnowledge reported, not the argument, since the two names can
    // differ.
    printFigures(saved.string(), kb, std::filesystem::file_size(saved, ec));
    for (const disk::TextThing& thing : text.things)
        for (const disk::TextFeature& f : thing.features)
            if (!disk::isQuestionKind(f.kind))
                Complaint() << "note: " << source << ":" << f.line
                            << ": the robot asks a feature of kind " << static_cast<int>(f.kind)
                            << " with no question form, as " << disk::writtenText(f.text) << "?";
    // The password test looks at the name the file really got on the disk, as that is the one a
    // player has to type.
    const std::string name = saved.filename().string();
    if (!isPasswordName(name))
        Complaint() << "note: a password is at most 8 letters, digits and spaces, so REMEMBER "
                       "cannot open "
                    << name;
    return 0;
}

// Reads the file with the game's reader; says why when it cannot.
bool readOrSay(const std::string& file, game::KnowledgeBase& kb, std::string* bytes = nullptr) {
    // A caller that passes `bytes` also gets the file's raw contents: dump compares its rebuilt
    // file with them, and check takes the file's size from them.
    std::string error;
    if (disk::readKnowledge(file, kb, error, bytes)) return true;
    Complaint() << error;
    return false;
}

// Empty when build turns `printed` back into `original`; else why not.
std::string rebuildProblem(const std::string& printed, const std::string& original) {
    // Takes the same parse and place steps as build, but reads from memory and encodes into a
    // string, so the trial writes no file. "its text" stands where build gives the source's name.
    std::istringstream again(printed);
    disk::KnowledgeText reread;
    game::KnowledgeBase rebuilt;
    std::string error;
    if (!disk::parseKnowledgeText(again, "its text", reread, error) ||
        !disk::placeKnowledge(reread, "its text", rebuilt, error))
        return "build would refuse its text: " + error;
    std::string bytes;
    const game::KnowledgeResult built = game::encodeKnowledge(rebuilt, bytes);
    // Tested before the general failure below, which would otherwise give this case the wrong
    // reason.
    if (built.fault == game::KnowledgeFault::NoFeature)
        return "its text does not build: no thing has a feature, and the game saves no such game";
    if (!built.ok())
        return "its text does not build: it holds more than a knowledge file can count";
    if (bytes == original) return {};
    // The form with four iterators stops at the shorter end, so files of different lengths are
    // handled. Offsets count from 0: "ABC" against a rebuilt "ABX" is reported from byte 2 on, and
    // a rebuilt file that merely goes on longer is reported from the original's size.
    const auto differ = std::mismatch(bytes.begin(), bytes.end(), original.begin(), original.end());
    return "its text builds a different file, from byte " +
           std::to_string(differ.second - original.begin()) + " on";
}

int dump(const std::string& file) {
    game::KnowledgeBase kb;
    std::string original;
    // The text is made in full and held back until every test has passed, so a refused file puts
    // nothing on standard output.
    if (!readOrSay(file, kb, &original)) return 1;
    const std::string printed = disk::formatKnowledgeText(disk::describeKnowledge(kb));
    // The store that build places the text with keeps the pool's last two bytes free.
    const std::size_t poolBytes = disk::measureKnowledge(kb).poolBytes;
    // Counted from the start of the pool, as poolBytes is: the position of the first record plus
    // the bytes that records may fill.
    const std::size_t storeHolds = game::kFirstRecordPos + disk::kPoolRecordBytes;
    // The tests run in turn, each only while no problem is known, so the first reason found is the
    // one shown. The rebuild comes last.
    std::string problem = disk::textFormProblem(original);
    if (problem.empty() && poolBytes > storeHolds)
        problem = "its records take " + std::to_string(poolBytes) +
                  " bytes of the knowledge pool, and the game's own learning fills at most " +
                  std::to_string(storeHolds);
    if (problem.empty()) problem = rebuildProblem(printed, original);
    if (!problem.empty()) {
        Complaint() << file << ": no text gives this file back: " << problem;
        return 1;
    }
    std::cout << printed;
    return 0;
}

struct CheckOptions {
    // Turns played for each thing. Must be above 0, because check divides by it; main lets in 1 to
    // 100000.
    int seeds = 100;
    // A negative value means no limit. It cannot come from the command line, as readNumber refuses
    // negatives; 0 is a real limit.
    long poolAtMost = -1;
    // Adds a line for each thing and has no effect on the verdict.
    bool each = false;
};

// Any finding turns `good` to false and nothing turns it back, but the check carries on, so one
// run reports all the findings. The status is 1 if there was at least one.
int check(const std::string& file, const CheckOptions& options) {
    game::KnowledgeBase kb;
    std::string bytes;  // read once: the file may be a pipe
    if (!readOrSay(file, kb, &bytes)) return 1;
    printFigures(file, kb, bytes.size());
    const disk::KnowledgeFigures f = disk::measureKnowledge(kb);
    // Stays in force for the averages printed below; whole numbers are not affected.
    std::cout << std::fixed << std::setprecision(1);
    bool good = true;
    if (options.poolAtMost >= 0 && static_cast<long>(f.poolBytes) > options.poolAtMost) {
        std::cout << "  takes " << f.poolBytes << " pool bytes, more than " << options.poolAtMost
                  << "\n";
        good = false;
    }
    // Found by comparing the features, without play. No question separates such a pair, so this
    // alone fails the check.
    for (const auto& [first, second] : disk::sameFeatureSets(kb)) {
        const std::string earlier = disk::writtenText(game::thingName(kb, first).view());
        std::cout << "  " << disk::writtenText(game::thingName(kb, second).view())
                  << " has the same features as " << earlier << ", so it is guessed only after "
                  << earlier << "\n";
        good = false;
    }

    // A long, because the sum can outgrow a 32-bit int: 255 things, 100000 turns each and 255
    // questions a turn would make 6,502,500,000.
    long totalQuestions = 0;
    int most = 0;
    std::string longest;
    // A null reference ends the walk. A game without things skips the loop and the summary, and
    // `good` keeps its value.
    for (game::ThingRef t = kb.things(); t; t = game::thingNext(kb, t)) {
        const std::string name = disk::writtenText(game::thingName(kb, t).view());
        long questions = 0;
        int mostHere = 0, wrongFirst = 0, missed = 0;
        for (int seed = 1; seed <= options.seeds; ++seed) {
            // Made afresh for each turn, so no turn inherits the effects object of another. Every
            // thing is played with the same seeds, 1 to N.
            disk::QuietEffects effects(static_cast<std::uint32_t>(seed));
            const disk::Play play = disk::playTruthfully(kb, effects, t);
            questions += play.questions;
            mostHere = std::max(mostHere, play.questions);
            // The two counts exclude each other: a turn that ends on another thing is missed,
            // while one that reaches the right thing on, say, its second guess counts as
            // wrongFirst.
            if (play.guessed != t)
                ++missed;
            else if (play.guesses > 1)
                ++wrongFirst;
        }
        totalQuestions += questions;
        // The strict comparison keeps the earliest thing on a tie: if two things both need 7
        // questions at most, the first is named.
        if (mostHere > most) most = mostHere, longest = name;
        if (options.each)
            std::cout << "  " << name << ": " << static_cast<double>(questions) / options.seeds
                      << " questions on average, at most " << mostHere << "\n";
        if (missed)
            std::cout << "  " << name << " is not guessed in " << missed << " of "
                      << counted(options.seeds, "turn") << "\n";
        if (wrongFirst)
            std::cout << "  " << name << " is not the first guess in " << wrongFirst << " of "
                      << counted(options.seeds, "turn") << "\n";
        good = good && !missed && !wrongFirst;
    }
    // Guards the division, as an empty game would make it one by zero. The average is over all
    // turns: 700 questions for 2 things with 100 seeds give 700 / 200, printed as 3.5.
    if (f.things > 0)
        std::cout << (good ? "every thing guessed right at the first guess; " : "")
                  << static_cast<double>(totalQuestions) / (f.things * options.seeds)
                  << " questions on average, at most " << most << " (" << longest << "), in "
                  << counted(options.seeds, "turn") << " a thing\n";
    return good ? 0 : 1;
}

bool readNumber(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // `end != text` refuses an argument with no number, such as an empty one, and `*end == 0`
    // refuses trailing characters, as in "10x". `value` is set even when the result is false, so
    // it may be used only after true.
    return end && *end == 0 && end != text && value >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usageError();
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version" && args.size() == 1) {
        // QZ_VERSION has to be a string literal, since it is joined to its neighbours at compile
        // time.
        std::cout << "knowfile " QZ_VERSION "\n";
        return 0;
    }
    // A command with the wrong number of arguments matches none of these tests and falls through
    // to the usage at the end.
    if (command == "build" && args.size() == 3) return build(args[1], args[2]);
    if (command == "dump" && args.size() == 2) return dump(args[1]);
    if (command == "draw" || command == "link") {
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        const int status = command == "draw" ? drawCommand(rest) : linkCommand(rest);
        // kUsageWrong is -1, a signal between functions and not an exit status, so it is turned
        // into the usage and status 2 here.
        return status == kUsageWrong ? usageError() : status;
    }
    if (command == "check" && args.size() >= 2) {
        CheckOptions options;
        for (std::size_t i = 2; i < args.size(); ++i) {
            long value = 0;
            if (args[i] == "--each") {
                options.each = true;
            } else if (args[i] == "--seeds" && i + 1 < args.size() &&
                       readNumber(args[i + 1].c_str(), value) && value > 0 && value <= 100000) {
                // The range test above makes the narrowing to int lossless. Stepping `i` on keeps
                // the number from being read as an option itself.
                options.seeds = static_cast<int>(value);
                ++i;
            } else if (args[i] == "--pool-at-most" && i + 1 < args.size() &&
                       readNumber(args[i + 1].c_str(), value)) {
                options.poolAtMost = value;
                ++i;
            } else {
                // Also reached by a known option whose number is missing or out of range, such as
                // "--seeds 0".
                return usageError();
            }
        }
        return check(args[1], options);
    }
    return usageError();
}
