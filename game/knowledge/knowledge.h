// The knowledge base: one pool of 8192 bytes holding the things, features and feature links of
// the current game, and the search through it during a turn.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "game/language/language.h"

namespace game {

inline constexpr std::uint16_t kPoolSize = 8192;
inline constexpr std::uint16_t kFirstRecordPos = 4;  // positions 0-1: things; 2-3 unused

// Records are addressed by their 16-bit pool positions; 0 means none.
struct ThingRef {
    std::uint16_t pos = 0;
    explicit operator bool() const noexcept { return pos != 0; }
    friend bool operator==(ThingRef, ThingRef) = default;
};
struct FeatureRef {
    std::uint16_t pos = 0;
    explicit operator bool() const noexcept { return pos != 0; }
    friend bool operator==(FeatureRef, FeatureRef) = default;
};
struct LinkRef {
    std::uint16_t pos = 0;
    explicit operator bool() const noexcept { return pos != 0; }
    friend bool operator==(LinkRef, LinkRef) = default;
};

// One byte, as stored in the pool and in knowledge files; other values can occur in files.
enum class FeatureKind : std::uint8_t { Does = 1, Is = 2, Has = 3 };

// Record sizes, without their texts.
inline constexpr std::uint16_t kThingRecordSize = 7;
inline constexpr std::uint16_t kFeatureRecordSize = 4;
inline constexpr std::uint16_t kLinkRecordSize = 4;
// No list holds more records than the pool, so every walk stops there: a damaged chain that
// loops back ends all the same.
inline constexpr int kMaxListLength = kPoolSize / kLinkRecordSize;

// What the knowledge base makes the rest of the game do; the dialogue and screen provide it.
struct KnowledgeEffects {
    virtual std::uint8_t randomByte() = 0;
    virtual void showThinking() = 0;
    // A placement did not fit: tell the player, offer to save, abandon the game.
    virtual void reportStoreFull() = 0;

  protected:
    ~KnowledgeEffects() = default;
};

// The pool and where the next record goes. Every read and write is bounds-checked: reads
// outside the pool give 0, writes outside it change nothing.
class KnowledgeBase {
  public:
    bool hasPool() const noexcept { return pool_ != nullptr; }
    std::uint16_t used() const noexcept { return used_; }
    // Sets where the next record goes, kept within 4..8192.
    void setUsed(std::uint16_t position) noexcept;

    // The raw 8192 bytes (empty before allocatePool), for the knowledge file.
    std::span<std::uint8_t> poolBytes() noexcept;
    std::span<const std::uint8_t> poolBytes() const noexcept;

    std::uint8_t byteAt(std::uint32_t position) const noexcept;
    std::uint16_t wordAt(std::uint32_t position) const noexcept;
    // Writes below position 4 are refused except through setThings.
    bool writeByteAt(std::uint32_t position, std::uint8_t value) noexcept;
    bool writeWordAt(std::uint32_t position, std::uint16_t value) noexcept;
    bool writeBytesAt(std::uint32_t position, std::span<const std::uint8_t> bytes) noexcept;
    // A text stored at `position`: always terminated, since a zero byte follows the pool.
    TextView textAt(std::uint32_t position) const noexcept;

    ThingRef things() const noexcept { return ThingRef{wordAt(0)}; }
    void setThings(ThingRef first) noexcept;

  private:
    friend bool allocatePool(KnowledgeBase&);
    std::unique_ptr<std::uint8_t[]> pool_;  // kPoolSize bytes and a zero guard
    std::uint16_t used_ = kFirstRecordPos;
};

// Store
bool allocatePool(KnowledgeBase& kb);  // false: no memory, and the store has no room
void clearKnowledge(KnowledgeBase& kb);
bool hasRoom(const KnowledgeBase& kb, std::uint32_t cost) noexcept;

// Each places its record at `used` when it fits, else calls reportStoreFull and returns none.
ThingRef placeThing(KnowledgeBase& kb, KnowledgeEffects& effects, TextView name, bool candidate,
                    LinkRef features, ThingRef next);
FeatureRef placeFeature(KnowledgeBase& kb, KnowledgeEffects& effects, TextView text,
                        FeatureKind kind, bool askable);
LinkRef placeLink(KnowledgeBase& kb, KnowledgeEffects& effects, FeatureRef feature, LinkRef next);

// Records at given positions without the room test (the knowledge file's reader). Each writes
// the record and its text and returns the position right behind them, or 0 when they would
// not lie within positions 4..8191 (then nothing is written).
std::uint16_t writeThingAt(KnowledgeBase& kb, std::uint16_t pos, TextView name, bool candidate,
                           LinkRef features, ThingRef next) noexcept;
std::uint16_t writeFeatureAt(KnowledgeBase& kb, std::uint16_t pos, TextView text, FeatureKind kind,
                             bool askable) noexcept;
std::uint16_t writeLinkAt(KnowledgeBase& kb, std::uint16_t pos, FeatureRef feature,
                          LinkRef next) noexcept;

// Fields
TextView thingName(const KnowledgeBase& kb, ThingRef thing) noexcept;
bool isCandidate(const KnowledgeBase& kb, ThingRef thing) noexcept;
LinkRef thingFeatures(const KnowledgeBase& kb, ThingRef thing) noexcept;
ThingRef thingNext(const KnowledgeBase& kb, ThingRef thing) noexcept;
void setCandidate(KnowledgeBase& kb, ThingRef thing, bool candidate) noexcept;
void setThingFeatures(KnowledgeBase& kb, ThingRef thing, LinkRef first) noexcept;
void setThingNext(KnowledgeBase& kb, ThingRef thing, ThingRef next) noexcept;

TextView featureText(const KnowledgeBase& kb, FeatureRef feature) noexcept;
bool isAskable(const KnowledgeBase& kb, FeatureRef feature) noexcept;
FeatureKind featureKind(const KnowledgeBase& kb, FeatureRef feature) noexcept;
void setAskable(KnowledgeBase& kb, FeatureRef feature, bool askable) noexcept;

FeatureRef linkFeature(const KnowledgeBase& kb, LinkRef link) noexcept;
LinkRef linkNext(const KnowledgeBase& kb, LinkRef link) noexcept;
void setLinkNext(KnowledgeBase& kb, LinkRef link, LinkRef next) noexcept;

// Lists. A link list starts either at a caller's variable (LinkRef&) or at a thing's features
// field (ThingRef). The list of things starts at the store's `things` or at a caller's variable.
void appendThing(KnowledgeBase& kb, ThingRef& list, ThingRef thing) noexcept;
void appendThing(KnowledgeBase& kb, ThingRef thing) noexcept;  // to the store's things
void appendLink(KnowledgeBase& kb, LinkRef& list, LinkRef link) noexcept;
void appendLink(KnowledgeBase& kb, ThingRef owner, LinkRef link) noexcept;
ThingRef lastThing(const KnowledgeBase& kb, ThingRef first) noexcept;
LinkRef lastLink(const KnowledgeBase& kb, LinkRef first) noexcept;
int countLinks(const KnowledgeBase& kb, LinkRef first) noexcept;
// Gives back the space of links placed last (the turn's confirmed links after a right guess).
void releaseLinks(KnowledgeBase& kb, LinkRef first) noexcept;
// The first linked feature whose text has the same words as `text`.
FeatureRef findFeature(const KnowledgeBase& kb, TextView text) noexcept;

// Candidate search
void markAllCandidates(KnowledgeBase& kb) noexcept;
FeatureRef firstAskableFeature(const KnowledgeBase& kb, ThingRef thing) noexcept;
FeatureRef pickQuestion(const KnowledgeBase& kb, KnowledgeEffects& effects);
int randomUpTo(int n, KnowledgeEffects& effects);  // 1..n (at most 255); 0 when n < 1
std::int16_t power(std::int16_t base, int exponent) noexcept;
ThingRef firstCandidate(const KnowledgeBase& kb, KnowledgeEffects& effects);
bool hasFeature(const KnowledgeBase& kb, LinkRef links, FeatureRef feature) noexcept;
void eliminate(KnowledgeBase& kb, bool answerYes, FeatureRef feature) noexcept;
bool removeLink(KnowledgeBase& kb, LinkRef& list, FeatureRef feature) noexcept;
bool removeLink(KnowledgeBase& kb, ThingRef owner, FeatureRef feature) noexcept;
void dropKnownFeatures(KnowledgeBase& kb, LinkRef known, LinkRef& list) noexcept;

}  // namespace game
