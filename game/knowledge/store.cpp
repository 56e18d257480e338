// The knowledge pool: records at 16-bit positions, their fields, their placement and lists.
#include <algorithm>
#include <new>

#include "game/knowledge/knowledge.h"

namespace game {

namespace {

// Field offsets inside the records.
namespace thingField {
// A word takes two bytes, low byte first, so kFeatures at 3 fills bytes 3 and 4 and kNext at 5
// fills bytes 5 and 6. Fields are packed without padding, which is why they are read and written
// byte by byte.
constexpr std::uint16_t kName = 0, kCandidate = 2, kFeatures = 3, kNext = 5;
}
namespace featureField {
constexpr std::uint16_t kText = 0, kAskable = 2, kKind = 3;
}
namespace linkField {
constexpr std::uint16_t kFeature = 0, kNext = 2;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Raw pool access

void KnowledgeBase::setUsed(std::uint16_t position) noexcept {
    // The clamp keeps the mark out of the list head at the front: a position of 0 becomes
    // kFirstRecordPos.
    used_ = std::clamp<std::uint16_t>(position, kFirstRecordPos, kPoolSize);
}

// The span covers the whole pool, list head and unused tail included, but not the extra zero
// behind it. Writes through it bypass the position checks of the write methods below.
std::span<std::uint8_t> KnowledgeBase::poolBytes() noexcept {
    if (!pool_) return {};
    return {pool_.get(), kPoolSize};
}

std::span<const std::uint8_t> KnowledgeBase::poolBytes() const noexcept {
    if (!pool_) return {};
    return {pool_.get(), kPoolSize};
}

// A position outside the pool reads as 0, so a walk that follows a broken reference comes to an
// end instead of reading foreign memory.
std::uint8_t KnowledgeBase::byteAt(std::uint32_t position) const noexcept {
    return pool_ && position < kPoolSize ? pool_[position] : 0;
}

std::uint16_t KnowledgeBase::wordAt(std::uint32_t position) const noexcept {
    // Low byte first: bytes 0x34, 0x12 give 0x1234. At the pool's last position the high byte
    // reads as 0.
    return static_cast<std::uint16_t>(byteAt(position) | byteAt(position + 1) << 8);
}

bool KnowledgeBase::writeByteAt(std::uint32_t position, std::uint8_t value) noexcept {
    if (!pool_ || position < kFirstRecordPos || position >= kPoolSize) return false;
    pool_[position] = value;
    return true;
}

bool KnowledgeBase::writeWordAt(std::uint32_t position, std::uint16_t value) noexcept {
    // Both bytes are checked before either is written, so a word is never left half changed.
    if (!pool_ || position < kFirstRecordPos || position + 2 > kPoolSize) return false;
    pool_[position] = static_cast<std::uint8_t>(value);
    pool_[position + 1] = static_cast<std::uint8_t>(value >> 8);
    return true;
}

// Copies all of the bytes or none; a text that does not fit is refused, not cut.
bool KnowledgeBase::writeBytesAt(std::uint32_t position,
                                 std::span<const std::uint8_t> bytes) noexcept {
    if (!pool_ || position < kFirstRecordPos || bytes.size() > kPoolSize - position) return false;
    std::copy(bytes.begin(), bytes.end(), pool_.get() + position);
    return true;
}

// The result points into the pool and copies nothing, so it changes when those bytes are
// overwritten and must not outlive the pool.
TextView KnowledgeBase::textAt(std::uint32_t position) const noexcept {
    if (!pool_ || position >= kPoolSize) return {};
    return TextView(reinterpret_cast<const char*>(pool_.get() + position));
}

// The list head lives in the pool's first two bytes, in the byte order wordAt reads. It is stored
// directly because writeWordAt refuses positions below kFirstRecordPos.
void KnowledgeBase::setThings(ThingRef first) noexcept {
    if (!pool_) return;
    pool_[0] = static_cast<std::uint8_t>(first.pos);
    pool_[1] = static_cast<std::uint8_t>(first.pos >> 8);
}

// ---------------------------------------------------------------------------------------------
// Store

bool allocatePool(KnowledgeBase& kb) {
    if (!kb.pool_) {
        // One byte more than the pool: a zero that ends any text stored up to its last byte.
        kb.pool_.reset(new (std::nothrow) std::uint8_t[kPoolSize + 1]());
    }
    // Also runs when the pool already existed, so a second call empties the store but keeps its
    // memory. After a failed allocation setThings does nothing and the result is false.
    clearKnowledge(kb);
    return kb.hasPool();
}

// Only the head and the used mark are reset. Old record bytes remain until new records overwrite
// them, so references taken earlier must be dropped.
void clearKnowledge(KnowledgeBase& kb) {
    kb.setThings({});
    kb.setUsed(kFirstRecordPos);
}

bool hasRoom(const KnowledgeBase& kb, std::uint32_t cost) noexcept {
    // Records never reach positions 8190 and 8191.
    return kb.hasPool() && kb.used() + cost < kPoolSize - 1;
}

namespace {

bool writeText(KnowledgeBase& kb, std::uint32_t position, TextView text) noexcept {
    std::string_view chars = text.view();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(chars.data());
    return kb.writeBytesAt(position, {bytes, chars.size() + 1});  // with the zero
}

bool fits(std::uint32_t pos, std::uint32_t size) noexcept {
    // The test of pos against kPoolSize comes before the subtraction, which would otherwise wrap
    // to a huge unsigned size.
    return pos >= kFirstRecordPos && pos <= kPoolSize && size <= kPoolSize - pos;
}

}  // namespace

// Writes at a given position without moving the used mark. Returns the position just behind the
// record, where the next one can start, or 0 when nothing was written.
std::uint16_t writeThingAt(KnowledgeBase& kb, std::uint16_t pos, TextView name, bool candidate,
                           LinkRef features, ThingRef next) noexcept {
    // The name follows the fixed fields directly: "CAT" adds 3 characters and its zero, 4 bytes.
    std::uint32_t size = kThingRecordSize + textLength(name) + 1;
    if (!kb.hasPool() || !fits(pos, size)) return 0;
    kb.writeWordAt(pos + thingField::kName, static_cast<std::uint16_t>(pos + kThingRecordSize));
    kb.writeByteAt(pos + thingField::kCandidate, candidate ? 1 : 0);
    kb.writeWordAt(pos + thingField::kFeatures, features.pos);
    kb.writeWordAt(pos + thingField::kNext, next.pos);
    writeText(kb, pos + kThingRecordSize, name);
    return static_cast<std::uint16_t>(pos + size);
}

std::uint16_t writeFeatureAt(KnowledgeBase& kb, std::uint16_t pos, TextView text, FeatureKind kind,
                             bool askable) noexcept {
    std::uint32_t size = kFeatureRecordSize + textLength(text) + 1;
    if (!kb.hasPool() || !fits(pos, size)) return 0;
    kb.writeWordAt(pos + featureField::kText, static_cast<std::uint16_t>(pos + kFeatureRecordSize));
    kb.writeByteAt(pos + featureField::kAskable, askable ? 1 : 0);
    kb.writeByteAt(pos + featureField::kKind, static_cast<std::uint8_t>(kind));
    writeText(kb, pos + kFeatureRecordSize, text);
    return static_cast<std::uint16_t>(pos + size);
}

std::uint16_t writeLinkAt(KnowledgeBase& kb, std::uint16_t pos, FeatureRef feature,
                          LinkRef next) noexcept {
    if (!kb.hasPool() || !fits(pos, kLinkRecordSize)) return 0;
    kb.writeWordAt(pos + linkField::kFeature, feature.pos);
    kb.writeWordAt(pos + linkField::kNext, next.pos);
    return static_cast<std::uint16_t>(pos + kLinkRecordSize);
}

// Stores the record at the used mark but does not put it in the list; appendThing does that. When
// the store is full, the mark and the pool stay unchanged and the result is none.
ThingRef placeThing(KnowledgeBase& kb, KnowledgeEffects& effects, TextView name, bool candidate,
                    LinkRef features, ThingRef next) {
    std::uint32_t cost = textLength(name) + kThingRecordSize + 1;
    if (!hasRoom(kb, cost)) {
        effects.reportStoreFull();
        return {};
    }
    // The reference is taken before setUsed moves the mark past the record.
    ThingRef thing{kb.used()};
    // hasRoom is stricter than fits, so the write succeeds here. A result of 0 would make setUsed
    // drop the mark to kFirstRecordPos and expose every record to overwriting.
    kb.setUsed(writeThingAt(kb, thing.pos, name, candidate, features, next));
    return thing;
}

FeatureRef placeFeature(KnowledgeBase& kb, KnowledgeEffects& effects, TextView text,
                        FeatureKind kind, bool askable) {
    std::uint32_t cost = textLength(text) + kFeatureRecordSize + 1;
    if (!hasRoom(kb, cost)) {
        effects.reportStoreFull();
        return {};
    }
    FeatureRef feature{kb.used()};
    kb.setUsed(writeFeatureAt(kb, feature.pos, text, kind, askable));
    return feature;
}

// Links placed one after another lie side by side at the end of the used part, which is what
// releaseLinks counts on.
LinkRef placeLink(KnowledgeBase& kb, KnowledgeEffects& effects, FeatureRef feature, LinkRef next) {
    if (!hasRoom(kb, kLinkRecordSize)) {
        effects.reportStoreFull();
        return {};
    }
    LinkRef link{kb.used()};
    kb.setUsed(writeLinkAt(kb, link.pos, feature, next));
    return link;
}

// ---------------------------------------------------------------------------------------------
// Fields. A none reference reads as an empty record and ignores writes.

TextView thingName(const KnowledgeBase& kb, ThingRef thing) noexcept {
    // Two steps: the record holds the position of the name, and the text is read from there.
    return thing ? kb.textAt(kb.wordAt(thing.pos + thingField::kName)) : TextView();
}

bool isCandidate(const KnowledgeBase& kb, ThingRef thing) noexcept {
    return thing && kb.byteAt(thing.pos + thingField::kCandidate) != 0;
}

LinkRef thingFeatures(const KnowledgeBase& kb, ThingRef thing) noexcept {
    return thing ? LinkRef{kb.wordAt(thing.pos + thingField::kFeatures)} : LinkRef{};
}

ThingRef thingNext(const KnowledgeBase& kb, ThingRef thing) noexcept {
    return thing ? ThingRef{kb.wordAt(thing.pos + thingField::kNext)} : ThingRef{};
}

void setCandidate(KnowledgeBase& kb, ThingRef thing, bool candidate) noexcept {
    if (thing) kb.writeByteAt(thing.pos + thingField::kCandidate, candidate ? 1 : 0);
}

void setThingFeatures(KnowledgeBase& kb, ThingRef thing, LinkRef first) noexcept {
    if (thing) kb.writeWordAt(thing.pos + thingField::kFeatures, first.pos);
}

void setThingNext(KnowledgeBase& kb, ThingRef thing, ThingRef next) noexcept {
    if (thing) kb.writeWordAt(thing.pos + thingField::kNext, next.pos);
}

TextView featureText(const KnowledgeBase& kb, FeatureRef feature) noexcept {
    return feature ? kb.textAt(kb.wordAt(feature.pos + featureField::kText)) : TextView();
}

bool isAskable(const KnowledgeBase& kb, FeatureRef feature) noexcept {
    return feature && kb.byteAt(feature.pos + featureField::kAskable) != 0;
}

FeatureKind featureKind(const KnowledgeBase& kb, FeatureRef feature) noexcept {
    return static_cast<FeatureKind>(feature ? kb.byteAt(feature.pos + featureField::kKind) : 0);
}

// The flag belongs to the feature record, not to the link, so a change shows in every thing whose
// links lead to the same record.
void setAskable(KnowledgeBase& kb, FeatureRef feature, bool askable) noexcept {
    if (feature) kb.writeByteAt(feature.pos + featureField::kAskable, askable ? 1 : 0);
}

FeatureRef linkFeature(const KnowledgeBase& kb, LinkRef link) noexcept {
    return link ? FeatureRef{kb.wordAt(link.pos + linkField::kFeature)} : FeatureRef{};
}

LinkRef linkNext(const KnowledgeBase& kb, LinkRef link) noexcept {
    return link ? LinkRef{kb.wordAt(link.pos + linkField::kNext)} : LinkRef{};
}

void setLinkNext(KnowledgeBase& kb, LinkRef link, LinkRef next) noexcept {
    if (link) kb.writeWordAt(link.pos + linkField::kNext, next.pos);
}

// ---------------------------------------------------------------------------------------------
// Lists, each walk bounded by kMaxListLength.

ThingRef lastThing(const KnowledgeBase& kb, ThingRef first) noexcept {
    ThingRef last = first;
    for (int steps = 0; steps < kMaxListLength; ++steps) {
        ThingRef following = thingNext(kb, last);
        if (!following) break;
        last = following;
    }
    return last;
}

LinkRef lastLink(const KnowledgeBase& kb, LinkRef first) noexcept {
    LinkRef last = first;
    for (int steps = 0; steps < kMaxListLength; ++steps) {
        LinkRef following = linkNext(kb, last);
        if (!following) break;
        last = following;
    }
    return last;
}

int countLinks(const KnowledgeBase& kb, LinkRef first) noexcept {
    int count = 0;
    for (LinkRef link = first; link && count < kMaxListLength; link = linkNext(kb, link)) ++count;
    return count;
}

// The thing keeps its own next reference, so a chain is appended whole. It must not be in the list
// already, or the last link would close a loop.
void appendThing(KnowledgeBase& kb, ThingRef& list, ThingRef thing) noexcept {
    if (!list) {
        list = thing;
    } else {
        setThingNext(kb, lastThing(kb, list), thing);
    }
}

void appendThing(KnowledgeBase& kb, ThingRef thing) noexcept {
    ThingRef first = kb.things();
    appendThing(kb, first, thing);
    // An empty list changes only the local `first`, so it has to be written back; otherwise this
    // stores the same head again.
    kb.setThings(first);
}

void appendLink(KnowledgeBase& kb, LinkRef& list, LinkRef link) noexcept {
    if (!list) {
        list = link;
    } else {
        setLinkNext(kb, lastLink(kb, list), link);
    }
}

void appendLink(KnowledgeBase& kb, ThingRef owner, LinkRef link) noexcept {
    if (!owner) return;
    LinkRef first = thingFeatures(kb, owner);
    appendLink(kb, first, link);
    setThingFeatures(kb, owner, first);
}

// Gives back space by lowering the used mark by one record size per link. This is right only when
// these links are the last records placed, and the caller must no longer use them. Links taken out
// by removeLink are not counted.
void releaseLinks(KnowledgeBase& kb, LinkRef first) noexcept {
    int back = kLinkRecordSize * countLinks(kb, first);
    // The subtraction is done in int, so a negative result is raised to kFirstRecordPos before the
    // cast could wrap it to a high position.
    kb.setUsed(static_cast<std::uint16_t>(std::max<int>(kFirstRecordPos, kb.used() - back)));
}

// Searches through the links of the listed things, so a feature that no such thing links to is not
// found. The first match in list order wins, and letter case counts.
FeatureRef findFeature(const KnowledgeBase& kb, TextView text) noexcept {
    int things = 0;
    for (ThingRef thing = kb.things(); thing && things < kMaxListLength;
         thing = thingNext(kb, thing), ++things) {
        int links = 0;
        for (LinkRef link = thingFeatures(kb, thing); link && links < kMaxListLength;
             link = linkNext(kb, link), ++links) {
            FeatureRef feature = linkFeature(kb, link);
            // The stored text is the pattern: the same words, however many blanks between.
            if (matchPattern(featureText(kb, feature), text)) return feature;
        }
    }
    return {};
}

}  // namespace game
