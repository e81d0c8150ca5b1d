#pragma once

// The sync engine's bookkeeping row: the single row (id 1) of
// "sync_local_state". SyncLocalStateStore is the one reader of that row as a
// value and the writer of its columns; the shadow store alone writes
// "shadow_seq" (and, moving a legacy shadow, "shadow", "last_hlc" and
// "needs_full"). Every write is one upsert that sets only the columns it is
// given, so the operations work in any order on a library that has no row
// yet. The read-then-write operations are not atomic by themselves: the
// engine calls them inside its transaction, or keeps one sync operation in
// flight at a time.
//
// The session forms run on the database worker (inside the caller's
// transaction when there is one); the task forms queue the same work on the
// worker from the main loop. Holds only the database; build one where needed.

#include <optional>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/domain/date_time.hpp"
#include "core/utils/task.hpp"
#include "features/sync/domain/json_value.hpp"
#include "features/sync/domain/pending_wait.hpp"

namespace bramet {

// The row as a value; the default value when there is no row.
struct SyncLocalState {
    // Text form of the greatest stamp this device issued or adopted.
    std::optional<std::string> lastHlc = std::nullopt;
    bool enabled = false;
    // The remote-seen object as stored (JSON text).
    std::optional<std::string> remoteSeen = std::nullopt;
    std::optional<std::string> uploadedName = std::nullopt;
    std::optional<std::string> uploadedHash = std::nullopt;
    std::optional<std::string> uploadedKey = std::nullopt;
    std::vector<PendingWait> pending = {};
    // UTC ISO-8601 text, as stored.
    std::optional<std::string> lastFullAt = std::nullopt;
    bool needsFull = false;
    // The row still holds a shadow of the earlier one-text layout.
    bool hasLegacyShadow = false;

    friend bool operator==(const SyncLocalState&, const SyncLocalState&) = default;
};

// The write of one nullable text column: absent keeps the column as it is;
// present sets it to the text, or to NULL for an empty optional.
using TextColumnWrite = std::optional<std::optional<std::string>>;
// The present NULL (std::nullopt alone would read as absent).
inline TextColumnWrite textColumnNull() { return std::optional<std::string>(); }
inline TextColumnWrite textColumn(std::string text) { return std::optional<std::string>(std::move(text)); }

// The transport columns a run writes after it exchanged files.
struct SyncTransportWrite {
    TextColumnWrite remoteSeen = std::nullopt;
    TextColumnWrite uploadedName = std::nullopt;
    TextColumnWrite uploadedHash = std::nullopt;
    TextColumnWrite uploadedKey = std::nullopt;
};

class SyncLocalStateStore {
public:
    // The reserved remote-seen key of the statistics memo.
    static constexpr std::string_view kStatsKey = "~stats";

    explicit SyncLocalStateStore(AppDatabase& database) : _database(&database) {}

    // Worker thread: the session forms.

    // Throws the SyncFormatError of PendingWaitCodec::decode for a "pending"
    // column that does not decode; nothing is repaired.
    static SyncLocalState load(DatabaseSession& session);
    // Writes "last_hlc" and, when given, "pending" (re-encoded canonically;
    // NULL when it holds no waits). Writes nothing when the stored stamp is
    // the same and the waits are equal in any order. Gives whether it wrote.
    static bool save(DatabaseSession& session, const std::string& lastHlc, const TextColumnWrite& pending = std::nullopt);
    // Writes the given columns; a given remote-seen object without "~stats"
    // keeps the stored memo.
    static void saveTransport(DatabaseSession& session, const SyncTransportWrite& write);
    // Stores the memo under "~stats" of the remote-seen object.
    static void saveStatsMemo(DatabaseSession& session, const JsonValue& memo);
    // The "~stats" object, or an empty map.
    static JsonValue loadStatsMemo(DatabaseSession& session);
    static void setEnabled(DatabaseSession& session, bool enabled);
    // "last_full_at" = the time in UTC ISO-8601, "needs_full" = false.
    static void markFullDone(DatabaseSession& session, const DateTime& at);
    static void markNeedsFull(DatabaseSession& session);
    // Reads only "enabled"; false without a row.
    static bool isEnabled(DatabaseSession& session);
    // Reads only whether "shadow" is set; false without a row.
    static bool hasLegacyShadow(DatabaseSession& session);

    // Main thread: the same on the database worker, answered on the main loop.
    Task<SyncLocalState> load() const;
    Task<bool> save(std::string lastHlc, TextColumnWrite pending = std::nullopt) const;
    Task<void> saveTransport(SyncTransportWrite write) const;
    Task<void> saveStatsMemo(JsonValue memo) const;
    Task<JsonValue> loadStatsMemo() const;
    Task<void> setEnabled(bool enabled) const;
    Task<void> markFullDone(DateTime at) const;
    Task<void> markNeedsFull() const;
    Task<bool> isEnabled() const;
    Task<bool> hasLegacyShadow() const;

    // A remote-seen text as an object: null, broken JSON and non-objects read
    // as an empty map. Pure.
    static JsonValue decodeRemoteSeen(const std::optional<std::string>& text);

private:
    AppDatabase* _database;
};

}  // namespace bramet
