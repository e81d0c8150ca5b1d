/*
 * Builds, compares, copies and prints song versions. Construction goes through one constructor,
 * which packs a Fields value into a compact Record: repeated texts and key sets become shared
 * pooled copies, and absent parts become null pointers or missing list entries. The accessors undo
 * that packing by returning static empty values, and fields() gathers them into a full Fields
 * again. Creating, adding a version and copying with changes each fill a Fields and pass it to the
 * constructor, so the packing rules apply to them too. The pools are the shared mutable state
 * here, each guarded by its own mutex.
 */
#include "features/songs/domain/models/score.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "core/utils/uuid.hpp"

namespace bramet {
namespace {

// Stored times keep microseconds; a value made here must equal itself after a
// save and a read.
Score::TimePoint currentTime(std::optional<Score::TimePoint> now) {
    // Rounds down, never up: 12.3456789 s becomes 12.345678 s. A supplied time is cut the same way
    // as the clock's.
    return std::chrono::floor<std::chrono::microseconds>(now.value_or(std::chrono::system_clock::now()));
}

std::vector<std::string> distinct(std::vector<std::string> keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (auto& key : keys) {
        // A linear search of what was kept so far, which preserves first-seen order: [C, G, C]
        // gives [C, G]. It is quadratic, so it suits short lists.
        if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
    }
    return out;
}

std::string setText(const std::vector<std::string>& values) {
    return "{" + text::join(values, ", ") + "}";
}


// One shared copy of each distinct value, found by its key; a copy goes
// when the last record holding it does, and its entry in the pool at the
// next sweep. A pool for each type of value.
template <class T>
std::shared_ptr<const T> sharedCopy(std::string key, T&& value) {
    static std::mutex mutex;
    static auto* pool = new std::unordered_map<std::string, std::weak_ptr<const T>>();  // outlives every static record
    static std::size_t sweepAt = 256;
    // Held from lookup to insertion, so two threads asking for the same new value cannot each make
    // a copy.
    std::lock_guard lock(mutex);
    // A new key gets an empty weak pointer, filled in below. An existing key may hold an expired
    // one, so finding the entry does not yet mean finding a value.
    auto [it, added] = pool->try_emplace(std::move(key));
    if (!added) {
        // Locking the weak pointer takes ownership in one step; testing expired() first would let
        // the last holder release the value in between.
        if (auto held = it->second.lock()) return held;
    }
    auto made = std::make_shared<const T>(std::move(value));
    it->second = made;
    // The limit is reset to twice what survives, so sweeps stay rare as the pool grows: 300 live
    // entries put the next sweep at 600, while 40 put it back at 256. The entry just added
    // survives, because made still owns its value. The iterator is not used after this point.
    if (pool->size() >= sweepAt) {
        std::erase_if(*pool, [](const auto& entry) { return entry.second.expired(); });
        sweepAt = std::max<std::size_t>(256, pool->size() * 2);
    }
    return made;
}

// The texts that many records hold (artists, keys, instruments, collections).
std::shared_ptr<const std::optional<std::string>> interned(std::optional<std::string>&& value) {
    // None takes no pool entry; Record::shared turns the null pointer back into kNone.
    if (!value) return nullptr;
    // The key must be copied before the value is moved from. The pooled object is the whole
    // optional, not the bare string, so accessors can return a reference to it.
    std::string key = *value;
    return sharedCopy(std::move(key), std::move(value));
}

// A song's key set: its keys come from a few dozen names, so a library holds
// few sets.
std::shared_ptr<const std::vector<std::string>> internedKeys(std::vector<std::string>&& keys) {
    // An empty set is stored as null, which versionKeys() reads back as kNoKeys.
    if (keys.empty()) return nullptr;
    std::string name;
    for (const auto& key : keys) {
        name += key;
        // The terminator keeps key boundaries in the pool name: without it, {"A", "B"} and {"AB"}
        // would both be named AB and share one copy. This relies on keys that contain no null
        // character. Order counts too, so the same keys in another order make a separate entry.
        name.push_back('\0');
    }
    // Spare capacity has to go now, since the shared copy is const and may live long.
    keys.shrink_to_fit();
    return sharedCopy(std::move(name), std::move(keys));
}

}  // namespace

// The accessors return references, so an absent value needs an object that outlives the call;
// these serve every record.
const std::optional<std::string> Score::kNone;
const std::vector<std::string> Score::kNoKeys;
const Score::Links Score::kNoLinks;
const ScoreContent Score::kUnloaded = UnloadedContent{};

const std::optional<std::string>& Score::Record::text(Text which) const {
    // A linear scan is enough, as the list has at most eight entries. The returned reference is
    // valid as long as the record lives, or points at the static kNone.
    for (const auto& [name, value] : texts) {
        if (name == which) return value;
    }
    return kNone;
}

bool Score::Record::operator==(const Record& o) const {
    // Matching pointers settle it quickly; otherwise the values are compared, so equality does not
    // depend on the pools. The two helpers below likewise treat a null pointer as equal to the
    // empty value it stands for.
    auto sameShared = [](const SharedText& a, const SharedText& b) { return a == b || shared(a) == shared(b); };
    auto contentOf = [](const Record& r) -> const ScoreContent& { return r.content ? *r.content : kUnloaded; };
    auto linksOf = [](const Record& r) -> const Links& { return r.links ? *r.links : kNoLinks; };
    return uuid == o.uuid && songUuid == o.songUuid && title == o.title && sameShared(artist, o.artist) &&
           sameShared(musicalKey, o.musicalKey) && sameShared(instrument, o.instrument) &&
           sameShared(collectionUuid, o.collectionUuid) && hasBpm == o.hasBpm && bpm == o.bpm && hasDuration == o.hasDuration &&
           durationSec == o.durationSec &&
           versionCount == o.versionCount && (versionKeys == o.versionKeys || (versionKeys ? *versionKeys : kNoKeys) == (o.versionKeys ? *o.versionKeys : kNoKeys)) && versionFacets == o.versionFacets &&
           linksOf(*this).tagIds == linksOf(o).tagIds && linksOf(*this).mediaLinks == linksOf(o).mediaLinks &&
           contentOf(*this) == contentOf(o) &&
           texts == o.texts && createdAt == o.createdAt && updatedAt == o.updatedAt &&
           songCreatedAt == o.songCreatedAt && lastAccessedAt == o.lastAccessedAt;
}

Score::Score(Fields f) {
    auto r = std::make_shared<Record>();
    r->uuid = std::move(f.uuid);
    // Must follow the line above: f.uuid has been moved from, so the fallback reads the record's
    // copy.
    r->songUuid = f.songUuid ? std::move(*f.songUuid) : r->uuid;
    r->title = std::move(f.title);
    r->artist = interned(std::move(f.artist));
    r->musicalKey = interned(std::move(f.musicalKey));
    r->instrument = interned(std::move(f.instrument));
    r->collectionUuid = interned(std::move(f.collectionUuid));
    r->hasBpm = f.bpm.has_value();
    // The 0 is only a filler. The flag tells an unset number from a real 0, and bpm() checks it
    // first.
    r->bpm = f.bpm.value_or(0);
    r->hasDuration = f.durationSec.has_value();
    r->durationSec = f.durationSec.value_or(0);
    r->versionCount = f.versionCount;
    // Duplicates go before the pool name is built, so [C, G, C] and [C, G] end up sharing one set.
    r->versionKeys = internedKeys(distinct(std::move(f.versionKeys)));
    r->versionFacets = std::move(f.versionFacets);
    r->versionFacets.shrink_to_fit();
    // One allocation serves both lists, made as soon as either has an entry.
    if (!f.tagIds.empty() || !f.mediaLinks.empty()) {
        auto links = std::make_unique<Links>(Links{std::move(f.tagIds), std::move(f.mediaLinks)});
        links->tagIds.shrink_to_fit();
        links->mediaLinks.shrink_to_fit();
        r->links = std::move(links);
    }
    // Unloaded content stays a null pointer, and content() answers with kUnloaded.
    if (!std::holds_alternative<UnloadedContent>(f.content)) {
        r->content = std::make_unique<const ScoreContent>(std::move(f.content));
    }
    // The order must match the Text enum, because the index is cast to it below: index 2 is notes
    // in both. Swapping two entries here would file texts under the wrong name.
    std::optional<std::string>* texts[] = {&f.versionLabel,  &f.timeSignature, &f.notes,
                                           &f.sourceUrl,     &f.coverArtPath,  &f.bookletNumber,
                                           &f.rightsSociety, &f.ccli};
    // Counting first lets the list reserve exactly what it needs; each present text adds 1.
    std::size_t count = 0;
    for (auto* text : texts) count += text->has_value();
    r->texts.reserve(count);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (*texts[i]) r->texts.emplace_back(static_cast<Text>(i), std::move(*texts[i]));
    }
    r->createdAt = f.createdAt;
    r->updatedAt = f.updatedAt;
    r->songCreatedAt = f.songCreatedAt;
    r->lastAccessedAt = f.lastAccessedAt;
    // The record can be changed up to here; from now on it is held as const and shared by copies
    // of the Score.
    _r = std::move(r);
}

Score::Fields Score::fields() const {
    // A deep copy, content and lists included. songUuid comes back set even if it was left out at
    // construction.
    return Fields{
        .uuid = uuid(),
        .songUuid = songUuid(),
        .versionLabel = versionLabel(),
        .instrument = instrument(),
        .versionCount = versionCount(),
        .versionKeys = versionKeys(),
        .versionFacets = versionFacets(),
        .songCreatedAt = songCreatedAt(),
        .title = title(),
        .artist = artist(),
        .musicalKey = musicalKey(),
        .bpm = bpm(),
        .durationSec = durationSec(),
        .timeSignature = timeSignature(),
        .notes = notes(),
        .content = content(),
        .sourceUrl = sourceUrl(),
        .coverArtPath = coverArtPath(),
        .tagIds = tagIds(),
        .collectionUuid = collectionUuid(),
        .bookletNumber = bookletNumber(),
        .rightsSociety = rightsSociety(),
        .ccli = ccli(),
        .mediaLinks = mediaLinks(),
        .createdAt = createdAt(),
        .updatedAt = updatedAt(),
        .lastAccessedAt = lastAccessedAt(),
    };
}

Score Score::create(ScoreContent content, std::string title, CreateOptions options, std::optional<TimePoint> now) {
    const TimePoint time = currentTime(now);
    std::string uuid = newUuid();
    // Given explicitly because the constructor would otherwise reuse the version's own uuid for
    // the song.
    std::string songUuid = newUuid();
    return Score(Fields{
        .uuid = std::move(uuid),
        .songUuid = std::move(songUuid),
        .instrument = std::move(options.instrument),
        .title = std::move(title),
        .artist = std::move(options.artist),
        .musicalKey = std::move(options.musicalKey),
        .bpm = options.bpm,
        .durationSec = options.durationSec,
        .timeSignature = std::move(options.timeSignature),
        .content = std::move(content),
        .sourceUrl = std::move(options.sourceUrl),
        .mediaLinks = std::move(options.mediaLinks),
        .createdAt = time,
        .updatedAt = time,
        .lastAccessedAt = time,
    });
}

Score Score::versionOf(const Score& base, ScoreContent content, VersionOptions options,
                       std::optional<TimePoint> now) {
    const TimePoint time = currentTime(now);
    // Notes, versionKeys, versionFacets and songCreatedAt are not carried over and start empty.
    // The new count is on this result alone: a base with 2 versions gives 3 here and itself still
    // says 2.
    return Score(Fields{
        .uuid = newUuid(),
        .songUuid = base.songUuid(),
        .versionLabel = std::move(options.versionLabel),
        .instrument = std::move(options.instrument),
        .versionCount = base.versionCount() + 1,
        .title = base.title(),
        .artist = base.artist(),
        .musicalKey = std::move(options.musicalKey),
        .bpm = options.bpm,
        .durationSec = options.durationSec,
        .timeSignature = std::move(options.timeSignature),
        .content = std::move(content),
        .sourceUrl = std::move(options.sourceUrl),
        .coverArtPath = base.coverArtPath(),
        .tagIds = base.tagIds(),
        .collectionUuid = base.collectionUuid(),
        .bookletNumber = base.bookletNumber(),
        .rightsSociety = base.rightsSociety(),
        .ccli = base.ccli(),
        .mediaLinks = base.mediaLinks(),
        .createdAt = time,
        .updatedAt = time,
        .lastAccessedAt = time,
    });
}

Score Score::copyWith(const Changes& c) const {
    // A field missing from this list would silently fall back to its default, so a new field must
    // be added here too. Changing uuid alone keeps the old songUuid, since the current one is
    // passed on as a set value.
    return Score(Fields{
        .uuid = c.uuid.apply(uuid()),
        .songUuid = c.songUuid.apply(std::optional<std::string>(songUuid())),
        .versionLabel = c.versionLabel.apply(versionLabel()),
        .instrument = c.instrument.apply(instrument()),
        .versionCount = c.versionCount.apply(versionCount()),
        .versionKeys = c.versionKeys.apply(versionKeys()),
        .versionFacets = c.versionFacets.apply(versionFacets()),
        .songCreatedAt = c.songCreatedAt.apply(songCreatedAt()),
        .title = c.title.apply(title()),
        .artist = c.artist.apply(artist()),
        .musicalKey = c.musicalKey.apply(musicalKey()),
        .bpm = c.bpm.apply(bpm()),
        .durationSec = c.durationSec.apply(durationSec()),
        .timeSignature = c.timeSignature.apply(timeSignature()),
        .notes = c.notes.apply(notes()),
        .content = c.content.apply(content()),
        .sourceUrl = c.sourceUrl.apply(sourceUrl()),
        .coverArtPath = c.coverArtPath.apply(coverArtPath()),
        .tagIds = c.tagIds.apply(tagIds()),
        .collectionUuid = c.collectionUuid.apply(collectionUuid()),
        .bookletNumber = c.bookletNumber.apply(bookletNumber()),
        .rightsSociety = c.rightsSociety.apply(rightsSociety()),
        .ccli = c.ccli.apply(ccli()),
        .mediaLinks = c.mediaLinks.apply(mediaLinks()),
        .createdAt = c.createdAt.apply(createdAt()),
        .updatedAt = c.updatedAt.apply(updatedAt()),
        .lastAccessedAt = c.lastAccessedAt.apply(lastAccessedAt()),
    });
}

std::optional<std::string> Score::knownArtist() const {
    if (!artist()) return std::nullopt;
    std::string trimmed = text::trim(*artist());
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// Through the accessors, not fields(): a setlist row's state hashes its song
// on every rebuild, and a copy of the fields would copy the song's whole text.
std::size_t Score::hash() const {
    // Fields are listed by hand, so a new one belongs here and in the record's equality. The
    // accessors give null parts as their empty values, which keeps equal records hashing alike.
    HashBuilder hash;
    hash.add(uuid()).add(songUuid()).add(versionLabel()).add(instrument()).add(versionCount());
    hash.add(versionKeys()).add(versionFacets()).add(songCreatedAt()).add(title()).add(artist());
    hash.add(musicalKey()).add(bpm()).add(durationSec()).add(timeSignature()).add(notes()).add(content());
    hash.add(sourceUrl()).add(coverArtPath()).add(tagIds()).add(collectionUuid()).add(bookletNumber());
    hash.add(rightsSociety()).add(ccli()).add(mediaLinks()).add(createdAt()).add(updatedAt()).add(lastAccessedAt());
    return hash.value();
}

std::string Score::toString() const {
    RecordText text("Score");
    fields().forEachField([&](std::string_view name, const auto& value) {
        // The version keys are a set: written in braces.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::vector<std::string>>) {
            // tagIds has the same type, so the name has to be checked as well; it takes the
            // ordinary path below. The type test comes at compile time because setText accepts
            // only a list of strings.
            if (name == "versionKeys") {
                text.rawField(name, setText(value));
                return;
            }
        }
        text.field(name, value);
    });
    return text.str();
}

nlohmann::json Score::toJson() const { return fieldsJson(fields()); }

}  // namespace bramet
