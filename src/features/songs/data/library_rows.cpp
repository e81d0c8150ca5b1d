/*
 * Turns library rows into Score records, reduces the versions of a song to one, and sorts records
 * by title. Both toScore overloads go through one template that copies from a kept row and moves
 * out of a temporary one. isMoreRecent is the one rule for which version stands for its song:
 * representatives uses it on finished records, and the read that goes song by song uses it on
 * rows.
 */
#include "features/songs/data/library_rows.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>


namespace bramet {

namespace {

// Null, empty and repeated keys are dropped, and the rest keep the order they were first met. The
// comparison is exact, so "C" and "c" are two keys.
void addKey(std::vector<std::string>& keys, const std::optional<std::string>& key) {
    if (!key || key->empty()) return;
    if (std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
}

}  // namespace

namespace {

// Copies or moves the row's fields into a record, as `Row` is an lvalue or not.
template <typename Row>
Score scoreOf(Row&& row, LibraryScoreOptions options) {
    // `r` is an lvalue for reading plain values. Forwarding `row` several times is fine because
    // each use takes a different member, and no member is read after it was moved.
    auto&& r = row;
    // Versions other than PDFs get the unloaded marker, since a row carries no text content.
    ScoreContent content = UnloadedContent{};
    if (r.contentType == ScoreContentType::pdf) {
        content = PdfContent{std::forward<Row>(row).pdfLocalPath, std::forward<Row>(row).pdfRemoteUrl};
    }
    // tagUuids and mediaLinks go over as they stand, so they have to be attached to the row before
    // this call.
    return Score({
        .uuid = std::forward<Row>(row).uuid,
        .songUuid = std::forward<Row>(row).songUuid,
        .versionLabel = std::forward<Row>(row).versionLabel,
        .instrument = std::forward<Row>(row).instrument,
        .versionCount = options.versionCount,
        .versionKeys = std::move(options.versionKeys),
        .versionFacets = std::move(options.versionFacets),
        .songCreatedAt = options.songCreatedAt,
        .title = std::forward<Row>(row).title,
        .artist = std::forward<Row>(row).artist,
        .musicalKey = std::forward<Row>(row).musicalKey,
        .bpm = r.bpm,
        .durationSec = r.durationSec,
        .timeSignature = std::forward<Row>(row).timeSignature,
        .notes = std::forward<Row>(row).notes,
        .content = std::move(content),
        .sourceUrl = std::forward<Row>(row).sourceUrl,
        .coverArtPath = std::forward<Row>(row).coverArtPath,
        .tagIds = std::forward<Row>(row).tagUuids,
        .collectionUuid = std::forward<Row>(row).collectionUuid,
        .bookletNumber = std::forward<Row>(row).bookletNumber,
        .rightsSociety = std::forward<Row>(row).rightsSociety,
        .ccli = std::forward<Row>(row).ccli,
        .mediaLinks = std::forward<Row>(row).mediaLinks,
        .createdAt = r.createdAt,
        .updatedAt = r.updatedAt,
        .lastAccessedAt = r.lastAccessedAt,
    });
}

}  // namespace

Score LibraryRow::toScore(LibraryScoreOptions options) const& { return scoreOf(*this, std::move(options)); }

// Leaves the row's strings and lists moved-from, so whatever is still needed of it, such as its
// facet, has to be taken before.
Score LibraryRow::toScore(LibraryScoreOptions options) && { return scoreOf(std::move(*this), std::move(options)); }

VersionFacet LibraryRow::facet() const {
    // The conversion by number needs both enums to keep the same values; a null hasTab gives
    // false.
    return VersionFacet{.uuid = uuid,
                        .label = versionLabel,
                        .kind = static_cast<ScoreContentKind>(static_cast<int>(contentType)),
                        .hasTab = hasTab == std::int64_t{1},
                        .instrument = instrument};
}

// A version that was opened beats one that never was, and of two opened ones the later access
// wins. With equal or no access times the earlier creation wins: of two unopened versions made on
// day 1 and day 5, day 1 stands for the song. A full tie gives false both ways, so the current
// holder stays.
bool isMoreRecent(const std::optional<Score::TimePoint>& accessedA, Score::TimePoint createdA,
                  const std::optional<Score::TimePoint>& accessedB, Score::TimePoint createdB) {
    if (accessedA && !accessedB) return true;
    if (!accessedA && accessedB) return false;
    if (accessedA && accessedB && *accessedA != *accessedB) return *accessedA > *accessedB;
    return createdA < createdB;
}

namespace {

// Per-song accumulation of the grouping of records.
template <typename Item>
struct SongGroup {
    // Points into the list being grouped, which has to stay unchanged until the group is used up.
    Item* representative;
    int count = 0;
    std::vector<std::string> keys;
    std::vector<VersionFacet> facets;
    Score::TimePoint earliest;
};

}  // namespace

// Only A to Z are lowered and the comparison goes byte by byte, so in UTF-8 a title starting with
// an accented letter comes after "z".
void sortByLowerTitle(std::vector<Score>& scores) {
    // The lowered titles stand side by side in one buffer: one allocation
    // for the whole list instead of one a title.
    std::size_t total = 0;
    // Lowering keeps each title's length, so this sum is the exact size of the buffer.
    for (const auto& score : scores) total += score.title().size();
    std::string lowered;
    lowered.reserve(total);
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // where each title's key stands
    spans.reserve(scores.size());
    for (const auto& score : scores) {
        spans.emplace_back(lowered.size(), score.title().size());
        for (char c : score.title()) lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    // Views are made only now that the buffer is complete, as growth could leave earlier ones
    // dangling. "Abba" and "Zoo" stand in it at (0, 4) and (4, 3).
    std::vector<std::pair<std::string_view, std::size_t>> keys;
    keys.reserve(scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i) {
        keys.emplace_back(std::string_view(lowered).substr(spans[i].first, spans[i].second), i);
    }
    std::sort(keys.begin(), keys.end());  // the index breaks ties in the original order
    std::vector<Score> sorted;
    sorted.reserve(scores.size());
    // Each index occurs once in the keys, so no record is moved twice. Titles "b", "A", "B" give
    // the index order 1, 0, 2.
    for (const auto& key : keys) sorted.push_back(std::move(scores[key.second]));
    scores = std::move(sorted);
}

// Versions may come in any order; the result follows the first appearance of each song.
std::vector<Score> representatives(const std::vector<Score>& scores) {
    std::vector<SongGroup<const Score>> groups;
    std::unordered_map<std::string, std::size_t> bySong;
    for (const auto& score : scores) {
        // The map holds an index, not a pointer, because the vector of groups moves its elements
        // when it grows. groups.size() is the place the new group is about to take.
        auto [it, fresh] = bySong.try_emplace(score.songUuid(), groups.size());
        if (fresh) {
            groups.push_back({.representative = &score, .earliest = score.createdAt()});
        } else {
            auto& group = groups[it->second];
            const Score& holder = *group.representative;
            if (isMoreRecent(score.lastAccessedAt(), score.createdAt(), holder.lastAccessedAt(), holder.createdAt())) {
                group.representative = &score;
            }
            // Taken over all versions of the song, whichever one ends up standing for it.
            group.earliest = std::min(group.earliest, score.createdAt());
        }
        auto& group = groups[it->second];
        addKey(group.keys, score.musicalKey());
        group.facets.push_back(VersionFacet::of(score));
    }
    std::vector<Score> out;
    out.reserve(groups.size());
    for (auto& group : groups) {
        // The input is const, so the chosen record is copied with its song's keys, facets and
        // earliest creation, and the caller's list stays as it was.
        out.push_back(group.representative->copyWith({.versionKeys = std::move(group.keys),
                                                      .versionFacets = std::move(group.facets),
                                                      .songCreatedAt = std::optional(group.earliest)}));
    }
    return out;
}

}  // namespace bramet
