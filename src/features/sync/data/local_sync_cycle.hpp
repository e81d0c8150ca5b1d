#pragma once

// The local half of every sync run. The library tables are what the user
// edits; the shadow is this device's synced state. `run` stamps the
// library's differences from the shadow into it: only for the rows the
// change marks reach when that is safe (the fast path), else for the whole
// library (the full pass). A commit writes a state's plain view into the
// library, keeps back every slot whose blob has not arrived (recorded as a
// pending wait, so the library never names a missing file) and stores the
// state as the new shadow. `mergeRemote` brings the merged states of the
// other devices in through the same commit, with the first link (join),
// the song-deletion limit and the folding of twins.
//
// Every pass or merge is one job on the database worker, in one
// transaction: read, stamp, merge, promote, plain view, write and shadow
// save commit together or not at all (marks and local state included), and
// nothing waits on the network inside it. Only the in-memory fields may
// differ after a failure; `savedShadow` is loaded again before it is used.
// One cycle per device, kept for the life of the app; one operation in
// flight at a time (the run sees to it). The *In forms run on the worker
// inside the caller's transaction; the task forms queue one transaction on
// the worker from the main loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/table_update_hub.hpp"
#include "core/utils/task.hpp"
#include "features/sync/data/library_snapshot_writer.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/hlc.hpp"
#include "features/sync/domain/join_plan.hpp"
#include "features/sync/domain/library_snapshot.hpp"
#include "features/sync/domain/pending_wait.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

class AppDatabase;
class BlobStore;
class DatabaseSession;
class LibraryBlobKeys;
struct SyncLocalState;

// What the last `run` or `mergeRemote` left for the run to decide on.
struct LocalSyncMergeResults {
    // The merge was held back: the songs it would have removed.
    std::optional<std::int64_t> heldSongDeletions = std::nullopt;
    // The twin fold was held back: the songs it would have merged.
    std::optional<std::int64_t> heldTwinSongs = std::nullopt;
    std::optional<JoinSummary> joinSummary = std::nullopt;
    std::optional<JoinSummary> twinSummary = std::nullopt;
    // A twin plan was computed and the merged state committed.
    bool twinsSettled = false;
};

struct MergeRemoteOptions {
    // This is the device's first link to the remote library.
    bool join = false;
    // Held back when the merge would remove more songs; none: no limit.
    std::optional<std::int64_t> maxSongDeletions = std::nullopt;
    // Fold held back when it would merge more songs; none: no limit.
    std::optional<std::int64_t> twinBackupAbove = std::nullopt;
    // Devices whose rows may fold as twins of this device's; empty: none.
    std::set<std::string> twinNodes = {};
};

struct LocalSyncCycleOptions {
    // Called with each step's name before it runs ("load", "read", "stamp",
    // "rename", "merge", "missing", the snapshot writer's steps, "shadow",
    // "fold", "marks", "full_done", and "fast_read", "fast_save" of the
    // fast path); tests stop a pass there.
    std::function<void(std::string_view step)> checkpoint{};
};

class LocalSyncCycle {
public:
    using WallClock = std::function<std::int64_t()>;

    // The larger of this and a tenth of the shadow is the most rows the fast
    // path stamps.
    static constexpr std::int64_t kFastPathFloor = 2000;
    // A full pass is due once the last one lies further away than this.
    static constexpr std::int64_t kFullPassEveryMicros = 86'400'000'000;

    LocalSyncCycle(BlobStore& blobs, AppDatabase& database, std::string node, WallClock wallClock,
                   LocalSyncCycleOptions options = {});
    ~LocalSyncCycle();
    LocalSyncCycle(const LocalSyncCycle&) = delete;
    LocalSyncCycle& operator=(const LocalSyncCycle&) = delete;

    AppDatabase& database() const { return _database; }
    BlobStore& blobs() const { return _blobs; }
    const std::string& node() const { return _node; }
    const SyncSchema& schema() const { return _schema; }
    // The keys of the library's texts and files the cycle's reads use, over
    // blobs(): a read through them digests no text the cycle has seen.
    LibraryBlobKeys& blobKeys() const { return *_keys; }

    // Main thread: one transaction on the worker, finished on the main loop.
    // Errors (database, "Hlc non valido", a stored wait or shadow row that
    // does not decode, UnsupportedSyncValueException, the commit's
    // StateError) fail the task after the rollback.
    Task<void> run();
    Task<SyncState> mergeRemote(SyncState remote, MergeRemoteOptions options);

    // Worker thread, inside the caller's transaction (a savepoint of its own
    // is opened, so a failure rolls back only the pass).
    void runIn(DatabaseSession& session);
    SyncState mergeRemoteIn(DatabaseSession& session, const SyncState& remote, const MergeRemoteOptions& options);

    // The state the shadow tables hold as last loaded or saved; none at
    // first, after a fast path and after a first link.
    const std::optional<SyncState>& savedShadow() const { return _savedShadow; }
    // Worker thread: the shadow as stored, without loading it again while
    // it is the one this cycle last loaded or saved.
    SyncState shadowIn(DatabaseSession& session);
    // The waits of the last commit (none after a fast path).
    const std::vector<PendingWait>& pending() const { return _pending; }
    const LocalSyncMergeResults& results() const { return _results; }
    const std::optional<std::int64_t>& heldSongDeletions() const { return _results.heldSongDeletions; }
    const std::optional<std::int64_t>& heldTwinSongs() const { return _results.heldTwinSongs; }
    const std::optional<JoinSummary>& joinSummary() const { return _results.joinSummary; }
    const std::optional<JoinSummary>& twinSummary() const { return _results.twinSummary; }
    bool twinsSettled() const { return _results.twinsSettled; }

    // Whether the stored state owes a full pass at `nowMillis`. Pure.
    static bool fullIsDue(const SyncLocalState& state, std::int64_t nowMillis);

private:
    struct Loaded {
        SyncState shadow;
        std::unique_ptr<HlcClock> clock;
        std::vector<PendingWait> waits;
    };

    void step(std::string_view name) const;
    bool runFast(DatabaseSession& session);
    void runFull(DatabaseSession& session);
    SyncState mergeBody(DatabaseSession& session, const SyncState& remote, const MergeRemoteOptions& options);
    Loaded load(DatabaseSession& session);
    LibrarySnapshot readLibrary(DatabaseSession& session);
    SyncState commit(DatabaseSession& session, const SyncState& target, HlcClock& clock, const SyncState& local,
                     const LibrarySnapshot& current, const std::vector<PendingWait>& previousWaits);
    void saveShadow(DatabaseSession& session, const SyncState& state);
    void consumeMarks(DatabaseSession& session);
    void markFullDone(DatabaseSession& session);
    std::pair<SyncState, LibrarySnapshot> joinShadow(const LibrarySnapshot& library, const SyncState& remote,
                                                     const LibrarySnapshot& remoteView) const;
    LibrarySnapshotWriter writer() const;
    SyncShadowStore cycleShadowStore() const;

    BlobStore& _blobs;
    AppDatabase& _database;
    std::string _node;
    WallClock _wallClock;
    const SyncSchema& _schema;
    LocalSyncCycleOptions _options;
    // Texts digested once for the life of the cycle.
    std::unique_ptr<LibraryBlobKeys> _keys;

    // What tells a stored shadow the cycle holds from one written since:
    // each shadow write takes the next number, each pass a new last stamp,
    // and a row changed behind the store's back its footprint.
    struct ShadowMark {
        std::int64_t seq = 0;
        std::optional<std::string> lastHlc;
        SyncShadowFootprint footprint;
        friend bool operator==(const ShadowMark&, const ShadowMark&) = default;
    };
    ShadowMark shadowMarkIn(DatabaseSession& session) const;
    void forgetSavedShadow();
    void rememberShadowMark(DatabaseSession& session);

    std::optional<SyncState> _savedShadow;
    // The stored shadow's mark when _savedShadow was last loaded or saved:
    // a pass reuses _savedShadow instead of loading it again while the mark
    // is the same (none: load it).
    std::optional<ShadowMark> _savedShadowMark;
    std::vector<PendingWait> _pending;
    LocalSyncMergeResults _results;
};

// Every stamp of a state (field registers and content heads) seen by the clock.
void observeAllStamps(HlcClock& clock, const SyncState& state);

// One call of `onChange` on the main context for every committed change
// notice that concerns a synced library table, the engine's own writes
// included (a transaction's writes come as one notice). Until the handle is
// dropped.
WatchHandle libraryChanges(AppDatabase& database, std::function<void()> onChange, GMainContext* context = nullptr);

}  // namespace bramet
