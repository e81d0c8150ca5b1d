// Weighted search and the small whole-library lookups of
// SqliteScoreRepository. All of them read the main connection.

#include <unordered_map>
#include <unordered_set>

#include "core/text/text.hpp"
#include "features/scores/data/library_rows.hpp"
#include "features/scores/data/score_reads.hpp"
#include "features/scores/data/sqlite_score_repository.hpp"
#include "features/scores/domain/utils/score_search_text.hpp"

namespace bramet {

namespace {

// ?1 is the trimmed lower-case query, ?2 its normal form (folded like the
// stored search texts). Title, artist and label positions use SQLite's own
// lower(). Only ids and weights come back: texts are read for the winners.
constexpr std::string_view kRanking =
    "SELECT id, song_uuid,"
    " (lt = ?1) * 100 + (tp = 1) * 50 + (tp > 0) * 20"
    " + (la = ?1) * 40 + (ap = 1) * 20 + (ap > 0) * 10"
    " + (ll = ?1) * 30 + (lp > 0) * 15"
    " + (sp > 0) * 5 AS weight"
    " FROM (SELECT scores.id AS id, songs.uuid AS song_uuid, scores.last_accessed_at AS accessed,"
    " lower(songs.title) AS lt, lower(coalesce(songs.artist, '')) AS la,"
    " lower(coalesce(scores.version_label, '')) AS ll,"
    " instr(lower(songs.title), ?1) AS tp,"
    " instr(lower(coalesce(songs.artist, '')), ?1) AS ap,"
    " instr(lower(coalesce(scores.version_label, '')), ?1) AS lp,"
    " instr(lower(coalesce(scores.search_text, '')), ?2) AS sp"
    " FROM scores INNER JOIN songs ON songs.id = scores.song_id"
    " WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL)"
    " WHERE tp > 0 OR ap > 0 OR lp > 0 OR sp > 0"
    " ORDER BY weight DESC, accessed DESC, id ASC";

std::vector<Score> searchIn(DatabaseSession& session, const std::string& match, const std::string& normalized,
                            std::size_t limit) {
    auto ranked = session.select(kRanking, {match, normalized});
    // The best-weighted version of each song, in rank order, up to the limit.
    std::vector<std::int64_t> winners;
    std::unordered_set<std::string> songs;
    for (const auto& row : ranked) {
        if (winners.size() >= limit) break;
        if (songs.insert(row.readText("song_uuid")).second) winners.push_back(row.readInt("id"));
    }
    std::unordered_map<std::int64_t, std::size_t> rank;
    for (std::size_t i = 0; i < winners.size(); ++i) rank.emplace(winners[i], i);

    std::vector<std::optional<Score>> placed(winners.size());
    score_reads::forEachChunk(winners, [&](const std::vector<std::int64_t>& slice) {
        auto rows = session.select(
            score_reads::liveVersionsSql("scores.id IN (" + score_reads::placeholders(slice.size()) + ")"),
            score_reads::idArgs(slice));
        // Hydration keeps row order; the rows carry their id to find their place.
        std::vector<std::int64_t> ids;
        ids.reserve(rows.size());
        for (const auto& row : rows) ids.push_back(row.readInt("scores.id"));
        auto scores = score_reads::hydrate(session, rows);
        // A skipped unreadable row shifts nothing: match records back by uuid.
        std::unordered_map<std::string, std::int64_t> idOfUuid;
        for (const auto& row : rows) idOfUuid.emplace(row.readText("scores.uuid"), row.readInt("scores.id"));
        for (auto& score : scores) {
            auto id = idOfUuid.find(score.uuid());
            if (id == idOfUuid.end()) continue;
            auto at = rank.find(id->second);
            if (at != rank.end()) placed[at->second] = std::move(score);
        }
    });
    std::vector<Score> out;
    out.reserve(placed.size());
    for (auto& score : placed) {
        if (score) out.push_back(std::move(*score));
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
            return searchIn(session, match, normalized, static_cast<std::size_t>(kSearchLimit));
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
                                                       "ORDER BY scores.last_accessed_at DESC LIMIT 1");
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
