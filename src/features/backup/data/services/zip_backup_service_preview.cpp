// The restore preview: what a restore or merge of an archive would do,
// worked out without writing anything.

#include <algorithm>
#include <set>

#include "core/data/database/app_database.hpp"
#include "features/backup/data/models/library_manifest_json.hpp"
#include "features/backup/data/services/restore_matching.hpp"
#include "features/backup/data/services/zip_backup_service.hpp"
#include "features/backup/domain/models/backup_error.hpp"
#include "features/songs/data/score_reads.hpp"
#include "features/songs/data/sqlite_score_repository.hpp"
#include "features/setlists/data/sqlite_setlist_repository.hpp"

namespace bramet {

namespace {

// What the preview needs from the library, read in one go. A part that is not asked for stays
// empty, so the lookups further down find nothing in it instead of needing a check of their own.
struct LocalState {
    std::vector<Score> versions;
    std::vector<Song> songs;
    std::vector<Setlist> setlists;
    std::map<std::string, DateTime> scoreTombstones;
    std::map<std::string, DateTime> songTombstones;
    std::map<std::string, DateTime> setlistTombstones;
};

// The name a version conflict is listed under: title "Blackbird" with label "Capo 2" gives
// "Blackbird · Capo 2", and without a label the title stands alone.
std::string conflictTitle(const ScoreEntry& e) {
    return e.versionLabel ? e.title + " · " + *e.versionLabel : e.title;
}

// A conflict only when the local song is newer beyond the tolerance and its
// title or artist differ from the backup's.
std::optional<EntityConflict> songConflict(const Song& local, const Song& backup) {
    // Both times are compared as microseconds. Times that agree, or a newer backup, end the check
    // here, before the texts are looked at.
    auto l = microsOf(local.updatedAt);
    auto b = microsOf(backup.updatedAt);
    if (updateTimesAgree(b, l) || b > l) return std::nullopt;
    if (local.title == backup.title && local.artist == backup.artist) return std::nullopt;
    // The last field, the resolution, stays unset: the preview only reports the conflict, and the
    // decision comes back through the resolutions of executeRestore.
    return EntityConflict{local.title, "song", local.uuid, utcDateTimeOf(backup.updatedAt),
                          utcDateTimeOf(local.updatedAt), std::nullopt};
}

// A recording link with an empty url names no file, so it does not count as something that could
// be lost.
bool hasRecording(const Song& song) {
    return std::any_of(song.mediaLinks.begin(), song.mediaLinks.end(), [](const ScoreMediaLink& l) {
        return l.kind == ScoreMediaKind::localAudio && !l.url.empty();
    });
}

}  // namespace

RestorePreview ZipBackupService::previewRestore(const LibraryManifest& manifest, const BackupArchive& archive,
                                                bool includeSetlists, bool mergeIntoLibrary,
                                                const RestorePreviewOptions& options) {
    try {
        const bool includeScores = options.includeScores;
        // A merge ignores tombstones, so an entry deleted here can come back through it.
        // RestoreRun sets its own flag by the same rule, and the two must stay alike for the
        // counts to match the restore.
        const bool tombstones = options.respectTombstones && !mergeIntoLibrary;
        // The reads run on the database worker and get() waits for them, so a read that throws
        // surfaces here, inside the try. The lambda copies the flags it uses.
        LocalState local = _database
                               .run([=](DatabaseSession& session) {
                                   // One transaction for all the reads, so versions, songs,
                                   // setlists and tombstones describe the same moment.
                                   return session.transaction([&] {
                                       LocalState s;
                                       if (includeScores) {
                                           s.versions = score_reads::readLiveVersions(session);
                                           s.songs = score_reads::songsOf(session);
                                       }
                                       if (includeSetlists) s.setlists = SqliteSetlistRepository::readSetlists(session);
                                       if (tombstones && includeScores) {
                                           s.scoreTombstones = SqliteScoreRepository::scoreTombstonesIn(session);
                                           s.songTombstones = SqliteScoreRepository::songTombstonesIn(session);
                                       }
                                       if (tombstones && includeSetlists) {
                                           s.setlistTombstones = SqliteSetlistRepository::tombstonesIn(session);
                                       }
                                       return s;
                                   });
                               })
                               .get();

        // The maps point into the vectors of `local`, which must not change from here on. For a
        // repeated uuid emplace keeps the first.
        std::map<std::string, const Score*> versionsByUuid;
        for (const auto& v : local.versions) versionsByUuid.emplace(v.uuid(), &v);
        std::map<std::string, const Song*> songsByUuid;
        for (const auto& s : local.songs) songsByUuid.emplace(s.uuid, &s);
        // A song counts as known through its own row or through any live version that names it. It
        // may therefore be known and still be missing from songsByUuid, which is why the
        // comparison below looks it up again.
        std::set<std::string> knownSongs;
        for (const auto& s : local.songs) knownSongs.insert(s.uuid);
        for (const auto& v : local.versions) knownSongs.insert(v.songUuid());
        LocalScoreIndex index = mergeIntoLibrary ? LocalScoreIndex::build(local.versions) : LocalScoreIndex{};
        std::map<std::string, const SongEntry*> songEntries;
        for (const auto& s : manifest.songs) songEntries.try_emplace(s.uuid, &s);

        RestorePreview preview;
        std::set<std::string> comparedSongs;
        const auto archiveFiles = ArchiveFileKeys::of(archive);
        // Songs whose backup versions bring recordings along.
        std::set<std::string> songsWithAudio;
        // Gathered before the main loop, because a song is compared at its first version while the
        // recording may come with a later one.
        for (const auto& entry : manifest.scores) {
            if (!archiveFiles.audio.contains(entry.uuid)) continue;
            auto found = versionsByUuid.find(entry.uuid);
            // A version that exists here belongs to its local song, even if the manifest files it
            // under another one.
            songsWithAudio.insert(found == versionsByUuid.end() ? LibraryManifestJson::songUuidOf(entry)
                                                                : found->second->songUuid());
        }
        if (includeScores) {
            std::set<std::string> backupSongs;
            for (const auto& entry : manifest.scores) {
                auto found = versionsByUuid.find(entry.uuid);
                const Score* localVersion = found == versionsByUuid.end() ? nullptr : found->second;
                // Counted before any entry is skipped, so backupSongs and backupVersions describe
                // the backup itself, not what would be restored from it.
                backupSongs.insert(localVersion ? localVersion->songUuid() : LibraryManifestJson::songUuidOf(entry));
                ++preview.backupVersions;
                // Only a version that is not live here can be buried; a live one goes on to the
                // time comparison.
                if (!localVersion && buriedAfter(local.scoreTombstones, entry.uuid, entry.updatedAt)) {
                    ++preview.buriedScores;
                    continue;
                }
                if (mergeIntoLibrary) {
                    // In a merge, a version the library already has is reused first. Otherwise one
                    // with a known uuid, or with the title and artist of a local song, becomes a
                    // further version. Only an entry that matches neither goes on and counts as
                    // new.
                    if (findReusableScore(entry, archive, index)) {
                        preview.reusedScoreUuids.insert(entry.uuid);
                        ++preview.reusedScores;
                        continue;
                    }
                    if (localVersion || index.byTitleArtist.contains(titleArtistKey(entry.title, entry.artist))) {
                        ++preview.addedVersions;
                        continue;
                    }
                }
                std::string songUuid = localVersion ? localVersion->songUuid() : LibraryManifestJson::songUuidOf(entry);
                auto songEntry = songEntries.find(entry.songUuid.value_or(""));
                Song backupSong = LibraryManifestJson::songOf(
                    entry, songEntry == songEntries.end() ? nullptr : songEntry->second, songUuid);
                if (!knownSongs.contains(songUuid)) {
                    // With its song buried, the version is not restored either, so it counts among
                    // the buried scores.
                    if (buriedAfter(local.songTombstones, songUuid, utcDateTimeOf(backupSong.updatedAt))) {
                        ++preview.buriedScores;
                        continue;
                    }
                } else if (comparedSongs.insert(songUuid).second) {
                    if (auto song = songsByUuid.find(songUuid); song != songsByUuid.end()) {
                        if (auto conflict = songConflict(*song->second, backupSong)) {
                            preview.conflicts.push_back(std::move(*conflict));
                        }
                        // The backup's song would win, yet it brings no recording while the local
                        // song has one. The user is told that the newer copy comes without its
                        // file.
                        if (newerBeyondTolerance(microsOf(backupSong.updatedAt), microsOf(song->second->updatedAt)) &&
                            !songsWithAudio.contains(songUuid) && hasRecording(*song->second)) {
                            ++preview.newerWithoutFile;
                        }
                    }
                }
                if (!localVersion) {
                    ++preview.newScores;
                    continue;
                }
                auto backupTime = microsOf(entry.updatedAt);
                auto localTime = microsOf(localVersion->updatedAt());
                // Identical is judged by the update times alone; the contents are not compared.
                if (updateTimesAgree(backupTime, localTime)) {
                    ++preview.identicalScores;
                } else if (backupTime > localTime) {
                    ++preview.updatedScores;
                    // The same warning for a version: the newer backup entry is a PDF without a
                    // file in the archive, while the local version has one on disk.
                    const auto* pdf = std::get_if<PdfContent>(&localVersion->content());
                    if (pdf && pdf->localFilePath && entry.contentType == "pdf" &&
                        !archiveFiles.pdfs.contains(entry.uuid)) {
                        ++preview.newerWithoutFile;
                    }
                } else {
                    // The local version is newer beyond the tolerance, so overwriting it needs a
                    // decision.
                    ++preview.conflictingScores;
                    preview.conflicts.push_back({conflictTitle(entry), "score", entry.uuid, entry.updatedAt,
                                                 utcDateTimeOf(localVersion->updatedAt()), std::nullopt});
                }
            }
            preview.backupSongs = static_cast<int>(backupSongs.size());
        }
        if (includeSetlists) {
            std::map<std::string, const Setlist*> setlistsByUuid;
            for (const auto& s : local.setlists) setlistsByUuid.emplace(s.uuid, &s);
            for (const auto& entry : manifest.setlists) {
                auto found = setlistsByUuid.find(entry.uuid);
                // Unlike versions, setlists are counted only when they are new or buried. One that
                // is live here shows up only if it is in conflict.
                if (found == setlistsByUuid.end()) {
                    if (buriedAfter(local.setlistTombstones, entry.uuid, entry.updatedAt)) ++preview.buriedSetlists;
                    else ++preview.newSetlists;
                    continue;
                }
                auto backupTime = microsOf(entry.updatedAt);
                auto localTime = microsOf(found->second->updatedAt);
                // Local newer beyond the tolerance, as for versions; a newer backup setlist is
                // left unmentioned.
                if (!updateTimesAgree(backupTime, localTime) && localTime > backupTime) {
                    preview.conflicts.push_back(
                        {entry.name, "setlist", entry.uuid, entry.updatedAt, found->second->updatedAt, std::nullopt});
                }
            }
        }
        preview.scoreSettingsCount = includeScores ? static_cast<int>(manifest.scoreSettings.size()) : 0;
        return preview;
    } catch (const std::exception& e) {
        // Archive reads included: the preview reports one kind of failure.
        throw BackupError(BackupErrorType::dbReadError, std::string("Preview failed: ") + e.what());
    }
}

}  // namespace bramet
