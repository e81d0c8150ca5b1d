// Weighted search and the small whole-library lookups of
// SqliteScoreRepository. All of them read the main connection.

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>

#include "core/logging/app_logger.hpp"
#include "core/text/text.hpp"
#include "features/songs/data/library_reads.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/domain/utils/library/score_search_text.hpp"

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
    std::int64_t id = 0;
    int weight = 0;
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

// Where the columns that rank a version stand in a statement of the pass.
struct RankColumns {
    int uuid, songId, id, title, artist, label, accessed, searchText;
};

// The whole library row of each version (the record a result needs) and,
// after it, the stored search text.
const std::string& wholeRows() {
    static const std::string sql = library_reads::liveVersionsBySong("s.search_text");
    return sql;
}
constexpr RankColumns kWholeRow{library_reads::kUuid,  library_reads::kSongId,  library_reads::kId,
                                library_reads::kTitle, library_reads::kArtist,  library_reads::kVersionLabel,
                                library_reads::kLastAccessedAt, library_reads::kFirstExtra};

// Only what ranks a version, for a search whose winners are mostly at hand.
constexpr std::string_view kRankOnly =
    "SELECT s.uuid, s.song_id, s.id, so.title, so.artist, s.version_label, s.last_accessed_at, s.search_text"
    " FROM scores s JOIN songs so ON so.id = s.song_id WHERE s.deleted_at IS NULL AND so.deleted_at IS NULL"
    " ORDER BY s.song_id, s.id";
constexpr RankColumns kRankRow{0, 1, 2, 3, 4, 5, 6, 7};

// The weight of a version, 0 when nothing matches. Title, artist and version
// label are matched with the trimmed lower-case query, the stored search text
// (already folded) with the query's normal form. SQLite's own lower() (built
// without ICU) changes ASCII letters only, so titles, artists and labels are
// lowered the same way. `lowered`: three buffers reused row after row.
int weightOf(const RowView& row, const RankColumns& at, const std::string& match, const std::string& normalized,
             std::array<std::string, 3>& lowered) {
    auto& [lt, la, ll] = lowered;
    lowerInto(lt, row.textView(at.title).value_or(""));
    std::size_t tp = placeOf(lt, match);
    lowerInto(la, row.textView(at.artist).value_or(""));
    std::size_t ap = placeOf(la, match);
    lowerInto(ll, row.textView(at.label).value_or(""));
    std::size_t lp = placeOf(ll, match);
    std::size_t sp = containsLowered(row.textView(at.searchText).value_or(""), normalized) ? 1 : 0;
    return (lt == match) * 100 + (tp == 1) * 50 + (tp > 0) * 20 + (la == match) * 40 + (ap == 1) * 20 +
           (ap > 0) * 10 + (ll == match) * 30 + (lp > 0) * 15 + (sp > 0) * 5;
}

// The version that answers for its song: its rank, and its record, either
// the one at hand or its row as read.
struct Answer {
    enum class Record { atHand, read, toRead, unreadable };
    Rank rank;
    Record record = Record::toRead;
    const Score* known = nullptr;
    LibraryRow row;
    std::int64_t songId = 0;
    int versions = 0;  // the song's live versions
};

// Every matching song once, by its best-ranked version, in rank order.
// One pass over the live versions, song after song, ranks each version and
// keeps of each song only what its best version so far needs for a result:
// nothing is built for a version that loses. Without a list at hand the
// pass reads each version's whole row, so that a common word finding most
// of the library costs that one pass; with the list at hand it reads only
// what ranks a version, and the few winners the list lacks are read by id
// afterwards. Text versions come without their text: only a screenful of a
// long result list is shown. A song whose best version cannot be read is
// left out (with a warning); the others stay.
// `known`: records already at hand by version uuid (the library list); a
// winner found there is taken from it.
std::vector<Score> searchIn(DatabaseSession& session, const std::string& match, const std::string& normalized,
                            const std::vector<Score>* known = nullptr) {
    std::unordered_map<std::string_view, const Score*> byUuid;
    if (known) {
        byUuid.reserve(known->size());
        for (const auto& score : *known) byUuid.emplace(score.uuid(), &score);
    }
    const bool rankOnly = !byUuid.empty();
    const RankColumns& at = rankOnly ? kRankRow : kWholeRow;
    // A deque: a growing list never moves the answers it holds.
    std::deque<Answer> answers;
    Answer* leader = nullptr;            // of the song being read, the last answer
    std::optional<std::int64_t> songId;  // the song being read
    int versions = 0;                    // its live versions so far
    std::size_t live = 0;
    auto closeSong = [&] {
        if (leader) leader->versions = versions;
        leader = nullptr;
        versions = 0;
    };
    std::array<std::string, 3> lowered;
    session.forEachRow(rankOnly ? kRankOnly : std::string_view(wholeRows()), {}, [&](const RowView& row) {
        ++live;
        auto song = row.optional<std::int64_t>(at.songId, "scores", "song_id");
        if (!song) return;
        if (song != songId) {
            closeSong();
            songId = *song;
        }
        ++versions;
        int weight = weightOf(row, at, match, normalized, lowered);
        if (weight == 0) return;
        Rank rank;
        try {
            rank = Rank{.id = row.required<std::int64_t>(at.id, "scores", "id"),
                        .weight = weight,
                        .accessed = row.optional<DateTime>(at.accessed, "scores", "last_accessed_at")};
        } catch (const std::exception& e) {
            // One unreadable version must not take the others with it.
            AppLogger::warning(std::string("Riga della ricerca saltata: ") + e.what(), "Database");
            return;
        }
        if (leader && !rank.before(leader->rank)) return;
        if (leader) {
            *leader = Answer{};
        } else {
            leader = &answers.emplace_back();
        }
        leader->rank = std::move(rank);
        leader->songId = *song;
        if (!byUuid.empty()) {
            auto found = byUuid.find(row.textView(at.uuid).value_or(""));
            if (found != byUuid.end()) {
                leader->record = Answer::Record::atHand;
                leader->known = found->second;
                return;
            }
        }
        if (rankOnly) return;  // read by id after the pass
        try {
            leader->row = library_reads::rowOf(row);
            leader->record = Answer::Record::read;
        } catch (const std::exception& e) {
            leader->record = Answer::Record::unreadable;
            AppLogger::warning(std::string("Riga della ricerca saltata: ") + e.what(), "Database");
        }
    });
    closeSong();
    byUuid = {};

    // The winners neither at hand nor read in the pass, by id.
    std::vector<std::pair<std::int64_t, Answer*>> toRead;
    for (auto& answer : answers) {
        if (answer.record == Answer::Record::toRead) toRead.emplace_back(answer.rank.id, &answer);
    }
    if (!toRead.empty()) {
        std::sort(toRead.begin(), toRead.end());
        std::vector<std::int64_t> ids;
        ids.reserve(toRead.size());
        for (const auto& [id, answer] : toRead) ids.push_back(id);
        library_reads::forEachRowWithId(session, std::move(ids), [&](std::int64_t id, LibraryRow row) {
            auto it = std::lower_bound(toRead.begin(), toRead.end(), std::pair<std::int64_t, Answer*>(id, nullptr));
            if (it == toRead.end() || it->first != id) return;
            it->second->row = std::move(row);
            it->second->record = Answer::Record::read;
        });
    }

    // A common word finds much of the library: its links are then read in
    // one pass instead of looked up song by song. The answers are still in
    // song order, which the links are given in.
    std::vector<std::int64_t> songsToRead;
    for (const auto& answer : answers) {
        if (answer.record == Answer::Record::read) songsToRead.push_back(answer.songId);
    }
    auto relations = songsToRead.size() * 4 >= live
                         ? library_reads::SongRelations::ofEverySong(session)
                         : library_reads::SongRelations::ofSongs(session, std::move(songsToRead));
    std::vector<Answer*> order;
    order.reserve(answers.size());
    for (auto& answer : answers) {
        if (answer.record == Answer::Record::read) relations.attachTo(answer.row, true);
        // A winner whose row could not be read is left out (a warning was logged).
        if (answer.record == Answer::Record::read || answer.record == Answer::Record::atHand) order.push_back(&answer);
    }
    std::sort(order.begin(), order.end(), [](const Answer* a, const Answer* b) { return a->rank.before(b->rank); });
    std::vector<Score> out;
    out.reserve(order.size());
    for (Answer* answer : order) {
        if (answer->record == Answer::Record::atHand) {
            out.push_back(*answer->known);
        } else {
            out.push_back(std::move(answer->row).toScore({.versionCount = answer->versions}));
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
