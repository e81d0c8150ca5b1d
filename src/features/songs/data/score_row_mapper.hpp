#pragma once

// Rows of the library tables to the song records the screens hold. Pure;
// any thread.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_tables.hpp"
#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/song.hpp"

namespace bramet {

// Score records keep plain instants; the stored UTC/local flag is dropped.
inline Score::TimePoint toTimePoint(const DateTime& value) {
    return std::chrono::time_point_cast<Score::TimePoint::duration>(value.instant());
}
inline std::optional<Score::TimePoint> toTimePoint(const std::optional<DateTime>& value) {
    if (!value) return std::nullopt;
    return toTimePoint(*value);
}
// Record instants are stored as local times (with their offset).
inline DateTime toDateTime(Score::TimePoint value) {
    return DateTime::local(std::chrono::time_point_cast<std::chrono::microseconds>(value));
}
inline std::optional<DateTime> toDateTime(const std::optional<Score::TimePoint>& value) {
    if (!value) return std::nullopt;
    return toDateTime(*value);
}

// What a version row is read with besides its song row.
struct ScoreRelations {
    std::optional<std::string> collectionUuid;
    std::vector<ScoreMediaLink> mediaLinks;
    std::vector<std::string> tagIds;
    int versionCount = 1;
};

struct ScoreRowX {
    using Relations = ScoreRelations;

    // The version row with its song's fields. Version keys, facets and the
    // song's creation time stay empty (library lists fill them). A text
    // version whose stored text is NULL holds the empty text.
    static Score toDomain(const ScoreRow& row, const SongRow& song, Relations relations = {});
};

ScoreMediaLink mediaLinkOf(const SongMediaLinkRow& row);

struct ScoreToRowX {
    // Every column of the version row but id, so an upsert rewrites them all.
    // The search text and the tab flag come from the text as given, the
    // stored text has its line endings normalised. Unloaded content stores
    // "unloaded" with NULL content columns.
    static ScoresTableCompanion toCompanion(const Score& score, std::int64_t songId);
};

struct ScoreToSongRowX {
    // The row of a new song: the version's song-level fields, its creation and
    // update times, the booklet number normalised.
    static SongsTableCompanion toSongCompanion(const Score& score, std::int64_t collectionId);
};

}  // namespace bramet
