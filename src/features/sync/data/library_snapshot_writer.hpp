#pragma once

// Makes the library tables equal to a plain view of the synced library: new
// rows inserted, changed ones updated, tombstones the view holds again
// revived, rows it no longer holds soft-deleted (or deleted, for links and
// items). One write is one transaction (a savepoint inside the caller's)
// with the change triggers muted, so nothing of it is recorded as a local
// edit, and one write time stamps every row it touches. Per-device columns
// (last access, local viewer settings, per-item overrides, local-audio
// links) are never written. Values come from other devices: every one is
// bound, and a value of the wrong type falls back as the column says.
//
// The *In forms run on the database worker, inside a transaction of the
// caller's or their own; the task forms queue that work on the worker from
// the main loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/row_id.hpp"

namespace bramet {

// A target value this build cannot store (a content type or a media kind it
// does not know, a local-audio link from another device).
class UnsupportedSyncValueException : public std::runtime_error {
public:
    explicit UnsupportedSyncValueException(std::string message);
    const std::string& message() const { return _message; }
    // "UnsupportedSyncValueException: " and the message.
    std::string toString() const { return what(); }

private:
    std::string _message;
};

// One slot whose blob this device cannot supply.
struct MissingBlob {
    RowId row;
    std::string slot;  // "content" or "cover"
    std::string hash;

    friend bool operator==(const MissingBlob&, const MissingBlob&) = default;
    // "MissingBlob(<row>, <slot>, <hash>)"
    std::string toString() const;
};

struct ApplyReport {
    std::int64_t added = 0;    // link pairs and settings rows included
    std::int64_t changed = 0;
    std::int64_t removed = 0;  // soft-deleted or deleted
    // Blob keys the target needs and this device lacks; a report with any
    // wrote nothing.
    std::set<std::string> missing;

    bool applied() const { return missing.empty(); }
    friend bool operator==(const ApplyReport&, const ApplyReport&) = default;
    // "ApplyReport(+a ~c -r)", or "ApplyReport(mancano n file)".
    std::string toString() const;
};

// The pending-waits text to store with the write: absent keeps the stored
// waits; present stores the text, or none (SyncLocalStateStore's
// TextColumnWrite).
using PendingWaitsValue = std::optional<std::optional<std::string>>;

class BlobStore;
class LibraryBlobKeys;
class SnapshotWrite;

// What the writer draws on besides the library tables: the snapshot reader,
// the blob store and the local state store (snapshotWriterSources), or a
// test's own.
struct SnapshotWriterSources {
    // The library as sync sees it now (worker thread, inside the write).
    std::function<LibrarySnapshot(DatabaseSession&)> readCurrent;
    // The text whose key this is, or none when this device lacks it.
    std::function<std::optional<std::string>(const std::string& key, DatabaseSession& session)> textOfHash;
    // A local file holding the bytes of this key, or none.
    std::function<std::optional<std::string>(const std::string& key)> pathOfHash;
    // Stores the last HLC text and, when present, the pending waits, in the
    // write's transaction; writes nothing when neither changes.
    std::function<void(DatabaseSession&, const std::string& lastHlc, const PendingWaitsValue& pending)> saveLocalState;
};

// The app's sources over a blob store. `keys`, when given, is the key cache
// kept beside the store (texts digested once for its life).
SnapshotWriterSources snapshotWriterSources(BlobStore& blobs, LibraryBlobKeys* keys = nullptr);

struct SnapshotWriterOptions {
    // The write time's source, read once per write; local time by default.
    std::function<DateTime()> clock{};
    // Called with each step's name ("collections", "songs", "tags",
    // "versions", "song_tags", "media_links", "setlist_folders", "setlists",
    // "setlist_folder_links", "setlist_items", "local_state") before it runs,
    // and with "differing_rows" when a write works on the rows that differ
    // from `cur` alone; tests stop a write there.
    std::function<void(std::string_view step)> checkpoint{};
    // Inside a transaction the caller has open, write in it without a
    // savepoint of its own. Only for a caller that lets every throw of the
    // write roll its whole transaction back: then a savepoint undoes nothing
    // the caller's rollback would not, and it is costly, as SQLite copies
    // every page the write changes into an in-memory journal kept until the
    // savepoint ends. With no transaction open the write opens its own.
    bool joinOpenTransaction = false;
    // With `cur` handed in, walk every row of the target all the same
    // instead of the rows that differ from `cur` alone (tests compare the
    // two writes).
    bool writeEveryRow = false;
};

class LibrarySnapshotWriter {
public:
    LibrarySnapshotWriter(AppDatabase& database, BlobStore& blobs, SnapshotWriterOptions options = {});
    LibrarySnapshotWriter(AppDatabase& database, SnapshotWriterSources sources, SnapshotWriterOptions options = {});

    // `cur`, when given, is the library as the snapshot reader gave it in
    // the caller's transaction with nothing written since: the write then
    // does not read it again. Throws SyncArgumentError (an invalid target),
    // UnsupportedSyncValueException or a database error; after any failure
    // nothing of the write remains and the triggers are live again.
    ApplyReport applyIn(DatabaseSession& session, const LibrarySnapshot& target, const std::string& lastHlc,
                        const PendingWaitsValue& pending = std::nullopt, const LibrarySnapshot* cur = nullptr) const;
    // The slots the target names whose blobs this device lacks, found as a
    // write would find them; reads only.
    std::vector<MissingBlob> missingBlobsIn(DatabaseSession& session, const LibrarySnapshot& target,
                                            const LibrarySnapshot* cur = nullptr) const;

    // Start on the main thread; the writer must outlive the task.
    Task<ApplyReport> apply(LibrarySnapshot target, std::string lastHlc, PendingWaitsValue pending = std::nullopt) const;
    Task<std::vector<MissingBlob>> missingBlobs(LibrarySnapshot target) const;

private:
    // Validates the target against `cur` (read here when not handed in),
    // loads the local rows the write touches and resolves its blobs.
    void planWrite(SnapshotWrite& run, const LibrarySnapshot* cur) const;

    AppDatabase& _database;
    SnapshotWriterSources _sources;
    SnapshotWriterOptions _options;
};

}  // namespace bramet
