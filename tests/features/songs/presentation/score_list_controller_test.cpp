/*
 * Runs the score list controller and the library's first page against a real database fixture
 * whose jobs finish on a worker and report back through the main loop. Tests therefore pump until
 * a counter or value changes, and call settle when they must show that nothing more arrives.
 * ListHarness stands in for the surroundings: plain sets play the cache and the cover requests,
 * and logs record holds and refreshing flags in order.
 */
#include "features/songs/presentation/score_list_controller.hpp"

#include <gtest/gtest.h>
#include <sigc++/connection.h>

#include "core/data/database/main_loop_post.hpp"
#include "features/songs/data/score_library_fixture.hpp"
#include "features/songs/presentation/library_first_page.hpp"

namespace bramet {
namespace {

using test::ScoreLibrary;

// Lets queued worker jobs and the main-loop deliveries behind them finish.
void settle(ScoreLibrary& lib) {
    // The empty job returns once the jobs queued before it are done, and the posted callback then
    // shows that the main loop has caught up. One round is not enough, since a delivery may queue
    // another read whose result needs a further round.
    for (int round = 0; round < 3; ++round) {
        lib.db->run([](DatabaseSession&) {}).get();
        bool reached = false;
        postToMainContext(nullptr, [&] { reached = true; });
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return reached; }));
    }
}

// A library holder with recording side effects and hold registry.
struct ListHarness {
    // The lambdas capture this, so a harness must stay where it was built. With withCache false
    // the two cache effects stay empty functions, which the controller has to accept.
    explicit ListHarness(ScoreLibrary& lib, bool withCache = true) {
        LibraryListSideEffects effects;
        if (withCache) {
            effects.seedCache = [this](const std::vector<Score>& s) {
                ++seedings;
                for (const auto& score : s) cache.insert(score.uuid());
            };
            effects.evictFromCache = [this](const std::vector<std::string>& uuids) {
                for (const auto& u : uuids) cache.erase(u);
            };
        }
        effects.dropCoverRequests = [this](const std::vector<std::string>& uuids) {
            for (const auto& u : uuids) requests.erase(u);
        };
        // Both logs are connected before the controller exists, so they also catch what its
        // construction sets off.
        holdChanges = holds.signalChanged().connect([this] { holdLog.push_back(holds.openReasons()); });
        refreshLog = refreshing.state().signalChanged().connect([this](bool v) { flags.push_back(v); });
        controller = std::make_unique<ScoreListController>(*lib.repo, holds, refreshing, std::move(effects));
        controller->state().signalChanged().connect([this](const AsyncValue<LibraryList>& v) {
            // Loading and error states are not counted; emissions means lists that arrived.
            if (v.hasData()) ++emissions;
        });
    }
    SyncHolds holds;
    LibraryRefreshing refreshing;
    std::set<std::string> cache;
    std::set<std::string> requests;
    int seedings = 0;
    int emissions = 0;
    std::vector<bool> flags;
    std::vector<std::vector<std::string>> holdLog;
    sigc::connection holdChanges, refreshLog;
    // Declared last so that it is destroyed first, while the holds, flags and sets that it and its
    // effects refer to still exist.
    std::unique_ptr<ScoreListController> controller;
};

TEST(ScoreListController, EmitsTheLibraryAndSeedsOnlyLoadedVersions) {
    ScoreLibrary lib;
    auto a = lib.addSong({.uuid = "a", .title = "Alpha"});
    lib.addVersion(a, {.uuid = "a1"});
    auto b = lib.addSong({.uuid = "b", .title = "beta"});
    lib.addVersion(b, {.uuid = "b1", .type = "pdf", .pdfPath = "/b.pdf"});
    ListHarness h(lib);
    // The main loop has not been pumped yet, so no result can have been delivered.
    EXPECT_TRUE(h.controller->value().isLoading());
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return h.seedings == 1; }));
    const auto& list = *h.controller->value().value();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].title(), "Alpha");
    EXPECT_EQ(h.cache, (std::set<std::string>{"b1"}));  // text versions stay out
}

TEST(ScoreListController, WithoutACacheNoEmissionCreatesOne) {
    ScoreLibrary lib;
    auto b = lib.addSong({.uuid = "b", .title = "B"});
    lib.addVersion(b, {.uuid = "b1", .type = "pdf", .pdfPath = "/b.pdf"});
    ListHarness h(lib, /*withCache=*/false);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return h.emissions == 1; }));
    // One emission has arrived; settling gives any late seeding the chance to show up before the
    // zero is checked.
    settle(lib);
    EXPECT_EQ(h.seedings, 0);
}

TEST(ScoreListController, ABurstOfWritesGivesOneRereadAndOneRefreshingCycle) {
    ScoreLibrary lib;
    ListHarness h(lib);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return h.emissions == 1; }));
    settle(lib);
    // Drops the flags of the initial load, leaving only the burst's own cycle in the log.
    h.flags.clear();
    // Queued together, as an import's writes are: the worker runs them all
    // before the one re-read the first notice asked for.
    std::vector<std::future<void>> writes;
    for (int i = 0; i < 100; ++i) {
        writes.push_back(lib.db->run([i](DatabaseSession& s) {
            s.execute("INSERT INTO songs (uuid, title, created_at, updated_at) VALUES (?, ?, ?, ?)",
                      {"s" + std::to_string(i), "Song " + std::to_string(i), test::stamp(0), test::stamp(0)});
            s.execute("INSERT INTO scores (uuid, song_id, content_type, created_at, updated_at) VALUES "
                      "(?, ?, 'text', ?, ?)",
                      {"v" + std::to_string(i), s.lastInsertRowId(), test::stamp(0), test::stamp(0)});
        }));
    }
    // get() rethrows a failed insert, so an error shows here and not as a timeout below. The main
    // loop stands still while this waits, so notices pile up until the next pump.
    for (auto& w : writes) w.get();
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return h.emissions == 2; }));
    // Reaching 2 does not prove that it stops there: a second re-read would raise the count during
    // this settle.
    settle(lib);
    EXPECT_EQ(h.emissions, 2);
    EXPECT_EQ(h.flags, (std::vector<bool>{true, false}));
    EXPECT_FALSE(h.refreshing.value());
    EXPECT_EQ((*h.controller->value().value())->size(), 100u);
}

TEST(ScoreListController, DeletionUndoAndCommitEachRunUnderTheirHold) {
    ScoreLibrary lib;
    auto a = lib.addSong({.uuid = "a", .title = "A"});
    lib.addVersion(a, {.uuid = "a1", .type = "pdf", .pdfPath = "/a.pdf"});
    lib.addVersion(a, {.uuid = "a2", .createdMs = 5'000});
    ListHarness h(lib);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return h.seedings == 1; }));
    // One request belongs to the song about to be deleted and one does not, so the commit must
    // drop a2 and leave other.
    h.requests = {"a2", "other"};

    auto pending = lib.await<std::vector<PendingDeletion>>([&](auto d) { h.controller->deleteSongs({"a"}, d); });
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(h.cache.empty());
    lib.await<std::monostate>([&](auto d) { h.controller->undoDeletions(pending, d); });
    // The cache comes back through the next emission, not through undo.
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return h.cache.count("a1") == 1; }));

    pending = lib.await<std::vector<PendingDeletion>>([&](auto d) { h.controller->deleteSongs({"a"}, d); });
    lib.await<std::monostate>([&](auto d) { h.controller->commitDeletions(pending, d); });
    EXPECT_EQ(h.requests, (std::set<std::string>{"other"}));

    // Each call adds two entries, its reason when the hold opens and an empty list when it is
    // released. Four calls so far make eight entries, and the empty lists between them show that
    // no two holds overlapped.
    const std::vector<std::vector<std::string>> expected = {
        {"cancellazione di massa"}, {}, {"annulla cancellazione"}, {},
        {"cancellazione di massa"}, {}, {"cancellazione definitiva"}, {}};
    EXPECT_EQ(h.holdLog, expected);

    auto none = lib.await<std::vector<PendingDeletion>>([&](auto d) { h.controller->deleteSongs({}, d); });
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(h.holdLog.size(), expected.size() + 2);  // an empty set still holds and releases
    EXPECT_FALSE(h.holds.held());
}

TEST(ScoreListController, AFailingCallReleasesItsHoldAndChangesNothing) {
    ScoreLibrary lib;
    auto a = lib.addSong({.uuid = "a", .title = "A"});
    lib.addVersion(a, {.uuid = "a1"});
    ListHarness h(lib);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return h.emissions == 1; }));
    // The deletion succeeds while the schema is whole, so the commit below has something real to
    // fail on.
    auto pending = lib.await<std::vector<PendingDeletion>>([&](auto d) { h.controller->deleteSongs({"a"}, d); });
    h.requests = {"a1"};
    lib.execute("DROP TABLE setlist_items");  // the commit's first step now fails

    std::optional<Outcome<std::monostate>> got;
    // The outcome is kept whole here because the failure itself is what the test reads.
    h.controller->commitDeletions(pending, [&](Outcome<std::monostate> o) { got.emplace(std::move(o)); });
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok());
    EXPECT_FALSE(h.holds.held());
    // The request for a1 must survive: covers are dropped only after a commit that succeeded.
    EXPECT_EQ(h.requests, (std::set<std::string>{"a1"}));
}

TEST(LibraryFirstPage, FiftySongsOfTheCurrentCollectionOrNoneWhenNumbered) {
    ScoreLibrary lib;
    for (int i = 0; i < 120; ++i) {
        char title[16];
        // Titles run against insertion order: i = 0 gives Song 119 and i = 119 gives Song 000. A
        // page in insertion order would therefore start with the wrong song.
        std::snprintf(title, sizeof title, "Song %03d", 119 - i);
        auto id = lib.addSong({.uuid = "s" + std::to_string(i), .title = title});
        lib.addVersion(id, {.uuid = "v" + std::to_string(i)});
    }
    {
        LibraryFirstPage page(*lib.repo);
        ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return page.value().hasData(); }));
        const auto& list = **page.value().value();
        // Of 120 songs the page holds 50, so sorted by title it ends at Song 049.
        ASSERT_EQ(list.size(), 50u);
        EXPECT_EQ(list.front().title(), "Song 000");
        EXPECT_EQ(list.back().title(), "Song 049");
    }
    lib.execute("UPDATE collections SET numbered = 1 WHERE id = 1");
    // A fresh page reads the changed collection. It must still deliver a value, an empty list, and
    // not stay loading.
    LibraryFirstPage again(*lib.repo);
    ASSERT_TRUE(test::pumpUntil(nullptr, [&] { return again.value().hasData(); }));
    EXPECT_TRUE((*again.value().value())->empty());
}

}  // namespace
}  // namespace bramet
