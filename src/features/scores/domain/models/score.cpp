/*
 * Builds and copies immutable score records, each one version of a song. New songs, further
 * versions and edited copies all pass through the one constructor, which fills in a missing song
 * id and removes repeated version keys before the fields are frozen behind a shared pointer. An
 * edit therefore yields a new record and leaves the old one as it was. Printing and JSON hand the
 * same fields to shared record helpers, with a special form for the version keys.
 */
#include "features/scores/domain/models/score.hpp"

#include <algorithm>
#include <type_traits>

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "core/utils/uuid.hpp"

namespace bramet {
namespace {

// Stored times keep microseconds; a value made here must equal itself after a
// save and a read.
Score::TimePoint currentTime(std::optional<Score::TimePoint> now) {
    // Flooring drops the finer digits instead of rounding: 12.3456789 s becomes 12.345678 s. A
    // time passed in by the caller is cut the same way.
    return std::chrono::floor<std::chrono::microseconds>(now.value_or(std::chrono::system_clock::now()));
}

// Keeps the first occurrence of each key and the original order: [a, b, a] becomes [a, b]. Each
// key is searched for among those already kept, so the cost grows with the square of the list.
std::vector<std::string> distinct(std::vector<std::string> keys) {
    std::vector<std::string> out;
    out.reserve(keys.size());
    for (auto& key : keys) {
        if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
    }
    return out;
}

std::string setText(const std::vector<std::string>& values) {
    return "{" + text::join(values, ", ") + "}";
}

}  // namespace

Score::Score(Fields fields) {
    // A record without a song id uses its own uuid as the song's. This must come before the fields
    // are stored, since they are const from then on.
    if (!fields.songUuid) fields.songUuid = fields.uuid;
    fields.versionKeys = distinct(std::move(fields.versionKeys));
    _fields = std::make_shared<const Fields>(std::move(fields));
}

Score Score::create(ScoreContent content, std::string title, CreateOptions options, std::optional<TimePoint> now) {
    // Read once, so the created, updated and accessed times of a new record are exactly equal.
    const TimePoint time = currentTime(now);
    std::string uuid = newUuid();
    // The song gets an id of its own, distinct from the version's, so the constructor's fallback
    // does not apply here.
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

// Makes another version of the base's song. Title, artist, cover, tags, collection data and media
// links come from the base; label, instrument, key, tempo, duration, time signature and source
// come from the options alone, so one left unset is not inherited. Fields not named here, such as
// the notes, keep their defaults.
Score Score::versionOf(const Score& base, ScoreContent content, VersionOptions options,
                       std::optional<TimePoint> now) {
    const TimePoint time = currentTime(now);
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

// Lists every field by hand: one left out here would silently fall back to its default in each
// copy. The result goes through the constructor again, so repeated version keys are dropped here
// too. The updated time does not move by itself; a caller who wants it changed must include it in
// the changes.
Score Score::copyWith(const Changes& c) const {
    return Score(Fields{
        .uuid = c.uuid.apply(_f().uuid),
        .songUuid = c.songUuid.apply(_f().songUuid),
        .versionLabel = c.versionLabel.apply(_f().versionLabel),
        .instrument = c.instrument.apply(_f().instrument),
        .versionCount = c.versionCount.apply(_f().versionCount),
        .versionKeys = c.versionKeys.apply(_f().versionKeys),
        .versionFacets = c.versionFacets.apply(_f().versionFacets),
        .songCreatedAt = c.songCreatedAt.apply(_f().songCreatedAt),
        .title = c.title.apply(_f().title),
        .artist = c.artist.apply(_f().artist),
        .musicalKey = c.musicalKey.apply(_f().musicalKey),
        .bpm = c.bpm.apply(_f().bpm),
        .durationSec = c.durationSec.apply(_f().durationSec),
        .timeSignature = c.timeSignature.apply(_f().timeSignature),
        .notes = c.notes.apply(_f().notes),
        .content = c.content.apply(_f().content),
        .sourceUrl = c.sourceUrl.apply(_f().sourceUrl),
        .coverArtPath = c.coverArtPath.apply(_f().coverArtPath),
        .tagIds = c.tagIds.apply(_f().tagIds),
        .collectionUuid = c.collectionUuid.apply(_f().collectionUuid),
        .bookletNumber = c.bookletNumber.apply(_f().bookletNumber),
        .rightsSociety = c.rightsSociety.apply(_f().rightsSociety),
        .ccli = c.ccli.apply(_f().ccli),
        .mediaLinks = c.mediaLinks.apply(_f().mediaLinks),
        .createdAt = c.createdAt.apply(_f().createdAt),
        .updatedAt = c.updatedAt.apply(_f().updatedAt),
        .lastAccessedAt = c.lastAccessedAt.apply(_f().lastAccessedAt),
    });
}

// An artist of only blanks counts as unknown, and surrounding blanks are removed from the others;
// the stored field stays as it was.
std::optional<std::string> Score::knownArtist() const {
    if (!_f().artist) return std::nullopt;
    std::string trimmed = text::trim(*_f().artist);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::size_t Score::hash() const { return fieldsHash(_f()); }

std::string Score::toString() const {
    RecordText text("Score");
    _f().forEachField([&](std::string_view name, const auto& value) {
        // The version keys are a set: written in braces.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::vector<std::string>>) {
            // The type test above only picks out string lists, because setText accepts nothing
            // else; the name then singles out the version keys, and other lists take the general
            // path below.
            if (name == "versionKeys") {
                text.rawField(name, setText(value));
                return;
            }
        }
        text.field(name, value);
    });
    return text.str();
}

nlohmann::json Score::toJson() const { return fieldsJson(_f()); }

}  // namespace bramet
