/*
 * Supplies usage analytics with its figures and import events. The reporter gets three sources,
 * each of which fetches its repository or database only when called and answers with a Task.
 * Sources and import callbacks keep a plain pointer to the scope, so the scope must outlive them.
 */
#include "core/providers/analytics_providers.hpp"

#include "core/data/database/app_database.hpp"
#include "core/providers/app_providers.hpp"
#include "features/songs/data/score_repository.hpp"

namespace bramet {

namespace {

// Turns a callback-style query into a Task. The callback keeps a copy of the completer, so an
// answer can arrive after this function has returned; a failed outcome becomes the task's error.
template <typename T>
Task<T> answerOf(std::function<void(RepositoryDone<T>)> ask) {
    Completer<T> completer;
    auto task = completer.task();
    ask([completer](Outcome<T> outcome) mutable {
        if (outcome.ok()) {
            completer.complete(std::move(outcome.value()));
        } else {
            completer.fail(outcome.error());
        }
    });
    return task;
}

}  // namespace

const Provider<AnalyticsReporter> analyticsReporterProvider{
    "analyticsReporter", [](ProviderScope& scope) {
        // The stores are reached at the first report, not here: the root
        // chain builds the reporter before any screen needs the database.
        ProviderScope* s = &scope;
        AnalyticsReporter::Sources sources;
        sources.countSongs = [s] {
            auto scores = s->share(scoreRepositoryProvider);
            return answerOf<std::int64_t>([scores](RepositoryDone<std::int64_t> done) { scores->countSongs(std::move(done)); });
        };
        // The setlist and sync stores are read directly until they have holders of their own.
        sources.countSetlists = [s] {
            auto database = s->share(appDatabaseProvider);
            return answerOf<std::int64_t>([database](RepositoryDone<std::int64_t> done) {
                database->runThen(
                    [](DatabaseSession& session) -> std::int64_t {
                        // Soft-deleted setlists keep their row with deleted_at set, so they are
                        // left out of the count.
                        auto rows = session.select("SELECT COUNT(*) AS n FROM setlists WHERE deleted_at IS NULL");
                        return rows.empty() ? 0 : rows.front().readInt("n");
                    },
                    std::move(done));
            });
        };
        sources.syncEnabled = [s] {
            auto database = s->share(appDatabaseProvider);
            return answerOf<bool>([database](RepositoryDone<bool> done) {
                database->runThen(
                    [](DatabaseSession& session) -> bool {
                        // Reads the row with the lowest id. An empty table, as before sync was
                        // ever set up, counts as disabled, and a nonzero value counts as enabled.
                        auto rows = session.select("SELECT enabled FROM sync_local_state ORDER BY id LIMIT 1");
                        return !rows.empty() && rows.front().readInt("enabled") != 0;
                    },
                    std::move(done));
            });
        };
        return std::make_shared<AnalyticsReporter>(analyticsOf(&scope), std::move(sources));
    }};

// Each callback looks up the reporter or analytics service when it is called, so making this
// bundle does not build the reporter.
ImportReports importReportsOf(ProviderScope& scope) {
    ProviderScope* s = &scope;
    return ImportReports{
        .beginAttribution = [s](ImportAttribution attribution) { beginImportAttribution(s, attribution); },
        .songsImported =
            [s](std::int64_t count, ImportVia via, ImportOrigin origin) {
                s->get(analyticsReporterProvider).songsAdded(count, via, true, origin);
            },
        .importFailed = [s](ImportVia via, ImportError error) { importFailed(*analyticsOf(s), via, error); },
    };
}

}  // namespace bramet
