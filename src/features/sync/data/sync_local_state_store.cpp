/*
 * Keeps this device's sync bookkeeping in a single database row, the one with id 1. The session
 * forms do the work and the Task forms at the end pass the same calls to the database worker.
 * Writes touch only the columns they name, so callers that handle different parts of the state do
 * not overwrite each other. The exception is remoteSeen, a JSON map that also carries the
 * statistics memo: saveTransport and saveStatsMemo both write it, so each reads the stored map and
 * merges inside one transaction.
 */
#include "features/sync/data/sync_local_state_store.hpp"

#include <utility>

#include "core/data/database/app_tables.hpp"
#include "features/sync/data/sync_database_task.hpp"
#include "features/sync/domain/json_reader.hpp"
#include "features/sync/domain/sync_errors.hpp"
#include "features/sync/domain/sync_time_text.hpp"

namespace bramet {

namespace {

const SyncLocalStateTableTable& localStateTable() {
    static const SyncLocalStateTableTable table;
    return table;
}

// Empty until the first write has created the row; readers must treat that as the default state.
std::optional<SyncLocalStateRow> localStateRow(DatabaseSession& session) {
    return session.selectSingle(localStateTable(), "id = 1");
}

// Every write is one upsert of row 1 with only the columns given: a missing
// row is created with the defaults of all the others. The id is always
// given: "id" is the table's rowid, whose default SQLite never applies, so an
// insert without it would add row 2 beside an existing row 1.
void upsertLocalState(DatabaseSession& session, SyncLocalStateTableCompanion columns) {
    columns.id = std::int64_t{1};
    session.upsert(localStateTable(), columns);
}

// TextColumnWrite has two levels. An empty outer value leaves the column as it is, an outer value
// holding nothing writes NULL, and one holding a text writes that text.
Value<std::optional<std::string>> localStateColumnOf(const TextColumnWrite& write) {
    if (!write) return {};
    return *write;
}

// The object with `key` set to `value` (replacing it in its place).
JsonValue localStateWithMember(const JsonValue& object, std::string_view key, JsonValue value) {
    // Anything but a map counts as an empty one. The new member goes at the end, and
    // JsonValue::map settles it with an earlier member of the same key.
    std::vector<JsonMember> members = object.isMap() ? object.asMap() : std::vector<JsonMember>{};
    members.emplace_back(std::string(key), std::move(value));
    return JsonValue::map(std::move(members));
}

}  // namespace

// Always gives a map, so callers can look up keys without further checks: NULL, text that does not
// parse and JSON of another type all read as empty.
JsonValue SyncLocalStateStore::decodeRemoteSeen(const std::optional<std::string>& text) {
    if (!text) return JsonValue::map({});
    try {
        JsonValue value = parseSyncJson(*text);
        if (value.isMap()) return value;
    } catch (const SyncFormatError&) {
        // A damaged memo of this device's own bookkeeping: read as empty.
    }
    return JsonValue::map({});
}

SyncLocalState SyncLocalStateStore::load(DatabaseSession& session) {
    auto row = localStateRow(session);
    if (!row) return {};
    SyncLocalState state;
    state.lastHlc = std::move(row->lastHlc);
    state.enabled = row->enabled;
    state.remoteSeen = std::move(row->remoteSeen);
    state.uploadedName = std::move(row->uploadedName);
    state.uploadedHash = std::move(row->uploadedHash);
    state.uploadedKey = std::move(row->uploadedKey);
    state.pending = PendingWaitCodec::decode(row->pending ? std::optional<std::string_view>(*row->pending)
                                                          : std::nullopt);
    state.lastFullAt = std::move(row->lastFullAt);
    state.needsFull = row->needsFull;
    // Only whether an old shadow text is there; the text itself is not passed on.
    state.hasLegacyShadow = row->shadow.has_value();
    return state;
}

// Returns whether anything was written. The current state is read in the same transaction as the
// write, so the comparison cannot go stale in between.
bool SyncLocalStateStore::save(DatabaseSession& session, const std::string& lastHlc, const TextColumnWrite& pending) {
    return session.transaction([&] {
        const SyncLocalState current = load(session);
        std::optional<std::string> pendingColumn;
        bool pendingChanged = false;
        if (pending) {
            const auto given = PendingWaitCodec::decode(
                *pending ? std::optional<std::string_view>(**pending) : std::nullopt);
            std::string encoded = PendingWaitCodec::encode(given);
            // Both sides go through the codec, so texts that decode to the same waits count as
            // equal. An empty list given over a NULL column is therefore no change.
            pendingChanged = encoded != PendingWaitCodec::encode(current.pending);
            // No waits is a NULL column, whatever text said so.
            if (!given.empty()) pendingColumn = std::move(encoded);
        }
        // Skips the write altogether when nothing differs.
        if (current.lastHlc == lastHlc && !pendingChanged) return false;
        SyncLocalStateTableCompanion columns;
        columns.lastHlc = std::optional<std::string>(lastHlc);
        // pendingColumn is still empty here when there are no waits, which writes NULL. When the
        // caller gave no `pending`, the column is not named and keeps its value.
        if (pending) columns.pending = std::move(pendingColumn);
        upsertLocalState(session, columns);
        return true;
    });
}

// The transport side may replace the remoteSeen map without knowing of the statistics memo inside
// it, so a stored memo is carried over into the new map.
void SyncLocalStateStore::saveTransport(DatabaseSession& session, const SyncTransportWrite& write) {
    session.transaction([&] {
        TextColumnWrite remoteSeen = write.remoteSeen;
        // Only a new text needs merging. A column not given stays untouched, and a write of NULL
        // clears the whole map, memo included.
        if (remoteSeen && *remoteSeen) {
            const JsonValue given = decodeRemoteSeen(*remoteSeen);
            // A map that brings the key itself wins over the stored memo.
            if (!given.find(kStatsKey)) {
                const auto row = localStateRow(session);
                const JsonValue stored = decodeRemoteSeen(row ? row->remoteSeen : std::nullopt);
                const JsonValue* memo = stored.find(kStatsKey);
                if (memo && !memo->isNull()) {
                    // Only this path encodes the text anew; with no memo to carry over, the
                    // caller's text is stored just as given.
                    remoteSeen = textColumn(canonicalJsonEncode(localStateWithMember(given, kStatsKey, *memo)));
                }
            }
        }
        SyncLocalStateTableCompanion columns;
        columns.remoteSeen = localStateColumnOf(remoteSeen);
        columns.uploadedName = localStateColumnOf(write.uploadedName);
        columns.uploadedHash = localStateColumnOf(write.uploadedHash);
        columns.uploadedKey = localStateColumnOf(write.uploadedKey);
        upsertLocalState(session, columns);
    });
}

// The reverse of the merge in saveTransport: the memo is replaced and the other members of the
// stored map are kept. A damaged map reads as empty, so afterwards it holds the memo alone.
void SyncLocalStateStore::saveStatsMemo(DatabaseSession& session, const JsonValue& memo) {
    session.transaction([&] {
        const auto row = localStateRow(session);
        const JsonValue stored = decodeRemoteSeen(row ? row->remoteSeen : std::nullopt);
        SyncLocalStateTableCompanion columns;
        columns.remoteSeen = std::optional<std::string>(canonicalJsonEncode(localStateWithMember(stored, kStatsKey, memo)));
        upsertLocalState(session, columns);
    });
}

JsonValue SyncLocalStateStore::loadStatsMemo(DatabaseSession& session) {
    const auto row = localStateRow(session);
    const JsonValue stored = decodeRemoteSeen(row ? row->remoteSeen : std::nullopt);
    const JsonValue* memo = stored.find(kStatsKey);
    // A missing memo, a null one and one that is not a map all come back as an empty map.
    if (memo && memo->isMap()) return *memo;
    return JsonValue::map({});
}

void SyncLocalStateStore::setEnabled(DatabaseSession& session, bool enabled) {
    SyncLocalStateTableCompanion columns;
    columns.enabled = enabled;
    upsertLocalState(session, columns);
}

// The time and the cleared flag go in one upsert, so the row never shows a finished full pass that
// is still asked for.
void SyncLocalStateStore::markFullDone(DatabaseSession& session, const DateTime& at) {
    SyncLocalStateTableCompanion columns;
    columns.lastFullAt = std::optional<std::string>(isoOf(at));
    columns.needsFull = false;
    upsertLocalState(session, columns);
}

// lastFullAt is left alone: asking for a new full pass does not erase when the last one ran.
void SyncLocalStateStore::markNeedsFull(DatabaseSession& session) {
    SyncLocalStateTableCompanion columns;
    columns.needsFull = true;
    upsertLocalState(session, columns);
}

// Reads the one column instead of going through load, which would also decode the pending waits.
// With no row yet, sync counts as off.
bool SyncLocalStateStore::isEnabled(DatabaseSession& session) {
    const auto rows = session.select("SELECT enabled FROM sync_local_state WHERE id = 1");
    return !rows.empty() && rows.front().readInt("enabled") != 0;
}

bool SyncLocalStateStore::hasLegacyShadow(DatabaseSession& session) {
    // The test is made in SQL, so a large shadow text is not read out just to learn that it
    // exists.
    const auto rows = session.select("SELECT shadow IS NOT NULL AS legacy FROM sync_local_state WHERE id = 1");
    return !rows.empty() && rows.front().readInt("legacy") != 0;
}

Task<SyncLocalState> SyncLocalStateStore::load() const {
    return syncDatabaseTask(*_database, [](DatabaseSession& s) { return load(s); });
}

Task<bool> SyncLocalStateStore::save(std::string lastHlc, TextColumnWrite pending) const {
    // Arguments are taken by value and moved into the closure, because the worker may run it after
    // this call has returned. The other Task forms with arguments do the same.
    return syncDatabaseTask(*_database, [lastHlc = std::move(lastHlc), pending = std::move(pending)](
                                            DatabaseSession& s) { return save(s, lastHlc, pending); });
}

Task<void> SyncLocalStateStore::saveTransport(SyncTransportWrite write) const {
    return syncDatabaseTask(*_database, [write = std::move(write)](DatabaseSession& s) { saveTransport(s, write); });
}

Task<void> SyncLocalStateStore::saveStatsMemo(JsonValue memo) const {
    return syncDatabaseTask(*_database, [memo = std::move(memo)](DatabaseSession& s) { saveStatsMemo(s, memo); });
}

Task<JsonValue> SyncLocalStateStore::loadStatsMemo() const {
    return syncDatabaseTask(*_database, [](DatabaseSession& s) { return loadStatsMemo(s); });
}

Task<void> SyncLocalStateStore::setEnabled(bool enabled) const {
    return syncDatabaseTask(*_database, [enabled](DatabaseSession& s) { setEnabled(s, enabled); });
}

Task<void> SyncLocalStateStore::markFullDone(DateTime at) const {
    return syncDatabaseTask(*_database, [at](DatabaseSession& s) { markFullDone(s, at); });
}

Task<void> SyncLocalStateStore::markNeedsFull() const {
    return syncDatabaseTask(*_database, [](DatabaseSession& s) { markNeedsFull(s); });
}

Task<bool> SyncLocalStateStore::isEnabled() const {
    return syncDatabaseTask(*_database, [](DatabaseSession& s) { return isEnabled(s); });
}

Task<bool> SyncLocalStateStore::hasLegacyShadow() const {
    return syncDatabaseTask(*_database, [](DatabaseSession& s) { return hasLegacyShadow(s); });
}

}  // namespace bramet
