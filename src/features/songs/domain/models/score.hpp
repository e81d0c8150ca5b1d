#pragma once

// One version of a song, as every screen holds it: the version's own fields
// plus a copy of its song's fields (marked "song-level"), so one value carries
// all a screen shows. Immutable value; any thread.
//
//     Score s({.uuid = id, .title = "Title", .content = TextContent{text},
//              .createdAt = now, .updatedAt = now});
//     Score moved = s.copyWith({.artist = std::nullopt, .bpm = 96});

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/utils/given.hpp"
#include "features/songs/domain/models/score_content.hpp"
#include "features/songs/domain/models/score_media_link.hpp"
#include "features/songs/domain/models/version_facet.hpp"

namespace bramet {

class Score {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Construction by field name. Required: uuid, title, content, createdAt,
    // updatedAt. Fields 5 to 8 are aggregates over the song's versions that
    // only the library repository fills.
    struct Fields {
        std::string uuid;
        std::optional<std::string> songUuid;  // none: the version's own uuid
        std::optional<std::string> versionLabel;
        std::optional<std::string> instrument;  // stored VersionInstrument name
        int versionCount = 1;
        // Distinct non-empty keys of the song's versions, in first-seen order
        // (duplicates are dropped at construction).
        std::vector<std::string> versionKeys;
        std::vector<VersionFacet> versionFacets;
        std::optional<TimePoint> songCreatedAt;
        std::string title;                // song-level
        std::optional<std::string> artist;  // song-level
        std::optional<std::string> musicalKey;
        std::optional<int> bpm;
        std::optional<int> durationSec;
        std::optional<std::string> timeSignature;
        std::optional<std::string> notes;
        ScoreContent content = TextContent{};
        std::optional<std::string> sourceUrl;
        std::optional<std::string> coverArtPath;    // song-level
        std::vector<std::string> tagIds;            // song-level
        std::optional<std::string> collectionUuid;  // song-level; none: the default collection
        std::optional<std::string> bookletNumber;   // song-level
        std::optional<std::string> rightsSociety;   // song-level
        std::optional<std::string> ccli;            // song-level
        std::vector<ScoreMediaLink> mediaLinks;     // song-level, in order
        TimePoint createdAt;
        TimePoint updatedAt;
        std::optional<TimePoint> lastAccessedAt;

        bool operator==(const Fields&) const = default;

        // Every field with its name, in order: the list behind the hash and
        // the text and JSON forms.
        template <typename Visit>
        void forEachField(Visit&& visit) const {
            visit("uuid", uuid);
            visit("songUuid", songUuid);
            visit("versionLabel", versionLabel);
            visit("instrument", instrument);
            visit("versionCount", versionCount);
            visit("versionKeys", versionKeys);
            visit("versionFacets", versionFacets);
            visit("songCreatedAt", songCreatedAt);
            visit("title", title);
            visit("artist", artist);
            visit("musicalKey", musicalKey);
            visit("bpm", bpm);
            visit("durationSec", durationSec);
            visit("timeSignature", timeSignature);
            visit("notes", notes);
            visit("content", content);
            visit("sourceUrl", sourceUrl);
            visit("coverArtPath", coverArtPath);
            visit("tagIds", tagIds);
            visit("collectionUuid", collectionUuid);
            visit("bookletNumber", bookletNumber);
            visit("rightsSociety", rightsSociety);
            visit("ccli", ccli);
            visit("mediaLinks", mediaLinks);
            visit("createdAt", createdAt);
            visit("updatedAt", updatedAt);
            visit("lastAccessedAt", lastAccessedAt);
        }
    };

    // Copy-with: a field left out keeps its value; none clears an optional
    // field. The result is constructed again, so a songUuid that ends up none
    // becomes the result's uuid.
    struct Changes {
        Given<std::string> uuid;
        Given<std::optional<std::string>> songUuid;
        Given<std::optional<std::string>> versionLabel;
        Given<std::optional<std::string>> instrument;
        Given<int> versionCount;
        Given<std::vector<std::string>> versionKeys;
        Given<std::vector<VersionFacet>> versionFacets;
        Given<std::optional<TimePoint>> songCreatedAt;
        Given<std::string> title;
        Given<std::optional<std::string>> artist;
        Given<std::optional<std::string>> musicalKey;
        Given<std::optional<int>> bpm;
        Given<std::optional<int>> durationSec;
        Given<std::optional<std::string>> timeSignature;
        Given<std::optional<std::string>> notes;
        Given<ScoreContent> content;
        Given<std::optional<std::string>> sourceUrl;
        Given<std::optional<std::string>> coverArtPath;
        Given<std::vector<std::string>> tagIds;
        Given<std::optional<std::string>> collectionUuid;
        Given<std::optional<std::string>> bookletNumber;
        Given<std::optional<std::string>> rightsSociety;
        Given<std::optional<std::string>> ccli;
        Given<std::vector<ScoreMediaLink>> mediaLinks;
        Given<TimePoint> createdAt;
        Given<TimePoint> updatedAt;
        Given<std::optional<TimePoint>> lastAccessedAt;
    };

    // Optional arguments of create(); what is not given is none.
    struct CreateOptions {
        std::optional<std::string> artist;
        std::optional<std::string> musicalKey;
        std::optional<int> bpm;
        std::optional<int> durationSec;
        std::optional<std::string> timeSignature;
        std::optional<std::string> instrument;
        std::optional<std::string> sourceUrl;
        std::vector<ScoreMediaLink> mediaLinks;
    };

    // Optional version fields of versionOf(); never copied from the base.
    struct VersionOptions {
        std::optional<std::string> versionLabel;
        std::optional<std::string> instrument;
        std::optional<std::string> musicalKey;
        std::optional<int> bpm;
        std::optional<int> durationSec;
        std::optional<std::string> timeSignature;
        std::optional<std::string> sourceUrl;
    };

    explicit Score(Fields fields);

    // A new version of a new song: two fresh random uuids, one current time
    // in createdAt, updatedAt and lastAccessedAt. `now` is for tests.
    static Score create(ScoreContent content, std::string title, CreateOptions options = {},
                        std::optional<TimePoint> now = std::nullopt);

    // A new version of `base`'s song: the song-level fields copied, the
    // version fields only from the arguments, versionCount one more.
    static Score versionOf(const Score& base, ScoreContent content, VersionOptions options = {},
                           std::optional<TimePoint> now = std::nullopt);

    Score copyWith(const Changes& changes) const;

    // The artist trimmed, or none when absent or blank.
    std::optional<std::string> knownArtist() const;

    // The fields as given at construction (with songUuid filled in).
    Fields fields() const;

    const std::string& uuid() const { return _r->uuid; }
    const std::string& songUuid() const { return _r->songUuid; }
    const std::optional<std::string>& versionLabel() const { return _r->text(Text::versionLabel); }
    const std::optional<std::string>& instrument() const { return _r->shared(_r->instrument); }
    int versionCount() const { return _r->versionCount; }
    const std::vector<std::string>& versionKeys() const { return _r->versionKeys ? *_r->versionKeys : kNoKeys; }
    const std::vector<VersionFacet>& versionFacets() const { return _r->versionFacets; }
    const std::optional<TimePoint>& songCreatedAt() const { return _r->songCreatedAt; }
    const std::string& title() const { return _r->title; }
    const std::optional<std::string>& artist() const { return _r->shared(_r->artist); }
    const std::optional<std::string>& musicalKey() const { return _r->shared(_r->musicalKey); }
    std::optional<int> bpm() const { return _r->hasBpm ? std::optional<int>(_r->bpm) : std::nullopt; }
    std::optional<int> durationSec() const {
        return _r->hasDuration ? std::optional<int>(_r->durationSec) : std::nullopt;
    }
    const std::optional<std::string>& timeSignature() const { return _r->text(Text::timeSignature); }
    const std::optional<std::string>& notes() const { return _r->text(Text::notes); }
    const ScoreContent& content() const { return _r->content ? *_r->content : kUnloaded; }
    const std::optional<std::string>& sourceUrl() const { return _r->text(Text::sourceUrl); }
    const std::optional<std::string>& coverArtPath() const { return _r->text(Text::coverArtPath); }
    const std::vector<std::string>& tagIds() const { return _r->links ? _r->links->tagIds : kNoLinks.tagIds; }
    const std::optional<std::string>& collectionUuid() const { return _r->shared(_r->collectionUuid); }
    const std::optional<std::string>& bookletNumber() const { return _r->text(Text::bookletNumber); }
    const std::optional<std::string>& rightsSociety() const { return _r->text(Text::rightsSociety); }
    const std::optional<std::string>& ccli() const { return _r->text(Text::ccli); }
    const std::vector<ScoreMediaLink>& mediaLinks() const {
        return _r->links ? _r->links->mediaLinks : kNoLinks.mediaLinks;
    }
    TimePoint createdAt() const { return _r->createdAt; }
    TimePoint updatedAt() const { return _r->updatedAt; }
    const std::optional<TimePoint>& lastAccessedAt() const { return _r->lastAccessedAt; }

    bool operator==(const Score& other) const { return _r == other._r || *_r == *other._r; }
    std::size_t hash() const;
    std::string toString() const;
    nlohmann::json toJson() const;

private:
    // A library holds one record per song, so a record keeps only what it
    // was given: the texts most songs leave empty sit in a short list of the
    // ones that are set, texts shared by many songs (artist, key, instrument,
    // collection) and the key sets of songs point into one interned copy, and
    // content that is not loaded, a song without tags or media links and a
    // number that is not set take no room at all.
    enum class Text : std::uint8_t {
        versionLabel, timeSignature, notes, sourceUrl, coverArtPath, bookletNumber, rightsSociety, ccli,
    };
    using SharedText = std::shared_ptr<const std::optional<std::string>>;  // null: none
    using SharedKeys = std::shared_ptr<const std::vector<std::string>>;    // null: none
    struct Links {
        std::vector<std::string> tagIds;
        std::vector<ScoreMediaLink> mediaLinks;
    };

    struct Record {
        std::string uuid;
        std::string songUuid;
        std::string title;
        SharedText artist;
        SharedText musicalKey;
        SharedText instrument;
        SharedText collectionUuid;
        std::int32_t bpm = 0;
        std::int32_t durationSec = 0;
        int versionCount = 1;
        bool hasBpm = false;
        bool hasDuration = false;
        SharedKeys versionKeys;
        std::vector<VersionFacet> versionFacets;
        std::unique_ptr<const Links> links;  // null: no tags and no media links
        std::unique_ptr<const ScoreContent> content;  // null: not loaded
        std::vector<std::pair<Text, std::optional<std::string>>> texts;  // the set ones, in Text order
        TimePoint createdAt;
        TimePoint updatedAt;
        std::optional<TimePoint> songCreatedAt;
        std::optional<TimePoint> lastAccessedAt;

        const std::optional<std::string>& text(Text which) const;
        static const std::optional<std::string>& shared(const SharedText& value) {
            return value ? *value : kNone;
        }
        bool operator==(const Record& other) const;
    };

    static const std::optional<std::string> kNone;
    static const std::vector<std::string> kNoKeys;
    static const Links kNoLinks;
    static const ScoreContent kUnloaded;

    // Records are immutable, so copies share one: library lists of thousands
    // of songs are copied for every patch and every listener.
    std::shared_ptr<const Record> _r;
};

}  // namespace bramet

template <>
struct std::hash<bramet::Score> {
    std::size_t operator()(const bramet::Score& v) const { return v.hash(); }
};
