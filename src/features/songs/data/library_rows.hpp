#pragma once

// The lean rows the library list is built from (every live version with its
// song's fields, never the version text or search text), the rule that picks
// the version standing for its song, and the grouping of full records into
// one per song. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/songs/domain/models/score.hpp"
#include "features/songs/domain/models/version_facet.hpp"

namespace bramet {

// The song-level aggregates a library record carries.
struct LibraryScoreOptions {
    std::optional<Score::TimePoint> songCreatedAt;
    int versionCount = 1;
    std::vector<VersionFacet> versionFacets;
    std::vector<std::string> versionKeys;
};

struct LibraryRow {
    std::string uuid;
    std::int64_t songId = 0;
    std::optional<std::string> versionLabel;
    std::optional<std::string> instrument;
    std::optional<std::string> musicalKey;
    std::optional<int> bpm;
    std::optional<int> durationSec;
    std::optional<std::string> timeSignature;
    std::optional<std::string> notes;
    std::optional<std::string> sourceUrl;
    ScoreContentType contentType = ScoreContentType::text;
    std::optional<std::string> pdfLocalPath;
    std::optional<std::string> pdfRemoteUrl;
    Score::TimePoint createdAt;
    Score::TimePoint updatedAt;
    std::optional<Score::TimePoint> lastAccessedAt;
    std::optional<std::int64_t> hasTab;  // the stored value; only 1 means a tab
    std::string songUuid;
    std::string title;
    std::optional<std::string> artist;
    std::optional<std::string> coverArtPath;
    std::optional<std::string> bookletNumber;
    std::optional<std::string> rightsSociety;
    std::optional<std::string> ccli;
    std::optional<std::string> collectionUuid;
    std::vector<std::string> tagUuids;
    std::vector<ScoreMediaLink> mediaLinks;

    // Text versions carry UnloadedContent; PDF versions their two paths.
    Score toScore(LibraryScoreOptions options = {}) const&;
    Score toScore(LibraryScoreOptions options = {}) &&;
    VersionFacet facet() const;
    bool operator==(const LibraryRow&) const = default;
};

// Whether version A (last access, creation) stands for its song rather than
// the current holder B: the most recently opened wins; with no access (or the
// same instant) the strictly older one; an exact tie keeps B.
bool isMoreRecent(const std::optional<Score::TimePoint>& accessedA, Score::TimePoint createdA,
                  const std::optional<Score::TimePoint>& accessedB, Score::TimePoint createdB);

// Sorts records by title lower-cased as SQLite's lower() does (ASCII letters
// only), byte order; equal titles keep their order.
void sortByLowerTitle(std::vector<Score>& scores);

// The same grouping over fully read records; the facets come from the
// content, and each record keeps the version count its read gave it.
std::vector<Score> representatives(const std::vector<Score>& scores);

}  // namespace bramet
