/*
 * Writes a target view into the library tables as one unit. A write mutes the change triggers,
 * plans against the current library, and stops with a report of missing keys if a needed blob is
 * absent; otherwise it runs the table writers in a fixed order, stores the local sync state and
 * unmutes. The steps share one SnapshotWrite, which carries the plan, the loaded local rows and
 * the counts. The query for missing blobs runs the same plan and stops there, and the task forms
 * queue both on the database worker.
 */
#include "features/sync/data/library_snapshot_writer.hpp"

#include "core/data/database/large_write_cache.hpp"
#include "features/sync/data/blob_store.hpp"
#include "features/sync/data/collections_songs_tags_writer.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/setlist_folders_setlists_writer.hpp"
#include "features/sync/data/setlist_items_writer.hpp"
#include "features/sync/data/snapshot_write.hpp"
#include "features/sync/data/song_tags_media_links_writer.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/versions_settings_writer.hpp"

namespace bramet {

// The base is initialised first and copies the text into what() with its prefix; only then is the
// bare message moved into the member.
UnsupportedSyncValueException::UnsupportedSyncValueException(std::string message)
    : std::runtime_error("UnsupportedSyncValueException: " + message), _message(std::move(message)) {}

std::string MissingBlob::toString() const { return "MissingBlob(" + row.toString() + ", " + slot + ", " + hash + ")"; }

std::string ApplyReport::toString() const {
    // Missing files take the place of the counts, since such a report wrote nothing. Otherwise 2
    // added, 1 changed and 0 removed read "ApplyReport(+2 ~1 -0)".
    if (!missing.empty()) return "ApplyReport(mancano " + std::to_string(missing.size()) + " file)";
    return "ApplyReport(+" + std::to_string(added) + " ~" + std::to_string(changed) + " -" + std::to_string(removed) +
           ")";
}

namespace {

// The mute row lives only inside the write's transaction, so no crash or
// rollback can leave the triggers silent. Its own notices are not sent:
// nobody watches the mute table, and an unchanged write must wake no one.
void muteTriggers(DatabaseSession& session) {
    // OR IGNORE lets the call pass when row 1 is already there.
    session.execute("INSERT OR IGNORE INTO sync_trigger_mute (id) VALUES (1)", {}, TableSet{});
}
// Mutes are not counted: one call clears the table, however often it was muted before.
void unmuteTriggers(DatabaseSession& session) { session.execute("DELETE FROM sync_trigger_mute", {}, TableSet{}); }

}  // namespace

SnapshotWriterSources snapshotWriterSources(BlobStore& blobs, LibraryBlobKeys* keys) {
    // The functions hold `blobs` by reference and `keys` as a bare pointer, so both must outlive
    // these sources and any writer built on them.
    return {.readCurrent =
                [&blobs, keys](DatabaseSession& session) {
                    // With a key cache, texts digested earlier are not digested again; without
                    // one, the reader makes keys of its own for this read alone.
                    return keys ? LibrarySnapshotReader(session, *keys).read()
                                : LibrarySnapshotReader(session, blobs).read();
                },
            .textOfHash = [&blobs](const std::string& key,
                                   DatabaseSession& session) { return blobs.textOfHash(key, &session); },
            .pathOfHash = [&blobs](const std::string& key) -> std::optional<std::string> {
                auto path = blobs.pathOfHash(key);
                if (!path) return std::nullopt;
                return path->string();
            },
            .saveLocalState =
                [](DatabaseSession& session, const std::string& lastHlc, const PendingWaitsValue& pending) {
                    SyncLocalStateStore::save(session, lastHlc, pending);
                }};
}

LibrarySnapshotWriter::LibrarySnapshotWriter(AppDatabase& database, BlobStore& blobs, SnapshotWriterOptions options)
    : LibrarySnapshotWriter(database, snapshotWriterSources(blobs), std::move(options)) {}

LibrarySnapshotWriter::LibrarySnapshotWriter(AppDatabase& database, SnapshotWriterSources sources,
                                             SnapshotWriterOptions options)
    : _database(database), _sources(std::move(sources)), _options(std::move(options)) {
    // Calling an empty std::function throws, so a default is put in here and the writes can call
    // the clock unchecked.
    if (!_options.clock) _options.clock = [] { return DateTime::nowLocal(); };
}

// There are three ways to a plan: the differing rows alone, every row against the `cur` handed in,
// or every row against a library read here.
void LibrarySnapshotWriter::planWrite(SnapshotWrite& run, const LibrarySnapshot* cur) const {
    if (cur) {
        // `cur` handed in: a write that differs from it in few rows works
        // on those alone.
        run.cur = *cur;
        // The option is tested first, so a forced full write never starts the narrow plan. If the
        // local rows of the narrow plan cannot be loaded as it needs, the run turns back to every
        // row.
        if (!_options.writeEveryRow && run.planDifferingRowsOnly()) {
            if (run.loadDifferingLocalRows()) {
                run.checkpoint("differing_rows");
            } else {
                run.writeEveryRowAfterAll();
            }
        } else {
            run.validate();
            run.loadLocalRows();
        }
    } else {
        run.validate();
        // Read after validation: a refused target costs no read.
        run.cur = _sources.readCurrent(run.session);
        run.loadLocalRows();
    }
    // Comes last on every path; the callers look at the run's missing blobs right after it.
    run.resolveBlobs(_sources);
}

ApplyReport LibrarySnapshotWriter::applyIn(DatabaseSession& session, const LibrarySnapshot& target,
                                           const std::string& lastHlc, const PendingWaitsValue& pending,
                                           const LibrarySnapshot* cur) const {
    // A first link or a restore writes tens of megabytes in one go.
    const LargeWriteCache cache(session, target.size());
    // The whole write is one callable, so the same steps can run in the caller's open transaction
    // or in one opened below.
    const auto write = [&] {
        muteTriggers(session);
        try {
            SnapshotWrite run(session, _database, target, _options.clock(), _options);
            planWrite(run, cur);
            ApplyReport report;
            // Checked before the first step, so no library row has been touched. This is a normal
            // return with no rollback to take the mute row away, hence the explicit unmute.
            if (!run.missingHashes.empty()) {
                report.missing = run.missingHashes;
                unmuteTriggers(session);
                return report;
            }
            struct Step {
                const char* name;
                void (*write)(SnapshotWrite&);
            };
            // Parents come before the rows that refer to them: collections before songs, songs
            // before versions, songs and tags before their links, setlists and versions before
            // setlist items. Keep that order when adding a step.
            static constexpr Step kSteps[] = {
                {"collections", &CollectionsSongsTagsWriter::writeCollections},
                {"songs", &CollectionsSongsTagsWriter::writeSongs},
                {"tags", &CollectionsSongsTagsWriter::writeTags},
                {"versions", &VersionsSettingsWriter::writeVersions},
                {"song_tags", &SongTagsMediaLinksWriter::writeSongTags},
                {"media_links", &SongTagsMediaLinksWriter::writeMediaLinks},
                {"setlist_folders", &SetlistFoldersSetlistsWriter::writeSetlistFolders},
                {"setlists", &SetlistFoldersSetlistsWriter::writeSetlists},
                {"setlist_folder_links", &SetlistFoldersSetlistsWriter::writeSetlistFolderLinks},
                {"setlist_items", &SetlistItemsWriter::writeItems},
            };
            for (const auto& step : kSteps) {
                // Runs inside the try, so a throw from the checkpoint undoes the write as a
                // failing step would.
                run.checkpoint(step.name);
                step.write(run);
            }
            run.checkpoint("local_state");
            // In the same transaction as the rows, so the stored HLC can never be ahead of a
            // library write that was rolled back.
            _sources.saveLocalState(session, lastHlc, pending);
            unmuteTriggers(session);
            report.added = run.added;
            report.changed = run.changed;
            report.removed = run.removed;
            return report;
        } catch (...) {
            // The rollback removes the row as well; deleting it first keeps
            // a caller's enclosing transaction unmuted even if it goes on.
            try {
                unmuteTriggers(session);
            } catch (...) {
                // The rollback that follows takes the row away all the same.
            }
            // The first error goes on, not one from the unmute, and makes the enclosing
            // transaction roll back.
            throw;
        }
    };
    // When joined, a throw leaves the rows of earlier steps in place until the caller rolls back.
    if (_options.joinOpenTransaction && session.inTransaction()) return write();
    return session.transaction(write);
}

std::vector<MissingBlob> LibrarySnapshotWriter::missingBlobsIn(DatabaseSession& session, const LibrarySnapshot& target,
                                                               const LibrarySnapshot* cur) const {
    // No mute and no transaction of its own, as planning only reads. The result has one entry per
    // slot, where ApplyReport holds distinct keys: two songs lacking the same cover give two
    // entries here and one key there.
    SnapshotWrite run(session, _database, target, _options.clock(), _options);
    planWrite(run, cur);
    // A member of a local is not moved by itself on return; without std::move the list would be
    // copied.
    return std::move(run.missing);
}

Task<ApplyReport> LibrarySnapshotWriter::apply(LibrarySnapshot target, std::string lastHlc,
                                               PendingWaitsValue pending) const {
    // The arguments are moved into the closure because it runs later on the worker. No `cur` is
    // passed, so the library is read inside the write.
    return syncDatabaseTask(_database, [this, target = std::move(target), lastHlc = std::move(lastHlc),
                          pending = std::move(pending)](DatabaseSession& session) {
        return applyIn(session, target, lastHlc, pending);
    });
}

Task<std::vector<MissingBlob>> LibrarySnapshotWriter::missingBlobs(LibrarySnapshot target) const {
    return syncDatabaseTask(
        _database, [this, target = std::move(target)](DatabaseSession& session) { return missingBlobsIn(session, target); });
}

}  // namespace bramet
