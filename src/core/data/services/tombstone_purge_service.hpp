#pragma once

// Removes the tombstones (rows stamped with deleted_at) whose deletion is
// older than the retention, and empties the texts of deleted versions. The
// rows stay that long so sync and backups can pass the deletion on.
//
// Times are compared as instants (julianday), never as texts: stored stamps
// mix the "Z" and the " +hh:mm" forms, which do not sort as text.
//
// Main thread: the operations queue their work on the main connection and
// give futures; the work itself runs on the connection's worker.

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/domain/date_time.hpp"

namespace bramet {

class TombstonePurgeService {
public:
    static constexpr std::chrono::seconds kDefaultRetention{7'776'000};  // 90 days
    // A deletion younger than this may still be pending: its "Undo" notice
    // shows for seconds, but queued notices, a window in the background or
    // a suspended machine stretch that, and emptying its text would bring
    // the song back without it. Texts of older tombstones go at the next
    // start or optimisation; waiting costs nothing.
    static constexpr std::chrono::seconds kPendingDeletionGrace{3'600};

    using Clock = std::function<DateTime()>;

    // `clock` gives the app's current (local) time.
    explicit TombstonePurgeService(AppDatabase& database, std::chrono::seconds retention = kDefaultRetention,
                                   Clock clock = {});

    // Rows removed from scores, songs, setlists, tags, collections and
    // setlist_tags, in one transaction.
    std::future<std::int64_t> purge();
    // Versions deleted more than kPendingDeletionGrace ago that lost their
    // text, search text and tab flag.
    std::future<std::int64_t> emptyTombstoneTexts();

    // Worker-side forms, for callers already on the connection.
    std::int64_t purgeOn(DatabaseSession& session) const;
    std::int64_t emptyTombstoneTextsOn(DatabaseSession& session) const;

    std::chrono::seconds retention() const { return _retention; }
    AppDatabase& database() const { return _database; }

private:
    // The instant `age` before the clock's now, in the clock's form (local or UTC).
    std::string cutoffBefore(std::chrono::seconds age) const;
    // Runs one raw update or delete and tells the watchers of `table` only
    // when a row changed.
    static std::int64_t updateNotifyingIfChanged(DatabaseSession& session, std::string_view sql,
                                                 const std::vector<SqlValue>& args, std::string_view table);

    AppDatabase& _database;
    std::chrono::seconds _retention;
    Clock _clock;
};

// The start-up maintenance after the commit of pending deletions: the purge,
// then the emptying of tombstone texts, each outcome logged with the tag
// "Database"; a failure is a warning and nothing more. Queued on the main
// connection; nobody needs to wait for the future. The database must outlive
// the job (it lives as long as the process).
std::future<void> runStartupTombstoneMaintenance(const TombstonePurgeService& service);

}  // namespace bramet
