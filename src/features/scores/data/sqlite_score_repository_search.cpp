// Weighted search and the small whole-library lookups of
// SqliteScoreRepository. All of them read the main connection.

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/scores/data/library_reads.hpp"
#include "features/scores/data/score_reads.hpp"
#include "features/scores/data/sqlite_score_repository.hpp"
#include "features/scores/domain/utils/library/score_search_text.hpp"

namespace bramet {

namespace {

// 1-based place of `needle` in `text` as SQL's instr gives it: 0 when absent,
// 1 at the start (also for an empty needle). Only "at the start" and
// "somewhere" count in the weights, so a byte place serves.
std::size_t placeOf(std::string_view text, std::string_view needle) {
    auto at = text.find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
}

// Whether the ASCII-lowered text contains the (lower-case) needle, without
// copying the text when it has no capitals, as stored search texts never do.
bool containsLowered(std::string_view text, std::string_view needle) {
    if (text.find(needle) != std::string_view::npos) return true;
    bool capitals = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    return capitals && text::asciiLower(text).find(needle) != std::string::npos;
}

// Where a version stands in the results: best weight first, then the most
// recently opened (never opened last), then the oldest row.
struct Rank {
    std::int64_t id;
    int weight;
    std::optional<DateTime> accessed;

    bool before(const Rank& other) const {
        if (weight != other.weight) return weight > other.weight;
        if (accessed.has_value() != other.accessed.has_value()) return accessed.has_value();
        if (accessed && other.accessed && accessed->instant() != other.accessed->instant()) {
            return accessed->instant() > other.accessed->instant();
        }
        return id < other.id;
    }
};

// `to` becomes `text` with ASCII capitals lowered; its buffer is reused row after row.
void lowerInto(std::string& to, std::string_view text) {
    to.assign(text);
    for (char& c : to) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

// What the ranking reads of each live version: its ids, the four matched
// texts and the last access; nothing else, so that no later column of the
// version row is decoded for the versions that lose.
constexpr std::string_view kRanked =
    "SELECT s.id, s.song_id, s.uuid, s.version_label, s.last_accessed_at, so.title, so.artist, s.search_text"
    " FROM scores s JOIN songs so ON so.id = s.song_id WHERE s.deleted_at IS NULL AND so.deleted_at IS NULL";
enum RankedColumn : int { kId = 0, kSongId, kUuid, kLabel, kAccessed, kTitle, kArtist, kSearchText };

// The weight of a version, 0 when nothing matches. Title, artist and version
// label are matched with the trimmed lower-case query, the stored search text
// (already folded) with the query's normal form. SQLite's own lower() (built
// without ICU) changes ASCII letters only, so titles, artists and labels are
// lowered the same way. `lowered`: three buffers reused row after row.
int weightOf(const RowView& row, const std::string& match, const std::string& normalized,
             std::array<std::string, 3>& lowered) {
    auto& [lt, la, ll] = lowered;
    lowerInto(lt, row.textView(kTitle).value_or(""));
    std::size_t tp = placeOf(lt, match);
    lowerInto(la, row.textView(kArtist).value_or(""));
    std::size_t ap = placeOf(la, match);
    lowerInto(ll, row.textView(kLabel).value_or(""));
    std::size_t lp = placeOf(ll, match);
    std::size_t sp = containsLowered(row.textView(kSearchText).value_or(""), normalized) ? 1 : 0;
    return (lt == match) * 100 + (tp == 1) * 50 + (tp > 0) * 20 + (la == match) * 40 + (ap == 1) * 20 +
           (ap > 0) * 10 + (ll == match) * 30 + (lp > 0) * 15 + (sp > 0) * 5;
}

// Every matching song once, by its best-ranked version, in rank order.
// First one pass over the live versions ranks them, keeping of each song only
// the rank of the version that leads it so far; then only the winners are
// read (never a version text): a common word finding most of the library
// costs one ranking pass and one lean read of it, and nothing is built for a
// version that loses. Text versions come without their text: only a
// screenful of a long result list is shown.
// `known`: records already at hand by version uuid (the library list); a
// winner found there is not read.
std::vector<Score> searchIn(DatabaseSession& session, const std::string& match, const std::string& normalized,
                            const std::vector<Score>* known = nullptr) {
    std::unordered_map<std::string_view, const Score*> byUuid;
    if (known) {
        byUuid.reserve(known->size());
        for (const auto& score : *known) byUuid.emplace(score.uuid(), &score);
    }
    struct Leader {
        Rank rank;
        const Score* known = nullptr;
    };
    std::vector<Leader> leaders;
    std::unordered_map<std::int64_t, std::size_t> leaderOfSong;
    std::unordered_map<std::int64_t, int> versionCounts;  // live versions by song id
    std::size_t live = 0;
    std::array<std::string, 3> lowered;
    session.forEachRow(kRanked, {}, [&](const RowView& row) {
        ++live;
        auto songId = row.optional<std::int64_t>(kSongId, "scores", "song_id");
        if (!songId) return;
        ++versionCounts[*songId];
        int weight = weightOf(row, match, normalized, lowered);
        if (weight == 0) return;
        try {
            Rank rank{.id = row.required<std::int64_t>(kId, "scores", "id"),
                      .weight = weight,
                      .accessed = row.optional<DateTime>(kAccessed, "scores", "last_accessed_at")};
            auto at = leaderOfSong.find(*songId);
            if (at != leaderOfSong.end() && !rank.before(leaders[at->second].rank)) return;
            Leader leader{.rank = rank};
            if (!byUuid.empty()) {
                auto found = byUuid.find(row.textView(kUuid).value_or(""));
                if (found != byUuid.end()) leader.known = found->second;
            }
            if (at == leaderOfSong.end()) {
                leaderOfSong.emplace(*songId, leaders.size());
                leaders.push_back(leader);
            } else {
                leaders[at->second] = leader;
            }
        } catch (const std::exception& e) {
            // One unreadable version must not take the others with it.
            AppLogger::warning(std::string("Riga della ricerca saltata: ") + e.what(), "Database");
        }
    });
    leaderOfSong = {};
    byUuid = {};
    std::sort(leaders.begin(), leaders.end(), [](const Leader& a, const Leader& b) { return a.rank.before(b.rank); });

    // The winners not at hand, read by id: the place of each among them, in rank order.
    std::unordered_map<std::int64_t, std::size_t> placeOfId;
    for (const auto& leader : leaders) {
        if (!leader.known) placeOfId.emplace(leader.rank.id, placeOfId.size());
    }
    // A common word finds much of the library: it is then read in one pass
    // instead of looked up song by song.
    std::vector<std::optional<Score>> read(placeOfId.size());
    library_reads::readRecordsAt(session, placeOfId, versionCounts, placeOfId.size() * 4 >= live,
                                 [&](std::size_t place, Score score) { read[place].emplace(std::move(score)); });
    placeOfId = {};

    std::vector<Score> out;
    out.reserve(leaders.size());
    std::size_t place = 0;
    for (const auto& leader : leaders) {
        if (leader.known) {
            out.push_back(*leader.known);
            continue;
        }
        // A winner whose row could not be read is left out (a warning was logged).
        if (auto& score = read[place++]) out.push_back(std::move(*score));
    }
    return out;
}

}  // namespace

void SqliteScoreRepository::searchScores(std::string query, RepositoryDone<std::vector<Score>> done) {
    std::string match = text::toLower(text::trim(query));
    if (match.empty()) {
        postToMainContext(_options.context, [done = std::move(done)] {
            if (done) done(Outcome<std::vector<Score>>(std::vector<Score>{}));
        });
        return;
    }
    std::string normalized = ScoreSearchText::normalizeQuery(query);
    _database.runThen(
        [match = std::move(match), normalized = std::move(normalized)](DatabaseSession& session) {
            return searchIn(session, match, normalized);
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::searchScoresWithin(std::string query, std::shared_ptr<const std::vector<Score>> library,
                                               RepositoryDone<std::vector<Score>> done) {
    std::string match = text::toLower(text::trim(query));
    if (match.empty() || !library) return searchScores(std::move(query), std::move(done));
    std::string normalized = ScoreSearchText::normalizeQuery(query);
    // The list's records are immutable and shared: reading them on the worker is safe.
    _database.runThen(
        [match = std::move(match), normalized = std::move(normalized), library](DatabaseSession& session) {
            return searchIn(session, match, normalized, library.get());
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::getUsedVersionLabels(RepositoryDone<std::vector<std::string>> done) {
    _database.runThen(
        [](DatabaseSession& session) {
            std::vector<std::string> labels;
            for (const auto& row : session.select(
                     "SELECT version_label AS label, COUNT(*) AS uses FROM scores WHERE deleted_at IS NULL AND "
                     "version_label IS NOT NULL GROUP BY version_label ORDER BY uses DESC, version_label ASC")) {
                labels.push_back(row.readText("label"));
            }
            return labels;
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::getScoreBySourceUrl(std::string sourceUrl, RepositoryDone<std::optional<Score>> done) {
    _database.runThen(
        [sourceUrl = std::move(sourceUrl)](DatabaseSession& session) -> std::optional<Score> {
            auto found = score_reads::readLiveVersions(session, "scores.source_url = ?", {sourceUrl},
                                                       "ORDER BY julianday(scores.last_accessed_at) DESC, scores.uuid ASC LIMIT 1");
            if (found.empty()) return std::nullopt;
            return std::move(found.front());
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::getScoresWithoutCover(RepositoryDone<std::vector<Score>> done) {
    _database.runThen(
        [](DatabaseSession& session) {
            return representatives(score_reads::readLiveVersions(session, "songs.cover_art_path IS NULL"));
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::countSongs(RepositoryDone<std::int64_t> done) {
    _database.runThen(
        [](DatabaseSession& session) -> std::int64_t {
            auto rows = session.select("SELECT COUNT(*) AS n FROM songs WHERE deleted_at IS NULL");
            if (rows.empty() || isNull(rows.front().at("n"))) return 0;
            return rows.front().readInt("n");
        },
        std::move(done), _options.context);
}

}  // namespace bramet
