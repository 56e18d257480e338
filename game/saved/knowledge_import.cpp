// The rules for files brought onto the data disk: the name a password gives, and the game
// the robot can play.
#include "game/saved/knowledge_import.h"

#include "game/knowledge/knowledge.h"
#include "game/language/language.h"
#include "game/saved/knowledge_codec.h"
#include "pc/devices/disk_files.h"

namespace game {

namespace {

// Kept in capitals because namesReservedGame upper-cases only the password's side of the
// comparison.
constexpr std::string_view kReservedPassword = "GAMES";

// An empty text fails too, so a thing or feature with no characters makes the whole file unusable.
bool isTypedText(TextView text) {
    const std::string_view chars = text.view();
    if (chars.empty()) return false;
    for (char c : chars)
        if (!isPlainChar(c)) return false;
    return true;
}

bool isAskedKind(FeatureKind kind) {
    return kind == FeatureKind::Does || kind == FeatureKind::Is || kind == FeatureKind::Has;
}

// Null when the knowledge holds things whose names and features a player could have typed.
const char* gameProblem(const KnowledgeBase& kb) {
    if (!kb.things()) return "it holds no thing";
    for (ThingRef thing = kb.things(); thing; thing = thingNext(kb, thing)) {
        if (!isTypedText(thingName(kb, thing))) return "a name is no text a player types";
        for (LinkRef link = thingFeatures(kb, thing); link; link = linkNext(kb, link)) {
            const FeatureRef feature = linkFeature(kb, link);
            if (!isAskedKind(featureKind(kb, feature)))
                return "a feature is of no kind the robot asks";
            if (!isTypedText(featureText(kb, feature)))
                return "a feature is no text a player types";
        }
    }
    return nullptr;
}

}  // namespace

// Each step needs the one before: the pool must exist before decoding, and the lists are walked
// only after a clean decode. The reasons are string literals, so they outlive the local knowledge
// base.
const char* gameFileProblem(std::span<const std::uint8_t> bytes) {
    KnowledgeBase kb;
    if (!allocatePool(kb)) return "there is no memory to read it";
    if (!decodeKnowledge(bytes, kb).ok()) return "the game cannot read it";
    return gameProblem(kb);
}

bool namesReservedGame(std::string_view password) {
    // Cutting comes before trimming, so "games   x" becomes "games   ", then "games", and matches.
    // Trimming first would leave the x to protect the blanks.
    password = password.substr(0, kPasswordLength);
    while (!password.empty() && password.back() == ' ') password.remove_suffix(1);
    // Equal lengths keep the index below within both texts.
    if (password.size() != kReservedPassword.size()) return false;
    for (std::size_t i = 0; i < password.size(); ++i)
        if (toUpperChar(password[i]) != kReservedPassword[i]) return false;
    return true;
}

std::optional<std::string> importName(std::string_view fileName) {
    while (!fileName.empty() && fileName.back() == ' ') fileName.remove_suffix(1);
    // The length is taken after trimming, and a longer name is refused here, not cut as in
    // namesReservedGame.
    if (fileName.empty() || fileName.size() > kPasswordLength) return std::nullopt;
    std::string name;
    for (char c : fileName) {
        if (!isPlainChar(c)) return std::nullopt;
        name += toUpperChar(c);
    }
    return name;
}

std::optional<std::string> importProblem(std::string_view fileName,
                                         std::span<const std::uint8_t> bytes, pc::DiskFiles& disk) {
    const std::optional<std::string> name = importName(fileName);
    if (!name) return "a game's file is named by its password, 1 to 8 letters, digits or spaces";
    // On a data disk it would be played in place of the built-in game.
    if (namesReservedGame(*name)) return "GAMES is the password of the robot's own game";
    // A null reason means the bytes passed, so the disk's room is looked at only for a playable
    // game.
    if (const char* why = gameFileProblem(bytes))
        return "it is not a game (" + std::string(why) + ")";
    const std::int64_t free = disk.freeBytes();
    if (free < 0) return std::nullopt;  // a disk that cannot tell takes what it can
    // Files that the import replaces give their bytes back: with 1000 free and an old file of
    // 3000, a new one of 3500 fits in 4000. A disk file with no valid import name yields nothing,
    // which never equals the name held here.
    std::int64_t room = free;
    for (const std::string& other : disk.names()) {
        if (importName(other) == name) room += disk.fileSize(other);
    }
    if (static_cast<std::int64_t>(bytes.size()) > room) return "the disk is full";
    return std::nullopt;
}

}  // namespace game
