// Weighted search and the small whole-library lookups of
// SqliteScoreRepository. All of them read the main connection.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/text/text.hpp"
#include "features/scores/data/library_reads.hpp"
#include "features/scores/data/library_rows.hpp"
#include "features/scores/data/score_reads.hpp"
#include "features/scores/data/sqlite_score_repository.hpp"
#include "features/scores/domain/utils/library/score_search_text.hpp"

namespace bramet {

namespace {

// The fields the ranking needs of every live version; the version texts are
// never read here.
constexpr std::string_view kRankingFields =
    "SELECT scores.id, scores.song_id, scores.last_accessed_at, songs.title, songs.artist,"
    " scores.version_label, scores.search_text, scores.uuid"
    " FROM scores INNER JOIN songs ON songs.id = scores.song_id"
    " WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL";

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

struct Ranked {
    std::int64_t id;
    std::int64_t songId;
    std::string uuid;
    int weight;
    std::optional<DateTime> accessed;
};

// Title, artist and version label are matched with the trimmed lower-case
// query, the stored search text (already folded) with the query's normal
// form. SQLite's own lower() (built without ICU) changes ASCII letters only,
// so the ranking lowers titles, artists and labels the same way. Best weight first, then the most recently opened (never opened
// last), then the oldest row.
// `to` becomes `text` with ASCII capitals lowered; its buffer is reused row after row.
void lowerInto(std::string& to, std::string_view text) {
    to.assign(text);
    for (char& c : to) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

// `live`: the number of live versions looked at.
std::vector<Ranked> rank(DatabaseSession& session, const std::string& match, const std::string& normalized,
                         std::size_t& live) {
    std::vector<Ranked> ranked;
    std::string lt, la, ll;
    live = 0;
    session.forEachRow(kRankingFields, {}, [&](const RowView& row) {
        ++live;
        lowerInto(lt, row.textView(3).value_or(""));
        std::size_t tp = placeOf(lt, match);
        lowerInto(la, row.textView(4).value_or(""));
        std::size_t ap = placeOf(la, match);
        lowerInto(ll, row.textView(5).value_or(""));
        std::size_t lp = placeOf(ll, match);
        std::size_t sp = containsLowered(row.textView(6).value_or(""), normalized) ? 1 : 0;
        if (tp == 0 && ap == 0 && lp == 0 && sp == 0) return;
        int weight = (lt == match) * 100 + (tp == 1) * 50 + (tp > 0) * 20 + (la == match) * 40 + (ap == 1) * 20 +
                     (ap > 0) * 10 + (ll == match) * 30 + (lp > 0) * 15 + (sp > 0) * 5;
        ranked.push_back({.id = row.required<std::int64_t>(0, "scores", "id"),
                          .songId = row.required<std::int64_t>(1, "scores", "song_id"),
                          .uuid = std::string(row.textView(7).value_or("")),
                          .weight = weight,
                          .accessed = row.optional<DateTime>(2, "scores", "last_accessed_at")});
    });
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.weight != b.weight) return a.weight > b.weight;
        if (a.accessed.has_value() != b.accessed.has_value()) return a.accessed.has_value();
        if (a.accessed && b.accessed && a.accessed->instant() != b.accessed->instant()) {
            return a.accessed->instant() > b.accessed->instant();
        }
        return a.id < b.id;
    });
    return ranked;
}

// Every matching song once, by its best-weighted version, in rank order.
// Text versions come without their text: a long result list would otherwise
// hold every song's text, though only a screenful is shown.
// `known`: records already at hand by version uuid (the library list); a
// winner found there is not read again.
std::vector<Score> searchIn(DatabaseSession& session, const std::string& match, const std::string& normalized,
                            const std::vector<Score>* known = nullptr) {
    std::unordered_map<std::string_view, const Score*> byUuid;
    if (known) {
        byUuid.reserve(known->size());
        for (const auto& score : *known) byUuid.emplace(score.uuid(), &score);
    }
    std::vector<std::int64_t> winners;
    std::vector<std::optional<Score>> placed;
    std::unordered_map<std::int64_t, std::size_t> rank;
    std::unordered_set<std::int64_t> songs;
    std::size_t live = 0;
    for (auto& candidate : bramet::rank(session, match, normalized, live)) {
        if (!songs.insert(candidate.songId).second) continue;
        if (auto at = byUuid.find(candidate.uuid); at != byUuid.end()) {
            placed.emplace_back(*at->second);
            continue;
        }
        rank.emplace(candidate.id, placed.size());
        winners.push_back(candidate.id);
        placed.emplace_back();
    }
    // A common word finds much of the library: one pass over it then beats
    // thousands of lookups by id.
    const bool manyOfAll = winners.size() * 4 >= live;
    for (auto& [id, score] : library_reads::readVersionsById(session, winners, manyOfAll)) {
        if (auto at = rank.find(id); at != rank.end()) placed[at->second] = std::move(score);
    }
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
