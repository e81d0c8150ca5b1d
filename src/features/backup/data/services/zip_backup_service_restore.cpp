// The restore: the library of an archive written into the local database
// in one transaction on the database worker, and its files into the app's
// folders under names no row uses yet. A failure anywhere rolls the whole
// transaction back (every store write joins it as a savepoint) and removes
// the files this restore wrote, so the library is either the old one or
// the new one, never a mix.

#include <fmt/format.h>

#include <set>
#include <unordered_set>

#include "core/data/database/app_database.hpp"
#include "core/data/database/app_tables.hpp"
#include "core/data/database/large_write_cache.hpp"
#include "core/data/database/row_view.hpp"
#include "core/data/database/table_instance.hpp"
#include "core/text/text.hpp"
#include "core/utils/uuid.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/backup/data/services/backup_archive.hpp"
#include "features/backup/data/services/restore_files.hpp"
#include "features/backup/data/services/restore_matching.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/songs/data/collection_lookup.hpp"
#include "features/collections/data/sqlite_collection_repository.hpp"
#include "features/songs/data/listen_cue_repository.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_chord_shape_repositories.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/songs/data/sqlite_score_settings_repository.hpp"
#include "features/songs/data/sqlite_tag_repository.hpp"
#include "features/settings/data/sqlite_app_settings_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"

namespace bramet {

namespace fs = std::filesystem;

namespace {

using TimePoint = std::chrono::system_clock::time_point;
using Tombstones = std::map<std::string, DateTime>;

// The one decision taken for a song, shared by the versions of the backup that belong to it.
// planFor makes it at the first version, restoreVersions adds the version uuids, and writeSongs
// carries it out once the files are extracted.
struct SongPlan {
    // The song the versions are saved under: the backup's if it is written, otherwise the local
    // one.
    Song song;
    bool write = false;
    // Set for a song that was deleted here and stays deleted; its versions are passed over too.
    bool skip = false;
    // The local song the backup replaces. Its cover and recordings are needed later, to keep those
    // still used and to mark the others obsolete.
    std::optional<Song> overwritten;
    // Uuids as the backup has them, in manifest order. The first version with a cover or recording
    // supplies the song's.
    std::vector<std::string> scoreUuids;
};

// The extension of an archive file name, with its dot; empty without one.
std::string restoredExtensionOf(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Splits at the last dot, to match restoredExtensionOf: "a.b.pdf" gives "a.b" here and ".pdf"
// there. A name without a dot is all stem.
std::string stemOf(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// One call of executeRestore, on the database worker inside its transaction.
class RestoreRun {
public:
    // Most arguments are held by reference, so they must outlive run(). `now` is copied and is the
    // single time of the run: the clock handed to the repositories returns it too, so rows written
    // early and late carry the same stamp.
    RestoreRun(DatabaseSession& session, const LibraryManifest& manifest, const BackupArchive& archive,
               const RestoreProgress& onProgress, const std::vector<EntityConflict>& resolutions, bool merge,
               const std::string& mergedLabel, const RestoreOptions& options, DateTime now, RestoreFiles& files,
               const std::function<void(std::string_view)>& checkpoint)
        : _s(session),
          _m(manifest),
          _archive(archive),
          _onProgress(onProgress),
          _merge(merge),
          _mergedLabel(mergedLabel),
          _o(options),
          _now(now),
          _nowPoint(timePointOf(now)),
          _files(files),
          _clock([now] { return now; }),
          _checkpoint(checkpoint) {
        for (const auto& c : resolutions) {
            // Conflicts left undecided are not stored; for those the update times decide.
            // resolutionFor builds its key as kind, colon, uuid, and resolutionKey has to give the
            // same form.
            if (c.resolution) _resolutions[c.resolutionKey()] = *c.resolution;
        }
        _tombstones = _o.respectTombstones && !_merge;
    }

    // The order matters, since each step fills maps the next ones read. Tags and collections come
    // before the songs that refer to them, versions before the setlists that list them, and both
    // before the files, which are extracted only for rows that need them. Songs are written after
    // extraction, when the final paths are known, and listen cues after the songs, whose link maps
    // they use.
    void run() {
        noteArchiveFiles();
        if (_o.includeScores) restoreTags();
        // Built before any version is written, so that the backup is matched against the library
        // as it was, not against its own entries.
        if (_o.includeScores && _merge) _index = LocalScoreIndex::build(score_reads::readLiveVersions(_s));
        if (_tombstones && _o.includeScores) _scoreTombstones = SqliteScoreRepository::scoreTombstonesIn(_s);
        if (_tombstones && _o.includeSetlists) _setlistTombstones = SqliteSetlistRepository::tombstonesIn(_s);
        restoreCollections();
        // In a merge the songs planned anew go into the collection that is current now, whatever
        // the backup says.
        if (_merge) _currentCollection = CollectionLookup::currentCollectionRow(_s).uuid;
        for (const auto& s : _m.songs) _songEntries.try_emplace(s.uuid, &s);
        if (_tombstones && _o.includeScores) _songTombstones = SqliteScoreRepository::songTombstonesIn(_s);
        if (_o.includeScores) {
            noteLiveUuids();
            restoreVersions();
        }
        // Without the scores part no version is restored, but setlists can still use those already
        // here. Each version found in the library maps to itself; items naming any other are
        // dropped in restoreSetlists.
        if (_o.includeSetlists && !_o.includeScores) {
            for (const auto& e : _m.scores) {
                if (score_reads::loadScoreById(_s, e.uuid)) _versionMap[e.uuid] = e.uuid;
            }
        }
        if (_o.includeSetlists) restoreSetlists();
        if (_o.includeScores) extractScoreFiles();
        if (_o.includeSetlists) extractSetlistCovers();
        if (_o.includeScores) {
            pointVersionsAtPdfs();
            writeSongs();
            restoreListenCues();
            restoreScoreSettings();
        }
        if (_o.appSettings) {
            // The current settings are passed along with the backup's entry, so the conversion has
            // both at hand.
            auto current = SqliteAppSettingsRepository::getIn(_s);
            SqliteAppSettingsRepository::saveIn(
                _s, LibraryManifestJson::entryToAppSettings(*_o.appSettings, current, _now));
        }
        if (_o.includePlayHistory) restorePlayHistory();
        if (_o.includeScores) restoreChordShapes();
        // Called while the transaction is still open: if the callback throws, the whole restore is
        // undone.
        if (_checkpoint) _checkpoint("writing");
    }

private:
    // The user's decision for one entity, looked up under a key such as "setlist:ab12". Empty
    // means that none was made and the caller falls back to the update times.
    std::optional<ConflictResolution> resolutionFor(const std::string& kind, const std::string& uuid) const {
        auto it = _resolutions.find(kind + ":" + uuid);
        if (it == _resolutions.end()) return std::nullopt;
        return it->second;
    }

    // Which versions the archive brings a PDF or recordings for: a newer
    // copy without its file keeps the local one.
    void noteArchiveFiles() {
        auto keys = ArchiveFileKeys::of(_archive);
        _archivePdfs = std::move(keys.pdfs);
        _archiveAudio = std::move(keys.audio);
    }

    // ---- tags and collections -------------------------------------------

    void restoreTags() {
        // Maps the backup's tags to local ones: first by uuid, then by name regardless of case,
        // and otherwise as a new tag. With "jazz" here and "Jazz" under another uuid in the
        // backup, songs get the local "jazz". A tag already here keeps its own name and colour.
        if (_m.tags.empty()) return;
        std::map<std::string, std::string> byUuid, byName;
        for (const auto& t : SqliteTagRepository::readLiveTags(_s)) {
            byUuid[t.uuid] = t.uuid;
            byName[text::toLower(t.name)] = t.uuid;  // a later tag wins a shared name
        }
        for (const auto& e : _m.tags) {
            if (byUuid.contains(e.uuid)) {
                _tagMap[e.uuid] = e.uuid;
            } else if (auto it = byName.find(text::toLower(e.name)); it != byName.end()) {
                _tagMap[e.uuid] = it->second;
            } else {
                SqliteTagRepository::saveIn(_s, Tag{e.uuid, e.name, e.colorIndex});
                _tagMap[e.uuid] = e.uuid;
                // The new tag joins both lookups, so a later tag of the backup with the same name
                // folds into it instead of being saved as a second one.
                byUuid[e.uuid] = e.uuid;
                byName[text::toLower(e.name)] = e.uuid;
            }
        }
    }

    void restoreCollections() {
        // A merge brings no collections along, and a backup that knows none has nothing to say
        // about them. In both cases the local ones stay as they are.
        if (_o.includeScores && !_merge && _m.knowsCollections()) {
            Tombstones tombstones;
            if (_tombstones) {
                for (const auto& row :
                     _s.selectAll(tableOf<CollectionsTableTable>(), "deleted_at IS NOT NULL")) {
                    if (row.deletedAt) tombstones.emplace(row.uuid, *row.deletedAt);
                }
            }
            for (const auto& e : _m.collections) {
                Collection c({e.uuid, e.name, e.numbered, e.position, timePointOf(e.createdAt),
                              timePointOf(e.updatedAt)});
                auto local = _s.selectSingle(tableOf<CollectionsTableTable>(), "uuid = ? AND deleted_at IS NULL",
                                             {e.uuid});
                if (!local) {
                    // A collection whose deletion outweighs the backup is not brought back. It
                    // then stays out of _knownCollections, and its songs and setlists go to the
                    // default collection.
                    if (!buriedAfter(tombstones, e.uuid, e.updatedAt)) {
                        SqliteCollectionRepository::restoreCollectionIn(_s, c);
                    }
                } else {
                    auto localTime = SqliteCollectionRepository::toDomain(*local).updatedAt();
                    // No conflict is raised for a collection: a backup newer beyond the tolerance
                    // replaces it, anything else leaves it alone.
                    if (newerBeyondTolerance(microsOf(e.updatedAt), microsOf(localTime))) {
                        SqliteCollectionRepository::restoreCollectionIn(_s, c);
                    }
                }
            }
        }
        // Read after the writes and in every mode, so the set holds both the collections that were
        // here and those just restored. placed and setlistCollection check against it.
        for (const auto& row : _s.selectAll(tableOf<CollectionsTableTable>(), "deleted_at IS NULL")) {
            _knownCollections.insert(row.uuid);
        }
    }

    // ---- songs and versions ---------------------------------------------

    Song placed(Song song) const {
        // Puts a song where it can live: in a merge into the current collection without its
        // booklet number, otherwise into its own collection if that is live, or else into the
        // default one. A song is never left pointing at a collection that was not restored.
        if (_merge) {
            song.collectionUuid = _currentCollection;
            song.bookletNumber.reset();
        } else if (!song.collectionUuid || !_knownCollections.contains(*song.collectionUuid)) {
            song.collectionUuid = std::string(defaultCollectionUuid);
        }
        return song;
    }

    // The live versions and songs before the restore; those it writes join
    // them. A uuid outside them is not in the library: no lookup is needed,
    // which spares a restore into an empty library a read per version.
    void noteLiveUuids() {
        // The join leaves out versions whose song is deleted, even if their own row is not marked.
        _s.forEachRow("SELECT scores.uuid FROM scores INNER JOIN songs ON songs.id = scores.song_id"
                      " WHERE scores.deleted_at IS NULL AND songs.deleted_at IS NULL",
                      {}, [&](const RowView& row) {
                          if (auto uuid = row.textView(0)) _liveVersions.emplace(*uuid);
                      });
        _s.forEachRow("SELECT uuid FROM songs WHERE deleted_at IS NULL", {}, [&](const RowView& row) {
            if (auto uuid = row.textView(0)) _liveSongs.emplace(*uuid);
        });
    }

    // The set answers for uuids the library does not have, and only a hit costs a read.
    // saveVersion must keep the set current, or a version written during this run would pass for
    // missing.
    std::optional<Score> liveVersion(const std::string& uuid) {
        if (!_liveVersions.contains(uuid)) return std::nullopt;
        return score_reads::loadScoreById(_s, uuid);
    }

    // Works as liveVersion does. The empty result is still checked, since the set only says that
    // the song was live when it was noted.
    std::optional<Song> liveSong(const std::string& uuid) {
        if (!_liveSongs.contains(uuid)) return std::nullopt;
        auto songs = score_reads::songsOf(_s, "uuid = ?", {uuid});
        if (songs.empty()) return std::nullopt;
        return songs.front();
    }

    // Finds or makes the plan of the song an entry belongs to. The reference stays valid while
    // more plans are added, because a std::map does not move its elements.
    SongPlan& planFor(const ScoreEntry& entry, const std::optional<Score>& local) {
        // A version that exists here stays with its local song, even where the backup names
        // another.
        std::string songUuid = local ? local->songUuid() : LibraryManifestJson::songUuidOf(entry);
        // Must come before liveSong: once the first version is saved, its song counts as live, and
        // a second look would take the restored song for a local one.
        if (auto it = _plans.find(songUuid); it != _plans.end()) return it->second;
        _planOrder.push_back(songUuid);
        auto songEntry = _songEntries.find(entry.songUuid.value_or(""));
        // Placed before the decision, so that the song already carries a collection that exists
        // and tags mapped to local uuids.
        Song backup = placed(LibraryManifestJson::songOf(
            entry, songEntry == _songEntries.end() ? nullptr : songEntry->second, songUuid, _tagMap));
        SongPlan plan;
        auto localSong = liveSong(songUuid);
        if (!localSong) {
            plan.song = backup;
            // A song that is not live here is either buried, and skipped with all its versions, or
            // written as new.
            if (buriedAfter(_songTombstones, songUuid, utcDateTimeOf(backup.updatedAt))) plan.skip = true;
            else plan.write = true;
        } else {
            auto resolution = resolutionFor("song", songUuid);
            // A decision by the user comes first. Without one the backup wins only if it is newer
            // beyond the tolerance, so times that agree keep the local song.
            bool useBackup = resolution ? *resolution == ConflictResolution::useBackup
                                        : (!updateTimesAgree(microsOf(backup.updatedAt), microsOf(localSong->updatedAt)) &&
                                           backup.updatedAt > localSong->updatedAt);
            if (useBackup) {
                // A backup that knows no collections cannot say where the song belongs, so the
                // song keeps its local collection and booklet number.
                if (!_m.knowsCollections()) {
                    backup.collectionUuid = localSong->collectionUuid;
                    backup.bookletNumber = localSong->bookletNumber;
                }
                plan.song = backup;
                plan.write = true;
                plan.overwritten = localSong;
            } else {
                // The local song stays and `write` remains false: its versions are attached to it,
                // but its row, cover and recordings are not touched by writeSongs.
                plan.song = *localSong;
            }
        }
        return _plans.emplace(songUuid, std::move(plan)).first->second;
    }

    void saveVersion(const Score& score) {
        // saveIn hands back files the save left without a use. They are only noted here, as a
        // rollback would need them again; settleAfterCommit is called after the commit.
        for (auto& orphan : SqliteScoreRepository::saveIn(_s, score, _clock)) _files.noteObsolete(orphan);
        // Keeps the live sets true for the entries that follow, including a uuid the manifest
        // lists twice.
        _liveVersions.insert(score.uuid());
        _liveSongs.insert(score.songUuid());
    }

    void restoreVersions() {
        const int total = static_cast<int>(_m.scores.size());
        for (int i = 0; i < total; ++i) {
            const auto& entry = _m.scores[static_cast<std::size_t>(i)];
            // Reports the entries done so far, before the next one starts: for three versions that
            // is 0, 1 and 2 of 3, then 3 of 3 after the loop. Skipped entries count as well.
            if (_onProgress) _onProgress(i, total);
            auto local = liveVersion(entry.uuid);
            // A buried version gets no entry in _versionMap, and that alone keeps its setlist
            // items, files, cues and settings out of the later steps.
            if (!local && buriedAfter(_scoreTombstones, entry.uuid, entry.updatedAt)) continue;
            if (_merge) {
                // The library already has this version, so nothing is written. Setlist items are
                // led to the local one, and the kept mark stops the later steps from touching its
                // files, cues and settings.
                if (const Score* reused = findReusableScore(entry, _archive, _index)) {
                    _versionMap[entry.uuid] = reused->uuid();
                    _kept.insert(entry.uuid);
                    _reused.insert(entry.uuid);
                    continue;
                }
                // Where the new version goes: to the version with the same uuid if there is one,
                // otherwise to the most recently used match by title and artist.
                const Score* target = local ? &*local : nullptr;
                if (!target) {
                    auto it = _index.byTitleArtist.find(titleArtistKey(entry.title, entry.artist));
                    if (it != _index.byTitleArtist.end()) target = mostRecentlyUsed(it->second);
                }
                if (target) {
                    // A merge never overwrites: the entry becomes one more version beside the
                    // target, stamped with the time of the run. If the backup has no label for it,
                    // the label given for merged versions is used, which tells the two apart.
                    Score added = Score::versionOf(*target, LibraryManifestJson::contentOf(entry),
                                                   {.versionLabel = entry.versionLabel ? entry.versionLabel
                                                                                       : std::optional(_mergedLabel),
                                                    .instrument = entry.instrument,
                                                    .musicalKey = entry.musicalKey,
                                                    .bpm = entry.bpm},
                                                   _nowPoint);
                    saveVersion(added);
                    // No plan is made for such a version. Its PDF is extracted because this map
                    // names it, but covers and recordings belong to the song, which stays as it
                    // is.
                    _versionMap[entry.uuid] = added.uuid();
                    _addedToSong.insert(entry.uuid);
                    continue;
                }
            }
            SongPlan& plan = planFor(entry, local);
            if (plan.skip) continue;
            // Noted before the decision on the version, so that a plan lists the versions of its
            // song whether they are written or kept.
            plan.scoreUuids.push_back(entry.uuid);
            auto resolution = resolutionFor("score", entry.uuid);
            if (local && !resolution) {
                // Without a decision the newer side wins, and equal times keep the local version.
                // A version missing here is restored whatever a resolution says.
                resolution = microsOf(entry.updatedAt) > microsOf(local->updatedAt()) ? ConflictResolution::useBackup
                                                                                      : ConflictResolution::keepLocal;
            }
            if (!local || resolution == ConflictResolution::useBackup) {
                Score restored = LibraryManifestJson::entryToScore(entry, plan.song);
                if (local) {
                    if (const auto* pdf = std::get_if<PdfContent>(&local->content()); pdf && pdf->localFilePath) {
                        if (entry.contentType == "pdf" && !_archivePdfs.contains(entry.uuid)) {
                            // The backup's copy came without its PDF: the local file stays the version's.
                            auto remote = entry.pdfRemoteUrl ? entry.pdfRemoteUrl : pdf->remoteUrl;
                            restored = restored.copyWith({.content = ScoreContent(PdfContent{pdf->localFilePath, remote})});
                            // The file is still in use, so it is marked as kept, and
                            // pointVersionsAtPdfs must pass over this version or it would replace
                            // the path just set.
                            _files.keep(*pdf->localFilePath);
                            _keptLocalPdfs.insert(entry.uuid);
                        } else {
                            // Remembered, not yet given up: the old file is marked obsolete in
                            // pointVersionsAtPdfs, after the version has been pointed at its new
                            // content.
                            _replacedPdfs[entry.uuid] = *pdf->localFilePath;
                        }
                    }
                }
                saveVersion(restored);
                _versionMap[entry.uuid] = entry.uuid;
            } else if (resolution == ConflictResolution::duplicate) {
                // The backup's version is saved beside the local one under a new uuid. "Capo 2"
                // becomes "Capo 2 (restored)", a version without a label becomes "restored", and
                // all its times are those of this run.
                LibraryManifestJson::ScoreOptions o;
                o.uuid = newUuid();
                o.keepVersionLabel = false;
                o.versionLabel = entry.versionLabel ? *entry.versionLabel + " (restored)" : std::string("restored");
                o.keepSourceUrl = false;
                o.createdAt = o.updatedAt = o.lastAccessedAt = _nowPoint;
                saveVersion(LibraryManifestJson::entryToScore(entry, plan.song, o));
                // Whatever the backup says about this version, from setlist items to settings, now
                // goes to the copy and not to the local version.
                _versionMap[entry.uuid] = *o.uuid;
            } else {
                // A kept version still maps to itself so that restored setlists can list it, while
                // the kept mark holds off files, cues and settings.
                _kept.insert(entry.uuid);
                _versionMap[entry.uuid] = entry.uuid;
            }
        }
        if (_onProgress) _onProgress(total, total);
    }

    // ---- setlists -------------------------------------------------------

    std::optional<std::string> setlistCollection(const SetlistEntry& e) const {
        // Empty in a merge: a new setlist is then created without a collection being named, and an
        // overwritten one keeps its own.
        if (_merge) return std::nullopt;
        if (e.collectionUuid && _knownCollections.contains(*e.collectionUuid)) return e.collectionUuid;
        return std::string(defaultCollectionUuid);
    }

    void restoreSetlists() {
        // A sorted copy, as the manifest is read only. The stable sort leaves folders with the
        // same sortOrder in the order of the manifest.
        auto folders = _m.folders;
        std::stable_sort(folders.begin(), folders.end(),
                         [](const auto& a, const auto& b) { return a.sortOrder < b.sortOrder; });
        for (const auto& f : folders) SqliteSetlistRepository::createTagIn(_s, f.name, f.iconName, _now);

        for (const auto& e : _m.setlists) {
            auto local = SqliteSetlistRepository::readSetlist(_s, e.uuid);
            if (!local && buriedAfter(_setlistTombstones, e.uuid, e.updatedAt)) continue;
            auto resolution = resolutionFor("setlist", e.uuid);
            if (local && !resolution) {
                // The same rule as for versions: the newer side wins and equal times keep the
                // local setlist.
                resolution = microsOf(e.updatedAt) > microsOf(local->updatedAt) ? ConflictResolution::useBackup
                                                                                : ConflictResolution::keepLocal;
            }
            if (!local) {
                auto created = SqliteSetlistRepository::createIn(
                    _s, e.name,
                    {.description = e.description, .date = e.date, .venue = e.venue, .tags = e.tags, .uuid = e.uuid,
                     .collectionUuid = setlistCollection(e)},
                    _now);
                // createIn is not given the archived and lyrics-only flags or the backup's own
                // times, so a second write sets them.
                SqliteSetlistRepository::updateIn(_s,
                                                  created.copyWith({.description = e.description,
                                                                    .date = e.date,
                                                                    .venue = e.venue,
                                                                    .isArchived = e.isArchived,
                                                                    .lyricsOnly = e.lyricsOnly,
                                                                    .tags = e.tags,
                                                                    .createdAt = e.createdAt,
                                                                    .updatedAt = e.updatedAt}),
                                                  _now);
                // Without a row to read back there is no mapping, and the setlist's items and
                // cover are passed over below.
                if (!SqliteSetlistRepository::readSetlist(_s, e.uuid)) continue;
                _setlistMap[e.uuid] = e.uuid;
                _coverTargets[e.uuid] = e.uuid;
            } else if (resolution == ConflictResolution::useBackup) {
                // A backup that knows no collections leaves the setlist in its local one. The same
                // goes for the venue, which is taken over only if the backup knows it.
                auto collection = _m.knowsCollections() ? setlistCollection(e) : local->collectionUuid;
                SqliteSetlistRepository::updateIn(
                    _s,
                    local->copyWith({.name = e.name,
                                     .description = e.description,
                                     .date = e.date,
                                     .venue = e.knowsVenue ? e.venue : local->venue,
                                     .isArchived = e.isArchived,
                                     .lyricsOnly = e.lyricsOnly,
                                     .tags = e.tags,
                                     .collectionUuid = collection ? collection : local->collectionUuid,
                                     .updatedAt = _now}),
                    _now);
                // The old items go first, because the first pass below appends the backup's to
                // whatever is there.
                for (const auto& item : SqliteSetlistRepository::readItems(_s, e.uuid)) {
                    SqliteSetlistRepository::removeItemIn(_s, item.uuid, _now);
                }
                _setlistMap[e.uuid] = e.uuid;
                _coverTargets[e.uuid] = e.uuid;
            } else if (resolution == ConflictResolution::duplicate) {
                // Created without the backup's uuid, so the copy gets its own. Items and cover of
                // the backup's setlist then follow the new uuid, and the local setlist stays as it
                // was.
                auto created = SqliteSetlistRepository::createIn(
                    _s, e.name + " (restored)",
                    {.description = e.description, .date = e.date, .tags = e.tags,
                     .collectionUuid = setlistCollection(e)},
                    _now);
                _setlistMap[e.uuid] = created.uuid;
                _coverTargets[e.uuid] = created.uuid;
            } else {
                _setlistMap[e.uuid] = e.uuid;
                // Both item passes leave out a kept setlist. It also gets no cover target, so its
                // cover stays.
                _keptSetlists.insert(e.uuid);
            }
        }

        // First pass: append the items; second pass: their order and settings.
        std::map<const SetlistItemEntry*, std::string> nonSongItems;
        for (const auto& item : _m.setlistItems) {
            if (_keptSetlists.contains(item.setlistUuid)) continue;
            auto target = _setlistMap.find(item.setlistUuid);
            if (target == _setlistMap.end()) continue;
            if (item.kind.empty() || item.kind == "song") {
                auto version = _versionMap.find(item.scoreUuid.value_or(""));
                // The version was buried or never restored, so its place in the setlist is
                // dropped.
                if (version == _versionMap.end()) continue;
                SqliteSetlistRepository::appendScoreIn(_s, target->second, version->second, _now);
            } else {
                // An empty kind was already taken as a song above; whatever is neither "song" nor
                // "pause" becomes a note.
                auto kind = item.kind == "pause" ? SetlistItemKind::pause : SetlistItemKind::note;
                auto made = SqliteSetlistRepository::appendNonSongIn(_s, target->second, item.durationSec, kind,
                                                                     item.label, _now);
                nonSongItems[&item] = made.uuid;
            }
        }
        for (const auto& e : _m.setlists) {
            if (_keptSetlists.contains(e.uuid)) continue;
            auto target = _setlistMap.find(e.uuid);
            if (target == _setlistMap.end()) continue;
            // Read once for each setlist, after the appends. Each update below starts from one of
            // these rows and changes only the fields it names.
            auto current = SqliteSetlistRepository::readItems(_s, target->second);
            for (const auto& item : _m.setlistItems) {
                if (item.setlistUuid != e.uuid) continue;
                if (item.kind.empty() || item.kind == "song") {
                    auto version = _versionMap.find(item.scoreUuid.value_or(""));
                    if (version == _versionMap.end()) continue;
                    auto found = std::find_if(current.begin(), current.end(), [&](const SetlistItem& c) {
                        // Song items are found again by the version they point to, using the
                        // mapped uuid and not the backup's.
                        return c.kind == SetlistItemKind::song && c.scoreUuid == version->second;
                    });
                    if (found == current.end()) continue;
                    SqliteSetlistRepository::updateItemIn(
                        _s,
                        found->copyWith({.sortOrder = item.sortOrder,
                                         .transposition = std::optional<int>(item.transposition),
                                         .capo = item.capo,
                                         .autoscrollSpeed = item.autoscrollSpeed,
                                         .bpm = item.bpm,
                                         .notes = item.notes,
                                         .durationSec = item.durationSec}),
                        _now);
                    // Settings of their own are saved for an item only if the backup sets at least
                    // one of these; otherwise no row is written.
                    if (item.fontSize || item.showChords || item.showChordDiagrams || item.preferredAccidentals ||
                        item.instrumentMode || item.fitToScreen) {
                        ScoreSettings overrides;
                        // Built from the mapped uuids: setlist S2 and version V7 give "sl_S2_V7".
                        // With the backup's uuids, the settings of a duplicated setlist or version
                        // would land under the original's key.
                        overrides.scoreId = "sl_" + target->second + "_" + version->second;
                        overrides.fontSize = item.fontSize;
                        overrides.showChords = item.showChords;
                        overrides.showChordDiagrams = item.showChordDiagrams;
                        overrides.preferredAccidentals = LibraryManifestJson::parseAccidentals(item.preferredAccidentals);
                        overrides.instrumentMode = LibraryManifestJson::parseInstrumentMode(item.instrumentMode);
                        overrides.fitToScreen = item.fitToScreen;
                        overrides.updatedAt = _nowPoint;
                        SqliteScoreSettingsRepository::saveIn(_s, overrides, _now);
                    }
                } else if (auto made = nonSongItems.find(&item); made != nonSongItems.end()) {
                    auto found = std::find_if(current.begin(), current.end(),
                                              [&](const SetlistItem& c) { return c.uuid == made->second; });
                    if (found == current.end()) continue;
                    // Duration, kind and label were given when the item was appended, so only its
                    // place is left to set.
                    SqliteSetlistRepository::updateItemIn(_s, found->copyWith({.sortOrder = item.sortOrder}), _now);
                }
            }
        }
    }

    // ---- files ----------------------------------------------------------

    std::set<std::string> writtenVersions() const {
        // The versions whose song is written from the backup. Covers and recordings hang on the
        // song, so they are extracted only for these; a PDF belongs to its version and is judged
        // by _versionMap instead.
        std::set<std::string> out;
        for (const auto& [uuid, plan] : _plans) {
            if (plan.write) out.insert(plan.scoreUuids.begin(), plan.scoreUuids.end());
        }
        return out;
    }

    // Writes one archive file under a fresh name derived from `stem`.
    std::optional<std::string> extract(std::size_t index, const std::string& folder, const std::string& stem,
                                       const std::string& extension) {
        // No usable path means that the file is skipped, not that the restore fails.
        auto path = _files.freshPath(folder, stem, extension);
        if (path.empty()) return std::nullopt;
        // Noted before the bytes are written, so that a file left half written by a failure is
        // known to discardWritten.
        _files.noteWritten(path);
        // The bytes really inflated count against one budget for the whole restore.
        _archive.extractTo(index, path, BackupArchive::kFileCap, &_inflateBudget);
        // Reported once in a run, after the first file is out. The flag is shared by score files
        // and setlist covers.
        if (!_extracting && _checkpoint) _checkpoint("extracting");
        _extracting = true;
        return path.string();
    }

    void extractScoreFiles() {
        auto written = writtenVersions();
        // The content type decides whether a PDF in the archive is wanted: a file named after a
        // version that is no PDF is left where it is.
        std::set<std::string> pdfVersions;
        for (const auto& e : _m.scores) {
            if (e.contentType == "pdf") pdfVersions.insert(e.uuid);
        }
        const auto& names = _archive.names();
        // The position in names() is also the number extract passes to the archive, so the loop
        // has to count through every name.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto& name = names[i];
            // Strips the folder from an archive name, so "pdfs/ab12.pdf" gives "ab12.pdf"; empty
            // if the name lies in another folder.
            auto take = [&](const char* prefix) -> std::optional<std::string> {
                if (!name.starts_with(prefix)) return std::nullopt;
                std::string rest = name.substr(std::string_view(prefix).size());
                // Archive names are untrusted: only plain file names are written.
                if (!RestoreFiles::isPlainName(rest)) return std::nullopt;
                return rest;
            };
            if (auto rest = take("pdfs/")) {
                auto key = stemOf(*rest);
                // Only the PDF of a restored PDF version is written (one that
                // became a new version of an existing song included): an
                // entry no version needs is never inflated.
                auto target = _versionMap.find(key);
                if (_kept.contains(key) || target == _versionMap.end() || !pdfVersions.contains(key)) continue;
                // The file is named after the version it ends up with, but remembered under the
                // backup's uuid, which is how pointVersionsAtPdfs looks it up.
                if (auto path = extract(i, "pdfs", target->second, restoredExtensionOf(*rest))) _pdfPaths[key] = *path;
            } else if (auto rest = take("covers/")) {
                auto key = stemOf(*rest);
                if (_kept.contains(key) || !written.contains(key)) continue;
                if (auto path = extract(i, "cover_art", key, restoredExtensionOf(*rest))) _coverPaths[key] = *path;
            } else if (auto rest = take("audio/")) {
                auto key = stemOf(*rest);
                // A recording is named after its version and its place among the links:
                // "ab12_2.mp3" belongs to version ab12, position 2. The last underscore divides
                // the two, and a name without one is taken as the version.
                auto underscore = key.rfind('_');
                auto version = underscore == std::string::npos ? key : key.substr(0, underscore);
                if (_kept.contains(version) || !written.contains(version)) continue;
                // Kept under the whole stem, position included, since withLocalFiles asks for
                // version and position together.
                if (auto path = extract(i, "audio", key, restoredExtensionOf(*rest))) _audioPaths[key] = *path;
            }
        }
    }

    void extractSetlistCovers() {
        const auto& names = _archive.names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto& name = names[i];
            if (!name.starts_with("setlist_covers/")) continue;
            std::string rest = name.substr(std::string_view("setlist_covers/").size());
            if (!RestoreFiles::isPlainName(rest)) continue;
            // The file carries the backup's setlist uuid, and the map leads to the setlist that
            // takes the cover, which for a duplicate is the new one. Kept or buried setlists are
            // not in it.
            auto target = _coverTargets.find(stemOf(rest));
            if (target == _coverTargets.end()) continue;
            auto setlist = SqliteSetlistRepository::readSetlist(_s, target->second);
            if (!setlist) continue;
            auto path = extract(i, "covers", "setlist_" + target->second, restoredExtensionOf(rest));
            if (!path) continue;
            // Only now that the new cover is written does the old one become obsolete; if no file
            // came out, the setlist keeps what it had.
            if (setlist->coverPath) _files.noteObsolete(*setlist->coverPath);
            SqliteSetlistRepository::updateIn(_s, setlist->copyWith({.coverPath = std::optional(*path)}), _now);
        }
    }

    // Versions were saved before their files existed, so each restored PDF version is written once
    // more with its final path. Versions kept, reused or holding on to their local file are left
    // out.
    void pointVersionsAtPdfs() {
        for (const auto& e : _m.scores) {
            auto target = _versionMap.find(e.uuid);
            if (target == _versionMap.end() || _kept.contains(e.uuid) || _keptLocalPdfs.contains(e.uuid)) continue;
            auto path = _pdfPaths.find(e.uuid);
            if (e.contentType != "pdf") continue;
            auto version = score_reads::loadScoreById(_s, target->second);
            if (!version) continue;
            // The remote address comes from the version just saved, so it survives the new content
            // set below.
            std::optional<std::string> remote;
            if (const auto* pdf = std::get_if<PdfContent>(&version->content())) remote = pdf->remoteUrl;
            std::optional<std::string> local;
            if (path != _pdfPaths.end()) {
                // The extracted file comes first, then a path of the backup that lies in this
                // app's own folder. With neither, the version has no local file.
                local = path->second;
            } else if (e.pdfLocalPath && _files.isOwnFile(*e.pdfLocalPath, "pdfs")) {
                local = e.pdfLocalPath;  // a file of this app, named by the backup
            }
            // A path from another device or outside the app's folder is
            // dropped; the version keeps its remote address.
            saveVersion(version->copyWith({.content = ScoreContent(PdfContent{local, remote})}));
            if (auto replaced = _replacedPdfs.find(e.uuid); replaced != _replacedPdfs.end()) {
                _files.noteObsolete(replaced->second);
            }
        }
    }

    // The planned song with paths that hold on this device. `linkMap` is filled on the way: it
    // leads from each url the backup uses to the one the song ends up with, and restoreListenCues
    // needs it to attach the cues.
    Song withLocalFiles(const SongPlan& plan, std::map<std::string, std::string>& linkMap) {
        Song song = plan.song;
        if (song.coverArtPath) {
            std::optional<std::string> cover;
            // The first version that brought a cover wins, in manifest order.
            for (const auto& uuid : plan.scoreUuids) {
                if (auto it = _coverPaths.find(uuid); it != _coverPaths.end()) {
                    cover = it->second;
                    break;
                }
            }
            if (!cover && _files.isOwnFile(*song.coverArtPath, "cover_art")) cover = song.coverArtPath;
            // A cover that came without its file leaves the local one in place.
            if (!cover && plan.overwritten && plan.overwritten->coverArtPath &&
                _files.isOwnFile(*plan.overwritten->coverArtPath, "cover_art")) {
                cover = plan.overwritten->coverArtPath;
            }
            // A cover path from elsewhere is never kept: the song shows none.
            song.coverArtPath = cover;
        }
        // The recordings of the local song stay unless the archive brings the
        // song's own: an automatic backup leaves audio out, and a newer copy
        // from another device names files that are not here.
        std::vector<ScoreMediaLink> localRecordings;
        const bool bringsAudio = std::any_of(plan.scoreUuids.begin(), plan.scoreUuids.end(),
                                             [&](const std::string& v) { return _archiveAudio.contains(v); });
        if (plan.overwritten && !bringsAudio) {
            for (const auto& l : plan.overwritten->mediaLinks) {
                if (l.kind == ScoreMediaKind::localAudio && !l.url.empty() && _files.isOwnFile(l.url, "audio")) {
                    localRecordings.push_back(l);
                }
            }
        }
        std::size_t nextRecording = 0;
        // Hands out the local recordings one at a time, each once. One whose url is already in
        // linkMap is passed over, as the song has it in its list and would otherwise show it
        // twice.
        auto takeLocalRecording = [&]() -> std::optional<ScoreMediaLink> {
            while (nextRecording < localRecordings.size()) {
                const auto& l = localRecordings[nextRecording++];
                if (!linkMap.contains(l.url)) return l;
            }
            return std::nullopt;
        };
        std::vector<ScoreMediaLink> links;
        for (const auto& link : song.mediaLinks) {
            if (link.kind != ScoreMediaKind::localAudio) {
                // Links that are not local recordings stay as they are, but still go into the map,
                // or their cues would find no target.
                linkMap[link.url] = link.url;
                links.push_back(link);
                continue;
            }
            std::optional<std::string> file;
            for (const auto& uuid : plan.scoreUuids) {
                // The position is the one the backup gave, which is also in the archive's file
                // name. The links must therefore not be renumbered before this loop is done.
                if (auto it = _audioPaths.find(uuid + "_" + std::to_string(link.position)); it != _audioPaths.end()) {
                    file = it->second;
                    break;
                }
            }
            if (file) {
                linkMap[link.url] = *file;
                links.push_back(link.copyWith({.url = *file}));
            } else if (!link.url.empty() && _files.isOwnFile(link.url, "audio")) {
                linkMap[link.url] = link.url;
                links.push_back(link);
            } else if (auto mine = takeLocalRecording()) {
                // In the place of the backup's recording: its cues follow the local file.
                if (!link.url.empty()) linkMap[link.url] = mine->url;
                linkMap[mine->url] = mine->url;
                links.push_back(link.copyWith({.url = mine->url}));
            }
        }
        // Local recordings that found no place go to the end. If the backup names one recording
        // without its file and the local song has two, the first takes that place and the second
        // is added here.
        while (auto mine = takeLocalRecording()) {
            linkMap[mine->url] = mine->url;
            links.push_back(*mine);
        }
        // Has to happen before writeSongs marks the recordings of the overwritten song obsolete,
        // as some of them may still be in this list.
        for (const auto& l : links) {
            if (l.kind == ScoreMediaKind::localAudio) _files.keep(l.url);
        }
        if (song.coverArtPath) _files.keep(*song.coverArtPath);
        // Links may have been dropped or added, so the positions are counted anew from 0 in their
        // final order.
        for (std::size_t i = 0; i < links.size(); ++i) links[i] = links[i].copyWith({.position = static_cast<int>(i)});
        song.mediaLinks = std::move(links);
        return song;
    }

    // Carries out the plans in the order the songs first came up. A song that keeps its local
    // data, or whose plan lists no version, is passed over.
    void writeSongs() {
        for (const auto& uuid : _planOrder) {
            auto& plan = _plans.at(uuid);
            if (!plan.write || plan.scoreUuids.empty()) continue;
            auto linkMap = std::make_shared<std::map<std::string, std::string>>();
            Song song = withLocalFiles(plan, *linkMap);
            // The versions of a song share one map, held by shared_ptr, since their cues refer to
            // the same links.
            for (const auto& v : plan.scoreUuids) _linkMaps[v] = linkMap;
            if (plan.overwritten) {
                // The old cover is given up only if the song ends up with a different one.
                if (plan.overwritten->coverArtPath && plan.overwritten->coverArtPath != song.coverArtPath) {
                    _files.noteObsolete(*plan.overwritten->coverArtPath);
                }
                for (const auto& l : plan.overwritten->mediaLinks) {
                    // Marks the old recordings without looking at which are still used; the ones
                    // that are were marked as kept in withLocalFiles.
                    if (l.kind == ScoreMediaKind::localAudio) _files.noteObsolete(l.url);
                }
            }
            SqliteScoreRepository::restoreSongIn(_s, song, _clock);
        }
    }

    // Cues are stored for a version's row and a url, so both have to be translated: the version
    // through _versionMap, the url through the link map of its song.
    void restoreListenCues() {
        for (const auto& e : _m.scores) {
            if (e.listenCues.empty() || _kept.contains(e.uuid) || _reused.contains(e.uuid)) continue;
            auto target = _versionMap.find(e.uuid);
            auto links = _linkMaps.find(e.uuid);
            // A link map exists only where writeSongs wrote the song. A version added to a song
            // already here, or one whose local song was kept, gets no cues from the backup.
            if (target == _versionMap.end() || links == _linkMaps.end()) continue;
            auto rows = _s.select("SELECT id FROM scores WHERE uuid = ? AND deleted_at IS NULL", {target->second});
            if (rows.empty()) continue;
            auto id = rows.front().readInt("id");
            for (const auto& [url, cues] : e.listenCues) {
                auto mapped = links->second->find(url);
                // The link did not make it into the song, so its cues have nothing to belong to.
                if (mapped == links->second->end()) continue;
                ListenCueRepository::save(_s, id, mapped->second, cues, _now);
            }
        }
    }

    // Settings go to the version that stands for the backup's, which may be a copy or an added
    // one. Reused and kept versions hold on to their own.
    void restoreScoreSettings() {
        for (const auto& e : _m.scoreSettings) {
            auto target = _versionMap.find(e.scoreUuid);
            if (target == _versionMap.end() || _reused.contains(e.scoreUuid) || _kept.contains(e.scoreUuid)) continue;
            auto current = SqliteScoreSettingsRepository::getIn(_s, target->second, _now);
            auto settings = LibraryManifestJson::entryToScoreSettings(e, _nowPoint);
            settings = settings.copyWith({.scoreId = target->second});
            // A backup that does not know these fields leaves them blank, and saving that would
            // wipe what the user has set here. So the current values are carried over.
            if (!e.knowsExtendedFields && current) {
                settings = settings.copyWith({.showChordDiagrams = current->showChordDiagrams,
                                              .autoscrollSpeed = current->autoscrollSpeed,
                                              .bpm = current->bpm,
                                              .fitToScreen = current->fitToScreen,
                                              .pdfContinuous = current->pdfContinuous});
            }
            SqliteScoreSettingsRepository::saveIn(_s, settings, _now);
        }
    }

    void restorePlayHistory() {
        if (_m.playSessions.empty() && _m.playDevices.empty()) return;
        std::vector<PlaySession> sessions;
        for (const auto& e : _m.playSessions) sessions.push_back(LibraryManifestJson::entryToPlaySession(e));
        std::vector<PlayDevice> devices;
        for (const auto& e : _m.playDevices) devices.push_back(LibraryManifestJson::entryToPlayDevice(e));
        try {
            // A transaction of its own inside the restore's, so a failed merge undoes only the
            // history and the rest can still be committed.
            _s.transaction([&] { SqlitePlaySessionRepository::mergeIn(_s, sessions, devices); });
        } catch (const std::exception&) {
            // The play history is a nicety: its failure never fails the restore.
        }
    }

    void restoreChordShapes() {
        try {
            for (const auto& e : _m.customChordShapes) {
                // Each shape has its own transaction, while the try surrounds the loop: the first
                // failure undoes that shape and ends the loop.
                _s.transaction([&] {
                    SqliteCustomChordShapeRepository::restoreIn(
                        _s, CustomChordShape{e.id, e.chord, e.instrument, e.frets, e.fingers, timePointOf(e.createdAt)},
                        _now);
                });
            }
        } catch (const std::exception&) {
            // The shapes restored before the failure stay; the rest is dropped.
        }
    }

    DatabaseSession& _s;
    const LibraryManifest& _m;
    const BackupArchive& _archive;
    const RestoreProgress& _onProgress;
    bool _merge;
    const std::string& _mergedLabel;
    const RestoreOptions& _o;
    // One time for the whole run, kept in two forms because the domain models take a time point
    // and the repositories a DateTime.
    DateTime _now;
    TimePoint _nowPoint;
    RestoreFiles& _files;
    SqliteScoreRepository::Clock _clock;
    const std::function<void(std::string_view)>& _checkpoint;
    bool _extracting = false;
    // Starts from the archive's own figure and is passed to each extraction by address. It reads
    // _archive, so that member must stay declared above it.
    std::uint64_t _inflateBudget = _archive.restoreBudget();
    bool _tombstones = false;

    std::map<std::string, ConflictResolution> _resolutions;
    // From the backup's tag uuid to the local one that stands for it.
    std::map<std::string, std::string> _tagMap;
    std::set<std::string> _knownCollections;
    std::optional<std::string> _currentCollection;
    LocalScoreIndex _index;
    Tombstones _scoreTombstones, _songTombstones, _setlistTombstones;
    std::map<std::string, const SongEntry*> _songEntries;
    // From the backup's version uuid to the local version that stands for it: the same uuid, a
    // reused version, an added one or a copy. A missing entry means that the version was not
    // restored, and the later steps rely on that.
    std::map<std::string, std::string> _versionMap;
    std::set<std::string> _kept, _reused, _addedToSong;
    // Plans by song uuid, with _planOrder beside them because the map would walk the songs sorted
    // by uuid and not in the order of the backup.
    std::map<std::string, SongPlan> _plans;
    std::vector<std::string> _planOrder;
    std::map<std::string, std::string> _replacedPdfs;
    std::set<std::string> _archivePdfs, _archiveAudio, _keptLocalPdfs;
    // Both lead from the backup's setlist uuid to the local one. A kept setlist is in the first
    // but not in the second, so its cover is not replaced.
    std::map<std::string, std::string> _setlistMap, _coverTargets;
    std::set<std::string> _keptSetlists;
    // Where the extracted files went, by the backup's names: version uuid for PDFs and covers,
    // version and position for recordings.
    std::map<std::string, std::string> _pdfPaths, _coverPaths, _audioPaths;
    std::map<std::string, std::shared_ptr<std::map<std::string, std::string>>> _linkMaps;
    std::unordered_set<std::string> _liveVersions, _liveSongs;
};

}  // namespace

void ZipBackupService::executeRestore(const LibraryManifest& manifest, const BackupArchive& archive,
                                      const RestoreProgress& onProgress, const std::vector<EntityConflict>& resolutions,
                                      bool mergeIntoLibrary, const std::string& mergedVersionLabel,
                                      const RestoreOptions& options) {
    // Lives outside the try, as the catch must discard what was written and the last step settles
    // the rest after the commit.
    RestoreFiles files(_options.appDataFolder);
    const DateTime now = _options.clock();
    try {
        // The lambda holds everything by reference. That works only because get() waits until the
        // worker is done, and it also rethrows here whatever failed there.
        _database
            .run([&](DatabaseSession& session) {
                // Sized by the number of versions, songs and setlist items. Made before the
                // transaction and destroyed after it, so it covers the commit as well.
                const LargeWriteCache cache(session, manifest.scores.size() + manifest.songs.size() +
                                                         manifest.setlistItems.size());
                session.transaction([&] {
                    RestoreRun(session, manifest, archive, onProgress, resolutions, mergeIntoLibrary,
                               mergedVersionLabel, options, now, files, _options.restoreCheckpoint)
                        .run();
                    // No file stays that no row names.
                    files.removeUnnamedWritten(RestoreFiles::pathsNamedByRows(session));
                });
            })
            .get();
    } catch (...) {
        // Whatever was thrown, the database is already back to its old state, so no row needs the
        // new files. The error goes on to the caller unchanged.
        files.discardWritten();
        throw;
    }
    // Outside the try on purpose of order: the rows are committed and name the new files, so a
    // failure from here on must not discard them.
    if (_options.restoreCheckpoint) _options.restoreCheckpoint("committed");
    // Files that were replaced can go only now; before the commit a rollback could still have
    // brought back rows that name them.
    files.settleAfterCommit(_database);
}

std::future<void> ZipBackupService::settleLeftovers() {
    // On the worker: it queues behind any restore, and no row changes meanwhile.
    return _database.run([options = _options](DatabaseSession& session) {
        BackupArchiveWriter::removeLeftoverParts(options.appDataFolder / "backups");
        BackupArchiveWriter::removeLeftoverParts(options.temporaryFolder / "setlist_transfer");
        RestoreFiles::settleLeftoverJournal(options.appDataFolder, session);
    });
}

}  // namespace bramet
