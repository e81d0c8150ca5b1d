/*
 * Measures, cleans and checks the database in one queued job, then compacts it if the check
 * passed. optimize only hands optimizeOn to the database with a pointer to this service, which
 * must therefore outlive the queued work.
 */
#include "core/data/services/database_maintenance_service.hpp"

namespace bramet {

DatabaseMaintenanceService::DatabaseMaintenanceService(AppDatabase& database, TombstonePurgeService::Clock clock)
    : _database(database), _clock(std::move(clock)) {}

std::future<DatabaseOptimizationResult> DatabaseMaintenanceService::optimize() {
    return _database.run([this](DatabaseSession& session) { return optimizeOn(session); });
}

std::int64_t DatabaseMaintenanceService::usedBytes(DatabaseSession& session) {
    return session.select("SELECT page_count * page_size AS bytes FROM pragma_page_count(), pragma_page_size()")
        .front()
        .readInt("bytes");
}

DatabaseOptimizationResult DatabaseMaintenanceService::optimizeOn(DatabaseSession& session) {
    DatabaseOptimizationResult result;
    result.bytesBefore = usedBytes(session);
    // Comes before VACUUM so that the space freed by the emptied texts is given back in the same
    // run.
    TombstonePurgeService(_database, TombstonePurgeService::kDefaultRetention, _clock).emptyTombstoneTextsOn(session);

    std::vector<std::string> findings;
    for (const auto& row : session.select("PRAGMA integrity_check")) {
        const SqlValue& value = row.at(std::size_t{0});
        if (const auto* text = std::get_if<std::string>(&value)) {
            findings.push_back(*text);
        } else {
            findings.push_back(describeSqlValue(value));
        }
    }
    // SQLite reports a sound file as a single row "ok"; anything else, even no row at all, is not
    // taken as that answer.
    if (!(findings.size() == 1 && findings.front() == "ok")) result.integrityIssues = std::move(findings);

    if (result.integrityIssues.empty()) {
        session.execute("VACUUM");
        session.execute("ANALYZE");
        // Last, because VACUUM and ANALYZE themselves write to the WAL.
        session.select("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    result.bytesAfter = usedBytes(session);
    return result;
}

}  // namespace bramet
