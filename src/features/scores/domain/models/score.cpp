#include "features/scores/domain/models/score.hpp"

#include <algorithm>

#include "core/text/text.hpp"
#include "core/utils/record_ops.hpp"
#include "core/utils/uuid.hpp"

namespace bramet {
namespace {

// Stored times keep microseconds; a value made here must equal itself after a
// save and a read.
Score::TimePoint currentTime(std::optional<Score::TimePoint> now) {
    return std::chrono::floor<std::chrono::microseconds>(now.value_or(std::chrono::system_clock::now()));
}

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
    if (!fields.songUuid) fields.songUuid = fields.uuid;
    fields.versionKeys = distinct(std::move(fields.versionKeys));
    _fields = std::make_shared<const Fields>(std::move(fields));
}

Score Score::create(ScoreContent content, std::string title, CreateOptions options, std::optional<TimePoint> now) {
    const TimePoint time = currentTime(now);
    std::string uuid = newUuid();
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

std::optional<std::string> Score::knownArtist() const {
    if (!_f().artist) return std::nullopt;
    std::string trimmed = text::trim(*_f().artist);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

std::size_t Score::hash() const {
    return HashBuilder()
        .add(_f().uuid)
        .add(_f().songUuid)
        .add(_f().versionLabel)
        .add(_f().instrument)
        .add(_f().versionCount)
        .add(_f().versionKeys)
        .add(_f().versionFacets)
        .add(_f().songCreatedAt)
        .add(_f().title)
        .add(_f().artist)
        .add(_f().musicalKey)
        .add(_f().bpm)
        .add(_f().durationSec)
        .add(_f().timeSignature)
        .add(_f().notes)
        .add(_f().content)
        .add(_f().sourceUrl)
        .add(_f().coverArtPath)
        .add(_f().tagIds)
        .add(_f().collectionUuid)
        .add(_f().bookletNumber)
        .add(_f().rightsSociety)
        .add(_f().ccli)
        .add(_f().mediaLinks)
        .add(_f().createdAt)
        .add(_f().updatedAt)
        .add(_f().lastAccessedAt)
        .value();
}

std::string Score::toString() const {
    return RecordText("Score")
        .field("uuid", _f().uuid)
        .field("songUuid", _f().songUuid)
        .field("versionLabel", _f().versionLabel)
        .field("instrument", _f().instrument)
        .field("versionCount", _f().versionCount)
        .rawField("versionKeys", setText(_f().versionKeys))
        .field("versionFacets", _f().versionFacets)
        .field("songCreatedAt", _f().songCreatedAt)
        .field("title", _f().title)
        .field("artist", _f().artist)
        .field("musicalKey", _f().musicalKey)
        .field("bpm", _f().bpm)
        .field("durationSec", _f().durationSec)
        .field("timeSignature", _f().timeSignature)
        .field("notes", _f().notes)
        .field("content", _f().content)
        .field("sourceUrl", _f().sourceUrl)
        .field("coverArtPath", _f().coverArtPath)
        .field("tagIds", _f().tagIds)
        .field("collectionUuid", _f().collectionUuid)
        .field("bookletNumber", _f().bookletNumber)
        .field("rightsSociety", _f().rightsSociety)
        .field("ccli", _f().ccli)
        .field("mediaLinks", _f().mediaLinks)
        .field("createdAt", _f().createdAt)
        .field("updatedAt", _f().updatedAt)
        .field("lastAccessedAt", _f().lastAccessedAt)
        .str();
}

nlohmann::json Score::toJson() const {
    return RecordJson()
        .field("uuid", _f().uuid)
        .field("songUuid", _f().songUuid)
        .field("versionLabel", _f().versionLabel)
        .field("instrument", _f().instrument)
        .field("versionCount", _f().versionCount)
        .field("versionKeys", _f().versionKeys)
        .field("versionFacets", _f().versionFacets)
        .field("songCreatedAt", _f().songCreatedAt)
        .field("title", _f().title)
        .field("artist", _f().artist)
        .field("musicalKey", _f().musicalKey)
        .field("bpm", _f().bpm)
        .field("durationSec", _f().durationSec)
        .field("timeSignature", _f().timeSignature)
        .field("notes", _f().notes)
        .field("content", _f().content)
        .field("sourceUrl", _f().sourceUrl)
        .field("coverArtPath", _f().coverArtPath)
        .field("tagIds", _f().tagIds)
        .field("collectionUuid", _f().collectionUuid)
        .field("bookletNumber", _f().bookletNumber)
        .field("rightsSociety", _f().rightsSociety)
        .field("ccli", _f().ccli)
        .field("mediaLinks", _f().mediaLinks)
        .field("createdAt", _f().createdAt)
        .field("updatedAt", _f().updatedAt)
        .field("lastAccessedAt", _f().lastAccessedAt)
        .json();
}

}  // namespace bramet
