#pragma once

// Housekeeping of the library file on request (backup and restore screen):
// empties deleted versions' texts, checks integrity and, only on a sound
// file, compacts it, refreshes planner statistics and truncates the WAL.
// VACUUM rewrites every page, so on a damaged file it could spread the
// damage; such a file is reported and left alone.
//
// Main thread: `optimize` queues its work on the main connection.

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "core/data/database/app_database.hpp"
#include "core/data/services/tombstone_purge_service.hpp"

namespace bramet {

struct DatabaseOptimizationResult {
    std::vector<std::string> integrityIssues;  // empty when the check said "ok"
    std::int64_t bytesBefore = 0;
    std::int64_t bytesAfter = 0;

    bool isHealthy() const { return integrityIssues.empty(); }
    bool operator==(const DatabaseOptimizationResult&) const = default;
};

class DatabaseMaintenanceService {
public:
    // `clock` is handed to the emptying of tombstone texts.
    explicit DatabaseMaintenanceService(AppDatabase& database, TombstonePurgeService::Clock clock = {});

    std::future<DatabaseOptimizationResult> optimize();
    DatabaseOptimizationResult optimizeOn(DatabaseSession& session);

    // Page count times page size.
    static std::int64_t usedBytes(DatabaseSession& session);

private:
    AppDatabase& _database;
    TombstonePurgeService::Clock _clock;
};

}  // namespace bramet
