/*
 * Checks that library filters outlive the provider scope that held them. While a restorer lives,
 * changes to the filters are written to the store under "filters". A new restorer on the same
 * store puts them back from the main loop, not during its own construction, so the tests run the
 * loop before looking.
 */
#include "features/library/presentation/library_filters_restorer.hpp"

#include <gtest/gtest.h>

#include "core/presentation/restoration_store.hpp"
#include "features/library/presentation/library_filters_notifier.hpp"
#include "support/main_loop_pump.hpp"

namespace bramet {
namespace {

LibraryFilters someFilters() {
    LibraryFilters filters;
    filters.keys = {2, 9};
    filters.tags = {"rock"};
    return filters;
}

// Runs what is ready and returns without blocking, since FALSE means no waiting for new events.
void runPending() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Two roots in turn on one store, as when the root is built again within a run.
TEST(LibraryFiltersRestorer, ActiveFiltersComeBackInTheNextRootAndNoneAreKeptWhenCleared) {
    auto store = std::make_shared<RestorationStore>();
    {
        ProviderScope scope{{restorationStoreProvider.overrideWithValue(store)}};
        // Kept in a variable because the writing lasts only as long as the restorer; declared
        // after the scope, it is destroyed first.
        auto restorer = makeLibraryFiltersRestorer(scope);
        scope.get(libraryFiltersProvider).set(someFilters());
        // No loop run in between: the write happens within set itself.
        EXPECT_EQ(store->read("filters"), someFilters().toJson());
    }
    {
        ProviderScope scope{{restorationStoreProvider.overrideWithValue(store)}};
        auto restorer = makeLibraryFiltersRestorer(scope);
        EXPECT_TRUE(scope.get(libraryFiltersProvider).value() == LibraryFilters::empty()) << "restored only when idle";
        runPending();
        EXPECT_TRUE(scope.get(libraryFiltersProvider).value() == someFilters());

        scope.get(libraryFiltersProvider).clear();
        EXPECT_FALSE(store->read("filters").has_value()) << "inactive filters are never written";
    }
}

TEST(LibraryFiltersRestorer, ARestorerGoneBeforeTheLoopIsIdleRestoresNothing) {
    auto store = std::make_shared<RestorationStore>();
    store->write("filters", someFilters().toJson());
    ProviderScope scope{{restorationStoreProvider.overrideWithValue(store)}};
    // The restorer is destroyed at once, with its restore still waiting for the loop; that waiting
    // work must then do nothing.
    makeLibraryFiltersRestorer(scope).reset();
    runPending();
    EXPECT_TRUE(scope.get(libraryFiltersProvider).value() == LibraryFilters::empty());
}

}  // namespace
}  // namespace bramet
