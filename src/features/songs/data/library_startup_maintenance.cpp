#include "features/songs/data/library_startup_maintenance.hpp"

#include <fmt/format.h>

#include "core/logging/app_logger.hpp"

namespace bramet {

void runLibraryStartupMaintenance(SqliteScoreRepository& repository, TombstonePurgeService purgeService,
                                  std::function<void()> finished) {
    AppDatabase* database = &repository.database();
    GMainContext* context = repository.context();
    SqliteScoreRepository* scores = &repository;
    repository.commitAbandonedDeletions([database, context, scores, purgeService = std::move(purgeService),
                                         finished = std::move(finished)](Outcome<std::monostate> outcome) mutable {
        if (!outcome.ok()) {
            AppLogger::warning(fmt::format("Abandoned deletions cleanup failed: {}", outcome.errorMessage()),
                               "Database");
        }
        // Copies a draft made and a crash left behind; the sweep logs what it removed.
        scores->removeUnnamedCopies(kUnnamedCopyGrace, [](Outcome<int> swept) {
            if (!swept.ok()) {
                AppLogger::warning(fmt::format("Unnamed copies cleanup failed: {}", swept.errorMessage()), "Database");
            }
        });
        // The purge logs its own outcome on the worker; the connection
        // runs its work in order, so the empty job below answers after it.
        (void)runStartupTombstoneMaintenance(purgeService);
        if (!finished) return;
        database->runThen([](DatabaseSession&) {},
                          [finished = std::move(finished)](Outcome<std::monostate>) { finished(); }, context);
    });
}

}  // namespace bramet
