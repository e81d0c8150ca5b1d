// Whether the synced online library is on, as the cloud holders ask it: read
// from the sync state row at each call, off while no row exists.

#include <gtest/gtest.h>

#include "core/data/database/app_database.hpp"
#include "core/data/database/database_connection.hpp"
#include "core/data/network/main_loop_wait.hpp"
#include "core/providers/app_providers.hpp"
#include "features/backup/application/cloud/cloud_providers.hpp"
#include "support/test_paths.hpp"

namespace bramet {
namespace {

bool ask(ProviderScope& scope) {
    auto task = scope.get(libraryOnlineActiveProvider)();
    runUntilDone(task);
    return task.result();
}

TEST(LibraryOnlineActive, FollowsTheSyncStateRowAndIsOffWithoutOne) {
    test::TempDir dir;
    auto db = std::make_shared<AppDatabase>(openDatabaseConnection(dir.path()));
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db)}};
    EXPECT_FALSE(ask(scope)) << "no row yet";

    db->run([](DatabaseSession& s) { s.execute("INSERT INTO sync_local_state (id, enabled) VALUES (1, 1)"); }).get();
    EXPECT_TRUE(ask(scope));
    db->run([](DatabaseSession& s) { s.execute("UPDATE sync_local_state SET enabled = 0"); }).get();
    EXPECT_FALSE(ask(scope)) << "read again at each call";
}

TEST(LibraryOnlineActive, AScopeWithoutADatabaseAnswersOff) {
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(std::shared_ptr<AppDatabase>())}};
    EXPECT_FALSE(ask(scope));
}

}  // namespace
}  // namespace bramet
