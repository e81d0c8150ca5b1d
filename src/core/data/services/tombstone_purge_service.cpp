/*
 * Deletes rows whose deletion stamp lies before a cutoff, and clears the text columns of deleted
 * scores. The queued forms hand the work to the database's runner; the forms ending in On do it on
 * the session they are given, and the start-up job runs those two in turn. Both get their limit
 * from cutoffBefore, which reads the clock when the work runs, not when it is queued.
 */
#include "core/data/services/tombstone_purge_service.hpp"

#include <fmt/format.h>

#include "core/data/database/date_time_codec.hpp"
#include "core/logging/app_logger.hpp"

namespace bramet {

// An empty clock is replaced here, so cutoffBefore can call _clock unchecked; calling an empty
// std::function would throw.
TombstonePurgeService::TombstonePurgeService(AppDatabase& database, std::chrono::seconds retention, Clock clock)
    : _database(database),
      _retention(retention),
      _clock(clock ? std::move(clock) : Clock([] { return DateTime::nowLocal(); })) {}

std::future<std::int64_t> TombstonePurgeService::purge() {
    // The job captures this, so the service has to live until the future is ready.
    return _database.run([this](DatabaseSession& session) { return purgeOn(session); });
}

std::future<std::int64_t> TombstonePurgeService::emptyTombstoneTexts() {
    return _database.run([this](DatabaseSession& session) { return emptyTombstoneTextsOn(session); });
}

std::string TombstonePurgeService::cutoffBefore(std::chrono::seconds age) const {
    DateTime now = _clock();
    DateTime cutoff = DateTime::local(now.instant() - std::chrono::duration_cast<std::chrono::microseconds>(age));
    if (now.isUtc()) cutoff = cutoff.toUtc();
    return dateTimeToSql(cutoff);
}

std::int64_t TombstonePurgeService::purgeOn(DatabaseSession& session) const {
    // One cutoff serves all the statements. With the 90-day default, a row stamped 91 days ago
    // goes and one stamped 89 days ago stays.
    const std::vector<SqlValue> args{cutoffBefore(_retention)};
    // For a stamp it cannot read, julianday gives NULL; the comparison is then not true and the
    // row stays.
    constexpr std::string_view kExpired = "deleted_at IS NOT NULL AND julianday(deleted_at) < julianday(?)";

    return session.transaction([&] {
        std::int64_t removed = 0;
        // Versions first, so their songs are free; songs and setlists before
        // their collections.
        removed += session.deleteWhere(_database.scoresTable(), kExpired, args);
        // Any version row still present holds its song back, whether live or a tombstone too young
        // to go. The song waits for a later purge.
        removed += updateNotifyingIfChanged(
            session,
            "DELETE FROM songs WHERE deleted_at IS NOT NULL AND julianday(deleted_at) < julianday(?) AND "
            "NOT EXISTS (SELECT 1 FROM scores WHERE scores.song_id = songs.id)",
            args, "songs");
        removed += session.deleteWhere(_database.setlistsTable(), kExpired, args);
        removed += session.deleteWhere(_database.tagsTable(), kExpired, args);
        removed += updateNotifyingIfChanged(
            session,
            "DELETE FROM collections WHERE deleted_at IS NOT NULL AND julianday(deleted_at) < julianday(?) AND "
            "NOT EXISTS (SELECT 1 FROM songs WHERE songs.collection_id = collections.id) AND "
            "NOT EXISTS (SELECT 1 FROM setlists WHERE setlists.collection_id = collections.id)",
            args, "collections");
        removed += session.deleteWhere(_database.setlistTagsTable(), kExpired, args);
        return removed;
    });
}

std::int64_t TombstonePurgeService::emptyTombstoneTextsOn(DatabaseSession& session) const {
    // The last condition leaves out rows already emptied, so a repeated run does not count or
    // rewrite them.
    return updateNotifyingIfChanged(
        session,
        "UPDATE scores SET text_raw_chord_pro = NULL, search_text = NULL, has_tab = 0 WHERE deleted_at IS NOT NULL "
        "AND julianday(deleted_at) < julianday(?) AND (text_raw_chord_pro IS NOT NULL OR search_text IS NOT NULL)",
        {cutoffBefore(kPendingDeletionGrace)}, "scores");
}

std::int64_t TombstonePurgeService::updateNotifyingIfChanged(DatabaseSession& session, std::string_view sql,
                                                             const std::vector<SqlValue>& args,
                                                             std::string_view table) {
    // The table name is not taken from the SQL, so callers must name the table their statement
    // writes.
    return session.execute(sql, args, TableSet{std::string(table)});
}

std::future<void> runStartupTombstoneMaintenance(const TombstonePurgeService& service) {
    // The job holds its own copy of the service, so the caller's object may go first; the copy
    // refers to the same database.
    return service.database().run([service](DatabaseSession& session) {
        // Both steps share one try: if the purge throws, the emptying is skipped as well.
        try {
            std::int64_t purged = service.purgeOn(session);
            if (purged > 0) AppLogger::info(fmt::format("Purged {} expired tombstones", purged), "Database");
            std::int64_t emptied = service.emptyTombstoneTextsOn(session);
            if (emptied > 0) AppLogger::info(fmt::format("Emptied {} tombstone texts", emptied), "Database");
        } catch (const std::exception& e) {
            AppLogger::warning(fmt::format("Tombstone purge failed: {}", e.what()), "Database");
        }
    });
}

}  // namespace bramet
