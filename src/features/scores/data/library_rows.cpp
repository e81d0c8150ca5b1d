/*
 * Turns library rows into score records and folds the versions of a song into one record. Both
 * groupings walk their input once, find the song's group through a map from song uuid to index,
 * and let isMoreRecent decide which version represents the song. The groups point into the input
 * instead of copying it, and the output keeps the order in which songs first appear.
 * libraryPerSong starts from rows and representatives from finished records.
 */
#include "features/scores/data/library_rows.hpp"

#include <algorithm>
#include <unordered_map>

namespace bramet {

namespace {

// Keeps the order of first appearance. The linear search suits the handful of keys a song has;
// missing and empty keys are left out.
void addKey(std::vector<std::string>& keys, const std::optional<std::string>& key) {
    if (!key || key->empty()) return;
    if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
}

}  // namespace

// Copies the row's fields, while the options come by value so that their keys and facets can be
// moved on. The tab flag does not enter the record itself; it shows up only in facets.
Score LibraryRow::toScore(LibraryScoreOptions options) const {
    // Stays unloaded for text versions too, since the row carries no text; only a PDF has its
    // content, two paths, at hand.
    ScoreContent content = UnloadedContent{};
    if (contentType == ScoreContentType::pdf) content = PdfContent{pdfLocalPath, pdfRemoteUrl};
    return Score({
        .uuid = uuid,
        .songUuid = songUuid,
        .versionLabel = versionLabel,
        .instrument = instrument,
        .versionCount = options.versionCount,
        .versionKeys = std::move(options.versionKeys),
        .versionFacets = std::move(options.versionFacets),
        .songCreatedAt = options.songCreatedAt,
        .title = title,
        .artist = artist,
        .musicalKey = musicalKey,
        .bpm = bpm,
        .durationSec = durationSec,
        .timeSignature = timeSignature,
        .notes = notes,
        .content = std::move(content),
        .sourceUrl = sourceUrl,
        .coverArtPath = coverArtPath,
        .tagIds = tagUuids,
        .collectionUuid = collectionUuid,
        .bookletNumber = bookletNumber,
        .rightsSociety = rightsSociety,
        .ccli = ccli,
        .mediaLinks = mediaLinks,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
        .lastAccessedAt = lastAccessedAt,
    });
}

// The cast needs ScoreContentType and ScoreContentKind to share their numbering. A NULL tab flag
// gives false.
VersionFacet LibraryRow::facet() const {
    return VersionFacet{.uuid = uuid,
                        .label = versionLabel,
                        .kind = static_cast<ScoreContentKind>(static_cast<int>(contentType)),
                        .hasTab = hasTab == std::int64_t{1},
                        .instrument = instrument};
}

// Whether A should represent the song instead of B. An opened version beats one never opened, and
// of two opened ones the later access wins. With no access on either side, or equal ones, the
// older creation wins: created on day 3 against day 5 gives 3 < 5, so A takes over. A full tie
// gives false and the current holder stays.
bool isMoreRecent(const std::optional<Score::TimePoint>& accessedA, Score::TimePoint createdA,
                  const std::optional<Score::TimePoint>& accessedB, Score::TimePoint createdB) {
    if (accessedA && !accessedB) return true;
    if (!accessedA && accessedB) return false;
    if (accessedA && accessedB && *accessedA != *accessedB) return *accessedA > *accessedB;
    return createdA < createdB;
}

namespace {

// Per-song accumulation shared by both groupings; `Item` is a row or a record.
template <typename Item>
struct SongGroup {
    // Points into the caller's vector, so the loops must go over references; a pointer to a loop
    // copy would dangle.
    const Item* representative;
    // Raised by libraryPerSong only; representatives neither counts nor passes a version count.
    int count = 0;
    std::vector<std::string> keys;
    std::vector<VersionFacet> facets;
    Score::TimePoint earliest;
};

}  // namespace

std::vector<Score> libraryPerSong(const std::vector<LibraryRow>& rows) {
    std::vector<SongGroup<LibraryRow>> groups;
    std::unordered_map<std::string, std::size_t> bySong;
    for (const auto& row : rows) {
        // For songs A, B, A the indexes are 0 and 1, and the third call leaves A at 0 with `fresh`
        // false. An index stays good when the vector grows, which a pointer to a group would not.
        auto [it, fresh] = bySong.try_emplace(row.songUuid, groups.size());
        if (fresh) {
            groups.push_back({.representative = &row, .earliest = row.createdAt});
        } else {
            auto& group = groups[it->second];
            const LibraryRow& holder = *group.representative;
            if (isMoreRecent(row.lastAccessedAt, row.createdAt, holder.lastAccessedAt, holder.createdAt)) {
                group.representative = &row;
            }
            // Runs whether or not the representative changed, so the earliest creation spans all
            // versions.
            group.earliest = std::min(group.earliest, row.createdAt);
        }
        auto& group = groups[it->second];
        ++group.count;
        addKey(group.keys, row.musicalKey);
        group.facets.push_back(row.facet());
    }
    std::vector<Score> out;
    out.reserve(groups.size());
    for (auto& group : groups) {
        out.push_back(group.representative->toScore({.songCreatedAt = group.earliest,
                                                     .versionCount = group.count,
                                                     .versionFacets = std::move(group.facets),
                                                     .versionKeys = std::move(group.keys)}));
    }
    return out;
}

// Same grouping over finished records: the chosen one is copied with the group's keys, facets and
// earliest creation in place of its own.
std::vector<Score> representatives(const std::vector<Score>& scores) {
    std::vector<SongGroup<Score>> groups;
    std::unordered_map<std::string, std::size_t> bySong;
    for (const auto& score : scores) {
        auto [it, fresh] = bySong.try_emplace(score.songUuid(), groups.size());
        if (fresh) {
            groups.push_back({.representative = &score, .earliest = score.createdAt()});
        } else {
            auto& group = groups[it->second];
            const Score& holder = *group.representative;
            if (isMoreRecent(score.lastAccessedAt(), score.createdAt(), holder.lastAccessedAt(), holder.createdAt())) {
                group.representative = &score;
            }
            group.earliest = std::min(group.earliest, score.createdAt());
        }
        auto& group = groups[it->second];
        addKey(group.keys, score.musicalKey());
        group.facets.push_back(VersionFacet::of(score));
    }
    std::vector<Score> out;
    out.reserve(groups.size());
    for (auto& group : groups) {
        out.push_back(group.representative->copyWith({.versionKeys = std::move(group.keys),
                                                      .versionFacets = std::move(group.facets),
                                                      .songCreatedAt = std::optional(group.earliest)}));
    }
    return out;
}

}  // namespace bramet
