#include "features/ug_import/data/services/same_song_lookup.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "core/data/database/row_view.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/domain/utils/library/song_match.hpp"

namespace bramet {

namespace {

// What the compared form keeps of a text's ASCII characters (letters
// lower-cased, digits, "&" as "and"), run together, and whether the text had
// no other characters. For plain ASCII text this is the compared form
// without its blanks; for other text it is a subsequence of that form (the
// other characters fold to letters, or go). So only the few titles that pass
// it pay for the full comparison.
struct AsciiSongKey {
    std::string key;
    bool whole = true;
};

AsciiSongKey asciiSongKey(std::string_view text) {
    AsciiSongKey out;
    out.key.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            out.whole = false;
        } else if (u >= 'A' && u <= 'Z') {
            out.key += static_cast<char>(u - 'A' + 'a');
        } else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out.key += c;
        } else if (c == '&') {
            out.key += "and";
        }
    }
    return out;
}

bool isSubsequence(std::string_view part, std::string_view whole) {
    std::size_t at = 0;
    for (const char c : part) {
        at = whole.find(c, at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    return true;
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
                           const AsciiSongKey key = asciiSongKey(candidate);
                           if (key.whole ? key.key != soughtKey : !isSubsequence(key.key, soughtKey)) return;
                           const auto candidateArtist = row.textView(2);
                           if (!isSameSong(title, artist, candidate,
                                           candidateArtist ? std::optional<std::string>(*candidateArtist)
                                                           : std::nullopt)) {
                               return;
                           }
                           same.push_back({std::string(row.textView(0).value_or("")),
                                           row.required<DateTime>(3, "songs", "updated_at")});
                       });
    std::stable_sort(same.begin(), same.end(), [](const SameSongCandidate& a, const SameSongCandidate& b) {
        return a.updatedAt.instant() > b.updatedAt.instant();
    });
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
