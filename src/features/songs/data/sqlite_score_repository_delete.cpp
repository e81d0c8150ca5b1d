// Soft deletion of songs and versions, undo, commit and the tombstone lists.
//
// A deletion is known by its instant: undo and commit touch only rows whose
// deleted_at still holds exactly the stored text of that instant, so a row
// saved again (deleted_at NULL) or deleted again later (another instant) in
// between is left alone. Lists of uuids and ids are bound 500 at a time.
//
// Files: a commit removes each file of the rows it finalises that no live row
// and no deletion still open for undo names, and blanks the path only in the
// tombstones whose file it removed. A file kept because another row still
// needs it stays named by the committed row as well, so an undo, a restore or
// sync bringing that row back still finds it; the next commit or start-up
// that finds it unneeded removes it. Which deletions are still open is known
// to the repository that handed them out; at start-up none is, and every
// tombstone's file that no live row names goes, except those of deletions
// young enough to be open for undo in a window still showing them.
//
// A finalised row takes a stamp one microsecond later than its deletion's
// instant: undo matches that instant, so it can never bring back a row whose
// links, settings and text the commit already removed.

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "core/data/database/date_time_codec.hpp"
#include "core/data/database/main_loop_post.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/score_writes.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_repository_internal.hpp"

namespace bramet {

namespace {

using score_reads::forEachChunk;
using score_reads::idArgs;
using score_reads::withoutDuplicates;
using score_reads::placeholders;

std::optional<std::string> optionalText(const ResultRow& row, std::string_view label) {
    const SqlValue& value = row.at(label);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

// The deletions of one instant, merged.
struct DeletionGroup {
    DateTime deletedAt;
    std::vector<std::string> scoreUuids;
    std::vector<std::string> songUuids;
};

// Empty deletions are skipped; deletions with equal instants merge, in the
// order their instants first appear.
std::vector<DeletionGroup> groupByDeletedAt(const std::vector<PendingDeletion>& deletions) {
    std::vector<DeletionGroup> groups;
    for (const auto& deletion : deletions) {
        if (deletion.isEmpty()) continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const DeletionGroup& g) { return g.deletedAt == deletion.deletedAt; });
        if (it == groups.end()) it = groups.insert(groups.end(), DeletionGroup{deletion.deletedAt, {}, {}});
        it->scoreUuids.insert(it->scoreUuids.end(), deletion.scoreUuids.begin(), deletion.scoreUuids.end());
        if (deletion.songUuid) it->songUuids.push_back(*deletion.songUuid);
    }
    for (auto& group : groups) {
        group.scoreUuids = withoutDuplicates(group.scoreUuids);
        group.songUuids = withoutDuplicates(group.songUuids);
    }
    return groups;
}

PendingDeletion emptyDeletion(const DateTime& at) { return PendingDeletion{std::nullopt, {}, at}; }

PendingDeletion deleteVersionRows(DatabaseSession& session, const std::string& versionUuid, const DateTime& at) {
    auto rows = session.select("SELECT id, song_id FROM scores WHERE uuid = ? AND deleted_at IS NULL", {versionUuid});
    if (rows.empty()) return emptyDeletion(at);
    const std::int64_t id = rows.front().readInt("id");
    const std::int64_t songId = rows.front().readInt("song_id");
    session.execute("UPDATE scores SET deleted_at = ? WHERE id = ?", {dateTimeToSql(at), id});
    const bool retired = score_writes::retireSongIfEmpty(session, songId, at);
    auto song = session.select("SELECT uuid FROM songs WHERE id = ?", {songId});
    if (song.empty()) {
        throw std::runtime_error(fmt::format("Song {} of version {} does not exist", songId, versionUuid));
    }
    return PendingDeletion{
        retired ? std::optional<std::string>(song.front().readText("uuid")) : std::nullopt, {versionUuid}, at};
}

PendingDeletion deleteSongRows(DatabaseSession& session, const std::string& songUuid, const DateTime& at) {
    auto song = session.select("SELECT id FROM songs WHERE uuid = ? AND deleted_at IS NULL", {songUuid});
    if (song.empty()) return emptyDeletion(at);
    const std::int64_t songId = song.front().readInt("id");
    const SqlValue stamp = dateTimeToSql(at);
    PendingDeletion deletion{songUuid, {}, at};
    for (const auto& row :
         session.select("SELECT uuid FROM scores WHERE song_id = ? AND deleted_at IS NULL ORDER BY id", {songId})) {
        deletion.scoreUuids.push_back(row.readText("uuid"));
    }
    session.execute("UPDATE scores SET deleted_at = ? WHERE song_id = ? AND deleted_at IS NULL", {stamp, songId});
    session.execute("UPDATE songs SET deleted_at = ? WHERE id = ?", {stamp, songId});
    return deletion;
}

std::vector<PendingDeletion> deleteSongsRows(DatabaseSession& session, const std::vector<std::string>& songUuids,
                                             const DateTime& at) {
    const SqlValue stamp = dateTimeToSql(at);
    std::vector<PendingDeletion> out;
    forEachChunk(songUuids, [&](const std::vector<std::string>& slice) {
        auto songs = session.select(fmt::format("SELECT id, uuid FROM songs WHERE uuid IN ({}) AND deleted_at IS NULL",
                                                placeholders(slice.size())),
                                    idArgs(slice));
        if (songs.empty()) return;
        std::vector<std::int64_t> songIds;
        for (const auto& row : songs) songIds.push_back(row.readInt("id"));

        std::unordered_map<std::int64_t, std::vector<std::string>> versionsBySong;
        const std::string songFilter =
            fmt::format("song_id IN ({}) AND deleted_at IS NULL", placeholders(songIds.size()));
        for (const auto& row :
             session.select("SELECT uuid, song_id FROM scores WHERE " + songFilter + " ORDER BY id", idArgs(songIds))) {
            versionsBySong[row.readInt("song_id")].push_back(row.readText("uuid"));
        }
        std::vector<SqlValue> stampArgs{stamp};
        for (auto id : songIds) stampArgs.emplace_back(id);
        session.execute("UPDATE scores SET deleted_at = ? WHERE " + songFilter, stampArgs);
        session.execute(fmt::format("UPDATE songs SET deleted_at = ? WHERE id IN ({})", placeholders(songIds.size())),
                        stampArgs);

        std::unordered_map<std::string, std::size_t> position;
        for (std::size_t i = 0; i < slice.size(); ++i) position.emplace(slice[i], i);
        std::sort(songs.begin(), songs.end(), [&](const ResultRow& a, const ResultRow& b) {
            return position.at(a.readText("uuid")) < position.at(b.readText("uuid"));
        });
        for (const auto& row : songs) {
            auto versions = versionsBySong.find(row.readInt("id"));
            out.push_back(PendingDeletion{
                row.readText("uuid"),
                versions == versionsBySong.end() ? std::vector<std::string>{} : std::move(versions->second), at});
        }
    });
    return out;
}

void undoRows(DatabaseSession& session, const std::vector<DeletionGroup>& groups) {
    for (const auto& group : groups) {
        const SqlValue stamp = dateTimeToSql(group.deletedAt);
        auto clear = [&](std::string_view table, const std::vector<std::string>& uuids) {
            forEachChunk(uuids, [&](const std::vector<std::string>& slice) {
                std::vector<SqlValue> args = idArgs(slice);
                args.push_back(stamp);
                session.execute(fmt::format("UPDATE {} SET deleted_at = NULL WHERE uuid IN ({}) AND deleted_at = ?",
                                            table, placeholders(slice.size())),
                                args);
            });
        };
        clear("scores", group.scoreUuids);
        clear("songs", group.songUuids);
    }
}

// A stamped row to finalise, as read inside the commit's transaction.
struct DeletedRow {
    std::int64_t id = 0;
    std::string uuid;
    std::string deletedAt;            // the stored text, compared again by every write
    std::optional<std::string> path;  // pdf_local_path of a version, cover_art_path of a song
};

struct DeletedRows {
    std::vector<DeletedRow> versions;
    std::vector<DeletedRow> songs;
    bool empty() const { return versions.empty() && songs.empty(); }
};

std::vector<DeletedRow> toDeletedRows(const std::vector<ResultRow>& rows) {
    std::vector<DeletedRow> out;
    out.reserve(rows.size());
    for (const auto& row : rows) {
        out.push_back({row.readInt("id"), row.readText("uuid"), row.readText("deleted_at"), optionalText(row, "path")});
    }
    return out;
}

constexpr std::string_view kVersionRowColumns = "SELECT id, uuid, deleted_at, pdf_local_path AS path FROM scores";
constexpr std::string_view kSongRowColumns = "SELECT id, uuid, deleted_at, cover_art_path AS path FROM songs";

// The rows of the groups still stamped with their group's instant.
DeletedRows readGroupRows(DatabaseSession& session, const std::vector<DeletionGroup>& groups) {
    DeletedRows rows;
    auto read = [&](std::string_view columns, const std::vector<std::string>& uuids, const SqlValue& stamp,
                    std::vector<DeletedRow>& into) {
        forEachChunk(uuids, [&](const std::vector<std::string>& slice) {
            std::vector<SqlValue> args = idArgs(slice);
            args.push_back(stamp);
            auto found =
                toDeletedRows(session.select(fmt::format("{} WHERE uuid IN ({}) AND deleted_at = ? ORDER BY id",
                                                         columns, placeholders(slice.size())),
                                             args));
            into.insert(into.end(), found.begin(), found.end());
        });
    };
    for (const auto& group : groups) {
        const SqlValue stamp = dateTimeToSql(group.deletedAt);
        read(kVersionRowColumns, group.scoreUuids, stamp, rows.versions);
        read(kSongRowColumns, group.songUuids, stamp, rows.songs);
    }
    return rows;
}

bool namesRow(const std::vector<DeletedRow>& rows, const DeletedRow& row) {
    return std::any_of(rows.begin(), rows.end(), [&](const DeletedRow& r) { return r.id == row.id; });
}

// Deletions an earlier run left pending, stamped before `youngerThan`:
// stamped versions that still have setlist entries or settings, stamped
// songs that still have tag or media links, and stamped rows that still name
// a file. Rows of the deletions still open here are not abandoned, nor are
// younger ones (they may be open for undo elsewhere).
DeletedRows readAbandonedRows(DatabaseSession& session, const DeletedRows& open, const DateTime& youngerThan) {
    const SqlValue cutoff = dateTimeToSql(youngerThan);
    auto uuidsOf = [&](std::string_view sql) {
        std::vector<std::string> uuids;
        // Each query names its row's deletion stamp "stamp".
        const std::string aged = fmt::format("SELECT * FROM ({}) WHERE julianday(stamp) < julianday(?)", sql);
        for (const auto& row : session.select(aged, {cutoff})) uuids.push_back(row.readText("uuid"));
        return uuids;
    };
    auto versionUuids = uuidsOf(
        "SELECT uuid, deleted_at AS stamp FROM scores s WHERE s.deleted_at IS NOT NULL AND (EXISTS (SELECT 1 FROM "
        "setlist_items i WHERE "
        "i.score_id = s.id) OR EXISTS (SELECT 1 FROM score_settings c WHERE c.score_id = s.id))");
    auto songUuids = uuidsOf(
        "SELECT uuid, deleted_at AS stamp FROM songs g WHERE g.deleted_at IS NOT NULL AND (EXISTS (SELECT 1 FROM "
        "song_tags t WHERE "
        "t.song_id = g.id) OR EXISTS (SELECT 1 FROM song_media_links m WHERE m.song_id = g.id))");
    for (auto& uuid : uuidsOf("SELECT uuid, deleted_at AS stamp FROM scores WHERE deleted_at IS NOT NULL AND "
                                         "pdf_local_path <> ''")) {
        versionUuids.push_back(std::move(uuid));
    }
    for (auto& uuid : uuidsOf("SELECT uuid, deleted_at AS stamp FROM songs WHERE deleted_at IS NOT NULL AND "
                                         "cover_art_path <> ''")) {
        songUuids.push_back(std::move(uuid));
    }
    versionUuids = withoutDuplicates(versionUuids);
    songUuids = withoutDuplicates(songUuids);
    DeletedRows rows;
    auto read = [&](std::string_view columns, const std::vector<std::string>& uuids, std::vector<DeletedRow>& into) {
        forEachChunk(uuids, [&](const std::vector<std::string>& slice) {
            auto found =
                toDeletedRows(session.select(fmt::format("{} WHERE uuid IN ({}) AND deleted_at IS NOT NULL ORDER BY id",
                                                         columns, placeholders(slice.size())),
                                             idArgs(slice)));
            into.insert(into.end(), found.begin(), found.end());
        });
    };
    read(kVersionRowColumns, versionUuids, rows.versions);
    read(kSongRowColumns, songUuids, rows.songs);
    std::erase_if(rows.versions, [&](const DeletedRow& row) { return namesRow(open.versions, row); });
    std::erase_if(rows.songs, [&](const DeletedRow& row) { return namesRow(open.songs, row); });
    return rows;
}

// Runs fn(stamp, ids) per stored deletion instant and slice of ids, in the
// order the instants first appear.
template <typename Fn>
void forEachStampSlice(const std::vector<DeletedRow>& rows, Fn&& fn) {
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> byStamp;
    for (const auto& row : rows) {
        auto it = std::find_if(byStamp.begin(), byStamp.end(), [&](const auto& e) { return e.first == row.deletedAt; });
        if (it == byStamp.end()) it = byStamp.insert(byStamp.end(), {row.deletedAt, {}});
        it->second.push_back(row.id);
    }
    for (const auto& [stamp, ids] : byStamp) {
        score_reads::forEachChunk(ids, [&](const std::vector<std::int64_t>& slice) { fn(stamp, slice); });
    }
}

// The ids and the stamp bound as "IN (?, ...) AND deleted_at = ?".
std::vector<SqlValue> stampedArgs(const std::vector<std::int64_t>& ids, const std::string& stamp) {
    std::vector<SqlValue> args = idArgs(ids);
    args.emplace_back(stamp);
    return args;
}

// The stamp a finalised row takes: its deletion's instant one microsecond
// later, in the same stored form. An unreadable stamp stays as it is (no
// undo can name it anyway).
std::string finalisedStamp(const std::string& stamp) {
    auto at = tryDateTimeFromSql(stamp);
    if (!at) return stamp;
    const auto later = at->instant() + std::chrono::microseconds(1);
    return dateTimeToSql(at->isUtc() ? DateTime::utc(later) : DateTime::local(later));
}

void restampFinalised(DatabaseSession& session, std::string_view table, const std::vector<DeletedRow>& rows) {
    forEachStampSlice(rows, [&](const std::string& stamp, const std::vector<std::int64_t>& ids) {
        std::vector<SqlValue> args{SqlValue(finalisedStamp(stamp))};
        for (auto& arg : stampedArgs(ids, stamp)) args.push_back(std::move(arg));
        session.execute(
            fmt::format("UPDATE {} SET deleted_at = ? WHERE id IN ({}) AND deleted_at = ?", table,
                        placeholders(ids.size())),
            args);
    });
}

// The database part of the commit, inside the caller's transaction; gives
// the local audio paths the finalised songs linked to. Every statement
// re-checks the instant, so a row brought back or stamped again keeps its
// links, settings, setlist entries, text and file path.
std::vector<std::string> finalise(DatabaseSession& session, const DeletedRows& rows) {
    std::vector<std::string> audioPaths;
    forEachStampSlice(rows.songs, [&](const std::string& stamp, const std::vector<std::int64_t>& ids) {
        const auto sql = fmt::format(
            "SELECT url FROM song_media_links WHERE kind = 'localAudio' AND song_id IN (SELECT id FROM songs WHERE "
            "id IN ({}) AND deleted_at = ?) ORDER BY id",
            placeholders(ids.size()));
        for (const auto& row : session.select(sql, stampedArgs(ids, stamp))) audioPaths.push_back(row.readText("url"));
    });
    forEachStampSlice(rows.versions, [&](const std::string& stamp, const std::vector<std::int64_t>& ids) {
        const auto args = stampedArgs(ids, stamp);
        const auto stillStamped =
            fmt::format("SELECT id FROM scores WHERE id IN ({}) AND deleted_at = ?", placeholders(ids.size()));
        session.execute(fmt::format("DELETE FROM setlist_items WHERE score_id IN ({})", stillStamped), args);
        session.execute(fmt::format("DELETE FROM score_settings WHERE score_id IN ({})", stillStamped), args);
        session.execute(fmt::format("UPDATE scores SET text_raw_chord_pro = NULL, search_text = NULL, has_tab = 0 "
                                    "WHERE id IN ({}) AND deleted_at = ?",
                                    placeholders(ids.size())),
                        args);
    });
    forEachStampSlice(rows.songs, [&](const std::string& stamp, const std::vector<std::int64_t>& ids) {
        const auto args = stampedArgs(ids, stamp);
        const auto stillStamped =
            fmt::format("SELECT id FROM songs WHERE id IN ({}) AND deleted_at = ?", placeholders(ids.size()));
        session.execute(fmt::format("DELETE FROM song_media_links WHERE song_id IN ({})", stillStamped), args);
        session.execute(fmt::format("DELETE FROM song_tags WHERE song_id IN ({})", stillStamped), args);
    });
    restampFinalised(session, "scores", rows.versions);
    restampFinalised(session, "songs", rows.songs);
    return audioPaths;
}

// The files the rows of the deletions still open for undo name.
std::set<std::string> pathsOf(const DeletedRows& rows) {
    std::set<std::string> paths;
    for (const auto* list : {&rows.versions, &rows.songs}) {
        for (const auto& row : *list) {
            if (row.path && !row.path->empty()) paths.insert(*row.path);
        }
    }
    return paths;
}

// Live rows and deletions still open for undo keep their file; a committed
// tombstone does not.
bool isPathStillReferenced(DatabaseSession& session, const std::string& path, const std::set<std::string>& openPaths) {
    if (openPaths.contains(path)) return true;
    if (!session.select("SELECT 1 FROM scores WHERE pdf_local_path = ? AND deleted_at IS NULL LIMIT 1", {path})
             .empty()) {
        return true;
    }
    return !session.select("SELECT 1 FROM songs WHERE cover_art_path = ? AND deleted_at IS NULL LIMIT 1", {path})
                .empty();
}

// The file is gone: no tombstone names it any more.
void blankRemovedPath(DatabaseSession& session, const std::string& path, AppFileKind kind) {
    if (kind == AppFileKind::pdf) {
        session.execute("UPDATE scores SET pdf_local_path = NULL WHERE pdf_local_path = ? AND deleted_at IS NOT NULL",
                        {path});
    } else {
        session.execute("UPDATE songs SET cover_art_path = NULL WHERE cover_art_path = ? AND deleted_at IS NOT NULL",
                        {path});
    }
}

// The steps after the database part has committed: the cover retries of the
// versions and the files nothing names any more. Failures of these are
// collected and reported together; a failed reference test stops at once.
void removeLeftovers(DatabaseSession& session, const DeletedRows& rows, const std::vector<std::string>& audioPaths,
                     const DeletedRows& open, const SqliteScoreRepositoryOptions& options) {
    std::vector<std::exception_ptr> errors;
    if (options.retryStore) {
        std::vector<std::string> versionUuids;
        for (const auto& row : rows.versions) versionUuids.push_back(row.uuid);
        try {
            options.retryStore->removeAll(versionUuids);
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }
    if (options.fileCleanup) {
        auto tryDelete = [&](const std::string& path, AppFileKind kind) {
            try {
                return options.fileCleanup->deleteFileIfOwned(path, kind);
            } catch (...) {
                errors.push_back(std::current_exception());
                return false;
            }
        };
        std::vector<std::pair<std::string, AppFileKind>> candidates;
        std::set<std::string> seen;
        auto addCandidate = [&](const std::optional<std::string>& path, AppFileKind kind) {
            if (path && !path->empty() && seen.insert(*path).second) candidates.emplace_back(*path, kind);
        };
        for (const auto& row : rows.versions) addCandidate(row.path, AppFileKind::pdf);
        for (const auto& row : rows.songs) addCandidate(row.path, AppFileKind::cover);
        const auto openPaths = pathsOf(open);
        for (const auto& [path, kind] : candidates) {
            if (isPathStillReferenced(session, path, openPaths)) continue;
            if (tryDelete(path, kind)) blankRemovedPath(session, path, kind);
        }
        for (const auto& path : withoutDuplicates(audioPaths)) {
            if (path.empty()) continue;
            if (!score_writes::isAudioPathStillReferenced(session, path)) tryDelete(path, AppFileKind::audio);
        }
    }
    if (!errors.empty()) throw LocalDataCleanupException("delete score", std::move(errors));
}

// Reads the rows with `readRows` and finalises them in one transaction, then
// removes what they left behind; `openGroups` are the deletions still open
// for undo, whose rows keep their files.
template <typename ReadRows>
void cleanUpDeleted(DatabaseSession& session, ReadRows&& readRows, const std::vector<DeletionGroup>& openGroups,
                    const SqliteScoreRepositoryOptions& options) {
    DeletedRows rows;
    DeletedRows open;
    std::vector<std::string> audioPaths;
    session.transaction([&] {
        open = readGroupRows(session, openGroups);
        rows = readRows(session, open);
        if (!rows.empty()) audioPaths = finalise(session, rows);
    });
    if (rows.empty()) return;
    removeLeftovers(session, rows, audioPaths, open, options);
}

void commitGroups(DatabaseSession& session, const std::vector<DeletionGroup>& groups,
                  const std::vector<DeletionGroup>& openGroups, const SqliteScoreRepositoryOptions& options) {
    if (groups.empty()) return;
    cleanUpDeleted(
        session, [&](DatabaseSession& s, const DeletedRows&) { return readGroupRows(s, groups); }, openGroups,
        options);
}

// A row whose stamp cannot be read is left out with a warning: one bad row
// must not keep every other deletion from backups and sync.
std::map<std::string, DateTime> scoreTombstonesOf(DatabaseSession& session, std::string_view table) {
    std::map<std::string, DateTime> out;
    for (const auto& row :
         session.select(fmt::format("SELECT uuid, deleted_at FROM {} WHERE deleted_at IS NOT NULL", table))) {
        const SqlValue& stamp = row.at("deleted_at");
        const auto* text = std::get_if<std::string>(&stamp);
        std::optional<DateTime> deletedAt = text ? tryDateTimeFromSql(*text) : std::nullopt;
        const auto* uuid = std::get_if<std::string>(&row.at("uuid"));
        if (!deletedAt || !uuid) {
            AppLogger::warning(fmt::format("Unreadable deletion stamp in {} ({}), left out of the tombstones", table,
                                           describeSqlValue(stamp)),
                               "Database");
            continue;
        }
        out.emplace(*uuid, *deletedAt);
    }
    return out;
}

// Answers on the main loop without touching the database.
template <typename R>
void answerLater(GMainContext* context, RepositoryDone<R> done, R value) {
    postToMainContext(context, [done = std::move(done), value = std::move(value)]() mutable {
        if (done) done(Outcome<R>(std::move(value)));
    });
}

}  // namespace

void SqliteScoreRepository::closeDeletions(const std::vector<PendingDeletion>& deletions) {
    auto& open = _shared->openDeletions;
    for (const auto& deletion : deletions) {
        if (auto it = std::find(open.begin(), open.end(), deletion); it != open.end()) open.erase(it);
    }
}

template <typename R>
RepositoryDone<R> SqliteScoreRepository::recordingOpen(RepositoryDone<R> done) {
    std::weak_ptr<Shared> weak = _shared;
    return [weak, done = std::move(done)](Outcome<R> outcome) {
        if (auto shared = weak.lock(); shared && outcome.ok()) {
            std::vector<PendingDeletion> made;
            if constexpr (std::is_same_v<R, PendingDeletion>) {
                made.push_back(outcome.value());
            } else {
                made = outcome.value();
            }
            for (auto& deletion : made) {
                if (!deletion.isEmpty()) shared->openDeletions.push_back(std::move(deletion));
            }
        }
        if (done) done(std::move(outcome));
    };
}

void SqliteScoreRepository::deleteVersion(std::string versionUuid, RepositoryDone<PendingDeletion> done) {
    const DateTime at = _options.clock();
    _database.runThen(
        [versionUuid = std::move(versionUuid), at](DatabaseSession& session) {
            return session.transaction([&] { return deleteVersionRows(session, versionUuid, at); });
        },
        recordingOpen(std::move(done)), _options.context);
}

void SqliteScoreRepository::deleteScore(std::string versionUuid, RepositoryDone<std::monostate> done) {
    const DateTime at = _options.clock();
    _database.runThen(
        [versionUuid = std::move(versionUuid), at, open = groupByDeletedAt(_shared->openDeletions),
         options = _options](DatabaseSession& session) {
            auto deletion = session.transaction([&] { return deleteVersionRows(session, versionUuid, at); });
            commitGroups(session, groupByDeletedAt({deletion}), open, options);
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::deleteSong(std::string songUuid, RepositoryDone<PendingDeletion> done) {
    const DateTime at = _options.clock();
    _database.runThen(
        [songUuid = std::move(songUuid), at](DatabaseSession& session) {
            return session.transaction([&] { return deleteSongRows(session, songUuid, at); });
        },
        recordingOpen(std::move(done)), _options.context);
}

void SqliteScoreRepository::deleteSongs(std::vector<std::string> songUuids,
                                        RepositoryDone<std::vector<PendingDeletion>> done) {
    auto uuids = withoutDuplicates(songUuids);
    if (uuids.empty()) {
        answerLater(_options.context, std::move(done), std::vector<PendingDeletion>{});
        return;
    }
    const DateTime at = _options.clock();
    _database.runThen(
        [uuids = std::move(uuids), at](DatabaseSession& session) {
            return session.transaction([&] { return deleteSongsRows(session, uuids, at); });
        },
        recordingOpen(std::move(done)), _options.context);
}

void SqliteScoreRepository::undoDeletion(PendingDeletion deletion, RepositoryDone<std::monostate> done) {
    undoDeletions({std::move(deletion)}, std::move(done));
}

void SqliteScoreRepository::undoDeletions(std::vector<PendingDeletion> deletions, RepositoryDone<std::monostate> done) {
    closeDeletions(deletions);
    auto groups = groupByDeletedAt(deletions);
    if (groups.empty()) {
        answerLater(_options.context, std::move(done), std::monostate{});
        return;
    }
    _database.runThen([groups = std::move(groups)](
                          DatabaseSession& session) { session.transaction([&] { undoRows(session, groups); }); },
                      std::move(done), _options.context);
}

void SqliteScoreRepository::commitDeletion(PendingDeletion deletion, RepositoryDone<std::monostate> done) {
    commitDeletions({std::move(deletion)}, std::move(done));
}

void SqliteScoreRepository::commitDeletions(std::vector<PendingDeletion> deletions,
                                            RepositoryDone<std::monostate> done) {
    closeDeletions(deletions);
    auto groups = groupByDeletedAt(deletions);
    if (groups.empty()) {
        answerLater(_options.context, std::move(done), std::monostate{});
        return;
    }
    _database.runThen(
        [groups = std::move(groups), open = groupByDeletedAt(_shared->openDeletions),
         options = _options](DatabaseSession& session) { commitGroups(session, groups, open, options); },
        std::move(done), _options.context);
}

void SqliteScoreRepository::commitAbandonedDeletions(RepositoryDone<std::monostate> done) {
    _database.runThen(
        [open = groupByDeletedAt(_shared->openDeletions), options = _options](DatabaseSession& session) {
            const DateTime now = options.clock();
            const DateTime cutoff = DateTime::utc(now.instant() - std::chrono::duration_cast<std::chrono::microseconds>(
                                                                      options.pendingUndoWindow));
            cleanUpDeleted(
                session,
                [&](DatabaseSession& s, const DeletedRows& openRows) { return readAbandonedRows(s, openRows, cutoff); },
                open, options);
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::removeUnnamedCopies(std::chrono::seconds grace, RepositoryDone<int> done) {
    _database.runThen(
        [grace, options = _options](DatabaseSession& session) {
            namespace fs = std::filesystem;
            if (!options.fileCleanup) return 0;
            const auto now = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    options.clock().instant().time_since_epoch()));
            // Named by file name: a library moved to another folder still
            // names its copies by their old paths, and they must stay.
            auto namesIn = [&](const char* sql) {
                std::set<std::string> named;
                for (const auto& row : session.select(sql)) {
                    named.insert(fs::path(row.readText("p")).filename().string());
                }
                return named;
            };
            int removed = 0;
            auto sweep = [&](const char* folderName, const std::set<std::string>& named, AppFileKind kind) {
                const fs::path folder = options.fileCleanup->appDataFolder() / folderName;
                std::error_code error;
                for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                    if (named.contains(it->path().filename().string())) continue;
                    struct stat st {};
                    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                    const auto written = std::chrono::system_clock::from_time_t(st.st_mtime);
                    if (now - written < grace) continue;
                    try {
                        if (options.fileCleanup->deleteFileIfOwned(it->path().string(), kind)) ++removed;
                    } catch (const std::exception& e) {
                        AppLogger::warning(fmt::format("Could not remove an unnamed copy: {}", e.what()), "Database");
                    }
                }
            };
            sweep("pdfs",
                  namesIn("SELECT DISTINCT pdf_local_path AS p FROM scores WHERE "
                          "pdf_local_path IS NOT NULL AND pdf_local_path <> ''"),
                  AppFileKind::pdf);
            sweep("audio",
                  namesIn("SELECT DISTINCT url AS p FROM song_media_links WHERE url IS NOT NULL AND url <> ''"),
                  AppFileKind::audio);
            if (removed > 0) AppLogger::info(fmt::format("Removed {} unnamed copies", removed), "Database");
            return removed;
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::discardUnsavedPdfCopy(std::string path, RepositoryDone<bool> done) {
    _database.runThen(
        [path = std::move(path), options = _options](DatabaseSession& session) {
            if (path.empty() || !options.fileCleanup) return false;
            if (!session.select("SELECT 1 FROM scores WHERE pdf_local_path = ? LIMIT 1", {path}).empty()) return false;
            return options.fileCleanup->deleteFileIfOwned(path, AppFileKind::pdf);
        },
        std::move(done), _options.context);
}

std::map<std::string, DateTime> SqliteScoreRepository::songTombstonesIn(DatabaseSession& session) {
    return scoreTombstonesOf(session, "songs");
}

std::map<std::string, DateTime> SqliteScoreRepository::scoreTombstonesIn(DatabaseSession& session) {
    return scoreTombstonesOf(session, "scores");
}

void SqliteScoreRepository::getSongTombstones(RepositoryDone<std::map<std::string, DateTime>> done) {
    _database.runThen([](DatabaseSession& session) { return scoreTombstonesOf(session, "songs"); }, std::move(done),
                      _options.context);
}

void SqliteScoreRepository::getScoreTombstones(RepositoryDone<std::map<std::string, DateTime>> done) {
    _database.runThen([](DatabaseSession& session) { return scoreTombstonesOf(session, "scores"); }, std::move(done),
                      _options.context);
}

}  // namespace bramet
