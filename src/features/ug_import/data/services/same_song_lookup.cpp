#include "features/ug_import/data/services/same_song_lookup.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/data/database/row_view.hpp"
#include "features/scores/data/score_reads.hpp"
#include "features/scores/domain/utils/library/song_match.hpp"

namespace bramet {

namespace {

// The compared form without its blanks, for plain ASCII text: what
// normalizeSongText keeps of it (letters lower-cased, digits, "&" as "and"),
// run together. Titles that differ here differ in the compared form too, so
// only the few that agree pay for the full comparison. None for text with
// other characters, which the full comparison decides.
std::optional<std::string> asciiSongKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) return std::nullopt;
        if (u >= 'A' && u <= 'Z') {
            key += static_cast<char>(u - 'A' + 'a');
        } else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            key += c;
        } else if (c == '&') {
            key += "and";
        }
    }
    return key;
}

std::string withoutBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != ' ') out += c;
    }
    return out;
}

struct SameSongCandidate {
    std::string uuid;
    DateTime updatedAt;
};

}  // namespace

std::optional<Score> sameSongIn(DatabaseSession& session, std::string_view title, std::string_view artist) {
    const std::string sought = normalizeSongText(title);
    if (sought.empty()) return std::nullopt;
    const std::string soughtKey = withoutBlanks(sought);
    std::vector<SameSongCandidate> same;
    session.forEachRow("SELECT uuid, title, artist, updated_at FROM songs WHERE deleted_at IS NULL", {},
                       [&](const RowView& row) {
                           const std::string_view candidate = row.textView(1).value_or("");
                           if (const auto key = asciiSongKey(candidate); key && *key != soughtKey) return;
                           const auto candidateArtist = row.textView(2);
                           if (!isSameSong(title, artist, candidate,
                                           candidateArtist ? std::optional<std::string>(*candidateArtist)
                                                           : std::nullopt)) {
                               return;
                           }
                           same.push_back({std::string(row.textView(0).value_or("")),
                                           row.required<DateTime>(3, "songs", "updated_at")});
                       });
    std::stable_sort(same.begin(), same.end(),
                     [](const SameSongCandidate& a, const SameSongCandidate& b) { return a.updatedAt.instant() > b.updatedAt.instant(); });
    for (const auto& song : same) {
        const auto versions = score_reads::loadVersions(session, song.uuid);
        if (versions.empty()) continue;
        if (auto score = score_reads::loadScoreById(session, versions.front().uuid)) {
            return score->copyWith({.versionCount = static_cast<int>(versions.size())});
        }
    }
    return std::nullopt;
}

}  // namespace bramet
