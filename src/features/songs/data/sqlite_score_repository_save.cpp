// Saving songs and versions, and restoring whole songs.

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/data/database/table_instance.hpp"
#include "features/songs/data/collection_lookup.hpp"
#include "features/songs/domain/booklet_number.hpp"
#include "features/songs/data/listen_cue_repository.hpp"
#include "features/songs/data/new_song_writer.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/score_row_mapper.hpp"
#include "features/songs/data/score_writes.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_repository_internal.hpp"

namespace bramet {
namespace {

using UrlSet = std::set<std::string, std::less<>>;
using Clock = SqliteScoreRepository::Clock;

// Order and duplicates do not count.
bool sameTags(const std::vector<std::string>& stored, const std::vector<std::string>& given) {
    // Both sides collapse into sets, so stored {a, b} equals given {b, a, b}. This matches
    // replaceTagLinks, which links each uuid once and ignores the order of the given list.
    std::set<std::string, std::less<>> storedSet(stored.begin(), stored.end());
    std::set<std::string, std::less<>> givenSet(given.begin(), given.end());
    return storedSet == givenSet;
}

// Index by index; the records' positions are not compared, the order is.
bool sameMedia(const std::vector<ScoreMediaLink>& stored, const std::vector<ScoreMediaLink>& given) {
    // Besides settling unequal lists early, this check keeps given[i] within range in the loop
    // below.
    if (stored.size() != given.size()) return false;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Swapping two links counts as a change even though the same records are present, since
        // their order is what insertMediaLinks stores as positions.
        if (stored[i].kind != given[i].kind || stored[i].url != given[i].url || stored[i].label != given[i].label) {
            return false;
        }
    }
    return true;
}

// Uuids without a tag row are dropped; a tag carrying a deletion time is
// still linked (its deletion may yet be undone).
void replaceTagLinks(DatabaseSession& session, std::int64_t songId, const std::vector<std::string>& tagUuids) {
    // Clearing first makes the given list the whole truth: an empty list leaves the song without
    // tags. Run this inside a transaction, or a failure during the inserts would leave the song
    // with only part of its links.
    session.deleteWhere(tableOf<SongTagsTableTable>(), "song_id = ?", {songId});
    // Duplicates go before the list is cut into slices. IN returns a row once within one query,
    // but the same uuid in two slices would be linked twice.
    const auto uuids = score_reads::withoutDuplicates(tagUuids);
    score_reads::forEachChunk(uuids, [&](const std::vector<std::string>& slice) {
        auto rows = session.select(
            "SELECT id FROM tags WHERE uuid IN (" + score_reads::placeholders(slice.size()) + ") ORDER BY id",
            score_reads::idArgs(slice));
        for (const auto& row : rows) {
            session.insert(tableOf<SongTagsTableTable>(), SongTagsTableCompanion::insert(songId, row.readInt("id")));
        }
    });
}

// Positions follow the list order, whatever the records carry.
void insertMediaLinks(DatabaseSession& session, std::int64_t songId, const std::vector<ScoreMediaLink>& links,
                      const Clock& clock) {
    if (links.empty()) return;
    // Read once, so all links written by one call carry the same time. The early return above
    // means the clock is not read at all for an empty list.
    const DateTime now = clock();
    for (std::size_t i = 0; i < links.size(); ++i) {
        SongMediaLinksTableCompanion others;
        others.label = links[i].label;
        // Three links get positions 0, 1 and 2; localAudioPathsOf sorts by this column when it
        // reads them back.
        others.position = static_cast<std::int64_t>(i);
        session.insert(tableOf<SongMediaLinksTableTable>(),
                       SongMediaLinksTableCompanion::insert(songId, links[i].kind, links[i].url, now, others));
    }
}

// Swaps the song's whole link list for the given one. The old rows are gone after the first
// statement, so a caller that needs to know which paths were dropped has to read them beforehand,
// as replaceMediaLinksAndCollectOrphans does. Call it inside a transaction to keep the delete and
// the inserts together.
void replaceMediaLinks(DatabaseSession& session, std::int64_t songId, const std::vector<ScoreMediaLink>& links,
                       const Clock& clock) {
    session.deleteWhere(tableOf<SongMediaLinksTableTable>(), "song_id = ?", {songId});
    UrlSet urls;
    // Urls of every link kind are collected here, not just those of local audio.
    for (const auto& link : links) urls.insert(link.url);
    deleteListenCueOrphans(session, songId, urls);
    insertMediaLinks(session, songId, links, clock);
}

// Only rows stored under the localAudio kind are read. A path linked twice comes back twice; the
// caller removes the duplicates.
std::vector<std::string> localAudioPathsOf(DatabaseSession& session, std::int64_t songId) {
    auto rows = session.select(
        "SELECT url FROM song_media_links WHERE song_id = ? AND kind = ? ORDER BY position, id",
        {songId, std::string(enumName(ScoreMediaKind::localAudio))});
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (const auto& row : rows) paths.push_back(row.readText("url"));
    return paths;
}

// The local audio paths the song linked before and no longer links, each once.
std::vector<std::string> replaceMediaLinksAndCollectOrphans(DatabaseSession& session, std::int64_t songId,
                                                            const std::vector<ScoreMediaLink>& links,
                                                            const Clock& clock) {
    // This read has to come before replaceMediaLinks, which deletes the rows it looks at.
    const auto before = localAudioPathsOf(session, songId);
    replaceMediaLinks(session, songId, links, clock);
    UrlSet kept;
    for (const auto& link : links) {
        // A url that remains only under another kind does not keep its path here. With a, b, a
        // linked before and b, c given now as local audio, the result is just a.
        if (link.kind == ScoreMediaKind::localAudio) kept.insert(link.url);
    }
    std::vector<std::string> orphans;
    for (const auto& path : score_reads::withoutDuplicates(before)) {
        if (!kept.contains(path)) orphans.push_back(path);
    }
    return orphans;
}

// The song row id of the version's song, written only when something of the
// song changed (a save of an unchanged song leaves its row and tags alone).
std::int64_t upsertSong(DatabaseSession& session, const Score& score, const std::optional<SongRow>& existing,
                        const Clock& clock) {
    std::optional<std::int64_t> chosen;
    // Stays empty when the version names no collection or the lookup finds no live one. A new song
    // then goes into the current collection, while an existing song stays where it is.
    if (score.collectionUuid()) chosen = CollectionLookup::liveCollectionId(session, *score.collectionUuid());

    if (!existing) {
        const std::int64_t collectionId = chosen ? *chosen : CollectionLookup::currentCollectionRow(session).id;
        const std::int64_t songId =
            session.insert(tableOf<SongsTableTable>(), ScoreToSongRowX::toSongCompanion(score, collectionId));
        // The links need the new row's id, so they follow the insert. Media links are not written
        // in this function; saveIn replaces them for new and existing songs alike.
        replaceTagLinks(session, songId, score.tagIds());
        return songId;
    }

    const SongRow& row = *existing;
    const std::int64_t collectionId = chosen.value_or(row.collectionId);
    // Normalized once, so that the comparison and the write below use the same form and a mere
    // difference in notation does not count as a change.
    const auto booklet = BookletNumber::normalize(score.bookletNumber());
    auto storedTags = score_reads::tagUuidsFor(session, {row.id});
    auto storedLinks = score_reads::mediaLinksFor(session, {row.id});
    // A song with a deletion time is never unchanged, so saving one of its versions reaches the
    // update that clears that time. Media links are compared although they are written elsewhere,
    // so that a change to them alone still moves the song's updated_at.
    const bool unchanged = !row.deletedAt && row.title == score.title() && row.artist == score.artist() &&
                           row.coverArtPath == score.coverArtPath() && row.collectionId == collectionId &&
                           row.bookletNumber == booklet && row.rightsSociety == score.rightsSociety() &&
                           row.ccli == score.ccli() && sameTags(storedTags[row.id], score.tagIds()) &&
                           sameMedia(storedLinks[row.id], score.mediaLinks());
    if (unchanged) return row.id;

    // A song's updated_at never goes back, also when an older version is saved.
    const DateTime versionUpdated = toDateTime(score.updatedAt());
    // With a stored time of 10:00, a version from 11:00 sets 11:00, while one from 09:00 or from
    // exactly 10:00 takes the current clock time instead.
    const DateTime updatedAt = versionUpdated.instant() > row.updatedAt.instant() ? versionUpdated : clock();

    SongsTableCompanion form;
    form.title = score.title();
    form.artist = score.artist();
    form.coverArtPath = score.coverArtPath();
    form.collectionId = collectionId;
    form.bookletNumber = booklet;
    form.rightsSociety = score.rightsSociety();
    form.ccli = score.ccli();
    // An empty optional is a value to write, namely NULL; leaving the field unset would keep the
    // old deletion time.
    form.deletedAt = std::optional<DateTime>();
    form.updatedAt = updatedAt;
    session.update(tableOf<SongsTableTable>(), form, "id = ?", {row.id});
    replaceTagLinks(session, row.id, score.tagIds());
    return row.id;
}

// The version row as stored; a version whose content was not read keeps the
// content columns of its existing row (library lists hold unloaded content).
void upsertVersion(DatabaseSession& session, const Score& score, std::int64_t songId) {
    const auto form = ScoreToRowX::toCompanion(score, songId);
    // With loaded content the same form serves both cases: it is inserted for a new uuid and
    // overwrites the row of a known one.
    if (!std::holds_alternative<UnloadedContent>(score.content())) {
        session.upsert(tableOf<ScoresTableTable>(), form, {"uuid"});
        return;
    }
    // The insert still uses the full form, and only the update of an existing row uses this copy.
    // Absent columns are left out of that update, so a list entry saved without its content cannot
    // blank the stored text or file paths.
    auto onConflict = form;
    onConflict.uuid = Value<std::string>::absent();
    onConflict.contentType = Value<ScoreContentType>::absent();
    onConflict.pdfLocalPath = Value<std::optional<std::string>>::absent();
    onConflict.pdfRemoteUrl = Value<std::optional<std::string>>::absent();
    onConflict.textRawChordPro = Value<std::optional<std::string>>::absent();
    onConflict.searchText = Value<std::optional<std::string>>::absent();
    onConflict.hasTab = Value<bool>::absent();
    session.upsert(tableOf<ScoresTableTable>(), form, {"uuid"}, &onConflict);
}

// After the commit: each path no link of any song names any more is deleted
// when it is one of the app's own audio files. The save is already stored,
// so a failure here is only logged.
void deleteOrphanedAudio(DatabaseSession& session, const AppFileCleanupService& cleanup,
                         const std::vector<std::string>& orphans) {
    for (const auto& path : orphans) {
        // The try sits inside the loop, so one path that fails does not keep the remaining ones
        // from being handled.
        try {
            // The orphans were worked out for one song only; another song may link the same file,
            // so each path is checked against the database again.
            if (score_writes::isAudioPathStillReferenced(session, path)) continue;
            cleanup.deleteFileIfOwned(path, AppFileKind::audio);
        } catch (const std::exception& e) {
            AppLogger::warning("File audio non eliminato dopo il salvataggio (" + path + "): " + e.what(),
                               "Database");
        }
    }
}

}  // namespace

// Stores the song, then the version that needs its row id, and last the links. It returns the
// dropped audio paths and deletes no file itself: a rollback can bring rows back but not files, so
// callers delete only after their own transaction has finished.
std::vector<std::string> SqliteScoreRepository::saveIn(DatabaseSession& session, const Score& score,
                                                       const Clock& clock) {
    return session.transaction([&] {
        auto song = session.selectSingle(tableOf<SongsTableTable>(), "uuid = ?", {score.songUuid()});
        const std::int64_t songId = upsertSong(session, score, song, clock);
        // Read before upsertVersion, which overwrites the song id that tells where the version
        // came from.
        auto previous = session.selectSingle(tableOf<ScoresTableTable>(), "uuid = ?", {score.uuid()});
        upsertVersion(session, score, songId);
        // If a version moves from song 5 to song 8, song 5 may now be empty. The check runs after
        // the upsert, when the version no longer counts for song 5.
        if (previous && previous->songId != songId) {
            score_writes::retireSongIfEmpty(session, previous->songId, clock());
        }
        // Links belong to the song, so the list carried by this one version replaces the links
        // shared by all versions of the song.
        return replaceMediaLinksAndCollectOrphans(session, songId, score.mediaLinks(), clock);
    });
}

// Resolves each distinct uuid once, with the empty optional as a key of its own. A collection
// deleted or made current after that is not noticed by later calls that find the entry.
std::int64_t NewSongWriter::collectionIdFor(const std::optional<std::string>& collectionUuid) {
    if (auto known = _collectionIds.find(collectionUuid); known != _collectionIds.end()) return known->second;
    std::optional<std::int64_t> chosen;
    if (collectionUuid) chosen = CollectionLookup::liveCollectionId(_session, *collectionUuid);
    const std::int64_t id = chosen ? *chosen : CollectionLookup::currentCollectionRow(_session).id;
    // A fallback is stored under the uuid that was asked for, so an unknown collection also costs
    // only one lookup.
    _collectionIds.emplace(collectionUuid, id);
    return id;
}

// As replaceTagLinks links a new song: uuids without a tag row dropped, the
// links in the order of the tags' row ids.
void NewSongWriter::linkTags(std::int64_t songId, const std::vector<std::string>& tagUuids) {
    if (tagUuids.empty()) return;
    const auto uuids = score_reads::withoutDuplicates(tagUuids);
    // Slices are sorted one by one: ids read as {2, 9} and then {1, 5} are linked as 2, 9, 1, 5,
    // which the single sort below would not reproduce.
    if (uuids.size() > score_reads::kIdChunk) {
        replaceTagLinks(_session, songId, tagUuids);  // ordered slice by slice: rare enough to ask
        return;
    }
    std::vector<std::int64_t> ids;
    ids.reserve(uuids.size());
    for (const auto& uuid : uuids) {
        auto known = _tagIds.find(uuid);
        if (known == _tagIds.end()) {
            const auto rows = _session.select("SELECT id FROM tags WHERE uuid = ?", {uuid});
            // An unknown uuid is remembered as an empty optional, so it is queried once and then
            // skipped for later songs too.
            std::optional<std::int64_t> id;
            if (!rows.empty()) id = rows.front().readInt("id");
            known = _tagIds.emplace(uuid, id).first;
        }
        if (known->second) ids.push_back(*known->second);
    }
    std::sort(ids.begin(), ids.end());
    for (const std::int64_t id : ids) {
        _session.insert(tableOf<SongTagsTableTable>(), SongTagsTableCompanion::insert(songId, id));
    }
}

// The song id 0 only fills the column until insert sets the real one, so this row must not be
// stored as it is. The row can thus be built before its song exists.
ScoresTableCompanion NewSongWriter::versionRowOf(const Score& score) { return ScoreToRowX::toCompanion(score, 0); }

std::int64_t NewSongWriter::insert(const Score& score, const SqliteScoreRepository::Clock& clock) {
    return insert(score, clock, versionRowOf(score));
}

// Uses plain inserts with no look at existing rows, so the song and version must both be new, and
// versionRow must have been built from the same score. No transaction is opened here; the caller
// has to hold one for the rows to stand or fall together. The returned id is the version's, not
// the song's.
std::int64_t NewSongWriter::insert(const Score& score, const SqliteScoreRepository::Clock& clock,
                                   ScoresTableCompanion versionRow) {
    const std::int64_t songId = _session.insert(
        tableOf<SongsTableTable>(), ScoreToSongRowX::toSongCompanion(score, collectionIdFor(score.collectionUuid())));
    linkTags(songId, score.tagIds());
    versionRow.songId = songId;
    const std::int64_t versionId = _session.insert(tableOf<ScoresTableTable>(), versionRow);
    insertMediaLinks(_session, songId, score.mediaLinks(), clock);
    return versionId;
}

namespace {

// Whether saving `score` changes its song alone: the version is new or
// already belongs to the song it names (a version moved to another song
// changes the song it leaves too).
bool staysInItsSong(DatabaseSession& session, const Score& score) {
    auto rows = session.select(
        "SELECT songs.uuid AS song FROM scores INNER JOIN songs ON songs.id = scores.song_id WHERE scores.uuid = ?",
        {score.uuid()});
    return rows.empty() || rows.front().readText("song") == score.songUuid();
}

// saveIn, telling the library lists of a save that changes one song (see
// kSongSavedMarker). Inside the caller's transaction.
void saveOneSongIn(DatabaseSession& session, const Score& score, const SqliteScoreRepository::Clock& clock,
                   std::vector<std::string>& orphans) {
    // Asked before saving, because afterwards the version already belongs to the song it names and
    // a move could no longer be seen.
    const bool oneSong = staysInItsSong(session, score);
    orphans = SqliteScoreRepository::saveIn(session, score, clock);
    if (oneSong) session.notifyUpdates(TableSet{std::string(kSongSavedMarker) + score.songUuid()});
}

}  // namespace

void SqliteScoreRepository::saveScore(Score score, RepositoryDone<std::monostate> done) {
    auto cleanup = _options.fileCleanup;
    // Read on the worker, once per stamp (song update, retirement, links).
    Clock clock = _options.clock;
    _database.runThen(
        [score = std::move(score), cleanup, clock](DatabaseSession& session) {
            std::vector<std::string> orphans;
            // The outer transaction covers the save and its notification. If it throws, the file
            // cleanup on the next line is never reached, so no audio is deleted for a save that
            // failed.
            session.transaction([&] { saveOneSongIn(session, score, clock, orphans); });
            if (cleanup && !orphans.empty()) deleteOrphanedAudio(session, *cleanup, orphans);
        },
        std::move(done), _options.context);
}

// Reading, changing and saving share one transaction, so the change works on the score as stored
// at that moment. The callback runs on the database worker while that transaction is open. An
// empty result means either that the score was not found or that the callback declined; nothing is
// written in both cases.
void SqliteScoreRepository::updateScore(std::string uuid, ScoreChange change,
                                        RepositoryDone<std::optional<Score>> done) {
    auto cleanup = _options.fileCleanup;
    Clock clock = _options.clock;
    _database.runThen(
        [uuid = std::move(uuid), change = std::move(change), cleanup, clock](DatabaseSession& session) {
            std::vector<std::string> orphans;
            auto stored = session.transaction([&]() -> std::optional<Score> {
                auto current = score_reads::loadScoreById(session, uuid);
                if (!current) return std::nullopt;
                auto next = change(*current);
                if (!next) return std::nullopt;
                saveOneSongIn(session, *next, clock, orphans);
                // Hands back what the callback produced, not a fresh read, so values normalized
                // while saving appear here as they were given.
                return next;
            });
            if (cleanup && !orphans.empty()) deleteOrphanedAudio(session, *cleanup, orphans);
            return stored;
        },
        std::move(done), _options.context);
}

// The result is false both when the file is kept and when no cleanup service is configured. Unlike
// deleteOrphanedAudio, an exception from the deletion is not caught here.
void SqliteScoreRepository::discardAudioCopy(std::string path, RepositoryDone<bool> done) {
    auto cleanup = _options.fileCleanup;
    _database.runThen(
        [path = std::move(path), cleanup](DatabaseSession& session) {
            // A stored version may still name the copy (a save that went
            // partly through): then it stays.
            if (!cleanup || score_writes::isAudioPathStillReferenced(session, path)) return false;
            return cleanup->deleteFileIfOwned(path, AppFileKind::audio);
        },
        std::move(done), _options.context);
}

void SqliteScoreRepository::restoreSong(Song song, RepositoryDone<std::monostate> done) {
    Clock clock = _options.clock;
    _database.runThen([song = std::move(song), clock](DatabaseSession& session) { restoreSongIn(session, song, clock); },
                      std::move(done), _options.context);
}

// Restores the song row, its tags and its links; version rows are not touched. The song's own
// updatedAt is written as given, so unlike in upsertSong it may go back.
void SqliteScoreRepository::restoreSongIn(DatabaseSession& session, const Song& song, const Clock& clock) {
    session.transaction([&] {
        auto existing = session.selectSingle(tableOf<SongsTableTable>(), "uuid = ?", {song.uuid});
        std::optional<std::int64_t> collectionId;
        if (song.collectionUuid) collectionId = CollectionLookup::liveCollectionId(session, *song.collectionUuid);
        // If the named collection is no longer live and the existing row sits in collection 4, the
        // song stays in 4; without an existing row the id falls back to 1 below.
        if (!collectionId && existing) collectionId = existing->collectionId;

        SongsTableCompanion others;
        others.artist = song.artist;
        others.coverArtPath = song.coverArtPath;
        others.collectionId = collectionId.value_or(1);
        others.bookletNumber = BookletNumber::normalize(song.bookletNumber);
        others.rightsSociety = song.rightsSociety;
        others.ccli = song.ccli;
        session.upsert(tableOf<SongsTableTable>(),
                       SongsTableCompanion::insert(song.uuid, song.title, toDateTime(song.createdAt),
                                                   toDateTime(song.updatedAt), std::move(others)),
                       {"uuid"});
        // The id is read back by uuid because the upsert may have updated an existing row, in
        // which case SQLite's last insert row id does not identify it.
        auto rows = session.select("SELECT id FROM songs WHERE uuid = ?", {song.uuid});
        if (rows.size() != 1) throw std::runtime_error("restored song row not found: " + song.uuid);
        const std::int64_t songId = rows.front().readInt("id");
        replaceTagLinks(session, songId, song.tagIds);
        // Local audio that loses its link here stays on disk: a restore
        // rollback may point at it again.
        replaceMediaLinks(session, songId, song.mediaLinks, clock);
    });
}

}  // namespace bramet
