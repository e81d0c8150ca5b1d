/*
 * Checks how the providers over one library database feed each other: the score list fills the
 * memory cache and serves deletions, and the current collection's scores and resume entry load
 * from the same data. Values arrive asynchronously, so each test pumps the main loop until they
 * are there before reading them.
 */
#include "features/songs/presentation/library_providers.hpp"

#include <gtest/gtest.h>

#include "core/providers/app_providers.hpp"
#include "features/songs/presentation/providers/score_memory_cache.hpp"
#include "features/collections/presentation/collection_providers.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/covers/presentation/cover_art_providers.hpp"

namespace bramet {
namespace {

// The holders read through one scope over a library file.
struct ScopedLibrary {
    test::ScoreLibrary lib;
    // The fixture owns the database, so this pointer's deleter does nothing. Members are destroyed
    // in reverse order, which ends the scope before the database it reads.
    std::shared_ptr<AppDatabase> db{lib.db.get(), [](AppDatabase*) {}};
    ProviderScope scope{{appDatabaseProvider.overrideWithValue(db)}};
};

TEST(LibraryProviders, TheListSeedsTheCacheOnlyOnceTheCacheExists) {
    ScopedLibrary s;
    auto id = s.lib.addSong({.uuid = "a", .title = "A"});
    s.lib.addVersion(id, {.uuid = "a1", .type = "pdf", .pdfPath = "/a.pdf"});

    auto& list = s.scope.get(scoreListControllerProvider);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return list.value().hasData(); }));
    // Drains the remaining work, so a cache wrongly created by the list would exist by now. The
    // check uses exists because get would create it.
    test::pumpPending(nullptr);
    EXPECT_FALSE(s.scope.exists(scoreMemoryCacheProvider));

    auto& cache = s.scope.get(scoreMemoryCacheProvider);
    s.lib.execute("UPDATE songs SET title = 'B'");
    // The wait ends at the first entry found, so the cache must never have held the old title "A".
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return cache.find("a1") != nullptr; }));
    EXPECT_EQ(cache.find("a1")->title(), "B");

    // A commit drops the versions from the cover requests, and a deletion from the cache.
    s.scope.get(coverArtAutoFetchRequestProvider).request("a1");
    // The entry leaves the cache at this step, before the commit; the returned deletions are what
    // the commit needs.
    auto pending = s.lib.await<std::vector<PendingDeletion>>([&](auto d) { list.deleteSongs({"a"}, d); });
    EXPECT_EQ(cache.find("a1"), nullptr);
    s.lib.await<std::monostate>([&](auto d) { list.commitDeletions(pending, d); });
    EXPECT_FALSE(s.scope.get(coverArtAutoFetchRequestProvider).contains("a1"));
}

TEST(LibraryProviders, TheCurrentCollectionHoldersFollowTheList) {
    ScopedLibrary s;
    auto id = s.lib.addSong({.uuid = "a", .title = "A"});
    s.lib.addVersion(id, {.uuid = "a1", .accessedMs = 5'000});
    auto& scores = s.scope.get(currentCollectionScoresProvider);
    auto& resume = s.scope.get(currentCollectionResumeProvider);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return scores.value().hasData() && resume.value().hasData(); }));
    EXPECT_EQ((*scores.value().value())->size(), 1u);
    // Loaded data may still hold no resume entry, so this is checked before the next line
    // dereferences it.
    ASSERT_TRUE(*resume.value().value());
    EXPECT_EQ((*resume.value().value())->uuid(), "a1");
    EXPECT_TRUE(s.scope.get(collectionsProvider).value().hasData() ||
                test::pumpUntil(nullptr, [&] { return s.scope.get(collectionsProvider).value().hasData(); }));
}

}  // namespace
}  // namespace bramet
