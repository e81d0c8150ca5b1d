/*
 * Brings the library tables and the stored sync shadow into step inside one transaction. A local
 * pass tries the marked rows alone and otherwise loads the shadow, reads the whole library, stamps
 * the differences and commits; a remote merge adds merging and, where asked, folding twins. Each
 * commit writes the library view first and the shadow after it, holding back slots whose blobs are
 * missing. The last shadow stays in memory with a mark of the stored one, which decides whether a
 * later pass must load it again.
 */
#include "features/sync/data/local_sync_cycle.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_session.hpp"
#include "features/sync/data/blob_store.hpp"
#include "features/sync/data/library_blob_keys.hpp"
#include "features/sync/data/library_partial_read.hpp"
#include "features/sync/data/library_snapshot_reader.hpp"
#include "features/sync/data/library_twin_merger.hpp"
#include "features/sync/data/library_uuid_remapper.hpp"
#include "features/sync/data/sync_closure.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/data/sync_local_state_store.hpp"
#include "features/sync/data/sync_shadow_store.hpp"
#include "features/sync/domain/conflict_promotion.hpp"
#include "features/sync/domain/plain_view.hpp"
#include "features/sync/domain/stamp_local_changes.hpp"
#include "features/sync/domain/sync_merge.hpp"
#include "features/sync/domain/sync_time_text.hpp"
#include "features/sync/domain/twin_merge_plan.hpp"

namespace bramet {

namespace {

// A row is saved again only when it is neither the same object nor equal.
bool cycleRowUnchanged(const SyncRowPtr* before, const SyncRowPtr& after) {
    // The pointer test spares a field-by-field comparison for rows that were passed on untouched.
    // A row with no earlier version counts as changed.
    return before && (before->get() == after.get() || **before == *after);
}

// The row with one field set (added last when it had none).
PlainRow cycleRowWithField(const PlainRow& row, std::string_view name, JsonValue value) {
    std::vector<PlainRow::Field> fields = row.fields();
    bool found = false;
    for (auto& [k, v] : fields) {
        if (k == name) {
            v = value;
            found = true;
        }
    }
    if (!found) fields.emplace_back(std::string(name), std::move(value));
    return PlainRow(std::move(fields), row.content());
}

std::optional<std::string> cycleTextOf(const JsonValue* value) {
    if (value && value->isString()) return std::string(value->asString());
    return std::nullopt;
}

}  // namespace

// Stamps the clock gives afterwards must sort after everything the state holds. Without this, a
// device whose wall clock runs behind could stamp a new edit lower than the value it replaces.
void observeAllStamps(HlcClock& clock, const SyncState& state) {
    for (const auto& [id, row] : state.rows()) {
        for (const auto& [name, reg] : row->fields()) clock.observe(reg.hlc());
        for (const auto& head : row->heads()) clock.observe(head.hlc());
    }
}

WatchHandle libraryChanges(AppDatabase& database, std::function<void()> onChange, GMainContext* context) {
    return database.updates()->listen(
        [onChange = std::move(onChange)](const TableSet& tables) {
            const auto& synced = LibrarySnapshotReader::syncedTables();
            // One call for each notification, however many synced tables it names; a change that
            // touches only other tables is ignored.
            if (std::any_of(synced.begin(), synced.end(), [&](const std::string& t) { return tables.contains(t); })) {
                onChange();
            }
        },
        context);
}

LocalSyncCycle::LocalSyncCycle(BlobStore& blobs, AppDatabase& database, std::string node, WallClock wallClock,
                               LocalSyncCycleOptions options)
    : _blobs(blobs),
      _database(database),
      _node(std::move(node)),
      _wallClock(std::move(wallClock)),
      _schema(brametSyncSchema()),
      _options(std::move(options)),
      _keys(std::make_unique<BlobStoreKeys>(blobs)) {}

LocalSyncCycle::~LocalSyncCycle() = default;

void LocalSyncCycle::step(std::string_view name) const {
    // The hook runs inside the transaction, so a throw from it rolls the pass back like any other
    // failure.
    if (_options.checkpoint) _options.checkpoint(name);
}

bool LocalSyncCycle::fullIsDue(const SyncLocalState& state, std::int64_t nowMillis) {
    // The fast path relies on these tests: it parses lastHlc without checking it, and it stamps
    // without waits, so pending ones must go to the full pass.
    if (state.needsFull || state.hasLegacyShadow || !state.pending.empty() || !state.lastHlc || !state.lastFullAt) {
        return true;
    }
    const auto last = readIsoDate(JsonValue(*state.lastFullAt));
    if (!last) return true;
    // Milliseconds times 1000 gives microseconds, the unit of the stored time. The absolute value
    // matters when the wall clock was set back: a last full pass far in the future also makes a
    // new one due.
    const std::int64_t apart = nowMillis * 1000 - last->microsecondsSinceEpoch();
    return std::llabs(apart) > kFullPassEveryMicros;
}

LibrarySnapshotWriter LocalSyncCycle::writer() const {
    SnapshotWriterOptions options;
    options.clock = [clock = _wallClock] { return DateTime::fromMillisecondsSinceEpoch(clock(), false); };
    options.checkpoint = _options.checkpoint;
    // The write runs inside runIn's or mergeRemoteIn's transaction, and
    // nothing between catches its throws: a failed write rolls the whole
    // pass back, so a savepoint of its own would only cost time.
    options.joinOpenTransaction = true;
    return LibrarySnapshotWriter(_database, snapshotWriterSources(_blobs, _keys.get()), std::move(options));
}

SyncShadowStore LocalSyncCycle::cycleShadowStore() const {
    // Its writes run inside runIn's or mergeRemoteIn's transaction, which
    // any throw rolls back whole, as for the library write.
    return SyncShadowStore(_schema).joiningOpenTransaction();
}

LibrarySnapshot LocalSyncCycle::readLibrary(DatabaseSession& session) {
    step("read");
    return LibrarySnapshotReader(session, *_keys).read();
}

Task<void> LocalSyncCycle::run() {
    return syncDatabaseTask(_database, [this](DatabaseSession& session) { runIn(session); });
}

Task<SyncState> LocalSyncCycle::mergeRemote(SyncState remote, MergeRemoteOptions options) {
    // The remote state and the options move into the task, but the cycle is captured by pointer
    // and has to outlive it.
    return syncDatabaseTask(_database, [this, remote = std::move(remote), options = std::move(options)](
                                           DatabaseSession& session) { return mergeRemoteIn(session, remote, options); });
}

void LocalSyncCycle::runIn(DatabaseSession& session) {
    bool full = false;
    try {
        session.transaction([&] {
            _results = {};
            // A false result comes before the fast path's first save, so the full pass starts from
            // unchanged tables in the same transaction.
            if (runFast(session)) return;
            full = true;
            runFull(session);
            consumeMarks(session);
            markFullDone(session);
        });
    } catch (...) {
        // saveShadow may already have put the new state in memory, and after the rollback that
        // state is no longer the stored one.
        forgetSavedShadow();
        throw;
    }
    if (full) rememberShadowMark(session);
}

void LocalSyncCycle::rememberShadowMark(DatabaseSession& session) {
    // A transaction of the caller's that is still open may yet roll the
    // pass back: then the next pass loads the shadow.
    if (_savedShadow && !session.inTransaction()) {
        // Read after the commit, so the mark describes the stored shadow as this pass left it.
        _savedShadowMark = shadowMarkIn(session);
    } else {
        forgetSavedShadow();
    }
}

// The sequence number, the last stamp and the store's footprint together tell whether the stored
// shadow is still the one in memory; a difference in one of them forces a load. With no local
// state row, only the footprint is filled in.
LocalSyncCycle::ShadowMark LocalSyncCycle::shadowMarkIn(DatabaseSession& session) const {
    const auto rows = session.select("SELECT shadow_seq AS s, last_hlc AS h FROM sync_local_state WHERE id = 1");
    ShadowMark mark;
    mark.footprint = cycleShadowStore().footprint(session);
    if (rows.empty()) return mark;
    mark.seq = rows.front().readInt("s");
    if (!isNull(rows.front().at("h"))) mark.lastHlc = rows.front().readText("h");
    return mark;
}

void LocalSyncCycle::forgetSavedShadow() {
    _savedShadow.reset();
    _savedShadowMark.reset();
}

SyncState LocalSyncCycle::shadowIn(DatabaseSession& session) {
    const SyncShadowStore shadow = cycleShadowStore();
    const ShadowMark mark = shadowMarkIn(session);
    if (_savedShadow && _savedShadowMark == mark) return *_savedShadow;
    SyncState loaded = shadow.loadAll(session);
    // Kept only outside a transaction: one still open may yet roll back.
    if (!session.inTransaction()) {
        _savedShadow = loaded;
        _savedShadowMark = mark;
    }
    return loaded;
}

// True means the pass is finished, also when there was nothing to do; false asks for the full
// pass.
bool LocalSyncCycle::runFast(DatabaseSession& session) {
    const SyncLocalState local = SyncLocalStateStore::load(session);
    if (fullIsDue(local, _wallClock())) return false;
    const RowIdSet marks = readDirtyMarks(session);
    if (marks.empty()) return true;
    const SyncShadowStore shadow = cycleShadowStore();
    ShadowStoreReferences refs(session, shadow);
    const RowIdSet ids = computeClosure(session, expandDirtyMarks(session, marks, refs), refs);
    // The limit is a tenth of the shadow but never below the floor: 50,000 rows give 5,000, unless
    // kFastPathFloor is larger. Above it the full pass takes over.
    const std::int64_t limit = std::max<std::int64_t>(kFastPathFloor, shadow.count(session) / 10);
    if (static_cast<std::int64_t>(ids.size()) > limit) return false;

    step("fast_read");
    std::vector<RowId> idList(ids.begin(), ids.end());
    std::sort(idList.begin(), idList.end());
    // Shadow and library are read for the same set of ids, so a difference between them comes from
    // the data and not from the selection.
    const SyncState before(shadow.loadRows(session, idList));
    const LibrarySnapshot current(LibraryPartialRead(session, *_keys).readRows(ids));
    // Only some rows are loaded, so the clock cannot observe all stamps as load does; the stored
    // last stamp has to stand in for them.
    HlcClock clock(_node, Hlc::parse(*local.lastHlc), _wallClock);
    const SyncState after = stampLocalChanges(before, current, _schema, clock);
    // The stamped rows must show exactly what the library holds. If they do not, the result is
    // dropped before anything is written and the full pass works it out.
    if (!(plainView(after, _schema) == current)) return false;

    step("fast_save");
    SyncRowMap changed;
    for (const auto& [id, row] : after.rows()) {
        if (!cycleRowUnchanged(before.find(id), row)) changed.insertOrAssign(id, row);
    }
    shadow.saveRows(session, changed);
    SyncLocalStateStore::save(session, clock.last().toString());
    step("marks");
    // The marks go in the same transaction as the rows saved for them, so a rollback brings both
    // back.
    session.execute("DELETE FROM sync_dirty");
    // The copy in memory lacks the rows just saved.
    forgetSavedShadow();
    _pending.clear();
    return true;
}

LocalSyncCycle::Loaded LocalSyncCycle::load(DatabaseSession& session) {
    step("load");
    const SyncShadowStore shadow = cycleShadowStore();
    // Migration comes first, because the local state and the shadow below must be read as it
    // leaves them.
    shadow.migrateLegacyIfNeeded(session);
    const SyncLocalState local = SyncLocalStateStore::load(session);
    // The shadow this cycle saved or loaded last, while nothing wrote it
    // since (a full pass reads all 50,000 rows back otherwise).
    if (!_savedShadow || _savedShadowMark != shadowMarkIn(session)) _savedShadow = shadow.loadAll(session);
    // The pass is about to change the stored shadow, so the old mark no longer holds.
    // rememberShadowMark sets a new one after the commit.
    _savedShadowMark.reset();
    std::optional<Hlc> last;
    if (local.lastHlc) last = Hlc::parse(*local.lastHlc);
    auto clock = std::make_unique<HlcClock>(_node, last, _wallClock);
    observeAllStamps(*clock, *_savedShadow);
    return {*_savedShadow, std::move(clock), local.pending};
}

void LocalSyncCycle::runFull(DatabaseSession& session) {
    Loaded loaded = load(session);
    const LibrarySnapshot library = readLibrary(session);
    step("stamp");
    // At a waiting slot the shadow holds the wanted value and the library still the old one, so
    // the stamping is given the waits along with both.
    const SyncState state = stampLocalChanges(loaded.shadow, library, _schema, *loaded.clock, loaded.waits);
    commit(session, state, *loaded.clock, state, library, loaded.waits);
}

// Writes target to the library and the shadow, in up to two attempts. current is the library as
// read; local is searched for the revision of content that is held back. The shadow gets the full
// target in either case, and _pending afterwards lists where the library lags behind it.
SyncState LocalSyncCycle::commit(DatabaseSession& session, const SyncState& target, HlcClock& clock,
                                 const SyncState& local, const LibrarySnapshot& current,
                                 const std::vector<PendingWait>& previousWaits) {
    LibrarySnapshot view = plainView(target, _schema);
    step("missing");
    const LibrarySnapshotWriter write = writer();
    // Mostly every blob is here: the write itself then finds nothing
    // missing, and the slots to hold back are looked for only when it
    // refused (a refused write writes nothing).
    {
        const ApplyReport report =
            write.applyIn(session, view, clock.last().toString(), std::optional<std::string>(), &current);
        if (report.applied()) {
            step("shadow");
            saveShadow(session, target);
            _pending.clear();
            return target;
        }
    }
    const std::vector<MissingBlob> missing = write.missingBlobsIn(session, view, &current);

    RowIdSet hidden;
    for (const auto& m : missing) {
        // A row the library never had has no old content to show, so it is left out of the view
        // until its blob arrives. The view is then built again with the hidden rows known, not
        // just cut down by those rows.
        if (m.slot == "content" && !current.contains(m.row)) hidden.insert(m.row);
    }
    if (!hidden.empty()) view = plainView(target, _schema, hidden);

    PlainRowMap rows = view.rowMap();
    std::unordered_map<std::string, const PendingWait*> previous;
    for (const auto& w : previousWaits) previous.emplace(w.key(), &w);
    std::optional<std::string> now;
    const auto nowText = [&]() -> const std::string& {
        // Worked out on first use and then shared, so waits that begin in this pass carry the same
        // time.
        if (!now) now = LibrarySnapshotReader::isoOf(DateTime::fromMillisecondsSinceEpoch(_wallClock(), true));
        return *now;
    };

    std::vector<PendingWait> waits;
    for (const auto& m : missing) {
        // Must have the same form as PendingWait::key, or earlier waits are not found and lose
        // their start time and held revision.
        const std::string key = m.row.kind() + "/" + m.row.uuid() + "/" + m.slot;
        const auto found = previous.find(key);
        const PendingWait* prev = found == previous.end() ? nullptr : found->second;
        const PlainRow* targetRow = rows.find(m.row);
        const PlainRow* currentRow = current.find(m.row);
        PendingWaitHeld held;
        if (m.slot != "content") {
            // The row is gone from the rebuilt view, so there is no slot to hold back.
            if (!targetRow) continue;
            const JsonValue* value = currentRow ? currentRow->field(m.slot) : nullptr;
            // The library keeps the value it has now, or a default JsonValue when it has none,
            // while the row's other fields take the target's values.
            JsonValue kept = value ? *value : JsonValue();
            held.held = cycleTextOf(&kept);
            rows.insertOrAssign(m.row, cycleRowWithField(*targetRow, m.slot, std::move(kept)));
        } else if (!currentRow) {
            held.isNew = true;
        } else {
            if (!targetRow) continue;
            const JsonValue* type = currentRow->field("contentType");
            PlainRow kept = cycleRowWithField(*targetRow, "contentType", type ? *type : JsonValue());
            // Old content and old content type stay together, so the type still describes the file
            // that is shown.
            rows.insertOrAssign(m.row, PlainRow(kept.fields(), currentRow->content()));
            held.held = currentRow->content();
            held.heldType = cycleTextOf(type);
            // Earlier commits saved their target as the shadow, so its heads may no longer name
            // the held content. While that content is the same, the revision noted before is
            // carried on.
            if (prev && !prev->isNew() && prev->held() == held.held && prev->heldRev()) {
                held.heldRev = prev->heldRev();
                held.heldAncestors = prev->heldAncestors();
            } else if (held.held) {
                const ContentHead* best = nullptr;
                if (const SyncRowPtr* row = local.find(m.row)) {
                    for (const auto& head : (*row)->heads()) {
                        // Several heads can carry the same content; the one with the highest stamp
                        // is taken. Without a match the revision stays unset.
                        if (head.content() == *held.held && (!best || head.hlc() > best->hlc())) best = &head;
                    }
                }
                if (best) {
                    held.heldRev = best->rev();
                    held.heldAncestors = best->ancestors();
                }
            }
        }
        // A wait for the same hash keeps its first start time; once another hash is wanted, the
        // time starts anew.
        std::string since = prev && prev->wanted() == m.hash ? prev->since() : nowText();
        waits.emplace_back(m.row.kind(), m.row.uuid(), m.slot, m.hash, std::move(since), std::move(held));
    }

    const PendingWaitsValue pendingText = waits.empty() ? std::optional<std::string>()
                                                        : std::optional<std::string>(PendingWaitCodec::encode(waits));
    const ApplyReport report = write.applyIn(session, LibrarySnapshot(std::move(rows)), clock.last().toString(),
                                             pendingText, &current);
    // With the missing slots held back, this write should find every blob it names. If not, the
    // throw rolls the whole pass back.
    if (!report.applied()) {
        std::string keys;
        for (const auto& k : report.missing) keys += (keys.empty() ? "" : ", ") + k;
        throw StateError("La vista corretta nomina ancora file che mancano: " + keys);
    }
    step("shadow");
    // The target is saved with its wanted values, held slots included; the waits record where the
    // library differs.
    saveShadow(session, target);
    _pending = std::move(waits);
    return target;
}

void LocalSyncCycle::saveShadow(DatabaseSession& session, const SyncState& state) {
    // A stamping that found nothing hands the shadow itself back.
    if (_savedShadow && _savedShadow->sameObject(state)) return;
    const SyncShadowStore shadow = cycleShadowStore();
    // saveRows is handed only rows to write, so a row that has left the state calls for replacing
    // everything, as does having no earlier shadow to compare with. Otherwise 3 changed rows among
    // 50,000 mean 3 saved rows.
    bool replace = !_savedShadow;
    if (!replace) {
        for (const auto& [id, row] : _savedShadow->rows()) {
            if (!state.contains(id)) {
                replace = true;
                break;
            }
        }
    }
    if (replace) {
        shadow.replaceAll(session, state);
    } else {
        SyncRowMap changed;
        for (const auto& [id, row] : state.rows()) {
            if (!cycleRowUnchanged(_savedShadow->find(id), row)) changed.insertOrAssign(id, row);
        }
        shadow.saveRows(session, changed);
    }
    // A second commit in the same pass, as after a twin fold, compares against this state.
    _savedShadow = state;
}

void LocalSyncCycle::consumeMarks(DatabaseSession& session) {
    step("marks");
    // Runs after the pass has written the library, so marks set by its own writes are cleared as
    // well and do not start another round.
    session.execute("DELETE FROM sync_dirty");
}

void LocalSyncCycle::markFullDone(DatabaseSession& session) {
    step("full_done");
    SyncLocalStateStore::markFullDone(session, DateTime::fromMillisecondsSinceEpoch(_wallClock(), true));
}

// Builds the starting point for a first link, so that only rows this device alone holds count as
// local changes. Say the library has A and B, the remote has B and C, and B requires C: B and C
// are shared, the base holds their remote rows, and the view holds A from the library with B and C
// from the remote. The stamping then finds only A to be new.
std::pair<SyncState, LibrarySnapshot> LocalSyncCycle::joinShadow(const LibrarySnapshot& library,
                                                                 const SyncState& remote,
                                                                 const LibrarySnapshot& remoteView) const {
    RowIdSet shared;
    std::vector<RowId> stack;
    for (const auto& [id, row] : library.rows()) {
        // A row is pushed only when it first enters the set, so the walk below ends even if
        // required references form a circle.
        if (remoteView.contains(id) && shared.insert(id).second) stack.push_back(id);
    }
    while (!stack.empty()) {
        const RowId id = stack.back();
        stack.pop_back();
        const KindSchema* kind = _schema.find(id.kind());
        const PlainRow* row = remoteView.find(id);
        if (!kind || !row) continue;
        for (const auto& [field, targetKind] : kind->requiredRefs()) {
            const JsonValue* value = row->field(field);
            if (!value || !value->isString()) continue;
            RowId target(targetKind, std::string(value->asString()));
            if (remoteView.contains(target) && shared.insert(target).second) stack.push_back(target);
        }
    }
    SyncRowMap base;
    for (const auto& [id, row] : remote.rows()) {
        if (shared.contains(id)) base.insertOrAssign(id, row);
    }
    PlainRowMap view = library.rowMap();
    for (const auto& [id, row] : remoteView.rows()) {
        if (shared.contains(id)) view.insertOrAssign(id, row);
    }
    return {SyncState(std::move(base)), LibrarySnapshot(std::move(view))};
}

SyncState LocalSyncCycle::mergeRemoteIn(DatabaseSession& session, const SyncState& remote,
                                        const MergeRemoteOptions& options) {
    SyncState committed;
    try {
        committed = session.transaction([&] {
            SyncState body = mergeBody(session, remote, options);
            // Reached also when the merge was held back, since the local changes were committed
            // then too.
            consumeMarks(session);
            markFullDone(session);
            return body;
        });
    } catch (...) {
        forgetSavedShadow();
        throw;
    }
    rememberShadowMark(session);
    return committed;
}

SyncState LocalSyncCycle::mergeBody(DatabaseSession& session, const SyncState& remote,
                                    const MergeRemoteOptions& options) {
    _results = {};
    Loaded loaded = load(session);
    HlcClock& clock = *loaded.clock;
    LibrarySnapshot library = readLibrary(session);

    step("stamp");
    SyncState local;
    std::vector<PendingWait> waits;
    if (options.join) {
        const LibrarySnapshot remoteView = plainView(remote, _schema);
        LibraryUuidRemapper remapper(session);
        // Planned before any rename, with the uuids of soft-deleted rows counted as taken. The
        // library is read again afterwards, because joinShadow matches rows by uuid.
        const JoinPlan plan = planJoin(library, remoteView, remapper.takenUuids());
        if (!plan.isEmpty()) {
            step("rename");
            remapper.apply(plan);
            library = readLibrary(session);
        }
        _results.joinSummary = plan.summary();
        // The joined state starts from remote rows and not from the old shadow; with none in
        // memory, saveShadow replaces the stored one whole.
        forgetSavedShadow();
        auto [base, baseView] = joinShadow(library, remote, remoteView);
        local = stampLocalChanges(base, baseView, _schema, clock);
    } else {
        waits = loaded.waits;
        local = stampLocalChanges(loaded.shadow, library, _schema, clock, waits);
    }

    step("merge");
    // Has to come before promoteConflicts, which works with this clock, so that new stamps sort
    // after the remote ones.
    observeAllStamps(clock, remote);
    const SyncState merged = promoteConflicts(mergeStates(local, remote), clock);
    const LibrarySnapshot mergedView = plainView(merged, _schema);

    std::optional<TwinMergePlan> plan;
    if (!options.join && !options.twinNodes.empty()) {
        plan = planTwinMerge(mergedView, options.twinNodes, _node, rowOrigins(merged));
    }
    if (options.maxSongDeletions) {
        std::int64_t removed = 0;
        for (const auto& [id, row] : library.rows()) {
            // Counts songs the library shows now and the merged view would not.
            if (id.kind() == "song" && !mergedView.contains(id)) ++removed;
        }
        // Exactly the limit still passes: with 10 allowed, 10 deletions go through and 11 hold the
        // merge back. The local changes are committed all the same, and nothing of the remote is
        // written.
        if (removed > *options.maxSongDeletions) {
            _results.heldSongDeletions = removed;
            return commit(session, local, clock, local, library, waits);
        }
    }
    if (plan && options.twinBackupAbove && plan->summary().canzoni > *options.twinBackupAbove) {
        _results.heldTwinSongs = plan->summary().canzoni;
        return commit(session, local, clock, local, library, waits);
    }

    SyncState committed = commit(session, merged, clock, local, library, waits);
    if (!plan) return committed;
    // Set for an empty plan too: the twins were looked for and none is left to fold.
    _results.twinsSettled = true;
    if (plan->isEmpty()) return committed;

    step("fold");
    // The merger looks up row ids in the tables, so the merged rows have to be written before it
    // runs.
    LibraryTwinMerger(session).apply(*plan, DateTime::fromMillisecondsSinceEpoch(_wallClock(), true));
    _results.twinSummary = plan->summary();
    const LibrarySnapshot folded = readLibrary(session);
    // A copy, because the commit below clears or replaces _pending. The fold changed the tables by
    // SQL, so the library is read and stamped again, with the slots held by the first commit still
    // known.
    const std::vector<PendingWait> heldNow = _pending;
    const SyncState restamped = stampLocalChanges(committed, folded, _schema, clock, heldNow);
    return commit(session, restamped, clock, restamped, folded, heldNow);
}

}  // namespace bramet
