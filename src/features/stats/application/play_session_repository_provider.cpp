/*
 * Wires the SQLite-backed play history to the scope's database and returns it as the abstract
 * type, so users of the provider depend on the interface alone.
 */
#include "features/stats/application/play_session_repository_provider.hpp"

#include "core/data/database/app_database.hpp"
#include "core/providers/app_providers.hpp"
#include "features/stats/data/sqlite_play_session_repository.hpp"

namespace bramet {

const Provider<PlaySessionRepository> playSessionRepositoryProvider{
    "playSessionRepository", [](ProviderScope& scope) -> std::shared_ptr<PlaySessionRepository> {
        return std::make_shared<SqlitePlaySessionRepository>(scope.get(appDatabaseProvider));
    }};

}  // namespace bramet
