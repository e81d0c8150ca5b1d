#pragma once

// The shadow: this device's copy of the synced state, every row it knows
// (alive and deleted), kept in "sync_shadow_rows" as the row's state-file
// text (byte for byte its text inside a state file) plus, per row, its alive
// flag, the blob keys an alive row names and the sequence number of the
// write that stored it; the references between rows sit in
// "sync_shadow_refs". So a run loads only the rows it needs, writes back only
// the changed ones, finds the rows that point at a row without decoding, and
// builds its state file by joining stored texts. Each write is one
// transaction (a savepoint inside the caller's, or the caller's own for a
// store made by joiningOpenTransaction) and raises the shadow sequence number
// ("sync_local_state"."shadow_seq") by one; the store is its only writer.
// Id lists go to the database 400 uuids at a time.
//
// The session forms run on the database worker; the task forms queue the
// same work there from the main loop. Holds the database and the schema;
// build one where needed.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/utils/task.hpp"
#include "features/sync/domain/forgotten_devices.hpp"
#include "features/sync/domain/row_id.hpp"
#include "features/sync/domain/sync_device_info.hpp"
#include "features/sync/domain/sync_schema.hpp"
#include "features/sync/domain/sync_state.hpp"

namespace bramet {

// One stored reference: `from`'s `field` names `to`.
struct ShadowRef {
    RowId from;
    std::string field;
    RowId to;

    friend bool operator==(const ShadowRef&, const ShadowRef&) = default;
    // "ShadowRef(<from>.<field> -> <to>)"
    std::string toString() const;
};

// How the stored rows stand, read without their texts: their number, the
// sum of their sequence numbers and of their texts' byte lengths. Tells a
// shadow held in memory from a stored one written or edited since.
struct SyncShadowFootprint {
    std::int64_t rows = 0;
    std::int64_t seqs = 0;
    std::int64_t bytes = 0;

    friend bool operator==(const SyncShadowFootprint&, const SyncShadowFootprint&) = default;
};

// Whether refsTo keeps references whose referring row is dead or missing.
enum class ShadowRefsFrom { aliveRows, anyRow };

class SyncShadowStore {
public:
    // At most this many uuids in one IN list, and rows in one batch.
    static constexpr std::size_t kSliceSize = 400;

    explicit SyncShadowStore(AppDatabase& database, const SyncSchema& schema = brametSyncSchema())
        : _database(&database), _schema(&schema) {}
    // For work that only ever runs on the worker with a session at hand.
    explicit SyncShadowStore(const SyncSchema& schema = brametSyncSchema()) : _database(nullptr), _schema(&schema) {}

    // The same store, whose writes inside a transaction the caller has open
    // run in it without a savepoint of their own. Only for a caller that
    // lets every throw of a write roll its whole transaction back: then the
    // savepoint undoes nothing the caller's rollback would not, and it is
    // costly, as SQLite copies every page the write changes into an
    // in-memory journal kept until the savepoint ends. With no transaction
    // open a write opens its own.
    SyncShadowStore joiningOpenTransaction() const {
        SyncShadowStore joined = *this;
        joined._joinOpenTransaction = true;
        return joined;
    }

    // Worker thread: the session forms.

    // A row text that does not decode fails with the codec's SyncFormatError
    // naming the row; nothing is changed.
    SyncState loadAll(DatabaseSession& session) const;
    // The stored rows among `ids`; ids without a shadow row are absent.
    SyncRowMap loadRows(DatabaseSession& session, const std::vector<RowId>& ids) const;
    // Stores the rows under a new sequence number; an empty map does nothing.
    void saveRows(DatabaseSession& session, const SyncRowMap& rows) const;
    // The shadow becomes exactly `state` (an empty one too, under a new
    // number); rows stored already with the same text are not rewritten and
    // keep the number of the write that last changed them.
    void replaceAll(DatabaseSession& session, const SyncState& state) const;
    // 0 without a "sync_local_state" row.
    std::int64_t seq(DatabaseSession& session) const;
    std::int64_t count(DatabaseSession& session) const;
    SyncShadowFootprint footprint(DatabaseSession& session) const;
    // A stamped last HLC, or at least one row.
    bool exists(DatabaseSession& session) const;
    // This device's state-file text from the stored row texts, equal byte
    // for byte to SyncStateCodec::encode of the loaded state.
    std::string assembleText(DatabaseSession& session, const std::optional<SyncDeviceInfo>& device,
                             const ForgottenMap& forgotten = {}) const;
    std::vector<ShadowRef> refsOf(DatabaseSession& session, const std::vector<RowId>& ids) const;
    std::vector<ShadowRef> refsTo(DatabaseSession& session, const std::vector<RowId>& targets,
                                  ShadowRefsFrom from = ShadowRefsFrom::aliveRows) const;
    // The alive rows whose blobs name one of the keys.
    std::set<RowId> aliveRowsNaming(DatabaseSession& session, const std::set<std::string>& keys) const;
    // Every text and file key named by an alive row.
    std::set<std::string> aliveBlobHashes(DatabaseSession& session) const;
    // Moves a shadow of the earlier one-text layout into the tables, raises
    // "last_hlc" to its greatest stamp and owes a full pass; nothing without one.
    void migrateLegacyIfNeeded(DatabaseSession& session) const;

    // Main thread: the same on the database worker, answered on the main
    // loop. Need the database given at construction.
    Task<SyncState> loadAll() const;
    Task<SyncRowMap> loadRows(std::vector<RowId> ids) const;
    Task<void> saveRows(SyncRowMap rows) const;
    Task<void> replaceAll(SyncState state) const;
    Task<std::int64_t> seq() const;
    Task<std::int64_t> count() const;
    Task<bool> exists() const;
    Task<std::string> assembleText(std::optional<SyncDeviceInfo> device, ForgottenMap forgotten = {}) const;
    Task<std::vector<ShadowRef>> refsOf(std::vector<RowId> ids) const;
    Task<std::vector<ShadowRef>> refsTo(std::vector<RowId> targets,
                                        ShadowRefsFrom from = ShadowRefsFrom::aliveRows) const;
    Task<std::set<RowId>> aliveRowsNaming(std::set<std::string> keys) const;
    Task<std::set<std::string>> aliveBlobHashes() const;
    Task<void> migrateLegacyIfNeeded() const;

    // The "blobs" column of a row: {"text":…,"files":[…]} or none. Pure.
    std::optional<std::string> blobsOf(const RowId& id, const SyncRow& row) const;
    // The references of a row by the schema: (field, target). Pure.
    std::vector<std::pair<std::string, RowId>> refsOfRow(const RowId& id, const SyncRow& row) const;

private:
    AppDatabase& database() const;
    void writeRow(DatabaseSession& session, const RowId& id, const SyncRow& row, std::string text,
                  std::int64_t seq) const;
    std::int64_t bumpSeq(DatabaseSession& session) const;
    template <typename F>
    void inWriteTransaction(DatabaseSession& session, F&& body) const;

    AppDatabase* _database;
    const SyncSchema* _schema;
    bool _joinOpenTransaction = false;
};

}  // namespace bramet
