#pragma once

// Rows of the library tables to the song records the screens hold. Pure;
// any thread.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_tables.hpp"
#include "features/scores/domain/models/score.hpp"
#include "features/scores/domain/models/song.hpp"

namespace bramet {

// Score records keep plain instants; the stored UTC/local flag is dropped.
inline Score::TimePoint toTimePoint(const DateTime& value) {
    return std::chrono::time_point_cast<Score::TimePoint::duration>(value.instant());
}
inline std::optional<Score::TimePoint> toTimePoint(const std::optional<DateTime>& value) {
    if (!value) return std::nullopt;
    return toTimePoint(*value);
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

}  // namespace bramet
