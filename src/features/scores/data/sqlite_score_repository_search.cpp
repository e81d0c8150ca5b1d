// Weighted search and the small whole-library lookups of
// SqliteScoreRepository. All of them read the main connection.

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/scores/data/library_reads.hpp"
#include "features/scores/data/library_rows.hpp"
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

// The weight of a version, 0 when nothing matches. Title, artist and version
// label are matched with the trimmed lower-case query, the stored search text
// (already folded) with the query's normal form. SQLite's own lower() (built
// without ICU) changes ASCII letters only, so titles, artists and labels are
// lowered the same way. `lowered`: three buffers reused row after row.
int weightOf(const RowView& row, const std::string& match, const std::string& normalized,
             std::array<std::string, 3>& lowered) {
    auto& [lt, la, ll] = lowered;
    lowerInto(lt, row.textView(library_reads::column::title).value_or(""));
    std::size_t tp = placeOf(lt, match);
    lowerInto(la, row.textView(library_reads::column::artist).value_or(""));
    std::size_t ap = placeOf(la, match);
    lowerInto(ll, row.textView(library_reads::column::versionLabel).value_or(""));
    std::size_t lp = placeOf(ll, match);
    std::size_t sp = containsLowered(row.textView(library_reads::column::searchText).value_or(""), normalized) ? 1 : 0;
    return (lt == match) * 100 + (tp == 1) * 50 + (tp > 0) * 20 + (la == match) * 40 + (ap == 1) * 20 +
           (ap > 0) * 10 + (ll == match) * 30 + (lp > 0) * 15 + (sp > 0) * 5;
}

// Every matching song once, by its best-ranked version, in rank order. One
// pass over the live versions ranks them and reads, of each song, only the
// version that leads it so far (never a version text): a common word finding
// most of the library costs one read of it, not a ranking and then thousands
// of lookups. Text versions come without their text: only a screenful of a
// long result list is shown.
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
        std::optional<LibraryRow> row;  // read unless known
    };
    std::deque<Leader> leaders;
    std::unordered_map<std::int64_t, std::size_t> leaderOfSong;
    std::unordered_map<std::int64_t, int> versionCounts;  // live versions by song id
    std::size_t live = 0;
    std::array<std::string, 3> lowered;
    session.forEachRow(library_reads::searchableVersionsSql(), {}, [&](const RowView& row) {
        ++live;
        auto songId = row.optional<std::int64_t>(library_reads::column::songId, "scores", "song_id");
        if (!songId) return;
        ++versionCounts[*songId];
        int weight = weightOf(row, match, normalized, lowered);
        if (weight == 0) return;
        try {
            Rank rank{.id = row.required<std::int64_t>(library_reads::column::id, "scores", "id"),
                      .weight = weight,
                      .accessed = row.optional<DateTime>(library_reads::column::lastAccessedAt, "scores",
                                                         "last_accessed_at")};
            auto at = leaderOfSong.find(*songId);
            if (at != leaderOfSong.end() && !rank.before(leaders[at->second].rank)) return;
            Leader leader{.rank = rank};
            auto uuid = row.textView(library_reads::column::uuid).value_or("");
            if (auto found = byUuid.find(uuid); found != byUuid.end()) {
                leader.known = found->second;
            } else {
                leader.row = library_reads::libraryRowOf(row);
            }
            if (at == leaderOfSong.end()) {
                leaderOfSong.emplace(*songId, leaders.size());
                leaders.push_back(std::move(leader));
            } else {
                leaders[at->second] = std::move(leader);
            }
        } catch (const std::exception& e) {
            // One unreadable version must not take the others with it.
            AppLogger::warning(std::string("Riga della ricerca saltata: ") + e.what(), "Database");
        }
    });
    leaderOfSong = {};
    // The rows stay where they are; only their places are sorted.
    std::vector<Leader*> order;
    order.reserve(leaders.size());
    for (auto& leader : leaders) order.push_back(&leader);
    std::sort(order.begin(), order.end(), [](const Leader* a, const Leader* b) { return a->rank.before(b->rank); });

    // A common word finds much of the library: its tags and links are then
    // read in one pass instead of looked up song by song.
    const bool manyOfAll = leaders.size() * 4 >= live;
    std::deque<LibraryRow> rows;
    std::vector<const Score*> knownInOrder;  // none where the row was read
    knownInOrder.reserve(order.size());
    for (Leader* leader : order) {
        knownInOrder.push_back(leader->known);
        if (leader->row) rows.push_back(std::move(*leader->row));
    }
    order = {};
    leaders.clear();
    auto read = library_reads::recordsOf(session, std::move(rows), versionCounts, manyOfAll);
    std::vector<Score> out;
    out.reserve(knownInOrder.size());
    std::size_t next = 0;
    for (const Score* score : knownInOrder) {
        if (score) {
            out.push_back(*score);
        } else {
            out.push_back(std::move(read[next++]));
        }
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
